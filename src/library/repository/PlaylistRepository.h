#pragma once

#include "library/LibraryRows.h"
#include "model/Enums.h"
#include "servers/PagedList.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class DatabaseBatch;
class MusicServerClient;

// The playlists of a library, their stored entries (song_list_relation) and the
// user's sidebar order. Playlist rows and their entries are keyed by the
// playlist's row id (LibraryPlaylist::rowId, "kind_server_section_item"); only
// the calls that ask the server take the playlist's item id on that server.
// Database errors reach the caller; server errors are logged and answered from
// the database.

// A direct server's playlists, written back; otherwise, on an empty answer or a
// failure, the stored playlists of the client's library.
QCoro::Task<QList<LibraryPlaylist>> fetchPlaylists(MusicServerClient& client);
// The stored playlists of one library, in the table's order.
QCoro::Task<QList<LibraryPlaylist>> queryPlaylists(QString sectionId, QString serverId);
// One batch of insert-or-replace.
QCoro::Task<void> savePlaylistRows(QList<LibraryPlaylist> playlists);
// Queues the same writes into `batch`, for writers that add other rows to the
// same transaction.
void addPlaylistRows(DatabaseBatch& batch, const QList<LibraryPlaylist>& playlists);
// Writes every column over the stored row of the same playlist in its library;
// answers the number of rows changed.
QCoro::Task<int> updatePlaylistRow(LibraryPlaylist playlist);

// The songs of a playlist, always asked of the server first. `playlistItemId`
// is the playlist's id on the server. A size below 1 gathers every page (total
// 0, page 1, page size 0); a size of exactly 0 also replaces every stored entry
// of the playlist. The entries, the songs' folders and the songs are written
// back; on a failure the stored entries answer.
QCoro::Task<PagedList<LibrarySong>> fetchPlaylistSongs(
    MusicServerClient& client, QString playlistItemId, QString playlistName, int size, SortType sort, int page = 1);
// The stored songs of a playlist with their local data, each carrying its
// entry's removeId. addTimeAsc and addTimeDesc follow the playlist's own order;
// the other sorts order the songs. A size below 1 reads every entry.
QCoro::Task<PagedList<LibrarySong>> queryPlaylistSongs(
    int page, QString sectionId, QString serverId, int size, QString playlistRowId, SortType sort);

// One batch of insert-or-replace.
QCoro::Task<void> savePlaylistEntries(QList<PlaylistSongRelation> entries);
void addPlaylistEntries(DatabaseBatch& batch, const QList<PlaylistSongRelation>& entries);
QCoro::Task<void> deletePlaylistEntries(QString playlistRowId);
// An empty list deletes nothing.
QCoro::Task<void> deletePlaylistEntriesOfSongs(QString playlistRowId, QStringList songRowIds);
// Entries whose removeId, read as a number, lies within low..high (both
// included), in that numeric order. Audio Station keeps positions there.
QCoro::Task<QList<PlaylistSongRelation>> findPlaylistEntriesInRange(QString playlistRowId, int low, int high);
// The removeIds of the entries of these songs, in ascending text order.
QCoro::Task<QStringList> findPlaylistEntriesOfSongs(QString playlistRowId, QStringList songRowIds);
QCoro::Task<bool> playlistContainsSong(QString playlistRowId, QString songRowId);
// The number of distinct playlists holding the song.
QCoro::Task<int> countPlaylistsContainingSong(QString songRowId);

QCoro::Task<std::optional<LocalPlaylistOrder>> findLocalPlaylistOrder(QString id);
// One batch of insert-or-replace.
QCoro::Task<void> saveLocalPlaylistOrders(QList<LocalPlaylistOrder> orders);

// The stored songs (of every library, without local data) that an entry of an
// imported playlist file may stand for: the same path, or the same title (by
// an artist named as one whole name of the song's artists, when one is given).
// The caller takes the first.
QCoro::Task<QList<LibrarySong>> findSongsForImport(QString path, std::optional<QString> artist, QString title);
