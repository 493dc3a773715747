/*
 * Checks the test support itself: that home and settings paths stay inside the test's own folder,
 * and that runTask drives a coroutine to its result.
 */
#include "support/TestEnvironment.h"
#include "support/TestTask.h"

#include <QCoro/QCoroTimer>
#include <QDir>
#include <QStandardPaths>
#include <QTimer>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {
// Really suspends on a 10 ms timer, so runTask has to turn the event loop to get the value.
QCoro::Task<int> delayedValue(int value)
{
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(10);
    co_await timer;
    co_return value;
}
} // namespace

TEST(Harness, HomeAndFoldersAreIsolated)
{
    const QString home = testenv::homeDir();
    ASSERT_FALSE(home.isEmpty());
    EXPECT_EQ(QDir::homePath(), home);
    EXPECT_TRUE(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation).startsWith(home));
    EXPECT_TRUE(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation).startsWith(home));
}

TEST(Harness, RunsCoroutinesToCompletion)
{
    EXPECT_EQ(runTask(delayedValue(7)), 7);
}
