#pragma once

#include "core/Enums.h"
#include "library/LibraryRows.h"
#include "library/db/SqlTypes.h"
#include "model/LibraryFolder.h"

#include <QList>
#include <QString>

#include <optional>
#include <variant>

class MusicServerClient;

// A span of years, both ends included.
struct DecadeRange
{
    int firstYear = 0;
    int lastYear = 0;
    bool operator==(const DecadeRange&) const = default;
};

// One condition of a list query. The value's form depends on the kind: a text
// (keyword, ids, file type, names), a whole number (stars, maxDuration), a flag
// (favorite), an AlbumType or a DecadeRange; multipleVersions takes none.
struct LibraryFilter
{
    using Value = std::variant<std::monostate, bool, int, QString, AlbumType, DecadeRange>;

    FilterType type = FilterType::keyword;
    Value value;

    static LibraryFilter keyword(QString text) { return { FilterType::keyword, std::move(text) }; }
    static LibraryFilter stars(int count) { return { FilterType::stars, count }; }
    static LibraryFilter favorite(bool flag = true) { return { FilterType::favorite, flag }; }
    static LibraryFilter artist(QString artistId) { return { FilterType::artist, std::move(artistId) }; }
    static LibraryFilter album(QString albumId) { return { FilterType::album, std::move(albumId) }; }
    static LibraryFilter albumType(AlbumType kind) { return { FilterType::albumType, kind }; }
    static LibraryFilter fileType(QString capitals) { return { FilterType::fileType, std::move(capitals) }; }
    static LibraryFilter multipleVersions() { return { FilterType::multipleVersions, std::monostate {} }; }
    static LibraryFilter decade(DecadeRange range) { return { FilterType::decade, range }; }
    static LibraryFilter maxDuration(int seconds) { return { FilterType::maxDuration, seconds }; }
    static LibraryFilter serverId(QString id) { return { FilterType::serverId, std::move(id) }; }
    static LibraryFilter sectionId(QString id) { return { FilterType::sectionId, std::move(id) }; }
    static LibraryFilter serverType(QString kindName) { return { FilterType::serverType, std::move(kindName) }; }
    static LibraryFilter of(FilterType type, Value value) { return { type, std::move(value) }; }

    // The value as text: numbers in decimal, flags "true"/"false", enumerations
    // by name, a range as "first-last", no value as "".
    QString valueText() const;
    // A whole number, from a number or a decimal text.
    std::optional<int> intValue() const;
    std::optional<DecadeRange> decadeValue() const;
};

// How the keyword and artist filters' conditions find their songs: through
// the trigram index's candidates or the artist links while the index is
// current (few reads where the matches are rare), or by testing each song
// they are asked about (no reads ahead, for a walk that stops at a page's end).
enum class KeywordTest { candidates, probe };

// WHERE fragments over the song table (alias "a"), the album table and the
// artist table; empty when no filter of the list applies. Every value is bound;
// kinds a builder does not handle add nothing. Stars are converted to the
// rating scale of `serverType`. `keywords` says how keywords (see
// songWordsCondition) and artists are tested: the same rows either way.
SqlCondition buildSongWhere(
    const QList<LibraryFilter>& filters, MusicServerType serverType, KeywordTest keywords = KeywordTest::candidates);
SqlCondition buildAlbumWhere(const QList<LibraryFilter>& filters, MusicServerType serverType);
// The artist filter's test of the artist and album artist id lists of a table
// under `alias` (both columns named as in the song table), as buildSongWhere
// scans it: the id between two slashes of either list, ASCII case aside.
SqlCondition artistIdListsHold(const QString& artistId, const QString& alias);
SqlCondition buildArtistWhere(const QList<LibraryFilter>& filters, MusicServerType serverType);

// Rating points per star on the kind's scale: 2 on a 10-point scale, else 1.
int starFactor(MusicServerType type);
// Every year of the range; none for a reversed range or one of more than a
// thousand years.
QList<int> yearsOf(const DecadeRange& range);

// Sets the parameters every server list query shares from one filter: the
// keyword, the stars on the kind's scale, the favourite mark, the genre and,
// where the query takes years, the decade. False for every other kind, which
// the entity's own mapping handles or ignores.
template<class Query> bool applySharedFilter(Query& query, const LibraryFilter& filter, MusicServerType serverType)
{
    switch (filter.type) {
    case FilterType::keyword:
        query.keyword = filter.valueText();
        return true;
    case FilterType::stars:
        if (const std::optional<int> stars = filter.intValue())
            query.rating = *stars * starFactor(serverType);
        return true;
    case FilterType::favorite:
        query.starred = true;
        return true;
    case FilterType::genre:
        query.genreId = filter.valueText();
        return true;
    case FilterType::decade:
        if constexpr (requires { query.years; }) {
            if (const std::optional<DecadeRange> range = filter.decadeValue())
                query.years = yearsOf(*range);
            return true;
        }
        return false;
    default:
        return false;
    }
}

// Text for a LIKE pattern that matches itself literally: "\", "%" and "_" are
// escaped with "\", for conditions that say ESCAPE '\'.
QString escapeLikePattern(const QString& text);

// The filters with the client's server and section added, each only when the
// list holds no filter of that kind yet.
QList<LibraryFilter> addLibraryScope(const MusicServerClient& client, std::optional<QList<LibraryFilter>> filters);
QList<LibraryFilter> addLibraryScope(
    const QString& serverId, const QString& sectionId, std::optional<QList<LibraryFilter>> filters);

// The songs that pass every filter, in their order; no filters keep them all.
// Kinds without an in-memory meaning pass.
QList<LibrarySong> filterSongsInMemory(const MusicServerClient& client,
    const std::optional<QList<LibraryFilter>>& filters, const QList<LibrarySong>& songs);
QList<LibrarySong> filterSongsInMemory(
    MusicServerType serverType, const std::optional<QList<LibraryFilter>>& filters, const QList<LibrarySong>& songs);

// Case-sensitive: title, album or the artists joined by "/" contain the text.
bool songMatchesText(const QString& text, const LibrarySong& song);
bool folderMatchesText(const QString& text, const LibraryFolder& folder);
// The list without its folder filters.
QList<LibraryFilter> withoutFolderFilters(const QList<LibraryFilter>& filters);

// For list removals: true (drop the song) when its downloaded file is missing
// from the music folder. When it exists, the song's local data gets the file's
// size and the song the file's extension.
bool keepExistingDownloads(LibrarySong& song);
bool keepExistingDownloads(LibrarySong& song, const QString& musicFolder);
// The folder downloaded songs are kept in: "songs" in the application data folder.
QString downloadedMusicFolder();
