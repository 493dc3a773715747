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

QCoro::Task<std::optional<LibrarySong>> findLibrarySong(AppServices* services, QString rowId)
{
    LibraryRepository* repository = services->libraryRepository();
    if (!repository)
        co_return std::nullopt;
    co_return co_await repository->findSongById(std::move(rowId));
}

QCoro::Task<std::optional<LibrarySong>> fetchCurrentSongDetail(AppServices* services, QString itemId)
{
    LibraryRepository* repository = services->libraryRepository();
    const std::shared_ptr<MusicServerClient> client
        = services->musicService() ? services->musicService()->sharedCurrentClient() : nullptr;
    if (!repository || !client)
        co_return std::nullopt;
    co_return co_await repository->fetchSongDetail(*client, std::move(itemId));
}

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

std::unique_ptr<NowPlaying> nowPlayingForServices(AppServices& services, Shell& shell, PlayerGlobals* players)
{
    NowPlaying::Sources parts;
    AppSettings* settings = services.settings();
    parts.bar.players = players;
    parts.bar.actions = shell.songActions();
    parts.bar.panelOpen = services.notifiers().nowPlayingPanelOpen();
    parts.bar.notifiers = &services.notifiers();
    parts.bar.findSong = [&services](QString rowId) -> QCoro::Task<std::optional<LibrarySong>> {
        return findLibrarySong(&services, std::move(rowId));
    };
    parts.bar.fetchSongDetail = [&services](QString itemId) -> QCoro::Task<std::optional<LibrarySong>> {
        return fetchCurrentSongDetail(&services, std::move(itemId));
    };
    EventBus* bus = &services.eventBus();
    parts.bar.volume = [settings] { return settings ? settings->playerSettings.volume : 1.0; };
    parts.bar.setVolume = [settings, bus](double volume) {
        if (!settings)
            return;
        settings->playerSettings.volume = volume;
        settings->savePlayerSettings();
        bus->fire(VolumeChangedEvent {});
    };
    Toasts* toasts = shell.toasts();
    parts.bar.failureToast = [toasts](const QString& text) { toasts->showFailureToast(text); };
    parts.bar.bus = &services.eventBus();
    parts.bar.longAudioMinMinutes = [settings] { return settings ? settings->playerSettings.longAudioMinDuration : 7; };
    parts.bar.rewindSeconds = [settings] { return settings ? settings->personalizationSettings.rewindSeconds : 15; };
    parts.bar.sleepTimerText = [players]() -> std::optional<QString> {
        if (!players || !players->sleepTimer().isRunning())
            return std::nullopt;
        return players->sleepTimer().sleepTimerRemainingText(currentLanguage() == AppLanguage::chinese);
    };
    parts.scheduler = &shell.scheduler();
    parts.powerSaveMode = [settings] { return settings && settings->themeSettings.powerSaveMode; };
    parts.circleCoverStyle
        = [settings] { return !settings || settings->themeSettings.albumCoverStyle == AlbumCoverStyle::circle; };
    parts.autoWakeScreen = [settings] { return !settings || settings->displaySettings.autoWakeScreen; };
    parts.keepScreenOn = [&services](const void* owner, bool keepOn) { services.setKeepScreenOn(owner, keepOn); };
    PlaybackPanelSources& sheets = parts.playbackPanels;
    sheets.currentRate = [players] {
        Player* player = players ? players->currentPlayer() : nullptr;
        return player ? player->rate() : 1.0;
    };
    sheets.applyRate = [players](double rate) {
        // Not awaited: a quick series of presets reaches the player in order.
        if (Player* player = players ? players->currentPlayer() : nullptr)
            startTask(nullptr, player->setRate(rate), u"设置播放速度失败: "_s);
    };
    sheets.startSleepTimer = [players](int minutes) {
        if (players)
            players->sleepTimer().startSleepTimer(std::chrono::minutes(minutes));
    };
    sheets.stopWhenSongFinished = [settings] { return settings && settings->playerSettings.stopWhenSongFinished; };
    sheets.setStopWhenSongFinished = [settings](bool stop) {
        if (!settings)
            return;
        settings->playerSettings.stopWhenSongFinished = stop;
        settings->savePlayerSettings();
    };
    sheets.tvMode = [&services] { return services.tvModeActive(); };
    sheets.successToast = [toasts](const QString& text) { toasts->showSuccessToast(text); };
    OverlayPanelViewModel* overlay = shell.frame()->overlayPanel();
    sheets.hidePanel = [overlay] { overlay->close(); };
    parts.overlayShowing = [overlay] { return overlay->isShowing(); };
    QFile background(u":/Tolvane/assets/images/background.png"_s);
    if (background.open(QIODevice::ReadOnly))
        parts.fallbackBackground = background.readAll();
    return std::make_unique<NowPlaying>(std::move(parts));
}

std::unique_ptr<LyricsViews> lyricsViewsForServices(AppServices& services, Shell& shell, Playback* playback)
{
    LyricsViews::Sources parts;
    parts.players = playback ? &playback->globals() : nullptr;
    parts.tracker = playback ? &playback->lyricLines() : nullptr;
    parts.settings = services.settings();
    parts.bus = &services.eventBus();
    parts.saveLyricOffset = [&services](QString rowId, int offsetMs) {
        if (LibraryRepository* repository = services.libraryRepository())
            startTask(nullptr, repository->saveLyricOffset(std::move(rowId), offsetMs), u"保存歌词偏移失败："_s);
    };
    Toasts* toasts = shell.toasts();
    parts.copyText = [toasts](const QString& text) { copyTextToClipboard(text, toasts); };
    parts.failureToast = [toasts](const QString& text) { toasts->showFailureToast(text); };
    parts.textToast = [toasts](const QString& text) { toasts->showTextToast(text); };
    parts.successToast = [toasts](const QString& text) { toasts->showSuccessToast(text); };
    parts.showLoading
        = [toasts](const QString& message, double progress) { toasts->showLoadingWith(message, progress); };
    parts.hideLoading = [toasts] { toasts->hideLoading(); };
    parts.lyricServices = lyricServicesFor(services);
    parts.textServices = settingsGroup(services, &AppSettings::textServiceSettings);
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
    // The home's lists play as the song lists do, from a source of their own.
    SongListContext homeLists = lists ? lists->listContext() : SongListContext {};
    homeLists.source = nullptr;
    homeLists.sharedSource = nullptr;
    HomeServices parts { .home { .songLists = homeLists } };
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
