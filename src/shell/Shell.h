#pragma once

#include "core/EventBus.h"
#include "core/Subscription.h"
#include "core/ThemeSelection.h"
#include "covers/CoverViewModel.h"
#include "shell/AppFrame.h"
#include "shell/ConfiguredServersModel.h"
#include "shell/DialogRoutes.h"
#include "shell/LinkOpener.h"
#include "shell/MenuBarModel.h"
#include "shell/PlayersSleepTimer.h"
#include "shell/Router.h"
#include "shell/Scheduler.h"
#include "shell/ShellPrompts.h"
#include "shell/ShellServices.h"
#include "shell/ShortcutHandler.h"
#include "shell/Sidebar.h"
#include "shell/SongActions.h"
#include "shell/StartupCoordinator.h"
#include "shell/Theme.h"
#include "shell/Toasts.h"
#include "shell/TvMode.h"

#include <QMap>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

class AppServices;
class PlayerGlobals;
class DesktopAppearance;
class QJSEngine;
class QQmlEngine;
class ServerList;

// Opens an http, https or mailto address in the system's handler. "%3A" and
// "%23" are read as ":" and "#" first. Anything else is refused with a warning
// toast and a log line; failures are logged and swallowed. Answers whether the
// address was handed on and the system's handler took it.
bool openLink(const QString& text, Toasts* toasts, LinkOpener& links);
// Whether the text is an address openLink hands on.
bool isOpenableLink(const QUrl& url);

// Everything of the application shell one window draws with: the theme, the
// router, the toasts and the frame with its view models. QML reaches it as
// the singleton `Shell` of the engine it was installed on.
class Shell : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(Theme* theme READ theme CONSTANT)
    Q_PROPERTY(Router* router READ router CONSTANT)
    Q_PROPERTY(Toasts* toasts READ toasts CONSTANT)
    Q_PROPERTY(AppFrame* frame READ frame CONSTANT)
    Q_PROPERTY(bool tvMode READ tvMode NOTIFY tvModeChanged)
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(SidebarModel* sidebar READ sidebar CONSTANT)
    Q_PROPERTY(ShortcutHandler* shortcuts READ shortcuts CONSTANT)
    Q_PROPERTY(MenuBarModel* menus READ menus CONSTANT)
    Q_PROPERTY(SongActions* songActions READ songActions CONSTANT)
    Q_PROPERTY(ConfiguredServersModel* configuredServers READ configuredServers CONSTANT)
    Q_PROPERTY(DialogRoutes* dialogs READ dialogs CONSTANT)
    // What the cover views look their covers up through.
    Q_PROPERTY(CoverService* covers READ covers CONSTANT)
    // The window has drawn its first frame; layers that show nothing at the
    // start are made only then.
    Q_PROPERTY(bool firstFrameShown READ firstFrameShown NOTIFY firstFrameShownChanged)
    // The custom background image: the file of the theme settings while it
    // exists, otherwise the program's own image.
    Q_PROPERTY(QUrl customBackgroundImage READ customBackgroundImage NOTIFY customBackgroundChanged)
    // Whether the custom background is drawn at all (the default theme).
    Q_PROPERTY(bool drawsCustomBackground READ drawsCustomBackground NOTIFY customBackgroundChanged)
    // The custom background's blur; 0 when it is drawn sharp.
    Q_PROPERTY(double customBackgroundBlur READ customBackgroundBlur NOTIFY customBackgroundChanged)
public:
    struct Parts
    {
        Parts() = default;
        explicit Parts(TvMode& tvMode)
            : tvMode(tvMode)
        {
        }

        // The window's form; it must stay until the shell goes.
        TvMode& tvMode = TvMode::none();
        EventBus* bus = nullptr;
        ThemeSelectionHolder* themeState = nullptr;
        AppFrame::Sources frame;
        FlagNotifier* nowPlayingOpen = nullptr;
        // Where the links go outside the program; none are opened when null.
        // It must stay until the shell goes.
        LinkOpener* links = nullptr;
        // What the sidebar's playlist menu starts; nothing when null. It must
        // stay until the shell goes.
        PlaylistMenuActions* playlistMenu = nullptr;
        // What the menu bar's commands act on; nothing when null.
        std::shared_ptr<MenuCommands> menuCommands;
        // The services' steps of the start; the shell adds its own (playlists,
        // update check, auto-play question, home page). None when null; they
        // must stay until the shell goes.
        StartupServiceSteps* startup = nullptr;
        // The Help menu's addresses by "faq", "website" and "feedback".
        QMap<QString, QString> helpAddresses;
        // The configured servers of the frame and the server lists; none when
        // null. They must stay until the shell goes.
        ServerList* servers = nullptr;
        // What `setPlayers` fills for the menu actions bound to the players.
        std::shared_ptr<PlayerGlobals*> players;
        // The cover lookup of the cover views; they find none without it.
        CoverLookupFunction coverLookup;
    };

    // The theme's stored primary colour and the custom background are read
    // from the services' settings; without settings no custom background is
    // drawn.
    explicit Shell(Parts parts, const ShellServices& services = {}, QObject* parent = nullptr);
    ~Shell() override;

    // The player globals the Play Control entries act on, once they exist;
    // null unbinds them. The globals must stay until unbound or the shell goes.
    void setPlayers(PlayerGlobals* players);

    // Makes this the `Shell` singleton of the engine; the engine does not own it.
    void installOn(QQmlEngine& engine);
    // The singleton factory: the installed shell, or a standalone one owned by
    // the engine when none was installed (components loaded on their own).
    static Shell* create(QQmlEngine* engine, QJSEngine* scriptEngine);

    Theme* theme() const { return m_theme; }
    Router* router() const { return m_router; }
    Toasts* toasts() const { return m_toasts; }
    AppFrame* frame() const { return m_frame; }
    Scheduler& scheduler() { return *m_scheduler; }
    bool tvMode() const { return m_tvMode.active(); }
    // The form and its switch, for the screens that switch it.
    TvMode& tvModeSwitch() { return m_tvMode; }
    QString title() const { return QStringLiteral("Tolvane"); }

    SidebarModel* sidebar() const { return m_sidebar; }
    ShortcutHandler* shortcuts() const { return m_shortcuts; }
    MenuBarModel* menus() const { return m_menus; }
    DialogRoutes* dialogs() const { return m_dialogs; }
    StartupCoordinator* coordinator() const { return m_coordinator; }
    SongActions* songActions() const { return m_songActions; }
    ConfiguredServersModel* configuredServers() const { return m_configuredServers; }
    CoverService* covers() const { return m_covers; }
    // The sleep timer of the players bound with setPlayers, for the song sheet
    // and the settings; it never runs while none are bound.
    SleepTimerControl& sleepTimer() { return *m_sleepTimer; }
    // The toasts, panels and dialogs of this shell, and its way to other pages.
    UserPrompts& prompts() { return *m_prompts; }
    Navigation& navigation() { return *m_navigation; }

    Q_INVOKABLE void openLink(const QString& url) { openLinkAnswered(url); }
    bool openLinkAnswered(const QString& url);
    Q_INVOKABLE QString helpAddress(const QString& id) const { return m_helpAddresses.value(id); }
    Q_INVOKABLE void reconnect();
    QUrl customBackgroundImage() const;
    bool drawsCustomBackground() const;
    double customBackgroundBlur() const;
    // The update dialog in the overlay panel; nothing while no newer version is known.
    Q_INVOKABLE void openUpdateDialog();
    // The update dialog's confirm: closes the panel and opens the download
    // page, inside the program in TV mode, in the system browser otherwise.
    Q_INVOKABLE void openDownloadPage();
    // TV mode was switched on or off: the frame takes its other form and the
    // home page of that form replaces every page.
    void tvModeSwitched();
    // The window's first frame is on screen.
    Q_INVOKABLE void firstFrameDrawn();
    bool firstFrameShown() const { return m_firstFrameShown; }
    // Whether a page of that name is built yet.
    Q_INVOKABLE static bool pageExists(const QString& page);

Q_SIGNALS:
    void tvModeChanged();
    void firstFrameShownChanged();
    // The theme settings were saved or a theme was applied.
    void customBackgroundChanged();

private:
    ShellServices m_services;
    std::unique_ptr<EventBus> m_ownBus;
    std::unique_ptr<ThemeSelectionHolder> m_ownState;
    std::unique_ptr<Scheduler> m_scheduler;
    TvMode& m_tvMode;
    LinkOpener& m_links;
    DesktopAppearance* m_appearance = nullptr;
    Toasts* m_toasts = nullptr;
    Theme* m_theme = nullptr;
    Router* m_router = nullptr;
    AppFrame* m_frame = nullptr;
    RouteTracker* m_tracker = nullptr;
    SidebarModel* m_sidebar = nullptr;
    ShortcutHandler* m_shortcuts = nullptr;
    MenuBarModel* m_menus = nullptr;
    DialogRoutes* m_dialogs = nullptr;
    StartupCoordinator* m_coordinator = nullptr;
    SongActions* m_songActions = nullptr;
    ConfiguredServersModel* m_configuredServers = nullptr;
    CoverService* m_covers = nullptr;
    std::unique_ptr<StartupCoordinator::Steps> m_startupSteps;
    std::unique_ptr<ShellPrompts> m_prompts;
    std::unique_ptr<ShellNavigation> m_navigation;
    // Its forced connection check and status read are the Retry's.
    StartupServiceSteps* m_serviceSteps = nullptr;
    QMap<QString, QString> m_helpAddresses;
    std::shared_ptr<PlayerGlobals*> m_players;
    // The song sheet's sleep-timer row, on the players bound with setPlayers.
    std::unique_ptr<PlayersSleepTimer> m_sleepTimer;
    std::shared_ptr<MenuCommands> m_menuCommands;
    bool m_firstFrameShown = false;
    // Rebuilds the menus' play-mode marks when the queue changes.
    Subscription m_queueChanges;
    Subscription m_themeApplied;
    Subscription m_themeSettingsSaved;
};
