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
