/*
 * Looks up song records through whatever library and server are current when a call begins, and
 * answers with an empty optional when one it needs is absent. Both lookups are coroutines that
 * take their id by value, so the id outlives a suspension.
 */
#include "nowplaying/SongRecords.h"

#include "library/CurrentLibrary.h"
#include "library/repository/LibraryRepository.h"
#include "servers/CurrentServer.h"
#include "servers/MusicServerClient.h"

SongRecords& SongRecords::none()
{
    class NoRecords final : public SongRecords
    {
    public:
        QCoro::Task<std::optional<LibrarySong>> storedSong(QString) override
        {
            co_return std::optional<LibrarySong> {};
        }
        QCoro::Task<std::optional<LibrarySong>> serverSong(QString) override
        {
            co_return std::optional<LibrarySong> {};
        }
    };
    // One stateless object serves every caller.
    static NoRecords records;
    return records;
}

QCoro::Task<std::optional<LibrarySong>> LibrarySongRecords::storedSong(QString rowId)
{
    // Fetched per call, not stored, so a library opened later is found.
    LibraryRepository* repository = m_library.repository();
    if (!repository)
        co_return std::nullopt;
    co_return co_await repository->findSongById(std::move(rowId));
}

QCoro::Task<std::optional<LibrarySong>> LibrarySongRecords::serverSong(QString itemId)
{
    LibraryRepository* repository = m_library.repository();
    // Held while the record is read: the server may change meanwhile.
    const std::shared_ptr<MusicServerClient> client = m_server.client();
    // The client is dereferenced below, so both must exist.
    if (!repository || !client)
        co_return std::nullopt;
    co_return co_await repository->fetchSongDetail(*client, std::move(itemId));
}
