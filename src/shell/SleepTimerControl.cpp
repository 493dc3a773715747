/*
 * Answers the sheet's sleep timer questions either from an object that is forever idle or from the
 * timer of the players bound at the moment of the call.
 */
#include "shell/SleepTimerControl.h"

#include "playback/PlayerGlobals.h"
#include "playback/SleepTimer.h"

namespace {

class NoSleepTimer final : public SleepTimerControl
{
public:
    bool running() const override { return false; }
    std::optional<QString> remainingClock() const override { return std::nullopt; }
    void cancel() override { }
};

} // namespace

SleepTimerControl& SleepTimerControl::none()
{
    static NoSleepTimer idle;
    return idle;
}

// The shared slot may hold null, and each method reads it anew, so players bound or dropped later
// are noticed.
PlayersSleepTimer::PlayersSleepTimer(std::shared_ptr<PlayerGlobals*> players)
    : m_players(std::move(players))
{
}

bool PlayersSleepTimer::running() const
{
    return *m_players && (*m_players)->sleepTimer().isRunning();
}

std::optional<QString> PlayersSleepTimer::remainingClock() const
{
    return *m_players ? (*m_players)->sleepTimer().sleepTimerRemainingClock() : std::nullopt;
}

void PlayersSleepTimer::cancel()
{
    if (*m_players)
        (*m_players)->sleepTimer().cancelSleepTimer();
}
