#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <coroutine>
#include <memory>
#include <optional>
#include <tuple>
#include <type_traits>
#include <utility>

namespace signal_once_detail {

// What an emission carries: nothing is an empty tuple, one argument is itself,
// more are a tuple (as QCoro's signal awaiter gives them).
template<class> struct Arguments;
template<class R, class C, class... A> struct Arguments<R (C::*)(A...)>
{
    using type = std::tuple<std::remove_cvref_t<A>...>;
};
template<class R, class C, class A> struct Arguments<R (C::*)(A)>
{
    using type = std::remove_cvref_t<A>;
};

} // namespace signal_once_detail

// Waits for one emission of a signal and resumes the waiting coroutine once,
// from the event loop. A queued call stays posted after its connection is cut,
// so a signal that comes twice before the loop runs would resume a waiter
// twice, the second time into a freed frame (QCoro's own signal awaiter does).
// Here the calls go to a receiver that dies with the awaiter, and so do the
// calls still posted to it.
template<class T, class Signal, bool Timed> class SignalOnce
{
public:
    using Value = typename signal_once_detail::Arguments<Signal>::type;
    using Result = std::conditional_t<Timed, std::optional<Value>, Value>;

    SignalOnce(T* sender, Signal signal, std::chrono::milliseconds timeout)
        : m_sender(sender)
        , m_signal(signal)
        , m_timeout(timeout)
    {
    }
    // g++ moves the awaited value into the frame; that happens before
    // await_suspend, while nothing holds `this` yet.
    SignalOnce(SignalOnce&& other) noexcept = default;
    SignalOnce& operator=(SignalOnce&&) = delete;

    // A timed wait on a sender that is gone ends at once, empty.
    bool await_ready() const noexcept { return Timed && m_sender.isNull(); }

    void await_suspend(std::coroutine_handle<> waiting)
    {
        m_waiting = waiting;
        m_receiver = std::make_unique<QObject>();
        m_connection = QObject::connect(
            m_sender.data(), m_signal, m_receiver.get(),
            [this](auto&&... args) {
                if (m_woken)
                    return;
                m_value.emplace(std::forward<decltype(args)>(args)...);
                wake();
            },
            Qt::QueuedConnection);
        if (Timed && m_timeout.count() >= 0) {
            // A child of the receiver: it stops with the wait, and it still
            // fires when the sender is deleted before it emits.
            auto* timer = new QTimer(m_receiver.get());
            timer->setSingleShot(true);
            timer->callOnTimeout(m_receiver.get(), [this] {
                if (!m_woken)
                    wake();
            });
            timer->start(m_timeout);
        }
    }

    Result await_resume()
    {
        if constexpr (Timed)
            return std::move(m_value);
        else
            return std::move(*m_value);
    }

private:
    void wake()
    {
        m_woken = true;
        QObject::disconnect(m_connection);
        // Last: the coroutine may end this awaiter before resume() returns.
        m_waiting.resume();
    }

    QPointer<T> m_sender;
    Signal m_signal;
    std::chrono::milliseconds m_timeout;
    std::coroutine_handle<> m_waiting;
    std::unique_ptr<QObject> m_receiver;
    QMetaObject::Connection m_connection;
    std::optional<Value> m_value;
    bool m_woken = false;
};

// `co_await signalOnce(sender, &Class::signal)` gives what the signal carries.
// The signal must not be private (QTimer::timeout): see docs/coroutines.md.
template<class T, class Signal> SignalOnce<T, Signal, false> signalOnce(T* sender, Signal signal)
{
    return SignalOnce<T, Signal, false>(sender, signal, std::chrono::milliseconds(-1));
}

// The same with a time-out (none when negative): empty when the signal did not
// come in time.
template<class T, class Signal>
SignalOnce<T, Signal, true> signalOnce(T* sender, Signal signal, std::chrono::milliseconds timeout)
{
    return SignalOnce<T, Signal, true>(sender, signal, timeout);
}
