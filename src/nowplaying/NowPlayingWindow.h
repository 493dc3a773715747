#pragma once

// What the now-playing screens ask of the window they show in: whether it is
// in TV mode, its overlay panel, and the lock that keeps the screen on. The
// program's one joins the shell's frame and the platform's screen lock.
class NowPlayingWindow
{
public:
    virtual ~NowPlayingWindow() = default;

    virtual bool tvMode() const = 0;
    // An overlay panel is shown (the TV page keeps its controls then).
    virtual bool overlayShowing() const = 0;
    virtual void closeOverlay() = 0;
    // Takes (true) or gives back (false) the owner's share of the lock that
    // keeps the screen on.
    virtual void keepScreenOn(const void* owner, bool keepOn) = 0;

    // A desktop window without a panel or a screen lock.
    static NowPlayingWindow& none();
};
