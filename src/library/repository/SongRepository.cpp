/*
 * Reads song lists and single songs from a music server or from the local database, and writes the
 * server's answers back as rows. When the repository may ask the server, the answer is turned into
 * library songs, committed and then returned. When the server fails, the error is logged and the
 * stored rows answer instead, except in the starred refresh, which then returns no list. A
 * DatabaseError goes on to the caller. List reads from the database pass through readSongs, which
 * hands a SongListRead to the database thread, and song rows to be written are gathered in a
 * DatabaseBatch and committed together.
 */
#include "library/repository/SongRepository.h"

#include "library/LibrarySearchIndex.h"
#include "library/LibrarySort.h"
#include "library/db/DatabaseBatch.h"
#include "library/db/LibraryDatabase.h"
#include "library/repository/FolderRepository.h"
#include "library/repository/LibraryRepository.h"
#include "library/repository/RepositoryRule.h"
#include "library/repository/SongPages.h"

using namespace Qt::StringLiterals;

namespace {

bool hasRandom(const QList<SortType>& sorts)
{
    return sorts.contains(SortType::random);
}

// The client is borrowed, so it must stay alive until the last page has been answered. The query
// is a template: requestSongPage copies it and fills in the page and its size.
struct SongPageRequest
{
    MusicServerClient* client = nullptr;
    SongListQuery query;
};

// Takes the request by value, so the coroutine's frame holds its own copy. The lambdas that call
// this may be gone while the server is still answering.
QCoro::Task<PagedList<Song>> requestSongPage(SongPageRequest request, int page, int pageSize)
{
    SongListQuery query = request.query;
    query.page = page;
    query.pageSize = pageSize;
    QCoro::Task<PagedList<Song>> answer = request.client->listSongs(std::move(query));
    PagedList<Song> result = co_await std::move(answer);
    co_return result;
}

} // namespace

// Gets one page, or with a size below 1 collects the whole list page by page, and saves the songs
// before it returns them. The items returned are the saved ones, with their folder ids, while
// total, page and page size come from the answer. A failed write leaves as an exception, so the
// caller never receives songs that were not stored.
QCoro::Task<PagedList<LibrarySong>> LibraryRepository::fetchSongsFromServer(
    MusicServerClient& client, SongListQuery query, int size, int page)
{
    PagedList<Song> answer;
    if (size < 1) {
        SongPageRequest request { &client, query };
        PageFetcher<Song> fetch
            = [request](int pageNumber, int pageSize) { return requestSongPage(request, pageNumber, pageSize); };
        QCoro::Task<QList<Song>> collecting = collectAllPages<Song>(std::move(fetch), serverPageSize, serverPageCap,
            repository_detail::defaultPageKey<Song>(), client.honoursPageSize());
        QList<Song> collected = co_await std::move(collecting);
        answer = wholeListPage(std::move(collected));
    } else {
        query.page = page;
        query.pageSize = size;
        QCoro::Task<PagedList<Song>> asking = client.listSongs(std::move(query));
        answer = co_await std::move(asking);
    }
    QList<LibrarySong> songs = librarySongsFromSongs(answer.items);
    QCoro::Task<QList<LibrarySong>> saving = saveSongsWithFolders(std::move(songs));
    PagedList<LibrarySong> result;
    result.items = co_await std::move(saving);
    result.total = answer.total;
    result.page = answer.page;
    result.pageSize = answer.pageSize;
    co_return result;
}

namespace {

// Gives no value both for a missing row and for a NULL name, so that neither is taken for an empty
// name. The database is held by reference across the await and must outlive the task.
QCoro::Task<std::optional<QString>> artistNameOfRow(LibraryDatabase& database, QString artistRowId)
{
    SqlArgs args { artistRowId };
    QCoro::Task<SqlRows> reading = database.query(u"SELECT name FROM artist WHERE _id = ? LIMIT 1"_s, std::move(args));
    const SqlRows rows = co_await std::move(reading);
    if (rows.isEmpty() || rows.first().isNull(u"name"))
        co_return std::nullopt;
    std::optional<QString> name = rows.first().text(u"name");
    co_return name;
}

} // namespace

QList<LibrarySong> librarySongsFromSongs(const QList<Song>& songs, std::optional<QString> syncId)
{
    QList<LibrarySong> result;
    result.reserve(songs.size());
    for (const Song& song : songs)
        result.append(librarySongFromSong(song, syncId));
    return result;
}

QList<LibrarySong> librarySongsFromSongs(QList<Song>&& songs, std::optional<QString> syncId)
{
    // Shared with another list, the songs are copied after all.
    QList<Song> taken = std::move(songs);
    QList<LibrarySong> result;
    result.reserve(taken.size());
    // The songs are bound by non-const reference so that their contents can be moved out; a const
    // reference would turn the move into a copy.
    for (Song& song : taken)
        result.append(librarySongFromSong(std::move(song), syncId));
    return result;
}

// Builds the server query filter by filter. What applySharedFilter accepts is finished there; for
// albums and artists the choice depends on whether the client wants names or ids. Filter types
// without a case are left out of the query. The filters are a by-value parameter, so the loop
// stays valid across its awaits.
QCoro::Task<SongListQuery> LibraryRepository::songListQueryFor(
    const MusicServerClient& client, QList<LibraryFilter> filters)
{
    const MusicServerType serverType = client.musicServerType();
    SongListQuery query;
    const bool byName = client.kind().namesInsteadOfIds;
    for (const LibraryFilter& filter : std::as_const(filters)) {
        if (applySharedFilter(query, filter, serverType))
            continue;
        switch (filter.type) {
        case FilterType::album:
            // With a client that goes by names, the album filter supplies the artist and the
            // albumName filter supplies the album. Filters album 7 and albumName Blue, where the
            // first artist of album 7 is Ann, give artistId Ann and albumId Blue. If the lookup
            // finds nobody, artistId stays as it was.
            if (byName) {
                // Callers pass the album's server id (or its row id); the
                // lookup stays within the client's library.
                QCoro::Task<std::optional<QString>> reading = firstAlbumArtistOf(client, filter.valueText());
                const std::optional<QString> artist = co_await std::move(reading);
                if (artist)
                    query.artistId = *artist;
            } else {
                query.albumId = filter.valueText();
            }
            break;
        case FilterType::albumName:
            if (byName)
                query.albumId = filter.valueText();
            break;
        case FilterType::artist:
            // The filter holds a row id of the artist table, which means nothing to a server that
            // goes by names, so the stored name is sent. It fills the same field as the album
            // case: when both filters find a name, the later one in the list wins.
            if (byName) {
                QCoro::Task<std::optional<QString>> reading = artistNameOfRow(database(), filter.valueText());
                const std::optional<QString> name = co_await std::move(reading);
                if (name)
                    query.artistId = *name;
            } else {
                query.artistId = filter.valueText();
            }
            break;
        case FilterType::fileType:
            query.suffix = filter.valueText().toLower();
            break;
        default:
            break;
        }
    }
    co_return query;
}

// Asks the server when shouldAskServer agrees, and reads the database otherwise or after a server
// failure. The withTotal flag affects only the database read; a server answer keeps the total it
// came with. A size below 1 means the whole list on both paths, unless the mixed case below sets a
// size.
QCoro::Task<PagedList<LibrarySong>> LibraryRepository::fetchSongs(MusicServerClient& client, int size,
    std::optional<QList<LibraryFilter>> filters, int page, QList<SortType> sorts, bool force, bool withTotal)
{
    const MusicServerType serverType = client.musicServerType();
    if (shouldAskServer(client, force)) {
        // A client with a page size for mixed random lists is asked without the random sort. With
        // a mixedRandomPageSize of 500, the random sort plus one other becomes that other sort
        // alone with size 500. Both variables are changed in place, so a database read after a
        // server failure uses them too.
        if (const int mixedSize = client.kind().mixedRandomPageSize;
            mixedSize > 0 && sorts.size() >= 2 && hasRandom(sorts)) {
            sorts.removeAll(SortType::random);
            size = mixedSize;
        }
        std::exception_ptr failure;
        try {
            // Here value_or copies the filters, because the database read below needs them again
            // if the server fails.
            QCoro::Task<SongListQuery> building = songListQueryFor(client, filters.value_or(QList<LibraryFilter>()));
            SongListQuery query = co_await std::move(building);
            QList<SortOption> serverSorts;
            for (SortType sort : std::as_const(sorts))
                serverSorts.append(serverSortOf(sort));
            if (hasRandom(sorts))
                query.random = true;
            if (!serverSorts.isEmpty())
                query.sorts = serverSorts;
            QCoro::Task<PagedList<LibrarySong>> asking = fetchSongsFromServer(client, std::move(query), size, page);
            PagedList<LibrarySong> result = co_await std::move(asking);
            co_return result;
        } catch (const DatabaseError&) {
            // The try also covers saving the songs. A failed write must not pass for a server
            // failure, or the read of stored rows below would hide it.
            throw;
        } catch (...) {
            // The exception is kept and the handler left, because C++ allows no co_await inside a
            // catch block and the fallback read has to be awaited.
            failure = std::current_exception();
        }
        logServerFailure(u"songs error: "_s, failure);
    }
    QList<LibraryFilter> scoped = addLibraryScope(client, std::move(filters));
    QCoro::Task<PagedList<LibrarySong>> reading = withTotal
        ? querySongs(std::move(scoped), page, std::max(size, 0), sorts, serverType)
        : querySongPage(std::move(scoped), page, std::max(size, 0), sorts, serverType);
    PagedList<LibrarySong> result = co_await std::move(reading);
    co_return result;
}

// Replaces the stored starred marks of the client's section with the server's list. No value means
// that the server failed and nothing was written. An empty list is a real answer: it clears all
// marks in that section.
QCoro::Task<std::optional<PagedList<LibrarySong>>> LibraryRepository::refreshStarredSongs(
    MusicServerClient& client, QList<SortType> sorts)
{
    QList<Song> collected;
    std::exception_ptr failure;
    try {
        QCoro::Task<SongListQuery> building = songListQueryFor(client, { LibraryFilter::favorite(true) });
        SongListQuery query = co_await std::move(building);
        QList<SortOption> serverSorts;
        for (SortType sort : std::as_const(sorts))
            serverSorts.append(serverSortOf(sort));
        if (!serverSorts.isEmpty())
            query.sorts = serverSorts;
        SongPageRequest request { &client, query };
        PageFetcher<Song> fetch
            = [request](int pageNumber, int pageSize) { return requestSongPage(request, pageNumber, pageSize); };
        QCoro::Task<QList<Song>> collecting = collectAllPages<Song>(std::move(fetch), serverPageSize, serverPageCap,
            repository_detail::defaultPageKey<Song>(), client.honoursPageSize());
        collected = co_await std::move(collecting);
    } catch (const DatabaseError&) {
        throw;
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        logServerFailure(u"songs error: "_s, failure);
        co_return std::nullopt;
    }
    QList<LibrarySong> songs = librarySongsFromSongs(collected);
    // Only what the server answered may clear the marks, and both go in one commit.
    DatabaseBatch batch;
    // Queued ahead of the songs, because after them it would wipe the marks they bring. The empty
    // QVariant is bound as NULL.
    batch.execute(u"UPDATE song SET starred = ? WHERE server_id = ? and section_id = ?"_s,
        SqlArgs { QVariant(), client.server().id, client.sectionId() });
    FolderDerivation folders;
    addSongsWithFolders(batch, folders, songs);
    QCoro::Task<void> writing = database().commit(std::move(batch));
    co_await std::move(writing);
    // addSongsWithFolders changed this list in place, so the songs returned carry the same folder
    // ids as the committed rows.
    PagedList<LibrarySong> result = wholeListPage(std::move(songs));
    co_return result;
}

namespace {

// Both kinds of page read end here and differ only in withTotal. A negative size counts as 0 and a
// page below 1 as 1, and the result reports these corrected values.
QCoro::Task<PagedList<LibrarySong>> readSongs(LibraryDatabase& database, QList<LibraryFilter> filters, int page,
    int size, QList<SortType> sorts, MusicServerType serverType, std::optional<quint64> shuffleSeed, bool withTotal)
{
    size = std::max(size, 0);
    page = std::max(page, 1);
    // Widened to 64 bits before the multiplication, so that a far page cannot overflow an int.
    // Size 50 and page 3 give offset 100; size 0 gives offset 0 for every page, as a read of all
    // rows needs.
    const qint64 offset = qint64(size) * (page - 1);
    SongListRead list = SongListRead::of(std::move(filters), std::move(sorts), serverType, shuffleSeed);
    // The statements of one page run in one visit to the database thread.
    auto read = [list = std::move(list), size, offset, withTotal](
                    SqliteDatabase& db) { return readSongPage(db, list, offset, size, withTotal); };
    QCoro::Task<SongPageRows> reading = database.run(std::move(read));
    const SongPageRows rows = co_await std::move(reading);

    PagedList<LibrarySong> result;
    result.items.reserve(rows.rows.size());
    for (const SqlRow& row : rows.rows)
        result.items.append(songFromRow(row));
    if (rows.total)
        result.total = int(*rows.total);
    result.page = page;
    result.pageSize = size;
    co_return result;
}

} // namespace

// Asks for the total, which costs a read of every match even for a small page; querySongPage
// avoids that where the total is not needed.
QCoro::Task<PagedList<LibrarySong>> LibraryRepository::querySongs(QList<LibraryFilter> filters, int page, int size,
    QList<SortType> sorts, std::optional<MusicServerType> serverType, std::optional<quint64> shuffleSeed)
{
    co_return co_await readSongs(database(), std::move(filters), page, size, std::move(sorts),
        serverType.value_or(currentServerType()), shuffleSeed, true);
}

// The total can be missing here. It then keeps the default of PagedList, so callers must not take
// it for a count.
QCoro::Task<PagedList<LibrarySong>> LibraryRepository::querySongPage(QList<LibraryFilter> filters, int page, int size,
    QList<SortType> sorts, std::optional<MusicServerType> serverType, std::optional<quint64> shuffleSeed)
{
    co_return co_await readSongs(database(), std::move(filters), page, size, std::move(sorts),
        serverType.value_or(currentServerType()), shuffleSeed, false);
}

// Sorts and seed matter although only a number is returned: the ordered matches are kept for later
// pages, so both should be the ones those page reads will pass.
QCoro::Task<int> LibraryRepository::countSongs(QList<LibraryFilter> filters, QList<SortType> sorts,
    std::optional<MusicServerType> serverType, std::optional<quint64> shuffleSeed)
{
    SongListRead list
        = SongListRead::of(std::move(filters), std::move(sorts), serverType.value_or(currentServerType()), shuffleSeed);
    auto count = [list = std::move(list)](SqliteDatabase& db) { return countSongList(db, list); };
    QCoro::Task<qint64> counting = database().run(std::move(count));
    const qint64 total = co_await std::move(counting);
    co_return int(total);
}

// Tells two outcomes apart: an answer without a song means it is gone from the server, while an
// exception means the server could not say. Only the second falls back to the stored row.
QCoro::Task<std::optional<LibrarySong>> LibraryRepository::fetchSongDetail(
    MusicServerClient& client, QString itemId, bool force)
{
    if (shouldAskServer(client, force)) {
        std::exception_ptr failure;
        try {
            QCoro::Task<std::optional<Song>> asking = client.getSong(itemId);
            const std::optional<Song> song = co_await std::move(asking);
            if (!song) {
                // The stored row goes as well, or a later read from the database would still find
                // the song.
                SqlArgs args { client.server().id, client.sectionId(), itemId };
                QCoro::Task<int> deleting = database().rawDelete(
                    u"DELETE FROM song WHERE server_id = ? AND section_id = ? AND item_id = ?"_s, std::move(args));
                co_await std::move(deleting);
                co_return std::nullopt;
            }
            QList<LibrarySong> fresh { librarySongFromSong(*song) };
            QCoro::Task<void> saving = saveSongs(fresh);
            co_await std::move(saving);
            LibrarySong result = fresh.first();
            // A song made from the server's answer carries no local data, so that is added to the
            // copy being returned, after the save.
            QCoro::Task<void> attaching = attachLocalSongInfo(result);
            co_await std::move(attaching);
            std::optional<LibrarySong> answer = std::move(result);
            co_return answer;
        } catch (const DatabaseError&) {
            throw;
        } catch (...) {
            failure = std::current_exception();
        }
        logServerFailure(u"songDetailExt error: "_s, failure);
    }
    QCoro::Task<std::optional<LibrarySong>> reading = findSongByItemId(client.server().id, itemId);
    std::optional<LibrarySong> stored = co_await std::move(reading);
    co_return stored;
}

// Always forces a server request, and hands back the song it was given when there is no client, no
// usable network or no fresh version. That includes a song the server no longer has, whose row
// fetchSongDetail has then deleted.
QCoro::Task<LibrarySong> LibraryRepository::refreshSongDetail(LibrarySong song)
{
    MusicServerClient* client = currentClient();
    if (!client || !isNetworkUsable())
        co_return song;
    QCoro::Task<std::optional<LibrarySong>> asking = fetchSongDetail(*client, song.id, true);
    std::optional<LibrarySong> fresh = co_await std::move(asking);
    if (!fresh)
        co_return song;
    LibrarySong result = std::move(*fresh);
    co_return result;
}

QCoro::Task<std::optional<LibrarySong>> LibraryRepository::findSongById(QString rowId)
{
    // The LEFT JOIN keeps songs without a local_song row; an inner join would report them as not
    // found.
    const QString sql = u"SELECT a.*,"_s + localSongColumns(u"b"_s)
        + u" FROM song a LEFT JOIN local_song b ON a._id = b._id WHERE a._id = ? LIMIT 1"_s;
    SqlArgs args { rowId };
    QCoro::Task<SqlRows> reading = database().query(sql, std::move(args));
    const SqlRows rows = co_await std::move(reading);
    if (rows.isEmpty())
        co_return std::nullopt;
    std::optional<LibrarySong> song = songFromRow(rows.first());
    co_return song;
}

void addSongRows(DatabaseBatch& batch, const QList<LibrarySong>& songs)
{
    const QString& songSql = songUpsertSql();
    const QString& localSql = localSongUpsertSql();
    for (const LibrarySong& song : songs) {
        batch.executeFilled(songSql, [&song](SqlRowBuffer& row) { writeSongRow(song, row); });
        if (song.localSongInfo) {
            // A copy, because the id is changed below and the songs are const. A song without a
            // row id gets the one computed from its server type, server, section and item id, so
            // the two rows still match.
            LocalSongInfo local = *song.localSongInfo;
            // The local row belongs to the song row it describes.
            local.id = song.rowId.isEmpty() ? libraryRowId(song.serverType, song.serverId, song.sectionId, song.id)
                                            : song.rowId;
            batch.execute(localSql, localSongInfoToRow(local));
        }
    }
    // One mark serves the whole list, and it is committed together with the rows that make the
    // index stale. An empty list changes no rows and leaves the index alone.
    if (!songs.isEmpty())
        markSongSearchIndexStale(batch);
}

QCoro::Task<void> LibraryRepository::saveSongs(QList<LibrarySong> songs)
{
    if (songs.isEmpty())
        co_return;
    DatabaseBatch batch;
    addSongRows(batch, songs);
    QCoro::Task<void> writing = database().commit(std::move(batch));
    co_await std::move(writing);
}

void addSongsWithFolders(DatabaseBatch& batch, FolderDerivation& folders, QList<LibrarySong>& songs)
{
    // The folders must be derived first: this sets the folder ids in the songs, and the song rows
    // queued next are written from them.
    addFolderRows(batch, folders.derive(songs));
    addSongRows(batch, songs);
}

// Works on its own copy of the songs, which receives the folder ids, and returns it once the
// commit has finished. An empty list comes back without a commit.
QCoro::Task<QList<LibrarySong>> LibraryRepository::saveSongsWithFolders(QList<LibrarySong> songs)
{
    if (songs.isEmpty())
        co_return songs;
    DatabaseBatch batch;
    FolderDerivation folders;
    addSongsWithFolders(batch, folders, songs);
    QCoro::Task<void> writing = database().commit(std::move(batch));
    co_await std::move(writing);
    QList<LibrarySong> written = songs;
    co_return written;
}
