#pragma once

#include <QString>

#include <functional>

// What the speed and sleep-timer panels reach of the player side; empty
// members read as no player, no timer, no settings.
struct PlaybackPanelSources
{
    // The current player's rate; 1.0 without a player or without a speed control.
    std::function<double()> currentRate;
    // Sets the current player's rate; nothing without a player. Not awaited.
    std::function<void(double)> applyRate;
    // Starts a new sleep timer of that many minutes.
    std::function<void(int minutes)> startSleepTimer;
    // "stopWhenSongFinished" of the player settings; setting it saves them.
    std::function<bool()> stopWhenSongFinished;
    std::function<void(bool)> setStopWhenSongFinished;
    std::function<bool()> tvMode;
    std::function<void(const QString&)> successToast;
    std::function<void()> hidePanel;
};
