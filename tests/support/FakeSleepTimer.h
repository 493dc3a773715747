#pragma once

#include "playback/SleepTimer.h"

// A sleep timer that runs while a test says so and shows the text it was given.
class FakeSleepTimer final : public SleepTimerControl
{
public:
    bool running = false;
    // Shown only while the timer runs, as the real one's.
    QString remaining;
    int cancels = 0;

    bool isRunning() const override { return running; }
    QString remainingText() const override { return running ? remaining : QString(); }
    std::optional<QString> remainingClock() const override
    {
        return running ? std::optional<QString>(remaining) : std::nullopt;
    }
    void cancelSleepTimer() override
    {
        ++cancels;
        running = false;
    }
};
