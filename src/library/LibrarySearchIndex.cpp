#include "library/LibrarySearchIndex.h"

#include "core/Log.h"
#include "library/SongArtistCounts.h"
#include "library/db/DatabaseBatch.h"
#include "library/db/LibraryDatabase.h"
#include "library/db/SqliteDatabase.h"
#include "library/db/SqliteStatement.h"
#include "library/db/SqliteTransaction.h"

#include <QElapsedTimer>

#include <algorithm>

#include <optional>

using namespace Qt::StringLiterals;

namespace {

// Contentless: the songs hold the text, the index only finds their rowids.
// Without positions or column sizes, which only phrases and ranking would read:
// a query asks for every trigram of a text, and the LIKE check on the row
// drops the rows that hold them apart. Half the rebuild time, a fifth the size.
const QString createIndex = u"CREATE VIRTUAL TABLE IF NOT EXISTS song_search USING fts5(title, album, artist, "
                            "album_artist, content='', columnsize=0, detail=none, tokenize='trigram')"_s;

// The songs of each artist id (artist or album artist), keyed by the id in
// ASCII lower case: the artist filter's LIKE ignores ASCII case, so the links
// find every song it passes and it drops the rest.
const QString createArtistLinks = uR"(CREATE TABLE IF NOT EXISTS song_artist_link (
    artist_key TEXT NOT NULL,
    song INTEGER NOT NULL,
    PRIMARY KEY (artist_key, song)) WITHOUT ROWID)"_s;

// The four searched texts of each song in one, ASCII lower case, apart by a
// unit separator: a keyword without that character is held by one of the
// texts exactly when the joined text holds it, which a narrow row answers
// without reading the song's own wide row.
const QString createWords = uR"(CREATE TABLE IF NOT EXISTS song_search_words (
    song INTEGER PRIMARY KEY,
    words TEXT NOT NULL))"_s;

constexpr QChar wordsSeparator = QChar(0x1f);

// The same joined texts again, in title order: the songs of one library hold
// a range of ranks, so that a keyword's first page in title order is a short
// walk over narrow rows that stops once the page is full, where the order's
// index would be probed song by song past every song without the keyword.
const QString createTitleWords = uR"(CREATE TABLE IF NOT EXISTS song_title_words (
    rank INTEGER PRIMARY KEY,
    song INTEGER NOT NULL,
    words TEXT NOT NULL))"_s;

// Each library's ranks, and the number of songs the song table held when they
// were made, which builds that predate the deletion trigger below check on
// every read.
const QString createTitleScopes = uR"(CREATE TABLE IF NOT EXISTS song_title_scope (
    server_id TEXT NOT NULL,
    section_id TEXT NOT NULL,
    first_rank INTEGER NOT NULL,
    last_rank INTEGER NOT NULL,
    library_songs INTEGER NOT NULL,
    PRIMARY KEY (server_id, section_id)) WITHOUT ROWID)"_s;

// Any change away from current, by this program or by one that does not know
// the ranks, drops them: only a rebuild that made them again answers from them.
const QString createTitleScopesDrop = uR"(CREATE TRIGGER IF NOT EXISTS song_title_scope_drop
    AFTER UPDATE OF state ON song_search_state WHEN new.state != 1
    BEGIN DELETE FROM song_title_scope; END)"_s;

// Deletions leave the index current, but a walk of the ranks would find the
// deleted songs: the first deletion drops every library's ranks until the
// next rebuild. A read then needs no count of the songs to trust them, and a
// bulk deletion costs one look at an empty table per further row.
const QString createTitleScopesDeletion = uR"(CREATE TRIGGER IF NOT EXISTS song_title_scope_deletion
    AFTER DELETE ON song WHEN EXISTS (SELECT 1 FROM song_title_scope)
    BEGIN DELETE FROM song_title_scope; END)"_s;

const QString createState = uR"(CREATE TABLE IF NOT EXISTS song_search_state (
    id INTEGER PRIMARY KEY CHECK (id = 0),
    state INTEGER NOT NULL))"_s;

// The trigram tokenizer finds nothing for shorter texts.
constexpr qsizetype shortestIndexedText = 3;

// Songs indexed in one step of a rebuild: a few tens of milliseconds.
constexpr int songsPerStep = 5000;

// Song writes that keep coming during a rebuild restart it this often before
// it is left to the next call.
constexpr int rebuildAttempts = 3;

const QString isCurrent = u"coalesce((SELECT state FROM song_search_state), 0) = 1"_s;

void setState(SqliteDatabase& db, SongSearchIndexState state)
{
    db.execute(u"UPDATE song_search_state SET state = ?"_s, { int(state) });
}

// Empties the index and marks it as being built; false when it is current.
bool beginRebuild(SqliteDatabase& db)
{
    if (songSearchIndexState(db) == SongSearchIndexState::current)
        return false;
    SqliteTransaction transaction(db);
    db.execute(u"INSERT INTO song_search (song_search) VALUES ('delete-all')"_s);
    db.execute(u"DELETE FROM song_artist_link"_s);
    db.execute(u"DELETE FROM song_search_words"_s);
    db.execute(u"DELETE FROM song_title_words"_s);
    db.execute(u"DELETE FROM song_title_scope"_s);
    setState(db, SongSearchIndexState::building);
    transaction.commit();
    return true;
}

QString asciiLower(const QString& text)
{
    QString lowered = text;
    for (QChar& c : lowered) {
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + (u'a' - u'A'));
    }
    return lowered;
}

// The links of the songs in (afterRowId, lastRowId]: every id between the
// slashes of their artist and album artist id lists.
void linkArtists(SqliteDatabase& db, qint64 afterRowId, qint64 lastRowId)
{
    const SqlRows rows
        = db.query(u"SELECT rowid AS song, artist_id, album_artist_id FROM song WHERE rowid > ? AND rowid <= ?"_s,
            { afterRowId, lastRowId });
    const std::shared_ptr<SqliteStatement> insert
        = db.preparedShared(u"INSERT OR IGNORE INTO song_artist_link (artist_key, song) VALUES (?, ?)"_s);
    for (const SqlRow& row : rows) {
        const qint64 song = row.integer(u"song");
        for (const QStringView column : { u"artist_id", u"album_artist_id" }) {
            if (row.isNull(column))
                continue;
            const QString list = row.text(column);
            for (const QStringView id : QStringView(list).split(u'/')) {
                if (id.isEmpty())
                    continue;
                insert->bindAll({ asciiLower(id.toString()), song });
                insert->step();
                insert->reset();
            }
        }
    }
}

struct StepResult
{
    bool interrupted = false;
    bool finished = false;
    qint64 lastRowId = 0;
};

// Indexes the next songs after `afterRowId`, in rowid order. A song written
// since the rebuild began has set the state back to stale: the rows indexed so
// far may no longer match, so the step does nothing.
StepResult indexNextSongs(SqliteDatabase& db, qint64 afterRowId)
{
    StepResult result;
    if (songSearchIndexState(db) != SongSearchIndexState::building) {
        result.interrupted = true;
        return result;
    }
    const SqlRows last = db.query(u"SELECT max(rowid) AS last FROM "
                                  "(SELECT rowid FROM song WHERE rowid > ? ORDER BY rowid LIMIT ?)"_s,
        { afterRowId, songsPerStep });
    if (last.isEmpty() || last.first().isNull(u"last")) {
        result.finished = true;
        return result;
    }
    result.lastRowId = last.first().integer(u"last");
    SqliteTransaction transaction(db);
    db.execute(u"INSERT INTO song_search (rowid, title, album, artist, album_artist) "
               "SELECT rowid, title, album, artist, album_artist FROM song WHERE rowid > ? AND rowid <= ?"_s,
        { afterRowId, result.lastRowId });
    linkArtists(db, afterRowId, result.lastRowId);
    countSongArtistLists(db, afterRowId, result.lastRowId);
    // SQLite's lower() folds ASCII only, as LIKE does.
    db.execute(u"INSERT INTO song_search_words (song, words) SELECT rowid, lower(coalesce(title, '') || char(31) || "
               "coalesce(album, '') || char(31) || coalesce(artist, '') || char(31) || coalesce(album_artist, '')) "
               "FROM song WHERE rowid > ? AND rowid <= ?"_s,
        { afterRowId, result.lastRowId });
    transaction.commit();
    return result;
}

// The joined texts of every library in title order, once every song has its
// own; false when a song written meanwhile interrupted the rebuild.
bool rankTitles(SqliteDatabase& db)
{
    if (songSearchIndexState(db) != SongSearchIndexState::building)
        return false;
    SqliteTransaction transaction(db);
    const SqlRows scopes = db.query(u"SELECT DISTINCT server_id, section_id FROM song"_s);
    const qint64 songs = db.queryIntegers(u"SELECT count(*) FROM song"_s).value(0, 0);
    for (const SqlRow& scope : scopes) {
        const SqlArgs args { scope.value(u"server_id"), scope.value(u"section_id") };
        const qint64 first = db.queryIntegers(u"SELECT coalesce(max(rank), 0) + 1 FROM song_title_words"_s).value(0);
        // The title order of the song lists, ties by row id (see SongPages).
        db.execute(u"INSERT INTO song_title_words (song, words) SELECT words.song, words.words FROM song a "
                   "JOIN song_search_words words ON words.song = a.rowid WHERE a.server_id = ? AND a.section_id = ? "
                   "ORDER BY a.title_alpha ASC, a.rowid ASC"_s,
            args);
        const qint64 last = db.queryIntegers(u"SELECT coalesce(max(rank), 0) FROM song_title_words"_s).value(0);
        db.execute(u"INSERT INTO song_title_scope (server_id, section_id, first_rank, last_rank, library_songs) "
                   "VALUES (?, ?, ?, ?, ?)"_s,
            args + SqlArgs { first, last, songs });
    }
    transaction.commit();
    return true;
}

bool finishRebuild(SqliteDatabase& db)
{
    if (songSearchIndexState(db) != SongSearchIndexState::building)
        return false;
    setState(db, SongSearchIndexState::current);
    return true;
}

// One term of the query language: quoted, with its quotes doubled.
QString quotedTerm(const QString& text)
{
    QString term = text;
    term.replace(u'"', u"\"\""_s);
    return u'"' + term + u'"';
}

} // namespace

void ensureSongSearchIndex(SqliteDatabase& db)
{
    try {
        SqliteTransaction transaction(db);
        const bool existed
            = !db.query(u"SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'song_search'"_s).isEmpty();
        const bool linked
            = !db.query(u"SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'song_artist_link'"_s).isEmpty();
        const bool worded
            = !db.query(u"SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'song_search_words'"_s).isEmpty();
        db.execute(createState);
        db.execute(createIndex);
        db.execute(createArtistLinks);
        db.execute(createWords);
        db.execute(createTitleWords);
        db.execute(createTitleScopes);
        db.execute(createTitleScopesDrop);
        // Ranks kept before the deletion trigger was there may predate a
        // deletion; the song count they were made at tells.
        if (db.query(u"SELECT 1 FROM sqlite_master WHERE type = 'trigger' AND name = 'song_title_scope_deletion'"_s)
                .isEmpty())
            db.execute(u"DELETE FROM song_title_scope WHERE library_songs != (SELECT count(*) FROM song)"_s);
        db.execute(createTitleScopesDeletion);
        db.execute(u"INSERT OR IGNORE INTO song_search_state (id, state) VALUES (0, ?)"_s,
            { int(SongSearchIndexState::stale) });
        if (!existed || !linked || !worded)
            setState(db, SongSearchIndexState::stale);
        transaction.commit();
    } catch (const DatabaseError& error) {
        logWarning(u"keyword index not created: "_s + error.message());
    }
}

void markSongSearchIndexStale(DatabaseBatch& batch)
{
    batch.execute(u"UPDATE song_search_state SET state = ?"_s, { int(SongSearchIndexState::stale) });
}

SongSearchIndexState songSearchIndexState(SqliteDatabase& db)
{
    const SqlRows rows = db.query(u"SELECT state FROM song_search_state"_s);
    if (rows.isEmpty())
        return SongSearchIndexState::stale;
    switch (rows.first().integer(u"state")) {
    case int(SongSearchIndexState::current):
        return SongSearchIndexState::current;
    case int(SongSearchIndexState::building):
        return SongSearchIndexState::building;
    default:
        return SongSearchIndexState::stale;
    }
}

QCoro::Task<void> refreshSongSearchIndex(LibraryDatabase& db)
{
    try {
        QElapsedTimer timer;
        timer.start();
        for (int attempt = 0; attempt < rebuildAttempts; ++attempt) {
            auto begin = [](SqliteDatabase& connection) { return beginRebuild(connection); };
            QCoro::Task<bool> beginning = db.run(std::move(begin));
            const bool needed = co_await std::move(beginning);
            if (!needed) {
                // Deletions leave the index current but drop the artist counts
                // of their library.
                auto recount = [](SqliteDatabase& connection) { countMissingSongArtistLists(connection); };
                QCoro::Task<void> recounting = db.run(std::move(recount));
                co_await std::move(recounting);
                co_return;
            }
            StepResult step;
            while (!step.interrupted && !step.finished) {
                auto next = [after = step.lastRowId](
                                SqliteDatabase& connection) { return indexNextSongs(connection, after); };
                QCoro::Task<StepResult> indexing = db.run(std::move(next));
                step = co_await std::move(indexing);
            }
            if (step.finished) {
                auto rank = [](SqliteDatabase& connection) { return rankTitles(connection); };
                QCoro::Task<bool> ranking = db.run(std::move(rank));
                step.finished = co_await std::move(ranking);
            }
            if (step.finished) {
                auto finish = [](SqliteDatabase& connection) { return finishRebuild(connection); };
                QCoro::Task<bool> finishing = db.run(std::move(finish));
                const bool current = co_await std::move(finishing);
                if (current) {
                    logInfo(u"keyword index rebuilt in %1 ms"_s.arg(timer.elapsed()));
                    co_return;
                }
            }
        }
        logWarning(u"keyword index left stale: the songs kept changing while it was rebuilt"_s);
    } catch (const DatabaseError& error) {
        logWarning(u"keyword index not rebuilt: "_s + error.message());
    }
}

QString songSearchMatchText(const QStringList& literals)
{
    QStringList terms;
    for (const QString& literal : literals) {
        // A NUL would end the text the query parser reads; leaving such a
        // literal out only narrows less, and the LIKE check still applies it.
        if (literal.contains(QChar(0)))
            continue;
        // Characters as the tokenizer counts them: a surrogate pair is one.
        const QList<uint> characters = literal.toUcs4();
        for (qsizetype i = 0; i + shortestIndexedText <= characters.size(); ++i) {
            const QString term = quotedTerm(
                QString::fromUcs4(reinterpret_cast<const char32_t*>(characters.constData() + i), shortestIndexedText));
            if (!terms.contains(term))
                terms.append(term);
        }
    }
    return terms.join(u" AND "_s);
}

SqlCondition songKeywordCondition(
    const QStringList& literals, const std::function<SqlCondition(const QString& alias)>& like, const QString& alias)
{
    const SqlCondition outer = like(alias);
    const QString match = songSearchMatchText(literals);
    if (match.isEmpty())
        return outer;
    // While the index is current the second branch is an empty rowid range;
    // otherwise the first finds nothing and the second is the plain scan. The
    // state is read inside the query, so that a page never mixes the two.
    const SqlCondition scanned = like(u"scanned"_s);
    SqlCondition result;
    result.where = u"("_s + alias + u".rowid IN (SELECT rowid FROM song_search WHERE song_search MATCH ? AND "_s
        + isCurrent + u" UNION ALL SELECT scanned.rowid FROM song scanned WHERE scanned.rowid BETWEEN iif("_s
        + isCurrent + u", 1, -9223372036854775808) AND iif("_s + isCurrent + u", 0, 9223372036854775807) AND "_s
        + scanned.where + u") AND "_s + outer.where + u')';
    result.args.append(match);
    result.args.append(scanned.args);
    result.args.append(outer.args);
    return result;
}

SqlCondition songArtistCondition(
    const QString& artistId, const std::function<SqlCondition(const QString& alias)>& like, const QString& alias)
{
    const SqlCondition outer = like(alias);
    // An id with a slash spans two links; the LIKE scan alone finds it.
    if (artistId.contains(u'/'))
        return outer;
    // As with the keywords: the links while they are current, the scan otherwise.
    const SqlCondition scanned = like(u"scanned"_s);
    SqlCondition result;
    result.where = u"("_s + alias + u".rowid IN (SELECT song FROM song_artist_link WHERE artist_key = ? AND "_s
        + isCurrent + u" UNION ALL SELECT scanned.rowid FROM song scanned WHERE scanned.rowid BETWEEN iif("_s
        + isCurrent + u", 1, -9223372036854775808) AND iif("_s + isCurrent + u", 0, 9223372036854775807) AND "_s
        + scanned.where + u") AND "_s + outer.where + u')';
    result.args.append(asciiLower(artistId));
    result.args.append(scanned.args);
    result.args.append(outer.args);
    return result;
}

std::optional<qint64> songArtistLinkCount(SqliteDatabase& db, const QString& artistId, qint64 most)
{
    if (artistId.contains(u'/'))
        return std::nullopt;
    const SqlRows rows = db.query(u"SELECT CASE WHEN "_s + isCurrent
            + u" THEN (SELECT count(*) FROM (SELECT 1 FROM song_artist_link WHERE artist_key = ? LIMIT ?)) END "
              "AS links"_s,
        { asciiLower(artistId), most + 1 });
    if (rows.isEmpty() || rows.first().isNull(u"links"))
        return std::nullopt;
    return rows.first().integer(u"links");
}

bool songWordsHold(const QString& keyword)
{
    if (keyword.isEmpty() || keyword.contains(wordsSeparator) || keyword.contains(QChar(0)))
        return false;
    return std::none_of(keyword.cbegin(), keyword.cend(), [](QChar c) { return c >= u'A' && c <= u'Z'; });
}

SqlCondition songWordsCondition(const QString& keyword, const std::function<SqlCondition(const QString& alias)>& like,
    const QString& alias, KeywordTest test)
{
    const QString match = songSearchMatchText({ keyword });
    // A keyword too short for the trigram index is checked on the rows that
    // a pass reads anyway, unless a walk asks for the probe.
    if (!songWordsHold(keyword) || (match.isEmpty() && test == KeywordTest::candidates))
        return songKeywordCondition({ keyword }, like, alias);
    // One row of the joined texts, found by the song's rowid, while the index
    // is current; the LIKE check on the song's own row otherwise.
    const SqlCondition outer = like(alias);
    const QString probe
        = u"coalesce((SELECT instr(words.words, ?) > 0 FROM song_search_words words WHERE words.song = "_s + alias
        + u".rowid), 0)"_s;
    SqlCondition result;
    if (test == KeywordTest::probe) {
        result.where = u"(CASE WHEN "_s + isCurrent + u" THEN "_s + probe + u" ELSE "_s + outer.where + u" END)"_s;
        result.args.append(keyword);
        result.args.append(outer.args);
        return result;
    }
    // The trigram index's candidates, or the scan's matches while it is not
    // current (see songKeywordCondition), each tested on its joined texts.
    const SqlCondition scanned = like(u"scanned"_s);
    result.where = u"("_s + alias + u".rowid IN (SELECT rowid FROM song_search WHERE song_search MATCH ? AND "_s
        + isCurrent + u" UNION ALL SELECT scanned.rowid FROM song scanned WHERE scanned.rowid BETWEEN iif("_s
        + isCurrent + u", 1, -9223372036854775808) AND iif("_s + isCurrent + u", 0, 9223372036854775807) AND "_s
        + scanned.where + u") AND CASE WHEN "_s + isCurrent + u" THEN "_s + probe + u" ELSE 1 END)"_s;
    result.args.append(match);
    result.args.append(scanned.args);
    result.args.append(keyword);
    return result;
}

std::optional<qint64> songKeywordCandidateCount(SqliteDatabase& db, const QString& keyword, qint64 most)
{
    const QString match = songSearchMatchText({ keyword });
    if (match.isEmpty())
        return std::nullopt;
    const SqlRows rows = db.query(u"SELECT CASE WHEN "_s + isCurrent
            + u" THEN (SELECT count(*) FROM (SELECT 1 FROM song_search WHERE song_search MATCH ? LIMIT ?)) END AS found"_s,
        { match, most + 1 });
    if (rows.isEmpty() || rows.first().isNull(u"found"))
        return std::nullopt;
    return rows.first().integer(u"found");
}

std::optional<SongTitleRanks> songTitleRanks(SqliteDatabase& db, const QString& serverId, const QString& sectionId)
{
    const SqlRows rows = db.query(
        u"SELECT first_rank, last_rank FROM song_title_scope WHERE server_id = ? AND section_id = ? AND "_s + isCurrent,
        { serverId, sectionId });
    if (rows.isEmpty())
        return std::nullopt;
    return SongTitleRanks { rows.first().integer(u"first_rank"), rows.first().integer(u"last_rank") };
}
