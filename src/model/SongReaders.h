#pragma once

#include "model/Song.h"
#include "model/XmlElement.h"

#include <QJsonObject>
#include <QString>

#include <optional>

namespace subsonic {
struct Element;
}

// One reader per server kind, each a pure function of one answer item. They
// throw EntityReadError when the item lacks what the kind always sends or holds
// a value of the wrong kind; readEach skips such items.

// One song object; position is the item's 0-based index in its answer.
Song songFromAudioStation(const QJsonObject& item, int position, const QString& serverId);
// One Emby or Jellyfin item.
Song songFromEmbyItem(const QJsonObject& item, const QString& sectionKey, const QString& serverId, bool isEmby = false);
// One Track element with its Media, Part and Stream children.
Song songFromPlexTrack(const XmlElement& track, const QString& sectionKey, const QString& serverId);
// One song, child or entry element of a Subsonic XML answer.
Song songFromSubsonicChild(const subsonic::Element& song, const QString& serverId);
Song songFromSubsonicChild(const XmlElement& song, const QString& serverId);
// One song object of a Subsonic-interface JSON answer of Navidrome.
Song songFromSubsonicEntry(const QJsonObject& song, const QString& serverId);
// One media file of Navidrome's native interface.
Song songFromNavidrome(const QJsonObject& mediaFile, const QString& serverId);

// Navidrome's structured lyrics (a JSON list of {lang, line: [{start, value}]})
// as LRC lines; any other text passes through unchanged. None for no text or
// an empty list.
std::optional<QString> structuredLyricsToLrc(const std::optional<QString>& lyrics);
