#pragma once

#include "core/Enums.h"
#include "core/OrderedJson.h"

#include <QJsonObject>
#include <QStringList>

#include <optional>

// "transform_settings": streaming, transcoding, caching and download choices.
struct TransformSettings
{
    static inline const QString key = QStringLiteral("transform_settings");

    bool forceOfflineMode = false;
    bool allowMobileStream = false;
    AudioQuality ngOnlineAudioQuality = AudioQuality::standard;
    AudioQuality wifiOnlineAudioQuality = AudioQuality::origin;
    AudioFormat transcodeFormats = AudioFormat::mp3;
    bool saveWhenStreaming = true;
    // An empty list when the stored object lacks the key; none when the group is absent.
    std::optional<QStringList> autoDownloadSongTypes = QStringList();
    AudioQuality autoDownloadAudioQuality = AudioQuality::origin;
    int downloadLimit = 2;
    AudioQuality lastDownloadAudioQuality = AudioQuality::origin;
    std::optional<QString> lastDownloadPath;

    static TransformSettings groupAbsent();
    OrderedJson toJson() const;
    static TransformSettings fromJson(const QJsonObject& object);
};
