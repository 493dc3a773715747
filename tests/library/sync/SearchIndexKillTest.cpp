/*
 * Proves that a synchronisation killed while the search index is being rebuilt leaves a file that
 * still answers searches, and that the next synchronisation repairs the index. The parent test
 * starts this program again to run the child test, whose SQL trace hook reports the moment and
 * stalls until the kill. The parent then reopens the child's file, moves the fixture onto it, and
 * compares search results and index state before and after another synchronisation.
 */
#include "library/sync/SyncTestLibrary.h"

#include "library/sync/KilledChild.h"

#include "library/LibraryFilters.h"
#include "library/LibrarySearchIndex.h"
#include "support/QtPrinters.h"

#include <sqlite3.h>

#include <cstring>

namespace {

constexpr const char* midRebuildLine = "mid-rebuild";

// On the database thread: when the rebuild at the end of the synchronisation
// starts indexing songs, say so and stall there, so that the parent's SIGKILL
// lands after the index was emptied and before it is current again.
int stallInRebuild(unsigned, void*, void*, void* sql)
{
    // SQLite passes the statement text as the last argument when a statement starts. The 30 is the
    // length of the compared prefix, so the rest of the statement does not matter.
    if (std::strncmp(static_cast<const char*>(sql), "INSERT INTO song_search (rowid", 30) == 0) {
        announceAndStall(midRebuildLine);
    }
    return 0;
}

class SearchIndexKill : public SyncTest
{
protected:
    // Searches within the client's own library and returns item ids in id order. The page size 0
    // sets no limit here: the tests expect 100 ids back.
    QStringList found(LibraryRepository& repo, const QString& keyword)
    {
        const QList<LibraryFilter> filters = addLibraryScope(
            client->server().id, client->sectionId(), QList<LibraryFilter> { LibraryFilter::keyword(keyword) });
        QStringList ids;
        for (const LibrarySong& song :
            runTask(repo.querySongs(filters, 1, 0, { SortType::idAsc }, MusicServerType::navidrome)).items)
            ids.append(song.id);
        return ids;
    }
    SongSearchIndexState state(LibraryDatabase& database)
    {
        auto read = [](SqliteDatabase& connection) { return songSearchIndexState(connection); };
        return runTask(database.run(std::move(read)));
    }
};

} // namespace

// The child half: only runs when the parent below starts this program for it.
TEST_F(SearchIndexKill, ChildSyncsUntilKilledInTheRebuild)
{
    // In an ordinary run nobody kills this process, so without the skip it would reach the FAIL
    // below.
    if (qEnvironmentVariableIsEmpty(killDbVariable))
        GTEST_SKIP() << "started by KilledInTheRebuild only";
    library.songIds = FakeServerLibrary::ids(u"s"_s, 0, 3000);
    // A trace hook belongs to one connection, so it is installed on the database's own and before
    // the synchronisation starts.
    auto install = [](SqliteDatabase& connection) {
        sqlite3_trace_v2(connection.handle(), SQLITE_TRACE_STMT, &stallInRebuild, nullptr);
    };
    runTask(db->run(std::move(install)));
    runTask(sync->syncLibrary(nullptr, true));
    FAIL() << "the parent should have killed this process";
}

TEST_F(SearchIndexKill, KilledInTheRebuildLeavesSearchesToTheScanUntilTheNextSync)
{
    QTemporaryDir childDir;
    ASSERT_TRUE(childDir.isValid());
    const QString file = childDir.filePath(u"tolvane.db"_s);
    const KilledChild child
        = killChildWhenItSays(file, u"SearchIndexKill.ChildSyncsUntilKilledInTheRebuild"_s, midRebuildLine);
    ASSERT_TRUE(child.reached) << child.output.toStdString();
    ASSERT_TRUE(child.finished);
    EXPECT_TRUE(child.crashed);

    std::shared_ptr<LibraryDatabase> reopened = runTask(openLibraryDatabaseAt(file, std::nullopt));
    ASSERT_NE(reopened, nullptr);
    // The service works on the old repository, so it goes before that repository is replaced.
    sync.reset();
    libraryStage.emplace(services, reopened);
    repository = &libraryStage->repository();
    sync = std::make_unique<LibrarySyncService>(context(), *repository);
    db = reopened;
    // The songs arrived; the index was emptied and never finished.
    EXPECT_EQ(count(u"SELECT count(*) n FROM song"_s), 3000);
    EXPECT_EQ(count(u"SELECT count(*) n FROM song_search WHERE song_search MATCH 'son'"_s), 0);
    EXPECT_NE(state(*reopened), SongSearchIndexState::current);
    // Ids are padded to six digits, so "s0001" matches s000100 to s000199, exactly 100 songs. With
    // the index empty, only a scan of the songs can find them.
    QStringList expected;
    for (int i = 100; i < 200; ++i)
        expected.append(u"s%1"_s.arg(i, 6, 10, QLatin1Char('0')));
    EXPECT_EQ(found(*repository, u"song s0001"_s), expected);

    runTask(sync->syncLibrary(nullptr, false));
    EXPECT_EQ(state(*reopened), SongSearchIndexState::current);
    EXPECT_EQ(count(u"SELECT count(*) n FROM song_search WHERE song_search MATCH 'son'"_s), 3000);
    // The finished index must give the same list as the scan did.
    EXPECT_EQ(found(*repository, u"song s0001"_s), expected);
}
