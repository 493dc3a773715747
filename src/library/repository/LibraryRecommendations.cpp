/*
 * Keeps a random draw of songs stable by storing it as marks in local_song and reading it back by
 * recommendation id. fetchDailyRecommendations reads the marked songs first; when they are too few
 * or a refresh is asked, it clears the library's marks, draws through fetchSongs, marks the drawn
 * songs and reads again. The database is the only state these steps share, so their order matters:
 * clearing after marking would wipe the new set.
 */
#include "library/repository/LibraryRepository.h"

#include "library/LibrarySort.h"
#include "library/db/LibraryDatabase.h"
#include "library/repository/RepositoryRule.h"
#include "library/repository/SongRepository.h"
#include "servers/MusicServerClient.h"

#include <QHash>

using namespace Qt::StringLiterals;

namespace {

// Local data carries the song's row id, so the order names the song table's columns.
QString songTableOrder(SortType sort)
{
    const QString order = songOrderBy(sort);
    // An order with a function call goes through whole, since splitting at commas could cut its
    // arguments apart.
    if (order.contains(u'('))
        return order;
    QStringList parts;
    // "x, y DESC" becomes "a.x, a.y DESC".
    for (const QString& part : order.split(u','))
        parts.append(u"a."_s + part.trimmed());
    return parts.join(u", "_s);
}

QCoro::Task<void> markDrawnSongs(LibraryRepository& repository, QList<LibrarySong> drawn, QString recommendationId)
{
    QStringList ids;
    ids.reserve(drawn.size());
    for (const LibrarySong& song : std::as_const(drawn))
        ids.append(song.rowId);
    // The stored local rows are read before the mark is set: saving a song's LocalSongInfo writes
    // its local row, and a fresh one would lose what the row already held.
    QCoro::Task<QList<LocalSongInfo>> reading = repository.findLocalSongInfos(ids);
    const QList<LocalSongInfo> stored = co_await std::move(reading);
    QHash<QString, LocalSongInfo> byId;
    for (const LocalSongInfo& info : stored)
        byId.insert(info.id, info);
    for (LibrarySong& song : drawn) {
        // A song without a local row gets a default info here, whose id is not set yet; the next
        // line makes both cases alike.
        LocalSongInfo info = byId.value(song.rowId);
        info.id = song.rowId;
        info.recommendDate = recommendationId;
        song.localSongInfo = info;
    }
    QCoro::Task<void> saving = repository.saveSongs(std::move(drawn));
    co_await std::move(saving);
}

} // namespace

QCoro::Task<QList<LibrarySong>> LibraryRepository::queryRecommendedSongs(
    QString recommendationId, SortType sort, QString sectionId, QString serverId)
{
    // The day's few marks come from their index and their songs by key: without
    // table statistics the planner would walk every song of the library and
    // look up its local data. CROSS JOIN keeps the marks the outer loop.
    const QString sql = u"SELECT a.*,"_s + localSongColumns(u"b"_s)
        + u" FROM local_song b CROSS JOIN song a ON a._id = b._id"
          u" WHERE b.recommend_date = ? AND a.server_id = ? AND a.section_id = ? ORDER BY "_s
        + songTableOrder(sort);
    // Bound by position: server before section, the reverse of the parameters.
    SqlArgs args { recommendationId, serverId, sectionId };
    QCoro::Task<SqlRows> reading = database().query(sql, std::move(args));
    const SqlRows rows = co_await std::move(reading);
    QList<LibrarySong> songs;
    songs.reserve(rows.size());
    for (const SqlRow& row : rows)
        songs.append(songFromRow(row));
    co_return songs;
}

QCoro::Task<void> LibraryRepository::clearRecommendationMarks(QString sectionId, QString serverId)
{
    // Clears marks of any recommendation id, so the first draw under a new id also removes the
    // previous set.
    SqlArgs args { serverId, sectionId };
    QCoro::Task<void> clearing
        = database().execute(u"UPDATE local_song SET recommend_date = NULL WHERE recommend_date IS NOT NULL AND _id IN "
                             u"(SELECT _id FROM song WHERE server_id = ? AND section_id = ?)"_s,
            std::move(args));
    co_await std::move(clearing);
}

QCoro::Task<PagedList<LibrarySong>> LibraryRepository::fetchDailyRecommendations(MusicServerClient& client,
    SortType sort, int longestSeconds, int size, QString recommendationId, std::optional<QList<LibraryFilter>> filters,
    bool refresh)
{
    const QString serverId = client.server().id;
    const QString sectionId = client.sectionId();
    QCoro::Task<QList<LibrarySong>> reading = queryRecommendedSongs(recommendationId, sort, sectionId, serverId);
    QList<LibrarySong> marked = co_await std::move(reading);
    if (marked.size() < size || refresh) {
        QCoro::Task<void> clearing = clearRecommendationMarks(sectionId, serverId);
        co_await std::move(clearing);
        QList<LibraryFilter> drawFilters { LibraryFilter::maxDuration(longestSeconds) };
        // The last false skips the total, as only the songs are used.
        QCoro::Task<PagedList<LibrarySong>> drawing
            = fetchSongs(client, size, std::move(drawFilters), 1, { SortType::random }, false, false);
        PagedList<LibrarySong> drawn = co_await std::move(drawing);
        if (!drawn.items.isEmpty()) {
            QCoro::Task<void> marking = markDrawnSongs(*this, std::move(drawn.items), recommendationId);
            co_await std::move(marking);
        }
        // Reading back gives the songs in the requested order with their local data; the draw was
        // random and its list has been moved away.
        QCoro::Task<QList<LibrarySong>> again = queryRecommendedSongs(recommendationId, sort, sectionId, serverId);
        marked = co_await std::move(again);
    }
    PagedList<LibrarySong> result;
    result.page = 1;
    result.pageSize = size;
    // The size is checked before filtering. With size 30, 30 marked songs of which 8 pass the
    // filters answer 8, while 29 marked songs answer none.
    if (marked.size() >= size)
        result.items = filterSongsInMemory(client, filters, marked);
    result.total = int(result.items.size());
    co_return result;
}
