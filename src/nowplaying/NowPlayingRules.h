#pragma once

#include "core/Enums.h"

#include <QString>

#include <chrono>
#include <optional>

// The small decisions of the now-playing views, kept apart from the views so
// that each can be checked on its own.

// Whole minutes (at least two digits, not wrapped at 60), ":" and two-digit
// seconds; a negative time counts as zero.
QString songClockText(std::chrono::milliseconds time);
// "position / duration " and, while the sleep timer runs, "(suffix)".
QString controlBarTimeText(
    std::chrono::milliseconds position, std::chrono::milliseconds duration, const std::optional<QString>& suffix);

// A song is long audio from `minMinutes` whole minutes on.
bool isLongAudio(std::chrono::milliseconds duration, int minMinutes);
// Rewinding by `seconds` never goes below the start; forwarding by 30 s never past the end.
std::chrono::milliseconds rewoundPosition(std::chrono::milliseconds position, int seconds);
std::chrono::milliseconds forwardedPosition(std::chrono::milliseconds position, std::chrono::milliseconds duration);
// The back-10 glyph only for exactly 10 s; any other setting shows back-15.
bool rewindShowsTen(int rewindSeconds);

// The offset that opens the queue list on the current row: at the top, unless
// the rows after it do not fill the view, then on the lowest visible row.
double queueScrollOffset(double rowHeight, double viewportHeight, int currentIndex, int songCount, double bottomInset);

// Which parts of the controls column show under a height limit (none: all).
struct ControlsColumnParts
{
    bool titleLinks = true;
    bool lyricLine = true;
    bool progress = true;
};
ControlsColumnParts controlsColumnParts(std::optional<double> heightLimit);
// The wide landscape side: the cover's height (0: no cover) and what is left
// for the column below it.
struct WideControlsSplit
{
    double coverHeight = 0;
    double columnLimit = 0;
};
WideControlsSplit wideControlsSplit(double availableHeight);
// The control row drops its play-mode and queue buttons at 252 px and below.
bool controlRowIsCompact(double width);

// The volume knob: page 0 one step of 0.1 down (0 at the bottom), page 2 one
// step up (1 at the top), page 1 leaves it. Not rounded: steps add up their error.
double steppedVolume(double volume, int page);

// Where a cover rotation goes: on, held where it is, or back to 0 and held.
enum class RotationStep {
    run,
    hold,
    reset,
};
// The page's rule and the panel's (the panel keeps its angle when the style
// is square and power saving is off).
RotationStep pageRotation(bool powerSave, bool circleStyle, bool playing);
RotationStep panelRotation(bool powerSave, bool circleStyle, bool playing);
// The page keeps the screen on while the view is open on the last tab of its
// active tab set (two tabs when wide, else three).
bool pageKeepsScreenOn(bool viewOpen, bool wide, int threeTabsIndex, int twoTabsIndex);

// "Sequential Play", "Shuffle Play", "Single Loop" in the current language.
QString playModeText(PlayMode mode);
// The album page's subtitle: "year: " and the year, "Unknown" for 1970 and before.
QString albumYearSubtitle(int year);

// The tab a sideways drag lands on: one tab on when it went a quarter of the
// view or was flung (fast and past a small distance); never past either end.
int swipedTab(int current, int count, double dragX, double viewWidth, double velocityX);

// The arrow keys of a song tile's focus grid (rows cover, title, album,
// artist; one column each). Inside the grid a key is left to the toolkit's
// focus moves; at an edge it either leaves the tile (the list decides where
// the focus goes) or keeps the focus on the recorded cell.
enum class TileKeyResult {
    ignore,
    leave,
    keep,
};
enum class ArrowKey {
    up,
    down,
    left,
    right,
};
TileKeyResult songTileKey(ArrowKey key, int focusRow, int focusColumn, bool hasTap);

// The TV queue list's arrows that leave a tile: Left and Right walk the
// entries (Left on the first one only scrolls the list to its start, Right on
// the last one does nothing); Up leaves the page's section, Down goes to the
// controls.
struct TvQueueKeyResult
{
    int focusedIndex = 0;
    bool moveFocus = false;
    bool scrollToStart = false;
    bool up = false;
    bool toControls = false;
};
TvQueueKeyResult tvQueueKey(ArrowKey key, int focusedIndex, int count);
