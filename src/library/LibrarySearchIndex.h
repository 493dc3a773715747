#pragma once

#include "library/LibraryFilters.h"
#include "library/db/SqlTypes.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class DatabaseBatch;
class LibraryDatabase;
class SqliteDatabase;

// The keyword index of the songs: a trigram full-text index over their title,
// album, artist and album artist, keyed by the song's rowid. Keeping it row by
// row would slow every song write several times over, so it is rebuilt whole
// after the songs changed, and a one-row state table says whether it still
// matches them. Like the list indexes it is outside the versioned schema.

// The index's state: only a current index answers searches.
enum class SongSearchIndexState { stale = 0, current = 1, building = 2 };

// Creates the index and its state when missing, on every open. An index that
// had to be created is stale until its first rebuild. Failures are logged: the
// searches then scan the songs.
void ensureSongSearchIndex(SqliteDatabase& db);

// Queued by every write of song rows, in the write's own transaction: from its
// commit until the next rebuild, searches scan the songs.
void markSongSearchIndexStale(DatabaseBatch& batch);

SongSearchIndexState songSearchIndexState(SqliteDatabase& db);

// Rebuilds the index, and the artist counts with it (see SongArtistCounts.h),
// when it is not current; otherwise counts the libraries whose artist counts a
// deletion dropped. The rebuild runs in short steps so that the searches made
// meanwhile (answered by the scan) wait little; a song write between two steps
// starts the rebuild over. A failure is logged and leaves the index stale for
// the next call.
QCoro::Task<void> refreshSongSearchIndex(LibraryDatabase& db);

// A condition on the song table under `alias` that holds for exactly the rows
// `like` (the LIKE condition over the same table under the alias it is given)
// holds for. Every row it holds for contains each of `literals` in one of the
// indexed columns, ASCII case aside. Literals of three characters or more
// narrow the rows through the index while it is current; without any, or while
// the index is stale, the condition is the LIKE scan alone.
SqlCondition songKeywordCondition(
    const QStringList& literals, const std::function<SqlCondition(const QString& alias)>& like, const QString& alias);

// The full-text query for the rows that hold every trigram of each of
// `literals`, quotes and all: all rows that contain the literals and a few
// more. Empty when none of them is long enough for the trigram index, or holds
// a character it cannot be asked for.
QString songSearchMatchText(const QStringList& literals);

// The same for the artist filter: `like` matches the id in the artist or album
// artist id list. While the index is current the songs come from the artist
// links, otherwise from the scan.
SqlCondition songArtistCondition(
    const QString& artistId, const std::function<SqlCondition(const QString& alias)>& like, const QString& alias);

// How many songs the artist links hold for the id, counted up to one past
// `most`: the artist filter's matches and a few more. None while the index is
// not current.
std::optional<qint64> songArtistLinkCount(SqliteDatabase& db, const QString& artistId, qint64 most);

// Whether the joined texts of the songs answer for `keyword` (lower case as the
// keyword filter has it) exactly: not empty, without a control character that
// the join or a text's end would stand for.
bool songWordsHold(const QString& keyword);

// The keyword filter's condition: the same rows as `like`. While the index is
// current, the trigram index's candidates (or, with KeywordTest::probe, each
// song asked about) are tested on the songs' joined texts, which reads no
// song row; otherwise, for a keyword they do not hold, or for one too short
// for the trigram index that is not probed, as songKeywordCondition finds them.
SqlCondition songWordsCondition(const QString& keyword, const std::function<SqlCondition(const QString& alias)>& like,
    const QString& alias, KeywordTest test = KeywordTest::candidates);

// The trigram index's candidates for the keyword, counted up to one past
// `most`: its matches and a few more. None while the index is not current, or
// for a keyword too short for it.
std::optional<qint64> songKeywordCandidateCount(SqliteDatabase& db, const QString& keyword, qint64 most);

// The ranks of one library's songs among the joined texts kept in title order
// (song_title_words: rank, song, words; rank order is the songs' title order,
// ties by row id). None while the index is not current, for a library it did
// not rank, or once songs were deleted since the rebuild.
struct SongTitleRanks
{
    qint64 first = 0;
    qint64 last = -1;
};
std::optional<SongTitleRanks> songTitleRanks(SqliteDatabase& db, const QString& serverId, const QString& sectionId);
