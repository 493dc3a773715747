#pragma once

#include "lyrics/StatusBarChannelHandler.h"

#include "core/Events.h"
#include "core/Subscription.h"
#include "playback/AudioInfo.h"
#include "playback/PlayingSong.h"

#include <QCoro/QCoroTask>

#include <QString>

#include <functional>
#include <memory>
#include <optional>

class Accounts;
class Browse;
class BrowseReads;
class Home;
class AppServices;
class AudioCacheStore;
class DownloadSources;
struct DownloadQueueContext;
class HttpClient;
class MediaControlActions;
class PlayerGlobals;
class ConnectivitySource;
struct CoverServices;
struct LyricServices;
class DesktopLyricPlayback;
class MusicServerSettings;
class MusicService;
class NetworkWatcher;
class HomeViewModel;
class NowPlaying;
class NowPlayingWindow;
class LyricsViews;
class PlaybackRate;
class SongRecords;
class Playback;
class PlaybackStage;
class ServersStage;
class Shell;
class SongLists;
class DesktopLyricBridge;
class SettingsScreens;
class SettingsServices;
class ThemeSelectionHolder;
class Tv;

// How the shell, the accounts, the music service and the network watcher are
// built on the application services. Only the composition root knows all of
// them, so their wiring lives here and not in their own folders: one file per
// stage (ServerWiring, PlaybackWiring, ShellWiring, ScreenWiring,
// SongListWiring, SettingsWiring), with what they share in WiringShared.

// The screens are made after the servers and the playback: each of the
// functions below that makes one is handed the stages it needs. A null
// `playback` is no playback stage (no audio cache).

// `finishStart` is the start-up work left for after the first frame.
std::unique_ptr<Shell> shellForServices(AppServices& services, ServersStage& servers, PlaybackStage* playback,
    ThemeSelectionHolder* themeState, std::function<QCoro::Task<void>()> finishStart = {});
// `home` finds the home page's model once the home is made (it comes after the accounts).
std::unique_ptr<Accounts> accountsForServices(AppServices& services, ServersStage& servers, PlaybackStage* playback,
    Shell& shell, std::function<HomeViewModel*()> home = {});
// The song lists' library source, playback and settings; `audioCache` is the
// start-up's cache store once the folder step made it.
std::unique_ptr<SongLists> songListsForServices(
    AppServices& services, ServersStage& servers, Shell& shell, std::function<AudioCacheStore*()> audioCache);
// Binds the suggestions for the song now playing to the players; they follow
// the queue for as long as the answer is kept.
[[nodiscard]] Subscription attachSimilarSongs(Shell& shell, PlayerGlobals& players);
// The album, artist, genre and search pages on the library of the current
// server, which `reads` reads (it outlives the pages).
std::unique_ptr<Browse> browseForServices(AppServices& services, Shell& shell, BrowseReads& reads);
// The control bar and the now-playing views, on the players (none: idle).
// What the now-playing side reads besides the services; the caller keeps
// them as long as the now-playing side lives.
struct NowPlayingParts
{
    NowPlayingWindow& window;
    SongRecords& songs;
    PlaybackRate& rate;
};
// The shell's overlay panel and the services' TV mode and screen lock.
std::unique_ptr<NowPlayingWindow> nowPlayingWindowFor(AppServices& services, Shell& shell);
std::unique_ptr<NowPlaying> nowPlayingForServices(
    AppServices& services, Shell& shell, PlayerGlobals* players, const NowPlayingParts& made);
std::unique_ptr<LyricsViews> lyricsViewsForServices(AppServices& services, Shell& shell, PlaybackStage* playback);
// `files` holds what the delete dialog reaches of the playback side.
class LocalSongStores;
class PlayingSong;
// `lists` gives the home's song lists the song lists' way of playing (none: the tiles do nothing).
// The TV screens' side: the exit's saves, the background call, the Discover sources.
std::unique_ptr<Tv> tvForServices(AppServices& services, Shell& shell, PlaybackStage* playback);
// `stores` and `playing` are the start-up's: the cache, the download queue and
// the current song exist only after the home is made.
std::unique_ptr<Home> homeForServices(AppServices& services, Shell& shell, LocalSongStores& stores,
    PlayingSong& playing, const SongLists* lists = nullptr);

// Asks the engine of the local player for that output device; nothing while
// another player (a renderer) is current.
void useLocalOutputDevice(PlayerGlobals* players, const QString& name);

// The settings pages on the services and on `parts`, which outlives them.
std::unique_ptr<SettingsScreens> settingsScreensForServices(
    AppServices& services, Shell& shell, SettingsServices& parts);

// Sets the registry's save callback, creates the music service, applies the
// server registry (none: the service knows no server) and installs the hooks;
// answers the servers stage made on the service.
std::unique_ptr<ServersStage> startMusicService(AppServices& services, MusicServerSettings* registry,
    QString plexAccountUrl, std::function<void()> save, std::function<void()> tokenExpired,
    std::function<void(const LineChangedEvent&)> lineChanged);

// What the cover lookup and the lyric sources reach of the running program.
CoverServices coverServicesFor(AppServices& services, ServersStage& servers);
LyricServices lyricServicesFor(AppServices& services);

// The media controls' Raise (the main window), Quit (the event loop), favourite
// switch (through the library) and desktop-lyrics switch: the bridge's once it
// exists when `desktopLyrics` is given, else the player setting.
std::unique_ptr<MediaControlActions> mediaControlActionsFor(
    AppServices& services, const std::unique_ptr<DesktopLyricBridge>* desktopLyrics = nullptr);

// What the status-bar bridge reads and commands: the player settings, the
// playback engine and the main window, each looked up when used.
std::unique_ptr<StatusBarPlayback> statusBarPlaybackFor(AppServices& services);
// What the desktop lyrics read of the playback engine, the lifecycle and the
// media controls, each looked up when used.
std::unique_ptr<DesktopLyricPlayback> desktopLyricPlaybackFor(AppServices& services);
// The servers' headers, lyrics and covers of downloads.
std::unique_ptr<DownloadSources> downloadSourcesFor(AppServices& services, ServersStage& servers);
// The download queue over the current server, library and network; the
// sources and the playing song are the caller's to keep.
DownloadQueueContext downloadQueueContextFor(AppServices& services, HttpClient& http, const AudioCacheStore& cache,
    DownloadSources& sources, PlayingSong& playing = PlayingSong::none());
