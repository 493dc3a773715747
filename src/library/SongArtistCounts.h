#pragma once

#include <QString>
#include <QStringList>

#include <optional>

class SqliteDatabase;

// The songs of each library counted by their artist and album artist id
// lists: one row per library and pair of lists, kept by triggers on the song
// table, so that every write of song rows (by any build of the program, or by
// hand) keeps the counts exact in its own transaction. The artist filter's
// count is then the sum over the pairs it holds, which are far fewer than the
// songs. Like the list indexes it is outside the versioned schema.

// Creates the table and its triggers when any of them is missing, and counts
// the songs already there, in one transaction. A failure is logged and leaves
// none of them: the counts are then taken from the songs.
void ensureSongArtistCounts(SqliteDatabase& db);

// The songs of one library whose lists hold every one of the artist ids, as
// the artist filters of a list pass them; none when the kept counts are missing.
std::optional<qint64> songArtistCount(
    SqliteDatabase& db, const QString& serverId, const QString& sectionId, const QStringList& artistIds);
