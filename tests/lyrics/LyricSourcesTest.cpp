/*
 * Runs the lyric search, the custom interface, the confirmation post and the loader against a
 * replaying HTTP server and a client whose answers the test sets. A test first sets the settings
 * and the answers, then runs a task to its end, and last reads the result, the recorded requests
 * and the log. The search tests pin down which source is asked first, when the other one takes
 * over and which source the result names. The loader tests go one step further and follow a found
 * lyric into the queue entry and the library row.
 */
#include "lyrics/LyricSources.h"
#include "lyrics/Translators.h"

#include "TextServicesFixture.h"
#include "library/repository/LibraryRepository.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <gmock/gmock.h>

using namespace Qt::StringLiterals;
using testing::ElementsAre;

namespace {

// The inspector test at the end depends on this text: it expects a mask that names the length, 15
// characters, and searches the files and the log for the part after the space. Change them
// together.
const QString secretAuth = u"Bearer auth-Cu7"_s;

class LyricSources : public TextServicesTest
{
protected:
    // Both custom values are set for every test here, so a test that wants no interface has to
    // blank the address itself.
    void SetUp() override
    {
        TextServicesTest::SetUp();
        settings->customApiSettings.lyricUrl = url(u"/lyrics"_s);
        settings->customApiSettings.authentication = secretAuth;
    }

    // The row id is the fixed prefix plus the id, so "7" gives subsonic_srv_default_7, the key
    // under which the loader tests look for the saved lyric.
    LibrarySong song(const QString& id = u"7"_s)
    {
        LibrarySong s;
        // Assigns only the Song part of s. What is set below has to come after it, or the
        // assignment could overwrite it.
        static_cast<Song&>(s) = client->song(id, u"Song Seven"_s, u"/music/seven.flac"_s);
        s.rowId = u"subsonic_srv_default_"_s + id;
        s.duration = 215;
        return s;
    }

    // Searches for song 7. Empty options leave the title and artist to the song and the choice of
    // the first source to the preference in the settings.
    FoundLyrics find(FindLyricsOptions options = {}) { return runTask(findLyrics(lyrics(), song(), options)); }

    // Echoes title, artist and id of the query, so a result carries what was really asked. The
    // lyric is captured by value because the handler outlives this call.
    void serverHas(const QString& lyric)
    {
        client->onLyrics = [lyric](const LyricQuery& q) {
            return QList<LyricsInfo> { LyricsInfo { q.title, q.artist, q.songId, u"Subsonic API"_s, lyric } };
        };
    }
    void customAnswers(ReplayAnswer answer) { server.on("GET", u"/lyrics"_s, std::move(answer)); }
    // Counts the requests to every path, so the number means lyric requests only in tests that use
    // no other address.
    int customRequests() const { return int(server.requests().size()); }
};

TEST_F(LyricSources, TheCustomInterfaceGetsItsQueryInOrderWithTheAuthorization)
{
    customAnswers(ReplayAnswer { 200, { { "Content-Type", "text/plain" } }, "[00:01.00]Hi" });
    // The fields are filled by position: address, title, artist, album, duration, limit, path,
    // authentication. The duration, 215, stands before the limit, 10, here, while the query sends
    // it last.
    const QList<LyricsInfo> found = runTask(fetchCustomLyrics(
        http(), { url(u"/lyrics"_s), u"T&1"_s, u"A/B"_s, u"Al"_s, 215, 10, u"/m/x y.flac"_s, secretAuth }));

    ASSERT_EQ(found.size(), 1);
    // A plain text body becomes one entry: the whole body is the lyric, title and artist come from
    // the query, and the path serves as id.
    EXPECT_EQ(lyricsInfoDebugText(found[0]),
        u"LyricsInfo{title: T&1, artist: A/B, id: /m/x y.flac, plugin: Custom API, lyric: [00:01.00]Hi}"_s);
    const RecordedRequest request = server.requests().value(0);
    // Comparing lists checks the order of the keys as well as their values. The "&" in the title
    // arrives inside its value, so it was escaped and did not start a new key.
    EXPECT_EQ(request.query,
        (QList<std::pair<QString, QString>> { { u"title"_s, u"T&1"_s }, { u"artist"_s, u"A/B"_s },
            { u"album"_s, u"Al"_s }, { u"offset"_s, u"0"_s }, { u"limit"_s, u"10"_s }, { u"path"_s, u"/m/x y.flac"_s },
            { u"duration"_s, u"215"_s } }));
    EXPECT_EQ(request.headers.value("authorization"), secretAuth.toUtf8());

    // Without a path the key is left out; an empty authentication is still sent.
    server.clearRequests();
    runTask(fetchCustomLyrics(http(), { url(u"/lyrics"_s), u"T"_s, u"A"_s, u""_s, 1, 1, std::nullopt, u""_s }));
    EXPECT_EQ(server.requests().value(0).queryValue(u"path"_s), QString());
    EXPECT_TRUE(server.requests().value(0).headers.contains("authorization"));
    server.clearRequests();
    // An authentication that is not set at all, unlike an empty one, leaves the header out.
    runTask(fetchCustomLyrics(http(), { url(u"/lyrics"_s), u"T"_s, u"A"_s, u""_s, 1, 1, std::nullopt, std::nullopt }));
    EXPECT_FALSE(server.requests().value(0).headers.contains("authorization"));
}

// One answer of the interface and what must be read from it. The texts in lyrics and ids belong
// together by position, one pair for each entry expected.
struct AnswerCase
{
    const char* name;
    ReplayAnswer answer;
    QStringList lyrics;
    QStringList ids;
    // Whether the failure line must be in the log. An error status and a closed connection write
    // it; a body that arrives but cannot be used gives an empty list quietly.
    bool logged;
};

class CustomAnswers : public LyricSources, public testing::WithParamInterface<AnswerCase>
{
};

TEST_P(CustomAnswers, AreReadOrGiveAnEmptyList)
{
    customAnswers(GetParam().answer);
    // The path is given so that an entry without an id of its own has something to take its id
    // from.
    const QList<LyricsInfo> found = runTask(
        fetchCustomLyrics(http(), { url(u"/lyrics"_s), u"T"_s, u"A"_s, u"Al"_s, 1, 2, u"/p.mp3"_s, std::nullopt }));
    QStringList lyrics;
    QStringList ids;
    for (const LyricsInfo& info : found) {
        lyrics.append(info.lyric);
        ids.append(info.id);
        EXPECT_EQ(info.plugin, u"Custom API"_s);
    }
    EXPECT_EQ(lyrics, GetParam().lyrics) << GetParam().name;
    EXPECT_EQ(ids, GetParam().ids) << GetParam().name;
    // Compared with the flag and not just checked for presence, so a failure line where none
    // belongs fails the case too.
    EXPECT_EQ(logText().contains(u"获取歌词失败："_s), GetParam().logged) << GetParam().name;
}

// The list case covers three forms of id: the text "x1" is kept, the number 42 becomes "42", and a
// missing id is replaced by the path, "/p.mp3". One entry without lyrics voids the whole answer,
// so even the good "L1" before it is dropped. An object in place of the list and JSON that breaks
// off give the same empty list.
INSTANTIATE_TEST_SUITE_P(Answers, CustomAnswers,
    testing::Values(AnswerCase { "list", jsonAnswer(R"([{"title":"a","artist":"b","lyrics":"L1","id":"x1"},
                                          {"title":"c","artist":"d","lyrics":"L2","id":42},
                                          {"title":"e","artist":"f","lyrics":"L3"}])"),
                        { u"L1"_s, u"L2"_s, u"L3"_s }, { u"x1"_s, u"42"_s, u"/p.mp3"_s }, false },
        AnswerCase { "entry without lyrics",
            jsonAnswer(R"([{"title":"a","artist":"b","lyrics":"L1"},{"title":"c","artist":"d"}])"), {}, {}, false },
        AnswerCase { "object instead of list", jsonAnswer(R"({"title":"a"})"), {}, {}, false },
        AnswerCase { "malformed json", jsonAnswer("[{\"title\":"), {}, {}, false },
        AnswerCase { "error page", htmlAnswer("<html>500</html>", 500), {}, {}, true },
        AnswerCase { "silent", ReplayAnswer { 200, {}, {}, ReplayAnswer::Mode::Close }, {}, {}, true }));

TEST_F(LyricSources, ServerFirstFallsBackToTheCustomInterface)
{
    // Two spaces are a blank lyric, which counts as none and sends the search on to the interface.
    serverHas(u"  "_s);
    customAnswers(jsonAnswer("[]"));
    const FoundLyrics found = find();
    // When neither source has a lyric, the result names the one asked last, with an empty list.
    EXPECT_EQ(found.source, DataSourceType::custom);
    EXPECT_TRUE(found.lyrics.isEmpty());
    EXPECT_EQ(customRequests(), 1);
    ASSERT_EQ(client->lyricQueries.size(), 1);
    EXPECT_EQ(client->lyricQueries[0].title, u"Song 7"_s);
    EXPECT_EQ(client->lyricQueries[0].artist, u"Artist"_s);
    EXPECT_EQ(client->lyricQueries[0].limit, 1);

    serverHas(u"[00:01.00]server"_s);
    const FoundLyrics fromServer = find();
    EXPECT_EQ(fromServer.source, DataSourceType::server);
    EXPECT_EQ(fromServer.lyrics.value(0).lyric, u"[00:01.00]server"_s);
    // Still the one request from the first search: a lyric from the server ends the search before
    // the interface is asked.
    EXPECT_EQ(customRequests(), 1);
}

TEST_F(LyricSources, AFailingServerCountsAsOneWithoutLyrics)
{
    // Without a handler the client's lyric call fails, as the log line checked below shows. The
    // search goes on as if the answer had been empty.
    client->onLyrics = {};
    customAnswers(ReplayAnswer { 200, { { "Content-Type", "text/plain" } }, "[00:01.00]custom" });
    const FoundLyrics found = find();
    EXPECT_EQ(found.source, DataSourceType::custom);
    EXPECT_EQ(found.lyrics.value(0).lyric, u"[00:01.00]custom"_s);
    EXPECT_TRUE(logText().contains(u"获取歌词失败："_s));
}

TEST_F(LyricSources, CustomFirstFallsBackToTheServerWhenItsFirstEntryIsBlank)
{
    settings->customApiSettings.preferServerApi = false;
    serverHas(u"[00:01.00]server"_s);
    // Only the first entry decides. It is blank, so the search moves to the server although the
    // second entry holds "L".
    customAnswers(jsonAnswer(R"([{"title":"a","artist":"b","lyrics":" "},{"title":"c","artist":"d","lyrics":"L"}])"));
    FoundLyrics found = find();
    EXPECT_EQ(found.source, DataSourceType::server);
    EXPECT_EQ(found.lyrics.value(0).lyric, u"[00:01.00]server"_s);

    customAnswers(jsonAnswer(R"([{"title":"a","artist":"b","lyrics":"mine"}])"));
    // Title, artist, limit and source, in that order. The given title and artist take the place of
    // the song's own in the query.
    found = find({ u"Other"_s, u"Someone"_s, 10, std::nullopt });
    EXPECT_EQ(found.source, DataSourceType::custom);
    EXPECT_EQ(server.requests().last().queryValue(u"title"_s), u"Other"_s);
    EXPECT_EQ(server.requests().last().queryValue(u"limit"_s), u"10"_s);

    // The caller's choice overrides the preference.
    found = find({ std::nullopt, std::nullopt, 1, DataSourceType::server });
    // The preference still names the interface first and its answer "mine" is still in place, so
    // only the option can have led to the server.
    EXPECT_EQ(found.source, DataSourceType::server);
}

TEST_F(LyricSources, WithoutALyricUrlOnlyTheServerIsAsked)
{
    // An address of spaces alone counts as no address. The search then skips the interface even
    // though the options ask for it by name.
    settings->customApiSettings.lyricUrl = u"   "_s;
    client->onLyrics = [](const LyricQuery&) { return QList<LyricsInfo> {}; };
    const FoundLyrics found = find({ std::nullopt, std::nullopt, 1, DataSourceType::custom });
    // The server's list is empty too, yet the source is server and not none, because the server
    // was asked.
    EXPECT_EQ(found.source, DataSourceType::server);
    EXPECT_EQ(customRequests(), 0);
}

TEST_F(LyricSources, NothingIsAskedWithoutClientOrNetwork)
{
    serverHas(u"x"_s);
    services.networkKind().setKind(ConnectivityKind::none);
    EXPECT_EQ(find().source, DataSourceType::none);
    // The network comes back before the servers go, so that each of the two conditions is tested
    // alone.
    services.networkKind().setKind(ConnectivityKind::wifi);
    // The client is still read below, so it has to outlive serversStage.
    serversStage.reset();
    EXPECT_EQ(find().source, DataSourceType::none);
    EXPECT_TRUE(client->lyricQueries.isEmpty());
    // The interface has a valid address throughout, so neither condition lets the search slip past
    // the server to it.
    EXPECT_EQ(customRequests(), 0);
}

TEST_F(LyricSources, ConfirmationPostsTheAppliedLyric)
{
    server.on("POST", u"/confirm"_s, jsonAnswer("{}"));
    // By position: address, title, artist, album, lyric, lyric id, path, authentication. The
    // address and the authentication must not turn up in the body, which the list of keys below
    // checks.
    EXPECT_TRUE(runTask(confirmLyrics(http(),
        { url(u"/confirm"_s), u"T"_s, u"A"_s, u"Al"_s, u"[00:01.000]x"_s, u"id9"_s, u"/p.mp3"_s, secretAuth })));
    const RecordedRequest request = server.requests().value(0);
    EXPECT_EQ(request.headers.value("authorization"), secretAuth.toUtf8());
    const QJsonObject body = QJsonDocument::fromJson(request.body).object();
    // QJsonObject returns its keys sorted, so this list is alphabetical and says nothing about the
    // order of sending.
    EXPECT_EQ(
        body.keys(), (QStringList { u"album"_s, u"artist"_s, u"lyrics"_s, u"lyricsId"_s, u"path"_s, u"title"_s }));
    EXPECT_EQ(body.value(u"lyricsId"_s).toString(), u"id9"_s);
    EXPECT_TRUE(logText().contains(u"歌词确认成功"_s));

    server.on("POST", u"/confirm"_s, htmlAnswer("<html>no</html>", 403));
    EXPECT_FALSE(runTask(confirmLyrics(
        http(), { url(u"/confirm"_s), u"T"_s, u"A"_s, u"Al"_s, u"x"_s, std::nullopt, std::nullopt, std::nullopt })));
    // Without an id the key is missing altogether; it is not sent as null.
    EXPECT_FALSE(QJsonDocument::fromJson(server.requests().last().body).object().contains(u"lyricsId"_s));
    EXPECT_TRUE(logText().contains(u"歌词确认失败："_s));
}

TEST_F(LyricSources, TheInspectorRecordsTheLyricRequestWithoutItsSecrets)
{
    // The cookie text has 10 characters, the number its mask must show below.
    customAnswers(ReplayAnswer { 200, { { "Content-Type", "text/plain" }, { "Set-Cookie", "sid=abc123" } }, "x" });
    runTask(fetchCustomLyrics(http(), { url(u"/lyrics"_s), u"T"_s, u"A"_s, u""_s, 1, 1, std::nullopt, secretAuth }));
    const std::optional<HttpExchangeRecord> record = services.generalHttp().latestExchange();
    ASSERT_TRUE(record);
    EXPECT_TRUE(record->uri.startsWith(url(u"/lyrics?title=T"_s))) << str(record->uri);
    // The mask keeps the header's name and the length of its value but none of its characters.
    EXPECT_THAT(record->requestHeaders, testing::Contains(std::pair { u"Authorization"_s, u"•••• (15 chars)"_s }));
    EXPECT_EQ(record->responseHeaders->value(u"Set-Cookie"_s), QStringList { u"•••• (10 chars)"_s });
    EXPECT_TRUE(filesHolding(u"auth-Cu7"_s).isEmpty());
    EXPECT_FALSE(logText().contains(u"auth-Cu7"_s));
}

// A queue entry in memory, as playback keeps it.
struct QueueEntry : CurrentLyricEntry
{
    // A test can change this while a load is running, which plays the part of the user skipping to
    // another song.
    std::optional<QString> id;
    std::optional<QString> lyric;
    std::optional<SplitLyric> split;
    // Counts the calls, including those that set none. An empty split alone could not tell "never
    // touched" from "cleared".
    int splitChanges = 0;
    std::optional<QString> currentSongId() const override { return id; }
    std::optional<QString> currentLyric() const override { return lyric; }
    void setCurrentLyric(const QString& text) override { lyric = text; }
    void setCurrentSplitLyric(std::optional<SplitLyric> value) override
    {
        split = std::move(value);
        ++splitChanges;
    }
};

TEST_F(LyricSources, TheLoaderSavesAFoundLyricForTheSongStillCurrent)
{
    serverHas(u"[00:01.00]Hello\n[00:01.00]你好"_s);
    QueueEntry entry;
    entry.id = u"7"_s;
    ServerLyricsLoader loader(entry, lyrics());
    // The second argument is the id the load was started for. The entry's own id is compared with
    // it once the answer is there.
    runTask(loader.load(song(), u"7"_s));

    EXPECT_EQ(entry.lyric, u"[00:01.00]Hello\n[00:01.00]你好"_s);
    // The two lines share the time 1.00, so the first becomes the main text and the second its
    // translation. Splitting also writes the times with three decimals.
    EXPECT_EQ(entry.split, (SplitLyric { u"[00:01.000]Hello"_s, u"[00:01.000]你好"_s }));
    const std::optional<LocalSongInfo> saved = runTask(repository->findLocalSongInfo(u"subsonic_srv_default_7"_s));
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->savedLyrics, entry.lyric);
}

TEST_F(LyricSources, TheLoaderWritesNothingForASongThatStoppedBeingCurrent)
{
    QueueEntry entry;
    entry.id = u"7"_s;
    // The answer itself is a usable lyric, so only the changed id can keep it from the entry and
    // the library.
    client->onLyrics = [&entry](const LyricQuery& q) {
        entry.id = u"8"_s; // the user skipped while the answer was on its way
        return QList<LyricsInfo> { LyricsInfo { q.title, q.artist, q.songId, u"Subsonic API"_s, u"[00:01.00]late"_s } };
    };
    ServerLyricsLoader loader(entry, lyrics());
    runTask(loader.load(song(), u"7"_s));

    EXPECT_FALSE(entry.lyric);
    EXPECT_EQ(entry.splitChanges, 0);
    EXPECT_FALSE(runTask(repository->findLocalSongInfo(u"subsonic_srv_default_7"_s)));
}

TEST_F(LyricSources, TheLoaderOnlySplitsALyricTheEntryHas)
{
    QueueEntry entry;
    entry.id = u"7"_s;
    entry.lyric = u"[00:02.00]own"_s;
    ServerLyricsLoader loader(entry, lyrics());
    runTask(loader.load(song(), u"7"_s));
    // A lyric already in the entry stops the load from asking any source.
    EXPECT_TRUE(client->lyricQueries.isEmpty());
    // A lyric without translation has an empty second part; the split itself is still set.
    EXPECT_EQ(entry.split, (SplitLyric { u"[00:02.000]own"_s, u""_s }));

    entry.lyric.reset();
    services.networkKind().setKind(ConnectivityKind::none);
    runTask(loader.load(song(), u"7"_s));
    // With no lyric in the entry and no network to find one, the split left by the first load must
    // go.
    EXPECT_FALSE(entry.split);
    // One call set the split of the entry's own lyric, the second cleared it.
    EXPECT_EQ(entry.splitChanges, 2);
}

// The interface is asked only through the client the lyric sources are
// handed: without one it gets no request and the server answers alone.
TEST_F(LyricSources, WithoutTheGeneralClientTheInterfaceGetsNoRequest)
{
    serverHas(u"[00:01.00]from the server"_s);
    customAnswers(ReplayAnswer { 200, { { "Content-Type", "text/plain" } }, "[00:01.00]la" });
    // A copy, so that taking the client away touches nothing the fixture uses.
    LyricServices withoutClient = lyrics();
    withoutClient.http = nullptr;
    FindLyricsOptions customFirst;
    // Asks for the interface first, so the missing request is due to the missing client and not to
    // the order of the sources.
    customFirst.source = DataSourceType::custom;
    const FoundLyrics found = runTask(findLyrics(withoutClient, song(), customFirst));
    EXPECT_EQ(found.source, DataSourceType::server);
    ASSERT_EQ(found.lyrics.size(), 1);
    EXPECT_EQ(found.lyrics[0].lyric, u"[00:01.00]from the server"_s);
    EXPECT_EQ(customRequests(), 0);
}

} // namespace
