#include "library/SongArtistCounts.h"

#include "core/Log.h"
#include "library/LibraryFilters.h"
#include "library/db/SqliteDatabase.h"
#include "library/db/SqliteTransaction.h"

using namespace Qt::StringLiterals;

namespace {

// A song without album artists counts under an empty list, which no artist
// filter holds, as it holds no missing one.
const QString createCounts = uR"(CREATE TABLE song_artist_lists (
    server_id TEXT NOT NULL,
    section_id TEXT NOT NULL,
    artist_id TEXT NOT NULL,
    album_artist_id TEXT NOT NULL,
    songs INTEGER NOT NULL,
    PRIMARY KEY (server_id, section_id, artist_id, album_artist_id)) WITHOUT ROWID)"_s;

const QString countNew = uR"(INSERT INTO song_artist_lists (server_id, section_id, artist_id, album_artist_id, songs)
        VALUES (new.server_id, new.section_id, new.artist_id, coalesce(new.album_artist_id, ''), 1)
        ON CONFLICT DO UPDATE SET songs = songs + 1;)"_s;

// A pair no song holds any more goes, so that the table stays as small as
// the pairs in use.
const QString uncountOld = uR"(UPDATE song_artist_lists SET songs = songs - 1 WHERE server_id = old.server_id
        AND section_id = old.section_id AND artist_id = old.artist_id
        AND album_artist_id = coalesce(old.album_artist_id, '');
    DELETE FROM song_artist_lists WHERE server_id = old.server_id AND section_id = old.section_id
        AND artist_id = old.artist_id AND album_artist_id = coalesce(old.album_artist_id, '') AND songs <= 0;)"_s;

// The upsert of a song row sets every column: only a change of the counted
// ones moves the song to another pair.
const QStringList triggers {
    u"CREATE TRIGGER song_artist_lists_insert AFTER INSERT ON song BEGIN "_s + countNew + u" END"_s,
    u"CREATE TRIGGER song_artist_lists_delete AFTER DELETE ON song BEGIN "_s + uncountOld + u" END"_s,
    u"CREATE TRIGGER song_artist_lists_update AFTER UPDATE OF server_id, section_id, artist_id, album_artist_id "
    "ON song WHEN old.server_id IS NOT new.server_id OR old.section_id IS NOT new.section_id "
    "OR old.artist_id IS NOT new.artist_id OR old.album_artist_id IS NOT new.album_artist_id BEGIN "_s
        + uncountOld + u" "_s + countNew + u" END"_s,
};

const QStringList triggerNames { u"song_artist_lists_insert"_s, u"song_artist_lists_delete"_s,
    u"song_artist_lists_update"_s };

bool exists(SqliteDatabase& db, const QString& type, const QString& name)
{
    return !db.query(u"SELECT 1 FROM sqlite_master WHERE type = ? AND name = ?"_s, { type, name }).isEmpty();
}

} // namespace

void ensureSongArtistCounts(SqliteDatabase& db)
{
    try {
        bool complete = exists(db, u"table"_s, u"song_artist_lists"_s);
        for (const QString& name : triggerNames)
            complete = complete && exists(db, u"trigger"_s, name);
        if (complete)
            return;
        SqliteTransaction transaction(db);
        // Counts that some trigger did not keep cannot be trusted: all of it
        // is made anew from the songs.
        for (const QString& name : triggerNames)
            db.execute(u"DROP TRIGGER IF EXISTS "_s + name);
        db.execute(u"DROP TABLE IF EXISTS song_artist_lists"_s);
        db.execute(createCounts);
        db.execute(u"INSERT INTO song_artist_lists (server_id, section_id, artist_id, album_artist_id, songs) "
                   "SELECT server_id, section_id, artist_id, coalesce(album_artist_id, ''), count(*) FROM song "
                   "GROUP BY 1, 2, 3, 4"_s);
        for (const QString& trigger : triggers)
            db.execute(trigger);
        transaction.commit();
    } catch (const DatabaseError& error) {
        logWarning(u"artist counts not kept: "_s + error.message());
    }
}

std::optional<qint64> songArtistCount(
    SqliteDatabase& db, const QString& serverId, const QString& sectionId, const QStringList& artistIds)
{
    QString sql
        = u"SELECT coalesce(sum(songs), 0) FROM song_artist_lists lists WHERE server_id = ? AND section_id = ?"_s;
    SqlArgs args { serverId, sectionId };
    for (const QString& id : artistIds) {
        const SqlCondition holds = artistIdListsHold(id, u"lists"_s);
        sql += u" AND "_s + holds.where;
        args.append(holds.args);
    }
    try {
        return db.queryIntegers(sql, args).value(0, 0);
    } catch (const DatabaseError&) {
        return std::nullopt;
    }
}
