/*
 * Checks HttpClient against servers running on the loopback interface, then the error codes and
 * the interceptor that records lyric requests. A typical test registers answers, runs one request
 * to its end with runTask or failureOf, and compares the client's outcome with what the server
 * saw. Several tests tell time-outs apart only by their lengths, so the order of those durations
 * matters more than their exact values. Objects that interceptors refer to are declared before the
 * client, so that they outlive it.
 */
#include "servers/http/HttpClient.h"
#include "core/Redact.h"
#include "servers/RequestInspector.h"
#include "servers/http/MSError.h"

#include "support/LoopbackServer.h"
#include "support/StreamingOrigin.h"
#include "support/TestEnvironment.h"
#include "support/TestTask.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Runs the request to its end and returns the HttpError it threw; an exception of another type
// passes through to the test. If nothing was thrown, the test is marked as failed but goes on with
// an error of kind unknown, since a fatal ASSERT can't be used in a function that returns a value.
HttpError failureOf(HttpClient& client, HttpRequest request)
{
    try {
        runTask(client.send(std::move(request)));
    } catch (const HttpError& error) {
        return error;
    }
    ADD_FAILURE() << "the request did not fail";
    return HttpError(HttpErrorKind::unknown, {}, {});
}

// Joins text and parses it again instead of setting the path, so the argument may bring its own
// query, as in "/slow?t=...". It must begin with a slash.
QUrl at(const LoopbackServer& server, const QString& path)
{
    return QUrl(server.baseUrl().toString() + path);
}

// Logs each hook under its own name into a list shared by several interceptors. The list is held
// by reference and must outlive the client that owns them.
class RecordingInterceptor : public HttpInterceptor
{
public:
    RecordingInterceptor(QString name, QStringList& log)
        : m_name(std::move(name))
        , m_log(log)
    {
    }
    QCoro::Task<void> onRequest(HttpRequest& request) override
    {
        m_log.append(m_name + u":request"_s);
        // Adds to the value that is already there, so the header shows that each interceptor sees
        // the changes of those before it.
        request.setHeader("x-seen-by", request.header("x-seen-by") + m_name.toLatin1());
        co_return;
    }
    QCoro::Task<void> onResponse(HttpResponse&) override
    {
        m_log.append(m_name + u":response"_s);
        co_return;
    }
    QCoro::Task<std::optional<HttpResponse>> onError(HttpError&) override
    {
        m_log.append(m_name + u":error"_s);
        // Without a replacement response the failure stands, and the next interceptor's onError
        // gets its turn.
        co_return std::nullopt;
    }

private:
    QString m_name;
    QStringList& m_log;
};

// Turns a 500 into a recognised failure, as the kinds' checks do.
class RecognisingInterceptor : public HttpInterceptor
{
public:
    QCoro::Task<std::optional<HttpResponse>> onError(HttpError& error) override
    {
        // An error that already carries info is left alone. Assigning to the reference replaces
        // the failure for the handlers that follow and for the caller.
        if (error.statusCode() == 500 && !error.info())
            error = error.recognised(MSErrorInfo::serverError(u"70"_s), u"the server's own text"_s);
        co_return std::nullopt;
    }
};

} // namespace

// The log runs on over both calls: six entries for the success, then six for the failure. Error
// hooks run in the order of adding, not in reverse, and a failed answer never reaches onResponse.
TEST(HttpClient, RunsEveryChainInInterceptorOrder)
{
    LoopbackServer server;
    server.on("GET", u"/ok"_s, jsonAnswer(R"({"a":1})"));
    server.on("GET", u"/broken"_s, htmlAnswer("<h1>oops</h1>", 500));
    QStringList log;
    HttpClient client;
    for (const QString& name : { u"A"_s, u"B"_s, u"C"_s })
        client.addInterceptor(std::make_shared<RecordingInterceptor>(name, log));

    const HttpResponse response = runTask(client.get(at(server, u"/ok"_s)));
    EXPECT_EQ(response.json().toObject().value(u"a"_s).toInt(), 1);
    EXPECT_EQ(server.requests().last().headers.value("x-seen-by"), "ABC");

    failureOf(client, HttpRequest("GET", at(server, u"/broken"_s)));
    EXPECT_EQ(log,
        (QStringList { u"A:request"_s, u"B:request"_s, u"C:request"_s, u"A:response"_s, u"B:response"_s,
            u"C:response"_s, u"A:request"_s, u"B:request"_s, u"C:request"_s, u"A:error"_s, u"B:error"_s,
            u"C:error"_s }));
}

TEST(HttpClient, NonSuccessStatusFailsWithTheAnswerAndLaterHandlersSeeTheRecognisedFailure)
{
    LoopbackServer server;
    server.on("GET", u"/missing"_s, htmlAnswer("<p>gone</p>", 404));
    server.on("GET", u"/broken"_s, htmlAnswer("<p>oops</p>", 500));
    QStringList log;
    HttpClient client;
    client.addInterceptor(std::make_shared<RecognisingInterceptor>());

    // The interceptor passes over a 404, so this error keeps the raw answer and has no info. A
    // server that answered, even with an error, is not an unreachable line.
    const HttpError missing = failureOf(client, HttpRequest("GET", at(server, u"/missing"_s)));
    EXPECT_EQ(missing.kind(), HttpErrorKind::badResponse);
    EXPECT_EQ(missing.statusCode(), 404);
    ASSERT_TRUE(missing.response());
    EXPECT_EQ(missing.response()->body, "<p>gone</p>");
    EXPECT_FALSE(missing.info());
    EXPECT_FALSE(missing.lineUnreachable());

    // Recognition adds a code and a message but must keep the status: "70" becomes "SU_70", while
    // statusCode() is still 500.
    const HttpError broken = failureOf(client, HttpRequest("GET", at(server, u"/broken"_s)));
    ASSERT_TRUE(broken.info());
    EXPECT_EQ(broken.info()->code, u"SU_70"_s);
    EXPECT_EQ(broken.message(), u"the server's own text"_s);
    EXPECT_EQ(broken.statusCode(), 500);
}

TEST(HttpClient, QueryValuesAndPathIdsReachTheServerAsThemselves)
{
    LoopbackServer server;
    server.setHandler([](const RecordedRequest&) { return jsonAnswer("{}"); });
    HttpClient client;
    // Each value holds something that breaks when it isn't encoded: a plus may be read as a space,
    // "?" and "#" end a path, and a slash splits a segment.
    const QStringList values { u"plain-id_1.2~"_s, u"a+b"_s, u"x&y=z"_s, u"50% off"_s, u"what?#frag"_s,
        u"晴天 / 周杰伦"_s, u"enc:736563726574"_s };
    for (const QString& value : values) {
        // The second parameter shows whether the first one spilled over: unencoded, "x&y=z" would
        // arrive as an id of "x" plus a parameter y.
        HttpRequest request("GET", at(server, u"/items/"_s + encodeUrlPart(value) + u"/songs"_s),
            { { u"id"_s, value }, { u"q"_s, u"after"_s } });
        runTask(client.send(request));
        const RecordedRequest seen = server.requests().last();
        EXPECT_EQ(seen.path, u"/items/"_s + value + u"/songs"_s) << value.toStdString();
        EXPECT_EQ(seen.queryValue(u"id"_s), value) << value.toStdString();
        EXPECT_EQ(seen.queryValue(u"q"_s), u"after"_s) << value.toStdString();
    }
    // Ordinary ids keep their wire form.
    EXPECT_EQ(encodeUrlPart(u"3f2a-99_x.y~z"_s), u"3f2a-99_x.y~z"_s);
}

// A redirect to the same origin keeps the request whole; one to another origin
// (here another port) leaves every credential header and query key behind.
TEST(HttpClient, CredentialsFollowARedirectOnlyToTheSameOrigin)
{
    LoopbackServer first;
    LoopbackServer other;
    // The target itself carries credential keys, X-Plex-Token and t, next to the harmless keep.
    // This shows that the keys are dropped from the redirect's own address too, not just from the
    // original query.
    const QByteArray elsewhere = at(other, u"/cover?X-Plex-Token=echoed&keep=1&t=tok"_s).toEncoded();
    first.on("GET", u"/moved"_s, ReplayAnswer { 302, { { "Location", "/here?keep=1&api_key=k" } }, {} });
    first.on("GET", u"/away"_s, ReplayAnswer { 307, { { "Location", elsewhere } }, {} });
    first.on("GET", u"/here"_s, jsonAnswer("{}"));
    other.on("GET", u"/cover"_s, jsonAnswer("{}"));

    HttpClient client { HttpClientOptions {} };
    // Query and header secrets have different values but share the word "secret", so a single
    // search of the raw query finds either. Accept is the control: it has to survive both
    // redirects.
    const auto request = [&](const QString& path) {
        HttpRequest r("GET", at(first, path), { { u"X-Plex-Token"_s, u"q-secret"_s } });
        r.setHeader("Authorization", "MediaBrowser Token=\"h-secret\"");
        r.setHeader("X-Plex-Token", "h-secret");
        r.setHeader("x-nd-authorization", "Bearer h-secret");
        r.setHeader("Cookie", "id=h-secret");
        r.setHeader("Accept", "application/json");
        return r;
    };
    // Used for both redirects: the first one proves that these names are found when the headers
    // are sent, so their absence after the second one means something.
    const QByteArray secretHeaders[] = { "authorization", "x-plex-token", "x-nd-authorization", "cookie" };

    runTask(client.send(request(u"/moved"_s)));
    ASSERT_EQ(first.requests().size(), 2);
    const RecordedRequest same = first.requests().last();
    EXPECT_EQ(same.path, u"/here"_s);
    for (const QByteArray& name : secretHeaders)
        EXPECT_TRUE(same.headers.value(name).contains("h-secret")) << name.constData();
    // On the same origin a credential key that the server put into its Location is kept.
    EXPECT_EQ(same.queryValue(u"api_key"_s), u"k"_s);

    const HttpResponse answer = runTask(client.send(request(u"/away"_s)));
    EXPECT_EQ(answer.request.url, at(first, u"/away"_s)) << "the caller sees the request it made";
    ASSERT_EQ(other.requests().size(), 1);
    const RecordedRequest away = other.requests().first();
    for (const QByteArray& name : secretHeaders)
        EXPECT_FALSE(away.headers.contains(name)) << name.constData();
    EXPECT_EQ(away.headers.value("accept"), "application/json");
    // "secret" covers the original query, "echoed" and "tok" the values from the Location header.
    // The search is case-sensitive, so "tok" stands for the value of t and not for the name
    // X-Plex-Token.
    EXPECT_FALSE(away.rawQuery.contains("secret"));
    EXPECT_FALSE(away.rawQuery.contains("echoed"));
    EXPECT_FALSE(away.rawQuery.contains("tok"));
    EXPECT_EQ(away.queryValue(u"keep"_s), u"1"_s);
}

TEST(HttpClient, SilentServerEndsWithTransferTimeoutNotConnectTimeout)
{
    LoopbackServer server;
    ReplayAnswer silent;
    silent.mode = ReplayAnswer::Mode::Silent;
    server.on("GET", u"/silent"_s, silent);
    // The connect time-out is shorter than the silence: once the request reached
    // the server, a slow answer is not a dead line.
    HttpClient client(HttpClientOptions { 100ms });
    HttpRequest request("GET", at(server, u"/silent"_s));
    // Four times the connect time-out: if that timer still ran after connecting, it would fire at
    // 100 ms and the error would have another kind.
    request.transferTimeout = 400ms;
    const HttpError error = failureOf(client, request);
    EXPECT_EQ(error.kind(), HttpErrorKind::receiveTimeout);
    EXPECT_FALSE(error.lineUnreachable());
    // One recorded request means that the time-out did not lead to a second try.
    EXPECT_EQ(server.requests().size(), 1);
}

TEST(HttpClient, RefusedConnectionCountsAsUnreachableLine)
{
    quint16 port = 0;
    {
        // Port 0 lets the system pick a free port. The listener closes at the end of this block,
        // so nothing listens on that port and a connection to it is refused.
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        port = probe.serverPort();
    }
    HttpClient client(HttpClientOptions { 2000ms });
    const HttpError error = failureOf(client, HttpRequest("GET", QUrl(u"http://127.0.0.1:%1/x?p=secret"_s.arg(port))));
    EXPECT_EQ(error.kind(), HttpErrorKind::connectionError);
    EXPECT_TRUE(error.lineUnreachable());
    // The address holds a secret in its query; the error text must not repeat it.
    EXPECT_FALSE(QString::fromUtf8(error.what()).contains(u"secret"_s));
}

// A listener whose backlog is full drops further connection attempts, as a
// line behind a dead route does: nothing answers, not even a refusal.
TEST(HttpClient, ConnectionThatNeverOpensEndsWithConnectTimeout)
{
    QTcpServer full;
    full.setListenBacklogSize(0);
    ASSERT_TRUE(full.listen(QHostAddress::LocalHost, 0));
    // Qt would otherwise take waiting connections off the queue and make room for the client's
    // attempt.
    full.pauseAccepting();
    // The sockets stay in this vector until the test ends, because closing them could free places
    // in the queue.
    std::vector<std::unique_ptr<QTcpSocket>> fillers;
    for (int i = 0; i < 4; ++i) {
        fillers.push_back(std::make_unique<QTcpSocket>());
        fillers.back()->connectToHost(QHostAddress::LocalHost, full.serverPort());
    }
    // The condition never holds, so this just lets the event loop run for 200 ms while the fillers
    // connect.
    waitUntil([] { return false; }, 200ms);

    HttpClient client(HttpClientOptions { 300ms });
    HttpRequest request("GET", QUrl(u"http://127.0.0.1:%1/rest/ping"_s.arg(full.serverPort())));
    // The transfer time-out is set to zero, so it is the 300 ms connect time-out that has to end
    // the wait.
    request.transferTimeout = 0ms;
    const HttpError error = failureOf(client, request);
    EXPECT_EQ(error.kind(), HttpErrorKind::connectionTimeout);
    EXPECT_TRUE(error.lineUnreachable());
}

TEST(HttpClient, ClosedWithoutAnswerIsNotAnUnreachableLine)
{
    LoopbackServer server;
    ReplayAnswer close;
    close.mode = ReplayAnswer::Mode::Close;
    server.on("GET", u"/close"_s, close);
    HttpClient client;
    const HttpError error = failureOf(client, HttpRequest("GET", at(server, u"/close"_s)));
    // The same kind as a refused connection, yet not an unreachable line: the server had taken the
    // request. Code that chooses another host must ask lineUnreachable() and not look at the kind.
    EXPECT_EQ(error.kind(), HttpErrorKind::connectionError);
    EXPECT_FALSE(error.lineUnreachable());
}

TEST(HttpClient, CancelAbortsARequestOnItsWay)
{
    LoopbackServer server;
    ReplayAnswer silent;
    silent.mode = ReplayAnswer::Mode::Silent;
    server.on("GET", u"/silent"_s, silent);
    HttpClient client;
    HttpRequest request("GET", at(server, u"/silent"_s));
    request.cancelToken = std::make_shared<HttpCancelToken>();
    // The token is the timer's context object, so the timer can't fire on a token that is gone.
    // failureOf gets a copy of the request, which shares this token.
    QTimer::singleShot(100, request.cancelToken.get(), &HttpCancelToken::cancel);
    EXPECT_EQ(failureOf(client, request).kind(), HttpErrorKind::cancel);
}

// A client replaced while its request waits on a silent server: the request's
// timers and cancel token must not reach the reply its client took along.
TEST(HttpClient, AClientDestroyedMidRequestLeavesNothingToFireLater)
{
    LoopbackServer server;
    ReplayAnswer silent;
    silent.mode = ReplayAnswer::Mode::Silent;
    server.on("GET", u"/silent"_s, silent);
    // Both time-outs, 150 ms and 200 ms, are shorter than the 500 ms wait at the end, so any timer
    // left behind would fire during the test.
    auto client = std::make_unique<HttpClient>(HttpClientOptions { 150ms });
    HttpRequest request("GET", at(server, u"/silent"_s));
    request.transferTimeout = 200ms;
    request.cancelToken = std::make_shared<HttpCancelToken>();
    bool ended = false;
    // The coroutine reaches its captures through this lambda object, so the lambda has to stay a
    // named variable that outlives the suspended task.
    auto waiting = [&]() -> QCoro::Task<void> {
        try {
            co_await client->send(request);
        } catch (const HttpError&) {
        }
        ended = true;
    };
    QCoro::Task<void> task = waiting();
    // Only when the server has seen the request is it really under way; destroying the client
    // earlier would test another case.
    ASSERT_TRUE(waitUntil([&] { return server.requests().size() == 1; }, 20s));
    client.reset();
    // The request still owns the token, so cancelling works after the client is gone and must find
    // no reply to abort.
    request.cancelToken->cancel();
    waitUntil([] { return false; }, 500ms);
    // A late touch of the deleted reply shows under the sanitizers; the wait
    // itself may end with an error or be dropped with its client.
    (void)ended;
}

TEST(HttpClient, DownloadWritesTheWholeFileOrNone)
{
    LoopbackServer server;
    const QByteArray audio(300000, 'a');
    ReplayAnswer song;
    song.body = audio;
    song.headers.append({ QByteArray("Content-Type"), QByteArray("audio/mpeg") });
    server.on("GET", u"/song.mp3"_s, song);
    server.on("GET", u"/gone.mp3"_s, htmlAnswer("<p>gone</p>", 404));
    HttpClient client;
    const QString folder = testenv::homeDir() + u"/downloads"_s;
    QDir().mkpath(folder);

    // The callback reports a running total, not the size of each piece, so its last value equals
    // the file size.
    qint64 lastReported = 0;
    const qint64 written = runTask(client.download(HttpRequest("GET", at(server, u"/song.mp3"_s)),
        folder + u"/song.mp3"_s, [&](qint64 received, qint64) { lastReported = received; }));
    EXPECT_EQ(written, audio.size());
    EXPECT_EQ(lastReported, audio.size());
    QFile file(folder + u"/song.mp3"_s);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), audio);
    // An encoded transfer could make the byte counts differ from the size of the file, so a
    // download asks for the plain bytes.
    EXPECT_EQ(server.requests().last().headers.value("accept-encoding"), "identity");

    EXPECT_THROW(
        runTask(client.download(HttpRequest("GET", at(server, u"/gone.mp3"_s)), folder + u"/gone.mp3"_s)), HttpError);

    // A body that breaks off after its headers promised more is a failure too.
    QTcpServer cutter;
    ASSERT_TRUE(cutter.listen(QHostAddress::LocalHost, 0));
    QObject::connect(&cutter, &QTcpServer::newConnection, &cutter, [&cutter] {
        QTcpSocket* socket = cutter.nextPendingConnection();
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] {
            socket->readAll();
            // Promises 100000 bytes, but only 5000 follow before the connection closes.
            // disconnectFromHost still sends what is waiting to be written, so the client sees a
            // short body and not an empty one.
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: audio/mpeg\r\nContent-Length: 100000\r\n\r\n");
            socket->write(QByteArray(5000, 'c'));
            socket->flush();
            socket->disconnectFromHost();
        });
    });
    const QUrl cutUrl(u"http://127.0.0.1:%1/cut.mp3"_s.arg(cutter.serverPort()));
    EXPECT_THROW(runTask(client.download(HttpRequest("GET", cutUrl), folder + u"/cut.mp3"_s)), HttpError);
    // Only the complete song is left: neither the 404 nor the broken transfer may leave a file,
    // not even a partial one under its final name.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList { u"song.mp3"_s });
}

namespace {

constexpr qint64 mebibyte = 1024 * 1024;
// Kernel socket buffers on loopback hold some megabytes beyond what a reader
// took; a refused answer stays far below the whole body all the same.
constexpr qint64 bufferSlack = 48 * mebibyte;
// With a limit of 1 MiB and 48 MiB of slack, a refused answer may cost at most 49 MiB, less than a
// fifth of this body. A client that read everything would clearly fail the check.
constexpr qint64 hugeBody = 256 * mebibyte;

struct BodyLimitCase
{
    const char* name;
    QByteArray method;
    int status;
    qint64 length;
    // The length told to the client in advance; without a value the client can notice the excess
    // only while reading.
    std::optional<qint64> announced;
    bool refused;
};

} // namespace

// An answer held in memory stops at the request's limit, whether its length
// was announced or not and whatever its status; the origin sends little more
// than the limit, not the whole body.
TEST(HttpClient, AnAnswerOverItsLimitIsRefusedWithoutReadingItWhole)
{
    // The last two cases fix the edges. A body of exactly 1048576 bytes is accepted, so the limit
    // is inclusive, and a HEAD answer may announce 256 MiB because no body follows.
    const BodyLimitCase cases[] = {
        { "announced over the limit", "GET", 200, hugeBody, hugeBody, true },
        { "streamed over the limit without a length", "GET", 200, hugeBody, std::nullopt, true },
        { "an error page over the limit", "GET", 500, hugeBody, std::nullopt, true },
        { "exactly the limit", "GET", 200, mebibyte, mebibyte, false },
        { "a HEAD that announces a large body", "HEAD", 200, hugeBody, hugeBody, false },
    };
    for (const BodyLimitCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new origin for each case, so that sent() counts the bytes of that case alone.
        StreamingOrigin origin({ c.status, "application/json", c.length, c.announced });
        HttpClient client;
        HttpRequest request(c.method, origin.url(u"/page"_s), { { u"token"_s, u"s3cr3t"_s } });
        request.maxBodySize = mebibyte;
        if (!c.refused) {
            const HttpResponse response = runTask(client.send(request));
            EXPECT_EQ(response.body.size(), c.method == "HEAD" ? 0 : c.length);
            continue;
        }
        const HttpError error = failureOf(client, request);
        ASSERT_TRUE(error.info());
        // The size refusal comes before the status: the oversized 500 page reports this type as
        // well, not a server error.
        EXPECT_EQ(error.info()->type, MSExceptionType::responseParseError);
        EXPECT_EQ(error.message(), u"Answer too large (over 1 MiB): %1"_s.arg(redactUrl(origin.url(u"/page"_s))));
        // The token went out in the query, so neither the message nor what() may show the address
        // unmasked.
        EXPECT_FALSE(QString::fromUtf8(error.what()).contains(u"s3cr3t"_s));
        EXPECT_LT(origin.sent(), mebibyte + bufferSlack);
    }
}

TEST(HttpClient, DownloadsAreNotHeldToTheAnswerLimit)
{
    StreamingOrigin origin({ 200, "audio/flac", 3 * mebibyte, std::nullopt });
    HttpClient client;
    HttpRequest request("GET", origin.url(u"/song.flac"_s));
    request.maxBodySize = mebibyte;
    // Both limits would stop an ordinary send: the body is three times maxBodySize, and 1 ms is
    // very short for it. The download has to ignore the two of them.
    request.deadline = 1ms;
    const QString path = testenv::homeDir() + u"/unlimited.flac"_s;
    EXPECT_EQ(runTask(client.download(request, path)), 3 * mebibyte);
    EXPECT_EQ(QFileInfo(path).size(), 3 * mebibyte);
}

// Bytes that keep trickling in never let the silence time-out fire; the
// deadline ends the request all the same.
TEST(HttpClient, ATricklingAnswerEndsAtTheDeadline)
{
    StreamingOrigin::Answer trickle { 200, "application/json", 200, 200 };
    trickle.trickle = 20ms;
    StreamingOrigin origin(trickle);
    HttpClient client;
    HttpRequest request("GET", origin.url(u"/slow?t=s3cr3t"_s));
    // Longer than the deadline, so silence can't be what ends the request at 600 ms. Both
    // time-outs share the kind receiveTimeout; the message tells them apart.
    request.transferTimeout = 1000ms;
    request.deadline = 600ms;
    const HttpError error = failureOf(client, request);
    EXPECT_EQ(error.kind(), HttpErrorKind::receiveTimeout);
    EXPECT_EQ(error.message(), u"Deadline exceeded: %1"_s.arg(redactUrl(origin.url(u"/slow?t=s3cr3t"_s))));
    EXPECT_FALSE(error.lineUnreachable());
}

// The deadline covers the redirects before the answer, not each hop anew.
TEST(HttpClient, TheDeadlineSpansEveryRedirect)
{
    LoopbackServer first;
    ReplayAnswer slowHop { 302, { { "Location", "/next" } }, {} };
    slowHop.delayMs = 300;
    first.on("GET", u"/start"_s, slowHop);
    // This hop leads back to itself, so no final answer ever comes. Answers are due at about 300,
    // 600 and 900 ms, and the 700 ms deadline falls into the third hop. If the deadline started
    // anew at each hop, a 300 ms delay would never reach it.
    first.on("GET", u"/next"_s, slowHop);
    HttpClient client;
    HttpRequest request("GET", at(first, u"/start"_s));
    request.deadline = 700ms;
    const HttpError error = failureOf(client, request);
    EXPECT_EQ(error.kind(), HttpErrorKind::receiveTimeout);
    EXPECT_TRUE(error.message().startsWith(u"Deadline exceeded"_s));
}

// A type brings its own code, and a server error without a number is just "SU". A server's number
// gets the prefix, "70" to "SU_70", while a code passed to the constructor is taken as it is, so
// "SU_41" gains no second prefix.
TEST(MSErrorInfo, CodesFollowTheKindUnlessTheServerGaveOne)
{
    struct Case
    {
        MSExceptionType type;
        QString code;
    };
    const Case cases[] = {
        { MSExceptionType::responseParseError, u"CU_0001"_s },
        { MSExceptionType::serverError, u"SU"_s },
        { MSExceptionType::missingParameter, u"CT_0003"_s },
        { MSExceptionType::notFound, u"SU_0004"_s },
        { MSExceptionType::twoFactorRequired, u"CU_0008"_s },
    };
    for (const Case& c : cases)
        EXPECT_EQ(MSErrorInfo(c.type).code, c.code) << enumName(c.type).toStdString();
    EXPECT_EQ(MSErrorInfo::serverError(u"70"_s).code, u"SU_70"_s);
    EXPECT_EQ(MSErrorInfo(MSExceptionType::serverError, u"SU_41"_s).code, u"SU_41"_s);
    EXPECT_EQ(MSErrorInfo(MSExceptionType::notFound).debugText(),
        u"MSErrorInfo{type: MSExceptionType.notFound, code: SU_0004}"_s);
    // With no text given, the message falls back to a default wording for the type.
    EXPECT_EQ(HttpError(MSErrorInfo(MSExceptionType::notFound), {}).message(), u"Not found"_s);
}

namespace {

struct InspectorCase
{
    const char* name;
    std::optional<QString> watched; // relative to the server's base URL when set
    QString path;
    // Says whether the request itself ends in an error, which is independent of whether it gets
    // recorded.
    bool fails;
    bool recorded;
};

} // namespace

TEST(RequestInspector, RecordsOnlyTheLyricInterfaceAndMasksItsSecrets)
{
    const InspectorCase cases[] = {
        { "answer of the lyric interface", u"/lyrics"_s, u"/lyrics/find"_s, false, true },
        { "failure of the lyric interface", u"/lyrics"_s, u"/lyrics/missing"_s, true, true },
        { "another address", u"/lyrics"_s, u"/quotes"_s, false, false },
        { "no address set", std::nullopt, u"/lyrics/missing"_s, true, false },
        // An empty address would match everything, translation keys included.
        { "empty address", u""_s, u"/lyrics/missing"_s, true, false },
    };
    for (const InspectorCase& c : cases) {
        SCOPED_TRACE(c.name);
        LoopbackServer server;
        // "/lyrics/missing" is not registered on purpose: the server answers it with 404, which
        // gives the failing cases.
        server.on("GET", u"/lyrics/find"_s, jsonAnswer(R"({"lyric":"[00:01]la"})"));
        server.on("GET", u"/quotes"_s, jsonAnswer("{}"));
        std::optional<HttpExchangeRecord> record;
        HttpClient client;
        // An empty address is passed on as it is. Putting the base URL in front would turn it into
        // a prefix of every request here and hide the case under test.
        const std::optional<QString> watched
            = c.watched && !c.watched->isEmpty() ? std::optional(server.baseUrl().toString() + *c.watched) : c.watched;
        client.addInterceptor(std::make_shared<RequestLogInterceptor>(
            [watched] { return watched; }, [&](HttpExchangeRecord r) { record = std::move(r); }));

        HttpRequest request("GET", at(server, c.path), { { u"title"_s, u"晴天"_s }, { u"token"_s, u"s3cr3t"_s } });
        request.setHeader("Authorization", "Bearer s3cr3t");
        request.setHeader("Cookie", "id=s3cr3t");
        request.setHeader("Accept", "application/json");
        if (c.fails)
            failureOf(client, request);
        else
            runTask(client.send(request));

        // Comparing presence first lets the cases that expect no record stop here; the checks
        // below dereference the record.
        ASSERT_EQ(record.has_value(), c.recorded);
        if (!record)
            continue;
        EXPECT_EQ(record->method, u"GET"_s);
        EXPECT_FALSE(record->uri.contains(u"s3cr3t"_s)) << record->uri.toStdString();
        // Masking must leave the start of the address readable, so that the record still shows
        // which call was made.
        EXPECT_TRUE(record->uri.startsWith(at(server, c.path).toString()));
        // Authorization and Cookie must lose their secret, while Accept has to keep its value:
        // masking every header would fail here.
        for (const auto& [name, value] : record->requestHeaders) {
            EXPECT_FALSE(value.contains(u"s3cr3t"_s)) << name.toStdString();
            if (name == u"Accept"_s) {
                EXPECT_EQ(value, u"application/json"_s);
            }
        }
        EXPECT_EQ(record->statusCode, c.fails ? 404 : 200);
        if (!c.fails) {
            EXPECT_EQ(record->body, u"{\"lyric\":\"[00:01]la\"}"_s);
        }
    }
}

// A time-out is recorded too, but with its status, headers and body absent instead of zero or
// empty. That keeps it apart from a 404, whose record does hold a status.
TEST(RequestInspector, TimedOutLyricRequestIsRecordedWithoutAnswer)
{
    LoopbackServer server;
    ReplayAnswer silent;
    silent.mode = ReplayAnswer::Mode::Silent;
    server.on("GET", u"/lyrics/slow"_s, silent);
    std::optional<HttpExchangeRecord> record;
    HttpClient client;
    const QString watched = server.baseUrl().toString() + u"/lyrics"_s;
    client.addInterceptor(std::make_shared<RequestLogInterceptor>(
        [watched] { return std::optional(watched); }, [&](HttpExchangeRecord r) { record = std::move(r); }));
    HttpRequest request("GET", at(server, u"/lyrics/slow"_s));
    request.transferTimeout = 200ms;
    failureOf(client, request);
    ASSERT_TRUE(record);
    EXPECT_FALSE(record->statusCode);
    EXPECT_FALSE(record->responseHeaders);
    EXPECT_FALSE(record->body);
}
