/*
 * Builds a Playlist from one item of a server's answer, with one reader for each kind of server.
 * Each reader sets the type, server and section first and then copies the fields, using the
 * reader_fields helpers to check and convert them. A value that a helper rejects throws, so no
 * half-filled playlist is returned. Where the answer has no usable date, the time of reading takes
 * its place, so such a date differs from one read to the next.
 */
#include "model/PlaylistReaders.h"

#include "core/Helpers.h"
#include "core/Numbers.h"
#include "model/ReaderFields.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <cmath>

using namespace reader_fields;

namespace {

QDateTime playlistReadTime()
{
    return QDateTime::currentDateTime();
}

// Gives compact JSON text for a value of whatever type, so that it can be kept as a string.
QString jsonText(const QJsonValue& value)
{
    if (value.isObject())
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    if (value.isArray())
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    // A scalar as a one-element array, then without the brackets.
    const QByteArray wrapped = QJsonDocument(QJsonArray { value }).toJson(QJsonDocument::Compact);
    // Cuts the first and last byte, the brackets: the value 5 is written as [5] and comes out as
    // 5.
    return QString::fromUtf8(wrapped.mid(1, wrapped.size() - 2));
}

} // namespace

Playlist playlistFromSubsonic(const XmlElement& element, const QString& serverId)
{
    Playlist playlist(QStringLiteral("subsonic"), serverId, defaultSectionId());
    playlist.itemId = attr(element, u"id");
    playlist.name = attr(element, u"name");
    playlist.songCount = numberAs<int>(strictInteger(element, u"songCount", 0), 0);
    playlist.duration = numberAs<int>(strictInteger(element, u"duration", 0), 0);
    // Only the exact text "true" makes the playlist public; a missing attribute or another
    // spelling makes it private.
    playlist.isPublic = element.attribute(u"public") == u"true";
    playlist.owner = attr(element, u"owner");
    playlist.createTime = localDateTimeAttr(element, u"created").value_or(playlistReadTime());
    playlist.updateTime = localDateTimeAttr(element, u"changed").value_or(playlistReadTime());
    return playlist;
}

Playlist playlistFromAudioStation(const QJsonObject& item, const QString& serverId, const QString& owner)
{
    Playlist playlist(QStringLiteral("audioStation"), serverId, defaultSectionId());
    playlist.itemId = text(item, u"id");
    const QString name = requiredText(item, u"name");
    // The service's reserved name is swapped for a readable one, so later code cannot recognise
    // this playlist by the reserved name.
    playlist.name = name == audioStationSharedSongsName ? QStringLiteral("共享歌曲") : name;
    playlist.isPublic = true;
    playlist.owner = owner;
    playlist.createTime = playlistReadTime();
    // Copied rather than read from the clock again, so both times are equal. Song count and
    // duration keep their default of 0.
    playlist.updateTime = playlist.createTime;
    return playlist;
}

Playlist playlistFromEmby(
    const QJsonObject& item, const QString& serverId, const QString& owner, const QString& sectionKey, bool isEmby)
{
    Playlist playlist(isEmby ? QStringLiteral("emby") : QStringLiteral("jellyfin"), serverId, sectionKey);
    playlist.itemId = text(item, u"Id");
    playlist.name = requiredText(item, u"Name");
    playlist.songCount = numberAs<int>(integer(item, u"ChildCount", 0), 0);
    // Part seconds round up here: 2,150,000,001 ticks give 216 seconds. The Plex reader rounds
    // down instead.
    playlist.duration = int(ticksToSeconds(integer(item, u"RunTimeTicks", 0)));
    playlist.isPublic = false;
    playlist.owner = owner;
    playlist.createTime = localDateTime(item, u"DateCreated").value_or(playlistReadTime());
    playlist.updateTime = localDateTime(item, u"DateLastSaved").value_or(playlistReadTime());
    return playlist;
}

Playlist playlistFromNavidrome(const QJsonObject& item, const QString& serverId)
{
    Playlist playlist(QStringLiteral("navidrome"), serverId, defaultSectionId());
    playlist.itemId = requiredText(item, u"id");
    playlist.name = requiredText(item, u"name");
    playlist.songCount = numberAs<int>(requiredInteger(item, u"songCount"), 0);
    playlist.duration = numberAs<int>(requiredReal(item, u"duration"), 0);
    // A null "rules" counts as absent, so rules stays unset and the playlist passes for a plain
    // one.
    if (has(item, u"rules"))
        playlist.rules = jsonText(item.value(u"rules"));
    playlist.isPublic = requiredBool(item, u"public");
    playlist.owner = requiredText(item, u"ownerName");
    playlist.createTime = localDateTime(item, u"createdAt").value_or(playlistReadTime());
    playlist.updateTime = localDateTime(item, u"updatedAt").value_or(playlistReadTime());
    return playlist;
}

Playlist playlistFromPlex(
    const XmlElement& item, const QString& serverId, const QString& owner, const QString& sectionKey)
{
    Playlist playlist(QStringLiteral("plex"), serverId, sectionKey);
    playlist.itemId = attr(item, u"ratingKey");
    playlist.name = attr(item, u"title");
    playlist.songCount = numberAs<int>(strictInteger(item, u"leafCount", 0), 0);
    // Milliseconds to whole seconds with the rest cut off: 215,999 gives 215.
    playlist.duration = numberAs<int>(strictInteger(item, u"duration", 0) / 1000, 0);
    playlist.isPublic = false;
    playlist.owner = owner;
    playlist.createTime = epochAttr(item, u"addedAt").value_or(playlistReadTime());
    playlist.updateTime = epochAttr(item, u"updatedAt").value_or(playlistReadTime());
    return playlist;
}
