/*
 * Fetches, stores and looks up artists, with the local `artist` table as a mirror of the server's
 * list. The fetch methods ask the server first and write what it answers before returning it; the
 * list ones then fall back to the stored rows when the server is not asked or fails, while the
 * detail one has no such fallback. The query and find methods read the database alone. Database
 * errors pass through to the caller, whereas server errors are logged and swallowed. Single rows
 * are written through `run`, lists as one batch.
 */
#include "library/repository/ArtistRepository.h"
#include "library/repository/LibraryRepository.h"
#include "library/repository/RepositoryRows.h"

#include "core/Log.h"
#include "library/LibrarySort.h"
#include "library/db/DatabaseBatch.h"
#include "library/db/LibraryDatabase.h"
#include "library/db/SqliteDatabase.h"
#include "library/repository/RepositoryRule.h"
#include "model/EntityReaders.h"
#include "servers/MusicServerClient.h"

#include <algorithm>
#include <type_traits>

using namespace Qt::StringLiterals;

namespace {

ArtistListQuery artistListQueryFor(MusicServerType type, const QList<LibraryFilter>& filters)
{
    ArtistListQuery query;
    // Artists have no parameters of their own.
    for (const LibraryFilter& filter : filters)
        applySharedFilter(query, filter, type);
    return query;
}

QList<LibraryArtist> libraryArtistsOf(const QList<Artist>& artists)
{
    QList<LibraryArtist> result;
    result.reserve(artists.size());
    for (const Artist& artist : artists)
        result.append(libraryArtistFromArtist(artist));
    return result;
}

// One page of the artist list, written before the paging loop asks for the next.
QCoro::Task<PagedList<LibraryArtist>> fetchAndSaveArtistPage(
    LibraryRepository& repository, MusicServerClient* client, ArtistListQuery query, int page, int pageSize)
{
    // The query is this coroutine's own copy, so setting the page here does not disturb the other
    // pages fetched from the same template.
    query.page = page;
    query.pageSize = pageSize;
    const PagedList<Artist> answer = co_await client->listArtists(std::move(query));
    PagedList<LibraryArtist> converted;
    converted.items = libraryArtistsOf(answer.items);
    // Total, page and page size are taken from the answer rather than the request, so the caller
    // sees what the server reported.
    converted.total = answer.total;
    converted.page = answer.page;
    converted.pageSize = answer.pageSize;
    // Awaited before returning, so pages already received stay stored even if a later one fails.
    co_await repository.saveArtistRows(converted.items);
    co_return converted;
}

// Binds four values: server, section, and the same id twice, because callers may hold either the
// server's item id or the local row id.
QString libraryScopeLookup()
{
    return u"SELECT * FROM artist WHERE server_id = ? AND section_id = ? AND (item_id = ? OR _id = ?) LIMIT 1"_s;
}

} // namespace

// Returns the full artist list. A successful server round gives the fetched artists directly,
// without rereading the table; otherwise the stored rows in the client's scope are queried with
// the same filters.
QCoro::Task<QList<LibraryArtist>> LibraryRepository::fetchArtists(
    MusicServerClient& client, std::optional<QList<LibraryFilter>> filters, bool force)
{
    if (shouldAskServer(client, force)) {
        bool failed = false;
        QList<LibraryArtist> artists;
        try {
            MusicServerClient* asked = &client;
            const ArtistListQuery query
                = artistListQueryFor(client.musicServerType(), filters.value_or(QList<LibraryFilter> {}));
            LibraryRepository* repository = this;
            // The lambda is no coroutine itself: it hands its captures as arguments to one, which
            // copies the query into its own frame. Repository and client are held by pointer and
            // must outlive the collecting.
            PageFetcher<LibraryArtist> fetch = [repository, asked, query](int page, int pageSize) {
                return fetchAndSaveArtistPage(*repository, asked, query, page, pageSize);
            };
            // Artists are identified across pages by their item id.
            PageItemKey<LibraryArtist> key = [](const LibraryArtist& artist) { return artist.itemId; };
            QCoro::Task<QList<LibraryArtist>> collecting = collectAllPages<LibraryArtist>(
                std::move(fetch), serverPageSize, serverPageCap, std::move(key), client.honoursPageSize());
            artists = co_await std::move(collecting);
        } catch (const DatabaseError&) {
            // Saving happens inside the page fetch, so a failed write surfaces here too. It is
            // rethrown ahead of the general handler, which would otherwise log it as a server
            // failure and answer from the database.
            throw;
        } catch (const std::exception& error) {
            logServerFailure(u"artistsExt error: "_s, error);
            // A handler may not contain `co_await`, so the flag carries the failure out to the
            // database query below.
            failed = true;
        }
        if (!failed) {
            // Pages arrive in the server's order. The stable sort puts them in index order and
            // keeps artists that compare equal in the order received.
            std::stable_sort(artists.begin(), artists.end(),
                [](const LibraryArtist& a, const LibraryArtist& b) { return compareArtistsByIndex(a, b) < 0; });
            co_return artists;
        }
    }
    co_return co_await queryArtists(addLibraryScope(client, std::move(filters)), client.musicServerType());
}

// Adds no library scope of its own: without a scope among `filters`, rows of other servers can
// match. The server type falls back to the current one.
QCoro::Task<QList<LibraryArtist>> LibraryRepository::queryArtists(
    QList<LibraryFilter> filters, std::optional<MusicServerType> serverType)
{
    const SqlCondition where = buildArtistWhere(filters, serverType.value_or(currentServerType()));
    QString sql = u"SELECT * FROM artist"_s;
    if (!where.isEmpty())
        sql += u" WHERE "_s + where.where;
    sql += u" ORDER BY index_type, name"_s;
    const SqlRows rows = co_await database().query(std::move(sql), where.args);
    QList<LibraryArtist> artists = readEachRow(rows, libraryArtistFromRow);
    co_return artists;
}

// Only a request for the first page refreshes from the server, and that refresh reads the whole
// list. Later pages come straight from the table, so scrolling does not trigger another full
// fetch.
QCoro::Task<PagedList<LibraryArtist>> LibraryRepository::fetchArtistsPage(
    MusicServerClient& client, std::optional<QList<LibraryFilter>> filters, int page, int size, bool force)
{
    if (page <= 1 && shouldAskServer(client, force)) {
        // Brings the stored rows up to date; its failure is logged there and
        // the stored rows answer.
        co_await fetchArtists(client, filters, force);
    }
    co_return co_await queryArtistsPage(
        addLibraryScope(client, std::move(filters)), page, size, client.musicServerType());
}

QCoro::Task<PagedList<LibraryArtist>> LibraryRepository::queryArtistsPage(
    QList<LibraryFilter> filters, int page, int size, std::optional<MusicServerType> serverType)
{
    const SqlCondition where = buildArtistWhere(filters, serverType.value_or(currentServerType()));
    const QString whereText = where.isEmpty() ? QString() : u" WHERE "_s + where.where;
    QString sql = u"SELECT * FROM artist"_s + whereText + u" ORDER BY index_type, name"_s;
    // A copy, because the paging values appended below must not reach the count query, which has
    // no placeholders for them.
    SqlArgs args = where.args;
    // A size below 1 means no paging, so all matching rows are returned. Page 3 with size 50 gives
    // LIMIT 50 OFFSET 100; page 0 counts as page 1. The product is computed in 64 bits so that
    // large pages do not overflow.
    if (size >= 1) {
        sql += u" LIMIT ? OFFSET ?"_s;
        args << size << qint64(size) * (std::max(page, 1) - 1);
    }
    LibraryDatabase& db = database();
    const SqlRows rows = co_await db.query(std::move(sql), std::move(args));
    const SqlRows counted = co_await db.query(u"SELECT COUNT(*) AS total FROM artist"_s + whereText, where.args);

    PagedList<LibraryArtist> result;
    result.items = readEachRow(rows, libraryArtistFromRow);
    result.total = counted.isEmpty() ? 0 : int(counted.first().integer(u"total"));
    result.page = page;
    result.pageSize = size;
    co_return result;
}

// Refreshes one artist from the server. An empty answer means the server no longer has it, so the
// stored row goes too; a failed call gives the same empty result but leaves the row alone.
QCoro::Task<std::optional<LibraryArtist>> LibraryRepository::fetchArtistDetail(
    MusicServerClient& client, QString artistItemId, std::optional<QString> artistName)
{
    // Some servers address artists by name. The name replaces the id only when one was given and
    // is not empty.
    const bool byName = client.kind().namesInsteadOfIds && artistName && !artistName->isEmpty();
    const QString requested = byName ? *artistName : artistItemId;
    try {
        const std::optional<Artist> artist = co_await client.getArtistDetail(requested);
        if (!artist) {
            // Deletes by item id within server and section, also when the artist was requested by
            // name.
            co_await deleteRows(database(),
                u"DELETE FROM artist WHERE server_id = ? AND section_id = ? AND item_id = ?"_s, client.server().id,
                client.sectionId(), artistItemId);
            co_return std::nullopt;
        }
        std::optional<LibraryArtist> library = libraryArtistFromArtist(*artist);
        co_await saveArtistRow(*library);
        co_return library;
    } catch (const DatabaseError&) {
        throw;
    } catch (const std::exception& error) {
        logServerFailure(u"artistDetailExt error: "_s, error);
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<LibraryArtist>> LibraryRepository::findArtistRow(QString artistRowId)
{
    const SqlRows rows = co_await queryRows(database(), u"SELECT * FROM artist WHERE _id = ? LIMIT 1"_s, artistRowId);
    QList<LibraryArtist> artists = readEachRow(rows, libraryArtistFromRow);
    if (artists.isEmpty())
        co_return std::nullopt;
    std::optional<LibraryArtist> artist = artists.first();
    co_return artist;
}

// Looks within the client's server and section, unlike the lookup by row id alone above.
QCoro::Task<std::optional<LibraryArtist>> LibraryRepository::findArtistInLibrary(
    const MusicServerClient& client, QString artistId)
{
    const SqlRows rows = co_await queryRows(
        database(), libraryScopeLookup(), client.server().id, client.sectionId(), artistId, artistId);
    QList<LibraryArtist> artists = readEachRow(rows, libraryArtistFromRow);
    if (artists.isEmpty())
        co_return std::nullopt;
    std::optional<LibraryArtist> artist = artists.first();
    co_return artist;
}

// Reads the stored row only, so an artist that was not saved yet has no name here.
QCoro::Task<std::optional<QString>> LibraryRepository::artistNameOf(const MusicServerClient& client, QString artistId)
{
    const std::optional<LibraryArtist> artist = co_await findArtistInLibrary(client, std::move(artistId));
    if (!artist)
        co_return std::nullopt;
    std::optional<QString> name = artist->name;
    co_return name;
}

QCoro::Task<qint64> LibraryRepository::saveArtistRow(LibraryArtist artist)
{
    const SqlArgs row = libraryArtistToRow(artist);
    auto write = [row](SqliteDatabase& db) {
        // The row id is read in the same callback as the insert, because SQLite keeps the last one
        // per connection and a later insert would replace it.
        db.insertOrReplace(u"artist"_s, artistColumns(), row);
        return db.lastInsertRowId();
    };
    co_return co_await database().run(std::move(write));
}

QCoro::Task<void> LibraryRepository::saveArtistRows(QList<LibraryArtist> artists)
{
    if (artists.isEmpty())
        co_return;
    // One batch for the whole list, so the rows are committed together instead of one by one.
    DatabaseBatch batch;
    addArtistRows(batch, artists);
    co_await database().commit(std::move(batch));
}

void addArtistRows(DatabaseBatch& batch, const QList<LibraryArtist>& artists)
{
    for (const LibraryArtist& artist : artists)
        batch.insertOrReplace(u"artist"_s, artistColumns(), libraryArtistToRow(artist));
}
