/*
 * Connects the launcher's desktop parts to the engine. awake() makes the tray, the status bar and
 * its lyrics controller, then opens the method channels and registers the plug-ins; a part without
 * a factory is left out. Tray clicks go to the lyrics controller, to the desktop lyrics channel or
 * to showFirstWindow(). The callbacks look up the main window through m_host when they run, and
 * willTerminate() clears it.
 */
#include "launcher/LauncherHost.h"

#include "launcher/X11StartupNotification.h"
#include "lyrics/DesktopLyricBridge.h"
#include "platform/OverlayWindowService.h"
#include "platform/PluginRegistry.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QWindow>

using namespace Qt::StringLiterals;

namespace {

// A plug-in of this platform: a name for the adapter that serves it.
class NamedPlugin : public PlatformPlugin
{
public:
    explicit NamedPlugin(QString name)
        : m_name(std::move(name))
    {
    }
    QString name() const override { return m_name; }

private:
    QString m_name;
};

} // namespace

// Each name gets a NamedPlugin in registerPlatformPlugins(); the overlay service is registered
// separately, under its own name and with a real object.
const QStringList LauncherHost::platformPluginNames = {
    u"system_colors"_s,
    u"media_controls"_s,
    u"audio_session"_s,
    u"connectivity"_s,
    u"device_info"_s,
    u"dynamic_color"_s,
    u"desktop_controls"_s,
    u"window_styling"_s,
    u"audio_engine_libraries"_s,
    u"qr_code_scanner"_s,
    u"network_info"_s,
    u"package_info"_s,
    u"application_folders"_s,
    u"screen_info"_s,
    u"preferences"_s,
    u"sqlite"_s,
    u"sqlite_library"_s,
    u"system_tray"_s,
    u"url_launcher"_s,
    u"keep_screen_awake"_s,
    u"window_manager"_s,
};

// The factories are only stored here; awake() calls them once there is a host.
LauncherHost::LauncherHost(std::function<std::unique_ptr<SystemStatusBar>(EngineHost&)> makeStatusBar,
    std::function<std::unique_ptr<OverlayWindowService>()> makeOverlay,
    std::function<std::unique_ptr<DesktopTray>()> makeTray)
    : m_makeStatusBar(std::move(makeStatusBar))
    , m_makeOverlay(std::move(makeOverlay))
    , m_makeTray(std::move(makeTray))
{
}

LauncherHost::~LauncherHost() = default;

void LauncherHost::awake(EngineHost& host)
{
    // Set first, because the callbacks installed below reach the window through it.
    m_host = &host;
    if (m_makeTray)
        m_tray = m_makeTray();
    if (m_makeStatusBar)
        m_statusBar = m_makeStatusBar(host);
    if (m_statusBar) {
        // The channel's handler is installed before the application can send.
        m_lyricsController = std::make_unique<StatusBarLyricsController>(*m_statusBar);
        m_lyricsController->setUp(host.messenger());
        m_lyricsController->appButtonAction = [this] { toggleApplication(); };
    }
    QGuiApplication::setWindowIcon(applicationIcon());
    if (m_tray)
        setUpTray(host);
    m_backgroundChannel.emplace(host.messenger(), backgroundChannelName, MethodMessenger::Side::launcher);
    m_backgroundChannel->setMethodCallHandler(
        [this](const MethodCall& call, MethodReply reply) { moveToBackground(call, std::move(reply)); });
    registerPlatformPlugins(host.pluginRegistry());
    if (m_makeOverlay)
        host.pluginRegistry().registrarFor(OverlayWindowService::pluginName).registerPlugin(m_makeOverlay());
}

void LauncherHost::registerPlatformPlugins(PluginRegistry& registry)
{
    for (const QString& name : platformPluginNames)
        registry.registrarFor(name).registerPlugin(std::make_unique<NamedPlugin>(name));
}

void LauncherHost::setUpTray(EngineHost& host)
{
    // The controller is looked up at each click, so without a status bar the playback entries do
    // nothing.
    m_tray->onShowWindow = [this] { showFirstWindow(); };
    m_tray->onPlayControl = [this](const QString& name) {
        if (m_lyricsController)
            m_lyricsController->sendPlayControl(name);
    };
    // The channel must exist before the toggle callback is set, as that callback dereferences it
    // unchecked.
    m_desktopLyricsChannel.emplace(host.messenger(), desktopLyricsChannelName, MethodMessenger::Side::launcher);
    m_tray->onToggleDesktopLyrics = [this] { m_desktopLyricsChannel->invokeMethod(u"toggleDesktopLyrics"_s); };
    // exit(), not quit(): quit() first asks the windows to close, and the main window only hides when asked.
    m_tray->onQuit = [] { QCoreApplication::exit(0); };
    // The main window may not be loaded yet, so it is asked for again after each root object the
    // engine creates. The tray is the connection's context, which ends it when the tray goes.
    if (auto* engine = qobject_cast<QQmlApplicationEngine*>(&host.engine())) {
        QObject::connect(engine, &QQmlApplicationEngine::objectCreated, m_tray.get(), [this] {
            if (m_tray && m_host)
                m_tray->watchWindow(m_host->mainWindow());
        });
    }
    // Covers a window that already exists, for which no signal would come.
    m_tray->watchWindow(host.mainWindow());
}

// Each path replies once. The answer is success even when there is no window to hide.
void LauncherHost::moveToBackground(const MethodCall& call, MethodReply reply)
{
    if (call.method != u"moveTaskToBack"_s) {
        reply(MethodResult::notImplemented());
        return;
    }
    // As closing the window does: hidden, playing on, back through the tray or a new start.
    if (QWindow* window = m_host ? m_host->mainWindow() : nullptr)
        window->hide();
    reply(MethodResult::success(true));
}

void LauncherHost::willTerminate()
{
    // Taken down in reverse order of making: the controller was built on the status bar, and a
    // TrayStatusItem calls its tray in its destructor.
    m_lyricsController.reset();
    m_statusBar.reset();
    m_tray.reset();
    // From here on showFirstWindow() and toggleApplication() find no window and do nothing.
    m_host = nullptr;
}

bool LauncherHost::handleReopen(bool hasVisibleWindows, const QString& activationToken)
{
    // A visible window only comes to the front, as any reopened program's does.
    Q_UNUSED(hasVisibleWindows);
    showFirstWindow(activationToken);
    // True even when there was no main window to bring forward.
    return true;
}

// The order matters. Qt's Wayland plug-in reads the token from the environment when the window is
// activated, so it is set before requestActivate(). A hidden window is shown before it is raised.
void LauncherHost::showFirstWindow(const QString& activationToken)
{
    QWindow* window = m_host ? m_host->mainWindow() : nullptr;
    if (!window)
        return;
    // Wayland's compositor raises a window only for the token of the start that asked.
    if (!activationToken.isEmpty() && QGuiApplication::platformName().startsWith(u"wayland"_s))
        qputenv("XDG_ACTIVATION_TOKEN", activationToken.toUtf8());
    if (!window->isVisible())
        window->show();
    // Only the minimised flag is removed, so a window that was maximised before comes back
    // maximised.
    if (window->windowStates() & Qt::WindowMinimized)
        window->setWindowStates(window->windowStates() & ~Qt::WindowMinimized);
    window->raise();
    window->requestActivate();
    // On X11 the desktop may show a busy cursor until the start is reported complete, which is
    // done once the window has been asked to the front.
    if (!activationToken.isEmpty() && QGuiApplication::platformName() == u"xcb"_s)
        completeX11StartupNotification(activationToken);
}

// Hides the window only when it is both visible and active. One that is visible behind another
// program is brought forward instead, so it takes a second press to hide it.
void LauncherHost::toggleApplication()
{
    QWindow* window = m_host ? m_host->mainWindow() : nullptr;
    if (window && window->isVisible() && window->isActive()) {
        window->hide();
        return;
    }
    showFirstWindow();
}
