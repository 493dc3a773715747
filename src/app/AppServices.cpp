/*
 * Connects a long-lived core to stages that come and go. The service objects made here hold
 * references to the core's own stage pointers and look through them when called, so one object
 * gives a fallback answer before a stage exists and real data afterwards. The core registers
 * itself in a process-wide pointer on construction, and the stages must be gone before it is
 * destroyed. Network usability joins the device's connection with the watcher's offline flag, and
 * the screen lock is held while at least one owner wants it.
 */
#include "app/AppServices.h"

#include "BuildInfo.h"
#include "app/LifecycleChannel.h"
#include "core/AppNotifiers.h"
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
// Set at the end of the constructor and cleared by the destructor. It does not own the object, and
// access to it is not synchronised.
AppServices* livingServices = nullptr;

class NoWindow final : public MainWindow
{
public:
    void raise() override { }
    void showTitle(const QString&) override { }
};

// Each of the core's services below reads what the stage it follows put in
// the core's slot for as long as that stage lives.

class RegistryCurrentServer final : public CurrentServer
{
public:
    RegistryCurrentServer(const AppSettings* settings, MusicService* const& music)
        : m_settings(settings)
        , m_music(music)
    {
    }
    // Reads the registry from the settings, not from the music stage, so a current server can be
    // known while client() still returns null.
    std::shared_ptr<ServerConfig> server() const override
    {
        return m_settings && m_settings->musicServerSettings ? m_settings->musicServerSettings->currentServer()
                                                             : nullptr;
    }
    std::shared_ptr<MusicServerClient> client() const override
    {
        return m_music ? m_music->sharedCurrentClient() : nullptr;
    }

private:
    const AppSettings* m_settings;
    // A reference to the core's pointer, not a copy of it, so a stage set later is seen here. The
    // slot must have exactly this pointer type: a converted pointer would bind to a temporary and
    // dangle.
    MusicService* const& m_music;
};

class StageLibrary final : public CurrentLibrary
{
public:
    explicit StageLibrary(CurrentLibrary* const& library)
        : m_library(library)
    {
    }
    LibraryRepository* repository() const override { return m_library ? m_library->repository() : nullptr; }
    LibrarySyncService* sync() override { return m_library ? m_library->sync() : nullptr; }

private:
    CurrentLibrary* const& m_library;
};

class ServicesConnectivity final : public Connectivity
{
public:
    ServicesConnectivity(const AppServices& services, NetworkWatcher* const& watcher)
        : m_services(services)
        , m_watcher(watcher)
    {
    }
    bool networkUsable() const override { return m_services.isNetworkUsable(); }
    bool onMobileNetwork() const override { return m_services.connectivityKind() == ConnectivityKind::mobile; }
    QCoro::Task<void> checkServerConnection() override
    {
        // Without a watcher the task completes at once, so awaiting callers carry on as after a
        // finished check.
        if (NetworkWatcher* watcher = m_watcher)
            co_await watcher->checkServerConnection(true);
    }

private:
    const AppServices& m_services;
    NetworkWatcher* const& m_watcher;
};

// Reaches the queue controller and the current player while the playback
// stage lives; before, it plays nothing and reads an empty queue.
class StagePlayback final : public PlaybackControl
{
public:
    explicit StagePlayback(Playback* const& playback)
        : m_playback(playback)
    {
    }
    // Without a controller the queue passed in is dropped; nothing is kept to be played once the
    // stage comes up.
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
        // Starts the player directly, without going through the queue controller. A missing stage
        // and a missing current player both end the task quietly.
        if (Player* player = m_playback ? m_playback->currentPlayer() : nullptr)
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
        // Two separate cases lead to an empty id: a null pointer means no playback stage, an empty
        // optional means a stage without a queue. Taking the address avoids copying the queue.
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
        // An empty result has three causes: no stage, no queue, or a queue without a current
        // index. Callers that need to tell them apart must ask hasQueue() too.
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
        // The fallback lets this return a reference even without a stage. A reference taken that
        // early stays on the fallback state, so fetch it again after the stage has been made.
        return m_playback ? m_playback->globals().state() : PlaybackControl::none().state();
    }

private:
    // Looks the controller up afresh on each call. The playback stage owns the result, so it must
    // not be kept beyond that stage.
    QueueController* controller() const { return m_playback ? &m_playback->queueController() : nullptr; }
    Playback* const& m_playback;
};

// The network watcher and the registry of the servers stage.
class StageSyncServers final : public SyncServers
{
public:
    StageSyncServers(MusicService* const& music, NetworkWatcher* const& watcher)
        : m_music(music)
        , m_watcher(watcher)
    {
    }
    QCoro::Task<void> refreshServerStatus(MusicServerClient* client) override
    {
        if (NetworkWatcher* watcher = m_watcher)
            co_await watcher->refreshServerStatus(client);
    }
    QCoro::Task<void> checkServerConnection() override
    {
        if (NetworkWatcher* watcher = m_watcher)
            co_await watcher->checkServerConnection(true);
    }
    bool serverRegistered(const QString& serverId) const override
    {
        // A false answer needs a registry that lacks the id; a missing music service or a null
        // registry counts as registered.
        MusicServerSettings* registry = m_music ? m_music->settings() : nullptr;
        // Without a registry nothing can be removed either.
        return !registry || registry->server(serverId) != nullptr;
    }
    bool canListAllSongs(const MusicServerClient& client) const override { return usesTokenAuth(client); }

private:
    MusicService* const& m_music;
    NetworkWatcher* const& m_watcher;
};

} // namespace

MainWindow& MainWindow::none()
{
    static NoWindow window;
    return window;
}

// The services receive references to slots and to the core while it is still being built. Their
// constructors just store these; reading through them has to wait for later calls. The core must
// also stay at its address, since those references would not follow a move.
AppServices::AppServices(AppSettings* settings, MainWindow& window, std::unique_ptr<ScreenAwake> screenAwake)
    : m_settings(settings)
    , m_window(window)
    , m_packageInfo { QString::fromUtf8(buildinfo::version), QString::fromUtf8(buildinfo::buildNumber) }
    , m_notifiers(std::make_unique<AppNotifiers>(m_eventBus))
    , m_currentServer(std::make_unique<RegistryCurrentServer>(settings, m_music))
    , m_currentLibrary(std::make_unique<StageLibrary>(m_library))
    , m_connectivity(std::make_unique<ServicesConnectivity>(*this, m_watcher))
    , m_playbackControl(std::make_unique<StagePlayback>(m_playback))
    , m_syncServers(std::make_unique<StageSyncServers>(m_music, m_watcher))
    , m_generalHttp(std::make_unique<GeneralHttp>())
    , m_screenAwake(std::move(screenAwake))
    , m_messenger(std::make_unique<MethodMessenger>())
    , m_pluginRegistry(std::make_unique<PluginRegistry>())
{
    // A second core while one lives ends the program. Making a new one after the old is destroyed
    // is allowed, because the destructor clears the pointer.
    if (livingServices)
        qFatal("AppServices made twice");
    livingServices = this;
}

AppServices::~AppServices()
{
    // Stages have to clear their slots before the core goes, or the program stops here instead of
    // running on with stages whose core is gone.
    if (m_music || m_library || m_playback)
        qFatal("AppServices gone before a stage made from it");
    livingServices = nullptr;
}

void AppServices::holdStatusBarChannelHandler(
    std::unique_ptr<StatusBarPlayback> playback, std::unique_ptr<StatusBarChannelHandler> handler)
{
    // The order matters on replacement: the old handler is destroyed while the playback it was
    // handed over with still exists. Swapping the lines would destroy that playback first.
    m_statusBar = std::move(handler);
    m_statusBarPlayback = std::move(playback);
}

AppServices& AppServices::instance()
{
    if (!livingServices)
        qFatal("AppServices used before the program made it");
    return *livingServices;
}

// The lenient counterpart of instance(): it returns null outside the core's lifetime, so callers
// must check.
AppServices* AppServices::current()
{
    return livingServices;
}

bool networkUsable(ConnectivityKind kind, bool serverOffline)
{
    // Both conditions must hold: on a mobile connection with the server offline the answer is
    // false, and without a connection the server's state does not matter.
    return kind != ConnectivityKind::none && !serverOffline;
}

bool AppServices::isNetworkUsable() const
{
    // A watcher not made yet counts as the new one does: not offline.
    return networkUsable(m_networkKind.kind(), m_watcher && m_watcher->offline());
}

void AppServices::holdLifecycleChannel(std::unique_ptr<LifecycleChannel> channel)
{
    m_lifecycleChannel = std::move(channel);
}

// The owner is just an address used as a key and is not dereferenced. Whoever turns this on must
// release with the same pointer, or the screen stays on. For owners A and B: A on reaches the
// platform with true, B on and A off change nothing, B off reaches it with false.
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
    // The D-Bus implementation is made on first need, and only when the constructor was given
    // none.
    if (!m_screenAwake)
        m_screenAwake = std::make_unique<ScreenAwakeDBus>();
    m_screenAwake->setKeepScreenOn(held);
}
