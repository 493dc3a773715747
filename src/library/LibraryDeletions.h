#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

class LibraryDatabase;

// Deletions of library rows. Each answers the number of rows deleted; database
// errors reach the caller. Arguments follow the order (item id, sync id,)
// section id, server id.

QCoro::Task<int> deleteSongRow(LibraryDatabase& db, QString itemId, QString sectionId, QString serverId);
// An empty list deletes nothing.
QCoro::Task<int> deleteSongsByIds(LibraryDatabase& db, QStringList songRowIds);
QCoro::Task<int> deletePlaylistRelationsBySongIds(LibraryDatabase& db, QStringList songRowIds);
// Album and playlist rows are found by their item id within their library, so
// that another server's item with the same id is never touched.
QCoro::Task<int> deletePlaylistRow(LibraryDatabase& db, QString playlistItemId, QString sectionId, QString serverId);
QCoro::Task<int> deleteAlbumRow(LibraryDatabase& db, QString albumItemId, QString sectionId, QString serverId);

QCoro::Task<int> deleteLibrarySongs(LibraryDatabase& db, QString sectionId, QString serverId);
QCoro::Task<int> deleteLibraryFolders(LibraryDatabase& db, QString sectionId, QString serverId);
QCoro::Task<int> deleteLibraryPlaylists(LibraryDatabase& db, QString sectionId, QString serverId);
QCoro::Task<int> deleteLibraryAlbums(LibraryDatabase& db, QString sectionId, QString serverId);
QCoro::Task<int> deleteLibraryArtists(LibraryDatabase& db, QString sectionId, QString serverId);
// Entries of the library's playlists that still have a row: delete them before the playlists.
QCoro::Task<int> deleteLibraryPlaylistEntries(LibraryDatabase& db, QString sectionId, QString serverId);
// Tasks of the library's songs that still have a row: delete them before the songs.
QCoro::Task<int> deleteLibraryDownloadTasks(LibraryDatabase& db, QString sectionId, QString serverId);

// Rows of the library not written by the synchronisation `syncId`, and rows without a sync id.
QCoro::Task<int> deleteStaleAlbums(LibraryDatabase& db, QString syncId, QString sectionId, QString serverId);
QCoro::Task<int> deleteStaleArtists(LibraryDatabase& db, QString syncId, QString sectionId, QString serverId);

// Clears the favourite mark of every song of the library. Not awaited: it is
// queued at once and its failure is only logged. Does nothing without a database.
void clearLibraryFavourites(LibraryDatabase* db, const QString& sectionId, const QString& serverId);

// "?" repeated `count` times, joined by ",".
QString sqlPlaceholders(int count);
