// The speed and sleep-timer sheets' models: labels, the slider's floor, the
// presets, the grid's columns, and the sleep timer they start, on a clock the
// test moves.

#include "nowplaying/PlaybackPanels.h"
#include "core/EventBus.h"
#include "core/Events.h"
#include "playback/PlaybackTestSupport.h"
#include "playback/SleepTimer.h"

#include "support/FakeNowPlayingWindow.h"
#include "support/FakePlaybackRate.h"
#include "support/FakeUserPrompts.h"
#include "support/TestSettings.h"
#include "support/TestTask.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using playbacktest::drainEvents;

TEST(PlaybackPanelTexts, DurationLabelsAndSpeedTexts)
{
    struct Label
    {
        int minutes;
        QString english;
        QString chinese;
    };
    for (const Label& c : { Label { 15, u"15 min"_s, u"15 分钟"_s }, Label { 30, u"30 min"_s, u"30 分钟"_s },
             Label { 59, u"59 min"_s, u"59 分钟"_s }, Label { 60, u"1 hr"_s, u"1 小时"_s },
             Label { 120, u"2 hr"_s, u"2 小时"_s }, Label { 480, u"8 hr"_s, u"8 小时"_s } }) {
        EXPECT_EQ(sleepDurationLabel(c.minutes, false), c.english);
        EXPECT_EQ(sleepDurationLabel(c.minutes, true), c.chinese);
    }
    QStringList shown;
    for (int minutes : SleepTimerPanelModel::durationMinutes())
        shown.append(sleepDurationLabel(minutes, false));
    EXPECT_EQ(shown.join(u','), u"15 min,30 min,1 hr,2 hr,3 hr,4 hr,5 hr,6 hr,8 hr"_s);

    for (const auto& [speed, text] :
        { std::pair { 1.0, u"1.0"_s }, std::pair { 0.8, u"0.8"_s }, std::pair { 1.5, u"1.5"_s },
            std::pair { 2.0, u"2.0"_s }, std::pair { 0.1, u"0.1"_s }, std::pair { 1.25, u"1.25"_s } })
        EXPECT_EQ(speedText(speed), text) << speed;

    for (const auto& [width, columns] : { std::pair { 400.0, 3 }, std::pair { 259.0, 1 }, std::pair { 260.0, 2 },
             std::pair { 100.0, 1 }, std::pair { 0.0, 1 }, std::pair { 1000.0, 7 } })
        EXPECT_EQ(SleepTimerPanelModel::columnsFor(width), columns) << width;
}

TEST(PlaybackSpeed, TheSliderSetsTheRateWhenLetGoAndNeverBelowOneTenth)
{
    FakePlaybackRate player;
    player.rate = 1.5;
    QList<double>& applied = player.applied;
    PlaybackPanelSources sources { .rate = player };
    PlaybackSpeedModel speed;
    speed.bind(sources);
    EXPECT_EQ(speed.speed(), 1.5);
    EXPECT_TRUE(speed.isCurrentPreset(1.5));

    // Dragging moves the text only; letting go at 0 gives 0.1.
    for (double at : { 1.2, 0.7, 0.30000000000000004, 0.0 })
        speed.drag(at);
    EXPECT_EQ(speed.speedLabel(), u"0.0"_s);
    EXPECT_TRUE(applied.isEmpty());
    speed.dragEnded();
    EXPECT_EQ(speed.speedLabel(), u"0.1"_s);
    EXPECT_EQ(applied, QList<double> { 0.1 });

    // A drag lands on the slider's steps, not on the sum of its steps.
    speed.drag(0.1 + 0.1 + 0.1);
    speed.dragEnded();
    EXPECT_EQ(applied.last(), 0.3);

    // Presets go out in the order they are tapped; the tapped one is filled.
    speed.choosePreset(2.0);
    speed.choosePreset(0.8);
    EXPECT_EQ(applied.mid(2), (QList<double> { 2.0, 0.8 }));
    EXPECT_TRUE(speed.isCurrentPreset(0.8));
    EXPECT_FALSE(speed.isCurrentPreset(2.0));

    // No player (or one without a speed control): 1.0, and changes go nowhere.
    PlaybackSpeedModel idle;
    idle.bind({});
    EXPECT_EQ(idle.speedLabel(), u"1.0"_s);
    idle.choosePreset(1.2);
    EXPECT_EQ(idle.speedLabel(), u"1.2"_s);
}

namespace {

class SleepPanel : public testing::Test
{
protected:
    SleepPanel()
        : timer(&bus, player, SleepTimerContext { &prefs.settings, [this] { return clock; } })
    {
        sources.sleepTimer = &timer;
        sources.settings = &prefs.settings;
    }

    // A player that is there, plays while the test says so, and counts its stops.
    struct CountingStops final : SleepTimerPlayer
    {
        SleepPanel& test;
        explicit CountingStops(SleepPanel& test)
            : test(test)
        {
        }
        bool hasCurrentPlayer() const override { return true; }
        bool currentPlayerPlays() const override { return test.playing; }
        QCoro::Task<void> stopForSleepTimer() override
        {
            ++test.pauses;
            co_return;
        }
    };

    EventBus bus;
    QDateTime clock = QDateTime(QDate(2026, 3, 1), QTime(22, 0));
    TestSettings prefs;
    CountingStops player { *this };
    SleepTimer timer;
    FakeUserPrompts prompts;
    FakeNowPlayingWindow window;
    PlaybackPanelSources sources { .prompts = prompts, .window = window };
    bool& stopWhenSongFinished = prefs.settings.playerSettings.stopWhenSongFinished;
    bool playing = true;
    bool& tvMode = window.tv;
    int& hides = window.closes;
    int pauses = 0;
    QStringList& toasts = prompts.toasts;
};

} // namespace

TEST_F(SleepPanel, ADurationStartsANewTimerSaysSoWhenAskedAndCloses)
{
    SleepTimerPanelModel panel;
    panel.bind(sources);
    panel.setAnnounce(true);
    panel.start(120);
    ASSERT_TRUE(timer.isRunning());
    EXPECT_EQ(*timer.endTime(), clock.addSecs(2 * 3600));
    EXPECT_EQ(timer.sleepTimerRemainingText(false), u"Remaining 120 minutes"_s);
    EXPECT_EQ(toasts, QStringList { u"Will stop playing after 2 hr"_s });
    EXPECT_EQ(hides, 1);

    // Opened from the settings: no toast. Each choice starts afresh.
    clock = clock.addSecs(600);
    SleepTimerPanelModel quiet;
    quiet.bind(sources);
    quiet.start(15);
    EXPECT_EQ(toasts.size(), 1);
    EXPECT_EQ(hides, 2);
    EXPECT_EQ(*timer.endTime(), clock.addSecs(15 * 60));

    // When the time has come it pauses at once.
    clock = clock.addSecs(15 * 60 + 1);
    timer.tick();
    drainEvents();
    EXPECT_FALSE(timer.isRunning());
    EXPECT_EQ(pauses, 1);
}

TEST_F(SleepPanel, TheStopAfterTheSongSwitchIsSavedAndReadWhenTheTimeRunsOut)
{
    SleepTimerPanelModel panel;
    panel.bind(sources);
    QSignalSpy changed(&panel, &SleepTimerPanelModel::stopWhenSongFinishedChanged);
    EXPECT_FALSE(panel.stopWhenSongFinished());
    panel.toggleStopWhenSongFinished();
    EXPECT_TRUE(panel.stopWhenSongFinished());
    ASSERT_TRUE(prefs.stored<PlayerSettings>());
    EXPECT_TRUE(prefs.stored<PlayerSettings>()->stopWhenSongFinished) << "the switch is saved";
    EXPECT_EQ(changed.count(), 1);

    panel.start(30);
    clock = clock.addSecs(30 * 60 + 1);
    timer.tick();
    drainEvents();
    // A song plays: it may end first.
    EXPECT_TRUE(timer.stopAfterCurrentSong());
    EXPECT_EQ(pauses, 0);

    // Starting again clears the mark; with nothing playing it pauses at once.
    panel.start(15);
    EXPECT_FALSE(timer.stopAfterCurrentSong());
    playing = false;
    clock = clock.addSecs(15 * 60 + 1);
    timer.tick();
    drainEvents();
    EXPECT_EQ(pauses, 1);
    EXPECT_FALSE(panel.tvMode());
    tvMode = true;
    EXPECT_TRUE(panel.tvMode());
}
