#pragma once

#include "playback/SleepTimer.h"

#include <memory>

class PlayerGlobals;

// The sleep timer of the players the shell is bound to (`Shell::setPlayers`);
// it never runs while none are bound.
class PlayersSleepTimer final : public SleepTimerControl
{
public:
    explicit PlayersSleepTimer(std::shared_ptr<PlayerGlobals*> players);

    bool isRunning() const override;
    QString remainingText() const override;
    std::optional<QString> remainingClock() const override;
    void cancelSleepTimer() override;

private:
    std::shared_ptr<PlayerGlobals*> m_players;
};
