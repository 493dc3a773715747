#pragma once

#include "library/LibraryRows.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// The copies of one piece among an artist's songs: titles equal once
// bracketed notes, white space and letter case are set aside.
struct DuplicateSongGroup
{
    QString title;
    QList<LibrarySong> songs;
};

// Groups of two or more songs, largest first; each group keeps input order.
QList<DuplicateSongGroup> groupDuplicateSongs(const QList<LibrarySong>& songs);

int rateReasonWeight(RateReason reason);
// The reason's line in the current language; `playlistCount` fills inPlaylist.
QString duplicateReasonText(RateReason reason, int playlistCount);

// One copy on the duplicate detail page.
struct DuplicateCopyInfo
{
    QString key; // the song's row id
    QString itemId;
    QString title;
    QString album;
    int playlistCount = 0;
    std::optional<QString> path;
    std::optional<QDateTime> createTime;
    QList<RateReason> reasons;
};

int duplicateCopyScore(const DuplicateCopyInfo& copy);

// The copies with the reasons that speak for each, best first. `songs` come
// newest first; `playlistCounts` holds, position for position, the number of
// playlists holding each song (by its row id).
QList<DuplicateCopyInfo> rateDuplicateCopies(const QList<LibrarySong>& songs, const QList<int>& playlistCounts);

// A shell line that removes exactly the one file: `rm -f -- '<path>'`, the
// path single-quoted with every "'" written as '\''. A path holding a control
// character, a line separator or a bidirectional mark is written in bash's
// $'...' form instead, each such character as \xNN escapes, so the line holds
// nothing a terminal acts on. None for a path that is empty, relative, the
// root, or holds a NUL: no line is offered that could remove more than one
// file or run anything else. The program never runs it.
std::optional<QString> deleteCommandText(const std::optional<QString>& path);

// Each text split into a shared start, the part that differs from the others
// (to be highlighted) and a shared end; together always the text once.
struct CommandTextSpans
{
    QString before;
    QString highlighted;
    QString after;
};
QList<CommandTextSpans> commandTextSpans(const QStringList& texts);

// The songs whose files lie at another folder depth than most of the artist's;
// nothing for nine songs or fewer.
QList<LibrarySong> findUnorganizedSongs(const QList<LibrarySong>& songs);
int folderDepth(const QString& path);

// Removes whole one-letter elements (links and their text) from a biography.
std::optional<QString> stripHtmlTags(const std::optional<QString>& text);
