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

StatusBarContext statusBarContextFor(AppServices& services)
{
    StatusBarContext context;
    AppServices* owner = &services;
    context.enabled = [owner] { return owner->settings() && owner->settings()->playerSettings.enableStatusBarLyric; };
    context.width = [owner] { return owner->settings() ? owner->settings()->playerSettings.macStatusBarWidth : 300; };
    context.hasPlayer = [owner] { return owner->playback() && owner->playback()->currentPlayer(); };
    context.playing = [owner] {
        Playback* playback = owner->playback();
        return playback && playback->currentPlayer() && playback->globals().state().playing();
    };
    context.togglePlayPause = [owner] {
        if (Playback* playback = owner->playback())
            playback->togglePlayPause();
    };
    context.next = [owner] {
        if (Playback* playback = owner->playback())
            playback->next();
    };
    context.previous = [owner] {
        if (Playback* playback = owner->playback())
            playback->previous();
    };
    context.currentSong = [owner]() -> std::optional<StatusBarSong> {
        Playback* playback = owner->playback();
        const std::optional<AudioInfo> entry = playback ? playback->globals().currentSong() : std::nullopt;
        if (!entry)
            return std::nullopt;
        return StatusBarSong { entry->id, entry->title, entry->artist, entry->itemId, entry->starred,
            joinTitleArtist(entry->title, entry->artist) };
    };
    context.setFavourite = favouriteToggleFor(services);
    context.setWindowTitle = [owner](const QString& title) { owner->setWindowTitle(title); };
    return context;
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

void useLocalOutputDevice(PlayerGlobals* players, const QString& name)
{
    // Only the player of this computer has output devices to choose from.
    if (auto* local = players ? dynamic_cast<LocalPlayer*>(players->currentPlayer()) : nullptr)
        local->engine().setAudioDevice(name);
}
