#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QThread>

#include <csignal>
#include <cstdio>
#include <sys/types.h>
#include <unistd.h>

// A test that kills a synchronisation mid-way runs its sync in a child: this
// same test program started for one child test, with the library file named
// in this variable.
inline constexpr const char* killDbVariable = "TOLVANE_SYNC_KILL_DB";

// In the child, on the database thread: tells the parent the moment has come
// and stalls there until the parent's SIGKILL lands.
inline void announceAndStall(const char* line)
{
    std::fputs(line, stdout);
    std::fputs("\n", stdout);
    std::fflush(stdout);
    QThread::sleep(60);
}

struct KilledChild
{
    QByteArray output;
    // The child said `line` before it ended.
    bool reached = false;
    // It ended within the wait after the kill.
    bool finished = false;
    // It ended by the SIGKILL, not by itself.
    bool crashed = false;
};

// Starts the child test on `file` and SIGKILLs it once it says `line`.
inline KilledChild killChildWhenItSays(const QString& file, const QString& childTest, const char* line)
{
    KilledChild result;
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(killDbVariable), file);
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::SeparateChannels);
    child.start(QCoreApplication::applicationFilePath(), { QStringLiteral("--gtest_filter=") + childTest });
    if (!child.waitForStarted(10000))
        return result;
    while (!result.output.contains(line) && child.state() == QProcess::Running) {
        child.waitForReadyRead(30000);
        result.output += child.readAllStandardOutput();
    }
    result.reached = result.output.contains(line);
    if (result.reached)
        ::kill(pid_t(child.processId()), SIGKILL);
    else
        child.kill();
    result.finished = child.waitForFinished(10000);
    result.crashed = child.exitStatus() == QProcess::CrashExit;
    return result;
}
