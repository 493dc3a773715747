#include "platform/SingleInstance.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QElapsedTimer>
#include <QThread>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The private session bus of the test wrapper; each process of the program
// is played by a connection of its own.
QDBusConnection processConnection(const QString& name)
{
    return QDBusConnection::connectToBus(QDBusConnection::SessionBus, name);
}

bool nameOwned(const QString& name)
{
    return QDBusConnection::sessionBus().interface()->isServiceRegistered(name).value();
}

const QString testName = u"cn.qelmor.tolvane.test"_s;

} // namespace

TEST(SingleInstance, TheFirstOwnsTheNameAndALaterOneHandsOverAndLeaves)
{
    ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "runs on the wrapper's private bus";
    // The running program answers on a thread of its own, since the later
    // process's call waits for the answer.
    QThread runningThread;
    runningThread.start();
    auto* running = new SingleInstance(processConnection(u"running"_s), testName);
    ASSERT_EQ(running->claim(), SingleInstance::Claim::first);
    EXPECT_TRUE(running->ownsName());
    EXPECT_TRUE(nameOwned(testName));
    int activations = 0;
    QObject::connect(
        running, &SingleInstance::activationRequested, running, [&] { ++activations; }, Qt::DirectConnection);
    running->moveToThread(&runningThread);

    for (int start = 1; start <= 2; ++start) {
        SingleInstance later(processConnection(u"later"_s + QString::number(start)), testName);
        EXPECT_EQ(later.claim(), SingleInstance::Claim::handedOver);
        EXPECT_FALSE(later.ownsName());
    }
    QMetaObject::invokeMethod(
        running, [&] { delete running; }, Qt::BlockingQueuedConnection);
    runningThread.quit();
    runningThread.wait();
    EXPECT_EQ(activations, 2) << "each later start raised the running window once";

    // The name goes with its owner: the next start is the first again.
    EXPECT_FALSE(nameOwned(testName));
    SingleInstance next(processConnection(u"next"_s), testName);
    EXPECT_EQ(next.claim(), SingleInstance::Claim::first);
}

TEST(SingleInstance, AnOwnerThatCannotBeReachedIsToldApartFromAHandOver)
{
    // A process that holds the name but offers no activation.
    QDBusConnection stranger = processConnection(u"stranger"_s);
    ASSERT_TRUE(stranger.registerService(testName));
    SingleInstance later(processConnection(u"later"_s), testName);
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(later.claim(), SingleInstance::Claim::ownerSilent);
    EXPECT_LT(clock.elapsed(), 5000) << "a refused call answers at once";
    stranger.unregisterService(testName);
}

TEST(SingleInstance, WithoutABusEveryProcessRunsOnItsOwn)
{
    QDBusConnection nowhere = QDBusConnection::connectToBus(u"unix:path=/nonexistent/tolvane-test-bus"_s, u"nowhere"_s);
    ASSERT_FALSE(nowhere.isConnected());
    SingleInstance alone(nowhere, testName);
    EXPECT_EQ(alone.claim(), SingleInstance::Claim::noBus);
    EXPECT_FALSE(alone.ownsName());
}
