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

QCoro::Task<QList<LibraryPlaylist>> currentPlaylists(AppServices* services)
{
    LibraryRepository* repository = services->libraryRepository();
    const std::shared_ptr<MusicServerClient> client
        = services->musicService() ? services->musicService()->sharedCurrentClient() : nullptr;
    if (!repository || !client)
        co_return QList<LibraryPlaylist> {};
    co_return co_await repository->fetchPlaylists(*client);
}

// The loading overlay while the cache clears; the page reads the statistics itself.
class ToastsStoragePage final : public StoragePage
{
public:
    explicit ToastsStoragePage(Toasts& toasts)
        : m_toasts(toasts)
    {
    }
    void showLoading(const QString& text) override { m_toasts.showLoading(text); }
    void hideLoading() override { m_toasts.hideLoading(); }
    void refresh(const StorageUsage&) override { }

private:
    Toasts& m_toasts;
};

void addStoragePages(SettingsContext& context, Toasts* toasts, std::function<AudioCacheStore*()> audioCache,
    std::function<std::optional<AudioInfo>()> currentSong)
{
    if (!audioCache)
        return;
    context.storageUsage = [audioCache] {
        AudioCacheStore* cache = audioCache();
        return cache ? cache->storageUsage() : StorageUsage {};
    };
    context.countStorage = [audioCache]() -> QCoro::Task<StorageUsage> {
        AudioCacheStore* cache = audioCache();
        if (!cache)
            co_return StorageUsage {};
        co_return co_await cache->cacheStatistics();
    };
    context.cleanStorage = [audioCache, currentSong, toasts](bool audio) -> QCoro::Task<StorageUsage> {
        AudioCacheStore* cache = audioCache();
        if (!cache)
            co_return StorageUsage {};
        ToastsStoragePage page(*toasts);
        if (audio)
            co_await cache->clearSongCache(page, currentSong ? currentSong() : std::nullopt);
        else
            co_await cache->clearImageCache(page);
        co_return cache->storageUsage();
    };
    context.backgroundsFolder = [audioCache] {
        AudioCacheStore* cache = audioCache();
        return cache ? cache->paths().backgroundsFolder : QString();
    };
}

} // namespace

std::unique_ptr<SettingsScreens> settingsScreensForServices(AppServices& services, Shell& shell, PlayerGlobals* players,
    std::function<DesktopLyricBridge*()> desktopLyrics, std::function<AudioCacheStore*()> audioCache,
    std::function<std::optional<AudioInfo>()> currentSong)
{
    SettingsContext context(services.currentServer(), shell.prompts(), shell.navigation());
    AppServices* holder = &services;
    context.settings = services.settings();
    context.bus = &services.eventBus();
    context.tvMode = [holder] { return holder->tvModeActive(); };
    context.checkServerConnection = [holder] {
        if (NetworkWatcher* watcher = holder->networkWatcher())
            startTask(nullptr, watcher->checkServerConnection(true), u"检查服务器连接失败："_s);
    };
    if (players) {
        context.sleepTimerRunning = [players] { return players->sleepTimer().isRunning(); };
        context.sleepTimerText = [players] {
            return players->sleepTimer().sleepTimerRemainingText(currentLanguage() == AppLanguage::chinese);
        };
        context.cancelSleepTimer = [players] { players->sleepTimer().cancelSleepTimer(); };
        context.useOutputDevice = [players](const QString& name) { useLocalOutputDevice(players, name); };
    }
    Toasts* toasts = shell.toasts();
    Shell* shellPointer = &shell;
    context.fetchPlaylists = [holder] { return currentPlaylists(holder); };
    NowPlayingViewModel* nowPlaying = shell.frame()->nowPlaying();
    context.outputDevices = [nowPlaying] { return nowPlaying->outputDevices().value_or(QList<AudioOutputDevice> {}); };
    context.currentOutputDevice = [nowPlaying] { return nowPlaying->currentOutputDeviceName(); };
    UpdateViewModel* update = shell.frame()->update();
    context.updateKnown = [update] { return update->latest().has_value(); };
    context.updateAvailable = [update] { return update->updateAvailable(); };
    context.updateMissingReason = [update] { return update->missingReason(); };
    context.openUpdateDialog = [shellPointer] { shellPointer->openUpdateDialog(); };
    context.version = services.packageInfo().version;
    context.buildNumber = services.packageInfo().buildNumber;
    Theme* theme = shell.theme();
    context.currentTheme = [theme] { return theme->state(); };
    context.applyTheme = [theme](const ThemeSelection& selection) { theme->applyTheme(selection); };
    ThemeViewModel* themeViewModel = shell.frame()->themeViewModel();
    context.notifyThemeViewModel = [themeViewModel] { themeViewModel->notify(); };
    context.readLatestLog = [] { return readLatestLog(); };
    context.addresses = SettingsAddresses::of(settingsGroup(services, &AppSettings::textServiceSettings)());
    context.desktopLyrics = std::move(desktopLyrics);
    context.statusBar = [holder] { return holder->statusBarChannelHandler(); };
    context.playing = [players] { return players && players->currentPlayer() && players->state().playing(); };
    context.appInBackground = [holder] { return holder->appInBackground(); };
    context.latestLyricExchange = [holder] { return holder->generalHttp().latestExchange(); };
    addStoragePages(context, toasts, std::move(audioCache), std::move(currentSong));
    auto screens = std::make_unique<SettingsScreens>(std::move(context));
    SettingsScreens* made = screens.get();
    QObject::connect(nowPlaying, &NowPlayingViewModel::changed, made, &SettingsScreens::tellPagesChanged);
    QObject::connect(update, &UpdateViewModel::latestChanged, made, &SettingsScreens::tellPagesChanged);
    QObject::connect(themeViewModel, &ThemeViewModel::changed, made, &SettingsScreens::tellPagesChanged);
    return screens;
}
