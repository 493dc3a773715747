#include "core/SignalOnce.h"

#include "support/TestTask.h"

#include <QCoro/QCoroTask>
#include <QTest>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

class Emitter : public QObject
{
    Q_OBJECT
Q_SIGNALS:
    void fired(int value);
};

// Two emissions before the loop runs leave two queued calls: the waiter
// takes the first, and the second must find nothing left to resume.
TEST(SignalOnce, ResumesOnceWhenTheSignalComesTwiceBeforeTheLoopRuns)
{
    Emitter emitter;
    int resumed = 0;
    int seen = 0;
    std::optional<int> seenTimed;
    auto waiting = [&]() -> QCoro::Task<void> {
        const int value = co_await signalOnce(&emitter, &Emitter::fired);
        seen = value;
        ++resumed;
    };
    auto waitingTimed = [&]() -> QCoro::Task<void> {
        const std::optional<int> value = co_await signalOnce(&emitter, &Emitter::fired, 5s);
        seenTimed = value;
        ++resumed;
    };
    QCoro::Task<void> untimed = waiting();
    QCoro::Task<void> timed = waitingTimed();
    Q_EMIT emitter.fired(1);
    Q_EMIT emitter.fired(2);
    QTest::qWait(50);
    EXPECT_EQ(resumed, 2);
    EXPECT_EQ(seen, 1);
    EXPECT_EQ(seenTimed, std::optional(1));
}

TEST(SignalOnce, EndsEmptyAtItsTimeOutEvenWhenTheSenderIsGone)
{
    auto emitter = std::make_unique<Emitter>();
    auto wait = [](Emitter* sender) -> QCoro::Task<std::optional<int>> {
        const std::optional<int> value = co_await signalOnce(sender, &Emitter::fired, 30ms);
        co_return value;
    };
    EXPECT_EQ(runTask(wait(emitter.get()), 2s), std::nullopt);
    QCoro::Task<std::optional<int>> orphaned = wait(emitter.get());
    emitter.reset();
    EXPECT_EQ(runTask(std::move(orphaned), 2s), std::nullopt);
}

} // namespace

#include "SignalOnceTest.moc"
