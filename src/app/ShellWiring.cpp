/*
 * Builds the shell and the objects through which it reaches the rest of the program: TV mode, the
 * start-up steps, the menu commands and the playlist operations. Some of these need each other
 * before they exist, so shared slots are handed out empty and filled later, and helpers are made
 * without a parent and given to the shell once it is there. Calls that arrive before a slot is
 * filled, or while a service is missing, do nothing or return an empty result. The last function
 * ties the similar songs to a player that is made apart from the shell.
 */
#include "app/AppWiring.h"
#include "app/WiringShared.h"

#include "accounts/Accounts.h"
#include "app/AppServices.h"
#include "app/Startup.h"
#include "browse/Browse.h"
#include "browse/PlaySongNow.h"
#include "browse/PlaylistActions.h"
#include "browse/SongListController.h"
#include "browse/SongLists.h"
#include "browse/SongSource.h"
#include "core/AppNotifiers.h"
#include "core/EventBus.h"
#include "core/Events.h"
#include "core/Log.h"
#include "core/Redact.h"
#include "core/Texts.h"
#include "core/ViewModelTask.h"
#include "covers/CoverLookup.h"
#include "home/Home.h"
#include "home/HomeViewModel.h"
#include "library/LibraryDeletions.h"
#include "library/LibraryFilters.h"
#include "library/LibraryRows.h"
#include "library/db/LibraryDatabase.h"
#include "library/repository/LibraryRepository.h"
#include "library/sync/LibrarySyncService.h"
#include "lyrics/LyricSources.h"
#include "lyrics/Quotes.h"
#include "lyrics/UpdateCheck.h"
#include "model/MusicServerSettings.h"
#include "model/ServerConfig.h"
#include "model/ServerCredential.h"
#include "nowplaying/LyricsViews.h"
#include "nowplaying/NowPlaying.h"
#include "platform/DesktopAppearance.h"
#include "platform/MethodChannel.h"
#include "playback/AudioCacheStore.h"
#include "playback/AudioInfo.h"
#include "playback/CacheFiles.h"
#include "playback/DownloadQueue.h"
#include "playback/LocalPlayer.h"
#include "playback/Playback.h"
#include "playback/PlaybackMedia.h"
#include "playback/PlaybackReporter.h"
#include "playback/Player.h"
#include "playback/PlayerGlobals.h"
#include "playback/QueuePersistence.h"
#include "playback/SleepTimer.h"
#include "preferences/AppSettings.h"
#include "servers/MusicServerClient.h"
#include "servers/MusicService.h"
#include "servers/NetworkWatcher.h"
#include "servers/RequestInspector.h"
#include "servers/ServerKinds.h"
#include "servers/http/HttpClient.h"
#include "servers/http/MSError.h"
#include "settings/SettingsScreens.h"
#include "shell/AppViewModels.h"
#include "shell/CoverColorScheme.h"
#include "shell/DialogRoutes.h"
#include "shell/OverlayPanelViewModel.h"
#include "shell/PlayerMenus.h"
#include "shell/PlaylistTargetsModel.h"
#include "shell/Router.h"
#include "shell/Shell.h"
#include "shell/SongActions.h"
#include "shell/Toasts.h"
#include "shell/ViewTexts.h"
#include "shell/ViewerLayout.h"
#include "tags/AudioTags.h"
#include "tv/Tv.h"

#include <QColor>
#include <QCoreApplication>
#include <QCoro/QCoroTimer>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QNetworkInformation>
#include <QPalette>
#include <QPointer>
#include <QQmlEngine>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace {

// The window's form: the flag of the services, which the shell follows once
// it exists.
class ProgramTvMode final : public QObject, public TvMode
{
public:
    explicit ProgramTvMode(AppServices& services)
        : m_services(services)
    {
    }
    // To be called once the shell exists; before that, setActive() changes the flag and tells
    // nobody.
    void follow(Shell* shell) { m_shell = shell; }
    bool active() const override { return m_services.tvModeActive(); }
    void setActive(bool on) override
    {
        // The flag is set before the shell is told, so that a shell asking active() from within
        // tvModeSwitched() reads the new form.
        m_services.setTvModeActive(on);
        if (m_shell)
            m_shell->tvModeSwitched();
    }
    QCoro::Task<bool> deviceIsTv() override { return isTvModeDevice(); }

private:
    AppServices& m_services;
    // Null until follow(). It is a plain pointer, which holds because this object becomes a child
    // of that same shell.
    Shell* m_shell = nullptr;
};

// The menu bar's commands: the players' ones, the screen lock of the menus'
// share and the end of the program.
class ProgramMenuCommands final : public PlayerMenuCommands
{
public:
    // The players come as a shared slot instead of a pointer, because the menu is made before
    // there is a player to point to.
    ProgramMenuCommands(AppServices& services, std::shared_ptr<PlayerGlobals*> players)
        : PlayerMenuCommands(std::move(players), favouriteToggleFor(services))
        , m_services(services)
    {
    }
    // Gives no owner, unlike the now-playing window's call, which names the one that asked.
    void releaseScreenLock() override { m_services.setKeepScreenOn(false); }
    // exit(), not quit(): quit() first asks the windows to close, and the main
    // window only hides when asked, so quit() would be refused.
    void quit() override
    {
        logInfo(u"用户选择退出程序"_s);
        QCoreApplication::exit(0);
    }

private:
    AppServices& m_services;
};

// The start's steps on the program's services, each a no-op while its service
// is missing. A child of the shell, made after its coordinator, so that it
// goes after it.
class ServicesStartupSteps final : public QObject, public StartupServiceSteps
{
public:
    // The function may be empty; the step then ends at once.
    ServicesStartupSteps(AppServices& services, std::function<QCoro::Task<void>()> finishStart)
        : m_services(services)
        , m_finishStart(std::move(finishStart))
    {
    }

    QCoro::Task<void> finishStart() override
    {
        // Calling an empty std::function would throw. The function is run from the member, not
        // from a temporary, so what a lambda captured stays alive while its coroutine is
        // suspended.
        if (m_finishStart)
            co_await m_finishStart();
    }
    QCoro::Task<void> checkServerConnection() override
    {
        // Looked up when the step runs, as in the steps below: this object is made before the
        // shell, and a service that appears afterwards is still found.
        NetworkWatcher* watcher = m_services.networkWatcher();
        if (!watcher)
            co_return;
        co_await watcher->checkServerConnection(true);
    }
    QCoro::Task<void> refreshServerStatus() override
    {
        if (NetworkWatcher* watcher = m_services.networkWatcher())
            co_await watcher->refreshServerStatus();
    }
    QCoro::Task<void> autoDownloadSongs() override
    {
        DownloadQueue* downloads = m_services.downloadQueue();
        if (!downloads)
            co_return;
        co_await downloads->autoDownloadSongs();
    }
    QCoro::Task<void> syncLibrary() override
    {
        LibrarySyncService* sync = m_services.librarySync();
        if (!sync)
            co_return;
        QCoro::Task<void> task = sync->syncLibrary();
        co_await std::move(task);
    }
    QCoro::Task<void> refreshDownloadQueue() override
    {
        DownloadQueue* downloads = m_services.downloadQueue();
        if (!downloads)
            co_return;
        co_await downloads->refreshDownloadQueue();
    }
    QCoro::Task<void> restoreQueueAndPlayers() override
    {
        Playback* playback = m_services.playback();
        if (!playback)
            co_return;
        co_await playback->restoreQueueAndPlayers();
    }
    bool hasCurrentSong() override
    {
        Playback* playback = m_services.playback();
        // The test for null has to come first, since globals() is reached through the playback.
        return playback && playback->globals().currentSong().has_value();
    }
    void play() override
    {
        // Not awaited: the step returns as soon as the request is made.
        if (Playback* playback = m_services.playback())
            playback->play();
    }
    // The start resets no home page of the program's.
    void resetHome() override { }

private:
    AppServices& m_services;
    // Owned here, so it can be run at a later step of the start, long after shellForServices() has
    // returned.
    std::function<QCoro::Task<void>()> m_finishStart;
};

// What the playlist operations change in the shell: its overlay panel and the
// sidebar's playlists.
class ShellPlaylistScreens final : public QObject, public PlaylistScreens
{
public:
    explicit ShellPlaylistScreens(Shell& shell)
        : m_shell(&shell)
    {
    }
    QCoro::Task<void> hidePanel() override
    {
        // The shell is tested before its frame is asked, so a shell that is gone gives a null
        // panel and the step ends without waiting.
        QPointer<OverlayPanelViewModel> panel = m_shell ? m_shell->frame()->overlayPanel() : nullptr;
        if (panel)
            co_await panel->hidePanel();
    }
    void replacePlaylists(QList<std::shared_ptr<LibraryPlaylist>> playlists) override
    {
        // The list is moved on to the sidebar; with no shell left it is simply dropped.
        if (m_shell)
            m_shell->frame()->playlists()->replacePlaylists(std::move(playlists));
    }

private:
    // Guarded because this object hangs below the shell through the playlist operations: Qt clears
    // the pointer before it deletes the shell's children, so a late call finds null instead of a
    // half-destroyed shell.
    QPointer<Shell> m_shell;
};

// The sidebar's playlists as the playlist operations load them; none before they exist.
QCoro::Task<QList<std::shared_ptr<LibraryPlaylist>>> playlistsOf(QPointer<PlaylistActions> actions)
{
    // The guarded pointer is taken by value, so it lives in the coroutine's frame and not in the
    // caller's. Null gives an empty list, which the sidebar can take like any other.
    if (!actions)
        co_return {};
    co_return co_await actions->loadPlaylists();
}

// The sidebar's playlist menu on the program's playlist operations, once they
// exist; a child of the shell, made after the sidebar, so that it goes after it.
class SidebarPlaylistMenu final : public QObject, public PlaylistMenuActions
{
public:
    SidebarPlaylistMenu(std::shared_ptr<QPointer<PlaylistActions>> actions, CurrentLibrary& library)
        : m_actions(std::move(actions))
        , m_library(library)
    {
    }
    void createPlaylist() override
    {
        // The first star reaches the shared slot, whose guarded pointer is null both before the
        // operations are made and after they are deleted. In either case the command does nothing.
        if (*m_actions)
            (*m_actions)->createPlaylist({});
    }
    void importPlaylist() override
    {
        if (*m_actions)
            (*m_actions)->importPlaylist();
    }
    void syncPlaylists() override
    {
        // Needs the sync service, not the playlist operations, so it works from the library alone.
        // Each call gets a new random id, and the task runs on after the method returns.
        if (LibrarySyncService* sync = m_library.sync())
            startTask(nullptr, sync->syncPlaylists(randomSyncId()));
    }

private:
    // Two layers for two needs: the shared pointer lets the slot be filled after copies of it were
    // handed out, and the guarded pointer inside empties itself when the operations are deleted.
    std::shared_ptr<QPointer<PlaylistActions>> m_actions;
    CurrentLibrary& m_library;
};

} // namespace

// The order is the point: first the helpers the shell's parts refer to, then the shell, then the
// playlist operations that need the shell's prompts, and last the parents. The theme state is
// passed on as a plain pointer and remains the caller's.
std::unique_ptr<Shell> shellForServices(
    AppServices& services, ThemeSelectionHolder* themeState, std::function<QCoro::Task<void>()> finishStart)
{
    // Has no owner until setParent() near the end, like the start-up steps and the playlist menu:
    // their future parent does not exist yet.
    auto* tvMode = new ProgramTvMode(services);
    Shell::Parts parts(*tvMode);
    auto* startupSteps = new ServicesStartupSteps(services, std::move(finishStart));
    parts.startup = startupSteps;
    parts.bus = &services.eventBus();
    parts.themeState = themeState;
    AppSettings* settings = services.settings();
    parts.nowPlayingOpen = services.notifiers().nowPlayingPanelOpen();
    // The settings may be missing, and the shell then gets null in place of the list of servers.
    parts.servers = settings ? &settings->configuredServers() : nullptr;
    parts.frame.runningBuild = services.packageInfo().buildNumber;
    // Captured as a plain pointer by the quote function below, so the services' client has to
    // outlive the shell.
    HttpClient* generalHttp = &services.generalHttp().client();
    // A function, not a value: each call reads the group again.
    const std::function<TextServiceSettings()> textServices
        = settingsGroup(services, &AppSettings::textServiceSettings);
    parts.frame.update = { generalHttp, services.settings() };
    // The address is read at each fetch, so a changed setting applies to the next quote without
    // building the shell again.
    parts.frame.fetchQuote = [generalHttp, textServices](QStringList categories) {
        return fetchHitokoto(*generalHttp, textServices().hitokotoUrl, std::move(categories));
    };
    // The cover services are gathered once and kept inside the function; each request then works
    // on that same set.
    parts.coverLookup = [covers = coverServicesFor(services)](
                            CoverRequest request) { return fetchCover(covers, std::move(request)); };
    parts.links = &LinkOpener::desktop();
    // Read once, unlike the quote address above, so the help links stay as they were when the
    // shell was built.
    const SettingsAddresses addresses = SettingsAddresses::of(textServices());
    // The two bases differ in their ending: docsBase has to bring its own slash, github must not.
    // With "a/" and "b" the results are "a/docs/problems" and "b/issues".
    parts.helpAddresses = {
        { u"faq"_s, addresses.docsBase + u"docs/problems"_s },
        { u"website"_s, addresses.website },
        { u"feedback"_s, addresses.github + u"/issues"_s },
    };

    // One slot, holding null for now, shared by the shell and the menu commands: a pointer written
    // into it later reaches both at once.
    auto players = std::make_shared<PlayerGlobals*>(nullptr);
    parts.players = players;
    parts.menuCommands = std::make_shared<ProgramMenuCommands>(services, players);

    // The playlist operations show their prompts in the shell, which lists
    // their playlists and starts them from its menu: they are made after it.
    auto playlistActions = std::make_shared<QPointer<PlaylistActions>>();
    // Captures the slot and not its content, which is still null here. A load before the
    // operations exist gives an empty list.
    parts.frame.loadPlaylists = [playlistActions] { return playlistsOf(*playlistActions); };
    auto* playlistMenu = new SidebarPlaylistMenu(playlistActions, services.currentLibrary());
    parts.playlistMenu = playlistMenu;
    const ShellServices shellServices { .server = services.currentServer(),
        .library = services.currentLibrary(),
        .connectivity = services.connectivity(),
        .playback = services.playbackControl(),
        .settings = settings };
    // The parts are moved into the shell, so anything still needed below is reached through its
    // own local: tvMode, startupSteps, playlistMenu and the slot.
    auto shell = std::make_unique<Shell>(std::move(parts), shellServices);
    // Made bare because the playlist operations take it by reference; it becomes their child right
    // after they are built.
    auto* playlistScreens = new ShellPlaylistScreens(*shell);
    *playlistActions = new PlaylistActions({ .server = services.currentServer(),
                                               .library = services.currentLibrary(),
                                               .connectivity = services.connectivity(),
                                               .prompts = shell->prompts(),
                                               .screens = *playlistScreens,
                                               .bus = services.eventBus(),
                                               .settings = settings },
        shell.get());
    playlistScreens->setParent(*playlistActions);
    // The operations were already made as a child of the shell, so these helpers join its list of
    // children behind them and are deleted after them. Parenting the helpers earlier would turn
    // that order round.
    startupSteps->setParent(shell.get());
    // From here on a switch of the form reaches the shell; until this call it would only have
    // changed the flag.
    tvMode->follow(shell.get());
    tvMode->setParent(shell.get());
    playlistMenu->setParent(shell.get());
    return shell;
}

// Changes arrive by two ways: a Qt signal for the current entry and the player's event stream for
// the queue. The signal's connection ends by itself with either object, while the queue's half is
// returned for the caller to hold.
Subscription attachSimilarSongs(Shell& shell, PlayerGlobals& players)
{
    SimilarSongsViewModel* suggestions = shell.frame()->similarSongs();
    PlayerGlobals* globals = &players;
    // Connected before attach(), so a change of entry during that call is not missed. The
    // suggestions are also the context object, which makes Qt drop the connection when they are
    // deleted.
    QObject::connect(&globals->state(), &PlaybackState::currentEntryChanged, suggestions,
        [suggestions] { suggestions->currentSongChanged(); });
    suggestions->attach();
    // This listener has no context object and captures a plain pointer, so the suggestions must
    // stay alive for as long as events can still be delivered to it.
    return queueEvents(globals->queueController(), [suggestions](const PlayerEvent& event) {
        // The stream carries other kinds of event too; those are passed over, so only a change of
        // the queue refreshes the suggestions.
        if (event.type == PlayerEventType::queue)
            suggestions->queueChanged();
    });
}
