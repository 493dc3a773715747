#include "library/SongArtistCounts.h"

#include "core/Log.h"
#include "library/db/SqliteDatabase.h"
#include "library/db/SqliteTransaction.h"

using namespace Qt::StringLiterals;

namespace {

// A song without album artists counts under an empty list, which no artist
// filter holds, as it holds no missing one.
const QString createCounts = uR"(CREATE TABLE IF NOT EXISTS song_artist_lists (
    server_id TEXT NOT NULL,
    section_id TEXT NOT NULL,
    artist_id TEXT NOT NULL,
    album_artist_id TEXT NOT NULL,
    songs INTEGER NOT NULL,
    PRIMARY KEY (server_id, section_id, artist_id, album_artist_id)) WITHOUT ROWID)"_s;

// Any change of the keyword index away from current, by this program or by
// one that does not know the counts, drops them: a song write marks it stale,
// and a rebuild by such a program would leave them behind the songs.
const QString createStateDrop = uR"(CREATE TRIGGER IF NOT EXISTS song_artist_lists_drop
    AFTER UPDATE OF state ON song_search_state WHEN new.state != 1
    BEGIN DELETE FROM song_artist_lists; END)"_s;

// Deletions leave the index current: the first one in a library drops that
// library's counts, and the further rows of a bulk deletion each cost one
// look for counts that are gone.
const QString createDeletionDrop = uR"(CREATE TRIGGER IF NOT EXISTS song_artist_lists_deletion
    AFTER DELETE ON song WHEN EXISTS (SELECT 1 FROM song_artist_lists
        WHERE server_id = old.server_id AND section_id = old.section_id)
    BEGIN DELETE FROM song_artist_lists WHERE server_id = old.server_id AND section_id = old.section_id; END)"_s;

// The triggers of an earlier form that counted every song write.
const QStringList countingTriggers { u"song_artist_lists_insert"_s, u"song_artist_lists_delete"_s,
    u"song_artist_lists_update"_s };

const QString countedColumns = u"server_id, section_id, artist_id, album_artist_id, songs"_s;
const QString countingColumns = u"server_id, section_id, artist_id, coalesce(album_artist_id, ''), count(*)"_s;

// Whether the keyword index is current (its state 1), which the counts ride on.
bool current(SqliteDatabase& db)
{
    return db.queryIntegers(u"SELECT coalesce((SELECT state FROM song_search_state), 0) = 1"_s).value(0, 0) == 1;
}

} // namespace

void ensureSongArtistCounts(SqliteDatabase& db)
{
    try {
        SqliteTransaction transaction(db);
        bool counting = false;
        for (const QString& name : countingTriggers) {
            counting = counting
                || !db.query(u"SELECT 1 FROM sqlite_master WHERE type = 'trigger' AND name = ?"_s, { name }).isEmpty();
            db.execute(u"DROP TRIGGER IF EXISTS "_s + name);
        }
        db.execute(createCounts);
        if (counting)
            db.execute(u"DELETE FROM song_artist_lists"_s);
        db.execute(createStateDrop);
        db.execute(createDeletionDrop);
        transaction.commit();
    } catch (const DatabaseError& error) {
        logWarning(u"artist counts not kept: "_s + error.message());
    }
}

void countSongArtistLists(SqliteDatabase& db, qint64 afterRowId, qint64 lastRowId)
{
    // One grouping of the rows the step has just read for the index.
    db.execute(u"INSERT INTO song_artist_lists ("_s + countedColumns + u") SELECT "_s + countingColumns
            + u" FROM song WHERE rowid > ? AND rowid <= ? GROUP BY 1, 2, 3, 4 "
              "ON CONFLICT DO UPDATE SET songs = songs + excluded.songs"_s,
        { afterRowId, lastRowId });
}

void countMissingSongArtistLists(SqliteDatabase& db)
{
    const QString missing
        = u"SELECT server_id, section_id FROM (SELECT DISTINCT server_id, section_id FROM song) "
          "libraries WHERE NOT EXISTS (SELECT 1 FROM song_artist_lists lists "
          "WHERE lists.server_id = libraries.server_id AND lists.section_id = libraries.section_id)"_s;
    // Looked for first without the write lock: at the end of most syncs the
    // rebuild has just counted every library.
    if (!current(db) || db.query(missing).isEmpty())
        return;
    SqliteTransaction transaction(db);
    if (!current(db))
        return;
    for (const SqlRow& library : db.query(missing)) {
        db.execute(u"INSERT INTO song_artist_lists ("_s + countedColumns + u") SELECT "_s + countingColumns
                + u" FROM song WHERE server_id = ? AND section_id = ? GROUP BY 1, 2, 3, 4"_s,
            { library.value(u"server_id"), library.value(u"section_id") });
    }
    transaction.commit();
}

std::optional<qint64> songArtistCount(SqliteDatabase& db, const QString& serverId, const QString& sectionId,
    const std::function<SqlCondition(const QString& alias)>& held)
{
    const SqlCondition holds = held(u"lists"_s);
    // The library's own first: one without counts holds no pair at all, one
    // with songs holds at least one.
    SqlArgs args { serverId, sectionId, serverId, sectionId };
    args.append(holds.args);
    try {
        if (!current(db))
            return std::nullopt;
        const SqlRows rows = db.query(u"SELECT CASE WHEN EXISTS (SELECT 1 FROM song_artist_lists WHERE server_id = ? "
                                      "AND section_id = ?) THEN (SELECT coalesce(sum(songs), 0) FROM "
                                      "song_artist_lists lists WHERE server_id = ? AND section_id = ? AND "_s
                + holds.where + u") END AS songs"_s,
            args);
        if (rows.isEmpty() || rows.first().isNull(u"songs"))
            return std::nullopt;
        return rows.first().integer(u"songs");
    } catch (const DatabaseError&) {
        return std::nullopt;
    }
}
