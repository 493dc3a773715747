#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>

#include <exception>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

// Starting a coroutine from a view model or another long-lived object without
// awaiting it. The owner is held weakly: when it is gone before the task ends,
// the result (or the failure) is dropped and nothing of the owner is touched.
// Every exception stops here, so none reaches QML or a Qt event handler.

// What a failed task hands to its failure handler: the readable text (secrets
// removed) and the exception itself for callers that tell kinds apart.
struct TaskFailure
{
    QString text;
    std::exception_ptr error;
};

// The failure text of an exception, with secrets removed.
QString taskFailureText(std::exception_ptr error);
// What a task whose caller gave no failure handler does: one error log line.
void logUnhandledTaskFailure(const TaskFailure& failure);
// A failure handler that writes one error log line: the prefix, then the text.
std::function<void(const TaskFailure&)> taskFailureLogger(QString failurePrefix);

namespace viewmodeltask_detail {

// A weak hold on an owner: a QObject, a shared object, or nothing (always alive).
class OwnerGuard
{
public:
    OwnerGuard() = default;
    explicit OwnerGuard(QObject* owner)
        : m_object(owner)
        , m_kind(owner ? Kind::object : Kind::none)
    {
    }
    template<typename T>
    explicit OwnerGuard(const std::shared_ptr<T>& owner)
        : m_shared(owner)
        , m_kind(owner ? Kind::shared : Kind::none)
    {
    }
    bool alive() const
    {
        switch (m_kind) {
        case Kind::object:
            return !m_object.isNull();
        case Kind::shared:
            return !m_shared.expired();
        case Kind::none:
            break;
        }
        return true;
    }

private:
    enum class Kind { none, object, shared };
    QPointer<QObject> m_object;
    std::weak_ptr<const void> m_shared;
    Kind m_kind = Kind::none;
};

inline OwnerGuard guardOf(QObject* owner)
{
    return OwnerGuard(owner);
}
inline OwnerGuard guardOf(std::nullptr_t)
{
    return OwnerGuard();
}
template<typename T> OwnerGuard guardOf(const std::shared_ptr<T>& owner)
{
    return OwnerGuard(owner);
}

inline void reportFailure(
    const OwnerGuard& owner, const std::function<void(const TaskFailure&)>& onFailure, std::exception_ptr error)
{
    if (!owner.alive())
        return;
    const TaskFailure failure { taskFailureText(error), error };
    try {
        if (onFailure)
            onFailure(failure);
        else
            logUnhandledTaskFailure(failure);
    } catch (...) {
        logUnhandledTaskFailure({ taskFailureText(std::current_exception()), std::current_exception() });
    }
}

template<typename T>
QCoro::Task<void> runOwned(OwnerGuard owner, QCoro::Task<T> task, std::function<void(T)> onResult,
    std::function<void(const TaskFailure&)> onFailure)
{
    std::exception_ptr error;
    try {
        T value = co_await std::move(task);
        if (owner.alive() && onResult)
            onResult(std::move(value));
    } catch (...) {
        error = std::current_exception();
    }
    if (error)
        reportFailure(owner, onFailure, error);
}

inline QCoro::Task<void> runOwnedVoid(OwnerGuard owner, QCoro::Task<void> task, std::function<void()> onDone,
    std::function<void(const TaskFailure&)> onFailure)
{
    std::exception_ptr error;
    try {
        co_await std::move(task);
        if (owner.alive() && onDone)
            onDone();
    } catch (...) {
        error = std::current_exception();
    }
    if (error)
        reportFailure(owner, onFailure, error);
}

} // namespace viewmodeltask_detail

// Runs `task` for `owner` (a QObject*, a std::shared_ptr, or nullptr for no
// owner) and hands its value to `onResult` while the owner lives. A failure
// goes to `onFailure` (an error state or a toast text), or is logged when there
// is none. The task must hold, or be handed by value, everything it uses: the
// owner may go while it runs.
template<typename Owner, typename T>
void startTask(const Owner& owner, QCoro::Task<T> task, std::function<void(T)> onResult,
    std::function<void(const TaskFailure&)> onFailure = {})
{
    auto running = viewmodeltask_detail::runOwned<T>(
        viewmodeltask_detail::guardOf(owner), std::move(task), std::move(onResult), std::move(onFailure));
}

template<typename Owner>
void startTask(const Owner& owner, QCoro::Task<void> task, std::function<void()> onDone = {},
    std::function<void(const TaskFailure&)> onFailure = {})
{
    auto running = viewmodeltask_detail::runOwnedVoid(
        viewmodeltask_detail::guardOf(owner), std::move(task), std::move(onDone), std::move(onFailure));
}

// The same for work whose only outcome worth telling is a failure: it is
// logged once as `failurePrefix` followed by the failure text, while the owner
// lives.
template<typename Owner> void startTask(const Owner& owner, QCoro::Task<void> task, QString failurePrefix)
{
    startTask(owner, std::move(task), std::function<void()>(), taskFailureLogger(std::move(failurePrefix)));
}
