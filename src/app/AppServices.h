#pragma once

#include "app/MainWindow.h"
#include "core/Enums.h"
#include "core/EventBus.h"
#include "library/CurrentLibrary.h"
#include "platform/ScreenAwake.h"
#include "playback/PlaybackControl.h"
#include "servers/Connectivity.h"
#include "servers/CurrentServer.h"
#include "servers/NetworkKind.h"

#include <QString>

#include <memory>
#include <set>

class AppNotifiers;
class AppSettings;
class GeneralHttp;
class LibraryStage;
class LifecycleChannel;
class MethodMessenger;
class MusicService;
class NetworkWatcher;
class Playback;
class PlaybackStage;
class PluginRegistry;
class ServersStage;
class StatusBarChannelHandler;
class StatusBarPlayback;
class SyncServers;

struct PackageInfo
{
    QString version;
    QString buildNumber;
};

// Whether the network can be used: some network, and the current server not
// reported offline.
bool networkUsable(ConnectivityKind kind, bool serverOffline);

// The core stage of the program, and the one holder of the process-wide
// services: the program makes exactly one, after the Qt application object
// and before anything else. What it holds exists from its construction on.
//
// The later stages (src/app/Stages.h) are made from it, each from the ones
// before: the servers, the library, the playback, the screens. What is made
// after a stage is handed that stage. The core's current server, library,
// connectivity and playback control follow a stage for as long as it lives,
// and answer as nothing does before it is made: the screens and the library
// are handed those from the start.
class AppServices
{
public:
    // `settings` are the program's settings groups (none in a test that needs
    // none); `window` is the main window once the launcher shows one;
    // `screenAwake` keeps the display on (the platform's one, made when first
    // needed, when none is given).
    explicit AppServices(AppSettings* settings = nullptr, MainWindow& window = MainWindow::none(),
        std::unique_ptr<ScreenAwake> screenAwake = nullptr);
    ~AppServices();
    AppServices(const AppServices&) = delete;
    AppServices& operator=(const AppServices&) = delete;

    // The living holder; fatal when none exists (a programming error).
    static AppServices& instance();
    // The living holder or null.
    static AppServices* current();

    EventBus& eventBus() { return m_eventBus; }
    // The current server of the settings' registry, with the music service's
    // client of it once the servers stage exists.
    CurrentServer& currentServer() { return *m_currentServer; }
    // The current server's library file, its repository and synchronisation,
    // while a library stage lives.
    CurrentLibrary& currentLibrary() { return *m_currentLibrary; }
    // Whether the network is usable now (`isNetworkUsable`).
    Connectivity& connectivity() { return *m_connectivity; }
    // The queue and players once the playback stage made them.
    PlaybackControl& playbackControl() { return *m_playbackControl; }
    // The network watcher and the music service's registry, for the sync.
    SyncServers& syncServers() { return *m_syncServers; }
    AppNotifiers& notifiers() { return *m_notifiers; }
    // The client of every request that does not go to a music server; the
    // start-up configures it.
    GeneralHttp& generalHttp() { return *m_generalHttp; }

    // Every settings group; none only where the holder was made without them.
    AppSettings* settings() const { return m_settings; }
    MainWindow& window() const { return m_window; }
    // This build's version and build number.
    const PackageInfo& packageInfo() const { return m_packageInfo; }

    // The kind of network the device is on; the network watcher keeps it.
    NetworkKind& networkKind() { return m_networkKind; }
    ConnectivityKind connectivityKind() const { return m_networkKind.kind(); }
    // False without any network; otherwise true unless the network watcher
    // reports the current server offline.
    bool isNetworkUsable() const;

    // The playback engine while the playback stage lives and has one; the
    // status item and the desktop lyrics, made before it, read it here.
    Playback* playback() const { return m_playback; }

    // Decided at start; the TV-mode switch changes it (and tells the shell).
    bool tvModeActive() const { return m_tvModeActive; }
    void setTvModeActive(bool active) { m_tvModeActive = active; }

    // True while the last lifecycle state was "paused" or "inactive".
    bool appInBackground() const { return m_appInBackground; }
    void setAppInBackground(bool background) { m_appInBackground = background; }

    // Kept for the life of the process once the start-up installed it.
    void holdLifecycleChannel(std::unique_ptr<LifecycleChannel> channel);
    LifecycleChannel* lifecycleChannel() const { return m_lifecycleChannel.get(); }

    // Keeps the display on (true) or lets it sleep (false). Does nothing where
    // the platform offers no such service. Each owner holds its own share of
    // one inhibition: the display may sleep only once no owner holds one, so
    // one view letting go does not wake up another's lock. An owner that goes
    // away lets go of its share; the platform service lets go at quit.
    void setKeepScreenOn(const void* owner, bool keepOn);
    // The share of the menus and the media controls.
    void setKeepScreenOn(bool keepOn) { setKeepScreenOn(this, keepOn); }
    void enableKeepScreenOn() { setKeepScreenOn(true); }
    void disableKeepScreenOn() { setKeepScreenOn(false); }
    int keepScreenOnOwners() const { return int(m_keepScreenOnOwners.size()); }

    // The engine's method channels between the application and its launcher.
    MethodMessenger& methodMessenger() { return *m_messenger; }
    // The platform plug-ins the launcher registered.
    PluginRegistry& pluginRegistry() { return *m_pluginRegistry; }
    // The application's end of the status-bar channel; null until the start-up made it.
    StatusBarChannelHandler* statusBarChannelHandler() const { return m_statusBar.get(); }
    // The handler's view of the playback is kept with it.
    void holdStatusBarChannelHandler(
        std::unique_ptr<StatusBarPlayback> playback, std::unique_ptr<StatusBarChannelHandler> handler);

private:
    // A stage joins the core when it is made and leaves it when it goes.
    friend class ServersStage;
    friend class LibraryStage;
    friend class PlaybackStage;

    // Declared first so that it is destroyed last: services may still cancel
    // their subscriptions while they go.
    EventBus m_eventBus;
    AppSettings* m_settings;
    MainWindow& m_window;
    const PackageInfo m_packageInfo;
    NetworkKind m_networkKind;
    std::unique_ptr<AppNotifiers> m_notifiers;
    std::unique_ptr<CurrentServer> m_currentServer;
    std::unique_ptr<CurrentLibrary> m_currentLibrary;
    std::unique_ptr<Connectivity> m_connectivity;
    std::unique_ptr<PlaybackControl> m_playbackControl;
    std::unique_ptr<SyncServers> m_syncServers;
    std::unique_ptr<GeneralHttp> m_generalHttp;
    // What the later stages put here while they live.
    MusicService* m_music = nullptr;
    NetworkWatcher* m_watcher = nullptr;
    CurrentLibrary* m_library = nullptr;
    Playback* m_playback = nullptr;
    std::unique_ptr<LifecycleChannel> m_lifecycleChannel;
    std::unique_ptr<ScreenAwake> m_screenAwake;
    std::set<const void*> m_keepScreenOnOwners;
    std::unique_ptr<MethodMessenger> m_messenger;
    std::unique_ptr<PluginRegistry> m_pluginRegistry;
    std::unique_ptr<StatusBarPlayback> m_statusBarPlayback;
    std::unique_ptr<StatusBarChannelHandler> m_statusBar;
    bool m_tvModeActive = false;
    bool m_appInBackground = false;
};
