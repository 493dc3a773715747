/*
 * Reads and writes the local_song table, which keeps local facts about songs such as queue
 * position, lyric offset and cached file path, and reads songs joined with it. Methods build the
 * SQL and its values, hand them to the database as a query, a batch or a function to run, and
 * await the outcome. Rows then pass through shared readers that log and skip the unreadable ones,
 * so a result can be shorter than the rows read. Lookups and deletions by id list are cut into
 * slices inside one database call. saveQueueOrder and loadSavedQueueSongs belong together: one
 * writes the positions that the other sorts by.
 */
#include "library/repository/LibraryRepository.h"

#include "core/Log.h"
#include "library/LibraryDeletions.h"
#include "library/db/LibraryDatabase.h"
#include "library/db/SqliteTransaction.h"
#include "library/repository/RepositoryRule.h"
#include "model/EntityReaders.h"

#include <QHash>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Well below SQLite's limit of bound values per statement; longer id lists are
// read in slices within one call.
constexpr qsizetype maxIdsPerStatement = 500;

// Keeps the order of the ids and gives one value for each, to match the placeholders made from the
// same slice.
SqlArgs idArgs(const QStringList& ids)
{
    SqlArgs args;
    args.reserve(ids.size());
    for (const QString& id : ids)
        args.append(id);
    return args;
}

// The column list already refers to alias b, so the caller must append a join that names
// local_song as b; without it the statement is not valid.
QString joinedSongSelect()
{
    return u"SELECT a.*,"_s + localSongColumns(u"b"_s) + u" FROM song a "_s;
}

// A row that cannot be read (written by a faulty build, edited by hand) is left
// in place and out of the list, so that one bad row does not hide the rest.
QList<LibrarySong> readSongs(const SqlRows& rows)
{
    QList<LibrarySong> songs;
    songs.reserve(rows.size());
    // The try block sits inside the loop so that a failure costs one row. Only EntityReadError is
    // caught; other exceptions end the read.
    for (const SqlRow& row : rows) {
        try {
            songs.append(songFromRow(row));
        } catch (const EntityReadError& error) {
            logWarning(u"skipping unreadable song row "_s + row.text(u"_id") + u": "_s + error.message());
        }
    }
    return songs;
}

QList<LocalSongInfo> readLocalSongInfos(const SqlRows& rows)
{
    QList<LocalSongInfo> infos;
    infos.reserve(rows.size());
    for (const SqlRow& row : rows) {
        try {
            infos.append(localSongInfoFromRow(row));
        } catch (const EntityReadError& error) {
            logWarning(u"skipping unreadable local_song row "_s + row.text(u"_id") + u": "_s + error.message());
        }
    }
    return infos;
}

// Stops right after "_id" on purpose: callers append either " = ?" or an IN list.
QString localSongSelect()
{
    return u"SELECT "_s + localSongColumns().join(u',') + u" FROM local_song WHERE _id"_s;
}

} // namespace

// Returns nothing both when no row is stored and when the stored row cannot be read.
QCoro::Task<std::optional<LocalSongInfo>> LibraryRepository::findLocalSongInfo(QString songRowId)
{
    const QString sql = localSongSelect() + u" = ?"_s;
    SqlArgs args { songRowId };
    QCoro::Task<SqlRows> reading = database().query(sql, std::move(args));
    const SqlRows rows = co_await std::move(reading);
    const QList<LocalSongInfo> infos = readLocalSongInfos(rows);
    std::optional<LocalSongInfo> info;
    if (!infos.isEmpty())
        info = infos.first();
    co_return info;
}

// Afterwards the song has a local record, unless an exception was thrown. The song is held by
// reference across the await, so the caller must keep it alive until the task ends.
QCoro::Task<void> LibraryRepository::attachLocalSongInfo(LibrarySong& song)
{
    if (song.localSongInfo)
        co_return;
    const QString rowId = song.rowId;
    std::optional<LocalSongInfo> stored = co_await findLocalSongInfo(rowId);
    // A song with nothing stored gets a default record carrying its id. This is only in memory; no
    // row is written.
    if (!stored) {
        stored.emplace();
        stored->id = rowId;
    }
    song.localSongInfo = std::move(stored);
}

// Does the work of attachLocalSongInfo for a whole list with one lookup instead of one per song.
// The list must stay alive until the task ends.
QCoro::Task<void> LibraryRepository::attachLocalSongInfos(QList<LibrarySong>& songs)
{
    QStringList missing;
    for (const LibrarySong& song : songs) {
        if (!song.localSongInfo)
            missing.append(song.rowId);
    }
    if (missing.isEmpty())
        co_return;
    const QList<LocalSongInfo> stored = co_await findLocalSongInfos(missing);
    QHash<QString, LocalSongInfo> byId;
    byId.reserve(stored.size());
    for (const LocalSongInfo& info : stored)
        byId.insert(info.id, info);
    for (LibrarySong& song : songs) {
        // Songs that had a record were not looked up, so without this check a default record would
        // overwrite theirs.
        if (song.localSongInfo)
            continue;
        // An id that was not found yields a default record, whose id is then set. Songs sharing a
        // row id each get their own copy.
        LocalSongInfo info = byId.value(song.rowId);
        info.id = song.rowId;
        song.localSongInfo = std::move(info);
    }
}

// A row already stored under the same key is replaced as a whole, so the record passed in must be
// complete, not just the changed fields.
QCoro::Task<qint64> LibraryRepository::saveLocalSongInfo(LocalSongInfo info)
{
    SqlArgs row = localSongInfoToRow(info);
    // Insert and id lookup run in one function, so that no other database call comes between them
    // and changes the last inserted id.
    auto write = [row = std::move(row)](SqliteDatabase& db) {
        db.insertOrReplace(u"local_song"_s, localSongColumns(), row);
        return db.lastInsertRowId();
    };
    QCoro::Task<qint64> writing = database().run(std::move(write));
    const qint64 inserted = co_await std::move(writing);
    co_return inserted;
}

QCoro::Task<void> LibraryRepository::saveLocalSongInfos(QList<LocalSongInfo> infos)
{
    if (infos.isEmpty())
        co_return;
    DatabaseBatch batch;
    for (const LocalSongInfo& info : infos)
        batch.insertOrReplace(u"local_song"_s, localSongColumns(), localSongInfoToRow(info));
    co_await database().commit(std::move(batch));
}

QCoro::Task<QList<LocalSongInfo>> LibraryRepository::findLocalSongInfos(QStringList songRowIds)
{
    if (songRowIds.isEmpty())
        co_return QList<LocalSongInfo> {};
    // A repeated id would come back once per slice that holds it.
    songRowIds.removeDuplicates();
    // 1200 ids are read as slices of 500, 500 and 200. The rows come in no stated order, so
    // callers match them by id, as attachLocalSongInfos does with its hash.
    auto read = [ids = std::move(songRowIds)](SqliteDatabase& db) {
        SqlRows rows;
        for (qsizetype start = 0; start < ids.size(); start += maxIdsPerStatement) {
            const QStringList slice = ids.mid(start, maxIdsPerStatement);
            rows += db.query(
                localSongSelect() + u" IN ("_s + sqlPlaceholders(int(slice.size())) + u")"_s, idArgs(slice));
        }
        return rows;
    };
    QCoro::Task<SqlRows> reading = database().run(std::move(read));
    const SqlRows rows = co_await std::move(reading);
    co_return readLocalSongInfos(rows);
}

// Returns the number of rows really deleted. Ids without a row add nothing, and a repeated id
// finds its row gone the second time, so duplicates need no removal here.
QCoro::Task<int> LibraryRepository::deleteLocalSongInfos(QStringList songRowIds)
{
    if (songRowIds.isEmpty())
        co_return 0;
    auto remove = [ids = std::move(songRowIds)](SqliteDatabase& db) {
        int deleted = 0;
        // One transaction spans all slices, and the commit is reached only after the last one has
        // succeeded.
        SqliteTransaction transaction(db);
        for (qsizetype start = 0; start < ids.size(); start += maxIdsPerStatement) {
            const QStringList slice = ids.mid(start, maxIdsPerStatement);
            db.execute(u"DELETE FROM local_song WHERE _id IN ("_s + sqlPlaceholders(int(slice.size())) + u")"_s,
                idArgs(slice));
            // The change count covers just the latest statement, so it is added up per slice: 700
            // stored ids give 500 + 200.
            deleted += db.changes();
        }
        transaction.commit();
        return deleted;
    };
    QCoro::Task<int> deleting = database().run(std::move(remove));
    const int deleted = co_await std::move(deleting);
    co_return deleted;
}

// Clearing must come first: it drops songs that left the queue, and done last it would erase the
// new positions. An empty list therefore just clears the saved queue. Positions start at 0, and a
// repeated id keeps its last one: x, y, x stores y at 1 and x at 2. An id without a local_song row
// is passed over, as UPDATE adds none.
QCoro::Task<void> LibraryRepository::saveQueueOrder(QStringList songRowIds)
{
    DatabaseBatch batch;
    batch.execute(u"UPDATE local_song SET last_queue_order = NULL"_s);
    for (qsizetype i = 0; i < songRowIds.size(); ++i)
        batch.execute(
            u"UPDATE local_song SET last_queue_order = ? WHERE _id = ?"_s, SqlArgs { qlonglong(i), songRowIds[i] });
    co_await database().commit(std::move(batch));
}

// Songs without a position are left out. Gaps in the numbering do no harm, since only the order of
// the positions counts.
QCoro::Task<QList<LibrarySong>> LibraryRepository::loadSavedQueueSongs()
{
    const QString sql = joinedSongSelect()
        + u"INNER JOIN local_song b ON a._id = b._id WHERE b.last_queue_order IS NOT NULL"
          " ORDER BY b.last_queue_order ASC"_s;
    QCoro::Task<SqlRows> reading = database().query(sql);
    const SqlRows rows = co_await std::move(reading);
    co_return readSongs(rows);
}

// Changes this one column and leaves the rest of the row alone, unlike saveLocalSongInfo. Without
// a row for the song nothing is stored.
QCoro::Task<void> LibraryRepository::saveLyricOffset(QString songRowId, int offsetMs)
{
    const QString sql = u"UPDATE local_song SET lyric_offset = ? WHERE _id = ?"_s;
    SqlArgs args { offsetMs, songRowId };
    co_await database().execute(sql, std::move(args));
}

// Goes by the column alone: any path that is not NULL counts, and the disk is not checked.
QCoro::Task<QList<LocalSongInfo>> LibraryRepository::findLocalSongsWithCachedFile()
{
    const QString sql
        = u"SELECT "_s + localSongColumns().join(u',') + u" FROM local_song WHERE cached_file_path IS NOT NULL"_s;
    QCoro::Task<SqlRows> reading = database().query(sql);
    const SqlRows rows = co_await std::move(reading);
    co_return readLocalSongInfos(rows);
}

QCoro::Task<QList<LibrarySong>> LibraryRepository::findCachedSongs(QString sectionId, QString serverId)
{
    const QString sql = joinedSongSelect()
        + u"INNER JOIN local_song b ON a._id = b._id WHERE a.server_id = ? AND a.section_id = ?"
          " AND b.cached_file_path IS NOT NULL ORDER BY a.create_time DESC"_s;
    // The server id is bound first, following the placeholders and not the order of the
    // parameters.
    SqlArgs args { serverId, sectionId };
    QCoro::Task<SqlRows> reading = database().query(sql, std::move(args));
    const SqlRows rows = co_await std::move(reading);
    co_return readSongs(rows);
}

QCoro::Task<QList<LibrarySong>> LibraryRepository::findSongsByItemIds(QStringList itemIds, QString serverId)
{
    if (itemIds.isEmpty())
        co_return QList<LibrarySong> {};
    itemIds.removeDuplicates();
    auto read = [ids = std::move(itemIds), serverId = std::move(serverId)](SqliteDatabase& db) {
        SqlRows rows;
        for (qsizetype start = 0; start < ids.size(); start += maxIdsPerStatement) {
            const QStringList slice = ids.mid(start, maxIdsPerStatement);
            // The server id leads the values of every slice because its placeholder comes before
            // the IN list. A full slice thus binds 501 values.
            SqlArgs args { serverId };
            args += idArgs(slice);
            rows += db.query(joinedSongSelect()
                    + u"LEFT JOIN local_song b ON a._id = b._id WHERE a.server_id = ? AND a.item_id IN ("_s
                    + sqlPlaceholders(int(slice.size())) + u") ORDER BY a.create_time DESC"_s,
                args);
        }
        // With 600 ids, the 100 of the second slice may include songs newer than those of the
        // first, so the joined list needs a sort of its own. A single slice is already in order.
        if (ids.size() > maxIdsPerStatement) {
            // Each slice came sorted; the whole list sorts the same way, absent
            // times last as SQLite puts NULL below every text.
            std::stable_sort(rows.begin(), rows.end(), [](const SqlRow& left, const SqlRow& right) {
                const QVariant a = left.value(u"create_time");
                const QVariant b = right.value(u"create_time");
                // A row with a time goes before one without. Two absent times compare as equal,
                // which the sort needs for a consistent order.
                if (a.isNull() || b.isNull())
                    return !a.isNull() && b.isNull();
                return a.toString() > b.toString();
            });
        }
        return rows;
    };
    QCoro::Task<SqlRows> reading = database().run(std::move(read));
    const SqlRows rows = co_await std::move(reading);
    co_return readSongs(rows);
}

// The records do not follow the order of the ids given, and ids without a song are left out. A
// caller that needs an order has to restore it, as searchSongsByRelevance does.
QCoro::Task<QList<LibrarySong>> LibraryRepository::findSongsByRowIds(QStringList rowIds)
{
    if (rowIds.isEmpty())
        co_return QList<LibrarySong> {};
    rowIds.removeDuplicates();
    auto read = [ids = std::move(rowIds)](SqliteDatabase& db) {
        SqlRows rows;
        for (qsizetype start = 0; start < ids.size(); start += maxIdsPerStatement) {
            const QStringList slice = ids.mid(start, maxIdsPerStatement);
            rows += db.query(joinedSongSelect() + u"LEFT JOIN local_song b ON a._id = b._id WHERE a._id IN ("_s
                    + sqlPlaceholders(int(slice.size())) + u")"_s,
                idArgs(slice));
        }
        return rows;
    };
    QCoro::Task<SqlRows> reading = database().run(std::move(read));
    const SqlRows rows = co_await std::move(reading);
    co_return readSongs(rows);
}
