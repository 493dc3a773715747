#pragma once

#include <QElapsedTimer>

#include <chrono>
#include <functional>
#include <optional>

// Runs an action at once and ignores further calls until its duration has
// passed since the last accepted one. The clock is injectable for tests.
class Throttle
{
public:
    using Clock = std::function<std::chrono::milliseconds()>;

    explicit Throttle(std::chrono::milliseconds duration, Clock clock = {});

    // True when the action ran.
    bool operator()(const std::function<void()>& action);
    std::chrono::milliseconds duration() const { return m_duration; }

private:
    std::chrono::milliseconds m_duration;
    Clock m_clock;
    QElapsedTimer m_elapsed;
    std::optional<std::chrono::milliseconds> m_lastRun;
};
