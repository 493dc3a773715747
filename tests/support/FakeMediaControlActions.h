#pragma once

#include "playback/MediaControlActions.h"

#include <optional>
#include <utility>

// Counts the window and quit commands, records the favourite changes asked
// (answering `accepts`) and the desktop-lyrics switches.
class FakeMediaControlActions final : public MediaControlActions
{
public:
    int raised = 0;
    int quits = 0;
    int lyricSwitches = 0;
    bool accepts = true;
    std::optional<std::pair<bool, QStringList>> favourite;

    void raiseWindow() override { ++raised; }
    void quit() override { ++quits; }
    QCoro::Task<bool> setFavourite(bool makeFavourite, QStringList itemIds) override
    {
        favourite = std::pair(makeFavourite, std::move(itemIds));
        co_return accepts;
    }
    void toggleDesktopLyrics() override { ++lyricSwitches; }
};
