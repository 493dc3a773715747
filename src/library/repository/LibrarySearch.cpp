/*
 * Answers a library search for a keyword, from the music server when it should be asked and from
 * the local database otherwise. searchLibrary drives both paths: a server answer is converted to
 * row forms, saved through the repository and ranked, while a server failure is logged and leads
 * on to three local reads. Both paths end in the same ranking by name length. The local song
 * search ranks ids and titles first and then reads whole records for the leading matches, leaving
 * the rest as ids. A database error ends the search on either path.
 */
#include "library/repository/LibrarySearch.h"

#include "library/LibraryFilters.h"
#include "library/LibrarySearchIndex.h"
#include "library/db/LibraryDatabase.h"
#include "library/repository/AlbumRepository.h"
#include "library/repository/ArtistRepository.h"
#include "library/repository/LibraryRepository.h"
#include "library/repository/RepositoryRule.h"
#include "library/repository/SongRepository.h"
#include "servers/MusicServerClient.h"

#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <exception>
#include <optional>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

constexpr int noMatchScore = 99999;

// With the keyword "love", the name "love" scores 0, "lovely" scores 2 and "Love" scores 99999. An
// empty keyword is contained in every non-empty name, so shorter names then lead, while an empty
// name counts as no match whatever the keyword.
int relevanceScore(const QString& name, const QString& keyword)
{
    if (name.isEmpty() || !name.contains(keyword))
        return noMatchScore;
    return int(std::abs(name.size() - keyword.size()));
}

// Stable by score: each item's score is worked out once, and the items move once.
template<class T, class Name> void sortByRelevance(QList<T>& items, const QString& keyword, Name name)
{
    // Pairs of score and original index are sorted in place of the items, so that heavy records
    // stay put until their final order is known.
    QList<std::pair<int, qsizetype>> order;
    order.reserve(items.size());
    for (qsizetype i = 0; i < items.size(); ++i)
        order.append({ relevanceScore(name(items.at(i)), keyword), i });
    // Only the score is compared. Ties thus keep the incoming order, which for local songs is
    // newest first.
    std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    // Scores of 2, 0 and 99999 give the indices 1, 0, 2, so the first position already shows a
    // move. A list that is in order returns before anything is moved out of it.
    bool moved = false;
    for (qsizetype i = 0; i < order.size() && !moved; ++i)
        moved = order.at(i).second != i;
    if (!moved)
        return;
    QList<T> sorted;
    sorted.reserve(items.size());
    // Each index occurs once in the order, so no item is moved from twice. The emptied list is
    // replaced right after.
    for (const auto& entry : std::as_const(order))
        sorted.append(std::move(items[entry.second]));
    items = std::move(sorted);
}

QString containsPattern(const QString& keyword)
{
    return u'%' + keyword + u'%';
}

// Title, artist or album contains the keyword, ASCII case aside.
SqlCondition songSearchCondition(const QString& keyword)
{
    const QString pattern = containsPattern(keyword);
    // Builds one group of three placeholders with their three values; the two counts must stay
    // equal. The parentheses keep the ORs together when the group is joined with other conditions.
    const auto like = [&pattern](const QString& alias) {
        const QString a = alias + u'.';
        return SqlCondition { u"("_s + a + u"title LIKE ? OR "_s + a + u"artist LIKE ? OR "_s + a + u"album LIKE ?)"_s,
            { pattern, pattern, pattern } };
    };
    // "%" and "_" keep their LIKE meaning here: a match holds the texts between them.
    static const QRegularExpression wildcards(u"[%_]"_s);
    // A keyword "ab%cd" is split into "ab" and "cd". The alias passed here has to match the "song
    // a" in the queries that use this condition.
    return songKeywordCondition(keyword.split(wildcards), like, u"a"_s);
}

// The keyword is taken by value so that the coroutine keeps its own copy while suspended; the
// repository and the client are references and must outlive the task. An exception from the
// request or from a save goes on to searchLibrary, which tells the two apart.
QCoro::Task<SearchResult> searchServer(LibraryRepository& repository, MusicServerClient& client, QString keyword)
{
    SearchOptions options;
    options.full = true;
    options.songCount = 500;
    options.albumCount = 500;
    options.artistCount = 500;
    const ServerSearchResult found = co_await client.searchAll(keyword, options);
    SearchResult result = searchResultFromMap(found);
    if (!result.songs.isEmpty()) {
        // The songs are replaced by what the save returns. Albums and artists are saved too, but
        // are returned as converted from the server's answer.
        QCoro::Task<QList<LibrarySong>> saving = repository.saveSongsWithFolders(result.songs);
        result.songs = co_await std::move(saving);
    }
    if (!result.albums.isEmpty()) {
        QCoro::Task<void> saving = repository.saveAlbumRows(result.albums);
        co_await std::move(saving);
    }
    if (!result.artists.isEmpty()) {
        QCoro::Task<void> saving = repository.saveArtistRows(result.artists);
        co_await std::move(saving);
    }
    co_return result;
}

} // namespace

// Keeps the server's order and leaves moreSongIds empty, as every song found is present as a whole
// record.
SearchResult searchResultFromMap(const ServerSearchResult& found)
{
    SearchResult result;
    result.songs.reserve(found.songs.size());
    for (const Song& song : found.songs)
        result.songs.append(librarySongFromSong(song));
    result.albums.reserve(found.albums.size());
    for (const Album& album : found.albums)
        result.albums.append(libraryAlbumFromAlbum(album));
    result.artists.reserve(found.artists.size());
    for (const Artist& artist : found.artists)
        result.artists.append(libraryArtistFromArtist(artist));
    return result;
}

// moreSongIds is not touched, so its ids still follow the songs correctly only if the songs were
// already ranked when this is called.
void sortSearchResultsByRelevance(SearchResult& result, const QString& keyword)
{
    sortByRelevance(result.songs, keyword, [](const LibrarySong& song) { return song.title; });
    sortByRelevance(result.albums, keyword, [](const LibraryAlbum& album) { return album.title; });
    sortByRelevance(result.artists, keyword, [](const LibraryArtist& artist) { return artist.name; });
}

// Returns every match as a whole record, newest first and without ranking. The LEFT JOIN keeps
// songs that have no local_song row.
QCoro::Task<QList<LibrarySong>> LibraryRepository::searchSongRows(QString keyword)
{
    const SqlCondition where = songSearchCondition(keyword);
    QCoro::Task<SqlRows> reading = database().query(u"SELECT a.*,"_s + localSongColumns(u"b"_s)
            + u" FROM song a LEFT JOIN local_song b ON a._id = b._id WHERE "_s + where.where
            + u" ORDER BY a.create_time DESC"_s,
        where.args);
    const SqlRows rows = co_await std::move(reading);
    QList<LibrarySong> songs;
    songs.reserve(rows.size());
    for (const SqlRow& row : rows)
        songs.append(songFromRow(row));
    co_return songs;
}

QCoro::Task<SearchResult> LibraryRepository::searchSongsByRelevance(QString keyword, int readWhole)
{
    // The order needs only the titles: every match is ranked on them, and
    // only the first ones are read whole.
    const SqlCondition where = songSearchCondition(keyword);
    // The newest-first order here decides between titles of equal score, because the ranking that
    // follows is stable.
    QCoro::Task<SqlRows> reading = database().query(
        u"SELECT a._id, a.title FROM song a WHERE "_s + where.where + u" ORDER BY a.create_time DESC"_s, where.args);
    const SqlRows rows = co_await std::move(reading);
    QList<std::pair<QString, QString>> matches;
    matches.reserve(rows.size());
    for (const SqlRow& row : rows)
        matches.append({ row.at(0).toString(), row.at(1).toString() });
    sortByRelevance(matches, keyword, [](const std::pair<QString, QString>& match) { return match.second; });
    // A negative readWhole counts as 0, and the number never exceeds the matches. With readWhole
    // at 100, 250 matches give 100 whole songs and 150 ids, while 30 matches give 30 songs and no
    // ids.
    const qsizetype whole = std::min(qsizetype(std::max(readWhole, 0)), matches.size());
    QStringList first;
    first.reserve(whole);
    for (qsizetype i = 0; i < whole; ++i)
        first.append(matches.at(i).first);
    SearchResult result;
    result.moreSongIds.reserve(matches.size() - whole);
    // The remaining ids can be moved out, as the matches are not used again. The leading ids were
    // copied into their own list, which is needed below to restore the ranking.
    for (qsizetype i = whole; i < matches.size(); ++i)
        result.moreSongIds.append(std::move(matches[i].first));
    QCoro::Task<QList<LibrarySong>> finding = findSongsByRowIds(first);
    QList<LibrarySong> found = co_await std::move(finding);
    // The records come in the table's order; a song deleted meanwhile is missing.
    QHash<QString, qsizetype> at;
    at.reserve(found.size());
    for (qsizetype i = 0; i < found.size(); ++i)
        at.insert(found.at(i).rowId, i);
    result.songs.reserve(found.size());
    // Walking the ranked ids rather than the found records brings back the order. An id without a
    // record is skipped, so fewer songs than asked for may come back.
    for (const QString& rowId : std::as_const(first)) {
        const auto entry = at.constFind(rowId);
        if (entry != at.constEnd())
            result.songs.append(std::move(found[*entry]));
    }
    co_return result;
}

// Rows come in no stated order; searchLibrary ranks them. The same pattern is bound twice, once
// for the title and once for the artist.
QCoro::Task<PagedList<LibraryAlbum>> LibraryRepository::searchAlbumRows(QString keyword)
{
    const QString pattern = containsPattern(keyword);
    SqlArgs args { pattern, pattern };
    QCoro::Task<SqlRows> reading
        = database().query(u"SELECT * FROM album WHERE title LIKE ? OR artist LIKE ?"_s, std::move(args));
    const SqlRows rows = co_await std::move(reading);
    PagedList<LibraryAlbum> page;
    page.items.reserve(rows.size());
    for (const SqlRow& row : rows)
        page.items.append(libraryAlbumFromRow(row));
    // Every matching album is read: their number is the total.
    page.total = int(rows.size());
    page.page = 1;
    page.pageSize = 20;
    co_return page;
}

QCoro::Task<QList<LibraryArtist>> LibraryRepository::searchArtistRows(QString keyword)
{
    SqlArgs args { containsPattern(keyword) };
    QCoro::Task<SqlRows> reading = database().query(u"SELECT * FROM artist WHERE name LIKE ?"_s, std::move(args));
    const SqlRows rows = co_await std::move(reading);
    QList<LibraryArtist> artists;
    artists.reserve(rows.size());
    for (const SqlRow& row : rows)
        artists.append(libraryArtistFromRow(row));
    co_return artists;
}

QCoro::Task<SearchResult> LibraryRepository::searchLibrary(MusicServerClient& client, QString keyword)
{
    if (shouldAskServer(client, false)) {
        // The exception is kept so that the local search can run after the handler: co_await is
        // not allowed inside a catch block.
        std::exception_ptr failure;
        try {
            QCoro::Task<SearchResult> asking = searchServer(*this, client, keyword);
            SearchResult result = co_await std::move(asking);
            sortSearchResultsByRelevance(result, keyword);
            co_return result;
        } catch (const DatabaseError&) {
            // A database error is not a server failure, and the local search would read from the
            // same database, so it goes to the caller.
            throw;
        } catch (...) {
            failure = std::current_exception();
        }
        logServerFailure(u"search error: "_s, failure);
    }
    // The three reads are queued together: the database thread reads the
    // albums and artists while this thread builds the songs of the first.
    QCoro::Task<SearchResult> songs = searchSongsByRelevance(keyword);
    QCoro::Task<PagedList<LibraryAlbum>> albums = searchAlbumRows(keyword);
    // Exactly one of the branches below fills this, so it holds a task by the time it is awaited.
    std::optional<QCoro::Task<QList<LibraryArtist>>> artists;
    if (client.kind().searchesArtistsByFilter) {
        QList<LibraryFilter> filters
            = addLibraryScope(client, QList<LibraryFilter> { LibraryFilter::keyword(keyword) });
        artists.emplace(queryArtists(std::move(filters), client.musicServerType()));
    } else {
        artists.emplace(searchArtistRows(keyword));
    }
    // Each read is awaited, also after another failed: none is left running.
    std::exception_ptr failure;
    SearchResult result;
    // The first failure is kept and later ones are dropped: if songs and artists both fail, the
    // caller gets the songs' error.
    try {
        SearchResult found = co_await std::move(songs);
        result.songs = std::move(found.songs);
        result.moreSongIds = std::move(found.moreSongIds);
    } catch (...) {
        failure = std::current_exception();
    }
    try {
        PagedList<LibraryAlbum> albumPage = co_await std::move(albums);
        result.albums = std::move(albumPage.items);
    } catch (...) {
        if (!failure)
            failure = std::current_exception();
    }
    try {
        result.artists = co_await std::move(*artists);
    } catch (...) {
        if (!failure)
            failure = std::current_exception();
    }
    // One failed read fails the whole search, even when the other two succeeded; no partial result
    // is returned.
    if (failure)
        std::rethrow_exception(failure);
    // The songs came in this order already; sorting them again keeps it.
    sortSearchResultsByRelevance(result, keyword);
    co_return result;
}
