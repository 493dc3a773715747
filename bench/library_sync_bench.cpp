#include "SyncBenchSupport.h"

#include "app/AppServices.h"
#include "app/Stages.h"
#include "library/LibraryRows.h"
#include "library/LibrarySchema.h"
#include "library/LibrarySearchIndex.h"
#include "library/db/LibraryDatabase.h"
#include "library/repository/LibraryRepository.h"
#include "library/repository/SongRepository.h"
#include "library/sync/LibrarySyncPages.h"
#include "library/sync/LibrarySyncService.h"
#include "library/sync/SongSyncWriter.h"
#include "model/MusicServerSettings.h"
#include "model/ServerConfig.h"
#include "servers/MusicServerClient.h"
#include "servers/MusicService.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QDir>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QUrlQuery>
#include <benchmark/benchmark.h>

#include <sqlite3.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

using namespace syncbench;

SyncBench* shared = nullptr;

SyncBench& bench()
{
    if (!shared)
        shared = new SyncBench;
    return *shared;
}

// Before the application object goes: the database thread, the sockets and
// the temporary folder end while the event loop they belong to still exists.
void releaseBench()
{
    delete shared;
    shared = nullptr;
}

QCoro::Task<int> fetchAllWithoutWriting(MusicServerClient& client)
{
    int songs = 0;
    for (int first = 1;; first += 2) {
        const SortOption newestFirst { Sort::recentAdd, false };
        SyncPages<Song> pair = co_await fetchSongPagePair(client, first, newestFirst);
        songs += int(pair.items.size());
        if (pair.items.isEmpty() || !pair.hasMore)
            break;
    }
    co_return songs;
}

// The song step of a forced synchronisation into an empty library.
void BM_SyncAllSongs(benchmark::State& state)
{
    SyncBench& b = bench();
    for (auto _ : state) {
        state.PauseTiming();
        b.freshDatabase();
        // Made on the fresh database's repository.
        LibrarySyncService sync(b.context(), b.libraryStage->repository());
        state.ResumeTiming();
        QCoro::waitFor(sync.syncSongs(u"bench00001"_s, 0, *b.client, true));
    }
    const int stored = int(QCoro::waitFor(b.db->query(u"SELECT count(*) n FROM song"_s)).first().integer(u"n"));
    if (stored != songCount)
        state.SkipWithError("not every song was stored");
    state.SetItemsProcessed(state.iterations() * songCount);
}

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// What a library holds at the end, to tell that two ways of filling it agree.
QString librarySignature(LibraryDatabase& db)
{
    QString signature;
    for (const QString& sql : { u"SELECT type || ' ' || name || ' ' || ifnull(sql, '') FROM sqlite_master "
                                "WHERE name NOT LIKE 'sqlite_stat%' ORDER BY name"_s,
             u"SELECT count(*) || ' ' || total(length(_id)) || ' ' || total(length(title_alpha)) "
             "|| ' ' || ifnull(sum(duration), 0) || ' ' || total(length(folder_id)) FROM song"_s,
             u"SELECT count(*) || ' ' || total(length(_id)) || ' ' || total(length(parent_id)) "
             "|| ' ' || total(length(folder_name_alpha)) FROM folder"_s,
             u"SELECT count(*) FROM local_song"_s }) {
        for (const SqlRow& row : QCoro::waitFor(db.query(sql)))
            signature += row.at(0).toString() + u'\n';
    }
    return signature;
}

// The copy statements: "SELECT *" into a table of the same shape lets SQLite
// move whole records and build each index in order; naming the columns makes
// it insert row by row and keep every index as it goes, as a sync does.
const QString wholeRows = u"INSERT INTO main.folder SELECT * FROM source.folder; "
                          "INSERT INTO main.song SELECT * FROM source.song"_s;
const QString rowByRow = [] {
    const QString folders = folderColumns().join(u", "_s);
    const QString songs = songColumns().join(u", "_s);
    return u"INSERT INTO main.folder (%1) SELECT %1 FROM source.folder; "
           "INSERT INTO main.song (%2) SELECT %2 FROM source.song"_s.arg(folders, songs);
}();

// A fresh library filled from `source` by `statements` in one transaction; answers its time.
double copyInto(SyncBench& b, const QString& source, const QString& statements)
{
    b.freshDatabase();
    QCoro::waitFor(b.db->execute(u"ATTACH DATABASE ? AS source"_s, { source }));
    auto copy = [statements](SqliteDatabase& db) {
        const auto start = std::chrono::steady_clock::now();
        db.executeScript(u"BEGIN IMMEDIATE; "_s + statements + u"; COMMIT"_s);
        return secondsSince(start);
    };
    const double took = QCoro::waitFor(b.db->run(std::move(copy)));
    QCoro::waitFor(b.db->execute(u"DETACH DATABASE source"_s));
    return took;
}

// The rows of a file, every value copied out of SQLite, to be bound again one
// row at a time: the C API's own speed of writing them.
struct SourceRows
{
    struct Table
    {
        QString insertSql;
        int columns = 0;
        std::vector<sqlite3_value*> values;
    };
    std::vector<Table> tables;

    SourceRows(const QString& path)
    {
        sqlite3* source = nullptr;
        sqlite3_open_v2(path.toUtf8().constData(), &source, SQLITE_OPEN_READONLY, nullptr);
        for (const auto& [table, columns] :
            { std::pair { u"folder"_s, folderColumns() }, std::pair { u"song"_s, songColumns() } }) {
            Table rows;
            rows.columns = int(columns.size());
            QStringList marks;
            for (qsizetype i = 0; i < columns.size(); ++i)
                marks.append(u"?"_s);
            rows.insertSql = u"INSERT INTO %1 (%2) VALUES (%3)"_s.arg(table, columns.join(u", "_s), marks.join(u','));
            sqlite3_stmt* select = nullptr;
            const QByteArray sql = (u"SELECT "_s + columns.join(u", "_s) + u" FROM "_s + table).toUtf8();
            sqlite3_prepare_v2(source, sql.constData(), -1, &select, nullptr);
            while (sqlite3_step(select) == SQLITE_ROW) {
                for (int c = 0; c < rows.columns; ++c)
                    rows.values.push_back(sqlite3_value_dup(sqlite3_column_value(select, c)));
            }
            sqlite3_finalize(select);
            tables.push_back(std::move(rows));
        }
        sqlite3_close(source);
    }
    ~SourceRows()
    {
        for (const Table& table : tables) {
            for (sqlite3_value* value : table.values)
                sqlite3_value_free(value);
        }
    }
};

// A fresh library filled with `rows` through one prepared statement a table, in
// one transaction, every index kept as the rows go in; answers its time.
double bindInto(SyncBench& b, const SourceRows& rows)
{
    b.freshDatabase();
    auto bind = [&rows](SqliteDatabase& db) {
        sqlite3* handle = db.handle();
        const auto start = std::chrono::steady_clock::now();
        sqlite3_exec(handle, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        for (const SourceRows::Table& table : rows.tables) {
            sqlite3_stmt* insert = nullptr;
            sqlite3_prepare_v2(handle, table.insertSql.toUtf8().constData(), -1, &insert, nullptr);
            for (size_t at = 0; at < table.values.size(); at += size_t(table.columns)) {
                for (int c = 0; c < table.columns; ++c)
                    sqlite3_bind_value(insert, c + 1, table.values[at + size_t(c)]);
                sqlite3_step(insert);
                sqlite3_reset(insert);
            }
            sqlite3_finalize(insert);
        }
        sqlite3_exec(handle, "COMMIT", nullptr, nullptr, nullptr);
        return secondsSince(start);
    };
    return QCoro::waitFor(b.db->run(std::move(bind)));
}

// The song rounds of a whole walk, fetched and parsed once.
QList<QList<Song>> fetchRounds(MusicServerClient& client)
{
    QList<QList<Song>> rounds;
    for (int first = 1;; first += 2) {
        SyncPages<Song> pair = QCoro::waitFor(fetchSongPagePair(client, first, SortOption { Sort::recentAdd, false }));
        if (pair.items.isEmpty())
            break;
        rounds.append(pair.items);
        if (!pair.hasMore)
            break;
    }
    return rounds;
}

// The writer of a sync alone, handed the rounds as fast as it takes them.
QCoro::Task<void> writeRounds(LibraryDatabase& db, QList<QList<Song>> rounds)
{
    SongSyncWriter writer(db, u"bench00001"_s);
    co_await writer.begin(true);
    for (qsizetype i = 0; i < rounds.size(); ++i)
        co_await writer.add(rounds.at(i), i + 1 == rounds.size());
    co_await writer.finish(true);
}

double writeInto(SyncBench& b, const QList<QList<Song>>& rounds)
{
    b.freshDatabase();
    const auto start = std::chrono::steady_clock::now();
    QCoro::waitFor(writeRounds(*b.db, rounds));
    return secondsSince(start);
}

long databaseThreadId(LibraryDatabase& db)
{
    auto id = [](SqliteDatabase&) { return long(syscall(SYS_gettid)); };
    return QCoro::waitFor(db.run(std::move(id)));
}

struct Spread
{
    std::vector<double> values;
    void add(double v) { values.push_back(v); }
    double median() const
    {
        std::vector<double> sorted = values;
        std::sort(sorted.begin(), sorted.end());
        const size_t n = sorted.size();
        return n == 0 ? 0 : (n % 2 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2);
    }
    double low() const { return values.empty() ? 0 : *std::min_element(values.begin(), values.end()); }
    double high() const { return values.empty() ? 0 : *std::max_element(values.begin(), values.end()); }
};

// A whole song step against the references, round after round on the same
// machine: SQLite's own copy of the rows it wrote, the same rows bound one at a
// time through the C API into the same schema and indexes, and the two halves
// of a sync alone (fetching and parsing; the writer). A busy machine slows all
// alike, so the ratios are the figures that count.
void BM_SyncAgainstCopy(benchmark::State& state)
{
    SyncBench& b = bench();
    // The rows to copy: those of one sync, kept in a file of their own.
    b.freshDatabase();
    {
        LibrarySyncService sync(b.context(), b.libraryStage->repository());
        QCoro::waitFor(sync.syncSongs(u"bench00001"_s, 0, *b.client, true));
    }
    const QString expected = librarySignature(*b.db);
    const std::unique_ptr<QTemporaryDir> sourceFolder = std::move(b.folder);
    const QString source = QDir(sourceFolder->path()).filePath(u"tolvane.db"_s);
    b.db.reset();
    b.libraryStage.reset();
    const SourceRows sourceRows(source);
    const QList<QList<Song>> rounds = fetchRounds(*b.client);

    // The first read of the source file comes from the disk; no round pays for it.
    copyInto(b, source, wholeRows);
    Spread sync, copy, rows, bound, fetched, written, rebuild, uiCpu, dbCpu, otherCpu;
    Spread boundRatio, copyRatio, halvesRatio;
    int round = 0;
    for (auto _ : state) {
        b.freshDatabase();
        const long dbThread = databaseThreadId(*b.db);
        const long uiThread = long(syscall(SYS_gettid));
        double took = 0;
        double uiSeconds = 0;
        double dbSeconds = 0;
        double otherSeconds = 0;
        {
            LibrarySyncService service(b.context(), b.libraryStage->repository());
            const double ui0 = threadCpuSeconds(uiThread);
            const double db0 = threadCpuSeconds(dbThread);
            const double all0 = processCpuSeconds();
            const auto start = std::chrono::steady_clock::now();
            QCoro::waitFor(service.syncSongs(u"bench00001"_s, 0, *b.client, true));
            took = secondsSince(start);
            uiSeconds = threadCpuSeconds(uiThread) - ui0;
            dbSeconds = threadCpuSeconds(dbThread) - db0;
            // The row builder and the server's sockets.
            otherSeconds = processCpuSeconds() - all0 - uiSeconds - dbSeconds;
        }
        // The keyword index a whole synchronisation rebuilds after its steps.
        const auto rebuildStart = std::chrono::steady_clock::now();
        QCoro::waitFor(refreshSongSearchIndex(*b.db));
        const double rebuilt = secondsSince(rebuildStart);
        if (librarySignature(*b.db) != expected)
            state.SkipWithError("the sync did not write the same library");

        const double boundSeconds = bindInto(b, sourceRows);
        if (librarySignature(*b.db) != expected)
            state.SkipWithError("the bound rows do not make the same library");
        const double writeSeconds = writeInto(b, rounds);
        if (librarySignature(*b.db) != expected)
            state.SkipWithError("the writer alone did not write the same library");
        const auto fetchStart = std::chrono::steady_clock::now();
        if (QCoro::waitFor(fetchAllWithoutWriting(*b.client)) != songCount)
            state.SkipWithError("not every song was fetched");
        const double fetchSeconds = secondsSince(fetchStart);
        const double copied = copyInto(b, source, wholeRows);
        if (librarySignature(*b.db) != expected)
            state.SkipWithError("the copy does not hold the same library");
        const double inserted = copyInto(b, source, rowByRow);
        if (librarySignature(*b.db) != expected)
            state.SkipWithError("the row-by-row copy does not hold the same library");

        state.SetIterationTime(took);
        sync.add(took * 1000);
        copy.add(copied * 1000);
        rows.add(inserted * 1000);
        bound.add(boundSeconds * 1000);
        fetched.add(fetchSeconds * 1000);
        written.add(writeSeconds * 1000);
        rebuild.add(rebuilt * 1000);
        uiCpu.add(uiSeconds * 1000);
        dbCpu.add(dbSeconds * 1000);
        otherCpu.add(otherSeconds * 1000);
        boundRatio.add(took / boundSeconds);
        copyRatio.add(took / copied);
        halvesRatio.add(took / std::max(fetchSeconds, writeSeconds));
        std::fprintf(stderr,
            "round %d: sync %.0f ms (CPU: UI thread %.0f ms, database thread %.0f ms, other threads %.0f ms); C API "
            "rows %.0f ms "
            "(ratio %.2f); INSERT...SELECT %.0f ms (ratio %.2f); row by row SQL %.0f ms; fetch alone %.0f ms, "
            "writer alone %.0f ms (sync / slower half %.2f); keyword index rebuild %.0f ms\n",
            ++round, took * 1000, uiSeconds * 1000, dbSeconds * 1000, otherSeconds * 1000, boundSeconds * 1000,
            took / boundSeconds, copied * 1000, took / copied, inserted * 1000, fetchSeconds * 1000,
            writeSeconds * 1000, took / std::max(fetchSeconds, writeSeconds), rebuilt * 1000);
    }
    const auto report = [](const char* name, const Spread& spread, const char* unit) {
        std::fprintf(
            stderr, "  %-34s median %8.2f %s (%.2f-%.2f)\n", name, spread.median(), unit, spread.low(), spread.high());
    };
    std::fprintf(stderr, "medians over %d rounds:\n", round);
    report("sync", sync, "ms");
    report("sync UI thread CPU", uiCpu, "ms");
    report("sync database thread CPU", dbCpu, "ms");
    report("sync other threads CPU", otherCpu, "ms");
    report("C API rows, one statement", bound, "ms");
    report("INSERT...SELECT", copy, "ms");
    report("row by row SQL copy", rows, "ms");
    report("fetch and parse alone", fetched, "ms");
    report("writer alone", written, "ms");
    report("keyword index rebuild", rebuild, "ms");
    report("sync / C API rows", boundRatio, "x");
    report("sync / INSERT...SELECT", copyRatio, "x");
    report("sync / slower half", halvesRatio, "x");
    state.counters["sync_ms"] = sync.median();
    state.counters["capi_ms"] = bound.median();
    state.counters["capi_ratio"] = boundRatio.median();
    state.counters["copy_ratio"] = copyRatio.median();
    state.counters["halves_ratio"] = halvesRatio.median();
    state.SetItemsProcessed(state.iterations() * songCount);
}

// The same pages fetched and parsed, nothing written.
void BM_FetchAllSongsWithoutWriting(benchmark::State& state)
{
    SyncBench& b = bench();
    for (auto _ : state) {
        const int songs = QCoro::waitFor(fetchAllWithoutWriting(*b.client));
        if (songs != songCount)
            state.SkipWithError("not every song was fetched");
    }
    state.SetItemsProcessed(state.iterations() * songCount);
}

// Only the writes of a whole walk: the same songs, already parsed, in batches
// of two pages.
void BM_WriteAllSongs(benchmark::State& state)
{
    SyncBench& b = bench();
    QList<QList<LibrarySong>> batches;
    for (int first = 1;; first += 2) {
        SyncPages<Song> pair
            = QCoro::waitFor(fetchSongPagePair(*b.client, first, SortOption { Sort::recentAdd, false }));
        if (pair.items.isEmpty())
            break;
        batches.append(librarySongsFromSongs(pair.items, u"bench"_s));
        if (!pair.hasMore)
            break;
    }
    for (auto _ : state) {
        state.PauseTiming();
        b.freshDatabase();
        state.ResumeTiming();
        for (const QList<LibrarySong>& batch : std::as_const(batches))
            QCoro::waitFor(b.libraryStage->repository().saveSongsWithFolders(batch));
    }
    state.SetItemsProcessed(state.iterations() * songCount);
}

BENCHMARK(BM_SyncAgainstCopy)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_WriteAllSongs)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_SyncAllSongs)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_FetchAllSongsWithoutWriting)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    releaseBench();
    benchmark::Shutdown();
    return 0;
}
