#pragma once

#include "model/Song.h"
#include "model/XmlElement.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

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
Song songFromSubsonicChild(const XmlElement& song, const QString& serverId);
// One song object of a Subsonic-interface JSON answer of Navidrome.
Song songFromSubsonicEntry(const QJsonObject& song, const QString& serverId);
// One media file of Navidrome's native interface.
Song songFromNavidrome(const QJsonObject& mediaFile, const QString& serverId);

// Whole answer pages read straight from their bytes: the same songs, skips and
// log lines as parsing the page and applying the reader above to each item, at a
// fraction of the cost. None when the text is not JSON of the page's shape.
struct EmbySongPage
{
    QList<Song> items;
    std::optional<int> total; // "TotalRecordCount" when the answer carries it
};
// An Emby or Jellyfin answer object with its "Items" list.
std::optional<EmbySongPage> songsFromEmbyPage(
    const QByteArray& page, const QString& sectionKey, const QString& serverId, bool isEmby = false);
// A list of media files of Navidrome's native interface.
std::optional<QList<Song>> songsFromNavidromePage(const QByteArray& page, const QString& serverId);

// Navidrome's structured lyrics (a JSON list of {lang, line: [{start, value}]})
// as LRC lines; any other text passes through unchanged. None for no text or
// an empty list.
std::optional<QString> structuredLyricsToLrc(const std::optional<QString>& lyrics);
