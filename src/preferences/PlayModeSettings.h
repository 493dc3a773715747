#pragma once

#include "core/Enums.h"
#include "core/OrderedJson.h"

#include <QJsonObject>

// "play_mode_settings": the play mode of each kind of list and the loop switch.
// A key missing from a stored object reads as shuffle, while an absent group
// plays everything in order.
struct PlayModeSettings
{
    static inline const QString key = QStringLiteral("play_mode_settings");

    bool loopMode = false;
    PlayMode allSong = PlayMode::shuffle;
    PlayMode localSong = PlayMode::shuffle;
    PlayMode starredSong = PlayMode::shuffle;
    PlayMode suggestSong = PlayMode::shuffle;
    // Albums and playlists share this one.
    PlayMode albumSong = PlayMode::shuffle;
    PlayMode folderSong = PlayMode::shuffle;
    PlayMode artistSong = PlayMode::shuffle;

    // The mode a list of this page type plays with; kinds without a field play all.
    PlayMode playModeFor(const QString& pageType) const;
    // Stores the mode in the field of the page type; false for a kind without one.
    bool setPlayModeFor(const QString& pageType, PlayMode mode);

    static PlayModeSettings groupAbsent();
    OrderedJson toJson() const;
    static PlayModeSettings fromJson(const QJsonObject& object);
};
