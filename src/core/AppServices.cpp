/*
 * Holds the program's shared services and makes the one living instance reachable through
 * livingServices. The constructor registers the object and the destructor clears the entry; a
 * second instance alongside the first ends the program. Some services are handed in through
 * setters, while library sync and the screen service can be made on first use.
 */
#include "core/AppServices.h"

#include "core/AppNotifiers.h"
#include "core/LifecycleChannel.h"
#include "library/LibraryHooks.h"
#include "library/sync/LibrarySyncService.h"
#include "platform/ScreenAwakeDBus.h"
#include "servers/MusicServerClient.h"

#include <QtGlobal>

namespace {
AppServices* livingServices = nullptr;
}

AppServices::AppServices()
    : m_notifiers(std::make_unique<AppNotifiers>(m_eventBus))
{
    if (livingServices)
        qFatal("AppServices made twice");
    livingServices = this;
}

AppServices::~AppServices()
{
    livingServices = nullptr;
}

// Calling this before construction or after destruction ends the program; current() returns null
// in those cases, for code that can do without the services.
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
    m_database = std::move(database);
}

LibraryHooks& AppServices::libraryHooks() const
{
    // The null hooks stand in while none are set, so callers get a valid reference and need no
    // check.
    return m_libraryHooks ? *m_libraryHooks : nullLibraryHooks();
}

LibrarySyncService& AppServices::librarySync()
{
    if (!m_librarySync)
        m_librarySync = std::make_unique<LibrarySyncService>(LibrarySyncService::contextFor(*this));
    return *m_librarySync;
}

bool AppServices::currentServerDirectMode(const MusicServerClient& client)
{
    return client.server().directMode;
}

// Both sources must agree: on wifi with the offline flag true the answer is still false. An empty
// flag function counts as online.
bool AppServices::isNetworkUsable() const
{
    if (m_connectivityKind == ConnectivityKind::none)
        return false;
    // A watcher not made yet has its offline flag at the initial false.
    return !(m_networkOffline && m_networkOffline());
}

void AppServices::holdLifecycleChannel(std::unique_ptr<LifecycleChannel> channel)
{
    m_lifecycleChannel = std::move(channel);
}

void AppServices::setKeepScreenOn(bool keepOn)
{
    // A service given earlier through setScreenAwake is kept; the D-Bus one is made only when none
    // is there.
    if (!m_screenAwake)
        m_screenAwake = std::make_unique<ScreenAwakeDBus>();
    m_screenAwake->setKeepScreenOn(keepOn);
}

void AppServices::setScreenAwake(std::unique_ptr<ScreenAwake> service)
{
    m_screenAwake = std::move(service);
}
