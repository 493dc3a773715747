/*
 * Turns task failures into readable text and error log lines.
 */
#include "core/ViewModelTask.h"

#include "core/Log.h"
#include "core/Redact.h"

using namespace Qt::StringLiterals;

QString taskFailureText(std::exception_ptr error)
{
    return describeError(error);
}

void logUnhandledTaskFailure(const TaskFailure& failure)
{
    logError(u"后台任务失败："_s + failure.text);
}

std::function<void(const TaskFailure&)> taskFailureLogger(QString failurePrefix)
{
    // The handler owns its prefix, since it may run long after this call has returned.
    return [failurePrefix = std::move(failurePrefix)](
               const TaskFailure& failure) { logError(failurePrefix + failure.text); };
}
