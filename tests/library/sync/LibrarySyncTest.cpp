/*
 * Runs the library synchronisation against a fake server and a real database and checks what it
 * asks, stores, deletes and reports. A test sets the server's ids, its song count and the handlers
 * of the fake client, runs the sync, then compares the recorded queries, table rows, task events
 * and log text. The main rule under test is that stored rows count as lost only after a complete
 * paging; cancelled, failing and misbehaving servers are tried against it. Later tests cover
 * playlists and the hold that keeps a library from being written while it is removed.
 */
#include "library/sync/SyncTestLibrary.h"

#include "library/db/SqlTypes.h"
#include "library/sync/LibrarySyncPages.h"

namespace {

// Turns the recorded song queries into short marks, page number and direction, so that page 2 in
// descending order reads "2d". A query without a sort takes the direction of a default SortOption.
QStringList pagesAsked(const FakeLibraryClient& client)
{
    QStringList pages;
    for (const SongListQuery& query : client.songQueries) {
        const SortOption order = query.sorts && !query.sorts->isEmpty() ? query.sorts->first() : SortOption {};
        pages.append(u"%1%2"_s.arg(query.page).arg(order.descending ? u"d"_s : u"a"_s));
    }
    return pages;
}

} // namespace

// ---- Refusals and decisions --------------------------------------------------

TEST_F(SyncTest, RefusesWithoutServerOrNetworkAndFiresNothing)
{
    current.record = nullptr;
    runTask(sync->syncLibrary());
    // Events are delivered before the check; an empty list would otherwise prove nothing.
    flushEvents();
    EXPECT_TRUE(taskEvents.isEmpty());
    EXPECT_TRUE(logText().contains(u"未选择服务器或服务器未连接"));

    // The server is back and only the network is missing, so the second refusal has its own cause
    // and its own log line.
    current.record = server;
    network.usable = false;
    runTask(sync->syncLibrary());
    flushEvents();
    EXPECT_TRUE(taskEvents.isEmpty());
    EXPECT_TRUE(logText().contains(u"同步数据任务正在进行或当前处于离线模式"));
    // Counted over both attempts: neither refusal may reach the server.
    EXPECT_EQ(client->calls, 0);
}

TEST_F(SyncTest, SecondSyncWhileOneRunsIsRefusedAndChangesNothing)
{
    library.songIds = FakeServerLibrary::ids(u"s"_s, 0, 10);
    serverCount = 10;
    // The fake server answers at once, so now and then the database answers
    // before the sync first waits and the whole sync ends inside the call;
    // the refusal is checked on a sync that is still under way.
    std::optional<QCoro::Task<void>> started;
    for (int attempt = 0; attempt < 50; ++attempt) {
        // Starting the task runs it up to its first wait; isRunning then tells whether it is still
        // under way or already done.
        started.emplace(sync->syncLibrary());
        if (sync->isRunning())
            break;
        // A sync that ended inside the call is collected before the next attempt. It has stored
        // the ten songs already, which does no harm, because the final check compares only the
        // stored ids.
        runTask(std::move(*started));
        started.reset();
    }
    ASSERT_TRUE(started && sync->isRunning());
    QCoro::Task<void> first = std::move(*started);
    // Taken while the first sync is suspended, so any request made by the refused one would show
    // as a difference.
    const int callsBefore = client->calls;
    runTask(sync->syncLibrary());
    EXPECT_EQ(client->calls, callsBefore);
    EXPECT_TRUE(logText().contains(u"同步数据任务正在进行或当前处于离线模式"));
    runTask(std::move(first));
    EXPECT_FALSE(sync->isRunning());
    EXPECT_EQ(column(u"song"_s, u"item_id"_s), sortedSongIds());
}

// In direct mode nothing is copied into the database: ten songs are on offer, yet no client call
// and no row follow, only the start and end of the overall task.
TEST_F(SyncTest, DirectServerOnlyRefreshesItsStatus)
{
    server->directMode = true;
    library.songIds = FakeServerLibrary::ids(u"s"_s, 0, 10);
    serverCount = 10;
    runTask(sync->syncLibrary());
    flushEvents();
    EXPECT_EQ(messagesOf(BackgroundTaskType::loadingData), (QStringList { u"<running>"_s, u"<end>"_s }));
    EXPECT_EQ(taskEvents.size(), 2);
    EXPECT_EQ(client->calls, 0);
    EXPECT_EQ(count(u"SELECT count(*) n FROM song"_s), 0);
    EXPECT_TRUE(logText().contains(u"服务器状态同步完成"));
    EXPECT_FALSE(sync->isRunning());
}

// One combination of what the sync looks at before it starts: force, stored songs, the server's
// count, the incremental setting and the mark of an unfinished run.
struct DecisionCase
{
    // Used as the name of the generated test, where GoogleTest allows only letters, digits and
    // underscores.
    const char* name;
    bool force;
    int localSongs;
    // Empty when the server gives no count, which is not the same as a count of 0.
    std::optional<int> serverCount;
    bool incremental;
    bool syncs;
    const char* logLine; // expected when it does not sync
    bool unfinished = false; // an earlier synchronisation did not finish
};

class SyncDecision : public SyncTest, public testing::WithParamInterface<DecisionCase>
{
};

TEST_P(SyncDecision, SyncsOnlyWhenForcedEmptyOrBehindWithIncrementalOn)
{
    const DecisionCase& c = GetParam();
    library.songIds = FakeServerLibrary::ids(u"s"_s, 0, 30);
    // The stored songs are the first of the server's 30, so with 5 stored the library is 25
    // behind, and with 30 it is complete.
    storeSongs(library.songIds.mid(0, c.localSongs));
    if (c.unfinished)
        runTask(repository->setSyncUnfinished(u"default"_s, u"srv"_s, true));
    serverCount = c.serverCount;
    prefs.settings.dataFetchSettings.incrementalSync = c.incremental;
    runTask(sync->syncLibrary(nullptr, c.force));
    // A song request is the sign that the sync went ahead; a skipped one ends before the first
    // page is asked for.
    EXPECT_EQ(!client->songQueries.isEmpty(), c.syncs);
    if (!c.syncs) {
        EXPECT_TRUE(logText().contains(QString::fromUtf8(c.logLine))) << logText().toStdString();
    }
    EXPECT_FALSE(sync->isRunning());
}

// With 30 stored and 30 counted the server is not ahead, so nothing is read. With 5 against 30 the
// incremental setting decides, unless the run is forced. An unfinished earlier run outweighs both:
// it syncs at 30 of 30 and also with the setting off.
INSTANTIATE_TEST_SUITE_P(Cases, SyncDecision,
    // A missing count is no reason to skip: the server may have anything.
    testing::Values(DecisionCase { "noCountNonEmpty", false, 5, std::nullopt, true, true, "" },
        DecisionCase { "noCountIncrementalOff", false, 5, std::nullopt, false, false, "增量同步未开启，无需同步数据" },
        DecisionCase { "upToDateButUnfinished", false, 30, 30, true, true, "", true },
        DecisionCase { "unfinishedIncrementalOff", false, 5, 30, false, true, "", true },
        DecisionCase { "noCountEmpty", false, 0, std::nullopt, true, true, "" },
        DecisionCase { "noCountForced", true, 5, std::nullopt, true, true, "" },
        DecisionCase { "upToDate", false, 30, 30, true, false, "服务端歌曲数量少于本地歌曲数量，无需同步" },
        DecisionCase { "behindIncrementalOff", false, 5, 30, false, false, "增量同步未开启，无需同步数据" },
        DecisionCase { "behindIncrementalOffForced", true, 5, 30, false, true, "" },
        DecisionCase { "behindIncrementalOn", false, 5, 30, true, true, "" }),
    [](const testing::TestParamInfo<DecisionCase>& info) { return info.param.name; });

// ---- The song step -----------------------------------------------------------

TEST_F(SyncTest, ForcedSyncRereadsEverythingAndOnlyThenDropsWhatTheServerLost)
{
    // 1,200 stored songs, 100 of which the server no longer has; it has 100 new.
    const QStringList kept = FakeServerLibrary::ids(u"s"_s, 0, 1100);
    const QStringList gone = FakeServerLibrary::ids(u"g"_s, 0, 100);
    // Stored are 1,100 songs the server still has and 100 it lost, while its list holds the 1,100
    // and 100 new ones.
    storeSongs(kept + gone);
    library.songIds = kept + FakeServerLibrary::ids(u"n"_s, 0, 100);
    runTask(db->execute(u"INSERT INTO local_song (_id, saved_lyrics) VALUES (?, 'la la')"_s,
        { libraryRowId(u"navidrome"_s, u"srv"_s, u"default"_s, kept.first()) }));
    // Equal to the number of stored songs, so the counts alone show no difference; the changes are
    // found because the run is forced.
    serverCount = 1200;

    runTask(sync->syncLibrary(nullptr, true));

    // At 500 a page the 1,200 songs fill two pages and 200 places of the third. Pages are asked
    // for in pairs, so the fourth is requested too and comes back empty.
    EXPECT_EQ(pagesAsked(*client), (QStringList { u"1a"_s, u"2a"_s, u"3a"_s, u"4a"_s }));
    EXPECT_EQ(column(u"song"_s, u"item_id"_s), sortedSongIds());
    // IS NOT also counts rows whose sync_id is NULL, which a plain inequality would pass over.
    EXPECT_EQ(count(u"SELECT count(*) n FROM song WHERE sync_id IS NOT 'SYNC000001'"_s), 0);
    // Local data survives the rewrite; folders of the lost songs go with them.
    EXPECT_EQ(count(u"SELECT count(*) n FROM local_song WHERE saved_lyrics = 'la la'"_s), 1);
    EXPECT_EQ(count(u"SELECT count(*) n FROM folder WHERE folder_path LIKE '/music/g%'"_s), 0);
    EXPECT_GT(count(u"SELECT count(*) n FROM folder WHERE folder_path LIKE '/music/n%'"_s), 0);
    // Folders are deleted and added in the same run, so each remaining song has to be linked to
    // one afterwards.
    EXPECT_EQ(count(u"SELECT count(*) n FROM song WHERE folder_id IS NULL"_s), 0);
}

TEST_F(SyncTest, ProgressCountsTheSongsOfEachPairInTheInterfaceLanguage)
{
    library.songIds = FakeServerLibrary::ids(u"s"_s, 0, 1200);
    serverCount = 1200;
    runTask(sync->syncLibrary(nullptr, true));
    flushEvents();
    // The number grows by a whole pair of 500-song pages, not by the songs received: the second
    // pair brings only 200, yet the message says 2000.
    EXPECT_EQ(messagesOf(BackgroundTaskType::loadingSong),
        (QStringList {
            u"Syncing song data (0)"_s, u"Syncing song data (1000)"_s, u"Syncing song data (2000)"_s, u"<end>"_s }));
    EXPECT_EQ(messagesOf(BackgroundTaskType::loadingData), (QStringList { u"<running>"_s, u"<end>"_s }));

    // Emptied so that the positions used below count from the first event of the second run.
    taskEvents.clear();
    setCurrentLanguage(AppLanguage::chinese);
    // Forced again, because stored and counted songs are now equal and an ordinary run could be
    // skipped.
    runTask(sync->syncLibrary(nullptr, true));
    flushEvents();
    EXPECT_EQ(messagesOf(BackgroundTaskType::loadingSong).value(1), u"正在同步歌曲数据 (1000)"_s);
    EXPECT_EQ(messagesOf(BackgroundTaskType::loadingAlbum).value(0), u"正在同步专辑数据 (0)"_s);
    EXPECT_EQ(messagesOf(BackgroundTaskType::loadingArtist).value(0), u"正在同步歌手数据 (0)"_s);
    EXPECT_EQ(messagesOf(BackgroundTaskType::loadingSongList).value(0), u"正在同步歌单数据 (0)"_s);
}

// How a server orders its song list, and what an unforced sync may conclude from it: with newest
// first it can stop early, otherwise it has to read the whole list.
struct OrderCase
{
    const char* name;
    bool newestFirst; // the server keeps the asked order
    QStringList pages;
    bool dropsGoneSongs; // only a walk of the whole list sees what went
};

class UnforcedSync : public SyncTest, public testing::WithParamInterface<OrderCase>
{
};

TEST_P(UnforcedSync, PicksUpNewSongsWhateverOrderTheServerAnswersIn)
{
    const OrderCase& c = GetParam();
    const QStringList old = FakeServerLibrary::ids(u"s"_s, 0, 1200);
    // 1,218 songs are stored, 18 of them lost on the server. Against a count of 1,500 the library
    // is behind, so the unforced run does not skip the songs.
    storeSongs(old + FakeServerLibrary::ids(u"g"_s, 0, 18));
    library.songIds = old + FakeServerLibrary::ids(u"t"_s, 0, 300);
    serverCount = 1500;
    // Tells the sync whether it can rely on the order it asks for; the pages expected below differ
    // by this value.
    client->newestFirst = c.newestFirst;
    if (!c.newestFirst) {
        // Its own order, oldest first, whatever was asked.
        client->onListSongs = [this](SongListQuery query) {
            // Replaces whatever order was asked for, so the 300 new songs lie at the end of the
            // list, where a sync that stopped early would miss them.
            query.sorts = QList<SortOption> { SortOption { Sort::recentAdd, false } };
            return library.songPage(*client, query);
        };
    }

    runTask(sync->syncLibrary());

    EXPECT_EQ(pagesAsked(*client), c.pages);
    EXPECT_EQ(count(u"SELECT count(*) n FROM song WHERE item_id LIKE 't%'"_s), 300);
    // The short read never sees the older part of the list, so it cannot know that the 18 songs
    // are gone and must leave them.
    EXPECT_EQ(count(u"SELECT count(*) n FROM song WHERE item_id LIKE 'g%'"_s), c.dropsGoneSongs ? 0 : 18);
}

// With newest first, the first pair ends in a page of known songs and the reading stops there. In
// the server's own order all 1,500 songs are read: three full pages, and an empty fourth as the
// other half of the second pair.
INSTANTIATE_TEST_SUITE_P(Servers, UnforcedSync,
    testing::Values(
        // Page 1 holds the 300 new songs and 200 known; page 2 is all known.
        OrderCase { "newestFirst", true, { u"1d"_s, u"2d"_s }, false },
        OrderCase { "ownOrder", false, { u"1a"_s, u"2a"_s, u"3a"_s, u"4a"_s }, true }),
    [](const testing::TestParamInfo<OrderCase>& info) { return info.param.name; });

// Numbers of rows for a sync that is cancelled part-way, once on an empty table and once with
// songs already stored.
struct InterruptionCase
{
    const char* name;
    int storedBefore; // old songs stored before the interrupted sync
    int storedAfterCancel;
};

class InterruptedSync : public SyncTest, public testing::WithParamInterface<InterruptionCase>
{
};

// Cancels a sync, replaces the service object as a restart would, and checks that the next
// ordinary run closes the gap. The sign that work is missing has to come from the database, since
// the new object knows nothing of the old run.
TEST_P(InterruptedSync, IsCompletedByTheNextUnforcedOneAfterARestart)
{
    const InterruptionCase& c = GetParam();
    const QStringList old = FakeServerLibrary::ids(u"o"_s, 0, c.storedBefore);
    storeSongs(old);
    library.songIds = old + FakeServerLibrary::ids(u"s"_s, 0, 12000);
    serverCount = int(library.songIds.size());
    client->onListSongs = [this](const SongListQuery& query) {
        // Page 23 opens the twelfth pair. The ten pairs before the eleventh are committed, 10,000
        // songs; the eleventh has been read but not written and is lost with the cancellation. The
        // request itself is still answered normally.
        if (query.page == 23)
            sync->cancel();
        return library.songPage(*client, query);
    };
    // Each run writes thousands of rows: on a loaded machine or a sanitizer
    // build that takes longer than a hang check should wait for small tasks.
    const std::chrono::milliseconds limit = defaultTaskLimit() * 5;
    runTask(sync->syncLibrary(), limit);
    flushEvents();
    // Ten pairs share a commit; the next ones, read but not yet written, are
    // dropped when the step stops, and the step still ends its events.
    EXPECT_EQ(count(u"SELECT count(*) n FROM song"_s), c.storedAfterCancel);
    EXPECT_EQ(messagesOf(BackgroundTaskType::loadingSong).last(), u"<end>"_s);
    EXPECT_EQ(messagesOf(BackgroundTaskType::loadingData).last(), u"<end>"_s);
    // The cancellation ends the whole run, not just the song step: albums would have come next.
    EXPECT_TRUE(client->albumQueries.isEmpty());
    EXPECT_TRUE(logText().contains(u"取消同步任务"));

    // The program starts again; meanwhile the server got new songs. The next
    // sync fills the gap and adds them, whatever the counts say.
    sync = std::make_unique<LibrarySyncService>(context(), *repository);
    library.songIds += FakeServerLibrary::ids(u"t"_s, 0, 50);
    // Set equal to the number of stored songs, so by the counts nothing is missing. Only the mark
    // of the unfinished run can make this sync read on.
    serverCount = c.storedAfterCancel;
    // Replaces the handler that cancels at page 23; with the old one the full read would be
    // stopped at the same place again.
    client->onListSongs = [this](const SongListQuery& query) { return library.songPage(*client, query); };
    runTask(sync->syncLibrary(), limit);
    EXPECT_EQ(column(u"song"_s, u"item_id"_s), sortedSongIds());

    // Finished now: the next one reads only the newest pages again.
    client->songQueries.clear();
    // One more than is stored, because an unforced run with equal counts would be skipped and ask
    // for no page at all.
    serverCount = int(library.songIds.size()) + 1;
    runTask(sync->syncLibrary(), limit);
    // The first pair brings only known songs and the mark is cleared, so the run stops there
    // instead of walking the whole list again.
    EXPECT_EQ(pagesAsked(*client), (QStringList { u"1d"_s, u"2d"_s }));
}

// The later sync ends with 11,000 rows: the 1,000 old songs plus ten pairs of new ones. This adds
// up because the newest songs are read first, so the committed pairs hold none of the old ones.
INSTANTIATE_TEST_SUITE_P(Cases, InterruptedSync,
    testing::Values(InterruptionCase { "firstSync", 0, 10000 }, InterruptionCase { "laterSync", 1000, 11000 }),
    [](const testing::TestParamInfo<InterruptionCase>& info) { return info.param.name; });

// One way to break a run, with the step it hits and whether the song list was still read to its
// end.
struct FailureCase
{
    const char* name;
    // Gets the fixture, so a case can either replace a handler of the client or change the
    // database itself.
    std::function<void(SyncTest&)> breakIt;
    BackgroundTaskType failingStep;
    bool songPagingBroken; // the song step never saw every song
};

class SyncFailure : public SyncTest, public testing::WithParamInterface<FailureCase>
{
};

// A failed run is logged and swallowed, not thrown: it must still clear its running state, end its
// events and leave the next run possible.
TEST_P(SyncFailure, ClearsTheRunningMarkEndsItsEventsAndKeepsStoredRows)
{
    library.songIds = FakeServerLibrary::ids(u"s"_s, 0, 1500);
    library.artistIds = FakeServerLibrary::ids(u"a"_s, 0, 3);
    // Five songs the server does not have. They show whether the step for stale rows ran.
    storeSongs(FakeServerLibrary::ids(u"g"_s, 0, 5));
    serverCount = 1500;
    // Comes after the songs are stored, so the damage affects the sync and not the preparation.
    GetParam().breakIt(*this);

    runTask(sync->syncLibrary(nullptr, true));
    flushEvents();

    EXPECT_FALSE(sync->isRunning());
    EXPECT_EQ(messagesOf(GetParam().failingStep).last(), u"<end>"_s);
    EXPECT_EQ(messagesOf(BackgroundTaskType::loadingData).last(), u"<end>"_s);
    EXPECT_TRUE(logText().contains(u"同步数据失败："));
    // Nothing is taken for stale after a paging that did not complete.
    EXPECT_EQ(count(u"SELECT count(*) n FROM song WHERE item_id LIKE 'g%'"_s), GetParam().songPagingBroken ? 5 : 0);

    // The next synchronisation is not refused.
    client->songQueries.clear();
    // The cause of the failure is still there, so this run may fail as well; what matters is that
    // it gets as far as asking for songs.
    runTask(sync->syncLibrary(nullptr, true));
    EXPECT_FALSE(client->songQueries.isEmpty());
}

// The song request fails at page 3, the first of the second pair, so one pair has been read by
// then. The two artist cases differ in where the error arises: the database or the server.
INSTANTIATE_TEST_SUITE_P(Cases, SyncFailure,
    testing::Values(FailureCase { "songRequest",
                        [](SyncTest& t) {
                            t.client->onListSongs = [&t](const SongListQuery& query) -> PagedList<Song> {
                                if (query.page == 3)
                                    throw FakeLibraryClient::serverDown();
                                return t.library.songPage(*t.client, query);
                            };
                        },
                        BackgroundTaskType::loadingSong, true },
        FailureCase { "songWrite",
            [](SyncTest& t) {
                // The second pair holds s001200; its batch fails as a whole.
                runTask(t.db->execute(u"CREATE TRIGGER no_room BEFORE INSERT ON song WHEN NEW.item_id = 's001200' "
                                      u"BEGIN SELECT RAISE(ABORT, 'disk full'); END"_s));
            },
            BackgroundTaskType::loadingSong, true },
        FailureCase { "artistWrite", [](SyncTest& t) { runTask(t.db->execute(u"DROP TABLE artist"_s)); },
            BackgroundTaskType::loadingArtist, false },
        // Unlike a failed album page, a failed artist page fails the run.
        FailureCase { "artistRequest",
            [](SyncTest& t) {
                t.client->onListArtists
                    = [](const ArtistListQuery&) -> PagedList<Artist> { throw FakeLibraryClient::serverDown(); };
            },
            BackgroundTaskType::loadingArtist, false }),
    [](const testing::TestParamInfo<FailureCase>& info) { return info.param.name; });

TEST_F(SyncTest, LibraryRemovedDuringTheSyncGetsNoFurtherWrites)
{
    library.songIds = FakeServerLibrary::ids(u"s"_s, 0, 1500);
    library.albumIds = FakeServerLibrary::ids(u"al"_s, 0, 3);
    library.artistIds = FakeServerLibrary::ids(u"a"_s, 0, 3);
    serverCount = 1500;
    client->onListSongs = [this](const SongListQuery& query) {
        // The server vanishes while its first page is being answered, so songs are already on
        // their way when the registration is gone.
        if (query.page == 1)
            servers.registered = false;
        return library.songPage(*client, query);
    };
    runTask(sync->syncLibrary(nullptr, true));
    flushEvents();
    // Not even the pair that was read is written, so the registration has to be looked at after
    // the answer and before the write.
    EXPECT_EQ(count(u"SELECT count(*) n FROM song"_s), 0);
    EXPECT_EQ(count(u"SELECT count(*) n FROM folder"_s), 0);
    EXPECT_TRUE(client->albumQueries.isEmpty());
    EXPECT_TRUE(client->artistQueries.isEmpty());
    EXPECT_FALSE(sync->isRunning());
    // Stopping early still ends the progress event of the step, or the interface would go on
    // showing it as running.
    EXPECT_EQ(messagesOf(BackgroundTaskType::loadingSong).last(), u"<end>"_s);
}

// ---- Albums and artists ------------------------------------------------------

TEST_F(SyncTest, AlbumsAndArtistsTheServerNoLongerListsGoAtTheEndOfTheirStep)
{
    library.albumIds = FakeServerLibrary::ids(u"al"_s, 0, 1200);
    library.artistIds = FakeServerLibrary::ids(u"a"_s, 0, 700);
    // Rows of an earlier synchronisation, some of them gone from the server.
    storeAlbum(u"gone"_s, u"OLD"_s);
    // The server has no songs in this test; the forced run goes on to albums and artists all the
    // same.
    serverCount = 0;

    runTask(sync->syncLibrary(nullptr, true));

    // Comparing the whole list shows two things at once: all 1,200 albums were stored, and the old
    // one is not among them.
    EXPECT_EQ(column(u"album"_s, u"item_id"_s), library.albumIds);
    EXPECT_EQ(column(u"artist"_s, u"item_id"_s), library.artistIds);
    EXPECT_EQ(count(u"SELECT count(*) n FROM album WHERE sync_id = 'SYNC000001'"_s), 1200);
    // Pairs of album pages, newest first, 500 a page; artists one page at a time.
    ASSERT_EQ(client->albumQueries.size(), 4);
    // 1,200 albums end on page 3; page 4 is asked for because it belongs to the same pair.
    EXPECT_EQ(client->albumQueries.at(3).page, 4);
    EXPECT_TRUE(client->albumQueries.first().sorts->first().descending);
    // 700 artists need two pages of 500, and the second, with 200, ends the paging without a
    // further request.
    EXPECT_EQ(client->artistQueries.size(), 2);
}

// An album page that fails is logged and ends only the album step. The run goes on, but without a
// complete list no album may be taken for lost.
TEST_F(SyncTest, FailedAlbumPageEndsThePagingAndKeepsStaleAlbums)
{
    library.albumIds = FakeServerLibrary::ids(u"al"_s, 0, 1200);
    storeAlbum(u"gone"_s, u"OLD"_s);
    client->onListAlbums = [this](const AlbumListQuery& query) -> PagedList<Album> {
        // Page 4 would have been empty, but its failure spoils the pair it shares with page 3.
        if (query.page == 4)
            throw FakeLibraryClient::serverDown();
        return library.albumPage(*client, query);
    };
    runTask(sync->syncLibrary(nullptr, true));
    EXPECT_TRUE(logText().contains(u"获取专辑数据失败："));
    EXPECT_EQ(count(u"SELECT count(*) n FROM album WHERE item_id = 'gone'"_s), 1);
    // The first pair gives 1,000 albums and the stale one makes 1,001. The 200 albums of page 3
    // are not stored, because their pair failed.
    EXPECT_EQ(count(u"SELECT count(*) n FROM album"_s), 1001);
    // The artist step still runs.
    EXPECT_FALSE(client->artistQueries.isEmpty());
}

// Without a listing of all songs, the sync goes through the albums and asks each for its songs.
// Songs are then judged lost album by album, and an album that could not be read keeps its own.
TEST_F(SyncTest, ServerWithoutSongListingGetsItsSongsAlbumByAlbum)
{
    servers.listsAllSongs = false;
    // The fake server assigns songs to albums by the start of their id: x-1 and x-2 belong to x,
    // y-1 to y.
    library.albumIds = { u"x"_s, u"y"_s };
    library.songIds = { u"x-1"_s, u"x-2"_s, u"y-1"_s };
    // z-1 belongs to an album the server does not have and must go; x-1 is known already and must
    // not appear twice.
    storeSongs({ u"z-1"_s, u"x-1"_s });
    serverCount = 0;

    runTask(sync->syncLibrary(nullptr, true));

    EXPECT_TRUE(logText().contains(u"服务器不支持直接获取歌曲数据"));
    EXPECT_TRUE(client->songQueries.isEmpty());
    EXPECT_EQ(column(u"song"_s, u"item_id"_s), (QStringList { u"x-1"_s, u"x-2"_s, u"y-1"_s }));
    // All three songs carry the mark of this run, including x-1, which was stored before it.
    EXPECT_EQ(count(u"SELECT count(*) n FROM song WHERE sync_id = 'SYNC000001'"_s), 3);
    EXPECT_EQ(count(u"SELECT count(*) n FROM folder WHERE folder_path = '/music/z-'"_s), 0);

    // A failing album song request keeps that album's stored songs.
    library.songIds = { u"x-1"_s, u"y-1"_s };
    // Album x fails while y still answers, so one run contains both an album that was read and one
    // that was not.
    client->onListAlbumSongs = [this](const QString& albumId, int, int) -> PagedList<Song> {
        if (albumId == u"x")
            throw FakeLibraryClient::serverDown();
        return library.albumSongs(*client, albumId);
    };
    runTask(sync->syncLibrary(nullptr, true));
    // x-2 stays although the server's list no longer has it: the request for album x failed, so
    // its absence was never seen.
    EXPECT_EQ(column(u"song"_s, u"item_id"_s), (QStringList { u"x-1"_s, u"x-2"_s, u"y-1"_s }));
}

// A server that pages wrongly, described by where its answer starts and how many items it gives at
// most.
struct BrokenPagingCase
{
    const char* name;
    // Page `page` of `size` of everything the server holds, as this server answers it.
    std::function<qsizetype(int page, int size)> firstIndex;
    int cap; // items a page holds at most
    // Passed to the client as fullPages, which tells the sync whether a short page can be taken
    // for the last one.
    bool honoursPageSize;
};

class BrokenPaging : public SyncTest, public testing::WithParamInterface<BrokenPagingCase>
{
};

// A paging that ended before the server's end never takes what it did not
// see for gone: not for songs, albums or artists.
TEST_P(BrokenPaging, NeverDropsStoredRows)
{
    const BrokenPagingCase& c = GetParam();
    // The server still has all 2,000 stored songs, so each one missing after the run would have
    // been deleted wrongly.
    const QStringList stored = FakeServerLibrary::ids(u"s"_s, 0, 2000);
    storeSongs(stored);
    // The old album and the old artist below are really gone from the server. They must stay all
    // the same, because the broken paging gives no proof of it.
    storeAlbum(u"old-album"_s, u"OLD"_s);
    runTask(db->execute(u"INSERT INTO artist (_id, server_type, server_id, section_id, item_id, name, album_count, "
                        "index_type, sync_id) VALUES ('x', 'navidrome', 'srv', 'default', 'old-artist', 'Old', 0, "
                        "'O', 'OLD')"_s));
    library.songIds = stored;
    library.albumIds = FakeServerLibrary::ids(u"al"_s, 0, 1500);
    library.artistIds = FakeServerLibrary::ids(u"a"_s, 0, 1500);
    client->fullPages = c.honoursPageSize;
    // No total: every answer holding anything promises more.
    const auto broken = [c](auto page, int asked) {
        // With a cap of 100 and 500 asked for, the answer holds 100 items.
        const int size = std::min(c.cap, asked);
        // Uses the page number in the answer, so each handler has to put the asked number back
        // before it calls this.
        const qsizetype first = c.firstIndex(page.page, asked);
        // A start beyond the end gives an empty list. For capped pages of 500 over 2,000 songs
        // this happens at page 5, where the paging runs out.
        page.items = page.items.mid(first, size);
        page.total.reset();
        return page;
    };
    // Changes the query to fetch the whole list in one page and returns it with the page that was
    // really asked for; broken then cuts its own piece out of the full list.
    const auto everything = [](auto query) {
        const int page = query.page;
        query.page = 1;
        query.pageSize = 100000;
        return std::make_pair(query, page);
    };
    client->onListSongs = [this, broken, everything](const SongListQuery& query) {
        auto [all, page] = everything(query);
        // The complete list in the order that was asked for, so the cut differs from a correct
        // page only by start and length.
        PagedList<Song> answer = library.songPage(*client, all);
        answer.page = page;
        return broken(answer, query.pageSize);
    };
    client->onListAlbums = [this, broken, everything](const AlbumListQuery& query) {
        auto [all, page] = everything(query);
        PagedList<Album> answer = library.albumPage(*client, all);
        answer.page = page;
        return broken(answer, query.pageSize);
    };
    client->onListArtists = [this, broken, everything](const ArtistListQuery& query) {
        auto [all, page] = everything(query);
        PagedList<Artist> answer = library.artistPage(*client, all);
        answer.page = page;
        return broken(answer, query.pageSize);
    };

    runTask(sync->syncLibrary(nullptr, true));

    // Pages capped at 100 show songs 0 to 99, 500 to 599 and so on. Taking the songs in between
    // for lost would leave far fewer than 2,000.
    EXPECT_EQ(count(u"SELECT count(*) n FROM song"_s), 2000);
    EXPECT_EQ(count(u"SELECT count(*) n FROM album WHERE item_id = 'old-album'"_s), 1);
    EXPECT_EQ(count(u"SELECT count(*) n FROM artist WHERE item_id = 'old-artist'"_s), 1);
    EXPECT_FALSE(sync->isRunning());
    // Left unfinished: the next synchronisation reads everything again.
    EXPECT_TRUE(runTask(repository->isSyncUnfinished(u"default"_s, u"srv"_s)));
}

INSTANTIATE_TEST_SUITE_P(Servers, BrokenPaging,
    testing::Values(
        // Always the first page.
        BrokenPagingCase { "ignoresThePageNumber", [](int, int) { return qsizetype(0); }, 500, true },
        // Pages of 100 where 500 were asked, at the asked offsets: what lies
        // between is never seen.
        BrokenPagingCase { "capsItsPages", [](int page, int size) { return qsizetype(page - 1) * size; }, 100, false }),
    [](const testing::TestParamInfo<BrokenPagingCase>& info) { return info.param.name; });

// Guards against an endless loop: every answer is full and has no total, so by the page rule alone
// there would always be a next page.
TEST_F(SyncTest, ServerThatIgnoresThePageNumberDoesNotKeepTheSyncGoing)
{
    library.songIds = FakeServerLibrary::ids(u"s"_s, 0, 500);
    library.artistIds = FakeServerLibrary::ids(u"a"_s, 0, 500);
    // Always the first page, and no total: every answer promises more.
    client->onListSongs = [this](const SongListQuery& query) {
        // Answers from page 1 but reports the page that was asked for, so the sync cannot notice
        // the repetition by the number.
        SongListQuery first = query;
        first.page = 1;
        PagedList<Song> page = library.songPage(*client, first);
        page.page = query.page;
        page.total.reset();
        return page;
    };
    client->onListArtists = [this](const ArtistListQuery& query) {
        ArtistListQuery first = query;
        first.page = 1;
        PagedList<Artist> page = library.artistPage(*client, first);
        page.page = query.page;
        page.total.reset();
        return page;
    };
    runTask(sync->syncLibrary(nullptr, true));
    // Songs are read in pairs, so the second page is already requested when the repetition shows.
    // Artists come one page at a time and stop when the second brings nothing new.
    EXPECT_EQ(client->songQueries.size(), 2);
    EXPECT_EQ(client->artistQueries.size(), 2);
    // The repeated items replace their rows instead of adding new ones.
    EXPECT_EQ(count(u"SELECT count(*) n FROM song"_s), 500);
    EXPECT_EQ(count(u"SELECT count(*) n FROM artist"_s), 500);
}

// Tests the rule for a next page by itself. With a total, it is page times page size against the
// total, and a short page may end the paging too; without one, any item means there may be more.
TEST(SyncPages, MorePagesFollowTheTotalOrAnyItems)
{
    struct Case
    {
        int page;
        int pageSize;
        std::optional<int> total;
        int items;
        bool more;
        // False for a server that may give fewer items than asked, where a short page says nothing
        // about the end.
        bool shortPageEnds = true;
    };
    // Page 1 of 500 covers 500 of 1,200, so more follow; page 2 covers exactly 1,000 of 1,000, so
    // none do. With 499 items the page is short and ends the list. A page size of 0 never leads to
    // another page.
    const Case cases[] = {
        { 1, 500, 1200, 500, true },
        { 2, 500, 1000, 500, false },
        { 1, 500, 1200, 499, false },
        { 1, 0, 1200, 500, false },
        { 3, 500, std::nullopt, 1, true },
        { 3, 500, std::nullopt, 0, false },
        // A server that may cap its pages ends at its total or an empty page.
        { 1, 500, 1200, 100, true, false },
        { 3, 500, 1200, 100, false, false },
        { 2, 500, 1200, 0, false, false },
    };
    for (const Case& c : cases) {
        PagedList<int> page;
        page.page = c.page;
        page.pageSize = c.pageSize;
        page.total = c.total;
        // Only the number of items matters to the rule, so the list is filled with zeros.
        page.items = QList<int>(c.items, 0);
        EXPECT_EQ(hasMorePages(page, c.shortPageEnds), c.more) << c.page << " " << c.items;
    }
}

// ---- Playlists ---------------------------------------------------------------

class PlaylistSync : public SyncTest
{
protected:
    // A playlist as the server would describe it, with fixed times so that the rows do not depend
    // on when the test runs.
    Playlist playlist(const QString& id, int songCount) const
    {
        Playlist p(u"navidrome"_s, u"srv"_s, u"default"_s);
        p.itemId = id;
        p.name = u"List "_s + id;
        p.songCount = songCount;
        p.owner = u"alice"_s;
        p.createTime = QDateTime::fromSecsSinceEpoch(1700000000);
        p.updateTime = p.createTime;
        return p;
    }

    // Sets up three playlists that differ in what the server answers: p1 has one entry, p2 is
    // listed but has no detail, and p3 claims 7 songs but returns no entries.
    void SetUp() override
    {
        SyncTest::SetUp();
        serverPlaylists = { playlist(u"p1"_s, 0), playlist(u"p2"_s, 0), playlist(u"p3"_s, 7) };
        // Answers with all playlists whatever page is asked for, reading the list at call time, so
        // a test may change it after the set-up.
        client->onListPlaylists = [this](int) {
            PagedList<Playlist> all;
            all.items = serverPlaylists;
            return all;
        };
        client->onGetPlaylist = [this](const QString& id) -> std::optional<Playlist> {
            if (id == u"p2")
                return std::nullopt; // gone between the listing and the detail
            for (const Playlist& p : std::as_const(serverPlaylists))
                if (p.itemId == id)
                    return p;
            return std::nullopt;
        };
        // Gives p1 its single entry whatever page is asked for; for other ids the answer is empty,
        // and it never has a total.
        client->onListPlaylistSongs = [this](const QString& id, int page, int) {
            PagedList<Song> entries;
            entries.page = page;
            entries.pageSize = 1;
            if (id == u"p1") {
                Song s = client->song(u"e1"_s);
                s.removeId = u"0"_s;
                entries.items.append(s);
            }
            return entries;
        };
        // Collects the ids from the change events, which tells a test which playlists were really
        // refreshed.
        changes = services.eventBus().on<PlaylistChangedEvent>(
            [this](const PlaylistChangedEvent& event) { changed.append(event.playlist->id); });
    }

    QList<Playlist> serverPlaylists;
    Subscription changes;
    QStringList changed;
};

TEST_F(PlaylistSync, RefreshesEachListedPlaylistAndDropsTheOthersWithTheirEntries)
{
    // A playlist stored earlier that the server no longer lists, with one entry that must
    // disappear together with it.
    LibraryPlaylist old = libraryPlaylistFromPlaylist(playlist(u"old"_s, 3));
    runTask(db->insert(u"song_list"_s, songListColumns(), libraryPlaylistToRow(old)));
    runTask(db->execute(u"INSERT INTO song_list_relation VALUES (?, 'x', 's', 't', 0, '0')"_s, { old.rowId }));

    runTask(sync->syncPlaylists(u"abcdef"_s));
    flushEvents();

    // p2 is gone on the server; p1 counts its first entry; p3 keeps its count.
    EXPECT_EQ(column(u"song_list"_s, u"item_id"_s), (QStringList { u"p1"_s, u"p3"_s }));
    EXPECT_EQ(count(u"SELECT songCount n FROM song_list WHERE item_id = 'p1'"_s), 1);
    EXPECT_EQ(count(u"SELECT songCount n FROM song_list WHERE item_id = 'p3'"_s), 7);
    EXPECT_EQ(count(u"SELECT count(*) n FROM song_list_relation WHERE song_list_id = ?"_s, { old.rowId }), 0);
    // Each request reads as id, page and page size: one entry is enough to refresh a playlist.
    // None is made for p2, whose detail was already missing.
    EXPECT_EQ(client->playlistSongRequests, (QStringList { u"p1 1 1"_s, u"p3 1 1"_s }));
    EXPECT_EQ(changed, (QStringList { u"p1"_s, u"p3"_s }));
    // The number counts the playlists dealt with, including p2, so it reaches 3 although only two
    // are stored.
    EXPECT_EQ(messagesOf(BackgroundTaskType::loadingSongList),
        (QStringList { u"Syncing playlist data (0)"_s, u"Syncing playlist data (1)"_s, u"Syncing playlist data (2)"_s,
            u"Syncing playlist data (3)"_s, u"<end>"_s }));
}

TEST_F(PlaylistSync, PlaylistOnlyRunDuringALibrarySyncIsRefused)
{
    // No songs are counted on the server; the forced run is there only to occupy the service while
    // a second one is tried.
    serverCount = 0;
    QCoro::Task<void> running = sync->syncLibrary(nullptr, true);
    ASSERT_TRUE(sync->isRunning());
    runTask(sync->syncPlaylists(u"abcdef"_s));
    EXPECT_TRUE(logText().contains(u"同步歌单任务正在进行"));
    runTask(std::move(running));
    // The library synchronisation's own playlist step ran.
    EXPECT_EQ(column(u"song_list"_s, u"item_id"_s), (QStringList { u"p1"_s, u"p3"_s }));
}

// A refresh of a single playlist passes a database error on to its caller, unlike a library run,
// which logs its failure and returns.
TEST_F(PlaylistSync, ADatabaseErrorOfARefreshReachesTheCaller)
{
    // The fake server still answers normally, so the error can only come from writing the
    // playlist.
    runTask(db->execute(u"DROP TABLE song_list"_s));
    EXPECT_THROW(runTask(sync->syncPlaylist(u"p1"_s)), DatabaseError);
    EXPECT_FALSE(logText().contains(u"playlistDetailExt error:"_s)) << "not taken for a server failure";
    EXPECT_TRUE(changed.isEmpty());
}

// The library removal: every piece of work of the library has ended, its
// writes included, when the wait returns, and nothing writes while it holds.
TEST_F(PlaylistSync, CancelAndWaitStopsEveryWriterOfTheLibrary)
{
    library.songIds = FakeServerLibrary::ids(u"s"_s, 0, 1500);
    library.albumIds = FakeServerLibrary::ids(u"al"_s, 0, 3);
    library.artistIds = FakeServerLibrary::ids(u"a"_s, 0, 3);
    // Two separate pieces of work are started and left unfinished, a library run and a refresh of
    // one playlist. isRunning speaks for the first, but the wait has to cover both.
    QCoro::Task<void> syncing = sync->syncLibrary(nullptr, true);
    QCoro::Task<void> refreshing = sync->syncPlaylist(u"p3"_s);
    ASSERT_TRUE(sync->isRunning());

    // The returned hold keeps the library closed to new work for as long as it exists; the
    // optional lets the test release it at a chosen point.
    std::optional<LibrarySyncHold> hold = runTask(sync->cancelLibraryAndWait(u"srv"_s));
    EXPECT_FALSE(sync->isRunning());
    // The removal deletes the rows; nothing comes back afterwards.
    for (const QString& table :
        { u"song_list_relation"_s, u"song_list"_s, u"album"_s, u"artist"_s, u"folder"_s, u"song"_s })
        runTask(db->execute(u"DELETE FROM "_s + table));
    // Waits 300 ms for nothing in particular, so that a write still under way would land in the
    // emptied tables and be found below.
    waitUntil([] { return false; }, std::chrono::milliseconds(300));
    // Both tasks are collected only after the tables were emptied, so whatever they do at their
    // very end is covered by the counts too.
    runTask(std::move(syncing));
    runTask(std::move(refreshing));
    // Taken after both tasks have ended, so a later difference can only come from the three calls
    // that follow.
    const int callsWhileHeld = client->calls;
    // All three ways to start work are tried under the hold, forced run included; each must return
    // without asking the server.
    runTask(sync->syncPlaylist(u"p1"_s));
    runTask(sync->syncPlaylists(u"abcdef"_s));
    runTask(sync->syncLibrary(nullptr, true));
    EXPECT_EQ(client->calls, callsWhileHeld);
    for (const QString& table : { u"song_list_relation"_s, u"song_list"_s, u"album"_s, u"artist"_s, u"song"_s })
        EXPECT_EQ(count(u"SELECT count(*) n FROM "_s + table), 0) << table.toStdString();

    // Released (a removal that failed): the library is refreshed again.
    hold.reset();
    // The same call that did nothing under the hold now stores p1, which shows that it was the
    // hold that stopped it before.
    runTask(sync->syncPlaylist(u"p1"_s));
    EXPECT_EQ(column(u"song_list"_s, u"item_id"_s), QStringList { u"p1"_s });
}
