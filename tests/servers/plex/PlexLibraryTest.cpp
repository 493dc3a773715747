/*
 * Checks the Plex client from both sides against a replay media server: the requests its
 * operations send, and what it makes of good, empty and broken answers. A test builds its own
 * PlexHarness, puts it in the connected state, registers answers by method and path, runs the
 * client's task to its end and then looks at the result and the request log. Two table-driven
 * suites cover the request forms and the part-way failures of removals. Answers have to be
 * registered before the call that uses them, and the log is cleared where one test looks at a
 * second round of calls.
 */
#include "PlexHarness.h"

#include "model/LyricConverters.h"
#include "model/MusicServerInfo.h"
#include "servers/plex/PlexRecords.h"

#include <gtest/gtest.h>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

// Twelve pairs in the order they must be sent, written the way queryPairs() joined with "," gives
// them. The single song request expects just these.
const QString item12 = u"includeConcerts=1,includeExtras=1,includeOnDeck=1,includePopularLeaves=1,"
                       "includePreferences=1,includeChapters=1,includeStations=1,includeMarkers=1,"
                       "includeExternalMedia=1,asyncAugmentMetadata=1,includeRelated=1,checkFiles=1"_s;
// The album and artist requests expect two more pairs. This must stay below item12, since objects
// at namespace scope in one file are initialised from top to bottom.
const QString item14 = item12 + u",asyncRefreshAnalysis=1,asyncRefreshLocalMediaAgent=1"_s;

// The flag means descending: the two entries turn into the single value
// titleSort:asc,addedAt:desc, with the first entry as the leading sort key.
QList<SortOption> nameUpThenNewest()
{
    return { SortOption { Sort::title, false }, SortOption { Sort::recentAdd, true } };
}

// One library operation and the one request it must send.
struct RequestCase
{
    // Becomes the suffix of the test's name, so it must be unique in the table and hold only
    // letters, digits and underscores.
    const char* name;
    QByteArray method;
    QString path;
    QString fixture; // the answer, "" for an empty 200
    // Called in the test body once the answer is in place. It gets the general client interface; a
    // case that needs folders, deletion or matching casts to that interface by reference, which
    // throws if the client lacks it.
    std::function<void(MusicServerClient&)> run;
    // A comma can also be part of a value: in sort=titleSort:asc,addedAt:desc both halves belong
    // to one pair. The joined text can't tell the two apart, so read it with that in mind when a
    // case fails.
    QString pairs; // the query, "key=value" joined by ","
};

// Holds no state; the harness is made in the test body, so no case sees another's requests or
// settings.
class PlexRequestForm : public testing::TestWithParam<RequestCase>
{
};

void withMachine(PlexHarness& h)
{
    auto machine = std::make_shared<PlexServerInfo>();
    machine->machineIdentifier = u"machine-home"_s;
    MusicServerInfo info;
    info.plexServerInfo = machine;
    h.config->info = info;
}

} // namespace

TEST_P(PlexRequestForm, SendsThePathAndTheQueryInOrder)
{
    PlexHarness h;
    h.connect();
    withMachine(h);
    const RequestCase& c = GetParam();
    // Cases that only change something have no fixture and get an empty body, which the client
    // must accept as success.
    h.media.on(c.method, c.path, c.fixture.isEmpty() ? xmlAnswer("") : PlexHarness::answer(c.fixture));

    c.run(*h.client);

    // Also fails the test if the operation sent a second request, or none.
    const RecordedRequest request = h.onlyMediaRequest();
    EXPECT_EQ(request.method, c.method);
    EXPECT_EQ(request.path, c.path);
    // Order counts, since the pairs are compared as one text. A null QString equals an empty one,
    // so QString() in a case means that no query may be sent.
    EXPECT_EQ(PlexHarness::queryPairs(request).join(u','), c.pairs);
    // The account token differs from the server's token, so sending the wrong one to the media
    // server shows up here.
    EXPECT_EQ(request.headers.value("x-plex-token"), PlexHarness::serverToken.toUtf8());
    EXPECT_EQ(request.headers.value("x-plex-client-identifier"), "device-1");
}

// Some arguments have no counterpart in the expected query, and the case then checks that they are
// left out. AlbumSongs passes 50 and 2 but sends only excludeAllLeaves=1, EveryPlaylist passes 0
// and sends no container size, and Scrobble sends neither its flag nor its time.
INSTANTIATE_TEST_SUITE_P(Operations, PlexRequestForm,
    testing::Values(
        RequestCase { "SongsPagedStarredWinsOverRating", "GET", u"/library/sections/3/all"_s, u"tracks-page.xml"_s,
            [](MusicServerClient& c) {
                // Page 3 with 50 per page starts at (3 - 1) * 50 = 100. The starred filter is sent
                // as userRating=10 and displaces the rating of 6. With no sort given, the newest
                // additions come first.
                SongListQuery q;
                q.page = 3;
                q.pageSize = 50;
                q.starred = true;
                q.rating = 6;
                runTask(c.listSongs(q));
            },
            u"type=10,sort=addedAt:desc,includeCollections=1,includeExternalMedia=1,"
            "X-Plex-Container-Start=100,X-Plex-Container-Size=50,userRating=10"_s },
        RequestCase { "SongsSortedAndFiltered", "GET", u"/library/sections/3/all"_s, u"tracks-page.xml"_s,
            [](MusicServerClient& c) {
                // Paging is left at its defaults, which gives start 0 and size 20. The rating goes
                // out as 8.0, the artist comes before the album whatever the order of assignment,
                // and the suffix isn't sent. The keyword holds a space and an ampersand, so it
                // arrives whole only if it was encoded properly.
                SongListQuery q;
                q.sorts = nameUpThenNewest();
                q.rating = 8;
                q.albumId = u"100"_s;
                q.artistId = u"99"_s;
                q.keyword = u"晴 天&"_s;
                q.suffix = u"flac"_s;
                runTask(c.listSongs(q));
            },
            u"type=10,sort=titleSort:asc,addedAt:desc,includeCollections=1,includeExternalMedia=1,"
            "X-Plex-Container-Start=0,X-Plex-Container-Size=20,artist.id=99,album.id=100,userRating=8.0,"
            "title=晴 天&"_s },
        RequestCase { "AlbumsWholeListByGenre", "GET", u"/library/sections/3/all"_s, u"entity-albums.xml"_s,
            [](MusicServerClient& c) {
                // A page size of 0 asks for the whole list, which is sent as start 0 and size
                // 1000. The genre becomes a filter here, while the years leave no trace in the
                // query.
                AlbumListQuery q;
                q.pageSize = 0;
                q.genreId = u"77"_s;
                q.artistId = u"99"_s;
                q.years = QList<int> { 2003 };
                runTask(c.listAlbums(q));
            },
            u"type=9,sort=addedAt:desc,includeAdvanced=1,includeCollections=1,includeExternalMedia=1,"
            "X-Plex-Container-Start=0,X-Plex-Container-Size=1000,artist.id=99,genre=77"_s },
        RequestCase { "Artists", "GET", u"/library/sections/3/all"_s, u"entity-artists.xml"_s,
            [](MusicServerClient& c) {
                // Page 2 with the default size of 20 starts at 20. Unlike songs and albums,
                // artists are asked for without a sort.
                ArtistListQuery q;
                q.page = 2;
                q.rating = 4;
                q.keyword = u"周"_s;
                runTask(c.listArtists(q));
            },
            u"type=8,includeAdvanced=1,includeCollections=1,includeExternalMedia=1,"
            "X-Plex-Container-Start=20,X-Plex-Container-Size=20,userRating=4.0,title=周"_s },
        RequestCase { "Folders", "GET", u"/library/sections/3/folder"_s, u"folders.xml"_s,
            [](MusicServerClient& c) { runTask(dynamic_cast<FolderBrowser&>(c).listFolders(2, u"12345"_s, 100)); },
            u"includeAdvanced=1,includeCollections=1,includeExternalMedia=1,"
            "X-Plex-Container-Start=100,X-Plex-Container-Size=100,parent=12345"_s },
        RequestCase { "AlbumSongs", "GET", u"/library/metadata/100/children"_s, u"tracks-page.xml"_s,
            [](MusicServerClient& c) { runTask(c.listAlbumSongs(u"100"_s, 50, 2)); }, u"excludeAllLeaves=1"_s },
        RequestCase { "Song", "GET", u"/library/metadata/101"_s, u"tracks-page.xml"_s,
            [](MusicServerClient& c) { runTask(c.getSong(u"101"_s)); }, item12 },
        RequestCase { "Album", "GET", u"/library/metadata/100"_s, u"entity-albums.xml"_s,
            [](MusicServerClient& c) { runTask(c.getAlbum(u"100"_s)); }, item14 },
        RequestCase { "Artist", "GET", u"/library/metadata/99"_s, u"artist-detail.xml"_s,
            [](MusicServerClient& c) { runTask(c.getArtistDetail(u"99"_s)); }, item14 },
        RequestCase { "Search", "GET", u"/hubs/search"_s, u"search.xml"_s,
            [](MusicServerClient& c) {
                // A full search goes with limit=100. The three types travel as one value with
                // commas in it, not as three pairs.
                SearchOptions options;
                options.full = true;
                runTask(c.searchAll(u"周杰伦"_s, options));
            },
            u"query=周杰伦,searchTypes=artist,album,track,limit=100,includeExternalMedia=1,"
            "includeCollections=1"_s },
        RequestCase { "Genres", "GET", u"/library/sections/3/genre"_s, u"genres.xml"_s,
            [](MusicServerClient& c) { runTask(c.listGenres()); }, u"type=9"_s },
        RequestCase { "Playlists", "GET", u"/playlists"_s, u"entity-playlists.xml"_s,
            [](MusicServerClient& c) { runTask(c.listPlaylists(20)); },
            u"playlistType=audio,X-Plex-Container-Start=0,X-Plex-Container-Size=20"_s },
        RequestCase { "EveryPlaylist", "GET", u"/playlists"_s, u"entity-playlists.xml"_s,
            [](MusicServerClient& c) { runTask(c.listPlaylists(0)); },
            u"playlistType=audio,X-Plex-Container-Start=0"_s },
        RequestCase { "Playlist", "GET", u"/playlists/500"_s, u"entity-playlists.xml"_s,
            [](MusicServerClient& c) { runTask(c.getPlaylist(u"500"_s)); }, QString() },
        RequestCase { "PlaylistSongs", "GET", u"/playlists/500/items"_s, u"tracks-page.xml"_s,
            [](MusicServerClient& c) { runTask(c.listPlaylistSongs(u"500"_s, 2, 50, std::nullopt)); },
            u"type=track,X-Plex-Container-Start=50,X-Plex-Container-Size=50"_s },
        RequestCase { "AddTwoSongsWithoutRenaming", "PUT", u"/playlists/500/items"_s, QString(),
            [](MusicServerClient& c) {
                // Added songs take precedence over a new name: one request goes out, with both ids
                // joined in a single address and no title.
                PlaylistUpdate update;
                update.addSongIds = { u"101"_s, u"102"_s };
                update.name = u"ignored"_s;
                EXPECT_TRUE(runTask(c.updatePlaylist(u"500"_s, update)));
            },
            u"uri=server://machine-home/com.plexapp.plugins.library/library/metadata/101,102"_s },
        RequestCase { "Rename", "PUT", u"/playlists/500"_s, QString(),
            [](MusicServerClient& c) {
                // With nothing to add or remove, the name goes to the playlist itself and not to
                // its items.
                PlaylistUpdate update;
                update.name = u"New name"_s;
                EXPECT_TRUE(runTask(c.updatePlaylist(u"500"_s, update)));
            },
            u"title=New name"_s },
        RequestCase { "DeletePlaylist", "DELETE", u"/playlists/500"_s, QString(),
            [](MusicServerClient& c) { EXPECT_TRUE(runTask(c.deletePlaylist(u"500"_s))); }, QString() },
        RequestCase { "RateTheFirstIdGiven", "PUT", u"/:/rate"_s, QString(),
            [](MusicServerClient& c) {
                // The ids stand in the order song, album, artist, and the first one present is
                // rated: there is no song here, so album 100 is used and artist 99 is ignored. The
                // value is sent as 7, where the list filters write 8.0.
                EXPECT_TRUE(runTask(c.rateItem(7, ItemTarget { std::nullopt, u"100"_s, u"99"_s })));
            },
            u"key=100,identifier=com.plexapp.plugins.library,rating=7"_s },
        RequestCase { "FavouriteIsTen", "PUT", u"/:/rate"_s, QString(),
            [](MusicServerClient& c) {
                // A favourite is nothing more than a rating of 10, the same value the starred
                // filter of the song list looks for.
                runTask(c.addFavorite(ItemTarget { u"101"_s, u"100"_s, {} }));
            },
            u"key=101,identifier=com.plexapp.plugins.library,rating=10"_s },
        RequestCase { "UnfavouriteIsZero", "PUT", u"/:/rate"_s, QString(),
            [](MusicServerClient& c) {
                // Taking a favourite away rates the item 0. Only the third id is given, so the
                // choice falls through to the artist.
                runTask(c.removeFavorite(ItemTarget { {}, {}, u"99"_s }));
            },
            u"key=99,identifier=com.plexapp.plugins.library,rating=0"_s },
        RequestCase { "Scrobble", "GET", u"/:/scrobble"_s, QString(),
            [](MusicServerClient& c) { runTask(c.scrobble(u"101"_s, true, 1700000000000)); },
            u"key=101,identifier=com.plexapp.plugins.library"_s },
        RequestCase { "DeleteItem", "DELETE", u"/library/metadata/101"_s, QString(),
            [](MusicServerClient& c) { EXPECT_TRUE(runTask(dynamic_cast<ItemDeleter&>(c).deleteItems({ u"101"_s }))); },
            QString() },
        RequestCase { "Matches", "GET", u"/library/metadata/99/matches"_s, u"matches.xml"_s,
            [](MusicServerClient& c) {
                // The first argument is the agent and the second the item, which goes into the
                // path and not into the query.
                runTask(dynamic_cast<MetadataMatcher&>(c).listMatches(u"com.plexapp.agents.lastfm"_s, u"99"_s));
            },
            u"manual=0,agent=com.plexapp.agents.lastfm"_s },
        RequestCase { "ApplyMatch", "PUT", u"/library/metadata/99/match"_s, QString(),
            [](MusicServerClient& c) {
                // The guid has its own "?" and "=", which must be encoded so that they come back
                // as part of one value.
                EXPECT_TRUE(runTask(dynamic_cast<MetadataMatcher&>(c).matchMetadata(
                    u"com.plexapp.agents.lastfm://Jay?lang=en"_s, u"99"_s, u"Jay Chou"_s)));
            },
            u"name=Jay Chou,guid=com.plexapp.agents.lastfm://Jay?lang=en"_s }),
    [](const testing::TestParamInfo<RequestCase>& info) { return std::string(info.param.name); });

// The same fixture answers both a paged list and an album's songs, which shows that the paging
// values reported depend on the call and not only on the answer.
TEST(PlexLibrary, PagesReadTheTotalAndSkipAMalformedItem)
{
    PlexHarness h;
    h.connect();
    h.media.on("GET", u"/library/sections/3/all"_s, PlexHarness::answer(u"tracks-page.xml"_s));
    h.media.on("GET", u"/library/metadata/100/children"_s, PlexHarness::answer(u"tracks-page.xml"_s));
    SongListQuery query;
    query.page = 3;
    query.pageSize = 50;
    const PagedList<Song> page = runTask(h.client->listSongs(query));
    // The total comes from the answer, not from the items that could be read: 250 here against two
    // songs kept.
    EXPECT_EQ(page.total, 250);
    EXPECT_EQ(page.page, 3);
    EXPECT_EQ(page.pageSize, 50);
    // Stops the test here if the size is wrong, because first() and at(1) below need both songs.
    ASSERT_EQ(page.items.size(), 2);
    const Song& first = page.items.first();
    EXPECT_EQ(first.id, u"101"_s);
    EXPECT_EQ(first.serverType, u"plex"_s);
    EXPECT_EQ(first.serverId, h.config->id);
    EXPECT_EQ(first.sectionId, u"3"_s);
    // The path of the media part, followed by numbers after commas. The lyrics test passes a text
    // of this form as lyricRef, where the numbers are the streams to ask for.
    EXPECT_EQ(first.mediaSourceId, u"/library/parts/301/1690000000/file.flac,901,902"_s);
    EXPECT_TRUE(first.starred);
    // The ids go from 101 to 103: the item that can't be read is dropped and the rest of the page
    // survives.
    EXPECT_EQ(page.items.at(1).id, u"103"_s);

    const PagedList<Song> album = runTask(h.client->listAlbumSongs(u"100"_s, 50, 2));
    // Although the call passes 50 and 2, an album's songs come back as one whole list, reported as
    // page 1 with size 0.
    EXPECT_EQ(album.page, 1);
    EXPECT_EQ(album.pageSize, 0);
}

TEST(PlexLibrary, SingleItemsAndWhatTheyCarry)
{
    PlexHarness h;
    h.connect();
    h.media.on("GET", u"/library/metadata/99"_s, PlexHarness::answer(u"artist-detail.xml"_s));
    // A well-formed container with nothing in it, as opposed to the next answer, whose track has
    // an id but no media.
    h.media.on("GET", u"/library/metadata/102"_s, xmlAnswer(R"(<?xml version="1.0"?><MediaContainer size="0"/>)"));
    h.media.on("GET", u"/library/metadata/104"_s,
        xmlAnswer(R"(<?xml version="1.0"?><MediaContainer><Track ratingKey="104"/></MediaContainer>)"));

    const std::optional<Artist> artist = runTask(h.client->getArtistDetail(u"99"_s));
    // Guards the dereferences below, which would be undefined on an empty optional.
    ASSERT_TRUE(artist);
    EXPECT_EQ(artist->name, u"周杰伦"_s);
    EXPECT_EQ(artist->biography, u"Taiwanese singer."_s);
    ASSERT_TRUE(artist->similarArtists);
    ASSERT_EQ(artist->similarArtists->size(), 2); // the artist group, not the track group before it
    EXPECT_EQ(artist->similarArtists->at(0).name, u"林俊杰"_s);
    EXPECT_EQ(artist->similarArtists->at(1).itemId, u"96"_s);

    // No item in a readable answer gives an empty optional and no exception.
    EXPECT_FALSE(runTask(h.client->getSong(u"102"_s)));
    // A malformed single item is an unreadable answer, not a missing one.
    try {
        runTask(h.client->getSong(u"104"_s));
        // Without this line a call that wrongly succeeds would pass the test. An exception of
        // another type isn't caught here and fails the test as well.
        ADD_FAILURE() << "a track without media must not read";
    } catch (const HttpError& error) {
        EXPECT_TRUE(error.is(MSExceptionType::responseParseError));
    }
}

TEST(PlexLibrary, FoldersMixFoldersAndSongs)
{
    PlexHarness h;
    h.connect();
    h.media.on("GET", u"/library/sections/3/folder"_s, PlexHarness::answer(u"folders.xml"_s));
    auto& folders = dynamic_cast<FolderBrowser&>(*h.client);
    const PagedList<FolderEntry> page = runTask(folders.listFolders(1, QString(), 50));
    // The photo still counts in the server's total, so the total can be larger than the number of
    // entries returned.
    EXPECT_EQ(page.total, 4);
    ASSERT_EQ(page.items.size(), 3); // the photo is skipped
    ASSERT_TRUE(page.items.at(0).isFolder());
    EXPECT_EQ(page.items.at(0).folder()->id, u"12345"_s);
    EXPECT_EQ(page.items.at(0).folder()->title, u"周杰伦"_s);
    EXPECT_EQ(page.items.at(0).folder()->path, u"周杰伦"_s);
    EXPECT_EQ(page.items.at(0).folder()->sectionId, u"3"_s);
    // This folder's id is a path, while the first one's is a number, so ids have to be kept as
    // text.
    EXPECT_EQ(page.items.at(1).folder()->id, u"/library/sections/3/folder"_s);
    ASSERT_TRUE(page.items.at(2).song());
    EXPECT_EQ(page.items.at(2).song()->id, u"103"_s);
    // At the top level the key is left out altogether, not sent with an empty value.
    EXPECT_FALSE(PlexHarness::queryKeys(h.onlyMediaRequest()).contains(u"parent"_s));
}

TEST(PlexLibrary, SearchGenresAndPlaylists)
{
    PlexHarness h;
    h.connect();
    h.media.on("GET", u"/hubs/search"_s, PlexHarness::answer(u"search.xml"_s));
    h.media.on("GET", u"/library/sections/3/genre"_s, PlexHarness::answer(u"genres.xml"_s));
    h.media.on("GET", u"/playlists"_s, PlexHarness::answer(u"entity-playlists.xml"_s));

    // Called without options, unlike the request case for the full search; each kind of result
    // must land in its own list.
    const ServerSearchResult found = runTask(h.client->searchAll(u"周"_s));
    ASSERT_EQ(found.artists.size(), 1);
    ASSERT_EQ(found.albums.size(), 1);
    ASSERT_EQ(found.songs.size(), 1);
    EXPECT_EQ(found.albums.first().id, u"100"_s);
    EXPECT_EQ(found.songs.first().id, u"101"_s);

    const QList<Genre> genres = runTask(h.client->listGenres());
    ASSERT_EQ(genres.size(), 2);
    EXPECT_EQ(genres.at(0).id, u"77"_s);
    EXPECT_EQ(genres.at(0).name, u"Mandopop"_s);
    EXPECT_EQ(genres.at(0).serverType, u"plex"_s);
    EXPECT_EQ(genres.at(0).sectionId, u"3"_s);
    EXPECT_EQ(genres.at(1).songCount, 0);

    const PagedList<Playlist> playlists = runTask(h.client->listPlaylists(20));
    ASSERT_EQ(playlists.items.size(), 2); // the malformed count is skipped
    EXPECT_EQ(playlists.items.first().name, u"Road trip"_s);
    EXPECT_EQ(playlists.items.first().owner, u"alice"_s);
    EXPECT_EQ(playlists.page, 1);
    EXPECT_EQ(playlists.total, 0); // the answer has no totalSize
}

TEST(PlexLibrary, WithoutAMusicSectionListsAreEmpty)
{
    PlexHarness h;
    h.connect();
    // Takes back what connect() put in, so the client has to ask for the sections. The answer
    // below offers only a movie section, which leaves it no music section to choose.
    h.config->sections.reset();
    h.config->selectedSectionKey.reset();
    h.media.on("GET", u"/library/sections"_s,
        xmlAnswer(R"(<?xml version="1.0"?><MediaContainer><Directory key="1" type="movie"/></MediaContainer>)"));

    ArtistListQuery artists;
    artists.page = 2;
    const PagedList<Artist> noArtists = runTask(h.client->listArtists(artists));
    EXPECT_TRUE(noArtists.items.isEmpty());
    // The total stays unset here, whereas the folder list further down reports a total of 0.
    EXPECT_FALSE(noArtists.total);
    EXPECT_EQ(noArtists.page, 2);
    SongListQuery songs;
    songs.page = 2;
    EXPECT_EQ(runTask(h.client->listSongs(songs)).page, 2);
    AlbumListQuery albums;
    albums.page = 2;
    // Albums fall back to page 1, while artists and songs return the page that was asked for.
    // Callers can see this difference, so the test pins it down.
    EXPECT_EQ(runTask(h.client->listAlbums(albums)).page, 1);
    // Each asked for the sections and nothing else.
    for (const RecordedRequest& request : h.media.requests())
        EXPECT_EQ(request.path, u"/library/sections"_s);

    // From here on the log shows only what the folder and genre lists send, which is nothing:
    // without a section they return at once.
    h.media.clearRequests();
    const PagedList<FolderEntry> folders = runTask(dynamic_cast<FolderBrowser&>(*h.client).listFolders(2, {}, 10));
    EXPECT_EQ(folders.total, 0);
    EXPECT_EQ(folders.page, 2);
    EXPECT_TRUE(runTask(h.client->listGenres()).isEmpty());
    EXPECT_TRUE(h.media.requests().isEmpty());
}

TEST(PlexLibrary, AGenreFilterGivesNoArtistsOrSongsWithoutAsking)
{
    PlexHarness h;
    h.connect();
    ArtistListQuery artists;
    artists.genreId = u"77"_s;
    artists.page = 3;
    // The artist list keeps the requested page even though it has nothing to show; the song list
    // below goes back to page 1 for the same filter.
    EXPECT_EQ(runTask(h.client->listArtists(artists)).page, 3);
    SongListQuery songs;
    songs.genreId = u"77"_s;
    songs.page = 3;
    const PagedList<Song> noSongs = runTask(h.client->listSongs(songs));
    EXPECT_EQ(noSongs.page, 1);
    EXPECT_FALSE(noSongs.total);
    // No answer is registered in this test, so the empty results must come from the client itself.
    EXPECT_TRUE(h.media.requests().isEmpty());
    EXPECT_TRUE(runTask(h.client->listSimilarSongs(u"101"_s, 10)).isEmpty());
    // With no song, album or artist id there is nothing to rate, and the call reports false
    // instead of throwing.
    EXPECT_FALSE(runTask(h.client->rateItem(5, ItemTarget {})));
    EXPECT_TRUE(h.media.requests().isEmpty());
}

TEST(PlexLibrary, BadAnswersFailTheCall)
{
    PlexHarness h;
    h.connect();
    const QString path = u"/library/sections/3/all"_s;
    // The three answers for this path are used up one per call, in this order: a server error,
    // then a page that isn't the expected XML, then a container whose total isn't a number.
    h.media.on("GET", path, PlexHarness::answer(u"error-page.html"_s, 500));
    h.media.on("GET", path, htmlAnswer("<html><body>proxy login</body>"));
    h.media.on("GET", path, xmlAnswer(R"(<?xml version="1.0"?><MediaContainer totalSize="many"/>)"));
    try {
        runTask(h.client->listSongs(SongListQuery {}));
        ADD_FAILURE() << "an error page must fail the call";
    } catch (const HttpError& error) {
        // The status of the failed answer is kept in the error, so a caller can tell it from an
        // unreadable one.
        EXPECT_EQ(error.statusCode(), 500);
    }
    // The first round gets the login page and the second the bad total. Both must end in the same
    // parse error, although they fail at different depths.
    for (int i = 0; i < 2; ++i) {
        try {
            runTask(h.client->listSongs(SongListQuery {}));
            ADD_FAILURE() << "an unreadable answer must fail the call";
        } catch (const HttpError& error) {
            EXPECT_TRUE(error.is(MSExceptionType::responseParseError));
        }
    }
}

TEST(PlexLibrary, NewPlaylistStartsEmptyOnTheServersOwnAddress)
{
    PlexHarness h;
    h.connect();
    // The machine isn't known yet, so the first new playlist needs these three answers before it
    // can be posted.
    h.media.on("GET", u"/"_s, PlexHarness::answer(u"server-root.xml"_s));
    h.media.on("GET", u"/library/sections"_s, PlexHarness::answer(u"sections.xml"_s));
    h.media.on("GET", u"/library/sections/3/all"_s, PlexHarness::answer(u"tracks-page.xml"_s));
    h.media.on("POST", u"/playlists"_s, PlexHarness::answer(u"playlist-created.xml"_s));

    EXPECT_EQ(runTask(h.client->createPlaylist(u"New list"_s)), u"512"_s);
    QStringList paths;
    for (const RecordedRequest& request : h.media.requests())
        paths.append(request.path);
    // Compares the whole sequence, so an extra, missing or reordered request fails the test.
    EXPECT_EQ(paths, (QStringList { u"/"_s, u"/library/sections"_s, u"/library/sections/3/all"_s, u"/playlists"_s }));
    // The address ends right after "metadata/" with no id behind it, which is how the playlist
    // starts out empty.
    EXPECT_EQ(PlexHarness::queryPairs(h.media.requests().last()),
        (QStringList { u"type=audio"_s, u"title=New list"_s, u"smart=0"_s,
            u"uri=server://machine-home/com.plexapp.plugins.library/library/metadata/"_s }));

    // The machine is known now: a second list asks nothing else first.
    h.media.clearRequests();
    runTask(h.client->createPlaylist(u"Another"_s));
    EXPECT_EQ(h.onlyMediaRequest().path, u"/playlists"_s);
}

namespace {

struct PartialCase
{
    const char* name;
    // Hands back the task without waiting for it, unlike RequestCase::run, so the test body runs
    // it inside its own try block.
    std::function<QCoro::Task<bool>(MusicServerClient&)> run;
    // The id of an entry is added straight to the end, so this must end in a slash.
    QString pathPrefix;
};

class PlexPartialFailure : public testing::TestWithParam<PartialCase>
{
};

} // namespace

// Entries 11 and 14 succeed, 12 fails with 500 and 13 with 404. The success after two failures
// shows that the client doesn't stop at the first one.
TEST_P(PlexPartialFailure, EveryEntryIsTriedAndTheFailedOnesReported)
{
    PlexHarness h;
    h.connect();
    const QString prefix = GetParam().pathPrefix;
    h.media.on("DELETE", prefix + u"11"_s, xmlAnswer(""));
    h.media.on("DELETE", prefix + u"12"_s, PlexHarness::answer(u"error-page.html"_s, 500));
    h.media.on("DELETE", prefix + u"13"_s, xmlAnswer("", 404));
    h.media.on("DELETE", prefix + u"14"_s, xmlAnswer(""));
    try {
        runTask(GetParam().run(*h.client));
        ADD_FAILURE() << "a part-way failure must be reported";
    } catch (const HttpError& error) {
        // Guards the dereference on the next line.
        ASSERT_TRUE(error.info());
        // The failed ids travel as data, in the order they were tried, so a caller can retry just
        // those; the message names them for the reader.
        EXPECT_EQ(error.info()->data.toStringList(), (QStringList { u"12"_s, u"13"_s }));
        EXPECT_TRUE(error.message().contains(u"12, 13"_s)) << error.message().toStdString();
        // The status matches the answer for 12, not the 404 that came later for 13.
        EXPECT_EQ(error.statusCode(), 500);
    }
    QStringList paths;
    for (const RecordedRequest& request : h.media.requests())
        paths.append(request.path);
    // All four requests went out, one per entry and in the order given.
    EXPECT_EQ(paths, (QStringList { prefix + u"11"_s, prefix + u"12"_s, prefix + u"13"_s, prefix + u"14"_s }));
}

INSTANTIATE_TEST_SUITE_P(Removals, PlexPartialFailure,
    testing::Values(PartialCase { "PlaylistEntries",
                        [](MusicServerClient& c) {
                            PlaylistUpdate update;
                            // Removal works on playlist entries, so each value ends up in a path
                            // below the playlist's items and not in a query.
                            update.removeIndexes = { u"11"_s, u"12"_s, u"13"_s, u"14"_s };
                            return c.updatePlaylist(u"500"_s, update);
                        },
                        u"/playlists/500/items/"_s },
        PartialCase { "LibraryItems",
            [](MusicServerClient& c) {
                // The same four ids, this time deleted from the library itself.
                return dynamic_cast<ItemDeleter&>(c).deleteItems({ u"11"_s, u"12"_s, u"13"_s, u"14"_s });
            },
            u"/library/metadata/"_s }),
    [](const testing::TestParamInfo<PartialCase>& info) { return std::string(info.param.name); });

TEST(PlexLyrics, EachStreamIsAskedAndAFailingOneIsOnlyPrinted)
{
    PlexHarness h;
    h.connect();
    // Starts after the harness is set up, so nothing printed by the setup is counted.
    ConsoleCapture console;
    h.media.on("GET", u"/library/streams/901"_s, PlexHarness::answer(u"lyric-stream.xml"_s));
    h.media.on("GET", u"/library/streams/902"_s, PlexHarness::answer(u"error-page.html"_s, 500));
    // An empty container is neither a result nor an error: nothing is added for 903 and nothing is
    // printed.
    h.media.on("GET", u"/library/streams/903"_s, xmlAnswer(R"(<?xml version="1.0"?><MediaContainer size="0"/>)"));

    LyricQuery query;
    query.title = u"晴天"_s;
    query.artist = u"周杰伦"_s;
    query.songId = u"101"_s;
    // The first field is the media part and isn't asked for; the fields after it are stream ids,
    // each giving one request.
    query.lyricRef = u"/library/parts/301/file.flac,901,902,903"_s;
    const QList<LyricsInfo> found = runTask(h.client->listLyricCandidates(query));
    // Of the three streams only 901 yields lyrics. The failure of 902 must not cost the caller
    // that result.
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found.first().id, u"901"_s);
    EXPECT_EQ(found.first().title, u"晴天"_s);
    EXPECT_EQ(found.first().artist, u"周杰伦"_s);
    EXPECT_EQ(found.first().plugin, u"com.plexapp.agents.lyricfind"_s);
    EXPECT_TRUE(found.first().lyric.startsWith(u"[00:01.500] 故事的小黄花 从出生那年就飘着\n"_s));
    EXPECT_EQ(console.count(u"lyricError: "_s), 1);
    EXPECT_EQ(h.media.requests().size(), 3);
    for (const RecordedRequest& request : h.media.requests())
        EXPECT_EQ(PlexHarness::queryPairs(request), QStringList { u"format=xml"_s });

    h.media.clearRequests();
    // A part without stream ids means that the song has no lyrics, so the list is empty and
    // nothing is sent.
    query.lyricRef = u"/library/parts/301/file.flac"_s;
    EXPECT_TRUE(runTask(h.client->listLyricCandidates(query)).isEmpty());
    // No reference at all is a different matter from one without streams: the call throws, also
    // before sending anything.
    query.lyricRef.reset();
    EXPECT_THROW(runTask(h.client->listLyricCandidates(query)), HttpError);
    EXPECT_TRUE(h.media.requests().isEmpty());
}

TEST(PlexLyrics, TimedLinesBecomeLrc)
{
    // The fixture has to parse, since the result is dereferenced without a check.
    const XmlElement root = *parseXmlDocument(testenv::readFixture(u"plex/lyric-stream.xml"_s));
    // Minutes run past 59 and don't turn into hours: 3723004 ms is 62 * 60000 + 3004, written as
    // 62:03.004. A line without an offset gets zero and keeps its place at the end, so the lines
    // aren't sorted by time. No line break follows the last one.
    EXPECT_EQ(plexLyricsToLrc(root.children.first().children),
        u"[00:01.500] 故事的小黄花 从出生那年就飘着\n[62:03.004] after an hour\n[00:00.000] no offset"_s);
    // No lines give an empty text, without a stray time stamp or line break.
    EXPECT_EQ(plexLyricsToLrc({}), QString());
}
