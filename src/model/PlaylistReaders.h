#pragma once

#include "model/Playlist.h"
#include "model/XmlElement.h"

#include <QJsonObject>
#include <QString>

// The playlist Audio Station uses for the songs a user has shared.
inline constexpr QStringView audioStationSharedSongsName = u"__SYNO_AUDIO_SHARED_SONGS__";

// owner is the user name the client is logged in with, for kinds whose answers
// carry none.
Playlist playlistFromAudioStation(const QJsonObject& item, const QString& serverId, const QString& owner);
Playlist playlistFromEmby(const QJsonObject& item, const QString& serverId, const QString& owner,
    const QString& sectionKey, bool isEmby = false);
Playlist playlistFromNavidrome(const QJsonObject& item, const QString& serverId);
Playlist playlistFromPlex(
    const XmlElement& item, const QString& serverId, const QString& owner, const QString& sectionKey);
Playlist playlistFromSubsonic(const XmlElement& item, const QString& serverId);
