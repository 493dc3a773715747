#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

// The daily log files as the log viewer reads them.
class LogFiles
{
public:
    virtual ~LogFiles() = default;

    // The last 1000 lines of the newest log file joined with "\n"; none
    // without a log file.
    virtual QCoro::Task<std::optional<QString>> readLatest() = 0;

    // The logger's own folder.
    static LogFiles& program();
    // One without a log file.
    static LogFiles& none();
};

// The log files of one folder.
class LogFolder final : public LogFiles
{
public:
    explicit LogFolder(QString folder);

    QCoro::Task<std::optional<QString>> readLatest() override;

private:
    QString m_folder;
};
