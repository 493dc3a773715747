// Against a real Subsonic server on loopback, started by the test fixture with a
// generated, tagged music folder (see tests/scripts/supysonic).

#include "../SubsonicHarness.h"

#include "model/Album.h"
#include "model/Artist.h"
#include "model/Genre.h"
#include "model/Playlist.h"
#include "model/Song.h"
#include "support/SupysonicPeer.h"
#include "support/TestTask.h"

#include <QFile>
#include <QSet>

#include <gtest/gtest.h>

namespace {

// Fixture shared by the tests below. SetUp runs before each test and gives it a fresh harness and
// client that has already connected as alice, so test bodies can go straight to library calls. The
// server itself outlives the individual tests, so anything a test writes there stays until it is
// undone. The helpers turn readable titles into server objects, which keeps server ids out of the
// expectations.
class SubsonicPeer : public testing::Test
{
protected:
    void SetUp() override
    {
        // The address is optional and is dereferenced just below, so the assertion has to come
        // between the two. A fatal failure in SetUp also makes GoogleTest skip the test body.
        url = supysonicPeerUrl();
        // CTest starts the peer for these tests; run by hand, start it with
        // tests/scripts/supysonic/start.sh <state folder> first.
        ASSERT_TRUE(url) << "no Subsonic peer running (state folder " << supysonicStateDir().toStdString() << ")";
        harness = std::make_unique<SubsonicHarness>(*url, u"alice"_s, u"s3cr3t!"_s);
        ASSERT_TRUE(runTask(client().ensureConnected()));
    }

    // Valid only once SetUp has built the harness.
    SubsonicClient& client() { return *harness->client; }

    // Looks through a single page of up to 50 albums for an exact title.
    Album albumTitled(const QString& title)
    {
        AlbumListQuery query;
        query.pageSize = 50;
        PagedList<Album> albums = runTask(client().listAlbums(query));
        for (Album& album : albums.items) {
            if (album.title == title)
                return album;
        }
        ADD_FAILURE() << "no album " << title.toStdString();
        return albums.items.first();
    }

    // Search may return more than the wanted song, so the result is narrowed to an exact title
    // match.
    Song songTitled(const QString& title)
    {
        ServerSearchResult found = runTask(client().searchAll(title));
        for (Song& song : found.songs) {
            if (song.title == title)
                return std::move(song);
        }
        // There is no song to hand back here. GoogleTest reports the escaping exception as a
        // failure of the running test.
        throw std::runtime_error("no song " + title.toStdString());
    }

    // Downloads with a separate HttpClient instead of the Subsonic client, so the URL must carry
    // everything the server needs to answer. The content type is written only when the caller
    // passes a place for it.
    QByteArray fetch(const QString& url, QByteArray* contentType = nullptr)
    {
        HttpClient plain;
        const HttpResponse response = runTask(plain.get(QUrl(url)));
        if (contentType)
            *contentType = response.contentType();
        return response.body;
    }

    std::optional<QUrl> url;
    std::unique_ptr<SubsonicHarness> harness;
};

TEST_F(SubsonicPeer, ConnectsWithThePasswordFormBecauseTheServerPredatesTokens)
{
    EXPECT_TRUE(client().connected);
    EXPECT_FALSE(client().usesTokenAuth());
    EXPECT_FALSE(usesTokenAuth(client()));
    // Later calls keep the password form and succeed.
    EXPECT_TRUE(runTask(client().ensureConnected()));
    // Asked again after the second connect, since the choice of authentication form must not flip
    // once made.
    EXPECT_FALSE(client().usesTokenAuth());
}

TEST_F(SubsonicPeer, WrongPasswordIsInvalidCredentials)
{
    // A second client with its own credentials, which leaves the fixture's connected one alone.
    SubsonicHarness wrong(*url, u"alice"_s, u"not-the-password"_s);
    try {
        runTask(wrong.client->ensureConnected());
        // Reached only when no exception was thrown, so a silent success counts as a failure too.
        FAIL() << "a wrong password connected";
    } catch (const HttpError& error) {
        // The error details are optional and must be present before the type and code are read.
        ASSERT_TRUE(error.info());
        EXPECT_EQ(error.info()->type, MSExceptionType::invalidUsernameOrPassword);
        EXPECT_EQ(error.info()->code, u"CU_0002"_s);
    }
    EXPECT_FALSE(wrong.client->connected);
}

TEST_F(SubsonicPeer, ListsEveryArtist)
{
    const PagedList<Artist> artists = runTask(client().listArtists({}));
    QStringList names;
    for (const Artist& artist : artists.items)
        names.append(artist.name);
    // Sorting makes the comparison independent of the order in which the server lists artists.
    names.sort();
    EXPECT_EQ(names, (QStringList { u"Ada Vale"_s, u"Bram Oster"_s, u"Cleo Marsh"_s }));
    // Artists arrive as one unpaged list: no total is reported and the page size is zero.
    EXPECT_FALSE(artists.total);
    EXPECT_EQ(artists.pageSize, 0);
}

TEST_F(SubsonicPeer, PagesAlbumsUntilTheEmptyPage)
{
    QStringList titles;
    // With three albums and a page size of 2, page 1 gives two titles, page 2 gives one and page 3
    // is empty and ends the loop. The limit of 10 stops a client that never returns an empty page
    // from looping forever.
    for (int page = 1; page <= 10; ++page) {
        AlbumListQuery query;
        query.pageSize = 2;
        query.page = page;
        // A fixed order is needed because the pages are joined and compared as one ordered list.
        query.sorts = QList<SortOption> { SortOption { Sort::title, false } };
        const PagedList<Album> albums = runTask(client().listAlbums(query));
        EXPECT_EQ(albums.page, page);
        // The server drops the array key of an empty page.
        if (albums.items.isEmpty())
            break;
        for (const Album& album : albums.items)
            titles.append(album.title);
    }
    EXPECT_EQ(titles, (QStringList { u"Harbour Lights"_s, u"Paper Kites"_s, u"Quiet Hours"_s }));
}

TEST_F(SubsonicPeer, ListsTheSongsOfAnAlbumInEveryFormat)
{
    const Album album = albumTitled(u"Harbour Lights"_s);
    const PagedList<Song> songs = runTask(client().listAlbumSongs(album.id, 100));
    QStringList titles;
    QSet<QString> suffixes;
    for (const Song& song : songs.items) {
        titles.append(song.title);
        // A missing suffix becomes an empty entry, which makes the set comparison below fail
        // instead of going unnoticed.
        suffixes.insert(song.suffix.value_or(QString()));
        EXPECT_EQ(song.albumId, album.id);
        EXPECT_EQ(song.duration, 2);
    }
    // Compared unsorted, so the order of the songs within the album is checked as well.
    EXPECT_EQ(titles, (QStringList { u"Morning Tide"_s, u"Salt Wind"_s, u"Low Water"_s, u"Gull Song"_s }));
    EXPECT_EQ(suffixes, (QSet<QString> { u"mp3"_s, u"flac"_s, u"opus"_s, u"m4a"_s }));
    EXPECT_EQ(songs.total, 4);

    // The same through the song list's album filter.
    SongListQuery query;
    query.albumId = album.id;
    EXPECT_EQ(runTask(client().listSongs(query)).items.size(), 4);
}

TEST_F(SubsonicPeer, ListsTheWholeLibraryPageByPageWithoutAFilter)
{
    // This server matches nothing with the quoted empty search; the client
    // must still list every song, on the first page and the ones after it.
    AlbumListQuery albumQuery;
    // The expected count is built album by album, a different route from the unfiltered song list
    // under test.
    albumQuery.pageSize = 50;
    int expected = 0;
    for (const Album& album : runTask(client().listAlbums(albumQuery)).items)
        expected += int(runTask(client().listAlbumSongs(album.id, 100)).items.size());
    // More than four songs are needed, or the page size of 4 below would never reach a second
    // page.
    ASSERT_GT(expected, 4);

    // A set counts each song once, so a page that repeats earlier songs cannot make up for missing
    // ones. Seven songs, for example, would come as pages of 4 and 3, then an empty page.
    QSet<QString> ids;
    for (int page = 1; page <= 20; ++page) {
        SongListQuery query;
        query.pageSize = 4;
        query.page = page;
        const PagedList<Song> songs = runTask(client().listSongs(query));
        if (songs.items.isEmpty())
            break;
        for (const Song& song : songs.items)
            ids.insert(song.id);
    }
    EXPECT_EQ(ids.size(), expected);
}

TEST_F(SubsonicPeer, SearchFindsSongsAlbumsAndArtists)
{
    const ServerSearchResult salt = runTask(client().searchAll(u"Salt"_s));
    // The size is asserted first because first() must not be called on an empty list.
    ASSERT_EQ(salt.songs.size(), 1);
    EXPECT_EQ(salt.songs.first().title, u"Salt Wind"_s);
    EXPECT_EQ(salt.songs.first().artists, QStringList { u"Ada Vale"_s });

    const ServerSearchResult quiet = runTask(client().searchAll(u"Quiet"_s));
    ASSERT_EQ(quiet.albums.size(), 1);
    EXPECT_EQ(quiet.albums.first().title, u"Quiet Hours"_s);

    const ServerSearchResult cleo = runTask(client().searchAll(u"Cleo"_s));
    ASSERT_EQ(cleo.artists.size(), 1);
    EXPECT_EQ(cleo.artists.first().name, u"Cleo Marsh"_s);

    // The keyword goes through the song list here, not through searchAll, and must narrow it to
    // the one matching song.
    SongListQuery query;
    query.keyword = u"Ember"_s;
    const PagedList<Song> ember = runTask(client().listSongs(query));
    ASSERT_EQ(ember.items.size(), 1);
    EXPECT_EQ(ember.items.first().discNumber, 2);
}

TEST_F(SubsonicPeer, ListsGenresWithTheirCounts)
{
    const QList<Genre> genres = runTask(client().listGenres());
    QMap<QString, int> songs;
    for (const Genre& genre : genres) {
        // The id equals the name, which is why the plain name "Ambient" works as the genre filter
        // further down.
        EXPECT_EQ(genre.id, genre.name);
        songs.insert(genre.name, genre.songCount);
    }
    // Comparing the whole map catches missing and extra genres as well as wrong counts.
    EXPECT_EQ(songs, (QMap<QString, int> { { u"Ambient"_s, 2 }, { u"Folk"_s, 4 }, { u"Pop"_s, 1 } }));

    SongListQuery query;
    query.genreId = u"Ambient"_s;
    query.pageSize = 10;
    EXPECT_EQ(runTask(client().listSongs(query)).items.size(), 2);
}

TEST_F(SubsonicPeer, StarsAndUnstarsASong)
{
    const Song song = songTitled(u"Low Water"_s);
    SongListQuery starred;
    starred.starred = true;
    // Queries the server anew on each call, so both checks see its current state and not an
    // earlier list.
    auto starredIds = [&] {
        QStringList ids;
        for (const Song& each : runTask(client().listSongs(starred)).items)
            ids.append(each.id);
        return ids;
    };

    EXPECT_TRUE(runTask(client().addFavorite(ItemTarget { song.id, {}, {} })));
    EXPECT_TRUE(starredIds().contains(song.id));
    // Removing the star also leaves the song unstarred for the next run against the same server.
    EXPECT_TRUE(runTask(client().removeFavorite(ItemTarget { song.id, {}, {} })));
    EXPECT_FALSE(starredIds().contains(song.id));
}

TEST_F(SubsonicPeer, RatesASong)
{
    const Song song = songTitled(u"Lantern"_s);
    EXPECT_TRUE(runTask(client().rateItem(4, ItemTarget { song.id, {}, {} })));
    // The song is read again because the copy fetched above predates the rating.
    const std::optional<Song> rated = runTask(client().getSong(song.id));
    ASSERT_TRUE(rated);
    EXPECT_EQ(rated->rating, 4);
}

TEST_F(SubsonicPeer, CreatesChangesAndDeletesAPlaylist)
{
    const Song first = songTitled(u"Morning Tide"_s);
    const Song second = songTitled(u"Updraft"_s);
    // The millisecond timestamp keeps the name distinct from playlists of earlier runs on the same
    // server.
    const QString name = u"Evening %1"_s.arg(QDateTime::currentMSecsSinceEpoch());

    const std::optional<QString> id = runTask(client().createPlaylist(name));
    ASSERT_TRUE(id);

    // The three parts of the update are the song ids to add, the entries to remove and the new
    // name. Each step here fills only one of them.
    EXPECT_TRUE(runTask(client().updatePlaylist(*id, PlaylistUpdate { { first.id, second.id }, {}, {} })));
    PagedList<Song> entries = runTask(client().listPlaylistSongs(*id, 1, 20, std::nullopt));
    ASSERT_EQ(entries.items.size(), 2);
    EXPECT_EQ(entries.items[0].id, first.id);
    // An entry is removed by its zero-based position, not by song id, so the second entry carries
    // "1".
    EXPECT_EQ(entries.items[1].removeId, u"1"_s);

    // Removing position "0" drops the first song, and the second one moves up to take its place.
    EXPECT_TRUE(runTask(client().updatePlaylist(*id, PlaylistUpdate { {}, { u"0"_s }, {} })));
    entries = runTask(client().listPlaylistSongs(*id, 1, 20, std::nullopt));
    ASSERT_EQ(entries.items.size(), 1);
    EXPECT_EQ(entries.items[0].id, second.id);

    EXPECT_TRUE(runTask(client().updatePlaylist(*id, PlaylistUpdate { {}, {}, name + u" renamed"_s })));
    const std::optional<Playlist> renamed = runTask(client().getPlaylist(*id));
    ASSERT_TRUE(renamed);
    EXPECT_EQ(renamed->name, name + u" renamed"_s);
    EXPECT_EQ(renamed->owner, u"alice"_s);

    EXPECT_TRUE(runTask(client().deletePlaylist(*id)));
    for (const Playlist& playlist : runTask(client().listPlaylists()).items)
        EXPECT_NE(playlist.itemId, *id);
}

TEST_F(SubsonicPeer, ScrobblesAPlay)
{
    const Song song = songTitled(u"Gull Song"_s);
    // The call gives no result to compare, so the test only requires that the server accepts the
    // play without an error.
    EXPECT_NO_THROW(runTask(client().scrobble(song.id, false, QDateTime::currentMSecsSinceEpoch())));
}

TEST_F(SubsonicPeer, StreamAndCoverUrlsFetchRealBytes)
{
    const Song song = songTitled(u"Morning Tide"_s);
    QByteArray type;
    const QByteArray audio
        = fetch(client().streamUrl(song.id, AudioFormat::mp3, std::nullopt, AudioQuality::origin), &type);
    EXPECT_EQ(type, "audio/mpeg");
    // With the origin quality the stream must be the stored file itself, so its length has to
    // match the size the server reported for the song.
    EXPECT_EQ(audio.size(), song.size);
    EXPECT_TRUE(audio.startsWith("ID3"));

    // Without a cover id of its own, the song's id is used to ask for the cover.
    const QStringList covers = client().coverUrls(song.coverArtId.value_or(song.id), {}, {}, {});
    ASSERT_EQ(covers.size(), 1);
    const QByteArray image = fetch(covers.first(), &type);
    EXPECT_EQ(type, "image/jpeg");
    // These three bytes open every JPEG file, so an error page sent with an image type would still
    // fail.
    EXPECT_TRUE(image.startsWith("\xFF\xD8\xFF"));
}

TEST_F(SubsonicPeer, ReadsLyricsFromTheTags)
{
    struct Case
    {
        QString title;
        QString firstLine;
    };
    // One case has lyrics with a time stamp and the other plain text. Both must come through with
    // their first line unchanged.
    for (const Case& c : { Case { u"Morning Tide"_s, u"[00:00.50] Morning tide is rising"_s },
             Case { u"Salt Wind"_s, u"Salt wind in the rigging"_s } }) {
        const QList<LyricsInfo> lyrics = runTask(
            client().listLyricCandidates(LyricQuery { u"Ada Vale"_s, 1, std::nullopt, u"song-1"_s, c.title }));
        ASSERT_EQ(lyrics.size(), 1) << c.title.toStdString();
        EXPECT_EQ(lyrics.first().plugin, u"Subsonic API"_s);
        // The id "song-1" is made up by this test, not taken from the server, and must come back
        // as it was given.
        EXPECT_EQ(lyrics.first().id, u"song-1"_s);
        EXPECT_EQ(lyrics.first().lyric.split(u'\n').first(), c.firstLine);
    }
}

} // namespace
