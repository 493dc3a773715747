#pragma once

#include "nowplaying/NowPlayingWindow.h"

#include <map>
#include <set>

// A window in the mode and with the overlay the test sets; records who holds
// the screen lock and how often the overlay was closed.
class FakeNowPlayingWindow final : public NowPlayingWindow
{
public:
    bool tv = false;
    bool overlay = false;
    int closes = 0;
    // Every owner's last word, and those that hold the lock now.
    std::map<const void*, bool> screenKept;
    std::set<const void*> holders;

    bool tvMode() const override { return tv; }
    bool overlayShowing() const override { return overlay; }
    void closeOverlay() override { ++closes; }
    void keepScreenOn(const void* owner, bool keepOn) override
    {
        screenKept[owner] = keepOn;
        if (keepOn)
            holders.insert(owner);
        else
            holders.erase(owner);
    }
};
