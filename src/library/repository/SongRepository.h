#pragma once

#include "library/LibraryFilters.h"
#include "library/LibraryRows.h"
#include "model/Enums.h"
#include "servers/MusicServerClient.h"
#include "servers/PagedList.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <optional>

class DatabaseBatch;

// The song page of a library. A direct-mode server (or force) is asked and its
// songs are written back with their folders; otherwise, or when the server call
// fails ("songs error: " in the log), the database answers. A size below 1 asks
// the server for the whole list through the paging loop.
QCoro::Task<PagedList<LibrarySong>> fetchSongs(MusicServerClient& client, int size,
    std::optional<QList<LibraryFilter>> filters = std::nullopt, int page = 1,
    QList<SortType> sorts = { SortType::addTimeDesc }, bool force = false);

// The database page: songs with their local data, and the count of all songs
// under the filters. A size of 0 (or below) reads every row. Stars filters use
// the rating scale of `serverType`.
QCoro::Task<PagedList<LibrarySong>> querySongs(QList<LibraryFilter> filters, int page, int size, QList<SortType> sorts,
    MusicServerType serverType = currentServerType());

// One song by its server item id. On the server path a song the server no longer
// knows has its stored row deleted and gives none.
QCoro::Task<std::optional<LibrarySong>> fetchSongDetail(MusicServerClient& client, QString itemId, bool force = false);
// A fresher copy of the song from the current server when one is connected and
// the network is usable; the given song otherwise.
QCoro::Task<LibrarySong> refreshSongDetail(LibrarySong song);

// The stored song of that row id with its local data, or none.
QCoro::Task<std::optional<LibrarySong>> findSongById(QString rowId);

// Writes the song rows in one batch. A row that exists already is updated in
// place: its server columns take the new values, while what only this device
// knows (folder link and sync id when the new song carries none, the local_song
// row) is kept. A song that carries LocalSongInfo also writes its local row
// (the play progress is kept when the info holds none).
QCoro::Task<void> saveSongs(QList<LibrarySong> songs);
// Derives the songs' folders and writes folder rows and song rows in one batch;
// answers the songs with their folder ids.
QCoro::Task<QList<LibrarySong>> saveSongsWithFolders(QList<LibrarySong> songs);
// Queues the song rows (and the local rows of songs that carry them) into
// `batch`, for writers that add rows of other tables to the same transaction.
void addSongRows(DatabaseBatch& batch, const QList<LibrarySong>& songs);

// The server's songs as library songs (row ids set, no local data).
QList<LibrarySong> librarySongsFromSongs(const QList<Song>& songs, std::optional<QString> syncId = std::nullopt);

// The parameters of the client's song-list call for these filters (the last
// filter setting a parameter wins). Audio Station takes names where other kinds
// take ids: the album filter sends the first album artist of the client's
// stored album with that server id (or row id), the artist filter the artist's
// name, both read from the stored rows.
QCoro::Task<SongListQuery> songListQueryFor(const MusicServerClient& client, QList<LibraryFilter> filters);
