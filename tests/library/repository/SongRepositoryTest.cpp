/*
 * Drives the song repository against a real library database and a scripted client, and checks
 * which requests go out, what comes back and which rows remain. A test stores songs, sets the
 * client's onListSongs or onGetSong handler, and runs the repository's coroutine to its end with
 * runTask. It then compares the returned page, the queries the client recorded and the table rows
 * read with plain SQL. The paging loop tests need no database and feed collectAllPages from small
 * page sources. Handlers capture the client by reference, so the client has to live until the
 * tasks that call them have finished.
 */
#include "library/repository/FakeLibraryClient.h"
#include "support/LibraryFileTest.h"

#include "app/AppServices.h"
#include "core/Log.h"
#include "library/LibrarySchema.h"
#include "library/db/LibraryDatabase.h"
#include "library/repository/AlbumRepository.h"
#include "library/repository/RepositoryRule.h"
#include "library/repository/SongRepository.h"
#include "support/TestTask.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// A real library file behind the process-wide services, and a fake server.
class SongRepository : public LibraryFileTest
{
protected:
    // A stored song of the client's library, written as a sync would.
    LibrarySong store(FakeLibraryClient& client, const QString& id, const QString& title = {},
        std::optional<QString> path = std::nullopt)
    {
        // The returned song is the object that was handed to the write, not a row read back, so
        // its rowId can be used for later lookups while its other fields may differ from a merged
        // row.
        LibrarySong song = librarySongFromSong(client.song(id, title, std::move(path)));
        runTask(repository->saveSongs({ song }));
        return song;
    }

    // A server library of `count` songs that pages by the query's page and size.
    // A server that caps its pages answers at most `cap` of each page asked.
    static PagedList<Song> pageOf(
        const FakeLibraryClient& client, const SongListQuery& query, int count, bool withTotal, int cap = 0)
    {
        // Songs get the ids s0, s1 and so on by their position in the library. With 1200 songs and
        // pages of 500, page 3 starts at 1000 and holds 200 songs; page 4 starts past the end, so
        // the loop never runs and the page is empty.
        PagedList<Song> page;
        page.page = query.page;
        page.pageSize = query.pageSize;
        // Without a total the page keeps its default one, and the caller has to find the end from
        // the pages themselves.
        if (withTotal)
            page.total = count;
        // The start comes from the page size asked, not from the cap. With a cap of 100 and pages
        // of 500, page 2 starts at s500, so s100 to s499 are never handed out.
        const int first = (query.page - 1) * query.pageSize;
        const int size = cap > 0 ? std::min(cap, query.pageSize) : query.pageSize;
        for (int i = first; i < std::min(count, first + size); ++i)
            page.items.append(client.song(u"s%1"_s.arg(i)));
        return page;
    }
};

// One combination of the client's mode and the force flag, with the source expected to answer:
// asksServer is false just when both flags are.
struct RuleCase
{
    const char* name;
    bool directMode;
    bool force;
    bool asksServer;
};

// GoogleTest finds this overload through the parameter's type and prints the case name in
// failures; without it the struct would be shown as raw bytes.
void PrintTo(const RuleCase& c, std::ostream* os)
{
    *os << c.name;
}

class SongRepositoryRule : public SongRepository, public testing::WithParamInterface<RuleCase>
{
};

TEST_P(SongRepositoryRule, AsksTheServerOnlyInDirectModeOrWhenForced)
{
    // The stored song and the server's song have different ids, so the id in the answer tells
    // which source it came from.
    FakeLibraryClient client(MusicServerType::subsonic, u"srv"_s, GetParam().directMode);
    store(client, u"stored"_s);
    client.onListSongs = [&](const SongListQuery& query) { return pageOf(client, query, 1, true); };

    const PagedList<LibrarySong> page
        = runTask(repository->fetchSongs(client, 20, std::nullopt, 1, { SortType::addTimeDesc }, GetParam().force));

    EXPECT_EQ(client.songQueries.size(), GetParam().asksServer ? 1 : 0);
    // In the cases that ask the server the database holds two songs after the write-back, yet the
    // answer has one: it is the server's page and not a fresh read of the library.
    ASSERT_EQ(page.items.size(), 1);
    EXPECT_EQ(page.items.first().id, GetParam().asksServer ? u"s0"_s : u"stored"_s);
    // The rule is also checked on its own, so that the function and fetchSongs cannot drift apart
    // unnoticed.
    EXPECT_EQ(shouldAskServer(client, GetParam().force), GetParam().asksServer);
}

// The last argument turns the case name into the test's suffix. GoogleTest accepts letters, digits
// and underscores there, and each name must be unique within the suite.
INSTANTIATE_TEST_SUITE_P(Modes, SongRepositoryRule,
    testing::Values(RuleCase { "database", false, false, false }, RuleCase { "forced", false, true, true },
        RuleCase { "direct", true, false, true }, RuleCase { "directForced", true, true, true }),
    [](const testing::TestParamInfo<RuleCase>& info) { return std::string(info.param.name); });

TEST_F(SongRepository, AFailingServerIsLoggedAndAnsweredFromTheDatabase)
{
    FakeLibraryClient client;
    store(client, u"stored"_s);
    // A second library in the same database file. Its song would make the count 2 if the fallback
    // read the table without narrowing it to the client's server.
    FakeLibraryClient otherServer(MusicServerType::subsonic, u"other"_s);
    store(otherServer, u"foreign"_s);
    client.onListSongs
        = [](const SongListQuery&) -> PagedList<Song> { throw FakeLibraryClient::serverDown(u"line is dead"_s); };

    const PagedList<LibrarySong> page = runTask(repository->fetchSongs(client, 20));

    ASSERT_EQ(page.items.size(), 1) << "the database answer is scoped to the client's library";
    EXPECT_EQ(page.items.first().id, u"stored"_s);
    EXPECT_EQ(page.total, 1);
    // The caller gets an ordinary page and no exception, so the log is where the server failure
    // still shows.
    EXPECT_TRUE(logText().contains(u"songs error: line is dead"_s)) << logText().toStdString();
}

TEST_F(SongRepository, DatabaseErrorsReachTheCaller)
{
    // With direct mode off and no force the answer must come from the database, so the first fetch
    // fails on the read.
    FakeLibraryClient client(MusicServerType::subsonic, u"srv"_s, false);
    LibraryRepository closed(nullptr, services.eventBus());
    // The fixture's pointer now leads to a repository without a database, while the client keeps
    // working.
    repository = &closed;
    EXPECT_THROW(runTask(repository->fetchSongs(client, 20)), DatabaseError);
    // Now the server answers with three songs and the error arises in storing them. It must
    // surface as a DatabaseError.
    client.server().directMode = true;
    client.onListSongs = [&](const SongListQuery& query) { return pageOf(client, query, 3, true); };
    EXPECT_THROW(runTask(repository->fetchSongs(client, 20)), DatabaseError)
        << "a failed write-back is not a server failure";
}

// A kind of server and what the gathering loop should make of it. The cap stands last with a
// default of 0, so cases without a cap can leave it out.
struct PagingCase
{
    const char* name;
    int librarySize;
    bool withTotal;
    bool ignoresPageNumber;
    int expectedRequests;
    int expectedSongs;
    int serverCap = 0; // a server that answers at most this many a page
};

void PrintTo(const PagingCase& c, std::ostream* os)
{
    *os << c.name;
}

class SongPaging : public SongRepository, public testing::WithParamInterface<PagingCase>
{
};

// A page size of 0 asks for the whole library, which the repository gathers in requests of 500.
// The cases differ in how the end can be recognised: by a total, a short page, an empty page or a
// repeated one.
TEST_P(SongPaging, GathersEveryPageAndStops)
{
    const PagingCase& c = GetParam();
    FakeLibraryClient client;
    // A client with a cap declares that its pages may come back short. The loop must then go on
    // after a short page instead of taking it for the last.
    client.fullPages = c.serverCap == 0;
    client.onListSongs = [&](const SongListQuery& query) {
        SongListQuery asked = query;
        // This server answers with its first page whatever number was asked. The recorded query
        // keeps the number the repository sent, which is what the checks on page numbers below
        // read.
        if (c.ignoresPageNumber)
            asked.page = 1;
        return pageOf(client, asked, c.librarySize, c.withTotal, c.serverCap);
    };

    const PagedList<LibrarySong> all = runTask(repository->fetchSongs(client, 0));

    EXPECT_EQ(client.songQueries.size(), c.expectedRequests);
    // Pages must be asked in order from 1, without gaps or retries, and with the same size
    // throughout, since the offset on the server depends on both.
    for (int i = 0; i < client.songQueries.size(); ++i) {
        EXPECT_EQ(client.songQueries[i].page, i + 1);
        EXPECT_EQ(client.songQueries[i].pageSize, 500);
    }
    EXPECT_EQ(all.items.size(), c.expectedSongs);
    // The gathered list reports a total of 0 even when the server told one; its length is the
    // count to use.
    EXPECT_EQ(all.total, 0);
    EXPECT_EQ(all.page, 1);
    EXPECT_EQ(all.pageSize, 0);
    // The gathered songs must also have been written back. Row ids merge duplicates, so this
    // counts distinct songs.
    EXPECT_EQ(rows(u"SELECT COUNT(*) AS n FROM song"_s).first().integer(u"n"), c.expectedSongs);
}

// With a total, 1000 songs end after two requests; without one a third, empty page is needed. A
// server repeating a full page costs one extra request: the second 500 are recognised and dropped.
// A capped server with 1100 songs gives s0 to s99, s500 to s599 and s1000 to s1099. Without a
// total, page 4 is asked and found empty. With one, the loop stops after page 3 because 3 times
// 500 covers 1100, although 300 songs arrived.
INSTANTIATE_TEST_SUITE_P(Servers, SongPaging,
    testing::Values(PagingCase { "totalTold", 1200, true, false, 3, 1200 },
        PagingCase { "totalExactMultiple", 1000, true, false, 2, 1000 },
        PagingCase { "noTotalShortPage", 1100, false, false, 3, 1100 },
        PagingCase { "noTotalExactMultiple", 1000, false, false, 3, 1000 },
        PagingCase { "emptyLibrary", 0, false, false, 1, 0 },
        PagingCase { "ignoresPageNumberFullPages", 800, false, true, 2, 500 },
        PagingCase { "ignoresPageNumberShortPage", 300, false, true, 1, 300 },
        // Pages of 100 where 500 were asked: a short page is no end here. The
        // paging by page number still skips what lies between.
        PagingCase { "capsPagesNoTotal", 1100, false, false, 4, 300, 100 },
        PagingCase { "capsPagesWithTotal", 1100, true, false, 3, 300, 100 }),
    [](const testing::TestParamInfo<PagingCase>& info) { return std::string(info.param.name); });

// The page is always full, its ids differ from those of other pages and no total is set, so
// neither a short page, a repeated page nor a total can end the loop.
PagedList<Song> distinctFullPage(int page, int pageSize)
{
    PagedList<Song> answer;
    answer.page = page;
    answer.pageSize = pageSize;
    for (int i = 0; i < pageSize; ++i) {
        Song song;
        song.id = u"p%1_%2"_s.arg(page).arg(i);
        answer.items.append(song);
    }
    return answer;
}

// The coroutine takes what it needs as parameters, which are copied into its frame. A coroutine
// lambda would keep captures in the lambda object, which may be gone when the body resumes. The
// counter behind the pointer must outlive the task.
QCoro::Task<PagedList<Song>> endlessPage(int* requests, int page, int pageSize)
{
    ++*requests;
    co_return distinctFullPage(page, pageSize);
}

TEST(PagingLoop, StopsAtThePageCapForAServerThatNeverEnds)
{
    int requests = 0;
    PageFetcher<Song> fetch = [&requests](int page, int size) { return endlessPage(&requests, page, size); };
    // Pages of 10 with a limit of 7 pages. Reaching the limit is not an error: the 70 songs
    // gathered so far are returned.
    const QList<Song> all = runTask(collectAllPages<Song>(fetch, 10, 7));
    EXPECT_EQ(requests, 7);
    EXPECT_EQ(all.size(), 70);
}

// A playlist with the same song in every place. The id is the same throughout, and removeId counts
// the places: with pages of 4, page 1 has 0 to 3, page 2 has 4 to 7 and page 3 has the single 8.
QCoro::Task<PagedList<Song>> samePlaylistSong(int page, int pageSize)
{
    PagedList<Song> answer;
    answer.page = page;
    answer.pageSize = pageSize;
    const int count = page < 3 ? pageSize : 1;
    for (int i = 0; i < count; ++i) {
        Song song;
        song.id = u"loop"_s;
        song.removeId = QString::number((page - 1) * pageSize + i);
        answer.items.append(song);
    }
    co_return answer;
}

TEST(PagingLoop, APlaylistOfOneSongManyTimesIsNotARepeatedPage)
{
    PageFetcher<Song> fetch = [](int page, int size) { return samePlaylistSong(page, size); };
    // The result is 4 + 4 + 1 songs. If a repeated page were recognised by song ids alone, page 2
    // would look like page 1 and the loop would stop too early.
    EXPECT_EQ(runTask(collectAllPages<Song>(fetch, 4)).size(), 9);
}

TEST(PagingLoop, AFailingPageReachesTheCaller)
{
    // The body has no co_return, so this is a plain function that throws when called, before any
    // task exists. The loop must let that through; answering from the database instead is left to
    // fetchSongs.
    PageFetcher<Song> fetch = [](int, int) -> QCoro::Task<PagedList<Song>> { throw FakeLibraryClient::serverDown(); };
    EXPECT_THROW(runTask(collectAllPages<Song>(fetch)), HttpError);
}

// A filter, the kind of server it is sent to, and a check on the query that results. The kind
// matters because the same filter can become different parameters.
struct FilterCase
{
    const char* name;
    MusicServerType kind;
    LibraryFilter filter;
    std::function<void(const SongListQuery&)> check;
};

void PrintTo(const FilterCase& c, std::ostream* os)
{
    *os << c.name;
}

class SongFilterParameters : public SongRepository, public testing::WithParamInterface<FilterCase>
{
};

TEST_P(SongFilterParameters, BecomeTheParametersOfTheSongList)
{
    FakeLibraryClient client(GetParam().kind);
    // Audio Station asks by names, read from the stored album and artist rows.
    // The album is written as a sync writes it, beside another library's album
    // of the same server id.
    const auto storedAlbum = [](const QString& serverId, const QString& artist) {
        Album album(u"audioStation"_s, serverId, u"default"_s);
        album.id = u"a1"_s;
        album.title = u"Tides"_s;
        album.artists = { artist };
        // The second album artist is there to show that the first one is taken when an album is
        // turned into an artist name.
        album.albumArtists = { artist, u"Second"_s };
        album.createdTime = QDateTime::fromSecsSinceEpoch(1700000000);
        return libraryAlbumFromAlbum(album, u"SYNC"_s);
    };
    // The other server's album goes in first under the same item id. A lookup by a1 that ignored
    // the library could find it and send Elsewhere instead of First.
    runTask(repository->saveAlbumRows({ storedAlbum(u"other"_s, u"Elsewhere"_s), storedAlbum(u"srv"_s, u"First"_s) }));
    // The row id art1 and the item id r1 differ on purpose of the lookup: the artist filter below
    // names art1, so the name has to be found through the row id.
    runTask(db->execute(u"INSERT INTO artist (_id, server_type, server_id, section_id, item_id, name, album_count, "
                        "index_type) VALUES ('art1', 'audioStation', 'srv', 'default', 'r1', 'Shore Band', 0, 'S')"_s));
    // The server's answer is empty, since the recorded query is the thing under test.
    client.onListSongs = [&](const SongListQuery& query) { return pageOf(client, query, 0, true); };

    runTask(repository->fetchSongs(client, 20, QList<LibraryFilter> { GetParam().filter }));

    ASSERT_EQ(client.songQueries.size(), 1);
    GetParam().check(client.songQueries.first());
}

// Stars are given on a scale of five, so 4 is sent as 8 to a server that counts to ten and as 4
// otherwise. On Audio Station an album may be named by its item id or its full row id, and both
// must lead to the same stored row. An album that is not stored yields no artist parameter.
INSTANTIATE_TEST_SUITE_P(Kinds, SongFilterParameters,
    testing::Values(FilterCase { "starsOnTenPointScale", MusicServerType::emby, LibraryFilter::stars(4),
                        [](const SongListQuery& q) { EXPECT_EQ(q.rating, 8); } },
        FilterCase { "starsOnFivePointScale", MusicServerType::navidrome, LibraryFilter::stars(4),
            [](const SongListQuery& q) { EXPECT_EQ(q.rating, 4); } },
        FilterCase { "decade", MusicServerType::subsonic, LibraryFilter::decade({ 1990, 1999 }),
            [](const SongListQuery& q) {
                // Both ends of the decade belong to it, so 1990 to 1999 becomes ten separate
                // years.
                EXPECT_EQ(q.years, (QList<int> { 1990, 1991, 1992, 1993, 1994, 1995, 1996, 1997, 1998, 1999 }));
            } },
        FilterCase { "fileTypeLowerCase", MusicServerType::subsonic, LibraryFilter::fileType(u"FLAC"_s),
            [](const SongListQuery& q) { EXPECT_EQ(q.suffix, u"flac"_s); } },
        FilterCase { "keyword", MusicServerType::subsonic, LibraryFilter::keyword(u"tide"_s),
            [](const SongListQuery& q) { EXPECT_EQ(q.keyword, u"tide"_s); } },
        FilterCase { "favorite", MusicServerType::subsonic, LibraryFilter::favorite(),
            [](const SongListQuery& q) { EXPECT_EQ(q.starred, true); } },
        FilterCase { "genre", MusicServerType::jellyfin, LibraryFilter::of(FilterType::genre, u"Jazz"_s),
            [](const SongListQuery& q) { EXPECT_EQ(q.genreId, u"Jazz"_s); } },
        FilterCase { "albumById", MusicServerType::subsonic, LibraryFilter::album(u"al9"_s),
            [](const SongListQuery& q) {
                EXPECT_EQ(q.albumId, u"al9"_s);
                EXPECT_FALSE(q.artistId);
            } },
        FilterCase { "albumOnAudioStationByAlbumArtist", MusicServerType::audioStation, LibraryFilter::album(u"a1"_s),
            [](const SongListQuery& q) {
                // The album filter travels as the name of its album artist here, and the album
                // parameter stays unset.
                EXPECT_EQ(q.artistId, u"First"_s);
                EXPECT_FALSE(q.albumId);
            } },
        FilterCase { "albumRowIdOnAudioStation", MusicServerType::audioStation,
            LibraryFilter::album(u"audioStation_srv_default_a1"_s),
            [](const SongListQuery& q) { EXPECT_EQ(q.artistId, u"First"_s); } },
        FilterCase { "missingAlbumOnAudioStation", MusicServerType::audioStation, LibraryFilter::album(u"gone"_s),
            [](const SongListQuery& q) { EXPECT_FALSE(q.artistId); } },
        FilterCase { "artistOnAudioStationByName", MusicServerType::audioStation, LibraryFilter::artist(u"art1"_s),
            [](const SongListQuery& q) { EXPECT_EQ(q.artistId, u"Shore Band"_s); } },
        FilterCase { "artistById", MusicServerType::navidrome, LibraryFilter::artist(u"ar7"_s),
            [](const SongListQuery& q) { EXPECT_EQ(q.artistId, u"ar7"_s); } },
        FilterCase { "albumNameOnAudioStation", MusicServerType::audioStation,
            LibraryFilter::of(FilterType::albumName, u"Tides"_s),
            [](const SongListQuery& q) { EXPECT_EQ(q.albumId, u"Tides"_s); } },
        FilterCase { "albumNameElsewhere", MusicServerType::emby, LibraryFilter::of(FilterType::albumName, u"Tides"_s),
            [](const SongListQuery& q) { EXPECT_FALSE(q.albumId); } },
        FilterCase { "maxDurationNotSent", MusicServerType::subsonic, LibraryFilter::maxDuration(60),
            [](const SongListQuery& q) {
                // This filter has no counterpart among the server's parameters, so it must not
                // leak into one of them.
                EXPECT_FALSE(q.keyword || q.rating || q.years || q.albumId || q.artistId || q.suffix || q.starred);
            } }),
    [](const testing::TestParamInfo<FilterCase>& info) { return std::string(info.param.name); });

// Both filters map to the single keyword parameter, which holds one value; the later filter
// overwrites the earlier one.
TEST_F(SongRepository, TheLastFilterOfAParameterWins)
{
    FakeLibraryClient client;
    client.onListSongs = [&](const SongListQuery& query) { return pageOf(client, query, 0, true); };
    runTask(repository->fetchSongs(
        client, 20, QList<LibraryFilter> { LibraryFilter::keyword(u"a"_s), LibraryFilter::keyword(u"b"_s) }));
    EXPECT_EQ(client.songQueries.first().keyword, u"b"_s);
}

TEST_F(SongRepository, AudioStationMixesRandomIntoOneLargeSortedPage)
{
    FakeLibraryClient client(MusicServerType::audioStation);
    client.onListSongs = [&](const SongListQuery& query) { return pageOf(client, query, 3, true); };

    runTask(repository->fetchSongs(client, 100, std::nullopt, 1, { SortType::random, SortType::nameAsc }));
    ASSERT_EQ(client.songQueries.size(), 1);
    // The caller asked for 100 songs, but random combined with another order makes the repository
    // ask Audio Station for 2000, sorted by title and without the random flag.
    EXPECT_EQ(client.songQueries[0].pageSize, 2000);
    EXPECT_FALSE(client.songQueries[0].random.value_or(false));
    EXPECT_EQ(client.songQueries[0].sorts, (QList<SortOption> { SortOption { Sort::title, false } }));

    runTask(repository->fetchSongs(client, 100, std::nullopt, 1, { SortType::random }));
    ASSERT_EQ(client.songQueries.size(), 2);
    // Random on its own needs no larger page, so the size asked goes out unchanged together with
    // the flag.
    EXPECT_EQ(client.songQueries[1].pageSize, 100);
    EXPECT_TRUE(client.songQueries[1].random.value_or(false));

    FakeLibraryClient subsonic(MusicServerType::subsonic, u"srv2"_s);
    subsonic.onListSongs = [&](const SongListQuery& query) { return pageOf(subsonic, query, 3, true); };
    runTask(repository->fetchSongs(subsonic, 100, std::nullopt, 1, { SortType::random, SortType::nameAsc }));
    // Other kinds of server get the flag and the plain page size even when a second order is
    // given.
    EXPECT_EQ(subsonic.songQueries[0].pageSize, 100);
    EXPECT_TRUE(subsonic.songQueries[0].random.value_or(false));
}

TEST_F(SongRepository, ServerSongsAreWrittenBackWithTheirFolders)
{
    FakeLibraryClient client;
    client.onListSongs = [&](const SongListQuery& query) {
        // The members are items, total, page and page size in that order; the items are filled in
        // on the next line.
        PagedList<Song> page { {}, 2, query.page, query.pageSize };
        page.items = { client.song(u"a"_s, u"A"_s, u"/music/X/a.flac"_s), client.song(u"b"_s, u"B"_s) };
        return page;
    };

    const PagedList<LibrarySong> page = runTask(repository->fetchSongs(client, 20));

    EXPECT_EQ(page.total, 2);
    ASSERT_EQ(page.items.size(), 2);
    EXPECT_EQ(page.items[0].folderId, u"srv_default_/music/X"_s);
    // A song without a path has no folder to derive, and the field stays empty rather than
    // pointing at some default.
    EXPECT_FALSE(page.items[1].folderId);
    const SqlRows stored = rows(u"SELECT _id, folder_id FROM song ORDER BY _id"_s);
    ASSERT_EQ(stored.size(), 2);
    EXPECT_EQ(stored[0].text(u"folder_id"), u"srv_default_/music/X"_s);
    // One path two directories deep gives three folder rows, so more than the song's own folder is
    // written.
    EXPECT_EQ(rows(u"SELECT COUNT(*) AS n FROM folder"_s).first().integer(u"n"), 3);
}

// A server's copy lacks fields that the stored row has. Writing it back must update what the
// server knows and leave the rest, or each refresh would wipe the cached file, lyrics, queue order
// and sync id.
TEST_F(SongRepository, ARefreshFromTheServerKeepsWhatOnlyThisDeviceKnows)
{
    FakeLibraryClient client;
    LibrarySong stored = librarySongFromSong(client.song(u"a"_s, u"Old title"_s, u"/music/a.flac"_s), u"sync-1"_s);
    stored.folderId = u"srv_default_/music"_s;
    LocalSongInfo local;
    local.cachedFilePath = u"/cache/a.flac"_s;
    local.lyricOffset = 250;
    local.savedLyrics = u"[00:01.00]la"_s;
    local.lastQueueOrder = 3;
    local.recommendDate = u"2026-12-15"_s;
    local.lastPlayProgress = 90000;
    stored.localSongInfo = local;
    runTask(repository->saveSongs({ stored }));

    // The server's copy carries neither a path nor a sync id nor local data.
    client.onListSongs = [&](const SongListQuery& query) {
        PagedList<Song> page { {}, 1, query.page, query.pageSize };
        page.items = { client.song(u"a"_s, u"New title"_s) };
        return page;
    };
    // The row is overwritten twice, first through a list and then through the detail request, so
    // both ways of writing back have to keep the stored values.
    runTask(repository->fetchSongs(client, 20));
    client.onGetSong = [&](const QString& id) { return std::optional<Song>(client.song(id, u"Newest title"_s)); };
    const std::optional<LibrarySong> detail = runTask(repository->fetchSongDetail(client, u"a"_s));

    // Reading the row again shows what was stored, apart from what the detail call returned.
    const std::optional<LibrarySong> reread = runTask(repository->findSongById(stored.rowId));
    ASSERT_TRUE(reread);
    EXPECT_EQ(reread->title, u"Newest title"_s);
    EXPECT_EQ(reread->folderId, u"srv_default_/music"_s);
    EXPECT_EQ(reread->syncId, u"sync-1"_s);
    ASSERT_TRUE(reread->localSongInfo);
    EXPECT_EQ(reread->localSongInfo->cachedFilePath, u"/cache/a.flac"_s);
    EXPECT_EQ(reread->localSongInfo->lyricOffset, 250);
    EXPECT_EQ(reread->localSongInfo->savedLyrics, u"[00:01.00]la"_s);
    EXPECT_EQ(reread->localSongInfo->lastQueueOrder, 3);
    ASSERT_TRUE(detail && detail->localSongInfo);
    EXPECT_EQ(detail->localSongInfo->cachedFilePath, u"/cache/a.flac"_s) << "the detail carries its local data";

    // A song read from a list carries no play progress; saving it keeps the stored one.
    runTask(repository->saveSongs({ *reread }));
    // The column is read with SQL because the song object would not show whether its value
    // survived.
    EXPECT_EQ(rows(u"SELECT last_play_progress FROM local_song"_s).first().integer(u"last_play_progress"), 90000);

    // The single-song write is the same upsert.
    LibrarySong fresh = librarySongFromSong(client.song(u"a"_s, u"Single title"_s));
    LocalSongInfo listed = *reread->localSongInfo;
    listed.lastPlayProgress.reset();
    fresh.localSongInfo = listed;
    EXPECT_GT(runTask(repository->saveSong(fresh)), 0);
    // The join drops the song if its local row is gone, so the row count below also proves that
    // the local data is still there.
    const SqlRows single = rows(u"SELECT title, folder_id, sync_id, last_play_progress FROM song "
                                "JOIN local_song USING (_id)"_s);
    ASSERT_EQ(single.size(), 1);
    EXPECT_EQ(single.first().text(u"title"), u"Single title"_s);
    EXPECT_EQ(single.first().text(u"folder_id"), u"srv_default_/music"_s);
    EXPECT_EQ(single.first().text(u"sync_id"), u"sync-1"_s);
    EXPECT_EQ(single.first().integer(u"last_play_progress"), 90000);
}

// The other half of the merge rule: an absent value keeps the stored one, a present value replaces
// it. Both writes meet in one row because the item and its library are the same.
TEST_F(SongRepository, ANewSyncIdAndFolderReplaceTheStoredOnes)
{
    FakeLibraryClient client;
    LibrarySong first = librarySongFromSong(client.song(u"a"_s, {}, u"/old/a.mp3"_s), u"sync-1"_s);
    runTask(repository->saveSongsWithFolders({ first }));
    LibrarySong moved = librarySongFromSong(client.song(u"a"_s, {}, u"/new/a.mp3"_s), u"sync-2"_s);
    runTask(repository->saveSongsWithFolders({ moved }));
    const SqlRows stored = rows(u"SELECT sync_id, folder_id FROM song"_s);
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored[0].text(u"sync_id"), u"sync-2"_s);
    EXPECT_EQ(stored[0].text(u"folder_id"), u"srv_default_/new"_s);
}

TEST_F(SongRepository, FoldersAndSongsAreWrittenInOneTransaction)
{
    FakeLibraryClient client;
    LibrarySong good = librarySongFromSong(client.song(u"a"_s, {}, u"/music/a.mp3"_s));
    // The same item of the same library under a second row id breaks the song
    // table's unique index: nothing of the write may remain, folders included.
    LibrarySong clash = librarySongFromSong(client.song(u"a"_s, {}, u"/other/a.mp3"_s));
    // With equal row ids the two songs would simply merge, as in the test above. A different row
    // id is needed to reach the unique index and make the second write fail.
    clash.rowId = u"another-row-id"_s;
    EXPECT_THROW(runTask(repository->saveSongsWithFolders({ good, clash })), DatabaseError);
    EXPECT_EQ(rows(u"SELECT COUNT(*) AS n FROM folder"_s).first().integer(u"n"), 0);
    EXPECT_EQ(rows(u"SELECT COUNT(*) AS n FROM song"_s).first().integer(u"n"), 0);
}

TEST_F(SongRepository, QuerySongsPagesCountsAndOrders)
{
    FakeLibraryClient client;
    for (const QString& title : { u"Delta"_s, u"alpha"_s, u"Charlie"_s, u"bravo"_s, u"Echo"_s })
        store(client, title.toLower(), title);
    LocalSongInfo local;
    // The row id is built from kind, server, section and item id. It must equal the stored song's,
    // or the local row would not be joined to it.
    local.id = libraryRowId(u"subsonic"_s, u"srv"_s, u"default"_s, u"charlie"_s);
    local.cachedFilePath = u"/cache/c.mp3"_s;
    runTask(db->execute(
        u"INSERT INTO local_song (_id, cached_file_path) VALUES (?, ?)"_s, { local.id, *local.cachedFilePath }));

    const QList<LibraryFilter> scope = addLibraryScope(client, std::nullopt);
    // Names sort without regard to case: alpha, bravo, Charlie, Delta, Echo, so page 2 of size 2
    // is Charlie and Delta. A plain byte order would put the capitals first and give Echo and
    // alpha.
    const PagedList<LibrarySong> second = runTask(repository->querySongs(scope, 2, 2, { SortType::nameAsc }));
    EXPECT_EQ(second.total, 5);
    EXPECT_EQ(second.page, 2);
    EXPECT_EQ(second.pageSize, 2);
    ASSERT_EQ(second.items.size(), 2);
    EXPECT_EQ(second.items[0].title, u"Charlie"_s);
    EXPECT_EQ(second.items[1].title, u"Delta"_s);
    ASSERT_TRUE(second.items[0].localSongInfo);
    EXPECT_EQ(second.items[0].localSongInfo->cachedFilePath, u"/cache/c.mp3"_s);
    ASSERT_TRUE(second.items[1].localSongInfo) << "a song without local data still gets an empty one";
    EXPECT_FALSE(second.items[1].localSongInfo->cachedFilePath);

    const PagedList<LibrarySong> last = runTask(repository->querySongs(scope, 2, 3, { SortType::nameAsc }));
    ASSERT_EQ(last.items.size(), 2);
    EXPECT_EQ(last.items[1].title, u"Echo"_s);
    EXPECT_EQ(last.total, 5);
    // A page past the end is no error: it is empty and still reports the full total.
    const PagedList<LibrarySong> beyond = runTask(repository->querySongs(scope, 9, 3, { SortType::nameAsc }));
    EXPECT_TRUE(beyond.items.isEmpty());
    EXPECT_EQ(beyond.total, 5);

    // A page size of 0 means no paging. The songs and their local data both have an _id column, so
    // the order has to name the song's.
    const PagedList<LibrarySong> all = runTask(repository->querySongs(scope, 1, 0, { SortType::idDesc }));
    EXPECT_EQ(all.items.size(), 5);
    EXPECT_EQ(all.total, 5);
    EXPECT_EQ(all.items.first().id, u"echo"_s) << "the row id order reads the song's own column";

    const PagedList<LibrarySong> keyword = runTask(repository->querySongs(
        scope + QList<LibraryFilter> { LibraryFilter::keyword(u"ha"_s) }, 1, 1, { SortType::nameDesc }));
    // The text ha occurs in alpha and in Charlie. The total counts both matches although the page
    // holds one.
    EXPECT_EQ(keyword.total, 2);
    ASSERT_EQ(keyword.items.size(), 1);
    EXPECT_EQ(keyword.items.first().title, u"Charlie"_s);

    EXPECT_EQ(runTask(repository->querySongs(scope, 1, 10, { SortType::random })).items.size(), 5);
}

// The pages of one query come from the matches it read once; a write in
// between must show on the next page asked for.
TEST_F(SongRepository, APageAfterAWriteSeesIt)
{
    FakeLibraryClient client;
    for (const QString& title : { u"b"_s, u"d"_s, u"f"_s })
        store(client, title, title);
    const QList<LibraryFilter> scope = addLibraryScope(client, std::nullopt);
    const auto titles = [](const PagedList<LibrarySong>& page) {
        QStringList result;
        for (const LibrarySong& song : page.items)
            result.append(song.title);
        return result;
    };
    EXPECT_EQ(
        titles(runTask(repository->querySongs(scope, 1, 2, { SortType::nameAsc }))), (QStringList { u"b"_s, u"d"_s }));
    EXPECT_EQ(runTask(repository->querySongs(scope, 2, 2, { SortType::nameAsc })).total, 3);

    // The new song sorts first and moves the others along: a, b, d, f. Matches kept from before
    // the write would give a second page of just f and a total of 3.
    store(client, u"a"_s, u"a"_s);
    const PagedList<LibrarySong> second = runTask(repository->querySongs(scope, 2, 2, { SortType::nameAsc }));
    EXPECT_EQ(second.total, 4);
    EXPECT_EQ(titles(second), (QStringList { u"d"_s, u"f"_s }));

    // This delete goes straight to the database and not through the repository, so noticing
    // changes cannot depend on the repository's own write methods.
    runTask(db->execute(u"DELETE FROM song WHERE title = 'd'"_s));
    EXPECT_EQ(
        titles(runTask(repository->querySongs(scope, 1, 2, { SortType::nameAsc }))), (QStringList { u"a"_s, u"b"_s }));
    const PagedList<LibrarySong> afterDelete = runTask(repository->querySongs(scope, 2, 2, { SortType::nameAsc }));
    EXPECT_EQ(afterDelete.total, 3);
    EXPECT_EQ(titles(afterDelete), (QStringList { u"f"_s }));
}

TEST_F(SongRepository, AShuffledListIsDrawnAnewOnEveryRead)
{
    FakeLibraryClient client;
    for (int n = 0; n < 30; ++n)
        store(client, QString::number(n), u"Song "_s + QString::number(n));
    const QList<LibraryFilter> scope = addLibraryScope(client, std::nullopt);
    // Each draw repeats the same filters, page and order, so reusing the matches of an earlier
    // read would return the same sequence.
    const auto draw = [&] {
        QStringList ids;
        for (const LibrarySong& song : runTask(repository->querySongs(scope, 1, 30, { SortType::random })).items)
            ids.append(song.id);
        return ids;
    };
    const QStringList first = draw();
    EXPECT_EQ(first.size(), 30);
    // Two equal draws of 30 songs would come once in 30! reads.
    EXPECT_NE(draw(), first);
}

TEST_F(SongRepository, SongDetailFromTheServerAndFromTheDatabase)
{
    FakeLibraryClient client;
    store(client, u"kept"_s, u"Stored"_s);
    store(client, u"gone"_s);
    // The handler gives three outcomes by id: no such song, a server failure, and a fresh copy.
    // They must be kept apart, since the first deletes the stored row and the second must not.
    client.onGetSong = [&](const QString& id) -> std::optional<Song> {
        if (id == u"gone")
            return std::nullopt;
        if (id == u"broken")
            throw FakeLibraryClient::serverDown(u"timeout"_s);
        return client.song(id, u"Fresh"_s);
    };

    EXPECT_FALSE(runTask(repository->fetchSongDetail(client, u"gone"_s)));
    EXPECT_TRUE(rows(u"SELECT 1 FROM song WHERE item_id = 'gone'"_s).isEmpty()) << "a song the server lost is deleted";

    const std::optional<LibrarySong> fresh = runTask(repository->fetchSongDetail(client, u"kept"_s));
    ASSERT_TRUE(fresh);
    EXPECT_EQ(fresh->title, u"Fresh"_s);
    ASSERT_TRUE(fresh->localSongInfo);
    // No local row was stored for this song, yet its local data is present and already carries the
    // song's row id.
    EXPECT_EQ(fresh->localSongInfo->id, fresh->rowId);

    store(client, u"broken"_s, u"Offline copy"_s);
    const std::optional<LibrarySong> fallback = runTask(repository->fetchSongDetail(client, u"broken"_s));
    ASSERT_TRUE(fallback);
    EXPECT_EQ(fallback->title, u"Offline copy"_s);
    EXPECT_TRUE(logText().contains(u"songDetailExt error: timeout"_s));

    // From here on the server must not be asked, which the unchanged call counter shows.
    client.server().directMode = false;
    const int before = client.calls;
    const std::optional<LibrarySong> stored = runTask(repository->fetchSongDetail(client, u"kept"_s));
    EXPECT_EQ(client.calls, before);
    ASSERT_TRUE(stored);
    // The title Fresh came from the server earlier, so finding it now proves that the detail was
    // written to the database.
    EXPECT_EQ(stored->title, u"Fresh"_s);
    // The handler would have answered this id with a song, so an empty result can come from the
    // database alone.
    EXPECT_FALSE(runTask(repository->fetchSongDetail(client, u"nothing"_s)));
}

TEST_F(SongRepository, RefreshWithoutAClientReturnsTheGivenSong)
{
    FakeLibraryClient client;
    LibrarySong song = store(client, u"a"_s, u"Given"_s);
    // The count is changed after storing, so 42 exists in this object and not in the row. Getting
    // it back shows that the given song is returned and not a stored copy.
    song.playCount = 42;
    const LibrarySong same = runTask(repository->refreshSongDetail(song));
    EXPECT_EQ(same.title, u"Given"_s);
    EXPECT_EQ(same.playCount, 42);
}

TEST_F(SongRepository, FindSongByIdReadsTheRowWithItsLocalData)
{
    FakeLibraryClient client;
    const LibrarySong song = store(client, u"a"_s);
    runTask(db->execute(u"INSERT INTO local_song (_id, saved_lyrics) VALUES (?, 'words')"_s, { song.rowId }));
    const std::optional<LibrarySong> found = runTask(repository->findSongById(song.rowId));
    ASSERT_TRUE(found && found->localSongInfo);
    EXPECT_EQ(found->localSongInfo->savedLyrics, u"words"_s);
    // The id is well formed but belongs to no row; that gives an empty result and not an
    // exception.
    EXPECT_FALSE(runTask(repository->findSongById(u"subsonic_srv_default_none"_s)));
}

} // namespace
