/*
 * Formats log records and writes them to the console and to one file per day, deletes expired
 * files and reads the newest one back. The public level functions all end in writeRecord, which
 * filters by threshold and writes under the mutex of one shared LoggerState; until initLogging has
 * run, records reach only the console. Toolkit messages enter through onFrameworkMessage, which
 * redacts warnings and errors and passes them to the same functions. Two thread-local flags stop a
 * message raised during logging from entering the logger again. The readers do their file work on
 * a worker thread.
 */
#include "core/Log.h"

#include "core/AppFolders.h"
#include "core/Redact.h"

#include <QCoro/QCoroFuture>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cstdio>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

constexpr qint64 microsecondsPerDay = 86'400'000'000LL;
constexpr int maxAgeInWholeDays = 7;
constexpr qsizetype viewerLineLimit = 1000;

// Shared by all threads; every field except the mutex is read and written with the mutex held. The
// threshold starts at debug so that records made before initLogging still show on the console.
struct LoggerState
{
    QMutex mutex;
    bool initialised = false;
    LogLevel threshold = LogLevel::debug;
    QString folder;
    QElapsedTimer clock;
};

// Set while a record is written: a toolkit warning raised by the file write
// itself must not come back into the logger (the mutex is not recursive).
thread_local bool writingRecord = false;

// A function-local static is built on first use, so logging also works from code that runs before
// initLogging, and its construction is thread-safe.
LoggerState& loggerState()
{
    static LoggerState state;
    return state;
}

QString levelName(LogLevel level)
{
    switch (level) {
    case LogLevel::trace:
        return u"TRACE"_s;
    case LogLevel::debug:
        return u"DEBUG"_s;
    case LogLevel::info:
        return u"INFO"_s;
    case LogLevel::warning:
        return u"WARNING"_s;
    case LogLevel::error:
        return u"ERROR"_s;
    case LogLevel::fatal:
        return u"FATAL"_s;
    }
    return QString();
}

QString levelMark(LogLevel level)
{
    switch (level) {
    case LogLevel::trace:
        return QString();
    case LogLevel::debug:
        return u"🐛"_s;
    case LogLevel::info:
        return u"💡"_s;
    case LogLevel::warning:
        return u"\u26A0\uFE0F"_s;
    case LogLevel::error:
        return u"⛔"_s;
    case LogLevel::fatal:
        return u"👾"_s;
    }
    return QString();
}

// Each unit is a whole division reduced modulo the next larger one; hours are neither wrapped nor
// padded. For example 3723000456 microseconds give 1 hour, 62 % 60 = 2 minutes, 3723 % 60 = 3
// seconds and a fraction of 456, so "1:02:03.000456". A negative input reads as zero.
QString elapsedText(qint64 micros)
{
    micros = std::max<qint64>(micros, 0);
    const qint64 hours = micros / 3'600'000'000LL;
    const qint64 minutes = micros / 60'000'000LL % 60;
    const qint64 seconds = micros / 1'000'000LL % 60;
    const qint64 fraction = micros % 1'000'000LL;
    return u"%1:%2:%3.%4"_s.arg(hours)
        .arg(minutes, 2, 10, QChar(u'0'))
        .arg(seconds, 2, 10, QChar(u'0'))
        .arg(fraction, 6, 10, QChar(u'0'));
}

void writeToConsole(const QStringList& lines)
{
    const QByteArray text = (lines.join(u'\n') + u'\n').toUtf8();
    std::fwrite(text.constData(), 1, size_t(text.size()), stderr);
}

// The file is opened anew for each record and named after the current day, so the first record
// after midnight starts the next file without any rollover step. Callers hold the logger mutex,
// which keeps the lines of one record together.
bool appendToFile(const QString& folder, const QStringList& lines)
{
    const QString path = folder + u'/' + logFileName(QDate::currentDate());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        // The folder may have been removed while running.
        QDir().mkpath(folder);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
            return false;
    }
    const QByteArray text = (lines.join(u'\n') + u'\n').toUtf8();
    return file.write(text) == text.size();
}

void writeRecord(LogLevel level, const QString& message)
{
    LoggerState& state = loggerState();
    // Taken before the lock, so that waiting for another thread does not shift the recorded time.
    const QTime now = QTime::currentTime();
    // Must come before the lock: the flag means this thread already holds the mutex, and locking
    // it again would deadlock.
    if (writingRecord)
        return;
    QMutexLocker lock(&state.mutex);
    if (level < state.threshold)
        return;
    writingRecord = true;
    // Records made before initLogging start the clock themselves; initLogging starts it again, so
    // later elapsed times count from there.
    if (!state.clock.isValid())
        state.clock.start();
    const QStringList lines = formatLogRecord(level, now, state.clock.nsecsElapsed() / 1000, message);
    writeToConsole(lines);
    if (state.initialised && !appendToFile(state.folder, lines))
        std::fputs("The log file cannot be written.\n", stderr);
    writingRecord = false;
}

bool isLogFileName(const QString& name)
{
    // Has to accept what logFileName produces, otherwise daily files would be neither expired nor
    // found by the viewer.
    return name.startsWith(u"tolvane-"_s) && name.endsWith(u".log"_s);
}

// Log files directly in the folder and in its real subfolders; links are skipped.
QList<QFileInfo> logFilesIn(const QString& folder)
{
    QList<QFileInfo> files;
    QDirIterator it(
        folder, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        if (info.isSymLink() || !info.isFile() || !isLogFileName(info.fileName()))
            continue;
        files.append(info);
    }
    return files;
}

std::optional<QStringList> readLinesNow(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return splitTextLines(QString::fromUtf8(file.readAll()));
}

// The newest file is the one with the greatest path, not the latest change: the year-first,
// zero-padded day in the name makes text order equal date order. A newest file that cannot be read
// gives an empty text, while none is kept for a folder without log files.
std::optional<QString> readLatestLogNow(const QString& folder)
{
    QList<QFileInfo> files = logFilesIn(folder);
    if (files.isEmpty())
        return std::nullopt;
    const auto newest = std::max_element(files.cbegin(), files.cend(),
        [](const QFileInfo& a, const QFileInfo& b) { return a.filePath() < b.filePath(); });
    QStringList lines = readLinesNow(newest->filePath()).value_or(QStringList());
    // Keeps the tail: of 1200 lines, mid(200) leaves the last 1000.
    if (lines.size() > viewerLineLimit)
        lines = lines.mid(lines.size() - viewerLineLimit);
    return lines.join(u'\n');
}

QtMessageHandler previousFrameworkHandler = nullptr;
thread_local bool insideFrameworkHandler = false;

void passToPreviousHandler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (previousFrameworkHandler) {
        previousFrameworkHandler(type, context, message);
        return;
    }
    // Without an earlier handler the message is formatted with the toolkit's own pattern and
    // written to stderr, so it is not lost.
    const QByteArray text = (qFormatLogMessage(type, context, message) + u'\n').toUtf8();
    std::fwrite(text.constData(), 1, size_t(text.size()), stderr);
}

void onFrameworkMessage(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    // Protocol traces and qDebug output belong on the console, never in the file.
    // A message raised while logging (a file warning, say) must not log again.
    if (type == QtDebugMsg || type == QtInfoMsg || insideFrameworkHandler || writingRecord) {
        passToPreviousHandler(type, context, message);
        return;
    }
    insideFrameworkHandler = true;
    // Redacted before anything is added, because toolkit messages may quote addresses or server
    // texts.
    QString text = redact(message);
    // The context may carry a null category, which the string view must not be built from.
    const QLatin1StringView category(context.category ? context.category : "");
    if (!category.isEmpty() && category != "default"_L1)
        text = u'[' + category + u"] "_s + text;
    // Critical and fatal messages both land in the error level; only warnings keep their own.
    if (type == QtWarningMsg)
        logWarning(text);
    else
        logError(text);
    insideFrameworkHandler = false;
}

} // namespace

void logTrace(const QString& message)
{
    writeRecord(LogLevel::trace, message);
}
void logDebug(const QString& message)
{
    writeRecord(LogLevel::debug, message);
}
void logInfo(const QString& message)
{
    writeRecord(LogLevel::info, message);
}
void logWarning(const QString& message)
{
    writeRecord(LogLevel::warning, message);
}
void logError(const QString& message)
{
    writeRecord(LogLevel::error, message);
}

// A folder that cannot be created is reported but does not stop the setup, since appendToFile
// tries to create it again on each failed open.
void initLogging(bool debugMode)
{
    const QString folder = logFolder();
    if (!QDir().mkpath(folder))
        std::fputs("The log folder cannot be created.\n", stderr);
    // Runs before the mutex is taken: a toolkit warning raised while deleting may be routed to
    // logWarning, which needs that same mutex.
    removeExpiredLogs(folder, QDateTime::currentDateTime());

    LoggerState& state = loggerState();
    QMutexLocker lock(&state.mutex);
    state.folder = folder;
    state.threshold = debugMode ? LogLevel::debug : LogLevel::info;
    state.clock.start();
    state.initialised = true;
}

bool isLoggingInitialised()
{
    LoggerState& state = loggerState();
    QMutexLocker lock(&state.mutex);
    return state.initialised;
}

bool isLogLevelEnabled(LogLevel level)
{
    LoggerState& state = loggerState();
    QMutexLocker lock(&state.mutex);
    // Relies on the declaration order of LogLevel, from trace up to fatal.
    return level >= state.threshold;
}

// The level name is padded to seven characters, the length of "WARNING", so the columns line up.
// An info record with message "a\nb" at 1500000 microseconds gives a time line ending in
// "(+0:00:01.500000)" and two message lines. An empty message still gives one message line.
QStringList formatLogRecord(LogLevel level, const QTime& at, qint64 elapsedMicroseconds, const QString& message)
{
    const QString prefix = levelName(level).rightJustified(7, u' ') + u' ';
    const QString mark = levelMark(level);
    QStringList lines;
    lines.append(prefix + at.toString(u"HH:mm:ss.zzz"_s) + u" (+"_s + elapsedText(elapsedMicroseconds) + u')');
    const QStringList messageLines = message.split(u'\n');
    for (const QString& line : messageLines)
        lines.append(prefix + mark + u' ' + line);
    return lines;
}

QString logFileName(const QDate& day)
{
    return u"tolvane-"_s + day.toString(u"yyyy-MM-dd"_s) + u".log"_s;
}

// Applies no threshold and writes nothing to the console. Before initLogging it asks logFolder()
// for the folder.
void appendLogLines(const QStringList& lines)
{
    LoggerState& state = loggerState();
    QMutexLocker lock(&state.mutex);
    const QString folder = state.initialised ? state.folder : logFolder();
    // The old value is put back afterwards rather than false, so an outer write on this thread
    // stays marked.
    const bool wasWriting = std::exchange(writingRecord, true);
    if (!appendToFile(folder, lines))
        std::fputs("The log file cannot be written.\n", stderr);
    writingRecord = wasWriting;
}

int removeExpiredLogs(const QString& folder, const QDateTime& now)
{
    int removed = 0;
    const qint64 nowMs = now.toMSecsSinceEpoch();
    for (const QFileInfo& info : logFilesIn(folder)) {
        const qint64 ageMicros = (nowMs - info.lastModified().toMSecsSinceEpoch()) * 1000;
        // The division drops the part day, so a file aged 7 days and 23 hours counts as 7 and
        // stays; it goes once 8 full days have passed. A change time in the future gives no
        // positive age and is kept.
        if (ageMicros / microsecondsPerDay > maxAgeInWholeDays && QFile::remove(info.filePath()))
            ++removed;
    }
    return removed;
}

QStringList splitTextLines(const QString& text)
{
    QString normalised = text;
    // The pair must be replaced first; otherwise "\r\n" would turn into two breaks and add an
    // empty line. "a\r\nb\rc\n" gives a, b and c.
    normalised.replace(u"\r\n"_s, u"\n"_s);
    normalised.replace(u'\r', u'\n');
    if (normalised.isEmpty())
        return {};
    QStringList lines = normalised.split(u'\n');
    // A final line break ends the last line; it does not start an empty one.
    if (normalised.endsWith(u'\n'))
        lines.removeLast();
    return lines;
}

QCoro::Task<std::optional<QStringList>> readFileLines(const QString& path)
{
    // QtConcurrent::run copies its arguments, so the worker does not depend on the caller's
    // string.
    co_return co_await QtConcurrent::run(readLinesNow, path);
}

QCoro::Task<std::optional<QString>> readLatestLog()
{
    QString folder;
    {
        // The inner scope releases the mutex before the coroutine suspends; held across the wait,
        // it would block every logging thread and might be unlocked on the wrong one.
        LoggerState& state = loggerState();
        QMutexLocker lock(&state.mutex);
        folder = state.initialised ? state.folder : logFolder();
    }
    co_return co_await QtConcurrent::run(readLatestLogNow, folder);
}

QCoro::Task<std::optional<QString>> readLatestLogIn(QString folder)
{
    co_return co_await QtConcurrent::run(readLatestLogNow, folder);
}

void installFrameworkErrorHandler()
{
    const QtMessageHandler previous = qInstallMessageHandler(onFrameworkMessage);
    // On a repeated call the replaced handler is this one; storing it would make
    // passToPreviousHandler call back into onFrameworkMessage without end.
    if (previous != onFrameworkMessage)
        previousFrameworkHandler = previous;
}
