#include "shell/Shell.h"

#include "core/AppNotifiers.h"
#include "core/AppServices.h"
#include "core/Log.h"
#include "core/Redact.h"
#include "core/Texts.h"
#include "core/ViewModelTask.h"
#include "core/settings/AppSettings.h"
#include "model/MusicServerSettings.h"
#include "platform/DesktopAppearance.h"

#include <QDesktopServices>
#include <QFile>
#include <QGuiApplication>
#include <QPalette>
#include <QQmlEngine>

using namespace Qt::StringLiterals;

namespace {
const char* const engineProperty = "tolvaneShell";
}

bool isOpenableLink(const QUrl& url)
{
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == u"http"_s || scheme == u"https"_s)
        return !url.host().isEmpty();
    if (scheme == u"mailto"_s)
        return !url.path().isEmpty();
    return false;
}

void openLink(const QString& text, Toasts* toasts, const std::function<bool(const QUrl&)>& launch)
{
    try {
        QString address = text;
        address.replace(u"%3A"_s, u":"_s).replace(u"%23"_s, u"#"_s);
        const QUrl url(address, QUrl::StrictMode);
        if (!isOpenableLink(url)) {
            logWarning(u"拒绝打开链接："_s + redact(address));
            if (toasts)
                toasts->showWarningToast(pickText(u"This link cannot be opened"_s, u"无法打开此链接"_s));
            return;
        }
        logInfo(u"跳转链接："_s + redactUrl(url));
        if (launch)
            launch(url);
    } catch (...) {
        logError(u"链接跳转失败："_s + taskFailureText(std::current_exception()));
    }
}

Shell::Shell(Parts parts, QObject* parent)
    : QObject(parent)
    , m_scheduler(std::make_unique<TimerScheduler>())
    , m_tvMode(std::move(parts.tvMode))
    , m_launchUrl(std::move(parts.launchUrl))
{
    if (!parts.bus) {
        m_ownBus = std::make_unique<EventBus>();
        parts.bus = m_ownBus.get();
    }
    if (!parts.themeState) {
        m_ownState = std::make_unique<ThemeSelectionHolder>(ThemeSelection {});
        parts.themeState = m_ownState.get();
    }
    m_toasts = new Toasts(*m_scheduler, this);
    m_theme = new Theme(*parts.themeState, *parts.bus, *m_scheduler, std::move(parts.storedPrimaryColor), this);
    m_theme->setNowPlayingFlag(parts.nowPlayingOpen);
    m_theme->setPaletteIsDark([] { return QGuiApplication::palette().color(QPalette::Window).lightness() < 128; });
    m_appearance = new DesktopAppearance(this);
    m_appearance->connectToPortal();
    m_theme->setDesktopAppearance(m_appearance);
    m_router = new Router(*parts.bus, m_tvMode, &Shell::pageExists, this);
    m_frame = new AppFrame(*parts.bus, *m_scheduler, std::move(parts.frame), this);
}

Shell::~Shell()
{
    // The children use the scheduler: they go first.
    qDeleteAll(children());
}

std::unique_ptr<Shell> Shell::forServices(AppServices& services, ThemeSelectionHolder* themeState)
{
    Parts parts;
    parts.bus = &services.eventBus();
    parts.themeState = themeState;
    AppSettings* settings = services.settings();
    parts.storedPrimaryColor = [settings]() -> std::optional<quint32> {
        return settings ? settings->themeSettings.primaryColor : std::nullopt;
    };
    parts.tvMode = [&services] { return services.tvModeActive(); };
    parts.nowPlayingOpen = services.notifiers().nowPlayingPanelOpen();
    parts.frame.settings = settings;
    parts.frame.serverCount = [settings] {
        return settings && settings->musicServerSettings
            ? static_cast<int>(settings->musicServerSettings->servers().size())
            : 0;
    };
    parts.frame.runningBuild = services.packageInfo().buildNumber;
    parts.launchUrl = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    return std::make_unique<Shell>(std::move(parts));
}

void Shell::installOn(QQmlEngine& engine)
{
    engine.setProperty(engineProperty, QVariant::fromValue(static_cast<QObject*>(this)));
}

Shell* Shell::create(QQmlEngine* engine, QJSEngine*)
{
    if (engine) {
        if (auto* installed = qobject_cast<Shell*>(engine->property(engineProperty).value<QObject*>())) {
            QQmlEngine::setObjectOwnership(installed, QQmlEngine::CppOwnership);
            return installed;
        }
    }
    Parts parts;
    parts.launchUrl = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    return new Shell(std::move(parts));
}

void Shell::openLink(const QString& url)
{
    ::openLink(url, m_toasts, m_launchUrl);
}

bool Shell::pageExists(const QString& page)
{
    return !page.isEmpty() && QFile::exists(u":/Tolvane/"_s + page + u".qml"_s);
}
