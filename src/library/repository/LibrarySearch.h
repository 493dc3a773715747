#pragma once

#include "library/LibraryRows.h"
#include "model/ServerSearchResult.h"
#include "servers/PagedList.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

class MusicServerClient;

// The answer of a library search.
struct SearchResult
{
    QList<LibrarySong> songs;
    QList<LibraryAlbum> albums;
    QList<LibraryArtist> artists;
    // The row ids of the matching songs that follow `songs`, in the same
    // order. A big answer of the library brings its first songs whole and
    // the rest by id only: building every record of tens of thousands of
    // matches took most of a search's time, and a list shows a page of them.
    QStringList moreSongIds;
};

// How many of the library's matching songs a search reads whole.
constexpr int searchSongsReadWhole = 100;

// The server's search answer in row forms.
SearchResult searchResultFromMap(const ServerSearchResult& found);
// Each list by ascending score: the length difference between the name and the
// keyword when the name contains the keyword (case-sensitive), else 99999, so
// exact-length matches lead and non-matching names trail. Equal scores keep
// their order.
void sortSearchResultsByRelevance(SearchResult& result, const QString& keyword);
