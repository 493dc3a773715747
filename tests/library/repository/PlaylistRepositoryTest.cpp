/*
 * Tests how playlists and their entries pass between a fake server and the library database. A
 * fetch asks the server, writes the answer to the database and returns it; when the server fails,
 * the stored rows are returned instead and the error goes to the log. A test of a fetch sets a
 * callback on the fake client, runs the repository call to its end with runTask, and then checks
 * the result and the stored rows. The later tests need no server answers: they cover entry
 * queries, local playlist orders and the matching of import entries to stored songs.
 */
#include "library/repository/FakeLibraryClient.h"
#include "support/LibraryFileTest.h"

#include "app/AppServices.h"
#include "core/Log.h"
#include "library/LibrarySchema.h"
#include "library/db/LibraryDatabase.h"
#include "library/repository/LibraryRepository.h"
#include "library/repository/PlaylistRepository.h"
#include "library/repository/SongRepository.h"
#include "support/TestTask.h"

#include <QTemporaryDir>
#include <QTimeZone>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

QStringList idsOf(const QList<LibrarySong>& songs)
{
    QStringList ids;
    for (const LibrarySong& song : songs)
        ids.append(song.id);
    return ids;
}

QStringList removeIdsOf(const QList<PlaylistSongRelation>& entries)
{
    QStringList ids;
    for (const PlaylistSongRelation& entry : entries)
        ids.append(entry.removeId);
    return ids;
}

// A real library file behind the process-wide services, and a fake server.
class PlaylistRepository : public LibraryFileTest
{
protected:
    // Kind, server and section come from the client, so the row id of this playlist is the one
    // playlistRowIdOf gives for the same client and id.
    static Playlist playlist(const FakeLibraryClient& client, const QString& id, const QString& name)
    {
        Playlist p(enumName(client.kind), client.server().id, client.section);
        p.itemId = id;
        p.name = name;
        p.owner = u"alice"_s;
        p.createTime = QDateTime(QDate(2024, 5, 1), QTime(8, 0), QTimeZone::utc());
        p.updateTime = p.createTime;
        return p;
    }

    // The playlist entry of song `id`, as a server lists it.
    static Song entry(const FakeLibraryClient& client, const QString& id, const QString& removeId)
    {
        Song song = client.song(id);
        // A song from client.song() has no entry id of its own, which one test uses to build an
        // incomplete answer.
        song.removeId = removeId;
        return song;
    }

    // Stores the song only; it joins a playlist when storeEntries names its id.
    LibrarySong storeSong(const FakeLibraryClient& client, const QString& id, const QString& title = {})
    {
        LibrarySong song = librarySongFromSong(client.song(id, title));
        runTask(repository->saveSongs({ song }));
        return song;
    }

    // Entries of playlist `playlistRowId` in the given order, songs of `client`.
    void storeEntries(const FakeLibraryClient& client, const QString& playlistRowId, const QStringList& songIds)
    {
        QList<PlaylistSongRelation> entries;
        for (qsizetype i = 0; i < songIds.size(); ++i) {
            const QString rowId = libraryRowId(enumName(client.kind), client.server().id, client.section, songIds[i]);
            // The index serves as both position and entry id: b, c, a get the positions 0, 1, 2
            // and the entry ids "0", "1", "2". Only entries are written, so their songs must be
            // stored apart to be found by a query that joins them.
            entries.append({ playlistRowId, u"List"_s, rowId, songIds[i], int(i), QString::number(i) });
        }
        runTask(repository->savePlaylistEntries(entries));
    }

    // Despite its name it serves for songs too, since the row id is made the same way from the
    // library and the item id.
    static QString playlistRowIdOf(const FakeLibraryClient& client, const QString& itemId)
    {
        return libraryRowId(enumName(client.kind), client.server().id, client.section, itemId);
    }

    // Reads the table directly, ordered by position, so the check does not depend on the
    // repository's own queries.
    QList<PlaylistSongRelation> storedEntries(const QString& playlistRowId)
    {
        const SqlRows found = runTask(db->query(
            u"SELECT * FROM song_list_relation WHERE song_list_id = ? ORDER BY list_index"_s, { playlistRowId }));
        QList<PlaylistSongRelation> entries;
        for (const SqlRow& row : found)
            entries.append(playlistSongRelationFromRow(row));
        return entries;
    }
};

TEST_F(PlaylistRepository, PlaylistsOfADirectServerAreWrittenBack)
{
    FakeLibraryClient client;
    client.onListPlaylists = [&](int size) {
        EXPECT_EQ(size, 0);
        PagedList<Playlist> page;
        page.items = { playlist(client, u"p1"_s, u"Morning"_s), playlist(client, u"p2"_s, u"Night"_s) };
        return page;
    };

    const QList<LibraryPlaylist> fetched = runTask(repository->fetchPlaylists(client));

    ASSERT_EQ(fetched.size(), 2);
    // A separate query shows that the playlists were stored and not merely passed through.
    const QList<LibraryPlaylist> stored = runTask(repository->queryPlaylists(client.section, client.server().id));
    ASSERT_EQ(stored.size(), 2);
    EXPECT_EQ(stored[0].rowId, playlistRowIdOf(client, u"p1"_s));
    EXPECT_EQ(stored[1].name, u"Night"_s);
}

// A case where fetchPlaylists must answer from the database: the client is not direct, the server
// has no playlists, or the server fails. Only the failure leaves a line in the log.
struct StoredAnswerCase
{
    const char* name;
    bool directMode;
    // Becomes the client's onListPlaylists. Left empty where the server must not be asked at all.
    std::function<PagedList<Playlist>(int)> answer;
    bool logged;
};

class PlaylistsFromTheDatabase : public PlaylistRepository, public testing::WithParamInterface<StoredAnswerCase>
{
};

TEST_P(PlaylistsFromTheDatabase, AnswerWithTheStoredPlaylistsOfTheLibrary)
{
    FakeLibraryClient client(MusicServerType::subsonic, u"srv"_s, GetParam().directMode);
    FakeLibraryClient elsewhere(MusicServerType::subsonic, u"other"_s);
    // Both libraries hold a playlist with the item id p1, so an answer that ignored the server
    // would contain two.
    runTask(repository->savePlaylistRows({ libraryPlaylistFromPlaylist(playlist(client, u"p1"_s, u"Mine"_s)),
        libraryPlaylistFromPlaylist(playlist(elsewhere, u"p1"_s, u"Theirs"_s)) }));
    client.onListPlaylists = GetParam().answer;

    const QList<LibraryPlaylist> playlists = runTask(repository->fetchPlaylists(client));

    ASSERT_EQ(playlists.size(), 1);
    EXPECT_EQ(playlists.first().name, u"Mine"_s);
    // Checked both ways: an empty answer must not be logged as an error.
    EXPECT_EQ(logText().contains(u"playlistsExt error: refused"_s), GetParam().logged);
    if (!GetParam().directMode) {
        EXPECT_EQ(client.calls, 0);
    }
}

// The last argument turns each case's name into the test's suffix, so names must be unique and
// hold no spaces or punctuation.
INSTANTIATE_TEST_SUITE_P(Cases, PlaylistsFromTheDatabase,
    testing::Values(StoredAnswerCase { "NotDirect", false, nullptr, false },
        StoredAnswerCase { "EmptyServerAnswer", true, [](int) { return PagedList<Playlist> {}; }, false },
        StoredAnswerCase { "ServerFails", true,
            [](int) -> PagedList<Playlist> { throw FakeLibraryClient::serverDown(u"refused"_s); }, true }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PlaylistRepository, UpdatePlaylistRowChangesOnlyThatLibrarysRow)
{
    FakeLibraryClient client;
    FakeLibraryClient elsewhere(MusicServerType::subsonic, u"other"_s);
    LibraryPlaylist mine = libraryPlaylistFromPlaylist(playlist(client, u"p1"_s, u"Mine"_s));
    runTask(
        repository->savePlaylistRows({ mine, libraryPlaylistFromPlaylist(playlist(elsewhere, u"p1"_s, u"Theirs"_s)) }));

    // Only the copy in memory changes here; the update must carry the 42 to the row, and its
    // result of 1 is the number of rows changed.
    mine.songCount = 42;
    EXPECT_EQ(runTask(repository->updatePlaylistRow(mine)), 1);

    EXPECT_EQ(runTask(repository->queryPlaylists(client.section, client.server().id)).first().songCount, 42);
    EXPECT_EQ(runTask(repository->queryPlaylists(elsewhere.section, elsewhere.server().id)).first().songCount, 0);
}

TEST_F(PlaylistRepository, TheWholePlaylistReplacesEveryStoredEntry)
{
    FakeLibraryClient client;
    const QString listId = playlistRowIdOf(client, u"p1"_s);
    // An entry the server no longer lists; it must be gone after the fetch.
    storeSong(client, u"old"_s);
    storeEntries(client, listId, { u"old"_s });
    // 501 entries without a total; the same song twice keeps two entries.
    client.onListPlaylistSongs = [&](const QString& id, int page, int size) {
        EXPECT_EQ(id, u"p1"_s);
        PagedList<Song> answer;
        answer.page = page;
        answer.pageSize = size;
        // Page 1 covers 0 to 499. Page 2 starts at 500 and holds the single entry 500, and a page
        // shorter than its size ends the paging, as there is no total to go by.
        const int first = (page - 1) * size;
        for (int i = first; i < std::min(501, first + size); ++i)
            answer.items.append(entry(client, i == 1 ? u"s0"_s : u"s%1"_s.arg(i), u"e%1"_s.arg(i)));
        return answer;
    };

    // Size 0 asks for the whole playlist, which the repository gathers in pages of 500.
    const PagedList<LibrarySong> songs
        = runTask(repository->fetchPlaylistSongs(client, u"p1"_s, u"Morning"_s, 0, SortType::addTimeAsc));

    EXPECT_EQ(client.playlistSongRequests, (QStringList { u"p1 1 500"_s, u"p1 2 500"_s }));
    ASSERT_EQ(songs.items.size(), 501);
    // The server gave no total, and none is made up from the 501 songs.
    EXPECT_EQ(songs.total, 0);
    EXPECT_EQ(songs.page, 1);
    EXPECT_EQ(songs.pageSize, 0);
    const QList<PlaylistSongRelation> entries = storedEntries(listId);
    ASSERT_EQ(entries.size(), 501);
    EXPECT_EQ(entries.first().removeId, u"e0"_s);
    // Entry 1 repeats the song of entry 0 under its own entry id, so entries cannot be keyed by
    // song.
    EXPECT_EQ(entries[1].songId, entries[0].songId);
    // Positions run on across pages: the only song of page 2 gets 500, not 0.
    EXPECT_EQ(entries.last().listIndex, 500);
    EXPECT_EQ(entries.last().songListName, u"Morning"_s);
    // The songs were written too.
    EXPECT_TRUE(runTask(repository->findSongById(songs.items.last().rowId)));
}

// firstIndex is (page - 1) * size: page 2 of size 100 starts at 100.
struct OnePageCase
{
    const char* name;
    int page;
    int size;
    int firstIndex;
};

class OnePageOfAPlaylist : public PlaylistRepository, public testing::WithParamInterface<OnePageCase>
{
};

TEST_P(OnePageOfAPlaylist, AddsOrReplacesOnlyItsEntries)
{
    FakeLibraryClient client;
    const QString listId = playlistRowIdOf(client, u"p1"_s);
    storeSong(client, u"kept"_s);
    // Position 999 lies outside both pages, so this entry must survive and, as the entries are
    // sorted by position, come last.
    runTask(repository->savePlaylistEntries({ { listId, u"List"_s, u"x"_s, u"kept"_s, 999, u"kept"_s } }));
    client.onListPlaylistSongs = [&](const QString&, int page, int size) {
        PagedList<Song> answer;
        answer.page = page;
        answer.pageSize = size;
        answer.total = 1000;
        // Song ids start at s0 on each page, while entry ids count through the playlist: page 2 of
        // size 100 gives r100 to r199.
        for (int i = 0; i < size; ++i)
            answer.items.append(entry(client, u"s%1"_s.arg(i), u"r%1"_s.arg((page - 1) * size + i)));
        return answer;
    };

    const PagedList<LibrarySong> songs = runTask(repository->fetchPlaylistSongs(
        client, u"p1"_s, u"List"_s, GetParam().size, SortType::addTimeAsc, GetParam().page));

    EXPECT_EQ(songs.total, 1000);
    EXPECT_EQ(songs.page, GetParam().page);
    const QList<PlaylistSongRelation> entries = storedEntries(listId);
    ASSERT_EQ(entries.size(), GetParam().size + 1);
    EXPECT_EQ(entries.first().listIndex, GetParam().firstIndex);
    EXPECT_EQ(entries[GetParam().size - 1].listIndex, GetParam().firstIndex + GetParam().size - 1);
    EXPECT_EQ(entries.last().removeId, u"kept"_s);
}

INSTANTIATE_TEST_SUITE_P(Pages, OnePageOfAPlaylist,
    testing::Values(OnePageCase { "FirstOfSizeOne", 1, 1, 0 }, OnePageCase { "SecondOfSizeHundred", 2, 100, 100 }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PlaylistRepository, AServerSongWithoutAnEntryIdFailsTheWholeCall)
{
    FakeLibraryClient client;
    const QString listId = playlistRowIdOf(client, u"p1"_s);
    storeSong(client, u"stored"_s);
    storeEntries(client, listId, { u"stored"_s });
    client.onListPlaylistSongs = [&](const QString&, int, int) {
        PagedList<Song> answer;
        // The first song is complete and the second lacks an entry id.
        answer.items = { entry(client, u"s1"_s, u"e1"_s), client.song(u"s2"_s) };
        return answer;
    };

    const PagedList<LibrarySong> songs
        = runTask(repository->fetchPlaylistSongs(client, u"p1"_s, u"List"_s, 0, SortType::addTimeAsc));

    EXPECT_EQ(idsOf(songs.items), QStringList { u"stored"_s });
    // The entry id 0 is the one storeEntries gave, which shows that the song came from the
    // database.
    EXPECT_EQ(songs.items.first().removeId, u"0"_s);
    EXPECT_TRUE(logText().contains(u"songsInPlaylist error: "_s));
    // Nothing of the failed answer was written.
    EXPECT_EQ(storedEntries(listId).size(), 1);
    // Even the complete song s1 is not stored: one song without an entry id rejects the whole
    // answer.
    EXPECT_FALSE(runTask(repository->findSongById(playlistRowIdOf(client, u"s1"_s))));
}

TEST_F(PlaylistRepository, PlaylistSongsKeepTheirLocalData)
{
    FakeLibraryClient client;
    const LibrarySong stored = storeSong(client, u"s1"_s);
    LocalSongInfo local;
    local.id = stored.rowId;
    local.cachedFilePath = u"/cache/s1.mp3"_s;
    local.savedLyrics = u"[00:01]la"_s;
    runTask(repository->saveLocalSongInfo(local));
    client.onListPlaylistSongs = [&](const QString&, int, int) {
        PagedList<Song> answer;
        Song song = entry(client, u"s1"_s, u"e1"_s);
        // The path supplies the folders; the song's own folder is the innermost one, Album.
        song.path = u"Artist/Album/s1.mp3"_s;
        answer.items = { song };
        return answer;
    };

    const PagedList<LibrarySong> songs
        = runTask(repository->fetchPlaylistSongs(client, u"p1"_s, u"List"_s, 0, SortType::addTimeAsc));

    ASSERT_EQ(songs.items.size(), 1);
    // The song's folders came with it.
    const std::optional<LibrarySong> written = runTask(repository->findSongById(stored.rowId));
    ASSERT_TRUE(written && written->folderId);
    const SqlRows folder
        = runTask(db->query(u"SELECT folder_name FROM folder WHERE _id = ?"_s, { *written->folderId }));
    ASSERT_EQ(folder.size(), 1);
    EXPECT_EQ(folder.first().text(u"folder_name"), u"Album"_s);
    // Fetching writes the song row again, but must not clear the local row or return the song
    // without it.
    ASSERT_TRUE(songs.items.first().localSongInfo);
    EXPECT_EQ(songs.items.first().localSongInfo->cachedFilePath, u"/cache/s1.mp3"_s);
    const std::optional<LocalSongInfo> kept = runTask(repository->findLocalSongInfo(stored.rowId));
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->savedLyrics, u"[00:01]la"_s);
}

// One stored playlist whose playlist order (b, c, a), title order (a, b, c) and descending id
// order (c, b, a) all differ, so a mix-up between these sorts shows.
class StoredPlaylistSongs : public PlaylistRepository
{
protected:
    void SetUp() override
    {
        // Must come first, since it opens the database that the rest writes to.
        PlaylistRepository::SetUp();
        storeSong(client, u"b"_s, u"Bravo"_s);
        storeSong(client, u"c"_s, u"Charlie"_s);
        storeSong(client, u"a"_s, u"Alpha"_s);
        storeSong(elsewhere, u"z"_s, u"Zulu"_s);
        storeEntries(client, listId, { u"b"_s, u"c"_s, u"a"_s });
        // An entry whose song is not stored in this library does not count.
        runTask(repository->savePlaylistEntries(
            { { listId, u"List"_s, playlistRowIdOf(elsewhere, u"z"_s), u"Zulu"_s, 3, u"3"_s } }));
        LocalSongInfo local;
        local.id = playlistRowIdOf(client, u"c"_s);
        local.cachedFilePath = u"/cache/c.mp3"_s;
        runTask(repository->saveLocalSongInfo(local));
    }

    // queryPlaylistSongs takes the page first, while fetchPlaylistSongs takes it last; size 0
    // returns all songs.
    PagedList<LibrarySong> query(SortType sort, int page = 1, int size = 0)
    {
        return runTask(repository->queryPlaylistSongs(page, client.section, client.server().id, size, listId, sort));
    }

    FakeLibraryClient client;
    FakeLibraryClient elsewhere { MusicServerType::subsonic, u"other"_s };
    // Initialised from client, so it must stay declared after it.
    QString listId = playlistRowIdOf(client, u"p1"_s);
};

TEST_F(StoredPlaylistSongs, FollowThePlaylistOrderOrTheSongOrder)
{
    EXPECT_EQ(idsOf(query(SortType::addTimeAsc).items), (QStringList { u"b"_s, u"c"_s, u"a"_s }));
    EXPECT_EQ(idsOf(query(SortType::addTimeDesc).items), (QStringList { u"a"_s, u"c"_s, u"b"_s }));
    EXPECT_EQ(idsOf(query(SortType::nameAsc).items), (QStringList { u"a"_s, u"b"_s, u"c"_s }));
    // "_id" is also a column of the local data joined in.
    EXPECT_EQ(idsOf(query(SortType::idDesc).items), (QStringList { u"c"_s, u"b"_s, u"a"_s }));
}

TEST_F(StoredPlaylistSongs, PageCountAndEntryData)
{
    const PagedList<LibrarySong> all = query(SortType::addTimeAsc);
    EXPECT_EQ(all.items.size(), 3);
    // Four entries are stored, but the one whose song belongs to the other library is not counted.
    EXPECT_EQ(all.total, 3);
    EXPECT_EQ(all.items[0].removeId, u"0"_s);
    ASSERT_TRUE(all.items[1].localSongInfo);
    EXPECT_EQ(all.items[1].localSongInfo->cachedFilePath, u"/cache/c.mp3"_s);

    const PagedList<LibrarySong> second = query(SortType::addTimeAsc, 2, 2);
    // With two songs to a page, the first page holds b and c, which leaves a. The total still
    // counts the whole playlist.
    EXPECT_EQ(idsOf(second.items), QStringList { u"a"_s });
    EXPECT_EQ(second.total, 3);
    EXPECT_EQ(second.page, 2);
    EXPECT_EQ(second.pageSize, 2);
}

TEST_F(StoredPlaylistSongs, AFailingServerAnswersWithTheStoredPage)
{
    client.onListPlaylistSongs
        = [](const QString&, int, int) -> PagedList<Song> { throw FakeLibraryClient::serverDown(u"timeout"_s); };

    // The fallback keeps the page, size and sort of the request: descending order is a, c, b, cut
    // to two.
    const PagedList<LibrarySong> page
        = runTask(repository->fetchPlaylistSongs(client, u"p1"_s, u"List"_s, 2, SortType::addTimeDesc, 1));

    EXPECT_EQ(idsOf(page.items), (QStringList { u"a"_s, u"c"_s }));
    EXPECT_EQ(page.total, 3);
    EXPECT_TRUE(logText().contains(u"songsInPlaylist error: timeout"_s));
}

TEST_F(PlaylistRepository, EntryQueries)
{
    const QString list = u"list1"_s;
    const QString other = u"list2"_s;
    QList<PlaylistSongRelation> entries;
    // i % 5 spreads 15 entries over song0 to song4, three each: song1 has entries 1, 6 and 11,
    // song3 has 3, 8 and 13.
    for (int i = 0; i < 15; ++i)
        entries.append({ list, u"L"_s, u"song%1"_s.arg(i % 5), u"t"_s, i, QString::number(i) });
    entries.append({ other, u"O"_s, u"song1"_s, u"t"_s, 0, u"x"_s });
    runTask(repository->savePlaylistEntries(entries));

    // By number, not by text ("10" < "8" as text).
    EXPECT_EQ(removeIdsOf(runTask(repository->findPlaylistEntriesInRange(list, 8, 12))),
        (QStringList { u"8"_s, u"9"_s, u"10"_s, u"11"_s, u"12"_s }));
    // Both ends of a range are included; a range past the last entry is empty and no error.
    EXPECT_TRUE(runTask(repository->findPlaylistEntriesInRange(list, 40, 50)).isEmpty());
    // In text order.
    EXPECT_EQ(runTask(repository->findPlaylistEntriesOfSongs(list, { u"song1"_s, u"song3"_s })),
        (QStringList { u"1"_s, u"11"_s, u"13"_s, u"3"_s, u"6"_s, u"8"_s }));
    EXPECT_TRUE(runTask(repository->findPlaylistEntriesOfSongs(list, {})).isEmpty());

    // Twice in one playlist and once in another: two playlists.
    EXPECT_EQ(runTask(repository->countPlaylistsContainingSong(u"song1"_s)), 2);
    EXPECT_EQ(runTask(repository->countPlaylistsContainingSong(u"nothing"_s)), 0);
    EXPECT_TRUE(runTask(repository->playlistContainsSong(other, u"song1"_s)));
    EXPECT_FALSE(runTask(repository->playlistContainsSong(other, u"song2"_s)));

    // Removes three entries for each of the two songs, so 15 - 6 = 9 remain.
    runTask(repository->deletePlaylistEntriesOfSongs(list, { u"song0"_s, u"song1"_s }));
    EXPECT_EQ(storedEntries(list).size(), 9);
    EXPECT_TRUE(runTask(repository->playlistContainsSong(other, u"song1"_s)));
    // An empty list must delete nothing, not the whole playlist.
    runTask(repository->deletePlaylistEntriesOfSongs(list, {}));
    EXPECT_EQ(storedEntries(list).size(), 9);

    runTask(repository->deletePlaylistEntries(list));
    EXPECT_TRUE(storedEntries(list).isEmpty());
    EXPECT_EQ(storedEntries(other).size(), 1);
}

TEST_F(PlaylistRepository, EntryQueriesTakeIdListsLongerThanOneStatementHolds)
{
    // More ids than SQLite binds in one statement; entries in the first, a
    // middle and the last slice.
    const QString list = u"list1"_s;
    QStringList ids;
    for (int i = 0; i < 40000; ++i)
        ids.append(u"song%1"_s.arg(i, 5, 10, QLatin1Char('0')));
    QList<PlaylistSongRelation> entries;
    for (int i : { 0, 20000, 39999 })
        entries.append({ list, u"L"_s, ids.at(i), u"t"_s, i, QString::number(i) });
    runTask(repository->savePlaylistEntries(entries));

    // The entry ids found by all slices come back as one list in text order.
    EXPECT_EQ(
        runTask(repository->findPlaylistEntriesOfSongs(list, ids)), (QStringList { u"0"_s, u"20000"_s, u"39999"_s }));
    runTask(repository->deletePlaylistEntriesOfSongs(list, ids));
    EXPECT_TRUE(storedEntries(list).isEmpty());
}

TEST_F(PlaylistRepository, LocalPlaylistOrders)
{
    runTask(repository->saveLocalPlaylistOrders({ { u"p1"_s, 2 }, { u"p2"_s, 0 } }));
    // Saving p1 again replaces its 2 by 5 and leaves p2, which is not in the list, as it was.
    runTask(repository->saveLocalPlaylistOrders({ { u"p1"_s, 5 } }));

    EXPECT_EQ(runTask(repository->findLocalPlaylistOrder(u"p1"_s))->orderIndex, 5);
    EXPECT_EQ(runTask(repository->findLocalPlaylistOrder(u"p2"_s))->orderIndex, 0);
    EXPECT_FALSE(runTask(repository->findLocalPlaylistOrder(u"p3"_s)));
}

struct ImportCase
{
    const char* name;
    QString path;
    // Without an artist the title alone decides.
    std::optional<QString> artist;
    QString title;
    // Item ids. With a path match its song comes first and the rest are sorted; otherwise all are
    // sorted.
    QStringList found;
};

class ImportMatching : public PlaylistRepository, public testing::WithParamInterface<ImportCase>
{
};

TEST_P(ImportMatching, FindsTheSongsAnEntryMayStandFor)
{
    FakeLibraryClient client;
    FakeLibraryClient other(MusicServerType::navidrome, u"nd"_s);
    const auto store = [&](const FakeLibraryClient& owner, const QString& id, const QString& title,
                           const QStringList& artists, const QString& path) {
        LibrarySong song = librarySongFromSong(owner.song(id, title, path));
        song.artists = artists;
        runTask(repository->saveSongs({ song }));
    };
    // Three songs share a title and differ in artists: one has AB, one has A and B, and one has
    // AxB, which an underscore read as an SQL wildcard would match.
    store(client, u"ab"_s, u"Song"_s, { u"AB"_s }, u"/m/ab.mp3"_s);
    store(client, u"a_b"_s, u"Song"_s, { u"A"_s, u"B"_s }, u"/m/a_b.mp3"_s);
    store(client, u"under"_s, u"Song"_s, { u"AxB"_s }, u"/m/under.mp3"_s);
    // Belongs to another library, so neither its path nor its title may give a match.
    store(other, u"nd1"_s, u"Other"_s, { u"C"_s }, u"/m/c.flac"_s);

    QStringList found = idsOf(runTask(repository->findSongsForImport(
        GetParam().path, GetParam().artist, GetParam().title, client.server().id, client.sectionId())));
    // Without a path match the database's order is any; a path match comes first.
    if (GetParam().path == u"/none"_s)
        std::sort(found.begin(), found.end());
    else if (GetParam().found.size() > 1)
        std::sort(found.begin() + 1, found.end());
    EXPECT_EQ(found, GetParam().found);

    // The batched lookup gives the first of them: the path's song, else one of the title's.
    const QList<std::optional<QString>> batched = runTask(repository->matchSongsForImport(
        { { GetParam().path, GetParam().artist, GetParam().title } }, client.server().id, client.sectionId()));
    ASSERT_EQ(batched.size(), 1);
    // Where several songs share the title, any of them is a right answer for the batched call.
    if (GetParam().found.isEmpty())
        EXPECT_FALSE(batched[0]);
    else if (GetParam().path != u"/none"_s)
        EXPECT_EQ(batched[0], GetParam().found.first());
    else
        EXPECT_TRUE(batched[0] && GetParam().found.contains(*batched[0]));
}

// Many entries across several batches, paths and titles mixed, each matched as
// it would be alone; an entry without a path never takes a song stored with an
// empty one.
TEST_F(PlaylistRepository, ImportMatchingInBatchesKeepsEveryEntryInOrder)
{
    FakeLibraryClient client;
    QList<LibrarySong> songs;
    // Songs 0 to 699 have the titles T0 to T699, the paths /m/0 to /m/699 and the artists Ar0 to
    // Ar6 in turn.
    for (int i = 0; i < 700; ++i) {
        LibrarySong song = librarySongFromSong(
            client.song(u"s"_s + QString::number(i), u"T"_s + QString::number(i), u"/m/"_s + QString::number(i)));
        song.artists = { u"Ar"_s + QString::number(i % 7) };
        songs.append(song);
    }
    LibrarySong emptyPath = librarySongFromSong(client.song(u"empty"_s, u"Lonely"_s, QString()));
    emptyPath.path = u""_s;
    songs.append(emptyPath);
    runTask(repository->saveSongs(songs));

    QList<LibraryRepository::ImportEntry> entries;
    QList<std::optional<QString>> expected;
    for (int i = 0; i < 1000; ++i) {
        // n runs over 0 to 899 in scattered order, so some entries name no stored song: i = 20
        // gives 740, past the last song, and expects none.
        const int n = (i * 37) % 900;
        switch (i % 4) {
        case 0: // by path, whatever the title
            entries.append({ u"/m/"_s + QString::number(n), std::nullopt, u"x"_s });
            break;
        case 1: // by title and a whole artist name, any case
            // For i = 1, n is 37 and the artist ar2, since 37 % 7 = 2; song 37 is stored with Ar2.
            entries.append({ std::nullopt, u"ar"_s + QString::number(n % 7), u"T"_s + QString::number(n) });
            break;
        case 2: // by title with the wrong artist: none
            // Artists end at Ar6, so Ar9 belongs to no song.
            entries.append({ std::nullopt, u"Ar9"_s, u"T"_s + QString::number(n) });
            break;
        default: // by title alone
            entries.append({ std::nullopt, std::nullopt, u"T"_s + QString::number(n) });
        }
        const bool exists = n < 700 && i % 4 != 2;
        expected.append(exists ? std::optional<QString>(u"s"_s + QString::number(n)) : std::nullopt);
    }
    entries.append({ std::nullopt, std::nullopt, u"nothing"_s });
    expected.append(std::nullopt);
    entries.append({ u""_s, std::nullopt, u"nothing"_s });
    expected.append(std::nullopt);
    const QList<std::optional<QString>> found
        = runTask(repository->matchSongsForImport(entries, client.server().id, client.sectionId()));
    // The result has one element per entry in entry order, with nullopt for a miss.
    EXPECT_EQ(found, expected);
}

// No song is stored under /none, so those cases rest on title and artist. The test also compares
// the path with /none to choose its sorting and checks, so a new case that finds songs without a
// path match must use it.
INSTANTIATE_TEST_SUITE_P(Entries, ImportMatching,
    testing::Values(ImportCase { "ArtistIsAWholeName", u"/none"_s, u"A"_s, u"Song"_s, { u"a_b"_s } },
        ImportCase { "SecondArtist", u"/none"_s, u"B"_s, u"Song"_s, { u"a_b"_s } },
        ImportCase { "WildcardsInTheArtistAreLiteral", u"/none"_s, u"A_B"_s, u"Song"_s, {} },
        ImportCase { "TitleMustMatchToo", u"/none"_s, u"AB"_s, u"Other"_s, {} },
        ImportCase { "NotThePathOfAnotherLibrary", u"/m/c.flac"_s, u"Z"_s, u"Nothing"_s, {} },
        ImportCase { "NotTheTitleOfAnotherLibrary", u"/none"_s, std::nullopt, u"Other"_s, {} },
        ImportCase { "WithoutArtistTheTitle", u"/none"_s, std::nullopt, u"Song"_s, { u"a_b"_s, u"ab"_s, u"under"_s } },
        ImportCase { "PercentInTheArtistIsLiteral", u"/none"_s, u"%"_s, u"Song"_s, {} },
        ImportCase { "BackslashInTheArtistIsLiteral", u"/none"_s, u"A\\"_s, u"Song"_s, {} },
        ImportCase {
            "APathMatchComesFirst", u"/m/under.mp3"_s, std::nullopt, u"Song"_s, { u"under"_s, u"a_b"_s, u"ab"_s } }),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
