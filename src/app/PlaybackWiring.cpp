/*
 * Builds the objects through which the media controls, the status bar, the desktop lyrics and the
 * downloads reach the running program. The first three keep a reference to the application
 * services and ask them for the playback, the settings or the window at each call, so they can be
 * made before the playback exists but must not be used after the services are gone. While a part
 * is absent, commands do nothing and queries answer false or empty. The download functions instead
 * collect what they need at the moment of the call.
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
#include "lyrics/DesktopLyricBridge.h"
#include "lyrics/LyricSources.h"
#include "lyrics/Quotes.h"
#include "lyrics/StatusBarChannelHandler.h"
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
#include "playback/MediaControlActions.h"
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

// Keeps the address of the bridge's owner and not of the bridge, so a bridge made or replaced
// later is still found. That unique_ptr has to outlive this object.
class ProgramMediaActions final : public MediaControlActions
{
public:
    ProgramMediaActions(AppServices& services, const std::unique_ptr<DesktopLyricBridge>* desktopLyrics)
        : m_services(services)
        , m_desktopLyrics(desktopLyrics)
        , m_favourite(favouriteToggleFor(services))
    {
    }
    // What a second start does.
    void raiseWindow() override { m_services.window().raise(); }
    // Only tells the event loop to end with code 0; control returns to the caller first, and the
    // loop ends afterwards.
    void quit() override { QCoreApplication::exit(0); }
    QCoro::Task<bool> setFavourite(bool favourite, QStringList itemIds) override
    {
        // The toggle made in the constructor does the work; the ids are moved into it, and its
        // task is the answer.
        return m_favourite(favourite, std::move(itemIds));
    }
    void toggleDesktopLyrics() override
    {
        // An owner with a bridge lets the bridge switch. An owner that is still empty makes the
        // call do nothing, and the setting stays as it was. Only without an owner is the player
        // setting flipped below.
        if (m_desktopLyrics) {
            if (DesktopLyricBridge* bridge = m_desktopLyrics->get())
                startTask(bridge, bridge->toggleDesktopLyrics(), u"切换桌面歌词失败："_s);
            return;
        }
        AppSettings* settings = m_services.settings();
        if (!settings)
            return;
        // The overlay window reads the switch from the player settings.
        const bool on = !settings->playerSettings.enableDesktopLyric;
        // The save takes no value, so the new one has to be in playerSettings before it is called.
        // A stored false gives `on` true, and the log line ends in true.
        settings->playerSettings.enableDesktopLyric = on;
        settings->savePlayerSettings();
        logInfo(u"桌面歌词开关："_s + (on ? u"true"_s : u"false"_s));
    }

private:
    AppServices& m_services;
    const std::unique_ptr<DesktopLyricBridge>* m_desktopLyrics;
    std::function<QCoro::Task<bool>(bool, QStringList)> m_favourite;
};

} // namespace

std::unique_ptr<MediaControlActions> mediaControlActionsFor(
    AppServices& services, const std::unique_ptr<DesktopLyricBridge>* desktopLyrics)
{
    return std::make_unique<ProgramMediaActions>(services, desktopLyrics);
}

namespace {

// The playback once the start-up made it (the status item is made before
// it), and the main window.
class ServicesStatusBar final : public StatusBarPlayback
{
public:
    // The favourite toggle is made once here, unlike the playback, which is looked up at each
    // call.
    explicit ServicesStatusBar(AppServices& services)
        : m_services(services)
        , m_favourite(favouriteToggleFor(services))
    {
    }
    // False both before the playback exists and while it has no current player.
    bool hasPlayer() const override { return m_services.playback() && m_services.playback()->currentPlayer(); }
    bool playing() const override
    {
        Playback* playback = m_services.playback();
        // Checked from left to right, so the state is read only when there is a playback with a
        // current player.
        return playback && playback->currentPlayer() && playback->globals().state().playing();
    }
    void togglePlayPause() override
    {
        // A press that comes before the playback exists is dropped and not kept for later; next
        // and previous do the same.
        if (Playback* playback = m_services.playback())
            playback->togglePlayPause();
    }
    void next() override
    {
        if (Playback* playback = m_services.playback())
            playback->next();
    }
    void previous() override
    {
        if (Playback* playback = m_services.playback())
            playback->previous();
    }
    std::optional<StatusBarSong> currentSong() const override
    {
        Playback* playback = m_services.playback();
        // The entry is a local copy, so all the fields below come from the same song. No playback
        // and no current song give the same empty answer.
        const std::optional<AudioInfo> entry = playback ? playback->globals().currentSong() : std::nullopt;
        if (!entry)
            return std::nullopt;
        // Filled by position, so the order has to match the fields of StatusBarSong; swapping two
        // of the same type would still compile. The last value is the title and artist joined into
        // one line.
        return StatusBarSong { entry->id, entry->title, entry->artist, entry->itemId, entry->starred,
            joinTitleArtist(entry->title, entry->artist) };
    }
    QCoro::Task<bool> setFavourite(bool favourite, QStringList itemIds) override
    {
        return m_favourite(favourite, std::move(itemIds));
    }
    void setWindowTitle(const QString& title) override { m_services.window().showTitle(title); }

private:
    AppServices& m_services;
    std::function<QCoro::Task<bool>(bool, QStringList)> m_favourite;
};

// Answers the desktop lyrics' questions from the playback and the services and stores no state of
// its own, so two calls in a row may see different songs.
class ServicesDesktopLyricPlayback final : public DesktopLyricPlayback
{
public:
    explicit ServicesDesktopLyricPlayback(AppServices& services)
        : m_services(services)
    {
    }
    bool playing() const override
    {
        Playback* playback = m_services.playback();
        return playback && playback->currentPlayer() && playback->globals().state().playing();
    }
    QString songLine() const override
    {
        Playback* playback = m_services.playback();
        const std::optional<AudioInfo> entry = playback ? playback->globals().currentSong() : std::nullopt;
        // An empty line stands for no playback as well as for no current song.
        return entry ? joinTitleArtist(entry->title, entry->artist) : QString();
    }
    bool appInBackground() const override { return m_services.appInBackground(); }
    void publishPlaybackState() override
    {
        // The refresh goes through the status bar's handler, which recomputes its own title and
        // state; until that handler exists the call does nothing.
        if (StatusBarChannelHandler* handler = m_services.statusBarChannelHandler())
            handler->syncTitleAndStatusBar();
    }

private:
    AppServices& m_services;
};

} // namespace

std::unique_ptr<StatusBarPlayback> statusBarPlaybackFor(AppServices& services)
{
    return std::make_unique<ServicesStatusBar>(services);
}

std::unique_ptr<DesktopLyricPlayback> desktopLyricPlaybackFor(AppServices& services)
{
    return std::make_unique<ServicesDesktopLyricPlayback>(services);
}

std::unique_ptr<DownloadSources> downloadSourcesFor(AppServices& services, ServersStage& servers)
{
    // The music service is handed over by address, so the servers stage has to last as long as the
    // sources use it. The covers need that stage too, while the lyrics are built from the
    // application services alone.
    return std::make_unique<ServerDownloadSources>(
        &servers.music(), coverServicesFor(services, servers), lyricServicesFor(services));
}

DownloadQueueContext downloadQueueContextFor(AppServices& services, HttpClient& http, const AudioCacheStore& cache,
    DownloadSources& sources, PlayingSong& playing)
{
    // Designated initialisers have to follow the order in which the struct declares its fields.
    // The cache is stored by address and must outlive the context.
    DownloadQueueContext context { .server = services.currentServer(),
        .library = services.currentLibrary(),
        .connectivity = services.connectivity(),
        .sources = sources,
        .playing = playing,
        .settings = services.settings(),
        .cache = &cache };
    // The event bus and the HTTP client are stored as addresses too, so both must live as long as
    // the context is used.
    context.bus = &services.eventBus();
    context.http = &http;
    return context;
}

// No players, no current player and a current player of another kind all leave `local` null, since
// dynamic_cast gives null for a null pointer as well as for a type that doesn't match; the request
// is then dropped. Otherwise the name goes to the engine unchanged.
void useLocalOutputDevice(PlayerGlobals* players, const QString& name)
{
    // Only the player of this computer has output devices to choose from.
    if (auto* local = players ? dynamic_cast<LocalPlayer*>(players->currentPlayer()) : nullptr)
        local->engine().setAudioDevice(name);
}
