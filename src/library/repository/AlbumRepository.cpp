/*
 * Reads and stores albums, asking the music server when shouldAskServer() allows it and otherwise,
 * or after a server failure, answering from the `album` table. Albums from the server pass through
 * albumSortKeys() and are written to the table before they are returned, so a later local read can
 * find them. Lists are written as one batch, while a single detail is first merged with its stored
 * row. A DatabaseError goes on to the caller; other exceptions on the server path are logged and
 * lead to the local read.
 */
#include "library/repository/AlbumRepository.h"
#include "library/repository/LibraryRepository.h"
#include "library/repository/RepositoryRows.h"

#include "core/Log.h"
#include "library/LibraryDeletions.h"
#include "library/LibrarySort.h"
#include "library/db/DatabaseBatch.h"
#include "library/db/LibraryDatabase.h"
#include "library/db/SqliteDatabase.h"
#include "library/repository/ArtistRepository.h"
#include "library/repository/RepositoryRule.h"
#include "model/EntityReaders.h"

#include <algorithm>
#include <type_traits>

using namespace Qt::StringLiterals;

namespace {

// The home-page lists show this many albums whatever the caller asks for.
constexpr int playedAlbumLimit = 20;

QList<SortOption> serverSortsOf(const QList<SortType>& sorts)
{
    QList<SortOption> options;
    options.reserve(sorts.size());
    for (SortType sort : sorts)
        options.append(serverSortOf(sort));
    return options;
}

QCoro::Task<AlbumListQuery> albumListQueryFor(LibraryRepository& repository, const MusicServerClient& client,
    QList<LibraryFilter> filters, int page, int size, QList<SortType> sorts)
{
    AlbumListQuery query;
    query.page = page;
    query.pageSize = size;
    query.sorts = serverSortsOf(sorts);
    const MusicServerType type = client.musicServerType();
    for (const LibraryFilter& filter : std::as_const(filters)) {
        // Filters that applySharedFilter() takes need nothing more; of the rest only the artist
        // filter reaches the query, and others are dropped without an error.
        if (applySharedFilter(query, filter, type))
            continue;
        switch (filter.type) {
        case FilterType::artist:
            // With this flag set, `artistId` carries the artist's name instead of an id.
            if (client.kind().namesInsteadOfIds)
                query.artistId = co_await repository.artistNameOf(client, filter.valueText());
            else
                query.artistId = filter.valueText();
            break;
        default:
            break;
        }
    }
    co_return query;
}

QString albumOrderText(QList<SortType> sorts)
{
    // An empty list would leave ORDER BY without a term, so a default stands in. Several sorts
    // keep their given order: the first decides and later ones break ties.
    if (sorts.isEmpty())
        sorts = { SortType::addTimeDesc };
    QStringList terms;
    for (SortType sort : std::as_const(sorts))
        terms.append(albumOrderBy(sort));
    return terms.join(u", "_s);
}

PagedList<LibraryAlbum> wholeAlbumList(QList<LibraryAlbum> albums)
{
    PagedList<LibraryAlbum> list;
    // Counted before the move below empties `albums`. The whole list is one page: 7 albums give
    // total 7, page 1 and page size 7.
    const int count = int(albums.size());
    list.items = std::move(albums);
    list.total = count;
    list.page = 1;
    list.pageSize = count;
    return list;
}

// `score` is the aggregate of a song column that ranks the albums.
QCoro::Task<QList<LibraryAlbum>> queryPlayedAlbums(
    LibraryRepository& repository, QString score, QString sectionId, QString serverId)
{
    // The inner query ranks album ids by the score of their played songs and keeps the top ones;
    // the outer query sorts again, because a join does not promise to keep the inner order. The
    // limit applies before the join, so an id without an album row makes the list shorter. `score`
    // becomes part of the SQL text and cannot be bound, so it must come from code.
    const QString sql = u"SELECT al.* FROM album al JOIN (SELECT album_id, "_s + score
        + u" AS score FROM song WHERE server_id = ? AND section_id = ? AND last_play_time IS NOT NULL"
          " AND last_play_time != '' GROUP BY album_id ORDER BY score DESC LIMIT ?) top"
          " ON al.item_id = top.album_id WHERE al.server_id = ? AND al.section_id = ? ORDER BY top.score DESC"_s;
    const SqlRows rows
        = co_await queryRows(repository.database(), sql, serverId, sectionId, playedAlbumLimit, serverId, sectionId);
    QList<LibraryAlbum> albums = readEachRow(rows, libraryAlbumFromRow);
    co_return albums;
}

std::optional<LibraryAlbum> firstAlbum(const SqlRows& rows)
{
    QList<LibraryAlbum> albums = readEachRow(rows, libraryAlbumFromRow);
    if (albums.isEmpty())
        return std::nullopt;
    return albums.first();
}

} // namespace

QCoro::Task<PagedList<LibraryAlbum>> LibraryRepository::fetchAlbums(MusicServerClient& client,
    std::optional<QList<LibraryFilter>> filters, int page, QList<SortType> sorts, int size, bool force)
{
    if (shouldAskServer(client, force)) {
        bool failed = false;
        PagedList<LibraryAlbum> result;
        try {
            QList<LibraryFilter> given = filters.value_or(QList<LibraryFilter>());
            const AlbumListQuery query = co_await albumListQueryFor(*this, client, std::move(given), page, size, sorts);
            const PagedList<Album> answer = co_await client.listAlbums(query);
            result.items.reserve(answer.items.size());
            for (const Album& album : answer.items) {
                LibraryAlbum library = libraryAlbumFromAlbum(album);
                albumSortKeys(library);
                result.items.append(std::move(library));
            }
            result.total = answer.total;
            result.page = answer.page;
            result.pageSize = answer.pageSize;
            co_await saveAlbumRows(result.items);
        } catch (const DatabaseError&) {
            // Has to stand before the std::exception handler, which would also match a
            // DatabaseError and treat a failed local read or write as a server failure.
            throw;
        } catch (const std::exception& error) {
            logServerFailure(u"albumsExt error: "_s, error);
            failed = true;
        }
        if (!failed)
            co_return result;
    }
    // The played lists take no filters, page or size; the whole list returns as page 1. When both
    // sorts are given, recent play wins because it is tested first.
    if (sorts.contains(SortType::playTimeDesc)) {
        QList<LibraryAlbum> albums = co_await queryRecentlyPlayedAlbums(client.sectionId(), client.server().id);
        co_return wholeAlbumList(std::move(albums));
    }
    if (sorts.contains(SortType::playCountDesc)) {
        QList<LibraryAlbum> albums = co_await queryMostPlayedAlbums(client.sectionId(), client.server().id);
        co_return wholeAlbumList(std::move(albums));
    }
    co_return co_await queryAlbums(
        addLibraryScope(client, std::move(filters)), page, size, std::move(sorts), client.musicServerType());
}

QCoro::Task<PagedList<LibraryAlbum>> LibraryRepository::queryAlbums(
    QList<LibraryFilter> filters, int page, int size, QList<SortType> sorts, std::optional<MusicServerType> serverType)
{
    const SqlCondition where = buildAlbumWhere(filters, serverType.value_or(currentServerType()));
    const QString whereText = where.isEmpty() ? QString() : u" WHERE "_s + where.where;
    QString sql = u"SELECT * FROM album"_s + whereText + u" ORDER BY "_s + albumOrderText(sorts);
    SqlArgs args = where.args;
    // A size below 1 leaves the limit out and returns all matches. Otherwise page 3 of size 50
    // skips 50 * (3 - 1) = 100 rows, and a page below 1 reads the same rows as page 1. The qint64
    // keeps the product from overflowing an int.
    if (size >= 1) {
        sql += u" LIMIT ? OFFSET ?"_s;
        args << size << qint64(size) * (std::max(page, 1) - 1);
    }
    LibraryDatabase& db = database();
    const SqlRows rows = co_await db.query(std::move(sql), std::move(args));
    // Counts without the limit, so `total` covers all pages. `where.args` is still whole because
    // the first query moved away its own copy.
    const SqlRows counted = co_await db.query(u"SELECT COUNT(*) AS total FROM album"_s + whereText, where.args);

    PagedList<LibraryAlbum> result;
    result.items = readEachRow(rows, libraryAlbumFromRow);
    result.total = counted.isEmpty() ? 0 : int(counted.first().integer(u"total"));
    result.page = page;
    result.pageSize = size;
    co_return result;
}

QCoro::Task<QList<LibraryAlbum>> LibraryRepository::queryMostPlayedAlbums(QString sectionId, QString serverId)
{
    co_return co_await queryPlayedAlbums(*this, u"MAX(play_count)"_s, std::move(sectionId), std::move(serverId));
}

QCoro::Task<QList<LibraryAlbum>> LibraryRepository::queryRecentlyPlayedAlbums(QString sectionId, QString serverId)
{
    co_return co_await queryPlayedAlbums(*this, u"MAX(last_play_time)"_s, std::move(sectionId), std::move(serverId));
}

QCoro::Task<std::optional<LibraryAlbum>> LibraryRepository::fetchAlbumDetail(
    MusicServerClient& client, QString albumId, bool force)
{
    if (shouldAskServer(client, force)) {
        try {
            QString requested = albumId;
            if (client.kind().namesInsteadOfIds) {
                // The server is asked by title here, which only the stored row can supply; when
                // the album is not stored, the caller's value is sent as it is.
                const std::optional<LibraryAlbum> stored = co_await findAlbumInLibrary(client, albumId);
                if (stored)
                    requested = stored->title;
            }
            const std::optional<Album> album = co_await client.getAlbum(requested);
            if (!album) {
                // An answer without an album removes the local row and ends here, so the local
                // lookup below cannot bring it back. An exception from the request skips this step
                // and keeps the row.
                co_await deleteAlbumRow(database(), albumId, client.sectionId(), client.server().id);
                co_return std::nullopt;
            }
            std::optional<LibraryAlbum> library = libraryAlbumFromAlbum(*album);
            albumSortKeys(*library);
            co_await saveAlbumDetailRow(*library);
            co_return library;
        } catch (const DatabaseError&) {
            throw;
        } catch (const std::exception& error) {
            logServerFailure(u"albumDetailExt error: "_s, error);
        }
    }
    co_return co_await findAlbumInLibrary(client, std::move(albumId));
}

QCoro::Task<std::optional<LibraryAlbum>> LibraryRepository::findAlbumRow(QString albumRowId)
{
    const SqlRows rows = co_await queryRows(database(), u"SELECT * FROM album WHERE _id = ? LIMIT 1"_s, albumRowId);
    co_return firstAlbum(rows);
}

QCoro::Task<std::optional<LibraryAlbum>> LibraryRepository::findAlbumInLibrary(
    const MusicServerClient& client, QString albumId)
{
    // `albumId` may be either the `item_id` or the row's `_id`, hence bound twice; the parentheses
    // keep the OR within this server and section.
    const SqlRows rows = co_await queryRows(database(),
        u"SELECT * FROM album WHERE server_id = ? AND section_id = ? AND (item_id = ? OR _id = ?) LIMIT 1"_s,
        client.server().id, client.sectionId(), albumId, albumId);
    co_return firstAlbum(rows);
}

// Returns the row id of the written row and copies the three merged fields back into `album`. That
// reference is used after the task has been suspended, so the caller must keep the album alive
// until the task ends.
QCoro::Task<qint64> LibraryRepository::saveAlbumDetailRow(LibraryAlbum& album)
{
    const LibraryAlbum given = album;
    // Read and write in one step on the database thread, so that no other
    // write slips between them.
    auto write = [given](SqliteDatabase& db) {
        LibraryAlbum merged = given;
        const SqlArgs row = libraryAlbumToRow(merged);
        // The first value of the row is matched against `_id`, so libraryAlbumToRow() has to keep
        // that column first.
        const SqlRows stored = db.query(
            u"SELECT cached_cover_art_path, cached_cover_art_md5, sync_id FROM album WHERE _id = ?"_s, { row.first() });
        if (!stored.isEmpty()) {
            const SqlRow& old = stored.first();
            // INSERT OR REPLACE deletes the old row, so a stored value that the new album lacks
            // would be lost. No new value and a stored "a.jpg" gives "a.jpg"; a new "b.jpg" stays.
            const auto keep = [&old](std::optional<QString>& value, QStringView column) {
                if (!value && !old.isNull(column))
                    value = old.text(column);
            };
            keep(merged.cachedCoverArtPath, u"cached_cover_art_path");
            keep(merged.cachedCoverArtMd5, u"cached_cover_art_md5");
            keep(merged.syncId, u"sync_id");
        }
        db.insertOrReplace(u"album"_s, albumColumns(), libraryAlbumToRow(merged));
        // The row id is read in the same step, before another insert on this connection can change
        // it.
        return std::make_pair(db.lastInsertRowId(), merged);
    };
    const std::pair<qint64, LibraryAlbum> written = co_await database().run(std::move(write));
    album.cachedCoverArtPath = written.second.cachedCoverArtPath;
    album.cachedCoverArtMd5 = written.second.cachedCoverArtMd5;
    album.syncId = written.second.syncId;
    co_return written.first;
}

QCoro::Task<void> LibraryRepository::saveAlbumRows(QList<LibraryAlbum> albums)
{
    if (albums.isEmpty())
        co_return;
    DatabaseBatch batch;
    addAlbumRows(batch, albums);
    co_await database().commit(std::move(batch));
}

// Only fills the batch; the caller commits it, so album rows can share a commit with other rows.
void addAlbumRows(DatabaseBatch& batch, const QList<LibraryAlbum>& albums)
{
    const QString& sql = albumUpsertSql();
    for (const LibraryAlbum& album : albums)
        batch.execute(sql, libraryAlbumToRow(album));
}

QCoro::Task<std::optional<QString>> LibraryRepository::firstAlbumArtistOf(
    const MusicServerClient& client, QString albumId)
{
    const std::optional<LibraryAlbum> album = co_await findAlbumInLibrary(client, std::move(albumId));
    if (album) {
        for (const QString& artist : album->albumArtists) {
            // Empty names are passed over: "", "A", "B" gives "A". No value means that the album
            // is not stored or has no non-empty artist name.
            if (!artist.isEmpty()) {
                std::optional<QString> name = artist;
                co_return name;
            }
        }
    }
    co_return std::nullopt;
}
