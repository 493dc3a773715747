#pragma once

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

class EventBus;

// What the sleep timer asks of the rest of the program; empty members read as
// "no": no player, not playing, stop when the song finishes off.
struct SleepTimerContext
{
    // The local clock; the system clock when empty.
    std::function<QDateTime()> now;
    // "stopWhenSongFinished" of the player settings.
    std::function<bool()> stopWhenSongFinished;
    std::function<bool()> hasCurrentPlayer;
    std::function<bool()> currentPlayerPlays;
    // Pauses the current player, clears the flag and announces the change.
    std::function<QCoro::Task<void>()> stopAction;
};

// Stops playback after a chosen time: pauses at once, or, when asked to stop at
// the end of the song while one plays, once the next song becomes current.
// Announces every change with SleepTimerChangedEvent. UI thread only.
class SleepTimer
{
public:
    explicit SleepTimer(EventBus* bus = nullptr, SleepTimerContext context = {});
    ~SleepTimer();
    SleepTimer(const SleepTimer&) = delete;
    SleepTimer& operator=(const SleepTimer&) = delete;

    bool stopAfterCurrentSong() const { return m_stopAfterCurrentSong; }
    void setStopAfterCurrentSong(bool stop) { m_stopAfterCurrentSong = stop; }
    const std::optional<QDateTime>& endTime() const { return m_endTime; }
    bool isRunning() const { return m_endTime.has_value(); }

    void startSleepTimer(std::chrono::milliseconds duration);
    void cancelSleepTimer();
    // Hours and minutes left ("01:05"), none while idle.
    std::optional<QString> sleepTimerRemainingClock() const;
    // Whole minutes left in words; the empty text while idle.
    QString sleepTimerRemainingText(bool chinese) const;
    // The once-a-second step.
    void tick();

private:
    QDateTime now() const;
    void announce();
    void runStopAction();

    EventBus* m_bus;
    SleepTimerContext m_context;
    std::unique_ptr<QTimer> m_ticker;
    std::optional<QDateTime> m_endTime;
    bool m_stopAfterCurrentSong = false;
};
