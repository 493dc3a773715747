#pragma once

#include <QString>

// The toasts the playback shows: a request refused while the players are not
// ready, a song that could not be played. The program's one shows them over
// the current page once the shell exists.
class PlaybackNotices
{
public:
    virtual ~PlaybackNotices() = default;

    virtual void showTextToast(const QString& text) = 0;
    virtual void showFailureToast(const QString& text) = 0;

    // One that shows nothing.
    static PlaybackNotices& none();
};
