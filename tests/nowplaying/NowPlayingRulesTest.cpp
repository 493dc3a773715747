/*
 * Checks the plain functions behind the now-playing views, which turn numbers and flags into a
 * text, a position, a tab or a focus move. Most tests list inputs with their expected result in a
 * table, run the function on each row and print the inputs on failure, so that a failing row can
 * be found. No test needs an event loop or shares state with another, so a new rule or edge case
 * usually means one more row.
 */
#include "nowplaying/NowPlayingRules.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using std::chrono::milliseconds;

// Minutes are not turned into hours, so 125 min 5 s is written 125:05. Parts of a second are cut
// off and not rounded (1999 ms gives 00:01), a negative position counts as zero, and an empty
// suffix gives the same closing blank as no suffix.
TEST(ControlBarTime, WritesWholeMinutesAndEndsInABlankOrTheTimerText)
{
    struct Case
    {
        milliseconds position;
        milliseconds duration;
        std::optional<QString> suffix;
        QString text;
    };
    const Case cases[] = {
        { 195s, 260s, std::nullopt, u"03:15 / 04:20 "_s },
        { 75min, 0ms, std::nullopt, u"75:00 / 00:00 "_s },
        { 0ms, 0ms, std::nullopt, u"00:00 / 00:00 "_s },
        { 1999ms, 125min + 5s, std::nullopt, u"00:01 / 125:05 "_s },
        { -5s, 10s, std::nullopt, u"00:00 / 00:10 "_s },
        { 195s, 260s, u"Remaining 12 minutes"_s, u"03:15 / 04:20 (Remaining 12 minutes)"_s },
        { 195s, 260s, u""_s, u"03:15 / 04:20 "_s },
    };
    for (const Case& c : cases)
        EXPECT_EQ(controlBarTimeText(c.position, c.duration, c.suffix), c.text) << c.text.toStdString();
}

TEST(ControlBarButtons, LongAudioRewindAndForwardStayInsideTheSong)
{
    // The limit is in minutes and counts as long itself: exactly 7 min is long and one second less
    // is not. A length of zero is not long.
    EXPECT_TRUE(isLongAudio(7min, 7));
    EXPECT_FALSE(isLongAudio(7min - 1s, 7));
    EXPECT_TRUE(isLongAudio(7min + 999ms, 7));
    EXPECT_FALSE(isLongAudio(0ms, 7));
    // The rewind step is given in seconds: 5 s minus 15 s stops at 0, and 40 s gives 25 s. Forward
    // adds 30 s and stops at the duration, so 190 s of 200 s gives 200 s and not 220 s.
    EXPECT_EQ(rewoundPosition(5s, 15), 0ms);
    EXPECT_EQ(rewoundPosition(40s, 15), 25s);
    EXPECT_EQ(forwardedPosition(190s, 200s), 200s);
    EXPECT_EQ(forwardedPosition(100s, 200s), 130s);
    EXPECT_TRUE(rewindShowsTen(10));
    EXPECT_FALSE(rewindShowsTen(15));
    EXPECT_FALSE(rewindShowsTen(30));
}

// When the rows from the current one on fill the view, the current row goes to the top. Otherwise
// it goes to the bottom: with 5 rows fitting, row 6 makes row 6 - 5 + 1 = 2 the first, an offset
// of 96. At 250 px 6 rows count as fitting, so row 9 gives 9 - 6 + 1 = 4. The inset is added in
// the bottom case only, and a negative result becomes 0.
TEST(QueueSheet, OpensOnTheCurrentRowOrWithTheLastRowAtTheBottom)
{
    struct Case
    {
        double viewport;
        int current;
        int count;
        double inset;
        double offset;
    };
    // Rows of 48 px; 240 px shows 5 rows.
    const Case cases[] = {
        { 240, 9, 10, 0, 48 * 5 },
        { 240, 9, 10, 20, 48 * 5 + 20 },
        { 240, 0, 10, 0, 0 },
        { 240, 3, 10, 0, 48 * 3 },
        // Six rows after it fill the view: it goes to the top.
        { 240, 4, 10, 0, 48 * 4 },
        { 240, 6, 10, 0, 48 * 2 },
        // A part row counts as a row that fits.
        { 250, 9, 10, 0, 48 * 4 },
        // A queue shorter than the view never scrolls above its start.
        { 240, 1, 3, 0, 0 },
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(queueScrollOffset(48, c.viewport, c.current, c.count, c.inset), c.offset)
            << c.current << " of " << c.count << " in " << c.viewport;
    // A row height of zero and a missing current row (-1) both give the start of the list.
    EXPECT_EQ(queueScrollOffset(0, 240, 3, 10, 0), 0);
    EXPECT_EQ(queueScrollOffset(48, 240, -1, 10, 0), 0);
}

// Less height does not simply mean fewer parts. At 500 the cover still takes 280 and only the
// title links stay; at 390 the cover is dropped and all three parts return.
TEST(ControlsColumn, HeightDecidesTheCoverAndTheParts)
{
    struct Case
    {
        double height;
        double cover;
        bool titleLinks;
        bool lyricLine;
        bool progress;
    };
    const Case cases[] = {
        { 600, 310, true, true, true },
        { 500, 280, true, false, false },
        { 390, 0, true, true, true },
    };
    for (const Case& c : cases) {
        const WideControlsSplit split = wideControlsSplit(c.height);
        EXPECT_EQ(split.coverHeight, c.cover) << c.height;
        // The limit comes from the split above, so each row checks the two functions together as
        // the wide layout combines them.
        const ControlsColumnParts parts = controlsColumnParts(split.columnLimit);
        EXPECT_EQ(parts.titleLinks, c.titleLinks) << c.height;
        EXPECT_EQ(parts.lyricLine, c.lyricLine) << c.height;
        EXPECT_EQ(parts.progress, c.progress) << c.height;
    }
    // Without a limit nothing is hidden.
    const ControlsColumnParts unlimited = controlsColumnParts(std::nullopt);
    EXPECT_TRUE(unlimited.titleLinks && unlimited.lyricLine && unlimited.progress);
    EXPECT_TRUE(controlRowIsCompact(252));
    EXPECT_FALSE(controlRowIsCompact(253));
}

// The second argument is the direction: 0 steps down, 2 steps up and 1 leaves the volume as it is.
// Steps that would pass an end stop there, so 0.05 goes down to 0 and 0.95 up to 1.
TEST(VolumeKnob, StepsByATenthAndStopsAtTheEnds)
{
    EXPECT_EQ(steppedVolume(0.05, 0), 0.0);
    EXPECT_EQ(steppedVolume(0.1, 0), 0.0);
    EXPECT_EQ(steppedVolume(0.95, 2), 1.0);
    EXPECT_DOUBLE_EQ(steppedVolume(0.5, 2), 0.6);
    EXPECT_EQ(steppedVolume(0.5, 1), 0.5);
}

TEST(NowPlayingRules, RotationAndKeepScreenOnPerState)
{
    // Power saving wins over everything and resets both views. With a cover that is not a circle
    // the page resets while the panel holds, and only a circle that is playing runs.
    struct RotationCase
    {
        bool powerSave;
        bool circle;
        bool playing;
        RotationStep page;
        RotationStep panel;
    };
    const RotationCase rotations[] = {
        { false, true, true, RotationStep::run, RotationStep::run },
        { false, true, false, RotationStep::hold, RotationStep::hold },
        { true, true, true, RotationStep::reset, RotationStep::reset },
        { true, false, false, RotationStep::reset, RotationStep::reset },
        { false, false, true, RotationStep::reset, RotationStep::hold },
        { false, false, false, RotationStep::reset, RotationStep::hold },
    };
    for (const RotationCase& c : rotations) {
        EXPECT_EQ(pageRotation(c.powerSave, c.circle, c.playing), c.page) << c.powerSave << c.circle << c.playing;
        EXPECT_EQ(panelRotation(c.powerSave, c.circle, c.playing), c.panel) << c.powerSave << c.circle << c.playing;
    }
    // An open page is required. The wide layout then looks only at the two-tab index, which must
    // be 1, and the narrow one only at the three-tab index, which must be 2; the other index is
    // ignored, as in the row with 2 and 0.
    struct AwakeCase
    {
        bool open;
        bool wide;
        int three;
        int two;
        bool keepOn;
    };
    const AwakeCase awake[] = {
        { true, false, 2, 0, true },
        { true, false, 1, 1, false },
        { true, true, 2, 1, true },
        { true, true, 2, 0, false },
        { false, false, 2, 1, false },
        { false, true, 2, 1, false },
    };
    for (const AwakeCase& c : awake)
        EXPECT_EQ(pageKeepsScreenOn(c.open, c.wide, c.three, c.two), c.keepOn) << c.open << c.wide << c.three << c.two;
}

TEST(NowPlayingRules, AlbumSubtitleWritesOldYearsAsUnknown)
{
    // 1970 itself still counts as unknown; 1971 is the first year written out.
    EXPECT_EQ(albumYearSubtitle(1970), u"year: Unknown"_s);
    EXPECT_EQ(albumYearSubtitle(1969), u"year: Unknown"_s);
    EXPECT_EQ(albumYearSubtitle(1971), u"year: 1971"_s);
    EXPECT_EQ(playModeText(PlayMode::one), u"Single Loop"_s);
}

// The width is 400, so a drag of 100 px turns the tab and 99 px does not. A fast fling needs less,
// 30 px, but not as little as 10 px, and its speed must point the same way as the drag. A drag to
// the left goes to the next tab, and with no tabs the result is 0.
TEST(TabSwipe, AQuarterOrAFlingTurnsOneTabNeverPastTheEnds)
{
    struct Case
    {
        int current, count;
        double dragX, velocityX;
        int tab;
    };
    const Case cases[] = {
        { 1, 3, -100, 0, 2 }, // a quarter of 400 to the left: the next tab
        { 1, 3, -99, 0, 1 }, // short and slow: stays
        { 1, 3, 100, 0, 0 },
        { 2, 3, -300, 0, 2 }, // no tab after the last
        { 0, 3, 300, 0, 0 },
        { 1, 2, -30, -900, 1 }, // flung to the left from the last of two
        { 0, 2, -30, -900, 1 },
        { 1, 3, -10, -2000, 1 }, // a fast twitch of 10 px is no swipe
        { 1, 3, -40, 900, 1 }, // moved left but let go moving right
        { 1, 3, 0, 0, 1 },
        { 0, 0, -300, 0, 0 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(swipedTab(c.current, c.count, c.dragX, 400, c.velocityX), c.tab)
            << c.current << " " << c.count << " " << c.dragX << " " << c.velocityX;
}

TEST(SongTile, EdgesLeaveOrKeepTheFocusByWhetherTheCoverPlays)
{
    struct Case
    {
        ArrowKey key;
        int row;
        bool hasTap;
        TileKeyResult result;
    };
    using enum ArrowKey;
    using enum TileKeyResult;
    // Row 3 is the bottom cell. Left and right leave the tile when the cover has a tap and keep
    // the focus when it has none, whatever the row.
    const Case cases[] = {
        { up, 0, true, leave }, // the cover is the top cell
        { up, 1, true, ignore }, { up, 1, false, leave }, // without a tap the title is the top
        { down, 3, true, leave }, { down, 3, false, leave }, { down, 2, false, ignore }, { left, 1, false, keep },
        { right, 3, false, keep }, { left, 0, true, leave }, { right, 2, true, leave },
        { up, -1, true, ignore }, // nothing focused yet
    };
    // A row of -1 stands for no focus, so the column is passed as -1 too; the other cases use
    // column 0.
    for (const Case& c : cases)
        EXPECT_EQ(songTileKey(c.key, c.row, c.row < 0 ? -1 : 0, c.hasTap), c.result)
            << int(c.key) << " row " << c.row << " tap " << c.hasTap;
}

TEST(TvQueue, ArrowsWalkTheEntriesAndStopAtTheEnds)
{
    using enum ArrowKey;
    TvQueueKeyResult r = tvQueueKey(right, 0, 3);
    EXPECT_EQ(r.focusedIndex, 1);
    EXPECT_TRUE(r.moveFocus);
    // At the last entry the index stays and no focus move is asked for. At the first entry left
    // also stays, but asks for a scroll back to the start.
    r = tvQueueKey(right, 2, 3);
    EXPECT_EQ(r.focusedIndex, 2);
    EXPECT_FALSE(r.moveFocus);
    EXPECT_FALSE(r.scrollToStart);
    r = tvQueueKey(left, 0, 3);
    EXPECT_EQ(r.focusedIndex, 0);
    EXPECT_TRUE(r.scrollToStart);
    EXPECT_FALSE(r.moveFocus);
    r = tvQueueKey(left, 2, 3);
    EXPECT_EQ(r.focusedIndex, 1);
    EXPECT_TRUE(r.moveFocus);
    EXPECT_TRUE(tvQueueKey(up, 1, 3).up);
    EXPECT_TRUE(tvQueueKey(down, 1, 3).toControls);
    // An index left over from a longer queue is brought inside the new one.
    r = tvQueueKey(right, 7, 3);
    EXPECT_EQ(r.focusedIndex, 2);
    EXPECT_FALSE(r.moveFocus);
    // An empty queue has no entry to move to.
    r = tvQueueKey(right, 0, 0);
    EXPECT_FALSE(r.moveFocus);
}
