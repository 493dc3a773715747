// The play reporter with a scripted player, a fake clock, a real library file,
// a Subsonic client on a loopback server (for the scrobble) and an origin made
// of the HTTP core (for notices and pre-fetches).

#include "playback/PlaybackReporter.h"

#include "PlaybackTestSupport.h"
#include "ProxyTestSupport.h"
#include "core/Events.h"
#include "playback/AudioCacheStore.h"
#include "playback/PlaybackMedia.h"
#include "playback/Player.h"
#include "playback/PlayerGlobals.h"
#include "servers/http/HttpClient.h"
#include "servers/subsonic/SubsonicHarness.h"
#include "support/FakeConnectivity.h"
#include "support/FakeCurrentLibrary.h"
#include "support/FakeCurrentServer.h"
#include "support/FakeQueueStore.h"
#include "support/LibraryFileTest.h"
#include "support/LoopbackServer.h"
#include "support/TestSettings.h"

#include <QDir>
#include <QFile>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace playbacktest;
using testing::ElementsAreArray;

namespace {

// Holds what a reporter needs but leaves building it to the test, so settings, files and server
// routes can still be changed between SetUp() and makeReporter(). A test then drives the player
// through playing(), tickAt() and completed(), and looks at what came out: play counts in the
// library file, scrobbles on the loopback server, requests at the origin and files in the songs
// cache.
class PlaybackReporterTest : public LibraryFileTest
{
protected:
    // Builds the parts in the order they depend on each other: the media builder needs the cache,
    // the onDisk check needs the media builder, and the globals need the store. The queue ends up
    // with s0 to s3, s0 current and loop mode off, so the songs ahead are s1, s2 and s3.
    void SetUp() override
    {
        LibraryFileTest::SetUp();
        scrobbles.setHandler([](const RecordedRequest&) { return fixtureAnswer(u"subsonic/ping-ok.xml"_s); });
        harness = std::make_unique<SubsonicHarness>(scrobbles.baseUrl(), u"alice"_s, u"s3cr3t!"_s);
        servers.bases.insert(u"srv"_s, origin.base());
        // Size and seed differ from song to song, so a comparison of bytes notices when the wrong
        // one was fetched.
        for (int i = 0; i < 4; ++i)
            origin.files.insert(u"s"_s + QString::number(i), randomBytes(48 * 1024 + i, quint32(i + 1)));
        // A quality other than origin is needed here: with origin no notice is sent, and the test
        // that waits for HEAD requests would wait in vain.
        transform.wifiOnlineAudioQuality = AudioQuality::standard;
        cache = std::make_unique<AudioCacheStore>(AudioCacheContext { .settings = &cachePrefs.settings });
        AppPaths paths = AppPaths::underRoots(dir.filePath(u"cache"_s), dir.filePath(u"support"_s));
        paths.cacheEnabled = true;
        QDir().mkpath(paths.songsCacheFolder);
        cache->setPaths(paths);
        media = std::make_unique<MediaBuilder>(servers, *cache, &cachePrefs.settings);

        prefs.settings.playModeSettings.loopMode = false;
        saveWhenStreaming = true;
        store.onDisk = [this](const AudioInfo& e) { return QFileInfo::exists(media->cachedAudioPath(e)); };
        PlayerGlobalsContext globalsContext {
            { .settings = &prefs.settings, .connectivity = network, .store = store },
        };
        globals = std::make_unique<PlayerGlobals>(services.eventBus(), std::move(globalsContext));
        // The globals own the player, and the cast is valid because the object handed over is an
        // IdlePlayer. The pointer must not be used once the globals are gone.
        player = &static_cast<IdlePlayer&>(
            globals->addPlayer(PlayerType::local, std::make_unique<IdlePlayer>(services.eventBus())));
        globals->setPlayersReady(true);

        QList<AudioInfo> entries;
        QList<LibrarySong> rowsToSave;
        for (int i = 0; i < 4; ++i) {
            AudioInfo e = entry(u"s"_s + QString::number(i));
            e.serverId = u"srv"_s;
            e.itemId = e.id;
            e.duration = 200s;
            entries.append(e);
            LibrarySong row(u"subsonic"_s, u"srv"_s, u"default"_s);
            row.id = e.id;
            row.rowId = e.id;
            row.title = e.title;
            rowsToSave.append(row);
        }
        // The rows carry the ids of the queue entries, so that playCount() finds a row for each of
        // the four songs.
        runTask(repository->saveSongs(rowsToSave));
        globals->queueController().setQueue(PlayQueue(entries, 0, {}, u"list"_s, PlayMode::all));
        // Records the play count of each announced song in order, which shows both how often an
        // update was announced and with which number.
        subscriptions.push_back(services.eventBus().on<SongUpdatedEvent>(
            [this](const SongUpdatedEvent& event) { updated.append(event.song->playCount); }));
    }

    // Destroys the reporter while all that its context refers to is alive. The two clocks its
    // lambdas read are declared after it, so without this they would be destroyed first.
    void TearDown() override { reporter.reset(); }

    void makeReporter()
    {
        // The harness keeps ownership of its client; the empty deleter stops the shared pointer
        // from deleting it as well.
        server.currentClient = std::shared_ptr<MusicServerClient>(harness->client, [](MusicServerClient*) {});
        library.library = repository;
        PlaybackReporterContext context { .server = server, .library = library, .settings = &prefs.settings };
        context.players = globals.get();
        context.bus = &services.eventBus();
        context.http = &http;
        context.media = media.get();
        context.cache = cache.get();
        context.clock = [this] { return clock; };
        // Ticks are to come from tickAt() alone. The exact expectations, such as a start time four
        // seconds later after four calls, would fail if the reporter also ticked by itself.
        context.tickInterval = 0ms;
        context.throttleClock = [this] { return throttleNow; };
        reporter = std::make_unique<PlaybackReporter>(context);
    }

    // The report reaches its listeners through the event loop, so the events are drained before
    // returning; the next line of a test may then rely on the reporter having heard it.
    void playing(bool on)
    {
        player->reportPlaying(on);
        drainEvents();
    }
    void completed()
    {
        player->reportTrackCompleted(true);
        drainEvents();
    }
    void at(std::chrono::milliseconds position, std::chrono::milliseconds duration)
    {
        player->reportPosition(PositionInfo { position, 0ms, duration });
        drainEvents();
    }
    // The position has to arrive before tick(), which judges the quarter by the last position
    // reported. The second drain delivers what the tick itself set off.
    void tickAt(std::chrono::milliseconds position, std::chrono::milliseconds duration)
    {
        at(position, duration);
        reporter->tick();
        drainEvents();
    }
    void moveTo(int position)
    {
        globals->queueController().queue()->currentIndex = position;
        // The reporter's throttle reads this fake time, which otherwise stands still. It moves on
        // before the entry changes, so that the change isn't held back as coming too soon after
        // the last one.
        throttleNow += 1s;
        // The current entry, as the queue controller announces it.
        globals->state().setCurrentEntry(globals->currentSong());
        drainEvents();
    }
    // Reads the library file itself, not the announced song. The id must have a row, as first()
    // needs a result.
    int playCount(const QString& id)
    {
        return int(rows(u"SELECT play_count FROM song WHERE _id = ?"_s, { id }).first().integer(u"play_count"));
    }
    int scrobbleCount() const
    {
        int n = 0;
        for (const RecordedRequest& request : scrobbles.requests())
            n += request.path.contains(u"scrobble"_s) ? 1 : 0;
        return n;
    }
    // Lists the paths of HEAD requests in order of arrival. Notices are sent as HEAD, so downloads
    // of pre-fetched songs don't show up here.
    QStringList headTargets() const
    {
        QStringList out;
        for (const HttpServerRequest& request : origin.seen) {
            if (request.method == "HEAD")
                out.append(QString::fromUtf8(request.path));
        }
        return out;
    }
    // The ending matches the default suffix of entry(), so the path is the one the cache uses for
    // these songs.
    QString cacheFile(const QString& id) const { return cache->paths().songsCacheFolder + u"/"_s + id + u".mp3"_s; }
    // Lets detached work finish that is expected to do nothing.
    static void settle()
    {
        // The condition is never met, so the wait runs its full 150 ms.
        waitUntil([] { return false; }, 150ms);
    }

    LoopbackServer scrobbles;
    OriginServer origin;
    FakePlaybackServers servers;
    HttpClient http;
    TestSettings prefs;
    FakeCurrentServer server;
    FakeCurrentLibrary library;
    FakeConnectivity network;
    FakeQueueStore store;
    // The cache's and the media's own, apart from the reporter's.
    TestSettings cachePrefs;
    // Refers into cachePrefs, which therefore has to be declared first. Changing it alters the
    // stream quality the media builder sees, not the reporter's settings.
    TransformSettings& transform = cachePrefs.settings.transformSettings;
    std::unique_ptr<SubsonicHarness> harness;
    std::unique_ptr<AudioCacheStore> cache;
    std::unique_ptr<MediaBuilder> media;
    std::unique_ptr<PlayerGlobals> globals;
    IdlePlayer* player = nullptr;
    std::unique_ptr<PlaybackReporter> reporter;
    QDateTime clock = QDateTime(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC);
    std::chrono::milliseconds throttleNow { 10000 };
    // Belongs to prefs, the settings handed to the reporter, unlike transform above.
    bool& saveWhenStreaming = prefs.settings.transformSettings.saveWhenStreaming;
    QList<int> updated;
    std::vector<Subscription> subscriptions;
};

// One song length with a playback position, and whether a single tick there has to count as a
// play.
struct ShortSongCase
{
    std::chrono::milliseconds duration;
    std::chrono::milliseconds position;
    bool reported;
};

class ShortSongs : public PlaybackReporterTest, public testing::WithParamInterface<ShortSongCase>
{
};

// A quarter of 3900 ms is 975 ms, so 3800 ms is well past it and only the length prevents the
// report. At 4000 ms the quarter is 1000 ms: standing exactly on it isn't enough, 1001 ms is.
TEST_P(ShortSongs, AreReportedOnlyFromFourSecondsAndPastTheQuarter)
{
    makeReporter();
    playing(true);
    tickAt(GetParam().position, GetParam().duration);
    if (GetParam().reported) {
        ASSERT_TRUE(waitUntil([this] { return playCount(u"s0"_s) == 1 && scrobbleCount() == 1; }));
    } else {
        settle();
        EXPECT_EQ(playCount(u"s0"_s), 0);
        EXPECT_EQ(scrobbleCount(), 0);
        // The first quarter is still waiting, so it has not been used up by a tick that reported
        // nothing.
        EXPECT_EQ(reporter->nextQuarter(), 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Durations, ShortSongs,
    testing::Values(ShortSongCase { 3900ms, 3800ms, false }, ShortSongCase { 4000ms, 1000ms, false },
        ShortSongCase { 4000ms, 1001ms, true }));

// At 160 s of 200 s the marks at 50, 100 and 150 s are all passed at once. The play is still
// counted once, and the three quarters are worked off one per tick, each with a notice for the
// next song in the queue.
TEST_F(PlaybackReporterTest, ASeekPastThreeQuartersReportsOnceAndNotifiesOneUpcomingSongPerTick)
{
    makeReporter();
    const QDateTime started = clock;
    playing(true);
    for (int i = 0; i < 4; ++i)
        tickAt(160s, 200s);

    ASSERT_TRUE(waitUntil([this] { return headTargets().size() == 3 && !updated.isEmpty(); }));
    EXPECT_EQ(headTargets(), (QStringList { u"/music/s1"_s, u"/music/s2"_s, u"/music/s3"_s }));
    EXPECT_EQ(playCount(u"s0"_s), 1);
    EXPECT_EQ(updated, QList<int> { 1 });
    // The stored date is the start of playback, not the moment of the report. It is also the value
    // from before the ticks moved the start time on.
    EXPECT_EQ(rows(u"SELECT last_play_time FROM song WHERE _id = 's0'"_s).first().text(u"last_play_time"),
        storedDate(started).toString());
    ASSERT_TRUE(waitUntil([this] { return scrobbleCount() == 1; }));
    for (const RecordedRequest& request : scrobbles.requests()) {
        if (request.path.contains(u"scrobble"_s)) {
            EXPECT_EQ(request.queryValue(u"id"_s), u"s0"_s);
            EXPECT_EQ(request.queryValue(u"time"_s), QString::number(started.toMSecsSinceEpoch()));
            EXPECT_EQ(request.queryValue(u"submission"_s), u"true"_s);
        }
    }
    EXPECT_EQ(reporter->nextQuarter(), 4);
    // Each tick moves the start time on by one second, here four in all, while the fake clock
    // stands still.
    EXPECT_EQ(*reporter->playStartTime(), started.addSecs(4));
}

TEST_F(PlaybackReporterTest, APauseKeepsTheQuartersAndARepeatAfterTheEndIsReportedAgain)
{
    makeReporter();
    playing(true);
    const QDateTime started = *reporter->playStartTime();
    tickAt(20s, 200s);
    playing(false);
    clock = clock.addSecs(600);
    playing(true);
    // The clock went on ten minutes during the pause, yet the start time shows just the one tick
    // made before it: resuming doesn't stamp a new start.
    EXPECT_EQ(*reporter->playStartTime(), started.addSecs(1));
    settle();
    EXPECT_EQ(playCount(u"s0"_s), 0);
    // The first quarter of 200 s ends at 50 s. The tick at 20 s was short of it, so this is the
    // first one that reports.
    tickAt(51s, 200s);
    ASSERT_TRUE(waitUntil([this] { return playCount(u"s0"_s) == 1; }));

    // Played again in repeat-one after it ended: a new report.
    completed();
    playing(true);
    EXPECT_EQ(reporter->nextQuarter(), 1);
    EXPECT_EQ(*reporter->playStartTime(), clock);
    tickAt(51s, 200s);
    // The row is written before the update is announced.
    ASSERT_TRUE(waitUntil([this] { return playCount(u"s0"_s) == 2 && updated.size() == 2; }));
    EXPECT_EQ(updated, (QList<int> { 1, 2 }));
}

// The list starts with the current song, here s2, even when it isn't cached. In the fourth case s3
// and s1 are skipped offline, which leaves s2, s0 and, after wrapping, s2 again. In the last one
// s1 is cached but lies before s2, and without loop mode the search ends at the end of the queue.
TEST_F(PlaybackReporterTest, UpcomingSongsWrapWithLoopModeAndCountOnlyCachedOnesOffline)
{
    makeReporter();
    struct Case
    {
        bool loop;
        bool offline;
        QStringList cached;
        int count;
        QStringList expected;
    };
    const QList<Case> cases {
        { true, false, {}, 4, { u"s2"_s, u"s3"_s, u"s0"_s, u"s1"_s } },
        { true, false, {}, 6, { u"s2"_s, u"s3"_s, u"s0"_s, u"s1"_s, u"s2"_s, u"s3"_s } },
        { false, false, {}, 4, { u"s2"_s, u"s3"_s } },
        { true, true, { u"s0"_s }, 3, { u"s2"_s, u"s0"_s, u"s2"_s } },
        { false, true, { u"s3"_s }, 3, { u"s2"_s, u"s3"_s } },
        { false, true, { u"s1"_s }, 3, { u"s2"_s } },
    };
    // A copy, so moving its index leaves the controller's queue and the current song alone.
    PlayQueue queue = *globals->queueController().queue();
    queue.currentIndex = 2;
    for (const Case& c : cases) {
        prefs.settings.playModeSettings.loopMode = c.loop;
        network.usable = !c.offline;
        // Each case begins with an empty folder; a file left by the case before would count as
        // cached.
        QDir(cache->paths().songsCacheFolder).removeRecursively();
        QDir().mkpath(cache->paths().songsCacheFolder);
        for (const QString& id : c.cached) {
            QFile file(cacheFile(id));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("x");
        }
        EXPECT_EQ(idsOf(reporter->upcomingSongs(queue, c.count)), c.expected)
            << "loop " << c.loop << " offline " << c.offline << " count " << c.count;
    }
}

// The task yields true whether a notice was sent, skipped or failed, so the requests at the origin
// and the log tell the cases apart.
TEST_F(PlaybackReporterTest, NoNoticeIsSentForAnOriginStreamOrASongAlreadyCached)
{
    makeReporter();
    const QList<AudioInfo> entries = globals->queueController().queue()->songs;
    QFile file(cacheFile(u"s1"_s));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("data");
    file.close();
    EXPECT_TRUE(runTask(reporter->notifyUpcomingSong(entries.at(1))));
    EXPECT_TRUE(runTask(reporter->notifyUpcomingSong(std::nullopt)));
    transform.wifiOnlineAudioQuality = AudioQuality::origin;
    EXPECT_TRUE(runTask(reporter->notifyUpcomingSong(entries.at(2))));
    EXPECT_TRUE(headTargets().isEmpty());
    transform.wifiOnlineAudioQuality = AudioQuality::low;
    EXPECT_TRUE(runTask(reporter->notifyUpcomingSong(entries.at(2))));
    EXPECT_EQ(headTargets(), QStringList { u"/music/s2"_s });
    // The credential of the stream address stays out of the log.
    servers.route = u"nowhere"_s;
    EXPECT_TRUE(runTask(reporter->notifyUpcomingSong(entries.at(3))));
    EXPECT_TRUE(logText().contains(u"通知歌曲失败："_s));
    EXPECT_FALSE(logText().contains(u"s3cr3t"_s));
}

TEST_F(PlaybackReporterTest, TheNextSongIsPrefetchedOnceTheCurrentOneIsCached)
{
    makeReporter();
    playing(true);
    services.eventBus().fire(SongCachedEvent { u"s1"_s });
    settle();
    EXPECT_TRUE(origin.seen.isEmpty()) << "a song that is not current started a pre-fetch";

    services.eventBus().fire(SongCachedEvent { u"s0"_s });
    ASSERT_TRUE(waitUntil([this] { return QFileInfo::exists(cacheFile(u"s1"_s)); }));
    QFile file(cacheFile(u"s1"_s));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), origin.files.value(u"s1"_s));
    // The event for s0 was fired by hand without a file, so s1 stands alone here. No temporary
    // file may remain beside it.
    EXPECT_EQ(QDir(cache->paths().songsCacheFolder).entryList(QDir::Files), QStringList { u"s1.mp3"_s });
    ASSERT_TRUE(reporter->prefetches().contains(u"s1"_s));
    EXPECT_EQ(reporter->prefetches().value(u"s1"_s).file, cacheFile(u"s1"_s));
    EXPECT_EQ(origin.seen.last().header("X-Auth"), "secret-token");
}

TEST_F(PlaybackReporterTest, AnErrorAnswerToAPrefetchIsNeverKeptAsTheSong)
{
    // What a Subsonic server sends for a stream once the password has changed.
    const QByteArray refused = R"(<subsonic-response status="failed" version="1.10.2" )"
                               R"(xmlns="http://subsonic.org/restapi"><error code="40" )"
                               R"(message="Wrong username or password." /></subsonic-response>)";
    ASSERT_EQ(refused.size(), 165);
    servers.route = u"page"_s;
    // The refusal comes with status 200, so the status alone can't reveal that this is no audio.
    origin.pages.insert(u"s1"_s, { 200, "text/xml; charset=utf-8", refused });
    makeReporter();
    playing(true);
    services.eventBus().fire(SongCachedEvent { u"s0"_s });
    ASSERT_TRUE(waitUntil([this] {
        const auto found = reporter->prefetches().constFind(u"s1"_s);
        return found != reporter->prefetches().cend() && found->token->isCancelled();
    }));
    // The answer is dropped in the same step that ends the download.
    EXPECT_TRUE(QDir(cache->paths().songsCacheFolder).entryList(QDir::Files).isEmpty());
}

TEST_F(PlaybackReporterTest, SkippingToASongStillPrefetchingCancelsItAndLeavesNoFile)
{
    // A large file on the slow route keeps the download running long enough to be interrupted. The
    // test waits for the first served bytes before it skips, so the cancellation meets a transfer
    // under way.
    origin.files.insert(u"s1"_s, randomBytes(4 * 1024 * 1024, 9));
    servers.route = u"slow"_s;
    makeReporter();
    playing(true);
    services.eventBus().fire(SongCachedEvent { u"s0"_s });
    ASSERT_TRUE(waitUntil([this] { return origin.lastSource && origin.lastSource->served > 0; }));

    moveTo(1);
    ASSERT_TRUE(reporter->prefetches().value(u"s1"_s).token->isCancelled());
    // The logged failure marks the end of the cancelled download; the pause after it gives a late
    // write time to show up.
    ASSERT_TRUE(waitUntil([this] { return logText().contains(u"下载歌曲失败："_s); }));
    settle();
    EXPECT_EQ(QDir(cache->paths().songsCacheFolder).entryList(QDir::Files), QStringList());
}

class SaveWhenStreaming : public PlaybackReporterTest, public testing::WithParamInterface<bool>
{
};

// Moving from s0 to s2 leaves s1 behind. Its entry is dropped with either setting; the finished
// file stays when the setting is on and is deleted when it is off.
TEST_P(SaveWhenStreaming, DecidesWhetherPrefetchesOfSongsNoLongerNearAreDeleted)
{
    saveWhenStreaming = GetParam();
    makeReporter();
    playing(true);
    services.eventBus().fire(SongCachedEvent { u"s0"_s });
    // The entry names its file once the download is done, so the move below meets a finished
    // pre-fetch and not a running one.
    ASSERT_TRUE(waitUntil([this] { return reporter->prefetches().value(u"s1"_s).file == cacheFile(u"s1"_s); }));

    moveTo(2);
    EXPECT_FALSE(reporter->prefetches().contains(u"s1"_s));
    EXPECT_EQ(QFileInfo::exists(cacheFile(u"s1"_s)), GetParam());
}

INSTANTIATE_TEST_SUITE_P(Setting, SaveWhenStreaming, testing::Bool());

TEST_F(PlaybackReporterTest, StaleTempFilesOfAnEarlierRunAreDeletedAtStart)
{
    const QString folder = cache->paths().songsCacheFolder;
    for (const QString& name : { u"s1.mp3.temp"_s, u"s2.mp3"_s }) {
        QFile file(folder + u"/"_s + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
    }
    makeReporter();
    // Checked without draining events: the cleanup is complete when the constructor returns, and
    // finished songs are left in place.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList { u"s2.mp3"_s });
}

} // namespace
