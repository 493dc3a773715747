#include "library/LibraryRows.h"

#include "library/db/DatabaseBatch.h"
#include "library/db/LibraryDatabase.h"
#include "library/db/SqliteDatabase.h"
#include "library/db/SqliteTransaction.h"
#include "library/repository/SongRepository.h"

using namespace Qt::StringLiterals;

QCoro::Task<std::optional<LibrarySong>> findSongByItemId(LibraryDatabase& database, QString serverId, QString itemId)
{
    const QString sql = u"SELECT a.*,"_s + localSongColumns(u"b"_s)
        + u" FROM song a LEFT JOIN local_song b ON a._id = b._id WHERE a.server_id = ? AND a.item_id = ? LIMIT 1"_s;
    SqlArgs args { serverId, itemId };
    QCoro::Task<SqlRows> reading = database.query(sql, std::move(args));
    const SqlRows rows = co_await std::move(reading);
    if (rows.isEmpty())
        co_return std::nullopt;
    std::optional<LibrarySong> song = songFromRow(rows.first());
    co_return song;
}

QCoro::Task<qint64> saveSong(LibraryDatabase& database, LibrarySong song)
{
    // The same upsert as a list of songs: a fresh server row keeps the stored
    // folder link, sync id and play progress it does not carry.
    DatabaseBatch batch;
    addSongRows(batch, { song });
    const QString rowId = songToRow(song).first().toString();
    // Built outside the co_await: g++ 12 destroys captures of a lambda temporary
    // inside a co_await expression twice.
    auto write = [batch = std::move(batch), rowId](SqliteDatabase& db) {
        SqliteTransaction transaction(db);
        batch.applyTo(db);
        const SqlRows rows = db.query(u"SELECT rowid AS n FROM song WHERE _id = ?"_s, { rowId });
        transaction.commit();
        return rows.isEmpty() ? qint64(0) : rows.first().integer(u"n");
    };
    QCoro::Task<qint64> written = database.run(std::move(write));
    const qint64 sqliteRowId = co_await std::move(written);
    co_return sqliteRowId;
}
