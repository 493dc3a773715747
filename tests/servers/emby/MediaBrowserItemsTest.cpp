/*
 * Checks how a client handles items, playlists, favourites, plays, lyrics and media URLs on Emby
 * and on Jellyfin with both route forms. Each test starts from a signed-in harness, and most
 * register replies, run client calls to their end and compare the results and the recorded
 * requests. Several replies on one method and path are served in the order they were registered,
 * and a single one serves repeated calls, so the order of calls matters. Tests that count requests
 * case by case clear the record in between.
 */
#include "MediaBrowserHarness.h"

#include "model/Album.h"
#include "model/Artist.h"
#include "model/Playlist.h"
#include "model/Song.h"
#include "servers/emby/MediaBrowserProtocol.h"

#include <QJsonArray>

#include <gtest/gtest.h>

#include <ctime>

using namespace Qt::StringLiterals;

namespace {

class MediaBrowserItems : public testing::TestWithParam<ServerCase>
{
protected:
    void SetUp() override { h.signIn(); }
    QString fixtureId(const QString& name) const { return h.fixtureObject(name)[u"Id"].toString(); }
    MediaBrowserHarness h { GetParam() };
};

} // namespace

TEST_P(MediaBrowserItems, SingleItemsAreReadAndAnEmptySuccessIsNone)
{
    const QString songId = fixtureId(u"item-song.json"_s);
    const QString albumId = fixtureId(u"item-album.json"_s);
    const QString playlistId = fixtureId(u"item-playlist.json"_s);
    h.replyOn("GET", h.itemsPath(songId), h.answer(u"item-song.json"_s));
    // Second reply on the song's path: a success without a body. The second getSong below must
    // turn it into an empty optional, not into a Song with empty fields.
    h.replyOn("GET", h.itemsPath(songId), ReplayAnswer { 204, {}, {} });
    h.replyOn("GET", h.itemsPath(albumId), h.answer(u"item-album.json"_s));
    h.replyOn("GET", h.itemsPath(playlistId), h.answer(u"item-playlist.json"_s));

    const std::optional<Song> song = runTask(h.client->getSong(songId));
    ASSERT_TRUE(song);
    EXPECT_EQ(song->id, songId);
    EXPECT_EQ(song->serverType, enumName(GetParam().kind));
    EXPECT_FALSE(runTask(h.client->getSong(songId)));

    const std::optional<Album> album = runTask(h.client->getAlbum(albumId));
    ASSERT_TRUE(album);
    EXPECT_EQ(album->id, albumId);

    const std::optional<Playlist> playlist = runTask(h.client->getPlaylist(playlistId));
    ASSERT_TRUE(playlist);
    EXPECT_EQ(playlist->itemId, playlistId);
    EXPECT_EQ(playlist->owner, u"alice"_s);
    ASSERT_EQ(h.requests().size(), 4);
    for (const RecordedRequest& request : h.requests()) {
        EXPECT_EQ(MediaBrowserHarness::queryKeys(request), h.userKeys({}));
        h.expectUserInQuery(request);
    }
}

TEST_P(MediaBrowserItems, IdsArePercentEncodedInPaths)
{
    // Unencoded, "?" would start the query and "#" would be cut off.
    const QString id = u"a?b#c/d"_s;
    h.replyOn("GET", h.itemsPath(id), h.answer(u"item-song.json"_s));
    EXPECT_TRUE(runTask(h.client->getSong(id)));
    const RecordedRequest request = h.onlyRequest();
    // The recorded path is already decoded, so a match shows that the whole id, with its ?, # and
    // /, arrived as part of the path.
    EXPECT_EQ(request.path, h.itemsPath(u"a?b#c/d"_s));
    EXPECT_EQ(MediaBrowserHarness::queryKeys(request), h.userKeys({}));
}

TEST_P(MediaBrowserItems, ArtistDetailNeedsItsSimilarArtists)
{
    const QString artistId = fixtureId(u"item-artist.json"_s);
    h.replyOn("GET", h.itemsPath(artistId), h.answer(u"item-artist.json"_s));
    h.replyOn("GET", u"/Artists/"_s + artistId + u"/Similar"_s, h.answer(u"similar-artists.json"_s));
    // The artist is found both times, but this reply gives the second call no similar artists; the
    // whole detail then comes back empty.
    h.replyOn("GET", u"/Artists/"_s + artistId + u"/Similar"_s, ReplayAnswer { 204, {}, {} });

    const std::optional<Artist> artist = runTask(h.client->getArtistDetail(artistId));
    ASSERT_TRUE(artist);
    EXPECT_EQ(artist->name, h.fixtureObject(u"item-artist.json"_s)[u"Name"].toString());
    ASSERT_TRUE(artist->similarArtists);
    EXPECT_EQ(artist->similarArtists->size(), 2);
    const RecordedRequest found = h.requests().first();
    EXPECT_EQ(MediaBrowserHarness::queryKeys(found), h.userKeys({}));
    h.expectUserInQuery(found);
    const RecordedRequest similar = h.requests().last();
    EXPECT_EQ(MediaBrowserHarness::queryKeys(similar), (QStringList { u"limit"_s, u"Fields"_s }));
    EXPECT_EQ(similar.queryValue(u"Fields"_s),
        h.isEmby() ? u"BasicSyncInfo,SortName,Overview,PrimaryImageAspectRatio"_s
                   : u"SortName,Overview,PrimaryImageAspectRatio"_s);

    EXPECT_FALSE(runTask(h.client->getArtistDetail(artistId)));
}

TEST_P(MediaBrowserItems, PlaylistChangesSendOneRequestChosenByWhatIsAsked)
{
    const QString created = h.fixtureObject(u"playlist-created.json"_s)[u"Id"].toString();
    h.replyOn("POST", u"/Playlists"_s, h.answer(u"playlist-created.json"_s));
    // On Emby the name travels in the query, where an unencoded & would end the value after Road
    // and start another key. Jellyfin gets the same data as a JSON body, compared byte for byte.
    EXPECT_EQ(runTask(h.client->createPlaylist(u"Road & Rain"_s)), created);
    RecordedRequest request = h.onlyRequest();
    if (h.isEmby()) {
        EXPECT_EQ(MediaBrowserHarness::queryKeys(request), (QStringList { u"Name"_s, u"Ids"_s, u"MediaType"_s }));
        EXPECT_EQ(request.queryValue(u"Name"_s), u"Road & Rain"_s);
        EXPECT_TRUE(request.body.isEmpty());
    } else {
        EXPECT_EQ(request.body,
            QByteArray(R"({"Name":"Road & Rain","Ids":[],"UserId":")") + h.userId().toUtf8()
                + R"(","MediaType":"Audio"})");
    }

    struct Case
    {
        const char* name;
        PlaylistUpdate update;
        QByteArray method;
        QString path;
        QStringList keys;
    };
    // The first case gives songs to add, entries to remove and a new name at once, yet only the
    // add may be sent. The other two fill in a single part each, so each reaches its own route.
    // Entries to remove go out as entryIds, such as 41, while songs to add go out as Ids.
    const Case cases[] = {
        { "add wins over remove", { { u"s1"_s, u"s2"_s }, { u"41"_s }, u"x"_s }, "POST", u"/Playlists/P1/Items"_s,
            { u"Ids"_s, u"UserId"_s } },
        { "remove entries", { {}, { u"41"_s, u"43"_s }, std::nullopt }, "DELETE", u"/Playlists/P1/Items"_s,
            { u"entryIds"_s } },
        { "rename", { {}, {}, u"Night \"run\""_s }, "POST", u"/Items/P1"_s, {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        h.server.clearRequests();
        h.replyOn(c.method, c.path, ReplayAnswer { 204, {}, {} });
        EXPECT_TRUE(runTask(h.client->updatePlaylist(u"P1"_s, c.update)));
        request = h.onlyRequest();
        EXPECT_EQ(request.method, c.method);
        EXPECT_EQ(request.path, c.path);
        EXPECT_EQ(MediaBrowserHarness::queryKeys(request), c.keys);
    }
    // The loop leaves the request of its last case recorded, so this reads the rename; a case
    // added after it would break these two checks. The quotes in the name must reach the body as
    // the protocol helper writes them.
    EXPECT_EQ(h.requests().first().body, mediabrowser::playlistRenameBody(u"Night \"run\""_s, u"P1"_s).toText());
    EXPECT_TRUE(h.requests().first().headers.value("content-type").startsWith("application/json"));

    // Only Emby takes any completed change as done.
    h.replyOn("POST", u"/Items/P2"_s, jsonAnswer("{}"));
    // The reply has a body in place of an empty 204. Emby reports success all the same, Jellyfin
    // reports failure.
    EXPECT_EQ(runTask(h.client->updatePlaylist(u"P2"_s, PlaylistUpdate { {}, {}, u"y"_s })), h.isEmby());

    h.replyOn("DELETE", u"/Items/P1"_s, ReplayAnswer { 204, {}, {} });
    // Deleting is stricter than renaming: a reply with a body counts as failure for Emby too.
    h.replyOn("DELETE", u"/Items/P1"_s, jsonAnswer("{}"));
    EXPECT_TRUE(runTask(h.client->deletePlaylist(u"P1"_s)));
    EXPECT_FALSE(runTask(h.client->deletePlaylist(u"P1"_s)));

    h.server.clearRequests();
    h.replyOn("DELETE", u"/Items"_s, ReplayAnswer { 204, {}, {} });
    // Deleting songs belongs to a separate interface; the reference cast throws std::bad_cast if
    // the client does not implement it. Both ids go out in one request, joined by a comma.
    EXPECT_TRUE(runTask(dynamic_cast<ItemDeleter&>(*h.client).deleteItems({ u"s1"_s, u"s2"_s })));
    EXPECT_EQ(h.onlyRequest().queryValue(u"Ids"_s), u"s1,s2"_s);
}

TEST_P(MediaBrowserItems, PlaylistWritesRenewAnExpiredTokenLikeEveryOtherCall)
{
    // Registered once for the whole loop: each case meets a 401 again and logs in again.
    h.replyOn("POST", u"/Users/AuthenticateByName"_s, h.answer(u"login-renewed.json"_s));
    const QByteArray expired = "Access token is invalid or expired.";
    struct Case
    {
        const char* name;
        QByteArray method;
        QString path;
        std::function<void(MusicServerClient&)> run;
    };
    const Case cases[] = {
        { "create", "POST", u"/Playlists"_s, [](MusicServerClient& c) { runTask(c.createPlaylist(u"n"_s)); } },
        { "add", "POST", u"/Playlists/P1/Items"_s,
            [](MusicServerClient& c) {
                runTask(c.updatePlaylist(u"P1"_s, PlaylistUpdate { { u"s"_s }, {}, {} }));
            } },
        { "delete playlist", "DELETE", u"/Items/P1"_s,
            [](MusicServerClient& c) { runTask(c.deletePlaylist(u"P1"_s)); } },
        { "delete songs", "DELETE", u"/Items"_s,
            [](MusicServerClient& c) { runTask(dynamic_cast<ItemDeleter&>(c).deleteItems({ u"s"_s })); } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        h.server.clearRequests();
        h.replyOn(c.method, c.path, ReplayAnswer { 401, {}, expired });
        // One body answers all the writes. It need not suit them, because run drops the result;
        // what counts is that nothing is thrown and that three requests go out: the refused write,
        // the login and the repeated write.
        h.replyOn(c.method, c.path, h.answer(u"playlist-created.json"_s));
        EXPECT_NO_THROW(c.run(*h.client));
        const QList<RecordedRequest> sent = h.requests();
        ASSERT_EQ(sent.size(), 3);
        EXPECT_EQ(sent[1].path, u"/Users/AuthenticateByName"_s);
        EXPECT_EQ(sent[2].path, c.path);
    }
}

TEST_P(MediaBrowserItems, TheEmbyLyricStreamIsRepeatedInItsOwnFormAfterARelogin)
{
    if (!h.isEmby())
        GTEST_SKIP() << "Jellyfin reads lyrics through an ordinary call";
    h.replyOn("POST", u"/Users/AuthenticateByName"_s, h.answer(u"login-renewed.json"_s));
    const QString path = u"/Items/1001/src1001/Subtitles/1/Stream.js"_s;
    h.replyOn("GET", path, ReplayAnswer { 401, {}, "Access token is invalid or expired." });
    h.replyOn("GET", path, h.answer(u"lyrics.json"_s));
    LyricQuery query;
    query.songId = u"1001"_s;
    query.lyricRef = u"src1001,1"_s;
    // Copied before the call, since the login in the middle replaces the token in the credential.
    const QString oldToken = h.credential().token.value_or(QString());
    EXPECT_EQ(runTask(h.client->listLyricCandidates(query)).size(), 1);

    const QList<RecordedRequest> sent = h.requests();
    ASSERT_EQ(sent.size(), 3);
    EXPECT_EQ(sent[1].path, u"/Users/AuthenticateByName"_s);
    const RecordedRequest& repeat = sent[2];
    EXPECT_EQ(repeat.path, path);
    EXPECT_FALSE(repeat.headers.contains("authorization"));
    // The token travels as a query value here, so the repeat needs a newly built URL with the same
    // keys; sending the first URL again would carry the refused token.
    EXPECT_EQ(MediaBrowserHarness::queryKeys(repeat), MediaBrowserHarness::queryKeys(sent[0]));
    EXPECT_NE(repeat.queryValue(u"Token"_s), oldToken);
    EXPECT_EQ(repeat.queryValue(u"Token"_s), h.credential().token.value_or(QString()));
}

TEST_P(MediaBrowserItems, FavouritesMarkTheSongTheAlbumOrTheArtist)
{
    struct Case
    {
        ItemTarget target;
        QString item;
    };
    // The most specific id wins: the song if there is one, else the album, else the artist.
    const Case cases[] = {
        { { u"s1"_s, u"a1"_s, u"r1"_s }, u"s1"_s },
        { { std::nullopt, u"a1"_s, u"r1"_s }, u"a1"_s },
        { { std::nullopt, std::nullopt, u"r1"_s }, u"r1"_s },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item.toStdString());
        h.server.clearRequests();
        const QString path = h.favoritePath(c.item);
        h.replyOn("POST", path, jsonAnswer(R"({"IsFavorite":true})"));
        h.replyOn("DELETE", path, ReplayAnswer { 204, {}, {} });
        EXPECT_TRUE(runTask(h.client->addFavorite(c.target)));
        // The empty 204 gives false here, while the add above gets a body with IsFavorite set and
        // gives true.
        EXPECT_FALSE(runTask(h.client->removeFavorite(c.target)));
        ASSERT_EQ(h.requests().size(), 2);
        EXPECT_EQ(h.requests()[0].method, "POST");
        EXPECT_EQ(h.requests()[1].method, "DELETE");
        for (const RecordedRequest& request : h.requests()) {
            EXPECT_EQ(MediaBrowserHarness::queryKeys(request), h.userKeys({}));
            h.expectUserInQuery(request);
        }
    }
    h.server.clearRequests();
    // Without an id there is no item to mark, so the call must end in false before anything is
    // sent.
    EXPECT_FALSE(runTask(h.client->addFavorite(ItemTarget {})));
    EXPECT_TRUE(h.requests().isEmpty());
}

TEST_P(MediaBrowserItems, PlaysAreReportedInUtcWhateverTheLocalZone)
{
    qputenv("TZ", "Europe/Berlin");
    // Makes the C library read the new TZ value. The zone has to differ from UTC, or a time sent
    // in local form would look the same.
    tzset();
    const QString path = h.playedPath(u"s1"_s);
    h.replyOn("POST", path, jsonAnswer(R"({"Played":true})"));
    // 2024-07-01 10:30:45.123 UTC, 12:30 in Berlin summer time.
    runTask(h.client->scrobble(u"s1"_s, true, 1719829845123));
    const RecordedRequest request = h.onlyRequest();
    EXPECT_EQ(MediaBrowserHarness::queryKeys(request), h.userKeys({ u"datePlayed"_s }));
    h.expectUserInQuery(request);
    // Emby gets 14 digits and loses the 123 milliseconds; Jellyfin gets the ISO form with the
    // milliseconds and a Z for UTC.
    EXPECT_EQ(request.queryValue(u"datePlayed"_s), h.isEmby() ? u"20240701103045"_s : u"2024-07-01T10:30:45.123Z"_s);
}

TEST_P(MediaBrowserItems, LyricsComeFromTheKindsOwnSource)
{
    LyricQuery query;
    query.artist = u"Aurora Lines"_s;
    query.title = u"Northern Rain"_s;
    query.songId = u"1001"_s;
    // The second stamp lies past one hour: 3,600,123 ms is written as 60:00.123, so minutes run on
    // instead of turning into hours.
    const QString expectedLrc = u"[00:12.340] Northern rain on the window\n[60:00.123] 晴れ間が見える\n"_s;

    if (h.isEmby()) {
        // Without a comma and a stream number there is no subtitle path to ask for, so the result
        // is empty and no request goes out.
        query.lyricRef = u"src1001"_s;
        EXPECT_TRUE(runTask(h.client->listLyricCandidates(query)).isEmpty());
        EXPECT_TRUE(h.requests().isEmpty());

        query.lyricRef = u"src1001,1"_s;
        h.replyOn("GET", u"/Items/1001/src1001/Subtitles/1/Stream.js"_s, h.answer(u"lyrics.json"_s));
        const QList<LyricsInfo> found = runTask(h.client->listLyricCandidates(query));
        ASSERT_EQ(found.size(), 1);
        EXPECT_EQ(found[0].lyric, expectedLrc + u"[00:00.000] "_s);
        EXPECT_EQ(found[0].plugin, u"Emby API"_s);
        const RecordedRequest request = h.onlyRequest();
        EXPECT_FALSE(request.headers.contains("authorization"));
        // In place of the Authorization header, the client details travel as separate query
        // values, in this order.
        EXPECT_EQ(MediaBrowserHarness::queryKeys(request),
            (QStringList { u"MediaBrowser Client"_s, u"Device"_s, u"DeviceId"_s, u"Version"_s, u"Token"_s }));
        EXPECT_EQ(request.queryValue(u"Device"_s), u"Test Desk"_s);
        EXPECT_EQ(request.queryValue(u"Token"_s), h.token());
    } else {
        h.replyOn("GET", u"/Audio/1001/Lyrics"_s, h.answer(u"lyrics.json"_s));
        // Served to the second call: a 404 must surface as HttpError and not pass as an empty
        // list.
        h.replyOn("GET", u"/Audio/1001/Lyrics"_s, ReplayAnswer { 404, {}, {} });
        const QList<LyricsInfo> found = runTask(h.client->listLyricCandidates(query));
        ASSERT_EQ(found.size(), 1);
        EXPECT_EQ(found[0].lyric, expectedLrc + u"no time stamp"_s);
        EXPECT_EQ(found[0].title, u"Northern Rain"_s);
        EXPECT_EQ(found[0].id, u"1001"_s);
        EXPECT_THROW(runTask(h.client->listLyricCandidates(query)), HttpError);
    }
}

TEST_P(MediaBrowserItems, StreamAndCoverUrlsFollowTheKind)
{
    const QString base = h.server.baseUrl().toString() + u'/';
    struct StreamCase
    {
        AudioFormat format;
        AudioQuality quality;
        QString query;
    };
    // Origin quality gives static=true and drops the format. Otherwise codec and bit rate are both
    // named: low is 128000, higher 256000, high 320000 and unknown 192000. An origin format is
    // passed on as the codec text.
    const StreamCase streams[] = {
        { AudioFormat::mp3, AudioQuality::origin, u"static=true"_s },
        { AudioFormat::mp3, AudioQuality::low, u"audioCodec=mp3&audioBitRate=128000"_s },
        { AudioFormat::opus, AudioQuality::high, u"audioCodec=opus&audioBitRate=320000"_s },
        { AudioFormat::aac, AudioQuality::higher, u"audioCodec=aac&audioBitRate=256000"_s },
        { AudioFormat::origin, AudioQuality::unknown, u"audioCodec=origin&audioBitRate=192000"_s },
    };
    for (const StreamCase& c : streams)
        EXPECT_EQ(h.client->streamUrl(u"s 1"_s, c.format, std::nullopt, c.quality),
            base + u"Audio/s%201/stream?"_s + c.query);

    const QString emby = u"/Images/Primary?maxHeight=600&maxWidth=600"_s;
    const QString jellyfin = u"/Images/Primary?fillHeight=600&fillWidth=600"_s;
    if (h.isEmby()) {
        // Emby returns candidates in order, the item's cover and then the fallback from the last
        // argument. An empty id is left out, and an id given twice yields one URL.
        EXPECT_EQ(h.client->coverUrls(u"i1"_s, {}, {}, u"a1"_s),
            (QStringList { base + u"Items/i1"_s + emby, base + u"Items/a1"_s + emby }));
        EXPECT_EQ(h.client->coverUrls(QString(), {}, {}, u"a1"_s), QStringList { base + u"Items/a1"_s + emby });
        EXPECT_EQ(h.client->coverUrls(u"i1"_s, {}, {}, u"i1"_s), QStringList { base + u"Items/i1"_s + emby });
        EXPECT_TRUE(h.client->coverUrls(QString(), {}, {}, QString()).isEmpty());
    } else {
        // Jellyfin builds one URL from the first id and does not use the last argument.
        EXPECT_EQ(h.client->coverUrls(u"i1"_s, {}, {}, u"a1"_s), QStringList { base + u"Items/i1"_s + jellyfin });
        EXPECT_EQ(h.client->coverUrls(QString(), {}, {}, QString()), QStringList { base + u"Items/"_s + jellyfin });
    }
}

// Runs the tests above against each of the three servers. The names become test name suffixes,
// which is why the versions are written with underscores: googletest does not take dots there.
INSTANTIATE_TEST_SUITE_P(Servers, MediaBrowserItems, testing::Values(embyServer, olderJellyfin, currentJellyfin),
    [](const auto& info) { return std::string(info.param.name); });
