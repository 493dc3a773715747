/*
 * Drives the sleep timer second by second on a clock the tests own, and checks when it announces
 * itself, when it pauses the player and what texts it shows. The fixture builds PlayerGlobals with
 * that clock and one fake player, and counts the change events from the bus. A test starts the
 * timer, moves time with advance and then reads the counters, which are up to date only once the
 * events are drained. The last test does without the fixture and has no player at all.
 */
#include "playback/SleepTimer.h"

#include "PlaybackTestSupport.h"
#include "core/EventBus.h"
#include "core/Events.h"
#include "playback/Player.h"
#include "playback/PlayerGlobals.h"
#include "support/TestSettings.h"
#include "support/TestTask.h"

#include <gtest/gtest.h>

using namespace playbacktest;
using namespace std::chrono_literals;

namespace {

// Only pause has an effect: it counts the call and clears playing, so a test sees both that the
// timer stopped the music and how often.
class PausingPlayer : public Player
{
public:
    explicit PausingPlayer(EventBus& bus)
        : Player(bus)
    {
    }
    QCoro::Task<void> play() override { co_return; }
    QCoro::Task<void> pause() override
    {
        ++pauses;
        playing = false;
        co_return;
    }
    QCoro::Task<void> togglePlayPause() override { co_return; }
    QCoro::Task<void> seek(std::chrono::milliseconds) override { co_return; }
    QCoro::Task<void> setRate(double) override { co_return; }
    QCoro::Task<void> setVolume(double) override { co_return; }
    QCoro::Task<void> fadeOut(bool) override { co_return; }
    QCoro::Task<void> stop() override { co_return; }
    QList<PlayableDevice> playableDevices() const override { return {}; }
    double effectiveVolume() const override { return 1.0; }
    bool isPlaying() const override { return playing; }

    int pauses = 0;
    bool playing = true;
};

class SleepTimerFixture : public testing::Test
{
protected:
    SleepTimerFixture()
    {
        PlayerGlobalsContext context { { .settings = &prefs.settings } };
        // The lambda reads the member at each call, so a later change of clock is what the timer
        // sees next.
        context.sleepTimerClock = [this] { return clock; };
        globals = std::make_unique<PlayerGlobals>(bus, std::move(context));
        auto made = std::make_unique<PausingPlayer>(bus);
        // The raw pointer is taken before the move; globals owns the player from then on.
        player = made.get();
        globals->addPlayer(PlayerType::local, std::move(made));
        globals->setPlayersReady(true);
        changes = bus.on<SleepTimerChangedEvent>([this](const SleepTimerChangedEvent&) { ++announced; });
    }
    SleepTimer& timer() { return globals->sleepTimer(); }
    // Moves the clock on and ticks, as the ticker would each second.
    void advance(int seconds)
    {
        for (int i = 0; i < seconds; ++i) {
            // The clock moves before the tick, so the n-th tick sees n seconds gone.
            clock = clock.addSecs(1);
            timer().tick();
        }
        // Events are delivered here, after the whole loop, so announced must not be read before
        // this.
        drainEvents();
    }

    EventBus bus;
    QDateTime clock = QDateTime(QDate(2024, 5, 1), QTime(22, 0));
    TestSettings prefs;
    // An alias into prefs, which therefore has to be declared first.
    bool& stopWhenSongFinished = prefs.settings.playerSettings.stopWhenSongFinished;
    std::unique_ptr<PlayerGlobals> globals;
    PausingPlayer* player = nullptr;
    int announced = 0;
    // Declared last, so it is destroyed first, while the bus and the counter it uses still exist.
    Subscription changes;
};

TEST_F(SleepTimerFixture, AnnouncesEveryTwentySecondsThenEverySecondOfTheLastMinute)
{
    timer().startSleepTimer(15min);
    drainEvents();
    EXPECT_EQ(announced, 1);
    // 840 ticks take the time left from 900 to 60 seconds, one announcement for every 20 of them.
    advance(15 * 60 - 60);
    // Marks at 880, 860, ... 60 seconds left: 42 of them.
    EXPECT_EQ(announced, 1 + 42);
    // From 59 seconds left down to 1, each tick announces.
    advance(59);
    EXPECT_EQ(announced, 1 + 42 + 59);
    EXPECT_EQ(player->pauses, 0);
    // Tick 900 reaches zero and the timer still runs; it ends on tick 901, one second past the
    // end.
    advance(1);
    EXPECT_TRUE(timer().isRunning());
    EXPECT_EQ(player->pauses, 0);
    advance(1);
    EXPECT_FALSE(timer().isRunning());
    EXPECT_EQ(player->pauses, 1);
    EXPECT_FALSE(timer().stopAfterCurrentSong());
}

TEST_F(SleepTimerFixture, WaitsForTheSongToEndWhenAskedAndSomethingPlays)
{
    stopWhenSongFinished = true;
    globals->queueController().setQueue(queueOf(3, 0));
    timer().startSleepTimer(10s);
    // Ten seconds plus the one tick past the end. The countdown is over, but the pause is put off
    // and the flag holds the wait.
    advance(11);
    EXPECT_FALSE(timer().isRunning());
    EXPECT_TRUE(timer().stopAfterCurrentSong());
    EXPECT_EQ(player->pauses, 0);
    // A cancel while waiting keeps the flag.
    timer().cancelSleepTimer();
    EXPECT_TRUE(timer().stopAfterCurrentSong());

    // Moving to another song counts as the end of the current one: the pause put off above happens
    // now, once, and the flag drops.
    runTask(globals->queueController().jumpToQueueIndex(1));
    drainEvents();
    EXPECT_EQ(player->pauses, 1);
    EXPECT_FALSE(timer().stopAfterCurrentSong());
}

TEST_F(SleepTimerFixture, StopsAtOnceWhenNothingPlays)
{
    stopWhenSongFinished = true;
    // With nothing playing there is no song end to wait for, so the setting is passed over and the
    // pause comes at once.
    player->playing = false;
    timer().startSleepTimer(2s);
    advance(3);
    EXPECT_EQ(player->pauses, 1);
    EXPECT_FALSE(timer().stopAfterCurrentSong());
    EXPECT_FALSE(timer().isRunning());
}

TEST_F(SleepTimerFixture, RestartReplacesTheEndAndClearsTheWaitingFlag)
{
    timer().setStopAfterCurrentSong(true);
    timer().startSleepTimer(1h);
    EXPECT_FALSE(timer().stopAfterCurrentSong());
    timer().startSleepTimer(2min);
    // The clock has not moved, so the end is exactly 120 seconds from now; the hour set before
    // leaves no trace.
    EXPECT_EQ(*timer().endTime(), clock.addSecs(120));
}

TEST_F(SleepTimerFixture, RemainingTexts)
{
    // With no timer running the clock form is nullopt, while the text form is an empty string.
    EXPECT_EQ(timer().sleepTimerRemainingClock(), std::nullopt);
    EXPECT_EQ(timer().sleepTimerRemainingText(false), QString());
    timer().startSleepTimer(1h + 5min + 30s);
    // Hours and minutes only: the 30 seconds are dropped, not rounded up.
    EXPECT_EQ(timer().sleepTimerRemainingClock(), u"01:05"_s);
    timer().startSleepTimer(1min + 59s);
    // 119 seconds count as one whole minute; the argument picks the Chinese text.
    EXPECT_EQ(timer().sleepTimerRemainingText(false), u"Remaining 1 minutes"_s);
    EXPECT_EQ(timer().sleepTimerRemainingText(true), u"还剩 1 分钟"_s);
    timer().startSleepTimer(59s);
    EXPECT_EQ(timer().sleepTimerRemainingText(false), u"About to stop"_s);
    EXPECT_EQ(timer().sleepTimerRemainingText(true), u"即将停止"_s);
    EXPECT_EQ(timer().sleepTimerRemainingClock(), u"00:00"_s);
}

TEST(SleepTimerAlone, StopsWithoutAnyPlayer)
{
    EventBus bus;
    PlayerGlobals globals(bus);
    int announced = 0;
    Subscription changes = bus.on<SleepTimerChangedEvent>([&](const SleepTimerChangedEvent&) { ++announced; });
    SleepTimer& timer = globals.sleepTimer();
    timer.setStopAfterCurrentSong(true);
    // The end already lies in the past, so the first tick fires without any wait.
    timer.startSleepTimer(-1s);
    timer.tick();
    drainEvents();
    EXPECT_FALSE(timer.isRunning());
    EXPECT_FALSE(timer.stopAfterCurrentSong());
    // Start, cancel and the stop action.
    EXPECT_EQ(announced, 3);
}

} // namespace
