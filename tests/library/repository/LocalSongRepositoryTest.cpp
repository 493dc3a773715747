/*
 * Tests the data stored beside a song, such as its cached file, lyrics, lyric offset and place in
 * the saved queue. That data lives in the local_song table, tied to a song by the song's row id,
 * so a song may exist with no such row, and several tests turn on that difference. Songs are
 * written straight to the database, local data goes in through the repository, and the results are
 * read back through the repository or with plain SQL. The fixture opens a new database for each
 * test, so no test sees another's rows.
 */
#include "library/repository/LibraryRepository.h"

#include "app/AppServices.h"
#include "app/Stages.h"
#include "library/LibrarySchema.h"
#include "library/db/LibraryDatabase.h"

#include "support/QtPrinters.h"
#include "support/TestEnvironment.h"
#include "support/TestTask.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <QTimeZone>

using namespace Qt::StringLiterals;
using testing::ElementsAre;
using testing::IsEmpty;

namespace {

// A real library file that the repository reaches through the application services.
class LocalSongData : public testing::Test
{
protected:
    // The order matters: the stage is built on the open database, and the repository pointer is
    // borrowed from the stage. The assertions end the setup before an invalid folder or a null
    // database is used.
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        db = runTask(openLibraryDatabaseAt(folder.filePath(u"tolvane.db"_s), std::nullopt));
        ASSERT_TRUE(db);
        libraryStage.emplace(services, db);
        repository = &libraryStage->repository();
    }

    // A stored song; `day` orders the songs by creation time.
    LibrarySong storeSong(
        const QString& itemId, int day = 1, const QString& serverId = u"srv"_s, const QString& sectionId = u"default"_s)
    {
        Song song(u"subsonic"_s, serverId, sectionId);
        song.id = itemId;
        song.title = u"Song "_s + itemId;
        song.album = u"Album"_s;
        song.albumId = u"al1"_s;
        song.type = u"music"_s;
        // The day must exist in January 2024, so 1 to 31; any other number gives an invalid
        // QDateTime, which cannot order the songs.
        song.createTime = QDateTime(QDate(2024, 1, day), QTime(12, 0), QTimeZone::utc());
        LibrarySong stored = librarySongFromSong(song);
        // Writes the song alone. A test that needs a local_song row saves one itself, with the row
        // id of the returned song.
        runTask(saveSong(*db, stored));
        return stored;
    }

    // Takes a row id, not an item id; the other fields keep their defaults until a test sets them.
    static LocalSongInfo local(const QString& rowId)
    {
        LocalSongInfo info;
        info.id = rowId;
        return info;
    }

    static QStringList itemIds(const QList<LibrarySong>& songs)
    {
        QStringList ids;
        for (const LibrarySong& song : songs)
            ids.append(song.id);
        return ids;
    }

    // A missing row and a NULL column both give nullopt, so this alone cannot show whether a row
    // exists.
    std::optional<qint64> queueOrderOf(const QString& rowId)
    {
        const SqlRows rows
            = runTask(db->query(u"SELECT last_queue_order FROM local_song WHERE _id = ?"_s, SqlArgs { rowId }));
        if (rows.isEmpty() || rows.first().isNull(u"last_queue_order"))
            return std::nullopt;
        return rows.first().integer(u"last_queue_order");
    }

    // QTemporaryDir replaces the XXXXXX with a unique ending. Being the first member, the folder
    // is destroyed after everything that uses the file in it.
    QTemporaryDir folder { QDir(testenv::homeDir()).filePath(u"library-XXXXXX"_s) };
    AppServices services;
    // Optional because it can be built only once SetUp has an open database.
    std::optional<LibraryStage> libraryStage;
    // Points into libraryStage and owns nothing.
    LibraryRepository* repository = nullptr;
    std::shared_ptr<LibraryDatabase> db;
};

TEST_F(LocalSongData, SavedInfoComesBackWithAllSevenColumns)
{
    const LibrarySong song = storeSong(u"1"_s);
    LocalSongInfo info = local(song.rowId);
    info.cachedFilePath = u"/cache/1.mp3"_s;
    info.recommendDate = u"2024-05-01"_s;
    info.lastQueueOrder = 3;
    // A negative value, so that a lost sign would show.
    info.lyricOffset = -250;
    info.savedLyrics = u"[00:01.00]la"_s;
    info.lastPlayProgress = 4321;

    EXPECT_GT(runTask(repository->saveLocalSongInfo(info)), 0);
    const std::optional<LocalSongInfo> read = runTask(repository->findLocalSongInfo(song.rowId));

    ASSERT_TRUE(read);
    EXPECT_EQ(read->id, song.rowId);
    EXPECT_EQ(read->cachedFilePath, info.cachedFilePath);
    EXPECT_EQ(read->recommendDate, info.recommendDate);
    EXPECT_EQ(read->lastQueueOrder, 3);
    EXPECT_EQ(read->lyricOffset, -250);
    EXPECT_EQ(read->savedLyrics, info.savedLyrics);
    EXPECT_EQ(read->lastPlayProgress, 4321);
    EXPECT_FALSE(runTask(repository->findLocalSongInfo(u"no-such-row"_s)));
}

TEST_F(LocalSongData, AttachReadsTheStoredRowMakesAnEmptyOneOrKeepsWhatTheSongCarries)
{
    const LibrarySong withRow = storeSong(u"1"_s);
    const LibrarySong withoutRow = storeSong(u"2"_s);
    LocalSongInfo stored = local(withRow.rowId);
    stored.lyricOffset = 120;
    runTask(repository->saveLocalSongInfo(stored));

    LibrarySong carrying = withoutRow;
    LocalSongInfo carried = local(withoutRow.rowId);
    carried.savedLyrics = u"in memory"_s;
    carrying.localSongInfo = carried;

    // One at a time and all at once answer the same.
    for (const bool batched : { false, true }) {
        SCOPED_TRACE(batched ? "attachLocalSongInfos" : "attachLocalSongInfo");
        // Built anew in each round because attaching fills the songs in place; otherwise the
        // second round would start from the first one's results.
        QList<LibrarySong> songs { withRow, withoutRow, carrying };
        for (LibrarySong& song : songs)
            song.localSongInfo.reset();
        // The second and third elements are the same song without a stored row, so the only
        // difference is the data the third already carries, which attaching must leave alone.
        songs[2].localSongInfo = carried;
        if (batched) {
            runTask(repository->attachLocalSongInfos(songs));
        } else {
            for (LibrarySong& song : songs)
                runTask(repository->attachLocalSongInfo(song));
        }
        ASSERT_TRUE(songs[0].localSongInfo && songs[1].localSongInfo && songs[2].localSongInfo);
        EXPECT_EQ(songs[0].localSongInfo->lyricOffset, 120);
        EXPECT_EQ(songs[1].localSongInfo->id, withoutRow.rowId);
        EXPECT_FALSE(songs[1].localSongInfo->lyricOffset || songs[1].localSongInfo->savedLyrics
            || songs[1].localSongInfo->cachedFilePath);
        EXPECT_EQ(songs[2].localSongInfo->savedLyrics, u"in memory"_s);
    }
    // Attaching writes nothing.
    EXPECT_FALSE(runTask(repository->findLocalSongInfo(withoutRow.rowId)));
}

TEST_F(LocalSongData, ListsOfIdsLongerThanOneStatementTakesAreReadAndDeletedWhole)
{
    QList<LocalSongInfo> infos;
    QStringList ids;
    for (int i = 0; i < 1203; ++i) {
        LocalSongInfo info = local(u"row-%1"_s.arg(i));
        info.cachedFilePath = u"/cache/%1"_s.arg(i);
        infos.append(info);
        ids.append(info.id);
    }
    runTask(repository->saveLocalSongInfos(infos));

    const QList<LocalSongInfo> found = runTask(repository->findLocalSongInfos(ids + QStringList { u"missing"_s }));
    EXPECT_EQ(found.size(), 1203);

    // The result counts deleted rows, not ids passed in: 1101 ids with one unknown give 1100, and
    // 1203 - 1100 leaves 103 rows.
    EXPECT_EQ(runTask(repository->deleteLocalSongInfos(ids.mid(0, 1100) + QStringList { u"missing"_s })), 1100);
    EXPECT_EQ(runTask(repository->findLocalSongInfos(ids)).size(), 103);
    EXPECT_EQ(runTask(repository->deleteLocalSongInfos({})), 0);
    EXPECT_THAT(runTask(repository->findLocalSongInfos({})), IsEmpty());
}

TEST_F(LocalSongData, QueueOrderGoesOnlyToExistingRowsAndReplacesTheOldOrder)
{
    const LibrarySong a = storeSong(u"a"_s);
    const LibrarySong b = storeSong(u"b"_s); // no local_song row
    const LibrarySong c = storeSong(u"c"_s);
    const LibrarySong other = storeSong(u"x"_s, 1, u"srv2"_s);
    // Rows c and other start with a queue position, one of them on another server, and both must
    // lose it when a new queue is saved.
    LocalSongInfo oldOrder = local(c.rowId);
    oldOrder.lastQueueOrder = 0;
    LocalSongInfo otherOrder = local(other.rowId);
    otherOrder.lastQueueOrder = 1;
    runTask(repository->saveLocalSongInfos({ local(a.rowId), oldOrder, otherOrder }));

    // Positions are list indexes, so a gets 0. b would get 1, but it has no row and saving the
    // order does not create one.
    runTask(repository->saveQueueOrder({ a.rowId, b.rowId }));

    EXPECT_EQ(queueOrderOf(a.rowId), 0);
    EXPECT_FALSE(runTask(repository->findLocalSongInfo(b.rowId)));
    EXPECT_EQ(queueOrderOf(c.rowId), std::nullopt);
    EXPECT_EQ(queueOrderOf(other.rowId), std::nullopt);

    runTask(repository->saveQueueOrder({}));
    EXPECT_EQ(queueOrderOf(a.rowId), std::nullopt);
    EXPECT_THAT(runTask(repository->loadSavedQueueSongs()), IsEmpty());
}

TEST_F(LocalSongData, SavedQueueSongsOfEveryLibraryComeInQueueOrderWithTheirLocalData)
{
    const LibrarySong first = storeSong(u"1"_s, 5);
    const LibrarySong second = storeSong(u"2"_s, 9, u"srv2"_s, u"sec"_s);
    const LibrarySong third = storeSong(u"3"_s, 1);
    storeSong(u"not-queued"_s);
    LocalSongInfo cached = local(first.rowId);
    cached.cachedFilePath = u"/cache/1.mp3"_s;
    // The rows must exist before the order is saved, as saveQueueOrder only updates existing ones.
    // They are saved in another order than the queue's.
    runTask(repository->saveLocalSongInfos({ local(third.rowId), cached, local(second.rowId) }));
    runTask(repository->saveQueueOrder({ second.rowId, first.rowId, third.rowId }));

    const QList<LibrarySong> queue = runTask(repository->loadSavedQueueSongs());

    EXPECT_THAT(itemIds(queue), ElementsAre(u"2"_s, u"1"_s, u"3"_s));
    ASSERT_EQ(queue.size(), 3);
    ASSERT_TRUE(queue[1].localSongInfo);
    EXPECT_EQ(queue[1].localSongInfo->cachedFilePath, u"/cache/1.mp3"_s);
    EXPECT_EQ(queue[1].localSongInfo->lastQueueOrder, 1);
}

TEST_F(LocalSongData, LyricOffsetChangesAnExistingRowAndCreatesNone)
{
    const LibrarySong kept = storeSong(u"1"_s);
    const LibrarySong bare = storeSong(u"2"_s);
    LocalSongInfo info = local(kept.rowId);
    info.savedLyrics = u"words"_s;
    runTask(repository->saveLocalSongInfo(info));

    runTask(repository->saveLyricOffset(kept.rowId, 1500));
    // No row matches this id, so the 700 is dropped.
    runTask(repository->saveLyricOffset(bare.rowId, 700));

    const std::optional<LocalSongInfo> read = runTask(repository->findLocalSongInfo(kept.rowId));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->lyricOffset, 1500);
    EXPECT_EQ(read->savedLyrics, u"words"_s);
    EXPECT_FALSE(runTask(repository->findLocalSongInfo(bare.rowId)));
}

TEST_F(LocalSongData, CachedSongsAreThoseOfOneLibraryWithAFileNewestFirst)
{
    const LibrarySong older = storeSong(u"old"_s, 2);
    const LibrarySong newer = storeSong(u"new"_s, 8);
    const LibrarySong uncached = storeSong(u"plain"_s, 9);
    const LibrarySong otherSection = storeSong(u"sec"_s, 3, u"srv"_s, u"other"_s);
    const LibrarySong otherServer = storeSong(u"far"_s, 4, u"srv2"_s);
    QList<LocalSongInfo> infos;
    for (const LibrarySong& song : { older, newer, otherSection, otherServer }) {
        LocalSongInfo info = local(song.rowId);
        info.cachedFilePath = u"/cache/"_s + song.id;
        infos.append(info);
    }
    // The newest song has a local row but no file; if a row were enough, it would head the list.
    LocalSongInfo noFile = local(uncached.rowId);
    noFile.lyricOffset = 10;
    infos.append(noFile);
    runTask(repository->saveLocalSongInfos(infos));

    // The section comes before the server here, the other way round from storeSong.
    const QList<LibrarySong> cached = runTask(repository->findCachedSongs(u"default"_s, u"srv"_s));

    EXPECT_THAT(itemIds(cached), ElementsAre(u"new"_s, u"old"_s));
    ASSERT_EQ(cached.size(), 2);
    EXPECT_EQ(cached[0].localSongInfo->cachedFilePath, u"/cache/new"_s);
}

TEST_F(LocalSongData, SongsByItemIdsAreTheServersInEverySectionNewestFirst)
{
    storeSong(u"1"_s, 3);
    storeSong(u"2"_s, 7, u"srv"_s, u"music2"_s);
    storeSong(u"3"_s, 5);
    storeSong(u"1"_s, 9, u"srv2"_s); // the same item id on another server
    storeSong(u"4"_s, 8);

    // 9 is stored nowhere and adds nothing. Days 7, 5 and 3 put the songs in the order 2, 3, 1,
    // while 4 was not asked for.
    const QList<LibrarySong> songs
        = runTask(repository->findSongsByItemIds({ u"1"_s, u"2"_s, u"3"_s, u"9"_s }, u"srv"_s));

    EXPECT_THAT(itemIds(songs), ElementsAre(u"2"_s, u"3"_s, u"1"_s));
    for (const LibrarySong& song : songs) {
        EXPECT_EQ(song.serverId, u"srv"_s);
        EXPECT_TRUE(song.localSongInfo);
    }
    EXPECT_THAT(runTask(repository->findSongsByItemIds({}, u"srv"_s)), IsEmpty());
}

TEST_F(LocalSongData, SongsByManyItemIdsKeepTheNewestFirstOrderAcrossStatements)
{
    QStringList ids;
    DatabaseBatch batch;
    // The seconds are i * 7919 mod 1200, so 0, 719, 238 and so on. 7919 and 1200 share no factor,
    // so each of the 1200 songs gets a second of its own.
    for (int i = 0; i < 1200; ++i) {
        Song song(u"subsonic"_s, u"srv"_s, u"default"_s);
        song.id = u"id-"_s + QString::number(i);
        song.title = song.id;
        song.albumId = u"al"_s;
        song.type = u"music"_s;
        // Interleaved so that every slice holds old and new songs.
        song.createTime = QDateTime(QDate(2020, 1, 1), QTime(0, 0), QTimeZone::utc()).addSecs((i * 7919) % 1200);
        batch.insertOrReplace(u"song"_s, songColumns(), songToRow(librarySongFromSong(song)));
        ids.append(song.id);
    }
    runTask(db->commit(std::move(batch)));

    const QList<LibrarySong> songs = runTask(repository->findSongsByItemIds(ids, u"srv"_s));

    ASSERT_EQ(songs.size(), 1200);
    for (qsizetype i = 1; i < songs.size(); ++i)
        ASSERT_GE(*songs[i - 1].createTime, *songs[i].createTime) << i;
}

TEST_F(LocalSongData, WithoutAnOpenDatabaseTheErrorReachesTheCaller)
{
    // A null database stands for one that is not open. The repository is a local object, so the
    // fixture's pointer to it is good only until the test body ends.
    LibraryRepository closed(nullptr, services.eventBus());
    repository = &closed;
    EXPECT_THROW(runTask(repository->findLocalSongInfo(u"x"_s)), DatabaseError);
    EXPECT_THROW(runTask(repository->saveQueueOrder({ u"x"_s })), DatabaseError);
    LibrarySong song;
    EXPECT_THROW(runTask(repository->attachLocalSongInfo(song)), DatabaseError);
}

} // namespace
