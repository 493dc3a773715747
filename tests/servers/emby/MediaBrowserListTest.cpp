/*
 * Runs the list, search and playlist calls of the music clients against canned replies and checks
 * both directions: the query that went out, and the entities, totals and errors that came back. A
 * test queues a reply for a method and path, runs the client's task to its end, then reads the
 * recorded requests. Those records pile up during a test, so a test that counts them in several
 * steps clears them in between. The paged lists share one table of cases, each with its route,
 * fixture, expected query keys and a function that runs one page.
 */
#include "MediaBrowserHarness.h"

#include "model/Album.h"
#include "model/Artist.h"
#include "model/Genre.h"
#include "model/Playlist.h"
#include "model/ServerFolder.h"
#include "model/ServerSearchResult.h"
#include "model/Song.h"
#include "servers/http/HttpInterceptor.h"

#include <QJsonArray>

#include <gtest/gtest.h>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

// The parameter picks the server case and reaches the harness through its member initializer,
// before SetUp runs. GoogleTest builds a new fixture object for each test, so a test may change
// the harness's config and replies freely.
class MediaBrowserLists : public testing::TestWithParam<ServerCase>
{
protected:
    // Signing in here leaves no request in the record, which is why the tests below can expect
    // exact request counts.
    void SetUp() override { h.signIn(); }

    // Takes the expected ids from the same file the reply is made from, so the expectation follows
    // the fixture when it is edited. A file without an "Items" array gives an empty list.
    QStringList fixtureIds(const QString& name) const
    {
        QStringList ids;
        for (const QJsonValue& item : h.fixtureObject(name)[u"Items"].toArray())
            ids.append(item[u"Id"].toString());
        return ids;
    }

    // QList::last() must not be called on an empty list, so a call that sent nothing yields a
    // blank record, and the value comparisons on it fail instead of crashing.
    RecordedRequest lastRequest() const { return h.requests().isEmpty() ? RecordedRequest {} : h.requests().last(); }

    MediaBrowserHarness h { GetParam() };
};

// The id argument is a callable that turns one entity into the string to compare. Order and
// duplicates are kept, so the result can be compared directly with fixtureIds().
template<typename T, typename Id> QStringList idsOf(const QList<T>& items, Id id)
{
    QStringList ids;
    for (const T& item : items)
        ids.append(id(item));
    return ids;
}

// One row of the paging table. The same row runs for each server case, and the two key lists hold
// what differs between the kinds.
struct TwoPageCase
{
    const char* name;
    // Written percent-encoded; the test decodes it before it sets the replies and compares the
    // recorded path.
    QString path; // unused when userItems
    // When true, the expected keys also pass through h.userKeys(), and the first request is
    // checked for the user.
    bool userItems; // the user's items route, in the server's form
    QString fixture; // "<fixture>-page1.json" and "-page2.json"
    // The spelling differs by route: the playlist row uses "startIndex", the others "StartIndex".
    QString startKey;
    // Keys in the order the request must carry them, since the lists are compared element by
    // element. An empty list means that the kind does not offer this call, and the row is skipped.
    QStringList emby;
    QStringList jellyfin;
    // Runs page n with two entries a page; answers the ids read and the total.
    std::function<std::pair<QStringList, std::optional<int>>(MusicServerClient&, int)> run;
};

// Builds the rows for the paging test. A key added to, dropped from or moved within a client's
// query needs the same change in the list here.
QList<TwoPageCase> twoPageCases()
{
    const QStringList songKeys { u"IncludeItemTypes"_s, u"Recursive"_s, u"Fields"_s, u"StartIndex"_s, u"Limit"_s,
        u"ImageTypeLimit"_s, u"EnableImageTypes"_s, u"SortBy"_s, u"SortOrder"_s, u"ParentId"_s };
    const QStringList albumKeys { u"SortBy"_s, u"SortOrder"_s, u"IncludeItemTypes"_s, u"Recursive"_s, u"Fields"_s,
        u"ImageTypeLimit"_s, u"EnableImageTypes"_s, u"StartIndex"_s, u"Limit"_s, u"ParentId"_s };
    const QStringList embyArtistKeys { u"SortBy"_s, u"SortOrder"_s, u"Recursive"_s, u"Fields"_s, u"ImageTypeLimit"_s,
        u"StartIndex"_s, u"EnableImageTypes"_s, u"userId"_s, u"Limit"_s, u"ParentId"_s };
    // The same as the Emby list but without "Recursive".
    const QStringList jellyfinArtistKeys { u"SortBy"_s, u"SortOrder"_s, u"Fields"_s, u"ImageTypeLimit"_s,
        u"StartIndex"_s, u"EnableImageTypes"_s, u"userId"_s, u"Limit"_s, u"ParentId"_s };
    const QStringList entryKeys { u"fields"_s, u"userId"_s, u"startIndex"_s, u"limit"_s };
    // Used for Emby alone: the folders row gives an empty Jellyfin list.
    const QStringList folderKeys { u"ParentId"_s, u"EnableImageTypes"_s, u"ImageTypeLimit"_s, u"SortBy"_s,
        u"StartIndex"_s, u"Limit"_s, u"Fields"_s };
    return {
        { "songs", {}, true, u"songs"_s, u"StartIndex"_s, songKeys, songKeys,
            [](MusicServerClient& client, int page) {
                SongListQuery query;
                // With two entries a page, page 1 starts at 0 and page 2 at (2 - 1) * 2 = 2. The
                // test checks exactly these start values, so each row has to use this size.
                query.pageSize = 2;
                query.page = page;
                const PagedList<Song> result = runTask(client.listSongs(query));
                return std::pair { idsOf(result.items, [](const Song& s) { return s.id; }), result.total };
            } },
        { "albums", {}, true, u"albums"_s, u"StartIndex"_s, albumKeys, albumKeys,
            [](MusicServerClient& client, int page) {
                AlbumListQuery query;
                query.pageSize = 2;
                query.page = page;
                const PagedList<Album> result = runTask(client.listAlbums(query));
                return std::pair { idsOf(result.items, [](const Album& a) { return a.id; }), result.total };
            } },
        { "artists", u"/Artists"_s, false, u"artists"_s, u"StartIndex"_s, embyArtistKeys, jellyfinArtistKeys,
            [](MusicServerClient& client, int page) {
                ArtistListQuery query;
                query.pageSize = 2;
                query.page = page;
                const PagedList<Artist> result = runTask(client.listArtists(query));
                return std::pair { idsOf(result.items, [](const Artist& a) { return a.itemId; }), result.total };
            } },
        { "playlist songs", u"/Playlists/P%201/Items"_s, false, u"playlist-songs"_s, u"startIndex"_s, entryKeys,
            entryKeys,
            [](MusicServerClient& client, int page) {
                // The id holds a space, so the client has to escape it to form the path: "P 1"
                // belongs to "/Playlists/P%201/Items".
                const PagedList<Song> result = runTask(client.listPlaylistSongs(u"P 1"_s, page, 2, std::nullopt));
                // The entry ids are what removes a song from the playlist again.
                return std::pair { idsOf(result.items,
                                       [](const Song& s) { return s.id + u'@' + s.removeId.value_or(u"?"_s); }),
                    result.total };
            } },
        { "folders", {}, true, u"folders"_s, u"StartIndex"_s, folderKeys, {},
            [](MusicServerClient& client, int page) {
                // Folder listing is a separate interface, and the cast gives null for a client
                // without it. The test skips a row with an empty key list before it calls this
                // function, so the pointer is not used for such a kind. No folder is named here,
                // and the ParentId check then expects the music view.
                auto* browser = dynamic_cast<FolderBrowser*>(&client);
                const PagedList<FolderEntry> result = runTask(browser->listFolders(page, QString(), 2));
                return std::pair { idsOf(result.items,
                                       [](const FolderEntry& e) {
                                           // An entry holds either a folder or a song, and
                                           // isFolder() decides which one is read. The prefix
                                           // keeps the two apart, so a folder with id 7 gives
                                           // "folder:7" and a song gives "7".
                                           return e.isFolder() ? u"folder:"_s + e.folder()->id : e.song()->id;
                                       }),
                    result.total };
            } },
    };
}

} // namespace

TEST_P(MediaBrowserLists, EveryPagedListReadsBothPagesAndAsksWithTheKindsQuery)
{
    for (const TwoPageCase& c : twoPageCases()) {
        SCOPED_TRACE(c.name);
        // The choice depends on the kind alone, so both Jellyfin cases are held to the same keys.
        const QStringList kindKeys = h.isEmby() ? c.emby : c.jellyfin;
        if (kindKeys.isEmpty())
            continue; // not offered by this kind
        const QStringList expectedKeys = c.userItems ? h.userKeys(kindKeys) : kindKeys;
        // Drops the requests of the previous row, so that the count of two below belongs to this
        // row.
        h.server.clearRequests();
        const QString path = c.userItems ? h.itemsPath() : c.path;
        // Recorded paths are in decoded form, so "/Playlists/P%201/Items" has to become
        // "/Playlists/P 1/Items" to match.
        const QString decodedPath = QUrl::fromPercentEncoding(path.toUtf8());
        // Replies for the same method and path are handed out in the order they were added. Page 1
        // must therefore cost exactly one request, or page 2 would get the wrong file.
        h.replyOn("GET", decodedPath, h.answer(c.fixture + u"-page1.json"_s));
        h.replyOn("GET", decodedPath, h.answer(c.fixture + u"-page2.json"_s));

        const auto [first, total] = c.run(*h.client, 1);
        const auto [second, total2] = c.run(*h.client, 2);

        // An assertion that ends the test, because the next lines index the two records.
        ASSERT_EQ(h.requests().size(), 2);
        const RecordedRequest page1 = h.requests()[0];
        const RecordedRequest page2 = h.requests()[1];
        EXPECT_EQ(page1.path, decodedPath);
        EXPECT_EQ(MediaBrowserHarness::queryKeys(page1), expectedKeys);
        EXPECT_EQ(page1.queryValue(c.startKey), u"0"_s);
        EXPECT_EQ(page2.queryValue(c.startKey), u"2"_s);
        EXPECT_FALSE(page1.headers.value("authorization").isEmpty());
        if (c.userItems)
            h.expectUserInQuery(page1);
        if (MediaBrowserHarness::hasQueryKey(page1, u"ParentId"_s)) {
            EXPECT_EQ(page1.queryValue(u"ParentId"_s), h.musicView());
        }

        // Each page must report the size of the whole list as the server gave it, not the number
        // of entries on that page.
        const int expectedTotal = h.fixtureObject(c.fixture + u"-page1.json"_s)[u"TotalRecordCount"].toInt();
        EXPECT_EQ(total, expectedTotal);
        EXPECT_EQ(total2, expectedTotal);
        // The two pages together must hold the whole list, so an entry dropped in reading shows up
        // here. The folders row is held to a fixed count of 3 instead of the reported total.
        EXPECT_EQ(first.size() + second.size(), c.fixture == u"folders"_s ? 3 : expectedTotal);
    }
}

TEST_P(MediaBrowserLists, EntitiesCarryTheKindAndTheSection)
{
    h.replyOn("GET", h.itemsPath(), h.answer(u"songs-page1.json"_s));
    // An untouched query shows the defaults: the checks below expect the newest songs first, by
    // DateCreated descending.
    const PagedList<Song> page = runTask(h.client->listSongs(SongListQuery {}));
    ASSERT_EQ(page.items.size(), 2);
    const Song& song = page.items.first();
    // The entity stores the kind by its enum name, so this compares names and not enum values.
    EXPECT_EQ(song.serverType, enumName(GetParam().kind));
    EXPECT_EQ(song.sectionId, h.musicView());
    EXPECT_EQ(song.serverId, h.config->id);
    EXPECT_EQ(song.id, fixtureIds(u"songs-page1.json"_s).first());
    const RecordedRequest request = h.onlyRequest();
    // Emby is asked for AudioInfo and ProductionYear as well; the order inside the value counts
    // too.
    EXPECT_EQ(request.queryValue(u"Fields"_s),
        h.isEmby() ? u"AudioInfo,SortName,MediaSources,DateCreated,ProductionYear"_s
                   : u"SortName,MediaSources,DateCreated"_s);
    EXPECT_EQ(request.queryValue(u"SortBy"_s), u"DateCreated"_s);
    EXPECT_EQ(request.queryValue(u"SortOrder"_s), u"Descending"_s);
}

TEST_P(MediaBrowserLists, SortsAndFiltersTravelAsTheServerNamesThem)
{
    // This one reply serves all three calls below, because songs and albums use the same items
    // route. The content does not matter here, since the checks look at the queries.
    h.replyOn("GET", h.itemsPath(), h.answer(u"songs-empty.json"_s));

    SongListQuery songs;
    // The flag means descending. Both sort names go out in list order, title as SortName and then
    // Artist, but with a single SortOrder: Descending, although the second option is ascending.
    songs.sorts = QList<SortOption> { { Sort::title, true }, { Sort::artist, false } };
    // False is a filter of its own and is sent as isFavorite=false. A query that leaves the field
    // unset sends no such key, as the key list for songs in the paging table shows.
    songs.starred = false;
    // The space and the "&" must be escaped on the way out; a bare "&" would end the value after
    // "rain ".
    songs.keyword = u"rain & snow"_s;
    songs.years = QList<int> { 2020, 2021 };
    songs.albumId = u"alb"_s;
    songs.artistId = u"art"_s;
    runTask(h.client->listSongs(songs));
    RecordedRequest request = lastRequest();
    EXPECT_EQ(request.queryValue(u"SortBy"_s), u"SortName,Artist"_s);
    EXPECT_EQ(request.queryValue(u"SortOrder"_s), u"Descending"_s);
    EXPECT_EQ(request.queryValue(u"isFavorite"_s), u"false"_s);
    EXPECT_EQ(request.queryValue(u"SearchTerm"_s), u"rain & snow"_s);
    EXPECT_EQ(request.queryValue(u"Years"_s), u"2020,2021"_s);
    // An album's own songs are asked by the album, not by the section.
    EXPECT_EQ(request.queryValue(u"ParentId"_s), u"alb"_s);
    EXPECT_EQ(request.queryValue(u"ArtistIds"_s), u"art"_s);

    // The album order ascending is the server's own: no sort is sent.
    SongListQuery byAlbum;
    // The list also holds an ascending recentPlay, and still neither sort key may appear.
    byAlbum.sorts = QList<SortOption> { { Sort::recentPlay, false }, { Sort::album, false } };
    runTask(h.client->listSongs(byAlbum));
    EXPECT_FALSE(MediaBrowserHarness::hasQueryKey(lastRequest(), u"SortBy"_s));
    EXPECT_FALSE(MediaBrowserHarness::hasQueryKey(lastRequest(), u"SortOrder"_s));

    AlbumListQuery albums;
    albums.sorts = QList<SortOption> { { Sort::album, false } };
    // A page size of 0 means no limit: the Limit key is left out and not sent as 0.
    albums.pageSize = 0;
    albums.genreId = u"g1"_s;
    runTask(h.client->listAlbums(albums));
    request = lastRequest();
    // For albums the same ascending album sort is sent, with SortName as the second key, while the
    // song list above sends nothing for it.
    EXPECT_EQ(request.queryValue(u"SortBy"_s), u"Album,SortName"_s);
    EXPECT_EQ(request.queryValue(u"SortOrder"_s), u"Ascending"_s);
    EXPECT_FALSE(MediaBrowserHarness::hasQueryKey(request, u"Limit"_s));
    EXPECT_EQ(request.queryValue(u"GenreIds"_s), u"g1"_s);
    // Jellyfin is asked for Banner images as well.
    EXPECT_EQ(request.queryValue(u"EnableImageTypes"_s),
        h.isEmby() ? u"Primary,Backdrop,Thumb"_s : u"Primary,Backdrop,Banner,Thumb"_s);
    EXPECT_EQ(request.queryValue(u"Fields"_s),
        h.isEmby() ? u"SortName,BasicSyncInfo,ChildCount,DateCreated,ProductionYear"_s
                   : u"SortName,ChildCount,DateCreated"_s);
}

TEST_P(MediaBrowserLists, GenreFiltersOfSongsAndArtistsAreEmbyOnly)
{
    // Replies are set for both kinds, so the empty record expected for Jellyfin comes from the
    // client not asking.
    h.replyOn("GET", h.itemsPath(), h.answer(u"songs-empty.json"_s));
    h.replyOn("GET", u"/Artists"_s, h.answer(u"songs-empty.json"_s));
    SongListQuery songs;
    songs.genreId = u"g1"_s;
    // An unusual size, so that the check for Jellyfin can tell a copied page size from a default.
    songs.pageSize = 7;
    const PagedList<Song> songPage = runTask(h.client->listSongs(songs));
    ArtistListQuery artists;
    artists.genreId = u"g1"_s;
    artists.pageSize = 0;
    runTask(h.client->listArtists(artists));
    if (h.isEmby()) {
        ASSERT_EQ(h.requests().size(), 2);
        EXPECT_EQ(h.requests()[0].queryValue(u"GenreIds"_s), u"g1"_s);
        EXPECT_EQ(h.requests()[1].queryValue(u"GenreIds"_s), u"g1"_s);
        EXPECT_FALSE(MediaBrowserHarness::hasQueryKey(h.requests()[1], u"Limit"_s));
    } else {
        // For Jellyfin the client answers a genre filter itself. The total stays unset and not 0,
        // because no server has counted anything, and the page size is the one asked for.
        EXPECT_TRUE(h.requests().isEmpty());
        EXPECT_FALSE(songPage.total);
        EXPECT_EQ(songPage.pageSize, 7);
    }
}

TEST_P(MediaBrowserLists, WholeListsComeInOnePage)
{
    h.replyOn("GET", h.itemsPath(), h.answer(u"album-songs.json"_s));
    // The 50 and the 3 have no effect on this call: the result reports page 1 with page size 0,
    // and the expected keys hold neither Limit nor StartIndex.
    const PagedList<Song> albumSongs = runTask(h.client->listAlbumSongs(u"A1"_s, 50, 3));
    EXPECT_EQ(idsOf(albumSongs.items, [](const Song& s) { return s.id; }), fixtureIds(u"album-songs.json"_s));
    EXPECT_EQ(albumSongs.page, 1);
    EXPECT_EQ(albumSongs.pageSize, 0);
    RecordedRequest request = h.onlyRequest();
    EXPECT_EQ(MediaBrowserHarness::queryKeys(request), h.userKeys({ u"ParentId"_s, u"Fields"_s, u"SortBy"_s }));
    EXPECT_EQ(request.queryValue(u"Fields"_s),
        h.isEmby()
            ? u"ItemCounts,PrimaryImageAspectRatio,BasicSyncInfo,CanDelete,MediaSourceCount,MediaSources,ProductionYear"_s
            : u"ItemCounts,PrimaryImageAspectRatio,CanDelete,MediaSourceCount,MediaSources"_s);
    // Orders an album by disc, then by track, then by name.
    EXPECT_EQ(request.queryValue(u"SortBy"_s), u"ParentIndexNumber,IndexNumber,SortName"_s);

    // onlyRequest() is used once more below, so the album request has to go first.
    h.server.clearRequests();
    h.replyOn("GET", u"/Genres"_s, h.answer(u"genres.json"_s));
    const QList<Genre> genres = runTask(h.client->listGenres());
    ASSERT_EQ(genres.size(), 2);
    // A name outside ASCII shows that the UTF-8 of the reply survives the reading.
    EXPECT_EQ(genres[1].name, u"流行"_s);
    EXPECT_EQ(genres[1].serverType, enumName(GetParam().kind));
    EXPECT_EQ(genres[0].songCount, 0);
    request = h.onlyRequest();
    // Jellyfin's list has Fields, while Emby's has Recursive and IncludeItemTypes.
    EXPECT_EQ(MediaBrowserHarness::queryKeys(request),
        h.isEmby()
            ? (QStringList { u"SortBy"_s, u"SortOrder"_s, u"Recursive"_s, u"StartIndex"_s, u"userId"_s, u"ParentId"_s,
                u"IncludeItemTypes"_s })
            : (QStringList { u"SortBy"_s, u"SortOrder"_s, u"StartIndex"_s, u"userId"_s, u"ParentId"_s, u"Fields"_s }));

    h.server.clearRequests();
    // The path is given decoded, with the space of the id "S 1" in it.
    h.replyOn("GET", u"/Items/S 1/Similar"_s, h.answer(u"similar-songs.json"_s));
    const QList<Song> similar = runTask(h.client->listSimilarSongs(u"S 1"_s, 5));
    EXPECT_EQ(idsOf(similar, [](const Song& s) { return s.id; }), fixtureIds(u"similar-songs.json"_s));
    request = h.onlyRequest();
    EXPECT_EQ(MediaBrowserHarness::queryKeys(request), (QStringList { u"Limit"_s, u"Fields"_s, u"userId"_s }));
    // The query carries a Limit of 20 although the call passed 5.
    EXPECT_EQ(request.queryValue(u"Limit"_s), u"20"_s);
}

TEST_P(MediaBrowserLists, PlaylistsAreTheFirstPageOwnedByTheUser)
{
    h.replyOn("GET", h.itemsPath(), h.answer(u"playlists.json"_s));
    // The argument is 0, while the result reports page 1.
    const PagedList<Playlist> playlists = runTask(h.client->listPlaylists(0));
    ASSERT_EQ(playlists.items.size(), 2);
    EXPECT_EQ(playlists.items[0].owner, u"alice"_s);
    EXPECT_EQ(playlists.items[1].name, u"夜跑"_s);
    EXPECT_EQ(playlists.page, 1);
    const RecordedRequest request = h.onlyRequest();
    // The two kinds differ even in letter case, as in "Recursive" and "recursive", and the
    // comparison is exact. Emby names the music view's ParentId key and gets no user key here;
    // Jellyfin's list goes through userKeys(). Neither list has a Limit.
    if (h.isEmby()) {
        EXPECT_EQ(MediaBrowserHarness::queryKeys(request),
            (QStringList { u"sortBy"_s, u"sortOrder"_s, u"ParentId"_s, u"IncludeItemTypes"_s, u"Recursive"_s,
                u"fields"_s, u"startIndex"_s, u"ImageTypeLimit"_s, u"EnableImageTypes"_s }));
    } else {
        EXPECT_EQ(MediaBrowserHarness::queryKeys(request),
            h.userKeys({ u"sortBy"_s, u"sortOrder"_s, u"recursive"_s, u"includeItemTypes"_s, u"fields"_s,
                u"startIndex"_s, u"mediaTypes"_s }));
        h.expectUserInQuery(request);
    }
}

TEST_P(MediaBrowserLists, AnEmptyLibraryGivesEmptyPages)
{
    h.replyOn("GET", h.itemsPath(), h.answer(u"songs-empty.json"_s));
    const PagedList<Song> songs = runTask(h.client->listSongs(SongListQuery {}));
    EXPECT_TRUE(songs.items.isEmpty());
    // The server counted and found nothing, so the total is 0. That differs from an unset total,
    // which the genre test expects when no request was made.
    EXPECT_EQ(songs.total, 0);

    // The cast is null for a client that cannot list folders, and the rest of the test is then
    // passed over.
    if (auto* browser = dynamic_cast<FolderBrowser*>(h.client.get())) {
        // No music view at all: no folder request either.
        h.config->sections.reset();
        // Removes the song request above, so that onlyRequest() sees the folder call alone. With
        // the stored sections gone, the client has to read the views first.
        h.server.clearRequests();
        h.replyOn("GET", h.userPath(u"Views"_s), h.answer(u"views-no-music.json"_s));
        const PagedList<FolderEntry> folders = runTask(browser->listFolders(1, QString(), 50));
        EXPECT_TRUE(folders.items.isEmpty());
        EXPECT_EQ(folders.total, 0);
        EXPECT_EQ(h.onlyRequest().path, h.userPath(u"Views"_s));
    }
}

TEST_P(MediaBrowserLists, MalformedItemIsLeftOutAndABrokenPageFailsAsUnreadable)
{
    // The order matters: the first call gets the malformed list and the second gets the HTML page.
    h.replyOn("GET", h.itemsPath(), h.answer(u"songs-malformed.json"_s));
    h.replyOn("GET", h.itemsPath(), htmlAnswer(testenv::readFixture(h.folder + u"/error-page.html"_s)));

    // The second item has neither media sources nor user data.
    const PagedList<Song> page = runTask(h.client->listSongs(SongListQuery {}));
    // One bad entry costs that entry and not the page.
    ASSERT_EQ(page.items.size(), 1);
    EXPECT_EQ(page.items.first().title, u"Northern Rain"_s);
    // The total stays the server's 2 although one item was dropped, so the paging arithmetic still
    // fits the server's list.
    EXPECT_EQ(page.total, 2);

    // The reply has a success status, so the failure has to come from reading the body. An
    // exception of another type leaves the test body, and GoogleTest counts it as a failure.
    try {
        runTask(h.client->listSongs(SongListQuery {}));
        ADD_FAILURE() << "an HTML page with 200 must fail";
    } catch (const HttpError& error) {
        EXPECT_TRUE(error.is(MSExceptionType::responseParseError));
    }
}

TEST_P(MediaBrowserLists, AnErrorPageReachesTheCallerAsItsStatus)
{
    // The same kind of HTML page as in the test above, but with an error status. The status must
    // win over the unreadable body.
    h.replyOn("GET", h.itemsPath(), h.answer(u"error-page.html"_s, 502));
    try {
        runTask(h.client->listAlbums(AlbumListQuery {}));
        FAIL() << "a 502 must fail";
    } catch (const HttpError& error) {
        EXPECT_EQ(error.statusCode(), 502);
        // HTML holds no error details the client could read, so info() stays empty, while the raw
        // body is kept in the response for the caller.
        EXPECT_FALSE(error.info());
        ASSERT_TRUE(error.response());
        EXPECT_TRUE(error.response()->body.contains("502 Bad Gateway"));
    }
}

namespace {

// Stands for the patience of a real call, shortened so the test does not wait 30 s.
class ShortPatience : public HttpInterceptor
{
public:
    // Works on the request before it is sent. There is nothing to wait for, and the co_return is
    // what makes the function a coroutine as the interface requires.
    QCoro::Task<void> onRequest(HttpRequest& request) override
    {
        request.transferTimeout = std::chrono::milliseconds(300);
        co_return;
    }
};

} // namespace

TEST_P(MediaBrowserLists, AServerThatNeverAnswersTimesOut)
{
    // Added before the call, since an interceptor can change the timeout of a later request but
    // not of one under way.
    h.service.httpClient()->addInterceptor(std::make_shared<ShortPatience>());
    ReplayAnswer silent;
    silent.mode = ReplayAnswer::Mode::Silent;
    h.replyOn("GET", h.itemsPath(), silent);
    try {
        // The 10 seconds limit the test's own wait. They lie far above the 300 ms set by
        // ShortPatience, so the client's timeout comes first and its error kind can be checked.
        runTask(h.client->listSongs(SongListQuery {}), std::chrono::seconds(10));
        FAIL() << "a silent server must fail the call";
    } catch (const HttpError& error) {
        EXPECT_EQ(error.kind(), HttpErrorKind::receiveTimeout);
    }
}

TEST_P(MediaBrowserLists, SearchPagesSongsUntilTheTotalAndTakesAllArtistsAtOnce)
{
    // One song and one album serve as patterns that the handler copies with new ids, so that no
    // fixture with 1200 entries is needed.
    const QJsonObject song = h.fixtureObject(u"songs-page1.json"_s)[u"Items"][0].toObject();
    const QJsonObject album = h.fixtureObject(u"albums-page1.json"_s)[u"Items"][0].toObject();
    const QString items = h.itemsPath();
    // The handler computes each reply from the query. It captures locals by reference, so they
    // must live until the search has ended.
    h.server.setHandler([&](const RecordedRequest& request) {
        if (request.path == u"/Artists"_s)
            return fixtureAnswer(h.folder + u"/artists-page1.json"_s);
        // Any other route gets a 404.
        if (request.path != items)
            return ReplayAnswer { 404, {}, {} };
        const bool songs = request.queryValue(u"IncludeItemTypes"_s) == u"Audio"_s;
        const int total = songs ? 1200 : 1;
        const int start = request.queryValue(u"StartIndex"_s).toInt();
        QJsonArray page;
        // Gives the slice that was asked for, cut at the total: with start 1000 and limit 500 it
        // runs from 1000 to 1199. A request without a Limit would get an empty page, because the
        // missing value reads as 0.
        for (int i = start; i < std::min(total, start + request.queryValue(u"Limit"_s).toInt()); ++i) {
            QJsonObject item = songs ? song : album;
            // The running number as id makes the entries distinct, so the check for "1199" as the
            // last one also shows that the pages were joined in order.
            item[u"Id"] = QString::number(i);
            page.append(item);
        }
        return jsonAnswer(
            QJsonDocument(QJsonObject { { u"Items"_s, page }, { u"TotalRecordCount"_s, total } }).toJson());
    });

    const ServerSearchResult result = runTask(h.client->searchAll(u"rain"_s));

    EXPECT_EQ(result.songs.size(), 1200);
    EXPECT_EQ(result.songs.last().id, u"1199"_s);
    EXPECT_EQ(result.albums.size(), 1);
    EXPECT_EQ(result.artists.size(), 2);
    int songPages = 0;
    for (const RecordedRequest& request : h.requests()) {
        EXPECT_EQ(request.queryValue(u"SearchTerm"_s), u"rain"_s);
        if (request.path == u"/Artists"_s) {
            // Artists are asked for once and without a limit, so they have no second page.
            EXPECT_FALSE(MediaBrowserHarness::hasQueryKey(request, u"Limit"_s));
        } else if (request.queryValue(u"IncludeItemTypes"_s) == u"Audio"_s) {
            ++songPages;
            EXPECT_EQ(request.queryValue(u"Limit"_s), u"500"_s);
        }
    }
    // 1200 songs at 500 a page take three requests: 500, 500 and 200. The search must stop there,
    // as the total has been reached.
    EXPECT_EQ(songPages, 3);
    // Three song pages, one request for albums and one for artists.
    EXPECT_EQ(h.requests().size(), 5);
}

// Runs each test above for an Emby server and for two Jellyfin cases. The returned name becomes
// part of the test's name, so it must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Servers, MediaBrowserLists, testing::Values(embyServer, olderJellyfin, currentJellyfin),
    [](const auto& info) { return std::string(info.param.name); });
