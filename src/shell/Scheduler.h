#pragma once

#include <QObject>

#include <functional>
#include <map>
#include <memory>

// Runs actions after a delay on the UI thread's event loop. Injected so that
// timed behaviour can be driven by a test clock instead of waiting.
class Scheduler
{
public:
    virtual ~Scheduler();
    // Runs the action once after `delayMs`; answers an id for cancel().
    virtual quint64 schedule(int delayMs, std::function<void()> action) = 0;
    // Does nothing for an id that ran or was cancelled.
    virtual void cancel(quint64 id) = 0;
};

// The real one, on Qt timers.
class TimerScheduler : public Scheduler
{
public:
    TimerScheduler();
    ~TimerScheduler() override;
    quint64 schedule(int delayMs, std::function<void()> action) override;
    void cancel(quint64 id) override;

private:
    QObject m_context;
    std::map<quint64, std::unique_ptr<QObject>> m_timers;
    quint64 m_nextId = 1;
};

// A clock that moves only when told; for tests.
class ManualScheduler : public Scheduler
{
public:
    quint64 schedule(int delayMs, std::function<void()> action) override;
    void cancel(quint64 id) override;
    // Moves the clock forward, running every action that falls due, in time order.
    void advance(int ms);
    qint64 now() const { return m_now; }
    std::size_t pendingCount() const { return m_pending.size(); }

private:
    struct Entry
    {
        qint64 due;
        std::function<void()> action;
    };
    std::map<quint64, Entry> m_pending;
    qint64 m_now = 0;
    quint64 m_nextId = 1;
};
