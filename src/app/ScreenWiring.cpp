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
    void keepScreenOn(const void* owner, bool keepOn) override { m_services.setKeepScreenOn(owner, keepOn); }

private:
    AppServices& m_services;
    QPointer<OverlayPanelViewModel> m_overlay;
};

QCoro::Task<bool> libraryHasSongs(AppServices* services, QString serverId, QString sectionId)
{
    LibraryRepository* repository = services->libraryRepository();
    const std::shared_ptr<MusicServerClient> client
        = services->musicService() ? services->musicService()->sharedCurrentClient() : nullptr;
    if (!repository || !client)
        co_return false;
    // Every argument given: g++ 12 cannot put a braced default argument into a coroutine frame.
    QList<LibraryFilter> filters;
    filters.append(LibraryFilter::serverId(serverId));
    filters.append(LibraryFilter::sectionId(sectionId));
    QList<SortType> sorts;
    sorts.append(SortType::addTimeDesc);
    const PagedList<LibrarySong> songs = co_await repository->fetchSongs(*client, 1, filters, 1, sorts, false);
    co_return !songs.items.isEmpty();
}

QCoro::Task<void> refreshStatus(AppServices* services, MusicServerClient* client)
{
    if (NetworkWatcher* watcher = services->networkWatcher())
        co_await watcher->refreshServerStatus(client);
}

} // namespace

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
    parts.playbackPanels.sleepTimer = players ? &players->sleepTimer() : nullptr;
    parts.playbackPanels.settings = services.settings();
    QFile background(u":/Tolvane/assets/images/background.png"_s);
    if (background.open(QIODevice::ReadOnly))
        parts.fallbackBackground = background.readAll();
    return std::make_unique<NowPlaying>(std::move(parts));
}

std::unique_ptr<LyricsViews> lyricsViewsForServices(AppServices& services, Shell& shell, Playback* playback)
{
    LyricsViews::Sources parts { .prompts = shell.prompts(), .lyricServices = lyricServicesFor(services) };
    parts.players = playback ? &playback->globals() : nullptr;
    parts.tracker = playback ? &playback->lyricLines() : nullptr;
    parts.settings = services.settings();
    parts.bus = &services.eventBus();
    return std::make_unique<LyricsViews>(std::move(parts));
}

std::unique_ptr<Tv> tvForServices(AppServices& services, Shell& shell, Playback* playback)
{
    TvSources parts;
    parts.bus = &services.eventBus();
    parts.overlay = shell.frame()->overlayPanel();
    parts.toasts = shell.toasts();
    parts.scheduler = &shell.scheduler();
    parts.pausePlayer = [playback]() -> QCoro::Task<void> {
        Player* player = playback ? playback->globals().currentPlayer() : nullptr;
        if (player)
            co_await player->pause();
    };
    parts.saveQueue = [playback]() -> QCoro::Task<void> {
        if (playback)
            co_await playback->persistence().saveQueueProgress();
    };
    // The library's worker runs its writes in order: once the checkpoint is
    // through, every write handed to it before is in the file.
    parts.saveLibrary = [&services]() -> QCoro::Task<void> {
        if (LibraryDatabase* database = services.libraryDatabase())
            co_await database->query(u"PRAGMA wal_checkpoint(PASSIVE)"_s);
    };
    parts.moveToBackground = [&services] {
        MethodChannel(services.methodMessenger(), u"move_to_background"_s, MethodMessenger::Side::application)
            .invokeMethod(u"moveTaskToBack"_s);
    };
    parts.exit = [](int code) { QCoreApplication::exit(code); };
    parts.playlistsUndated = [&services] {
        MusicService* music = services.musicService();
        MusicServerClient* client = music ? music->currentClient() : nullptr;
        return client && !client->kind().datesPlaylists;
    };
    AppSettings* settings = services.settings();
    parts.suggestionListId = [settings] { return settings ? settings->dataFetchSettings.suggestionListId : QString(); };
    return std::make_unique<Tv>(std::move(parts));
}

std::unique_ptr<Home> homeForServices(
    AppServices& services, Shell& shell, LocalFileContext files, const SongLists* lists)
{
    HomeServices parts;
    parts.home.bus = &services.eventBus();
    parts.home.repository = [&services] { return services.libraryRepository(); };
    parts.home.currentClient = [&services]() -> MusicServerClient* {
        return services.musicService() ? services.musicService()->currentClient() : nullptr;
    };
    parts.home.settings = services.settings();
    LibrarySongSourceContext source(services.currentLibrary());
    source.settings = services.settings();
    parts.songSource = std::make_shared<LibrarySongListSource>(std::move(source));
    parts.home.songLists.scheduler = &shell.scheduler();
    parts.home.songLists.bus = &services.eventBus();
    if (lists) {
        parts.home.songLists.play = lists->listContext().play;
        parts.home.playSongList = [](SongListController& list, int index) {
            startTask(&list, list.playSongList(index), u"播放歌曲列表失败："_s);
        };
    }
    parts.tasks = services.notifiers().backgroundTasks();
    parts.downloads.bus = &services.eventBus();
    parts.downloads.queue = [&services] { return services.downloadQueue(); };
    parts.downloads.deleteLibraryTasks = [&services]() -> std::optional<QCoro::Task<int>> {
        MusicServerClient* client = services.musicService() ? services.musicService()->currentClient() : nullptr;
        LibraryRepository* repository = services.libraryRepository();
        if (!client || !repository)
            return std::nullopt;
        return deleteLibraryDownloadTasks(repository->database(), client->sectionId(), client->server().id);
    };
    Toasts* toasts = shell.toasts();
    parts.downloads.showTextToast = [toasts](const QString& text) { toasts->showTextToast(text); };
    parts.files = std::move(files);
    parts.files.bus = &services.eventBus();
    parts.files.repository = parts.home.repository;
    parts.files.currentClient = parts.home.currentClient;
    parts.files.downloads = parts.downloads.queue;
    parts.files.settings = services.settings();
    parts.files.toasts = toasts;
    OverlayPanelViewModel* panel = shell.frame()->overlayPanel();
    parts.files.closePanel = [panel] { panel->close(); };
    return std::make_unique<Home>(std::move(parts));
}

std::unique_ptr<Accounts> accountsForServices(AppServices& services, Shell& shell, std::function<HomeViewModel*()> home)
{
    LoginServices parts;
    parts.music = services.musicService();
    parts.settings = services.settings();
    parts.bus = &services.eventBus();
    parts.presence = shell.frame()->serverPresence();
    parts.toasts = shell.toasts();
    parts.router = shell.router();
    parts.scheduler = &shell.scheduler();
    parts.clearLastCheckTime = [&services] {
        if (NetworkWatcher* watcher = services.networkWatcher())
            watcher->clearLastCheckTime();
    };
    parts.clearSyncTask = [&services] {
        if (LibrarySyncService* sync = services.librarySync())
            sync->clearSyncTask();
    };
    AppSettings* settings = services.settings();
    AppServices* holder = &services;
    parts.clearPlayback = [holder, settings] {
        if (Playback* playback = holder->playback()) {
            // The playback lives until the event loop has stopped.
            startTask(nullptr, playback->clearForServerChange(), u"清空播放队列失败: "_s);
            return;
        }
        if (!settings)
            return;
        settings->lastPlaylist.reset();
        settings->removeSettingsGroup(SavedPlayQueue::key);
    };
    parts.tvMode = [&services] { return services.tvModeActive(); };
    parts.setTvMode = [&services, &shell](bool on) {
        services.setTvModeActive(on);
        shell.tvModeSwitched();
    };
    parts.isTvDevice = [] { return isTvModeDevice(); };
    ServerManagementServices management;
    management.login = std::move(parts);
    management.panel = shell.frame()->overlayPanel();
    management.sync = [&services] { return services.librarySync(); };
    management.database = [&services] { return services.libraryDatabase(); };
    AppFrame* frame = shell.frame();
    management.reloadHomeAndPlaylists = [frame, home] {
        if (HomeViewModel* model = home ? home() : nullptr) {
            model->reset();
            model->loadHomeSections();
        }
        frame->playlists()->loadPlaylists();
    };
    management.libraryHasSongs
        = [holder](QString serverId, QString sectionId) { return libraryHasSongs(holder, serverId, sectionId); };
    management.refreshServerStatus = [holder](MusicServerClient* client) { return refreshStatus(holder, client); };
    Toasts* toasts = shell.toasts();
    management.copyText = [toasts](const QString& text) { copyTextToClipboard(text, toasts); };
    return std::make_unique<Accounts>(std::move(management));
}
