#pragma once

#include <QCoro/QCoroTask>
#include <QEventLoop>
#include <QTimer>
#include <QtGlobal>

#include <algorithm>
#include <chrono>
#include <exception>
#include <optional>

// The time a task may take before it counts as hung. A sanitizer build runs
// several times slower; its limit grows with it, so that a slow run is not
// taken for a hang.
inline std::chrono::milliseconds defaultTaskLimit()
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    constexpr int slowdown = 5;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(undefined_behavior_sanitizer)
    constexpr int slowdown = 5;
#else
    constexpr int slowdown = 1;
#endif
#else
    constexpr int slowdown = 1;
#endif
    // Builds with only the undefined-behaviour sanitizer show no macro; their
    // runs may say so.
    const int scale = std::max(slowdown, qEnvironmentVariableIntValue("TOLVANE_TEST_TIME_SCALE"));
    return std::chrono::seconds(60) * scale;
}

// Runs a coroutine to completion on the test's event loop. A task that does not
// finish in time ends the test process: a hang must fail loudly, not stall CI.
template<typename T> T runTask(QCoro::Task<T> task, std::chrono::milliseconds limit = defaultTaskLimit())
{
    QEventLoop loop;
    bool done = false;
    std::exception_ptr error;
    std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> result;
    auto driver = [&]() -> QCoro::Task<void> {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await std::move(task);
                result = true;
            } else {
                T value = co_await std::move(task);
                result.emplace(std::move(value));
            }
        } catch (...) {
            error = std::current_exception();
        }
        done = true;
        loop.quit();
    };
    auto running = driver();
    if (!done) {
        QTimer::singleShot(limit, &loop, [&] {
            if (!done)
                qFatal("a task did not finish within %lld ms", static_cast<long long>(limit.count()));
        });
        loop.exec();
    }
    if (error)
        std::rethrow_exception(error);
    if constexpr (!std::is_void_v<T>)
        return std::move(*result);
}

// Spins the event loop until the predicate holds or the time is up.
template<typename Pred> bool waitUntil(Pred pred, std::chrono::milliseconds limit = std::chrono::seconds(10))
{
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (pred())
            loop.quit();
    });
    QTimer::singleShot(limit, &loop, &QEventLoop::quit);
    if (pred())
        return true;
    poll.start(5);
    loop.exec();
    return pred();
}
