#include "launcher/LauncherHost.h"

#include "platform/OverlayWindowService.h"
#include "platform/PluginRegistry.h"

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

LauncherHost::LauncherHost(std::function<std::unique_ptr<SystemStatusBar>(EngineHost&)> makeStatusBar,
    std::function<std::unique_ptr<OverlayWindowService>()> makeOverlay)
    : m_makeStatusBar(std::move(makeStatusBar))
    , m_makeOverlay(std::move(makeOverlay))
{
}

LauncherHost::~LauncherHost() = default;

void LauncherHost::awake(EngineHost& host)
{
    m_host = &host;
    if (m_makeStatusBar)
        m_statusBar = m_makeStatusBar(host);
    if (m_statusBar) {
        // The channel's handler is installed before the application can send.
        m_lyricsController = std::make_unique<StatusBarLyricsController>(*m_statusBar);
        m_lyricsController->setUp(host.messenger());
        m_lyricsController->appButtonAction = [this] { toggleApplication(); };
    }
    registerPlatformPlugins(host.pluginRegistry());
    if (m_makeOverlay)
        host.pluginRegistry().registrarFor(OverlayWindowService::pluginName).registerPlugin(m_makeOverlay());
}

void LauncherHost::registerPlatformPlugins(PluginRegistry& registry)
{
    for (const QString& name : platformPluginNames)
        registry.registrarFor(name).registerPlugin(std::make_unique<NamedPlugin>(name));
}

void LauncherHost::willTerminate()
{
    m_lyricsController.reset();
    m_statusBar.reset();
    m_host = nullptr;
}

bool LauncherHost::handleReopen(bool hasVisibleWindows)
{
    // A visible window only comes to the front, as any reopened program's does.
    Q_UNUSED(hasVisibleWindows);
    showFirstWindow();
    return true;
}

void LauncherHost::showFirstWindow()
{
    QWindow* window = m_host ? m_host->mainWindow() : nullptr;
    if (!window)
        return;
    if (!window->isVisible())
        window->show();
    if (window->windowStates() & Qt::WindowMinimized)
        window->setWindowStates(window->windowStates() & ~Qt::WindowMinimized);
    window->raise();
    window->requestActivate();
}

void LauncherHost::toggleApplication()
{
    QWindow* window = m_host ? m_host->mainWindow() : nullptr;
    if (window && window->isVisible() && window->isActive()) {
        window->hide();
        return;
    }
    showFirstWindow();
}
