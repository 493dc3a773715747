// Playlists, lyrics and server information of the Audio Station client.

#include "AudioStationHarness.h"

using namespace Qt::StringLiterals;

namespace {

// Listing, reading, creating, changing and deleting playlists all share this path. Reads go out as
// GET and changes as POST, which is how a test can prove that a refused change wrote nothing.
const QString playlistPath = u"/webapi/AudioStation/playlist.cgi"_s;

// The expected query for reading a stretch of a playlist, with limit and offset as the text that
// travels. The song page and the playlist lookup both go out in this form and differ in just these
// values: page 2 of 100 songs is limit 100, offset 100, while a lookup is limit 1, offset 0.
Pairs playlistInfo(const QString& id, const QString& limit, const QString& offset)
{
    return {
        { u"method"_s, u"getinfo"_s },
        { u"library"_s, u"all"_s },
        { u"api"_s, u"SYNO.AudioStation.Playlist"_s },
        { u"id"_s, id },
        { u"additional"_s, u"songs_song_tag,songs_song_audio,songs_song_rating"_s },
        { u"version"_s, u"2"_s },
        { u"sort_direction"_s, u"ASC"_s },
        { u"limit"_s, limit },
        { u"offset"_s, offset },
    };
}

// The expected form for a change to the songs: the limit positions from offset on are replaced by
// the comma-separated songs. Offset 5 and limit 3 with music_5,music_7 turn three positions into
// two; offset -1 with limit 0 replaces nothing and appends.
Pairs updateSongs(const QString& offset, const QString& limit, const QString& songs)
{
    return {
        { u"api"_s, u"SYNO.AudioStation.Playlist"_s },
        { u"method"_s, u"updatesongs"_s },
        { u"offset"_s, offset },
        { u"limit"_s, limit },
        { u"id"_s, u"playlist_personal_normal/1"_s },
        { u"songs"_s, songs },
        { u"version"_s, u"2"_s },
    };
}

} // namespace

TEST_F(AudioStationTest, PlaylistsAreListedFromTheFirstPage)
{
    signIn();
    server.on("GET", playlistPath, fixtureAnswer(u"audiostation/playlists.json"_s));
    // What both listings have in common. The page size decides whether a limit joins it.
    const Pairs head {
        { u"api"_s, u"SYNO.AudioStation.Playlist"_s },
        { u"method"_s, u"list"_s },
        { u"library"_s, u"all"_s },
        { u"offset"_s, u"0"_s },
        { u"version"_s, u"2"_s },
    };
    const PagedList<Playlist> some = runTask(client->listPlaylists(20));
    expectCall(onlyRequest(), "GET", playlistPath, head + Pairs { { u"limit"_s, u"20"_s } });
    EXPECT_EQ(some.total, 2);
    EXPECT_EQ(some.page, 1);
    ASSERT_EQ(some.items.size(), 2);
    EXPECT_EQ(some.items[0].owner, u"alice"_s);
    EXPECT_EQ(some.items[1].name, u"共享歌曲"_s);

    // Without this the first listing would still be on record and onlyRequest would find two.
    server.clearRequests();
    // A page size of 0 asks for the whole list: the limit is left out rather than sent as 0, and
    // the result reports 0 as its page size.
    const PagedList<Playlist> all = runTask(client->listPlaylists(0));
    expectCall(onlyRequest(), "GET", playlistPath, head);
    EXPECT_EQ(all.pageSize, 0);
    EXPECT_EQ(all.items.size(), 2);
}

// An entry's position is its place on the page plus the offset of the page. Page 2 with 100 per
// page starts at (2 - 1) * 100 = 100, so its three songs get 100, 101 and 102. Counting from 0 on
// each page would name entries of the first page when one is to be removed.
TEST_F(AudioStationTest, PlaylistEntriesCarryTheirPositionInTheWholePlaylist)
{
    signIn();
    server.on("GET", playlistPath, fixtureAnswer(u"audiostation/playlist-info.json"_s));
    const PagedList<Song> page
        = runTask(client->listPlaylistSongs(u"playlist_personal_normal/1"_s, 2, 100, std::nullopt));
    expectCall(onlyRequest(), "GET", playlistPath, playlistInfo(u"playlist_personal_normal/1"_s, u"100"_s, u"100"_s));
    EXPECT_EQ(page.total, 203);
    EXPECT_EQ(page.page, 2);
    QStringList removeIds;
    // A song without a position adds an empty text, so the comparison below fails instead of the
    // loop breaking on an unset value.
    for (const Song& song : page.items)
        removeIds.append(song.removeId.value_or(QString()));
    EXPECT_EQ(removeIds, (QStringList { u"100"_s, u"101"_s, u"102"_s }));

    server.clearRequests();
    // The lookup wants the playlist and not its songs, so it asks for a single song from the
    // start.
    const std::optional<Playlist> playlist = runTask(client->getPlaylist(u"playlist_personal_normal/1"_s));
    expectCall(onlyRequest(), "GET", playlistPath, playlistInfo(u"playlist_personal_normal/1"_s, u"1"_s, u"0"_s));
    ASSERT_TRUE(playlist);
    EXPECT_EQ(playlist->name, u"Late Night"_s);

    // An answer without the playlist is not an error: the lookup gives nothing, and the song page
    // is empty with its total unset rather than 0.
    server.on("GET", playlistPath, fixtureAnswer(u"audiostation/playlist-empty.json"_s));
    EXPECT_FALSE(runTask(client->getPlaylist(u"gone"_s)));
    const PagedList<Song> none = runTask(client->listPlaylistSongs(u"gone"_s, 1, 50, std::nullopt));
    EXPECT_TRUE(none.items.isEmpty());
    EXPECT_FALSE(none.total);
}

TEST_F(AudioStationTest, PlaylistsAreCreatedAndDeleted)
{
    signIn();
    server.on("POST", playlistPath, fixtureAnswer(u"audiostation/playlist-created.json"_s));
    // The ampersand must reach the server as part of the name; taken as a separator it would cut
    // the form field short. The result is the id the server gave the new playlist.
    EXPECT_EQ(runTask(client->createPlaylist(u"Sunday & Rain"_s)), u"playlist_personal_normal/9"_s);
    expectCall(onlyRequest(), "POST", playlistPath,
        { { u"api"_s, u"SYNO.AudioStation.Playlist"_s }, { u"method"_s, u"create"_s },
            { u"name"_s, u"Sunday & Rain"_s }, { u"library"_s, u"personal"_s }, { u"version"_s, u"2"_s } });

    server.clearRequests();
    server.on("POST", playlistPath, fixtureAnswer(u"audiostation/success.json"_s));
    EXPECT_TRUE(runTask(client->deletePlaylist(u"playlist_personal_normal/9"_s)));
    expectCall(onlyRequest(), "POST", playlistPath,
        { { u"api"_s, u"SYNO.AudioStation.Playlist"_s }, { u"method"_s, u"delete"_s }, { u"version"_s, u"2"_s },
            { u"id"_s, u"playlist_personal_normal/9"_s } });

    // A refusal by the server surfaces as an exception. False is kept for a server that lacks the
    // playlist API, so callers have to handle both.
    server.on("POST", playlistPath, fixtureAnswer(u"audiostation/error-types.json"_s));
    EXPECT_THROW(runTask(client->deletePlaylist(u"playlist_personal_normal/9"_s)), HttpError);
}

// One call covers three operations, told apart by the fields that are filled. A span means
// replace, songs without a span mean append, and a name counts only when both are empty. A span is
// read from the server before it is replaced, so that its songs can be compared with what the
// caller expects.
TEST_F(AudioStationTest, PlaylistUpdatesReplaceASpanAppendOrRename)
{
    signIn();
    // The span 5..7 on the server holds music_5, music_6 and music_7.
    server.on("GET", playlistPath, fixtureAnswer(u"audiostation/playlist-span.json"_s));
    server.on("POST", playlistPath, fixtureAnswer(u"audiostation/success.json"_s));
    struct Case
    {
        const char* name;
        // Filled in this order: the songs to write, the span, the name, and the songs the caller
        // saw in the span. The span is a start and a length, not two ends: 5 and 3 stand for
        // positions 5, 6 and 7.
        PlaylistUpdate update;
        bool readsSpan;
        Pairs params;
    };
    // The name "unused" stands beside songs to show that it is ignored. A span without songs
    // empties the span: the POST still carries a songs field, with no ids in it. In the third case
    // the songs the caller saw match the server's three, so keeping music_7 alone is accepted.
    const Case cases[] = {
        { "remove music_6 from the span",
            PlaylistUpdate { { u"music_5"_s, u"music_7"_s }, { u"5"_s, u"3"_s }, u"unused"_s }, true,
            updateSongs(u"5"_s, u"3"_s, u"music_5,music_7"_s) },
        { "remove the whole span", PlaylistUpdate { {}, { u"5"_s, u"3"_s }, {} }, true,
            updateSongs(u"5"_s, u"3"_s, QString()) },
        { "the span the caller saw",
            PlaylistUpdate { { u"music_7"_s }, { u"5"_s, u"3"_s }, {}, { u"music_5"_s, u"music_6"_s, u"music_7"_s } },
            true, updateSongs(u"5"_s, u"3"_s, u"music_7"_s) },
        { "append", PlaylistUpdate { { u"music_1"_s, u"music_2"_s }, {}, u"unused"_s }, false,
            updateSongs(u"-1"_s, u"0"_s, u"music_1,music_2"_s) },
        { "rename", PlaylistUpdate { {}, {}, u"Early Morning"_s }, false,
            { { u"api"_s, u"SYNO.AudioStation.Playlist"_s }, { u"method"_s, u"rename"_s },
                { u"id"_s, u"playlist_personal_normal/1"_s }, { u"new_name"_s, u"Early Morning"_s },
                { u"version"_s, u"2"_s } } },
    };
    for (const Case& c : cases) {
        server.clearRequests();
        EXPECT_TRUE(runTask(client->updatePlaylist(u"playlist_personal_normal/1"_s, c.update))) << c.name;
        const QList<RecordedRequest> requests = server.requests();
        // Checked before first() and last(), which need a list that is not empty. For an append or
        // a rename it also shows that no span was read.
        ASSERT_EQ(requests.size(), c.readsSpan ? 2 : 1) << c.name;
        if (c.readsSpan)
            expectCall(
                requests.first(), "GET", playlistPath, playlistInfo(u"playlist_personal_normal/1"_s, u"3"_s, u"5"_s));
        expectCall(requests.last(), "POST", playlistPath, c.params);
    }
}

// A rewrite works by position, so doing it on a playlist that has moved on would lose or misplace
// songs. These updates are refused with false, not with an exception.
TEST_F(AudioStationTest, APlaylistChangedOnTheServerIsNotRewritten)
{
    signIn();
    server.on("GET", playlistPath, fixtureAnswer(u"audiostation/playlist-span.json"_s));
    server.on("POST", playlistPath, fixtureAnswer(u"audiostation/success.json"_s));
    // The songs to keep must turn up in the span in their given order, gaps allowed: music_5,
    // music_7 fits the server's three songs, music_7, music_5 does not. If the caller also passes
    // the songs it saw, these have to match one for one, so music_8 in the middle is enough to
    // refuse although music_5 is there.
    const PlaylistUpdate stale[] = {
        // The span reaches past what the server holds there.
        PlaylistUpdate { { u"music_5"_s }, { u"5"_s, u"4"_s }, {} },
        // A song the caller meant to keep is not in the span.
        PlaylistUpdate { { u"music_9"_s }, { u"5"_s, u"3"_s }, {} },
        // The kept songs are there, but in another order.
        PlaylistUpdate { { u"music_7"_s, u"music_5"_s }, { u"5"_s, u"3"_s }, {} },
        // The caller saw other songs in the span.
        PlaylistUpdate { { u"music_5"_s }, { u"5"_s, u"3"_s }, {}, { u"music_5"_s, u"music_8"_s, u"music_7"_s } },
        // Not a span at all.
        PlaylistUpdate { {}, { u"five"_s, u"3"_s }, {} },
    };
    for (const PlaylistUpdate& update : stale) {
        server.clearRequests();
        EXPECT_FALSE(runTask(client->updatePlaylist(u"playlist_personal_normal/1"_s, update)))
            << update.removeIndexes.join(u',').toStdString();
        // Reading the span is allowed, writing is not. The loop also holds when no request went
        // out, so an update refused before any reading passes as well.
        for (const RecordedRequest& request : server.requests())
            EXPECT_EQ(request.method, "GET");
    }
}

// The song's own lyric comes first; the search by title and artist follows only when that lyric is
// blank. The stages build on each other, since an answer added for a path takes over from the one
// already served there.
TEST_F(AudioStationTest, LyricsComeFromTheSongOrElseFromTheLyricSearch)
{
    signIn();
    const QString lyricsPath = u"/webapi/AudioStation/lyrics.cgi"_s;
    const QString searchPath = u"/webapi/AudioStation/lyrics_search.cgi"_s;
    const LyricQuery query { u"John Coltrane"_s, 5, u"ref"_s, u"music_1"_s, u"Blue Train"_s };
    const Pairs getLyrics { { u"api"_s, u"SYNO.AudioStation.Lyrics"_s }, { u"method"_s, u"getlyrics"_s },
        { u"id"_s, u"music_1"_s }, { u"version"_s, u"2"_s } };

    server.on("POST", lyricsPath, fixtureAnswer(u"audiostation/lyrics.json"_s));
    const QList<LyricsInfo> own = runTask(client->listLyricCandidates(query));
    // A single request proves that the search is skipped once the song has a lyric of its own.
    expectCall(onlyRequest(), "POST", lyricsPath, getLyrics);
    ASSERT_EQ(own.size(), 1);
    EXPECT_EQ(own[0].plugin, u"AudioStation API"_s);
    EXPECT_EQ(own[0].id, u"music_1"_s);
    EXPECT_EQ(own[0].title, u"Blue Train"_s);
    EXPECT_TRUE(own[0].lyric.startsWith(u"[00:01.00]"_s));

    server.clearRequests();
    server.on("POST", lyricsPath, fixtureAnswer(u"audiostation/lyrics-blank.json"_s));
    server.on("POST", searchPath, fixtureAnswer(u"audiostation/lyrics-search.json"_s));
    const QList<LyricsInfo> found = runTask(client->listLyricCandidates(query));
    ASSERT_EQ(server.requests().size(), 2);
    // The 5 in the query becomes the limit. The hits bring their full text along, so two requests
    // are enough however many hits there are.
    expectCall(server.requests().last(), "POST", searchPath,
        { { u"api"_s, u"SYNO.AudioStation.LyricsSearch"_s }, { u"method"_s, u"searchlyrics"_s },
            { u"title"_s, u"Blue Train"_s }, { u"artist"_s, u"John Coltrane"_s }, { u"limit"_s, u"5"_s },
            { u"additional"_s, u"full_lyrics"_s }, { u"version"_s, u"2"_s } });
    ASSERT_EQ(found.size(), 2);
    EXPECT_EQ(found[0].id, u"k1"_s);
    EXPECT_EQ(found[0].lyric, u"[00:01.00]first"_s);
    EXPECT_EQ(found[1].plugin, u"other"_s);

    // A failed search is no lyric; a failed song lyric is a failure.
    server.on("POST", searchPath, fixtureAnswer(u"audiostation/error-page.html"_s, 500));
    // The lyric path still answers blank here, so the search does run; its status 500 is swallowed
    // and gives an empty list.
    EXPECT_TRUE(runTask(client->listLyricCandidates(query)).isEmpty());
    server.on("POST", lyricsPath, fixtureAnswer(u"audiostation/error-105.json"_s));
    EXPECT_THROW(runTask(client->listLyricCandidates(query)), HttpError);
}

TEST_F(AudioStationTest, ServerInformationTakesTheVersionAndTheSongCount)
{
    signIn();
    const QString infoPath = u"/webapi/AudioStation/info.cgi"_s;
    // These two are served one after the other: the first call meets the version as an object, the
    // second as a string. Both have to end as plain text.
    server.on("GET", infoPath, fixtureAnswer(u"audiostation/info-version-object.json"_s));
    server.on("GET", infoPath, fixtureAnswer(u"audiostation/info-version-string.json"_s));
    server.on("POST", u"/webapi/AudioStation/song.cgi"_s, fixtureAnswer(u"audiostation/entity-songs.json"_s));
    // Signing in may have saved already, so only a rise above this number proves that the new
    // information was saved.
    const int savesBefore = saves;

    const MusicServerInfo info = runTask(client->getServerInfo());
    const QList<RecordedRequest> requests = server.requests();
    ASSERT_EQ(requests.size(), 2);
    expectCall(requests[0], "GET", infoPath,
        { { u"api"_s, u"SYNO.AudioStation.Info"_s }, { u"version"_s, u"1"_s }, { u"method"_s, u"getinfo"_s } });
    // The count comes from a song listing. Limit 1 keeps it short, as the songs themselves are not
    // used.
    expectCall(requests[1], "POST", u"/webapi/AudioStation/song.cgi"_s,
        { { u"sort_by"_s, u"title"_s }, { u"sort_direction"_s, u"ASC"_s }, { u"method"_s, u"list"_s },
            { u"library"_s, u"all"_s }, { u"api"_s, u"SYNO.AudioStation.Song"_s },
            { u"additional"_s, u"song_tag,song_audio,song_rating"_s }, { u"version"_s, u"3"_s },
            { u"offset"_s, u"0"_s }, { u"limit"_s, u"1"_s } });
    EXPECT_EQ(info.type, u"Audio Station"_s);
    EXPECT_EQ(info.serverVersion, u"6.2.0"_s);
    ASSERT_TRUE(info.scanStatus);
    EXPECT_FALSE(info.scanStatus->scanning);
    EXPECT_EQ(info.scanStatus->folderCount, 0);
    EXPECT_EQ(info.scanStatus->count, 3);
    ASSERT_TRUE(record->info);
    EXPECT_EQ(record->info->serverVersion, u"6.2.0"_s);
    EXPECT_GT(saves, savesBefore);

    // The count is a nicety: its failure leaves it unknown.
    server.on("POST", u"/webapi/AudioStation/song.cgi"_s, fixtureAnswer(u"audiostation/error-105.json"_s));
    // The call still succeeds and its result is stored: the scan status is there, with the count
    // unset instead of 0.
    const MusicServerInfo second = runTask(client->getServerInfo());
    EXPECT_EQ(second.serverVersion, u"7.0.3-3004"_s);
    EXPECT_FALSE(second.scanStatus->count);

    server.on("GET", infoPath, fixtureAnswer(u"audiostation/error-105.json"_s));
    EXPECT_THROW(runTask(client->getServerInfo()), HttpError);
    // A failed info call throws and leaves in the record what the call before it stored.
    EXPECT_EQ(record->info->serverVersion, u"7.0.3-3004"_s);
}
