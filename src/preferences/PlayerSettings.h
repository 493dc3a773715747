#pragma once

#include "core/Enums.h"
#include "core/OrderedJson.h"

#include <QJsonObject>

// "player_settings": lyric outputs, long audio, start-up playback and volume.
struct PlayerSettings
{
    static inline const QString key = QStringLiteral("player_settings");

    bool enableLockLyric = false;
    bool enableStatusBarLyric = false;
    bool enableDesktopLyric = false;
    DesktopLyricDisplayType desktopLyricDisplayType = DesktopLyricDisplayType::singleLine;
    double desktopLyricOffset = 20.0;
    double desktopLyricTextSize = 14.0;
    quint32 desktopLyricTextColor = 0xFFFFFFFF;
    double desktopLyricOpacity = 1.0;
    bool enableSystemStatusBarLyric = false;
    bool showAllSongList = false;
    int privacyVersion = 1;
    bool stopWhenSongFinished = false;
    bool autoPlayOnStart = false;
    int macStatusBarWidth = 300;
    int longAudioMinDuration = 7;
    bool excludeLongAudio = false;
    bool saveLongAudioProgress = false;
    double volume = 1.0;

    static PlayerSettings groupAbsent() { return {}; }
    OrderedJson toJson() const;
    static PlayerSettings fromJson(const QJsonObject& object);
};
