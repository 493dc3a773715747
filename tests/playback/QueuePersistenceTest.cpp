/*
 * Checks that a play queue survives a restart and that long songs remember where they were left. A
 * Session stands for one run of the program: a test fills the queue, moves the scripted player,
 * saves, and then builds another Session over the same folder and database to see what returns.
 * start must come before any use of session.player, because restoring is also the step that
 * creates the player. restoredQueue, the part that matches a saved queue with the rows still
 * present, is also tested alone with a table of cases.
 */
#include "playback/QueuePersistence.h"

#include "PlaybackTestSupport.h"
#include "core/EventBus.h"
#include "core/Events.h"
#include "library/LibrarySchema.h"
#include "library/db/LibraryDatabase.h"
#include "library/repository/LibraryRepository.h"
#include "platform/MemoryCredentialStore.h"
#include "playback/PlaybackLibrary.h"
#include "playback/Player.h"
#include "playback/PlayerGlobals.h"
#include "preferences/AppSettings.h"
#include "support/FakeConnectivity.h"
#include "support/FakeQueueStore.h"
#include "support/TestTask.h"

#include <QTemporaryDir>
#include <QTest>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace playbacktest;
using namespace std::chrono_literals;

namespace {

// A player whose position and events the test sets.
class ScriptedPlayer : public ReportingPlayer
{
public:
    explicit ScriptedPlayer(EventBus& bus)
        : ReportingPlayer(bus)
    {
    }
    QCoro::Task<void> play() override { co_return; }
    QCoro::Task<void> pause() override { co_return; }
    QCoro::Task<void> togglePlayPause() override { co_return; }
    // Only records the target. The position does not move by itself, so a test has to report the
    // new one.
    QCoro::Task<void> seek(std::chrono::milliseconds to) override
    {
        seeks.append(to);
        co_return;
    }
    QCoro::Task<void> setRate(double) override { co_return; }
    QCoro::Task<void> setVolume(double) override { co_return; }
    QCoro::Task<void> fadeOut(bool) override { co_return; }
    QCoro::Task<void> stop() override { co_return; }
    QList<PlayableDevice> playableDevices() const override { return {}; }
    double effectiveVolume() const override { return 1.0; }
    // The position the engine would report now.
    void at(std::chrono::milliseconds position) { reportPosition(PositionInfo { position, 0ms, 0ms }); }

    QList<std::chrono::milliseconds> seeks;
};

// The settings groups, counting the saved queues written.
class CountingQueueSettings final : public AppQueueSettings
{
public:
    CountingQueueSettings(AppSettings& settings, int& saves)
        : AppQueueSettings(settings)
        , m_saves(saves)
    {
    }
    // Counts first and then really writes, so a later Session can read what was saved.
    void storeSavedQueue(const SavedPlayQueue& saved) override
    {
        ++m_saves;
        AppQueueSettings::storeSavedQueue(saved);
    }

private:
    int& m_saves;
};

// The start-up makes one scripted local player, and no reporter or media controls.
class OneScriptedPlayer final : public PlaybackStartup
{
public:
    // Takes the caller's pointer by reference, so that createPlayers can fill it in later.
    OneScriptedPlayer(EventBus& bus, ScriptedPlayer*& made)
        : m_bus(bus)
        , m_made(made)
    {
    }
    std::vector<std::pair<PlayerType, std::unique_ptr<Player>>> createPlayers() override
    {
        std::vector<std::pair<PlayerType, std::unique_ptr<Player>>> players;
        auto made = std::make_unique<ScriptedPlayer>(m_bus);
        // Noted before the player is moved into the list. The caller's pointer does not own the
        // player and is valid only as long as the list's receiver keeps it.
        m_made = made.get();
        players.emplace_back(PlayerType::local, std::move(made));
        return players;
    }
    void startPlayReporter() override { }
    QCoro::Task<void> initMediaControls() override { co_return; }

private:
    EventBus& m_bus;
    ScriptedPlayer*& m_made;
};

// One run of the program's playback side over the files of one home.
struct Session
{
    Session(const QString& folder, std::shared_ptr<LibraryDatabase> db)
        : store(folder + u"/preferences.ini"_s)
        , settings(store, credentials)
        , repository(std::move(db), bus)
        , library(repository)
    {
        // The saved queue is read from the file before start runs, since restoring works from the
        // settings. Text that cannot be parsed leaves no saved queue.
        settings.lastPlaylist = store.readSettingsGroup<SavedPlayQueue>(
            SavedPlayQueue::key, [](const QJsonObject& object) { return SavedPlayQueue::fromJson(object); });
        // Switched on for every session, because the tests of long songs depend on it.
        settings.playerSettings.saveLongAudioProgress = true;
        // persistence is still null at this point. The callback looks at it only when called, so
        // no save may be requested before the constructor has finished.
        queueStore.onSave = [this] { persistence->requestSave(); };
        globals = std::make_unique<PlayerGlobals>(
            bus, PlayerGlobalsContext { { .connectivity = network, .store = queueStore } });
        persistence = std::make_unique<QueuePersistence>(*globals, library, queueSettings, bus);
    }
    void start()
    {
        // Runs the restore to its end, then the drain delivers what it left in the event loop.
        runTask(persistence->restoreQueueAndPlayers(startup));
        drainEvents();
    }

    EventBus bus;
    PreferencesStore store;
    MemoryCredentialStore credentials;
    AppSettings settings;
    LibraryRepository repository;
    DatabasePlaybackLibrary library;
    FakeConnectivity network;
    FakeQueueStore queueStore;
    // This member and startup bind references to saves and player, which are declared further down
    // and get their first values later. That works because both constructors only keep the
    // reference and neither read nor write through it.
    CountingQueueSettings queueSettings { settings, saves };
    OneScriptedPlayer startup { bus, player };
    std::unique_ptr<PlayerGlobals> globals;
    // Built from the globals and declared after them, so it is destroyed first.
    std::unique_ptr<QueuePersistence> persistence;
    ScriptedPlayer* player = nullptr;
    int saves = 0;
};

class QueuePersistenceFixture : public testing::Test
{
protected:
    void SetUp() override
    {
        // One database serves all sessions of a test: a restart reads the preferences file again
        // but keeps the same open database. If opening fails, the assertion below keeps the test
        // body from running.
        db = runTask(openLibraryDatabaseAt(dir.filePath(u"tolvane.db"_s), std::nullopt));
        ASSERT_TRUE(db);
    }
    // A stored song with local data; its row id is returned.
    QString storeSong(const QString& itemId, int seconds, std::optional<qint64> progress = std::nullopt)
    {
        Song song(u"subsonic"_s, u"srv"_s, u"default"_s);
        song.id = itemId;
        song.title = u"Song "_s + itemId;
        song.type = u"music"_s;
        song.duration = seconds;
        LibrarySong stored = librarySongFromSong(song);
        LocalSongInfo local;
        // The local data is tied to the song by its row id, which exists only after the conversion
        // above.
        local.id = stored.rowId;
        // In seconds: a stored 600 later becomes a seek to 600 s.
        local.lastPlayProgress = progress;
        stored.localSongInfo = local;
        runTask(saveSong(*db, stored));
        return stored.rowId;
    }
    // Reads the entry back from the database, so it carries the row id that a restore looks up.
    // The song must have been stored before, as first needs a row. The bus is a private one, so no
    // session hears of this.
    AudioInfo entryOf(const QString& rowId)
    {
        EventBus bus;
        LibraryRepository repository(db, bus);
        const QList<LibrarySong> rows = runTask(repository.findSongsByRowIds({ rowId }));
        return songFromDbRow(rows.first());
    }

    QTemporaryDir dir;
    std::shared_ptr<LibraryDatabase> db;
};

TEST_F(QueuePersistenceFixture, ARestartRestoresTheWholeQueueWithRepeatedSongs)
{
    // Three songs for four entries: a takes two places in the queue and must come back twice.
    const QString a = storeSong(u"a"_s, 100), b = storeSong(u"b"_s, 100), c = storeSong(u"c"_s, 100);
    {
        Session first(dir.path(), db);
        first.start();
        // The current index is a place in the play order, not in the song list. Place 2 of the
        // order 2, 0, 3, 1 is song 3, which is c, and the last check of this test relies on that.
        first.globals->queueController().setQueue(PlayQueue(
            { entryOf(a), entryOf(b), entryOf(a), entryOf(c) }, 2, { 2, 0, 3, 1 }, u"list"_s, PlayMode::shuffle));
        // Reported in seconds and saved in milliseconds, hence 42000 below.
        first.player->at(42s);
        runTask(first.persistence->saveQueueProgress());
        EXPECT_EQ(first.saves, 1);
    }
    // Created only after the first session is gone, so what it knows comes from the files.
    Session second(dir.path(), db);
    second.start();
    EXPECT_TRUE(second.globals->playersReady());
    const std::optional<PlayQueue>& queue = second.globals->queueController().queue();
    ASSERT_TRUE(queue);
    EXPECT_EQ(idsOf(queue->songs), (QStringList { a, b, a, c }));
    EXPECT_EQ(queue->effectiveIndices, (QList<int> { 2, 0, 3, 1 }));
    EXPECT_EQ(queue->currentIndex, 2);
    EXPECT_EQ(queue->position, 42000);
    EXPECT_EQ(queue->playMode, PlayMode::shuffle);
    EXPECT_EQ(second.globals->currentSong()->id, c);
}

TEST_F(QueuePersistenceFixture, MissingSongsDropOutAndTheCurrentMovesOn)
{
    const QString a = storeSong(u"a"_s, 100), b = storeSong(u"b"_s, 100), c = storeSong(u"c"_s, 100);
    {
        Session first(dir.path(), db);
        first.start();
        first.globals->queueController().setQueue(
            PlayQueue({ entryOf(a), entryOf(b), entryOf(c) }, 1, { 0, 1, 2 }, u"list"_s, PlayMode::all));
        first.player->at(30s);
        runTask(first.persistence->saveQueueProgress());
    }
    // Removed between the two runs, while the saved queue still names b as the current song.
    runTask(db->execute(u"DELETE FROM song WHERE _id = ?"_s, { b }));
    Session second(dir.path(), db);
    second.start();
    const std::optional<PlayQueue>& queue = second.globals->queueController().queue();
    ASSERT_TRUE(queue);
    EXPECT_EQ(idsOf(queue->songs), (QStringList { a, c }));
    // c was song 2 and becomes song 1, so the order is renumbered. The current place stays 1 and
    // now leads to c.
    EXPECT_EQ(queue->effectiveIndices, (QList<int> { 0, 1 }));
    EXPECT_EQ(second.globals->currentSong()->id, c);
    // Another song: it starts from its beginning.
    EXPECT_EQ(queue->position, 0);
}

struct RestoreCase
{
    const char* name;
    QStringList songIds;
    QList<int> order;
    // A place in order, not in songIds.
    std::optional<int> current;
    QStringList existing;
    std::optional<QStringList> songs; // none: nothing restored
    // This and the field below are not looked at when songs is none, because the test returns
    // before reading them.
    QList<int> expectedOrder;
    int expectedCurrent;
};

class RestoredQueue : public testing::TestWithParam<RestoreCase>
{
};

TEST_P(RestoredQueue, KeepsWhatSurvives)
{
    const RestoreCase& c = GetParam();
    SavedPlayQueue saved;
    saved.id = u"q"_s;
    saved.songIds = c.songIds;
    saved.effectiveIndices = c.order;
    saved.currentIndex = c.current;
    QList<LibrarySong> rows;
    for (const QString& id : c.existing) {
        LibrarySong row(u"subsonic"_s, u"srv"_s, u"default"_s);
        // Both ids get the same text, so the expected lists can use the saved ids directly.
        row.rowId = id;
        row.id = id;
        rows.append(row);
    }
    const std::optional<PlayQueue> queue = restoredQueue(saved, rows);
    // A fatal check: the lines after it read both optionals and need them to agree.
    ASSERT_EQ(queue.has_value(), c.songs.has_value());
    if (!queue)
        return;
    EXPECT_EQ(idsOf(queue->songs), *c.songs);
    EXPECT_EQ(queue->effectiveIndices, c.expectedOrder);
    EXPECT_EQ(queue->currentIndex, c.expectedCurrent);
}

// When the current song is gone, the next survivor slides into its place: without y, z moves from
// place 2 to 1. With nothing after it, the one before is taken. An order entry of 5 for two songs
// is dropped, so current place 2 becomes 1 and is still y. One row is enough for a song that is
// queued twice. A missing current index restores nothing, even though the song exists.
INSTANTIATE_TEST_SUITE_P(Cases, RestoredQueue,
    testing::Values(RestoreCase { "all", { u"x"_s, u"y"_s }, { 1, 0 }, 1, { u"x"_s, u"y"_s },
                        QStringList { u"x"_s, u"y"_s }, { 1, 0 }, 1 },
        RestoreCase { "currentGoneTakesNext", { u"x"_s, u"y"_s, u"z"_s }, { 0, 1, 2 }, 1, { u"x"_s, u"z"_s },
            QStringList { u"x"_s, u"z"_s }, { 0, 1 }, 1 },
        RestoreCase { "lastGoneTakesPrevious", { u"x"_s, u"y"_s, u"z"_s }, { 0, 1, 2 }, 2, { u"x"_s, u"y"_s },
            QStringList { u"x"_s, u"y"_s }, { 0, 1 }, 1 },
        RestoreCase { "noneLeft", { u"x"_s }, { 0 }, 0, {}, std::nullopt, {}, 0 },
        RestoreCase { "nullCurrent", { u"x"_s }, { 0 }, std::nullopt, { u"x"_s }, std::nullopt, {}, 0 },
        RestoreCase { "orderBeyondSongs", { u"x"_s, u"y"_s }, { 0, 5, 1 }, 2, { u"x"_s, u"y"_s },
            QStringList { u"x"_s, u"y"_s }, { 0, 1 }, 1 },
        RestoreCase {
            "repeatedSong", { u"x"_s, u"x"_s }, { 1, 0 }, 0, { u"x"_s }, QStringList { u"x"_s, u"x"_s }, { 1, 0 }, 0 }),
    [](const testing::TestParamInfo<RestoreCase>& info) { return std::string(info.param.name); });

TEST_F(QueuePersistenceFixture, OnlyQueuesUpToTwoThousandSongsKeepTheirOrder)
{
    // The order of the counts matters: the longer queue is saved over the record of the shorter
    // one, so an empty id list shows that the old ids were replaced.
    for (const int count : { 2000, 2001 }) {
        Session session(dir.path(), db);
        session.start();
        PlayQueue queue = queueOf(count, 0);
        session.globals->queueController().setQueue(queue);
        runTask(session.persistence->saveQueueProgress());
        // The record itself exists for both sizes; above the limit only its song ids are left out.
        ASSERT_TRUE(session.settings.lastPlaylist);
        EXPECT_EQ(session.settings.lastPlaylist->songIds.size(), count == 2000 ? 2000 : 0);
    }
    // The 2001 songs left neither ids nor an order behind: nothing comes back.
    Session after(dir.path(), db);
    after.start();
    EXPECT_FALSE(after.globals->queueController().queue());
}

TEST_F(QueuePersistenceFixture, UnreadableOrIncompleteSavedFormsStartEmpty)
{
    const QString a = storeSong(u"a"_s, 100);
    // One text is not JSON, one has a null current index, and one has a word where the order needs
    // a number and lacks further keys.
    for (const QString& text : { u"{not json"_s,
             u"{\"id\":\"q\",\"position\":0,\"effectiveIndices\":[0],\"currentIndex\":null,\"songIds\":[\"x\"]}"_s,
             u"{\"id\":\"q\",\"position\":0,\"effectiveIndices\":[\"a\"]}"_s }) {
        {
            // A separate store in its own scope, finished with the file before the session opens
            // it.
            PreferencesStore raw(dir.filePath(u"preferences.ini"_s));
            raw.writeText(SavedPlayQueue::key, text);
        }
        Session session(dir.path(), db);
        session.start();
        EXPECT_FALSE(session.globals->queueController().queue()) << text.toStdString();
        // A saved form that cannot be used must not keep the players from becoming ready.
        EXPECT_TRUE(session.globals->playersReady());
    }
    Q_UNUSED(a);
}

TEST_F(QueuePersistenceFixture, LongAudioProgressIsStoredOnlyForLongSongsAwayFromTheirEnds)
{
    struct Case
    {
        // Seconds, as are before and after; only at carries its own unit.
        int duration;
        std::chrono::milliseconds at;
        std::optional<qint64> before;
        std::optional<qint64> after;
    };
    // With 421 s the song is just long enough, and at 300 s there are 121 s left, so 300 is
    // stored. With 440 s and a position of 390 s only 50 s remain, and the earlier 100 is removed,
    // not kept.
    const Case cases[] = {
        { 7 * 60, 300s, std::nullopt, std::nullopt }, // exactly the minimum: not long
        { 7 * 60 + 1, 300s, std::nullopt, 300 }, { 7 * 60 + 20, 6min + 30s, 100, std::nullopt }, // 50 s left: cleared
        { 20 * 60, 8s, std::nullopt, std::nullopt }, // not above 10 s
    };
    int n = 0;
    for (const Case& c : cases) {
        // The counter gives each case its own song, so progress stored by one case cannot reach
        // the next.
        const QString id = storeSong(u"long"_s + QString::number(n++), c.duration, c.before);
        Session session(dir.path(), db);
        session.start();
        session.globals->queueController().setQueue(PlayQueue({ entryOf(id) }, 0, { 0 }, u"l"_s, PlayMode::all));
        session.player->at(c.at);
        // Called directly, so the result does not depend on when a save would happen by itself.
        runTask(session.persistence->storeLongAudioProgress());
        const std::optional<LocalSongInfo> local = runTask(session.library.findLocalSongInfo(id));
        ASSERT_TRUE(local);
        EXPECT_EQ(local->lastPlayProgress, c.after) << c.duration;
    }
}

TEST_F(QueuePersistenceFixture, ALongSongResumesWhereItWasLeft)
{
    const QString id = storeSong(u"book"_s, 30 * 60, 600);
    Session session(dir.path(), db);
    session.start();
    session.globals->queueController().setQueue(PlayQueue({ entryOf(id) }, 0, { 0 }, u"l"_s, PlayMode::all));
    // Loading the details makes the stored progress pending. That may finish later than the task,
    // so the test polls for it, for 20 s at most.
    runTask(session.globals->queueController().loadCurrentSongDetails());
    ASSERT_TRUE(waitUntil([&] { return session.persistence->longAudioProgress()->pendingProgress() == 600; }, 20s));

    // The seek is awaited only after the player has reported a position at the start and its
    // duration.
    session.player->at(0ms);
    session.player->reportDuration(30min);
    ASSERT_TRUE(waitUntil([&] { return !session.player->seeks.isEmpty(); }, 20s));
    EXPECT_EQ(session.player->seeks, QList<std::chrono::milliseconds> { 600s });
    // The pending value is used up by the seek, so it cannot pull the listener back again later.
    EXPECT_FALSE(session.persistence->longAudioProgress()->pendingProgress());
}

TEST_F(QueuePersistenceFixture, EveryThirtySecondMarkGivesOneSave)
{
    Session session(dir.path(), db);
    session.start();
    session.globals->queueController().setQueue(queueOf(2, 0));
    // Six reports from 29.8 s to 31 s pass the 30 s mark closely together, with the events drained
    // after each, and must still lead to one save.
    for (const auto at : { 29800ms, 30000ms, 30200ms, 30400ms, 30800ms, 31000ms }) {
        session.player->reportPosition(PositionInfo { at, 0ms, 100s });
        drainEvents();
    }
    // Nothing has been written yet: the save follows after a delay.
    EXPECT_EQ(session.saves, 0);
    ASSERT_TRUE(waitUntil([&] { return session.saves > 0; }, 20s));
    // Waits on after the first save, so that a second one would have time to appear.
    QTest::qWait(1300);
    EXPECT_EQ(session.saves, 1);
    // The last reported position and not the 30000 of the mark: it is taken when the save runs.
    EXPECT_EQ(session.settings.lastPlaylist->position, 31000);
}

} // namespace
