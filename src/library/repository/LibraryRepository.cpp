/*
 * Holds what the repository's operations share: the database handle, the event bus and the
 * context's services. The accessors ask those services at each call instead of caching their
 * answers, and the two song operations forward to free functions of the same name.
 */
#include "library/repository/LibraryRepository.h"

#include "library/LibraryHooks.h"
#include "library/db/LibraryDatabase.h"

using namespace Qt::StringLiterals;

LibraryRepository::LibraryRepository(
    std::shared_ptr<LibraryDatabase> database, EventBus& bus, LibraryRepositoryContext context)
    : m_database(std::move(database))
    , m_bus(bus)
    , m_context(std::move(context))
{
}

LibraryDatabase& LibraryRepository::database() const
{
    // The constructor accepts a null handle, so a missing database shows only here, at first use.
    if (!m_database)
        throw DatabaseError(u"the library database is not open"_s);
    return *m_database;
}

MusicServerClient* LibraryRepository::currentClient() const
{
    // The music service holds the client; the shared handle only lends it.
    return m_context.server.client().get();
}

MusicServerType LibraryRepository::currentServerType() const
{
    const MusicServerClient* client = currentClient();
    return client ? client->musicServerType() : MusicServerType::subsonic;
}

bool LibraryRepository::isNetworkUsable() const
{
    return m_context.connectivity.networkUsable();
}

LibraryHooks& LibraryRepository::hooks() const
{
    return m_context.hooks;
}

QCoro::Task<std::optional<LibrarySong>> LibraryRepository::findSongByItemId(QString serverId, QString itemId)
{
    // The leading :: is needed: a bare name would find this member, which takes no database. A
    // DatabaseError thrown here reaches the caller when it awaits the task.
    co_return co_await ::findSongByItemId(database(), std::move(serverId), std::move(itemId));
}

QCoro::Task<qint64> LibraryRepository::saveSong(LibrarySong song)
{
    co_return co_await ::saveSong(database(), std::move(song));
}
