/*
 * Deletes library rows with small statements whose values are all bound. Conditions with a fixed
 * number of values mostly go through deleteWhere, id lists of any length through deleteByIdList.
 * Playlist entries and download tasks are chosen by a subselect on the playlists or songs they
 * belong to, so those rows must still exist at that time. Clearing the favourites is an update,
 * and the one operation here whose result the caller does not get.
 */
#include "library/LibraryDeletions.h"

#include "core/Log.h"
#include "library/db/LibraryDatabase.h"
#include "library/db/SqliteTransaction.h"

using namespace Qt::StringLiterals;

namespace {

// SQLite refuses statements with more bound values than this; longer id lists
// are deleted in slices inside one transaction.
constexpr int maxIdsPerStatement = 500;

// Table and condition become part of the statement's text, so they must be fixed names and never
// user input; values belong in `args`, in the order of the "?" marks.
QCoro::Task<int> deleteWhere(LibraryDatabase& db, const QString& table, const QString& where, SqlArgs args)
{
    return db.rawDelete(u"DELETE FROM "_s + table + u" WHERE "_s + where, std::move(args));
}

// The lambda owns its table, column and ids, since the queued work may run after this function has
// returned. With 1200 ids it executes three statements, of 500, 500 and 200 ids. An id given twice
// adds nothing to the count, as its row can be deleted only once.
QCoro::Task<int> deleteByIdList(LibraryDatabase& db, QString table, QString column, QStringList ids)
{
    return db.run([table = std::move(table), column = std::move(column), ids = std::move(ids)](SqliteDatabase& sql) {
        // Nothing to delete ends here, before a transaction is opened.
        if (ids.isEmpty())
            return 0;
        int deleted = 0;
        SqliteTransaction transaction(sql);
        for (qsizetype start = 0; start < ids.size(); start += maxIdsPerStatement) {
            const QStringList slice = ids.mid(start, maxIdsPerStatement);
            SqlArgs args;
            args.reserve(slice.size());
            for (const QString& id : slice)
                args.append(id);
            // The statement is built anew for each slice because the last one may need fewer
            // marks.
            sql.execute(u"DELETE FROM "_s + table + u" WHERE "_s + column + u" in ("_s
                    + sqlPlaceholders(int(slice.size())) + u")"_s,
                args);
            // The count is that of the statement just executed, so it has to be added before the
            // next slice runs.
            deleted += sql.changes();
        }
        // A slice that fails throws past this line, so the slices before it are not committed
        // either.
        transaction.commit();
        return deleted;
    });
}

// Puts the server first, as the conditions do, while the public functions take the section first.
// Both are texts, so the compiler would not notice a swap.
SqlArgs scopeArgs(const QString& serverId, const QString& sectionId)
{
    return SqlArgs { serverId, sectionId };
}

} // namespace

// A count of 3 gives "?,?,?", and 0 gives an empty text.
QString sqlPlaceholders(int count)
{
    QString marks;
    marks.reserve(count * 2);
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            marks.append(u',');
        marks.append(u'?');
    }
    return marks;
}

QCoro::Task<int> deleteSongRow(LibraryDatabase& db, QString itemId, QString sectionId, QString serverId)
{
    return deleteWhere(
        db, u"song"_s, u"server_id = ? and section_id = ? and item_id = ?"_s, SqlArgs { serverId, sectionId, itemId });
}

// These are values of the table's own `_id` column, not the item ids deleteSongRow takes.
QCoro::Task<int> deleteSongsByIds(LibraryDatabase& db, QStringList songRowIds)
{
    return deleteByIdList(db, u"song"_s, u"_id"_s, std::move(songRowIds));
}

// One song can stand in several playlists, so the answer may exceed the number of ids.
QCoro::Task<int> deletePlaylistRelationsBySongIds(LibraryDatabase& db, QStringList songRowIds)
{
    return deleteByIdList(db, u"song_list_relation"_s, u"song_id"_s, std::move(songRowIds));
}

QCoro::Task<int> deletePlaylistRow(LibraryDatabase& db, QString playlistItemId, QString sectionId, QString serverId)
{
    return deleteWhere(db, u"song_list"_s, u"server_id = ? and section_id = ? and item_id = ?"_s,
        SqlArgs { serverId, sectionId, playlistItemId });
}

QCoro::Task<int> deleteAlbumRow(LibraryDatabase& db, QString albumItemId, QString sectionId, QString serverId)
{
    return deleteWhere(db, u"album"_s, u"server_id = ? and section_id = ? and item_id = ?"_s,
        SqlArgs { serverId, sectionId, albumItemId });
}

QCoro::Task<int> deleteLibrarySongs(LibraryDatabase& db, QString sectionId, QString serverId)
{
    return deleteWhere(db, u"song"_s, u"server_id = ? and section_id = ?"_s, scopeArgs(serverId, sectionId));
}

QCoro::Task<int> deleteLibraryFolders(LibraryDatabase& db, QString sectionId, QString serverId)
{
    return deleteWhere(db, u"folder"_s, u"server_id = ? AND section_id = ?"_s, scopeArgs(serverId, sectionId));
}

QCoro::Task<int> deleteLibraryPlaylists(LibraryDatabase& db, QString sectionId, QString serverId)
{
    return deleteWhere(db, u"song_list"_s, u"server_id = ? and section_id = ?"_s, scopeArgs(serverId, sectionId));
}

QCoro::Task<int> deleteLibraryAlbums(LibraryDatabase& db, QString sectionId, QString serverId)
{
    return deleteWhere(db, u"album"_s, u"server_id = ? AND section_id = ?"_s, scopeArgs(serverId, sectionId));
}

QCoro::Task<int> deleteLibraryArtists(LibraryDatabase& db, QString sectionId, QString serverId)
{
    return deleteWhere(db, u"artist"_s, u"server_id = ? and section_id = ?"_s, scopeArgs(serverId, sectionId));
}

QCoro::Task<int> deleteLibraryPlaylistEntries(LibraryDatabase& db, QString sectionId, QString serverId)
{
    return db.rawDelete(u"DELETE FROM song_list_relation WHERE song_list_id IN "
                        "(SELECT _id FROM song_list WHERE server_id = ? and section_id = ?)"_s,
        scopeArgs(serverId, sectionId));
}

// A task is matched by its own `_id`, which equals the `_id` of its song.
QCoro::Task<int> deleteLibraryDownloadTasks(LibraryDatabase& db, QString sectionId, QString serverId)
{
    return db.rawDelete(u"DELETE FROM download_task WHERE _id IN "
                        "(SELECT _id FROM song WHERE server_id = ? and section_id = ?)"_s,
        scopeArgs(serverId, sectionId));
}

// The test for null is needed because a comparison with null is never true in SQL. The brackets
// are needed too: AND binds tighter than OR, so without them rows lacking a sync id would go from
// every library.
QCoro::Task<int> deleteStaleAlbums(LibraryDatabase& db, QString syncId, QString sectionId, QString serverId)
{
    return deleteWhere(db, u"album"_s, u"(sync_id is null or sync_id != ?) AND server_id = ? AND section_id = ?"_s,
        SqlArgs { syncId, serverId, sectionId });
}

QCoro::Task<int> deleteStaleArtists(LibraryDatabase& db, QString syncId, QString sectionId, QString serverId)
{
    return deleteWhere(db, u"artist"_s, u"(sync_id is null or sync_id != ?) and server_id = ? and section_id = ?"_s,
        SqlArgs { syncId, serverId, sectionId });
}

void clearLibraryFavourites(LibraryDatabase* db, const QString& sectionId, const QString& serverId)
{
    if (!db)
        return;
    // The work is queued by run() itself; the task is dropped on purpose.
    db->run([serverId, sectionId](SqliteDatabase& sql) {
        // Nobody awaits this work, so an error has to be caught here to be logged.
        try {
            // The favourite filters test `starred` for not being null, so the mark is cleared with
            // an empty variant and not with 0.
            sql.execute(u"UPDATE song SET starred = ? WHERE server_id = ? and section_id = ?"_s,
                SqlArgs { QVariant(), serverId, sectionId });
        } catch (const DatabaseError& error) {
            logError(u"清除收藏失败: "_s + error.message());
        }
    });
}
