/*
 * Runs a LocalProxy on loopback between an engine's requests and a small origin server, then
 * checks the answers, the songs cache folder, the events and the recorded failures. A typical test
 * registers a song, which fills both the queue's entries and the origin's files, builds its media
 * from that entry, and requests the uri with the media's headers. The shared origin, the HTTP
 * client and the tests live on one thread, so waiting has to keep the event loop turning; plain
 * blocking is used only where a busy main thread is the point. Cache files are looked at after an
 * event or a writer count has shown that writing ended, because the end of an answer does not
 * prove it.
 */
#include "PlaybackTestSupport.h"
#include "ProxyTestSupport.h"

#include "core/EventBus.h"
#include "core/Events.h"
#include "core/Log.h"
#include "playback/AudioCacheStore.h"
#include "playback/LocalProxy.h"
#include "playback/PlaybackMedia.h"
#include "support/FakeStreamCacheQueue.h"
#include "support/TestSettings.h"
#include "support/TestTask.h"

#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QSemaphore>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>
#include <future>
#include <gtest/gtest.h>
#include <thread>

using namespace playbacktest;

namespace {

// What is left of a reply once it has finished. A status of 0 means that no HTTP status arrived at
// all, for instance after a refused connection.
struct Fetched
{
    int status = 0;
    QMap<QByteArray, QByteArray> headers; // lower-case names
    // Holds whatever came through, also when error is set, so a test can measure how much of a cut
    // answer arrived.
    QByteArray body;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
};

// Puts the file's size into the lyrics, so the text of the event tells how much was on disk when
// the tags were read: a whole song of 300 * 1024 bytes gives "lyrics of 307200".
class LyricsFromTags : public TagLyricsReader
{
public:
    std::optional<QString> lyricsOf(const QString& path) override
    {
        QFile file(path);
        // A missing file throws instead of giving an empty optional, which keeps "could not be
        // read" apart from "has no lyrics".
        if (!file.open(QIODevice::ReadOnly))
            throw std::runtime_error("unreadable");
        return u"lyrics of "_s + QString::number(file.size());
    }
};

// The order of the members matters. The proxy and the builder are made from servers, store, bus
// and queue, and members are destroyed in reverse order, so those stand above the two that use
// them.
class ProxyTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        initLogging(false);
        store = std::make_unique<AudioCacheStore>(AudioCacheContext { .settings = &prefs.settings });
        // The folders have to exist before the proxy and the builder use the store. The check
        // below stops the test here, since without a cache every later expectation about files
        // would fail for an unrelated reason.
        runTask(store->prepareFolders(AppPaths::underRoots(dir.filePath(u"cache"_s), dir.filePath(u"support"_s))));
        ASSERT_TRUE(store->paths().cacheEnabled);
        // The key has to match the serverId that song() sets. Tests replace this value to move the
        // server to another address.
        servers.bases[u"srv"_s] = origin.base();

        StreamCachingContext caching;
        caching.bus = &bus;
        queue.cache = store.get();
        queue.settings = &prefs.settings;
        caching.queue = &queue;
        caching.tagReader = std::make_shared<LyricsFromTags>();
        proxy = std::make_unique<LocalProxy>(servers, caching);
        // Started before any media is built, because the uris carry the proxy's port.
        ASSERT_TRUE(proxy->start());
        builder = std::make_unique<MediaBuilder>(servers, *store, &prefs.settings);
        // Events become plain strings in the order of their arrival, so one list comparison checks
        // order, count and content together.
        subscriptions.push_back(
            bus.on<SongCachedEvent>([this](const SongCachedEvent& e) { events.append(u"cached "_s + e.songId); }));
        subscriptions.push_back(bus.on<SongTagLyricEvent>([this](const SongTagLyricEvent& e) {
            // Notes whether the cache file exists at the moment the event is handled, which tells
            // a kept file from one already removed after its lyrics were read.
            events.append(u"lyric "_s + e.songId + u" "_s + e.lyric
                + (QFile::exists(cacheFileOf(e.songId)) ? u" on disk"_s : u""_s));
        }));
    }

    // Registers a song on both sides: the entry under its id in the queue, and the bytes under the
    // file name at the origin. The result is a copy, so a later change, such as a known size, has
    // to be made in queued[id].
    AudioInfo song(const QString& id, const QString& file, qsizetype size = 300 * 1024)
    {
        AudioInfo e = entry(id, u"mp3"_s);
        e.serverId = u"srv"_s;
        e.itemId = file;
        queued.insert(id, e);
        // Bytes are made once for each file name, with a seed taken from the name. A second call
        // with the same name keeps the first content and ignores its size argument.
        if (!origin.files.contains(file))
            origin.files.insert(file, randomBytes(size, quint32(qHash(file))));
        return e;
    }
    // Works from the entry as it now stands in the queue, so the id has to be registered through
    // song() first.
    QString cacheFileOf(const QString& id) { return store->cachedAudioPath(queued.value(id)); }

    // Sends one request and waits for its end. The reply is read in full before deleteLater, so
    // the result does not depend on it any more.
    Fetched fetch(const QString& url, const HttpHeaders& headers = {}, const QByteArray& method = "GET")
    {
        QNetworkRequest request { QUrl(url) };
        // Redirects are not followed, otherwise a test would see the final answer instead of the
        // 302 and its location header.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        for (const auto& [name, value] : headers)
            request.setRawHeader(name, value);
        QNetworkReply* reply = client.sendCustomRequest(request, method);
        // Waits by polling while events are handled. The reply, and an origin on this thread,
        // could make no progress if the thread simply blocked here.
        waitUntil([reply] { return reply->isFinished(); }, 30s);
        Fetched fetched;
        fetched.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        for (const auto& [name, value] : reply->rawHeaderPairs())
            fetched.headers.insert(name.toLower(), value);
        fetched.body = reply->readAll();
        fetched.error = reply->error();
        reply->deleteLater();
        return fetched;
    }
    // The extra headers come last, and setRawHeader replaces an earlier value, so an extra header
    // wins over one of the same name from the media.
    Fetched fetch(const EngineMedia& media, HttpHeaders extra = {}) { return fetch(media.uri, media.headers + extra); }
    // Builds an address by hand, without the MediaBuilder, so a test can put anything behind the
    // server's segment. Port and token are read at each call and so follow a restart.
    QString proxyPath(const QByteArray& rest) const
    {
        return u"http://127.0.0.1:"_s + QString::number(proxy->port()) + u"/"_s + QString::fromLatin1(proxy->token())
            + u"/ssrv/"_s + QString::fromLatin1(rest);
    }
    // Lists markers ending in ".caching" as well, so an empty list means that neither a song nor
    // an unfinished write was left behind.
    QStringList songsFolderFiles() const { return QDir(store->songsCacheFolder()).entryList(QDir::Files, QDir::Name); }

    // Declared first and therefore destroyed last: the folder is removed after the store and the
    // proxy that work in it are gone.
    QTemporaryDir dir;
    TestSettings prefs;
    // Bound to a part of prefs, so it has to stay below that member. A change through it shows at
    // once in the settings that store, queue and builder were given.
    TransformSettings& transform = prefs.settings.transformSettings;
    // The entries the engine was handed, cached in the store.
    FakeStreamCacheQueue queue;
    // Shorthands for the queue's own containers, not copies; they have to be declared after queue.
    QMap<QString, AudioInfo>& queued = queue.entries;
    QList<std::pair<QString, StreamFailure>>& failures = queue.failures;
    EventBus bus;
    OriginServer origin;
    FakePlaybackServers servers;
    std::unique_ptr<AudioCacheStore> store;
    std::unique_ptr<LocalProxy> proxy;
    std::unique_ptr<MediaBuilder> builder;
    QNetworkAccessManager client;
    QStringList events;
    // Last member, so first destroyed: the handlers capture this fixture and use events, queue and
    // store.
    std::vector<Subscription> subscriptions;
};

// Answers every request with the bytes it holds, then closes: a body that
// only the close ends.
struct ClosingOrigin
{
    QTcpServer server;
    // The raw bytes of the answer, status line and headers included. It is read when a request has
    // fully arrived, so a test may change it between requests.
    QByteArray answer;

    ClosingOrigin()
    {
        // Port 0 lets the system choose a free port, which base() then reads back.
        server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* socket = server.nextPendingConnection()) {
                // One buffer for each connection, because a request may arrive in several pieces.
                // The readyRead handler shares its ownership, so it lasts as long as that
                // connection needs it.
                auto request = std::make_shared<QByteArray>();
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, request] {
                    *request += socket->readAll();
                    // Only the blank line after the headers is waited for, which is enough for
                    // requests without a body.
                    if (!request->contains("\r\n\r\n"))
                        return;
                    socket->write(answer);
                    // Closes only after the bytes already written have gone out, so the receiver
                    // gets the full answer and then the end of the connection.
                    socket->disconnectFromHost();
                });
            }
        });
    }
    QString base() const { return u"http://127.0.0.1:"_s + QString::number(server.serverPort()) + u"/"_s; }
};

} // namespace

TEST_F(ProxyTest, StreamsTheSongAndLeavesACompleteCacheFileWithItsEvents)
{
    // The space and the Chinese characters in the id check that the name survives its way through
    // request headers and comes out decoded in the file name.
    const AudioInfo e = song(u"row 1 晴天"_s, u"a.mp3"_s);
    const EngineMedia media = builder->mediaForSong(e, proxy.get());
    ASSERT_TRUE(media.uri.startsWith(u"http://127.0.0.1:"_s + QString::number(proxy->port()) + u"/"_s));
    EXPECT_TRUE(media.uri.contains(QString::fromLatin1(proxy->token())));

    const Fetched got = fetch(media);
    EXPECT_EQ(got.status, 200);
    EXPECT_EQ(got.body, origin.files.value(u"a.mp3"_s));
    // The answer can end before the cache file is finished, so the events are waited for and not
    // assumed to be there when fetch returns.
    ASSERT_TRUE(waitUntil([&] { return events.size() == 2; }));
    const QString file = cacheFileOf(e.id);
    EXPECT_TRUE(file.contains(u"row 1 晴天"_s)) << "saved under its decoded name";
    QFile cached(file);
    ASSERT_TRUE(cached.open(QIODevice::ReadOnly));
    EXPECT_EQ(cached.readAll(), origin.files.value(u"a.mp3"_s));
    EXPECT_FALSE(QFile::exists(cachingMarkerOf(file)));
    // The size 307200 is 300 * 1024: the lyrics were read from the complete file, and the lyric
    // event came before the cached event.
    EXPECT_EQ(events, (QStringList { u"lyric row 1 晴天 lyrics of 307200 on disk"_s, u"cached row 1 晴天"_s }));

    // Upstream saw the playback headers and the engine's Range, nothing private.
    const HttpServerRequest& upstream = origin.seen.last();
    EXPECT_EQ(upstream.header("X-Auth"), "secret-token");
    EXPECT_EQ(upstream.header("Accept-Encoding"), "identity");
    // Save path and audio id are meant for the proxy itself and must not travel on to the server.
    EXPECT_TRUE(upstream.header("X-Tolvane-SavePath").isEmpty());
    EXPECT_TRUE(upstream.header("X-Tolvane-AudioId").isEmpty());
    EXPECT_EQ(upstream.path, "/music/a.mp3");
    EXPECT_EQ(upstream.query, "u=alice&p=s3cr3t");

    // Now the media is the file itself.
    const EngineMedia again = builder->mediaForSong(e, proxy.get());
    // Once the cache file is complete the builder skips the proxy and gives a file address, which
    // needs no request headers.
    EXPECT_EQ(again.uri, QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded));
    EXPECT_TRUE(again.headers.isEmpty());
}

TEST_F(ProxyTest, WithoutSavingTheFileGoesAfterTheLyricsAndTheCachedEventStillComes)
{
    transform.saveWhenStreaming = false;
    const AudioInfo e = song(u"r2"_s, u"b.mp3"_s);
    fetch(builder->mediaForSong(e, proxy.get()));
    ASSERT_TRUE(waitUntil([&] { return events.size() == 2; }));
    // The size in the lyrics shows that the file was whole when its tags were read; the missing "
    // on disk" shows that it was gone when the event was handled.
    EXPECT_EQ(events, (QStringList { u"lyric r2 lyrics of 307200"_s, u"cached r2"_s }));
    EXPECT_TRUE(songsFolderFiles().isEmpty());
}

struct RefusedCase
{
    const char* name;
    int status;
};

TEST_F(ProxyTest, RefusesRequestsThatAreNotForwardable)
{
    // The song exists at the origin, so a request wrongly let through would succeed and be noticed
    // instead of ending in a 404.
    song(u"r"_s, u"a.mp3"_s);
    const QString port = QString::number(proxy->port());
    const QString token = QString::fromLatin1(proxy->token());
    const struct
    {
        QString url;
        QByteArray method;
        int status;
    } cases[] = {
        { u"http://127.0.0.1:"_s + port + u"/ssrv/music/a.mp3"_s, "GET", 403 },
        { u"http://127.0.0.1:"_s + port + u"/wrongtoken/ssrv/music/a.mp3"_s, "GET", 403 },
        { u"http://127.0.0.1:"_s + port + u"/music/a.mp3?"_s + token, "GET", 403 },
        { proxyPath("music/a.mp3"), "POST", 405 },
        { proxyPath("music/a.mp3"), "DELETE", 405 },
        { proxyPath("/127.0.0.2:9/x"), "GET", 400 },
        { proxyPath("http://127.0.0.2:9/x"), "GET", 400 },
        { proxyPath("http:/x"), "GET", 400 },
    };
    for (const auto& c : cases) {
        const Fetched got = fetch(c.url, {}, c.method);
        EXPECT_EQ(got.status, c.status) << c.url.toStdString() << " " << c.method.constData();
    }
    // Refusal has to come before any contact with the server, not merely show in the status.
    EXPECT_TRUE(origin.seen.isEmpty());
    EXPECT_TRUE(songsFolderFiles().isEmpty());
}

TEST_F(ProxyTest, AnswersWith500WithoutAClientOrWhenTheUpstreamIsDead)
{
    const AudioInfo e = song(u"r"_s, u"a.mp3"_s);
    // Nothing is expected to listen on this port, so the connection fails and the engine must get
    // a 500 instead of waiting for an answer.
    servers.bases[u"srv"_s] = u"http://127.0.0.1:1/"_s;
    const EngineMedia media = builder->mediaForSong(e, proxy.get());
    EXPECT_EQ(fetch(media).status, 500);
    // Now the id leads to no server at all, while the media built before is still in use.
    servers.bases.remove(u"srv"_s);
    EXPECT_EQ(fetch(media).status, 500);
    EXPECT_TRUE(songsFolderFiles().isEmpty());
}

TEST_F(ProxyTest, DecodesGzipAndKeepsAnEarlierWarningInFront)
{
    const AudioInfo e = song(u"r"_s, u"g.mp3"_s);
    // Set before the media is built, since the route decides which of the origin's answers the
    // song's address leads to.
    servers.route = u"gzip"_s;
    const Fetched got = fetch(builder->mediaForSong(e, proxy.get()));
    EXPECT_EQ(got.status, 200);
    EXPECT_EQ(got.body, origin.files.value(u"g.mp3"_s));
    // The body has been decoded on the way, so a header that still announced gzip would make the
    // engine decode it a second time.
    EXPECT_FALSE(got.headers.contains("content-encoding"));
    // The origin's warning stays first and the proxy's own is appended after a comma, in one
    // header value.
    EXPECT_EQ(got.headers.value("warning"), "199 origin \"old\", 214 TolvaneProxy \"GZIP decoded\"");
    // The decoded body, undeclared in length, completes the cache.
    ASSERT_TRUE(waitUntil([&] { return events.contains(u"cached r"_s); }));
    QFile cached(cacheFileOf(e.id));
    ASSERT_TRUE(cached.open(QIODevice::ReadOnly));
    EXPECT_EQ(cached.readAll(), origin.files.value(u"g.mp3"_s));
}

TEST_F(ProxyTest, RewritesRedirectsInsideTheBaseAndLeavesOthersAbsolute)
{
    song(u"r"_s, u"a.mp3"_s);
    const Fetched same = fetch(proxyPath("same/a.mp3"));
    EXPECT_EQ(same.status, 302);
    // The target lies below the server's base, so it is rewritten to a path with the token and the
    // server's segment. The engine then comes back through the proxy; the query is kept.
    EXPECT_EQ(same.headers.value("location"), "/" + proxy->token() + "/ssrv/music/a.mp3?moved=1");
    // The rewritten location has no scheme or host, so they are put in front again, as a client
    // does when it resolves it against the request.
    const Fetched followed = fetch(
        u"http://127.0.0.1:"_s + QString::number(proxy->port()) + QString::fromLatin1(same.headers.value("location")));
    EXPECT_EQ(followed.body, origin.files.value(u"a.mp3"_s));

    const Fetched away = fetch(proxyPath("away"));
    EXPECT_EQ(away.status, 302);
    // This target is outside the base, so the proxy has no path of its own for it and passes the
    // address on unchanged.
    EXPECT_EQ(away.headers.value("location"), "http://127.0.0.2:9/elsewhere?x=1");
}

TEST_F(ProxyTest, OnlyAWholeSongBecomesACacheFile)
{
    const AudioInfo e = song(u"r"_s, u"a.mp3"_s);
    const EngineMedia media = builder->mediaForSong(e, proxy.get());
    const QByteArray file = origin.files.value(u"a.mp3"_s);

    // A seek's range answer streams but is never cached.
    const Fetched part = fetch(media, { { "Range", "bytes=1000-" } });
    EXPECT_EQ(part.status, 206);
    EXPECT_EQ(part.body, file.mid(1000));
    EXPECT_EQ(origin.seen.last().header("Range"), "bytes=1000-");
    // An error page neither.
    servers.route = u"missing"_s;
    EXPECT_EQ(fetch(builder->mediaForSong(e, proxy.get())).status, 404);
    servers.route = u"music"_s;
    // The condition never holds, so this only lets events run for 50 ms. A file or an event that
    // should not exist gets the time to appear before the checks.
    waitUntil([] { return false; }, 50ms);
    EXPECT_TRUE(songsFolderFiles().isEmpty());
    EXPECT_TRUE(events.isEmpty());

    // The engine's first request, "bytes=0-", covers the whole song.
    const Fetched whole = fetch(media, { { "Range", "bytes=0-" } });
    // The status is 206 here as it was for the refused range, so status alone does not decide
    // about caching; what counts is that the range covers the song from its first byte to its
    // last.
    EXPECT_EQ(whole.status, 206);
    ASSERT_TRUE(waitUntil([&] { return events.contains(u"cached r"_s); }));
    // Exactly one name: the song is there and its marker is gone.
    EXPECT_EQ(songsFolderFiles(), QStringList { QFileInfo(cacheFileOf(e.id)).fileName() });
}

TEST_F(ProxyTest, AnErrorAnswerOrAPageStreamsToTheEngineIsReportedAndNeverCached)
{
    using Kind = StreamFailure::Kind;
    const QByteArray subsonicError = R"({"subsonic-response":{"status":"failed","version":"1.10.2",)"
                                     R"("error":{"code":40,"message":"Wrong username or password"}}})";
    // An error status gives httpStatus whatever the body says. Under a 200 the body decides: an
    // error message or a web page is a serverError, other text is notAudio. The detail is the
    // message with its code, as in "Song not found (70)", else the page's title, else the status
    // phrase, else the kind of content. "portal-as-octets" shows that the declared type alone is
    // not believed.
    const struct
    {
        const char* name;
        CannedAnswer answer;
        StreamFailure failure;
    } cases[] = {
        { "refused", { 401, "application/json", subsonicError },
            { Kind::httpStatus, 401, u"Wrong username or password (40)"_s } },
        { "error-in-success", { 200, "application/json; charset=utf-8", subsonicError },
            { Kind::serverError, 200, u"Wrong username or password (40)"_s } },
        { "xml-error",
            { 200, "text/xml",
                R"(<?xml version="1.0"?><subsonic-response status="failed"><error code="70" message="Song not found"/></subsonic-response>)" },
            { Kind::serverError, 200, u"Song not found (70)"_s } },
        { "server-page", { 502, "text/html", "<html><head><title>Bad Gateway</title></head><body>nginx</body></html>" },
            { Kind::httpStatus, 502, u"Bad Gateway"_s } },
        { "bare-status", { 503, {}, {} }, { Kind::httpStatus, 503, u"Service Unavailable"_s } },
        { "portal-as-octets",
            { 200, "application/octet-stream", "<!DOCTYPE html><html><title>Sign in</title><body>wifi</body></html>" },
            { Kind::serverError, 200, u"Sign in"_s } },
        { "text-without-type", { 200, {}, "Unauthorized\n" }, { Kind::notAudio, 200, u"text"_s } },
    };
    servers.route = u"page"_s;
    for (const auto& c : cases) {
        const QString name = QString::fromLatin1(c.name);
        origin.pages.insert(name, c.answer);
        const AudioInfo e = song(name, name);
        const Fetched got = fetch(builder->mediaForSong(e, proxy.get()));
        EXPECT_EQ(got.status, c.answer.status) << c.name;
        EXPECT_EQ(got.body, c.answer.body) << c.name;
        // Both conditions are needed: the writer count is also 0 before a writer has begun, and a
        // failure alone does not say that the path has been let go.
        ASSERT_TRUE(waitUntil([&] { return proxy->cacheWriters().count() == 0 && !failures.isEmpty(); })) << c.name;
        EXPECT_EQ(failures.last().first, name) << c.name;
        EXPECT_EQ(failures.last().second, c.failure)
            << c.name << " " << streamFailureLogText(failures.last().second).toStdString();
        // Emptied for the next round, whose wait would otherwise be satisfied by this failure.
        failures.clear();
    }
    EXPECT_TRUE(songsFolderFiles().isEmpty());
    EXPECT_TRUE(events.isEmpty());

    // A dead line is reported too.
    servers.bases[u"srv"_s] = u"http://127.0.0.1:9/"_s;
    const AudioInfo dead = song(u"dead"_s, u"dead.mp3"_s);
    // The status 500 is the proxy's own, as no server answered; the failure therefore has the kind
    // unreachable and not httpStatus.
    EXPECT_EQ(fetch(builder->mediaForSong(dead, proxy.get())).status, 500);
    ASSERT_TRUE(waitUntil([&] { return !failures.isEmpty(); }));
    EXPECT_EQ(failures.last().second.kind, Kind::unreachable);
    EXPECT_FALSE(failures.last().second.detail.isEmpty());
}

TEST_F(ProxyTest, AWholeAnswerOfAnotherSizeThanTheSongIsNotCached)
{
    AudioInfo e = song(u"sized"_s, u"sized.mp3"_s);
    const QByteArray file = origin.files.value(e.itemId);
    // The library now claims 307201 bytes where the origin sends 307200. The answer is complete by
    // its own measure, yet it must not pass as this song.
    queued[e.id].size = file.size() + 1;
    EXPECT_EQ(fetch(builder->mediaForSong(queued.value(e.id), proxy.get())).body, file);
    queued[e.id].size = file.size();
    // The engine gets the same body in both rounds. Only the cache treats them differently.
    EXPECT_EQ(fetch(builder->mediaForSong(queued.value(e.id), proxy.get())).body, file);
    ASSERT_TRUE(waitUntil([&] { return events.contains(u"cached sized"_s); }));
    // One event for two full downloads: the first, with the wrong size, caused none. The check
    // below adds that such a mismatch is not reported as a stream failure either.
    EXPECT_EQ(events.count(u"cached sized"_s), 1);
    EXPECT_TRUE(failures.isEmpty());
}

TEST_F(ProxyTest, IgnoresASavePathTheQueueWouldNotCacheTo)
{
    const AudioInfo e = song(u"r"_s, u"a.mp3"_s);
    EngineMedia media = builder->mediaForSong(e, proxy.get());
    const QString elsewhere = dir.filePath(u"evil.mp3"_s);
    const QString sibling = store->songsCacheFolder() + u"/other.mp3"_s;
    // One path outside the songs folder, one beside the song's own file, and one that takes a
    // detour through ".." to a slightly different name. Being inside the folder is not enough; the
    // path has to be the one that belongs to the song.
    for (const QString& path : { elsewhere, sibling, store->songsCacheFolder() + u"/../songs/r.mp3x"_s }) {
        HttpHeaders headers;
        // Only the save path is exchanged. The other headers stay as the builder made them, so the
        // path is the only reason not to cache.
        for (const auto& h : media.headers)
            headers.append(h.first == savePathHeader ? header(savePathHeader, encodeSavePath(path)) : h);
        // A rejected path costs only the caching; the song itself still streams in full.
        EXPECT_EQ(fetch(media.uri, headers).body, origin.files.value(u"a.mp3"_s));
        EXPECT_FALSE(QFile::exists(path));
    }
    // An id that names no queue entry.
    HttpHeaders unknownId;
    // The save path is right this time, but without a queue entry there is nothing to check it
    // against.
    for (const auto& h : media.headers)
        unknownId.append(h.first == audioIdHeader ? header(audioIdHeader, "nobody") : h);
    fetch(media.uri, unknownId);
    waitUntil([] { return false; }, 50ms);
    EXPECT_TRUE(songsFolderFiles().isEmpty());
    EXPECT_FALSE(QFile::exists(elsewhere));
}

TEST_F(ProxyTest, ACutBodyLeavesNoCacheFileAndACutEngineStillCachesTheWholeSong)
{
    const AudioInfo cut = song(u"cut"_s, u"c.mp3"_s);
    servers.route = u"cut"_s;
    const EngineMedia media = builder->mediaForSong(cut, proxy.get());
    // The added parameter tells the origin to stop after 100000 of the 307200 bytes.
    const Fetched broken = fetch(media.uri + u"&at=100000"_s, media.headers);
    // The cut has to reach the engine as an error. A clean end would make a third of the song look
    // like all of it.
    EXPECT_NE(broken.error, QNetworkReply::NoError);
    EXPECT_LT(broken.body.size(), origin.files.value(u"c.mp3"_s).size());
    waitUntil([] { return false; }, 50ms);
    EXPECT_TRUE(songsFolderFiles().isEmpty());

    // The engine leaves after the first bytes of a slow song; the cache goes on.
    servers.route = u"slow"_s;
    const AudioInfo left = song(u"left"_s, u"l.mp3"_s, 600 * 1024);
    const EngineMedia slow = builder->mediaForSong(left, proxy.get());
    // A bare socket instead of the HTTP client, so that the test decides how much is read and can
    // drop the connection in the middle of the body.
    QTcpSocket engine;
    engine.connectToHost(QHostAddress::LocalHost, proxy->port());
    ASSERT_TRUE(engine.waitForConnected(2000));
    // Only path and query belong in the request line, so scheme and host are taken off the encoded
    // address.
    QByteArray request
        = "GET " + QUrl(slow.uri).toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority) + " HTTP/1.1\r\n";
    for (const auto& [name, value] : slow.headers)
        request += name + ": " + value + "\r\n";
    engine.write(request + "\r\n");
    // Little of the 614400 bytes, but enough to show that the body is flowing and the cache file
    // has been begun.
    ASSERT_TRUE(waitUntil([&] { return engine.bytesAvailable() > 20000; }));
    engine.abort();
    // The marker is checked before events run again, while the slow origin still has most of the
    // song to send.
    EXPECT_TRUE(QFile::exists(cachingMarkerOf(cacheFileOf(left.id))));
    // Completion now depends on the proxy alone, since no engine reads any more. The longer limit
    // allows for the slow route.
    ASSERT_TRUE(waitUntil([&] { return events.contains(u"cached left"_s); }, 20s));
    QFile cached(cacheFileOf(left.id));
    ASSERT_TRUE(cached.open(QIODevice::ReadOnly));
    EXPECT_EQ(cached.readAll(), origin.files.value(u"l.mp3"_s));
    EXPECT_FALSE(QFile::exists(cachingMarkerOf(cacheFileOf(left.id))));
}

TEST_F(ProxyTest, ASlowEngineHoldsTheUpstreamBack)
{
    const AudioInfo e = song(u"big"_s, u"big.mp3"_s, 48 * 1024 * 1024);
    const EngineMedia media = builder->mediaForSong(e, proxy.get());
    QTcpSocket engine;
    // With a small read buffer and no reads, the socket soon stops taking data from the system.
    // The pressure then has to pass from the engine's connection through the proxy to the origin.
    engine.setReadBufferSize(16 * 1024);
    engine.connectToHost(QHostAddress::LocalHost, proxy->port());
    ASSERT_TRUE(engine.waitForConnected(2000));
    QByteArray request
        = "GET " + QUrl(media.uri).toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority) + " HTTP/1.1\r\n";
    for (const auto& [name, value] : media.headers)
        request += name + ": " + value + "\r\n";
    engine.write(request + "\r\n");
    ASSERT_TRUE(waitUntil([&] { return origin.lastSource != nullptr; }));
    // Time enough for a proxy that did not hold back to pull far more from a local origin than the
    // limit below.
    waitUntil([] { return false; }, 700ms);
    // Socket buffers on both legs hold a few MiB; the song is far larger.
    EXPECT_LT(origin.lastSource->served, 20 * 1024 * 1024);
    engine.abort();
}

TEST_F(ProxyTest, OneWriterPerCachePath)
{
    servers.route = u"slow"_s;
    const AudioInfo e = song(u"r"_s, u"a.mp3"_s);
    const EngineMedia media = builder->mediaForSong(e, proxy.get());
    QNetworkRequest first { QUrl(media.uri) };
    for (const auto& [name, value] : media.headers)
        first.setRawHeader(name, value);
    // Started without waiting, so that it is still running when the second request arrives.
    QNetworkReply* running = client.get(first);
    // The first request must hold the cache path before the second is sent; otherwise it would be
    // open which of the two writes.
    ASSERT_TRUE(waitUntil([&] { return proxy->cacheWriters().count() == 1; }));
    // The second request for the same song streams past the cache.
    const Fetched second = fetch(media);
    EXPECT_EQ(second.body, origin.files.value(u"a.mp3"_s));
    waitUntil([&] { return running->isFinished(); }, 20s);
    ASSERT_TRUE(waitUntil([&] { return events.contains(u"cached r"_s); }));
    // Both requests delivered the whole song, but only one of them wrote the file and announced
    // it.
    EXPECT_EQ(events.count(u"cached r"_s), 1);
    QFile cached(cacheFileOf(e.id));
    ASSERT_TRUE(cached.open(QIODevice::ReadOnly));
    EXPECT_EQ(cached.readAll(), origin.files.value(u"a.mp3"_s));
    running->deleteLater();
}

TEST_F(ProxyTest, ALineSwitchTakesEffectAtTheNextRequest)
{
    const AudioInfo e = song(u"r"_s, u"a.mp3"_s);
    const EngineMedia media = builder->mediaForSong(e, proxy.get());
    OriginServer backup;
    backup.files = origin.files;
    // A partial range is never cached, so both requests in this test have to go to a server.
    fetch(media, { { "Range", "bytes=10-" } });
    // Switched as a client switches: the line changes, then it is announced.
    servers.bases[u"srv"_s] = backup.base();
    bus.fire(LineChangedEvent { false });
    // Lets the announcement arrive before the next request. The media is not rebuilt: the same
    // address must lead to the new line.
    drainEvents();
    fetch(media, { { "Range", "bytes=20-" } });
    // One request each: the first went to the old line, the second only to the new one.
    ASSERT_EQ(origin.seen.size(), 1);
    ASSERT_EQ(backup.seen.size(), 1);
    EXPECT_EQ(backup.seen.first().path, "/music/a.mp3");
}

// The first request of a song is answered while the UI thread is busy (as it
// is when the first song opens the now-playing panel): what the request needs
// of the server and the queue was copied when the song's address was made.
TEST_F(ProxyTest, AnswersTheFirstRequestWhileTheHomeThreadIsBusy)
{
    QThread originThread;
    // An object living in the other thread gives invokeMethod a place to run. The origin is
    // created and later destroyed there, because its sockets belong to the thread that made them.
    QObject anchor;
    anchor.moveToThread(&originThread);
    originThread.start();
    std::unique_ptr<OriginServer> away;
    // Blocks until the origin exists, so away can be used right after.
    QMetaObject::invokeMethod(
        &anchor, [&] { away = std::make_unique<OriginServer>(); }, Qt::BlockingQueuedConnection);
    const AudioInfo e = song(u"r"_s, u"a.mp3"_s);
    // Filled from this thread while the origin is idle; the first request is sent only further
    // down.
    away->files = origin.files;
    servers.bases[u"srv"_s] = away->base();
    const EngineMedia media = builder->mediaForSong(e, proxy.get());

    QSemaphore answered;
    QByteArray head;
    // The engine gets a thread of its own and uses the socket's blocking calls, as it has no event
    // loop and this thread will not be turning one.
    std::thread engine([&] {
        const QUrl url(media.uri);
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, quint16(url.port()));
        // Returns without a release, so the wait below runs out and the test fails instead of
        // hanging.
        if (!socket.waitForConnected(20000))
            return;
        QByteArray request = "GET " + url.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority) + " HTTP/1.1\r\n";
        for (const auto& [name, value] : media.headers)
            request += name + ": " + value + "\r\n";
        socket.write(request + "\r\n");
        while (!head.contains("\r\n\r\n") && socket.waitForReadyRead(20000))
            head += socket.readAll();
        answered.release();
    });
    // The home thread stays busy until the answer came or long past any doubt.
    const bool inTime = answered.tryAcquire(1, 20000);
    // The join has to come before head is read, as the engine thread writes to it without a lock.
    engine.join();
    EXPECT_TRUE(inTime);
    EXPECT_TRUE(head.startsWith("HTTP/1.1 200")) << head.toStdString();
    qsizetype seen = 0;
    QMetaObject::invokeMethod(
        &anchor,
        [&] {
            // Count and destruction both happen in the origin's own thread, and before quit(),
            // because the call needs that thread's event loop.
            seen = away->seen.size();
            away.reset();
        },
        Qt::BlockingQueuedConnection);
    EXPECT_EQ(seen, 1);
    originThread.quit();
    originThread.wait();
}

TEST_F(ProxyTest, ServesAPipelinedClientInOrder)
{
    song(u"r"_s, u"a.mp3"_s);
    // Much shorter than the first song: if the answers were not kept in order, this one could
    // overtake it.
    song(u"q"_s, u"b.mp3"_s, 1000);
    QTcpSocket raw;
    raw.connectToHost(QHostAddress::LocalHost, proxy->port());
    ASSERT_TRUE(raw.waitForConnected(2000));
    const QByteArray prefix = "/" + proxy->token() + "/ssrv/";
    // All three requests go out in one write, so the second and third are already waiting while
    // the first is being answered.
    raw.write("GET " + prefix + "music/a.mp3 HTTP/1.1\r\n\r\nGET " + prefix + "music/b.mp3 HTTP/1.1\r\n\r\nGET "
        + prefix + "music/none HTTP/1.1\r\n\r\n");
    QByteArray got;
    waitUntil([&] {
        got += raw.readAll();
        // Three status lines alone are not enough, as the last body may still be on its way; the
        // end of the 404 page closes the sequence.
        return got.count("HTTP/1.1 ") >= 3 && got.endsWith("not here</html>");
    });
    // The first 64 bytes are enough to find where the long song begins. The short one is searched
    // for whole, which also checks that nothing was mixed into it.
    const qsizetype a = got.indexOf(origin.files.value(u"a.mp3"_s).left(64));
    const qsizetype b = got.indexOf(origin.files.value(u"b.mp3"_s));
    const qsizetype missing = got.indexOf("HTTP/1.1 404");
    ASSERT_GE(a, 0);
    EXPECT_GT(b, a);
    EXPECT_GT(missing, b);
}

TEST_F(ProxyTest, ARestartChoosesAPortAnewAndCutsOpenStreams)
{
    const quint16 before = proxy->port();
    ASSERT_TRUE(proxy->start());
    EXPECT_TRUE(proxy->isRunning());
    QTcpSocket old;
    old.connectToHost(QHostAddress::LocalHost, before);
    const bool reachable = old.waitForConnected(300);
    // The system may hand out the same port number again, so a connection that succeeds is
    // accepted only in that case.
    EXPECT_TRUE(!reachable || proxy->port() == before);
}

TEST_F(ProxyTest, CurlDownloadsThroughTheProxy)
{
    const AudioInfo e = song(u"curl"_s, u"a.mp3"_s);
    const EngineMedia media = builder->mediaForSong(e, proxy.get());
    // "--noproxy *" keeps proxy settings of the environment from sending the loopback request
    // elsewhere.
    QStringList arguments { u"-s"_s, u"--noproxy"_s, u"*"_s, u"-o"_s, dir.filePath(u"curl.out"_s) };
    for (const auto& [name, value] : media.headers)
        arguments << u"-H"_s << QString::fromUtf8(name + ": " + value);
    arguments << media.uri;
    QProcess curl;
    curl.start(u"curl"_s, arguments);
    ASSERT_TRUE(curl.waitForStarted());
    // Waits with events running, not with waitForFinished: the origin that feeds curl lives on
    // this thread.
    ASSERT_TRUE(waitUntil([&] { return curl.state() == QProcess::NotRunning; }, 20s));
    EXPECT_EQ(curl.exitCode(), 0);
    QFile out(dir.filePath(u"curl.out"_s));
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    EXPECT_EQ(out.readAll(), origin.files.value(u"a.mp3"_s));
    ASSERT_TRUE(waitUntil([&] { return events.contains(u"cached curl"_s); }));
}

TEST_F(ProxyTest, AnUpstreamCutAtRandomBytesNeverLeavesAFileWithoutItsMarkerUnlessComplete)
{
    servers.route = u"cut"_s;
    // A fixed seed gives the same cuts on each run, so a failing round can be repeated.
    QRandomGenerator random(42);
    for (int round = 0; round < 100; ++round) {
        // Seven ids shared by 100 rounds, so a later download meets what earlier, cut ones left at
        // the same path.
        const QString id = u"cut"_s + QString::number(round % 7);
        // The size counts only in the first seven rounds, from 65536 to 66118 bytes. Round 7 comes
        // back to "f0" and its existing content.
        const AudioInfo e = song(id, u"f"_s + QString::number(round % 7), 64 * 1024 + round * 97);
        const QByteArray file = origin.files.value(e.itemId);
        // The upper bound is exclusive, so the cut lies between 0 and the file's full size; the
        // last value is no cut at all.
        const qint64 at = random.bounded(qint64(file.size()) + 1);
        const EngineMedia media = builder->mediaForSong(e, proxy.get());
        fetch(media.uri + u"&at="_s + QString::number(at), media.headers);
        // Cut or not, every file in the folder is whole or marked.
        for (const QString& name : songsFolderFiles()) {
            // A marker is not a song. Its own file is skipped, and the song it belongs to is
            // passed over further down.
            if (name.endsWith(u".caching"_s))
                continue;
            const QString path = store->songsCacheFolder() + u"/"_s + name;
            if (QFile::exists(cachingMarkerOf(path)))
                continue;
            QFile cached(path);
            ASSERT_TRUE(cached.open(QIODevice::ReadOnly));
            // The part before the first dot is the song's id, "cut3" for instance, which works
            // because these ids contain no dot.
            const QString key = name.section(u'.', 0, 0);
            ASSERT_EQ(cached.readAll(), origin.files.value(queued.value(key).itemId))
                << "round " << round << " " << name.toStdString();
        }
    }
}

// An answer without a length or chunks that the origin cuts short ends like a
// whole one; it becomes a cache file only when a length known besides (the
// range's total, the song's size in the library) matches.
TEST_F(ProxyTest, AnAnswerEndedByTheCloseIsCachedOnlyWhenItsLengthIsKnownAndMatches)
{
    ClosingOrigin closing;
    servers.bases[u"srv"_s] = closing.base();
    // The song is kept only if a total is known from somewhere and the bytes received match it.
    // With 307200 bytes in the file, a cut sends 204800; a range still announces 307200 as its
    // total, so the cut shows there even without a size in the library.
    const struct
    {
        const char* name;
        bool range;
        bool cut;
        bool sizeKnown;
        bool kept;
    } cases[] = {
        { "whole, size unknown", false, false, false, false },
        { "cut, size unknown", false, true, false, false },
        { "whole, size known", false, false, true, true },
        { "cut, size known", false, true, true, false },
        { "whole range", true, false, false, true },
        { "cut range", true, true, false, false },
    };
    int serial = 0;
    for (const auto& c : cases) {
        // A fresh id for each case, so no file or event of an earlier one can count for it.
        const QString id = u"close"_s + QString::number(++serial);
        AudioInfo e = song(id, id + u".mp3"_s);
        const QByteArray file = origin.files.value(e.itemId);
        if (c.sizeKnown)
            queued[id].size = file.size();
        const QByteArray sent = c.cut ? file.left(file.size() * 2 / 3) : file;
        // Deliberately without Content-Length, so the receiver learns of the end only from the
        // close. For the range, the last position is one less than the size, as in "bytes
        // 0-307199/307200".
        closing.answer
            = (c.range ? "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes 0-" + QByteArray::number(file.size() - 1)
                          + "/" + QByteArray::number(file.size()) + "\r\n"
                       : QByteArray("HTTP/1.1 200 OK\r\n"))
            + "Content-Type: audio/mpeg\r\n\r\n" + sent;
        const EngineMedia media = builder->mediaForSong(queued.value(id), proxy.get());
        const Fetched got = fetch(media, c.range ? HttpHeaders { { "Range", "bytes=0-" } } : HttpHeaders {});
        EXPECT_EQ(got.body, sent) << c.name;
        // The writer lets go of the path once the file is kept or gone.
        ASSERT_TRUE(waitUntil([&] { return proxy->cacheWriters().count() == 0; })) << c.name;
        if (c.kept) {
            // The event may come a little after the path was let go, so it is waited for before
            // the plain checks below.
            EXPECT_TRUE(waitUntil([&] { return events.contains(u"cached "_s + id); })) << c.name;
        }
        EXPECT_EQ(QFile::exists(cacheFileOf(id)), c.kept) << c.name;
        EXPECT_EQ(events.contains(u"cached "_s + id), c.kept) << c.name;
        // Holds for both outcomes: a kept file has lost its marker, and a dropped one leaves none
        // behind.
        EXPECT_FALSE(QFile::exists(cachingMarkerOf(cacheFileOf(id)))) << c.name;
        if (c.kept) {
            QFile cached(cacheFileOf(id));
            ASSERT_TRUE(cached.open(QIODevice::ReadOnly));
            EXPECT_EQ(cached.readAll(), file) << c.name;
        }
    }
}

namespace {

// One answer of a whole file, served from a thread of its own with blocking
// sockets, so that nothing of it needs the test's main thread.
class ThreadedOrigin
{
public:
    // Returns only when the thread is listening and has reported its port, so base() is valid from
    // the start.
    explicit ThreadedOrigin(QByteArray body)
        : m_body(std::move(body))
    {
        std::promise<quint16> listening;
        std::future<quint16> port = listening.get_future();
        m_thread = std::thread([this, &listening] {
            // Server and socket are made inside the thread, because Qt's sockets have to be used
            // in the thread they belong to.
            QTcpServer server;
            server.listen(QHostAddress::LocalHost, 0);
            listening.set_value(server.serverPort());
            // Gives up after 30 seconds without a client, which lets the thread end and the
            // destructor's join return.
            if (!server.waitForNewConnection(30000))
                return;
            // Declared after the server, so the socket is deleted first, before the server would
            // delete it as its child.
            std::unique_ptr<QTcpSocket> socket(server.nextPendingConnection());
            QByteArray request;
            while (!request.contains("\r\n\r\n") && socket->waitForReadyRead(30000))
                request += socket->readAll();
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: audio/mpeg\r\nContent-Length: "
                + QByteArray::number(m_body.size()) + "\r\n\r\n");
            // Each piece of 256 KiB is written out before the next is queued. The origin thus
            // sends as fast as the proxy takes it, instead of piling 40 MiB into its own buffer.
            for (qsizetype at = 0; at < m_body.size(); at += 256 * 1024) {
                socket->write(m_body.mid(at, 256 * 1024));
                while (socket->bytesToWrite() > 0 && socket->waitForBytesWritten(30000)) { }
            }
            socket->disconnectFromHost();
            // The close may already be complete, and then there is nothing left to wait for.
            if (socket->state() != QAbstractSocket::UnconnectedState)
                socket->waitForDisconnected(5000);
        });
        m_port = port.get();
    }
    // Waits for the thread, which uses m_body until it ends, so the body has to outlive it.
    ~ThreadedOrigin() { m_thread.join(); }
    QString base() const { return u"http://127.0.0.1:"_s + QString::number(m_port) + u"/"_s; }

private:
    QByteArray m_body;
    quint16 m_port = 0;
    std::thread m_thread;
};

} // namespace

// A long frame of the UI (a big list laid out, a slow disk read) must not stall
// the song: once the answer has begun, the whole file streams to the engine
// and into the cache while the main thread does nothing else.
TEST_F(ProxyTest, TheSongStreamsOnWhileTheMainThreadIsBlocked)
{
    // Far more than the proxy, the upstream and the kernel buffer between them.
    const QByteArray body = randomBytes(40 * 1024 * 1024, 5);
    ThreadedOrigin threaded(body);
    servers.bases[u"srv"_s] = threaded.base();
    // The 16 bytes are only a placeholder at the usual origin. The server's base already points to
    // the threaded one, which sends its own body.
    const AudioInfo e = song(u"long"_s, u"long.mp3"_s, 16);
    const EngineMedia media = builder->mediaForSong(e, proxy.get());
    const QUrl url(media.uri);

    // Written by the engine thread and polled by this one, hence atomic.
    std::atomic<bool> answerBegun = false;
    std::promise<qint64> received;
    std::future<qint64> whole = received.get_future();
    std::thread engine([&] {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, quint16(url.port()));
        if (!socket.waitForConnected(10000)) {
            // Each way out of the thread sets the value, so waiting for the result cannot end in a
            // broken promise. Here -1 stands for no connection.
            received.set_value(-1);
            return;
        }
        QByteArray request = "GET " + url.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority) + " HTTP/1.1\r\n";
        request += "Host: 127.0.0.1\r\nConnection: close\r\n";
        for (const auto& [name, value] : media.headers)
            request += name + ": " + value + "\r\n";
        socket.write(request + "\r\n");
        QByteArray head;
        qint64 bodyBytes = 0;
        // Ends when the expected number of bytes is there, or after 30 seconds of silence. In that
        // case the smaller count is reported and the comparison fails.
        while (bodyBytes < body.size() && socket.waitForReadyRead(30000)) {
            QByteArray chunk = socket.readAll();
            if (!answerBegun) {
                head += chunk;
                const qsizetype end = head.indexOf("\r\n\r\n");
                if (end < 0)
                    continue;
                // The piece that completes the headers may already hold the start of the body.
                // Everything after the four bytes of the blank line counts: 1000 bytes with the
                // separator at 196 make 800.
                bodyBytes = head.size() - end - 4;
                answerBegun = true;
            } else {
                bodyBytes += chunk.size();
            }
        }
        received.set_value(bodyBytes);
    });

    // The request asks this thread for the server's line; then it stops answering.
    const bool begun = waitUntil([&] { return answerBegun.load(); }, 20s);
    // wait_for blocks this thread without handling events, which is the busy main thread of this
    // test. If the answer never began, it is skipped.
    const bool finishedWhileBlocked = begun && whole.wait_for(30s) == std::future_status::ready;
    // Joined before the first ASSERT, because leaving the function with a thread still joinable
    // would end the whole program.
    engine.join();
    ASSERT_TRUE(begun);
    EXPECT_TRUE(finishedWhileBlocked);
    EXPECT_EQ(whole.get(), body.size());

    // Events run again from here on, so the cached event can reach the handler on this thread.
    ASSERT_TRUE(waitUntil([&] { return events.contains(u"cached long"_s); }, 20s));
    QFile cached(cacheFileOf(e.id));
    ASSERT_TRUE(cached.open(QIODevice::ReadOnly));
    // Compared by hand, as EXPECT_EQ would print both 40 MiB arrays on a mismatch.
    EXPECT_TRUE(cached.readAll() == body);
    EXPECT_FALSE(QFile::exists(cachingMarkerOf(cached.fileName())));
}
