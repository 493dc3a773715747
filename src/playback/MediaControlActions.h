#pragma once

#include <QCoro/QCoroTask>
#include <QStringList>

// What the desktop's media controls do beyond playback itself: the window, the
// program, the favourite mark of the shown song and the desktop lyrics. The
// program's one joins the window, the library and the desktop lyrics.
class MediaControlActions
{
public:
    virtual ~MediaControlActions() = default;

    // Shows the main window in front, as a second start does.
    virtual void raiseWindow() = 0;
    virtual void quit() = 0;
    // Sets or clears the mark of these server item ids; true when the server took it.
    virtual QCoro::Task<bool> setFavourite(bool favourite, QStringList itemIds) = 0;
    virtual void toggleDesktopLyrics() = 0;

    // One that does nothing and whose favourite changes are refused.
    static MediaControlActions& none();
};
