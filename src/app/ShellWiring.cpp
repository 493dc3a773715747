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
#include <QUrl>

using namespace Qt::StringLiterals;

namespace {

void addPlaybackParts(Shell::Parts& parts, AppServices& services)
{
    AppServices* holder = &services;
    parts.frame.playingNow = [holder] {
        Playback* playback = holder->playback();
        Player* player = playback ? playback->currentPlayer() : nullptr;
        return player && player->isPlaying();
    };
}

// The menu bar's commands: the players' ones, the screen lock of the menus'
// share and the end of the program.
class ProgramMenuCommands final : public PlayerMenuCommands
{
public:
    ProgramMenuCommands(AppServices& services, std::shared_ptr<PlayerGlobals*> players)
        : PlayerMenuCommands(std::move(players), favouriteToggleFor(services))
        , m_services(services)
    {
    }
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
    ServicesStartupSteps(AppServices& services, std::function<QCoro::Task<void>()> finishStart)
        : m_services(services)
        , m_finishStart(std::move(finishStart))
    {
    }

    QCoro::Task<void> finishStart() override
    {
        if (m_finishStart)
            co_await m_finishStart();
    }
    QCoro::Task<void> checkServerConnection() override
    {
        NetworkWatcher* watcher = m_services.networkWatcher();
        if (!watcher)
            co_return;
        co_await watcher->checkServerConnection(true);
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
        return playback && playback->globals().currentSong().has_value();
    }
    void play() override
    {
        if (Playback* playback = m_services.playback())
            playback->play();
    }
    // The start resets no home page of the program's.
    void resetHome() override { }

private:
    AppServices& m_services;
    std::function<QCoro::Task<void>()> m_finishStart;
};

QCoro::Task<void> reconnectServer(NetworkWatcher* watcher)
{
    co_await watcher->checkServerConnection(true);
    co_await watcher->refreshServerStatus();
}

QCoro::Task<void> hidePanelOf(std::shared_ptr<Shell*> shell)
{
    if (*shell)
        co_await (*shell)->frame()->overlayPanel()->hidePanel();
}

QCoro::Task<bool> confirmOf(std::shared_ptr<Shell*> shell, QString text)
{
    if (!*shell)
        co_return false;
    co_return co_await confirmRemovalWith((*shell)->frame()->overlayPanel(), std::move(text));
}

QCoro::Task<std::optional<QString>> askTextOf(std::shared_ptr<Shell*> shell, QString title, QString text, QString hint)
{
    if (!*shell)
        co_return std::nullopt;
    co_return co_await (*shell)->dialogs()->askText(std::move(title), std::move(text), std::move(hint));
}

QCoro::Task<std::optional<QString>> chooseFileOf(std::shared_ptr<Shell*> shell, QString title, bool save, QString name)
{
    if (!*shell)
        co_return std::nullopt;
    co_return co_await choosePlaylistFileWith((*shell)->dialogs(), std::move(title), save, std::move(name));
}

// The playlist operations of the program; the shell they show their toasts and
// dialogs in is made after them.
PlaylistActionsContext playlistContextFor(AppServices& services, std::shared_ptr<Shell*> shell)
{
    PlaylistActionsContext context;
    context.networkUsable = [&services] { return services.isNetworkUsable(); };
    context.currentClient = [&services]() -> std::shared_ptr<MusicServerClient> {
        return services.musicService() ? services.musicService()->sharedCurrentClient() : nullptr;
    };
    context.repository = [&services] { return services.libraryRepository(); };
    context.sync = [&services] { return services.librarySync(); };
    context.bus = &services.eventBus();
    AppSettings* settings = services.settings();
    context.playlistSongSort
        = [settings] { return settings ? settings->sortTypeSettings.songListSongSortType : SortType::idAsc; };
    auto toasts = [shell]() -> Toasts* { return *shell ? (*shell)->toasts() : nullptr; };
    context.showTextToast = [toasts](const QString& text) {
        if (Toasts* t = toasts())
            t->showTextToast(text);
    };
    context.showSuccessToast = [toasts](const QString& text) {
        if (Toasts* t = toasts())
            t->showSuccessToast(text);
    };
    context.showFailureToast = [toasts](const QString& text) {
        if (Toasts* t = toasts())
            t->showFailureToast(text);
    };
    context.showLoading = [toasts] {
        if (Toasts* t = toasts())
            t->showLoading();
    };
    context.dismissLoading = [toasts] {
        if (Toasts* t = toasts())
            t->dismissLoading();
    };
    context.hidePanel = [shell] { return hidePanelOf(shell); };
    context.confirm = [shell](QString text) { return confirmOf(shell, std::move(text)); };
    context.askText = [shell](QString title, QString text, QString hint) {
        return askTextOf(shell, std::move(title), std::move(text), std::move(hint));
    };
    context.chooseOpenFile = [shell](QString title) { return chooseFileOf(shell, std::move(title), false, QString()); };
    context.chooseSaveFile
        = [shell](QString title, QString name) { return chooseFileOf(shell, std::move(title), true, std::move(name)); };
    context.replacePlaylists = [shell](QList<std::shared_ptr<LibraryPlaylist>> playlists) {
        if (*shell)
            (*shell)->frame()->playlists()->replacePlaylists(std::move(playlists));
    };
    return context;
}

// The sidebar's playlist menu on the program's playlist operations; a child of
// the shell, made after the sidebar, so that it goes after it.
class SidebarPlaylistMenu final : public QObject, public PlaylistMenuActions
{
public:
    SidebarPlaylistMenu(PlaylistActions& actions, CurrentLibrary& library)
        : m_actions(actions)
        , m_library(library)
    {
    }
    void createPlaylist() override { m_actions.createPlaylist({}); }
    void importPlaylist() override { m_actions.importPlaylist(); }
    void syncPlaylists() override
    {
        if (LibrarySyncService* sync = m_library.sync())
            startTask(nullptr, sync->syncPlaylists(randomSyncId()));
    }

private:
    PlaylistActions& m_actions;
    CurrentLibrary& m_library;
};

} // namespace

// The artist of a song (its first album artist, else its first artist), asked
// of the server, opened with the colours of its picture.
QCoro::Task<void> openArtistOfSongIn(AppServices* services, std::shared_ptr<QPointer<Shell>> shell, QString songId)
{
    MusicService* music = services->musicService();
    std::shared_ptr<MusicServerClient> client = music ? music->sharedCurrentClient() : nullptr;
    if (songId.isEmpty() && services->playback()) {
        const QueueController& queue = services->playback()->queueController();
        const QList<AudioInfo> songs = queue.currentQueueSongs();
        const std::optional<int> at = queue.queue() ? queue.queue()->currentIndex : std::nullopt;
        if (at && *at >= 0 && *at < songs.size())
            songId = songs.at(*at).itemId;
    }
    LibraryRepository* library = services->libraryRepository();
    if (songId.isEmpty() || !client || !library) {
        logWarning(u"当前歌曲不存在，禁止跳转歌手页面"_s);
        co_return;
    }
    const std::optional<LibrarySong> song = co_await library->findSongByItemId(client->server().id, songId);
    if (!song) {
        logWarning(u"找不到当前歌曲，禁止跳转歌手页面"_s);
        co_return;
    }
    QString artistId;
    std::optional<QString> artistName;
    if (!song->albumArtists.isEmpty()) {
        artistId = song->albumArtistIds.value(0);
        artistName = song->albumArtists.first();
    } else if (!song->artists.isEmpty()) {
        artistId = song->artistIds.value(0);
        artistName = song->artists.first();
    }
    if (*shell)
        (*shell)->toasts()->showLoading();
    std::optional<LibraryArtist> artist = co_await library->fetchArtistDetail(*client, artistId, artistName);
    if (!*shell)
        co_return;
    (*shell)->toasts()->dismissLoading();
    if (!artist) {
        (*shell)->toasts()->showFailureToast(QCoreApplication::translate("ShellWiring", "Failed to get artist info"));
        co_return;
    }
    if (artist->name.isEmpty())
        artist->name = song->albumArtists.isEmpty() ? song->artists.join(u'/') : song->albumArtists.join(u'/');
    CoverColorScheme scheme;
    scheme.isDark = (*shell)->theme()->isDark();
    CoverRequest request;
    request.type = CoverType::artist;
    request.id = artist->itemId;
    request.coverArtId = artist->artistImageUrl;
    request.artist = artist->name;
    const CoverResult cover = co_await fetchCover(coverServicesFor(*services), request);
    if (cover.file) {
        const QImage image(*cover.file);
        const std::optional<CoverColors> colors = co_await coverColorsOfImage(image, scheme.isDark);
        if (colors) {
            scheme.backgroundColor = colors->backgroundColor;
            scheme.titleColor = colors->titleColor;
            scheme.primaryColor = colors->primaryColor;
        }
    }
    if (!*shell)
        co_return;
    (*shell)->router()->push(artistInfoLocation(*artist, scheme));
    if (FlagNotifier* open = services->notifiers().nowPlayingPanelOpen())
        open->setValue(false);
}

std::unique_ptr<Shell> shellForServices(
    AppServices& services, ThemeSelectionHolder* themeState, std::function<QCoro::Task<void>()> finishStart)
{
    Shell::Parts parts;
    auto* startupSteps = new ServicesStartupSteps(services, std::move(finishStart));
    parts.startup = startupSteps;
    parts.bus = &services.eventBus();
    parts.themeState = themeState;
    AppSettings* settings = services.settings();
    parts.tvMode = [&services] { return services.tvModeActive(); };
    parts.nowPlayingOpen = services.notifiers().nowPlayingPanelOpen();
    parts.frame.serverCount = [settings] {
        return settings && settings->musicServerSettings
            ? static_cast<int>(settings->musicServerSettings->servers().size())
            : 0;
    };
    parts.frame.runningBuild = services.packageInfo().buildNumber;
    HttpClient* generalHttp = &services.generalHttp().client();
    const std::function<TextServiceSettings()> textServices
        = settingsGroup(services, &AppSettings::textServiceSettings);
    parts.frame.update = { generalHttp, services.settings() };
    parts.frame.fetchQuote = [generalHttp, textServices](QStringList categories) {
        return fetchHitokoto(*generalHttp, textServices().hitokotoUrl, std::move(categories));
    };
    parts.coverLookup = [covers = coverServicesFor(services)](
                            CoverRequest request) { return fetchCover(covers, std::move(request)); };
    parts.launchUrl = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    const SettingsAddresses addresses = SettingsAddresses::of(textServices());
    parts.helpAddresses = {
        { u"faq"_s, addresses.docsBase + u"docs/problems"_s },
        { u"website"_s, addresses.website },
        { u"feedback"_s, addresses.github + u"/issues"_s },
    };

    auto currentServer = [settings]() -> std::shared_ptr<ServerConfig> {
        return settings && settings->musicServerSettings ? settings->musicServerSettings->currentServer() : nullptr;
    };

    auto players = std::make_shared<PlayerGlobals*>(nullptr);
    parts.players = players;
    parts.menuCommands = std::make_shared<ProgramMenuCommands>(services, players);
    addPlaybackParts(parts, services);

    parts.reconnect = [&services] {
        NetworkWatcher* watcher = services.networkWatcher();
        if (!watcher)
            return;
        startTask(nullptr, reconnectServer(watcher));
    };
    parts.songActions.repository = [&services] { return services.libraryRepository(); };
    parts.songActions.networkUsable = [&services] { return services.isNetworkUsable(); };
    parts.songActions.currentServer = currentServer;
    // The sheet's queue entries ("Play next", the current-entry marks) and its
    // sleep-timer row act on the players once the start-up made them.
    parts.songActions.player
        = [&services]() -> PlayerGlobals* { return services.playback() ? &services.playback()->globals() : nullptr; };
    parts.configuredServers.servers = [settings]() -> QList<std::shared_ptr<ServerConfig>> {
        return settings && settings->musicServerSettings ? settings->musicServerSettings->servers()
                                                         : QList<std::shared_ptr<ServerConfig>> {};
    };
    parts.configuredServers.currentServerId = [currentServer] {
        const auto server = currentServer();
        return server ? server->id : QString();
    };
    auto playlistShell = std::make_shared<Shell*>(nullptr);
    auto* playlistActions = new PlaylistActions(playlistContextFor(services, playlistShell));
    parts.frame.loadPlaylists = [playlistActions] { return playlistActions->loadPlaylists(); };
    auto* playlistMenu = new SidebarPlaylistMenu(*playlistActions, services.currentLibrary());
    parts.playlistMenu = playlistMenu;
    // The shell is made below; the artist link reaches its toasts, theme and router once it is there.
    auto shellRef = std::make_shared<QPointer<Shell>>();
    parts.songActions.openArtistOfSong = [holder = &services, shellRef](const QString& songId) {
        startTask(nullptr, openArtistOfSongIn(holder, shellRef, songId), u"打开歌手页面失败："_s);
    };
    const ShellServices shellServices { .server = services.currentServer(),
        .library = services.currentLibrary(),
        .connectivity = services.connectivity(),
        .playback = services.playbackControl(),
        .settings = settings };
    auto shell = std::make_unique<Shell>(std::move(parts), shellServices);
    *playlistShell = shell.get();
    *shellRef = shell.get();
    playlistActions->setParent(shell.get());
    startupSteps->setParent(shell.get());
    playlistMenu->setParent(shell.get());
    return shell;
}

Subscription attachSimilarSongs(Shell& shell, PlayerGlobals& players)
{
    SimilarSongsViewModel* suggestions = shell.frame()->similarSongs();
    PlayerGlobals* globals = &players;
    QObject::connect(&globals->state(), &PlaybackState::currentEntryChanged, suggestions,
        [suggestions] { suggestions->currentSongChanged(); });
    suggestions->attach();
    return queueEvents(globals->queueController(), [suggestions](const PlayerEvent& event) {
        if (event.type == PlayerEventType::queue)
            suggestions->queueChanged();
    });
}
