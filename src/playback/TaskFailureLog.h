#pragma once

#include "core/Log.h"
#include "core/ViewModelTask.h"

#include <QString>

#include <functional>

// The failure handler of a playback task: one error line, the prefix naming
// the step that failed.
inline std::function<void(const TaskFailure&)> logFailureAs(QString prefix)
{
    return [prefix = std::move(prefix)](const TaskFailure& failure) { logError(prefix + failure.text); };
}
