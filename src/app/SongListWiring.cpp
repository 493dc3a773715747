/*
 * Builds the SongLists object of the program out of the core services, the servers stage, the
 * shell and a getter for the audio cache. Two small adapters sit between: one answers file
 * questions from the audio cache, the other turns requests about the selection bar and closing a
 * page into calls on the notifiers and the router. The builder gathers these with the source, the
 * edits and the detail services into one bundle and moves it into a new SongLists. The adapters
 * and the edits are then handed over as well, so that they live on after the builder returns.
 */
#include "app/AppWiring.h"
#include "app/WiringShared.h"

#include "accounts/Accounts.h"
#include "app/AppServices.h"
#include "app/Stages.h"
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

// The audio cache's files, once the cache exists.
class AudioCacheSongFiles final : public SongListFiles
{
public:
    // Takes a getter, not a pointer: the cache is asked for again on each call, so an object made
    // before the cache exists starts to use it once the getter returns one.
    explicit AudioCacheSongFiles(std::function<AudioCacheStore*()> audioCache)
        : m_audioCache(std::move(audioCache))
    {
    }

    // With no cache the task ends at once and nothing is limited. Otherwise the pointer fetched at
    // the start is used across the await, so the cache has to live until the task ends.
    QCoro::Task<void> enforceCacheLimit() override
    {
        if (AudioCacheStore* cache = m_audioCache())
            co_await cache->enforceAudioCacheLimit();
    }

    // True only when the cache names a path for the song and a file is really there; a path left
    // over from a deleted file gives false, as does a missing cache.
    bool onDisk(const ListedSong& song) const override
    {
        AudioCacheStore* cache = m_audioCache();
        if (!cache)
            return false;
        // What the cache names and finds a song's file by.
        AudioInfo entry;
        // The two ids change names here: the entry's id is the song's rowId, and the song's own id
        // goes into itemId. Swapping them would make the cache look for another song's file.
        entry.id = song.rowId;
        entry.itemId = song.id;
        entry.suffix = song.audioSuffix;
        entry.cachedFilePath = song.cachedFilePath;
        const QString path = cache->cachedAudioPath(entry);
        return !path.isEmpty() && QFile::exists(path);
    }

private:
    std::function<AudioCacheStore*()> m_audioCache;
};

// The control bar of the application's notifiers and the shell's router.
class ShellSongListFrame final : public SongListFrame
{
public:
    // The notifiers are kept by reference and have to outlive this object. The router may go
    // earlier, because a QPointer turns null when its object is destroyed.
    ShellSongListFrame(AppNotifiers& notifiers, QPointer<Router> router)
        : m_notifiers(notifiers)
        , m_router(std::move(router))
    {
    }

    void showSelectionBar(QObject* bar) override { m_notifiers.setControlBarOverride(bar); }
    void closePage() override
    {
        // Does nothing when the router is gone or has no page to go back to.
        if (m_router && m_router->canPop())
            m_router->pop();
    }

private:
    AppNotifiers& m_notifiers;
    QPointer<Router> m_router;
};

} // namespace

// The caller owns the result. Order matters in the body, since the getter, the source context and
// the bundle are each moved from once they have been used.
std::unique_ptr<SongLists> songListsForServices(
    AppServices& services, ServersStage& servers, Shell& shell, std::function<AudioCacheStore*()> audioCache)
{
    AppSettings* settings = services.settings();
    LibrarySongSourceContext source(services.currentLibrary(), &services.currentServer());
    source.settings = settings;
    // The folder step ran before the screens are made.
    source.audioCache = audioCache ? audioCache() : nullptr;
    // Looks only among the shell's direct children, so one nested deeper is not found. The result
    // may be null, and it goes as it is to both the edits and the bundle.
    PlaylistActions* playlists = shell.findChild<PlaylistActions*>(QString(), Qt::FindDirectChildrenOnly);
    // The getter is moved away here, so the direct call for the source context has to come before
    // this line.
    auto files = std::make_shared<AudioCacheSongFiles>(std::move(audioCache));
    auto edits = std::make_shared<LibrarySongListEdits>(
        services.currentLibrary(), services.currentServer(), shell.prompts(), playlists);
    auto frame = std::make_shared<ShellSongListFrame>(services.notifiers(), shell.router());
    // Files, edits and frame go in as objects, while their owning pointers stay in local variables
    // until the end of the function. The source context is used up here.
    SongLists::Services lists { .source = std::make_shared<LibrarySongListSource>(std::move(source)),
        .scheduler = &shell.scheduler(),
        .bus = &services.eventBus(),
        .server = services.currentServer(),
        .library = services.currentLibrary(),
        .playback = services.playbackControl(),
        .prompts = shell.prompts(),
        .connectivity = services.connectivity(),
        .files = *files,
        .edits = *edits,
        .frame = *frame,
        .settings = settings };
    lists.playlists = playlists;
    lists.artistInfo = ArtistInfoSources(services.currentServer(), services.currentLibrary(), shell.prompts(),
        services.connectivity(), services.playbackControl());
    // Nothing in this function deletes this object, and it is not passed to keep() like the
    // others; the shell is given as its last argument.
    auto* detailSources = new LibrarySongDetailsSources(services.currentLibrary(), services.currentServer(),
        lyricServicesFor(services), coverServicesFor(services, servers), shell.songActions(), &shell);
    lists.details = SongDetailsServices(*detailSources, services.currentServer(), services.connectivity(),
        shell.prompts(), shell.navigation(), services.eventBus(), settings);
    auto made = std::make_unique<SongLists>(std::move(lists));
    // These local variables are the owners of the three helpers. Without the hand-over the helpers
    // would be destroyed on return, although the lists were built with them.
    made->keep(std::move(files));
    made->keep(std::move(edits));
    made->keep(std::move(frame));
    return made;
}
