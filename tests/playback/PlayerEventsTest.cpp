#include "playback/PlayerGlobals.h"

#include "PlaybackTestSupport.h"
#include "core/EventBus.h"
#include "core/Events.h"
#include "playback/Player.h"
#include "playback/Throttle.h"

#include "support/TestTask.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace playbacktest;
using namespace std::chrono_literals;
using testing::ElementsAre;

namespace {

// A player whose events the test publishes and whose calls it counts.
class FakePlayer : public Player
{
public:
    FakePlayer(QueueController& controller, EventBus& bus, PlayerType type, QString deviceId)
        : Player(controller, bus)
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
    double effectiveVolume() const override { return 0.25; }

    void emitEvent(PlayerEvent event) { publish(std::move(event)); }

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
        PlayerGlobalsContext context;
        context.requestQueueSave = [this] { ++saveRequests; };
        context.lyricTracker = &tracker;
        globals = std::make_unique<PlayerGlobals>(bus, std::move(context));
    }

    void addPlayers()
    {
        auto localPlayer = std::make_unique<FakePlayer>(globals->queueController(), bus, PlayerType::local, u"local"_s);
        auto dlnaPlayer = std::make_unique<FakePlayer>(globals->queueController(), bus, PlayerType::dlna, u"tv"_s);
        local = localPlayer.get();
        dlna = dlnaPlayer.get();
        globals->addPlayer(PlayerType::local, std::move(localPlayer));
        globals->addPlayer(PlayerType::dlna, std::move(dlnaPlayer));
        globals->setPlayersReady(true);
    }

    EventBus bus;
    RecordingTracker tracker;
    int saveRequests = 0;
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
    globals->setPlayersReady(false);
    EXPECT_EQ(globals->currentPlayer(), nullptr);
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

TEST_F(PlayerEvents, OnlyTheCurrentKindReachesTheStreamExceptCompletionAndDevices)
{
    addPlayers();
    QStringList seen;
    Subscription all = globals->playerEvents().subscribe([&](const PlayerEvent& e) {
        seen.append(QString::number(int(e.type)) + u':' + (e.playing || e.trackCompleted ? u"1"_s : u"0"_s));
    });
    QList<bool> playing;
    Subscription playingSub = playingStream(*globals, [&](const bool& on) { playing.append(on); });
    QList<std::chrono::milliseconds> durations;
    Subscription durationSub
        = durationStream(*globals, [&](const std::chrono::milliseconds& d) { durations.append(d); });
    QList<std::chrono::milliseconds> positions;
    Subscription positionSub = positionStream(*globals, [&](const PositionInfo& p) { positions.append(p.position); });
    QList<bool> completed;
    Subscription completedSub = trackCompletedStream(*globals, [&](const bool& c) { completed.append(c); });
    QList<QList<PlayableDevice>> devices;
    Subscription devicesSub
        = playableDevicesStream(*globals, [&](const QList<PlayableDevice>& d) { devices.append(d); });

    for (FakePlayer* player : { dlna, local }) {
        player->emitEvent(PlayerEvent::ofPlaying(true));
        player->emitEvent(PlayerEvent::ofDuration(90s));
        player->emitEvent(PlayerEvent::ofPosition({ 5s, 0ms, 90s }));
        player->emitEvent(PlayerEvent::ofTrackCompleted(true));
        player->emitEvent(PlayerEvent::ofPlayableDevices({}));
    }
    drainEvents();

    EXPECT_THAT(playing, ElementsAre(true));
    EXPECT_THAT(durations, ElementsAre(90s));
    EXPECT_THAT(positions, ElementsAre(5s));
    EXPECT_THAT(tracker.positions, ElementsAre(5s));
    EXPECT_EQ(saveRequests, 1);
    EXPECT_THAT(completed, ElementsAre(true, true));
    ASSERT_EQ(devices.size(), 2);
    // A device event carries every player's devices, the local one first.
    EXPECT_EQ(devices.at(0).size(), 2);
    EXPECT_EQ(devices.at(0).first().id, u"local"_s);
    EXPECT_EQ(seen.size(), 7);
}

TEST_F(PlayerEvents, DeliveryIsLaterAndInOrder)
{
    QueueController& controller = globals->queueController();
    QList<QStringList> lists;
    Subscription changed = queueChangedStream(controller, [&](const QList<AudioInfo>& l) { lists.append(idsOf(l)); });
    QList<PlayerEventType> kinds;
    Subscription everything = queueEvents(controller, [&](const PlayerEvent& e) { kinds.append(e.type); });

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

TEST_F(PlayerEvents, CurrentEntryIsRepublishedAndStopsForTheSleepTimer)
{
    addPlayers();
    QStringList entries;
    Subscription songs = audioInfoStream(
        *globals, [&](const std::optional<AudioInfo>& e) { entries.append(e ? e->id : u"<none>"_s); });
    int sleepChanges = 0;
    Subscription sleep = bus.on<SleepTimerChangedEvent>([&](const SleepTimerChangedEvent&) { ++sleepChanges; });

    QueueController& controller = globals->queueController();
    controller.events().publish(PlayerEvent::ofAudioInfo(std::nullopt));
    globals->sleepTimer().setStopAfterCurrentSong(true);
    drainEvents();
    EXPECT_EQ(local->pauses, 0) << "no entry: nothing to stop after";

    controller.events().publish(PlayerEvent::ofAudioInfo(entry(u"next"_s)));
    drainEvents();
    EXPECT_THAT(entries, ElementsAre(u"<none>"_s, u"next"_s));
    EXPECT_EQ(local->pauses, 1);
    EXPECT_FALSE(globals->sleepTimer().stopAfterCurrentSong());
    EXPECT_EQ(sleepChanges, 1);
    EXPECT_EQ(dlna->pauses, 0);
}

TEST_F(PlayerEvents, EveryPlayerAppliesItsVolumeOnAVolumeChange)
{
    addPlayers();
    bus.fire(VolumeChangedEvent {});
    drainEvents();
    EXPECT_THAT(local->volumes, ElementsAre(0.25));
    EXPECT_THAT(dlna->volumes, ElementsAre(0.25));
}

TEST(PlayRequestThrottle, RunsAtOnceThenIgnoresUntilTheDurationPassed)
{
    std::chrono::milliseconds now = 1000ms;
    Throttle throttle(500ms, [&] { return now; });
    int runs = 0;
    const auto action = [&] { ++runs; };
    EXPECT_TRUE(throttle(action));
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
    EXPECT_EQ(&globals.playRequestThrottle(), &globals.playRequestThrottle());
    EXPECT_EQ(globals.currentPlayerType(), PlayerType::local);
}

} // namespace
