// Downloads and the play report against a real Subsonic server on loopback
// (tests/scripts/supysonic makes its music): the files are the server's own
// bytes, the library points at them, the scrobble is answered by the server,
// and no credential of the run is left in the library file or the log.

#include "app/AppWiring.h"
#include "servers/subsonic/SubsonicHarness.h"

#include "../PlaybackTestSupport.h"
#include "app/AppServices.h"
#include "core/Events.h"
#include "core/Log.h"
#include "library/LibraryFilters.h"
#include "library/repository/LibraryRepository.h"
#include "playback/AudioCacheStore.h"
#include "playback/AudioInfo.h"
#include "playback/DownloadQueue.h"
#include "playback/PlaybackMedia.h"
#include "playback/PlaybackReporter.h"
#include "playback/PlaybackServers.h"
#include "playback/Player.h"
#include "playback/PlayerGlobals.h"
#include "servers/http/HttpClient.h"
#include "support/LibraryFileTest.h"
#include "support/SupysonicPeer.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QUrlQuery>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// Every scrobble answer the server gave, through the real chain.
class ScrobbleAnswers : public HttpInterceptor
{
public:
    QCoro::Task<void> onResponse(HttpResponse& response) override
    {
        // The interceptor sees every response of the client, so the request path picks out the
        // scrobbles.
        if (response.request.url.path().contains(u"scrobble"_s))
            answers.append(response.body);
        // Makes the function a coroutine; without it there would be no Task to return.
        co_return;
    }
    QList<QByteArray> answers;
};

// Joins the library file of the base fixture to a client logged in on the live server, so that
// downloads and reports run through the same services as in the program.
class DownloadLive : public LibraryFileTest
{
protected:
    void SetUp() override
    {
        const std::optional<QUrl> url = supysonicPeerUrl();
        // CTest starts the peer; run by hand, start tests/scripts/supysonic/start.sh <state folder> first.
        ASSERT_TRUE(url) << "no Subsonic peer running (state folder " << supysonicStateDir().toStdString() << ")";
        // Runs only once a peer is known: the assertion above returns from SetUp, and googletest
        // then skips the test body but still calls TearDown.
        LibraryFileTest::SetUp();
        harness = std::make_unique<SubsonicHarness>(*url, u"alice"_s, u"s3cr3t!"_s);
        ASSERT_TRUE(runTask(harness->client->ensureConnected()));
        harness->server->directMode = true;
        harness->service.httpClient()->addInterceptor(scrobbles);
        // The deleter does nothing because the harness owns the service; a normal one would delete
        // it a second time.
        services.setMusicService(std::shared_ptr<MusicService>(&harness->service, [](MusicService*) {}));
        services.setConnectivityKind(ConnectivityKind::ethernet);
    }

    // The services hold a pointer that does not own its target, and harness is destroyed before
    // the inherited members, so the pointer is dropped here first.
    void TearDown() override { services.setMusicService(nullptr); }

    // Fetches the songs album by album through the repository, for up to 50 albums. The rowId of
    // each result is what the test later uses to find the song in the library.
    QList<LibrarySong> librarySongs()
    {
        AlbumListQuery query;
        query.pageSize = 50;
        const PagedList<Album> albums = runTask(harness->client->listAlbums(query));
        QList<LibrarySong> songs;
        for (const Album& album : albums.items) {
            const QList<LibraryFilter> filters { LibraryFilter::album(album.id) };
            songs += runTask(repository->fetchSongs(*harness->client, 0, filters, 1, { SortType::addTimeDesc }, true))
                         .items;
        }
        return songs;
    }

    std::unique_ptr<SubsonicHarness> harness;
    std::shared_ptr<ScrobbleAnswers> scrobbles = std::make_shared<ScrobbleAnswers>();
    HttpClient downloader;
};

TEST_F(DownloadLive, ThreeSongsAreSavedByteForByteAndThePlayIsScrobbled)
{
    QList<LibrarySong> songs = librarySongs();
    // The peer may hold more songs; the counts below rely on exactly three being taken.
    ASSERT_GE(songs.size(), 3);
    songs = songs.mid(0, 3);

    AudioCacheStore cache({});
    cache.setPaths(AppPaths::underRoots(dir.filePath(u"cache"_s), dir.filePath(u"support"_s)));
    // No folder chosen in the settings: the music folder takes the downloads.
    const std::unique_ptr<DownloadSources> sources = downloadSourcesFor(services);
    // The queue is handed references to the cache, the downloader and the sources, so all of them
    // are declared before it and outlive it.
    DownloadQueue queue(downloadQueueContextFor(services, downloader, cache, *sources));
    EXPECT_EQ(runTask(queue.enqueueDownloads(songs, AudioQuality::origin)), 3);
    // Enqueueing only reports how many songs were accepted. The files and rows can be checked only
    // after the queue has gone idle.
    ASSERT_TRUE(waitUntil([&] { return !queue.isRunning(); }, 60s));

    EXPECT_TRUE(runTask(queue.listDownloadTasks()).isEmpty());
    const QString music = cache.paths().musicFolder;
    // Exactly three files also means that no partial or temporary file stayed behind in the
    // folder.
    EXPECT_EQ(QDir(music).entryList(QDir::Files).size(), 3);
    for (const LibrarySong& song : std::as_const(songs)) {
        const std::optional<LibrarySong> row = runTask(repository->findSongById(song.rowId));
        ASSERT_TRUE(row && row->localSongInfo && row->localSongInfo->cachedFilePath) << song.title.toStdString();
        const QString saved = *row->localSongInfo->cachedFilePath;
        // Both sides are made absolute, so a different spelling of the same folder does not fail
        // the comparison.
        EXPECT_EQ(QFileInfo(saved).absolutePath(), QFileInfo(music).absoluteFilePath());
        QFile file(saved);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << saved.toStdString();
        // The server may give a path relative to its music folder: a/b.mp3 is looked up as
        // music/a/b.mp3 under the state folder. If no such file exists, the path is tried as it
        // stands.
        const QString relative = song.path.value_or(QString());
        QFile original(QDir(supysonicStateDir() + u"/music"_s).filePath(relative));
        if (!original.exists())
            original.setFileName(relative);
        ASSERT_TRUE(original.open(QIODevice::ReadOnly)) << relative.toStdString();
        EXPECT_EQ(file.readAll(), original.readAll()) << song.title.toStdString();
    }

    // The play report of the first song, through the reporter and a still player.
    PlayerGlobals players(services.eventBus());
    // The cast is valid because the player handed over on the next line is an IdlePlayer; the
    // reference is needed for its report calls.
    auto& player = static_cast<playbacktest::IdlePlayer&>(
        players.addPlayer(PlayerType::local, std::make_unique<playbacktest::IdlePlayer>(services.eventBus())));
    players.setPlayersReady(true);
    // Read again after the downloads, so that it carries the saved file and the play count from
    // which the later check starts.
    const std::optional<LibrarySong> first = runTask(repository->findSongById(songs.first().rowId));
    ASSERT_TRUE(first);
    players.queueController().setQueue(PlayQueue({ songFromDbRow(*first) }, 0, {}, u"list"_s, PlayMode::all));
    MusicServicePlaybackServers servers(harness->service);
    MediaBuilder media(servers, cache, nullptr);
    PlaybackReporterContext context {
        .server = services.currentServer(), .library = services.currentLibrary(), .settings = services.settings()
    };
    context.players = &players;
    context.bus = &services.eventBus();
    context.http = &downloader;
    context.media = &media;
    context.cache = &cache;
    context.tickInterval = 0ms;
    // Built last, since its context points to the players, bus, media and cache above, which must
    // outlive it.
    PlaybackReporter reporter(context);
    player.reportPlaying(true);
    player.reportPosition(PositionInfo { 60s, 0s, 100s });
    // The reporter picks the song up from events. A tick before that would find no song to report,
    // so the test waits first.
    ASSERT_TRUE(waitUntil([&] { return reporter.trackedSongId() == first->rowId; }));
    reporter.tick();
    ASSERT_TRUE(waitUntil([&] { return !scrobbles->answers.isEmpty(); }, 20s));
    // Subsonic reports failures inside the body under HTTP 200 as well, so the status word is
    // checked rather than the HTTP code.
    EXPECT_TRUE(scrobbles->answers.first().contains("\"ok\"")) << scrobbles->answers.first().toStdString();
    // Polled, because the library row may be written later than the server's answer arrives. The
    // comparison is relative, so earlier plays do not matter.
    ASSERT_TRUE(waitUntil([&] {
        const std::optional<LibrarySong> row = runTask(repository->findSongById(first->rowId));
        return row && row->playCount == first->playCount + 1;
    }));

    // No credential of this run in the library file or the log.
    const QString streamUrl
        = harness->client->streamUrl(first->id, AudioFormat::origin, std::nullopt, AudioQuality::origin);
    // This URL is never fetched; it is built only to learn which credentials the client puts in a
    // query.
    const QUrlQuery query { QUrl(streamUrl) };
    // A server that takes no token gets the legacy form: the password hex-coded in "p".
    QStringList secrets { u"s3cr3t!"_s, QString::fromLatin1(QByteArray("s3cr3t!").toHex()) };
    // The token form carries t and s, the legacy form p. Values are decoded, so that they are
    // searched for in plain form.
    for (const QString& key : { u"t"_s, u"s"_s, u"p"_s }) {
        if (query.hasQueryItem(key))
            secrets.append(query.queryItemValue(key, QUrl::FullyDecoded));
    }
    // The password and its hex form make 2; t and s bring it to 4, p alone to 3. A wrong count
    // would mean the search below misses a credential.
    ASSERT_EQ(secrets.size(), 3 + (query.hasQueryItem(u"t"_s) ? 1 : 0)) << streamUrl.toStdString();
    // Moves the pages still in the write-ahead log into the main file, so that recent writes are
    // part of the bytes read next; the db* pattern takes in any side files too.
    runTask(db->execute(u"PRAGMA wal_checkpoint(TRUNCATE)"_s));
    QByteArray file;
    for (const QString& name : QDir(dir.path()).entryList({ u"tolvane.db*"_s }, QDir::Files)) {
        QFile part(dir.filePath(name));
        ASSERT_TRUE(part.open(QIODevice::ReadOnly));
        file += part.readAll();
    }
    const QString log = logText();
    for (const QString& secret : std::as_const(secrets)) {
        EXPECT_FALSE(file.contains(secret.toUtf8())) << secret.toStdString();
        EXPECT_FALSE(log.contains(secret)) << secret.toStdString();
    }
    // Nor any token or salt of another request: every such value is masked.
    const QRegularExpression unmasked(u"[?&](t|s|p)=(?!\\*\\*\\*)[^&\\s]+"_s);
    // The pattern finds t, s or p as a whole parameter name whose value does not begin with three
    // asterisks: ?t=ab12 matches, &t=*** does not, and neither does &ts=1.
    EXPECT_FALSE(unmasked.match(log).hasMatch()) << unmasked.match(log).captured().toStdString();
    EXPECT_FALSE(unmasked.match(QString::fromUtf8(file)).hasMatch());
}

} // namespace
