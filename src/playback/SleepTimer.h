#pragma once

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

class AppSettings;
class EventBus;

// The player the sleep timer stops; the player globals are the program's one.
class SleepTimerPlayer
{
public:
    virtual ~SleepTimerPlayer() = default;

    virtual bool hasCurrentPlayer() const = 0;
    virtual bool currentPlayerPlays() const = 0;
    // Pauses the current player, clears the flag and announces the change.
    virtual QCoro::Task<void> stopForSleepTimer() = 0;
};

// The sleep timer as the settings pages and the song sheet show it: whether it
// runs, the time left, and its cancel.
class SleepTimerControl
{
public:
    virtual ~SleepTimerControl() = default;

    virtual bool isRunning() const = 0;
    // "Remaining 5 minutes", ...; empty while no timer runs.
    virtual QString remainingText() const = 0;
    // Hours and minutes left ("01:05"), none while idle.
    virtual std::optional<QString> remainingClock() const = 0;
    virtual void cancelSleepTimer() = 0;

    // One that never runs.
    static SleepTimerControl& none();
};

// What the sleep timer reads besides its player.
struct SleepTimerContext
{
    // "stopWhenSongFinished" of the player settings; off without settings.
    const AppSettings* settings = nullptr;
    // The local clock; the system clock when empty.
    std::function<QDateTime()> now;
};

// Stops playback after a chosen time: pauses at once, or, when asked to stop at
// the end of the song while one plays, once the next song becomes current.
// Announces every change with SleepTimerChangedEvent. UI thread only.
class SleepTimer final : public SleepTimerControl
{
public:
    SleepTimer(EventBus* bus, SleepTimerPlayer& player, SleepTimerContext context = {});
    ~SleepTimer() override;
    SleepTimer(const SleepTimer&) = delete;
    SleepTimer& operator=(const SleepTimer&) = delete;

    bool stopAfterCurrentSong() const { return m_stopAfterCurrentSong; }
    void setStopAfterCurrentSong(bool stop) { m_stopAfterCurrentSong = stop; }
    const std::optional<QDateTime>& endTime() const { return m_endTime; }
    bool isRunning() const override { return m_endTime.has_value(); }

    void startSleepTimer(std::chrono::milliseconds duration);
    void cancelSleepTimer() override;
    // Hours and minutes left ("01:05"), none while idle.
    std::optional<QString> sleepTimerRemainingClock() const;
    std::optional<QString> remainingClock() const override { return sleepTimerRemainingClock(); }
    // Whole minutes left in words; the empty text while idle.
    QString sleepTimerRemainingText(bool chinese) const;
    // The same in the language in use.
    QString remainingText() const override;
    // The once-a-second step.
    void tick();

private:
    QDateTime now() const;
    void announce();
    void runStopAction();

    EventBus* m_bus;
    SleepTimerPlayer& m_player;
    SleepTimerContext m_context;
    std::unique_ptr<QTimer> m_ticker;
    std::optional<QDateTime> m_endTime;
    bool m_stopAfterCurrentSong = false;
};
