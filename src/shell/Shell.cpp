/*
 * Builds and wires the objects one window draws with, and carries out the shell's own actions on
 * them: links, the update dialog, the custom background and the change of form. The constructor
 * replaces missing parts with private or empty ones, then creates the models in dependency order,
 * because later ones take pointers or references to earlier ones. After that, `setPlayers` binds
 * the players and `firstFrameDrawn` passes the first frame on to the start coordinator, whose
 * steps go partly to the services and partly to this shell's frame, dialogs and router. QML gets
 * the shell through an engine property that `installOn` writes and `create` reads.
 */
#include "shell/Shell.h"

#include "lyrics/Quotes.h"

#include "core/AppNotifiers.h"
#include "core/Events.h"
#include "core/Log.h"
#include "core/Redact.h"
#include "core/Texts.h"
#include "core/ViewModelTask.h"
#include "library/repository/LibraryRepository.h"
#include "library/sync/LibrarySyncService.h"
#include "model/MusicServerSettings.h"
#include "model/ServerConfig.h"
#include "platform/DesktopAppearance.h"
#include "playback/DownloadQueue.h"
#include "playback/Playback.h"
#include "playback/Player.h"
#include "playback/PlayerGlobals.h"
#include "preferences/AppSettings.h"
#include "preferences/ServerList.h"
#include "preferences/ThemeSettings.h"
#include "servers/NetworkWatcher.h"
#include "shell/PlayerMenus.h"
#include <QCoreApplication>
#include <QRandomGenerator>

#include <QFile>
#include <QGuiApplication>
#include <QPalette>
#include <QQmlEngine>

#include <utility>

using namespace Qt::StringLiterals;

namespace {
// The key shared by `installOn` and `create`; if the two differed, `create` would build a second,
// standalone shell.
const char* const engineProperty = "tolvaneShell";

// The Retry of the frame's server problem: the forced check, then the status.
QCoro::Task<void> reconnectServer(StartupServiceSteps& steps)
{
    // The check is awaited first, so the status is read after it has finished and not beside it.
    co_await steps.checkServerConnection();
    co_await steps.refreshServerStatus();
}

// The address is taken by value because the coroutine keeps its own copy of it across the wait,
// while the caller's temporary is gone by then. The panel's answer is dropped.
QCoro::Task<void> showDialog(OverlayPanelViewModel* panel, QUrl view)
{
    OverlayPanelViewModel::Content content;
    content.url = std::move(view);
    co_await panel->showPanel(std::move(content), true);
}

// The steps of the start: the frame's playlists and update check, the
// auto-play question and the home page are the shell's; the rest are the
// services'.
class ShellStartupSteps final : public StartupCoordinator::Steps
{
public:
    // Keeps references and a pointer without owning them, so the frame, dialogs and router must
    // exist before this object does. The settings may be null.
    ShellStartupSteps(
        StartupServiceSteps& services, AppSettings* settings, AppFrame& frame, DialogRoutes& dialogs, Router& router)
        : m_services(services)
        , m_settings(settings)
        , m_frame(frame)
        , m_dialogs(dialogs)
        , m_router(router)
    {
    }

    QCoro::Task<void> finishStart() override { return m_services.finishStart(); }
    QCoro::Task<void> checkServerConnection() override { return m_services.checkServerConnection(); }
    QCoro::Task<void> refreshServerStatus() override { return m_services.refreshServerStatus(); }
    QCoro::Task<void> autoDownloadSongs() override { return m_services.autoDownloadSongs(); }
    QCoro::Task<void> syncLibrary() override { return m_services.syncLibrary(); }
    QCoro::Task<void> refreshDownloadQueue() override { return m_services.refreshDownloadQueue(); }
    QCoro::Task<void> restoreQueueAndPlayers() override { return m_services.restoreQueueAndPlayers(); }
    bool hasCurrentSong() override { return m_services.hasCurrentSong(); }
    void play() override { m_services.play(); }
    void resetHome() override { m_services.resetHome(); }

    QCoro::Task<void> loadPlaylists() override
    {
        // The step counts as done once this call returns; loading that goes on afterwards is not
        // awaited.
        m_frame.playlists()->loadPlaylists();
        co_return;
    }
    QCoro::Task<void> checkForUpdates() override { return m_frame.update()->checkForUpdates(); }
    // Without settings the answer is false.
    bool autoPlayOnStart() override { return m_settings && m_settings->playerSettings.autoPlayOnStart; }
    QCoro::Task<bool> askAutoPlay() override { return m_dialogs.askAutoPlay(); }
    void resetPlaylists() override { m_frame.playlists()->reset(); }
    void goHome() override { m_router.go(u"/"_s); }

private:
    StartupServiceSteps& m_services;
    AppSettings* m_settings;
    AppFrame& m_frame;
    DialogRoutes& m_dialogs;
    Router& m_router;
};
} // namespace

// Works as an allow list: a scheme not named here, such as "file", falls through to the last
// return. A known scheme still needs a target, so "mailto:" with nothing after it is refused, as
// is an http address without a host.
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

bool openLink(const QString& text, Toasts* toasts, LinkOpener& links)
{
    try {
        QString address = text;
        // "https%3A" becomes "https:"; left escaped, the text would have no scheme and be refused.
        // The match is case-sensitive, so "%3a" stays as it is, and so do other escapes.
        address.replace(u"%3A"_s, u":"_s).replace(u"%23"_s, u"#"_s);
        // Strict mode makes malformed text an invalid URL instead of repairing it, and the check
        // below then refuses it.
        const QUrl url(address, QUrl::StrictMode);
        if (!isOpenableLink(url)) {
            logWarning(u"拒绝打开链接："_s + redact(address));
            if (toasts)
                toasts->showWarningToast(QCoreApplication::translate("Shell", "This link cannot be opened"));
            return false;
        }
        logInfo(u"跳转链接："_s + redactUrl(url));
        return links.open(url);
    } catch (...) {
        logError(u"链接跳转失败："_s + taskFailureText(std::current_exception()));
    }
    return false;
}

Shell::Shell(Parts parts, const ShellServices& services, QObject* parent)
    : QObject(parent)
    , m_services(services)
    , m_scheduler(std::make_unique<TimerScheduler>())
    , m_tvMode(parts.tvMode)
    , m_links(parts.links ? *parts.links : LinkOpener::none())
    , m_serviceSteps(parts.startup ? parts.startup : &StartupServiceSteps::none())
    , m_helpAddresses(std::move(parts.helpAddresses))
    , m_players(parts.players ? std::move(parts.players) : std::make_shared<PlayerGlobals*>(nullptr))
    , m_menuCommands(std::move(parts.menuCommands))
{
    // The replacement is written back into `parts.bus`, so the lines below can dereference it
    // without a check. The same goes for the theme state.
    if (!parts.bus) {
        m_ownBus = std::make_unique<EventBus>();
        parts.bus = m_ownBus.get();
    }
    if (!parts.themeState) {
        m_ownState = std::make_unique<ThemeSelectionHolder>(ThemeSelection {});
        parts.themeState = m_ownState.get();
    }
    m_toasts = new Toasts(*m_scheduler, this);
    m_covers = new CoverService(std::move(parts.coverLookup), parts.bus, this);
    AppSettings* settings = m_services.settings;
    // Reads the settings when called, not now, so a colour stored later is seen. It holds the
    // settings pointer, which must therefore outlast the theme.
    auto storedPrimaryColor = [settings]() -> std::optional<quint32> {
        return settings ? settings->themeSettings.primaryColor : std::nullopt;
    };
    m_theme = new Theme(*parts.themeState, *parts.bus, *m_scheduler, std::move(storedPrimaryColor), this);
    m_theme->setNowPlayingFlag(parts.nowPlayingOpen);
    // Lightness runs from 0 to 255: a window colour of 127 counts as dark, one of 128 as light.
    m_theme->setPaletteIsDark([] { return QGuiApplication::palette().color(QPalette::Window).lightness() < 128; });
    m_appearance = new DesktopAppearance(this);
    m_appearance->connectToPortal();
    m_theme->setDesktopAppearance(m_appearance);
    // Asks for the form at the time of the call, so the router and the shortcuts follow a switch
    // without being rebuilt.
    const auto tvForm = [this] { return m_tvMode.active(); };
    m_router = new Router(*parts.bus, tvForm, &Shell::pageExists, this);
    const ServerList& servers = parts.servers ? *parts.servers : ServerList::none();
    m_frame = new AppFrame(*parts.bus, *m_scheduler, m_services, servers, std::move(parts.frame), this);
    m_tracker = new RouteTracker(*parts.bus, this);
    // Dereferences the tracker, the router and parts of the frame, so it must come after all three
    // are created.
    m_sidebar = new SidebarModel(*m_tracker, *m_router, *m_frame->playlists(), *m_frame->downloadBadge(),
        *m_frame->serverPresence(), m_services.server, m_services.settings,
        parts.playlistMenu ? *parts.playlistMenu : PlaylistMenuActions::none(), this);
    m_shortcuts = new ShortcutHandler(*m_router, parts.nowPlayingOpen, tvForm, this);
    // `parts.menuCommands` was moved from in the initialiser list, so the member is the one to
    // read here.
    m_menus = new MenuBarModel(
        m_menuCommands ? *m_menuCommands : MenuCommands::none(), m_services.settings, parts.bus, m_toasts, this);
    // Gets the shared slot and not the pointer inside it, which may still be null; players bound
    // later by `setPlayers` are reached through the same slot.
    m_sleepTimer = std::make_unique<PlayersSleepTimer>(m_players);
    m_songActions = new ServiceSongActions({ .bus = *parts.bus,
                                               .server = m_services.server,
                                               .library = m_services.library,
                                               .connectivity = m_services.connectivity,
                                               .playback = m_services.playback,
                                               .sleepTimer = *m_sleepTimer },
        { .toasts = m_toasts,
            .panels = m_frame->overlayPanel(),
            .router = m_router,
            .nowPlayingOpen = parts.nowPlayingOpen,
            .theme = m_theme,
            .covers = m_covers },
        this);
    m_configuredServers = new ConfiguredServersModel(servers, this);
    m_dialogs = new DialogRoutes(this);
    m_prompts = std::make_unique<ShellPrompts>(m_toasts, m_frame->overlayPanel(), m_dialogs, m_songActions);
    // The shell is still under construction here, which is fine because `ShellNavigation` just
    // stores the reference.
    m_navigation = std::make_unique<ShellNavigation>(*this);

    // The coordinator takes the steps by reference, so they are built first and kept in a member.
    m_startupSteps = std::make_unique<ShellStartupSteps>(*m_serviceSteps, settings, *m_frame, *m_dialogs, *m_router);
    m_coordinator = new StartupCoordinator(*parts.bus, *m_startupSteps, this);

    m_themeApplied
        = parts.bus->on<ThemeAppliedEvent>([this](const ThemeAppliedEvent&) { Q_EMIT customBackgroundChanged(); });
    // Saves of other settings groups are ignored, so the background properties are not read again
    // for them.
    m_themeSettingsSaved = parts.bus->on<SettingsChangedEvent>([this](const SettingsChangedEvent& event) {
        if (event.group == ThemeSettings::key)
            Q_EMIT customBackgroundChanged();
    });
}

void Shell::reconnect()
{
    startTask(this, reconnectServer(*m_serviceSteps));
}

bool Shell::drawsCustomBackground() const
{
    return m_services.settings && m_services.settings->themeSettings.themeType == ThemeType::defaultTheme;
}

QUrl Shell::customBackgroundImage() const
{
    // The stored file wins while it exists. If the path is unset or empty, or the file has been
    // deleted, the bundled image is tried instead.
    const std::optional<QString> path
        = m_services.settings ? m_services.settings->themeSettings.customBackground : std::nullopt;
    if (path && !path->isEmpty() && QFile::exists(*path))
        return QUrl::fromLocalFile(*path);
    // The program ships no image of its own yet: no background then.
    const QString asset = u":/Tolvane/assets/images/background.png"_s;
    // The same resource needs two spellings: QFile takes ":/Tolvane/...", while a QML image needs
    // the URL "qrc:/Tolvane/...".
    return QFile::exists(asset) ? QUrl(u"qrc"_s + asset) : QUrl();
}

double Shell::customBackgroundBlur() const
{
    const std::optional<double> blur
        = m_services.settings ? m_services.settings->themeSettings.customBackgroundBlur : std::nullopt;
    // Unset, zero and negative values all come out as 0: -3 gives 0, 4.5 stays 4.5.
    return blur && *blur > 0 ? *blur : 0.0;
}

void Shell::openUpdateDialog()
{
    if (!m_frame->update()->latest())
        return;
    startTask(this, showDialog(m_frame->overlayPanel(), QUrl(u"qrc:/Tolvane/UpdateDialog.qml"_s)));
}

void Shell::openDownloadPage()
{
    // Trimmed, so an address of nothing but spaces counts as not configured. The panel closes in
    // that case too.
    const QString address = m_frame->update()->downloadPageUrl().trimmed();
    m_frame->overlayPanel()->close();
    // Without a configured download page there is nothing to open; an empty link
    // would start the desktop's handler on nothing.
    if (address.isEmpty())
        return;
    // The viewer page receives the address as its `url` query value; the other branch goes through
    // the link check, with its toast on refusal.
    if (tvMode())
        m_router->pushNamed(u"urlViewer"_s, {}, { { u"url"_s, address } });
    else
        ::openLink(address, m_toasts, m_links);
}

void Shell::setPlayers(PlayerGlobals* players)
{
    // The old subscription ends before the slot changes, so the previous players' queue no longer
    // refreshes the menus. With null no new one is made.
    m_queueChanges.cancel();
    *m_players = players;
    if (players) {
        MenuBarModel* menus = m_menus;
        m_queueChanges
            = queueChangedStream(players->queueController(), [menus](const QList<AudioInfo>&) { menus->refresh(); });
    }
    // Comes last so that the menus are rebuilt from the new slot value, also when the players were
    // just unbound.
    m_menus->refresh();
}

void Shell::tvModeSwitched()
{
    // The signal goes out first, then the navigation. While the router has no page yet, no page is
    // opened here.
    Q_EMIT tvModeChanged();
    // "/" resolves to the page of the mode now on; the pages of the other form go.
    if (m_router->depth() > 0)
        m_router->go(u"/"_s);
}

void Shell::firstFrameDrawn()
{
    m_coordinator->firstFrameDrawn();
    // The exchange returns the old flag: false on the first call, which goes on to emit, and true
    // on later ones, which stop here. The flag is already set when the signal is sent. The
    // coordinator is told on each call.
    if (std::exchange(m_firstFrameShown, true))
        return;
    Q_EMIT firstFrameShownChanged();
}

Shell::~Shell()
{
    // The handlers use the shell and its menu model, so they are cut off before the children are
    // deleted. Left to the QObject destructor, the children would go after the members, including
    // an own bus.
    m_queueChanges.cancel();
    m_themeApplied.cancel();
    m_themeSettingsSaved.cancel();
    // The children use the scheduler: they go first.
    qDeleteAll(children());
}

void Shell::installOn(QQmlEngine& engine)
{
    engine.setProperty(engineProperty, QVariant::fromValue(static_cast<QObject*>(this)));
}

Shell* Shell::create(QQmlEngine* engine, QJSEngine*)
{
    if (engine) {
        if (auto* installed = qobject_cast<Shell*>(engine->property(engineProperty).value<QObject*>())) {
            // The engine takes ownership of what a singleton factory returns unless told
            // otherwise, and would delete a shell that belongs to someone else.
            QQmlEngine::setObjectOwnership(installed, QQmlEngine::CppOwnership);
            return installed;
        }
    }
    Parts parts;
    parts.links = &LinkOpener::desktop();
    return new Shell(std::move(parts));
}

bool Shell::openLinkAnswered(const QString& url)
{
    // The leading `::` picks the free function; inside the class the plain name finds the member,
    // which takes one argument and answers nothing.
    return ::openLink(url, m_toasts, m_links);
}

bool Shell::pageExists(const QString& page)
{
    // "Home" is looked up as ":/Tolvane/Home.qml"; an empty name is turned down before the lookup.
    return !page.isEmpty() && QFile::exists(u":/Tolvane/"_s + page + u".qml"_s);
}
