/*
 * Connects the servers, library and playback stages to the core. Each constructor puts plain
 * pointers into the core's slots, and the destructor sets them back to null, so the core reaches a
 * stage's parts only while that stage lives. The library goes in through a small adapter that asks
 * the stage on each call.
 */
#include "app/Stages.h"

#include "app/AppServices.h"
#include "library/db/LibraryDatabase.h"
#include "library/repository/LibraryRepository.h"
#include "library/sync/LibrarySyncService.h"
#include "servers/MusicService.h"
#include "servers/NetworkWatcher.h"

#include <QtGlobal>

namespace {

// A stage takes its slot in the core for its lifetime; one of each kind at a time.
template<typename Part> void join(Part*& slot, Part* part)
{
    // A filled slot means that another stage of the kind is still alive, and qFatal ends the
    // program. After that stage's destructor has cleared the slot, a new one can join.
    if (slot)
        qFatal("a stage made twice on one core");
    slot = part;
}

// The stage's repository and synchronisation, as the core's current library reads them.
class StageLibrary final : public CurrentLibrary
{
public:
    // Runs while the stage is still being constructed, so it may only store the reference and not
    // call the stage.
    explicit StageLibrary(LibraryStage& stage)
        : m_stage(stage)
    {
    }
    LibraryRepository* repository() const override { return &m_stage.repository(); }
    LibrarySyncService* sync() override { return &m_stage.sync(); }

private:
    LibraryStage& m_stage;
};

} // namespace

ServersStage::ServersStage(AppServices& core, std::shared_ptr<MusicService> music)
    : m_core(core)
    , m_watcher(std::make_shared<NetworkWatcher>(NetworkWatcherContext { .bus = &core.eventBus(),
          .server = core.currentServer(),
          .settings = core.settings(),
          .network = &core.networkKind() }))
    , m_music(std::move(music))
{
    join(m_core.m_music, m_music.get());
    join(m_core.m_watcher, m_watcher.get());
}

ServersStage::~ServersStage()
{
    // Cleared before the members are destroyed, so the core never points at a dead service or
    // watcher.
    m_core.m_music = nullptr;
    m_core.m_watcher = nullptr;
}

void ServersStage::listenToNetwork(ConnectivitySource* source)
{
    if (!source)
        source = new SystemConnectivitySource(m_watcher.get());
    // The present kind is stored before listening starts, so later changes are compared with a
    // real value.
    m_core.networkKind().setKind(strongestKind(source->current()));
    m_watcher->listenTo(source);
}

// The repository is given the member m_database, because the parameter has already been moved
// from.
LibraryStage::LibraryStage(AppServices& core, std::shared_ptr<LibraryDatabase> database, LibraryHooks& hooks)
    : m_core(core)
    , m_database(std::move(database))
    , m_repository(std::make_unique<LibraryRepository>(
          m_database, core.eventBus(), LibraryRepositoryContext { core.currentServer(), core.connectivity(), hooks }))
    , m_current(std::make_unique<StageLibrary>(*this))
{
    join(m_core.m_library, m_current.get());
}

LibraryStage::~LibraryStage()
{
    m_core.m_library = nullptr;
}

// The context is read from the core at the first call; later calls return the same object.
LibrarySyncService& LibraryStage::sync()
{
    if (!m_sync)
        m_sync = std::make_unique<LibrarySyncService>(LibrarySyncContext { .bus = &m_core.eventBus(),
                                                          .server = m_core.currentServer(),
                                                          .connectivity = m_core.connectivity(),
                                                          .servers = m_core.syncServers(),
                                                          .settings = m_core.settings() },
            *m_repository);
    return *m_sync;
}

// Owns none of the three; only the playback is entered in the core.
PlaybackStage::PlaybackStage(AppServices& core, Playback& playback, AudioCacheStore& cache, DownloadQueue* downloads)
    : m_core(core)
    , m_playback(playback)
    , m_cache(cache)
    , m_downloads(downloads)
{
    join(m_core.m_playback, &m_playback);
}

PlaybackStage::~PlaybackStage()
{
    m_core.m_playback = nullptr;
}
