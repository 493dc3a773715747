/*
 * Builds the groups of screens (browsing, now playing, lyrics, TV, home, accounts) by filling each
 * one's sources from the services and the shell, then handing the finished group to the caller.
 * Three small adapters let those screens act on the program without knowing it: one for the
 * window, one for the TV exit, one for a change of server. The TV exit and the server switch are
 * made bare, passed in by reference and only then parented to the group that uses them, so they
 * live as long as it does. The playback stage may be null, and the wiring then passes null
 * pointers on or takes a path without a player.
 */
#include "app/AppWiring.h"
#include "app/WiringShared.h"

#include "accounts/Accounts.h"
#include "app/AppServices.h"
#include "app/Stages.h"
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
#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QNetworkInformation>
#include <QPalette>
#include <QPointer>
#include <QQmlEngine>
#include <QRandomGenerator>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace {

// The window of the now-playing screens: TV mode as the services hold it,
// the shell's overlay panel, and the services' screen lock.
class ShellNowPlayingWindow final : public NowPlayingWindow
{
public:
    // The overlay may be null: overlayShowing() then reports false and closeOverlay() does
    // nothing.
    ShellNowPlayingWindow(AppServices& services, OverlayPanelViewModel* overlay)
        : m_services(services)
        , m_overlay(overlay)
    {
    }
    bool tvMode() const override { return m_services.tvModeActive(); }
    bool overlayShowing() const override { return m_overlay && m_overlay->isShowing(); }
    void closeOverlay() override
    {
        if (m_overlay)
            m_overlay->close();
    }
    // The owner is passed on untouched, so the services can tell this screen's request from those
    // of other owners.
    void keepScreenOn(const void* owner, bool keepOn) override { m_services.setKeepScreenOn(owner, keepOn); }

private:
    AppServices& m_services;
    // Set to null by Qt when the view model is deleted, so a window that outlives the shell's
    // panel reads it as closed instead of following a dangling pointer.
    QPointer<OverlayPanelViewModel> m_overlay;
};

// The TV exit's saves on the program's player, queue and library file, and
// its end and move to the background through the launcher.
class ProgramTvExit final : public QObject, public TvExitSteps
{
public:
    // The stage is unpacked once, here. Without one, m_playback stays null for good, and pausing
    // and saving the queue finish at once with nothing done.
    ProgramTvExit(AppServices& services, PlaybackStage* playback)
        : m_services(services)
        , m_playback(playback ? &playback->playback() : nullptr)
    {
    }
    QCoro::Task<void> pausePlayer() override
    {
        // The player is looked up when the exit runs, not when the screens are built, so a player
        // that was replaced in between is still the one paused.
        if (Player* player = m_playback ? m_playback->globals().currentPlayer() : nullptr)
            co_await player->pause();
    }
    QCoro::Task<void> saveQueue() override
    {
        if (m_playback)
            co_await m_playback->persistence().saveQueueProgress();
    }
    // The library's worker runs its writes in order: once the checkpoint is
    // through, every write handed to it before is in the file.
    QCoro::Task<void> saveLibrary() override
    {
        // The repository is asked for at the time of the call because the current library can be
        // without one. A missing repository or a null database ends the step with nothing to
        // write.
        LibraryRepository* library = m_services.currentLibrary().repository();
        // A passive checkpoint moves what it can from the write-ahead log into the database file
        // without waiting for other readers or writers to finish, so it does not add a wait on
        // them to the exit.
        if (LibraryDatabase* database = library ? library->databaseIfOpen() : nullptr)
            co_await database->query(u"PRAGMA wal_checkpoint(PASSIVE)"_s);
    }
    // Only asks the event loop to stop: the call returns, and code after it in the caller still
    // runs.
    void exit(int code) override { QCoreApplication::exit(code); }
    void moveToBackground() override
    {
        // The channel is a temporary that ends with this statement. Nothing waits for the
        // launcher, so the caller goes on whether or not the move has happened.
        MethodChannel(m_services.methodMessenger(), u"move_to_background"_s, MethodMessenger::Side::application)
            .invokeMethod(u"moveTaskToBack"_s);
    }

private:
    AppServices& m_services;
    Playback* m_playback;
};

// The program's side of a change of server: the playback, the network watcher,
// the home page and the sidebar's playlists.
class ProgramServerSwitch final : public QObject, public ServerSwitch
{
public:
    // The home page is taken as a function and asked at each switch, so it may be made, or be
    // missing, after this object is built. The frame is read from the shell right away and kept as
    // a plain pointer, so the shell has to outlive this object.
    ProgramServerSwitch(AppServices& services, ServersStage& servers, PlaybackStage* playback, Shell& shell,
        std::function<HomeViewModel*()> home)
        : m_services(services)
        , m_servers(servers)
        , m_playback(playback ? &playback->playback() : nullptr)
        , m_frame(shell.frame())
        , m_home(std::move(home))
    {
    }
    std::shared_ptr<MusicServerClient> clientFor(ServerConfig& server) override
    {
        return m_servers.music().clientForServer(server);
    }
    void clearPlayback() override
    {
        // With a playback, the clearing runs as a task of its own: this method is no coroutine, so
        // it returns without waiting for the end of it. The task gets no owner object.
        if (Playback* playback = m_playback) {
            // The playback lives until the event loop has stopped.
            startTask(nullptr, playback->clearForServerChange(), u"清空播放队列失败: "_s);
            // The settings below are for the case without a playback only; here the playback's own
            // clearing takes care of the queue.
            return;
        }
        // No playback means nobody else would drop the saved queue, so it is erased from the
        // preferences directly and a later start finds no songs of the former server there.
        AppSettings* settings = m_services.settings();
        if (!settings)
            return;
        // Both entries go together: the last playlist and the group under the saved queue's key.
        // Removing just one would leave half of the former state behind.
        settings->lastPlaylist.reset();
        settings->removeSettingsGroup(SavedPlayQueue::key);
    }
    void forgetPreviousServer() override
    {
        // The watcher always exists, while the sync service may be null when the current library
        // has none, so only the second is tested.
        m_servers.watcher().clearLastCheckTime();
        if (LibrarySyncService* sync = m_services.currentLibrary().sync())
            sync->clearSyncTask();
    }
    QCoro::Task<void> refreshServerStatus(MusicServerClient* client) override
    {
        co_await m_servers.watcher().refreshServerStatus(client);
    }
    void reloadHomeAndPlaylists() override
    {
        // Two tests in one: calling an empty std::function would throw, and a function that is set
        // may still return null while there is no home page.
        if (HomeViewModel* model = m_home ? m_home() : nullptr) {
            // The reset has to come first; after loadHomeSections() it would act on the load that
            // was just started.
            model->reset();
            model->loadHomeSections();
        }
        // Outside the test above on purpose: the sidebar belongs to the shell, so its playlists
        // reload even when there is no home page.
        m_frame->playlists()->loadPlaylists();
    }

private:
    AppServices& m_services;
    ServersStage& m_servers;
    // Null when the program was wired without a playback stage; clearPlayback() branches on it.
    Playback* m_playback;
    AppFrame* m_frame;
    std::function<HomeViewModel*()> m_home;
};

} // namespace

// What the context's constructor takes is required; the pointers set afterwards are extras, of
// which the settings can be null. The reads are passed on by reference, so the caller keeps them
// alive.
std::unique_ptr<Browse> browseForServices(AppServices& services, Shell& shell, BrowseReads& reads)
{
    BrowseContext context(services.currentServer(), reads, shell.prompts(), shell.navigation());
    context.settings = services.settings();
    context.scheduler = &shell.scheduler();
    context.bus = &services.eventBus();
    return std::make_unique<Browse>(std::move(context));
}

std::unique_ptr<NowPlayingWindow> nowPlayingWindowFor(AppServices& services, Shell& shell)
{
    return std::make_unique<ShellNowPlayingWindow>(services, shell.frame()->overlayPanel());
}

// The members named in the initialiser are set at construction, and the optional pointers follow
// one by one. The bar, the window and the playback panels draw on the same songs, prompts and
// window, so they agree on what is shown. The players may be null.
std::unique_ptr<NowPlaying> nowPlayingForServices(
    AppServices& services, Shell& shell, PlayerGlobals* players, const NowPlayingParts& made)
{
    NowPlaying::Sources parts { .bar = { .songs = made.songs, .prompts = shell.prompts() },
        .window = made.window,
        .playbackPanels = { .rate = made.rate, .prompts = shell.prompts(), .window = made.window } };
    parts.bar.players = players;
    parts.bar.actions = shell.songActions();
    parts.bar.panelOpen = services.notifiers().nowPlayingPanelOpen();
    parts.bar.notifiers = &services.notifiers();
    parts.bar.bus = &services.eventBus();
    parts.bar.settings = services.settings();
    parts.scheduler = &shell.scheduler();
    // The timer is reached through the players, so the test keeps a null pointer from being
    // dereferenced; the panels then get no timer.
    parts.playbackPanels.sleepTimer = players ? &players->sleepTimer() : nullptr;
    parts.playbackPanels.settings = services.settings();
    // The path with the leading colon names a Qt resource, not a file on disk. If it cannot be
    // opened, fallbackBackground keeps its default value and the screens are still built.
    QFile background(u":/Tolvane/assets/images/background.png"_s);
    if (background.open(QIODevice::ReadOnly))
        parts.fallbackBackground = background.readAll();
    return std::make_unique<NowPlaying>(std::move(parts));
}

// Without a playback stage both the players and the line tracker are null; they are set from the
// same stage, so one is never given without the other.
std::unique_ptr<LyricsViews> lyricsViewsForServices(AppServices& services, Shell& shell, PlaybackStage* playback)
{
    LyricsViews::Sources parts { .prompts = shell.prompts(), .lyricServices = lyricServicesFor(services) };
    parts.players = playback ? &playback->playback().globals() : nullptr;
    parts.tracker = playback ? &playback->playback().lyricLines() : nullptr;
    parts.settings = services.settings();
    parts.bus = &services.eventBus();
    return std::make_unique<LyricsViews>(std::move(parts));
}

std::unique_ptr<Tv> tvForServices(AppServices& services, Shell& shell, PlaybackStage* playback)
{
    // Made before its owner because TvSources needs a reference to it. Until setParent() below,
    // nothing owns it.
    auto* exit = new ProgramTvExit(services, playback);
    TvSources parts(services.currentServer(), *exit);
    parts.bus = &services.eventBus();
    parts.overlay = shell.frame()->overlayPanel();
    parts.toasts = shell.toasts();
    parts.scheduler = &shell.scheduler();
    parts.settings = services.settings();
    auto tv = std::make_unique<Tv>(std::move(parts));
    // Qt deletes children in the base destructor, after Tv's own members are gone, so those
    // members can rely on the exit steps to the end.
    exit->setParent(tv.get());
    return tv;
}

// The stores and the playing song are passed by reference and stay the caller's. The song lists
// may be null, in which case the home starts from an empty list context.
std::unique_ptr<Home> homeForServices(
    AppServices& services, Shell& shell, LocalSongStores& stores, PlayingSong& playing, const SongLists* lists)
{
    // The home's lists play as the song lists do, from a source of their own.
    SongListContext homeLists = lists ? lists->listContext() : SongListContext {};
    // The context is a copy, so clearing its two source pointers leaves the song lists' own source
    // alone. Both are cleared, or the home would go on sharing the other lists' source through the
    // one that was left.
    homeLists.source = nullptr;
    homeLists.sharedSource = nullptr;
    HomeServices parts(
        services.currentLibrary(), services.currentServer(), stores, playing, shell.prompts(), std::move(homeLists));
    // From here on only `parts` is filled in: homeLists was moved into it and must not be used
    // again.
    parts.home.bus = &services.eventBus();
    parts.home.settings = services.settings();
    LibrarySongSourceContext source(services.currentLibrary());
    source.settings = services.settings();
    // Held by a shared pointer, so it stays alive as long as a holder of it does. It reads from
    // the services' current library, which has to outlive it.
    parts.songSource = std::make_shared<LibrarySongListSource>(std::move(source));
    parts.home.songLists.scheduler = &shell.scheduler();
    parts.home.songLists.bus = &services.eventBus();
    parts.tasks = services.notifiers().backgroundTasks();
    parts.downloads.bus = &services.eventBus();
    parts.files.bus = &services.eventBus();
    parts.files.settings = services.settings();
    parts.files.toasts = shell.toasts();
    parts.files.panel = shell.frame()->overlayPanel();
    return std::make_unique<Home>(std::move(parts));
}

std::unique_ptr<Accounts> accountsForServices(AppServices& services, ServersStage& stage, PlaybackStage* playback,
    Shell& shell, std::function<HomeViewModel*()> home)
{
    // LoginServices takes the switch by reference, so it must exist before the accounts that will
    // own it. The home function is moved in and is empty afterwards.
    auto* servers = new ProgramServerSwitch(services, stage, playback, shell, std::move(home));
    LoginServices login(services.currentLibrary(), *servers, shell.tvModeSwitch());
    login.music = &stage.music();
    login.settings = services.settings();
    login.bus = &services.eventBus();
    login.presence = shell.frame()->serverPresence();
    login.toasts = shell.toasts();
    login.router = shell.router();
    login.scheduler = &shell.scheduler();
    auto accounts
        = std::make_unique<Accounts>(ServerManagementServices(std::move(login), shell.frame()->overlayPanel()));
    // A child made after the accounts' own, so that it goes after them.
    servers->setParent(accounts.get());
    return accounts;
}
