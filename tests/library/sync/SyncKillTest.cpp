#include "library/sync/SyncTestLibrary.h"

#include "library/sync/KilledChild.h"

#include <sqlite3.h>

namespace {

constexpr const char* midWriteLine = "mid-write";

// On the database thread: once a write transaction has run for a while, say
// so and stall inside it, so the parent's SIGKILL lands in the middle of it.
int stallInsideWrite(void* handle)
{
    static int steps = 0;
    if (sqlite3_get_autocommit(static_cast<sqlite3*>(handle)) == 0 && ++steps == 200) {
        announceAndStall(midWriteLine);
    }
    return 0;
}

} // namespace

// The child half: only runs when the parent below starts this program for it.
TEST_F(SyncTest, KillChildWritesUntilKilled)
{
    if (qEnvironmentVariableIsEmpty(killDbVariable))
        GTEST_SKIP() << "started by SyncKilledMidWrite only";
    library.songIds = FakeServerLibrary::ids(u"s"_s, 0, 3000);
    auto install = [](SqliteDatabase& connection) {
        sqlite3_progress_handler(connection.handle(), 100, &stallInsideWrite, connection.handle());
    };
    runTask(db->run(std::move(install)));
    runTask(sync->syncLibrary(nullptr, true));
    FAIL() << "the parent should have killed this process";
}

TEST_F(SyncTest, KilledMidWriteLeavesASoundFileThatTheNextSyncCompletes)
{
    QTemporaryDir childDir;
    ASSERT_TRUE(childDir.isValid());
    const QString file = childDir.filePath(u"tolvane.db"_s);
    const KilledChild child = killChildWhenItSays(file, u"SyncTest.KillChildWritesUntilKilled"_s, midWriteLine);
    ASSERT_TRUE(child.reached) << child.output.toStdString();
    ASSERT_TRUE(child.finished);
    EXPECT_TRUE(child.crashed);

    std::shared_ptr<LibraryDatabase> reopened = runTask(openLibraryDatabaseAt(file, std::nullopt));
    ASSERT_NE(reopened, nullptr);
    const SqlRows check = runTask(reopened->query(u"PRAGMA integrity_check"_s));
    ASSERT_EQ(check.size(), 1);
    EXPECT_EQ(check.first().at(0).toString(), u"ok"_s);
    // The interrupted batch left nothing half-written behind.
    EXPECT_EQ(runTask(reopened->query(u"SELECT count(*) n FROM song"_s)).first().integer(u"n"), 0);

    // The synchronisation goes with the repository it was handed.
    sync.reset();
    libraryStage.emplace(services, reopened);
    repository = &libraryStage->repository();
    sync = std::make_unique<LibrarySyncService>(context(), *repository);
    db = reopened;
    library.songIds = FakeServerLibrary::ids(u"s"_s, 0, 3000);
    runTask(sync->syncLibrary(nullptr, true));
    EXPECT_EQ(count(u"SELECT count(*) n FROM song"_s), 3000);
    EXPECT_EQ(runTask(reopened->query(u"PRAGMA integrity_check"_s)).first().at(0).toString(), u"ok"_s);
}
