#pragma once

#include "library/db/SqlTypes.h"

#include <QString>

#include <functional>
#include <optional>

class SqliteDatabase;

// The songs of each library counted by their artist and album artist id
// lists: one row per library and pair of lists. The artist filter's count is
// then the sum over the pairs it holds, which are far fewer than the songs.
// Counting on every song write would slow a sync's writes about twofold, so
// the counts are made with the keyword index (see LibrarySearchIndex.h) and
// trusted only while it is current: the index leaving that state drops them
// all, and a song's deletion, which leaves the index current, drops its
// library's. Like the list indexes it is outside the versioned schema.

// Creates the table and the triggers that drop the counts, on every open,
// after the keyword index. Counts kept by an earlier form of the table are
// dropped for the next rebuild. A failure is logged: the counts are then
// taken from the songs.
void ensureSongArtistCounts(SqliteDatabase& db);

// Adds the songs in (afterRowId, lastRowId] to the counts, in the transaction
// of a step of the keyword index's rebuild.
void countSongArtistLists(SqliteDatabase& db, qint64 afterRowId, qint64 lastRowId);

// While the keyword index is current, counts the libraries whose counts a
// deletion dropped (or that a file from a build without them never had), in
// one transaction.
void countMissingSongArtistLists(SqliteDatabase& db);

// The songs of one library whose lists pass `held`: a condition on the
// artist_id and album_artist_id columns of a table under the alias it is given,
// as the artist filters of a list test them; none while the counts of the
// library are not there or the keyword index is not current.
std::optional<qint64> songArtistCount(SqliteDatabase& db, const QString& serverId, const QString& sectionId,
    const std::function<SqlCondition(const QString& alias)>& held);
