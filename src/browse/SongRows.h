#pragma once

#include "library/LibraryRows.h"

#include <QString>
#include <QtGlobal>

// How a list draws its song rows, fixed by the kind of its source.
struct SongRowOptions
{
    // An album shows each song's track number instead of its place.
    bool albumMode = false;
    // The downloaded and cached songs: no bit rate, the file's own extension.
    bool localMusic = false;
    // The favourites list does not mark its own songs as favourites.
    bool showStarMark = true;
    // A playlist that is not a smart one lets its songs be removed.
    bool removable = false;
};
SongRowOptions songRowOptions(const QString& sourceType, bool smartPlaylist);

// 1 to 999 as they are, then 1.0k, 1.2k and so on (the tenths are cut, not
// rounded, so 999,999 never reads as 1000.0k), from a million on 1.0M.
QString formatCompactCount(qint64 count);

// The artists joined with "/", " - " and the album; either alone when the
// other is empty.
QString songRowSubtitle(const LibrarySong& song);
// Neither a size nor a duration: the row can only say it does not know.
bool songHasUnknownDuration(const LibrarySong& song);
// The texts of the label box joined by blanks: the extension, the bit rate
// with "K" (not in local-music lists), the cached file's size; "Unknown
// Duration" in place of all of them for a song without size and duration.
QString songRowLabels(const LibrarySong& song, bool localMusic);
bool songRowCachedMark(const LibrarySong& song);

// What colours a row's title and number take; the view picks the colours.
enum class RowTone { accent, normal, fresh, dimmed };
QString rowToneName(RowTone tone);
RowTone songTitleTone(bool current, bool available);
RowTone songNumberTone(const LibrarySong& song, bool current);
