/*
 * Times how 100,000 made-up songs become database rows, how a batch writes them into a new SQLite
 * file, and how a first page is read back. The songs are built once and shared, and each case
 * reaches them before its timed loop. The write cases open a new database every round and split
 * the cost between building the batch and applying it. The page case fills one database up front
 * and then repeats one query, while the two row cases open no database.
 */
#include "core/Pinyin.h"
#include "library/LibraryRows.h"
#include "library/LibrarySchema.h"
#include "library/LibrarySort.h"
#include "library/db/DatabaseBatch.h"
#include "library/db/SqliteDatabase.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimeZone>
#include <benchmark/benchmark.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

constexpr int songCount = 100'000;
constexpr int pageSize = 100;

const QStringList titles { u"晴天"_s, u"Track 2"_s, u"七里香 (Live 2004)"_s, u"Love Story"_s, u"第10话 告白气球"_s,
    u"Yellow"_s };

// Songs as the synchronisation hands them over: full rows, Chinese and digits in the titles.
const QList<LibrarySong>& songs()
{
    // Built on the first call and kept until the program ends, so references to it stay valid.
    // With n = 25 the title is "Track 2 25" (25 % 6 = 1), the album number 2 and the track 2.
    static const QList<LibrarySong> list = [] {
        QList<LibrarySong> result;
        result.reserve(songCount);
        const QDateTime created(QDate(2024, 3, 5), QTime(7, 8, 9), QTimeZone::utc());
        for (int n = 0; n < songCount; ++n) {
            const QString id = QString::number(n);
            Song song(u"jellyfin"_s, u"1712345678901"_s, u"lib-1"_s);
            song.id = u"e"_s + id;
            song.title = titles[n % titles.size()] + u' ' + id;
            song.album = u"叶惠美 "_s + QString::number(n / 10);
            song.artists = { u"周杰伦"_s, u"Guest"_s };
            song.albumArtists = { u"周杰伦"_s };
            song.discNumber = 1;
            song.track = n % 12 + 1;
            song.year = 2003;
            song.coverArtId = u"c"_s + id;
            song.size = 30'000'000 + n;
            song.contentType = u"audio/flac"_s;
            song.suffix = u"flac"_s;
            if (n % 5 == 0)
                song.starred = created;
            song.duration = 200 + n % 100;
            song.bitRate = 320;
            song.path = u"/music/"_s + id + u".flac"_s;
            song.playCount = n % 7;
            // One second apart, so no two songs tie in newest-first order; song 99,999 is the
            // newest.
            song.createTime = created.addSecs(n);
            // Uses n / 10 like the album name, so ten neighbouring songs agree on both name and
            // id.
            song.albumId = u"al"_s + QString::number(n / 10);
            song.artistIds = { u"ar1"_s, u"ar2"_s };
            song.albumArtistIds = { u"ar1"_s };
            song.type = u"Audio"_s;
            song.rating = n % 11;
            song.trackGain = -6.5;
            song.mediaSourceId = u"ms"_s + id;
            // Runs once the fields are set and before the row is made, so that what it fills in is
            // carried into the row.
            songSortKeys(song);
            result.append(librarySongFromSong(song, u"sync-1"_s));
        }
        return result;
    }();
    return list;
}

// Gives a new database with the current schema. A file left under that name is deleted first, and
// a remove that finds nothing is ignored. The callers declare the folder before the database, so
// the database closes before its folder is removed.
std::unique_ptr<SqliteDatabase> freshDatabase(const QTemporaryDir& folder, const QString& name)
{
    const QString path = QDir(folder.path()).filePath(name);
    QFile::remove(path);
    // SQLite's write-ahead log and shared-memory file belong to the database beside them, so they
    // have to go with it.
    QFile::remove(path + u"-wal"_s);
    QFile::remove(path + u"-shm"_s);
    std::unique_ptr<SqliteDatabase> db = SqliteDatabase::open(path);
    createLibrarySchema(*db, librarySchemaVersion);
    db->setUserVersion(librarySchemaVersion);
    return db;
}

// Seconds spent in each half of a write. Both start at zero, so one value can also serve as a
// running total.
struct WriteTimes
{
    double buildSeconds = 0;
    double applySeconds = 0;
};

// All 100,000 rows are in the batch before the database is touched, so the build time holds no
// SQLite work.
WriteTimes writeAll(SqliteDatabase& db)
{
    QElapsedTimer timer;
    timer.start();
    DatabaseBatch batch;
    for (const LibrarySong& song : songs())
        batch.insertOrReplace(u"song"_s, songColumns(), songToRow(song));
    WriteTimes times;
    times.buildSeconds = double(timer.nsecsElapsed()) / 1e9;
    // Starts again from zero, so the second reading covers applyTo alone.
    timer.restart();
    batch.applyTo(db);
    times.applySeconds = double(timer.nsecsElapsed()) / 1e9;
    return times;
}

// The list-order indexes of the orders other than by title and newest first.
const QStringList otherOrderIndexes { u"song_artist_alpha_index"_s, u"song_album_alpha_index"_s, u"song_track_index"_s,
    u"song_starred_index"_s, u"song_year_index"_s, u"song_last_play_time_index"_s, u"song_play_count_index"_s,
    u"song_rating_index"_s, u"song_row_id_index"_s };

// 100,000 songs through songToRow and one batch into a new file. Argument 1
// drops every list-order index first, argument 2 those of the other orders
// only, which shows what they cost a sync.
void BM_WriteSongs(benchmark::State& state)
{
    preparePinyinTable();
    // Builds the shared list now; otherwise the first round's build time would include making it.
    songs();
    QTemporaryDir folder;
    int round = 0;
    WriteTimes total;
    for (auto _ : state) {
        state.PauseTiming();
        // The names run write-0.db, write-1.db and so on, so no round meets an earlier file. The
        // database closes at the end of the loop body with the timer running, so closing counts in
        // the iteration time but in neither counter.
        std::unique_ptr<SqliteDatabase> db = freshDatabase(folder, u"write-%1.db"_s.arg(round++));
        QStringList dropped;
        // 1 drops eleven indexes, the nine of otherOrderIndexes and two more; 0 leaves the list
        // empty and so keeps them all.
        if (state.range(0) == 1)
            dropped = otherOrderIndexes + QStringList { u"song_title_alpha_index"_s, u"song_create_time_index"_s };
        else if (state.range(0) == 2)
            dropped = otherOrderIndexes;
        // There is no IF EXISTS, so each name must match an index the schema creates; SQLite
        // reports an error for an unknown one.
        for (const QString& name : std::as_const(dropped))
            db->executeScript(u"DROP INDEX "_s + name);
        state.ResumeTiming();
        const WriteTimes times = writeAll(*db);
        total.buildSeconds += times.buildSeconds;
        total.applySeconds += times.applySeconds;
    }
    // Counts songs, not rounds: three rounds give 300,000 items.
    state.SetItemsProcessed(state.iterations() * songCount);
    // Where the time goes: building the rows and the batch, and running it in SQLite.
    state.counters[u"build_ms"_s.toStdString()] = total.buildSeconds * 1000 / double(state.iterations());
    // Average per round in milliseconds: 1.5 seconds over three rounds becomes 500.
    state.counters[u"apply_ms"_s.toStdString()] = total.applySeconds * 1000 / double(state.iterations());
}
BENCHMARK(BM_WriteSongs)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(3);

// Only the row forms, without SQLite: what songToRow itself costs.
void BM_SongToRow(benchmark::State& state)
{
    const QList<LibrarySong>& list = songs();
    qsizetype i = 0;
    for (auto _ : state) {
        // The index wraps, so song 0 follows song 99,999 and the number of iterations is free.
        SqlArgs row = songToRow(list[i++ % list.size()]);
        benchmark::DoNotOptimize(row);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SongToRow);

// The batch form a sync's row builder writes, value by value into the compact
// buffer, without SQLite.
void BM_SongToBatchRow(benchmark::State& state)
{
    const QList<LibrarySong>& list = songs();
    SqlRowBuffer buffer;
    qsizetype i = 0;
    for (auto _ : state) {
        buffer.beginRow();
        writeSongRow(list[i++ % list.size()], buffer);
        buffer.endRow();
        // A sync's commit holds about this many rows.
        if (buffer.size() == 10000) {
            // The full buffer is thrown away with the timer paused, which bounds the memory
            // without timing the release.
            state.PauseTiming();
            buffer = SqlRowBuffer();
            state.ResumeTiming();
        }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SongToBatchRow);

// The first page of a list in one of the common orders (argument: the SortType
// index; 2 = by title, 1 = newest first), read into records as the repository does.
void BM_FirstPage(benchmark::State& state)
{
    preparePinyinTable();
    QTemporaryDir folder;
    std::unique_ptr<SqliteDatabase> db = freshDatabase(folder, u"page.db"_s);
    writeAll(*db);
    // An index outside the enum falls back to the order by title.
    const SortType sort = enumFromIndex<SortType>(int(state.range(0))).value_or(SortType::nameAsc);
    // The left join keeps songs without a local_song row; their local columns come back null.
    const QString sql = u"SELECT a.*,"_s + localSongColumns(u"b"_s)
        + u" FROM song a LEFT JOIN local_song b ON a._id = b._id WHERE a.server_id = ? AND a.section_id = ?"
          u" ORDER BY "_s
        + songOrderBy(sort) + u" LIMIT ? OFFSET ?"_s;
    // In the order of the question marks. Server and section must equal what songs() gives its
    // songs, or no row matches.
    const SqlArgs args { u"1712345678901"_s, u"lib-1"_s, pageSize, 0 };
    for (auto _ : state) {
        const SqlRows rows = db->query(sql, args);
        QList<LibrarySong> page;
        page.reserve(rows.size());
        for (const SqlRow& row : rows)
            page.append(songFromRow(row));
        // All the songs are in this scope, so fewer than 100 rows means the query went wrong, and
        // the case is reported as an error.
        if (page.size() != pageSize)
            state.SkipWithError("short page");
        benchmark::DoNotOptimize(page);
    }
}
BENCHMARK(BM_FirstPage)
    ->Arg(enumIndex(SortType::nameAsc))
    ->Arg(enumIndex(SortType::addTimeDesc))
    ->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
