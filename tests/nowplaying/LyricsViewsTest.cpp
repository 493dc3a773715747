/*
 * Checks the lyric views from their text helpers up to a view model bound to a shared LyricsViews.
 * The fixture feeds positions and entries into PlayerGlobals, and the tests read the resulting
 * line, offset and texts from the views. Line presses end in a player that records its seeks, and
 * saved offsets are read back from the library file.
 */
#include "nowplaying/LyricsViews.h"
#include "core/EventBus.h"
#include "playback/CurrentLyricLine.h"
#include "playback/PlaybackTestSupport.h"
#include "playback/PlayerGlobals.h"
#include "support/FakeUserPrompts.h"
#include "support/LibraryFileTest.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace playbacktest;
using namespace std::chrono_literals;

namespace {

TEST(LyricsViewTexts, OffsetPercentIconAndCasting)
{
    // Trailing zeros are dropped but one decimal stays: 1000 ms gives 1.0s and 12250 ms gives
    // 12.25s.
    const std::pair<int, QString> offsets[] = { { 0, u"0.0s"_s }, { 500, u"0.5s"_s }, { -500, u"-0.5s"_s },
        { 1000, u"1.0s"_s }, { -1500, u"-1.5s"_s }, { 12250, u"12.25s"_s } };
    for (const auto& [ms, text] : offsets)
        EXPECT_EQ(lyricOffsetText(ms), text) << ms;

    struct Bar
    {
        double level;
        double hover;
        QString percent;
        int icon;
    };
    // The bar is 144 units long, so 72 is 50%. A hover above zero replaces the level in the
    // percent but not in the icon, hence 100% with the icon of 72. The icon is 0 at silence, 1
    // below half and 2 from half on.
    const Bar bars[] = { { 72, 0, u"50%"_s, 2 }, { 0.49 * 144, 0, u"49%"_s, 1 }, { 0, 0, u"0%"_s, 0 },
        { 72, 144, u"100%"_s, 2 }, { 1, 0, u"1%"_s, 1 }, { 144, 0, u"100%"_s, 2 } };
    for (const Bar& bar : bars) {
        EXPECT_EQ(volumeBarPercent(bar.level, bar.hover), bar.percent) << bar.level << " " << bar.hover;
        EXPECT_EQ(volumeBarIconLevel(bar.level), bar.icon) << bar.level;
    }

    const PlayableDevice local { PlayerType::local, ConnectingState::connected, u"l"_s, u"Local"_s };
    const PlayableDevice connecting { PlayerType::dlna, ConnectingState::disconnected, u"d"_s, u"TV"_s };
    PlayableDevice connected = connecting;
    connected.state = ConnectingState::connected;
    // Casting needs a device that is both remote and connected; neither condition is enough alone.
    EXPECT_FALSE(isCasting({ local }));
    EXPECT_FALSE(isCasting({ local, connecting }));
    EXPECT_TRUE(isCasting({ local, connected }));
}

class SeekingPlayer : public IdlePlayer
{
public:
    using IdlePlayer::IdlePlayer;
    // Records the target and finishes at once; co_return is what makes this body a coroutine.
    QCoro::Task<void> seek(std::chrono::milliseconds position) override
    {
        seeks.append(position);
        co_return;
    }
    QList<std::chrono::milliseconds> seeks;
};

// The views over a real library file, where the lyric offset is saved.
class LyricsViewState : public LibraryFileTest
{
protected:
    LyricsViewState()
        : globals(bus)
        , tracker(LyricTrackerContext {})
    {
        auto local = std::make_unique<SeekingPlayer>(bus);
        // Taken before the move, since globals owns the player afterwards; the raw pointer stays
        // for reading the seeks.
        player = local.get();
        globals.addPlayer(PlayerType::local, std::move(local));
        globals.setPlayersReady(true);
        PlayQueue queue = queueOf(2, 0);
        queue.songs[0].lyric = lyric;
        queue.songs[0].parsedLyrics = std::pair<QString, QString> { lyric, QString() };
        globals.queueController().setQueue(queue);
        globals.state().setCurrentEntry(queue.songs[0]);
        LyricsViews::Sources sources { .prompts = prompts,
            .lyricServices = LyricServices { .library = services.currentLibrary() } };
        sources.players = &globals;
        sources.tracker = &tracker;
        // Built last, once the player, queue and current entry are in place.
        views = std::make_unique<LyricsViews>(sources);
    }

    void SetUp() override
    {
        LibraryFileTest::SetUp();
        // The offset goes to the local row of the song.
        LocalSongInfo stored;
        stored.id = u"s0"_s;
        runTask(repository->saveLocalSongInfo(stored));
    }

    // A missing row and a row without an offset both give nullopt, so a test can poll this until
    // the value arrives.
    std::optional<int> savedOffset()
    {
        const std::optional<LocalSongInfo> row = runTask(repository->findLocalSongInfo(u"s0"_s));
        return row ? row->lyricOffset : std::nullopt;
    }

    void at(qint64 ms) { globals.state().setPosition(PositionInfo { std::chrono::milliseconds(ms) }); }

    const QString lyric = u"[00:05.000]one\n[00:10.000]two\n[00:15.000]three"_s;
    EventBus bus;
    PlayerGlobals globals;
    CurrentLyricLineTracker tracker;
    SeekingPlayer* player = nullptr;
    FakeUserPrompts prompts;
    // Declared after the objects its sources refer to, so it is destroyed before them.
    std::unique_ptr<LyricsViews> views;
};

TEST_F(LyricsViewState, TheViewMovesOnALineChangeOnlyAndTheOffsetShiftsIt)
{
    LyricsViewModel view;
    view.setLyrics(views.get());
    QSignalSpy moves(&view, &LyricsViewModel::currentIndexChanged);
    for (qint64 ms = 0; ms < 9000; ms += 100)
        at(ms);
    // The first line is current even before its own tag at 5 s, so index 0 holds from position 0
    // on.
    EXPECT_EQ(view.currentIndex(), 0);
    EXPECT_EQ(moves.count(), 0) << "ninety positions inside the first line moved the view";
    at(10000);
    EXPECT_EQ(view.currentIndex(), 1);
    EXPECT_EQ(moves.count(), 1);
    // The lines were read once for all those positions.
    EXPECT_EQ(views->modelBuilds(), 1);

    // Two presses later: the line tagged 10 s is current from 9.5 s on.
    at(9400);
    EXPECT_EQ(view.currentIndex(), 0);
    // One press adds 500 ms. A line is current once position plus offset reaches its tag: 9400 +
    // 500 falls short of 10000, 9500 + 500 meets it.
    view.later();
    EXPECT_EQ(view.offsetText(), u"0.5s"_s);
    at(9500);
    EXPECT_EQ(view.currentIndex(), 1);
    // The queue entry takes the offset at once, before any save().
    EXPECT_EQ(globals.queueController().queue()->songs[0].lyricOffset, 500);
    // The target is 10000 - 500 = 9500 ms; the text cuts it to whole seconds while the seek keeps
    // the milliseconds.
    EXPECT_EQ(view.targetText(1), u"00:09"_s);
    view.playLine(1);
    ASSERT_EQ(player->seeks.size(), 1);
    EXPECT_EQ(player->seeks.first(), 9500ms);

    // Below zero the display stays at 0.
    view.reset();
    view.earlier();
    view.earlier();
    view.earlier();
    EXPECT_EQ(view.offsetText(), u"-1.5s"_s);
    at(1000);
    // 1000 - 1500 would be -500.
    EXPECT_EQ(view.displayPositionMs(), 0);

    view.setAdjustMode(true);
    view.save();
    EXPECT_FALSE(view.adjustMode());
    // The write finishes some time after save() returns, so the row is polled.
    ASSERT_TRUE(waitUntil([&] { return savedOffset() == -1500; }));

    view.setAdjustMode(true);
    view.reset();
    view.later();
    view.later();
    view.copyShifted();
    EXPECT_FALSE(view.adjustMode());
    // Two presses after the reset make 1000 ms, which is taken off each tag: 5 s becomes 4 s.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), u"[00:04.000]one\n[00:09.000]two\n[00:14.000]three"_s);
    EXPECT_EQ(prompts.toasts, QStringList { u"Copy Success"_s });
}

TEST_F(LyricsViewState, ASongWithoutLyricsShowsTheEmptyStateAndPlainTextStaysText)
{
    AudioInfo none = entry(u"s1"_s);
    globals.state().setCurrentEntry(none);
    EXPECT_FALSE(views->hasTimedLines());
    EXPECT_TRUE(views->lyricBlank());
    EXPECT_EQ(views->lines()->rowCount(), 0);

    AudioInfo plain = entry(u"s2"_s);
    plain.parsedLyrics = std::pair<QString, QString> { u"words without time"_s, QString() };
    globals.state().setCurrentEntry(plain);
    // Untimed words are neither timed lines nor blank, so these two flags together tell three
    // states apart.
    EXPECT_FALSE(views->hasTimedLines());
    EXPECT_FALSE(views->lyricBlank());
    EXPECT_TRUE(views->lyricText().contains(u"words without time"_s));
}

} // namespace
