/*
 * Exercises the process-wide service holder and what hangs off it: the stages that lend it a
 * server and a library, the network check, the background task list and the screen-on request.
 * Stages are built on a live holder in nested scopes, and the tests look at it during and after
 * each scope. The screen tests run a private D-Bus daemon with a recording screen saver on it. Bus
 * events and D-Bus replies arrive through the event loop, hence the waitUntil calls.
 */
#include "app/AppServices.h"
#include "app/Stages.h"
#include "core/AppNotifiers.h"
#include "core/BackgroundTaskRegistry.h"
#include "core/Events.h"
#include "library/LibrarySchema.h"
#include "library/db/LibraryDatabase.h"
#include "library/repository/FakeLibraryClient.h"
#include "library/repository/LibraryRepository.h"
#include "library/sync/LibrarySyncService.h"
#include "model/MusicServerSettings.h"
#include "model/ServerConfig.h"
#include "platform/ScreenAwakeDBus.h"
#include "servers/MusicService.h"
#include "support/TestEnvironment.h"
#include "support/TestTask.h"

#include <QAbstractItemModelTester>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

BackgroundTaskEvent task(BackgroundTaskType kind, bool running, int count = 0)
{
    BackgroundTaskEvent event;
    event.kind = kind;
    event.running = running;
    event.active = running;
    event.count = count;
    return event;
}

// Keeps just kind and count, in registry order, so a whole list can be compared at once; the count
// tells a replaced entry from the one before it.
QList<std::pair<BackgroundTaskType, int>> entries(const BackgroundTaskRegistry& registry)
{
    QList<std::pair<BackgroundTaskType, int>> list;
    for (const BackgroundTaskEvent& e : registry.tasks())
        list.append({ e.kind, e.count });
    return list;
}

} // namespace

TEST(AppServices, OneHolderPerProcessReachableFromAnywhere)
{
    // Holds only if no earlier test in this process left a holder alive.
    EXPECT_EQ(AppServices::current(), nullptr);
    {
        AppServices services;
        EXPECT_EQ(&AppServices::instance(), &services);
        EXPECT_EQ(services.currentServer().client(), nullptr);
        EXPECT_EQ(services.currentLibrary().repository(), nullptr);
    }
    EXPECT_EQ(AppServices::current(), nullptr);
}

// The core's current server and library reach a stage from when it is made
// until it goes, and then nothing again.
TEST(AppServices, StagesReachTheCoreForAsLongAsTheyLive)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    AppServices services;
    MusicServerSettings registry;
    auto record = std::make_shared<ServerConfig>(
        MusicServerType::subsonic, QList<HostInfo> {}, QList<ServerCredential> {}, u"srv"_s, u"alice"_s);
    registry.registerServer(record, true);
    auto client = std::make_shared<FakeLibraryClient>();
    record->setClient(client);
    auto music = std::make_shared<MusicService>();
    music->applyServerSettings(&registry);
    {
        ServersStage servers(services, music);
        EXPECT_EQ(services.currentServer().client(), client);
        EXPECT_EQ(&servers.music(), music.get());
        {
            // The library stage sits inside the servers stage's scope, so it goes first and the
            // checks after it see a holder with its library withdrawn while the servers stage
            // still lives.
            LibraryStage library(services, runTask(openLibraryDatabaseAt(dir.filePath(u"tolvane.db"_s), std::nullopt)));
            EXPECT_EQ(services.currentLibrary().repository(), &library.repository());
            EXPECT_EQ(services.currentLibrary().sync(), &library.sync());
        }
        EXPECT_EQ(services.currentLibrary().repository(), nullptr);
        EXPECT_EQ(services.currentLibrary().sync(), nullptr);
    }
    EXPECT_EQ(services.currentServer().client(), nullptr);
}

TEST(AppServices, NetworkIsUsableOnlyWithANetworkAndTheServerOnline)
{
    struct Case
    {
        ConnectivityKind kind;
        std::optional<bool> watcherOffline; // none: no watcher yet
        bool usable;
    };
    // Both conditions have to hold: mobile with a watcher reporting offline gives false, wifi with
    // no watcher gives true, because a missing watcher counts as online.
    const Case cases[] = {
        { ConnectivityKind::none, std::nullopt, false },
        { ConnectivityKind::none, false, false },
        { ConnectivityKind::none, true, false },
        { ConnectivityKind::wifi, std::nullopt, true },
        { ConnectivityKind::wifi, false, true },
        { ConnectivityKind::mobile, true, false },
        { ConnectivityKind::ethernet, false, true },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(networkUsable(c.kind, c.watcherOffline.value_or(false)), c.usable)
            << int(c.kind) << " offline " << (c.watcherOffline ? int(*c.watcherOffline) : -1);
        // The core on its own, and with the watcher of a servers stage, which
        // starts online.
        if (c.watcherOffline.value_or(false))
            continue;
        AppServices services;
        services.networkKind().setKind(c.kind);
        // Declared after services, so it is destroyed before the holder it was built on.
        std::optional<ServersStage> servers;
        if (c.watcherOffline)
            servers.emplace(services, std::make_shared<MusicService>());
        EXPECT_EQ(services.isNetworkUsable(), c.usable)
            << int(c.kind) << " offline " << (c.watcherOffline ? int(*c.watcherOffline) : -1);
    }
}

TEST(BackgroundTasks, KeepsTheNewestRunningTaskOfEachKindFirst)
{
    struct Step
    {
        BackgroundTaskEvent event;
        QList<std::pair<BackgroundTaskType, int>> after;
    };
    using T = BackgroundTaskType;
    // The steps run in order on one registry, so each row starts from the result of the row above.
    const Step steps[] = {
        // An ended task of a kind that is not listed adds nothing.
        { task(T::loadingData, false), {} },
        { task(T::connectServer, true, 1), { { T::connectServer, 1 } } },
        { task(T::downloadAudio, true, 3), { { T::downloadAudio, 3 }, { T::connectServer, 1 } } },
        // A second running event of the same kind replaces the first and moves to the front.
        { task(T::connectServer, true, 2), { { T::connectServer, 2 }, { T::downloadAudio, 3 } } },
        { task(T::connectServer, false), { { T::downloadAudio, 3 } } },
        { task(T::downloadAudio, false), {} },
    };
    EventBus bus;
    BackgroundTaskRegistry registry(bus);
    // Checks every row change against the list-model contract views rely on.
    QAbstractItemModelTester contract(&registry, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy changed(&registry, &BackgroundTaskRegistry::tasksChanged);
    int n = 0;
    for (const Step& step : steps) {
        bus.fire(step.event);
        ++n;
        // Each event must bring the signal count to n, the ignored first one included, so
        // tasksChanged fires even when no row changed.
        ASSERT_TRUE(waitUntil([&] { return changed.count() == n; }));
        EXPECT_EQ(entries(registry), step.after) << "after step " << n;
    }
    EXPECT_EQ(registry.rowCount(), 0);
}

TEST(BackgroundTasks, ListForViewsCarriesEveryField)
{
    EventBus bus;
    BackgroundTaskRegistry registry(bus);
    BackgroundTaskEvent e = task(BackgroundTaskType::downloadAudio, true, 4);
    // Active is set apart from running so that a mix-up of the two fields would show.
    e.active = false;
    e.route = u"/downloads"_s;
    registry.apply(e);
    ASSERT_EQ(registry.rowCount(), 1);
    const QVariantMap entry = registry.get(0);
    EXPECT_EQ(entry.value(u"kind"_s).toString(), u"downloadAudio"_s);
    EXPECT_TRUE(entry.value(u"running"_s).toBool());
    EXPECT_FALSE(entry.value(u"active"_s).toBool());
    EXPECT_EQ(entry.value(u"count"_s).toInt(), 4);
    EXPECT_EQ(entry.value(u"route"_s).toString(), u"/downloads"_s);
    // An unset message comes out as an invalid variant, not as an empty string.
    EXPECT_FALSE(entry.value(u"message"_s).isValid());
}

TEST(AppServices, NotifiersHoldTheRegistryOnTheServicesBus)
{
    AppServices services;
    services.eventBus().fire(task(BackgroundTaskType::loadHomeData, true));
    // Passes only if the notifiers' registry listens on the same bus the services hand out;
    // delivery comes later, so the size is polled.
    ASSERT_TRUE(waitUntil([&] { return services.notifiers().backgroundTasks()->tasks().size() == 1; }));
    EXPECT_FALSE(services.notifiers().nowPlayingPanelOpen()->value());
}

namespace {

// A stand-in screen saver on a private bus that records what it was asked.
class FakeScreenSaver : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")
public:
    QStringList calls;
    // Raised before use: the first Inhibit answers 42, the next 43.
    uint nextCookie = 41;
public Q_SLOTS:
    uint Inhibit(const QString& application, const QString& reason)
    {
        Q_UNUSED(reason);
        calls.append(u"Inhibit "_s + application);
        return ++nextCookie;
    }
    void UnInhibit(uint cookie) { calls.append(u"UnInhibit "_s + QString::number(cookie)); }
};

// Gives each test its own bus daemon, with the fake saver registered under the standard screen
// saver name and path. Both ends live in this process on two named connections, so the slots need
// the test to turn the event loop.
class PrivateBus : public testing::Test
{
protected:
    void SetUp() override
    {
        daemon.setProgram(u"dbus-daemon"_s);
        // Without forking, the daemon stays the direct child that TearDown can terminate, and the
        // address goes to descriptor 1, which QProcess captures.
        daemon.setArguments({ u"--session"_s, u"--nofork"_s, u"--print-address=1"_s });
        daemon.start();
        ASSERT_TRUE(daemon.waitForStarted());
        // Reading before a full line is there could give an empty or partial address.
        ASSERT_TRUE(waitUntil([&] { return daemon.canReadLine(); }));
        address = QString::fromUtf8(daemon.readLine().trimmed());
        // The local handle may go out of scope, since Qt keeps a named connection open until
        // disconnectFromBus.
        QDBusConnection serviceSide = QDBusConnection::connectToBus(address, u"screensaver"_s);
        ASSERT_TRUE(serviceSide.isConnected());
        ASSERT_TRUE(serviceSide.registerService(u"org.freedesktop.ScreenSaver"_s));
        ASSERT_TRUE(
            serviceSide.registerObject(u"/org/freedesktop/ScreenSaver"_s, &saver, QDBusConnection::ExportAllSlots));
    }
    void TearDown() override
    {
        // Both names must be freed: connectToBus returns an existing connection for a known name
        // and would ignore the next test's new address.
        QDBusConnection::disconnectFromBus(u"client"_s);
        QDBusConnection::disconnectFromBus(u"screensaver"_s);
        daemon.terminate();
        daemon.waitForFinished();
    }
    QDBusConnection client() { return QDBusConnection::connectToBus(address, u"client"_s); }

    QProcess daemon;
    QString address;
    FakeScreenSaver saver;
};

} // namespace

TEST_F(PrivateBus, KeepScreenOnHoldsOneInhibitionAndReleasesIt)
{
    // Each sequence runs on a service that is then dropped; dropping it
    // releases what it still holds, so no inhibition outlives it.
    const QString inhibit = u"Inhibit "_s + QCoreApplication::applicationName();
    struct Case
    {
        // Sent back to back without turning the event loop, so later requests meet an Inhibit
        // whose answer is still pending.
        QList<bool> requests;
        QStringList calls;
    };
    // In the last row the final true takes up the request already in flight, so three requests
    // still give one Inhibit and one release of cookie 42.
    const Case cases[] = {
        { { true }, { inhibit, u"UnInhibit 42"_s } },
        { { true, true }, { inhibit, u"UnInhibit 42"_s } },
        { { false }, {} },
        { { false, true }, { inhibit, u"UnInhibit 42"_s } },
        // Turned off before the answer arrived: released as soon as it does.
        { { true, false }, { inhibit, u"UnInhibit 42"_s } },
        { { true, false, true }, { inhibit, u"UnInhibit 42"_s } },
    };
    for (const Case& c : cases) {
        saver.calls.clear();
        // Restarted so each row can expect cookie 42.
        saver.nextCookie = 41;
        {
            AppServices services(nullptr, MainWindow::none(), std::make_unique<ScreenAwakeDBus>(client()));
            for (bool keepOn : c.requests)
                services.setKeepScreenOn(keepOn);
            // Let the answers arrive before the service goes.
            waitUntil([&] { return !saver.calls.isEmpty(); }, std::chrono::milliseconds(300));
            // The saver records the call before its reply reaches the client; a condition that is
            // never true simply runs the event loop for 50 ms to let it through.
            waitUntil([] { return false; }, std::chrono::milliseconds(50));
        }
        // Leaves early once enough calls are in; the row with no expected calls passes at once
        // with 0 >= 0.
        waitUntil([&] { return saver.calls.size() >= c.calls.size(); }, std::chrono::seconds(3));
        // Give a wrong extra call the chance to show up.
        waitUntil([] { return false; }, std::chrono::milliseconds(100));
        EXPECT_EQ(saver.calls, c.calls) << "requests " << c.requests.size();
        QDBusConnection::disconnectFromBus(u"client"_s);
    }
}

TEST_F(PrivateBus, ReleasedWhenTurnedOffAfterTheAnswerArrived)
{
    ScreenAwakeDBus awake(client());
    awake.setKeepScreenOn(true);
    ASSERT_TRUE(waitUntil([&] { return awake.cookie().has_value(); }));
    awake.setKeepScreenOn(false);
    EXPECT_EQ(awake.cookie(), std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return saver.calls.size() == 2; }));
    EXPECT_EQ(saver.calls.last(), u"UnInhibit 42"_s);
    awake.setKeepScreenOn(true);
    ASSERT_TRUE(waitUntil([&] { return awake.cookie() == 43u; }));
}

TEST_F(PrivateBus, KeepScreenOnIsCountedOverItsOwners)
{
    // The now-playing panel and page each hold a share; one letting go keeps
    // the other's lock, and the last one releases it.
    int panel = 0;
    // The addresses of these two ints serve as the owner keys.
    int page = 0;
    const QString inhibit = u"Inhibit "_s + QCoreApplication::applicationName();
    {
        AppServices services(nullptr, MainWindow::none(), std::make_unique<ScreenAwakeDBus>(client()));
        services.setKeepScreenOn(&panel, true);
        services.setKeepScreenOn(&page, true);
        // Asking twice counts once: after the panel lets go, one owner is left, and a single
        // release by page ends it.
        services.setKeepScreenOn(&page, true);
        ASSERT_TRUE(waitUntil([&] { return saver.calls.size() == 1; }));
        services.setKeepScreenOn(&panel, false);
        waitUntil([] { return false; }, std::chrono::milliseconds(150));
        EXPECT_EQ(saver.calls, QStringList { inhibit });
        EXPECT_EQ(services.keepScreenOnOwners(), 1);
        services.setKeepScreenOn(&page, false);
        ASSERT_TRUE(waitUntil([&] { return saver.calls.size() == 2; }));
        EXPECT_EQ(saver.calls.last(), u"UnInhibit 42"_s);

        // Held at quit: the services going release it.
        services.setKeepScreenOn(&page, true);
        ASSERT_TRUE(waitUntil([&] { return saver.calls.size() == 3; }));
        // The third call is on record, but its answer may still be travelling; this lets cookie 43
        // arrive before the services go.
        waitUntil([] { return false; }, std::chrono::milliseconds(100));
    }
    // Checked outside the block because the fourth call comes from the destruction of services.
    ASSERT_TRUE(waitUntil([&] { return saver.calls.size() == 4; }));
    EXPECT_EQ(saver.calls.last(), u"UnInhibit 43"_s);
}

TEST(ScreenAwake, DoesNothingWithoutABus)
{
    // The test processes run without a session bus.
    AppServices services;
    services.enableKeepScreenOn();
    services.disableKeepScreenOn();
    // Connecting to a missing socket yields a disconnected connection object, not an exception, so
    // the request below has no one to answer it and no cookie appears.
    ScreenAwakeDBus awake(QDBusConnection::connectToBus(u"unix:path=/nonexistent/bus"_s, u"nobus"_s));
    awake.setKeepScreenOn(true);
    EXPECT_EQ(awake.cookie(), std::nullopt);
}

#include "AppServicesTest.moc"
