/*
 * Gates an action by time: the first call runs it, and a later call runs it only once the duration
 * has passed since the last run.
 */
#include "playback/Throttle.h"

Throttle::Throttle(std::chrono::milliseconds duration, Clock clock)
    : m_duration(duration)
    , m_clock(std::move(clock))
{
    if (!m_clock) {
        m_elapsed.start();
        m_clock = [this] { return std::chrono::milliseconds(m_elapsed.elapsed()); };
    }
}

bool Throttle::operator()(const std::function<void()>& action)
{
    const std::chrono::milliseconds now = m_clock();
    if (m_lastRun && now - *m_lastRun < m_duration)
        return false;
    // Set before the action runs, so a call made from inside the action is measured against this
    // run.
    m_lastRun = now;
    if (action)
        action();
    return true;
}
