#include "core/Log.h"
#include "core/AppFolders.h"
#include "support/TestTask.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

QString todaysLog()
{
    QFile file(logFolder() + u'/' + logFileName(QDate::currentDate()));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

void writeFile(const QString& path, const QByteArray& content, const QDateTime& modified)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
    // Buffered bytes written at close would move the time again.
    ASSERT_TRUE(file.flush());
    ASSERT_TRUE(file.setFileTime(modified, QFileDevice::FileModificationTime));
}

struct RecordCase
{
    const char* name;
    LogLevel level;
    QString message;
    qint64 elapsedMicros;
    QStringList lines;
};

class LogRecordFormat : public testing::TestWithParam<RecordCase>
{
};

} // namespace

TEST_P(LogRecordFormat, TimeLineThenOnePrefixedLinePerMessageLine)
{
    const RecordCase& c = GetParam();
    EXPECT_EQ(formatLogRecord(c.level, QTime(9, 41, 7, 23), c.elapsedMicros, c.message), c.lines);
}

INSTANTIATE_TEST_SUITE_P(Levels, LogRecordFormat,
    testing::Values(RecordCase { "info", LogLevel::info, u"应用初始化完毕"_s, 12'345'678,
                        { u"   INFO 09:41:07.023 (+0:00:12.345678)"_s, u"   INFO 💡 应用初始化完毕"_s } },
        RecordCase { "traceHasNoMark", LogLevel::trace, u"t"_s, 0,
            { u"  TRACE 09:41:07.023 (+0:00:00.000000)"_s, u"  TRACE  t"_s } },
        RecordCase { "debug", LogLevel::debug, u"d"_s, 61'000'001,
            { u"  DEBUG 09:41:07.023 (+0:01:01.000001)"_s, u"  DEBUG 🐛 d"_s } },
        RecordCase { "warningFillsTheField", LogLevel::warning, u"w"_s, 0,
            { u"WARNING 09:41:07.023 (+0:00:00.000000)"_s, u"WARNING \u26A0\uFE0F w"_s } },
        RecordCase { "multiLineError", LogLevel::error, u"first\nsecond\n"_s, 0,
            { u"  ERROR 09:41:07.023 (+0:00:00.000000)"_s, u"  ERROR ⛔ first"_s, u"  ERROR ⛔ second"_s,
                u"  ERROR ⛔ "_s } },
        RecordCase { "hoursGrowPastTwoDigits", LogLevel::fatal, u"f"_s, 123LL * 3'600'000'000LL + 4'000'005,
            { u"  FATAL 09:41:07.023 (+123:00:04.000005)"_s, u"  FATAL 👾 f"_s } }),
    [](const testing::TestParamInfo<RecordCase>& info) { return std::string(info.param.name); });

TEST(Log, ThresholdIsInfoOutsideDeveloperMode)
{
    initLogging(false);
    logTrace(u"trace-off-1"_s);
    logDebug(u"debug-off-1"_s);
    logInfo(u"info-on-1"_s);
    logError(u"error-on-1\nsecond line"_s);
    const QString text = todaysLog();
    EXPECT_FALSE(text.contains(u"trace-off-1"_s));
    EXPECT_FALSE(text.contains(u"debug-off-1"_s));
    EXPECT_TRUE(text.contains(u"   INFO 💡 info-on-1\n"_s));
    EXPECT_TRUE(text.contains(u"  ERROR ⛔ error-on-1\n  ERROR ⛔ second line\n"_s));
}

TEST(Log, DeveloperModeLetsDebugThroughButNeverTrace)
{
    initLogging(true);
    logTrace(u"trace-off-2"_s);
    logDebug(u"debug-on-2"_s);
    const QString text = todaysLog();
    EXPECT_FALSE(text.contains(u"trace-off-2"_s));
    EXPECT_TRUE(text.contains(u"  DEBUG 🐛 debug-on-2\n"_s));
}

TEST(Log, RecordsBeforeStartGoToTheConsoleOnly)
{
    if (isLoggingInitialised())
        GTEST_SKIP() << "logging was started by an earlier test of this process";
    logError(u"before start"_s);
    EXPECT_FALSE(QFileInfo::exists(logFolder()));
}

TEST(Log, CleanUpAgesByWholeDaysAndLeavesLinksAlone)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString logs = root.filePath(u"logs"_s);
    const QString outside = root.filePath(u"outside"_s);
    const QDateTime now = QDateTime::currentDateTime();
    const QDateTime eightDays = now.addDays(-8);
    const QDateTime almostEight = now.addDays(-7).addSecs(-23 * 3600);

    writeFile(logs + u"/tolvane-2024-01-01.log"_s, "old", eightDays);
    writeFile(logs + u"/tolvane-2024-01-02.log"_s, "recent", almostEight);
    writeFile(logs + u"/nested/tolvane-2024-01-03.log"_s, "old nested", eightDays);
    writeFile(logs + u"/notes.txt"_s, "not a log", eightDays);
    writeFile(outside + u"/tolvane-2023-12-01.log"_s, "target", eightDays);
    writeFile(outside + u"/linked/tolvane-2023-12-02.log"_s, "behind a folder link", eightDays);
    ASSERT_TRUE(QFile::link(outside + u"/tolvane-2023-12-01.log"_s, logs + u"/tolvane-2023-12-01.log"_s));
    ASSERT_TRUE(QFile::link(outside + u"/linked"_s, logs + u"/linked"_s));

    EXPECT_EQ(removeExpiredLogs(logs, now), 2);

    EXPECT_FALSE(QFileInfo::exists(logs + u"/tolvane-2024-01-01.log"_s));
    EXPECT_FALSE(QFileInfo::exists(logs + u"/nested/tolvane-2024-01-03.log"_s));
    EXPECT_TRUE(QFileInfo::exists(logs + u"/nested"_s));
    EXPECT_TRUE(QFileInfo::exists(logs + u"/tolvane-2024-01-02.log"_s));
    EXPECT_TRUE(QFileInfo::exists(logs + u"/notes.txt"_s));
    EXPECT_TRUE(QFileInfo(logs + u"/tolvane-2023-12-01.log"_s).isSymLink());
    EXPECT_TRUE(QFileInfo::exists(outside + u"/tolvane-2023-12-01.log"_s));
    EXPECT_TRUE(QFileInfo::exists(outside + u"/linked/tolvane-2023-12-02.log"_s));
}

TEST(Log, StartDeletesExpiredFilesOfTheLogFolder)
{
    const QString expired = logFolder() + u"/tolvane-2000-01-01.log"_s;
    writeFile(expired, "old", QDateTime::currentDateTime().addDays(-30));
    initLogging(false);
    EXPECT_FALSE(QFileInfo::exists(expired));
    EXPECT_TRUE(QFileInfo(logFolder()).isDir());
}

TEST(Log, LatestLogIsNoneWithoutFilesAndKeepsTheLastThousandLines)
{
    initLogging(false);
    for (const QFileInfo& info : QDir(logFolder()).entryInfoList(QDir::Files))
        QFile::remove(info.filePath());
    EXPECT_EQ(runTask(readLatestLog()), std::nullopt);

    QByteArray older;
    QByteArray newer;
    for (int i = 1; i <= 1200; ++i)
        newer += "line " + QByteArray::number(i) + "\r\n";
    older = "older file\n";
    writeFile(logFolder() + u"/tolvane-2099-12-30.log"_s, older, QDateTime::currentDateTime());
    writeFile(logFolder() + u"/tolvane-2099-12-31.log"_s, newer, QDateTime::currentDateTime());
    // A folder sorting after the files is no log file.
    QDir().mkpath(logFolder() + u"/zz"_s);

    const std::optional<QString> text = runTask(readLatestLog());
    ASSERT_TRUE(text.has_value());
    const QStringList lines = text->split(u'\n');
    ASSERT_EQ(lines.size(), 1000);
    EXPECT_EQ(lines.first(), u"line 201"_s);
    EXPECT_EQ(lines.last(), u"line 1200"_s);
}

TEST(Log, FileLinesSplitAtEveryLineEnd)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"f.txt"_s);
    writeFile(path, "a\r\nb\rc\n\nd\n", QDateTime::currentDateTime());
    EXPECT_EQ(runTask(readFileLines(path)), (QStringList { u"a"_s, u"b"_s, u"c"_s, u""_s, u"d"_s }));
    EXPECT_EQ(runTask(readFileLines(dir.filePath(u"missing"_s))), std::nullopt);
}

TEST(Log, FrameworkWarningsReachTheFileRedactedAndDebugStaysOut)
{
    initLogging(true);
    installFrameworkErrorHandler();
    installFrameworkErrorHandler(); // a second install must not make the handler call itself
    qWarning("framework-warning http://h/rest/ping.view?u=alice&p=hunter2");
    qCritical("framework-critical");
    qDebug("framework-debug");
    const QString text = todaysLog();
    EXPECT_TRUE(text.contains(u"WARNING \u26A0\uFE0F framework-warning http://h/rest/ping.view?u=***&p=***\n"_s));
    EXPECT_TRUE(text.contains(u"  ERROR ⛔ framework-critical\n"_s));
    EXPECT_FALSE(text.contains(u"hunter2"_s));
    EXPECT_FALSE(text.contains(u"framework-debug"_s));
    qInstallMessageHandler(nullptr);
}
