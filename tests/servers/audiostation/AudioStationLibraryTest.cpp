// The library reads of the Audio Station client: the request form of each call
// (API, method, version and every parameter in order) and how its answer is read.

#include "AudioStationHarness.h"

using namespace Qt::StringLiterals;

namespace {

const QString songAdditional = u"song_tag,song_audio,song_rating"_s;

// The eight pairs that open a song list request. Their order matters because expectCall compares
// whole lists; a case appends its limit and filters after them.
Pairs songListHead(const QString& sortBy, const QString& direction, const QString& offset)
{
    return {
        { u"sort_by"_s, sortBy },
        { u"sort_direction"_s, direction },
        { u"method"_s, u"list"_s },
        { u"library"_s, u"all"_s },
        { u"api"_s, u"SYNO.AudioStation.Song"_s },
        { u"additional"_s, songAdditional },
        { u"version"_s, u"3"_s },
        { u"offset"_s, offset },
    };
}

// Builds an artist list answer whose total equals the number of names, so an empty list gives an
// empty array and a total of 0.
ReplayAnswer artistsNamed(const QStringList& names)
{
    QJsonArray artists;
    for (const QString& name : names)
        artists.append(QJsonObject { { u"name"_s, name } });
    const QJsonObject body { { u"success"_s, true },
        { u"data"_s, QJsonObject { { u"artists"_s, artists }, { u"total"_s, int(names.size()) } } } };
    return jsonAnswer(QJsonDocument(body).toJson());
}

} // namespace

// Each case sets a few fields of a query and names the full parameter list expected from it. The
// route is registered once, and its one answer serves all the cases, so only the request differs
// between them.
TEST_F(AudioStationTest, SongListsSendTheirFiltersInOrder)
{
    signIn();
    server.on("POST", u"/webapi/AudioStation/song.cgi"_s, fixtureAnswer(u"audiostation/entity-songs.json"_s));
    struct Case
    {
        const char* name;
        SongListQuery query;
        Pairs params;
    };
    // An unset "starred" sends no rating filter, while false is a filter of its own: it asks for
    // rating 0, and true asks for rating 5.
    SongListQuery starredFalse;
    starredFalse.starred = false;
    SongListQuery starredTrue;
    starredTrue.starred = true;
    // The rating of 2 is there to be ignored: the request carries 5, from "starred", and a single
    // "rating_filter".
    starredTrue.rating = 2;
    SongListQuery rated;
    rated.rating = 3;
    SongListQuery whole;
    // With page size 0 the "limit" parameter is left out altogether, not sent as 0.
    whole.pageSize = 0;
    SongListQuery third;
    // The offset is the number of songs on the pages before: (3 - 1) * 50 = 100.
    third.page = 3;
    third.pageSize = 50;
    SongListQuery shuffled;
    shuffled.random = true;
    // This descending title order must not show in the request, which sends "random" with "ASC"
    // instead.
    shuffled.sorts = QList<SortOption> { SortOption { Sort::title, true } };
    SongListQuery filtered;
    // Only the first sort is sent, as "display_artist" ascending; the title sort behind it is
    // dropped. The suffix set below has no parameter in the expected list either.
    filtered.sorts = QList<SortOption> { SortOption { Sort::artist, false }, SortOption { Sort::title, true } };
    filtered.genreId = u"Jazz"_s;
    filtered.keyword = u"train"_s;
    filtered.albumId = u"Blue Train"_s;
    filtered.artistId = u"John Coltrane"_s;
    filtered.suffix = u"flac"_s;

    const Case cases[] = {
        { "defaults", SongListQuery {},
            songListHead(u"time"_s, u"DESC"_s, u"0"_s) + Pairs { { u"limit"_s, u"20"_s } } },
        { "starred false", starredFalse,
            songListHead(u"time"_s, u"DESC"_s, u"0"_s)
                + Pairs { { u"limit"_s, u"20"_s }, { u"rating_filter"_s, u"0"_s } } },
        { "starred wins over rating", starredTrue,
            songListHead(u"time"_s, u"DESC"_s, u"0"_s)
                + Pairs { { u"limit"_s, u"20"_s }, { u"rating_filter"_s, u"5"_s } } },
        { "rating", rated,
            songListHead(u"time"_s, u"DESC"_s, u"0"_s)
                + Pairs { { u"limit"_s, u"20"_s }, { u"rating_filter"_s, u"3"_s } } },
        { "page size 0 asks for everything", whole, songListHead(u"time"_s, u"DESC"_s, u"0"_s) },
        { "third page", third, songListHead(u"time"_s, u"DESC"_s, u"100"_s) + Pairs { { u"limit"_s, u"50"_s } } },
        { "random replaces the order", shuffled,
            songListHead(u"random"_s, u"ASC"_s, u"0"_s) + Pairs { { u"limit"_s, u"20"_s } } },
        { "filters", filtered,
            songListHead(u"display_artist"_s, u"ASC"_s, u"0"_s)
                + Pairs { { u"limit"_s, u"20"_s }, { u"album_artist"_s, u"John Coltrane"_s },
                    { u"album"_s, u"Blue Train"_s }, { u"filter"_s, u"train"_s }, { u"genre"_s, u"Jazz"_s } } },
    };
    for (const Case& c : cases) {
        // Without this, onlyRequest() would also count the requests of the cases before.
        server.clearRequests();
        const PagedList<Song> page = runTask(client->listSongs(c.query));
        expectCall(onlyRequest(), "POST", u"/webapi/AudioStation/song.cgi"_s, c.params);
        // Page and page size are those of the query, even for page size 0, while the total of 3 is
        // larger than the number of songs kept: dropping a song does not lower it.
        EXPECT_EQ(page.page, c.query.page) << c.name;
        EXPECT_EQ(page.pageSize, c.query.pageSize) << c.name;
        EXPECT_EQ(page.total, 3) << c.name;
        // The song without an album is left out; the one with an empty album stays.
        ASSERT_EQ(page.items.size(), 2) << c.name;
        EXPECT_EQ(page.items[0].id, u"music_1"_s);
        EXPECT_EQ(page.items[0].serverId, record->id);
    }
}

// Covers two kinds of failure, a connection that closes without a usable answer and an answer that
// reports an error. Both must surface as an HttpError, since an empty page would look like a
// library without songs.
TEST_F(AudioStationTest, ASongListThatFailsReportsTheFailureInsteadOfAnEmptyLibrary)
{
    signIn();
    ReplayAnswer hangUp;
    hangUp.mode = ReplayAnswer::Mode::Close;
    server.on("POST", u"/webapi/AudioStation/song.cgi"_s, hangUp);
    EXPECT_THROW(runTask(client->listSongs(SongListQuery {})), HttpError);

    // Queued behind the closed connection on the same route, so it answers the second call.
    server.on("POST", u"/webapi/AudioStation/song.cgi"_s, fixtureAnswer(u"audiostation/error-105.json"_s));
    const HttpError error = failureOf(client->listSongs(SongListQuery {}));
    // The details are optional, so their presence is asserted before the code is read. Error 105
    // of the server becomes "SU_105".
    ASSERT_TRUE(error.info());
    EXPECT_EQ(error.info()->code, u"SU_105"_s);
}

TEST_F(AudioStationTest, AlbumSongsAndOneSongAreReadByGet)
{
    signIn();
    server.on("GET", u"/webapi/AudioStation/song.cgi"_s, fixtureAnswer(u"audiostation/entity-songs.json"_s));
    // The 50 and the 2 do not reach the request: the whole album is asked for with a limit of
    // 100000 and no offset. The result accordingly reports page 1 and page size 0.
    const PagedList<Song> album = runTask(client->listAlbumSongs(u"Blue Train"_s, 50, 2));
    expectCall(onlyRequest(), "GET", u"/webapi/AudioStation/song.cgi"_s,
        { { u"limit"_s, u"100000"_s }, { u"method"_s, u"list"_s }, { u"library"_s, u"all"_s },
            { u"api"_s, u"SYNO.AudioStation.Song"_s }, { u"album"_s, u"Blue Train"_s },
            { u"additional"_s, songAdditional }, { u"version"_s, u"3"_s }, { u"sort_by"_s, u"title"_s },
            { u"sort_direction"_s, u"ASC"_s } });
    EXPECT_EQ(album.page, 1);
    EXPECT_EQ(album.pageSize, 0);
    EXPECT_EQ(album.total, 3);
    EXPECT_EQ(album.items.size(), 2);

    server.clearRequests();
    // A single song uses the same path as the album listing; the "getinfo" method and the "id"
    // parameter tell the two apart.
    const std::optional<Song> song = runTask(client->getSong(u"music_1"_s));
    expectCall(onlyRequest(), "GET", u"/webapi/AudioStation/song.cgi"_s,
        { { u"api"_s, u"SYNO.AudioStation.Song"_s }, { u"method"_s, u"getinfo"_s }, { u"library"_s, u"all"_s },
            { u"id"_s, u"music_1"_s }, { u"additional"_s, songAdditional }, { u"version"_s, u"3"_s } });
    ASSERT_TRUE(song);
    EXPECT_EQ(song->title, u"Track 2"_s);

    // A successful answer with an empty song list means that the song does not exist, which gives
    // an empty optional and no exception.
    server.on("GET", u"/webapi/AudioStation/song.cgi"_s, jsonAnswer(R"({"success":true,"data":{"songs":[]}})"));
    EXPECT_FALSE(runTask(client->getSong(u"gone"_s)));
}

TEST_F(AudioStationTest, AlbumListsAndTheAlbumByName)
{
    signIn();
    server.on("POST", u"/webapi/AudioStation/album.cgi"_s, fixtureAnswer(u"audiostation/entity-albums.json"_s));
    // The pairs shared by the album requests. They stand between the sort pairs, which come first,
    // and the paging and filter pairs, which come last.
    const Pairs head {
        { u"method"_s, u"list"_s },
        { u"library"_s, u"all"_s },
        { u"api"_s, u"SYNO.AudioStation.Album"_s },
        { u"additional"_s, u"avg_rating"_s },
        { u"version"_s, u"3"_s },
    };
    AlbumListQuery query;
    // Page 2 of 30 albums starts at offset (2 - 1) * 30 = 30.
    query.page = 2;
    query.pageSize = 30;
    query.sorts = QList<SortOption> { SortOption { Sort::productionYear, true } };
    query.artistId = u"John Coltrane"_s;
    query.keyword = u"Blue"_s;
    query.genreId = u"Jazz"_s;
    // Unlike for songs, "starred" adds no parameter to an album request.
    query.starred = true;
    const PagedList<Album> page = runTask(client->listAlbums(query));
    expectCall(onlyRequest(), "POST", u"/webapi/AudioStation/album.cgi"_s,
        Pairs { { u"sort_by"_s, u"year"_s }, { u"sort_direction"_s, u"DESC"_s } } + head
            + Pairs { { u"offset"_s, u"30"_s }, { u"limit"_s, u"30"_s }, { u"artist"_s, u"John Coltrane"_s },
                { u"filter"_s, u"Blue"_s }, { u"genre"_s, u"Jazz"_s } });
    EXPECT_EQ(page.total, 3);
    EXPECT_EQ(page.page, 2);
    EXPECT_FALSE(page.items.isEmpty());

    server.clearRequests();
    // An album is found by its name: the call is an ordinary list request with the name as
    // "filter" and a limit of 1, sorted by time with the newest first.
    const std::optional<Album> album = runTask(client->getAlbum(u"七里香"_s));
    expectCall(onlyRequest(), "POST", u"/webapi/AudioStation/album.cgi"_s,
        Pairs { { u"sort_by"_s, u"time"_s }, { u"sort_direction"_s, u"DESC"_s } } + head
            + Pairs { { u"offset"_s, u"0"_s }, { u"limit"_s, u"1"_s }, { u"filter"_s, u"七里香"_s } });
    ASSERT_TRUE(album);
    EXPECT_EQ(album->title, u"七里香"_s);

    // The server keeps no play history of albums: such an order asks nothing.
    server.clearRequests();
    AlbumListQuery played;
    played.page = 4;
    // The play order comes second here, behind a title sort the server could handle, and still
    // keeps the request from being sent. The empty result reports page 1, not the page 4 that was
    // asked for.
    played.sorts = QList<SortOption> { SortOption { Sort::title, false }, SortOption { Sort::oftenPlay, true } };
    const PagedList<Album> none = runTask(client->listAlbums(played));
    EXPECT_TRUE(none.items.isEmpty());
    EXPECT_EQ(none.page, 1);
    EXPECT_TRUE(server.requests().isEmpty());

    AlbumListQuery everything;
    // A limit would follow the offset, so an offset in last place shows that page size 0 sends no
    // limit. The list before made no request, so no further clearing is needed.
    everything.pageSize = 0;
    runTask(client->listAlbums(everything));
    EXPECT_EQ(paramsOf(onlyRequest()).last(), (std::pair { u"offset"_s, u"0"_s }));
}

// The two routes hold different answers, so the totals of 88 and 14 also show which one a call
// used.
TEST_F(AudioStationTest, ArtistsComeFromTheSearchWithoutFiltersAndFromTheArtistListWithThem)
{
    signIn();
    server.on("POST", u"/webapi/AudioStation/search.cgi"_s, fixtureAnswer(u"audiostation/artists-search.json"_s));
    server.on("POST", u"/webapi/AudioStation/artist.cgi"_s, fixtureAnswer(u"audiostation/artists-genre.json"_s));

    ArtistListQuery plain;
    // Page 2 with the default size of 20 gives offset 20. The search is sent with an empty
    // keyword, which must be present in the request.
    plain.page = 2;
    const PagedList<Artist> all = runTask(client->listArtists(plain));
    expectCall(onlyRequest(), "POST", u"/webapi/AudioStation/search.cgi"_s,
        { { u"offset"_s, u"20"_s }, { u"method"_s, u"list"_s }, { u"library"_s, u"all"_s },
            { u"api"_s, u"SYNO.AudioStation.Search"_s }, { u"keyword"_s, u""_s }, { u"version"_s, u"1"_s },
            { u"sort_by"_s, u"title"_s }, { u"sort_direction"_s, u"ASC"_s }, { u"limit"_s, u"20"_s } });
    EXPECT_EQ(all.total, 88);
    EXPECT_EQ(all.items.size(), 2);

    server.clearRequests();
    ArtistListQuery byGenre;
    // The genre moves the call from the search to the artist list, where the sort field is "name"
    // and not "title". The "starred" flag set next adds no parameter.
    byGenre.genreId = u"Jazz"_s;
    byGenre.starred = true;
    const PagedList<Artist> jazz = runTask(client->listArtists(byGenre));
    expectCall(onlyRequest(), "POST", u"/webapi/AudioStation/artist.cgi"_s,
        { { u"offset"_s, u"0"_s }, { u"sort_by"_s, u"name"_s }, { u"sort_direction"_s, u"ASC"_s },
            { u"method"_s, u"list"_s }, { u"library"_s, u"all"_s }, { u"api"_s, u"SYNO.AudioStation.Artist"_s },
            { u"additional"_s, u"avg_rating"_s }, { u"version"_s, u"3"_s }, { u"limit"_s, u"20"_s },
            { u"genre"_s, u"Jazz"_s } });
    EXPECT_EQ(jazz.total, 14);
}

TEST_F(AudioStationTest, TheArtistDetailIsTheClosestNameContainingTheOneAsked)
{
    signIn();
    struct Case
    {
        QStringList answer;
        QString picked;
    };
    // The name asked for is "Ann". An exact match wins even when it is not first; otherwise a name
    // containing it is taken, as "Anne" is after "Bob". When no name contains it, the first artist
    // is returned. "Anne" and "Anna" are equally close, so the earlier one wins.
    const Case cases[] = {
        { { u"Anna"_s, u"Ann"_s, u"Joanne"_s }, u"Ann"_s },
        { { u"Bob"_s, u"Anne"_s }, u"Anne"_s },
        { { u"Bob"_s, u"Carl"_s }, u"Bob"_s },
        { { u"Anne"_s, u"Anna"_s }, u"Anne"_s },
    };
    for (const Case& c : cases) {
        // Each round queues one more answer on the same route and makes one request, so the
        // answers stay in step with the cases.
        server.on("POST", u"/webapi/AudioStation/artist.cgi"_s, artistsNamed(c.answer));
        server.clearRequests();
        const std::optional<Artist> artist = runTask(client->getArtistDetail(u"Ann"_s));
        ASSERT_TRUE(artist);
        EXPECT_EQ(artist->name, c.picked) << c.answer.join(u',').toStdString();
        EXPECT_EQ(paramsOf(onlyRequest()).last(), (std::pair { u"filter"_s, u"Ann"_s }));
    }
    // The fallback to the first artist needs at least one; an empty list gives no artist.
    server.on("POST", u"/webapi/AudioStation/artist.cgi"_s, artistsNamed({}));
    EXPECT_FALSE(runTask(client->getArtistDetail(u"Nobody"_s)));
}

TEST_F(AudioStationTest, GenresAreListedOnceEachInNameOrder)
{
    signIn();
    server.on("POST", u"/webapi/AudioStation/genre.cgi"_s, fixtureAnswer(u"audiostation/genres.json"_s));
    const QList<Genre> genres = runTask(client->listGenres());
    expectCall(onlyRequest(), "POST", u"/webapi/AudioStation/genre.cgi"_s,
        { { u"version"_s, u"3"_s }, { u"api"_s, u"SYNO.AudioStation.Genre"_s }, { u"method"_s, u"list"_s },
            { u"library"_s, u"all"_s }, { u"offset"_s, u"0"_s }, { u"sort_by"_s, u"name"_s },
            { u"sort_direction"_s, u"ASC"_s } });
    // Comparing the whole list of names checks the order and the absence of repeats at once.
    QStringList names;
    for (const Genre& genre : genres) {
        names.append(genre.name);
        // The name serves as the id, which is what the "genre" filter of the other lists is given.
        // The song count stays 0.
        EXPECT_EQ(genre.id, genre.name);
        EXPECT_EQ(genre.serverType, u"audioStation"_s);
        EXPECT_EQ(genre.songCount, 0);
    }
    // "爵士" sorts by its initials "js".
    EXPECT_EQ(names, (QStringList { u"Ambient"_s, u"爵士"_s, u"Rock"_s }));
}

TEST_F(AudioStationTest, FoldersMarkTheHomeFolderOnlyAtTheTop)
{
    signIn();
    // Both answers wait on one route and are used in this order: the first call gets the top
    // level, the second the inner folder.
    server.on("POST", u"/webapi/AudioStation/folder.cgi"_s, fixtureAnswer(u"audiostation/folders-top.json"_s));
    server.on("POST", u"/webapi/AudioStation/folder.cgi"_s, fixtureAnswer(u"audiostation/folders-inner.json"_s));
    const Pairs head {
        { u"method"_s, u"list"_s },
        { u"library"_s, u"all"_s },
        { u"api"_s, u"SYNO.AudioStation.Folder"_s },
        { u"version"_s, u"2"_s },
        { u"additional"_s, songAdditional },
        { u"sort_by"_s, u"song_rating"_s },
        { u"sort_direction"_s, u"ASC"_s },
    };
    // A null folder id means the top level, and the request then has no "id" parameter at all. The
    // total of 6 includes the entries that are left out below.
    const PagedList<FolderEntry> top = runTask(client->listFolders(1, QString(), 100));
    expectCall(onlyRequest(), "POST", u"/webapi/AudioStation/folder.cgi"_s,
        Pairs { { u"limit"_s, u"100"_s }, { u"offset"_s, u"0"_s } } + head);
    EXPECT_EQ(top.total, 6);
    // The folder without "is_personal" and the link are left out.
    ASSERT_EQ(top.items.size(), 4);
    EXPECT_EQ(top.items[0].folder()->title, u"music"_s);
    // Two folders at the top are both called "music"; the suffix sets the one under "/home" apart.
    // The inner listing further down expects the plain title.
    EXPECT_EQ(top.items[1].folder()->title, u"music (home)"_s);
    EXPECT_EQ(top.items[1].folder()->path, u"/home/music"_s);
    ASSERT_TRUE(top.items[2].song());
    EXPECT_EQ(top.items[2].song()->title, u"Blue Train"_s);
    // Positions count only the files.
    EXPECT_EQ(top.items[3].song()->createTime, top.items[2].song()->createTime->addSecs(60));

    server.clearRequests();
    // The page comes before the folder id and the size: page 2 of 50 starts at offset 50, and the
    // id is sent after all the other pairs.
    const PagedList<FolderEntry> inner = runTask(client->listFolders(2, u"dir_2"_s, 50));
    expectCall(onlyRequest(), "POST", u"/webapi/AudioStation/folder.cgi"_s,
        Pairs { { u"limit"_s, u"50"_s }, { u"offset"_s, u"50"_s } } + head + Pairs { { u"id"_s, u"dir_2"_s } });
    ASSERT_EQ(inner.items.size(), 1);
    EXPECT_EQ(inner.items[0].folder()->title, u"music"_s);
}

TEST_F(AudioStationTest, SearchAsksForFiveHundredOfEach)
{
    signIn();
    server.on("POST", u"/webapi/AudioStation/search.cgi"_s, fixtureAnswer(u"audiostation/search.json"_s));
    // The counts given in the options do not change the request, which keeps its limit of 500. The
    // "&" in the keyword must be encoded in the body, or paramsOf() would split the keyword into
    // two fields.
    const ServerSearchResult result
        = runTask(client->searchAll(u"blue & train"_s, SearchOptions { 5, 5, 5, false, 10 }));
    expectCall(onlyRequest(), "POST", u"/webapi/AudioStation/search.cgi"_s,
        { { u"limit"_s, u"500"_s }, { u"offset"_s, u"0"_s }, { u"method"_s, u"list"_s }, { u"library"_s, u"all"_s },
            { u"api"_s, u"SYNO.AudioStation.Search"_s }, { u"keyword"_s, u"blue & train"_s }, { u"version"_s, u"1"_s },
            { u"sort_by"_s, u"title"_s }, { u"sort_direction"_s, u"ASC"_s }, { u"additional"_s, songAdditional } });
    EXPECT_EQ(result.songs.size(), 2);
    EXPECT_EQ(result.albums.size(), 1);
    EXPECT_EQ(result.artists.size(), 1);
}

TEST_F(AudioStationTest, FavouritesAreRatingsOfSongs)
{
    signIn();
    server.on("POST", u"/webapi/AudioStation/song.cgi"_s, fixtureAnswer(u"audiostation/success.json"_s));
    // The calls are stored as functions, not as tasks, so that each request is made inside the
    // loop, after the earlier ones were cleared.
    struct Case
    {
        std::function<QCoro::Task<bool>()> call;
        QString rating;
    };
    // A favourite is a song rated 5, and removing it sets the rating to 0, so the three calls
    // share one request form and differ only in the number.
    const Case cases[] = {
        { [this] {
             return client->addFavorite(ItemTarget { u"music_1"_s, {}, {} });
         },
            u"5"_s },
        { [this] {
             return client->removeFavorite(ItemTarget { u"music_1"_s, {}, {} });
         },
            u"0"_s },
        { [this] {
             return client->rateItem(3, ItemTarget { u"music_1"_s, {}, {} });
         },
            u"3"_s },
    };
    for (const Case& c : cases) {
        server.clearRequests();
        EXPECT_TRUE(runTask(c.call()));
        expectCall(onlyRequest(), "POST", u"/webapi/AudioStation/song.cgi"_s,
            { { u"api"_s, u"SYNO.AudioStation.Song"_s }, { u"method"_s, u"setrating"_s }, { u"id"_s, u"music_1"_s },
                { u"rating"_s, c.rating }, { u"version"_s, u"3"_s } });
    }
    // Albums and artists are not rated on this kind.
    server.clearRequests();
    // The target names only an album here. The call returns false without throwing and without
    // contacting the server.
    EXPECT_FALSE(runTask(client->addFavorite(ItemTarget { {}, u"Blue Train"_s, {} })));
    EXPECT_TRUE(server.requests().isEmpty());
}

// Signing in comes first because the URLs end with the session id of the login. They are built
// locally, without a task to run.
TEST_F(AudioStationTest, StreamAndCoverUrlsCarryTheSessionId)
{
    signIn();
    const QString webapi = baseUrl() + u"webapi/AudioStation/"_s;
    struct StreamCase
    {
        QString id;
        AudioQuality quality;
        QString url;
    };
    // At original quality "music_1" is streamed as it is, but "music_v_7" is transcoded to mp3
    // even then, with the bitrate "0000". The higher and standard qualities are transcoded at
    // 256000 and 192000.
    const StreamCase streams[] = {
        { u"music_1"_s, AudioQuality::origin,
            webapi
                + u"stream.cgi?api=SYNO.AudioStation.Stream&version=2&method=stream&id=music_1&_sid=SID-first-9Qx"_s },
        { u"music_v_7"_s, AudioQuality::origin,
            webapi
                + u"stream.cgi/0.mp3?api=SYNO.AudioStation.Stream&version=2&method=transcode&format=mp3&bitrate=0000&id=music_v_7&_sid=SID-first-9Qx"_s },
        { u"music_1"_s, AudioQuality::higher,
            webapi
                + u"stream.cgi/0.mp3?api=SYNO.AudioStation.Stream&version=2&method=transcode&format=mp3&bitrate=256000&id=music_1&_sid=SID-first-9Qx"_s },
        { u"music_1"_s, AudioQuality::standard,
            webapi
                + u"stream.cgi/0.mp3?api=SYNO.AudioStation.Stream&version=2&method=transcode&format=mp3&bitrate=192000&id=music_1&_sid=SID-first-9Qx"_s },
        // An id cannot add parameters of its own.
        { u"music_1&method=delete"_s, AudioQuality::origin,
            webapi
                + u"stream.cgi?api=SYNO.AudioStation.Stream&version=2&method=stream&id=music_1%26method%3Ddelete&_sid=SID-first-9Qx"_s },
    };
    // The requested format is aac throughout, yet the transcoding URLs ask for mp3: here the id
    // and the quality decide the URL.
    for (const StreamCase& c : streams)
        EXPECT_EQ(client->streamUrl(c.id, AudioFormat::aac, std::nullopt, c.quality), c.url);

    const QString cover = webapi + u"cover.cgi?api=SYNO.AudioStation.Cover&method="_s;
    // An album cover is looked up by album and artist name, so the id "x" does not appear in the
    // URL. Spaces become "%20" and the "&" becomes "%26", while the parentheses stay.
    EXPECT_EQ(client->coverUrls(u"x"_s, u"Blue Train (1958)"_s, u"Simon & Garfunkel"_s, {}, CoverType::album),
        QStringList { cover
            + u"getcover&version=1&library=all&album_name=Blue%20Train%20(1958)&album_artist_name=Simon%20%26%20Garfunkel&_sid=SID-first-9Qx"_s });
    // The artist name is percent-encoded as UTF-8, three bytes for each of its three characters.
    EXPECT_EQ(client->coverUrls({}, {}, u"周杰伦"_s, {}, CoverType::artist),
        QStringList {
            cover + u"getcover&version=1&library=all&artist_name=%E5%91%A8%E6%9D%B0%E4%BC%A6&_sid=SID-first-9Qx"_s });
    // A song cover has a method of its own and is looked up by id alone.
    EXPECT_EQ(client->coverUrls(u"music_1"_s, {}, {}, {}, CoverType::song),
        QStringList { cover + u"getsongcover&version=1&library=all&id=music_1&_sid=SID-first-9Qx"_s });
    // The cache key drops the host and the session id, so the same song keeps its key after a new
    // login.
    EXPECT_EQ(service.streamCacheKey(streams[0].url),
        u"/webapi/AudioStation/stream.cgi?api=SYNO.AudioStation.Stream&version=2&method=stream&id=music_1"_s);
}
