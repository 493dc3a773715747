#pragma once

#include "core/Enums.h"
#include "library/LibraryRows.h"
#include "servers/PagedList.h"

#include <QString>

// The twenty list orders as database ORDER BY texts, as the server's own sort,
// and as comparators for lists held in memory. The texts are fixed: no outside
// value ever reaches them.

QString songOrderBy(SortType sort);
// Orders without a meaning for albums fall back to the newest first.
QString albumOrderBy(SortType sort);
SortOption serverSortOf(SortType sort);

// Negative, zero or positive. Titles, artists and albums compare by UTF-16 code
// units; a song without a creation time counts as older than every other.
int compareSongsBySort(SortType sort, const LibrarySong& a, const LibrarySong& b);
// By index letter, the same way.
int compareArtistsByIndex(const LibraryArtist& a, const LibraryArtist& b);
