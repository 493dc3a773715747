/*
 * Drives a LocalPlayer and its MpvEngine over short generated tones and checks the sound path from
 * queue to output. A queue start makes the player open a song either from its cache file or
 * through a loopback proxy that fetches from the test's origin server. Positions and completions
 * come back through the PlaybackState signals into fixture fields, which the tests poll with
 * waitUntil under a time limit. Settings must be chosen before makePlayer, because the player is
 * handed a pointer to them there. The tests outside the fixture check the fade arithmetic and use
 * MpvEngine alone, some with the process's stderr captured to count log lines.
 */
#include "PlaybackTestSupport.h"
#include "ProxyTestSupport.h"

#include "app/AppWiring.h"
#include "core/EventBus.h"
#include "core/Events.h"
#include "core/Log.h"
#include "platform/MemoryCredentialStore.h"
#include "playback/AudioCacheStore.h"
#include "playback/LocalPlayer.h"
#include "preferences/AppSettings.h"
#include "preferences/PreferencesStore.h"
#include "settings/SettingsPages.h"

#include "core/Texts.h"
#include "playback/DlnaPlayer.h"
#include "playback/MpvEngine.h"
#include "playback/MpvLibrary.h"
#include "playback/PlayerGlobals.h"
#include "support/FakeConnectivity.h"
#include "support/FakePlaybackNotices.h"
#include "support/TestSettings.h"
#include "support/TestTask.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QUrl>
#include <gtest/gtest.h>

#include <cstdio>
#include <unistd.h>

using namespace playbacktest;

namespace {

// Short tones made by ffmpeg once for the whole program.
QString audioFolder()
{
    // Static, so the folder and its tones last until the program ends and later calls only return
    // the path.
    static QTemporaryDir folder;
    static bool made = false;
    if (!made) {
        // Set before ffmpeg runs, so a failed attempt is not repeated by each later test.
        made = true;
        const struct
        {
            const char* name;
            QStringList codec;
        } formats[] = {
            { "tone.mp3", { u"-c:a"_s, u"libmp3lame"_s, u"-b:a"_s, u"128k"_s } },
            { "tone.flac", { u"-c:a"_s, u"flac"_s } },
            { "tone.opus", { u"-c:a"_s, u"libopus"_s, u"-b:a"_s, u"64k"_s } },
            { "tone.m4a", { u"-c:a"_s, u"aac"_s, u"-b:a"_s, u"96k"_s } },
        };
        // Each pass encodes the same three second 440 Hz sine with another codec. Tests rely on
        // that length: they seek to 2600 ms to be 400 ms before the end, and compare durations
        // with 3000 ms.
        for (const auto& format : formats) {
            QProcess ffmpeg;
            ffmpeg.start(u"ffmpeg"_s,
                QStringList {
                    u"-v"_s, u"error"_s, u"-y"_s, u"-f"_s, u"lavfi"_s, u"-i"_s, u"sine=frequency=440:duration=3"_s }
                    + format.codec + QStringList { folder.filePath(QString::fromLatin1(format.name)) });
            ffmpeg.waitForFinished(30000);
        }
    }
    return folder.path();
}

// Returns the whole encoded file, or no bytes when ffmpeg did not make it. SetUp turns an empty
// tone.mp3 into a failure with a clear message.
QByteArray audio(const QString& name)
{
    QFile file(audioFolder() + u"/"_s + name);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

// Gives each test its own cache folder, origin server, settings and notices. Tests that need the
// usual wiring call makePlayer; those about joining or destroying a player build one by hand.
class LocalPlayerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        initLogging(false);
        store = std::make_unique<AudioCacheStore>(AudioCacheContext { .settings = &prefs.settings });
        // The folders lie under the fixture's own temporary directory, so each test starts with an
        // empty song cache and the first play of a song has to go to the origin.
        runTask(store->prepareFolders(AppPaths::underRoots(dir.filePath(u"cache"_s), dir.filePath(u"support"_s))));
        for (const QString& name : { u"tone.mp3"_s, u"tone.flac"_s, u"tone.opus"_s, u"tone.m4a"_s })
            origin.files.insert(name, audio(name));
        ASSERT_FALSE(origin.files.value(u"tone.mp3"_s).isEmpty()) << "ffmpeg made no audio";
        // The same key that song() writes into serverId; without this entry the songs have no base
        // address to stream from.
        servers.bases[u"srv"_s] = origin.base();
    }

    // Builds the globals first and the player second, joins them, then listens to the shared
    // state. Call it once per test, after playerSettings points at the settings wanted and before
    // startQueue.
    void makePlayer()
    {
        QueueControllerContext queue { .connectivity = network, .notices = notices };
        queue.bus = &bus;
        globals = std::make_unique<PlayerGlobals>(bus, PlayerGlobalsContext { queue });
        LocalPlayerContext local { .notices = notices };
        local.servers = &servers;
        local.cache = store.get();
        // Only the pointer is handed over, so a test that wants other settings must change
        // playerSettings before this runs, and later edits of the settings object itself are seen
        // by the player.
        local.settings = playerSettings;
        local.caching.bus = &bus;
        local.caching.tagReader = std::make_shared<NoTagLyricsReader>();
        // The null output of mpv keeps playing time without a sound device, so positions advance
        // in real time on a machine that has none.
        local.engineOptions = { { u"ao"_s, u"null"_s } };
        auto made = std::make_unique<LocalPlayer>(bus, local);
        // Taken before the unique pointer moves into globals, which owns the player from then on.
        player = made.get();
        ASSERT_TRUE(player->engine().isValid());
        globals->addPlayer(PlayerType::local, std::move(made));
        // Without this the queue controller refuses playQueue with a toast, as the throttling test
        // shows at its end.
        globals->setPlayersReady(true);
        const PlaybackState* state = &globals->state();
        QObject::connect(state, &PlaybackState::positionChanged, [this, state] {
            lastPosition = state->positionInfo();
            ++positionCount;
        });
        // Counts only signals that carry true, so a change back to false for the next song does
        // not add a completion.
        QObject::connect(state, &PlaybackState::trackCompleted, [this](bool done) {
            if (done)
                ++completed;
        });
    }

    // Makes an entry whose itemId is the name the origin knows the file by. The suffix is the part
    // after the last dot: "tone.mp3" gives "mp3", while a name without a dot, such as "locked", is
    // passed on whole.
    AudioInfo song(const QString& id, const QString& file)
    {
        AudioInfo e = entry(id, file.section(u'.', -1));
        e.serverId = u"srv"_s;
        e.itemId = file;
        return e;
    }
    // The list id is the same for every call, which matters because starting the same list at the
    // same song toggles playback instead of starting it. A test that repeats a start has to clear
    // the queue between.
    void startQueue(QList<AudioInfo> songs, int current = 0)
    {
        runTask(globals->queueController().startQueue(PlayQueue(songs, current, {}, u"list"_s, PlayMode::all)));
    }
    // Gives an empty string when nothing is current, so a comparison with an expected id fails
    // plainly instead of reading an empty optional.
    QString currentId()
    {
        const std::optional<AudioInfo> e = globals->currentSong();
        return e ? e->id : QString();
    }

    QTemporaryDir dir;
    // The player's settings; a test may hand others.
    TestSettings prefs;
    // Read by makePlayer only; changing it afterwards does not move an existing player to other
    // settings.
    const AppSettings* playerSettings = &prefs.settings;
    ReplayGainSettings& gain = prefs.settings.replayGainSettings;
    // Where the player reads replay gain from, when not `gain`.
    double& volume = prefs.settings.playerSettings.volume;
    EventBus bus;
    OriginServer origin;
    FakePlaybackServers servers;
    std::unique_ptr<AudioCacheStore> store;
    // Owns the joined player. It is declared after the bus, the origin, the servers and the store,
    // so it is destroyed before them and the player does not outlive what it points to.
    std::unique_ptr<PlayerGlobals> globals;
    // A borrowed pointer into globals, null until a player has been made.
    LocalPlayer* player = nullptr;
    // Holds what the latest positionChanged brought, so it moves only while the event loop runs,
    // as it does inside waitUntil.
    PositionInfo lastPosition;
    int positionCount = 0;
    int completed = 0;
    FakeConnectivity network;
    FakePlaybackNotices notices;
    // An alias of the list in notices, so it has to stay declared after that member.
    QStringList& failureToasts = notices.failures;
};

} // namespace

TEST_F(LocalPlayerTest, PlaysEachFormatThroughTheProxyAndCachesIt)
{
    makePlayer();
    for (const QString& name : { u"tone.mp3"_s, u"tone.flac"_s, u"tone.opus"_s, u"tone.m4a"_s }) {
        SCOPED_TRACE(name.toStdString());
        const AudioInfo e = song(u"id-"_s + name.section(u'.', -1), name);
        startQueue({ e });
        // A loopback address here shows that the song is streamed through the player's proxy and
        // not opened from the origin directly.
        EXPECT_TRUE(player->engine().openMedia()->uri.startsWith(u"http://127.0.0.1:"_s));
        ASSERT_TRUE(waitUntil([&] { return lastPosition.position > 300ms; }, 20s));
        // Lossy encoders pad the sound at its ends, so the length may differ a little from the
        // 3000 ms asked of ffmpeg.
        EXPECT_NEAR(double(lastPosition.duration.count()), 3000.0, 150.0);
        const QString cached = store->cachedAudioPath(e);
        // The cache file exists while it is still being filled; the marker beside it going away is
        // what tells that it is complete. Reading on the first condition alone could compare half
        // a song.
        ASSERT_TRUE(waitUntil([&] { return QFile::exists(cached) && !QFile::exists(cachingMarkerOf(cached)); }, 20s));
        QFile file(cached);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), origin.files.value(name));
    }
}

TEST_F(LocalPlayerTest, PlaysACacheFileFromDiskSeeksAndChangesSpeed)
{
    makePlayer();
    const AudioInfo e = song(u"disk"_s, u"tone.flac"_s);
    // The copy must be in place before the queue starts, since the choice between disk and proxy
    // is made when the song is opened.
    QFile::copy(audioFolder() + u"/tone.flac"_s, store->cachedAudioPath(e));
    startQueue({ e });
    EXPECT_TRUE(player->engine().openMedia()->uri.startsWith(u"file://"_s));
    ASSERT_TRUE(waitUntil([&] { return lastPosition.position > 100ms; }, 20s));
    // No request at all reached the origin, so the file on disk was enough.
    EXPECT_TRUE(origin.seen.isEmpty());

    runTask(player->seek(2000ms));
    ASSERT_TRUE(waitUntil([&] { return lastPosition.position >= 2000ms; }, 20s));
    runTask(player->pause());
    EXPECT_FALSE(player->isPlaying());
    const auto paused = lastPosition.position;
    // A condition that stays false makes waitUntil a plain wait that keeps events running.
    // Playback that had gone on would add about 300 ms here, well over the 100 ms allowed for a
    // late position report.
    waitUntil([] { return false; }, 300ms);
    EXPECT_LT((lastPosition.position - paused).count(), 100);

    // At double speed half a second of wall time covers about one second.
    runTask(player->seek(0ms));
    runTask(player->setRate(2.0));
    runTask(player->play());
    ASSERT_TRUE(waitUntil([&] { return lastPosition.position > 200ms; }, 20s));
    const auto from = lastPosition.position;
    QElapsedTimer clock;
    clock.start();
    waitUntil([] { return false; }, 500ms);
    // Divides by the measured time rather than by 500, because the wait may overrun. At double
    // speed 1000 ms of song over 500 ms of clock gives 2.0, and normal speed gives 1.0, so 1.5
    // separates the two.
    const double rate = double((lastPosition.position - from).count()) / double(clock.elapsed());
    EXPECT_GT(rate, 1.5);
}

TEST_F(LocalPlayerTest, CompletionPlaysTheNextSongAndTheLastEndsPausedAtItsStart)
{
    makePlayer();
    startQueue({ song(u"a"_s, u"tone.opus"_s), song(u"b"_s, u"tone.mp3"_s) });
    EXPECT_EQ(currentId(), u"a"_s);
    // Leaves about 400 ms of the three second tone, so the song ends by itself soon and the real
    // end of file path is taken.
    runTask(player->seek(2600ms));
    // Both conditions are needed: the completion must be counted and the queue must have moved on.
    ASSERT_TRUE(waitUntil([&] { return completed >= 1 && currentId() == u"b"_s; }, 20s));
    ASSERT_TRUE(waitUntil([&] { return player->isPlaying() && lastPosition.position > 100ms; }, 20s));
    runTask(player->seek(2600ms));
    ASSERT_TRUE(waitUntil([&] { return completed >= 2; }, 20s));
    // The last song has no successor to start. It must stop playing, stay the current song and
    // return to its start, and these are checked one after another because they may arrive
    // separately.
    ASSERT_TRUE(waitUntil([&] { return !player->isPlaying(); }, 20s));
    EXPECT_EQ(currentId(), u"b"_s);
    ASSERT_TRUE(waitUntil([&] { return lastPosition.position < 100ms; }, 20s));

    // The next button then plays the last song again from its start.
    runTask(globals->queueController().playNextAndResume());
    ASSERT_TRUE(waitUntil([&] { return player->isPlaying() && lastPosition.position > 100ms; }, 20s));
    EXPECT_EQ(currentId(), u"b"_s);
}

TEST_F(LocalPlayerTest, AFailedStreamIsReportedOnceWithItsCauseAndPlaybackStopsOnThatSong)
{
    // An error answer in the server's JSON form. Its message and code must turn up in the toast,
    // whether it comes with HTTP 401 or with HTTP 200.
    const QByteArray refused = R"({"subsonic-response":{"status":"failed","version":"1.10.2",)"
                               R"("error":{"code":40,"message":"Wrong username or password"}}})";
    const struct
    {
        const char* name;
        CannedAnswer answer;
        AppLanguage language;
        QString toast;
    } cases[] = {
        { "password changed", { 401, "application/json", refused }, AppLanguage::english,
            u"Cannot play \"Title locked\": the server refused the sign-in (HTTP 401): Wrong username or password (40)"_s },
        { "error as a success", { 200, "application/json", refused }, AppLanguage::chinese,
            u"无法播放《Title locked》：服务器报告错误：Wrong username or password (40)"_s },
        { "not audio the engine can open", { 200, "audio/aac", QByteArray(4096, '\x01') }, AppLanguage::english,
            u"Cannot play \"Title locked\": the audio cannot be opened: "_s },
    };
    makePlayer();
    servers.route = u"page"_s;
    // A playable song follows the refused one, so a player that wrongly skipped ahead would be
    // heard playing it and currentId would show "next".
    origin.pages.insert(u"tone.mp3"_s, { 200, "audio/mpeg", origin.files.value(u"tone.mp3"_s) });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Set before the start, because the toast text is made in the language in use when the
        // failure happens. It goes back to English right after the toast has come, so the other
        // parts of the test do not inherit it.
        setCurrentLanguage(c.language);
        failureToasts.clear();
        origin.pages.insert(u"locked"_s, c.answer);
        startQueue({ song(u"locked"_s, u"locked"_s), song(u"next"_s, u"tone.mp3"_s) });
        ASSERT_TRUE(waitUntil([&] { return !failureToasts.isEmpty() && !player->isPlaying(); }, 10s));
        setCurrentLanguage(AppLanguage::english);
        ASSERT_EQ(failureToasts.size(), 1);
        // Only the beginning is compared, since the third case ends with the engine's own words
        // about the file, which the test does not fix.
        EXPECT_TRUE(failureToasts.first().startsWith(c.toast)) << failureToasts.first().toStdString();
        EXPECT_EQ(currentId(), u"locked"_s) << "the queue stays on the song";
        EXPECT_FALSE(globals->state().playing());
        // An error answer must not be kept as a song, or the next play would open it from disk
        // instead of asking the server again.
        EXPECT_TRUE(QDir(store->songsCacheFolder()).entryList(QDir::Files).isEmpty());
        // Each case starts the same list id at the same first song. Clearing in between makes the
        // next start a fresh one and not a toggle.
        globals->queueController().clearQueue();
    }

    // A line that is dead.
    servers.bases[u"srv"_s] = u"http://127.0.0.1:9/"_s;
    failureToasts.clear();
    startQueue({ song(u"dead"_s, u"tone.mp3"_s) });
    ASSERT_TRUE(waitUntil([&] { return !failureToasts.isEmpty() && !player->isPlaying(); }, 10s));
    EXPECT_EQ(failureToasts,
        QStringList { u"Cannot play \"Title dead\": the server could not be reached: Connection refused"_s });
    globals->queueController().clearQueue();
    servers.bases[u"srv"_s] = origin.base();

    // Once the server lets it through, play tries the song again.
    failureToasts.clear();
    origin.pages.insert(u"locked"_s, cases[0].answer);
    startQueue({ song(u"locked"_s, u"locked"_s) });
    ASSERT_TRUE(waitUntil([&] { return !failureToasts.isEmpty() && !player->isPlaying(); }, 10s));
    // Only the server's answer changes here; the queue and the entry stay as the failure left
    // them. play() therefore has to open the song afresh, and the single toast afterwards shows
    // that the second try did not fail as well.
    origin.pages.insert(u"locked"_s, { 200, "audio/mpeg", origin.files.value(u"tone.mp3"_s) });
    runTask(player->play());
    ASSERT_TRUE(waitUntil([&] { return player->isPlaying() && lastPosition.position > 200ms; }, 10s));
    EXPECT_EQ(failureToasts.size(), 1);
}

TEST_F(LocalPlayerTest, ACacheFileTheEngineCannotOpenIsReportedAndGoesSoThatTheSongStreamsAgain)
{
    makePlayer();
    const AudioInfo e = song(u"stale"_s, u"tone.mp3"_s);
    // What an earlier version kept of an error answer.
    QFile stale(store->cachedAudioPath(e));
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.write(QByteArray(165, '\x02'));
    // Closed before the queue starts, so the bytes are on disk when the engine opens the file.
    stale.close();
    startQueue({ e });
    ASSERT_TRUE(waitUntil([&] { return !failureToasts.isEmpty() && !player->isPlaying(); }, 10s));
    EXPECT_TRUE(failureToasts.first().startsWith(u"Cannot play \"Title stale\": the audio cannot be opened: "_s))
        << failureToasts.first().toStdString();
    // Removing the file is what lets the next play() go to the server. If it stayed, the same
    // unreadable bytes would be opened again.
    EXPECT_FALSE(QFile::exists(stale.fileName()));
    runTask(player->play());
    ASSERT_TRUE(waitUntil([&] { return player->isPlaying() && lastPosition.position > 200ms; }, 10s));
    EXPECT_TRUE(player->engine().openMedia()->uri.startsWith(u"http://127.0.0.1:"_s));
    EXPECT_EQ(failureToasts.size(), 1) << failureToasts.join(u" | "_s).toStdString();
}

TEST_F(LocalPlayerTest, PlayOnThePlayingEntryDoesNothingAndResumesWithoutReopening)
{
    makePlayer();
    startQueue({ song(u"a"_s, u"tone.mp3"_s) });
    ASSERT_TRUE(waitUntil([&] { return lastPosition.position > 200ms; }, 20s));
    // Opening the song again would have to fetch it again, so an unchanged request count after
    // play, pause and play shows that the engine kept its open media.
    const int requests = int(origin.seen.size());
    runTask(player->play());
    runTask(player->pause());
    runTask(player->play());
    EXPECT_TRUE(player->isPlaying());
    EXPECT_EQ(int(origin.seen.size()), requests);
    // A resume fades in from below, so a volume of 100 shows that the fade ran to its end.
    EXPECT_NEAR(player->engine().volume(), 100.0, 1.0);
}

// Wires the player by hand, because the queue must already be set when the player joins. The
// fixture's position signals are not connected here, so the engine is asked directly.
TEST_F(LocalPlayerTest, ARestoredQueueShowsItsEntryPausedWithoutTheEngineAndPlaysOnFromItsPosition)
{
    QueueControllerContext queue { .connectivity = network };
    globals = std::make_unique<PlayerGlobals>(bus, PlayerGlobalsContext { queue });
    AudioInfo saved = song(u"a"_s, u"tone.m4a"_s);
    // Stored with the entry, since the engine cannot measure the song before it has run; the
    // duration of 3000 ms expected below comes from here.
    saved.duration = 3000ms;
    PlayQueue restored({ saved }, 0, {}, u"list"_s, PlayMode::all, 1500);
    globals->queueController().setQueue(restored);
    LocalPlayerContext local;
    local.servers = &servers;
    local.cache = store.get();
    local.settings = &prefs.settings;
    local.engineOptions = { { u"ao"_s, u"null"_s } };
    auto made = std::make_unique<LocalPlayer>(bus, local);
    player = made.get();
    // Joining the restored queue opens its entry.
    globals->addPlayer(PlayerType::local, std::move(made));

    // Nothing has played: the engine is not made, yet the entry shows paused at its position.
    EXPECT_FALSE(player->engine().isRunning());
    ASSERT_TRUE(player->engine().openMedia().has_value());
    EXPECT_EQ(player->engine().openMedia()->audioInfo.id, u"a"_s);
    EXPECT_EQ(player->engine().position(), 1500ms);
    EXPECT_EQ(player->engine().duration(), 3000ms);
    EXPECT_FALSE(player->isPlaying());
    EXPECT_FALSE(player->engine().buffering());
    // Showing the restored entry costs no request; the origin is first contacted once play() is
    // called.
    EXPECT_TRUE(origin.seen.isEmpty());

    runTask(player->play());
    EXPECT_TRUE(player->engine().isRunning());
    // Starts above any position of the song, so the first reading replaces it. Starting from zero
    // and jumping later would leave a value near 0 here, while a right start stays near 1500; 1400
    // allows for a slightly early report.
    std::chrono::milliseconds lowest = 1h;
    ASSERT_TRUE(waitUntil(
        [&] {
            // Positions are left out while the engine buffers, because sound has not started from
            // them yet.
            if (!player->engine().buffering())
                lowest = std::min(lowest, player->engine().position());
            return player->engine().position() >= 1900ms;
        },
        20s));
    EXPECT_GE(lowest, 1400ms) << "played from the start, not from the restored position";
    EXPECT_TRUE(player->isPlaying());
    EXPECT_FALSE(origin.seen.isEmpty());
}

TEST_F(LocalPlayerTest, ARefusalRightAfterPlayRestartsTheProxyOnANewPort)
{
    makePlayer();
    startQueue({ song(u"a"_s, u"tone.mp3"_s) });
    ASSERT_TRUE(waitUntil([&] { return lastPosition.position > 200ms; }, 20s));
    const quint16 before = player->proxy().port();
    runTask(player->play()); // opens the guard again
    player->engine().pause();
    // Hands the player an error text as the engine would report it. Inside the short time after
    // play(), a refused connection is taken as a dead proxy, so the proxy is restarted and the
    // song opened again.
    runTask(player->handleEngineError(u"tcp: Connection to tcp://127.0.0.1:1 failed: Connection refused"_s));
    EXPECT_NE(player->proxy().port(), before);
    ASSERT_TRUE(player->engine().openMedia().has_value());
    // Reopened: from the finished cache file, or through the new port.
    const QString uri = player->engine().openMedia()->uri;
    EXPECT_TRUE(uri.startsWith(u"file://"_s) || uri.contains(u":"_s + QString::number(player->proxy().port()) + u"/"_s))
        << uri.toStdString();

    // Outside the guard the same text only logs.
    waitUntil([&] { return !player->recentlyStarted(); }, 3s);
    const quint16 after = player->proxy().port();
    runTask(player->handleEngineError(u"Connection refused"_s));
    EXPECT_EQ(player->proxy().port(), after);
}

// A player may go (a server change, the program ending) while a start, a fade
// or a pause of it waits: each wait then runs out without touching it.
TEST_F(LocalPlayerTest, WaitsOfADestroyedPlayerRunOutWithoutTouchingIt)
{
    QueueControllerContext queue { .connectivity = network };
    queue.bus = &bus;
    globals = std::make_unique<PlayerGlobals>(bus, PlayerGlobalsContext { queue });
    AudioInfo e = song(u"a"_s, u"tone.flac"_s);
    e.duration = 3000ms;
    // With the song on disk the player needs no server, so the only waits in play() and pause()
    // that matter here are its own.
    QFile::copy(audioFolder() + u"/tone.flac"_s, store->cachedAudioPath(e));
    globals->queueController().setQueue(PlayQueue({ e }, 0, {}, u"list"_s, PlayMode::all));
    LocalPlayerContext local;
    local.servers = &servers;
    local.cache = store.get();
    local.settings = &prefs.settings;
    local.engineOptions = { { u"ao"_s, u"null"_s } };

    const auto atOnce = [](LocalPlayer&) { return true; };
    // Strictly between silence and full volume, which is true only while a fade is under way.
    const auto fading = [](LocalPlayer& p) { return p.engine().volume() > 0.0 && p.engine().volume() < 100.0; };
    const struct
    {
        const char* name;
        // Paused first, so that the step under test is a resume.
        bool pausedFirst;
        QCoro::Task<void> (LocalPlayer::*step)();
        std::function<bool(LocalPlayer&)> destroyWhen;
    } cases[] = {
        { "play, before its fade in", true, &LocalPlayer::play, atOnce },
        { "play, during its fade in", true, &LocalPlayer::play, fading },
        { "pause, before its fade out", false, &LocalPlayer::pause, atOnce },
        { "pause, during its fade out", false, &LocalPlayer::pause, fading },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Not joined to globals: the test keeps the ownership, so it can destroy the player at a
        // chosen moment.
        auto doomed = std::make_unique<LocalPlayer>(bus, local);
        doomed->setItem(PlayItem { e });
        runTask(doomed->play());
        ASSERT_TRUE(doomed->isPlaying());
        if (c.pausedFirst)
            runTask(doomed->pause());
        // Started but not waited for. The task object is held outside the player and goes on
        // existing after it.
        QCoro::Task<void> step = ((*doomed).*c.step)();
        ASSERT_TRUE(waitUntil([&] { return c.destroyWhen(*doomed); }, 20s));
        // If the step had already finished, destroying the player would prove nothing, so the case
        // fails here.
        ASSERT_FALSE(step.isReady());
        doomed.reset();
        // The waiting coroutine must still come to its end, neither hanging nor depending on the
        // player that is gone.
        EXPECT_TRUE(waitUntil([&] { return step.isReady(); }, 20s));
    }
}

// One row of settings and gains with the factor expected from them. Volume and result are factors
// where 1.0 is full, and the gains and preAmp are in decibels.
struct VolumeCase
{
    double volume;
    bool enable;
    bool preferAlbum;
    double trackGain;
    double albumGain;
    double preAmp;
    double expected;
};

TEST_F(LocalPlayerTest, EffectiveVolumeAppliesReplayGain)
{
    makePlayer();
    // The tolerance of 1e-9 asks that 6 dB be exactly a factor of two: 0.5 at -6 dB gives 0.25.
    // The usual 10^(-6/20) is about 0.5012 and would fail. In the last row -3 and a
    // pre-amplification of 3 cancel, leaving 0.8.
    const VolumeCase cases[] = {
        { 0.5, true, false, -6.0, 0.0, 0.0, 0.25 },
        { 0.5, false, false, -6.0, 0.0, 0.0, 0.5 },
        { 1.0, true, true, -6.0, 0.0, 0.0, 0.5 }, // album gain 0: the track gain
        { 1.0, true, true, 0.0, 0.0, 0.0, 1.0 },
        { 1.0, true, true, -6.0, 6.0, 0.0, 2.0 }, // above 1.0 before the clamp
        { 0.8, true, false, -3.0, 0.0, 3.0, 0.8 },
    };
    AudioInfo e = song(u"a"_s, u"tone.mp3"_s);
    for (const VolumeCase& c : cases) {
        e.trackGain = c.trackGain;
        e.albumGain = c.albumGain;
        // The gains are read from the current song, so the changed entry has to be put into the
        // queue again for each row.
        globals->queueController().setQueue(PlayQueue({ e }, 0, {}, u"l"_s, PlayMode::all));
        volume = c.volume;
        gain.enable = c.enable;
        gain.preferAlbumGain = c.preferAlbum;
        gain.preAmplification = c.preAmp;
        EXPECT_NEAR(player->effectiveVolume(), c.expected, 1e-9) << c.trackGain << " " << c.albumGain;
    }
    // The last row's gains cancel out, so 2.0 would mean 200 on the engine's scale, and it has to
    // stop at 100.
    runTask(player->setVolume(2.0));
    EXPECT_EQ(player->engine().volume(), 100.0);
}

// The replay-gain page and the developer page act on the engine that plays:
// each change of the page recomputes the volume at once, and a chosen device
// is the one the engine reports.
TEST_F(LocalPlayerTest, SettingsPagesChangeTheVolumeAndTheDeviceOfThePlayingEngine)
{
    // Hides the fixture's member of the same name: this test needs settings that the pages can
    // change, backed by a file in its own folder.
    PreferencesStore prefs(dir.filePath(u"prefs.ini"_s));
    MemoryCredentialStore credentials;
    AppSettings settings(prefs, credentials);
    runTask(settings.loadAllSettings({ u"1"_s, describeDevice(u"Mac1,1"_s, u"x"_s) }));
    // Must come before makePlayer, so that the pages and the player work on the same settings
    // object.
    playerSettings = &settings;
    makePlayer();
    QStringList reported;
    QObject::connect(&player->engine(), &MpvEngine::currentDeviceChanged,
        [&](const AudioOutputDevice& device) { reported.append(device.name); });
    AudioInfo e = song(u"gain"_s, u"tone.flac"_s);
    e.trackGain = -6.0;
    QFile::copy(audioFolder() + u"/tone.flac"_s, store->cachedAudioPath(e));
    startQueue({ e });
    ASSERT_TRUE(waitUntil([&] { return lastPosition.position > 100ms; }, 20s));
    // Replay gain is still off, so the fade in ends at 100 although the song carries -6 dB.
    ASSERT_TRUE(waitUntil([&] { return std::abs(player->engine().volume() - 100.0) < 1.0; }, 20s));

    // The devices the engine reports, the choice through the program's way to the local player.
    struct EngineDevices final : OutputDevices
    {
        LocalPlayer& player;
        PlayerGlobals* players;
        EngineDevices(LocalPlayer& player, PlayerGlobals* players)
            : player(player)
            , players(players)
        {
        }
        QList<AudioOutputDevice> devices() const override { return player.engine().devices(); }
        QString currentDevice() const override { return QString(); }
        void use(const QString& name) override { useLocalOutputDevice(players, name); }
    } devices(*player, globals.get());
    auto context = std::make_shared<SettingsContext>(SettingsContext { .outputDevices = devices });
    context->settings = &settings;
    context->bus = &bus;
    auto gainPage = makeSettingsPage(u"replayGain"_s, context);
    // The song's -6 dB now counts and halves the volume to 50 while it plays, without a new start.
    gainPage->act(u"enable"_s, true);
    EXPECT_TRUE(waitUntil([&] { return std::abs(player->engine().volume() - 50.0) < 1.0; }, 20s))
        << player->engine().volume();
    // A pre-amplification of 6 against the track's -6 gives 0 dB, hence 100 again. Resetting it
    // further down brings back 50.
    gainPage->act(u"preAmplification"_s, 6.0);
    gainPage->act(u"preAmplificationEnd"_s, {});
    EXPECT_TRUE(waitUntil([&] { return std::abs(player->engine().volume() - 100.0) < 1.0; }, 20s))
        << player->engine().volume();
    gainPage->act(u"resetPreamp"_s, {});
    EXPECT_TRUE(waitUntil([&] { return std::abs(player->engine().volume() - 50.0) < 1.0; }, 20s))
        << player->engine().volume();

    auto developer = makeSettingsPage(u"developer"_s, context);
    // The engine's device list may arrive late, so it is awaited before a device is chosen.
    ASSERT_TRUE(waitUntil([&] { return !player->engine().devices().isEmpty(); }, 20s));
    developer->act(u"device:null/chosen"_s, {});
    EXPECT_TRUE(waitUntil([&] { return reported.contains(u"null/chosen"_s); }, 20s))
        << reported.join(u", "_s).toStdString();
    // Before the players are ready there is no current player: a tap does nothing.
    globals->setPlayersReady(false);
    developer->act(u"device:null/other"_s, {});
    // That nothing happens can only be seen after giving a wrong change time to be reported.
    waitUntil([] { return false; }, 300ms);
    EXPECT_FALSE(reported.contains(u"null/other"_s));
}

TEST_F(LocalPlayerTest, OffersThisDeviceInTheLanguageInUse)
{
    makePlayer();
    setCurrentLanguage(AppLanguage::chinese);
    EXPECT_EQ(player->playableDevices(), localPlayableDevices(true));
    // Also leaves the language as English for the tests that follow.
    setCurrentLanguage(AppLanguage::english);
    EXPECT_EQ(player->playableDevices(), localPlayableDevices(false));
}

TEST(LocalPlayerFade, StepDelay)
{
    // The fade moves in steps of one hundredth: 200 ms over 100 steps gives 2 ms, and a volume of
    // 0 has no steps and no delay. A request of 10000 ms would give 100 ms uncapped; the 3 ms
    // expected shows that the whole fade is limited. Half the volume has half the steps, so each
    // waits longer.
    EXPECT_EQ(LocalPlayer::fadeStepDelay(200, 1.0), 2ms);
    EXPECT_EQ(LocalPlayer::fadeStepDelay(200, 0.0), 0ms);
    EXPECT_EQ(LocalPlayer::fadeStepDelay(10000, 1.0), 3ms);
    EXPECT_EQ(LocalPlayer::fadeStepDelay(10000, 0.5), 7ms);
}

TEST_F(LocalPlayerTest, QueueStartRotatesTogglesAndIsThrottled)
{
    makePlayer();
    QList<AudioInfo> ten;
    for (int i = 1; i <= 10; ++i)
        ten.append(song(u"s"_s + QString::number(i), u"tone.mp3"_s));
    QueueController& controller = globals->queueController();
    // The index counts from zero, so 4 is s5. The queue is turned until that song is first, and s1
    // to s4 follow after s10.
    startQueue(ten, 4);
    EXPECT_EQ(idsOf(controller.currentQueueSongs()),
        (QStringList { u"s5"_s, u"s6"_s, u"s7"_s, u"s8"_s, u"s9"_s, u"s10"_s, u"s1"_s, u"s2"_s, u"s3"_s, u"s4"_s }));
    ASSERT_TRUE(waitUntil([&] { return player->isPlaying(); }, 20s));

    // The same list from the same song toggles.
    PlayQueue same(controller.queue()->songs, 0, {}, u"list"_s, PlayMode::all);
    runTask(controller.startQueue(same));
    EXPECT_FALSE(player->isPlaying());
    EXPECT_EQ(currentId(), u"s5"_s);

    // Two taps within 500 ms: only the first starts.
    controller.playQueue(PlayQueue(ten, 1, {}, u"other"_s, PlayMode::shuffle));
    controller.playQueue(PlayQueue(ten, 2, {}, u"third"_s, PlayMode::all));
    ASSERT_TRUE(waitUntil([&] { return controller.queue()->id == u"other"_s; }, 20s));
    // Gives the second request time to take effect wrongly before the id is checked again.
    waitUntil([] { return false; }, 200ms);
    EXPECT_EQ(controller.queue()->id, u"other"_s);
    EXPECT_EQ(controller.currentQueueSongs().first().id, u"s2"_s) << "shuffle plays the chosen song first";

    // Before the players are ready the request is refused with a toast.
    notices.texts.clear();
    const QStringList& toasts = notices.texts;
    globals->setPlayersReady(false);
    controller.playQueue(PlayQueue(ten, 0, {}, u"late"_s, PlayMode::all));
    // Checked without any wait, so the refusal has to be reported during the call itself.
    EXPECT_EQ(toasts.size(), 1);
    EXPECT_EQ(controller.queue()->id, u"other"_s);
}

// The engine is made only by play(). What is asked of it earlier must be remembered and then
// applied, and the position asked for must be shown meanwhile.
TEST(MpvEngineBeforeItIsMade, SpeedAndOutputDeviceAskedForEarlyApplyWhenItPlays)
{
    MpvEngine engine({ { u"ao"_s, u"null"_s } });
    QStringList devices;
    QObject::connect(&engine, &MpvEngine::currentDeviceChanged,
        [&](const AudioOutputDevice& device) { devices.append(device.name); });
    EngineMedia media;
    media.uri = QUrl::fromLocalFile(audioFolder() + u"/tone.flac"_s).toString();
    media.audioInfo.id = u"a"_s;
    // Opened without playing, so that no engine is running while speed, device and position are
    // set.
    engine.open(media, false);
    engine.setSpeed(2.0);
    engine.setAudioDevice(u"null/early"_s);
    engine.seek(300ms);
    EXPECT_FALSE(engine.isRunning());
    EXPECT_EQ(engine.position(), 300ms);

    engine.play();
    ASSERT_TRUE(engine.isRunning());
    // 500 ms lies past the 300 ms sought, so the measurement begins once sound is really
    // advancing.
    ASSERT_TRUE(waitUntil([&] { return !engine.buffering() && engine.position() >= 500ms; }, 20s));
    const std::chrono::milliseconds from = engine.position();
    QElapsedTimer clock;
    clock.start();
    waitUntil([] { return false; }, 500ms);
    // Song time over clock time: near 2.0 when the early speed took effect and near 1.0 when it
    // was lost.
    const double rate = double((engine.position() - from).count()) / double(clock.elapsed());
    EXPECT_GT(rate, 1.4) << "the speed set before the engine existed was not applied";
    ASSERT_TRUE(waitUntil([&] { return devices.contains(u"null/early"_s); }, 20s))
        << devices.join(u", "_s).toStdString();
}

namespace {

// What the process writes to its stderr descriptor, the audio libraries' own
// console messages and the console copy of the log included.
class CapturedStderr
{
public:
    CapturedStderr()
    {
        m_file.open();
        // Pushes out text buffered earlier, so that it reaches the old target and is not counted
        // as captured.
        std::fflush(stderr);
        m_saved = dup(STDERR_FILENO);
        dup2(m_file.handle(), STDERR_FILENO);
    }
    ~CapturedStderr() { finish(); }
    // Puts the old stderr back and returns the text. It may be called more than once: m_saved
    // becomes -1 after the first time, so the destructor does not restore again.
    QByteArray finish()
    {
        if (m_saved >= 0) {
            // Buffered text belongs to the capture, so it is flushed while the descriptor still
            // leads to the file.
            std::fflush(stderr);
            dup2(m_saved, STDERR_FILENO);
            close(m_saved);
            m_saved = -1;
        }
        // The duplicated descriptor shares its offset with m_file, so the writes have left it at
        // the end.
        m_file.seek(0);
        return m_file.readAll();
    }

private:
    QTemporaryFile m_file;
    int m_saved = -1;
};

} // namespace

TEST(MpvEngineOutput, IsFoundOnceQuietlyAndLoggedOnceOverTwoSongs)
{
    const QString folder = audioFolder();
    // Kept for the last check: the search may change this variable for a while but has to put it
    // back.
    const QByteArray pipewireLevel = qgetenv("PIPEWIRE_DEBUG");
    CapturedStderr captured;
    {
        // No "ao": the engine finds its output as the program does.
        MpvEngine engine;
        // The outputs that fail while it looks are no playback error.
        QSignalSpy errors(&engine, &MpvEngine::errorOccurred);
        engine.setVolume(0);
        // Both songs go through one engine, so a second search for an output would show as a
        // second log line.
        for (const QString& name : { u"tone.mp3"_s, u"tone.flac"_s }) {
            EngineMedia media;
            media.uri = QUrl::fromLocalFile(folder + u"/"_s + name).toString();
            media.audioInfo.id = name;
            engine.open(media, true);
            // Played in real time: on a machine without sound, silently.
            EXPECT_TRUE(waitUntil([&] { return !engine.buffering() && engine.position() >= 300ms; }, 20s))
                << name.toStdString();
        }
        engine.stop();
        // Prints the text of each error that was signalled, where a bare count would not tell what
        // went wrong.
        for (const QList<QVariant>& error : errors)
            ADD_FAILURE() << error.first().toString().toStdString();
    }
    const QByteArray text = captured.finish();
    EXPECT_EQ(text.count("pw.conf"), 0) << text.constData();
    EXPECT_EQ(text.count("ALSA lib"), 0) << text.constData();
    EXPECT_EQ(text.count("[player]音频输出："), 1) << text.constData();
    EXPECT_EQ(qgetenv("PIPEWIRE_DEBUG"), pipewireLevel) << "the quiet level outlived the search";
}

// The output found at start-up by a throwaway engine: the first song opens on
// it once, where a machine without sound would otherwise fail every output
// and open the song a second time on the silent one.
TEST(MpvEngineOutput, FoundAheadOpensTheFirstSongOnce)
{
    const MpvLibrary* api = mpvLibrary();
    ASSERT_NE(api, nullptr);
    // Done before the capture begins, so that outputs failing during the search do not add to the
    // counted text.
    const std::optional<QString> found = probeAudioOutput(*api, 20s);
    ASSERT_TRUE(found);
    CapturedStderr captured;
    {
        MpvEngine engine;
        // Must precede open(), which would otherwise have to look for an output with the song
        // itself.
        engine.useOutputFoundAhead(*found);
        // Serves as a counter of openings: a song opened once is expected to give one signal, and
        // a second opening on another output would give more.
        QSignalSpy opened(&engine, &MpvEngine::completedChanged);
        engine.setVolume(0);
        EngineMedia media;
        media.uri = QUrl::fromLocalFile(audioFolder() + u"/tone.mp3"_s).toString();
        media.audioInfo.id = u"tone"_s;
        engine.open(media, true);
        EXPECT_TRUE(waitUntil([&] { return !engine.buffering() && engine.position() >= 300ms; }, 20s));
        engine.stop();
        EXPECT_EQ(opened.count(), 1) << "opened once, on " << found->toStdString();
    }
    const QByteArray text = captured.finish();
    EXPECT_EQ(text.count("[player]音频输出："), 1) << text.constData();
    EXPECT_EQ(text.count("ALSA lib"), 0) << text.constData();
}
