#pragma once

#include "library/LibraryRows.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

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

private:
    LibraryRepository& m_repository;
};
