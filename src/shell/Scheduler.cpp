/*
 * Runs delayed actions either on one-shot Qt timers or on a clock moved by hand. Both file pending
 * actions under a rising id and drop the entry before its action runs, so an action can schedule
 * or cancel freely.
 */
#include "shell/Scheduler.h"

#include <QTimer>

Scheduler::~Scheduler() = default;

TimerScheduler::TimerScheduler() = default;
TimerScheduler::~TimerScheduler() = default;

quint64 TimerScheduler::schedule(int delayMs, std::function<void()> action)
{
    const quint64 id = m_nextId++;
    auto timer = std::make_unique<QTimer>();
    timer->setSingleShot(true);
    QObject::connect(timer.get(), &QTimer::timeout, &m_context, [this, id, action = std::move(action)] {
        // Dropped before it runs: the action may schedule or cancel again.
        auto it = m_timers.find(id);
        if (it == m_timers.end())
            return;
        // The timer is still emitting and its connection holds this lambda, so deletion waits for
        // the event loop.
        it->second.release()->deleteLater();
        m_timers.erase(it);
        action();
    });
    timer->start(std::max(0, delayMs));
    m_timers.emplace(id, std::move(timer));
    return id;
}

void TimerScheduler::cancel(quint64 id)
{
    // Erasing destroys the timer, which stops it.
    m_timers.erase(id);
}

quint64 ManualScheduler::schedule(int delayMs, std::function<void()> action)
{
    const quint64 id = m_nextId++;
    m_pending.emplace(id, Entry { m_now + std::max(0, delayMs), std::move(action) });
    return id;
}

void ManualScheduler::cancel(quint64 id)
{
    m_pending.erase(id);
}

void ManualScheduler::advance(int ms)
{
    const qint64 until = m_now + ms;
    for (;;) {
        auto next = m_pending.end();
        for (auto it = m_pending.begin(); it != m_pending.end(); ++it) {
            // The strict comparison lets the lower id win a tie. With actions due at 10 and 30,
            // advance(20) from 0 runs the first at 10, plus anything it schedules up to 20.
            if (it->second.due <= until && (next == m_pending.end() || it->second.due < next->second.due))
                next = it;
        }
        if (next == m_pending.end())
            break;
        m_now = next->second.due;
        auto action = std::move(next->second.action);
        m_pending.erase(next);
        action();
    }
    m_now = until;
}
