/*
 * Lets a coroutine run with no owner: runDetached wraps it in awaitLogged, which turns an
 * exception into a log line, since nobody is left to catch it.
 */
#include "playback/DetachedTask.h"

#include "core/Log.h"
#include "core/Redact.h"

#include <exception>

namespace {

QCoro::Task<void> awaitLogged(QCoro::Task<void> task, QString failurePrefix)
{
    try {
        co_await std::move(task);
    } catch (const std::exception& error) {
        logError(failurePrefix + redact(QString::fromUtf8(error.what())));
    } catch (...) {
        logError(failurePrefix + QStringLiteral("unknown error"));
    }
}

} // namespace

void runDetached(QCoro::Task<void> task, QString failurePrefix)
{
    // The task runs on by itself once its handle is dropped.
    QCoro::Task<void> running = awaitLogged(std::move(task), std::move(failurePrefix));
    Q_UNUSED(running);
}
