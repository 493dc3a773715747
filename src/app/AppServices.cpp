#include "app/AppServices.h"

#include "app/LifecycleChannel.h"
#include "core/AppNotifiers.h"
#include "core/Helpers.h"
#include "library/LibraryHooks.h"
#include "library/repository/LibraryRepository.h"
#include "library/sync/LibrarySyncService.h"
#include "lyrics/StatusBarChannelHandler.h"
#include "model/MusicServerSettings.h"
#include "model/ServerConfig.h"
#include "platform/MethodChannel.h"
#include "platform/PluginRegistry.h"
#include "platform/ScreenAwakeDBus.h"
#include "playback/Playback.h"
#include "playback/PlaybackState.h"
#include "playback/Player.h"
#include "playback/PlayerGlobals.h"
#include "playback/QueueController.h"
#include "preferences/AppSettings.h"
#include "servers/MusicServerClient.h"
#include "servers/MusicService.h"
#include "servers/NetworkWatcher.h"
#include "servers/RequestInspector.h"
#include "servers/subsonic/SubsonicClient.h"

#include <QtGlobal>

namespace {
AppServices* livingServices = nullptr;

class RegistryCurrentServer final : public CurrentServer
{
public:
    explicit RegistryCurrentServer(AppServices& services)
        : m_services(services)
    {
    }
    std::shared_ptr<ServerConfig> server() const override
    {
        const AppSettings* settings = m_services.settings();
        return settings && settings->musicServerSettings ? settings->musicServerSettings->currentServer() : nullptr;
    }
    std::shared_ptr<MusicServerClient> client() const override
    {
        MusicService* music = m_services.musicService();
        return music ? music->sharedCurrentClient() : nullptr;
    }

private:
    AppServices& m_services;
};

class ServicesLibrary final : public CurrentLibrary
{
public:
    explicit ServicesLibrary(AppServices& services)
        : m_services(services)
    {
    }
    LibraryRepository* repository() const override { return m_services.libraryRepository(); }
    LibrarySyncService* sync() override { return m_services.librarySync(); }

private:
    AppServices& m_services;
};

class ServicesConnectivity final : public Connectivity
{
public:
    explicit ServicesConnectivity(const AppServices& services)
        : m_services(services)
    {
    }
    bool networkUsable() const override { return m_services.isNetworkUsable(); }
    bool onMobileNetwork() const override { return m_services.connectivityKind() == ConnectivityKind::mobile; }
    QCoro::Task<void> checkServerConnection() override
    {
        if (NetworkWatcher* watcher = m_services.networkWatcher())
            co_await watcher->checkServerConnection(true);
    }

private:
    const AppServices& m_services;
};

// Reaches the queue controller and the current player once the start-up
// made the playback; before, it plays nothing and reads an empty queue.
class ServicesPlayback final : public PlaybackControl
{
public:
    explicit ServicesPlayback(const AppServices& services)
        : m_services(services)
    {
    }
    void playQueue(PlayQueue queue) override
    {
        if (QueueController* queues = controller())
            queues->playQueue(std::move(queue));
    }
    QCoro::Task<void> playQueueSong(QString rowId) override
    {
        if (QueueController* queues = controller())
            co_await queues->playQueueSong(std::move(rowId));
    }
    QCoro::Task<void> play() override
    {
        Playback* playback = m_services.playback();
        if (Player* player = playback ? playback->currentPlayer() : nullptr)
            co_await player->play();
    }
    bool hasQueue() const override
    {
        const QueueController* queues = controller();
        return queues && queues->queue().has_value();
    }
    QString currentQueueId() const override
    {
        const QueueController* queues = controller();
        const std::optional<PlayQueue>* queue = queues ? &queues->queue() : nullptr;
        return queue && *queue ? (*queue)->id : QString();
    }
    QList<AudioInfo> queueSongs() const override
    {
        QueueController* queues = controller();
        return queues ? queues->currentQueueSongs() : QList<AudioInfo> {};
    }
    std::optional<int> queuePosition() const override
    {
        const QueueController* queues = controller();
        if (!queues)
            return std::nullopt;
        const std::optional<PlayQueue>& queue = queues->queue();
        return queue ? queue->currentIndex : std::nullopt;
    }
    void removeFromQueue(int position) override
    {
        if (QueueController* queues = controller())
            queues->removeFromQueue(position);
    }
    void insertIntoQueue(int position, AudioInfo entry) override
    {
        if (QueueController* queues = controller())
            queues->insertIntoQueue(position, std::move(entry));
    }
    PlaybackState& state() override
    {
        Playback* playback = m_services.playback();
        return playback ? playback->globals().state() : PlaybackControl::none().state();
    }

private:
    QueueController* controller() const
    {
        Playback* playback = m_services.playback();
        return playback ? &playback->queueController() : nullptr;
    }
    const AppServices& m_services;
};

// The hooks the shell and the playback installed, looked up at each call.
class InstalledLibraryHooks final : public LibraryHooks
{
public:
    explicit InstalledLibraryHooks(const AppServices& services)
        : m_services(services)
    {
    }
    void showTextToast(const QString& text) override { m_services.libraryHooks().showTextToast(text); }
    void showLoading(const QString& message, double progress) override
    {
        m_services.libraryHooks().showLoading(message, progress);
    }
    void dismissLoading() override { m_services.libraryHooks().dismissLoading(); }
    std::optional<QString> currentSongItemId() const override { return m_services.libraryHooks().currentSongItemId(); }
    void loadCurrentSongDetails() override { m_services.libraryHooks().loadCurrentSongDetails(); }

private:
    const AppServices& m_services;
};

// The network watcher once the start-up made it, the settings' registry.
class WatcherSyncServers final : public SyncServers
{
public:
    explicit WatcherSyncServers(const AppServices& services)
        : m_services(services)
    {
    }
    QCoro::Task<void> refreshServerStatus(MusicServerClient* client) override
    {
        if (NetworkWatcher* watcher = m_services.networkWatcher())
            co_await watcher->refreshServerStatus(client);
    }
    QCoro::Task<void> checkServerConnection() override
    {
        if (NetworkWatcher* watcher = m_services.networkWatcher())
            co_await watcher->checkServerConnection(true);
    }
    bool serverRegistered(const QString& serverId) const override
    {
        MusicService* music = m_services.musicService();
        MusicServerSettings* registry = music ? music->settings() : nullptr;
        // Without a registry nothing can be removed either.
        return !registry || registry->server(serverId) != nullptr;
    }
    bool canListAllSongs(const MusicServerClient& client) const override { return usesTokenAuth(client); }

private:
    const AppServices& m_services;
};

} // namespace

AppServices::AppServices()
    : m_notifiers(std::make_unique<AppNotifiers>(m_eventBus))
    , m_currentServer(std::make_unique<RegistryCurrentServer>(*this))
    , m_currentLibrary(std::make_unique<ServicesLibrary>(*this))
    , m_connectivity(std::make_unique<ServicesConnectivity>(*this))
    , m_playbackControl(std::make_unique<ServicesPlayback>(*this))
    , m_installedLibraryHooks(std::make_unique<InstalledLibraryHooks>(*this))
    , m_syncServers(std::make_unique<WatcherSyncServers>(*this))
    , m_generalHttp(std::make_unique<GeneralHttp>())
    , m_messenger(std::make_unique<MethodMessenger>())
    , m_pluginRegistry(std::make_unique<PluginRegistry>())
{
    if (livingServices)
        qFatal("AppServices made twice");
    livingServices = this;
}

AppServices::~AppServices()
{
    livingServices = nullptr;
}

void AppServices::holdStatusBarChannelHandler(
    std::unique_ptr<StatusBarPlayback> playback, std::unique_ptr<StatusBarChannelHandler> handler)
{
    m_statusBar = std::move(handler);
    m_statusBarPlayback = std::move(playback);
}

AppServices& AppServices::instance()
{
    if (!livingServices)
        qFatal("AppServices used before the program made it");
    return *livingServices;
}

AppServices* AppServices::current()
{
    return livingServices;
}

void AppServices::setMusicService(std::shared_ptr<MusicService> service)
{
    m_musicService = std::move(service);
}

void AppServices::setNetworkWatcher(std::shared_ptr<NetworkWatcher> watcher, std::function<bool()> offlineFlag)
{
    m_networkWatcher = std::move(watcher);
    m_networkOffline = std::move(offlineFlag);
}

void AppServices::setLibraryDatabase(std::shared_ptr<LibraryDatabase> database)
{
    m_librarySync.reset();
    m_libraryRepository.reset();
    m_database = std::move(database);
    if (m_database)
        m_libraryRepository = std::make_unique<LibraryRepository>(m_database, m_eventBus,
            LibraryRepositoryContext { *m_currentServer, *m_connectivity, *m_installedLibraryHooks });
}

LibraryHooks& AppServices::libraryHooks() const
{
    return m_libraryHooks ? *m_libraryHooks : nullLibraryHooks();
}

LibrarySyncService* AppServices::librarySync()
{
    if (!m_librarySync && m_libraryRepository)
        m_librarySync = std::make_unique<LibrarySyncService>(LibrarySyncContext { .bus = &m_eventBus,
                                                                 .server = *m_currentServer,
                                                                 .connectivity = *m_connectivity,
                                                                 .servers = *m_syncServers,
                                                                 .settings = m_settings },
            *m_libraryRepository);
    return m_librarySync.get();
}

bool AppServices::isNetworkUsable() const
{
    if (m_networkKind.kind() == ConnectivityKind::none)
        return false;
    // A watcher not made yet has its offline flag at the initial false.
    return !(m_networkOffline && m_networkOffline());
}

void AppServices::holdLifecycleChannel(std::unique_ptr<LifecycleChannel> channel)
{
    m_lifecycleChannel = std::move(channel);
}

void AppServices::setKeepScreenOn(const void* owner, bool keepOn)
{
    const bool wasHeld = !m_keepScreenOnOwners.empty();
    if (keepOn)
        m_keepScreenOnOwners.insert(owner);
    else
        m_keepScreenOnOwners.erase(owner);
    const bool held = !m_keepScreenOnOwners.empty();
    // A release by an owner that held nothing still reaches the platform,
    // which may hold a lock from before the owners were counted.
    if (held == wasHeld && held)
        return;
    if (!m_screenAwake)
        m_screenAwake = std::make_unique<ScreenAwakeDBus>();
    m_screenAwake->setKeepScreenOn(held);
}

void AppServices::setScreenAwake(std::unique_ptr<ScreenAwake> service)
{
    m_screenAwake = std::move(service);
}
