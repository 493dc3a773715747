#pragma once

#include <QString>

#include <memory>
#include <optional>

class PlayerGlobals;

// The sleep timer as the song sheet shows it: whether it runs, the time left,
// and its cancel.
class SleepTimerControl
{
public:
    virtual ~SleepTimerControl() = default;

    virtual bool running() const = 0;
    // Hours and minutes left ("01:05"), none while idle.
    virtual std::optional<QString> remainingClock() const = 0;
    virtual void cancel() = 0;

    // One that never runs.
    static SleepTimerControl& none();
};

// The sleep timer of the players the shell is bound to (`Shell::setPlayers`);
// it never runs while none are bound.
class PlayersSleepTimer final : public SleepTimerControl
{
public:
    explicit PlayersSleepTimer(std::shared_ptr<PlayerGlobals*> players);

    bool running() const override;
    std::optional<QString> remainingClock() const override;
    void cancel() override;

private:
    std::shared_ptr<PlayerGlobals*> m_players;
};
