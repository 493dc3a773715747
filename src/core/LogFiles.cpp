/*
 * Provides the log viewer's sources behind one interface: program() and none() hand out shared
 * function-local statics, while a LogFolder reads the folder it was given. The actual reading is
 * left to the coroutines of Log.h.
 */
#include "core/LogFiles.h"

#include "core/Log.h"

namespace {

class LoggerFiles final : public LogFiles
{
public:
    QCoro::Task<std::optional<QString>> readLatest() override { return readLatestLog(); }
};

class NoLogFiles final : public LogFiles
{
public:
    QCoro::Task<std::optional<QString>> readLatest() override { co_return std::nullopt; }
};

} // namespace

LogFiles& LogFiles::program()
{
    static LoggerFiles files;
    return files;
}

LogFiles& LogFiles::none()
{
    static NoLogFiles nothing;
    return nothing;
}

LogFolder::LogFolder(QString folder)
    : m_folder(std::move(folder))
{
}

QCoro::Task<std::optional<QString>> LogFolder::readLatest()
{
    return readLatestLogIn(m_folder);
}
