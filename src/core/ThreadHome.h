#pragma once

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>
#include <QFuture>
#include <QMutex>
#include <QObject>
#include <QPromise>
#include <QThread>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>

// The thread that owns the state some work on another thread has to read (the
// UI thread with the queue and the servers' clients). Calls posted to it run
// there from its event loop; once it is closed, calls still waiting are
// dropped and new ones are refused. So the home thread may block on the worker
// (stopping it), and the worker never blocks on the home thread.
class ThreadHome
{
public:
    // The calling thread becomes the home.
    ThreadHome();
    ~ThreadHome();
    ThreadHome(const ThreadHome&) = delete;
    ThreadHome& operator=(const ThreadHome&) = delete;

    bool isHomeThread() const { return QThread::currentThread() == m_thread; }
    // False once closed: the call is dropped.
    bool post(std::function<void()> call);
    // On the home thread, before what the calls read goes away.
    void close();

private:
    QThread* m_thread;
    QMutex m_mutex;
    QObject* m_receiver;
};

// Runs the function on the home's thread (at once when that is this thread or
// there is no home) and resumes on the caller's thread with its result. Throws
// what the function threw, or an error when the home closed before it ran.
template<class F> auto callAtHome(std::shared_ptr<ThreadHome> home, F function) -> QCoro::Task<std::invoke_result_t<F&>>
{
    using Result = std::invoke_result_t<F&>;
    static_assert(!std::is_void_v<Result>);
    if (!home || home->isHomeThread())
        co_return function();
    auto answer = std::make_shared<std::optional<Result>>();
    // Held only by the posted call: when the home drops the call, the promise
    // goes with it and the wait below ends as cancelled.
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    QFuture<void> answered = promise->future();
    std::function<void()> call = [function, answer, promise]() mutable {
        try {
            answer->emplace(function());
        } catch (...) {
            promise->setException(std::current_exception());
        }
        promise->finish();
    };
    promise.reset();
    if (!home->post(std::move(call)))
        throw std::runtime_error("the thread it asks has closed");
    co_await answered;
    if (!answer->has_value())
        throw std::runtime_error("the thread it asks has closed");
    co_return std::move(**answer);
}
