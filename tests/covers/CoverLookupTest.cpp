/*
 * Tests how a cover image is found: from the music server, from a custom source set by the user,
 * or from the cache on disk. Loopback servers replay prepared answers and record each request, so
 * the tests can check both the image that came back and the exact sequence of requests that led to
 * it. Routes have to be set up before the lookup that uses them. The later tests cover candidate
 * probing, the view model that reloads on a connect event, and a cache that has no client to fetch
 * with.
 */
#include "covers/CoverLookup.h"
#include "covers/CoverViewModel.h"
#include "covers/ImageCache.h"

#include "core/Events.h"
#include "core/Helpers.h"
#include "lyrics/TextServicesFixture.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QFile>
#include <QImage>
#include <QSignalSpy>
#include <gmock/gmock.h>

using namespace Qt::StringLiterals;

namespace {

// Makes a small image of one colour. Tests give each source its own colour and encode it again for
// the comparison, so equal bytes show which answer was delivered.
QByteArray pngBytes(QRgb colour)
{
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

ReplayAnswer image(QRgb colour)
{
    return ReplayAnswer { 200, { { "Content-Type", "image/png" } }, pngBytes(colour) };
}

// The location may be a path on the same server, such as /moved, or a full address on another one;
// the tests use both.
ReplayAnswer redirectTo(const QString& location)
{
    return ReplayAnswer { 302, { { "Location", location.toUtf8() } }, {} };
}

// A missing or unreadable file gives empty bytes, which never equal a PNG, so a failed lookup
// shows up as a failed comparison and not as an exception.
QByteArray contentOf(const std::optional<QString>& file)
{
    QFile f(file.value_or(QString()));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

const QString secretAuth = u"Bearer auth-Cu7"_s;

// Sets up both sources for each test: a music server offering one cover address, and a custom
// source that requires an authorization value. Each test then decides what the two answer.
class Covers : public TextServicesTest
{
protected:
    // The base class has to run first, since the settings, the client and the server address used
    // here come from it. The custom address ends in a slash, yet requests reach it as /covers
    // without one.
    void SetUp() override
    {
        TextServicesTest::SetUp();
        settings->customApiSettings.coverUrl = url(u"/covers/"_s);
        settings->customApiSettings.authentication = secretAuth;
        client->covers = { url(u"/server/cover?id=al1"_s) };
    }

    // The names contain "&", "/" and spaces on purpose, so a query that isn't percent-encoded
    // would be split or changed: A/B has to travel as A%2FB.
    CoverRequest request(CoverType type = CoverType::album)
    {
        CoverRequest r;
        r.id = u"al1"_s;
        r.album = u"Blue & Gold"_s;
        r.artist = u"A/B"_s;
        r.type = type;
        return r;
    }
    CoverResult fetch(CoverRequest r, bool force = false) { return runTask(fetchCover(covers(), std::move(r), force)); }
    // Lists method and path without the query, in the order of arrival. Tests about query values
    // look at the recorded request itself.
    QStringList paths() const
    {
        QStringList seen;
        for (const RecordedRequest& r : server.requests())
            seen.append(QString::fromLatin1(r.method) + u' ' + r.path);
        return seen;
    }
};

// Two lookups in a row: one the server can answer, and one where it returns a page instead of an
// image and the custom source has to step in.
TEST_F(Covers, TheServerIsAskedFirstAndTheCustomSourceWhenItHasNone)
{
    server.on("GET", u"/server/cover"_s, image(qRgb(1, 2, 3)));
    CoverResult result = fetch(request());
    EXPECT_EQ(result.url, url(u"/server/cover?id=al1"_s));
    EXPECT_EQ(contentOf(result.file), pngBytes(qRgb(1, 2, 3)));
    EXPECT_THAT(paths(), testing::ElementsAre(u"GET /server/cover"_s));

    // An HTML error page is fetched twice, then the custom source answers.
    client->covers = { url(u"/server/missing"_s) };
    server.on("GET", u"/server/missing"_s, htmlAnswer("<html>not found</html>"));
    server.on("HEAD", u"/covers"_s, ReplayAnswer { 200, {}, {} });
    server.on("GET", u"/covers"_s, image(qRgb(9, 9, 9)));
    // Forgets the first lookup's request, so the sequence checked below belongs to the second one
    // alone.
    server.clearRequests();
    result = fetch(request());
    EXPECT_EQ(result.url, url(u"/covers?artist=A%2FB&album=Blue%20%26%20Gold"_s));
    EXPECT_EQ(contentOf(result.file), pngBytes(qRgb(9, 9, 9)));
    EXPECT_THAT(paths(),
        testing::ElementsAre(u"GET /server/missing"_s, u"GET /server/missing"_s, u"HEAD /covers"_s, u"GET /covers"_s));
    const RecordedRequest custom = server.requests().last();
    // The recorded query is decoded again, which shows that the encoding in the address above
    // loses nothing. The artist comes before the album.
    EXPECT_EQ(custom.query,
        (QList<std::pair<QString, QString>> { { u"artist"_s, u"A/B"_s }, { u"album"_s, u"Blue & Gold"_s } }));
    EXPECT_EQ(custom.headers.value("authorization"), secretAuth.toUtf8());
    EXPECT_TRUE(custom.headers.value("user-agent").startsWith("Mozilla/5.0 (Macintosh"));
}

// One combination of settings with the requests it should cause. The name is for the failure
// message, as it holds spaces and commas that a test name can't.
struct OrderCase
{
    const char* name;
    CoverType type;
    bool preferServer;
    bool allowAlbum;
    bool allowArtist;
    QStringList asked; // paths in order
};

class CoverOrder : public Covers, public testing::WithParamInterface<OrderCase>
{
};

// Every source fails here, so the lookup walks through all it is allowed to ask and the recorded
// paths show the complete order. If one answered, the list would end early.
TEST_P(CoverOrder, FollowsTheSettings)
{
    settings->customApiSettings.preferServerApi = GetParam().preferServer;
    settings->customApiSettings.requestAlbumCover = GetParam().allowAlbum;
    settings->customApiSettings.requestArtistImage = GetParam().allowArtist;
    server.on("GET", u"/server/cover"_s, htmlAnswer("<html>x</html>", 404));
    server.on("HEAD", u"/covers"_s, ReplayAnswer { 200, {}, {} });
    server.on("GET", u"/covers"_s, htmlAnswer("<html>x</html>", 500));
    const CoverResult result = fetch(request(GetParam().type));
    EXPECT_FALSE(result.file);
    EXPECT_EQ(paths(), GetParam().asked) << GetParam().name;
}

// The allow flags affect the custom source alone: with albums disallowed the server is still
// asked, even when the custom source is preferred. A song goes to the server although both flags
// are on.
INSTANTIATE_TEST_SUITE_P(Settings, CoverOrder,
    testing::Values(OrderCase { "album, server first", CoverType::album, true, true, true,
                        { u"GET /server/cover"_s, u"HEAD /covers"_s, u"GET /covers"_s } },
        OrderCase { "album, custom first", CoverType::album, false, true, true,
            { u"HEAD /covers"_s, u"GET /covers"_s, u"GET /server/cover"_s } },
        OrderCase {
            "album not allowed, custom first", CoverType::album, false, false, true, { u"GET /server/cover"_s } },
        OrderCase { "artist not allowed", CoverType::artist, true, true, false, { u"GET /server/cover"_s } },
        OrderCase { "song never custom", CoverType::song, false, true, true, { u"GET /server/cover"_s } }));

// The request still holds an album, but the query must leave it out, otherwise the custom source
// would be asked for an album's cover.
TEST_F(Covers, AnArtistRequestCarriesOnlyTheArtist)
{
    settings->customApiSettings.preferServerApi = false;
    server.on("HEAD", u"/covers"_s, ReplayAnswer { 200, {}, {} });
    server.on("GET", u"/covers"_s, image(qRgb(5, 5, 5)));
    const CoverResult result = fetch(request(CoverType::artist));
    EXPECT_EQ(result.url, url(u"/covers?artist=A%2FB"_s));
    EXPECT_TRUE(result.file);
}

// The HEAD request is followed hop by hop to the final address, and the GET then goes straight
// there. The first server therefore sees two HEADs, and the other one sees a HEAD and a GET.
TEST_F(Covers, TheAuthorizationStaysWithTheCustomSourcesOwnOrigin)
{
    // A second server listens on its own port, which makes it a different origin even though the
    // host is the same.
    LoopbackServer elsewhere;
    elsewhere.on("HEAD", u"/img.png"_s, ReplayAnswer { 200, {}, {} });
    elsewhere.on("GET", u"/img.png"_s, image(qRgb(7, 7, 7)));
    settings->customApiSettings.preferServerApi = false;
    server.on("HEAD", u"/covers"_s, redirectTo(u"/moved"_s));
    server.on("HEAD", u"/moved"_s, redirectTo(elsewhere.baseUrl().toString() + u"/img.png"_s));

    const CoverResult result = fetch(request());
    EXPECT_EQ(contentOf(result.file), pngBytes(qRgb(7, 7, 7)));
    EXPECT_THAT(paths(), testing::ElementsAre(u"HEAD /covers"_s, u"HEAD /moved"_s));
    for (const RecordedRequest& hop : server.requests())
        EXPECT_EQ(hop.headers.value("authorization"), secretAuth.toUtf8());
    // Has to come before the loop, because a loop over an empty list would check nothing and pass.
    ASSERT_EQ(elsewhere.requests().size(), 2);
    for (const RecordedRequest& hop : elsewhere.requests()) {
        EXPECT_FALSE(hop.headers.contains("authorization")) << hop.method.constData();
        EXPECT_TRUE(hop.headers.contains("user-agent"));
    }
}

// A source may refuse HEAD, here with 405. The GET is then sent to the original address and meets
// the redirect itself, and the authorization must be dropped on that path as well.
TEST_F(Covers, AGetThatRedirectsIsFollowedUnderTheSameRule)
{
    LoopbackServer elsewhere;
    elsewhere.on("GET", u"/img.png"_s, image(qRgb(8, 8, 8)));
    settings->customApiSettings.preferServerApi = false;
    server.on("HEAD", u"/covers"_s, htmlAnswer("", 405));
    server.on("GET", u"/covers"_s, redirectTo(elsewhere.baseUrl().toString() + u"/img.png"_s));
    const CoverResult result = fetch(request());
    EXPECT_EQ(contentOf(result.file), pngBytes(qRgb(8, 8, 8)));
    EXPECT_FALSE(elsewhere.requests().value(0).headers.contains("authorization"));
}

// Both methods redirect back to the same path, and the server offers no cover to fall back on. The
// test would hang if redirects were followed without a limit.
TEST_F(Covers, ARedirectLoopEndsWithoutAFile)
{
    settings->customApiSettings.preferServerApi = false;
    settings->customApiSettings.requestAlbumCover = true;
    client->covers = {};
    server.on("HEAD", u"/covers"_s, redirectTo(u"/covers?artist=again"_s));
    server.on("GET", u"/covers"_s, redirectTo(u"/covers?artist=again"_s));
    EXPECT_FALSE(fetch(request()).file);
}

// An answer with status 200 can still be no cover: a known placeholder picture, recognized by the
// MD5 of its bytes, or a text or JSON reply, recognized by its file extension.
TEST_F(Covers, PlaceholdersAndTextAnswersCountAsMissing)
{
    const QByteArray placeholder = pngBytes(qRgb(0, 0, 0));
    const QString digest = QString::fromLatin1(QCryptographicHash::hash(placeholder, QCryptographicHash::Md5).toHex());
    server.on("GET", u"/p.png"_s, ReplayAnswer { 200, { { "Content-Type", "image/png" } }, placeholder });
    // The same address is tried with and without the digest in the reject list, so the digest is
    // the one thing that makes the difference.
    EXPECT_FALSE(runTask(
        downloadCoverFile(covers(), url(u"/p.png"_s), rejectedCoverExtensions(), std::nullopt, false, { digest })));
    EXPECT_TRUE(
        runTask(downloadCoverFile(covers(), url(u"/p.png"_s), rejectedCoverExtensions(), std::nullopt, false, {})));

    server.on("GET", u"/t"_s, ReplayAnswer { 200, { { "Content-Type", "text/plain" } }, "error" });
    EXPECT_FALSE(runTask(downloadCoverFile(covers(), url(u"/t"_s), { u".txt"_s }, std::nullopt)));
    server.on("GET", u"/j"_s, jsonAnswer(R"({"error":1})"));
    EXPECT_FALSE(runTask(downloadCoverFile(covers(), url(u"/j"_s), rejectedCoverExtensions(), std::nullopt)));
    EXPECT_EQ(placeholderDigests(),
        (QStringList { u"7aa122cd523ed1f6a77aa512df21644d"_s, u"fcec14e686ad5159a8ed7c51936116d7"_s }));
}

// The server's picture changes between the calls, so the old colour in the second result proves it
// came from the cache, and the request count confirms that nothing was sent.
TEST_F(Covers, ACachedCoverIsServedUntilARefreshIsForced)
{
    server.on("GET", u"/server/cover"_s, image(qRgb(1, 1, 1)));
    fetch(request());
    server.on("GET", u"/server/cover"_s, image(qRgb(2, 2, 2)));
    EXPECT_EQ(contentOf(fetch(request()).file), pngBytes(qRgb(1, 1, 1)));
    EXPECT_EQ(server.requests().size(), 1);
    EXPECT_EQ(contentOf(fetch(request(), true).file), pngBytes(qRgb(2, 2, 2)));
    EXPECT_EQ(server.requests().size(), 2);
    // The refreshed picture is still found under the usual key, so a forced fetch renews the entry
    // that later lookups will use.
    EXPECT_TRUE(covers().images().cachedFile(coverCacheKey(music.get(), url(u"/server/cover?id=al1"_s))));
}

TEST_F(Covers, ASlowAnswerStillArrives)
{
    ReplayAnswer slow = image(qRgb(3, 3, 3));
    slow.delayMs = 700;
    server.on("GET", u"/server/cover"_s, slow);
    EXPECT_EQ(contentOf(fetch(request()).file), pngBytes(qRgb(3, 3, 3)));
}

// With several candidates they are probed by HEAD in order until one answers. With none or just
// one there is nothing to choose, so no request is sent.
TEST_F(Covers, TheFirstCandidateThatAnswersIsTaken)
{
    EXPECT_EQ(runTask(firstReachableUrl(covers(), *client, {})), QString());
    EXPECT_EQ(runTask(firstReachableUrl(covers(), *client, { url(u"/only"_s) })), url(u"/only"_s));
    EXPECT_TRUE(server.requests().isEmpty());

    server.on("HEAD", u"/b"_s, ReplayAnswer { 200, {}, {} });
    const QStringList candidates { url(u"/a"_s), url(u"/b"_s), url(u"/c"_s) };
    EXPECT_EQ(runTask(firstReachableUrl(covers(), *client, candidates)), url(u"/b"_s));
    // /a has no answer set up, /b replies with 200, and /c is not probed any more.
    EXPECT_THAT(paths(), testing::ElementsAre(u"HEAD /a"_s, u"HEAD /b"_s));
    server.clearRequests();
    // When no candidate answers, both have been tried and the first is returned anyway, so the
    // caller still gets an address.
    EXPECT_EQ(runTask(firstReachableUrl(covers(), *client, { url(u"/x"_s), url(u"/y"_s) })), url(u"/x"_s));
    EXPECT_EQ(server.requests().size(), 2);
}

// Dropping the server stage takes the client away. The lookup then skips the custom source too,
// although its address is still set.
TEST_F(Covers, WithoutAClientThereIsNoLookup)
{
    serversStage.reset();
    const CoverResult result = fetch(request());
    EXPECT_FALSE(result.url);
    EXPECT_FALSE(result.file);
    EXPECT_TRUE(server.requests().isEmpty());
}

// The first load fails, and the model must then recover by itself when the event about a finished
// server connection arrives.
TEST_F(Covers, TheViewModelLoadsOnceAtATimeAndAgainWhenTheServerConnects)
{
    ReplayAnswer slow = image(qRgb(4, 4, 4));
    slow.delayMs = 200;
    server.on("GET", u"/server/cover"_s, htmlAnswer("<html>x</html>", 404));
    // Takes the custom source out, so the request count below stands for the music server alone.
    settings->customApiSettings.coverUrl.reset();
    // As the shell hands it to the views QML makes.
    CoverService service(
        [covers = covers()](CoverRequest r) { return fetchCover(covers, std::move(r)); }, &services.eventBus());
    // Declared after the service it points to, so it is destroyed first and doesn't outlive it.
    CoverViewModel model;
    model.setService(&service);
    model.setRequest(request());
    QSignalSpy loaded(&model, &CoverViewModel::coverLoaded);
    model.load();
    model.load();
    EXPECT_TRUE(model.loading());
    ASSERT_TRUE(waitUntil([&] { return !model.loading(); }));
    EXPECT_FALSE(model.imageFile());
    EXPECT_EQ(model.shownSource(), u"0-al1--Blue & Gold-A/B"_s);
    EXPECT_EQ(server.requests().size(), 1); // the second load() waited for the first

    // The route now answers with a picture, but load() is not called again: the event below has to
    // trigger the second attempt.
    server.on("GET", u"/server/cover"_s, slow);
    BackgroundTaskEvent connected;
    connected.kind = BackgroundTaskType::connectServer;
    connected.running = false;
    services.eventBus().fire(connected);
    ASSERT_TRUE(waitUntil([&] { return model.imageFile().has_value(); }));
    // Counts one signal for two loads, because the failed first one did not emit it.
    EXPECT_EQ(loaded.count(), 1);
    EXPECT_TRUE(model.imageUrl().isLocalFile());
}

// Without the general client the cache still finds what it holds and fetches
// nothing.
TEST(ImageCacheWithoutServices, FindsWhatItHoldsAndFetchesNothing)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    LoopbackServer server;
    server.on("GET", u"/cover"_s, ReplayAnswer { 200, { { "Content-Type", "image/png" } }, "png" });
    // Holds no client, and the cache it hands out has none either. The second cache below also
    // lacks one but has a real folder with a file in it.
    const CoverServices none;
    ImageCache cache = none.images();
    ImageCache held(dir.path(), nullptr);
    // Entries are found by the MD5 of their key plus an extension, so a file placed under that
    // name counts as cached.
    QFile file(dir.filePath(md5Hex(u"kept"_s) + u".png"_s));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write("png") == 3);
    file.close();

    // The file on disk answers, so the address in the request is not contacted.
    EXPECT_EQ(runTask(held.getFile(u"kept"_s, HttpRequest("GET", QUrl(u"http://127.0.0.1:9/"_s)))), file.fileName());
    const HttpRequest fetch("GET", QUrl(server.baseUrl().toString() + u"/cover"_s));
    // A miss without a client is reported as HttpError. downloadCoverFile() further down turns the
    // same situation into an empty result, so its callers need no handler.
    EXPECT_THROW(runTask(cache.getFile(u"new"_s, fetch)), HttpError);
    EXPECT_THROW(runTask(held.getFile(u"new"_s, fetch)), HttpError);
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_FALSE(
        runTask(downloadCoverFile(none, server.baseUrl().toString() + u"/cover"_s, {}, std::nullopt, true, {})));
    EXPECT_TRUE(server.requests().isEmpty());
}

} // namespace
