/*
 * Checks how the library repository answers album and artist requests from two sources, a server
 * and the local database. A test stores rows, gives a FakeLibraryClient handlers with different
 * answers, runs the repository's coroutines through runTask, and then looks at the returned items,
 * the recorded queries, the stored rows and the log. Stored and served items carry different
 * titles or names wherever the source of an answer matters. Handlers and rows must be in place
 * before the fetch that uses them. Rows are kept apart by server id and section, so several tests
 * add a second client whose rows must neither show up nor be deleted.
 */
#include "library/repository/FakeLibraryClient.h"
#include "support/LibraryFileTest.h"

#include "app/AppServices.h"
#include "core/Log.h"
#include "library/LibrarySchema.h"
#include "library/db/LibraryDatabase.h"
#include "library/repository/AlbumRepository.h"
#include "library/repository/ArtistRepository.h"
#include "library/repository/PlaylistRepository.h"
#include "library/repository/SongRepository.h"
#include "support/TestTask.h"

#include <QTemporaryDir>
#include <QTimeZone>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Keeps the order of the list, so a comparison with the result checks sorting as well as content.
QStringList titlesOf(const QList<LibraryAlbum>& albums)
{
    QStringList titles;
    for (const LibraryAlbum& album : albums)
        titles.append(album.title);
    return titles;
}

QStringList namesOf(const QList<LibraryArtist>& artists)
{
    QStringList names;
    for (const LibraryArtist& artist : artists)
        names.append(artist.name);
    return names;
}

// A real library file behind the process-wide services, and fake servers.
class AlbumArtistRepository : public LibraryFileTest
{
protected:
    // Kind, server id and section come from the client, so the same id built for two clients
    // stands for two different albums. An empty title becomes "Album " plus the id, such as "Album
    // fresh" for "fresh", and the expectations rely on that form.
    static Album album(const FakeLibraryClient& client, const QString& id, const QString& title = {},
        const QStringList& albumArtists = {})
    {
        Album a(enumName(client.kind), client.server().id, client.section);
        a.id = id;
        a.title = title.isEmpty() ? u"Album "_s + id : title;
        a.artists = { u"Artist"_s };
        a.artistIds = { u"ar1"_s };
        a.albumArtists = albumArtists;
        a.createdTime = QDateTime(QDate(2020, 1, 1), QTime(0, 0), QTimeZone::utc());
        albumSortKeys(a);
        return a;
    }

    // The index letter is derived from the name here, because the artist lists are ordered by it
    // before the name.
    static Artist artist(const FakeLibraryClient& client, const QString& id, const QString& name)
    {
        Artist a(enumName(client.kind), client.server().id, client.section);
        a.itemId = id;
        a.name = name;
        a.indexType = artistIndexType(name);
        return a;
    }

    // Writes straight to the database without asking the client, so client.calls stays untouched.
    // The returned value is the row as it was saved, including the rowId that a later lookup can
    // use. Without a cachedCover the row has no cover path.
    LibraryAlbum storeAlbum(const FakeLibraryClient& client, const QString& id, const QString& title = {},
        const QStringList& albumArtists = {}, std::optional<QString> cachedCover = std::nullopt)
    {
        LibraryAlbum stored = libraryAlbumFromAlbum(album(client, id, title, albumArtists));
        stored.cachedCoverArtPath = std::move(cachedCover);
        runTask(repository->saveAlbumDetailRow(stored));
        return stored;
    }

    void storeArtist(const FakeLibraryClient& client, const QString& id, const QString& name)
    {
        runTask(repository->saveArtistRow(libraryArtistFromArtist(artist(client, id, name))));
    }

    // A played song of album `albumId`.
    void storePlayedSong(
        const FakeLibraryClient& client, const QString& id, const QString& albumId, int playCount, int playedDay)
    {
        // The fake's songs all start on album "al1", so the album id has to be replaced before
        // saving or every play would count for that one album.
        LibrarySong song = librarySongFromSong(client.song(id));
        song.albumId = albumId;
        song.playCount = playCount;
        // playedDay is a day of January 2024 and must lie between 1 and 31; outside that range the
        // QDate is invalid and the song has no usable play time.
        song.lastPlayTime = QDateTime(QDate(2024, 1, playedDay), QTime(12, 0), QTimeZone::utc());
        runTask(repository->saveSongs({ song }));
    }

    // Counts the rows of all servers and sections together. The table name is joined into the
    // statement because SQL cannot bind a table name as a parameter.
    int count(const QString& table) { return int(rows(u"SELECT COUNT(*) AS n FROM "_s + table).first().integer(u"n")); }
};

// One combination of the two switches with its expected outcome. The name becomes part of the test
// name, so it must be unique within the suite and hold only letters, digits and underscores.
struct RuleCase
{
    const char* name;
    bool directMode;
    bool force;
    bool asksServer;
};

class AlbumRule : public AlbumArtistRepository, public testing::WithParamInterface<RuleCase>
{
};

// The database holds one album and one artist, and the server would answer with others, so the
// titles and names alone show which source was used. Both handlers are set in every case; in the
// database case they must stay unused.
TEST_P(AlbumRule, AlbumsAndArtistsAskTheServerOnlyInDirectModeOrWhenForced)
{
    FakeLibraryClient client(MusicServerType::subsonic, u"srv"_s, GetParam().directMode);
    storeAlbum(client, u"stored"_s);
    storeArtist(client, u"storedArtist"_s, u"Stored"_s);
    client.onListAlbums = [&](const AlbumListQuery&) {
        PagedList<Album> page;
        page.items = { album(client, u"fresh"_s) };
        // Deliberately larger than the single item on the page: a total of 7 in the result can
        // only be the server's figure, not a count of items or rows.
        page.total = 7;
        page.page = 1;
        page.pageSize = 20;
        return page;
    };
    client.onListArtists = [&](const ArtistListQuery&) {
        PagedList<Artist> page;
        page.items = { artist(client, u"freshArtist"_s, u"Fresh"_s) };
        page.pageSize = 500;
        return page;
    };

    const PagedList<LibraryAlbum> albums
        = runTask(repository->fetchAlbums(client, std::nullopt, 1, { SortType::addTimeDesc }, 20, GetParam().force));
    const QList<LibraryArtist> artists = runTask(repository->fetchArtists(client, std::nullopt, GetParam().force));

    if (GetParam().asksServer) {
        EXPECT_EQ(titlesOf(albums.items), QStringList { u"Album fresh"_s });
        EXPECT_EQ(albums.total, 7);
        EXPECT_EQ(namesOf(artists), QStringList { u"Fresh"_s });
        // Written back: the database now holds both.
        EXPECT_EQ(count(u"album"_s), 2);
        // Two rows, because saving a server list adds or updates what was listed and does not
        // delete the stored artist that the server left out.
        EXPECT_EQ(count(u"artist"_s), 2);
    } else {
        // Checked through the call counter, since a server request whose answer was thrown away
        // would not show in the items.
        EXPECT_EQ(client.calls, 0);
        EXPECT_EQ(titlesOf(albums.items), QStringList { u"Album stored"_s });
        EXPECT_EQ(albums.total, 1);
        EXPECT_EQ(namesOf(artists), QStringList { u"Stored"_s });
    }
}

// The values are name, directMode, force and asksServer. Either switch alone is enough to ask the
// server; only with both off does the database answer.
INSTANTIATE_TEST_SUITE_P(Modes, AlbumRule,
    testing::Values(RuleCase { "direct", true, false, true }, RuleCase { "forced", false, true, true },
        RuleCase { "database", false, false, false }),
    [](const auto& info) { return std::string(info.param.name); });

// The default client is in direct mode, so both fetches do reach the server and fail there. The
// caller sees no exception: the repository logs the message and reads the rows of that same
// server.
TEST_F(AlbumArtistRepository, FailingServersAreLoggedAndAnsweredFromTheDatabase)
{
    FakeLibraryClient client;
    // Same kind and section but another server id, so its rows would appear in the fallback answer
    // if the query forgot the server.
    FakeLibraryClient elsewhere(MusicServerType::subsonic, u"other"_s);
    storeAlbum(client, u"mine"_s);
    storeAlbum(elsewhere, u"theirs"_s);
    storeArtist(client, u"a1"_s, u"Mine"_s);
    storeArtist(elsewhere, u"a2"_s, u"Theirs"_s);
    // The return type must be spelled out: a lambda that only throws is deduced to return void and
    // would not convert to the handler type.
    client.onListAlbums
        = [](const AlbumListQuery&) -> PagedList<Album> { throw FakeLibraryClient::serverDown(u"albums down"_s); };
    client.onListArtists
        = [](const ArtistListQuery&) -> PagedList<Artist> { throw FakeLibraryClient::serverDown(u"artists down"_s); };

    const PagedList<LibraryAlbum> albums = runTask(repository->fetchAlbums(client));
    const QList<LibraryArtist> artists = runTask(repository->fetchArtists(client));

    EXPECT_EQ(titlesOf(albums.items), QStringList { u"Album mine"_s });
    EXPECT_EQ(namesOf(artists), QStringList { u"Mine"_s });
    const QString log = logText();
    EXPECT_TRUE(log.contains(u"albumsExt error: albums down"_s)) << log.toStdString();
    EXPECT_TRUE(log.contains(u"artistsExt error: artists down"_s)) << log.toStdString();
}

// Separates the two kinds of failure. The server answers all three requests, so the only thing
// that can go wrong is saving the answer, and that error must not be swallowed by the fallback
// used for servers that are down.
TEST_F(AlbumArtistRepository, DatabaseErrorsOfAWriteBackReachTheCaller)
{
    FakeLibraryClient client;
    client.onListAlbums = [&](const AlbumListQuery&) {
        PagedList<Album> page;
        page.items = { album(client, u"al1"_s) };
        return page;
    };
    client.onListArtists = [&](const ArtistListQuery&) {
        PagedList<Artist> page;
        page.items = { artist(client, u"ar1"_s, u"Name"_s) };
        return page;
    };
    client.onListPlaylists = [&](int) {
        Playlist playlist(enumName(client.kind), client.server().id, client.section);
        playlist.itemId = u"p1"_s;
        PagedList<Playlist> page;
        page.items = { playlist };
        return page;
    };
    // Built on a null database, so the first attempt to store anything throws DatabaseError. The
    // fixture's pointer is redirected to it so that the calls below read like those in the other
    // tests.
    LibraryRepository closed(nullptr, services.eventBus());
    repository = &closed;

    EXPECT_THROW(runTask(repository->fetchAlbums(client)), DatabaseError);
    EXPECT_THROW(runTask(repository->fetchArtists(client)), DatabaseError);
    EXPECT_THROW(runTask(repository->fetchPlaylists(client)), DatabaseError);
    // Not taken for a server failure.
    const QString log = logText();
    EXPECT_FALSE(log.contains(u"albumsExt error"_s) || log.contains(u"artistsExt error"_s)
        || log.contains(u"playlistsExt error"_s))
        << log.toStdString();
}

// Pairs a server kind with filters, since the same filter can become different parameters on
// different kinds. The check looks only at what the filters produce; paging and sorting are the
// same for all cases and are verified in the test body.
struct AlbumFilterCase
{
    const char* name;
    MusicServerType kind;
    QList<LibraryFilter> filters;
    std::function<void(const AlbumListQuery&)> check;
};

class AlbumFilterParameters : public AlbumArtistRepository, public testing::WithParamInterface<AlbumFilterCase>
{
};

TEST_P(AlbumFilterParameters, BecomeTheParametersOfTheAlbumList)
{
    FakeLibraryClient client(GetParam().kind);
    // Audio Station asks by name: the stored artist row gives it.
    storeArtist(client, u"ar7"_s, u"Stored Name"_s);
    // An empty page is enough, because only the recorded query is examined.
    client.onListAlbums = [](const AlbumListQuery&) { return PagedList<Album> {}; };

    runTask(repository->fetchAlbums(client, GetParam().filters, 3, { SortType::nameAsc }, 50));

    // Stops the test here if nothing was recorded, since first() needs a non-empty list. Exactly
    // one query also shows that page 3 is requested directly and not reached by walking pages 1
    // and 2.
    ASSERT_EQ(client.albumQueries.size(), 1);
    const AlbumListQuery& query = client.albumQueries.first();
    EXPECT_EQ(query.page, 3);
    EXPECT_EQ(query.pageSize, 50);
    // Has to be an ASSERT, as the next line dereferences the optional.
    ASSERT_TRUE(query.sorts);
    EXPECT_EQ(*query.sorts, (QList<SortOption> { { Sort::title, false } }));
    GetParam().check(query);
}

// Four stars become 8 on the ten-point server and stay 4 on the five-point one. Jellyfin receives
// the artist id "ar7" although a row with a name exists, while Audio Station receives the name
// from that row. If Audio Station has no row for the id, the artist is left out of the query
// altogether; the id is not sent in its place.
INSTANTIATE_TEST_SUITE_P(Kinds, AlbumFilterParameters,
    testing::Values(AlbumFilterCase { "StarsOnATenPointServer", MusicServerType::emby, { LibraryFilter::stars(4) },
                        [](const AlbumListQuery& q) { EXPECT_EQ(q.rating, 8); } },
        AlbumFilterCase { "StarsOnAFivePointServer", MusicServerType::navidrome, { LibraryFilter::stars(4) },
            [](const AlbumListQuery& q) { EXPECT_EQ(q.rating, 4); } },
        AlbumFilterCase { "KeywordFavouriteGenre", MusicServerType::subsonic,
            { LibraryFilter::keyword(u"blue"_s), LibraryFilter::favorite(),
                LibraryFilter::of(FilterType::genre, u"Jazz"_s) },
            [](const AlbumListQuery& q) {
                EXPECT_EQ(q.keyword, u"blue"_s);
                EXPECT_EQ(q.starred, true);
                EXPECT_EQ(q.genreId, u"Jazz"_s);
            } },
        AlbumFilterCase { "DecadeSendsEveryYear", MusicServerType::subsonic, { LibraryFilter::decade({ 1990, 1999 }) },
            [](const AlbumListQuery& q) {
                // Both ends of the decade are included, so 1990 to 1999 gives ten entries.
                EXPECT_EQ(q.years, (QList<int> { 1990, 1991, 1992, 1993, 1994, 1995, 1996, 1997, 1998, 1999 }));
            } },
        AlbumFilterCase { "AlbumTypeChangesNothing", MusicServerType::subsonic,
            { LibraryFilter::albumType(AlbumType::live) },
            [](const AlbumListQuery& q) {
                // Tests whether the optionals are set, not what they hold, so even a rating of 0
                // or an empty keyword would fail here.
                EXPECT_FALSE(q.keyword || q.rating || q.years || q.artistId || q.starred || q.genreId);
            } },
        AlbumFilterCase { "ArtistById", MusicServerType::jellyfin, { LibraryFilter::artist(u"ar7"_s) },
            [](const AlbumListQuery& q) { EXPECT_EQ(q.artistId, u"ar7"_s); } },
        AlbumFilterCase { "AudioStationArtistByStoredName", MusicServerType::audioStation,
            { LibraryFilter::artist(u"ar7"_s) },
            [](const AlbumListQuery& q) { EXPECT_EQ(q.artistId, u"Stored Name"_s); } },
        AlbumFilterCase { "AudioStationArtistWithoutRowAsksWithoutArtist", MusicServerType::audioStation,
            { LibraryFilter::artist(u"missing"_s) },
            [](const AlbumListQuery& q) { EXPECT_FALSE(q.artistId.has_value()); } }),
    [](const auto& info) { return std::string(info.param.name); });

// The album built for the server answer has no cover path, so saving it as it stands would wipe
// the stored one. The write-back has to take the new title and carry the old path over.
TEST_F(AlbumArtistRepository, AListFromTheServerKeepsTheCachedCover)
{
    FakeLibraryClient client;
    storeAlbum(client, u"al1"_s, u"Old Title"_s, {}, u"/covers/al1.jpg"_s);
    client.onListAlbums = [&](const AlbumListQuery&) {
        PagedList<Album> page;
        page.items = { album(client, u"al1"_s, u"New Title"_s) };
        return page;
    };

    runTask(repository->fetchAlbums(client));

    const std::optional<LibraryAlbum> stored = runTask(repository->findAlbumInLibrary(client, u"al1"_s));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->title, u"New Title"_s);
    EXPECT_EQ(stored->cachedCoverArtPath, u"/covers/al1.jpg"_s);
}

// Runs on the database alone. The five titles are stored out of order; sorted and cut into pages
// of two they are Alpha and Bravo, Charlie and Delta, then Echo, which makes page 2 start at
// Charlie. The total counts all matches, not just those on the page.
TEST_F(AlbumArtistRepository, QueryAlbumsPagesCountsAndScopes)
{
    FakeLibraryClient client(MusicServerType::subsonic, u"srv"_s, false);
    FakeLibraryClient elsewhere(MusicServerType::subsonic, u"other"_s, false);
    for (const QString& title : { u"Delta"_s, u"Alpha"_s, u"Charlie"_s, u"Bravo"_s, u"Echo"_s })
        storeAlbum(client, title.toLower(), title);
    // Shares an id with one of the five and sorts before them all. If it leaked in, page 2 would
    // become Bravo and Charlie and the total 6.
    storeAlbum(elsewhere, u"alpha"_s, u"Aardvark"_s);

    const PagedList<LibraryAlbum> second
        = runTask(repository->fetchAlbums(client, std::nullopt, 2, { SortType::nameAsc }, 2));
    EXPECT_EQ(titlesOf(second.items), (QStringList { u"Charlie"_s, u"Delta"_s }));
    EXPECT_EQ(second.total, 5);
    EXPECT_EQ(second.page, 2);
    EXPECT_EQ(second.pageSize, 2);

    // A page size of 0 means no limit, so all five come back on page 1.
    const PagedList<LibraryAlbum> all
        = runTask(repository->fetchAlbums(client, std::nullopt, 1, { SortType::nameDesc }, 0));
    EXPECT_EQ(titlesOf(all.items), (QStringList { u"Echo"_s, u"Delta"_s, u"Charlie"_s, u"Bravo"_s, u"Alpha"_s }));
    EXPECT_EQ(all.total, 5);
}

// 22 albums played; album "g21" has the most plays but no album row, and
// album "g00" is played last but least.
class PlayedAlbums : public AlbumArtistRepository
{
protected:
    // Album i gets 10 + i plays and is last played on January 28 - i, so the two rankings run in
    // opposite directions. g00 has 10 plays on the 28th, g20 has 30 on the 8th, and g21 has 31 on
    // the 7th. The base SetUp must run first, since storing needs its repository.
    void SetUp() override
    {
        AlbumArtistRepository::SetUp();
        for (int i = 0; i < 22; ++i) {
            // Padded to two digits, so 5 gives "g05".
            const QString albumId = u"g%1"_s.arg(i, 2, 10, QChar(u'0'));
            if (i != 21)
                storeAlbum(client, albumId, u"Album "_s + albumId);
            storePlayedSong(client, u"s%1"_s.arg(i), albumId, 10 + i, 28 - i);
        }
        // A song never played counts for nothing, however high its count.
        LibrarySong unplayed = librarySongFromSong(client.song(u"unplayed"_s));
        // Put on g00, the album with the fewest plays: if its 1000 were counted, g00 would lead
        // the most played list instead of g20.
        unplayed.albumId = u"g00"_s;
        unplayed.playCount = 1000;
        runTask(repository->saveSongs({ unplayed }));
        // An album with a row but no song at all, which must be absent from both rankings.
        storeAlbum(client, u"never"_s);
    }

    // Direct mode is off, so the rankings are computed from the stored songs.
    FakeLibraryClient client { MusicServerType::subsonic, u"srv"_s, false };
};

// The ranking is cut to 20 albums before rows are looked up: g21 down to g02. g21 has no row and
// drops out, and no further album moves up, which leaves 19. The keyword matches nothing and page
// 3 of size 5 would hold other albums, yet neither has an effect, and the result reports itself as
// page 1 with its own size.
TEST_F(PlayedAlbums, MostPlayedIgnoresFiltersAndPagingAndDropsAlbumsWithoutARow)
{
    const PagedList<LibraryAlbum> list = runTask(repository->fetchAlbums(
        client, QList<LibraryFilter> { LibraryFilter::keyword(u"zzz"_s) }, 3, { SortType::playCountDesc }, 5));
    ASSERT_EQ(list.items.size(), 19);
    EXPECT_EQ(list.items.first().id, u"g20"_s);
    EXPECT_EQ(list.items.last().id, u"g02"_s);
    EXPECT_EQ(list.total, 19);
    EXPECT_EQ(list.page, 1);
    EXPECT_EQ(list.pageSize, 19);
}

// The play count sort is listed first, so it is not position that decides. By play time the top 20
// are g00 to g19; g21 falls outside the cut, so here no place is lost to its absent row.
TEST_F(PlayedAlbums, RecentlyPlayedWinsWhenBothSortsAreGiven)
{
    const PagedList<LibraryAlbum> list = runTask(
        repository->fetchAlbums(client, std::nullopt, 1, { SortType::playCountDesc, SortType::playTimeDesc }));
    ASSERT_EQ(list.items.size(), 20);
    EXPECT_EQ(list.items.first().id, u"g00"_s);
    EXPECT_EQ(list.items.last().id, u"g19"_s);
}

// Covers the two answers a reachable server can give. A found album is saved and returned with the
// stored cover path merged in, while nullopt means that the album no longer exists and removes its
// row.
TEST_F(AlbumArtistRepository, AlbumDetailFromTheServer)
{
    FakeLibraryClient client;
    FakeLibraryClient elsewhere(MusicServerType::subsonic, u"other"_s);
    storeAlbum(client, u"al1"_s, u"Stored"_s, {}, u"/covers/al1.jpg"_s);
    storeAlbum(client, u"gone"_s);
    storeAlbum(elsewhere, u"gone"_s);
    client.onGetAlbum = [&](const QString& id) -> std::optional<Album> {
        if (id == u"al1")
            return album(client, u"al1"_s, u"Fresh"_s);
        return std::nullopt;
    };

    const std::optional<LibraryAlbum> fresh = runTask(repository->fetchAlbumDetail(client, u"al1"_s));
    ASSERT_TRUE(fresh);
    EXPECT_EQ(fresh->title, u"Fresh"_s);
    EXPECT_EQ(fresh->cachedCoverArtPath, u"/covers/al1.jpg"_s);
    EXPECT_EQ(runTask(repository->findAlbumInLibrary(client, u"al1"_s))->cachedCoverArtPath, u"/covers/al1.jpg"_s);

    // Gone on the server: its row goes, the same id of another server stays.
    EXPECT_FALSE(runTask(repository->fetchAlbumDetail(client, u"gone"_s)));
    EXPECT_FALSE(runTask(repository->findAlbumInLibrary(client, u"gone"_s)));
    EXPECT_TRUE(runTask(repository->findAlbumInLibrary(elsewhere, u"gone"_s)));
}

// Both clients use the server id "srv", so the row stored through one is found through the other.
// The first reads the database because direct mode is off, the second because its server fails.
TEST_F(AlbumArtistRepository, AlbumDetailFromTheDatabase)
{
    FakeLibraryClient offline(MusicServerType::subsonic, u"srv"_s, false);
    FakeLibraryClient failing;
    const LibraryAlbum stored = storeAlbum(offline, u"al1"_s, u"Stored"_s);
    failing.onGetAlbum
        = [](const QString&) -> std::optional<Album> { throw FakeLibraryClient::serverDown(u"no line"_s); };

    EXPECT_EQ(runTask(repository->fetchAlbumDetail(offline, u"al1"_s))->title, u"Stored"_s);
    EXPECT_EQ(offline.calls, 0);
    EXPECT_EQ(runTask(repository->fetchAlbumDetail(failing, u"al1"_s))->title, u"Stored"_s);
    EXPECT_TRUE(logText().contains(u"albumDetailExt error: no line"_s));
    // The row id finds the same row.
    EXPECT_EQ(runTask(repository->findAlbumRow(stored.rowId))->id, u"al1"_s);
    // "al1" is the server's id, not a row id, so a lookup by row finds nothing.
    EXPECT_FALSE(runTask(repository->findAlbumRow(u"al1"_s)));
}

// For this kind the request carries the title of the stored row instead of the id. Without a row
// there is no title to use, so "unknown" is passed on as it is. The handler answers both requests
// alike, because only what was asked is compared.
TEST_F(AlbumArtistRepository, AudioStationAsksForAnAlbumByItsStoredTitle)
{
    FakeLibraryClient client(MusicServerType::audioStation);
    storeAlbum(client, u"al1"_s, u"Kind of Blue"_s, { u"Miles Davis"_s, u"Coltrane"_s });
    QStringList asked;
    client.onGetAlbum = [&](const QString& id) -> std::optional<Album> {
        asked.append(id);
        return album(client, u"al1"_s, u"Kind of Blue"_s);
    };

    // The row has two album artists; the first in stored order is returned.
    EXPECT_EQ(runTask(repository->firstAlbumArtistOf(client, u"al1"_s)), u"Miles Davis"_s);
    EXPECT_FALSE(runTask(repository->firstAlbumArtistOf(client, u"missing"_s)));

    runTask(repository->fetchAlbumDetail(client, u"al1"_s));
    runTask(repository->fetchAlbumDetail(client, u"unknown"_s));

    EXPECT_EQ(asked, (QStringList { u"Kind of Blue"_s, u"unknown"_s }));
}

// The repository requests pages of 500 until one comes back short: 500, 500 and 100. Three stars
// become a rating of 6 on this kind, and both filters travel with the queries. The handler ignores
// them, which keeps the count at 1100.
TEST_F(AlbumArtistRepository, ArtistPagesAreGatheredAndOrderedByIndexLetter)
{
    FakeLibraryClient client(MusicServerType::emby);
    // 1,100 artists, no total: full pages of 500, then a short one.
    client.onListArtists = [&](const ArtistListQuery& query) {
        PagedList<Artist> page;
        page.page = query.page;
        page.pageSize = query.pageSize;
        // Pages count from 1, so page 3 starts at index 1000 and the loop ends at 1099.
        const int first = (query.page - 1) * query.pageSize;
        for (int i = first; i < std::min(1100, first + query.pageSize); ++i) {
            // Runs from Z for index 0 back to A for index 25 and then starts over, so the artists
            // arrive in the wrong order and a missing sort would be noticed.
            const QChar letter = QChar(u'Z' - i % 26);
            page.items.append(artist(client, u"a%1"_s.arg(i), QString(letter) + u"name%1"_s.arg(i)));
        }
        return page;
    };

    const QList<LibraryArtist> artists = runTask(repository->fetchArtists(
        client, QList<LibraryFilter> { LibraryFilter::stars(3), LibraryFilter::keyword(u"n"_s) }));

    ASSERT_EQ(client.artistQueries.size(), 3);
    EXPECT_EQ(client.artistQueries[2].page, 3);
    EXPECT_EQ(client.artistQueries[0].pageSize, 500);
    EXPECT_EQ(client.artistQueries[0].rating, 6);
    EXPECT_EQ(client.artistQueries[0].keyword, u"n"_s);
    ASSERT_EQ(artists.size(), 1100);
    EXPECT_EQ(artists.first().indexType, u"A"_s);
    EXPECT_EQ(artists.last().indexType, u"Z"_s);
    // Compares index letters only; the order of names within one letter is left open.
    EXPECT_TRUE(std::is_sorted(artists.begin(), artists.end(),
        [](const LibraryArtist& a, const LibraryArtist& b) { return a.indexType < b.indexType; }));
    EXPECT_EQ(count(u"artist"_s), 1100);
}

// Each request gets the same full page, so waiting for a short page would never end. The second
// page brings no new ids, which stops the walk after two queries and leaves 500 artists without
// duplicates.
TEST_F(AlbumArtistRepository, AnArtistListThatIgnoresThePageNumberEnds)
{
    FakeLibraryClient client;
    client.onListArtists = [&](const ArtistListQuery& query) {
        PagedList<Artist> page;
        page.pageSize = query.pageSize;
        for (int i = 0; i < query.pageSize; ++i)
            page.items.append(artist(client, u"a%1"_s.arg(i), u"Name %1"_s.arg(i)));
        return page;
    };

    const QList<LibraryArtist> artists = runTask(repository->fetchArtists(client));

    EXPECT_EQ(artists.size(), 500);
    EXPECT_EQ(client.artistQueries.size(), 2);
}

// "alice" comes before "Bob" because the index letter is compared first, yet after "Amy" because
// within one letter capitals sort before small letters. The keyword search does ignore case: "AL"
// finds "alice".
TEST_F(AlbumArtistRepository, QueryArtistsOrdersByIndexThenName)
{
    FakeLibraryClient client(MusicServerType::subsonic, u"srv"_s, false);
    for (const QString& name : { u"Bob"_s, u"alice"_s, u"Amy"_s, u"42 Band"_s })
        storeArtist(client, name, name);

    EXPECT_EQ(namesOf(runTask(repository->fetchArtists(client))),
        (QStringList { u"42 Band"_s, u"Amy"_s, u"alice"_s, u"Bob"_s }));
    EXPECT_EQ(
        namesOf(runTask(repository->fetchArtists(client, QList<LibraryFilter> { LibraryFilter::keyword(u"AL"_s) }))),
        QStringList { u"alice"_s });
}

// Direct mode is off, yet the server is still asked. As with albums, nullopt removes the row. A
// failure is treated differently: album detail falls back to the stored row, whereas artist detail
// returns nothing even though the row remains.
TEST_F(AlbumArtistRepository, ArtistDetailAlwaysAsksTheServer)
{
    FakeLibraryClient client(MusicServerType::subsonic, u"srv"_s, false);
    FakeLibraryClient otherSection(MusicServerType::subsonic, u"srv"_s, false);
    // Set before anything is stored, because the section is copied into each row as it is built.
    // Deleting "gone" in one section must leave the row of the other, even on the same server.
    otherSection.section = u"music2"_s;
    storeArtist(client, u"gone"_s, u"Gone"_s);
    storeArtist(otherSection, u"gone"_s, u"Gone Elsewhere"_s);
    storeArtist(client, u"kept"_s, u"Kept"_s);
    client.onGetArtistDetail = [&](const QString& id) -> std::optional<Artist> {
        if (id == u"kept") {
            Artist found = artist(client, u"kept"_s, u"Kept"_s);
            found.biography = u"A life"_s;
            return found;
        }
        if (id == u"broken")
            throw FakeLibraryClient::serverDown(u"reset"_s);
        return std::nullopt;
    };

    const std::optional<LibraryArtist> kept = runTask(repository->fetchArtistDetail(client, u"kept"_s, u"Kept"_s));
    ASSERT_TRUE(kept);
    // Read back from the database, since the biography must be saved and not merely returned.
    EXPECT_EQ(runTask(repository->findArtistInLibrary(client, u"kept"_s))->biography, u"A life"_s);

    EXPECT_FALSE(runTask(repository->fetchArtistDetail(client, u"gone"_s)));
    EXPECT_FALSE(runTask(repository->findArtistInLibrary(client, u"gone"_s)));
    EXPECT_TRUE(runTask(repository->findArtistInLibrary(otherSection, u"gone"_s)));

    // A failure answers none and leaves the row.
    storeArtist(client, u"broken"_s, u"Broken"_s);
    EXPECT_FALSE(runTask(repository->fetchArtistDetail(client, u"broken"_s)));
    EXPECT_TRUE(runTask(repository->findArtistInLibrary(client, u"broken"_s)));
    EXPECT_TRUE(logText().contains(u"artistDetailExt error: reset"_s));
}

// The name is used only when the caller supplies it. The second call leaves it out and the id is
// sent, although the stored row has a name; albums differ here, as their title is looked up.
TEST_F(AlbumArtistRepository, AudioStationAsksForAnArtistByName)
{
    FakeLibraryClient client(MusicServerType::audioStation);
    storeArtist(client, u"ar1"_s, u"Nina Simone"_s);
    QStringList asked;
    client.onGetArtistDetail = [&](const QString& id) -> std::optional<Artist> {
        asked.append(id);
        return artist(client, u"ar1"_s, u"Nina Simone"_s);
    };

    runTask(repository->fetchArtistDetail(client, u"ar1"_s, u"Nina Simone"_s));
    runTask(repository->fetchArtistDetail(client, u"ar1"_s));

    EXPECT_EQ(asked, (QStringList { u"Nina Simone"_s, u"ar1"_s }));
    EXPECT_EQ(runTask(repository->artistNameOf(client, u"ar1"_s)), u"Nina Simone"_s);
    const QString rowId = runTask(repository->findArtistInLibrary(client, u"ar1"_s))->rowId;
    EXPECT_EQ(runTask(repository->findArtistRow(rowId))->name, u"Nina Simone"_s);
}

} // namespace
