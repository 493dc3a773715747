/*
 * Builds Song objects from the answers of each server kind, one item at a time or a whole page at
 * once. A page is first parsed into a JsonTape and read in place; if that parse fails,
 * QJsonDocument parses it again and each item goes through the single-item reader, which shares
 * its template with the tape path. A song gets its server type, server id and section when it is
 * made, then its fields, and its sort keys last because they come from title, album and artists.
 * An unreadable item makes its reader throw, and the page readers log and skip it.
 */
#include "model/SongReaders.h"

#include "core/Helpers.h"
#include "core/Numbers.h"
#include "model/LyricConverters.h"
#include "model/ReaderFieldsTape.h"
#include "model/SortKeys.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <cmath>
#include <limits>
#include <tuple>

using namespace reader_fields;

namespace {

// Without a fallback argument an absent number stays absent, which keeps an unknown disc or track
// apart from number 0.
std::optional<int> songIntOf(const std::optional<qint64>& value)
{
    return numberAs<int>(value);
}

QDateTime songReadTime()
{
    return localNow();
}

QString textOrEmpty(const QJsonValue& value)
{
    // Absent and null values are caught before anyText, so a lyric line without text becomes an
    // empty line.
    return value.isUndefined() || value.isNull() ? QString() : anyText(value);
}

} // namespace

Song songFromAudioStation(const QJsonObject& item, int position, const QString& serverId)
{
    Song song(QStringLiteral("audioStation"), serverId, defaultSectionId());
    const QJsonObject additional = requiredObject(item, u"additional");
    const QJsonObject tag = requiredObject(additional, u"song_tag");
    const QJsonObject audio = requiredObject(additional, u"song_audio");
    const std::optional<QJsonObject> rating = optionalObject(additional, u"song_rating");

    song.id = text(item, u"id");
    song.title = text(item, u"title");
    song.album = requiredText(tag, u"album");
    // No album id is read from the answer, so the hash of the title serves as one. Albums with the
    // same title therefore share an id, and a changed title gives a new one.
    song.albumId = md5Hex(song.album);
    const std::optional<QString> artist = optionalText(tag, u"artist");
    song.artists = oneElement(artist);
    // The artist id is a hash of the name in the same way, and is set just when there is a name,
    // so that names and ids stay aligned.
    if (artist)
        song.artistIds = { md5Hex(*artist) };
    const std::optional<QString> albumArtist = optionalText(tag, u"album_artist");
    song.albumArtists = oneElement(albumArtist);
    if (albumArtist)
        song.albumArtistIds = { md5Hex(*albumArtist) };
    song.type = text(item, u"type");
    song.path = optionalText(item, u"path");
    // Two defaults work here: the one given to integer serves a missing key, the one given to
    // numberAs a value that does not fit an int. For the year below they differ, with 1970 for a
    // missing one and 0 for one that does not fit.
    song.discNumber = numberAs<int>(integer(tag, u"disc", 0), 0);
    song.track = numberAs<int>(integer(tag, u"track", 0), 0);
    song.year = numberAs<int>(integer(tag, u"year", 1970), 0);
    song.size = integer(audio, u"filesize", 0);
    song.suffix = optionalText(audio, u"container").value_or(QStringLiteral("mp3"));
    song.duration = numberAs<int>(integer(audio, u"duration", 0), 0);
    // The value is divided down to kbit/s and truncated: 320000 gives 320, and 999 gives 0.
    song.bitRate = numberAs<int>(integer(audio, u"bitrate", 0) / 1000, 0);
    song.rating = rating ? numberAs<int>(integer(*rating, u"rating", 0), 0) : 0;
    // The top rating of 5 counts as the favourite mark. No time for it is read, so the moment of
    // reading is used, and it changes with each reading.
    if (song.rating == 5)
        song.starred = songReadTime();
    // The server sends no adding time; the answer order stands in for it.
    song.createTime = QDateTime(QDate(1970, 1, 1), QTime(0, 0), Qt::LocalTime).addSecs(qint64(position) * 60);
    // Gains and peaks are read leniently, so a missing tag leaves 0.0 instead of losing the song.
    song.trackGain = lenientReal(tag, u"rg_track_gain").value_or(0.0);
    song.trackPeak = lenientReal(tag, u"rg_track_peak").value_or(0.0);
    song.albumGain = lenientReal(tag, u"rg_album_gain").value_or(0.0);
    song.albumPeak = lenientReal(tag, u"rg_album_peak").value_or(0.0);
    songSortKeys(song);
    return song;
}

namespace {

// Fills the sort keys as songSortKeys does. Reading a page, the album and the
// artists mostly repeat from one song to the next, and so do their keys.
class SortKeyMemo
{
public:
    void apply(Song& song)
    {
        // The title key is computed for every song, as titles seldom repeat from one song to the
        // next.
        song.titleAlpha = titleSortKey(song.title);
        // The flag is needed for the first song: with an empty album it would equal the initial
        // m_album, and the stored key would be used without having been computed.
        if (!m_hasAlbum || song.album != m_album) {
            m_album = song.album;
            m_albumAlpha = nameSortKey(song.album);
            m_hasAlbum = true;
        }
        song.albumAlpha = m_albumAlpha;
        // The whole list is compared, order included, because the key is made from the list. One
        // remembered value is enough, since neighbours on a page tend to share it.
        if (!m_hasArtists || song.artists != m_artists) {
            m_artists = song.artists;
            m_artistAlpha = namesSortKey(song.artists);
            m_hasArtists = true;
        }
        song.artistAlpha = m_artistAlpha;
    }

private:
    QString m_album;
    QString m_albumAlpha;
    QStringList m_artists;
    QString m_artistAlpha;
    bool m_hasAlbum = false;
    bool m_hasArtists = false;
};

void finishSong(Song& song, SortKeyMemo* memo)
{
    // The page readers pass a memo and the single-item readers pass null. Both branches must give
    // the same keys, or a song would sort differently depending on how it was read.
    if (memo)
        memo->apply(song);
    else
        songSortKeys(song);
}

// The two kinds share one reader, and the name stored here is what tells their songs apart later.
QString embyServerType(bool isEmby)
{
    return isEmby ? QStringLiteral("emby") : QStringLiteral("jellyfin");
}

// Names are looked up through this table when fields are fetched, so a new field in readEmbySong
// needs its name here as well. The three tables below serve the nested objects in the same way.
constexpr auto embyKeys = keyTable(u"Album", u"AlbumArtists", u"AlbumId", u"AlbumPrimaryImageTag", u"ArtistItems",
    u"DateCreated", u"Id", u"IndexNumber", u"MediaSources", u"Name", u"ParentIndexNumber", u"PlaylistItemId",
    u"ProductionYear", u"RunTimeTicks", u"Type", u"UserData");
constexpr auto embyUserDataKeys = keyTable(u"IsFavorite", u"LastPlayedDate", u"PlayCount", u"Played");
constexpr auto embySourceKeys = keyTable(u"Bitrate", u"Container", u"Id", u"MediaStreams", u"Path", u"Size");
constexpr auto embyStreamKeys = keyTable(u"Codec", u"Extradata", u"Index", u"Title", u"Type");

// One body for both forms of an item: a QJsonObject or a page read in place.
// The song comes in made with its server fields, and is filled in place.
template<typename Object> void readEmbySong(Song& song, const Object& item, bool isEmby, SortKeyMemo* memo)
{
    const auto f = fieldsOf(item, embyKeys);
    // MediaSources and UserData are required, so an item without one of them fails before a field
    // is filled. An empty MediaSources array is accepted and handled further down.
    const auto sources = requiredArray(f(embyKeys(u"MediaSources")));
    const auto userData = fieldsOf(requiredObject(f(embyKeys(u"UserData"))), embyUserDataKeys);

    // Texts read twice are read once and shared.
    const std::optional<QString> id = optionalText(f(embyKeys(u"Id")));
    song.id = id.value_or(QString());
    song.title = text(f(embyKeys(u"Name")));
    song.album = sharedText(f(embyKeys(u"Album")));
    song.albumId = sharedText(f(embyKeys(u"AlbumId")));
    // Names and ids come out of one pass over the array, which keeps them matched position for
    // position.
    std::tie(song.artists, song.artistIds) = eachTextPair(f(embyKeys(u"ArtistItems")), u"Name", u"Id");
    std::tie(song.albumArtists, song.albumArtistIds) = eachTextPair(f(embyKeys(u"AlbumArtists")), u"Name", u"Id");
    // A missing disc or track number counts as 1, and a number that does not fit an int as 0.
    song.discNumber = numberAs<int>(integer(f(embyKeys(u"ParentIndexNumber")), 1), 0);
    song.track = numberAs<int>(integer(f(embyKeys(u"IndexNumber")), 1), 0);
    song.year = numberAs<int>(integer(f(embyKeys(u"ProductionYear")), 1970), 0);
    // For Emby the cover is addressed by the item's own id; for Jellyfin the album's image tag is
    // stored, which may be absent.
    song.coverArtId = isEmby ? id : optionalSharedText(f(embyKeys(u"AlbumPrimaryImageTag")));
    song.contentType = optionalSharedText(f(embyKeys(u"Type")));
    song.type = song.contentType.value_or(QString());
    // A tick is 100 nanoseconds, so 1800000000 ticks are 180 seconds.
    song.duration = int(ticksToSeconds(integer(f(embyKeys(u"RunTimeTicks")), 0)));
    // The answer is read for the favourite flag without a time, so the moment of reading marks it.
    if (optionalBool(userData(embyUserDataKeys(u"IsFavorite"))).value_or(false))
        song.starred = songReadTime();
    song.playCount = numberAs<int>(integer(userData(embyUserDataKeys(u"PlayCount")), 0), 0);
    // An item marked as played with a count of 0 is raised to 1, so it does not look unplayed. A
    // count of 3 stays 3.
    if (song.playCount == 0 && optionalBool(userData(embyUserDataKeys(u"Played"))).value_or(false))
        song.playCount = 1;
    song.lastPlayTime = localDateTime(userData(embyUserDataKeys(u"LastPlayedDate")));
    song.createTime = localDateTime(f(embyKeys(u"DateCreated")));
    song.removeId = optionalText(f(embyKeys(u"PlaylistItemId")));

    // Without a source the size, suffix, path, bit rate and mediaSourceId keep their initial
    // values, and the song is still returned. With several sources the first one is used.
    if (!sources.isEmpty()) {
        if (!sources.first().isObject())
            fail(u"MediaSources", "holds an entry that is not an object");
        const auto source = fieldsOf(sources.first().toObject(), embySourceKeys);
        song.size = integer(source(embySourceKeys(u"Size")), 0);
        song.suffix = sharedText(source(embySourceKeys(u"Container")));
        song.path = optionalText(source(embySourceKeys(u"Path")));
        const qint64 bitRate = integer(source(embySourceKeys(u"Bitrate")), 0);
        // Positive rates are rounded up, so a small one does not become 0: 500 gives 1, 320000
        // gives 320 and 320001 gives 321. Zero and negative values take the plain division, as
        // adding 999 is meant for positive ones.
        song.bitRate = int(bitRate > 0 ? (bitRate + 999) / 1000 : bitRate / 1000);
        QString sourceId = text(source(embySourceKeys(u"Id")));
        std::optional<qint64> lrcIndex;
        using Array = std::remove_cvref_t<decltype(sources)>;
        // Array is the array type of whichever form is being read, so a missing stream list
        // becomes an empty one of the right type.
        for (const auto& value : optionalArray(source(embySourceKeys(u"MediaStreams"))).value_or(Array())) {
            const auto stream = fieldsOf(value.toObject(), embyStreamKeys);
            if (!textIs(stream(embyStreamKeys(u"Type")).value, u"Subtitle"))
                continue;
            // A subtitle stream titled "Lyrics" carries its text in the item itself. Another one
            // with the lrc codec just leaves its index, to be fetched later; if several match, the
            // last one wins.
            if (textIs(stream(embyStreamKeys(u"Title")).value, u"Lyrics"))
                song.lyric = optionalText(stream(embyStreamKeys(u"Extradata")));
            else if (textIs(stream(embyStreamKeys(u"Codec")).value, u"lrc"))
                lrcIndex = optionalInteger(stream(embyStreamKeys(u"Index")));
        }
        // Source "abc" with lyric stream 3 becomes "abc,3". The comma form matches the Plex
        // reader's, so the two have to change together.
        if (lrcIndex)
            sourceId += u',' + QString::number(*lrcIndex);
        song.mediaSourceId = sourceId;
    }
    finishSong(song, memo);
}

} // namespace

Song songFromEmbyItem(const QJsonObject& item, const QString& sectionKey, const QString& serverId, bool isEmby)
{
    Song song(embyServerType(isEmby), serverId, sectionKey);
    // A single item has no neighbours to share keys with, hence no memo.
    readEmbySong(song, item, isEmby, nullptr);
    return song;
}

Song songFromPlexTrack(const XmlElement& track, const QString& sectionKey, const QString& serverId)
{
    Song song(QStringLiteral("plex"), serverId, sectionKey);
    // Media and Part are checked before the song is filled, because both are dereferenced below.
    // The first of each is used if a track has several.
    const XmlElement* media = track.firstChild(u"Media");
    if (!media)
        fail(u"Media", "is missing");
    const XmlElement* part = media->firstChild(u"Part");
    if (!part)
        fail(u"Part", "is missing");

    song.id = attr(track, u"ratingKey");
    song.title = attr(track, u"title");
    song.album = attr(track, u"parentTitle");
    // A track without an album key is filed under the fixed id "unknown", so albumId is not left
    // empty.
    song.albumId = track.attributeOr(u"parentRatingKey", QStringLiteral("unknown"));
    song.artists = oneElement(optionalAttr(track, u"grandparentTitle"));
    // One name and one key from the grandparent serve as both artist and album artist, so the two
    // pairs of lists are equal.
    song.albumArtists = song.artists;
    song.artistIds = oneElement(optionalAttr(track, u"grandparentRatingKey"));
    song.albumArtistIds = song.artistIds;
    song.type = track.attributeOr(u"type", QStringLiteral("track"));
    // The length arrives in milliseconds and is truncated to seconds: 215999 gives 215.
    song.duration = numberAs<int>(strictInteger(track, u"duration", 0) / 1000, 0);
    // A missing attribute counts as 0, while one that is present but not readable as a number
    // leaves the disc absent. The track number below follows the same rule.
    song.discNumber = songIntOf(
        track.hasAttribute(u"parentIndex") ? lenientInteger(track, u"parentIndex") : std::optional<qint64>(0));
    song.track = songIntOf(track.hasAttribute(u"index") ? lenientInteger(track, u"index") : std::optional<qint64>(0));
    song.year = numberAs<int>(lenientInteger(track, u"parentYear"), 1970);
    song.coverArtId = optionalAttr(track, u"parentThumb");
    song.createTime = epochAttr(track, u"addedAt");
    song.bitRate = numberAs<int>(lenientInteger(*media, u"bitrate"), 0);
    song.suffix = optionalAttr(*media, u"container");
    song.path = optionalAttr(*part, u"file");
    song.size = lenientInteger(*part, u"size").value_or(0);
    // Plex ratings go up to 10, and the value is kept in that scale. The top rating stands for the
    // favourite mark, dated by the last rating where there is one and by the moment of reading
    // otherwise.
    song.rating = numberAs<int>(lenientRealAttr(track, u"userRating"), 0);
    if (song.rating == 10) {
        song.starred = epochAttr(track, u"lastRatedAt");
        if (!song.starred)
            song.starred = songReadTime();
    }
    song.lastPlayTime = epochAttr(track, u"lastViewedAt");
    song.playCount = numberAs<int>(strictInteger(track, u"viewCount", 0), 0);
    song.removeId = optionalAttr(track, u"ratingKey");

    // The text starts with the part key, and the loop appends the ids of type 4 streams: key
    // "part" with streams 31 and 32 gives "part,31,32".
    QString sourceId = attr(*part, u"key");
    bool gainsRead = false;
    for (const XmlElement* stream : part->childrenNamed(u"Stream")) {
        const QString streamType = attr(*stream, u"streamType");
        // The gain values come from the first type 2 stream alone. The flag is set before they are
        // read, so a later stream cannot replace them even if the first one had none.
        if (streamType == u"2" && !gainsRead) {
            gainsRead = true;
            song.trackGain = lenientRealAttr(*stream, u"gain").value_or(0.0);
            song.trackPeak = lenientRealAttr(*stream, u"peak").value_or(0.0);
            song.albumGain = lenientRealAttr(*stream, u"albumGain").value_or(0.0);
            song.albumPeak = lenientRealAttr(*stream, u"albumPeak").value_or(0.0);
        } else if (streamType == u"4") {
            // A stream without an id is left out, which avoids an empty entry between commas.
            if (const std::optional<QString> id = stream->attribute(u"id"))
                sourceId += u',' + *id;
        }
    }
    song.mediaSourceId = sourceId;
    songSortKeys(song);
    return song;
}

namespace {

// The Subsonic interface gives kbit/s, but some servers send bit/s. Nothing is
// streamed at 32 Mbit/s or more, so a value that large is read as bit/s.
int subsonicKbps(qint64 value)
{
    // Adding 500 rounds to the nearest: 320000 gives 320 and 320500 gives 321. Values below the
    // limit pass unchanged, so 320 stays 320 and 31999 stays 31999.
    return numberAs<int>(value >= 32000 ? (value + 500) / 1000 : value, 0);
}

} // namespace

Song songFromSubsonicChild(const XmlElement& element, const QString& serverId)
{
    Song song(QStringLiteral("subsonic"), serverId, defaultSectionId());
    song.id = attr(element, u"id");
    song.title = attr(element, u"title");
    song.album = attr(element, u"album");
    // The parent id stands in for a missing albumId. The argument of value_or is evaluated in both
    // cases, so "parent" is read even when albumId is present.
    song.albumId = element.attribute(u"albumId").value_or(attr(element, u"parent"));
    if (!element.children.isEmpty()) {
        // The extended form lists every artist as a child element.
        for (const auto& child : element.children) {
            if (child.name != u"artists")
                continue;
            // Name and id are appended together, so the two lists keep the same length and order.
            song.artists.append(attr(child, u"name"));
            song.artistIds.append(attr(child, u"id"));
        }
    } else {
        // The plain form has one artist in the attributes, which gives lists of one element each.
        song.artists = { attr(element, u"artist") };
        song.artistIds = { attr(element, u"artistId") };
    }
    song.discNumber = numberAs<int>(strictInteger(element, u"discNumber", 1), 0);
    song.track = numberAs<int>(strictInteger(element, u"track", 1), 0);
    song.year = numberAs<int>(strictInteger(element, u"year", 1970), 0);
    song.coverArtId = optionalAttr(element, u"coverArt");
    song.size = strictInteger(element, u"size", 0);
    song.rating = numberAs<int>(strictInteger(element, u"userRating", 0), 0);
    song.contentType = optionalAttr(element, u"contentType");
    song.suffix = optionalAttr(element, u"suffix");
    // The attribute holds the time of starring, so its absence leaves the song unmarked.
    song.starred = localDateTimeAttr(element, u"starred");
    song.duration = numberAs<int>(strictInteger(element, u"duration", 0), 0);
    song.bitRate = subsonicKbps(strictInteger(element, u"bitRate", 0));
    song.path = optionalAttr(element, u"path");
    song.playCount = numberAs<int>(strictInteger(element, u"playCount", 0), 0);
    song.type = attr(element, u"type");
    song.createTime = localDateTimeAttr(element, u"created");
    // A missing or unreadable creation time becomes the moment of reading, so songs from this
    // reader have a createTime.
    if (!song.createTime)
        song.createTime = songReadTime();
    songSortKeys(song);
    return song;
}

// Reads the JSON form of a Subsonic-style entry, yet labels the song "navidrome", the same server
// type that readNavidromeSong's callers use.
Song songFromSubsonicEntry(const QJsonObject& item, const QString& serverId)
{
    Song song(QStringLiteral("navidrome"), serverId, defaultSectionId());
    song.id = text(item, u"id");
    song.title = text(item, u"title");
    song.album = text(item, u"album");
    song.albumId = text(item, u"albumId");
    song.artists = oneElement(item, u"artist");
    song.artistIds = oneElement(item, u"artistId");
    // A missing disc number stays absent here, whereas the XML reader above takes 1; a missing
    // track number is 1 in both.
    song.discNumber = songIntOf(optionalInteger(item, u"discNumber"));
    song.track = numberAs<int>(integer(item, u"track", 1), 0);
    song.year = numberAs<int>(integer(item, u"year", 1970), 0);
    song.coverArtId = optionalText(item, u"coverArt");
    song.size = integer(item, u"size", 0);
    song.contentType = optionalText(item, u"contentType");
    song.suffix = optionalText(item, u"suffix");
    song.starred = localDateTime(item, u"starred");
    song.duration = numberAs<int>(integer(item, u"duration", 0), 0);
    // The same bit/s check as in the XML reader applies, so both forms agree on the unit.
    song.bitRate = subsonicKbps(integer(item, u"bitRate", 0));
    song.path = optionalText(item, u"path");
    song.playCount = numberAs<int>(integer(item, u"playCount", 0), 0);
    song.lastPlayTime = localDateTime(item, u"played");
    song.type = text(item, u"type");
    song.rating = numberAs<int>(integer(item, u"userRating", 0), 0);
    song.createTime = localDateTime(item, u"created");
    if (!song.createTime)
        song.createTime = songReadTime();
    songSortKeys(song);
    return song;
}

namespace {

// As with the Emby tables, a field that readNavidromeSong is to fetch needs its name in this list.
constexpr auto navidromeKeys = keyTable(u"album", u"albumArtist", u"albumArtistId", u"albumId", u"artist", u"artistId",
    u"bitRate", u"createdAt", u"discNumber", u"discSubtitle", u"duration", u"hasCoverArt", u"id", u"lyrics",
    u"mediaFileId", u"path", u"playCount", u"playDate", u"rating", u"rgAlbumGain", u"rgAlbumPeak", u"rgTrackGain",
    u"rgTrackPeak", u"size", u"starred", u"starredAt", u"suffix", u"title", u"trackNumber", u"year");

template<typename Object> void readNavidromeSong(Song& song, const Object& item, SortKeyMemo* memo)
{
    const auto f = fieldsOf(item, navidromeKeys);
    // Texts read twice are read once and shared.
    std::optional<QString> mediaFileId = optionalText(f(navidromeKeys(u"mediaFileId")));
    const std::optional<QString> id = optionalText(f(navidromeKeys(u"id")));
    // An entry with a mediaFileId has an id of its own besides the song's. With id "4" and
    // mediaFileId "ab12" the song id is "ab12" and removeId becomes "4"; without a mediaFileId
    // both are the item's id. The text is moved out, so mediaFileId must not be read after this
    // line.
    song.id = mediaFileId ? std::move(*mediaFileId) : id.value_or(QString());
    song.title = requiredText(f(navidromeKeys(u"title")));
    song.album = requiredSharedText(f(navidromeKeys(u"album")));
    song.albumId = requiredSharedText(f(navidromeKeys(u"albumId")));
    song.artists = oneElement(f(navidromeKeys(u"artist")));
    song.artistIds = oneElement(f(navidromeKeys(u"artistId")));
    song.albumArtists = oneElement(f(navidromeKeys(u"albumArtist")));
    song.albumArtistIds = oneElement(f(navidromeKeys(u"albumArtistId")));
    song.discNumber = songIntOf(optionalInteger(f(navidromeKeys(u"discNumber"))));
    song.discSubtitle = optionalSharedText(f(navidromeKeys(u"discSubtitle")));
    song.track = songIntOf(optionalInteger(f(navidromeKeys(u"trackNumber"))));
    song.year = numberAs<int>(integer(f(navidromeKeys(u"year")), 1970), 0);
    // The cover id is built from song.id, here "mf-ab12", so this has to stay below the line that
    // sets the id. Without a cover coverArtId stays absent.
    if (requiredBool(f(navidromeKeys(u"hasCoverArt"))))
        song.coverArtId = QStringLiteral("mf-") + song.id;
    song.size = requiredInteger(f(navidromeKeys(u"size")));
    song.suffix = optionalSharedText(f(navidromeKeys(u"suffix")));
    // The length is read as a real number of seconds and then brought to an int; a missing one
    // fails the item, as do size and bit rate.
    song.duration = numberAs<int>(requiredReal(f(navidromeKeys(u"duration"))), 0);
    song.bitRate = numberAs<int>(requiredInteger(f(navidromeKeys(u"bitRate"))), 0);
    song.path = optionalText(f(navidromeKeys(u"path")));
    song.playCount = numberAs<int>(integer(f(navidromeKeys(u"playCount")), 0), 0);
    song.lastPlayTime = localDateTime(f(navidromeKeys(u"playDate")));
    // The flag decides and the time merely dates it, so a starredAt without the flag does not mark
    // the song.
    if (requiredBool(f(navidromeKeys(u"starred"))))
        song.starred = localDateTime(f(navidromeKeys(u"starredAt")));
    // The lyrics may be structured JSON or plain text; the conversion returns one text form for
    // both, or none.
    song.lyric = structuredLyricsToLrc(optionalText(f(navidromeKeys(u"lyrics"))));
    song.createTime = localDateTime(f(navidromeKeys(u"createdAt")));
    song.rating = numberAs<int>(integer(f(navidromeKeys(u"rating")), 0), 0);
    song.albumPeak = lenientReal(f(navidromeKeys(u"rgAlbumPeak"))).value_or(0.0);
    song.trackPeak = lenientReal(f(navidromeKeys(u"rgTrackPeak"))).value_or(0.0);
    song.albumGain = lenientReal(f(navidromeKeys(u"rgAlbumGain"))).value_or(0.0);
    song.trackGain = lenientReal(f(navidromeKeys(u"rgTrackGain"))).value_or(0.0);
    song.removeId = id;
    song.type = QStringLiteral("navidrome");
    finishSong(song, memo);
}

// readEach over a list of a page read in place, with the same skips and log
// lines. Each song is made in its place in the list.
template<typename Read> QList<Song> readEachItem(const JsonTape::Array& items, const Song& blank, Read read)
{
    QList<Song> songs;
    // Room for every item is reserved once, so the list does not have to move its songs while it
    // grows. Skipped items leave some of it unused.
    songs.reserve(items.size());
    qsizetype index = 0;
    for (const JsonTape::Value item : items) {
        try {
            if (!item.isObject())
                throw EntityReadError(QStringLiteral("item is not an object"));
            // The song is made at the end of the list and filled there, which avoids a temporary.
            // The three texts from blank are implicitly shared, so they are not duplicated for
            // each song.
            songs.emplaceBack(blank.serverType, blank.serverId, blank.sectionId);
            try {
                read(songs.last(), item.toObject());
            } catch (...) {
                // A reader that throws leaves a half-filled song at the end of the list. It has to
                // go before the exception reaches the outer handlers, or the skipped item would
                // still be returned.
                songs.removeLast();
                throw;
            }
        } catch (const EntityReadError& error) {
            // The two handled exception types cost one item each; any other exception leaves the
            // function and ends the whole page.
            entity_detail::logSkippedItem(index, error.message());
        } catch (const std::invalid_argument& error) {
            entity_detail::logSkippedItem(index, QString::fromUtf8(error.what()));
        }
        // The index counts skipped items too, so the log names the place on the page: if the
        // second of three items fails, index 1 is logged and two songs are returned.
        ++index;
    }
    return songs;
}

std::optional<int> embyTotal(const QJsonValue& total)
{
    // A total that is missing or not a number gives no value, which callers can tell from a real
    // total of 0.
    return total.isDouble() ? std::optional<int>(total.toInt()) : std::nullopt;
}

std::optional<int> embyTotal(const JsonTape::Value& total)
{
    if (!total.isDouble())
        return std::nullopt;
    // As QJsonValue::toInt(): 0 for a number that is not an exact int.
    const double number = total.toDouble();
    // The range is tested before the cast, because converting a double outside the range of int is
    // undefined. 12.0 gives 12, while 12.5 and 3000000000 give 0, so both parse paths report the
    // same total.
    const bool exact = number == std::trunc(number) && number >= double(std::numeric_limits<int>::min())
        && number <= double(std::numeric_limits<int>::max());
    return exact ? int(number) : 0;
}

} // namespace

Song songFromNavidrome(const QJsonObject& item, const QString& serverId)
{
    Song song(QStringLiteral("navidrome"), serverId, defaultSectionId());
    readNavidromeSong(song, item, nullptr);
    return song;
}

std::optional<EmbySongPage> songsFromEmbyPage(
    const QByteArray& page, const QString& sectionKey, const QString& serverId, bool isEmby)
{
    JsonTape tape;
    // When the tape cannot parse the page, control falls through to QJsonDocument below. A page
    // that parses but is not an object is refused at once, as a second parse would not change
    // that.
    if (tape.parse(page)) {
        if (!tape.root().isObject())
            return std::nullopt;
        const JsonTape::Object answer = tape.root().toObject();
        // The memo lives for one page and is shared by its songs through the lambda's reference.
        SortKeyMemo memo;
        EmbySongPage result;
        // Carries the server fields for the whole page, so they are worked out once; nothing else
        // of it is used.
        const Song blank(embyServerType(isEmby), serverId, sectionKey);
        result.items = readEachItem(answer.value(u"Items").toArray(), blank,
            [&](Song& song, const JsonTape::Object& item) { readEmbySong(song, item, isEmby, &memo); });
        result.total = embyTotal(answer.value(u"TotalRecordCount"));
        return result;
    }
    const QJsonDocument document = QJsonDocument::fromJson(page);
    // Text that is not valid JSON gives a null document, which is not an object either, so this
    // one test covers both failures.
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject answer = document.object();
    EmbySongPage result;
    // An Items value that is missing or not an array reads as an empty array here, so the result
    // is a page without songs, not a failed one.
    result.items = readEach(answer.value(u"Items").toArray(),
        [&](const QJsonObject& item) { return songFromEmbyItem(item, sectionKey, serverId, isEmby); });
    result.total = embyTotal(answer.value(u"TotalRecordCount"));
    return result;
}

std::optional<QList<Song>> songsFromNavidromePage(const QByteArray& page, const QString& serverId)
{
    JsonTape tape;
    if (tape.parse(page)) {
        // The answer is a bare array with no total in it, so a list is returned instead of a page
        // structure. An empty array gives an empty list, while no value means the answer was
        // unusable.
        if (!tape.root().isArray())
            return std::nullopt;
        SortKeyMemo memo;
        const Song blank(QStringLiteral("navidrome"), serverId, defaultSectionId());
        return readEachItem(tape.root().toArray(), blank,
            [&](Song& song, const JsonTape::Object& item) { readNavidromeSong(song, item, &memo); });
    }
    const QJsonDocument document = QJsonDocument::fromJson(page);
    // As for Emby, invalid JSON ends here too, because a null document is not an array.
    if (!document.isArray())
        return std::nullopt;
    return readEach(document.array(), [&](const QJsonObject& item) { return songFromNavidrome(item, serverId); });
}

std::optional<QString> structuredLyricsToLrc(const std::optional<QString>& lyrics)
{
    // Absent, blank and empty-array lyrics all give no value, so a caller has one case to test for
    // missing lyrics.
    if (!lyrics || lyrics->trimmed().isEmpty())
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(lyrics->toUtf8(), &error);
    // Text that is not a JSON array is taken to be lyrics already and returned unchanged,
    // surrounding blanks included.
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return lyrics;
    const QJsonArray entries = document.array();
    if (entries.isEmpty())
        return std::nullopt;
    // An array whose first entry lacks a "line" array is not the structured form, so the text is
    // passed through as well. Entries after the first are not looked at.
    if (!entries.first().isObject() || !entries.first().toObject().value(u"line").isArray())
        return lyrics;
    QString lrc;
    for (const QJsonValue& value : entries.first().toObject().value(u"line").toArray()) {
        const QJsonObject line = value.toObject();
        const QString text = textOrEmpty(line.value(u"value"));
        // A time that fits no time tag leaves the line untimed.
        const QJsonValue startValue = line.value(u"start");
        const std::optional<qint64> start
            = startValue.isUndefined() || startValue.isNull() ? std::nullopt : numberAs<qint64>(startValue.toDouble());
        // A line with start 12340 and value "Hi" becomes the tag for 12340, a space, "Hi" and a
        // line break. Untimed lines keep their place between the timed ones.
        if (start)
            lrc += lrcTimeTag(*start) + u' ' + text + u'\n';
        else
            lrc += text + u'\n';
    }
    return lrc;
}
