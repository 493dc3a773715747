// The download queue against loopback origins built on the HTTP core: a
// Subsonic client makes the stream addresses (with its token and salt), the
// origin answers them directly, through redirects, late, wrongly, cut or
// slowly, and the tasks live in a real library file.

#include "playback/DownloadQueue.h"

#include "PlaybackTestSupport.h"
#include "ProxyTestSupport.h"
#include "app/Stages.h"
#include "core/Events.h"
#include "library/repository/LibraryRepository.h"
#include "playback/AudioCacheStore.h"
#include "servers/http/HttpClient.h"
#include "servers/subsonic/SubsonicHarness.h"
#include "support/FakeConnectivity.h"
#include "support/FakeCurrentLibrary.h"
#include "support/FakeCurrentServer.h"
#include "support/LibraryFileTest.h"
#include "support/TestSettings.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QUrlQuery>

#include <gtest/gtest.h>

using namespace playbacktest;

namespace {

// Sources hands these out as the playback headers, and the tests look for the same value in
// requests, in the library file and in the log.
const HttpHeaders serverHeaders { { "Authorization", "Bearer header-secret" } };

// Songs are served by id from /rest/stream: "<kind>-<name>" where the kind says
// how the origin answers and the name picks the file.
struct DownloadOrigin
{
    QMap<QString, QByteArray> files;
    // Filled before any branch is taken, so redirects, errors and HEAD requests are recorded too,
    // in order of arrival.
    QList<HttpServerRequest> seen;
    // Counts HEAD requests for "late" songs only, by full id; other kinds never reach the
    // increment.
    QMap<QString, int> headsFor;
    // Asks for the length of a "late" song answered without one before this many.
    int lateHeads = 3;
    std::unique_ptr<HttpServer> server;
    // Target of "away" redirects, not owned. It must be set before an "away" song is requested;
    // only the fixture's origin gets one, so the other origin must not be asked for such songs.
    DownloadOrigin* elsewhere = nullptr;

    DownloadOrigin()
    {
        // The handler captures this, so the object must stay at its address while the server
        // lives. Port 0 lets the system pick a free port, which base() reads back.
        server = std::make_unique<HttpServer>(
            [this](std::shared_ptr<HttpServerRequest> request) { return answer(std::move(request)); });
        server->listen(QHostAddress::LocalHost, 0);
    }
    QString base() const { return u"http://127.0.0.1:"_s + QString::number(server->port()) + u"/"_s; }

    // Content-Length always names the whole file, even when cutAt is set. For "cut-big" the header
    // promises 1048576 bytes while the cut is set at 524288, so a client can notice the loss only
    // by comparing the two. A HEAD request gets the headers without a body.
    HttpServerResponse file(
        const QString& name, const HttpServerRequest& request, qint64 cutAt = -1, std::chrono::milliseconds pace = 0ms)
    {
        HttpServerResponse response;
        const QByteArray bytes = files.value(name);
        response.headers.append(header("Content-Type", "audio/mpeg"));
        response.headers.append(header("Content-Length", QByteArray::number(bytes.size())));
        if (request.method != "HEAD")
            response.stream = makeBodySource<CountingSource>(bytes, cutAt, pace);
        return response;
    }

    QCoro::Task<HttpServerResponse> answer(std::shared_ptr<HttpServerRequest> request)
    {
        seen.append(*request);
        const QString path = QString::fromUtf8(QByteArray::fromPercentEncoding(request->path));
        // Redirect targets land here. The seven characters removed are "/files/", and the query is
        // not looked at, so the file is served without credentials.
        if (path.startsWith(u"/files/"_s) && files.contains(path.mid(7)))
            co_return file(path.mid(7), *request);
        if (!path.startsWith(u"/rest/stream"_s))
            co_return HttpServerResponse::text(404, "<html>not here</html>");
        const QString id = QUrlQuery(QString::fromUtf8(request->query)).queryItemValue(u"id"_s);
        // "away-b" splits into kind "away" and name "b". A kind without a branch below, such as
        // "plain", falls through to the last line and gets the file directly.
        const QString kind = id.section(u'-', 0, 0);
        const QString name = id.section(u'-', 1);
        HttpServerResponse response;
        if (kind == u"error"_s || !files.contains(name))
            co_return HttpServerResponse::text(500, "<html>broken</html>");
        if (kind == u"same"_s || kind == u"away"_s) {
            response.status = 302;
            const QString target = (kind == u"same"_s ? base() : elsewhere->base()) + u"files/"_s + name;
            response.headers.append(header("Location", target.toUtf8()));
            co_return response;
        }
        // With lateHeads at 3, the first two HEAD requests get no length and the third falls
        // through to the full headers. A GET is not held back.
        if (kind == u"late"_s && request->method == "HEAD" && ++headsFor[id] < lateHeads) {
            co_return response; // a HEAD answer with an empty length: still converting
        }
        if (kind == u"cut"_s)
            co_return file(name, *request, files.value(name).size() / 2);
        if (kind == u"slow"_s)
            co_return file(name, *request, -1, 20ms);
        co_return file(name, *request);
    }
};

// Runs a DownloadQueue with a real library file, HTTP client and Subsonic client, while server
// choice, library choice and connectivity are fakes. Every task and count event on the bus is
// recorded for the tests to inspect.
class DownloadQueueTest : public LibraryFileTest
{
protected:
    // The base SetUp comes first because the directory, repository and services used below belong
    // to it. The harness needs the origin's port, and context() needs the harness, so the queue is
    // built after both.
    void SetUp() override
    {
        LibraryFileTest::SetUp();
        // The groups as a queue without settings read them.
        transform = TransformSettings {};
        prefs.settings.sortTypeSettings = SortTypeSettings {};
        AppPaths paths;
        paths.musicFolder = dir.filePath(u"music"_s);
        cache.setPaths(paths);
        origin.elsewhere = &other;
        // Size and content both depend on the letter: "a" has 65536 + 97 = 65633 bytes, "b" has
        // 65634 and "c" 65635. A download that received the wrong file would therefore not compare
        // equal.
        for (const QString& name : { u"a"_s, u"b"_s, u"c"_s })
            origin.files.insert(name, randomBytes(64 * 1024 + name.at(0).unicode(), name.at(0).unicode()));
        origin.files.insert(u"big"_s, randomBytes(1024 * 1024, 3));
        // Copied once all files are in place, so that an "away" redirect finds the same name and
        // bytes on the second origin.
        other.files = origin.files;
        harness = std::make_unique<SubsonicHarness>(QUrl(origin.base().chopped(1)), u"alice"_s, u"s3cr3t!"_s);
        // The harness owns the service, hence the deleter that does nothing; context() lends the
        // client in the same way.
        serversStage.emplace(services, std::shared_ptr<MusicService>(&harness->service, [](MusicService*) {}));
        services.networkKind().setKind(ConnectivityKind::ethernet);
        folder = dir.filePath(u"Downloads"_s);
        transform.lastDownloadPath = folder;
        queue = std::make_unique<DownloadQueue>(context());
        subscriptions.push_back(services.eventBus().on<std::shared_ptr<DownloadTask>>(
            [this](const std::shared_ptr<DownloadTask>& task) { taskEvents.append(*task); }));
        subscriptions.push_back(services.eventBus().on<BackgroundTaskEvent>(
            [this](const BackgroundTaskEvent& event) { countEvents.append(event); }));
    }

    // The queue goes before the servers stage, while the settings, cache, HTTP client and bus it
    // was given pointers to still exist.
    void TearDown() override
    {
        queue.reset();
        serversStage.reset();
    }

    // Also fills the fakes: it sets the current client and the library, so it has to run after the
    // harness exists. The 20 ms wait between length requests keeps the "late" cases short.
    DownloadQueueContext context()
    {
        server.currentClient = std::shared_ptr<MusicServerClient>(harness->client, [](MusicServerClient*) {});
        library.library = repository;
        DownloadQueueContext c { .server = server,
            .library = library,
            .connectivity = network,
            .sources = sources,
            .settings = &prefs.settings,
            .cache = &cache };
        c.bus = &services.eventBus();
        c.http = &http;
        c.lengthWaitInterval = 20ms;
        return c;
    }

    // The row id is derived from the same server type, server, section and item id as the song,
    // which lets a test find the stored row through rowId. Without a path, the file name has to
    // come from artist and title.
    LibrarySong song(const QString& itemId, const QString& title, std::optional<QString> path = std::nullopt)
    {
        LibrarySong s(u"subsonic"_s, harness->server->id, u"default"_s);
        s.id = itemId;
        s.rowId = libraryRowId(s.serverType, s.serverId, s.sectionId, itemId);
        s.title = title;
        s.artists = { u"Ada Vale"_s };
        s.suffix = u"mp3"_s;
        s.path = path;
        return s;
    }

    QList<LibrarySong> stored(QList<LibrarySong> songs)
    {
        runTask(repository->saveSongs(songs));
        return songs;
    }

    // A failed ASSERT here leaves only this helper; the calling test records the failure and goes
    // on. Draining afterwards lets pending events reach the recorded lists.
    void waitIdle()
    {
        ASSERT_TRUE(waitUntil([this] { return !queue->isRunning(); }, 20s));
        drainEvents();
    }

    // Sorted by name, so expected lists must be written in that order. A folder that was never
    // created gives an empty list, the same as one without files.
    QStringList filesInFolder() const { return QDir(folder).entryList(QDir::Files, QDir::Name); }

    DownloadOrigin origin;
    DownloadOrigin other;
    HttpClient http;
    std::unique_ptr<SubsonicHarness> harness;
    std::optional<ServersStage> serversStage;
    // The server's headers, a timed lyric for every song, and covers counted.
    struct Sources final : DownloadSources
    {
        int covers = 0;
        HttpHeaders playbackHeaders(const MusicServerClient&) const override { return serverHeaders; }
        QCoro::Task<std::optional<QString>> lookUpLyrics(LibrarySong) override { co_return u"[00:01.00]la"_s; }
        QCoro::Task<void> fetchCover(MusicServerClient&, LibrarySong, HttpHeaders) override
        {
            ++covers;
            co_return;
        }
    } sources;
    FakeCurrentServer server;
    FakeCurrentLibrary library;
    FakeConnectivity network;
    TestSettings prefs;
    AudioCacheStore cache { AudioCacheContext {} };
    // This reference and the ones to mobile and covers are shorthands into members declared above
    // them, and they must stay below those members.
    TransformSettings& transform = prefs.settings.transformSettings;
    QString folder;
    bool& mobile = network.mobile;
    int& covers = sources.covers;
    std::unique_ptr<DownloadQueue> queue;
    QList<DownloadTask> taskEvents;
    QList<BackgroundTaskEvent> countEvents;
    std::vector<Subscription> subscriptions;
};

// The item id selects both the origin's behaviour and the file, as in "cut-big", and saved tells
// which of the two outcomes the test expects.
struct OutcomeCase
{
    const char* itemId;
    AudioQuality quality;
    bool saved;
};

class DownloadOutcome : public DownloadQueueTest, public testing::WithParamInterface<OutcomeCase>
{
};

TEST_P(DownloadOutcome, EndsWithTheFileRecordedOrTheTaskFailedWithoutAFile)
{
    const OutcomeCase& c = GetParam();
    const QString itemId = QString::fromLatin1(c.itemId);
    const QByteArray bytes = origin.files.value(itemId.section(u'-', 1));
    const QList<LibrarySong> songs = stored({ song(itemId, u"Morning Tide"_s, u"Ada Vale/Harbour/01 Tide.mp3"_s) });

    EXPECT_EQ(runTask(queue->enqueueDownloads(songs, c.quality)), 1);
    waitIdle();

    // The file takes its name from the last part of the song's path, not from the title "Morning
    // Tide", and the folders in that path are not recreated.
    const QString path = QDir(folder).filePath(u"01 Tide.mp3"_s);
    const QList<DownloadTask> tasks = runTask(queue->listDownloadTasks());
    const std::optional<LibrarySong> row = runTask(repository->findSongById(songs.first().rowId));
    ASSERT_TRUE(row);
    if (c.saved) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        EXPECT_EQ(file.readAll(), bytes);
        // Success removes the task; what remains is the library row with the file's path and
        // lyrics. A failed task stays in the list, and its row must not point to any file.
        EXPECT_TRUE(tasks.isEmpty());
        EXPECT_EQ(row->localSongInfo->cachedFilePath, path);
        EXPECT_EQ(row->localSongInfo->savedLyrics, u"[00:01.00]la"_s);
        EXPECT_EQ(covers, 1);
        ASSERT_FALSE(countEvents.isEmpty());
        EXPECT_EQ(countEvents.last().count, 0);
        EXPECT_FALSE(countEvents.last().running);
        EXPECT_EQ(countEvents.last().route, u"/downloads"_s);
    } else {
        EXPECT_EQ(filesInFolder(), QStringList()) << "a partial file stayed";
        ASSERT_EQ(tasks.size(), 1);
        EXPECT_EQ(tasks.first().status, DownloadStatus::failed);
        EXPECT_FALSE(row->localSongInfo->cachedFilePath);
        EXPECT_TRUE(logText().contains(u"下载歌曲失败："_s));
    }
    // Has an effect only in the failing cases, since a finished download leaves no task. The keys
    // are the Subsonic token, salt, password and user name, which must not be stored with the
    // address.
    for (const DownloadTask& task : tasks) {
        const QUrlQuery query(QUrl(task.downloadUrl));
        for (const QString& key : { u"t"_s, u"s"_s, u"p"_s, u"u"_s })
            EXPECT_FALSE(query.hasQueryItem(key)) << task.downloadUrl.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Answers, DownloadOutcome,
    testing::Values(OutcomeCase { "plain-a", AudioQuality::origin, true },
        OutcomeCase { "same-a", AudioQuality::standard, true }, OutcomeCase { "away-a", AudioQuality::standard, true },
        OutcomeCase { "late-a", AudioQuality::standard, true },
        OutcomeCase { "error-a", AudioQuality::standard, false },
        OutcomeCase { "cut-big", AudioQuality::origin, false }));

TEST_F(DownloadQueueTest, RedirectsAreFollowedAndOnlyTheServerOriginSeesItsCredentials)
{
    const QList<LibrarySong> songs
        = stored({ song(u"same-a"_s, u"Same"_s, u"x/Same.mp3"_s), song(u"away-b"_s, u"Away"_s, u"x/Away.mp3"_s) });
    runTask(queue->enqueueDownloads(songs, AudioQuality::standard));
    waitIdle();

    EXPECT_EQ(filesInFolder(), (QStringList { u"Away.mp3"_s, u"Same.mp3"_s }));
    // Without this check the loop below would pass even if no request had reached the second
    // origin.
    ASSERT_FALSE(other.seen.isEmpty());
    for (const HttpServerRequest& request : std::as_const(other.seen)) {
        const QUrlQuery query(QString::fromUtf8(request.query));
        for (const QString& key : { u"t"_s, u"s"_s, u"u"_s, u"p"_s })
            EXPECT_FALSE(query.hasQueryItem(key)) << request.target.toStdString();
        EXPECT_TRUE(request.header("Authorization").isEmpty()) << request.target.toStdString();
    }
    // The server's own origin got its header on every request, redirects included.
    for (const HttpServerRequest& request : std::as_const(origin.seen))
        EXPECT_EQ(request.header("Authorization"), "Bearer header-secret") << request.target.toStdString();
    EXPECT_TRUE(logText().contains(u"重定向资源："_s));
    // Searched without the final "!" of the password, so a percent-encoded form would be found as
    // well.
    EXPECT_FALSE(logText().contains(u"s3cr3t"_s));
}

TEST_F(DownloadQueueTest, ALateLengthIsAwaitedAttemptByAttemptAndEachWaitIsPublished)
{
    const QList<LibrarySong> songs = stored({ song(u"late-c"_s, u"Late"_s, u"x/Late.mp3"_s) });
    runTask(queue->enqueueDownloads(songs, AudioQuality::standard));
    waitIdle();

    // Two answers without a length and one with it make exactly three; a higher count would mean
    // the queue kept asking after it knew the length.
    EXPECT_EQ(origin.headsFor.value(u"late-c"_s), origin.lateHeads);
    int waiting = 0;
    for (const DownloadTask& task : std::as_const(taskEvents))
        waiting += task.totalBytes == 0 && task.downloadedBytes == 0 ? 1 : 0;
    // Published once per wait (and as the task starts).
    EXPECT_GE(waiting, origin.lateHeads - 1);
    EXPECT_EQ(filesInFolder(), QStringList { u"Late.mp3"_s });
}

TEST_F(DownloadQueueTest, NamesStayUniqueAndInsideTheFolderAndExistingWorkIsNotRepeated)
{
    LibrarySong slashed = song(u"plain-c"_s, u"Duet"_s);
    slashed.artists = { u"Ada"_s, u"Bo"_s };
    // The last part, "..txt", has nothing before its first dot, and the file ends up as "_.mp3"
    // inside the folder. In the song above, the slash that joins the two artists becomes "_" for
    // the same reason: a title must not create or leave a directory.
    LibrarySong dots = song(u"plain-b"_s, u"x"_s, u"up/../..txt"_s);
    const QList<LibrarySong> songs = stored({ song(u"plain-a"_s, u"One"_s, u"A/Same.mp3"_s),
        song(u"same-b"_s, u"Two"_s, u"B/Same.flac"_s), slashed, dots });
    EXPECT_EQ(runTask(queue->enqueueDownloads(songs, AudioQuality::origin)), 4);
    waitIdle();

    EXPECT_EQ(filesInFolder(), (QStringList { u"Ada_Bo - Duet.mp3"_s, u"Same (2).mp3"_s, u"Same.mp3"_s, u"_.mp3"_s }));
    const int before = origin.seen.size();
    // Downloaded songs are not enqueued again.
    EXPECT_EQ(runTask(queue->enqueueDownloads(songs, AudioQuality::origin)), 0);
    waitIdle();
    EXPECT_EQ(origin.seen.size(), before);

    // An existing task stays as it is.
    const QList<LibrarySong> failing = stored({ song(u"error-a"_s, u"Broken"_s) });
    runTask(queue->enqueueDownloads(failing, AudioQuality::high));
    waitIdle();
    const QList<DownloadTask> first = runTask(queue->listDownloadTasks());
    ASSERT_EQ(first.size(), 1);
    // Returns 1 although no task is added, so the result is not a count of new tasks. The list
    // must equal the earlier one, which means the task also keeps its first quality, high, and its
    // failed status.
    EXPECT_EQ(runTask(queue->enqueueDownloads(failing, AudioQuality::low)), 1);
    EXPECT_EQ(runTask(queue->listDownloadTasks()), first);
}

TEST_F(DownloadQueueTest, PauseAllDuringADownloadFailsItPausesTheRestAndStartAllFinishesEachOnce)
{
    const QList<LibrarySong> songs = stored({ song(u"slow-big"_s, u"Big"_s, u"x/Big.mp3"_s),
        song(u"plain-a"_s, u"A"_s, u"x/A.mp3"_s), song(u"plain-b"_s, u"B"_s, u"x/B.mp3"_s) });
    runTask(queue->enqueueDownloads(songs, AudioQuality::origin));
    // Waits until body bytes have arrived, so that the pause hits a transfer in progress and not
    // one about to start.
    ASSERT_TRUE(waitUntil([this] { return queue->runningTask() && queue->runningTask()->downloadedBytes > 0; }));

    // The running download is included in the count.
    EXPECT_EQ(queue->pendingDownloadCount(), 3);
    QSignalSpy counted(queue.get(), &DownloadQueue::pendingDownloadCountChanged);

    // What the page's pause-all does.
    EXPECT_EQ(runTask(queue->pauseDownloadTasks(std::nullopt)), 3);
    // Pausing marks the tasks and the reset stops the transfer under way. That one ends as failed,
    // not paused, and its partial file must be gone.
    queue->resetDownloadEngine();
    runTask(queue->refreshDownloadQueue());
    waitIdle();
    QList<DownloadTask> tasks = runTask(queue->listDownloadTasks());
    ASSERT_EQ(tasks.size(), 3);
    EXPECT_EQ(tasks.at(0).status, DownloadStatus::paused);
    EXPECT_EQ(tasks.at(1).status, DownloadStatus::paused);
    EXPECT_EQ(tasks.at(2).status, DownloadStatus::failed);
    EXPECT_EQ(tasks.at(2).title, u"Big"_s);
    EXPECT_EQ(filesInFolder(), QStringList());

    // Start all; a second reset and refresh right away must not start a second chain.
    EXPECT_EQ(runTask(queue->resumeDownloadTasks(std::nullopt)), 3);
    runTask(queue->refreshDownloadQueue());
    queue->resetDownloadEngine();
    runTask(queue->refreshDownloadQueue());
    waitIdle();
    // The reset above may have stopped a transfer that had just begun again and left it failed, so
    // a second round picks up whatever remains.
    runTask(queue->resumeDownloadTasks(std::nullopt));
    runTask(queue->refreshDownloadQueue());
    waitIdle();
    // Exactly three names and no "(2)" copy show that no song was saved twice.
    EXPECT_EQ(filesInFolder(), (QStringList { u"A.mp3"_s, u"B.mp3"_s, u"Big.mp3"_s }));
    EXPECT_TRUE(runTask(queue->listDownloadTasks()).isEmpty());
    EXPECT_EQ(queue->pendingDownloadCount(), 0);
    EXPECT_GE(counted.count(), 1);
}

TEST_F(DownloadQueueTest, ProgressIsPublishedAtMostAboutTenTimesASecond)
{
    const QList<LibrarySong> songs = stored({ song(u"slow-big"_s, u"Big"_s, u"x/Big.mp3"_s) });
    QElapsedTimer elapsed;
    elapsed.start();
    runTask(queue->enqueueDownloads(songs, AudioQuality::origin));
    waitIdle();
    int progress = 0;
    for (const DownloadTask& task : std::as_const(taskEvents))
        progress += task.downloadedBytes > 0 ? 1 : 0;
    EXPECT_GE(progress, 2);
    // One event per 100 ms plus three to spare: a run of 1000 ms may publish up to 13. The clock
    // starts before the songs are enqueued, so the bound is generous.
    EXPECT_LE(progress, elapsed.elapsed() / 100 + 3);
    ASSERT_FALSE(taskEvents.isEmpty());
    // The limit on the rate must not swallow the final event, which has to carry the full size.
    EXPECT_EQ(taskEvents.last().downloadedBytes, origin.files.value(u"big"_s).size());
}

TEST_F(DownloadQueueTest, StoredCredentialsAreScrubbedAndNoSecretReachesTheFileOrTheLog)
{
    // Written straight into the table, past the queue, to imitate a row that still holds
    // credentials both before the host and in the query. After prepare() only id and format are
    // left.
    runTask(db->execute(u"INSERT INTO download_task (_id, title, quality, download_url, suffix, create_time, "
                        "downloaded_bytes, total_bytes, download_status) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"_s,
        { u"old"_s, u"Old"_s, 0, u"http://bob:pw@host:4533/rest/stream?id=9&u=bob&t=abc123&s=salt99&format=raw"_s,
            u"mp3"_s, 0, 0, 0, 2 }));
    runTask(queue->prepare());
    EXPECT_EQ(rows(u"SELECT download_url FROM download_task WHERE _id = 'old'"_s).first().text(u"download_url"),
        u"http://host:4533/rest/stream?id=9&format=raw"_s);

    const QList<LibrarySong> songs
        = stored({ song(u"error-a"_s, u"Broken"_s), song(u"away-b"_s, u"Fine"_s, u"x/Fine.mp3"_s) });
    runTask(queue->enqueueDownloads(songs, AudioQuality::standard));
    waitIdle();

    QStringList secrets { u"s3cr3t!"_s, u"header-secret"_s };
    // The token and salt are made by the client, so their values are collected from what the
    // origin actually received.
    for (const HttpServerRequest& request : std::as_const(origin.seen)) {
        const QUrlQuery query(QString::fromUtf8(request.query));
        for (const QString& key : { u"t"_s, u"s"_s, u"p"_s }) {
            if (query.hasQueryItem(key))
                secrets.append(query.queryItemValue(key));
        }
    }
    // Two secrets are fixed, so a third proves that at least one came from a query and the search
    // below is not pointless.
    ASSERT_GE(secrets.size(), 3) << "the client sent no credential in its query";
    // Moves the pages from the write-ahead log into the main database file. The loop then reads
    // every file whose name starts with the database's, so a secret in a side file would be found
    // too.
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
}

TEST_F(DownloadQueueTest, OnAMobileNetworkTheAutomaticDownloadOnlyWarns)
{
    mobile = true;
    transform.autoDownloadSongTypes = QStringList { u"frequently_song"_s };
    // The stored song gives the automatic download something it could pick, though nothing may be
    // queued or requested.
    stored({ song(u"plain-a"_s, u"A"_s) });
    runTask(queue->autoDownloadSongs());
    EXPECT_TRUE(logText().contains(u"当前为移动网络，跳过自动下载"_s));
    EXPECT_TRUE(runTask(queue->listDownloadTasks()).isEmpty());
    EXPECT_TRUE(origin.seen.isEmpty());
}

TEST(DownloadTaskFromSong, TitleAndSuffixFollowThePathTheArtistsAndTheQuality)
{
    struct Case
    {
        QStringList artists;
        QString title;
        std::optional<QString> path;
        AudioQuality quality;
        AudioFormat format;
        QString expectedTitle;
        QString expectedSuffix;
    };
    // A path gives the title: its last part up to the first dot, with "\\" also taken as a
    // separator. A missing or empty path, or one whose only slash comes first, falls back to
    // artists and title. Quality origin keeps the song's own flac suffix; any other quality takes
    // the chosen format, unless that format is origin too.
    const QList<Case> cases {
        { { u"A"_s, u"B"_s }, u"Song"_s, std::nullopt, AudioQuality::origin, AudioFormat::mp3, u"A/B - Song"_s,
            u"flac"_s },
        { {}, u"Song"_s, u""_s, AudioQuality::high, AudioFormat::opus, u"Song"_s, u"opus"_s },
        { { u"A"_s }, u"Song"_s, u"dir/01 Track.live.flac"_s, AudioQuality::low, AudioFormat::aac, u"01 Track"_s,
            u"aac"_s },
        { { u"A"_s }, u"Song"_s, u"dir\\win.flac"_s, AudioQuality::origin, AudioFormat::mp3, u"win"_s, u"flac"_s },
        { { u"A"_s }, u"Song"_s, u"/top.flac"_s, AudioQuality::high, AudioFormat::origin, u"A - Song"_s, u"flac"_s },
    };
    for (const Case& c : cases) {
        LibrarySong song;
        song.rowId = u"row"_s;
        song.artists = c.artists;
        song.title = c.title;
        song.path = c.path;
        song.suffix = u"flac"_s;
        const DownloadTask task = DownloadQueue::taskFromSong(song, c.quality, c.format, QDateTime::currentDateTime());
        EXPECT_EQ(task.title, c.expectedTitle) << c.path.value_or(u"-"_s).toStdString();
        EXPECT_EQ(task.suffix, c.expectedSuffix) << c.path.value_or(u"-"_s).toStdString();
        EXPECT_EQ(task.status, DownloadStatus::pending);
        // A new task carries no address, so making one needs neither a server nor credentials.
        EXPECT_EQ(task.downloadUrl, QString());
    }
}

} // namespace
