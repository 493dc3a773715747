/*
 * Forwards each call to the sleep timer of the globals now in the shared holder; while it contains
 * null, nothing runs, no time remains and cancelling is ignored.
 */
#include "shell/PlayersSleepTimer.h"

#include "playback/PlayerGlobals.h"

// `players` itself must not be null, since only its content is tested.
PlayersSleepTimer::PlayersSleepTimer(std::shared_ptr<PlayerGlobals*> players)
    : m_players(std::move(players))
{
}

bool PlayersSleepTimer::isRunning() const
{
    return *m_players && (*m_players)->sleepTimer().isRunning();
}

QString PlayersSleepTimer::remainingText() const
{
    return *m_players ? (*m_players)->sleepTimer().remainingText() : QString();
}

std::optional<QString> PlayersSleepTimer::remainingClock() const
{
    return *m_players ? (*m_players)->sleepTimer().sleepTimerRemainingClock() : std::nullopt;
}

void PlayersSleepTimer::cancelSleepTimer()
{
    if (*m_players)
        (*m_players)->sleepTimer().cancelSleepTimer();
}
