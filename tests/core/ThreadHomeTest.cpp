#include "core/ThreadHome.h"

#include "support/TestTask.h"

#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <stdexcept>

using namespace std::chrono_literals;
using namespace Qt::StringLiterals;

namespace {

struct Outcome
{
    std::atomic<bool> done = false;
    int value = 0;
    QString error;
    QThread* resumedOn = nullptr;
};

QCoro::Task<void> ask(std::shared_ptr<ThreadHome> home, std::function<int()> question, Outcome* outcome)
{
    try {
        const int value = co_await callAtHome(home, std::move(question));
        outcome->value = value;
    } catch (const std::exception& error) {
        outcome->error = QString::fromUtf8(error.what());
    }
    outcome->resumedOn = QThread::currentThread();
    outcome->done = true;
}

// A worker with an event loop of its own, as the proxy's thread is.
class Worker
{
public:
    Worker()
    {
        m_anchor.moveToThread(&m_thread);
        m_thread.start();
    }
    ~Worker()
    {
        m_thread.quit();
        m_thread.wait();
    }
    QThread* thread() { return &m_thread; }
    // Starts the question on the worker and returns once it has been put to
    // the home (a task runs up to its first wait at once).
    void start(std::shared_ptr<ThreadHome> home, std::function<int()> question, Outcome* outcome)
    {
        QMetaObject::invokeMethod(
            &m_anchor,
            [home, question, outcome] {
                QCoro::Task<void> asking = ask(home, question, outcome);
                Q_UNUSED(asking);
            },
            Qt::BlockingQueuedConnection);
    }

private:
    QThread m_thread;
    QObject m_anchor;
};

TEST(ThreadHome, AnswersOnItsOwnThreadAndResumesTheAskerOnTheAskersThread)
{
    auto home = std::make_shared<ThreadHome>();
    Worker worker;
    QThread* answeredOn = nullptr;
    Outcome answered;
    worker.start(
        home,
        [&] {
            answeredOn = QThread::currentThread();
            return 42;
        },
        &answered);
    Outcome refused;
    worker.start(
        home, []() -> int { throw std::runtime_error("no line"); }, &refused);
    ASSERT_TRUE(waitUntil([&] { return answered.done && refused.done; }));
    EXPECT_EQ(answered.value, 42);
    EXPECT_EQ(answeredOn, QThread::currentThread());
    EXPECT_EQ(answered.resumedOn, worker.thread());
    EXPECT_EQ(refused.error, u"no line"_s);
    EXPECT_EQ(refused.resumedOn, worker.thread());
}

// Closing happens while the home blocks on the worker (the proxy stopping):
// a question already put is dropped unanswered, one put later is refused, and
// both askers go on with an error instead of waiting for ever.
TEST(ThreadHome, ClosingDropsQuestionsNotYetAnsweredAndRefusesNewOnes)
{
    auto home = std::make_shared<ThreadHome>();
    Worker worker;
    bool ran = false;
    Outcome pending;
    worker.start(
        home,
        [&] {
            ran = true;
            return 1;
        },
        &pending);
    home->close();
    Outcome late;
    worker.start(
        home,
        [&] {
            ran = true;
            return 2;
        },
        &late);
    ASSERT_TRUE(waitUntil([&] { return pending.done && late.done; }));
    EXPECT_FALSE(ran);
    EXPECT_FALSE(pending.error.isEmpty());
    EXPECT_FALSE(late.error.isEmpty());
    EXPECT_EQ(pending.resumedOn, worker.thread());
}

TEST(ThreadHome, OnTheHomeThreadOrWithoutAHomeItAnswersAtOnce)
{
    auto home = std::make_shared<ThreadHome>();
    std::function<int()> question = [] { return 7; };
    EXPECT_EQ(runTask(callAtHome(home, question)), 7);
    EXPECT_EQ(runTask(callAtHome(std::shared_ptr<ThreadHome>(), question)), 7);
}

} // namespace
