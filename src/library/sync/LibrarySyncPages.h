#pragma once

#include "library/LibraryRows.h"
#include "model/Album.h"
#include "model/Song.h"
#include "servers/PagedList.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

class MusicServerClient;

// Every list request of the synchronisation asks for this many items.
inline constexpr int syncPageSize = 500;

// Does a page answer promise another page? Not when its page size is 0; with a
// total, while page x page size lies below it and the page is full; without a
// total, while it holds anything. A server that may answer fewer items than
// asked (not `shortPageEnds`) ends only at its total or an empty page.
template<class T>
bool hasMorePages(const PagedList<T>& page, bool shortPageEnds = true)
{
    if (page.pageSize == 0 || page.items.isEmpty())
        return false;
    if (page.total)
        return qint64(page.page) * page.pageSize < *page.total
            && (!shortPageEnds || page.items.size() >= page.pageSize);
    return true;
}

// Two pages asked for together: the items of the first page before those of
// the second, and whether both promise more.
template<class T>
struct SyncPagePair
{
    QList<T> items;
    bool hasMore = false;
    // Each page's items, in order; a second page that repeats the first (a
    // server that ignores the page number) is left out and ends the paging.
    QList<QList<T>> pages;
    // The second page repeated the first: the paging ends without having seen
    // the whole list.
    bool repeated = false;
};

// The ids of a page, to tell a page that repeats another.
template<class T>
QStringList itemIdsOf(const QList<T>& items)
{
    QStringList ids;
    ids.reserve(items.size());
    for (const T& item : items)
        ids.append(item.id);
    return ids;
}

// Pages `firstPage` and `firstPage` + 1 of 500 songs in `order`, both in flight
// at once. A failing request fails the pair after both have ended.
QCoro::Task<SyncPagePair<Song>> fetchSongPagePair(MusicServerClient& client, int firstPage, SortOption order);
// The same for albums, newest first.
QCoro::Task<SyncPagePair<Album>> fetchAlbumPagePair(MusicServerClient& client, int firstPage);

// The number of song rows of one library.
QCoro::Task<int> countLibrarySongs(QString sectionId, QString serverId);
// Those of the row ids that have a song row.
QCoro::Task<QSet<QString>> findStoredSongRowIds(QStringList rowIds);

// Song rows of the library that the synchronisation `syncId` did not write.
QCoro::Task<int> deleteStaleSongs(QString syncId, QString sectionId, QString serverId);
// Folder rows of the library that no song row lies in and no folder row hangs
// under, level by level, so that a folder left empty by deleted songs goes too.
QCoro::Task<int> deleteUnusedFolders(QString sectionId, QString serverId);
// A synchronisation of the library began and has not finished: it was
// stopped, failed, or its paging ended before the server's end. Kept in the
// database, so that the next synchronisation after a restart still knows.
QCoro::Task<bool> isSyncUnfinished(QString sectionId, QString serverId);
QCoro::Task<void> setSyncUnfinished(QString sectionId, QString serverId, bool unfinished);

// Playlist rows of the library whose item id is not in `keptItemIds`, with
// their entries.
QCoro::Task<int> deletePlaylistsNotIn(QStringList keptItemIds, QString sectionId, QString serverId);

// The server's playlist as a stored row, written; a playlist the server no
// longer has loses its row. None then, and after a failure (logged as
// "playlistDetailExt error: ").
QCoro::Task<std::optional<LibraryPlaylist>> fetchPlaylistRow(MusicServerClient& client, QString playlistId);
// Insert-or-replace into song_list; the SQLite row id, 0 without a database.
QCoro::Task<qint64> saveLibraryPlaylist(LibraryPlaylist playlist);
