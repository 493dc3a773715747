#include "main.h"

#include "app/AppServices.h"
#include "app/AppStartupSteps.h"
#include "app/LauncherSide.h"
#include "app/Startup.h"
#include "core/Log.h"
#include "core/Pinyin.h"
#include "core/Texts.h"
#include "lyrics/DesktopLyricOverlayViewModel.h"
#include "platform/MethodChannel.h"
#include "platform/PluginRegistry.h"
#include "platform/SingleInstance.h"
#include "platform/TerminationSignals.h"
#include "playback/Playback.h"
#include "preferences/AppSettings.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QMetaObject>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <malloc.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

// Quits with a failure once the event loop runs, also when the start
// completed before it.
void quitLater(int code)
{
    QMetaObject::invokeMethod(
        qApp, [code] { QCoreApplication::exit(code); }, Qt::QueuedConnection);
}

QQuickWindow* mainWindow(QQmlApplicationEngine& engine)
{
    const QList<QObject*> roots = engine.rootObjects();
    return roots.isEmpty() ? nullptr : qobject_cast<QQuickWindow*>(roots.first());
}

// The first frame needs nothing of the audio engine, so it is checked once the
// window has drawn. A failure still ends the program with the engine's own text.
// The check also finds the audio output and the proxy starts then, so the
// first song opens on them instead of finding them itself.
void checkAudioEngineAfterFirstFrame(QQuickWindow* window, AppServices* services)
{
    struct Pending
    {
        QMetaObject::Connection firstFrame;
        bool begun = false;
    };
    auto pending = std::make_shared<Pending>();
    const auto begin = [pending, services] {
        if (std::exchange(pending->begun, true))
            return;
        QObject::disconnect(pending->firstFrame);
        if (Playback* playback = services->playback())
            playback->prepareLocalPlayback();
        checkAudioEngineInBackground(
            qApp,
            [](const std::optional<QString>& error) {
                if (!error)
                    return;
                std::fputs(framedConsoleMessage(*error).toLocal8Bit().constData(), stderr);
                QCoreApplication::exit(1);
            },
            [services](const QString& output) {
                if (Playback* playback = services->playback())
                    playback->useOutputFoundAhead(output);
            });
    };
    if (window) {
        pending->firstFrame = QObject::connect(window, &QQuickWindow::frameSwapped, qApp, begin, Qt::QueuedConnection);
        // The first frame may have been drawn while the start went on: a
        // window at rest draws no other, so one more is asked for.
        window->update();
    }
    // A window that does not draw yet, e.g. one started on a hidden screen, gets its engine checked as well.
    QTimer::singleShot(std::chrono::seconds(5), qApp, begin);
}

// Once the start has settled, the pinyin tables are built on a thread of
// their own: the first Chinese text to sort or search (a sync's titles, a
// server's search results) would otherwise wait a second or more for them.
// The start-up and that build free much of what they allocated, but the
// allocator keeps those pages; they go back to the system after it.
void prepareInBackgroundAfterTheStart()
{
    QTimer::singleShot(std::chrono::seconds(5), qApp, [] {
        QThread* building = QThread::create(preparePinyinTable);
        building->setObjectName(u"pinyin"_s);
        QObject::connect(building, &QThread::finished, qApp, [building] {
            building->deleteLater();
            malloc_trim(0);
        });
        // An end in the middle of the build waits for it a moment, not for
        // as long as a loaded machine may take to finish it.
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, building,
            [building] { building->wait(QDeadlineTimer(std::chrono::seconds(1))); });
        building->start();
    });
}

QCoro::Task<void> runStart(AppServices& services, StartupSteps& steps, QQmlApplicationEngine& engine, bool alone)
{
    const bool started = co_await startApplication(services, steps, engine);
    if (!started) {
        quitLater(1);
        co_return;
    }
    checkAudioEngineAfterFirstFrame(mainWindow(engine), &services);
    prepareInBackgroundAfterTheStart();
    // Logged here so that it reaches the day's log file, which opens during the start.
    if (alone)
        logInfo(QStringLiteral("没有可用的会话总线，未检查是否已有实例在运行"));
}

// Whether OpenGL can only be a software rasterizer here: no GPU shows as a
// device (the kernel's DRM nodes serve every open and Mesa driver, NVIDIA's own
// driver has devices of its own), or Mesa is told to draw in software.
bool onlySoftwareOpenGl()
{
    const QByteArray forced = qgetenv("LIBGL_ALWAYS_SOFTWARE").toLower();
    if (!forced.isEmpty() && forced != "0" && forced != "false" && forced != "no")
        return true;
    const QStringList gpuNodes = QDir(u"/dev/dri"_s).entryList({ u"renderD*"_s, u"card*"_s }, QDir::System);
    return gpuNodes.isEmpty() && !QFileInfo::exists(u"/dev/nvidiactl"_s);
}

// A software rasterizer (llvmpipe) behind Qt Quick's OpenGL renderer draws the
// whole window again for every change: while a song plays, the time's turn
// each second cost several times the audio engine's own CPU, and its threads
// and compiled shaders take tens of megabytes. Qt Quick's own software
// renderer repaints only what changed and needs none of that. A GPU keeps
// OpenGL, and a renderer the user chose is kept.
void preferSoftwareSceneGraphWithoutGpu()
{
    if (qEnvironmentVariableIsSet("QT_QUICK_BACKEND") || qEnvironmentVariableIsSet("QSG_RHI_BACKEND"))
        return;
    if (onlySoftwareOpenGl())
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
}

// What the launcher reaches of the running application.
class RunningEngine : public EngineHost
{
public:
    RunningEngine(AppServices& services, QQmlApplicationEngine& engine)
        : m_services(services)
        , m_engine(engine)
    {
    }
    MethodMessenger& messenger() override { return m_services.methodMessenger(); }
    PluginRegistry& pluginRegistry() override { return m_services.pluginRegistry(); }
    QQmlEngine& engine() override { return m_engine; }
    QWindow* mainWindow() const override { return ::mainWindow(m_engine); }

private:
    AppServices& m_services;
    QQmlApplicationEngine& m_engine;
};

} // namespace

int appMain(int argc, char* argv[], LauncherSide* launcher)
{
    if (argc == 2 && std::strcmp(argv[1], audioEngineCheckFlag) == 0)
        return runAudioEngineCheck();
    // A widgets application: the tray item's menu is a widget menu.
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(u"Tolvane"_s);
    // The desktop entry's name: Wayland's app id, and how a desktop ties the window to its menu entry.
    QGuiApplication::setDesktopFileName(u"cn.qelmor.tolvane"_s);
    useToolkitTranslations(currentLanguage());
    preferSoftwareSceneGraphWithoutGpu();

    // A second start shows the running program's window and ends.
    SingleInstance instance;
    const SingleInstance::Claim claim = instance.claim();
    if (claim == SingleInstance::Claim::handedOver)
        return 0;
    if (claim == SingleInstance::Claim::ownerSilent) {
        std::fputs("Tolvane is already running but does not answer.\n", stderr);
        return 1;
    }

    TerminationSignals termination;
    QObject::connect(&termination, &TerminationSignals::terminationRequested, &app, [](int signalNumber) {
        logInfo(QStringLiteral("收到退出信号 %1，正在退出").arg(signalNumber));
        // exit(), not quit(): quit() first asks the windows to close, and the
        // main window only hides when asked.
        QCoreApplication::exit(0);
    });

    AppServices services;
    AppStartupSteps steps(services);
    QQmlApplicationEngine engine;
    retranslateOnLanguageChange(&engine);
    services.setWindowRaiser([&engine] { showAndRaise(mainWindow(engine)); });
    // A title set before the window is loaded waits for it.
    auto pendingTitle = std::make_shared<std::optional<QString>>();
    services.setWindowTitleSetter([&engine, pendingTitle](const QString& title) {
        if (QQuickWindow* window = mainWindow(engine))
            window->setTitle(title);
        else
            *pendingTitle = title;
    });
    QObject::connect(&engine, &QQmlApplicationEngine::objectCreated, &app, [&engine, pendingTitle] {
        QQuickWindow* window = mainWindow(engine);
        if (window && *pendingTitle)
            window->setTitle(**pendingTitle);
        pendingTitle->reset();
    });
    RunningEngine host(services, engine);
    if (launcher) {
        app.setQuitOnLastWindowClosed(launcher->shouldTerminateAfterLastWindowClosed());
        launcher->awake(host);
    }
    QObject::connect(
        &instance, &SingleInstance::activationRequested, &app, [&services, &engine, launcher](const QString& token) {
            if (!launcher) {
                services.raiseWindow();
                return;
            }
            const QWindow* window = mainWindow(engine);
            launcher->handleReopen(window && window->isVisible(), token);
        });
    auto started = runStart(services, steps, engine, claim == SingleInstance::Claim::noBus);
    const int code = app.exec();
    if (launcher)
        launcher->willTerminate();
    // The event loop has ended: what the credential store has not yet taken
    // would be lost with the process.
    if (AppSettings* settings = services.settings())
        settings->finishSecretWrites(std::chrono::seconds(10));
    return code;
}

int overlayMain(int argc, char* argv[])
{
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(u"Tolvane"_s);
    useToolkitTranslations(currentLanguage());
    QQuickStyle::setStyle(u"Material"_s);
    // On its own the overlay shows nothing until a message with settings arrives.
    DesktopLyricOverlayViewModel model;
    QQmlEngine engine;
    QQmlEngine::setObjectOwnership(&model, QQmlEngine::CppOwnership);
    QQmlComponent component(&engine, QUrl(u"qrc:/Tolvane/DesktopLyricsOverlayView.qml"_s));
    std::unique_ptr<QObject> window(
        component.createWithInitialProperties({ { u"model"_s, QVariant::fromValue(&model) } }));
    auto* shown = qobject_cast<QWindow*>(window.get());
    if (!shown)
        return 1;
    shown->show();
    return app.exec();
}
