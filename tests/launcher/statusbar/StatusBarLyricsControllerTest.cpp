/*
 * Drives the status-bar controller and the launcher host through their channels, the way the
 * application does, with a FakeStatusBar in place of the real one. Each test sends a call, waits
 * for its answer, then reads the bar's records and the controller's view. A change of width is the
 * exception: it is applied after a settling time, so those tests wait on the clock as well. The
 * last test checks the text of the startup removal message by itself.
 */
#include "launcher/StatusBarLyricsController.h"
#include "launcher/LauncherHost.h"
#include "launcher/X11StartupNotification.h"
#include "platform/MethodChannel.h"
#include "platform/PluginRegistry.h"
#include "statusbar/FakeStatusBar.h"
#include "support/ModelRows.h"
#include "support/TestTask.h"

#include <QCoreApplication>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using Side = MethodMessenger::Side;

namespace {

// The controller set up on a messenger, with the application's end of the
// channel played by the test.
struct ControllerRig
{
    // The messenger and the bar come before the controller and the channel that are built on them,
    // so they are constructed first and destroyed last.
    MethodMessenger messenger;
    FakeStatusBar bar;
    StatusBarLyricsController controller { bar };
    MethodChannel application { messenger, u"cn.qelmor.tolvane/statusbar"_s, Side::application };
    QList<MethodCall> playControls;

    ControllerRig()
    {
        controller.setUp(messenger);
        application.setMethodCallHandler([this](const MethodCall& call, MethodReply reply) {
            playControls.append(call);
            reply(MethodResult::success());
        });
    }
    // Returns once the answer is in, so a test can check the controller's state straight after it.
    MethodResult call(const QString& method, QVariant arguments = {})
    {
        return runTask(application.invoke(method, std::move(arguments)));
    }
    // Needs a view, so it may be used only after the first showStatusItems has made an item.
    QString lyric() const { return controller.statusBarView()->lyricView()->text(); }
};

} // namespace

TEST(StatusBarLyricsController, ShowsTheItemWithTheStoredWidthAndKeepsTheViewWhenHidden)
{
    ControllerRig rig;
    // Before any item: answered, nothing changes.
    EXPECT_TRUE(rig.call(u"updateLyrics"_s, QVariantMap { { u"lyric"_s, u"early"_s } }).isSuccess());
    EXPECT_TRUE(rig.call(u"hideStatusItems"_s).isSuccess());
    // Neither call may create the view, and the early lyric is not kept: the first showing below
    // starts with the name.
    EXPECT_EQ(rig.controller.statusBarView(), nullptr);
    EXPECT_TRUE(rig.bar.records.empty());

    EXPECT_TRUE(rig.call(u"showStatusItems"_s, QVariantMap {}).isSuccess());
    ASSERT_EQ(rig.bar.records.size(), 1u);
    // No width was sent, so this is the default of 300.
    EXPECT_DOUBLE_EQ(rig.bar.records[0].length, 300.0);
    EXPECT_EQ(rig.lyric(), u"Tolvane"_s);
    EXPECT_TRUE(rig.controller.statusBarView()->displayedButtons().isEmpty());

    rig.call(u"updateLyrics"_s, QVariantMap { { u"lyric"_s, u"晴天 - 周杰伦"_s } });
    // Sent while the item is there and without a width, so it changes the buttons in place. The
    // record count of 2 after the next showing proves that no item was made here.
    rig.call(u"showStatusItems"_s, QVariantMap { { u"buttons"_s, QStringList { u"previous"_s, u"play"_s } } });
    rig.call(u"hideStatusItems"_s);
    EXPECT_EQ(rig.bar.aliveCount(), 0);
    // The view belongs to the controller and not to the item, so it outlives the hide. The pointer
    // is compared with the next item's view below.
    StatusBarControlView* kept = rig.controller.statusBarView();

    // Buttons only, after a hide: the item again, with the width, text and list it had.
    rig.call(u"showStatusItems"_s, QVariantMap { { u"buttons"_s, QVariant::fromValue(nullptr) } });
    ASSERT_EQ(rig.bar.records.size(), 2u);
    EXPECT_DOUBLE_EQ(rig.bar.records[1].length, 300.0);
    EXPECT_EQ(rig.bar.records[1].view, kept);
    EXPECT_EQ(rig.lyric(), u"晴天 - 周杰伦"_s);
    EXPECT_EQ(kept->displayedButtons(), (QStringList { u"previous"_s, u"play"_s }));
}

TEST(StatusBarLyricsController, ReadsTheArgumentsAsTheProtocolAllows)
{
    ControllerRig rig;
    // Not a map: nothing.
    EXPECT_TRUE(rig.call(u"showStatusItems"_s, QVariantList { 1, 2 }).isSuccess());
    EXPECT_TRUE(rig.call(u"showStatusItems"_s).isSuccess());
    EXPECT_TRUE(rig.bar.records.empty());
    // A width as text and buttons that are not all texts count as absent.
    rig.call(u"showStatusItems"_s,
        QVariantMap { { u"width"_s, u"250"_s }, { u"buttons"_s, QVariantList { u"next"_s, 3 } } });
    ASSERT_EQ(rig.bar.records.size(), 1u);
    EXPECT_DOUBLE_EQ(rig.bar.records[0].length, 300.0);
    EXPECT_TRUE(rig.controller.statusBarView()->displayedButtons().isEmpty());

    struct LyricCase
    {
        QVariant arguments;
        QString shown;
    };
    // The cases run in order on one rig, and the second relies on the line the first one left. A
    // null QString is still a text and empties the line, whereas a null value leaves it alone. A
    // map without the lyric key, or no map at all, brings back the name.
    const QList<LyricCase> cases {
        { QVariantMap { { u"lyric"_s, u"a line"_s } }, u"a line"_s },
        // A null value: not a map of texts, so the line stays.
        { QVariantMap { { u"lyric"_s, QVariant::fromValue(nullptr) } }, u"a line"_s },
        { QVariantMap { { u"lyric"_s, QString() } }, QString() },
        { QVariantMap {}, u"Tolvane"_s },
        { QVariantMap { { u"other"_s, u"x"_s } }, u"Tolvane"_s },
        { u"not a map"_s, u"Tolvane"_s },
    };
    for (const LyricCase& lyricCase : cases) {
        EXPECT_TRUE(rig.call(u"updateLyrics"_s, lyricCase.arguments).isSuccess());
        EXPECT_EQ(rig.lyric(), lyricCase.shown) << lyricCase.arguments.toMap().keys().join(u',').toStdString();
    }
    EXPECT_EQ(rig.call(u"somethingElse"_s).kind, MethodResult::Kind::notImplemented);
}

TEST(StatusBarLyricsController, ReplacesTheItemOnceForABurstOfWidths)
{
    ControllerRig rig;
    // With no item yet there is nothing to replace, so the first width applies at once.
    rig.call(u"showStatusItems"_s, QVariantMap { { u"width"_s, 200 } });
    ASSERT_EQ(rig.bar.records.size(), 1u);
    EXPECT_DOUBLE_EQ(rig.bar.records[0].length, 200.0);
    rig.call(u"updateLyrics"_s, QVariantMap { { u"lyric"_s, u"kept"_s } });
    rig.call(u"showStatusItems"_s, QVariantMap { { u"buttons"_s, QStringList { u"next"_s } } });

    // A dragged slider: twenty steps, one replacement.
    for (int step = 0; step < 20; ++step)
        rig.call(u"showStatusItems"_s, QVariantMap { { u"width"_s, 231 + step } });
    // Checked before any settling wait: the old item of 200 is still the only one, and the new
    // width is just pending.
    EXPECT_EQ(rig.bar.records.size(), 1u);
    EXPECT_TRUE(rig.controller.recreatePending());
    // The extra 100 ms leaves the timer room to fire and the new item time to be made.
    QTest::qWait(StatusBarLyricsController::widthSettleMs + 100);
    ASSERT_EQ(rig.bar.records.size(), 2u);
    EXPECT_FALSE(rig.bar.records[0].alive);
    // The last width of the burst wins: 231 + 19 = 250.
    EXPECT_DOUBLE_EQ(rig.bar.records[1].length, 250.0);
    StatusBarControlView* view = rig.controller.statusBarView();
    // The view is the same one carried over, so it has to be resized along with the item, while
    // its text and buttons stay.
    EXPECT_DOUBLE_EQ(view->frame().width(), 250.0);
    // The lyric line is the width less the application button.
    EXPECT_DOUBLE_EQ(view->lyricRect().width(), 250.0 - view->buttonWidth());
    EXPECT_EQ(rig.lyric(), u"kept"_s);
    EXPECT_EQ(view->displayedButtons(), QStringList { u"next"_s });

    // A hide while a replacement waits leaves no item behind.
    rig.call(u"showStatusItems"_s, QVariantMap { { u"width"_s, 180 } });
    rig.call(u"hideStatusItems"_s);
    QTest::qWait(StatusBarLyricsController::widthSettleMs + 100);
    EXPECT_EQ(rig.bar.aliveCount(), 0);
    // The hide cancels the item but not the width, so the 180 is there for the next showing.
    EXPECT_DOUBLE_EQ(rig.controller.statusItemWidth(), 180.0);
}

TEST(StatusBarLyricsController, AClickedButtonSendsOnePlayControlAndNewButtonsShowUnderThePointer)
{
    ControllerRig rig;
    rig.call(u"showStatusItems"_s,
        QVariantMap { { u"buttons"_s, QStringList { u"previous"_s, u"pause"_s, u"next"_s, u"love"_s } } });
    StatusBarControlView* view = rig.controller.statusBarView();
    // Called directly in place of a real pointer; the slots are filled while the pointer is over
    // the view.
    view->mouseEntered();
    ASSERT_EQ(view->buttonSlots()->count(), 4);
    view->buttonClicked(u"pause"_s);
    // The play control reaches the application's handler through the event loop, so the loop has
    // to turn before the count is read.
    QTest::qWait(20);
    ASSERT_EQ(rig.playControls.size(), 1);
    EXPECT_EQ(rig.playControls[0].method, u"playControl"_s);
    EXPECT_EQ(rig.playControls[0].arguments.toMap(), (QVariantMap { { u"type"_s, u"pause"_s } }));

    // The pointer has not left, so the slots must change from four to one without another
    // mouseEntered.
    rig.call(u"showStatusItems"_s, QVariantMap { { u"buttons"_s, QStringList { u"play"_s } } });
    ASSERT_EQ(view->buttonSlots()->count(), 1);
    EXPECT_EQ(rowsOf(view->buttonSlots()).at(0).toMap().value(u"name"_s).toString(), u"play"_s);
}

TEST(LauncherHost, InstallsTheChannelBeforeTheApplicationSendsAndRegistersThePlugInsInOrder)
{
    struct Host : EngineHost
    {
        MethodMessenger messengerObject;
        PluginRegistry registry;
        MethodMessenger& messenger() override { return messengerObject; }
        PluginRegistry& pluginRegistry() override { return registry; }
        // This test has no QML engine, so a launcher that asked for one would end the run at once.
        QQmlEngine& engine() override { std::abort(); }
        QWindow* mainWindow() const override { return nullptr; }
    } host;
    // The launcher owns the bar through the unique_ptr the factory returns. This plain pointer
    // just looks at it and is valid only while the launcher lives.
    FakeStatusBar* bar = nullptr;
    LauncherHost launcher([&bar](EngineHost&) {
        auto made = std::make_unique<FakeStatusBar>();
        bar = made.get();
        return made;
    });
    EXPECT_FALSE(launcher.shouldTerminateAfterLastWindowClosed());
    launcher.awake(host);
    // Compares whole lists, so a plug-in that is missing, doubled or out of order fails here.
    EXPECT_EQ(host.registry.registeredNames(), LauncherHost::platformPluginNames);
    EXPECT_EQ(LauncherHost::platformPluginNames.size(), 21);
    EXPECT_EQ(LauncherHost::platformPluginNames.first(), u"system_colors"_s);
    EXPECT_EQ(LauncherHost::platformPluginNames.last(), u"window_manager"_s);

    MethodChannel application(host.messengerObject, u"cn.qelmor.tolvane/statusbar"_s, Side::application);
    // A success, and not notImplemented, shows that awake had already put the handler in place.
    EXPECT_TRUE(runTask(application.invoke(u"showStatusItems"_s, QVariantMap {})).isSuccess());
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->aliveCount(), 1);
    // Without a window to show, a reopen does nothing and still answers true.
    EXPECT_TRUE(launcher.handleReopen(false));
}

TEST(LauncherHost, GoingToTheBackgroundHidesTheWindowAsClosingDoesAndAReopenBringsItBack)
{
    struct Host : EngineHost
    {
        MethodMessenger messengerObject;
        PluginRegistry registry;
        QWindow window;
        MethodMessenger& messenger() override { return messengerObject; }
        PluginRegistry& pluginRegistry() override { return registry; }
        QQmlEngine& engine() override { std::abort(); }
        // The method is const but must hand out a window the launcher can show and hide, hence the
        // cast.
        QWindow* mainWindow() const override { return const_cast<QWindow*>(&window); }
    } host;
    LauncherHost launcher([](EngineHost&) { return std::make_unique<FakeStatusBar>(); });
    launcher.awake(host);
    host.window.show();
    ASSERT_TRUE(host.window.isVisible());

    MethodChannel application(host.messengerObject, u"move_to_background"_s, Side::application);
    // An unknown method on this channel is turned down and must leave the window as it was.
    EXPECT_EQ(runTask(application.invoke(u"somethingElse"_s)).kind, MethodResult::Kind::notImplemented);
    EXPECT_TRUE(host.window.isVisible());
    EXPECT_TRUE(runTask(application.invoke(u"moveTaskToBack"_s)).isSuccess());
    EXPECT_FALSE(host.window.isVisible());

    // The flag is false because no window is visible at this point, and the window must come back
    // when a start id is passed too.
    EXPECT_TRUE(launcher.handleReopen(false, u"token-of-the-start"_s));
    EXPECT_TRUE(host.window.isVisible());
}

TEST(X11StartupNotification, RemovesTheStartByItsIdQuotingWhatTheProtocolWouldSplit)
{
    // An id without special characters goes out bare, with no quotes.
    EXPECT_EQ(startupRemoveMessage(u"menu-1234_TIME5678"_s), QByteArray("remove: ID=menu-1234_TIME5678"));
    // A space would end the value, so the whole id is put in quotes.
    EXPECT_EQ(startupRemoveMessage(u"a b"_s), QByteArray("remove: ID=\"a b\""));
    // A quote inside the id gets a backslash as well as the outer quotes, so a"b is sent as
    // "a\"b".
    EXPECT_EQ(startupRemoveMessage(u"a\"b"_s), QByteArray("remove: ID=\"a\\\"b\""));
}
