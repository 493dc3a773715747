/*
 * Plain functions that turn playback values, sizes and key presses into texts, positions and
 * layout choices. They keep no state, so a result depends only on the arguments, apart from texts
 * that go through translation. The page and panel models call them and store or forward the
 * answer.
 */
#include "nowplaying/NowPlayingRules.h"

#include <QCoreApplication>

#include "core/Texts.h"

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;
using std::chrono::milliseconds;

QString songClockText(milliseconds time)
{
    const qint64 seconds = std::max<qint64>(0, time.count() / 1000);
    return u"%1:%2"_s.arg(seconds / 60, 2, 10, QChar(u'0')).arg(seconds % 60, 2, 10, QChar(u'0'));
}

QString controlBarTimeText(milliseconds position, milliseconds duration, const std::optional<QString>& suffix)
{
    // The space after the duration stays even without a suffix: 75 s of 240 s gives "01:15 / 04:00
    // ", and a suffix then follows in brackets.
    QString text = songClockText(position) + u" / "_s + songClockText(duration) + u' ';
    if (suffix && !suffix->isEmpty())
        text += u'(' + *suffix + u')';
    return text;
}

bool isLongAudio(milliseconds duration, int minMinutes)
{
    // Compares whole seconds, so 59999 ms is not yet one minute. Widening before the
    // multiplication avoids an int overflow for large limits.
    return duration.count() / 1000 >= qint64(minMinutes) * 60;
}

milliseconds rewoundPosition(milliseconds position, int seconds)
{
    return std::max(milliseconds(0), position - std::chrono::seconds(seconds));
}

milliseconds forwardedPosition(milliseconds position, milliseconds duration)
{
    // With 10 s left, the jump of 30 s stops at the end of the track.
    return std::min(duration, position + std::chrono::seconds(30));
}

bool rewindShowsTen(int rewindSeconds)
{
    return rewindSeconds == 10;
}

double queueScrollOffset(double rowHeight, double viewportHeight, int currentIndex, int songCount, double bottomInset)
{
    if (rowHeight <= 0 || currentIndex < 0)
        return 0;
    // A partly visible row counts as a full one: 420 high with rows of 50 gives 9.
    const int visible = int(std::ceil(viewportHeight / rowHeight));
    double offset = rowHeight * currentIndex;
    // Near the end, the current row is placed towards the bottom instead of the top. With those 9
    // rows, index 10 of 100 gives 500, while index 97 gives 4850 - 400 plus the inset.
    if (songCount - currentIndex < visible)
        offset = offset - rowHeight * (visible - 1) + bottomInset;
    return std::max(0.0, offset);
}

ControlsColumnParts controlsColumnParts(std::optional<double> heightLimit)
{
    // Without a limit everything fits. As the height grows, parts appear at 205, 250 and 290.
    const auto fits = [&](double threshold) { return !heightLimit || *heightLimit >= threshold; };
    return { fits(205), fits(290), fits(250) };
}

WideControlsSplit wideControlsSplit(double availableHeight)
{
    // The cover leaves 290 for the column but is never below 280. A height of 600 splits into 310
    // and 290, and 500 into 280 and 220. At 396 only 116 would remain, which is not enough, so the
    // cover is dropped and the column gets it all.
    const double cover = std::max(availableHeight - 290, 280.0);
    if (availableHeight - cover > 116)
        return { cover, availableHeight - cover };
    return { 0, availableHeight };
}

bool controlRowIsCompact(double width)
{
    return width <= 252;
}

double steppedVolume(double volume, int page)
{
    // Page 0 lowers and page 2 raises the volume, held within 0 and 1. Another page leaves it as
    // it is.
    if (page == 0) {
        const double lower = volume - 0.1;
        return lower > 0 ? lower : 0.0;
    }
    if (page == 2) {
        const double higher = volume + 0.1;
        return higher >= 1 ? 1.0 : higher;
    }
    return volume;
}

RotationStep pageRotation(bool powerSave, bool circleStyle, bool playing)
{
    if (powerSave || !circleStyle)
        return RotationStep::reset;
    return playing ? RotationStep::run : RotationStep::hold;
}

RotationStep panelRotation(bool powerSave, bool circleStyle, bool playing)
{
    if (playing && circleStyle && !powerSave)
        return RotationStep::run;
    // Unlike pageRotation, a cover without the circle style holds its angle here. Only power
    // saving resets it.
    return powerSave ? RotationStep::reset : RotationStep::hold;
}

bool pageKeepsScreenOn(bool viewOpen, bool wide, int threeTabsIndex, int twoTabsIndex)
{
    return viewOpen && (wide ? twoTabsIndex == 1 : threeTabsIndex == 2);
}

QString playModeText(PlayMode mode)
{
    switch (mode) {
    case PlayMode::shuffle:
        return QCoreApplication::translate("NowPlayingRules", "Shuffle Play");
    case PlayMode::one:
        return QCoreApplication::translate("NowPlayingRules", "Single Loop");
    default:
        return QCoreApplication::translate("NowPlayingRules", "Sequential Play");
    }
}

QString albumYearSubtitle(int year)
{
    return QCoreApplication::translate("NowPlayingRules", "year: ")
        + (year > 1970 ? QString::number(year) : QCoreApplication::translate("NowPlayingRules", "Unknown"));
}

int swipedTab(int current, int count, double dragX, double viewWidth, double velocityX)
{
    if (count <= 0)
        return 0;
    int step = 0;
    // Either a long drag or a quick flick is enough. In a view 400 wide, a drag of -100 moves one
    // tab forward. A flick must run the same way as the drag, so pulling back at the last moment
    // does not count.
    const bool far = viewWidth > 0 && std::abs(dragX) >= viewWidth / 4;
    const bool flung = std::abs(velocityX) >= 600 && std::abs(dragX) >= 24 && (velocityX < 0) == (dragX < 0);
    if (far || flung)
        step = dragX < 0 ? 1 : -1;
    // Swiping past the first or last tab stays on it.
    return std::clamp(current + step, 0, count - 1);
}

TileKeyResult songTileKey(ArrowKey key, int focusRow, int focusColumn, bool hasTap)
{
    // A negative row or column means no cell has the focus.
    if (focusRow < 0 || focusColumn < 0)
        return TileKeyResult::ignore;
    constexpr int lastRow = 3;
    // Without the tap cell the first row is 1, so Up leaves the tile from there.
    const int topRow = hasTap ? 0 : 1;
    switch (key) {
    case ArrowKey::up:
        return focusRow <= topRow ? TileKeyResult::leave : TileKeyResult::ignore;
    case ArrowKey::down:
        return focusRow >= lastRow ? TileKeyResult::leave : TileKeyResult::ignore;
    case ArrowKey::left:
    case ArrowKey::right:
        // One column: every cell is at both side edges.
        return hasTap ? TileKeyResult::leave : TileKeyResult::keep;
    }
    return TileKeyResult::ignore;
}

TvQueueKeyResult tvQueueKey(ArrowKey key, int focusedIndex, int count)
{
    TvQueueKeyResult r;
    // An empty queue gives index 0. Right then does nothing, because 0 is not below -1, and Left
    // asks to scroll to the start.
    r.focusedIndex = std::clamp(focusedIndex, 0, std::max(0, count - 1));
    switch (key) {
    case ArrowKey::right:
        if (r.focusedIndex < count - 1) {
            ++r.focusedIndex;
            r.moveFocus = true;
        }
        break;
    case ArrowKey::left:
        if (r.focusedIndex == 0) {
            r.scrollToStart = true;
        } else {
            --r.focusedIndex;
            r.moveFocus = true;
        }
        break;
    case ArrowKey::up:
        r.up = true;
        break;
    case ArrowKey::down:
        r.toControls = true;
        break;
    }
    return r;
}
