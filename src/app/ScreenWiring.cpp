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

// The TV exit's saves on the program's player, queue and library file, and
// its end and move to the background through the launcher.
class ProgramTvExit final : public QObject, public TvExitSteps
{
public:
    ProgramTvExit(AppServices& services, Playback* playback)
        : m_services(services)
        , m_playback(playback)
    {
    }
    QCoro::Task<void> pausePlayer() override
    {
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
        if (LibraryDatabase* database = m_services.libraryDatabase())
            co_await database->query(u"PRAGMA wal_checkpoint(PASSIVE)"_s);
    }
    void exit(int code) override { QCoreApplication::exit(code); }
    void moveToBackground() override
    {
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
    ProgramServerSwitch(AppServices& services, Shell& shell, std::function<HomeViewModel*()> home)
        : m_services(services)
        , m_frame(shell.frame())
        , m_home(std::move(home))
    {
    }
    std::shared_ptr<MusicServerClient> clientFor(ServerConfig& server) override
    {
        MusicService* music = m_services.musicService();
        return music ? music->clientForServer(server) : nullptr;
    }
    void clearPlayback() override
    {
        if (Playback* playback = m_services.playback()) {
            // The playback lives until the event loop has stopped.
            startTask(nullptr, playback->clearForServerChange(), u"清空播放队列失败: "_s);
            return;
        }
        AppSettings* settings = m_services.settings();
        if (!settings)
            return;
        settings->lastPlaylist.reset();
        settings->removeSettingsGroup(SavedPlayQueue::key);
    }
    void forgetPreviousServer() override
    {
        if (NetworkWatcher* watcher = m_services.networkWatcher())
            watcher->clearLastCheckTime();
        if (LibrarySyncService* sync = m_services.librarySync())
            sync->clearSyncTask();
    }
    QCoro::Task<void> refreshServerStatus(MusicServerClient* client) override
    {
        if (NetworkWatcher* watcher = m_services.networkWatcher())
            co_await watcher->refreshServerStatus(client);
    }
    void reloadHomeAndPlaylists() override
    {
        if (HomeViewModel* model = m_home ? m_home() : nullptr) {
            model->reset();
            model->loadHomeSections();
        }
        m_frame->playlists()->loadPlaylists();
    }

private:
    AppServices& m_services;
    AppFrame* m_frame;
    std::function<HomeViewModel*()> m_home;
};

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
    auto* exit = new ProgramTvExit(services, playback);
    TvSources parts(services.currentServer(), *exit);
    parts.bus = &services.eventBus();
    parts.overlay = shell.frame()->overlayPanel();
    parts.toasts = shell.toasts();
    parts.scheduler = &shell.scheduler();
    parts.settings = services.settings();
    auto tv = std::make_unique<Tv>(std::move(parts));
    exit->setParent(tv.get());
    return tv;
}

std::unique_ptr<Home> homeForServices(
    AppServices& services, Shell& shell, LocalSongStores& stores, PlayingSong& playing, const SongLists* lists)
{
    HomeServices parts(services.currentLibrary(), services.currentServer(), stores, playing, shell.prompts());
    parts.home.bus = &services.eventBus();
    parts.home.settings = services.settings();
    LibrarySongSourceContext source(services.currentLibrary());
    source.settings = services.settings();
    parts.songSource = std::make_shared<LibrarySongListSource>(std::move(source));
    parts.home.songLists.scheduler = &shell.scheduler();
    parts.home.songLists.bus = &services.eventBus();
    if (lists)
        parts.home.songLists.play = lists->listContext().play;
    parts.tasks = services.notifiers().backgroundTasks();
    parts.downloads.bus = &services.eventBus();
    parts.files.bus = &services.eventBus();
    parts.files.settings = services.settings();
    parts.files.toasts = shell.toasts();
    parts.files.panel = shell.frame()->overlayPanel();
    return std::make_unique<Home>(std::move(parts));
}

std::unique_ptr<Accounts> accountsForServices(AppServices& services, Shell& shell, std::function<HomeViewModel*()> home)
{
    auto* servers = new ProgramServerSwitch(services, shell, std::move(home));
    LoginServices login(services.currentLibrary(), *servers, shell.tvModeSwitch());
    login.music = services.musicService();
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
