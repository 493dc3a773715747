// The status item's hosts and the overlay window in a real X server, on a
// private session bus (see with-desktop.sh). Screenshots go to
// TOLVANE_ARTIFACTS_DIR.
#include "launcher/DesktopStatusBar.h"
#include "launcher/DesktopTray.h"
#include "launcher/StatusBarLyricsController.h"
#include "launcher/X11OverlayWindowService.h"
#include "lyrics/DesktopLyricBridge.h"
#include "lyrics/DesktopLyricOverlayViewModel.h"
#include "lyrics/StatusBarChannelHandler.h"
#include "platform/MethodChannel.h"
#include "support/FakeDesktopLyricPlayback.h"
#include "support/ModelRows.h"
#include "support/TestSettings.h"
#include "support/TestTask.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QMouseEvent>
#include <QPainter>
#include <QProcess>
#include <QQmlEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QRasterWindow>
#include <QRegularExpression>
#include <QScreen>
#include <QSettings>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

// The test's waits end at one deadline: the seconds ctest gives it
// (TOLVANE_TEST_SECONDS, from its TIMEOUT) less a share for ending, so a busy
// machine makes it slower, never wrong.
const QDeadlineTimer testDeadline = [] {
    bool ok = false;
    const double given = qEnvironmentVariable("TOLVANE_TEST_SECONDS").toDouble(&ok);
    const double seconds = ok && given > 0 ? given : 900.0;
    return QDeadlineTimer(qint64((seconds - std::clamp(seconds * 0.15, 20.0, 60.0)) * 1000));
}();

// What one wait may take: the time left to the deadline.
int waitMs()
{
    return int(std::max<qint64>(1, testDeadline.remainingTime()));
}

// The window's next frame is on screen: a screenshot then shows what it holds now.
bool presented(QQuickWindow* window)
{
    std::atomic<bool> swapped = false;
    const QMetaObject::Connection connection = QObject::connect(
        window, &QQuickWindow::frameSwapped, window, [&swapped] { swapped = true; }, Qt::DirectConnection);
    window->update();
    const bool shown = QTest::qWaitFor([&] { return swapped.load(); }, waitMs());
    QObject::disconnect(connection);
    return shown;
}

QString artifacts()
{
    const QString dir = qEnvironmentVariable("TOLVANE_ARTIFACTS_DIR", QDir::tempPath() + u"/tolvane-desktop"_s);
    QDir().mkpath(dir);
    return dir;
}

QString run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    // Waited for with the event loop turning: the program may call back into this process.
    if (!QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, waitMs()))
        process.kill();
    return QString::fromUtf8(process.readAllStandardOutput()) + QString::fromUtf8(process.readAllStandardError());
}

// A process the test started, stopped by its pid when the test ends.
struct Started
{
    QProcess process;
    ~Started()
    {
        if (process.state() != QProcess::NotRunning) {
            process.terminate();
            if (!process.waitForFinished(waitMs()))
                process.kill();
            process.waitForFinished(waitMs());
        }
    }
};

// A desktop background: a window with a pattern that counts the presses it gets.
class Background : public QRasterWindow
{
public:
    int presses = 0;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        QLinearGradient gradient(0, 0, width(), height());
        gradient.setColorAt(0, QColor(0x2b, 0x5f, 0x8a));
        gradient.setColorAt(1, QColor(0x8a, 0x3b, 0x5f));
        painter.fillRect(QRect(0, 0, width(), height()), gradient);
        painter.setPen(QColor(255, 255, 255, 120));
        for (int x = 0; x < width(); x += 80)
            painter.drawLine(x, 0, x, height());
    }
    void mousePressEvent(QMouseEvent*) override { ++presses; }
};

struct AppEnd
{
    MethodMessenger messenger;
    bool playing = true;
    int toggles = 0;
    TestSettings prefs;
    // One song, whose player each click on play or pause switches.
    struct OneSong final : StatusBarPlayback
    {
        AppEnd& app;
        explicit OneSong(AppEnd& app)
            : app(app)
        {
        }
        bool hasPlayer() const override { return true; }
        bool playing() const override { return app.playing; }
        void togglePlayPause() override
        {
            ++app.toggles;
            app.playing = !app.playing;
        }
        void next() override { }
        void previous() override { }
        std::optional<StatusBarSong> currentSong() const override
        {
            return StatusBarSong { u"1"_s, u"晴天"_s, u"周杰伦"_s, u"i1"_s, false, u"晴天 - 周杰伦"_s };
        }
        QCoro::Task<bool> setFavourite(bool, QStringList) override { co_return false; }
        void setWindowTitle(const QString&) override { }
    } song { *this };
    std::unique_ptr<StatusBarChannelHandler> handler;

    AppEnd()
    {
        prefs.settings.playerSettings.enableStatusBarLyric = true;
        prefs.settings.playerSettings.macStatusBarWidth = 300;
        handler = std::make_unique<StatusBarChannelHandler>(messenger, StatusBarContext { song, &prefs.settings });
        handler->registerStatusBarChannel();
    }
};

} // namespace

TEST(DesktopTray, AppearsWhileTheWindowIsHiddenCarriesTheStatusLyricAndItsMenuPlaysAndPauses)
{
    Started watcher;
    watcher.process.start(QCoreApplication::applicationDirPath() + u"/sni_watcher"_s, {});
    ASSERT_TRUE(watcher.process.waitForReadyRead(waitMs()));
    ASSERT_TRUE(watcher.process.readLine().startsWith("ready"));

    AppEnd app;
    DesktopTray tray;
    QRasterWindow window;
    window.resize(400, 300);
    window.show();
    tray.watchWindow(&window);
    // The window is there: nothing in the tray, with the status-bar lyric off.
    EXPECT_FALSE(tray.shown());
    window.hide();
    ASSERT_TRUE(tray.shown());
    window.show();
    EXPECT_FALSE(tray.shown());

    DesktopStatusBar bar(nullptr, &tray, false);
    StatusBarLyricsController controller(bar);
    controller.setUp(app.messenger);
    tray.onPlayControl = [&controller](const QString& name) { controller.sendPlayControl(name); };
    app.handler->start();
    app.handler->syncTitleAndStatusBar();
    // The status-bar lyric keeps the item there with the window shown.
    ASSERT_TRUE(QTest::qWaitFor([&] { return tray.shown(); }, waitMs()));

    // Each showing registers the item anew: the one that counts is the last,
    // which answers on the bus.
    QByteArray out;
    QString service;
    const QStringList ping { u"call"_s, u"--session"_s, u"--dest"_s, u""_s, u"--object-path"_s,
        u"/StatusNotifierItem"_s, u"--method"_s, u"org.freedesktop.DBus.Properties.Get"_s,
        u"org.kde.StatusNotifierItem"_s, u"Id"_s };
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            out += watcher.process.readAll();
            const qsizetype at = out.lastIndexOf("registered ");
            if (at < 0)
                return false;
            service = QString::fromUtf8(out.mid(at + 11)).trimmed().section(u'\n', 0, 0);
            QStringList call = ping;
            call[3] = service;
            return !run(u"gdbus"_s, call).contains(u"Error"_s);
        },
        waitMs()))
        << "no item registered on the watcher: " << out.toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller.statusBarView() != nullptr; }, waitMs()));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return controller.statusBarView()->lyricView()->text() == u"晴天 - 周杰伦"_s; }, waitMs()));
    // The lyric line is the item's tooltip.
    const QStringList item { u"call"_s, u"--session"_s, u"--dest"_s, service, u"--object-path"_s,
        u"/StatusNotifierItem"_s, u"--method"_s, u"org.freedesktop.DBus.Properties.Get"_s,
        u"org.kde.StatusNotifierItem"_s, u"ToolTip"_s };
    EXPECT_TRUE(QTest::qWaitFor([&] { return run(u"gdbus"_s, item).contains(u"晴天 - 周杰伦"_s); }, waitMs()))
        << run(u"gdbus"_s, item).toStdString();

    const QStringList dest { u"call"_s, u"--session"_s, u"--dest"_s, service, u"--object-path"_s, u"/MenuBar"_s,
        u"--method"_s };
    const auto layout = [&] {
        return run(
            u"gdbus"_s, dest + QStringList { u"com.canonical.dbusmenu.GetLayout"_s, u"0"_s, u"int32 -1"_s, u"[]"_s });
    };
    for (const char* label : { "Show Tolvane", "Pause", "Next", "Previous", "Favourite", "Desktop Lyrics", "Quit" })
        EXPECT_TRUE(layout().contains(u"'label': <'"_s + QString::fromUtf8(label) + u"'>"_s)) << label;
    const QRegularExpression pause(uR"(\((\d+), \{[^}]*'label': <'Pause'>)"_s);
    const QRegularExpressionMatch found = pause.match(layout());
    ASSERT_TRUE(found.hasMatch()) << layout().toStdString();
    run(u"gdbus"_s,
        dest + QStringList { u"com.canonical.dbusmenu.Event"_s, found.captured(1), u"clicked"_s, u"<0>"_s, u"0"_s });
    ASSERT_TRUE(QTest::qWaitFor([&] { return app.toggles == 1; }, waitMs()));
    EXPECT_FALSE(app.playing);
    // The next update offers Play in its place.
    app.handler->syncTitleAndStatusBar();
    ASSERT_TRUE(QTest::qWaitFor([&] { return layout().contains(u"'label': <'Play'>"_s); }, waitMs()));

    // The status-bar lyric switched off: the item goes with the window shown, and its tooltip is the name.
    controller.handleStatusBarCall({ u"hideStatusItems"_s, {} }, MethodReply());
    EXPECT_FALSE(tray.shown());
    EXPECT_EQ(tray.trayIcon()->toolTip(), u"Tolvane"_s);
}

TEST(BarWindowStatusItem, ShowsTheLyricLineAndTheButtonsUnderThePointer)
{
    Background background;
    background.setGeometry(QGuiApplication::primaryScreen()->geometry());
    background.show();
    AppEnd app;
    QQmlEngine engine;
    DesktopStatusBar bar(&engine, nullptr, true);
    StatusBarLyricsController controller(bar);
    controller.setUp(app.messenger);
    app.handler->start();
    app.handler->syncTitleAndStatusBar();
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller.statusBarView() != nullptr; }, waitMs()));
    QQuickWindow* window = nullptr;
    for (QWindow* each : QGuiApplication::topLevelWindows()) {
        if (auto* quick = qobject_cast<QQuickWindow*>(each); quick && quick->isVisible())
            window = quick;
    }
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window, waitMs()));
    EXPECT_EQ(window->width(), 300);
    EXPECT_EQ(window->height(), 22);
    EXPECT_TRUE(window->flags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(window->flags() & Qt::WindowDoesNotAcceptFocus);
    // At first at the bottom right of the work area, clear of a maximised window's title bar.
    QScreen* workScreen = QGuiApplication::primaryScreen();
    const QRect workArea = workScreen->availableGeometry();
    EXPECT_EQ(window->position(),
        QPoint(workArea.right() + 1 - 300 - BarWindowStatusItem::margin,
            workArea.bottom() + 1 - 22 - BarWindowStatusItem::bottomClearance));
    ASSERT_TRUE(presented(window));
    QScreen* screen = QGuiApplication::primaryScreen();
    const QRect area = window->geometry().adjusted(-40, -8, 8, 40);
    screen->grabWindow(0, area.x(), area.y(), area.width(), area.height()).save(artifacts() + u"/bar-lyric.png"_s);

    // The pointer over it: the four buttons.
    const QPoint centre = window->geometry().center();
    run(u"xdotool"_s, { u"mousemove"_s, QString::number(centre.x()), QString::number(centre.y()) });
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller.statusBarView()->buttonSlots()->count() == 4; }, waitMs()));
    ASSERT_TRUE(presented(window));
    screen->grabWindow(0, area.x(), area.y(), area.width(), area.height()).save(artifacts() + u"/bar-buttons.png"_s);
    // A click on the pause slot.
    const double pauseX = rowsOf(controller.statusBarView()->buttonSlots()).at(1).toMap().value(u"x"_s).toDouble() + 13;
    run(u"xdotool"_s,
        { u"mousemove"_s, QString::number(window->x() + int(pauseX)), QString::number(window->y() + 11), u"click"_s,
            u"1"_s });
    ASSERT_TRUE(QTest::qWaitFor([&] { return app.toggles == 1; }, waitMs()));

    // Dragged by its free left part towards the top of the screen: it stops
    // below the strip where a maximised window has its title bar, and that is
    // where the next bar window appears.
    const QPoint grip(window->x() + 30, window->y() + 11);
    run(u"xdotool"_s,
        { u"mousemove"_s, QString::number(grip.x()), QString::number(grip.y()), u"mousedown"_s, u"1"_s, u"mousemove"_s,
            QString::number(grip.x() - 200), QString::number(grip.y() - 300), u"mousemove"_s,
            QString::number(grip.x() - 400), u"0"_s, u"mouseup"_s, u"1"_s });
    const QPoint dropped(grip.x() - 400 - 30, workArea.top() + BarWindowStatusItem::topClearance);
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->position() == dropped; }, waitMs()))
        << window->x() << "," << window->y();
    screen->grabWindow(0, 0, 0, workArea.width(), 200).save(artifacts() + u"/bar-dragged.png"_s);
    QSettings kept(QSettings::IniFormat, QSettings::UserScope, u"Tolvane"_s, u"launcher"_s);
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return kept.value(BarWindowStatusItem::positionKey).toPoint() == dropped; }, waitMs()));
    EXPECT_EQ(BarWindowStatusItem::placedAt(workArea, QSize(300, 22), dropped), dropped);
    // A kept place off this screen comes back inside it.
    EXPECT_EQ(BarWindowStatusItem::placedAt(QRect(0, 0, 1280, 800), QSize(300, 22), QPoint(5000, -50)),
        QPoint(980, BarWindowStatusItem::topClearance));
}

namespace {

// Plays a song in the background.
struct OverlayRig
{
    TestSettings prefs;
    PlayerSettings& settings = prefs.settings.playerSettings;
    FakeDesktopLyricPlayback playback;

    OverlayRig() { playback.song = u"晴天 - 周杰伦"_s; }
    DesktopLyricContext context() { return { .playback = playback, .settings = &prefs.settings }; }
};

} // namespace

TEST(X11OverlayWindow, WithoutACompositorIsNotPermitted)
{
    ASSERT_FALSE(X11OverlayWindowService::compositorRunning());
    X11OverlayWindowService service;
    OverlayRig rig;
    PlayerSettings& settings = rig.settings;
    DesktopLyricBridge bridge(&service, rig.context());
    runTask(bridge.toggleDesktopLyrics());
    EXPECT_FALSE(settings.enableDesktopLyric);
    EXPECT_FALSE(bridge.overlayOpen());
    EXPECT_EQ(service.window(), nullptr);
}

TEST(X11OverlayWindow, WithACompositorLetsClicksThroughAndShowsTheLine)
{
    Background background;
    background.setGeometry(QGuiApplication::primaryScreen()->geometry());
    background.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&background, waitMs()));
    Started compositor;
    compositor.process.start(u"xcompmgr"_s, {});
    ASSERT_TRUE(QTest::qWaitFor([] { return X11OverlayWindowService::compositorRunning(); }, waitMs()));

    X11OverlayWindowService service;
    OverlayRig rig;
    PlayerSettings& settings = rig.settings;
    settings.desktopLyricTextSize = 28;
    settings.desktopLyricOffset = 60;
    DesktopLyricBridge bridge(&service, rig.context());
    // Two opens on their way at once make one window.
    QCoro::Task<void> first = bridge.toggleDesktopLyrics();
    QCoro::Task<bool> second = bridge.showDesktopLyrics();
    runTask(std::move(first));
    EXPECT_TRUE(runTask(std::move(second)));
    ASSERT_TRUE(settings.enableDesktopLyric);
    ASSERT_NE(service.window(), nullptr);
    int overlays = 0;
    for (QWindow* each : QGuiApplication::topLevelWindows())
        overlays += each->isVisible() && each->flags().testFlag(Qt::WindowTransparentForInput) ? 1 : 0;
    EXPECT_EQ(overlays, 1);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(service.window(), waitMs()));
    bridge.onLyricLine(u"故事的小黄花 从出生那年就飘着"_s, std::nullopt, std::nullopt);
    EXPECT_EQ(service.model()->firstLine(), u"故事的小黄花 从出生那年就飘着"_s);
    EXPECT_TRUE(service.model()->shown());
    ASSERT_TRUE(presented(service.window()));
    QGuiApplication::primaryScreen()->grabWindow(0).save(artifacts() + u"/overlay.png"_s);

    run(u"xdotool"_s, { u"mousemove"_s, u"300"_s, u"400"_s, u"click"_s, u"1"_s });
    EXPECT_TRUE(QTest::qWaitFor([&] { return background.presses == 1; }, waitMs())) << "the click did not pass through";

    runTask(bridge.toggleDesktopLyrics());
    EXPECT_FALSE(bridge.overlayOpen());
    EXPECT_EQ(service.window(), nullptr);
}

namespace {

QStringList qmlWarnings;

void collectQmlWarnings(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type != QtDebugMsg && message.contains(u"qrc:/"_s))
        qmlWarnings.append(message);
    std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
}

} // namespace

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    // What the bar window keeps goes to a folder of the run's own.
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(u"Tolvane"_s);
    QQuickStyle::setStyle(u"Material"_s);
    qInstallMessageHandler(collectQmlWarnings);
    const int result = RUN_ALL_TESTS();
    // A QML warning of a window fails the run.
    if (!qmlWarnings.isEmpty()) {
        std::fprintf(stderr, "QML warnings:\n%s\n", qmlWarnings.join(u'\n').toLocal8Bit().constData());
        return 1;
    }
    return result;
}
