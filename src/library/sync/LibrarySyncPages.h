#pragma once

#include "library/LibraryRows.h"
#include "model/Album.h"
#include "model/Artist.h"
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
template<class T> bool hasMorePages(const PagedList<T>& page, bool shortPageEnds = true)
{
    if (page.pageSize == 0 || page.items.isEmpty())
        return false;
    if (page.total)
        return qint64(page.page) * page.pageSize < *page.total
            && (!shortPageEnds || page.items.size() >= page.pageSize);
    return true;
}

// One round of page requests: one page, or two asked for together. The items
// of the first page come before those of the second; more follow when every
// page promises more.
template<class T> struct SyncPages
{
    QList<T> items;
    bool hasMore = false;
    // Each page's items, in order; a second page that repeats the first (a
    // server that ignores the page number) is left out and ends the paging.
    QList<QList<T>> pages;
    // The second page repeated the first: the paging ends without having seen
    // the whole list.
    bool repeated = false;
    // The items each page was asked for; 0 for an answer that pages nothing,
    // which is never short.
    int asked = syncPageSize;
    // The request failed and its failure was logged: the paging ends without
    // having seen the whole list.
    bool failed = false;
};

// The id that tells one listed item from another.
inline const QString& syncItemId(const Song& song)
{
    return song.id;
}
inline const QString& syncItemId(const Album& album)
{
    return album.id;
}
inline const QString& syncItemId(const Artist& artist)
{
    return artist.itemId;
}

// The ids of a page, to tell a page that repeats another.
template<class T> QStringList itemIdsOf(const QList<T>& items)
{
    QStringList ids;
    ids.reserve(items.size());
    for (const T& item : items)
        ids.append(syncItemId(item));
    return ids;
}

// Pages `firstPage` and `firstPage` + 1 of 500 songs in `order`, both in flight
// at once. A failing request fails the pair after both have ended.
QCoro::Task<SyncPages<Song>> fetchSongPagePair(MusicServerClient& client, int firstPage, SortOption order);
// The same for albums, newest first.
QCoro::Task<SyncPages<Album>> fetchAlbumPagePair(MusicServerClient& client, int firstPage);
// Page `page` of 500 artists, alone.
QCoro::Task<SyncPages<Artist>> fetchArtistPage(MusicServerClient& client, int page);
