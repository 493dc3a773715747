/*
 * Checks how a Playback brings a saved queue back into its players and how it lets go of it when
 * the server changes. A test that wants a queue stores songs and fills settings.lastPlaylist
 * before makePlayback(), then runs restoreQueueAndPlayers(), which also creates the local player;
 * until then localPlayer() is null. Loading and seeking go on after that task has ended, so the
 * tests wait for the engine's position or the playing state before they give the next command.
 */
#include "playback/Playback.h"

#include "PeerSupport.h"
#include "PlaybackTestSupport.h"
#include "core/EventBus.h"
#include "core/Log.h"
#include "library/LibrarySchema.h"
#include "library/db/LibraryDatabase.h"
#include "library/repository/LibraryRepository.h"
#include "platform/MemoryCredentialStore.h"
#include "playback/AudioCacheStore.h"
#include "playback/LocalPlayer.h"
#include "playback/LocalProxy.h"
#include "playback/PlaybackLibrary.h"
#include "playback/Player.h"
#include "playback/PlayerGlobals.h"
#include "playback/QueuePersistence.h"
#include "preferences/AppSettings.h"
#include "support/FakeConnectivity.h"
#include "support/TestTask.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace playbacktest;
using namespace std::chrono_literals;

namespace {

// The program's playback over one home: a real library file, real settings,
// the real players on the null audio output, no media controls.
class PlaybackTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        initLogging(false);
        db = runTask(openLibraryDatabaseAt(dir.filePath(u"tolvane.db"_s), std::nullopt));
        ASSERT_TRUE(db);
        AudioCacheContext cacheContext;
        cache = std::make_unique<AudioCacheStore>(std::move(cacheContext));
        runTask(cache->prepareFolders(AppPaths::underRoots(dir.filePath(u"cache"_s), dir.filePath(u"support"_s))));
    }

    // A stored song whose audio lies in the songs cache; its row id is returned.
    QString storeSongWithCacheFile(const QString& itemId)
    {
        const QString row = peertest::storeSongWithCacheFile(*db, *cache, itemId, 3);
        EXPECT_FALSE(row.isEmpty()) << "ffmpeg made no audio";
        return row;
    }

    // Kept apart from SetUp() so that a test can first store songs, fill the settings or drop the
    // database. Playback gets plain pointers to the library, cache, settings and bus; the fixture
    // owns these and declares them before playback, so they outlive it.
    void makePlayback()
    {
        PlaybackParts parts { .connectivity = network };
        parts.bus = &bus;
        parts.settings = &settings;
        repository = std::make_unique<LibraryRepository>(db, bus);
        library = std::make_unique<DatabasePlaybackLibrary>(*repository);
        parts.library = library.get();
        parts.cache = cache.get();
        parts.engineOptions = { { u"ao"_s, u"null"_s } };
        parts.mediaControls = false;
        playback = std::make_unique<Playback>(std::move(parts));
    }

    // Asks the preferences store and not the settings object, as a queue forgotten in memory could
    // still be stored and return at the next start.
    bool savedGroupStored() const
    {
        return store.readGroupObject(SavedPlayQueue::key).state != PreferencesStore::GroupObject::State::Absent;
    }

    // Declared first and so destroyed last: the folder is removed after the database and the
    // preferences inside it are released.
    QTemporaryDir dir;
    EventBus bus;
    FakeConnectivity network;
    PreferencesStore store { dir.filePath(u"preferences.ini"_s) };
    MemoryCredentialStore credentials;
    AppSettings settings { store, credentials };
    std::shared_ptr<LibraryDatabase> db;
    std::unique_ptr<AudioCacheStore> cache;
    std::unique_ptr<LibraryRepository> repository;
    std::unique_ptr<DatabasePlaybackLibrary> library;
    std::unique_ptr<Playback> playback;
};

} // namespace

TEST_F(PlaybackTest, AnotherServerMadeCurrentStopsThePlaybackAndForgetsTheQueueForGood)
{
    const QString a = storeSongWithCacheFile(u"a"_s);
    const QString b = storeSongWithCacheFile(u"b"_s);
    SavedPlayQueue saved;
    saved.id = u"list"_s;
    saved.songIds = { a, b };
    saved.effectiveIndices = { 0, 1 };
    // Index 1 picks b. A restore that fell back to the first song would show a instead.
    saved.currentIndex = 1;
    saved.position = 1200;
    saved.playMode = PlayMode::all;
    settings.lastPlaylist = saved;
    // The queue is put both in memory and in the store, so that the checks after the server change
    // can see it vanish from each.
    settings.saveSettingsGroup(SavedPlayQueue::key, saved.toJson());
    makePlayback();

    runTask(playback->restoreQueueAndPlayers());
    ASSERT_TRUE(playback->globals().playersReady());
    LocalPlayer* player = playback->localPlayer();
    ASSERT_TRUE(player);
    EXPECT_EQ(playback->currentPlayer(), player);
    ASSERT_TRUE(playback->globals().currentSong());
    EXPECT_EQ(playback->globals().currentSong()->id, b);
    // Restored paused at the saved position, then played.
    ASSERT_TRUE(waitUntil([&] { return player->engine().position() >= 1100ms; }, 20s));
    EXPECT_FALSE(player->isPlaying());
    playback->play();
    ASSERT_TRUE(waitUntil([&] { return player->isPlaying(); }, 20s));

    runTask(playback->clearForServerChange());
    EXPECT_TRUE(waitUntil([&] { return !player->isPlaying(); }, 20s));
    EXPECT_FALSE(playback->queueController().queue());
    EXPECT_FALSE(settings.lastPlaylist);
    EXPECT_FALSE(savedGroupStored());
    // The pause asks for a save; without a queue it must not bring the old one back.
    waitUntil([] { return false; }, 1500ms);
    EXPECT_FALSE(settings.lastPlaylist);
    EXPECT_FALSE(savedGroupStored());
}

// The window draws before the players exist: what it asks for then is kept
// for the local player, whose proxy runs before the first song.
TEST_F(PlaybackTest, PreparationAskedBeforeThePlayersReachTheLocalPlayer)
{
    makePlayback();
    ASSERT_FALSE(playback->localPlayer());
    playback->prepareLocalPlayback();
    playback->useOutputFoundAhead(u"null"_s);
    runTask(playback->restoreQueueAndPlayers());
    LocalPlayer* player = playback->localPlayer();
    ASSERT_TRUE(player);
    // No queue was restored and nothing was played, so the proxy can be running only because of
    // the request made before the player existed.
    EXPECT_TRUE(player->proxy().isRunning());
}

TEST_F(PlaybackTest, WithoutALibraryFileThePlayersStillComeUpWithoutAQueue)
{
    SavedPlayQueue saved;
    saved.id = u"list"_s;
    saved.songIds = { u"gone"_s };
    saved.effectiveIndices = { 0 };
    saved.currentIndex = 0;
    settings.lastPlaylist = saved;
    // Has to come before makePlayback(), where the repository is given this pointer; dropping it
    // later would not take the database away from a repository that shares it.
    db.reset();
    makePlayback();

    runTask(playback->restoreQueueAndPlayers());
    EXPECT_TRUE(playback->globals().playersReady());
    EXPECT_TRUE(playback->localPlayer());
    EXPECT_FALSE(playback->queueController().queue());
    // The commands of the menus do nothing without a queue.
    playback->togglePlayPause();
    playback->next();
    drainEvents();
    EXPECT_FALSE(playback->localPlayer()->isPlaying());
}

// Three songs are needed to tell one step from two: from a, a single move ends at b, a double one
// at c.
TEST_F(PlaybackTest, NextFromARestoredPausedQueueMovesOneSong)
{
    const QString a = storeSongWithCacheFile(u"a"_s);
    const QString b = storeSongWithCacheFile(u"b"_s);
    const QString c = storeSongWithCacheFile(u"c"_s);
    SavedPlayQueue saved;
    saved.id = u"list"_s;
    saved.songIds = { a, b, c };
    saved.effectiveIndices = { 0, 1, 2 };
    saved.currentIndex = 0;
    saved.position = 1200;
    saved.playMode = PlayMode::all;
    settings.lastPlaylist = saved;
    makePlayback();
    runTask(playback->restoreQueueAndPlayers());
    LocalPlayer* player = playback->localPlayer();
    // Waits until the restore has loaded the first song and reached its position, so that next()
    // acts on a settled, paused player.
    ASSERT_TRUE(waitUntil([&] { return player->engine().position() >= 1100ms; }, 20s));

    playback->next();
    ASSERT_TRUE(waitUntil([&] { return player->isPlaying(); }, 20s));
    // Playing may begin before a surplus second move arrives. The extra second gives such a move
    // time to show before the current song is checked.
    waitUntil([] { return false; }, 1000ms);
    ASSERT_TRUE(playback->globals().currentSong());
    EXPECT_EQ(playback->globals().currentSong()->id, b);
}
