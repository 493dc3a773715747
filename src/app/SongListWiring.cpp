#include "app/AppWiring.h"
#include "app/WiringShared.h"

#include "accounts/Accounts.h"
#include "app/AppServices.h"
#include "app/Startup.h"
#include "browse/Browse.h"
#include "browse/CurrentServerCalls.h"
#include "browse/LibrarySongDetails.h"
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

QCoro::Task<std::optional<QVariant>> panelOf(
    QPointer<SongActions> actions, QString view, QVariantMap properties, bool asDialog)
{
    if (!actions)
        co_return std::nullopt;
    co_return co_await actions->showPanel(std::move(view), std::move(properties), asDialog);
}

// The songs page has asked the user already; the playlist actions do the rest.
QCoro::Task<void> deleteConfirmedPlaylistOf(QPointer<PlaylistActions> playlists, QString id)
{
    if (playlists)
        co_await playlists->deleteConfirmedPlaylist(std::move(id));
}

SongsPageServices songsPageServicesFor(AppServices* holder, Shell& shell, QPointer<PlaylistActions> playlists)
{
    AppSettings* settings = holder->settings();
    QPointer<Toasts> toasts = shell.toasts();
    SongsPageServices page;
    page.currentServer = [holder]() -> std::optional<SongsPageServer> {
        const auto server = holder->musicService() ? holder->musicService()->currentServer() : nullptr;
        if (!server)
            return std::nullopt;
        return SongsPageServer { server->serverType, server->directMode };
    };
    page.storeSortType = [settings](const QString& type, SortType sort) {
        SortType* field = settings ? settings->sortTypeSettings.songSortTypeFor(type) : nullptr;
        if (!field)
            return false;
        *field = sort;
        settings->saveSettingsGroup(SortTypeSettings::key, settings->sortTypeSettings.toJson());
        return true;
    };
    page.storeSuggestionSize = [settings](int size) {
        if (!settings)
            return;
        settings->dataFetchSettings.suggestionSize = size;
        settings->saveDataFetchSettings();
    };
    page.storeSuggestionListId = [settings](const QString& id) {
        if (!settings)
            return;
        settings->dataFetchSettings.suggestionListId = id;
        settings->saveDataFetchSettings();
    };
    CurrentServer* server = &holder->currentServer();
    page.fetchAlbumDetail = [holder, server](QString albumId, bool force) {
        return fetchAlbumDetailOn(holder->libraryRepository(), server->client(), std::move(albumId), force);
    };
    page.changeAlbum = [server, toasts](QString albumId, std::optional<int> rating, std::optional<bool> star) {
        return changeAlbumOn(server->client(), toasts, std::move(albumId), rating, star);
    };
    page.showSuccessToast = [toasts](const QString& text) {
        if (toasts)
            toasts->showSuccessToast(text);
    };
    page.showFailureToast = [toasts](const QString& text) {
        if (toasts)
            toasts->showFailureToast(text);
    };
    page.showLoading = [toasts] {
        if (toasts)
            toasts->showLoading();
    };
    page.dismissLoading = [toasts] {
        if (toasts)
            toasts->dismissLoading();
    };
    QPointer<SongActions> actions = shell.songActions();
    page.showPanel = [actions](QString view, QVariantMap properties, bool asDialog) {
        return panelOf(actions, std::move(view), std::move(properties), asDialog);
    };
    page.deletePlaylist = [playlists](QString id) { return deleteConfirmedPlaylistOf(playlists, std::move(id)); };
    QPointer<Router> router = shell.router();
    page.closePage = [router] {
        if (router && router->canPop())
            router->pop();
    };
    return page;
}

QCoro::Task<void> unstarSongsOf(AppServices* holder, QStringList songIds)
{
    // The list that asked announces the change itself, once, to every list.
    if (LibraryRepository* library = holder->libraryRepository())
        co_await library->toggleFavourite(false, std::move(songIds), false);
}

QCoro::Task<void> removeFromPlaylistOf(
    QPointer<PlaylistActions> playlists, QString playlistId, QString name, QStringList rowIds, QString firstTitle)
{
    if (playlists)
        co_await playlists->removeSongsFromPlaylist(
            std::move(playlistId), std::move(name), std::move(rowIds), std::move(firstTitle));
}

SongListSelectionServices selectionServicesFor(
    AppServices* holder, QPointer<Toasts> toasts, const SongsPageServices& page, QPointer<PlaylistActions> playlists)
{
    SongListSelectionServices selection;
    selection.networkUsable = [holder] { return holder->isNetworkUsable(); };
    selection.showTextToast = [toasts](const QString& text) {
        if (toasts)
            toasts->showTextToast(text);
    };
    selection.showLoading = page.showLoading;
    selection.dismissLoading = page.dismissLoading;
    selection.showPanel = page.showPanel;
    selection.unstarSongs = [holder](QStringList ids) { return unstarSongsOf(holder, std::move(ids)); };
    selection.removeFromPlaylist
        = [playlists](QString playlistId, QString name, QStringList rowIds, QString firstTitle) {
              return removeFromPlaylistOf(
                  playlists, std::move(playlistId), std::move(name), std::move(rowIds), std::move(firstTitle));
          };
    return selection;
}

} // namespace

std::unique_ptr<SongLists> songListsForServices(
    AppServices& services, Shell& shell, std::function<AudioCacheStore*()> audioCache)
{
    AppServices* holder = &services;
    AppSettings* settings = services.settings();
    SongLists::Services lists;
    LibrarySongSourceContext source(services.currentLibrary(), &services.currentServer());
    source.settings = settings;
    // The folder step ran before the screens are made.
    source.audioCache = audioCache ? audioCache() : nullptr;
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
    UserPrompts* prompts = &shell.prompts();
    play.mayStream = [holder, prompts] { return mayStreamOn(holder->settings(), holder->connectivityKind(), prompts); };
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
    PlaylistActions* playlists = shell.findChild<PlaylistActions*>(QString(), Qt::FindDirectChildrenOnly);
    lists.playlists = playlists;
    lists.artistInfo = ArtistInfoSources(services.currentServer(), services.currentLibrary(), shell.prompts(),
        services.connectivity(), services.playbackControl());
    auto targetReads
        = std::make_shared<LibraryPlaylistTargetReads>(services.currentLibrary(), services.currentServer());
    lists.playlistTargets = [holder, bus, targetReads, actions = QPointer<PlaylistActions>(playlists)](
                                QStringList songIds, QObject* parent) -> PlaylistTargetsModel* {
        if (!holder->libraryRepository())
            return nullptr;
        PlaylistTargetChoices& choices = actions ? *actions.data() : PlaylistTargetChoices::none();
        return new PlaylistTargetsModel(std::move(songIds), *targetReads, choices, *bus, parent);
    };
    lists.page = songsPageServicesFor(holder, shell, playlists);
    lists.page.recommendationsChanged = [bus] { bus->fire(RecommendationsRefreshedEvent {}); };
    auto* detailSources = new LibrarySongDetailsSources(services.currentLibrary(), services.currentServer(),
        lyricServicesFor(services), coverServicesFor(services), shell.songActions(), &shell);
    lists.details = SongDetailsServices(*detailSources, services.currentServer(), services.connectivity(),
        shell.prompts(), shell.navigation(), services.eventBus(), settings);
    lists.setSelectionActionBar = [holder](QObject* bar) { holder->notifiers().setControlBarOverride(bar); };
    lists.selection = selectionServicesFor(holder, toasts, lists.page, playlists);
    return std::make_unique<SongLists>(std::move(lists));
}
