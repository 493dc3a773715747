#pragma once

#include "library/LibraryRows.h"
#include "model/ServerSearchResult.h"
#include "servers/PagedList.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

class MusicServerClient;

// The answer of a library search.
struct SearchResult
{
    QList<LibrarySong> songs;
    QList<LibraryAlbum> albums;
    QList<LibraryArtist> artists;
};

// The server's search answer in row forms.
SearchResult searchResultFromMap(const ServerSearchResult& found);
// Each list by ascending score: the length difference between the name and the
// keyword when the name contains the keyword (case-sensitive), else 99999, so
// exact-length matches lead and non-matching names trail. Equal scores keep
// their order.
void sortSearchResultsByRelevance(SearchResult& result, const QString& keyword);

// The songs, albums and artists matching the keyword, by relevance. A
// direct-mode server is searched and its answer stored; every other search, and
// one whose server call failed ("search error: "), runs on the database: songs
// and albums of every stored library, artists too except on Audio Station,
// whose artist search stays within the client's library. The keyword is a
// bound LIKE value: "%" and "_" in it keep their pattern meaning.
QCoro::Task<SearchResult> searchLibrary(MusicServerClient& client, QString keyword);

// Title, artist or album contains the keyword (ASCII case ignored); newest first.
QCoro::Task<QList<LibrarySong>> searchSongRows(QString keyword);
// Title or artist contains the keyword, with the count under the same
// condition; page 1 of size 20 in its description, every match in its items.
QCoro::Task<PagedList<LibraryAlbum>> searchAlbumRows(QString keyword);
QCoro::Task<QList<LibraryArtist>> searchArtistRows(QString keyword);
