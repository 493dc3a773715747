/*
 * Answers playlist requests from a music server or from the library database, and keeps the stored
 * copy current. Server answers become library rows, are queued in a DatabaseBatch and are
 * committed before the caller gets them. A database error reaches the caller, while another
 * standard exception from the server fetch is logged and the stored rows are read instead. Entries
 * in song_list_relation join a playlist's row id to a song's row id, so writes and reads must
 * build those ids alike. The last part looks up stored songs for playlists being imported.
 */
#include "library/repository/PlaylistRepository.h"
#include "library/repository/LibraryRepository.h"
#include "library/repository/RepositoryRows.h"

#include "core/Log.h"
#include "library/LibraryDeletions.h"
#include "library/LibraryFilters.h"
#include "library/LibrarySort.h"
#include "library/db/DatabaseBatch.h"
#include "library/db/LibraryDatabase.h"
#include "library/db/SqliteDatabase.h"
#include "library/db/SqliteTransaction.h"
#include "library/repository/FolderRepository.h"
#include "library/repository/RepositoryRule.h"
#include "library/repository/SongRepository.h"
#include "model/EntityReaders.h"
#include "servers/MusicServerClient.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <stdexcept>
#include <type_traits>

using namespace Qt::StringLiterals;

namespace {

// The value stored as song_list_id. The server fetch writes entries under it and the fallback read
// looks them up by it, so both must come through here.
QString playlistRowIdOf(const MusicServerClient& client, const QString& playlistItemId)
{
    return libraryRowId(enumName(client.musicServerType()), client.server().id, client.sectionId(), playlistItemId);
}

// The order texts of the song table name bare columns; inside a join "_id" is
// also a column of local_song, so each term is tied to the song alias.
QString qualifiedSongOrder(const QString& order, const QString& alias)
{
    QStringList terms = order.split(u',');
    for (QString& term : terms) {
        // Terms are trimmed before the alias goes on, and one that holds a parenthesis or a dot
        // stays as it is. With alias a, "title ASC, _id DESC" becomes "a.title ASC, a._id DESC".
        term = term.trimmed();
        if (!term.isEmpty() && !term.contains(u'(') && !term.contains(u'.'))
            term = alias + u'.' + term;
    }
    return terms.join(u", "_s);
}

// Inside a playlist the add-time sorts follow the entry's position, not a time of the song. The
// aliases are those of queryPlaylistSongs: a for song, b for song_list_relation.
QString playlistOrder(SortType sort)
{
    switch (sort) {
    case SortType::addTimeAsc:
        return u"b.list_index ASC"_s;
    case SortType::addTimeDesc:
        return u"b.list_index DESC"_s;
    default:
        return qualifiedSongOrder(songOrderBy(sort), u"a"_s);
    }
}

// SQLite refuses statements with more bound values than it allows; long id
// lists go in slices.
constexpr qsizetype maxPlaylistIdsPerStatement = 500;

// The playlist id comes first because its placeholder stands before the IN list in the statements
// that use this. A full slice of 500 ids thus binds 501 values.
SqlArgs scopedIdArgs(const QString& playlistRowId, const QStringList& ids)
{
    SqlArgs args { playlistRowId };
    args.reserve(ids.size() + 1);
    for (const QString& id : ids)
        args.append(id);
    return args;
}

// Being a std::runtime_error and no DatabaseError, it counts as a server failure in
// fetchPlaylistSongs, which then answers from the stored entries.
class MissingRemoveId : public std::runtime_error
{
public:
    explicit MissingRemoveId(const QString& songId)
        : std::runtime_error((u"the server listed song "_s + songId + u" without an entry id"_s).toStdString())
    {
    }
};

// A free coroutine whose id and sorts are taken by value, so they live in its own frame while the
// request runs. The client is only pointed to and must outlive the task.
QCoro::Task<PagedList<Song>> fetchPlaylistSongPage(
    MusicServerClient* client, QString playlistItemId, QList<SortOption> sorts, int page, int size)
{
    std::optional<QList<SortOption>> serverSorts = sorts;
    co_return co_await client->listPlaylistSongs(std::move(playlistItemId), page, size, std::move(serverSorts));
}

// Two parallel lists: the song and the entry at the same index come from the same server item.
struct PlaylistPage
{
    QList<LibrarySong> songs;
    QList<PlaylistSongRelation> entries;
};

// Throws before anything is written when a song cannot be kept as an entry.
PlaylistPage entriesOf(
    const QList<Song>& songs, const QString& playlistRowId, const QString& playlistName, int firstIndex)
{
    PlaylistPage page;
    page.songs.reserve(songs.size());
    page.entries.reserve(songs.size());
    for (qsizetype i = 0; i < songs.size(); ++i) {
        const Song& song = songs[i];
        if (!song.removeId)
            throw MissingRemoveId(song.id);
        // The row id set here is what the entry below refers to, so the song must be converted
        // before the entry is filled and moved away only after it.
        LibrarySong library = librarySongFromSong(song);
        computeSongSortKeys(library);
        PlaylistSongRelation entry;
        entry.songListId = playlistRowId;
        entry.songListName = playlistName;
        // A song without a server id gets an empty song id in its entry, not a row id built around
        // nothing. The entry still keeps its title and its place in the playlist.
        entry.songId = song.id.isEmpty() ? QString(u""_s) : library.rowId;
        entry.songTitle = song.title;
        // Positions count from 0 over the whole playlist: with a firstIndex of 100, the first
        // three songs get 100, 101 and 102.
        entry.listIndex = firstIndex + int(i);
        entry.removeId = *song.removeId;
        page.entries.append(std::move(entry));
        page.songs.append(std::move(library));
    }
    return page;
}

} // namespace

QCoro::Task<QList<LibraryPlaylist>> LibraryRepository::fetchPlaylists(MusicServerClient& client)
{
    if (shouldAskServer(client, false)) {
        // C++ does not allow co_await in a catch handler, so the failure is only noted there and
        // the stored list is read after the try block.
        bool failed = false;
        QList<LibraryPlaylist> playlists;
        try {
            const PagedList<Playlist> answer = co_await client.listPlaylists(0);
            playlists.reserve(answer.items.size());
            for (const Playlist& playlist : answer.items)
                playlists.append(libraryPlaylistFromPlaylist(playlist));
        } catch (const DatabaseError&) {
            // This handler must stand before the one for std::exception, which would otherwise
            // take a database error for a server failure.
            throw;
        } catch (const std::exception& error) {
            logServerFailure(u"playlistsExt error: "_s, error);
            failed = true;
        }
        // An empty answer is not trusted over the stored list.
        if (!failed && !playlists.isEmpty()) {
            // Saving stands outside the try block, so a failed write reaches the caller and is not
            // logged as a server error.
            co_await savePlaylistRows(playlists);
            co_return playlists;
        }
    }
    co_return co_await queryPlaylists(client.sectionId(), client.server().id);
}

QCoro::Task<QList<LibraryPlaylist>> LibraryRepository::queryPlaylists(QString sectionId, QString serverId)
{
    // The values are bound in the order of the placeholders, server before section, which is the
    // reverse of the parameters.
    const SqlRows rows = co_await queryRows(
        database(), u"SELECT * FROM song_list WHERE server_id = ? AND section_id = ?"_s, serverId, sectionId);
    QList<LibraryPlaylist> playlists = readEachRow(rows, libraryPlaylistFromRow);
    co_return playlists;
}

// Inserts or replaces the given rows in one batch and deletes none itself, so a stored playlist
// that is absent from the list is not removed by this call. An empty list commits nothing.
QCoro::Task<void> LibraryRepository::savePlaylistRows(QList<LibraryPlaylist> playlists)
{
    if (playlists.isEmpty())
        co_return;
    DatabaseBatch batch;
    addPlaylistRows(batch, playlists);
    co_await database().commit(std::move(batch));
}

void addPlaylistRows(DatabaseBatch& batch, const QList<LibraryPlaylist>& playlists)
{
    for (const LibraryPlaylist& playlist : playlists)
        batch.insertOrReplace(u"song_list"_s, songListColumns(), libraryPlaylistToRow(playlist));
}

// Finds the row by server, section and item id, not by its row id; all three are needed because
// item ids are only told apart within one section of one server.
QCoro::Task<int> LibraryRepository::updatePlaylistRow(LibraryPlaylist playlist)
{
    SqlCondition where { u"server_id = ? AND section_id = ? AND item_id = ?"_s,
        { playlist.serverId, playlist.sectionId, playlist.id } };
    co_return co_await database().update(
        u"song_list"_s, songListColumns(), libraryPlaylistToRow(playlist), std::move(where));
}

// Asks the server whether or not it is in direct mode, and accepts an empty answer, both unlike
// fetchPlaylists. Only a failure leads to the stored entries, read with the same page, size and
// sort.
QCoro::Task<PagedList<LibrarySong>> LibraryRepository::fetchPlaylistSongs(
    MusicServerClient& client, QString playlistItemId, QString playlistName, int size, SortType sort, int page)
{
    bool failed = false;
    PagedList<LibrarySong> result;
    try {
        result = co_await fetchPlaylistSongsFromServer(client, playlistItemId, playlistName, size, sort, page);
    } catch (const DatabaseError&) {
        // The fallback reads the same database, so a database error is passed on instead of being
        // answered from there.
        throw;
    } catch (const std::exception& error) {
        logServerFailure(u"songsInPlaylist error: "_s, error);
        failed = true;
    }
    if (failed) {
        const QString playlistRowId = playlistRowIdOf(client, playlistItemId);
        co_return co_await queryPlaylistSongs(page, client.sectionId(), client.server().id, size, playlistRowId, sort);
    }
    co_return result;
}

QCoro::Task<PagedList<LibrarySong>> LibraryRepository::fetchPlaylistSongsFromServer(
    MusicServerClient& client, QString playlistItemId, QString playlistName, int size, SortType sort, int page)
{
    const QString playlistRowId = playlistRowIdOf(client, playlistItemId);
    const QList<SortOption> sorts { serverSortOf(sort) };
    PagedList<LibrarySong> result;
    PagedList<Song> answer;
    int firstIndex = 0;
    // A size below 1 asks for the whole playlist: pages are collected from the first on and the
    // page argument is ignored.
    if (size < 1) {
        MusicServerClient* asked = &client;
        PageFetcher<Song> fetch = [asked, playlistItemId, sorts](int pageNumber, int pageSize) {
            return fetchPlaylistSongPage(asked, playlistItemId, sorts, pageNumber, pageSize);
        };
        // The last argument lets a short page end the loop only for a server that honours the
        // asked page size; others are paged on after a short answer.
        QCoro::Task<QList<Song>> collecting = collectAllPages<Song>(std::move(fetch), serverPageSize, serverPageCap,
            repository_detail::defaultPageKey<Song>(), client.honoursPageSize());
        QList<Song> all = co_await std::move(collecting);
        // The answer then carries total 0, page 1 and page size 0, so the number of songs has to
        // be taken from the items.
        answer = wholeListPage(std::move(all));
    } else {
        answer = co_await fetchPlaylistSongPage(&client, playlistItemId, sorts, page, size);
        // Page 3 of size 50 starts at (3 - 1) * 50 = 100. A page below 1 counts as page 1 and
        // starts at 0.
        firstIndex = (std::max(page, 1) - 1) * size;
    }
    // Building the entries may throw, so it happens before a batch exists.
    PlaylistPage written = entriesOf(answer.items, playlistRowId, playlistName, firstIndex);
    // One transaction: a failed write leaves the old entries in place.
    DatabaseBatch batch;
    // Only a size of 0 clears the stored entries, since a single page must leave those of the
    // other pages alone. The delete is queued ahead of the inserts; after them it would remove the
    // new entries too.
    if (size == 0)
        batch.execute(u"DELETE FROM song_list_relation WHERE song_list_id = ?"_s, SqlArgs { playlistRowId });
    addPlaylistEntries(batch, written.entries);
    addFolderRows(batch, deriveFoldersOfSongs(written.songs));
    // An entry without a song id has no song row to write.
    QList<LibrarySong> stored;
    stored.reserve(written.songs.size());
    for (const LibrarySong& song : std::as_const(written.songs)) {
        if (!song.id.isEmpty())
            stored.append(song);
    }
    addSongRows(batch, stored);
    co_await database().commit(std::move(batch));
    // Local data is attached to written.songs, not to the filtered copy, so the caller also gets
    // the songs that have no id and were not stored.
    co_await attachLocalSongInfos(written.songs);
    result.items = std::move(written.songs);
    result.total = answer.total;
    result.page = answer.page;
    result.pageSize = answer.pageSize;
    co_return result;
}

QCoro::Task<PagedList<LibrarySong>> LibraryRepository::queryPlaylistSongs(
    int page, QString sectionId, QString serverId, int size, QString playlistRowId, SortType sort)
{
    // The inner join drops entries whose song is not stored, while the left join keeps songs that
    // have no local_song row. The playlist id is bound first because its placeholder is in the
    // join, ahead of the WHERE clause.
    QString sql = u"SELECT a.*, b.song_list_id, b.remove_id, "_s + localSongColumns(u"c"_s)
        + u" FROM song a JOIN song_list_relation b ON a._id = b.song_id AND b.song_list_id = ?"
          " LEFT JOIN local_song c ON a._id = c._id"
          " WHERE a.server_id = ? AND a.section_id = ? ORDER BY "_s
        + playlistOrder(sort);
    SqlArgs args { playlistRowId, serverId, sectionId };
    // Without a positive size there is no LIMIT and every match is read. Size 50 and page 3 give
    // LIMIT 50 OFFSET 100; the product is computed in 64 bits so that a high page does not
    // overflow an int.
    if (size >= 1) {
        sql += u" LIMIT ? OFFSET ?"_s;
        args << size << qint64(size) * (std::max(page, 1) - 1);
    }
    const SqlRows rows = co_await database().query(std::move(sql), std::move(args));
    // Counts through the same join and scope as the page query, so entries without a stored song
    // are left out of the total as well.
    const SqlRows counted = co_await queryRows(database(),
        u"SELECT COUNT(*) AS total FROM song_list_relation b JOIN song a ON a._id = b.song_id"
        " WHERE b.song_list_id = ? AND a.server_id = ? AND a.section_id = ?"_s,
        playlistRowId, serverId, sectionId);

    PagedList<LibrarySong> result;
    result.items = readEachRow(rows, songFromRow);
    result.total = counted.isEmpty() ? 0 : int(counted.first().integer(u"total"));
    // The page is handed back as asked, even where a value below 1 was read as the first page.
    result.page = page;
    result.pageSize = size;
    co_return result;
}

QCoro::Task<void> LibraryRepository::savePlaylistEntries(QList<PlaylistSongRelation> entries)
{
    if (entries.isEmpty())
        co_return;
    DatabaseBatch batch;
    addPlaylistEntries(batch, entries);
    co_await database().commit(std::move(batch));
}

// Nothing is stored until the caller commits the batch, which lets a delete or song rows share the
// transaction.
void addPlaylistEntries(DatabaseBatch& batch, const QList<PlaylistSongRelation>& entries)
{
    for (const PlaylistSongRelation& entry : entries)
        batch.insertOrReplace(u"song_list_relation"_s, songListRelationColumns(), playlistSongRelationToRow(entry));
}

QCoro::Task<void> LibraryRepository::deletePlaylistEntries(QString playlistRowId)
{
    co_await deleteRows(database(), u"DELETE FROM song_list_relation WHERE song_list_id = ?"_s, playlistRowId);
}

// Deletes by song, so a song that stands in the playlist several times loses all those entries.
QCoro::Task<void> LibraryRepository::deletePlaylistEntriesOfSongs(QString playlistRowId, QStringList songRowIds)
{
    if (songRowIds.isEmpty())
        co_return;
    // The lambda owns copies of the playlist id and the id list, so it does not depend on this
    // coroutine's parameters when the database runs it.
    auto remove = [playlistRowId, ids = std::move(songRowIds)](SqliteDatabase& db) {
        SqliteTransaction transaction(db);
        // 1200 ids go in slices of 500, 500 and 200. They share one transaction, committed only
        // after the last slice.
        for (qsizetype start = 0; start < ids.size(); start += maxPlaylistIdsPerStatement) {
            const QStringList slice = ids.mid(start, maxPlaylistIdsPerStatement);
            db.execute(u"DELETE FROM song_list_relation WHERE song_list_id = ? AND song_id IN ("_s
                    + sqlPlaceholders(int(slice.size())) + u')',
                scopedIdArgs(playlistRowId, slice));
        }
        transaction.commit();
    };
    QCoro::Task<void> deleting = database().run(std::move(remove));
    co_await std::move(deleting);
}

QCoro::Task<QList<PlaylistSongRelation>> LibraryRepository::findPlaylistEntriesInRange(
    QString playlistRowId, int low, int high)
{
    // Remove ids are text, so they are cast to compare and sort as numbers, with 9 before 10. Both
    // bounds are included. SQLite casts text without leading digits to 0, so such ids match a
    // range that contains 0.
    const SqlRows rows = co_await queryRows(database(),
        u"SELECT * FROM song_list_relation WHERE song_list_id = ?"
        " AND CAST(remove_id AS INTEGER) BETWEEN ? AND ? ORDER BY CAST(remove_id AS INTEGER) ASC"_s,
        playlistRowId, low, high);
    QList<PlaylistSongRelation> entries = readEachRow(rows, playlistSongRelationFromRow);
    co_return entries;
}

// Returns remove ids, one for each matching entry, so a song held twice gives two. They are sorted
// as text, which puts "10" before "9", unlike the numeric order of findPlaylistEntriesInRange.
QCoro::Task<QStringList> LibraryRepository::findPlaylistEntriesOfSongs(QString playlistRowId, QStringList songRowIds)
{
    if (songRowIds.isEmpty())
        co_return QStringList {};
    // A repeated id would come back once per slice that holds it.
    songRowIds.removeDuplicates();
    auto read = [playlistRowId, ids = std::move(songRowIds)](SqliteDatabase& db) {
        SqlRows rows;
        for (qsizetype start = 0; start < ids.size(); start += maxPlaylistIdsPerStatement) {
            const QStringList slice = ids.mid(start, maxPlaylistIdsPerStatement);
            rows += db.query(u"SELECT remove_id FROM song_list_relation WHERE song_list_id = ? AND song_id IN ("_s
                    + sqlPlaceholders(int(slice.size())) + u") ORDER BY remove_id ASC"_s,
                scopedIdArgs(playlistRowId, slice));
        }
        return rows;
    };
    QCoro::Task<SqlRows> reading = database().run(std::move(read));
    const SqlRows rows = co_await std::move(reading);
    QStringList removeIds;
    removeIds.reserve(rows.size());
    for (const SqlRow& row : rows)
        removeIds.append(row.text(u"remove_id"));
    // Each slice came sorted; so does the whole list.
    if (removeIds.size() > 1)
        std::sort(removeIds.begin(), removeIds.end());
    co_return removeIds;
}

QCoro::Task<bool> LibraryRepository::playlistContainsSong(QString playlistRowId, QString songRowId)
{
    // One matching entry settles the answer, so the query stops there.
    const SqlRows rows = co_await queryRows(database(),
        u"SELECT 1 FROM song_list_relation WHERE song_list_id = ? AND song_id = ? LIMIT 1"_s, playlistRowId, songRowId);
    co_return !rows.isEmpty();
}

QCoro::Task<int> LibraryRepository::countPlaylistsContainingSong(QString songRowId)
{
    // DISTINCT counts a playlist once even if it holds the song several times.
    const SqlRows rows = co_await queryRows(database(),
        u"SELECT COUNT(DISTINCT song_list_id) AS total FROM song_list_relation WHERE song_id = ?"_s, songRowId);
    co_return rows.isEmpty() ? 0 : int(rows.first().integer(u"total"));
}

QCoro::Task<std::optional<LocalPlaylistOrder>> LibraryRepository::findLocalPlaylistOrder(QString id)
{
    const SqlRows rows = co_await queryRows(database(), u"SELECT * FROM local_playlist WHERE _id = ?"_s, id);
    if (rows.isEmpty())
        co_return std::nullopt;
    // This read does not go through readEachRow, so a row that cannot be read raises its error to
    // the caller instead of being skipped.
    std::optional<LocalPlaylistOrder> order = localPlaylistOrderFromRow(rows.first());
    co_return order;
}

QCoro::Task<void> LibraryRepository::saveLocalPlaylistOrders(QList<LocalPlaylistOrder> orders)
{
    if (orders.isEmpty())
        co_return;
    DatabaseBatch batch;
    // All orders go into one batch and are committed together.
    for (const LocalPlaylistOrder& order : std::as_const(orders))
        batch.insertOrReplace(u"local_playlist"_s, localPlaylistColumns(), localPlaylistOrderToRow(order));
    co_await database().commit(std::move(batch));
}

QCoro::Task<QList<LibrarySong>> LibraryRepository::findSongsForImport(
    QString path, std::optional<QString> artist, QString title, QString serverId, QString sectionId)
{
    // Only the library being imported into: a song of another server has an
    // id this server does not know. A path match names the very file, so it
    // comes before a song that only shares the title.
    QString sql;
    SqlArgs args;
    // The artist is searched between slashes, so "Bee" is found in "/Bee/Cat/" but not in
    // "/Beetle/". Escaping makes a % or _ in the name match literally.
    if (artist) {
        sql = u"SELECT * FROM song WHERE server_id = ? AND section_id = ?"
              " AND (path = ? OR (artist LIKE ? ESCAPE '\\' AND title = ?))"
              " ORDER BY (path IS NOT NULL AND path = ?) DESC"_s;
        // The path is bound twice, once for the match and once for the ordering, where a path
        // match yields 1 and sorts ahead of the 0 of a title match.
        args = { serverId, sectionId, path, u"%/"_s + escapeLikePattern(*artist) + u"/%"_s, title, path };
    } else {
        // Without an artist, an equal title is enough for a match.
        sql = u"SELECT * FROM song WHERE server_id = ? AND section_id = ? AND (path = ? OR title = ?)"
              " ORDER BY (path IS NOT NULL AND path = ?) DESC"_s;
        args = { serverId, sectionId, path, title, path };
    }
    const SqlRows rows = co_await database().query(std::move(sql), std::move(args));
    QList<LibrarySong> songs = readEachRow(rows, songFromRow);
    co_return songs;
}

namespace {

// What LIKE ignores: the case of ASCII letters only.
QString asciiLower(QString text)
{
    // The text is a copy, so the caller's string stays unchanged. "A" (65) becomes "a" (97), while
    // a letter such as "É" is kept.
    for (QChar& c : text) {
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + (u'a' - u'A'));
    }
    return text;
}

} // namespace

// Gives one result per entry in the order of the entries, with no value where nothing matched. The
// result is the server's item id, not the row id. A path match wins; otherwise the title must be
// equal and the artist, if given, must be among the song's artists.
QCoro::Task<QList<std::optional<QString>>> LibraryRepository::matchSongsForImport(
    QList<ImportEntry> entries, QString serverId, QString sectionId)
{
    QList<std::optional<QString>> found;
    found.reserve(entries.size());
    for (qsizetype first = 0; first < entries.size(); first += importMatchBatch) {
        const QList<ImportEntry> batch = entries.mid(first, importMatchBatch);
        // Sets bind a path or title shared by several entries only once.
        QSet<QString> paths;
        QSet<QString> titles;
        for (const ImportEntry& entry : batch) {
            // An entry without a path must not match the songs stored with an empty one.
            if (entry.path && !entry.path->isEmpty())
                paths.insert(*entry.path);
            titles.insert(entry.title);
        }
        const auto marks = [](qsizetype n) {
            QStringList list(n, u"?"_s);
            return list.join(u',');
        };
        // The inner parenthesis holds both alternatives, so that the OR cannot reach past the
        // server and section conditions.
        QString sql = u"SELECT item_id, path, title, artist FROM song WHERE server_id = ? AND section_id = ?"
                      " AND (title IN ("_s
            + marks(titles.size()) + u")"_s;
        SqlArgs args { serverId, sectionId };
        // Titles are bound before paths, in the order of their placeholders. A batch has at least
        // one title, whereas paths may be absent, so their IN list is added only when there are
        // some.
        for (const QString& title : std::as_const(titles))
            args.append(title);
        if (!paths.isEmpty()) {
            sql += u" OR path IN ("_s + marks(paths.size()) + u")"_s;
            for (const QString& path : std::as_const(paths))
                args.append(path);
        }
        // The fixed order makes the choice repeatable: where several songs fit, the one with the
        // lowest rowid is taken.
        sql += u") ORDER BY rowid"_s;
        const SqlRows rows = co_await database().query(std::move(sql), std::move(args));
        // The earliest stored song of each path and every song of each title.
        QHash<QString, QString> byPath;
        QHash<QString, QList<std::pair<QString, QString>>> byTitle;
        for (const SqlRow& row : rows) {
            const QString id = row.text(u"item_id");
            // Only paths that were asked for are kept, and the first row of each wins. As empty
            // paths were never asked for, an entry with an empty path finds nothing here and goes
            // on to its title.
            if (!row.isNull(u"path") && paths.contains(row.text(u"path")) && !byPath.contains(row.text(u"path")))
                byPath.insert(row.text(u"path"), id);
            byTitle[row.text(u"title")].append({ asciiLower(row.text(u"artist")), id });
        }
        for (const ImportEntry& entry : batch) {
            std::optional<QString> id;
            if (entry.path && byPath.contains(*entry.path))
                id = byPath.value(*entry.path);
            if (!id) {
                // Both sides are lowered and the name is wrapped in slashes, which gives the same
                // whole-name match as the LIKE pattern in findSongsForImport.
                const QString wanted = entry.artist ? asciiLower(u'/' + *entry.artist + u'/') : QString();
                for (const auto& [artist, songId] : byTitle.value(entry.title)) {
                    if (!entry.artist || artist.contains(wanted)) {
                        id = songId;
                        break;
                    }
                }
            }
            // Appended even without a match, so that result i belongs to entry i across the
            // batches.
            found.append(id);
        }
    }
    co_return found;
}
