#include "app/AppWiring.h"

#include "accounts/Accounts.h"
#include "app/AppServices.h"
#include "app/Startup.h"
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
#include "model/MusicServerSettings.h"
#include "model/ServerConfig.h"
#include "model/ServerCredential.h"
#include "nowplaying/LyricsViews.h"
#include "nowplaying/NowPlaying.h"
#include "platform/DesktopAppearance.h"
#include "playback/AudioCacheStore.h"
#include "playback/AudioInfo.h"
#include "playback/CacheFiles.h"
#include "playback/DownloadQueue.h"
#include "playback/Playback.h"
#include "playback/PlaybackMedia.h"
#include "playback/PlaybackReporter.h"
#include "playback/Player.h"
#include "playback/PlayerGlobals.h"
#include "preferences/AppSettings.h"
#include "servers/MusicServerClient.h"
#include "servers/MusicService.h"
#include "servers/NetworkWatcher.h"
#include "servers/RequestInspector.h"
#include "servers/ServerKinds.h"
#include "servers/http/HttpClient.h"
#include "servers/http/MSError.h"
#include "shell/AppViewModels.h"
#include "shell/OverlayPanelViewModel.h"
#include "shell/PlayerMenus.h"
#include "shell/PlaylistTargetsModel.h"
#include "shell/Shell.h"
#include "shell/Toasts.h"
#include "shell/ViewerLayout.h"
#include "tags/AudioTags.h"

#include <QCoreApplication>
#include <QCoro/QCoroTimer>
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

// The settings group as it is now; its defaults while no preferences are open.
template<typename Group> std::function<Group()> settingsGroup(AppServices& services, Group AppSettings::*member)
{
    return [&services, member] {
        const AppSettings* settings = services.settings();
        return settings ? settings->*member : Group::groupAbsent();
    };
}

QCoro::Task<std::optional<QString>> firstLyricOf(LyricServices lyrics, LibrarySong song)
{
    const FoundLyrics found = co_await findLyrics(std::move(lyrics), std::move(song));
    if (found.lyrics.isEmpty() || found.lyrics.first().lyric.isEmpty())
        co_return std::nullopt;
    co_return found.lyrics.first().lyric;
}

QCoro::Task<void> songCoverOf(CoverServices covers, MusicServerClient& client, LibrarySong song, HttpHeaders headers)
{
    const QStringList candidates = client.coverUrls(
        song.id, song.album, song.artists.join(u'/'), song.coverArtId.value_or(QString()), CoverType::song);
    const QString url = co_await firstReachableUrl(covers, client, candidates);
    if (url.isEmpty())
        throw std::runtime_error("the server offers no cover");
    const QStringList rejected { u".txt"_s };
    const std::optional<QString> file = co_await downloadCoverFile(std::move(covers), url, rejected, headers);
    if (!file)
        throw std::runtime_error("the cover could not be fetched");
}

void addPlaybackParts(Shell::Parts& parts, AppServices& services)
{
    AppServices* holder = &services;
    parts.frame.playingNow = [holder] {
        Playback* playback = holder->playback();
        Player* player = playback ? playback->currentPlayer() : nullptr;
        return player && player->isPlaying();
    };
    parts.startup.autoDownloadSongs = [holder]() -> QCoro::Task<void> {
        DownloadQueue* downloads = holder->downloadQueue();
        if (!downloads)
            co_return;
        co_await downloads->autoDownloadSongs();
    };
    parts.startup.refreshDownloadQueue = [holder]() -> QCoro::Task<void> {
        DownloadQueue* downloads = holder->downloadQueue();
        if (!downloads)
            co_return;
        co_await downloads->refreshDownloadQueue();
    };
    parts.startup.restoreQueueAndPlayers = [holder]() -> QCoro::Task<void> {
        Playback* playback = holder->playback();
        if (!playback)
            co_return;
        co_await playback->restoreQueueAndPlayers();
    };
    parts.startup.hasCurrentSong = [holder] {
        Playback* playback = holder->playback();
        return playback && playback->globals().currentSong().has_value();
    };
    parts.startup.play = [holder] {
        if (Playback* playback = holder->playback())
            playback->play();
    };
}

QCoro::Task<void> reconnectServer(NetworkWatcher* watcher)
{
    co_await watcher->checkServerConnection(true);
    co_await watcher->refreshServerStatus();
}

QString randomSyncId()
{
    static const QString letters = u"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"_s;
    QString id;
    for (int i = 0; i < 6; ++i)
        id.append(letters.at(QRandomGenerator::global()->bounded(letters.size())));
    return id;
}

QCoro::Task<void> secretsReadOf(AppSettings* settings)
{
    if (settings)
        co_await settings->secretsRead();
}

// The library's favourite change; false while no library is open.
std::function<QCoro::Task<bool>(bool, QStringList)> favouriteToggleFor(AppServices& services)
{
    return [&services](bool favourite, QStringList itemIds) -> QCoro::Task<bool> {
        LibraryRepository* library = services.libraryRepository();
        if (!library)
            co_return false;
        QCoro::Task<bool> change = library->toggleFavourite(favourite, itemIds);
        const bool accepted = co_await std::move(change);
        co_return accepted;
    };
}

// The two adding targets of the add-to-playlist sheet. Both close the sheet
// first; offline they leave it open and only say so.
bool refusedOffline(AppServices& services, Toasts& toasts)
{
    MusicService* music = services.musicService();
    if (services.isNetworkUsable() && music && music->currentClient())
        return false;
    toasts.showTextToast(
        pickText(u"Currently in offline mode, operation not allowed"_s, u"当前处于离线模式，无法操作"_s));
    return true;
}

QCoro::Task<void> starSongsOf(AppServices* services, Toasts* toasts, OverlayPanelViewModel* panel, QStringList ids)
{
    if (refusedOffline(*services, *toasts))
        co_return;
    co_await panel->hidePanel();
    LibraryRepository* library = services->libraryRepository();
    if (!library)
        co_return;
    co_await library->toggleFavourite(true, std::move(ids), false);
    services->eventBus().fire(LocalSongsChangedEvent {});
    toasts->dismissLoading();
}

QCoro::Task<void> addSongsToPlaylistOf(
    AppServices* services, Toasts* toasts, OverlayPanelViewModel* panel, QStringList ids, QString playlistId)
{
    if (refusedOffline(*services, *toasts))
        co_return;
    std::shared_ptr<MusicServerClient> client = services->musicService()->sharedCurrentClient();
    co_await panel->hidePanel();
    if (!client)
        co_return;
    toasts->showLoading();
    PlaylistUpdate update;
    update.addSongIds = std::move(ids);
    bool ok = false;
    try {
        ok = co_await client->updatePlaylist(playlistId, update);
    } catch (const std::exception& error) {
        logWarning(u"添加歌曲到歌单失败："_s + QString::fromUtf8(error.what()));
    }
    toasts->dismissLoading();
    if (!ok) {
        toasts->showFailureToast(pickText(u"Add failed"_s, u"添加失败"_s));
        co_return;
    }
    toasts->showSuccessToast(pickText(u"Added successfully"_s, u"添加成功"_s));
    if (LibrarySyncService* sync = services->librarySync())
        co_await sync->syncPlaylist(playlistId, client.get());
    services->eventBus().fire(LocalSongsChangedEvent {});
}

// Before a list streams: on a mobile network that the settings keep songs off,
// the user lifts the restriction for good, for this play, or not at all.
QCoro::Task<bool> mayStreamOn(AppServices* services, SongActions* actions)
{
    AppSettings* settings = services->settings();
    if (!settings || settings->transformSettings.allowMobileStream
        || services->connectivityKind() != ConnectivityKind::mobile)
        co_return true;
    const QVariantMap none;
    const std::optional<QVariant> answer = co_await actions->showPanel(u"MobileStreamDialog"_s, none, true);
    const QString choice = answer ? answer->toString() : QString();
    if (choice == u"lift"_s) {
        settings->transformSettings.allowMobileStream = true;
        settings->saveTransformSettings();
    }
    co_return choice == u"lift"_s || choice == u"once"_s;
}

} // namespace

void addMediaControlActions(PlaybackParts& parts, AppServices& services)
{
    parts.toggleFavourite = favouriteToggleFor(services);
    parts.toggleDesktopLyrics = [&services] {
        AppSettings* settings = services.settings();
        if (!settings)
            return;
        // The overlay window reads the switch from the player settings.
        const bool on = !settings->playerSettings.enableDesktopLyric;
        settings->playerSettings.enableDesktopLyric = on;
        settings->savePlayerSettings();
        logInfo(u"桌面歌词开关："_s + (on ? u"true"_s : u"false"_s));
    };
}

std::unique_ptr<Shell> shellForServices(
    AppServices& services, ThemeSelectionHolder* themeState, std::function<QCoro::Task<void>()> finishStart)
{
    Shell::Parts parts;
    parts.startup.finishStart = std::move(finishStart);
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
    HttpClient* generalHttp = &services.generalHttp().client();
    const std::function<TextServiceSettings()> textServices
        = settingsGroup(services, &AppSettings::textServiceSettings);
    parts.frame.update = { generalHttp, textServices };
    parts.frame.fetchQuote = [generalHttp, textServices](QStringList categories) {
        return fetchHitokoto(*generalHttp, textServices().hitokotoUrl, std::move(categories));
    };
    parts.coverLookup = [covers = coverServicesFor(services)](
                            CoverRequest request) { return fetchCover(covers, std::move(request)); };
    parts.launchUrl = [](const QUrl& url) { return QDesktopServices::openUrl(url); };

    auto currentServer = [settings]() -> std::shared_ptr<ServerConfig> {
        return settings && settings->musicServerSettings ? settings->musicServerSettings->currentServer() : nullptr;
    };
    parts.sidebar.hasClient = [currentServer] { return currentServer() != nullptr; };
    parts.sidebar.currentServerId = [currentServer]() -> std::optional<QString> {
        const auto server = currentServer();
        return server ? std::optional<QString>(server->id) : std::nullopt;
    };
    parts.sidebar.activeUser = [currentServer]() -> std::optional<QString> {
        const auto server = currentServer();
        if (!server)
            return std::nullopt;
        const auto credential = server->activeCredential();
        return credential ? credential->username : server->username;
    };
    parts.sidebar.showAllSongList = [settings] { return settings && settings->playerSettings.showAllSongList; };
    parts.sidebar.setShowAllSongList = [settings](bool all) {
        if (settings)
            settings->playerSettings.showAllSongList = all;
    };

    parts.sidebar.serverType = [currentServer]() -> std::optional<MusicServerType> {
        const auto server = currentServer();
        return server ? std::optional<MusicServerType>(server->serverType) : std::nullopt;
    };
    parts.sidebar.directMode = [currentServer] {
        const auto server = currentServer();
        return server && server->directMode;
    };
    parts.sidebar.syncPlaylists = [&services] {
        if (LibrarySyncService* sync = services.librarySync())
            startTask(nullptr, sync->syncPlaylists(randomSyncId()));
    };

    EventBus* bus = &services.eventBus();
    parts.menus.volume = [settings] { return settings ? settings->playerSettings.volume : 1.0; };
    parts.menus.setVolume = [settings, bus](double volume) {
        if (!settings)
            return;
        settings->playerSettings.volume = volume;
        settings->savePlayerSettings();
        bus->fire(VolumeChangedEvent {});
    };
    parts.menus.autoWakeScreen = [settings] { return !settings || settings->displaySettings.autoWakeScreen; };
    parts.menus.setAutoWakeScreen = [settings](bool automatic) {
        if (!settings)
            return;
        settings->displaySettings.autoWakeScreen = automatic;
        settings->saveSettingsGroup(DisplaySettings::key, settings->displaySettings.toJson());
    };
    auto players = std::make_shared<PlayerGlobals*>(nullptr);
    parts.players = players;
    PlayerMenuSources playerSources;
    playerSources.players = [players] { return *players; };
    playerSources.toggleFavourite = favouriteToggleFor(services);
    bindPlayerMenus(parts.menus, std::move(playerSources));
    parts.menus.releaseScreenLock = [&services] { services.setKeepScreenOn(false); };
    // exit(), not quit(): quit() first asks the windows to close, and the main
    // window only hides when asked, so quit() would be refused.
    parts.menus.quit = [] {
        logInfo(u"用户选择退出程序"_s);
        QCoreApplication::exit(0);
    };
    addPlaybackParts(parts, services);

    parts.startup.syncLibrary = [&services]() -> QCoro::Task<void> {
        LibrarySyncService* sync = services.librarySync();
        if (!sync)
            co_return;
        QCoro::Task<void> task = sync->syncLibrary();
        co_await std::move(task);
    };
    parts.startup.checkServerConnection = [&services]() -> QCoro::Task<void> {
        if (NetworkWatcher* watcher = services.networkWatcher())
            co_await watcher->checkServerConnection(true);
    };
    parts.startup.autoPlayOnStart = [settings] { return settings && settings->playerSettings.autoPlayOnStart; };
    parts.reconnect = [&services] {
        NetworkWatcher* watcher = services.networkWatcher();
        if (!watcher)
            return;
        startTask(nullptr, reconnectServer(watcher));
    };
    parts.customBackground = [settings]() -> std::optional<QString> {
        return settings ? settings->themeSettings.customBackground : std::nullopt;
    };
    parts.customBackgroundBlur = [settings]() -> std::optional<double> {
        return settings ? settings->themeSettings.customBackgroundBlur : std::nullopt;
    };
    parts.defaultThemeType
        = [settings] { return !settings || settings->themeSettings.themeType == ThemeType::defaultTheme; };
    parts.songActions.repository = [&services] { return services.libraryRepository(); };
    parts.songActions.networkUsable = [&services] { return services.isNetworkUsable(); };
    parts.songActions.currentServer = currentServer;
    parts.configuredServers.servers = [settings]() -> QList<std::shared_ptr<ServerConfig>> {
        return settings && settings->musicServerSettings ? settings->musicServerSettings->servers()
                                                         : QList<std::shared_ptr<ServerConfig>> {};
    };
    parts.configuredServers.currentServerId = [currentServer] {
        const auto server = currentServer();
        return server ? server->id : QString();
    };
    return std::make_unique<Shell>(std::move(parts));
}

namespace {

QCoro::Task<std::optional<LibrarySong>> findLibrarySong(AppServices* services, QString rowId)
{
    LibraryRepository* repository = services->libraryRepository();
    if (!repository)
        co_return std::nullopt;
    co_return co_await repository->findSongById(std::move(rowId));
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
    LibrarySongSourceContext source;
    source.repository = [&services] { return services.libraryRepository(); };
    source.settings = [&services] {
        SongSourceSettings settings;
        if (const AppSettings* app = services.settings()) {
            settings.sorts = app->sortTypeSettings;
            settings.longAudioMinMinutes = app->playerSettings.longAudioMinDuration;
            settings.suggestionSize = app->dataFetchSettings.suggestionSize;
            settings.suggestionListId = app->dataFetchSettings.suggestionListId;
        }
        return settings;
    };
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
    parts.setTvMode = [&services](bool on) { services.setTvModeActive(on); };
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

std::unique_ptr<SongLists> songListsForServices(
    AppServices& services, Shell& shell, std::function<AudioCacheStore*()> audioCache)
{
    AppServices* holder = &services;
    AppSettings* settings = services.settings();
    SongLists::Services lists;
    LibrarySongSourceContext source;
    source.repository = [holder] { return holder->libraryRepository(); };
    source.client = [holder]() -> MusicServerClient* {
        return holder->musicService() ? holder->musicService()->currentClient() : nullptr;
    };
    source.audioCache = audioCache;
    source.settings = [settings] {
        SongSourceSettings s;
        if (!settings)
            return s;
        s.sorts = settings->sortTypeSettings;
        s.longAudioMinMinutes = settings->playerSettings.longAudioMinDuration;
        s.suggestionSize = settings->dataFetchSettings.suggestionSize;
        s.suggestionListId = settings->dataFetchSettings.suggestionListId;
        return s;
    };
    lists.source = std::make_shared<LibrarySongListSource>(std::move(source));
    lists.scheduler = &shell.scheduler();
    lists.bus = &services.eventBus();
    Toasts* toasts = shell.toasts();
    SongListPlayback& play = lists.play;
    play.enforceAudioCacheLimit = [audioCache]() -> QCoro::Task<void> {
        if (AudioCacheStore* cache = audioCache())
            co_await cache->enforceAudioCacheLimit();
    };
    play.saveLocalSongInfos = [holder](QList<LocalSongInfo> infos) -> QCoro::Task<void> {
        if (LibraryRepository* library = holder->libraryRepository())
            co_await library->saveLocalSongInfos(std::move(infos));
    };
    play.playQueue = [holder](PlayQueue queue) {
        if (Playback* playback = holder->playback())
            playback->queueController().playQueue(std::move(queue));
    };
    SongActions* actions = shell.songActions();
    play.mayStream = [holder, actions] { return mayStreamOn(holder, actions); };
    play.excludeLongAudio = [settings] { return settings && settings->playerSettings.excludeLongAudio; };
    play.showLoading = [toasts] { toasts->showLoading(); };
    play.dismissLoading = [toasts] { toasts->dismissLoading(); };
    play.currentQueueId = [holder] {
        Playback* playback = holder->playback();
        if (!playback)
            return QString();
        const std::optional<PlayQueue>& queue = playback->queueController().queue();
        return queue ? queue->id : QString();
    };
    play.state = services.playback() ? &services.playback()->globals().state() : nullptr;
    play.offline = [holder] { return !holder->isNetworkUsable(); };
    play.cachedOnDisk = [audioCache](const ListedSong& song) {
        AudioCacheStore* cache = audioCache();
        if (!cache)
            return false;
        // What the cache names and finds a song's file by.
        AudioInfo entry;
        entry.id = song.rowId;
        entry.itemId = song.id;
        entry.suffix = song.audioSuffix;
        entry.cachedFilePath = song.cachedFilePath;
        const QString path = cache->cachedAudioPath(entry);
        return !path.isEmpty() && QFile::exists(path);
    };
    lists.playModeFor = [settings](const QString& type) {
        return settings ? settings->playModeSettings.playModeFor(type) : PlayMode::all;
    };
    lists.storePlayMode = [settings](const QString& type, PlayMode mode) {
        if (!settings || !settings->playModeSettings.setPlayModeFor(type, mode))
            return false;
        settings->savePlayModeSettings();
        return true;
    };
    lists.doubleClickToPlay = [settings] { return settings && settings->personalizationSettings.doubleClickToPlay; };
    lists.powerSaveMode = [settings] { return !settings || settings->themeSettings.powerSaveMode; };
    EventBus* bus = &services.eventBus();
    OverlayPanelViewModel* panel = shell.frame()->overlayPanel();
    lists.playlistTargets
        = [holder, bus, toasts, panel](QStringList songIds, QObject* parent) -> PlaylistTargetsModel* {
        LibraryRepository* library = holder->libraryRepository();
        if (!library)
            return nullptr;
        PlaylistTargetsModel::Sources sources
            = PlaylistTargetsModel::librarySources(*library, [holder]() -> std::shared_ptr<MusicServerClient> {
                  return holder->musicService() ? holder->musicService()->sharedCurrentClient() : nullptr;
              });
        sources.starSongs = [holder, toasts, panel](QStringList ids) {
            startTask(nullptr, starSongsOf(holder, toasts, panel, std::move(ids)), u"收藏歌曲失败："_s);
        };
        sources.addSongsToPlaylist = [holder, toasts, panel](QStringList ids, QString playlistId) {
            startTask(nullptr, addSongsToPlaylistOf(holder, toasts, panel, std::move(ids), std::move(playlistId)),
                u"添加歌曲到歌单失败："_s);
        };
        return new PlaylistTargetsModel(std::move(songIds), std::move(sources), bus, parent);
    };
    return std::make_unique<SongLists>(std::move(lists));
}

std::shared_ptr<MusicService> startMusicService(AppServices& services, MusicServerSettings* registry,
    QString plexAccountUrl, std::function<void()> save, std::function<void()> tokenExpired,
    std::function<void(const LineChangedEvent&)> lineChanged)
{
    if (registry)
        registry->onChanged = std::move(save);
    auto service = std::make_shared<MusicService>();
    service->setPlexAccountUrl(std::move(plexAccountUrl));
    service->applyServerSettings(registry);
    service->onTokenExpired = std::move(tokenExpired);
    if (registry)
        registry->onLineChanged = std::move(lineChanged);
    services.setMusicService(service);
    return service;
}

NetworkWatcherContext networkWatcherContextFor(AppServices& services)
{
    NetworkWatcherContext context;
    context.bus = &services.eventBus();
    context.currentClient = [&services]() -> std::shared_ptr<MusicServerClient> {
        MusicService* music = services.musicService();
        return music ? music->sharedCurrentClient() : nullptr;
    };
    context.secretsRead = [&services] { return secretsReadOf(services.settings()); };
    context.connectivityKind = [&services] { return services.connectivityKind(); };
    context.setConnectivityKind = [&services](ConnectivityKind kind) { services.setConnectivityKind(kind); };
    return context;
}

std::shared_ptr<NetworkWatcher> installNetworkWatcher(AppServices& services, ConnectivitySource* source)
{
    auto watcher = std::make_shared<NetworkWatcher>(networkWatcherContextFor(services));
    std::weak_ptr<NetworkWatcher> weak = watcher;
    services.setNetworkWatcher(watcher, [weak] {
        const auto living = weak.lock();
        return living && living->offline();
    });
    if (!source)
        source = new SystemConnectivitySource(watcher.get());
    // The network the device is on at start counts as known, not as a change:
    // without it no status refresh would run until the network changed.
    services.setConnectivityKind(strongestKind(source->current()));
    watcher->listenTo(source);
    return watcher;
}

DownloadQueueContext downloadQueueContextFor(AppServices& services, HttpClient& http, const AudioCacheStore& cache)
{
    DownloadQueueContext context;
    context.bus = &services.eventBus();
    context.http = &http;
    context.library = [&services] { return services.libraryRepository(); };
    context.currentClient = [&services]() -> MusicServerClient* {
        return services.musicService() ? services.musicService()->currentClient() : nullptr;
    };
    context.playbackHeaders = [&services](const MusicServerClient& client) {
        MusicService* service = services.musicService();
        return service ? service->playbackHeaders(client).value_or(HttpHeaders {}) : HttpHeaders {};
    };
    context.transformSettings = [&services] {
        return services.settings() ? services.settings()->transformSettings : TransformSettings::groupAbsent();
    };
    context.sortTypeSettings = [&services] {
        return services.settings() ? services.settings()->sortTypeSettings : SortTypeSettings::groupAbsent();
    };
    context.musicFolder = [&cache] { return cache.paths().musicFolder; };
    context.networkUsable = [&services] { return services.isNetworkUsable(); };
    context.onMobileNetwork = [&services] { return services.connectivityKind() == ConnectivityKind::mobile; };
    context.lookUpLyrics
        = [lyrics = lyricServicesFor(services)](LibrarySong song) { return firstLyricOf(lyrics, std::move(song)); };
    context.fetchCover
        = [covers = coverServicesFor(services)](MusicServerClient& client, LibrarySong song, HttpHeaders headers) {
              return songCoverOf(covers, client, std::move(song), std::move(headers));
          };
    return context;
}

CoverServices coverServicesFor(AppServices& services)
{
    CoverServices covers;
    covers.musicService = [&services] { return services.musicService(); };
    covers.http = &services.generalHttp().client();
    covers.customApi = settingsGroup(services, &AppSettings::customApiSettings);
    return covers;
}

LyricServices lyricServicesFor(AppServices& services)
{
    LyricServices lyrics;
    lyrics.currentClient = [&services]() -> MusicServerClient* {
        MusicService* music = services.musicService();
        return music ? music->currentClient() : nullptr;
    };
    lyrics.networkUsable = [&services] { return services.isNetworkUsable(); };
    lyrics.library = [&services] { return services.libraryRepository(); };
    lyrics.http = &services.generalHttp().client();
    lyrics.customApi = settingsGroup(services, &AppSettings::customApiSettings);
    lyrics.ignoreEmptyLine = [&services] {
        const AppSettings* settings = services.settings();
        return !settings || settings->themeSettings.ignoreEmptyLine;
    };
    return lyrics;
}

PlaybackReporterContext playbackReporterContextFor(AppServices& services, PlayerGlobals& players, HttpClient& http,
    const MediaBuilder& media, const AudioCacheStore& cache)
{
    PlaybackReporterContext context;
    context.players = &players;
    context.bus = &services.eventBus();
    context.http = &http;
    context.media = &media;
    context.cache = &cache;
    context.currentClient = [&services]() -> MusicServerClient* {
        return services.musicService() ? services.musicService()->currentClient() : nullptr;
    };
    context.library = [&services] { return services.libraryRepository(); };
    context.saveWhenStreaming
        = [&services] { return !services.settings() || services.settings()->transformSettings.saveWhenStreaming; };
    return context;
}
