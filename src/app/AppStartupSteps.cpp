/*
 * Builds the running program step by step on the core services: preferences, servers, library,
 * folders, then playback and the screens. Each step leaves its result in a member that later steps
 * read, so a step that did not run shows up as a null pointer, which the later code tests. Without
 * a cache store there is no playback, and without a library the playback gets a null one. Objects
 * made before the shell hold a reference to its owning pointer and look through it at each call.
 * prepareAppRoot joins the parts, and the destructor takes them down with the playback before the
 * shell.
 */
#include "app/AppStartupSteps.h"

#include "browse/SongLists.h"

#include "app/AppWiring.h"

#include "accounts/Accounts.h"
#include "app/AppServices.h"
#include "app/ProgramPreferences.h"
#include "app/SettingsServices.h"
#include "app/Stages.h"
#include "browse/Browse.h"
#include "browse/SongLists.h"
#include "core/AppNotifiers.h"
#include "core/Log.h"
#include "core/ViewModelTask.h"
#include "home/Home.h"
#include "library/LibrarySchema.h"
#include "library/db/LibraryDatabase.h"
#include "library/repository/LibraryRepository.h"
#include "lyrics/DesktopLyricBridge.h"
#include "lyrics/StatusBarChannelHandler.h"
#include "model/ServerConfig.h"
#include "nowplaying/LyricsViews.h"
#include "nowplaying/NowPlaying.h"
#include "nowplaying/SongRecords.h"
#include "platform/KeychainCredentialStore.h"
#include "platform/OverlayWindowService.h"
#include "platform/PluginRegistry.h"
#include "playback/AudioCacheStore.h"
#include "playback/CurrentLyricLine.h"
#include "playback/DownloadQueue.h"
#include "playback/Playback.h"
#include "playback/PlaybackLibrary.h"
#include "playback/PlaybackReporter.h"
#include "playback/PlayerGlobals.h"
#include "preferences/AppSettings.h"
#include "servers/MusicService.h"
#include "servers/NetworkWatcher.h"
#include "servers/RequestInspector.h"
#include "servers/http/HttpClient.h"
#include "servers/plex/PlexAccountService.h"
#include "settings/SettingsScreens.h"
#include "shell/AppViewModels.h"
#include "shell/CoverColorScheme.h"
#include "shell/Shell.h"
#include "shell/Theme.h"
#include "shell/ViewTexts.h"
#include "tv/Tv.h"

#include <QCoreApplication>
#include <QCoro/QCoroQml>
#include <QPointer>
#include <QQmlApplicationEngine>
#include <QWindow>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

// The shell's side of the library once it exists: the library is made before it.
class ForwardedLibraryHooks final : public LibraryHooks
{
public:
    // Keeps a reference to the owning pointer, not to the hooks in it, so hooks installed later
    // are found without telling the library.
    explicit ForwardedLibraryHooks(const std::unique_ptr<LibraryHooks>& installed)
        : m_installed(installed)
    {
    }
    void showTextToast(const QString& text) override { hooks().showTextToast(text); }
    void showLoading(const QString& message, double progress) override { hooks().showLoading(message, progress); }
    void dismissLoading() override { hooks().dismissLoading(); }
    std::optional<QString> currentSongItemId() const override { return hooks().currentSongItemId(); }
    void loadCurrentSongDetails() override { hooks().loadCurrentSongDetails(); }

private:
    // Chosen anew at each call: the shell's hooks while they are installed, the null hooks before
    // that and again once the destructor has reset them.
    LibraryHooks& hooks() const { return m_installed ? *m_installed : nullLibraryHooks(); }
    const std::unique_ptr<LibraryHooks>& m_installed;
};

} // namespace

// m_shellLibraryHooks is declared after m_libraryHooks and so is not constructed yet when its
// reference is taken. That is allowed because the forwarder's constructor only binds the reference
// and does not read it.
AppStartupSteps::AppStartupSteps(AppServices& services, ProgramPreferences& preferences)
    : m_services(services)
    , m_preferences(preferences)
    , m_libraryHooks(std::make_unique<ForwardedLibraryHooks>(m_shellLibraryHooks))
{
}

AppStartupSteps::~AppStartupSteps()
{
    // The views of the playback first, then the players, before what they use.
    m_settingsScreens.reset();
    m_nowPlaying.reset();
    // The subscriptions end while the queue controller and the players they listen to still exist.
    m_playbackViews.clear();
    // The stage was made from the playback and the cache store, so it goes before the playback.
    m_playbackStage.reset();
    m_playback.reset();
    // The library's toasts go with the shell.
    m_shellLibraryHooks.reset();
    // Home and accounts were made on the shell and go before it. The accounts' way to the home
    // model tests m_home, so it gives null from here on.
    m_home.reset();
    m_accounts.reset();
    m_shell.reset();
}

// The strict way to the settings, which throws while the store is closed. The steps that can do
// without settings read m_services.settings() and test it for null instead.
AppSettings& AppStartupSteps::settings()
{
    if (!m_preferences.store.isOpen())
        throw std::runtime_error("preferences store is not open");
    return m_preferences.settings;
}

// Whichever step asks first makes the fallback stage, and later calls return that same one.
// Callers therefore need no null test.
ServersStage& AppStartupSteps::servers()
{
    // A start whose music-service step did not run gets one that knows no server.
    if (!m_servers)
        m_servers = ::startMusicService(m_services, nullptr, QString(), {}, {}, {});
    return *m_servers;
}

void AppStartupSteps::openPreferences()
{
    m_preferences.store.open(PreferencesStore::defaultFilePath());
    // The hook is set after opening, so it is not installed when opening throws. It holds the
    // address of the event bus, which must outlive every save of the store.
    m_preferences.store.onGroupSaved
        = [bus = &m_services.eventBus()](const QString& key) { bus->fire(SettingsChangedEvent { key }); };
}

bool AppStartupSteps::debugModeAtStart()
{
    // Read before the groups are loaded: logging starts first.
    if (!m_preferences.store.isOpen())
        return false;
    const auto group = m_preferences.store.readGroupObject(OtherSettings::key);
    // A group that is absent or unreadable counts as debug mode off, as does a group without the
    // value.
    if (group.state != PreferencesStore::GroupObject::State::Present)
        return false;
    // A stored group of the wrong shape must not stop the start, so a parse failure also means
    // off.
    try {
        return OtherSettings::fromJson(group.object).debugMode.value_or(false);
    } catch (const std::exception&) {
        return false;
    }
}

QCoro::Task<void> AppStartupSteps::loadAllSettings()
{
    AppSettings& all = settings();
    co_await all.loadAllSettings(RegistryIdentity::current());
    // Set only after the groups are loaded, so that from here on each save of the server registry
    // is announced on the event bus.
    all.onMusicServerSaved = [this] { m_services.eventBus().fire(MusicServerSavedEvent {}); };
}

QCoro::Task<void> AppStartupSteps::startMusicService(AppServices& services, MusicServiceHooks hooks)
{
    // The later stages are made from this one: it is made in any case, on
    // no registry (no server known) when there is none, and the step fails then.
    AppSettings* all = m_preferences.store.isOpen() ? &m_preferences.settings : nullptr;
    // The registry can be null even with an open store, so the two cases are told apart below,
    // each with its own error.
    MusicServerSettings* registry = all ? all->musicServerSettings.get() : nullptr;
    m_servers = ::startMusicService(
        services, registry, plexaccount::baseUrl(m_preferences.store), [all] { all->saveMusicServerSettings(); },
        std::move(hooks.tokenExpired), std::move(hooks.lineChanged));
    // Thrown only after m_servers is set: the step is reported as failed, yet the later steps find
    // a stage to build on.
    if (!all)
        throw std::runtime_error("preferences store is not open");
    if (!registry)
        throw std::runtime_error("no server registry");
    // Nothing is awaited here, so this statement is what makes the function a coroutine. Without
    // it the errors above would leave the call itself instead of reaching whoever awaits the task.
    co_return;
}

QCoro::Task<void> AppStartupSteps::openLibraryDatabase(AppServices& services)
{
    // One upgrade step depends on the current server's kind.
    std::optional<MusicServerType> currentType;
    // With no current server the type stays empty and the database is opened without one.
    if (const std::shared_ptr<ServerConfig> server = servers().music().currentServer())
        currentType = server->serverType;
    // An earlier stage leaves the core before a new one can join it. If opening then fails or
    // gives null, m_library stays null and prepareFolders goes on without a library.
    m_library.reset();
    // Null when the file belongs to a newer program; failures propagate to the start-up guard.
    std::shared_ptr<LibraryDatabase> database = co_await ::openLibraryDatabase(currentType);
    if (database)
        m_library = std::make_unique<LibraryStage>(services, std::move(database), *m_libraryHooks);
}

void AppStartupSteps::subscribeConnectivity(AppServices&)
{
    servers().listenToNetwork();
}

void AppStartupSteps::subscribeDesktopLyricBridge(AppServices& services)
{
    // A second call must not replace the bridge, since the subscription and the channel handler
    // below hold its plain address.
    if (m_desktopLyrics)
        return;
    // A plug-in of another type under this name gives a null overlay. The bridge is made all the
    // same.
    auto* overlay
        = dynamic_cast<OverlayWindowService*>(services.pluginRegistry().plugin(OverlayWindowService::pluginName));
    m_desktopLyricPlayback = desktopLyricPlaybackFor(services);
    m_desktopLyrics = std::make_unique<DesktopLyricBridge>(
        overlay, DesktopLyricContext { .playback = *m_desktopLyricPlayback, .settings = services.settings() });
    DesktopLyricBridge* bridge = m_desktopLyrics.get();
    m_desktopLyricEvents.push_back(services.eventBus().on<AppLifecycleEvent>(
        [bridge](const AppLifecycleEvent& event) { bridge->onLifecycle(event.state); }));
    m_desktopLyricsChannel.emplace(
        services.methodMessenger(), desktopLyricsChannelName, MethodMessenger::Side::application);
    m_desktopLyricsChannel->setMethodCallHandler([bridge](const MethodCall& call, MethodReply reply) {
        if (call.method != u"toggleDesktopLyrics"_s) {
            reply(MethodResult::notImplemented());
            return;
        }
        // The reply goes out before the switch is made, so success tells the launcher that the
        // call was accepted, not that the lyrics changed. A failure of the switch shows only
        // through the task's error text.
        reply(MethodResult::success());
        startTask(bridge, bridge->toggleDesktopLyrics(), u"切换桌面歌词失败："_s);
    });
}

void AppStartupSteps::followPlaybackWithDesktopLyrics()
{
    // Needs both makePlayback and subscribeDesktopLyricBridge to have run. If either is missing
    // nothing is connected, and no later step tries again.
    if (!m_playback || !m_desktopLyrics)
        return;
    DesktopLyricBridge* bridge = m_desktopLyrics.get();
    const PlaybackState* state = &m_playback->globals().state();
    // The bridge is the context object of these connections, so Qt drops them when it is destroyed
    // and the plain pointer in the lambdas is not used after that.
    QObject::connect(state, &PlaybackState::playingChanged, bridge, [bridge] { bridge->onPlayingChanged(); });
    // Until the song's first line comes, a new song shows its title and artist.
    QObject::connect(state, &PlaybackState::currentEntryChanged, bridge,
        [bridge] { bridge->onLyricLine(std::nullopt, std::nullopt, std::nullopt); });
    // Each line once, as the tracker announces it, to the overlay and the status item.
    const CurrentLyricLineTracker* lines = &m_playback->lyricLines();
    AppServices* owner = &m_services;
    PlayerGlobals* players = &m_playback->globals();
    QObject::connect(lines, &CurrentLyricLineTracker::lyricLineChanged, bridge, [bridge, lines, owner, players] {
        const std::optional<LyricLine>& line = lines->line();
        // A line counts as shown only if it exists, is not empty and has current text. With
        // current "A" and next "B" the overlay gets both; with only a next line it is cleared like
        // a gap.
        const bool shown = line && !line->isEmpty() && line->current;
        if (shown)
            bridge->onLyricLine(line->current, line->next, line->translation);
        else
            bridge->onLyricLine(std::nullopt, std::nullopt, std::nullopt);
        // The handler and the switch are read again for each line, so turning the status-bar lyric
        // on or off takes effect with the next one. The overlay has been updated by then and does
        // not depend on either.
        StatusBarChannelHandler* handler = owner->statusBarChannelHandler();
        if (!handler || !owner->settings() || !owner->settings()->playerSettings.enableStatusBarLyric)
            return;
        if (shown) {
            handler->updateStatusBarLyric(*line->current);
            return;
        }
        // Between lines the status item falls back to the song's title and artist, and to an empty
        // text when no song is current.
        const std::optional<AudioInfo> entry = players->currentSong();
        handler->updateStatusBarLyric(entry ? joinTitleArtist(entry->title, entry->artist) : QString());
    });
}

void AppStartupSteps::setUpStatusBar(AppServices& services)
{
    std::unique_ptr<StatusBarPlayback> playback = statusBarPlaybackFor(services);
    auto handler = std::make_unique<StatusBarChannelHandler>(
        services.methodMessenger(), StatusBarContext { *playback, services.settings() });
    // The plain pointer is taken before ownership moves to the services. The handler starts only
    // once they hold it, so code reached from start() already finds it there. Moving the owners
    // leaves both objects at their addresses, which keeps the context's reference to the playback
    // view valid.
    StatusBarChannelHandler* started = handler.get();
    services.holdStatusBarChannelHandler(std::move(playback), std::move(handler));
    started->start();
}

// Throws while the store is closed, and gives the stored choice only after loadAllSettings has
// finished.
bool AppStartupSteps::tvModeSetting()
{
    return settings().personalizationSettings.tvMode;
}

void AppStartupSteps::configureHttpClient()
{
    AppSettings* all = m_services.settings();
    // A function is handed over rather than the address itself, so each call reads the setting as
    // it is then and a changed address needs no new configuration.
    m_services.generalHttp().configure([all]() -> std::optional<QString> {
        if (!all)
            return std::nullopt;
        return all->customApiSettings.lyricUrl;
    });
}

std::optional<quint32> AppStartupSteps::storedPrimaryColor()
{
    const AppSettings* all = m_services.settings();
    return all ? all->themeSettings.primaryColor : std::nullopt;
}

ThemeMode AppStartupSteps::themeModeFromSettings()
{
    const AppSettings* all = m_services.settings();
    if (!all)
        return ThemeMode::system;
    // The default theme means dark here, not the system's choice. Only the values not named below,
    // and missing settings, follow the system.
    switch (all->themeSettings.themeType) {
    case ThemeType::darkTheme:
    case ThemeType::defaultTheme:
        return ThemeMode::dark;
    case ThemeType::lightTheme:
        return ThemeMode::light;
    default:
        return ThemeMode::system;
    }
}

void AppStartupSteps::showWarningToast(const QString& text)
{
    // Until the shell exists the text is only logged.
    logWarning(text);
    if (m_shell)
        m_shell->toasts()->showWarningToast(text);
}

void AppStartupSteps::prepareAppRoot(QQmlApplicationEngine& engine, ThemeSelectionHolder* themeSelection)
{
    QCoro::Qml::registerTypes();
    // Comes before the shell, which is handed the playback stage. It may make nothing, and then
    // the stage and the players passed on below are null.
    makePlayback();
    // The folder checks run once the window has drawn, before the first
    // connection check starts the library work.
    ServersStage& servers = this->servers();
    PlaybackStage* playback = m_playbackStage.get();
    m_shell = shellForServices(
        m_services, servers, playback, themeSelection, [this] { return finishAfterFirstFrame(*this); });
    m_shell->installOn(engine);
    // These three connect the new shell, the status item and the desktop lyrics to the players.
    // Each tests for the parts it needs and returns when one is missing.
    showPlaybackInShell();
    syncStatusBarWithPlayback();
    followPlaybackWithDesktopLyrics();
    // Home is made further down, so the accounts get a function that looks for its model when
    // asked and gives null until then.
    m_accounts = accountsForServices(
        m_services, servers, playback, *m_shell, [this] { return m_home ? m_home->model() : nullptr; });
    m_accounts->installOn(engine);
    m_songLists = songListsForServices(m_services, servers, *m_shell, [this] { return m_audioCache.get(); });
    m_songLists->installOn(engine);
    // Made before the screens that get a reference to it, like the now-playing parts and the
    // settings services below.
    m_browseReads = std::make_unique<LibraryBrowseReads>(m_services.currentLibrary(), m_services.currentServer());
    m_browse = browseForServices(m_services, *m_shell, *m_browseReads);
    m_browse->installOn(engine);
    PlayerGlobals* players = m_playback ? &m_playback->globals() : nullptr;
    m_nowPlayingWindow = nowPlayingWindowFor(m_services, *m_shell);
    m_songRecords = std::make_unique<LibrarySongRecords>(m_services.currentLibrary(), m_services.currentServer());
    m_playbackRate = std::make_unique<PlayerGlobalsRate>(players);
    m_nowPlaying = nowPlayingForServices(
        m_services, *m_shell, players, NowPlayingParts { *m_nowPlayingWindow, *m_songRecords, *m_playbackRate });
    m_nowPlaying->installOn(engine);
    m_settingsServices = std::make_unique<SettingsServices>(
        m_services, *m_shell, m_playback ? &m_playback->globals() : nullptr, m_desktopLyrics, m_audioCache);
    m_settingsScreens = settingsScreensForServices(m_services, *m_shell, *m_settingsServices);
    m_settingsScreens->installOn(engine);
    m_lyricsViews = lyricsViewsForServices(m_services, *m_shell, playback);
    m_lyricsViews->installOn(engine);
    // The steps object is passed twice in two roles: once as the song that plays now, once as the
    // stores of local songs. Both bases are private, so only code in this class can hand it out
    // so.
    m_home = homeForServices(m_services, *m_shell, *this, *this, m_songLists.get());
    m_home->installOn(engine);
    m_tv = tvForServices(m_services, *m_shell, playback);
    m_tv->installOn(engine);
    // From here on the library's messages reach the shell's toasts. Those sent earlier went to the
    // null hooks.
    m_shellLibraryHooks = std::make_unique<ShellLibraryHooks>(*m_shell->toasts());
}

QCoro::Task<void> AppStartupSteps::prepareFolders()
{
    AudioCacheContext context { .settings = m_services.settings(), .connectivity = m_services.connectivity() };
    // Without a library the context keeps its default for the library, and m_playbackLibrary stays
    // null, which makePlayback passes on to the players.
    if (m_library) {
        m_playbackLibrary = std::make_unique<DatabasePlaybackLibrary>(m_library->repository());
        context.library = m_playbackLibrary.get();
    }
    m_audioCache = std::make_unique<AudioCacheStore>(std::move(context));
    // The walks over the folders and the library wait for checkFolders.
    m_audioCache->makeFolders();
    // The queue is made last because its context refers to this client, the cache and the sources.
    // The members are declared in the same order, so the queue is also destroyed before them.
    m_downloaderHttp = std::make_unique<HttpClient>();
    m_downloadSources = downloadSourcesFor(m_services, servers());
    // A finished download of the song that plays now makes it play from the file.
    DownloadQueueContext downloads
        = downloadQueueContextFor(m_services, *m_downloaderHttp, *m_audioCache, *m_downloadSources, *this);
    m_downloadQueue = std::make_unique<DownloadQueue>(std::move(downloads));
    co_return;
}

// The result is empty both before the playback exists and while no song is current, so a download
// that ends then matches no playing song.
std::optional<QString> AppStartupSteps::rowId() const
{
    const std::optional<AudioInfo> entry = m_playback ? m_playback->globals().currentSong() : std::nullopt;
    return entry ? std::optional<QString>(entry->id) : std::nullopt;
}

void AppStartupSteps::reload()
{
    // The playback lives until the event loop has stopped, so the task needs no guard.
    if (m_playback)
        startTask(nullptr, m_playback->queueController().loadCurrentSongDetails(), u"加载当前歌曲信息失败: "_s);
}

// The two run in sequence: the queue is prepared only after the cache check has ended, and not at
// all if that check throws. A part that prepareFolders did not make is passed over.
QCoro::Task<void> AppStartupSteps::checkFolders()
{
    if (m_audioCache)
        co_await m_audioCache->checkFolders();
    if (m_downloadQueue)
        co_await m_downloadQueue->prepare();
}

namespace {

// The playback is made before the shell: its toasts wait for it.
class ShellToasts final : public PlaybackNotices
{
public:
    // Refers to the owning pointer because the shell does not exist yet. A toast sent before it
    // does is dropped, not kept for later.
    explicit ShellToasts(const std::unique_ptr<Shell>& shell)
        : m_shell(shell)
    {
    }
    void showTextToast(const QString& text) override
    {
        if (m_shell)
            m_shell->toasts()->showTextToast(text);
    }
    void showFailureToast(const QString& text) override
    {
        if (m_shell)
            m_shell->toasts()->showFailureToast(text);
    }

private:
    const std::unique_ptr<Shell>& m_shell;
};

// Cover colours for the shell's theme; the light ones before it exists.
class ThemedCoverColoring final : public CoverColoring
{
public:
    explicit ThemedCoverColoring(const std::unique_ptr<Shell>& shell)
        : m_shell(shell)
    {
    }
    QCoro::Task<std::optional<CoverColors>> colorsOf(QImage image) override
    {
        // The theme is read when the colours are asked for, so a switch made afterwards does not
        // change colours already being worked out.
        const bool dark = m_shell && m_shell->theme()->isDark();
        return coverColorsOfImage(std::move(image), dark);
    }

private:
    const std::unique_ptr<Shell>& m_shell;
};

// The stored row of the entry, for the now-playing view; dropped when the
// entry changed meanwhile.
QCoro::Task<void> showCurrentSong(
    PlaybackLibrary* library, PlayerGlobals* globals, QPointer<NowPlayingViewModel> view, QString songId)
{
    // The song can change during this wait. If "a" was asked for and "b" plays when the row
    // arrives, the ids differ and the row is dropped, so it cannot overwrite what the view shows
    // for "b". The view may also be gone, which the QPointer tells. The id is taken by value
    // because it is still needed after the wait.
    const std::optional<LibrarySong> row = co_await library->findSongById(songId);
    const std::optional<AudioInfo> current = globals->currentSong();
    if (!view || !current || current->id != songId)
        co_return;
    // A song that plays without a row in the library clears the view's song instead of leaving the
    // previous one there.
    view->setCurrentSong(row ? std::make_shared<LibrarySong>(*row) : nullptr);
}

} // namespace

void AppStartupSteps::makePlayback()
{
    // Without the cache folders nothing can be played; the folder step logged why.
    if (!m_audioCache)
        return;
    m_playbackNotices = std::make_unique<ShellToasts>(m_shell);
    // The media controls' desktop-lyrics switch is the bridge's, once it exists.
    m_mediaActions = mediaControlActionsFor(m_services, &m_desktopLyrics);
    PlaybackParts parts { .connectivity = m_services.connectivity(),
        .notices = *m_playbackNotices,
        .actions = *m_mediaActions,
        .server = m_services.currentServer(),
        .currentLibrary = m_services.currentLibrary(),
        .lyrics = lyricServicesFor(m_services) };
    parts.bus = &m_services.eventBus();
    parts.settings = m_services.settings();
    parts.music = &servers().music();
    parts.covers = coverServicesFor(m_services, servers());
    // Null when no library was open in the folder step. The cache, by contrast, is certain to
    // exist after the test at the top.
    parts.library = m_playbackLibrary.get();
    parts.cache = m_audioCache.get();
    parts.downloads = m_downloaderHttp.get();
    parts.nowPlayingOpen = m_services.notifiers().nowPlayingPanelOpen();
    parts.coverColors = std::make_shared<ThemedCoverColoring>(m_shell);
    m_playback = std::make_unique<Playback>(std::move(parts));
    // Made from the finished engine and declared after it, so the stage is gone before the engine
    // in either order of destruction.
    m_playbackStage = std::make_unique<PlaybackStage>(m_services, *m_playback, *m_audioCache, m_downloadQueue.get());
}

void AppStartupSteps::syncStatusBarWithPlayback()
{
    StatusBarChannelHandler* handler = m_services.statusBarChannelHandler();
    if (!m_playback || !handler)
        return;
    // The same changes that publish the playback state to the media controls.
    const PlaybackState* state = &m_playback->globals().state();
    // Until a first song is current the start's own state changes publish
    // nothing: the window keeps its title, the product name, instead of
    // "Paused - Tolvane" for a queue that was never there.
    auto published = std::make_shared<bool>(false);
    PlayerGlobals* players = &m_playback->globals();
    // Each connection keeps its own copy of this lambda, so the flag is shared between them; a
    // plain bool would be separate in each copy. Once set it stays set: with an empty queue at the
    // start nothing is published, but when the queue empties after a song has played, the change
    // still is.
    const auto sync = [handler, published, players] {
        if (!*published && !players->currentSong())
            return;
        *published = true;
        handler->syncTitleAndStatusBar();
    };
    QObject::connect(state, &PlaybackState::playingChanged, handler, sync);
    QObject::connect(state, &PlaybackState::currentEntryChanged, handler, sync);
    QObject::connect(state, &PlaybackState::durationChanged, handler, sync);
    // Publishes at once a song that became current before the connections were made. With none,
    // the test above makes this call do nothing.
    sync();
}

void AppStartupSteps::showPlaybackInShell()
{
    if (!m_playback || !m_shell)
        return;
    PlayerGlobals* globals = &m_playback->globals();
    // The shell gets the players before anything below refreshes its menus or shows an entry.
    m_shell->setPlayers(globals);
    AppFrame* frame = m_shell->frame();
    PlaybackLibrary* library = m_playbackLibrary.get();
    MenuBarModel* menus = m_shell->menus();
    // The play-mode labels follow the queue.
    m_playbackViews.push_back(queueEvents(m_playback->queueController(), [menus](const PlayerEvent& event) {
        if (event.type == PlayerEventType::queue)
            menus->refresh();
    }));
    m_playbackViews.push_back(attachSimilarSongs(*m_shell, *globals));
    // Bound to the playback state, for as long as the frame shows it.
    const PlaybackState* state = &globals->state();
    // The frame is the context object, so this connection ends with it.
    QObject::connect(state, &PlaybackState::playingChanged, frame,
        [frame, state] { frame->playingState()->setPlaying(state->playing()); });
    const auto showEntry = [frame, menus, globals, library, state] {
        menus->refresh();
        NowPlayingViewModel* view = frame->nowPlaying();
        const std::optional<AudioInfo>& entry = state->currentEntry();
        // Without a library there is no row to look up, so the view's song is cleared even while
        // something plays.
        if (!entry || !library) {
            view->setCurrentSong(nullptr);
            return;
        }
        // The view is given to the task and, as a QPointer, to the lookup as well, which tests it
        // again after its wait. Quick song changes can leave several lookups running, and the id
        // test inside sorts out the late ones.
        startTask(view, showCurrentSong(library, globals, view, entry->id), u"加载当前歌曲信息失败: "_s);
    };
    QObject::connect(state, &PlaybackState::currentEntryChanged, frame, showEntry);
    // The signal tells only of later changes, so an entry that is already current is shown by
    // hand.
    if (state->currentEntry())
        showEntry();
}
