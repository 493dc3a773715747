#pragma once

#include "library/LibraryRows.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// What only this device knows of a song, in the local_song table of the
// process-wide library database. A row exists only for songs that some
// operation gave local data. Database errors (also a database that is not open)
// reach the caller as DatabaseError. Ids are song row ids (`_id`).

// All seven columns of the song's row, or none.
QCoro::Task<std::optional<LocalSongInfo>> findLocalSongInfo(QString songRowId);

// When `song` carries no local data: its stored row, or an empty one with the
// song's row id. Nothing is written. `song` must outlive the await.
QCoro::Task<void> attachLocalSongInfo(LibrarySong& song);
// The same for many songs with one read.
QCoro::Task<void> attachLocalSongInfos(QList<LibrarySong>& songs);

// Insert-or-replace of all seven columns; answers the SQLite row id of the insert.
QCoro::Task<qint64> saveLocalSongInfo(LocalSongInfo info);
// One batch for the list.
QCoro::Task<void> saveLocalSongInfos(QList<LocalSongInfo> infos);

// The rows of those ids that exist, in no particular order.
QCoro::Task<QList<LocalSongInfo>> findLocalSongInfos(QStringList songRowIds);
// Answers how many rows were deleted.
QCoro::Task<int> deleteLocalSongInfos(QStringList songRowIds);

// Position i of the list becomes the queue order of that song's row; every other
// row loses its order. Songs without a local_song row get none. An empty list
// only clears.
QCoro::Task<void> saveQueueOrder(QStringList songRowIds);
// The songs of every library with a saved queue order, in that order, with
// their local data.
QCoro::Task<QList<LibrarySong>> loadSavedQueueSongs();

// Changes an existing row only.
QCoro::Task<void> saveLyricOffset(QString songRowId, int offsetMs);

// The songs of the server, in any of its sections, whose item id is one of
// `itemIds`, with their local data, newest first.
QCoro::Task<QList<LibrarySong>> findSongsByItemIds(QStringList itemIds, QString serverId);

// The songs of one library whose local data names a cached file, newest first.
QCoro::Task<QList<LibrarySong>> findCachedSongs(QString sectionId, QString serverId);
