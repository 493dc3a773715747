// From a play request to the first position the player reports while playing:
// a song from its cache file, and a song through the local proxy from an origin
// server on loopback. The real audio engine with the null audio output.

#include "BenchOrigin.h"
#include "core/EventBus.h"
#include "core/Log.h"
#include "core/http/HttpServer.h"
#include "playback/AudioCacheStore.h"
#include "playback/LocalPlayer.h"
#include "playback/PlaybackServers.h"
#include "playback/PlayerGlobals.h"
#include "playback/StreamCaching.h"
#include "support/FakeConnectivity.h"
#include "support/TestSettings.h"
#include "support/TestTask.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

using benchorigin::Origin;
using benchorigin::OriginServers;

// Encodes a 30-second 440 Hz sine with the ffmpeg program and returns the bytes of the result. The
// file itself stays in the folder, because entry() later copies it into the cache, while the
// returned bytes feed the origin server.
QByteArray toneFile(const QString& folder)
{
    const QString path = folder + u"/tone.mp3"_s;
    QProcess ffmpeg;
    ffmpeg.start(u"ffmpeg"_s,
        { u"-v"_s, u"error"_s, u"-y"_s, u"-f"_s, u"lavfi"_s, u"-i"_s, u"sine=frequency=440:duration=30"_s, u"-c:a"_s,
            u"libmp3lame"_s, u"-b:a"_s, u"192k"_s, path });
    ffmpeg.waitForFinished(60000);
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

// One player with all it needs, shared by the benchmarks. Members are destroyed in reverse order,
// so globals, which owns the player, goes before the cache, the servers and the bus that the
// player was given by pointer or reference; keep globals declared after them.
struct Rig
{
    QTemporaryDir dir;
    QByteArray file;
    EventBus bus;
    FakeConnectivity network;
    std::unique_ptr<Origin> origin;
    std::unique_ptr<OriginServers> servers;
    std::unique_ptr<AudioCacheStore> cache;
    std::unique_ptr<PlayerGlobals> globals;
    TestSettings prefs;
    // Not owned: globals holds the player from addPlayer() on.
    LocalPlayer* player = nullptr;
    // Latched by the positionChanged handler and cleared by playOnce() just before each timing.
    bool moving = false;
    // Numbers the entries so that no two share an id.
    int serial = 0;

    Rig()
    {
        initLogging(false);
        file = toneFile(dir.path());
        origin = std::make_unique<Origin>(file, false);
        servers = std::make_unique<OriginServers>(origin->base());
        AudioCacheContext context;
        cache = std::make_unique<AudioCacheStore>(std::move(context));
        runTask(cache->prepareFolders(AppPaths::underRoots(dir.filePath(u"cache"_s), dir.filePath(u"support"_s))));
        globals = std::make_unique<PlayerGlobals>(bus, PlayerGlobalsContext { { .connectivity = network } });
        LocalPlayerContext local;
        local.servers = servers.get();
        local.cache = cache.get();
        local.caching.bus = &bus;
        // Streamed songs are not kept: every proxy run streams afresh.
        prefs.settings.transformSettings.saveWhenStreaming = false;
        local.settings = &prefs.settings;
        local.engineOptions = { { u"ao"_s, u"null"_s } };
        auto made = std::make_unique<LocalPlayer>(bus, local);
        // Taken before the move, which leaves made empty.
        player = made.get();
        globals->addPlayer(PlayerType::local, std::move(made));
        globals->setPlayersReady(true);
        const PlaybackState* state = &globals->state();
        // Reports at position zero don't count: only a position past the start shows that playback
        // advances.
        QObject::connect(state, &PlaybackState::positionChanged, [this, state] {
            if (state->positionInfo().position > 0ms)
                moving = true;
        });
    }

    AudioInfo entry(bool cached)
    {
        AudioInfo e;
        e.serverType = u"subsonic"_s;
        e.serverId = u"srv"_s;
        // With serial at 0, a cached entry gets the id "cached-1" and the itemId "cached-1.mp3"; a
        // streamed one after it gets "streamed-2".
        e.id = (cached ? u"cached-"_s : u"streamed-"_s) + QString::number(++serial);
        e.itemId = e.id + u".mp3"_s;
        e.title = e.id;
        e.suffix = u"mp3"_s;
        e.duration = 30s;
        // The copy lands where the cache store looks for this very entry. QFile::copy does not
        // overwrite an existing file, so it relies on the fresh id.
        if (cached)
            QFile::copy(dir.filePath(u"tone.mp3"_s), cache->cachedAudioPath(e));
        return e;
    }

    // Milliseconds from the request to the first position past the start.
    double playOnce(bool cached)
    {
        if (player->isPlaying())
            runTask(player->pause());
        const AudioInfo e = entry(cached);
        // Lets events still queued from the previous song arrive now, before the flag is cleared;
        // a late position report would otherwise end the next timing at once.
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents();
        moving = false;
        QElapsedTimer clock;
        clock.start();
        // The request runs on while the volume fades in; the clock stops at the
        // first position, not at its end.
        QCoro::Task<void> request
            = globals->queueController().startQueue(PlayQueue({ e }, 0, {}, u"bench"_s, PlayMode::all));
        const bool moved = waitUntil([this] { return moving; }, 10s);
        const double ms = double(clock.nsecsElapsed()) / 1e6;
        // The request is run to its end even after a timeout, so none of it overlaps the next
        // iteration.
        runTask(std::move(request));
        // A negative result stands for no movement within the 10 seconds.
        return moved ? ms : -1;
    }
};

Rig& rig()
{
    // Built on the first call, so that call must come after main() has made the application
    // object. The tone is encoded and the servers are set up once for all benchmarks.
    static Rig made;
    return made;
}

void playRequestToFirstPosition(benchmark::State& state, bool cached)
{
    Rig& r = rig();
    for (auto _ : state) {
        const double ms = r.playOnce(cached);
        if (ms < 0) {
            state.SkipWithError("no position within 10 s");
            break;
        }
        // The library takes seconds: 42.5 ms is passed as 0.0425.
        state.SetIterationTime(ms / 1000.0);
    }
}

// The floor: the audio engine alone, opening the same file and playing it.
void BM_EngineAloneOpenToFirstPosition_CacheFile(benchmark::State& state)
{
    Rig& r = rig();
    // An engine of its own, outside the player; the rig only supplies the cached file.
    MpvEngine engine({ { u"ao"_s, u"null"_s } });
    bool moving = false;
    QObject::connect(&engine, &MpvEngine::positionChanged, [&] {
        if (engine.position() > 0ms)
            moving = true;
    });
    for (auto _ : state) {
        const AudioInfo e = r.entry(true);
        EngineMedia media { QUrl::fromLocalFile(r.cache->cachedAudioPath(e)).toString(), e, {} };
        engine.pause();
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents();
        moving = false;
        QElapsedTimer clock;
        clock.start();
        engine.open(media, true);
        if (!waitUntil([&] { return moving; }, 10s)) {
            state.SkipWithError("no position within 10 s");
            break;
        }
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
    }
}

void BM_PlayRequestToFirstPosition_CacheFile(benchmark::State& state)
{
    playRequestToFirstPosition(state, true);
}
void BM_PlayRequestToFirstPosition_ThroughProxy(benchmark::State& state)
{
    // Nothing is copied into the cache for these entries, so the song has to be streamed.
    playRequestToFirstPosition(state, false);
}

// Manual time counts only what SetIterationTime() is given, which leaves out the file copy, the
// pause and the event draining.
BENCHMARK(BM_EngineAloneOpenToFirstPosition_CacheFile)->UseManualTime()->Iterations(30)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlayRequestToFirstPosition_CacheFile)->UseManualTime()->Iterations(30)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlayRequestToFirstPosition_ThroughProxy)->UseManualTime()->Iterations(30)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
