#pragma once

class DesktopLyricBridge;
class StatusBarChannelHandler;

// What the lyric settings page changes live: the desktop overlay and the
// status item, and what the overlay's preview tells of the window.
class LyricDisplays
{
public:
    virtual ~LyricDisplays() = default;

    // Null until the overlay is made, and where there is none.
    virtual DesktopLyricBridge* desktopLyrics() const = 0;
    // Null until the status item's channel is made, and where there is none.
    virtual StatusBarChannelHandler* statusBar() const = 0;
    virtual bool appInBackground() const = 0;

    // One with neither, in the foreground.
    static LyricDisplays& none();
};
