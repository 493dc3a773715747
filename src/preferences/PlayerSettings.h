#pragma once

#include "core/Enums.h"
#include "core/OrderedJson.h"

#include <QJsonObject>

#include <algorithm>
#include <limits>

// The long-audio threshold a user can set, in minutes: from 3 up to 9999
// (about a week); a stored value outside is read as the default.
inline constexpr int longAudioMinDurationLeast = 3;
inline constexpr int longAudioMinDurationMost = 9999;

// The threshold in seconds, worked out in 64 bits and never beyond an int.
constexpr int longAudioLimitSeconds(int minutes)
{
    return int(std::min<qint64>(qint64(minutes) * 60, std::numeric_limits<int>::max()));
}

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
