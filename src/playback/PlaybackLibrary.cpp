/*
 * Forwards playback's library reads and writes to the repository: each method starts the
 * repository's task, waits for it and hands on the result, if there is one. Arguments arrive by
 * value, so the coroutine owns them across the wait. Exceptions reach the awaiting caller, except
 * the unreadable row that findSongById turns into no result. The repository is held by reference
 * and must outlive this object and its running tasks.
 */
#include "playback/PlaybackLibrary.h"

#include "core/Log.h"
#include "library/repository/LibraryRepository.h"
#include "model/EntityReaders.h"

using namespace Qt::StringLiterals;

DatabasePlaybackLibrary::DatabasePlaybackLibrary(LibraryRepository& repository)
    : m_repository(repository)
{
}

QCoro::Task<QList<LocalSongInfo>> DatabasePlaybackLibrary::localSongsWithCachedFile()
{
    QCoro::Task<QList<LocalSongInfo>> reading = m_repository.findLocalSongsWithCachedFile();
    QList<LocalSongInfo> infos = co_await std::move(reading);
    co_return infos;
}

QCoro::Task<void> DatabasePlaybackLibrary::saveLocalSongInfos(QList<LocalSongInfo> infos)
{
    QCoro::Task<void> writing = m_repository.saveLocalSongInfos(std::move(infos));
    co_await std::move(writing);
}

QCoro::Task<std::optional<LocalSongInfo>> DatabasePlaybackLibrary::findLocalSongInfo(QString songRowId)
{
    QCoro::Task<std::optional<LocalSongInfo>> reading = m_repository.findLocalSongInfo(std::move(songRowId));
    std::optional<LocalSongInfo> info = co_await std::move(reading);
    co_return info;
}

QCoro::Task<QList<LibrarySong>> DatabasePlaybackLibrary::findCachedSongs(QString sectionId, QString serverId)
{
    QCoro::Task<QList<LibrarySong>> reading = m_repository.findCachedSongs(std::move(sectionId), std::move(serverId));
    QList<LibrarySong> songs = co_await std::move(reading);
    co_return songs;
}

// An unreadable row gives the same nullopt as a repository answer without a song, so the caller
// cannot tell them apart; only the log does. Just EntityReadError is caught, so other failures
// still reach the caller.
QCoro::Task<std::optional<LibrarySong>> DatabasePlaybackLibrary::findSongById(QString rowId)
{
    std::optional<LibrarySong> song;
    try {
        // Passed without std::move, unlike in the neighbouring calls, because the warning below
        // still needs the id.
        QCoro::Task<std::optional<LibrarySong>> reading = m_repository.findSongById(rowId);
        song = co_await std::move(reading);
    } catch (const EntityReadError& error) {
        // One unreadable row stays in the file and out of playback.
        logWarning(u"skipping unreadable song row "_s + rowId + u": "_s + error.message());
    }
    co_return song;
}

QCoro::Task<void> DatabasePlaybackLibrary::saveQueueOrder(QStringList songRowIds)
{
    QCoro::Task<void> writing = m_repository.saveQueueOrder(std::move(songRowIds));
    co_await std::move(writing);
}

QCoro::Task<QList<LibrarySong>> DatabasePlaybackLibrary::loadSavedQueueSongs()
{
    QCoro::Task<QList<LibrarySong>> reading = m_repository.loadSavedQueueSongs();
    QList<LibrarySong> songs = co_await std::move(reading);
    co_return songs;
}

QCoro::Task<QList<LibrarySong>> DatabasePlaybackLibrary::findSongsByRowIds(QStringList songRowIds)
{
    QCoro::Task<QList<LibrarySong>> reading = m_repository.findSongsByRowIds(std::move(songRowIds));
    QList<LibrarySong> songs = co_await std::move(reading);
    co_return songs;
}
