#pragma once

#include "app/Startup.h"
#include "core/Subscription.h"
#include "home/LocalSongStores.h"
#include "platform/MethodChannel.h"
#include "playback/PlayingSong.h"

#include <QString>

#include <memory>
#include <optional>
#include <vector>

class Accounts;
class Browse;
class BrowseReads;
class Home;
class DesktopLyricBridge;
class DesktopLyricPlayback;
class AppSettings;
class AudioCacheStore;
class CredentialStore;
class DownloadQueue;
class DownloadSources;
class HttpClient;
class LibraryHooks;
class MediaControlActions;
class Playback;
class PlaybackNotices;
class NowPlaying;
class NowPlayingWindow;
class PlaybackRate;
class SongRecords;
class LyricsViews;
class PlaybackLibrary;
class PreferencesStore;
class Shell;
class SongLists;
class SettingsScreens;
class SettingsServices;
class Tv;
class LibraryStage;
class PlaybackStage;
class ServersStage;
struct ProgramPreferences;

// The start-up steps of the running application. They build the stages of
// src/app/Stages.h on the core (`services`) in the start's order: the servers
// in the music-service step, the library in the database step, the folders in
// theirs, the playback and the screens (`prepareAppRoot`) right before the
// root window loads; each stage is handed to what is made after it. Owns the
// stages and what they are made of for the life of the process; the
// preferences are main's, opened by `openPreferences`.
class AppStartupSteps : public StartupSteps, private PlayingSong, private LocalSongStores
{
public:
    AppStartupSteps(AppServices& services, ProgramPreferences& preferences);
    ~AppStartupSteps() override;

    void openPreferences() override;
    bool debugModeAtStart() override;
    QCoro::Task<void> loadAllSettings() override;
    QCoro::Task<void> startMusicService(AppServices& services, MusicServiceHooks hooks) override;
    QCoro::Task<void> openLibraryDatabase(AppServices& services) override;
    void subscribeConnectivity(AppServices& services) override;
    void setUpStatusBar(AppServices& services) override;
    void subscribeDesktopLyricBridge(AppServices& services) override;
    bool tvModeSetting() override;
    void configureHttpClient() override;
    std::optional<quint32> storedPrimaryColor() override;
    ThemeMode themeModeFromSettings() override;
    void showWarningToast(const QString& text) override;
    QCoro::Task<void> prepareFolders() override;
    QCoro::Task<void> checkFolders() override;
    void prepareAppRoot(QQmlApplicationEngine& engine, ThemeSelectionHolder* themeSelection) override;

    // The audio cache, once the folder step has run; its statistics and repair
    // wait for checkFolders.
    AudioCacheStore* audioCacheStore() const { return m_audioCache.get(); }
    // The playback engine, once the root window's parts are made.
    Playback* playback() const { return m_playback.get(); }
    // The downloader's client (no time-outs, redirects followed), shared by the
    // download queue and the play reporter's pre-fetch.
    HttpClient* downloaderHttpClient() const { return m_downloaderHttp.get(); }
    // The download queue, once the folder step has run.
    DownloadQueue* downloadQueue() const override { return m_downloadQueue.get(); }
    // The main side of the desktop lyrics, once the start-up made it; the
    // lyric-line tracker hands it each new line.
    DesktopLyricBridge* desktopLyrics() const { return m_desktopLyrics.get(); }

private:
    AppSettings& settings();
    void makePlayback();
    void showPlaybackInShell();
    // Every change of what plays brings the window title and the status item up to date.
    void syncStatusBarWithPlayback();
    // The desktop lyrics follow what plays, once both exist.
    void followPlaybackWithDesktopLyrics();
    // The row id of the song that plays now, and what makes it read its details (and file) again.
    std::optional<QString> rowId() const override;
    void reload() override;
    const AudioCacheStore* cacheStore() const override { return m_audioCache.get(); }

    // The servers stage the music-service step made, which it makes in any
    // case; one that knows no server when that step did not run.
    ServersStage& servers();

    AppServices& m_services;
    ProgramPreferences& m_preferences;
    // The shell's side of the library, forwarded to once the shell exists;
    // outlives the library stage.
    std::unique_ptr<LibraryHooks> m_libraryHooks;
    std::unique_ptr<LibraryHooks> m_shellLibraryHooks;
    std::unique_ptr<ServersStage> m_servers;
    // Null while no library file is open (none, or one of a newer program).
    std::unique_ptr<LibraryStage> m_library;
    std::unique_ptr<PlaybackLibrary> m_playbackLibrary;
    std::unique_ptr<AudioCacheStore> m_audioCache;
    std::unique_ptr<HttpClient> m_downloaderHttp;
    std::unique_ptr<DownloadSources> m_downloadSources;
    std::unique_ptr<DownloadQueue> m_downloadQueue;
    // The playback's toasts, shown by the shell once it exists; outlives the playback.
    std::unique_ptr<PlaybackNotices> m_playbackNotices;
    // The media controls' actions; outlive the playback.
    std::unique_ptr<MediaControlActions> m_mediaActions;
    std::unique_ptr<Playback> m_playback;
    // Made with the playback, when there is one.
    std::unique_ptr<PlaybackStage> m_playbackStage;
    std::vector<Subscription> m_playbackViews;
    std::unique_ptr<Shell> m_shell;
    std::unique_ptr<Accounts> m_accounts;
    std::unique_ptr<SongLists> m_songLists;
    std::unique_ptr<BrowseReads> m_browseReads;
    std::unique_ptr<Browse> m_browse;
    // What the now-playing side reads; it goes first.
    std::unique_ptr<NowPlayingWindow> m_nowPlayingWindow;
    std::unique_ptr<SongRecords> m_songRecords;
    std::unique_ptr<PlaybackRate> m_playbackRate;
    std::unique_ptr<NowPlaying> m_nowPlaying;
    std::unique_ptr<LyricsViews> m_lyricsViews;
    std::unique_ptr<Home> m_home;
    std::unique_ptr<Tv> m_tv;
    std::unique_ptr<DesktopLyricPlayback> m_desktopLyricPlayback;
    std::unique_ptr<DesktopLyricBridge> m_desktopLyrics;
    std::vector<Subscription> m_desktopLyricEvents;
    // The launcher's tray item switches the desktop lyrics through it.
    std::optional<MethodChannel> m_desktopLyricsChannel;
    // What the settings pages reach that joins two services; outlives the pages.
    std::unique_ptr<SettingsServices> m_settingsServices;
    std::unique_ptr<SettingsScreens> m_settingsScreens;
};
