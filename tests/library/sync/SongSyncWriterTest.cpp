#include "library/sync/SyncTestLibrary.h"

#include "library/sync/KilledChild.h"
#include "library/sync/SongSyncWriter.h"
#include "support/TestEnvironment.h"

#include <QThread>

#include <sqlite3.h>

#include <atomic>

namespace {

constexpr const char* loadingLine = "loading-without-indexes";

// The indexes of a file as (name, statement), sorted: what a list query can use.
QStringList indexesOf(LibraryDatabase& db)
{
    QStringList out;
    for (const SqlRow& row : runTask(db.query(u"SELECT name || ': ' || sql AS line FROM sqlite_master "
                                              "WHERE type = 'index' AND sql IS NOT NULL ORDER BY name"_s)))
        out.append(row.text(u"line"));
    return out;
}

// Every stored value of the library's song and folder rows, in key order.
QStringList rowsOf(LibraryDatabase& db, const QString& serverId)
{
    QStringList out;
    for (const QString& table : { u"song"_s, u"folder"_s }) {
        const SqlRows rows
            = runTask(db.query(u"SELECT * FROM "_s + table + u" WHERE server_id = ? ORDER BY _id"_s, { serverId }));
        for (const SqlRow& row : rows) {
            QStringList values;
            for (int i = 0; i < row.columnCount(); ++i)
                values.append(row.at(i).isNull() ? u"NULL"_s : row.at(i).toString());
            out.append(table + u": "_s + values.join(u'|'));
        }
    }
    return out;
}

QStringList listIndexNames()
{
    QStringList names = SongSyncWriter::deferrableIndexNames();
    names.sort();
    return names;
}

// The list-order indexes a raw look at the file finds, without opening it as a
// library (which would build the missing ones).
QStringList songListIndexesInFile(const QString& file)
{
    sqlite3* handle = nullptr;
    QStringList names;
    if (sqlite3_open_v2(file.toUtf8().constData(), &handle, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(handle, "SELECT name FROM sqlite_master WHERE type = 'index' AND tbl_name = 'song'", -1,
            &statement, nullptr);
        while (sqlite3_step(statement) == SQLITE_ROW)
            names.append(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0))));
        sqlite3_finalize(statement);
    }
    sqlite3_close(handle);
    QStringList listed;
    for (const QString& name : listIndexNames()) {
        if (names.contains(name))
            listed.append(name);
    }
    return listed;
}

} // namespace

TEST(SongSyncWriterIndexes, DefersEveryPlainSongIndexOfTheSchemaAndNoConstraint)
{
    const QStringList names = listIndexNames();
    EXPECT_GE(names.size(), 10);
    EXPECT_TRUE(names.contains(u"song_title_alpha_index"_s));
    EXPECT_FALSE(names.contains(u"song_unique_index"_s));
    for (const QString& name : names)
        EXPECT_TRUE(name.startsWith(u"song_"_s)) << name.toStdString();
}

// A first sync into an empty library loads without the list-order indexes and
// builds them at its end; the file it leaves is the one a sync that kept them
// row by row writes.
TEST_F(SyncTest, FirstSyncIntoAnEmptyLibraryEndsWithTheSameIndexesAndRows)
{
    library.songIds = FakeServerLibrary::ids(u"s"_s, 0, 2300);
    const QStringList freshIndexes = indexesOf(*db);
    runTask(sync->syncLibrary(nullptr, true));
    EXPECT_TRUE(logText().contains(u"list indexes built in"_s)) << logText().toStdString();
    EXPECT_EQ(indexesOf(*db), freshIndexes);
    const QStringList bulkRows = rowsOf(*db, u"srv"_s);
    EXPECT_EQ(count(u"SELECT count(*) n FROM song"_s), 2300);

    // The same sync into a library that holds a row already keeps its indexes.
    QTemporaryDir otherDir;
    std::shared_ptr<LibraryDatabase> other = runTask(openLibraryDatabaseAt(otherDir.filePath(u"t.db"_s), {}));
    ASSERT_NE(other, nullptr);
    LibraryRepository otherRepository(other, services.eventBus());
    Song foreign(u"navidrome"_s, u"elsewhere"_s, u"default"_s);
    foreign.id = u"x1"_s;
    foreign.title = u"Other"_s;
    foreign.album = u"Other"_s;
    foreign.albumId = u"a"_s;
    foreign.artists = { u"A"_s };
    foreign.artistIds = { u"a"_s };
    foreign.type = u"music"_s;
    runTask(otherRepository.saveSongs({ librarySongFromSong(foreign) }));
    LibrarySyncService otherSync(context(), otherRepository);
    // The same sync id, written into every row.
    syncCounter = 0;
    logMark.emplace();
    runTask(otherSync.syncLibrary(nullptr, true));
    EXPECT_FALSE(logText().contains(u"list indexes built in"_s));
    EXPECT_EQ(indexesOf(*other), freshIndexes);
    EXPECT_EQ(rowsOf(*other, u"srv"_s), bulkRows);
}

// A write that fails mid-walk fails the step, keeps the library marked
// unfinished and leaves no list index missing; a stopped walk does the same.
TEST_F(SyncTest, FailedOrStoppedFirstSyncLeavesNoIndexMissing)
{
    const QStringList freshIndexes = indexesOf(*db);
    library.songIds = FakeServerLibrary::ids(u"s"_s, 0, 2300);
    runTask(db->execute(u"CREATE TRIGGER refuse BEFORE INSERT ON song WHEN NEW.item_id = 's001700' "
                        "BEGIN SELECT RAISE(ABORT, 'refused'); END"_s));
    runTask(sync->syncLibrary(nullptr, true));
    EXPECT_TRUE(logText().contains(u"refused"_s)) << logText().toStdString();
    EXPECT_FALSE(logText().contains(u"歌曲数据同步完成"_s));
    EXPECT_TRUE(runTask(repository->isSyncUnfinished(u"default"_s, u"srv"_s)));
    EXPECT_FALSE(sync->isRunning());
    runTask(db->execute(u"DROP TRIGGER refuse"_s));
    runTask(db->execute(u"DELETE FROM song"_s));
    EXPECT_EQ(indexesOf(*db), freshIndexes);

    // Stopped once the second round has been asked for.
    int asked = 0;
    client->onListSongs = [this, &asked](const SongListQuery& query) {
        if (++asked == 3)
            sync->cancel();
        return library.songPage(*client, query);
    };
    logMark.emplace();
    runTask(sync->syncLibrary(nullptr, true));
    EXPECT_TRUE(logText().contains(u"取消同步任务"_s)) << logText().toStdString();
    EXPECT_EQ(indexesOf(*db), freshIndexes);
}

// The UI thread only hands pages over: every row of a sync, songs, folders,
// albums and artists alike, is written on another thread.
TEST_F(SyncTest, EveryRowOfASyncIsWrittenOffTheUiThread)
{
    library.songIds = FakeServerLibrary::ids(u"s"_s, 0, 1200);
    library.albumIds = FakeServerLibrary::ids(u"al"_s, 0, 30);
    library.artistIds = FakeServerLibrary::ids(u"ar"_s, 0, 20);
    struct Seen
    {
        QThread* uiThread = QThread::currentThread();
        std::atomic<int> onUiThread = 0;
        QHash<QString, int> elsewhere;
    };
    static Seen* seen;
    Seen counts;
    seen = &counts;
    auto watch = [](SqliteDatabase& connection) {
        sqlite3_update_hook(
            connection.handle(),
            [](void*, int, const char*, const char* table, sqlite3_int64) {
                if (QThread::currentThread() == seen->uiThread)
                    ++seen->onUiThread;
                else
                    ++seen->elsewhere[QString::fromUtf8(table)];
            },
            nullptr);
    };
    runTask(db->run(std::move(watch)));
    runTask(sync->syncLibrary(nullptr, true));
    auto unwatch = [](SqliteDatabase& connection) { sqlite3_update_hook(connection.handle(), nullptr, nullptr); };
    runTask(db->run(std::move(unwatch)));
    EXPECT_EQ(counts.onUiThread, 0);
    EXPECT_GE(counts.elsewhere.value(u"song"_s), 1200);
    EXPECT_GT(counts.elsewhere.value(u"folder"_s), 0);
    EXPECT_GE(counts.elsewhere.value(u"album"_s), 30);
    EXPECT_GE(counts.elsewhere.value(u"artist"_s), 20);
    EXPECT_EQ(count(u"SELECT count(*) n FROM song"_s), 1200);
}

namespace {

// On the database thread: once song rows are going in without the list
// indexes, say so and stall inside the transaction until the parent's SIGKILL.
int stallWhileLoading(void* handle)
{
    auto* db = static_cast<sqlite3*>(handle);
    if (sqlite3_get_autocommit(db) == 0 && sqlite3_total_changes(db) > 500)
        announceAndStall(loadingLine);
    return 0;
}

} // namespace

// The child half: only runs when the parent below starts this program for it.
TEST_F(SyncTest, KillChildLoadsWithoutIndexesUntilKilled)
{
    if (qEnvironmentVariableIsEmpty(killDbVariable))
        GTEST_SKIP() << "started by FirstSyncKilledWhileLoading only";
    library.songIds = FakeServerLibrary::ids(u"s"_s, 0, 3000);
    auto install = [](SqliteDatabase& connection) {
        sqlite3_progress_handler(connection.handle(), 100, &stallWhileLoading, connection.handle());
    };
    runTask(db->run(std::move(install)));
    runTask(sync->syncLibrary(nullptr, true));
    FAIL() << "the parent should have killed this process";
}

TEST_F(SyncTest, FirstSyncKilledWhileLoadingGetsItsIndexesBackAtTheNextOpen)
{
    QTemporaryDir childDir;
    ASSERT_TRUE(childDir.isValid());
    const QString file = childDir.filePath(u"tolvane.db"_s);
    const KilledChild child
        = killChildWhenItSays(file, u"SyncTest.KillChildLoadsWithoutIndexesUntilKilled"_s, loadingLine);
    ASSERT_TRUE(child.reached) << child.output.toStdString();
    ASSERT_TRUE(child.finished);
    EXPECT_TRUE(child.crashed);
    // The kill landed in the window the indexes are missing in.
    EXPECT_TRUE(songListIndexesInFile(file).isEmpty());

    std::shared_ptr<LibraryDatabase> reopened = runTask(openLibraryDatabaseAt(file, std::nullopt));
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(songListIndexesInFile(file), listIndexNames());
    EXPECT_EQ(indexesOf(*reopened), indexesOf(*db));
    EXPECT_EQ(runTask(reopened->query(u"PRAGMA integrity_check"_s)).first().at(0).toString(), u"ok"_s);

    // The next sync completes the library, its indexes kept as it goes.
    sync.reset();
    services.setLibraryDatabase(reopened);
    repository = services.libraryRepository();
    sync = std::make_unique<LibrarySyncService>(context(), *repository);
    library.songIds = FakeServerLibrary::ids(u"s"_s, 0, 3000);
    runTask(sync->syncLibrary(nullptr, true));
    EXPECT_EQ(runTask(reopened->query(u"SELECT count(*) n FROM song"_s)).first().integer(u"n"), 3000);
    EXPECT_EQ(indexesOf(*reopened), indexesOf(*db));
}

namespace {

// Every row of a table, one line each, in key order.
QStringList tableRows(LibraryDatabase& db, const QString& table)
{
    QStringList out;
    for (const SqlRow& row : runTask(db.query(u"SELECT * FROM "_s + table + u" ORDER BY 1, 2"_s))) {
        QStringList values;
        for (int i = 0; i < row.columnCount(); ++i)
            values.append(row.at(i).isNull() ? u"NULL"_s : row.at(i).toString());
        out.append(values.join(u'|'));
    }
    return out;
}

QStringList missingFrom(const QStringList& after, const QStringList& before)
{
    QStringList missing;
    for (const QString& line : before) {
        if (!after.contains(line))
            missing.append(line);
    }
    return missing;
}

struct MidPagesFailure
{
    const char* name;
    bool storedBefore; // the library held rows of the server when the sync began
};

class ServerFailsMidPages : public SyncTest, public testing::WithParamInterface<MidPagesFailure>
{
};

} // namespace

// The server fails on the third of six pages: nothing the library held before
// is lost or changed, its local data, its folders and its list indexes included.
TEST_P(ServerFailsMidPages, LosesNothingTheLibraryHeldBefore)
{
    const QStringList freshIndexes = indexesOf(*db);
    library.songIds = FakeServerLibrary::ids(u"s"_s, 0, 3000);
    if (GetParam().storedBefore) {
        // Songs the walk reaches only after the failure, and songs the server no longer has.
        storeSongs(library.songIds.mid(2000) + FakeServerLibrary::ids(u"g"_s, 0, 20), u"OLD"_s);
        runTask(db->execute(u"INSERT INTO local_song (_id, cached_file_path, last_play_progress) "
                            "SELECT _id, '/cache/' || item_id, 61000 FROM song"_s));
    }
    const QStringList songsBefore = rowsOf(*db, u"srv"_s);
    const QStringList localBefore = tableRows(*db, u"local_song"_s);
    client->onListSongs = [this](const SongListQuery& query) -> PagedList<Song> {
        if (query.page == 3)
            throw FakeLibraryClient::serverDown();
        return library.songPage(*client, query);
    };

    runTask(sync->syncLibrary(nullptr, true));

    EXPECT_TRUE(logText().contains(u"同步数据失败："_s)) << logText().toStdString();
    EXPECT_FALSE(sync->isRunning());
    EXPECT_TRUE(runTask(repository->isSyncUnfinished(u"default"_s, u"srv"_s)));
    EXPECT_EQ(missingFrom(rowsOf(*db, u"srv"_s), songsBefore), QStringList());
    EXPECT_EQ(tableRows(*db, u"local_song"_s), localBefore);
    EXPECT_EQ(indexesOf(*db), freshIndexes);
    EXPECT_EQ(runTask(db->query(u"PRAGMA integrity_check"_s)).first().at(0).toString(), u"ok"_s);
}

INSTANTIATE_TEST_SUITE_P(Cases, ServerFailsMidPages,
    testing::Values(MidPagesFailure { "firstSync", false }, MidPagesFailure { "laterSync", true }),
    [](const testing::TestParamInfo<MidPagesFailure>& info) { return info.param.name; });

class OlderLibraryFile : public SyncTest, public testing::WithParamInterface<int>
{
};

// A library file an older version of the program left is upgraded on open and
// synchronised with its own server: every song arrives, the data only this
// device had stays, and every list index is there at the end, whether the
// upgrade emptied the song table (a first sync, its indexes built at the end)
// or kept it (kept as it goes).
TEST_P(OlderLibraryFile, OpensAndSyncsKeepingWhatOnlyThisDeviceKnew)
{
    const int version = GetParam();
    const QString file = dir.filePath(u"older.db"_s);
    {
        const QByteArray script = testenv::readFixture(u"library/schema-v%1.sql"_s.arg(version));
        ASSERT_FALSE(script.isEmpty());
        auto old = SqliteDatabase::open(file, SqliteDatabase::OpenOptions { false, false });
        old->executeScript(QString::fromUtf8(script));
    }
    std::shared_ptr<LibraryDatabase> upgraded = runTask(openLibraryDatabaseAt(file, std::nullopt));
    ASSERT_NE(upgraded, nullptr);
    EXPECT_EQ(runTask(upgraded->query(u"PRAGMA user_version"_s)).first().at(0).toInt(), librarySchemaVersion);
    useDatabase(upgraded);
    // The file's own server and library: S1 is the song the older version stored.
    auto own = std::make_shared<FakeLibraryClient>(MusicServerType::subsonic, u"srv1"_s, false);
    own->section = u"sec1"_s;
    useClient(own);
    library.songIds = QStringList { u"S1"_s } + FakeServerLibrary::ids(u"s"_s, 0, 1200);
    const QStringList localBefore = tableRows(*db, u"local_song"_s);
    ASSERT_EQ(localBefore.size(), 1);

    runTask(sync->syncLibrary(nullptr, true));

    EXPECT_TRUE(logText().contains(u"服务器数据同步完成"_s)) << logText().toStdString();
    EXPECT_EQ(count(u"SELECT count(*) n FROM song WHERE server_id = 'srv1' AND section_id = 'sec1'"_s), 1201);
    EXPECT_EQ(logText().contains(u"list indexes built in"_s), version < 18);
    EXPECT_EQ(songListIndexesInFile(file), listIndexNames());
    EXPECT_EQ(tableRows(*db, u"local_song"_s), localBefore);
    const std::optional<LibrarySong> s1 = runTask(findSongByItemId(*db, u"srv1"_s, u"S1"_s));
    ASSERT_TRUE(s1);
    EXPECT_EQ(s1->title, u"Song S1"_s);
    ASSERT_TRUE(s1->localSongInfo);
    EXPECT_EQ(s1->localSongInfo->cachedFilePath, u"/cache/S1.mp3"_s);
    EXPECT_EQ(count(u"SELECT count(*) n FROM download_task"_s), 1);
    EXPECT_FALSE(runTask(repository->isSyncUnfinished(u"sec1"_s, u"srv1"_s)));
}

INSTANTIATE_TEST_SUITE_P(Versions, OlderLibraryFile, testing::Values(12, 18));
