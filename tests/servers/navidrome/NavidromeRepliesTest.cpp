// The Navidrome client against a loopback server replaying recorded answers of
// both of its interfaces.

#include "support/LoopbackServer.h"
#include "support/TestEnvironment.h"
#include "support/TestTask.h"

#include "model/Album.h"
#include "model/Artist.h"
#include "model/Genre.h"
#include "model/MusicServerSettings.h"
#include "model/Playlist.h"
#include "model/ServerConfig.h"
#include "model/Song.h"
#include "servers/MusicService.h"
#include "servers/navidrome/NavidromeClient.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The tokens held by login.json and login-renewed.json. They tell a test which of the two login
// answers the client used last.
const QString firstToken = u"eyJhbGciOiJIUzI1NiJ9.first-session"_s;
const QString secondToken = u"eyJhbGciOiJIUzI1NiJ9.second-session"_s;

// Adds the header from which the client learns the size of the whole list, since the body holds
// just one page of it.
ReplayAnswer withTotal(ReplayAnswer answer, int total)
{
    answer.headers.append({ "X-Total-Count", QByteArray::number(total) });
    return answer;
}

// Keeps the keys in the order they were sent, and a repeated key appears as often as it was sent.
QStringList keysOf(const RecordedRequest& request)
{
    QStringList keys;
    for (const auto& pair : request.query)
        keys.append(pair.first);
    return keys;
}

// One registered Navidrome server whose single host is the loopback server. gtest builds a new
// object for each test, so routes, session and counters start afresh. The order of the members
// matters: they are destroyed from the last to the first, so the service goes before the registry
// and the server it works with.
class NavidromeReplies : public testing::Test
{
protected:
    NavidromeReplies()
    {
        registry.clientName = u"Tolvane"_s;
        registry.onChanged = [this] { ++saves; };
        // The user name and password given here are what the login body has to carry, and the name
        // returns as the u parameter of the calls under /rest.
        record = std::make_shared<ServerConfig>(MusicServerType::navidrome,
            QList<HostInfo> { HostInfo { server.baseUrl().toString() + u'/', true } },
            QList<ServerCredential> { ServerCredential(u"alice"_s, u"s3cr3t!"_s) });
        registry.registerServer(record, true);
        service.applyServerSettings(&registry);
        service.onTokenExpired = [this] { ++expiries; };
        // The cast gives the tests the concrete client type. The pointer does not own the client,
        // so it is valid just as long as another owner keeps the client alive.
        client = dynamic_cast<NavidromeClient*>(service.clientForServer(*record).get());
    }

    // Routes replay their answers in turn, so each test adds the ones it needs.
    void answerLoginAndKeepAlive()
    {
        server.on("POST", u"/auth/login"_s, fixtureAnswer(u"navidrome/login.json"_s));
        server.on("GET", u"/api/keepalive/keepalive"_s, fixtureAnswer(u"navidrome/keepalive.json"_s));
    }

    // Opens a session and then forgets the requests it took, so that a test counts its own
    // requests alone. A failed ASSERT_TRUE returns from this helper, not from the test that called
    // it.
    void logIn()
    {
        answerLoginAndKeepAlive();
        ASSERT_TRUE(runTask(client->ensureConnected()));
        server.clearRequests();
    }

    // Runs a call that has to fail and returns its HttpError for closer checks; the result type T
    // does not matter. If the call succeeds, the test is marked as failed and an error of kind
    // unknown is returned, so the caller can go on. ADD_FAILURE is used because FAIL returns
    // without a value, which a function with a result cannot do. Exceptions of other types pass
    // through.
    template<typename T> HttpError failureOf(QCoro::Task<T> task)
    {
        try {
            runTask(std::move(task));
        } catch (const HttpError& error) {
            return error;
        }
        ADD_FAILURE() << "the call succeeded";
        return HttpError(HttpErrorKind::unknown, HttpRequest(), {});
    }

    // Needs an active credential, which the constructor supplies. The client writes the session of
    // each login into this same object, so a test sees a renewed token by asking again.
    ServerCredential& credential() { return *record->activeCredential(); }

    LoopbackServer server;
    MusicServerSettings registry;
    std::shared_ptr<ServerConfig> record;
    MusicService service;
    NavidromeClient* client = nullptr;
    int saves = 0;
    int expiries = 0;
};

TEST_F(NavidromeReplies, LoginStoresTheSessionAndSignsNativeRequests)
{
    answerLoginAndKeepAlive();
    const QDateTime before = QDateTime::currentDateTime();
    EXPECT_TRUE(runTask(client->ensureConnected()));
    // Without a stored session the client sends the login alone; the keep-alive route is set up
    // too but is not asked.
    ASSERT_EQ(server.requests().size(), 1);
    const RecordedRequest login = server.requests().first();
    EXPECT_EQ(login.path, u"/auth/login"_s);
    // Both sides are parsed objects, so neither the order of the members nor the spacing of the
    // body counts.
    EXPECT_EQ(QJsonDocument::fromJson(login.body).object(),
        (QJsonObject { { u"username"_s, u"alice"_s }, { u"password"_s, u"s3cr3t!"_s } }));
    EXPECT_FALSE(login.headers.contains("x-nd-authorization"));

    ASSERT_TRUE(credential().navidromeToken);
    EXPECT_EQ(credential().navidromeToken->token, firstToken);
    EXPECT_EQ(credential().navidromeToken->subsonicSalt, u"a1b2c3"_s);
    EXPECT_TRUE(client->connected);
    ASSERT_TRUE(client->sessionExpiry);
    // The starting time was taken before the login, so the span is at least the 1800 seconds of
    // the session, however long the call took.
    EXPECT_GE(before.secsTo(*client->sessionExpiry), 1800);
    EXPECT_GT(saves, 0);

    server.on("GET", u"/api/song"_s, withTotal(fixtureAnswer(u"navidrome/songs-page1.json"_s), 3));
    runTask(client->listSongs(SongListQuery {}));
    const RecordedRequest songs = server.requests().last();
    EXPECT_EQ(songs.headers.value("x-nd-authorization"), "Bearer " + firstToken.toUtf8());
    EXPECT_EQ(songs.headers.value("x-nd-client-unique-id"), "0b8d3c6e-user");
}

TEST_F(NavidromeReplies, AStoredLoginWithoutExpiryLogsInBeforeAnythingElse)
{
    // Puts a session into the credential while the client has no sessionExpiry for it. A token
    // whose end is unknown is not enough: the client logs in first, and the answer replaces the
    // stored second token with the first one.
    credential().navidromeToken = NavidromeLoginResult::fromJson(
        QJsonDocument::fromJson(testenv::readFixture(u"navidrome/login-renewed.json"_s)).object());
    answerLoginAndKeepAlive();
    EXPECT_TRUE(runTask(client->ensureConnected()));
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(server.requests().first().path, u"/auth/login"_s);
    EXPECT_EQ(credential().navidromeToken->token, firstToken);

    // Within the session the keep-alive path is enough.
    server.clearRequests();
    EXPECT_TRUE(runTask(client->ensureConnected()));
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(server.requests().first().path, u"/api/keepalive/keepalive"_s);
}

TEST_F(NavidromeReplies, AnExpiredSessionIsRenewedAndTheRequestRepeated)
{
    // Each route replays its answers in turn. The first ensureConnected takes the first login. The
    // second one meets the 401 on its keep-alive, takes the second login and repeats the
    // keep-alive, which then succeeds: three requests in all, the first with the old token and the
    // last with the new one.
    server.on("POST", u"/auth/login"_s, fixtureAnswer(u"navidrome/login.json"_s));
    server.on("POST", u"/auth/login"_s, fixtureAnswer(u"navidrome/login-renewed.json"_s));
    server.on("GET", u"/api/keepalive/keepalive"_s, jsonAnswer(R"({"error":"Token expired"})", 401));
    server.on("GET", u"/api/keepalive/keepalive"_s, fixtureAnswer(u"navidrome/keepalive.json"_s));
    ASSERT_TRUE(runTask(client->ensureConnected()));
    server.clearRequests();

    EXPECT_TRUE(runTask(client->ensureConnected()));
    const QList<RecordedRequest> requests = server.requests();
    ASSERT_EQ(requests.size(), 3);
    EXPECT_EQ(requests[0].headers.value("x-nd-authorization"), "Bearer " + firstToken.toUtf8());
    EXPECT_EQ(requests[1].path, u"/auth/login"_s);
    EXPECT_EQ(requests[2].path, u"/api/keepalive/keepalive"_s);
    EXPECT_EQ(requests[2].headers.value("x-nd-authorization"), "Bearer " + secondToken.toUtf8());
    EXPECT_EQ(credential().navidromeToken->token, secondToken);
    // The callback runs once for the renewal, not once for each request that was part of it.
    EXPECT_EQ(expiries, 1);
}

TEST_F(NavidromeReplies, ARefusedLoginIsInvalidCredentials)
{
    server.on("POST", u"/auth/login"_s, fixtureAnswer(u"navidrome/login-refused.json"_s, 401));
    const HttpError error = failureOf(client->ensureConnected());
    ASSERT_TRUE(error.info());
    // A 401 on the login route means wrong credentials and ends in this error, whereas a 401 on
    // the keep-alive route leads to a new login.
    EXPECT_EQ(error.info()->type, MSExceptionType::invalidUsernameOrPassword);
    EXPECT_EQ(error.message(), u"Invalid username or password"_s);
    EXPECT_FALSE(client->connected);
}

TEST_F(NavidromeReplies, NativeErrorBodiesCarryTheServerText)
{
    logIn();
    server.on("GET", u"/api/album/nope"_s, fixtureAnswer(u"navidrome/error.json"_s, 404));
    const HttpError error = failureOf(client->getAlbum(u"nope"_s));
    ASSERT_TRUE(error.info());
    // The native interface leaves the type at unknown, so the code and the message are what tell a
    // caller more.
    EXPECT_EQ(error.info()->type, MSExceptionType::unknown);
    EXPECT_EQ(error.info()->code, u"SU_0001"_s);
    EXPECT_EQ(error.message(), u"data not found"_s);
}

TEST_F(NavidromeReplies, ListsPageByStartAndEndWithTheTotalFromTheHeader)
{
    logIn();
    // The one answer set here serves both song lists below, so the last answer of a route has to
    // go on being replayed.
    server.on("GET", u"/api/song"_s, withTotal(fixtureAnswer(u"navidrome/songs-page2.json"_s), 103));
    server.on("GET", u"/api/album"_s, withTotal(fixtureAnswer(u"navidrome/albums.json"_s), 2));

    SongListQuery songs;
    // Page 3 with 50 songs a page starts at (3 - 1) * 50 = 100 and ends at 3 * 50 = 150.
    songs.page = 3;
    songs.pageSize = 50;
    songs.keyword = u"Low"_s;
    const PagedList<Song> page = runTask(client->listSongs(songs));
    // The total is the 103 from the header, although the answer itself holds a single song.
    EXPECT_EQ(page.total, 103);
    EXPECT_EQ(page.page, 3);
    ASSERT_EQ(page.items.size(), 1);
    EXPECT_EQ(page.items.first().title, u"Low Water"_s);
    RecordedRequest request = server.requests().last();
    // The list is compared in order. With no sort given, songs are asked for by createdAt, newest
    // first, and the keyword becomes the title filter.
    EXPECT_EQ(request.query,
        (QList<std::pair<QString, QString>> { { u"_end"_s, u"150"_s }, { u"_order"_s, u"DESC"_s },
            { u"_sort"_s, u"createdAt"_s }, { u"_start"_s, u"100"_s }, { u"title"_s, u"Low"_s } }));

    // Random wins over a sort set along with it: the title is not sent as the sort key, and its
    // descending order falls back to ASC.
    songs.random = true;
    songs.sorts = QList<SortOption> { { Sort::title, true } };
    runTask(client->listSongs(songs));
    request = server.requests().last();
    EXPECT_EQ(request.queryValue(u"_sort"_s), u"random"_s);
    EXPECT_EQ(request.queryValue(u"_order"_s), u"ASC"_s);

    AlbumListQuery albums;
    albums.pageSize = 20;
    albums.sorts = QList<SortOption> { { Sort::title, true } };
    albums.starred = true;
    const PagedList<Album> albumPage = runTask(client->listAlbums(albums));
    EXPECT_EQ(albumPage.total, 2);
    EXPECT_EQ(albumPage.items.size(), 2);
    request = server.requests().last();
    EXPECT_EQ(keysOf(request), (QStringList { u"_start"_s, u"_end"_s, u"_order"_s, u"_sort"_s, u"starred"_s }));
    // The same Sort::title goes out as name for albums, and the true beside it stands for
    // descending.
    EXPECT_EQ(request.queryValue(u"_sort"_s), u"name"_s);
    EXPECT_EQ(request.queryValue(u"_order"_s), u"DESC"_s);
    EXPECT_EQ(request.queryValue(u"starred"_s), u"true"_s);

    // A malformed item is left out; the good ones around it stay.
    server.on("GET", u"/api/playlist"_s,
        withTotal(jsonAnswer(R"([{"id":"broken"},)" + testenv::readFixture(u"navidrome/playlists.json"_s).mid(1)), 2));
    // The array read here was put together from text: the fixture lost its opening bracket and
    // follows an entry that has an id and nothing else.
    const PagedList<Playlist> playlists = runTask(client->listPlaylists(50));
    ASSERT_EQ(playlists.items.size(), 1);
    EXPECT_EQ(playlists.items.first().name, u"Evening"_s);
    EXPECT_EQ(playlists.items.first().owner, u"alice"_s);

    // A missing total reads as 0, an empty body as no items.
    server.on("GET", u"/api/artist"_s, jsonAnswer(""));
    const PagedList<Artist> artists = runTask(client->listArtists(ArtistListQuery {}));
    EXPECT_TRUE(artists.items.isEmpty());
    EXPECT_EQ(artists.total, 0);
}

TEST_F(NavidromeReplies, PlaylistTracksAreSongsWithTheirEntryIds)
{
    logIn();
    server.on("GET", u"/api/playlist/pl-1/tracks"_s, withTotal(fixtureAnswer(u"navidrome/playlist-tracks.json"_s), 2));
    const PagedList<Song> tracks
        = runTask(client->listPlaylistSongs(u"pl-1"_s, 1, 20, QList<SortOption> { { Sort::id, false } }));
    ASSERT_EQ(tracks.items.size(), 2);
    // A track has two ids: id names the song, while removeId names its entry in the playlist. The
    // latter is what a removal has to send, as the same song may stand in a list twice.
    EXPECT_EQ(tracks.items[0].id, u"s-1"_s);
    EXPECT_EQ(tracks.items[0].removeId, u"7"_s);
    EXPECT_EQ(tracks.items[0].coverArtId, u"mf-s-1"_s);
    EXPECT_EQ(server.requests().last().queryValue(u"playlist_id"_s), u"pl-1"_s);
}

TEST_F(NavidromeReplies, UpdatePlaylistSendsExactlyOneRequest)
{
    logIn();
    // Set after logIn, so the login still got its own answers. From here on one handler answers
    // whatever is asked, and a superfluous request shows up in the count.
    server.setHandler([](const RecordedRequest&) { return jsonAnswer("{}"); });
    // One update and the single request it has to cause. An empty body here means that the body is
    // not compared; the query is compared in each case, so an empty one demands that none was
    // sent.
    struct Case
    {
        PlaylistUpdate update;
        QByteArray method;
        QString path;
        QByteArray body;
        QString query;
    };
    // The first update holds songs to add and an entry to remove, yet just the adding is sent. The
    // removal repeats the id key for each entry, and the rename sends the members it does not
    // change as null.
    for (const Case& c : { Case { PlaylistUpdate { { u"s-1"_s, u"s-2"_s }, { u"7"_s }, {} }, "POST",
                               u"/api/playlist/pl-1/tracks"_s, R"({"ids":["s-1","s-2"]})", {} },
             Case { PlaylistUpdate { {}, { u"7"_s, u"8"_s }, {} }, "DELETE", u"/api/playlist/pl-1/tracks"_s, {},
                 u"id=7&id=8"_s },
             Case { PlaylistUpdate { {}, {}, u"Late"_s }, "PUT", u"/api/playlist/pl-1"_s,
                 R"({"comment":null,"name":"Late","public":null})", {} } }) {
        server.clearRequests();
        EXPECT_TRUE(runTask(client->updatePlaylist(u"pl-1"_s, c.update)));
        ASSERT_EQ(server.requests().size(), 1);
        const RecordedRequest request = server.requests().first();
        EXPECT_EQ(request.method, c.method);
        EXPECT_EQ(request.path, c.path);
        if (!c.body.isEmpty()) {
            EXPECT_EQ(QJsonDocument::fromJson(request.body), QJsonDocument::fromJson(c.body));
        }
        EXPECT_EQ(QString::fromLatin1(request.rawQuery), c.query);
    }
}

TEST_F(NavidromeReplies, SongsCarryTheirLyricsAsTimedLines)
{
    logIn();
    server.on("GET", u"/api/song/s-1"_s, fixtureAnswer(u"navidrome/song-lyrics.json"_s));
    // Milliseconds keep their three digits, as in 01:01.005, and the last line ends in a line
    // break as well.
    const QString lrc = u"[00:01.500] Morning tide is rising\n[01:01.005] Over the harbour wall\n"_s;
    const std::optional<Song> song = runTask(client->getSong(u"s-1"_s));
    ASSERT_TRUE(song);
    EXPECT_EQ(song->lyric.value_or(QString()).toStdString(), lrc.toStdString());

    // The query names the song by its id; the title and artist of the candidate come from the
    // server's answer.
    const QList<LyricsInfo> lyrics = runTask(client->listLyricCandidates(LyricQuery { {}, 1, {}, u"s-1"_s, {} }));
    ASSERT_EQ(lyrics.size(), 1);
    EXPECT_EQ(lyrics.first().plugin, u"Navidrome API"_s);
    EXPECT_EQ(lyrics.first().title, u"Morning Tide"_s);
    EXPECT_EQ(lyrics.first().artist, u"Ada Vale"_s);
    EXPECT_EQ(lyrics.first().lyric.toStdString(), lrc.toStdString());
}

TEST_F(NavidromeReplies, SubsonicInterfaceCallsUseTheLoginSaltAndToken)
{
    logIn();
    server.on("GET", u"/rest/getGenres"_s, fixtureAnswer(u"navidrome/genres.json"_s));
    const QList<Genre> genres = runTask(client->listGenres());
    ASSERT_EQ(genres.size(), 2);
    EXPECT_EQ(genres[0].id, u"Folk"_s);
    EXPECT_EQ(genres[0].songCount, 4);
    EXPECT_EQ(genres[1].albumCount, 1);

    const RecordedRequest request = server.requests().last();
    // Calls under /rest sign themselves in the query with the user name and the salt and token
    // from the login, so the header of the native interface must be absent.
    EXPECT_EQ(request.query,
        (QList<std::pair<QString, QString>> { { u"u"_s, u"alice"_s },
            { u"t"_s, credential().navidromeToken->subsonicToken }, { u"s"_s, u"a1b2c3"_s }, { u"f"_s, u"json"_s },
            { u"v"_s, u"1.15.0"_s }, { u"c"_s, u"Tolvane"_s } }));
    EXPECT_FALSE(request.headers.contains("x-nd-authorization"));

    // Building the address sends nothing. It carries the sign-in in its own query, so it can be
    // fetched without extra headers; the quality higher becomes a limit of 256 here.
    const QUrl stream(client->streamUrl(u"s-1"_s, AudioFormat::aac, std::nullopt, AudioQuality::higher));
    EXPECT_EQ(stream.path(), u"/rest/stream"_s);
    EXPECT_TRUE(stream.query().startsWith(u"u=alice&t="_s));
    EXPECT_TRUE(stream.query().endsWith(u"&id=s-1&format=aac&maxBitRate=256"_s));
}

// A failed answer of the Subsonic interface and the error it has to become. The members are plain
// pointers, so they have to refer to text that outlives the tests, as string literals do.
struct FailedCase
{
    const char* name;
    const char* fixture;
    MSExceptionType type;
    const char16_t* code;
    const char16_t* message;
};

// The fixture already derives from testing::Test, so the parameter is added through
// WithParamInterface; TestWithParam would bring in a second Test base.
class NavidromeFailedStatus : public NavidromeReplies, public testing::WithParamInterface<FailedCase>
{
};

TEST_P(NavidromeFailedStatus, IsAnErrorNotASuccess)
{
    logIn();
    // No error status is given, unlike for the refused login, so the failure shows in the body
    // alone.
    server.setHandler([](const RecordedRequest&) { return fixtureAnswer(QString::fromLatin1(GetParam().fixture)); });
    // ASSERT_TRUE returns from this lambda when it fails, so the calls after it are still checked.
    const auto check = [](const HttpError& error) {
        ASSERT_TRUE(error.info());
        EXPECT_EQ(error.info()->type, GetParam().type);
        EXPECT_EQ(error.info()->code, QString::fromUtf16(GetParam().code));
        EXPECT_EQ(error.message(), QString::fromUtf16(GetParam().message));
    };
    check(failureOf(client->addFavorite(ItemTarget { u"s-9"_s, {}, {} })));
    check(failureOf(client->removeFavorite(ItemTarget { {}, u"al-9"_s, {} })));
    check(failureOf(client->rateItem(5, ItemTarget { u"s-9"_s, {}, {} })));
    check(failureOf(client->scrobble(u"s-9"_s, true, 1700000000000)));
    check(failureOf(client->listSimilarSongs(u"s-9"_s, 5)));
}

// gtest accepts just letters, digits and underscores in these names, and each has to be unique.
INSTANTIATE_TEST_SUITE_P(Recorded, NavidromeFailedStatus,
    testing::Values(FailedCase { "DataNotFound", "navidrome/subsonic-failed.json", MSExceptionType::serverError,
                        u"SU_70", u"Song not found" },
        FailedCase { "WrongCredentials", "navidrome/subsonic-failed-auth.json",
            MSExceptionType::invalidUsernameOrPassword, u"CU_0002", u"Wrong username or password" }),
    [](const testing::TestParamInfo<FailedCase>& info) { return std::string(info.param.name); });

TEST_F(NavidromeReplies, ServerInfoCountsSongsByTheTotalHeader)
{
    logIn();
    server.on("GET", u"/rest/getScanStatus"_s, fixtureAnswer(u"navidrome/scan-status.json"_s));
    server.on("GET", u"/api/song"_s, withTotal(fixtureAnswer(u"navidrome/songs-page2.json"_s), 5120));
    const MusicServerInfo info = runTask(client->getServerInfo());
    EXPECT_EQ(info.type, u"navidrome"_s);
    EXPECT_EQ(info.serverVersion, u"0.53.3 (13af8ed4)"_s);
    ASSERT_TRUE(info.scanStatus);
    // The count is the total from the header of /api/song, whose body holds one song; it does not
    // depend on the length of the list.
    EXPECT_EQ(info.scanStatus->count, 5120);
    EXPECT_EQ(info.scanStatus->folderCount, 3);
    // The result is not just returned but also kept in the server record.
    ASSERT_TRUE(record->info);
    EXPECT_EQ(record->info->scanStatus->count, 5120);
}

TEST_F(NavidromeReplies, ArtistDetailAddsBiographyAndSimilarArtists)
{
    logIn();
    // One call joins both interfaces: the native one gives the artist, and the one under /rest
    // adds the biography and the similar artists.
    server.on("GET", u"/api/artist/ar-1"_s, fixtureAnswer(u"navidrome/artist.json"_s));
    server.on("GET", u"/rest/getArtistInfo"_s, fixtureAnswer(u"navidrome/artist-info.json"_s));
    const std::optional<Artist> artist = runTask(client->getArtistDetail(u"ar-1"_s));
    ASSERT_TRUE(artist);
    EXPECT_EQ(artist->name, u"Ada Vale"_s);
    EXPECT_EQ(artist->biography, u"A singer from the coast."_s);
    ASSERT_TRUE(artist->similarArtists);
    ASSERT_EQ(artist->similarArtists->size(), 1);
    EXPECT_EQ(artist->similarArtists->first().name, u"Bram Oster"_s);
}

} // namespace
