#pragma once

#include "core/Enums.h"
#include "core/EventBus.h"
#include "library/CurrentLibrary.h"
#include "playback/PlaybackControl.h"
#include "servers/Connectivity.h"
#include "servers/CurrentServer.h"
#include "servers/NetworkKind.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <set>

class AppNotifiers;
class AppSettings;
class DownloadQueue;
class GeneralHttp;
class LibraryDatabase;
class LibraryHooks;
class LibraryRepository;
class LibrarySyncService;
class LifecycleChannel;
class MusicService;
class NetworkWatcher;
class Playback;
class ScreenAwake;
class StatusBarChannelHandler;
class StatusBarPlayback;
class SyncServers;
class MethodMessenger;
class PluginRegistry;

struct PackageInfo
{
    QString version;
    QString buildNumber;
};

// The one holder of the process-wide services. The program makes exactly one,
// after the Qt application object and before anything else; every subsystem
// reaches the others through it. Services that later steps of the start-up
// create are handed in with their setters and stay null when their step
// failed: callers check for null and show an error state.
class AppServices
{
public:
    AppServices();
    ~AppServices();
    AppServices(const AppServices&) = delete;
    AppServices& operator=(const AppServices&) = delete;

    // The living holder; fatal when none exists (a programming error).
    static AppServices& instance();
    // The living holder or null.
    static AppServices* current();

    EventBus& eventBus() { return m_eventBus; }
    // The current server of the settings' registry, with the music service's
    // client of it once that service exists.
    CurrentServer& currentServer() { return *m_currentServer; }
    // The current server's library file, its repository and synchronisation.
    CurrentLibrary& currentLibrary() { return *m_currentLibrary; }
    // Whether the network is usable now (`isNetworkUsable`).
    Connectivity& connectivity() { return *m_connectivity; }
    // The queue and players once the start-up made them.
    PlaybackControl& playbackControl() { return *m_playbackControl; }
    AppNotifiers& notifiers() { return *m_notifiers; }
    // The client of every request that does not go to a music server; the
    // start-up configures it.
    GeneralHttp& generalHttp() { return *m_generalHttp; }

    // Null until the music-service step of the start-up has run, and after it failed.
    MusicService* musicService() const { return m_musicService.get(); }
    void setMusicService(std::shared_ptr<MusicService> service);

    // Null until set. `offlineFlag` reads the watcher's offline flag.
    NetworkWatcher* networkWatcher() const { return m_networkWatcher.get(); }
    void setNetworkWatcher(std::shared_ptr<NetworkWatcher> watcher, std::function<bool()> offlineFlag);

    // Every settings group; null until the preferences store is open.
    AppSettings* settings() const { return m_settings; }
    void setSettings(AppSettings* settings) { m_settings = settings; }

    // The library database handle; null until opened, and when opening failed.
    LibraryDatabase* libraryDatabase() const { return m_database.get(); }
    // Also builds the library repository on it (and drops the synchronisation
    // made on the one before); null drops both.
    void setLibraryDatabase(std::shared_ptr<LibraryDatabase> database);
    // The library, wired to these services; null while no database is open.
    LibraryRepository* libraryRepository() const { return m_libraryRepository.get(); }

    // The shell's and playback's side of the library repository; the do-nothing
    // one until those install theirs (null puts it back).
    LibraryHooks& libraryHooks() const;
    void setLibraryHooks(std::shared_ptr<LibraryHooks> hooks) { m_libraryHooks = std::move(hooks); }

    // The library synchronisation, made on first use; null while no database is open.
    LibrarySyncService* librarySync();

    ConnectivityKind connectivityKind() const { return m_networkKind.kind(); }
    void setConnectivityKind(ConnectivityKind kind) { m_networkKind.setKind(kind); }
    // Where the network watcher keeps the kind.
    NetworkKind& networkKind() { return m_networkKind; }
    // False without any network; otherwise true unless the watcher reports
    // the current server offline.
    bool isNetworkUsable() const;

    // The playback engine; null until the start-up made it, and without an audio cache.
    Playback* playback() const { return m_playback; }
    void setPlayback(Playback* playback) { m_playback = playback; }
    // The download queue, once the folder step made it; not owned.
    DownloadQueue* downloadQueue() const { return m_downloadQueue; }
    void setDownloadQueue(DownloadQueue* queue) { m_downloadQueue = queue; }

    // The root navigator of the shell, once it exists.
    QObject* navigator() const { return m_navigator; }
    void setNavigator(QObject* navigator) { m_navigator = navigator; }

    const PackageInfo& packageInfo() const { return m_packageInfo; }
    void setPackageInfo(PackageInfo info) { m_packageInfo = std::move(info); }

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
    // Replaces the platform service, e.g. with one on a private bus.
    void setScreenAwake(std::unique_ptr<ScreenAwake> service);

    // Shows the main window and brings it to the front (a second start, the
    // media controls' Raise). Nothing until the launcher installs it.
    void raiseWindow() const
    {
        if (m_windowRaiser)
            m_windowRaiser();
    }
    void setWindowRaiser(std::function<void()> raiser) { m_windowRaiser = std::move(raiser); }
    // Sets the main window's title; nothing until the launcher installs it.
    void setWindowTitle(const QString& title) const
    {
        if (m_windowTitleSetter)
            m_windowTitleSetter(title);
    }
    void setWindowTitleSetter(std::function<void(const QString&)> setter) { m_windowTitleSetter = std::move(setter); }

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
    // Declared first so that it is destroyed last: services may still cancel
    // their subscriptions while they go.
    EventBus m_eventBus;
    std::unique_ptr<AppNotifiers> m_notifiers;
    std::unique_ptr<CurrentServer> m_currentServer;
    std::unique_ptr<CurrentLibrary> m_currentLibrary;
    std::unique_ptr<Connectivity> m_connectivity;
    std::unique_ptr<PlaybackControl> m_playbackControl;
    std::unique_ptr<LibraryHooks> m_installedLibraryHooks;
    std::unique_ptr<SyncServers> m_syncServers;
    std::unique_ptr<GeneralHttp> m_generalHttp;
    std::shared_ptr<MusicService> m_musicService;
    std::shared_ptr<NetworkWatcher> m_networkWatcher;
    std::function<bool()> m_networkOffline;
    std::shared_ptr<LibraryDatabase> m_database;
    std::shared_ptr<LibraryHooks> m_libraryHooks;
    std::unique_ptr<LibraryRepository> m_libraryRepository;
    // Declared after the repository it uses, so that it goes first.
    std::unique_ptr<LibrarySyncService> m_librarySync;
    std::unique_ptr<LifecycleChannel> m_lifecycleChannel;
    std::unique_ptr<ScreenAwake> m_screenAwake;
    std::set<const void*> m_keepScreenOnOwners;
    std::function<void()> m_windowRaiser;
    std::function<void(const QString&)> m_windowTitleSetter;
    std::unique_ptr<MethodMessenger> m_messenger;
    std::unique_ptr<PluginRegistry> m_pluginRegistry;
    std::unique_ptr<StatusBarPlayback> m_statusBarPlayback;
    std::unique_ptr<StatusBarChannelHandler> m_statusBar;
    AppSettings* m_settings = nullptr;
    Playback* m_playback = nullptr;
    DownloadQueue* m_downloadQueue = nullptr;
    QPointer<QObject> m_navigator;
    PackageInfo m_packageInfo;
    NetworkKind m_networkKind;
    bool m_tvModeActive = false;
    bool m_appInBackground = false;
};
