#include "app/AppServices.h"
#include "app/Stages.h"
#include "browse/SongListController.h"
#include "library/LibraryRows.h"
#include "library/LibrarySchema.h"
#include "library/db/LibraryDatabase.h"
#include "library/repository/FakeLibraryClient.h"
#include "library/repository/LibraryRepository.h"
#include "shell/Scheduler.h"
#include "support/FakeCurrentServer.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>
#include <benchmark/benchmark.h>

#include <ctime>
#include <memory>

using namespace Qt::StringLiterals;

// The songs list of a library of 100,000 songs as the songs page pages it: the
// first rows after the first load starts, each later page appended, and what
// holding every row costs. Run with --benchmark_counters_tabular=true.
namespace {

constexpr int songCount = 100'000;

struct Library
{
    QTemporaryDir folder;
    std::unique_ptr<AppServices> services;
    std::unique_ptr<LibraryStage> libraryStage;
    std::unique_ptr<FakeLibraryClient> client;
    FakeCurrentServer server;
    std::unique_ptr<LibrarySongListSource> source;
};

Library* shared = nullptr;

Library& library()
{
    if (shared)
        return *shared;
    auto* made = new Library;
    made->services = std::make_unique<AppServices>();
    made->client = std::make_unique<FakeLibraryClient>(MusicServerType::subsonic, u"srv"_s, false);
    std::shared_ptr<LibraryDatabase> db
        = QCoro::waitFor(openLibraryDatabaseAt(QDir(made->folder.path()).filePath(u"tolvane.db"_s), std::nullopt));
    made->libraryStage = std::make_unique<LibraryStage>(*made->services, db);
    QList<LibrarySong> songs;
    songs.reserve(songCount);
    const QDateTime created(QDate(2024, 3, 5), QTime(7, 8, 9), QTimeZone::utc());
    for (int n = 0; n < songCount; ++n) {
        Song song = made->client->song(u"s"_s + QString::number(n), u"Title %1"_s.arg(n * 7919 % songCount));
        song.album = u"Album "_s + QString::number(n / 10);
        song.albumId = u"al"_s + QString::number(n / 10);
        song.artists = { u"Artist "_s + QString::number(n % 2000) };
        song.suffix = u"flac"_s;
        song.bitRate = 320;
        song.size = 30'000'000 + n;
        song.duration = 60 + n % 400;
        song.createTime = created.addSecs(n);
        songs.append(librarySongFromSong(song, u"sync-1"_s));
    }
    QCoro::waitFor(made->libraryStage->repository().saveSongs(songs));
    // The library owns its client.
    made->server.currentClient = std::shared_ptr<MusicServerClient>(std::shared_ptr<void>(), made->client.get());
    made->source = std::make_unique<LibrarySongListSource>(
        LibrarySongSourceContext(made->services->currentLibrary(), &made->server));
    shared = made;
    return *made;
}

PageInfo allSongs()
{
    PageInfo info;
    info.type = u"all_music"_s;
    return info;
}

double threadCpuMs()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

long residentKiB()
{
    QFile status(u"/proc/self/statm"_s);
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = status.readAll().split(' ');
    return fields.size() > 1 ? fields.at(1).toLong() * 4 : 0;
}

// Only a source and a scheduler: no playback, selection or upkeep.
SongListContext sourceOnlyContext(SongListSource* source, Scheduler* scheduler)
{
    SongListContext context;
    context.source = source;
    context.scheduler = scheduler;
    return context;
}

// From the start of the first load to the rows being in the model (the list
// starts that load 200 ms after it opens, by design; that wait is not counted).
void BM_FirstRows(benchmark::State& state)
{
    Library& shared = library();
    for (auto _ : state) {
        ManualScheduler clock;
        SongListController list(sourceOnlyContext(shared.source.get(), &clock), allSongs());
        QElapsedTimer timer;
        timer.start();
        QCoro::waitFor(list.loader().reloadFromStart());
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        if (list.loader().rowCount() != 100)
            state.SkipWithError("the first page did not arrive");
    }
}
BENCHMARK(BM_FirstRows)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);

// A later page: its whole time, and the UI thread's own CPU time in it (the
// query runs on the library's worker), deep in the list.
void BM_NextPage(benchmark::State& state)
{
    Library& shared = library();
    ManualScheduler clock;
    SongListController list(sourceOnlyContext(shared.source.get(), &clock), allSongs());
    QCoro::waitFor(list.loader().reloadFromStart());
    double mainThread = 0;
    for (auto _ : state) {
        if (!list.loader().hasMore()) {
            state.PauseTiming();
            QCoro::waitFor(list.loader().reloadFromStart());
            state.ResumeTiming();
        }
        const double cpu = threadCpuMs();
        QCoro::waitFor(list.loader().loadNextSongPage());
        mainThread += threadCpuMs() - cpu;
    }
    state.counters["ui_thread_ms"] = benchmark::Counter(mainThread, benchmark::Counter::kAvgIterations);
    state.counters["rows"] = list.loader().rowCount();
}
BENCHMARK(BM_NextPage)->Unit(benchmark::kMillisecond)->Iterations(300);

// Every row of the library paged in: how much the resident size grew.
void BM_AllRowsMemory(benchmark::State& state)
{
    Library& shared = library();
    for (auto _ : state) {
        const long before = residentKiB();
        ManualScheduler clock;
        SongListController list(sourceOnlyContext(shared.source.get(), &clock), allSongs());
        QCoro::waitFor(list.loader().reloadFromStart());
        while (list.loader().hasMore())
            QCoro::waitFor(list.loader().loadNextSongPage());
        state.counters["rows"] = list.loader().rowCount();
        state.counters["rss_growth_MiB"] = double(residentKiB() - before) / 1024.0;
    }
}
BENCHMARK(BM_AllRowsMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    delete shared;
    benchmark::Shutdown();
    return 0;
}
