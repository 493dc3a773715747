#pragma once

#include "library/LibraryRows.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class LibraryRepository;

// What playback reads and writes of the library. Handed in, so that playback
// never looks for a process-wide database.
class PlaybackLibrary
{
public:
    virtual ~PlaybackLibrary() = default;

    // Every local_song row that names a cached file.
    virtual QCoro::Task<QList<LocalSongInfo>> localSongsWithCachedFile() = 0;
    // One insert-or-replace batch.
    virtual QCoro::Task<void> saveLocalSongInfos(QList<LocalSongInfo> infos) = 0;
    virtual QCoro::Task<std::optional<LocalSongInfo>> findLocalSongInfo(QString songRowId) = 0;
    // The songs of one library whose local data names a cached file, newest first.
    virtual QCoro::Task<QList<LibrarySong>> findCachedSongs(QString sectionId, QString serverId) = 0;
    // The stored song of that row id with its local data.
    virtual QCoro::Task<std::optional<LibrarySong>> findSongById(QString rowId) = 0;

    // The saved queue. Position i becomes the queue order of that row; every
    // other row loses its order.
    virtual QCoro::Task<void> saveQueueOrder(QStringList songRowIds) = 0;
    // The rows with a queue order, in that order, with their local data.
    virtual QCoro::Task<QList<LibrarySong>> loadSavedQueueSongs() = 0;
    // The rows of those ids that exist, with their local data, in no order.
    virtual QCoro::Task<QList<LibrarySong>> findSongsByRowIds(QStringList songRowIds) = 0;
};

// Stands in when the library could not be opened: nothing is found or kept.
class NoPlaybackLibrary : public PlaybackLibrary
{
public:
    QCoro::Task<QList<LocalSongInfo>> localSongsWithCachedFile() override { co_return QList<LocalSongInfo> {}; }
    QCoro::Task<void> saveLocalSongInfos(QList<LocalSongInfo>) override { co_return; }
    QCoro::Task<std::optional<LocalSongInfo>> findLocalSongInfo(QString) override
    {
        co_return std::optional<LocalSongInfo> {};
    }
    QCoro::Task<QList<LibrarySong>> findCachedSongs(QString, QString) override { co_return QList<LibrarySong> {}; }
    QCoro::Task<std::optional<LibrarySong>> findSongById(QString) override { co_return std::optional<LibrarySong> {}; }
    QCoro::Task<void> saveQueueOrder(QStringList) override { co_return; }
    QCoro::Task<QList<LibrarySong>> loadSavedQueueSongs() override { co_return QList<LibrarySong> {}; }
    QCoro::Task<QList<LibrarySong>> findSongsByRowIds(QStringList) override { co_return QList<LibrarySong> {}; }
};

// The library repository behind that interface.
class DatabasePlaybackLibrary : public PlaybackLibrary
{
public:
    explicit DatabasePlaybackLibrary(LibraryRepository& repository);

    QCoro::Task<QList<LocalSongInfo>> localSongsWithCachedFile() override;
    QCoro::Task<void> saveLocalSongInfos(QList<LocalSongInfo> infos) override;
    QCoro::Task<std::optional<LocalSongInfo>> findLocalSongInfo(QString songRowId) override;
    QCoro::Task<QList<LibrarySong>> findCachedSongs(QString sectionId, QString serverId) override;
    QCoro::Task<std::optional<LibrarySong>> findSongById(QString rowId) override;
    QCoro::Task<void> saveQueueOrder(QStringList songRowIds) override;
    QCoro::Task<QList<LibrarySong>> loadSavedQueueSongs() override;
    QCoro::Task<QList<LibrarySong>> findSongsByRowIds(QStringList songRowIds) override;

private:
    LibraryRepository& m_repository;
};
