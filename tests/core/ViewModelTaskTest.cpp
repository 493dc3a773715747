#include "core/ViewModelTask.h"

#include "support/TestLog.h"
#include "support/TestTask.h"

#include <QCoro/QCoroTimer>
#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

QCoro::Task<void> finishLater(bool fail)
{
    co_await QCoro::sleepFor(std::chrono::milliseconds(5));
    if (fail)
        throw std::runtime_error("upstream said no: /rest/stream?token=Tk9secret");
}

// An owner whose every touch after it is gone is a use after free.
struct Counting : QObject
{
    int done = 0;
    int failed = 0;
};

class Tasks : public testing::Test
{
protected:
    void SetUp() override { initLogging(true); }
    // Long enough for every task started so far to end.
    static void settle()
    {
        waitUntil([] { return false; }, std::chrono::milliseconds(40));
    }
};

TEST_F(Tasks, AFailureIsLoggedOnceWithItsPrefixAndWithoutSecrets)
{
    QObject owner;
    const LogMark mark;
    startTask(&owner, finishLater(true), u"owned work failed: "_s);
    startTask(nullptr, finishLater(true), u"ownerless work failed: "_s);
    startTask(&owner, finishLater(false), u"quiet work failed: "_s);
    settle();

    const QString log = mark.since();
    for (const QString& prefix : { u"owned work failed: "_s, u"ownerless work failed: "_s }) {
        EXPECT_EQ(log.count(prefix + u"upstream said no"_s), 1) << prefix.toStdString() << log.toStdString();
    }
    EXPECT_FALSE(log.contains(u"quiet work failed"_s));
    EXPECT_FALSE(log.contains(u"Tk9secret"_s));
    // The prefix form replaces the generic line, it does not add to it.
    EXPECT_FALSE(log.contains(u"后台任务失败"_s));
}

TEST_F(Tasks, AnOwnerGoneBeforeTheTaskEndsIsNotTouchedAndItsFailureIsDropped)
{
    const LogMark mark;
    for (const bool fail : { false, true }) {
        auto* owner = new Counting;
        startTask(
            owner, finishLater(fail), [owner] { ++owner->done; }, [owner](const TaskFailure&) { ++owner->failed; });
        startTask(owner, finishLater(fail), u"gone owner's work failed: "_s);
        delete owner;
    }
    settle();
    EXPECT_FALSE(mark.since().contains(u"gone owner's work failed"_s));
    EXPECT_FALSE(mark.since().contains(u"后台任务失败"_s));

    // The same tasks reach an owner that is still there.
    Counting alive;
    startTask(&alive, finishLater(false), [&alive] { ++alive.done; });
    startTask(
        &alive, finishLater(true), [] {}, [&alive](const TaskFailure&) { ++alive.failed; });
    settle();
    EXPECT_EQ(alive.done, 1);
    EXPECT_EQ(alive.failed, 1);
}

} // namespace
