#pragma once

#include "library/LibraryRows.h"

#include <QSet>
#include <QString>
#include <QtGlobal>

#include <optional>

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

// What a list row keeps of its song: what the row shows and what its rules
// read. A list holds many thousands of them, so the full record stays in the
// library and is read by row id when a play or an action needs it.
struct ListedSong
{
    QString rowId;
    QString id;
    QString title;
    // The artists joined with "/".
    QString artists;
    QString album;
    QString suffix;
    QString localFileExtension;
    // The suffix the audio cache names the song's file by.
    QString audioSuffix;
    std::optional<QString> cachedFilePath;
    std::optional<qint64> fileSize;
    qint64 size = 0;
    int duration = 0;
    int bitRate = 0;
    int playCount = 0;
    int track = 1;
    int discNumber = 0;
    bool starred = false;
    // The song came with its local data (an empty record counts).
    bool localInfo = false;
};

// The texts many rows repeat (artists, albums, suffixes) held once and shared.
class SharedTexts
{
public:
    QString share(const QString& text);

private:
    QSet<QString> m_texts;
};

// The row's part of a song; with texts, the repeated ones are shared.
ListedSong listedSong(const LibrarySong& song, SharedTexts* texts = nullptr);

// 1 to 999 as they are, then thousands rounded to one decimal with "k"
// (1.0k, 2.0k for 1,999, 1000.0k for 999,999), from a million on millions
// with "m" (1.0m).
QString formatCompactCount(qint64 count);

// The artists joined with "/", " - " and the album; either alone when the
// other is empty.
QString songRowSubtitle(const ListedSong& song);
// Neither a size nor a duration: the row can only say it does not know.
bool songHasUnknownDuration(const ListedSong& song);
// The texts of the label box joined by blanks: the extension, the bit rate
// with "K" (not in local-music lists), the cached file's size; "Unknown
// Duration" in place of all of them for a song without size and duration.
QString songRowLabels(const ListedSong& song, bool localMusic);
bool songRowCachedMark(const ListedSong& song);

// What colours a row's title and number take; the view picks the colours.
enum class RowTone { accent, normal, fresh, dimmed };
QString rowToneName(RowTone tone);
RowTone songTitleTone(bool current, bool available);
RowTone songNumberTone(const ListedSong& song, bool current);
