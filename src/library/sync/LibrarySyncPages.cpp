/*
 * Fetches songs, albums and artists from a server in rounds of pages and does the database work
 * that surrounds such a sync. Songs and albums arrive as two neighbouring pages requested together
 * and joined by combinePages, artists one page at a time. The LibraryRepository methods count and
 * look up stored songs, remove rows the server no longer has, keep the mark of an unfinished sync
 * and store playlists. The order matters: songs must be saved with the current sync id before the
 * stale ones are deleted, and folders become unused only after that.
 */
#include "library/sync/LibrarySyncPages.h"

#include "library/LibraryDeletions.h"
#include "library/db/LibraryDatabase.h"
#include "library/db/SqliteTransaction.h"
#include "library/repository/LibraryRepository.h"
#include "library/repository/RepositoryRule.h"
#include "servers/MusicServerClient.h"

#include <exception>

using namespace Qt::StringLiterals;

namespace {

// Joins two neighbouring pages. If the second has the same ids as the first, as from a server that
// ignores the page number, its items are dropped and the paging ends; otherwise a sync could ask
// for the same page forever. An empty second page does not count as repeated.
template<class T> SyncPages<T> combinePages(PagedList<T> first, PagedList<T> second, bool shortPageEnds)
{
    SyncPages<T> pair;
    const bool repeated = !second.items.isEmpty() && itemIdsOf(second.items) == itemIdsOf(first.items);
    pair.repeated = repeated;
    // Has to be worked out before the items are moved out of the two pages below.
    pair.hasMore = hasMorePages(first, shortPageEnds) && hasMorePages(second, shortPageEnds) && !repeated;
    pair.items = first.items;
    pair.pages.append(std::move(first.items));
    if (!repeated) {
        pair.items.append(second.items);
        pair.pages.append(std::move(second.items));
    }
    return pair;
}

QCoro::Task<PagedList<Song>> songPage(MusicServerClient& client, int page, SortOption order)
{
    SongListQuery query;
    query.pageSize = syncPageSize;
    query.page = page;
    query.sorts = QList<SortOption> { order };
    PagedList<Song> answer = co_await client.listSongs(std::move(query));
    co_return answer;
}

QCoro::Task<PagedList<Album>> albumPage(MusicServerClient& client, int page)
{
    AlbumListQuery query;
    query.pageSize = syncPageSize;
    query.page = page;
    // Both pages of a pair need the same order, or an album could appear on both or on neither.
    query.sorts = QList<SortOption> { SortOption { Sort::recentAdd, true } };
    PagedList<Album> answer = co_await client.listAlbums(std::move(query));
    co_return answer;
}

// Awaits both requests even when the first fails, so that neither outlives
// the pair and a failure always comes after both have ended.
template<class T>
QCoro::Task<SyncPages<T>> awaitPair(
    QCoro::Task<PagedList<T>> firstRequest, QCoro::Task<PagedList<T>> secondRequest, bool shortPageEnds)
{
    std::exception_ptr failure;
    PagedList<T> first;
    PagedList<T> second;
    try {
        first = co_await std::move(firstRequest);
    } catch (...) {
        failure = std::current_exception();
    }
    try {
        second = co_await std::move(secondRequest);
    } catch (...) {
        // The first failure is the one reported; a later one from the second request is dropped.
        if (!failure)
            failure = std::current_exception();
    }
    if (failure)
        std::rethrow_exception(failure);
    SyncPages<T> pair = combinePages(std::move(first), std::move(second), shortPageEnds);
    co_return pair;
}

} // namespace

// A QCoro task starts running when it is called, so both requests are under way before the first
// await. A firstPage of 3 fetches pages 3 and 4.
QCoro::Task<SyncPages<Song>> fetchSongPagePair(MusicServerClient& client, int firstPage, SortOption order)
{
    QCoro::Task<PagedList<Song>> first = songPage(client, firstPage, order);
    QCoro::Task<PagedList<Song>> second = songPage(client, firstPage + 1, order);
    SyncPages<Song> pair = co_await awaitPair(std::move(first), std::move(second), client.honoursPageSize());
    co_return pair;
}

QCoro::Task<SyncPages<Album>> fetchAlbumPagePair(MusicServerClient& client, int firstPage)
{
    QCoro::Task<PagedList<Album>> first = albumPage(client, firstPage);
    QCoro::Task<PagedList<Album>> second = albumPage(client, firstPage + 1);
    SyncPages<Album> pair = co_await awaitPair(std::move(first), std::move(second), client.honoursPageSize());
    co_return pair;
}

QCoro::Task<SyncPages<Artist>> fetchArtistPage(MusicServerClient& client, int page)
{
    ArtistListQuery query;
    query.page = page;
    query.pageSize = syncPageSize;
    PagedList<Artist> answer = co_await client.listArtists(std::move(query));
    SyncPages<Artist> round;
    round.hasMore = hasMorePages(answer, client.honoursPageSize());
    // An answer that gives no page size of its own sets this to 0 instead of the size that was
    // requested.
    round.asked = answer.pageSize > 0 ? syncPageSize : 0;
    round.items = answer.items;
    round.pages.append(std::move(answer.items));
    co_return round;
}

QCoro::Task<int> LibraryRepository::countLibrarySongs(QString sectionId, QString serverId)
{
    // The section comes first in the parameters but the server is bound first in the SQL, here and
    // in the deletes below. Both are QStrings, so the compiler does not notice a swap.
    SqlArgs args { serverId, sectionId };
    QCoro::Task<SqlRows> reading
        = database().query(u"select count(*) a from song where server_id = ? and section_id = ?"_s, std::move(args));
    const SqlRows rows = co_await std::move(reading);
    const int count = rows.isEmpty() ? 0 : int(rows.first().integer(u"a"));
    co_return count;
}

// Returns those of the given ids that have a song row. Each id is bound as a parameter of one
// statement, so the list must stay within SQLite's limit on bound parameters. Duplicate ids
// collapse in the set.
QCoro::Task<QSet<QString>> LibraryRepository::findStoredSongRowIds(QStringList rowIds)
{
    QSet<QString> stored;
    if (rowIds.isEmpty())
        co_return stored;
    SqlArgs args;
    args.reserve(rowIds.size());
    for (const QString& id : std::as_const(rowIds))
        args.append(id);
    const QString sql = u"SELECT _id FROM song WHERE _id IN ("_s + sqlPlaceholders(int(rowIds.size())) + u')';
    QCoro::Task<SqlRows> reading = database().query(sql, std::move(args));
    const SqlRows rows = co_await std::move(reading);
    for (const SqlRow& row : rows)
        stored.insert(row.text(u"_id"));
    co_return stored;
}

// Deletes the section's songs that the sync with this id did not write, so it must wait until all
// pages are saved. The NULL test is needed because comparing NULL with != is not true in SQL. With
// sync id B, rows marked A or NULL go and rows marked B stay.
QCoro::Task<int> LibraryRepository::deleteStaleSongs(QString syncId, QString sectionId, QString serverId)
{
    SqlArgs args { syncId, serverId, sectionId };
    QCoro::Task<int> deleting = database().rawDelete(
        u"DELETE FROM song WHERE (sync_id IS NULL OR sync_id != ?) AND server_id = ? AND section_id = ?"_s,
        std::move(args));
    const int count = co_await std::move(deleting);
    co_return count;
}

QCoro::Task<int> LibraryRepository::deleteUnusedFolders(QString sectionId, QString serverId)
{
    auto work = [sectionId, serverId](SqliteDatabase& db) {
        // Both subqueries leave out NULL, because NOT IN is never true against a set that contains
        // one, and no folder would be deleted. The second keeps any folder that is still a parent.
        const QString sql = uR"(DELETE FROM folder WHERE server_id = ? AND section_id = ?
            AND _id NOT IN (SELECT folder_id FROM song
                WHERE folder_id IS NOT NULL AND server_id = ? AND section_id = ?)
            AND _id NOT IN (SELECT parent_id FROM folder WHERE parent_id IS NOT NULL))"_s;
        const SqlArgs args { serverId, sectionId, serverId, sectionId };
        int total = 0;
        // One level of leaves per round; a path is never deeper than its text.
        for (int round = 0; round < 4096; ++round) {
            db.execute(sql, args);
            const int changed = db.changes();
            if (changed == 0)
                break;
            total += changed;
        }
        return total;
    };
    QCoro::Task<int> deleting = database().run(std::move(work));
    const int count = co_await std::move(deleting);
    co_return count;
}

QCoro::Task<bool> LibraryRepository::isSyncUnfinished(QString sectionId, QString serverId)
{
    SqlArgs args { serverId, sectionId };
    QCoro::Task<SqlRows> reading
        = database().query(u"SELECT 1 FROM unfinished_sync WHERE server_id = ? AND section_id = ?"_s, std::move(args));
    const SqlRows rows = co_await std::move(reading);
    co_return !rows.isEmpty();
}

// The state is the mere presence of a row, which isSyncUnfinished looks for. Setting it again or
// clearing an absent one leaves the same state.
QCoro::Task<void> LibraryRepository::setSyncUnfinished(QString sectionId, QString serverId, bool unfinished)
{
    SqlArgs args { serverId, sectionId };
    const QString sql = unfinished ? u"INSERT OR REPLACE INTO unfinished_sync (server_id, section_id) VALUES (?, ?)"_s
                                   : u"DELETE FROM unfinished_sync WHERE server_id = ? AND section_id = ?"_s;
    QCoro::Task<void> writing = database().execute(sql, std::move(args));
    co_await std::move(writing);
}

// Deletes the section's playlists whose item ids are not in the list. An empty list keeps none, so
// it must come from a successful answer and not from a failed request.
QCoro::Task<int> LibraryRepository::deletePlaylistsNotIn(QStringList keptItemIds, QString sectionId, QString serverId)
{
    auto work = [keptItemIds, sectionId, serverId](SqliteDatabase& db) {
        QString kept;
        SqlArgs args { serverId, sectionId };
        if (!keptItemIds.isEmpty()) {
            kept = u" AND item_id NOT IN ("_s + sqlPlaceholders(int(keptItemIds.size())) + u')';
            for (const QString& id : keptItemIds)
                args.append(id);
        }
        const QString gone = u"SELECT _id FROM song_list WHERE server_id = ? AND section_id = ?"_s + kept;
        SqliteTransaction transaction(db);
        // The entries go first, because their subquery finds the playlists in song_list and would
        // find none after the delete below. Both statements have the same placeholders in the same
        // order, so they share the arguments: with two kept ids, four values.
        db.execute(u"DELETE FROM song_list_relation WHERE song_list_id IN ("_s + gone + u')', args);
        db.execute(u"DELETE FROM song_list WHERE server_id = ? AND section_id = ?"_s + kept, args);
        // Read directly after the second delete, so it counts playlists and not their entries.
        const int changed = db.changes();
        transaction.commit();
        return changed;
    };
    QCoro::Task<int> deleting = database().run(std::move(work));
    const int count = co_await std::move(deleting);
    co_return count;
}

QCoro::Task<std::optional<LibraryPlaylist>> LibraryRepository::fetchPlaylistRow(
    MusicServerClient& client, QString playlistId)
{
    const QString serverId = client.server().id;
    const QString sectionId = client.sectionId();
    std::optional<Playlist> playlist;
    // Only the server's failure is logged and skipped; a failed write reaches
    // the caller like every other write-back.
    bool failed = false;
    try {
        playlist = co_await client.getPlaylist(playlistId);
    } catch (...) {
        logServerFailure(u"playlistDetailExt error: "_s, std::current_exception());
        failed = true;
    }
    // After a failure the playlist is empty too. Without this exit it would look like one the
    // server no longer has, and its row would be deleted.
    if (failed)
        co_return std::nullopt;
    if (!playlist) {
        QCoro::Task<int> deleting = deletePlaylistRow(database(), playlistId, sectionId, serverId);
        co_await std::move(deleting);
        co_return std::nullopt;
    }
    std::optional<LibraryPlaylist> row = libraryPlaylistFromPlaylist(*playlist);
    QCoro::Task<qint64> saving = saveLibraryPlaylist(*row);
    co_await std::move(saving);
    co_return row;
}

// Returns 0 when no database is open, and otherwise the row id of the written playlist. The id is
// read in the same visit to the database thread as the insert, so no other insert made there can
// come between.
QCoro::Task<qint64> LibraryRepository::saveLibraryPlaylist(LibraryPlaylist playlist)
{
    LibraryDatabase* database = databaseIfOpen();
    if (!database)
        co_return 0;
    SqlArgs row = libraryPlaylistToRow(playlist);
    auto work = [row = std::move(row)](SqliteDatabase& db) {
        db.insertOrReplace(u"song_list"_s, songListColumns(), row);
        return db.lastInsertRowId();
    };
    QCoro::Task<qint64> writing = database->run(std::move(work));
    const qint64 id = co_await std::move(writing);
    co_return id;
}
