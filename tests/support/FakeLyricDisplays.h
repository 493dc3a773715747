#pragma once

#include "lyrics/LyricDisplays.h"

// The overlay and the status item a test made (none until it sets them).
class FakeLyricDisplays final : public LyricDisplays
{
public:
    DesktopLyricBridge* bridge = nullptr;
    StatusBarChannelHandler* statusItem = nullptr;
    bool background = false;

    DesktopLyricBridge* desktopLyrics() const override { return bridge; }
    StatusBarChannelHandler* statusBar() const override { return statusItem; }
    bool appInBackground() const override { return background; }
};
