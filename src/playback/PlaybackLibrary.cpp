#include "playback/PlaybackLibrary.h"

#include "core/Log.h"
#include "library/db/DatabaseBatch.h"
#include "library/db/LibraryDatabase.h"
#include "model/EntityReaders.h"

using namespace Qt::StringLiterals;

namespace {

QString joinedSongSelect()
{
    return u"SELECT a.*,"_s + localSongColumns(u"b"_s) + u" FROM song a "_s;
}

// One unreadable row stays in the file and out of the list.
QList<LibrarySong> readSongs(const SqlRows& rows)
{
    QList<LibrarySong> songs;
    songs.reserve(rows.size());
    for (const SqlRow& row : rows) {
        try {
            songs.append(songFromRow(row));
        } catch (const EntityReadError& error) {
            logWarning(u"skipping unreadable song row "_s + row.text(u"_id") + u": "_s + error.message());
        }
    }
    return songs;
}

QList<LocalSongInfo> readLocalInfos(const SqlRows& rows)
{
    QList<LocalSongInfo> infos;
    infos.reserve(rows.size());
    for (const SqlRow& row : rows) {
        try {
            infos.append(localSongInfoFromRow(row));
        } catch (const EntityReadError& error) {
            logWarning(u"skipping unreadable local_song row: "_s + error.message());
        }
    }
    return infos;
}

} // namespace

DatabasePlaybackLibrary::DatabasePlaybackLibrary(LibraryDatabase& database)
    : m_database(database)
{
}

QCoro::Task<QList<LocalSongInfo>> DatabasePlaybackLibrary::localSongsWithCachedFile()
{
    const QString sql = u"SELECT * FROM local_song WHERE cached_file_path IS NOT NULL"_s;
    QCoro::Task<SqlRows> reading = m_database.query(sql);
    const SqlRows rows = co_await std::move(reading);
    co_return readLocalInfos(rows);
}

QCoro::Task<void> DatabasePlaybackLibrary::saveLocalSongInfos(QList<LocalSongInfo> infos)
{
    if (infos.isEmpty())
        co_return;
    DatabaseBatch batch;
    for (const LocalSongInfo& info : infos)
        batch.insertOrReplace(u"local_song"_s, localSongColumns(), localSongInfoToRow(info));
    QCoro::Task<void> writing = m_database.commit(std::move(batch));
    co_await std::move(writing);
}

QCoro::Task<std::optional<LocalSongInfo>> DatabasePlaybackLibrary::findLocalSongInfo(QString songRowId)
{
    const QString sql = u"SELECT * FROM local_song WHERE _id = ? LIMIT 1"_s;
    SqlArgs args { songRowId };
    QCoro::Task<SqlRows> reading = m_database.query(sql, std::move(args));
    const SqlRows rows = co_await std::move(reading);
    const QList<LocalSongInfo> infos = readLocalInfos(rows);
    std::optional<LocalSongInfo> info;
    if (!infos.isEmpty())
        info = infos.first();
    co_return info;
}

QCoro::Task<QList<LibrarySong>> DatabasePlaybackLibrary::findCachedSongs(QString sectionId, QString serverId)
{
    const QString sql = joinedSongSelect()
        + u"INNER JOIN local_song b ON a._id = b._id WHERE a.server_id = ? AND a.section_id = ?"
          " AND b.cached_file_path IS NOT NULL ORDER BY a.create_time DESC"_s;
    SqlArgs args { serverId, sectionId };
    QCoro::Task<SqlRows> reading = m_database.query(sql, std::move(args));
    const SqlRows rows = co_await std::move(reading);
    co_return readSongs(rows);
}

QCoro::Task<std::optional<LibrarySong>> DatabasePlaybackLibrary::findSongById(QString rowId)
{
    const QString sql = joinedSongSelect() + u"LEFT JOIN local_song b ON a._id = b._id WHERE a._id = ? LIMIT 1"_s;
    SqlArgs args { rowId };
    QCoro::Task<SqlRows> reading = m_database.query(sql, std::move(args));
    const SqlRows rows = co_await std::move(reading);
    const QList<LibrarySong> songs = readSongs(rows);
    std::optional<LibrarySong> song;
    if (!songs.isEmpty())
        song = songs.first();
    co_return song;
}
