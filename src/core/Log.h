#pragma once

#include <QCoro/QCoroTask>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QTime>

#include <optional>

// The process-wide developer log. Messages are this system's own texts; anything
// that can carry a URL, header or server error goes through redact() first.
void logTrace(const QString& message);
void logDebug(const QString& message);
void logInfo(const QString& message);
void logWarning(const QString& message);
void logError(const QString& message);

enum class LogLevel { trace, debug, info, warning, error, fatal };

// Sets up the daily log files once at start: creates the log folder, deletes
// expired log files, and fixes the level threshold for the life of the process
// (debug in developer mode, else info; trace never passes). Records logged before
// this go to the console only.
void initLogging(bool debugMode);
bool isLoggingInitialised();
bool isLogLevelEnabled(LogLevel level);

// One record as the lines written to the file: a time line with the elapsed time
// since the logger started, then one line per message line.
QStringList formatLogRecord(LogLevel level, const QTime& at, qint64 elapsedMicroseconds, const QString& message);
// "tolvane-yyyy-MM-dd.log".
QString logFileName(const QDate& day);
// Appends one record's lines to today's file in the log folder, synchronously.
void appendLogLines(const QStringList& lines);

// Deletes log files in the folder (and its real subfolders) whose last change lies
// more than 7 whole days before now. Only regular files named "tolvane-*.log" are
// deleted; symbolic links are neither followed nor deleted. Answers how many files
// were deleted.
int removeExpiredLogs(const QString& folder, const QDateTime& now);

// The file read as UTF-8 text, split at "\n", "\r\n" or "\r"; none when it cannot be
// read. Runs off the UI thread.
QCoro::Task<std::optional<QStringList>> readFileLines(const QString& path);
// The last 1000 lines of the newest daily log file joined with "\n"; none when the
// log folder holds no log file.
QCoro::Task<std::optional<QString>> readLatestLog();
// The same for the log files of that folder.
QCoro::Task<std::optional<QString>> readLatestLogIn(QString folder);

QStringList splitTextLines(const QString& text);

// Routes the UI toolkit's own warnings and errors (QML errors included) to the log;
// its debug and info messages stay on the console.
void installFrameworkErrorHandler();
