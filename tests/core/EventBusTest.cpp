/*
 * Pins down how the event bus delivers. Listeners subscribe by event type and hold a Subscription;
 * fire() returns before they run, and the event loop delivers afterwards in firing order. The
 * tests therefore fire, turn the loop with waitUntil or settle(), and compare what the handlers
 * recorded. Further cases cover a handler that fires, throws or drops itself, and a subscription
 * that ends early or outlives its bus.
 */
#include "core/EventBus.h"
#include "core/Events.h"
#include "support/TestTask.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

struct Numbered
{
    int value = 0;
};

// Runs every delivery that is due now, several turns deep.
void settle()
{
    // Needed where a test expects silence, since waitUntil has no condition to wait for there.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

class EventBusTest : public testing::Test
{
protected:
    // Built afresh for each test and destroyed after the test body, so it outlives the local
    // subscriptions.
    EventBus bus;
};

} // namespace

TEST_F(EventBusTest, DeliversLaterAndInFiringOrderToEachListener)
{
    std::vector<int> first;
    std::vector<int> second;
    std::vector<QString> lifecycle;
    Subscription a = bus.on<Numbered>([&](const Numbered& e) { first.push_back(e.value); });
    Subscription b = bus.on<Numbered>([&](const Numbered& e) { second.push_back(e.value); });
    Subscription c = bus.on<AppLifecycleEvent>([&](const AppLifecycleEvent& e) { lifecycle.push_back(e.state); });

    bus.fire(Numbered { 1 });
    bus.fire(AppLifecycleEvent { u"AppLifecycleState.paused"_s });
    bus.fire(Numbered { 2 });
    bus.fire(Numbered { 3 });
    EXPECT_TRUE(first.empty()) << "a listener ran inside fire()";
    EXPECT_TRUE(lifecycle.empty());

    ASSERT_TRUE(waitUntil([&] { return first.size() == 3 && second.size() == 3; }));
    EXPECT_EQ(first, (std::vector<int> { 1, 2, 3 }));
    EXPECT_EQ(second, (std::vector<int> { 1, 2, 3 }));
    EXPECT_EQ(lifecycle, std::vector<QString> { u"AppLifecycleState.paused"_s });
}

TEST_F(EventBusTest, ASubscriberToEveryEventHearsEachTypeInFiringOrder)
{
    QStringList heard;
    // as<T>() gives null for another type, so the song tag event, matched by neither branch, is
    // recorded as a question mark.
    Subscription every = bus.on<AnyEvent>([&](const AnyEvent& e) {
        if (const Numbered* n = e.as<Numbered>())
            heard.append(QString::number(n->value));
        else if (const AppLifecycleEvent* life = e.as<AppLifecycleEvent>())
            heard.append(life->state);
        else
            heard.append(u"?"_s);
    });
    bus.fire(Numbered { 1 });
    bus.fire(AppLifecycleEvent { u"AppLifecycleState.paused"_s });
    bus.fire(SongTagLyricEvent { u"s"_s, u"l"_s });
    ASSERT_TRUE(waitUntil([&] { return heard.size() == 3; }));
    EXPECT_EQ(heard, (QStringList { u"1"_s, u"AppLifecycleState.paused"_s, u"?"_s }));
    every.cancel();
    bus.fire(Numbered { 2 });
    settle();
    EXPECT_EQ(heard.size(), 3);
}

TEST_F(EventBusTest, EventFiredByAHandlerArrivesInALaterTurn)
{
    std::vector<int> heard;
    bool insideHandler = false;
    // Fires while its flag is up; nested delivery would trip the watcher and record 2 before 1.
    // The check for value 1 keeps the second event from firing a third.
    Subscription s = bus.on<Numbered>([&](const Numbered& e) {
        insideHandler = true;
        if (e.value == 1)
            bus.fire(Numbered { 2 });
        heard.push_back(e.value);
        insideHandler = false;
    });
    Subscription watcher = bus.on<Numbered>([&](const Numbered&) { EXPECT_FALSE(insideHandler); });

    bus.fire(Numbered { 1 });
    ASSERT_TRUE(waitUntil([&] { return heard.size() == 2; }));
    EXPECT_EQ(heard, (std::vector<int> { 1, 2 }));
}

TEST_F(EventBusTest, CancelledOrDestroyedSubscriptionHearsNothingAlreadyFired)
{
    int cancelledHeard = 0;
    int destroyedHeard = 0;
    int keptHeard = 0;
    Subscription cancelled = bus.on<Numbered>([&](const Numbered&) { ++cancelledHeard; });
    auto destroyed = std::make_unique<Subscription>(bus.on<Numbered>([&](const Numbered&) { ++destroyedHeard; }));
    Subscription kept = bus.on<Numbered>([&](const Numbered&) { ++keptHeard; });

    // Fired while all three are still subscribed; two are ended before the loop turns, so an event
    // already on its way must skip them.
    bus.fire(Numbered { 1 });
    cancelled.cancel();
    destroyed.reset();
    ASSERT_TRUE(waitUntil([&] { return keptHeard == 1; }));
    bus.fire(Numbered { 2 });
    ASSERT_TRUE(waitUntil([&] { return keptHeard == 2; }));
    EXPECT_EQ(cancelledHeard, 0);
    EXPECT_EQ(destroyedHeard, 0);
    EXPECT_FALSE(cancelled.isActive());
    EXPECT_TRUE(kept.isActive());
}

TEST_F(EventBusTest, LateSubscriberGetsOnlyWhatIsFiredAfterIt)
{
    std::vector<int> heard;
    bus.fire(Numbered { 1 });
    Subscription late = bus.on<Numbered>([&](const Numbered& e) { heard.push_back(e.value); });
    // Lets the first event go by; the late listener must stay silent although it subscribed before
    // delivery was due.
    settle();
    EXPECT_TRUE(heard.empty());

    bus.fire(Numbered { 2 });
    ASSERT_TRUE(waitUntil([&] { return !heard.empty(); }));
    settle();
    EXPECT_EQ(heard, std::vector<int> { 2 });
}

TEST_F(EventBusTest, HandlerMayDropItsOwnSubscription)
{
    std::vector<int> heard;
    std::optional<Subscription> own;
    own = bus.on<Numbered>([&](const Numbered& e) {
        heard.push_back(e.value);
        // Destroys the subscription whose handler is running, so it comes last. The second event
        // is already fired by then and must not reach it, while the other listener gets both.
        own.reset();
    });
    int otherHeard = 0;
    Subscription other = bus.on<Numbered>([&](const Numbered&) { ++otherHeard; });

    bus.fire(Numbered { 1 });
    bus.fire(Numbered { 2 });
    ASSERT_TRUE(waitUntil([&] { return otherHeard == 2; }));
    EXPECT_EQ(heard, std::vector<int> { 1 });
}

TEST_F(EventBusTest, FailingHandlerDoesNotStopTheOthers)
{
    int heard = 0;
    // Subscribed ahead of the counting listener and throws on both events, so the bus has to
    // contain the exception each time and carry on.
    Subscription failing = bus.on<Numbered>([](const Numbered&) { throw std::runtime_error("boom"); });
    Subscription fine = bus.on<Numbered>([&](const Numbered&) { ++heard; });
    bus.fire(Numbered { 1 });
    bus.fire(Numbered { 2 });
    ASSERT_TRUE(waitUntil([&] { return heard == 2; }));
}

TEST_F(EventBusTest, ListenersShareThePublishedObject)
{
    struct Shared
    {
        std::shared_ptr<int> task;
    };
    auto task = std::make_shared<int>(5);
    std::vector<const int*> seen;
    Subscription a = bus.on<Shared>([&](const Shared& e) { seen.push_back(e.task.get()); });
    Subscription b = bus.on<Shared>([&](const Shared& e) { seen.push_back(e.task.get()); });
    bus.fire(Shared { task });
    ASSERT_TRUE(waitUntil([&] { return seen.size() == 2; }));
    // Equal addresses show that listeners get the same int, not a copy of it.
    EXPECT_EQ(seen[0], task.get());
    EXPECT_EQ(seen[1], task.get());
}

TEST(EventBusLifetime, SubscriptionOutlivesTheBus)
{
    int heard = 0;
    auto bus = std::make_unique<EventBus>();
    Subscription s = bus->on<Numbered>([&](const Numbered&) { ++heard; });
    // Leaves a delivery pending when the bus goes; it must be dropped, not run.
    bus->fire(Numbered { 1 });
    bus.reset();
    settle();
    EXPECT_EQ(heard, 0);
    EXPECT_FALSE(s.isActive());
    // Cancelling or moving must stay harmless once the bus is gone.
    s.cancel();
    Subscription moved = std::move(s);
    EXPECT_FALSE(moved.isActive());
}
