/*
 * Turns one artist entry of a server's answer into an Artist. Each reader sets the server type,
 * copies the fields its server gives and, except for the similar-artist entries, derives indexType
 * from the name. Optional fields that a reader leaves alone stay empty, which differs from a 0 it
 * writes itself.
 */
#include "model/ArtistReaders.h"

#include "core/Helpers.h"
#include "core/Numbers.h"
#include "model/ReaderFields.h"

#include <cmath>

using namespace reader_fields;

namespace {

// Used as the star time where only a favourite flag is read.
QDateTime artistReadTime()
{
    return QDateTime::currentDateTime();
}

// Passes no fallback value, unlike the two-argument calls in this file, so the result stays
// optional.
std::optional<int> toInt(const std::optional<qint64>& value)
{
    return numberAs<int>(value);
}

} // namespace

Artist artistFromSubsonic(const XmlElement& element, const QString& serverId)
{
    Artist artist(QStringLiteral("subsonic"), serverId, defaultSectionId());
    artist.itemId = attr(element, u"id");
    artist.name = attr(element, u"name");
    artist.indexType = artistIndexType(artist.name);
    artist.albumCount = numberAs<int>(strictInteger(element, u"albumCount", 0), 0);
    // A missing userRating is read as 0, so the rating is set for every Subsonic artist; the
    // Navidrome reader keeps it optional.
    artist.rating = numberAs<int>(strictInteger(element, u"userRating", 0), 0);
    artist.artistImageUrl = optionalAttr(element, u"artistImageUrl");
    artist.starred = localDateTimeAttr(element, u"starred");
    return artist;
}

Artist artistFromAudioStation(const QJsonObject& item, const QString& serverId)
{
    Artist artist(QStringLiteral("audioStation"), serverId, defaultSectionId());
    const QJsonValue name = item.value(u"name");
    // The server gives artists no id: the name stands in for it, as in its songs.
    artist.itemId = md5Hex(anyText(name));
    // The raw name is kept apart from the shown one. With an empty name the artist is shown as
    // "[Unknown]" but indexed from the empty text, which gives "#"; the placeholder itself is
    // never indexed.
    const QString rawName = text(item, u"name");
    artist.name = isNullOrEmpty(rawName) ? QStringLiteral("[Unknown]") : rawName;
    artist.indexType = artistIndexType(rawName);
    return artist;
}

// isEmby changes only the server type; the fields are read the same way for both servers.
Artist artistFromEmby(const QJsonObject& item, const QString& sectionKey, const QString& serverId, bool isEmby)
{
    Artist artist(isEmby ? QStringLiteral("emby") : QStringLiteral("jellyfin"), serverId, sectionKey);
    artist.itemId = text(item, u"Id");
    artist.name = requiredText(item, u"Name");
    artist.indexType = artistIndexType(artist.name);
    artist.biography = optionalText(item, u"Overview");
    artist.albumCount = numberAs<int>(integer(item, u"AlbumCount", 0), 0);
    artist.songCount = numberAs<int>(integer(item, u"SongCount", 0), 0);
    // Set to 0 rather than left empty, so the JSON form shows a count instead of null.
    artist.playCount = 0;
    // An entry without UserData, or without IsFavorite in it, is simply not starred.
    if (const std::optional<QJsonObject> userData = optionalObject(item, u"UserData")) {
        if (optionalBool(*userData, u"IsFavorite").value_or(false))
            artist.starred = artistReadTime();
    }
    return artist;
}

Artist artistFromNavidrome(const QJsonObject& item, const QString& serverId)
{
    Artist artist(QStringLiteral("navidrome"), serverId, defaultSectionId());
    artist.itemId = text(item, u"id");
    artist.name = requiredText(item, u"name");
    artist.indexType = artistIndexType(artist.name);
    artist.biography = optionalText(item, u"biography");
    artist.albumCount = numberAs<int>(requiredInteger(item, u"albumCount"), 0);
    artist.songCount = toInt(optionalInteger(item, u"songCount"));
    artist.playCount = toInt(optionalInteger(item, u"playCount"));
    artist.rating = toInt(optionalInteger(item, u"rating"));
    artist.size = requiredReal(item, u"size");
    artist.playDate = localDateTime(item, u"playDate");
    // The flag decides: starredAt is looked at only when starred is true, and the artist is
    // otherwise left without a star time.
    if (requiredBool(item, u"starred"))
        artist.starred = localDateTime(item, u"starredAt");
    return artist;
}

Artist artistFromNavidromeList(const QJsonObject& item, const QString& serverId)
{
    Artist artist(QStringLiteral("navidrome"), serverId, defaultSectionId());
    artist.itemId = text(item, u"id");
    artist.name = requiredText(item, u"name");
    // No letter is worked out here, even though a name has been read.
    artist.indexType = QStringLiteral("#");
    artist.albumCount = numberAs<int>(requiredInteger(item, u"albumCount"), 0);
    artist.artistImageUrl = optionalText(item, u"artistImageUrl");
    return artist;
}

Artist artistFromPlex(const XmlElement& item, const QString& sectionKey, const QString& serverId)
{
    Artist artist(QStringLiteral("plex"), serverId, sectionKey);
    artist.itemId = attr(item, u"ratingKey");
    artist.name = attr(item, u"title");
    artist.indexType = artistIndexType(artist.name);
    artist.biography = optionalAttr(item, u"summary");
    artist.rating = numberAs<int>(lenientRealAttr(item, u"userRating"), 0);
    artist.artistImageUrl = optionalAttr(item, u"thumb");
    // A rating of 10 doubles as the star, timed by lastRatedAt. The test runs on the rating after
    // its conversion to int, whereas the album reader compares the real number.
    if (artist.rating == 10)
        artist.starred = epochAttr(item, u"lastRatedAt");
    return artist;
}
