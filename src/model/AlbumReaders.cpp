/*
 * Turns one album entry of a server's answer, a JSON object or an XML element, into an Album. Each
 * public reader creates the Album with its server type, copies the fields over key by key and ends
 * in albumSortKeys; the Emby and Jellyfin readers share embyAlbum. Fields that a reader does not
 * touch keep the defaults of Album. Where no creation time can be read, the time of reading is
 * used, so a second read of the same entry can give another createdTime.
 */
#include "model/AlbumReaders.h"

#include "core/Helpers.h"
#include "core/Numbers.h"
#include "model/ReaderFields.h"

#include <cmath>

using namespace reader_fields;

namespace {

// Stands in for a time the entry does not give: a missing creation time, or the star time of an
// Emby or Jellyfin favourite.
QDateTime now()
{
    return QDateTime::currentDateTime();
}

// Navidrome's album times are kept in UTC.
std::optional<QDateTime> utcDateTime(const QJsonObject& item, QStringView key)
{
    // The instant stays the same and only its form changes: 10:00 in a UTC+8 zone becomes 02:00
    // UTC. An absent time stays absent, so the caller can still choose its own fallback.
    const std::optional<QDateTime> local = localDateTime(item, key);
    return local ? std::optional<QDateTime>(local->toUTC()) : std::nullopt;
}

Album embyAlbum(const QJsonObject& item, const QString& sectionKey, const QString& serverId, bool isEmby)
{
    Album album(isEmby ? QStringLiteral("emby") : QStringLiteral("jellyfin"), serverId, sectionKey);
    album.id = text(item, u"Id");
    album.title = text(item, u"Name");
    album.artists = eachText(item, u"ArtistItems", u"Name");
    album.artistIds = eachText(item, u"ArtistItems", u"Id");
    album.albumArtists = eachText(item, u"AlbumArtists", u"Name");
    album.albumArtistIds = eachText(item, u"AlbumArtists", u"Id");
    album.year = numberAs<int>(integer(item, u"ProductionYear", 1970), 0);
    // On Emby PrimaryImageItemId wins; without it, and on Jellyfin, the cover id is the item's own
    // Id. Having neither is reported as an error against Id.
    std::optional<QString> cover = isEmby ? optionalText(item, u"PrimaryImageItemId") : std::nullopt;
    if (!cover)
        cover = optionalText(item, u"Id");
    if (!cover)
        fail(u"Id", "is missing");
    album.coverArtId = cover;
    // UserData and IsFavorite are required here, while artistFromEmby treats both as optional.
    const QJsonObject userData = requiredObject(item, u"UserData");
    // Only a flag is read, no time, so a favourite counts as starred at the moment of reading.
    if (requiredBool(userData, u"IsFavorite"))
        album.starred = now();
    album.duration = int(ticksToSeconds(integer(item, u"RunTimeTicks", 0)));
    album.createdTime = localDateTime(item, u"DateCreated").value_or(now());
    album.songCount = numberAs<int>(integer(item, u"ChildCount", 0), 0);
    // Must come last, because the sort keys need the filled album. albumSortKeys returns a
    // reference to the local object, so this return copies it out.
    return albumSortKeys(album);
}

} // namespace

Album albumFromSubsonic(const XmlElement& element, const QString& serverId)
{
    Album album(QStringLiteral("subsonic"), serverId, defaultSectionId());
    album.id = attr(element, u"id");
    album.title = element.attribute(u"title").value_or(attr(element, u"name"));
    album.artists = { attr(element, u"artist") };
    album.artistIds = { attr(element, u"artistId") };
    album.year = numberAs<int>(strictInteger(element, u"year", 1970), 0);
    album.coverArtId = album.id;
    // Without userRating the rating stays 0.0; a value that is present but does not parse is an
    // error, not a silent 0.
    if (const std::optional<QString> rating = element.attribute(u"userRating")) {
        const std::optional<double> value = parseReal(*rating);
        if (!value)
            fail(u"userRating", "is not a number");
        album.rating = *value;
    }
    album.starred = localDateTimeAttr(element, u"starred");
    album.duration = numberAs<int>(strictInteger(element, u"duration", 0), 0);
    album.createdTime = localDateTimeAttr(element, u"created").value_or(now());
    album.songCount = numberAs<int>(strictInteger(element, u"songCount", 0), 0);
    return albumSortKeys(album);
}

// Because the id is a hash of the name, two albums with the same name get the same id.
Album albumFromAudioStation(const QJsonObject& item, const QString& serverId)
{
    Album album(QStringLiteral("audioStation"), serverId, defaultSectionId());
    // The server gives albums no id: the name stands in for it, as in its songs.
    album.id = md5Hex(anyText(item.value(u"name")));
    album.title = text(item, u"name");
    // album_artist wins, then display_artist, then an empty text. The artist id below is the hash
    // of whichever was chosen.
    const QString artist
        = optionalText(item, u"album_artist").value_or(optionalText(item, u"display_artist").value_or(QString()));
    album.artists = { artist };
    album.artistIds = { md5Hex(artist) };
    album.albumArtists = album.artists;
    album.albumArtistIds = album.artistIds;
    album.year = numberAs<int>(integer(item, u"year", 1970), 0);
    album.coverArtId = album.title;
    album.createdTime = now();
    return albumSortKeys(album);
}

Album albumFromEmby(const QJsonObject& item, const QString& sectionKey, const QString& serverId)
{
    return embyAlbum(item, sectionKey, serverId, true);
}

Album albumFromJellyfin(const QJsonObject& item, const QString& sectionKey, const QString& serverId)
{
    return embyAlbum(item, sectionKey, serverId, false);
}

Album albumFromNavidrome(const QJsonObject& item, const QString& serverId)
{
    Album album(QStringLiteral("navidrome"), serverId, defaultSectionId());
    album.id = text(item, u"id");
    album.title = requiredText(item, u"name");
    album.artists = oneElement(item, u"artist");
    album.artistIds = oneElement(item, u"artistId");
    album.albumArtists = oneElement(item, u"albumArtist");
    album.albumArtistIds = oneElement(item, u"albumArtistId");
    album.year = numberAs<int>(integer(item, u"maxYear", 1970), 0);
    album.coverArtId = requiredText(item, u"id");
    if (has(item, u"rating"))
        album.rating = requiredReal(item, u"rating");
    // starredAt is read only when the flag is set, so a time without the flag does not star the
    // album.
    if (requiredBool(item, u"starred"))
        album.starred = utcDateTime(item, u"starredAt");
    if (has(item, u"duration"))
        album.duration = numberAs<int>(requiredReal(item, u"duration"), 0);
    album.createdTime = utcDateTime(item, u"createdAt").value_or(now());
    album.songCount = numberAs<int>(requiredInteger(item, u"songCount"), 0);
    return albumSortKeys(album);
}

Album albumFromPlex(const XmlElement& item, const QString& sectionKey, const QString& serverId)
{
    Album album(QStringLiteral("plex"), serverId, sectionKey);
    album.id = attr(item, u"ratingKey");
    album.title = item.attributeOr(u"title", QStringLiteral("unknown"));
    album.artists = oneElement(optionalAttr(item, u"parentTitle"));
    album.artistIds = oneElement(optionalAttr(item, u"parentRatingKey"));
    album.albumArtists = album.artists;
    album.albumArtistIds = album.artistIds;
    album.year = numberAs<int>(strictInteger(item, u"year", 1970), 0);
    album.coverArtId = attr(item, u"thumb");
    album.rating = lenientRealAttr(item, u"userRating").value_or(0.0);
    // A full rating of 10 counts as starred, with the time of that rating as the star time; 9.5
    // does not. The exact comparison works because a double holds 10 exactly.
    if (album.rating == 10.0)
        album.starred = epochAttr(item, u"lastRatedAt");
    album.createdTime = epochAttr(item, u"addedAt").value_or(now());
    album.songCount = numberAs<int>(strictInteger(item, u"leafCount", 0), 0);
    return albumSortKeys(album);
}
