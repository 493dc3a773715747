#include "playback/MprisService.h"

#include "MprisSignalRecorder.h"
#include "PeerSupport.h"
#include "PlaybackTestSupport.h"
#include "app/AppServices.h"
#include "app/AppWiring.h"
#include "app/Stages.h"
#include "core/EventBus.h"
#include "core/Events.h"
#include "core/Log.h"
#include "core/ViewModelTask.h"
#include "library/LibrarySchema.h"
#include "library/db/LibraryDatabase.h"
#include "platform/MemoryCredentialStore.h"
#include "playback/AudioCacheStore.h"
#include "playback/LocalPlayer.h"
#include "playback/MediaSessionHandler.h"
#include "playback/Playback.h"
#include "playback/PlaybackLibrary.h"
#include "playback/Player.h"
#include "playback/PlayerGlobals.h"
#include "playback/QueuePersistence.h"
#include "preferences/AppSettings.h"
#include "support/FakeConnectivity.h"
#include "support/FakeMediaControlActions.h"
#include "support/TestLog.h"
#include "support/TestSettings.h"
#include "support/TestTask.h"

#include <QDBusConnection>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <clocale>
#include <mpv/client.h>

using namespace playbacktest;
using namespace std::chrono_literals;

namespace {

// A player on the real audio engine with the null audio output: it plays the
// current entry's file, observes pause and time-pos and publishes them.
class EnginePlayer : public ReportingPlayer
{
public:
    explicit EnginePlayer(EventBus& bus)
        : ReportingPlayer(bus)
    {
        std::setlocale(LC_NUMERIC, "C");
        m_mpv = mpv_create();
        mpv_set_option_string(m_mpv, "ao", "null");
        mpv_set_option_string(m_mpv, "vid", "no");
        mpv_set_option_string(m_mpv, "idle", "yes");
        mpv_set_option_string(m_mpv, "pause", "yes");
        mpv_initialize(m_mpv);
        mpv_observe_property(m_mpv, 0, "pause", MPV_FORMAT_FLAG);
        mpv_observe_property(m_mpv, 0, "time-pos", MPV_FORMAT_DOUBLE);
        mpv_set_wakeup_callback(
            m_mpv,
            [](void* self) {
                auto* player = static_cast<EnginePlayer*>(self);
                QMetaObject::invokeMethod(
                    player, [player] { player->drain(); }, Qt::QueuedConnection);
            },
            this);
    }
    ~EnginePlayer() override
    {
        mpv_set_wakeup_callback(m_mpv, nullptr, nullptr);
        mpv_terminate_destroy(m_mpv);
    }

    QCoro::Task<void> play() override
    {
        setPause(false);
        co_return;
    }
    QCoro::Task<void> pause() override
    {
        setPause(true);
        co_return;
    }
    QCoro::Task<void> togglePlayPause() override
    {
        setPause(isPlaying());
        co_return;
    }
    QCoro::Task<void> seek(std::chrono::milliseconds position) override
    {
        const QByteArray seconds = QByteArray::number(double(position.count()) / 1000.0, 'f', 3);
        const char* command[] = { "seek", seconds.constData(), "absolute", nullptr };
        mpv_command_async(m_mpv, 0, command);
        co_return;
    }
    QCoro::Task<void> setRate(double) override { co_return; }
    QCoro::Task<void> setVolume(double volume) override
    {
        double value = volume * 100.0;
        mpv_set_property_async(m_mpv, 0, "volume", MPV_FORMAT_DOUBLE, &value);
        co_return;
    }
    QCoro::Task<void> fadeOut(bool) override { co_return; }
    QCoro::Task<void> stop() override
    {
        setPause(true);
        co_return;
    }
    QList<PlayableDevice> playableDevices() const override { return {}; }
    double effectiveVolume() const override { return 1.0; }

    double engineVolume() const
    {
        double value = -1;
        mpv_get_property(m_mpv, "volume", MPV_FORMAT_DOUBLE, &value);
        return value;
    }

protected:
    void onEntryChanged() override
    {
        if (!item())
            return;
        const AudioInfo& entry = item()->entry;
        if (entry.cachedFilePath && entry.id != m_loaded) {
            m_loaded = entry.id;
            const QByteArray path = entry.cachedFilePath->toUtf8();
            const char* command[] = { "loadfile", path.constData(), nullptr };
            mpv_command_async(m_mpv, 0, command);
        }
    }

private:
    void setPause(bool paused)
    {
        int flag = paused ? 1 : 0;
        mpv_set_property_async(m_mpv, 0, "pause", MPV_FORMAT_FLAG, &flag);
    }
    void drain()
    {
        while (true) {
            mpv_event* event = mpv_wait_event(m_mpv, 0);
            if (event->event_id == MPV_EVENT_NONE)
                break;
            if (event->event_id != MPV_EVENT_PROPERTY_CHANGE)
                continue;
            auto* property = static_cast<mpv_event_property*>(event->data);
            if (!property->data)
                continue;
            if (qstrcmp(property->name, "pause") == 0)
                reportPlaying(*static_cast<int*>(property->data) == 0);
            else if (qstrcmp(property->name, "time-pos") == 0)
                reportPosition(PositionInfo {
                    std::chrono::milliseconds(qint64(*static_cast<double*>(property->data) * 1000)), 0ms, 0ms });
        }
    }

    mpv_handle* m_mpv = nullptr;
    QString m_loaded;
};

// Runs playerctl without blocking the event loop that answers its calls.
QString playerctl(const QStringList& arguments)
{
    QProcess process;
    process.start(u"playerctl"_s, arguments);
    waitUntil([&] { return process.state() == QProcess::NotRunning; }, 15s);
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// One property of the player interface as dbus-send prints it: "1.5", "2500000".
QString mprisProperty(const QString& name)
{
    QProcess process;
    process.start(u"dbus-send"_s,
        { u"--session"_s, u"--print-reply"_s, u"--dest="_s + MprisService::serviceName, MprisService::objectPath,
            u"org.freedesktop.DBus.Properties.Get"_s, u"string:org.mpris.MediaPlayer2.Player"_s, u"string:"_s + name });
    waitUntil([&] { return process.state() == QProcess::NotRunning; }, 15s);
    const QStringList words = QString::fromUtf8(process.readAllStandardOutput()).split(u' ', Qt::SkipEmptyParts);
    return words.isEmpty() ? QString() : words.last().trimmed();
}

void setMprisProperty(const QString& name, const QString& typedValue)
{
    QProcess process;
    process.start(u"dbus-send"_s,
        { u"--session"_s, u"--print-reply"_s, u"--dest="_s + MprisService::serviceName, MprisService::objectPath,
            u"org.freedesktop.DBus.Properties.Set"_s, u"string:org.mpris.MediaPlayer2.Player"_s, u"string:"_s + name,
            u"variant:"_s + typedValue });
    waitUntil([&] { return process.state() == QProcess::NotRunning; }, 15s);
}

// The program's playback over one home on a private session bus: a real
// library file and settings, the real players on the null audio output, the
// media controls with the program's own actions, three stored songs of 8 s
// whose audio lies in the songs cache, restored paused on the first.
class MprisProgram : public testing::Test
{
protected:
    bool startPlayback()
    {
        initLogging(false);
        db = runTask(openLibraryDatabaseAt(dir.filePath(u"tolvane.db"_s), std::nullopt));
        if (!db)
            return false;
        libraryStage.emplace(services, db);
        cache = std::make_unique<AudioCacheStore>(AudioCacheContext {});
        runTask(cache->prepareFolders(AppPaths::underRoots(dir.filePath(u"cache"_s), dir.filePath(u"support"_s))));
        SavedPlayQueue saved;
        saved.id = u"list"_s;
        for (const QString& id : { u"a"_s, u"b"_s, u"c"_s }) {
            const QString row = storeSongWithCacheFile(id);
            if (row.isEmpty())
                return false;
            saved.songIds.append(row);
        }
        saved.effectiveIndices = { 0, 1, 2 };
        saved.currentIndex = 0;
        saved.playMode = PlayMode::all;
        settings.lastPlaylist = saved;

        actions = mediaControlActionsFor(services);
        PlaybackParts parts { .connectivity = network, .actions = *actions };
        parts.bus = &services.eventBus();
        parts.settings = &settings;
        library = std::make_unique<DatabasePlaybackLibrary>(libraryStage->repository());
        parts.library = library.get();
        parts.cache = cache.get();
        parts.engineOptions = { { u"ao"_s, u"null"_s } };
        playback = std::make_unique<Playback>(std::move(parts));
        runTask(playback->restoreQueueAndPlayers());
        player = playback->localPlayer();
        return player && playback->mediaControls()
            && waitUntil([] { return playerctl({ u"-l"_s }).contains(u"tolvane"_s); }, 5s);
    }

    QString storeSongWithCacheFile(const QString& itemId)
    {
        return peertest::storeSongWithCacheFile(*db, *cache, itemId, 8);
    }

    QString status() { return playerctl({ u"-p"_s, u"tolvane"_s, u"status"_s }); }
    void command(const QString& name) { playerctl({ u"-p"_s, u"tolvane"_s, name }); }
    std::optional<int> currentIndex() { return playback->queueController().queue()->currentIndex; }

    QTemporaryDir dir;
    PreferencesStore store { dir.filePath(u"preferences.ini"_s) };
    MemoryCredentialStore credentials;
    AppSettings settings { store, credentials };
    AppServices services { &settings };
    std::optional<LibraryStage> libraryStage;
    FakeConnectivity network;
    std::shared_ptr<LibraryDatabase> db;
    std::unique_ptr<AudioCacheStore> cache;
    std::unique_ptr<DatabasePlaybackLibrary> library;
    std::unique_ptr<MediaControlActions> actions;
    std::unique_ptr<Playback> playback;
    LocalPlayer* player = nullptr;
};

TEST(MprisTrackId, IsAValidPathForAnyRowId)
{
    const QList<std::pair<QString, QString>> cases { { u"abc123"_s, u"/org/tolvane/track/abc123"_s },
        { u"a-b_c"_s, u"/org/tolvane/track/a_2db_5fc"_s }, { u"/"_s, u"/org/tolvane/track/_2f"_s },
        { u""_s, u"/org/tolvane/track/_"_s }, { u"歌"_s, u"/org/tolvane/track/_e6_ad_8c"_s } };
    for (const auto& [id, path] : cases)
        EXPECT_EQ(mprisTrackId(id).path(), path) << id.toStdString();
}

TEST(MediaSession, ControlsFollowTheQueueAndThePlayer)
{
    EventBus bus;
    FakeConnectivity network;
    PlayerGlobals globals(bus, PlayerGlobalsContext { { .connectivity = network } });
    MediaSessionHandler handler(globals);
    EXPECT_TRUE(handler.notificationControls().isEmpty());
    globals.queueController().setQueue(queueOf(1, 0));
    EXPECT_EQ(handler.notificationControls(), QList<MediaControl> { MediaControl::play });
    EXPECT_EQ(MediaSessionHandler::compactControlIndices(handler.notificationControls()), QList<int> { 0 });
    globals.queueController().setQueue(queueOf(3, 1));
    EXPECT_EQ(handler.notificationControls(),
        (QList<MediaControl> { MediaControl::previous, MediaControl::play, MediaControl::next }));
    EXPECT_EQ(MediaSessionHandler::compactControlIndices(handler.notificationControls()), (QList<int> { 0, 1, 2 }));
}

TEST(MediaSession, ADurationWithoutAMediaItemChangesNothing)
{
    EventBus bus;
    FakeConnectivity network;
    PlayerGlobals globals(bus, PlayerGlobalsContext { { .connectivity = network } });
    MediaSessionHandler handler(globals);
    globals.state().setDuration(5s);
    drainEvents();
    EXPECT_FALSE(handler.mediaItem());
}

TEST(MediaSession, RewindTogglesTheFavouriteOfTheShownSong)
{
    EventBus bus;
    FakeConnectivity network;
    PlayerGlobals globals(bus, PlayerGlobalsContext { { .connectivity = network } });
    FakeMediaControlActions actions;
    MediaSessionHandler handler(globals, actions);
    runTask(handler.rewind());
    EXPECT_FALSE(actions.favourite);
    AudioInfo song = entry(u"s0"_s);
    song.itemId = u"item-7"_s;
    song.starred = true;
    globals.state().setCurrentEntry(song);
    drainEvents();
    runTask(handler.rewind());
    ASSERT_TRUE(actions.favourite);
    EXPECT_FALSE(actions.favourite->first);
    EXPECT_EQ(actions.favourite->second, QStringList { u"item-7"_s });
}

TEST(MprisPeer, PlayerctlDrivesTheRealPlayer)
{
    if (peertest::rerunOnPrivateBus())
        return;
    QTemporaryDir folder;
    ASSERT_FALSE(peertest::makeTone(folder.path(), u"a.mp3"_s, 8).isEmpty());
    ASSERT_FALSE(peertest::makeTone(folder.path(), u"b.mp3"_s, 8).isEmpty());

    EventBus bus;
    FakeConnectivity network;
    PlayerGlobals globals(bus, PlayerGlobalsContext { { .connectivity = network } });
    QueueController& controller = globals.queueController();
    PlayQueue queue = queueOf(2, 0);
    for (int i = 0; i < 2; ++i) {
        AudioInfo& song = queue.songs[i];
        song.cachedFilePath = folder.filePath(i == 0 ? u"a.mp3"_s : u"b.mp3"_s);
        song.duration = 8s;
        song.artist = u"Ann/Bo"_s;
        song.album = u"Album"_s;
        song.coverUri = QUrl::fromLocalFile(folder.filePath(u"cover.jpg"_s));
    }
    controller.setQueue(queue);
    auto made = std::make_unique<EnginePlayer>(bus);
    EnginePlayer* player = made.get();
    globals.addPlayer(PlayerType::local, std::move(made));
    globals.setPlayersReady(true);

    MediaSessionHandler handler(globals);
    // The engine follows the stored volume, as the local player does.
    TestSettings prefs;
    const Subscription volumes = bus.on<VolumeChangedEvent>([&](const VolumeChangedEvent&) {
        startTask(nullptr, player->setVolume(prefs.settings.playerSettings.volume), u"volume: "_s);
    });
    FakeMediaControlActions actions;
    MprisService mpris(handler, MprisContext { .actions = actions, .settings = &prefs.settings, .bus = &bus });
    ASSERT_TRUE(mpris.registerOnSessionBus());
    MprisSignalRecorder recorder;
    QDBusConnection session = QDBusConnection::sessionBus();
    ASSERT_TRUE(session.connect(QString(), MprisService::objectPath, u"org.freedesktop.DBus.Properties"_s,
        u"PropertiesChanged"_s, &recorder, SLOT(propertiesChanged(QString, QVariantMap, QStringList))));
    ASSERT_TRUE(session.connect(QString(), MprisService::objectPath, u"org.mpris.MediaPlayer2.Player"_s, u"Seeked"_s,
        &recorder, SLOT(seeked(qlonglong))));
    runTask(controller.loadCurrentSongDetails());
    drainEvents();

    EXPECT_THAT(playerctl({ u"-l"_s }).toStdString(), testing::HasSubstr("tolvane"));
    const QStringList p { u"-p"_s, u"tolvane"_s };
    EXPECT_EQ(playerctl(p + QStringList { u"status"_s }), u"Paused"_s);
    EXPECT_EQ(playerctl(p + QStringList { u"metadata"_s, u"--format"_s, u"{{artist}} - {{title}}"_s }),
        u"Ann, Bo - Title s0"_s);
    EXPECT_EQ(playerctl(p + QStringList { u"metadata"_s, u"mpris:trackid"_s }), u"'/org/tolvane/track/s0'"_s);
    EXPECT_EQ(playerctl(p + QStringList { u"metadata"_s, u"mpris:length"_s }), u"8000000"_s);
    EXPECT_EQ(playerctl(p + QStringList { u"metadata"_s, u"mpris:artUrl"_s }),
        QUrl::fromLocalFile(folder.filePath(u"cover.jpg"_s)).toString());

    playerctl(p + QStringList { u"play-pause"_s });
    EXPECT_TRUE(waitUntil([&] { return playerctl(p + QStringList { u"status"_s }) == u"Playing"_s; }, 20s));
    EXPECT_TRUE(waitUntil([&] { return playerctl(p + QStringList { u"position"_s }).toDouble() >= 1.0; }, 20s));
    playerctl(p + QStringList { u"position"_s, u"5"_s });
    EXPECT_TRUE(waitUntil([&] { return playerctl(p + QStringList { u"position"_s }).toDouble() >= 5.0; }, 20s));
    EXPECT_TRUE(waitUntil([&] { return recorder.seeks.contains(5000000); }, 20s));
    const auto announced = [&](const QString& key, const QVariant& value) {
        return std::any_of(recorder.changes.begin(), recorder.changes.end(),
            [&](const QVariantMap& change) { return change.value(key) == value; });
    };
    EXPECT_TRUE(waitUntil([&] { return announced(u"PlaybackStatus"_s, u"Playing"_s); }, 20s));

    playerctl(p + QStringList { u"next"_s });
    EXPECT_TRUE(waitUntil([&] { return controller.queue()->currentIndex == 1; }, 20s));
    EXPECT_TRUE(waitUntil(
        [&] {
            return playerctl(p + QStringList { u"metadata"_s, u"title"_s }) == u"Title s1"_s;
        },
        20s));
    playerctl(p + QStringList { u"previous"_s });
    EXPECT_TRUE(waitUntil([&] { return controller.queue()->currentIndex == 0; }, 20s));

    playerctl(p + QStringList { u"volume"_s, u"0.5"_s });
    EXPECT_TRUE(waitUntil([&] { return std::abs(player->engineVolume() - 50.0) < 0.01; }, 20s));
    EXPECT_EQ(playerctl(p + QStringList { u"volume"_s }).toDouble(), 0.5);

    playerctl(p + QStringList { u"loop"_s, u"Track"_s });
    EXPECT_EQ(controller.queue()->playMode, PlayMode::one);
    EXPECT_EQ(playerctl(p + QStringList { u"loop"_s }), u"Track"_s);
    playerctl(p + QStringList { u"shuffle"_s, u"On"_s });
    EXPECT_EQ(controller.queue()->playMode, PlayMode::shuffle);
    EXPECT_EQ(playerctl(p + QStringList { u"shuffle"_s }), u"On"_s);

    playerctl(p + QStringList { u"play-pause"_s });
    EXPECT_TRUE(waitUntil([&] { return playerctl(p + QStringList { u"status"_s }) == u"Paused"_s; }, 20s));
    playerctl(p + QStringList { u"stop"_s });
    EXPECT_EQ(playerctl(p + QStringList { u"status"_s }), u"Stopped"_s);
    EXPECT_TRUE(waitUntil([&] { return announced(u"PlaybackStatus"_s, u"Stopped"_s); }, 20s));
    EXPECT_TRUE(announced(u"LoopStatus"_s, u"Track"_s));
    EXPECT_TRUE(announced(u"Shuffle"_s, true));
}

} // namespace

namespace {

TEST_F(MprisProgram, TheFavouriteAndDesktopLyricsCommandsReachTheProgramsActions)
{
    if (peertest::rerunOnPrivateBus())
        return;
    ASSERT_TRUE(startPlayback());
    MediaSessionHandler& handler = playback->mediaControls()->handler();
    const auto stored
        = [&] { return store.readGroupObject(PlayerSettings::key).object.value(u"enableDesktopLyric"_s).toBool(); };
    for (const bool on : { true, false }) {
        runTask(handler.fastForward());
        EXPECT_EQ(settings.playerSettings.enableDesktopLyric, on);
        EXPECT_EQ(stored(), on);
    }

    // No server is current: the library refuses the change, and says so.
    ASSERT_TRUE(waitUntil([&] { return handler.mediaItem().has_value(); }, 20s));
    const LogMark mark;
    runTask(handler.rewind());
    EXPECT_THAT(mark.since().toStdString(), testing::HasSubstr("通知栏切换收藏状态：false"));
}

TEST_F(MprisProgram, NextWhilePausedSwitchesOnceAndPlays)
{
    if (peertest::rerunOnPrivateBus())
        return;
    ASSERT_TRUE(startPlayback());
    ASSERT_EQ(status(), u"Paused"_s);
    command(u"next"_s);
    ASSERT_TRUE(waitUntil([&] { return currentIndex() == 1; }, 20s));
    EXPECT_TRUE(waitUntil([&] { return status() == u"Playing"_s; }, 20s));
    waitUntil([] { return false; }, 1500ms);
    EXPECT_EQ(currentIndex(), 1);
    EXPECT_EQ(playerctl({ u"-p"_s, u"tolvane"_s, u"metadata"_s, u"title"_s }), u"Song b"_s);
}

TEST_F(MprisProgram, ASeekWhilePausedReadsItsTargetNeverLess)
{
    if (peertest::rerunOnPrivateBus())
        return;
    ASSERT_TRUE(startPlayback());
    command(u"play"_s);
    ASSERT_TRUE(waitUntil([&] { return player->engine().position() >= 1s; }, 20s));
    command(u"pause"_s);
    ASSERT_TRUE(waitUntil([&] { return status() == u"Paused"_s; }, 20s));

    for (const char* target : { "0", "2.5", "0" }) {
        playerctl({ u"-p"_s, u"tolvane"_s, u"position"_s, QString::fromUtf8(target) });
        const QString expected = QString::number(qint64(QByteArray(target).toDouble() * 1e6));
        ASSERT_TRUE(waitUntil([&] { return mprisProperty(u"Position"_s) == expected; }, 20s))
            << "a seek to " << target << " reads " << mprisProperty(u"Position"_s).toStdString();
        // The engine settles on the target after the seek; what it reports on
        // the way must not show.
        QStringList read;
        for (int i = 0; i < 8; ++i) {
            waitUntil([] { return false; }, 100ms);
            read.append(mprisProperty(u"Position"_s));
        }
        EXPECT_EQ(read, QStringList(8, expected)) << "after a seek to " << target;
    }
    EXPECT_EQ(status(), u"Paused"_s);
}

TEST_F(MprisProgram, TheRateFollowsThePlayersSpeedWithinItsRange)
{
    if (peertest::rerunOnPrivateBus())
        return;
    ASSERT_TRUE(startPlayback());
    MprisSignalRecorder recorder;
    ASSERT_TRUE(
        QDBusConnection::sessionBus().connect(QString(), MprisService::objectPath, u"org.freedesktop.DBus.Properties"_s,
            u"PropertiesChanged"_s, &recorder, SLOT(propertiesChanged(QString, QVariantMap, QStringList))));
    EXPECT_EQ(mprisProperty(u"MinimumRate"_s), u"0.1"_s);
    EXPECT_EQ(mprisProperty(u"MaximumRate"_s), u"2"_s);
    EXPECT_EQ(mprisProperty(u"Rate"_s), u"1"_s);
    command(u"play"_s);
    ASSERT_TRUE(waitUntil([&] { return status() == u"Playing"_s; }, 20s));

    struct RateCase
    {
        const char* asked;
        double taken;
    };
    // Beyond the range the nearest rate is taken; a negative one is no rate.
    const RateCase cases[] = { { "1.5", 1.5 }, { "3.0", 2.0 }, { "0.05", 0.1 }, { "-1.0", 0.1 }, { "1.0", 1.0 } };
    for (const RateCase& c : cases) {
        setMprisProperty(u"Rate"_s, u"double:"_s + QString::fromUtf8(c.asked));
        EXPECT_TRUE(waitUntil([&] { return player->engine().speed() == c.taken; }, 20s)) << c.asked;
        EXPECT_EQ(mprisProperty(u"Rate"_s).toDouble(), c.taken) << c.asked;
        EXPECT_EQ(playback->mediaControls()->handler().playbackState().speed, c.taken) << c.asked;
    }
    const auto announcedRates = [&] {
        QList<double> rates;
        for (const QVariantMap& change : recorder.changes) {
            if (change.contains(u"Rate"_s))
                rates.append(change.value(u"Rate"_s).toDouble());
        }
        return rates;
    };
    // Each taken rate once, in order; the ignored one announces nothing. On a
    // loaded machine the start of playback may still announce the rate it
    // began with (1) after the recorder is connected.
    const auto announcedAsTaken = [&] {
        QList<double> rates = announcedRates();
        while (rates.size() > 4 && rates.first() == 1.0)
            rates.removeFirst();
        return rates == QList<double> { 1.5, 2.0, 0.1, 1.0 };
    };
    const auto shown = [&] {
        QStringList texts;
        for (const double rate : announcedRates())
            texts.append(QString::number(rate));
        return texts.join(u", "_s).toStdString();
    };
    EXPECT_TRUE(waitUntil(announcedAsTaken, 20s)) << shown();

    // A rate of 0 pauses.
    setMprisProperty(u"Rate"_s, u"double:0"_s);
    EXPECT_TRUE(waitUntil([&] { return status() == u"Paused"_s; }, 20s));
    EXPECT_EQ(player->engine().speed(), 1.0);
}

} // namespace
