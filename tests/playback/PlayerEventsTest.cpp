/*
 * Checks how reports from players become changes in one shared playback state, and what those
 * changes set off: save requests, lyric tracking, the sleep timer and volume calls. The fixture
 * builds a PlayerGlobals over fakes, and addPlayers must run before a test touches local or dlna,
 * which are null until then. Reports from a player are checked right after the reporting call,
 * while events on the queue stream and the bus are checked after drainEvents has let the deferred
 * work run. The throttle tests at the end stand apart from the fixture and one of them drives its
 * own clock.
 */
#include "playback/PlayerGlobals.h"

#include "PlaybackTestSupport.h"
#include "core/EventBus.h"
#include "core/Events.h"
#include "playback/Player.h"
#include "playback/Throttle.h"

#include "support/FakeConnectivity.h"
#include "support/FakeQueueStore.h"
#include "support/TestTask.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace playbacktest;
using namespace std::chrono_literals;
using testing::ElementsAre;

namespace {

// A player whose events the test publishes and whose calls it counts.
class FakePlayer : public ReportingPlayer
{
public:
    // One string fills the last two fields of the device, so a test can tell the players apart by
    // the id alone.
    FakePlayer(EventBus& bus, PlayerType type, QString deviceId)
        : ReportingPlayer(bus)
        , m_device { type, ConnectingState::disconnected, deviceId, deviceId }
    {
    }

    QCoro::Task<void> play() override { co_return; }
    QCoro::Task<void> pause() override
    {
        ++pauses;
        co_return;
    }
    QCoro::Task<void> togglePlayPause() override { co_return; }
    QCoro::Task<void> seek(std::chrono::milliseconds) override { co_return; }
    QCoro::Task<void> setRate(double) override { co_return; }
    QCoro::Task<void> setVolume(double volume) override
    {
        volumes.append(volume);
        co_return;
    }
    QCoro::Task<void> fadeOut(bool) override { co_return; }
    QCoro::Task<void> stop() override { co_return; }
    QList<PlayableDevice> playableDevices() const override { return { m_device }; }
    // The volume test expects this exact number back through setVolume. A quarter has an exact
    // binary form, so plain equality works.
    double effectiveVolume() const override { return 0.25; }

    int pauses = 0;
    QList<double> volumes;

private:
    PlayableDevice m_device;
};

class RecordingTracker : public LyricLineTracker
{
public:
    void trackLyricLine(const PositionInfo& position) override { positions.append(position.position); }
    QList<std::chrono::milliseconds> positions;
};

class PlayerEvents : public testing::Test
{
protected:
    PlayerEvents()
    {
        PlayerGlobalsContext context { { .connectivity = network, .store = store } };
        // The tracker stays owned by the fixture; the context only gets its address.
        context.lyricTracker = &tracker;
        globals = std::make_unique<PlayerGlobals>(bus, std::move(context));
    }

    void addPlayers()
    {
        auto localPlayer = std::make_unique<FakePlayer>(bus, PlayerType::local, u"local"_s);
        auto dlnaPlayer = std::make_unique<FakePlayer>(bus, PlayerType::dlna, u"tv"_s);
        // The raw pointers are taken before the moves below, which leave the unique pointers
        // empty. The globals take over the players, so these two are usable only while the globals
        // keep them.
        local = localPlayer.get();
        dlna = dlnaPlayer.get();
        globals->addPlayer(PlayerType::local, std::move(localPlayer));
        globals->addPlayer(PlayerType::dlna, std::move(dlnaPlayer));
        globals->setPlayersReady(true);
    }

    EventBus bus;
    RecordingTracker tracker;
    FakeConnectivity network;
    FakeQueueStore store;
    // A reference, so each read gives the store's present count. It binds to a member of store and
    // therefore has to be declared after it.
    const int& saveRequests = store.saveRequests;
    // Declared after the bus, the tracker and the fakes, so it is destroyed before the objects it
    // was given.
    std::unique_ptr<PlayerGlobals> globals;
    FakePlayer* local = nullptr;
    FakePlayer* dlna = nullptr;
};

TEST_F(PlayerEvents, NothingBeforeThePlayersAreReady)
{
    EXPECT_EQ(globals->currentPlayer(), nullptr);
    EXPECT_EQ(globals->currentSong(), std::nullopt);
    EXPECT_TRUE(globals->playableDevices().isEmpty());

    addPlayers();
    // addPlayers has just switched readiness on; taking it back shows that registered players
    // alone do not make a current one.
    globals->setPlayersReady(false);
    EXPECT_EQ(globals->currentPlayer(), nullptr);
    // The queue is accepted while the players are not ready. Its current song, place 1 with the id
    // s1, shows up once readiness returns.
    globals->queueController().setQueue(queueOf(2, 1));
    EXPECT_EQ(globals->currentSong(), std::nullopt);

    globals->setPlayersReady(true);
    EXPECT_EQ(globals->currentPlayer(), local);
    EXPECT_EQ(globals->currentPlayer(PlayerType::dlna), dlna);
    EXPECT_EQ(globals->currentSong()->id, u"s1"_s);
    const QList<PlayableDevice> devices = globals->playableDevices();
    ASSERT_EQ(devices.size(), 2);
    EXPECT_EQ(devices.at(0).id, u"local"_s);
    EXPECT_EQ(devices.at(1).id, u"tv"_s);
}

TEST_F(PlayerEvents, OnlyTheCurrentKindReachesTheStateExceptCompletionAndDevices)
{
    addPlayers();
    const PlaybackState& state = globals->state();
    QList<bool> playing;
    QObject::connect(&state, &PlaybackState::playingChanged, [&] { playing.append(state.playing()); });
    QList<std::chrono::milliseconds> durations;
    QObject::connect(&state, &PlaybackState::durationChanged, [&] { durations.append(state.duration()); });
    QList<std::chrono::milliseconds> positions;
    QObject::connect(&state, &PlaybackState::positionChanged, [&] { positions.append(state.positionInfo().position); });
    QList<bool> completed;
    QObject::connect(&state, &PlaybackState::trackCompleted, [&](bool c) { completed.append(c); });
    QList<QList<PlayableDevice>> devices;
    QObject::connect(&state, &PlaybackState::devicesChanged, [&] { devices.append(state.devices()); });

    // The player that is not current reports first, and both send the same values. Completion and
    // device changes then arrive once per player, the other kinds once in total.
    for (FakePlayer* player : { dlna, local }) {
        player->reportPlaying(true);
        player->reportDuration(90s);
        player->reportPosition({ 5s, 0ms, 90s });
        player->reportTrackCompleted(true);
        // The reported list is empty, yet each notification below finds two devices: the state
        // carries what the players list themselves, not the content of this report.
        player->reportDevices({});
    }

    // Written within the report: no turn of the event loop in between.
    EXPECT_THAT(playing, ElementsAre(true));
    EXPECT_THAT(durations, ElementsAre(90s));
    EXPECT_THAT(positions, ElementsAre(5s));
    EXPECT_EQ(state.position(), 5s);
    EXPECT_THAT(tracker.positions, ElementsAre(5s));
    // All ten reports together add up to a single save request.
    EXPECT_EQ(saveRequests, 1);
    EXPECT_THAT(completed, ElementsAre(true, true));
    ASSERT_EQ(devices.size(), 2);
    // A device change carries every player's devices, the local one first.
    EXPECT_EQ(devices.at(0).size(), 2);
    EXPECT_EQ(devices.at(0).first().id, u"local"_s);
}

TEST_F(PlayerEvents, DeliveryIsLaterAndInOrder)
{
    // No players are added here: the event stream of the queue works without them.
    QueueController& controller = globals->queueController();
    QList<QStringList> lists;
    Subscription changed = queueChangedStream(controller, [&](const QList<AudioInfo>& l) { lists.append(idsOf(l)); });
    QList<PlayerEventType> kinds;
    Subscription everything = queueEvents(controller, [&](const PlayerEvent& e) { kinds.append(e.type); });

    // Two events of the queue kind and one of another kind: the list stream passes on the first
    // two, the general stream all three.
    controller.events().publish(PlayerEvent::ofQueue(std::nullopt));
    controller.events().publish(PlayerEvent::ofQueue(QList<AudioInfo> { entry(u"a"_s) }));
    controller.events().publish(PlayerEvent::ofAudioInfo(entry(u"a"_s)));
    EXPECT_TRUE(lists.isEmpty()) << "nothing is delivered inside the publishing call";
    EXPECT_TRUE(kinds.isEmpty());

    drainEvents();
    ASSERT_EQ(lists.size(), 2);
    EXPECT_TRUE(lists.at(0).isEmpty()) << "a queue event without a list arrives as an empty list";
    EXPECT_THAT(lists.at(1), ElementsAre(u"a"_s));
    EXPECT_THAT(kinds, ElementsAre(PlayerEventType::queue, PlayerEventType::queue, PlayerEventType::audioInfo));
}

TEST_F(PlayerEvents, AnAnnouncedEntryStopsForTheSleepTimer)
{
    addPlayers();
    PlaybackState& state = globals->state();
    QStringList entries;
    QObject::connect(&state, &PlaybackState::currentEntryChanged,
        [&] { entries.append(state.currentEntry() ? state.currentEntry()->id : u"<none>"_s); });
    int sleepChanges = 0;
    Subscription sleep = bus.on<SleepTimerChangedEvent>([&](const SleepTimerChangedEvent&) { ++sleepChanges; });

    // Setting no entry still sends the signal, which is why the recorded list begins with the
    // placeholder text.
    state.setCurrentEntry(std::nullopt);
    // Set before the drain, so work that waits for the drain meets an armed timer without an entry
    // and must still not pause.
    globals->sleepTimer().setStopAfterCurrentSong(true);
    drainEvents();
    EXPECT_EQ(local->pauses, 0) << "no entry: nothing to stop after";

    state.setCurrentEntry(entry(u"next"_s));
    drainEvents();
    EXPECT_THAT(entries, ElementsAre(u"<none>"_s, u"next"_s));
    EXPECT_EQ(local->pauses, 1);
    // The flag is used up by the stop. Arming it and using it up give one change event between
    // them.
    EXPECT_FALSE(globals->sleepTimer().stopAfterCurrentSong());
    EXPECT_EQ(sleepChanges, 1);
    // The pause goes to the current player only.
    EXPECT_EQ(dlna->pauses, 0);
}

TEST_F(PlayerEvents, EveryPlayerAppliesItsVolumeOnAVolumeChange)
{
    addPlayers();
    // The current kind makes no difference here: both players get exactly one setVolume call, each
    // with its own effective volume.
    bus.fire(VolumeChangedEvent {});
    drainEvents();
    EXPECT_THAT(local->volumes, ElementsAre(0.25));
    EXPECT_THAT(dlna->volumes, ElementsAre(0.25));
}

TEST(PlayRequestThrottle, RunsAtOnceThenIgnoresUntilTheDurationPassed)
{
    // The throttle reads the time through the lambda, so the test moves the clock by hand and
    // never waits.
    std::chrono::milliseconds now = 1000ms;
    Throttle throttle(500ms, [&] { return now; });
    int runs = 0;
    const auto action = [&] { ++runs; };
    EXPECT_TRUE(throttle(action));
    // At 1499 the last run is 499 ms old, so the call is ignored. At 1500 exactly 500 ms have
    // passed and it runs, which also shows that the ignored call did not restart the interval. The
    // next call at 1500 is ignored again.
    now += 499ms;
    EXPECT_FALSE(throttle(action));
    now += 1ms;
    EXPECT_TRUE(throttle(action));
    EXPECT_FALSE(throttle(action));
    EXPECT_EQ(runs, 2);
}

TEST(PlayRequestThrottle, GlobalsMakeOneOfHalfASecond)
{
    EventBus bus;
    PlayerGlobals globals(bus);
    EXPECT_EQ(globals.playRequestThrottle().duration(), 500ms);
    // The same object must come back each time: a new throttle per call would have no earlier run
    // to measure against and would ignore nothing.
    EXPECT_EQ(&globals.playRequestThrottle(), &globals.playRequestThrottle());
    EXPECT_EQ(globals.currentPlayerType(), PlayerType::local);
}

} // namespace
