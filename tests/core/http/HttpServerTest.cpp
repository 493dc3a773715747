/*
 * Drives the HTTP server over real loopback sockets and checks the bytes that come back, the order
 * of answers, streaming in both directions, time bounds and the connection cap. Most tests follow
 * one path: the fixture starts a server on a free port with a handler written for the test, a raw
 * client sends literal request text, and waitUntil polls until the expected bytes or the close
 * arrive. Handlers are coroutines that report what they saw through variables of the test.
 * Streamed bodies pass through a pipe or source that the test keeps a pointer to, so it can feed,
 * break or inspect it from outside. The water marks are set after start(), which creates the
 * server, and before the client connects.
 */
#include "core/http/HttpServer.h"
#include "support/TestTask.h"

#include <QCoro/QCoroTimer>
#include <QTcpSocket>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <vector>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// A raw client, so the tests see exactly what goes over the wire.
class RawClient
{
public:
    // The system completes the connection for a listening port by itself, so this blocking wait
    // succeeds even before the server has accepted the client. A server that turns the client away
    // therefore shows it later, as a close.
    explicit RawClient(quint16 port)
    {
        socket.connectToHost(QHostAddress::LocalHost, port);
        EXPECT_TRUE(socket.waitForConnected(2000));
    }
    // flush() hands over what the system takes at once; the rest stays queued in the socket and
    // goes out while the event loop runs.
    void send(const QByteArray& bytes)
    {
        socket.write(bytes);
        socket.flush();
    }
    // Reads until the text holds `needle` `count` times or the peer closes.
    QByteArray readUntil(const QByteArray& needle, int count = 1, std::chrono::milliseconds limit = 5s)
    {
        // Only the new bytes are searched: a long answer read in many small
        // pieces would otherwise be scanned whole on every poll.
        qsizetype found = 0;
        // Everything before this offset has been searched. It starts at 0 on each call while
        // `received` is kept, so bytes read by earlier calls count as well.
        qsizetype scanned = 0;
        const auto countNew = [&] {
            received += socket.readAll();
            for (qsizetype at = received.indexOf(needle, scanned); at >= 0; at = received.indexOf(needle, scanned)) {
                ++found;
                scanned = at + needle.size();
            }
            // Keeps the last needle.size() - 1 bytes for the next round, as a match may be split
            // between two reads. With the 12 bytes of "HTTP/1.1 200" and 100 bytes received, the
            // next search starts at 89. The max keeps the offset from going back into a match
            // already counted, or below zero while little has arrived.
            scanned = std::max(scanned, received.size() - needle.size() + 1);
            return found >= count;
        };
        waitUntil([&] { return countNew() || socket.state() != QAbstractSocket::ConnectedState; }, limit);
        // Takes in what arrived together with the close. The result is everything received since
        // the connection began, and a timeout returns it too, so callers must check what they got.
        countNew();
        return received;
    }
    bool closedWithin(std::chrono::milliseconds limit)
    {
        return waitUntil(
            [&] {
                // Read before the state is checked, so the last bytes sent ahead of the close are
                // still in `received` for the test.
                received += socket.readAll();
                return socket.state() == QAbstractSocket::UnconnectedState;
            },
            limit);
    }
    QTcpSocket socket;
    QByteArray received;
};

// The answer repeats method and target, as in "GET /b?x=1", so a test can tell from the body which
// request was answered. The request is taken by value: the coroutine's own copy of the pointer
// keeps it alive across the wait.
HttpHandler echoPath()
{
    return [](std::shared_ptr<HttpServerRequest> request) -> QCoro::Task<HttpServerResponse> {
        // Answers out of order in time: the first request is the slowest.
        if (request->path == "/slow")
            co_await QCoro::sleepFor(150ms);
        co_return HttpServerResponse::text(200, request->method + ' ' + request->target);
    };
}

class HttpServerTest : public testing::Test
{
protected:
    // Port 0 lets the system choose a free port, so tests do not collide; clients must ask port()
    // for it. A failed assertion in here ends only this helper, not the test that called it.
    void start(HttpHandler handler, HttpServerLimits limits = {})
    {
        server = std::make_unique<HttpServer>(std::move(handler), limits);
        ASSERT_TRUE(server->listen(QHostAddress::LocalHost, 0));
        ASSERT_NE(server->port(), 0);
    }
    std::unique_ptr<HttpServer> server;
};

} // namespace

TEST_F(HttpServerTest, AnswersPipelinedRequestsInTheirOrderOnOneConnection)
{
    start(echoPath());
    RawClient client(server->port());
    // All three requests go out in one write. The second and third could be answered at once,
    // while /slow takes 150 ms, so finding /slow first shows that finished answers are held back
    // for their turn.
    client.send("GET /slow HTTP/1.1\r\nHost: x\r\n\r\n"
                "GET /b?x=1 HTTP/1.1\r\nHost: x\r\n\r\n"
                "HEAD /c HTTP/1.1\r\nHost: x\r\n\r\n");
    const QByteArray got = client.readUntil("HTTP/1.1 200", 3);
    const qsizetype first = got.indexOf("GET /slow");
    const qsizetype second = got.indexOf("GET /b?x=1");
    ASSERT_GE(first, 0);
    ASSERT_GT(second, first);
    EXPECT_EQ(got.count("HTTP/1.1 200 OK"), 3);
    EXPECT_EQ(got.count("Connection: keep-alive"), 3);
    // The HEAD answer has a length but no body.
    EXPECT_FALSE(got.contains("HEAD /c"));
    EXPECT_EQ(client.socket.state(), QAbstractSocket::ConnectedState);

    // The same connection serves a later request, and a "close" ends it.
    client.send("GET /d HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    // The wait also collects the last answer, so the two checks below look at all that came before
    // the close.
    EXPECT_TRUE(client.closedWithin(3s));
    EXPECT_TRUE(client.received.contains("GET /d"));
    EXPECT_TRUE(client.received.contains("Connection: close"));
}

struct LastAnswerCase
{
    // Becomes part of the test's name, so it may hold only letters, digits and underscores.
    const char* name;
    QByteArray requests;
    // The whole of what the client gets before the close.
    QByteArray answer;
    // GoogleTest calls this to describe the parameter; without it the struct would be printed as
    // raw bytes.
    friend void PrintTo(const LastAnswerCase& c, std::ostream* out) { *out << c.name; }
};

class HttpServerLastAnswer : public testing::TestWithParam<LastAnswerCase>
{
};

// A request that announces its close is the last one served, and an answer
// without a length ends with the connection: whatever the client sent after
// either is neither answered nor turned into a "400" inside that body.
TEST_P(HttpServerLastAnswer, NothingIsReadOrWrittenAfterIt)
{
    // Notes each request that reaches the handler, so a second request that is run but never
    // answered is noticed too.
    QList<QByteArray> served;
    HttpServer server([&](std::shared_ptr<HttpServerRequest> request) -> QCoro::Task<HttpServerResponse> {
        served.append(request->target);
        // Answered at once or after a wait: the order the parser sees differs.
        if (request->path == "/slow")
            co_await QCoro::sleepFor(50ms);
        HttpServerResponse response;
        if (request->path == "/stream")
            response.stream = makeBodySource<HttpBytesSource>("streamed body");
        else
            response.body = "ok";
        co_return response;
    });
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    RawClient client(server.port());
    client.send(GetParam().requests);
    EXPECT_TRUE(client.closedWithin(3s));
    const QByteArray& got = client.received;
    // indexOf gives -1 when there is no blank line, which makes this 3; a value of 4 or more means
    // the end of the headers was found.
    const qsizetype bodyStart = got.indexOf("\r\n\r\n") + 4;
    ASSERT_GE(bodyStart, 4) << got.constData();
    EXPECT_TRUE(got.startsWith("HTTP/1.1 200 OK\r\n")) << got.constData();
    EXPECT_TRUE(got.left(bodyStart).contains("\r\nConnection: close\r\n")) << got.constData();
    // Compares everything up to the close, so a second answer or a "400" behind the body makes it
    // fail.
    EXPECT_EQ(got.mid(bodyStart), GetParam().answer);
    EXPECT_EQ(served.size(), 1);
}

// HTTP/1.0 closes by default and knows no chunked coding. A stream without a length can then be
// ended only by closing, even where the client asked for keep-alive, so the last two cases expect
// a close as well.
INSTANTIATE_TEST_SUITE_P(Close, HttpServerLastAnswer,
    testing::Values(LastAnswerCase { "announcedClose",
                        "GET /a HTTP/1.1\r\nConnection: close\r\n\r\nGET /b HTTP/1.1\r\n\r\n", "ok" },
        LastAnswerCase { "announcedCloseSlowHandler",
            "GET /slow HTTP/1.1\r\nConnection: close\r\n\r\nGET /b HTTP/1.1\r\n\r\n", "ok" },
        LastAnswerCase { "http10", "GET /a HTTP/1.0\r\n\r\nGET /b HTTP/1.0\r\n\r\n", "ok" },
        LastAnswerCase { "http10ThenGarbage", "GET /a HTTP/1.0\r\n\r\nNOT A REQUEST\r\n\r\n", "ok" },
        LastAnswerCase { "lengthlessStreamThenRequest",
            "GET /stream HTTP/1.0\r\nConnection: keep-alive\r\n\r\nGET /b HTTP/1.0\r\n\r\n", "streamed body" },
        LastAnswerCase { "lengthlessStreamThenGarbage",
            "GET /stream HTTP/1.0\r\nConnection: keep-alive\r\n\r\nNOT A REQUEST\r\n\r\n", "streamed body" }),
    [](const testing::TestParamInfo<LastAnswerCase>& info) { return std::string(info.param.name); });

// Trailer fields after a chunked body are kept apart: the headers stay as
// sent, and the next request on the connection starts with headers again.
TEST_F(HttpServerTest, KeepsTheTrailersOfAChunkedRequestApartFromItsHeaders)
{
    struct Seen
    {
        HttpHeaderList headers;
        HttpHeaderList trailers;
        QByteArray body;
    };
    // Holds copies, so the lists can be compared after both requests are done.
    QList<Seen> seen;
    start([&](std::shared_ptr<HttpServerRequest> request) -> QCoro::Task<HttpServerResponse> {
        std::shared_ptr<HttpBodyPipe> body = request->body;
        QByteArray collected;
        // Reads until the body ends or breaks off. The wait gives the event loop a chance to bring
        // more bytes, and it is skipped once the end is reached.
        while (!body->atEnd() && body->errorString().isEmpty()) {
            collected += body->read(1 << 20);
            if (!body->atEnd())
                co_await QCoro::sleepFor(1ms);
        }
        // The trailers are taken only here, after the loop, because on the wire they follow the
        // last chunk.
        seen.append({ request->headers, request->trailers, collected });
        co_return HttpServerResponse::text(200, "ok");
    });
    RawClient client(server->port());
    // The chunk of 5 bytes is "hello" and the chunk of size 0 ends the data; the two fields after
    // it are trailers. The GET follows directly, so it is read correctly only if the trailers end
    // at their own blank line.
    client.send("POST /t HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\nX-Last: 1\r\n\r\n"
                "5\r\nhello\r\n0\r\nX-Trailer: a\r\nX-Sum: b\r\n\r\n"
                "GET /next HTTP/1.1\r\nHost: y\r\n\r\n");
    client.readUntil("HTTP/1.1 200", 2);
    // Fatal, as the checks below index both entries.
    ASSERT_EQ(seen.size(), 2);
    const HttpHeaderList sent { { "Host", "x" }, { "Transfer-Encoding", "chunked" }, { "X-Last", "1" } };
    EXPECT_EQ(seen[0].headers, sent);
    EXPECT_EQ(seen[0].trailers, (HttpHeaderList { { "X-Trailer", "a" }, { "X-Sum", "b" } }));
    EXPECT_EQ(seen[0].body, "hello");
    EXPECT_EQ(seen[1].headers, (HttpHeaderList { { "Host", "y" } }));
    EXPECT_TRUE(seen[1].trailers.isEmpty());
}

TEST_F(HttpServerTest, AFailingHandlerIsAnswered500AndTheConnectionStaysUsable)
{
    QStringList failures;
    // Covers both ways a coroutine can fail: before its first wait, while the server is still
    // calling it, and after one, when it is resumed from the event loop.
    start([](std::shared_ptr<HttpServerRequest> request) -> QCoro::Task<HttpServerResponse> {
        if (request->path == "/throw-now")
            throw std::runtime_error("broken at once");
        co_await QCoro::sleepFor(10ms);
        if (request->path == "/throw-later")
            throw std::runtime_error("broken later");
        co_return HttpServerResponse::text(200, "fine");
    });
    // Connected after start(), because the server does not exist before it.
    QObject::connect(server.get(), &HttpServer::handlerFailed, [&](const QString& e) { failures.append(e); });
    RawClient client(server->port());
    client.send("GET /throw-now HTTP/1.1\r\n\r\nGET /throw-later HTTP/1.1\r\n\r\nGET /ok HTTP/1.1\r\n\r\n");
    const QByteArray got = client.readUntil("HTTP/1.1 ", 3);
    EXPECT_EQ(got.count("HTTP/1.1 500 Internal Server Error"), 2);
    EXPECT_TRUE(got.endsWith("fine"));
    // The failures come in the order of the requests, each with the text of its exception.
    EXPECT_EQ(failures, (QStringList { u"broken at once"_s, u"broken later"_s }));
}

TEST_F(HttpServerTest, MalformedRequestIsAnswered400AndClosed)
{
    start(echoPath());
    RawClient client(server->port());
    // The blank line completes the head, so the server has to judge it now and cannot go on
    // waiting for more.
    client.send("NOT A REQUEST\r\n\r\n");
    EXPECT_TRUE(client.closedWithin(3s));
    EXPECT_TRUE(client.received.startsWith("HTTP/1.1 400"));
}

TEST_F(HttpServerTest, StreamsAChunkedAnswerAndHoldsTheProducerBackForASlowReader)
{
    std::shared_ptr<HttpBodyPipe> pipe;
    qint64 produced = 0;
    // Chosen well above what the system's socket buffers can hold, so a producer that is not held
    // back shows clearly in the count.
    const qint64 total = 24 * 1024 * 1024;
    start([&](std::shared_ptr<HttpServerRequest>) -> QCoro::Task<HttpServerResponse> {
        // The pipe's limit equals four of the producer's 16 KiB blocks.
        pipe = makeBodySource<HttpBodyPipe>(64 * 1024);
        HttpServerResponse response;
        response.stream = pipe;
        co_return response;
    });
    server->writeHighWater = 64 * 1024;
    // The producer writes whenever the pipe has room, as fast as it may.
    QTimer producer;
    // `pipe` is null until the handler has run, so the early ticks do nothing. The total is
    // exactly 1536 blocks of 16 KiB, so `produced` ends on it and never passes it.
    QObject::connect(&producer, &QTimer::timeout, [&] {
        while (pipe && !pipe->full() && produced < total) {
            pipe->write(QByteArray(16 * 1024, 'a'));
            produced += 16 * 1024;
        }
        // The timer keeps running, so finish() is called again on later ticks and has to bear
        // being repeated.
        if (pipe && produced >= total)
            pipe->finish();
    });
    producer.start(1);

    RawClient client(server->port());
    // With its read buffer full the socket stops taking bytes from the system, so the pressure
    // reaches the server through TCP. Set before the request is sent, so that no part of the
    // answer escapes it.
    client.socket.setReadBufferSize(16 * 1024);
    client.send("GET /song HTTP/1.1\r\n\r\n");
    // The client reads nothing for a while: the producer must stop long
    // before the song is through (socket buffers hold a few MiB at most).
    waitUntil([] { return false; }, 500ms);
    EXPECT_LT(produced, 8 * 1024 * 1024) << "the server buffered for a reader that does not read";

    // Now read everything; it arrives chunked and whole.
    client.socket.setReadBufferSize(0);
    // The marker of the last chunk cannot turn up inside the body, which is all 'a'.
    QByteArray got = client.readUntil("\r\n0\r\n\r\n", 1, 120s);
    ASSERT_TRUE(got.contains("Transfer-Encoding: chunked"));
    const qsizetype bodyStart = got.indexOf("\r\n\r\n") + 4;
    qint64 bodyBytes = 0;
    qsizetype at = bodyStart;
    // Walks the chunks: a size in hex, a line break, the data, a line break. For "4000" the size
    // is 16384, and the next size line starts 2 + 16384 + 2 bytes after the end of this one's
    // digits.
    while (true) {
        const qsizetype lineEnd = got.indexOf("\r\n", at);
        // Also stops the walk when no line break is left, as indexOf then gives -1.
        ASSERT_GT(lineEnd, at);
        bool ok = false;
        const qint64 size = got.mid(at, lineEnd - at).toLongLong(&ok, 16);
        ASSERT_TRUE(ok);
        if (size == 0)
            break;
        bodyBytes += size;
        at = lineEnd + 2 + size + 2;
    }
    EXPECT_EQ(bodyBytes, total);
}

TEST_F(HttpServerTest, ABodyThatBreaksOffCutsTheConnection)
{
    std::shared_ptr<HttpBodyPipe> pipe;
    start([&](std::shared_ptr<HttpServerRequest>) -> QCoro::Task<HttpServerResponse> {
        pipe = makeBodySource<HttpBodyPipe>();
        HttpServerResponse response;
        // Promises 1000 bytes of which only 100 will come. With the headers already sent, cutting
        // the connection is the way left to tell the client that the body is incomplete.
        response.headers.append({ QByteArray("Content-Length"), QByteArray("1000") });
        response.stream = pipe;
        co_return response;
    });
    RawClient client(server->port());
    client.send("GET /x HTTP/1.1\r\n\r\n");
    ASSERT_TRUE(waitUntil([&] { return pipe != nullptr; }));
    pipe->write(QByteArray(100, 'b'));
    // Waits until the first bytes have reached the client, so that the failure falls in the middle
    // of the body and not before the answer.
    client.readUntil(QByteArray(100, 'b'));
    pipe->fail(u"upstream cut"_s);
    EXPECT_TRUE(client.closedWithin(3s));
    EXPECT_TRUE(client.received.contains("Content-Length: 1000"));
}

TEST_F(HttpServerTest, StreamsARequestBodyToTheHandlerWithBackPressure)
{
    // Keeps the request and its body pipe alive after the handler has returned, so the buffer can
    // be measured below.
    std::shared_ptr<HttpServerRequest> seen;
    start([&](std::shared_ptr<HttpServerRequest> request) -> QCoro::Task<HttpServerResponse> {
        seen = request;
        co_return HttpServerResponse::text(200, "taken");
    });
    server->requestBodyHighWater = 64 * 1024;
    RawClient client(server->port());
    const qint64 total = 16 * 1024 * 1024;
    client.send("PUT /upload HTTP/1.1\r\nContent-Length: " + QByteArray::number(total) + "\r\n\r\n");
    ASSERT_TRUE(waitUntil([&] { return seen != nullptr; }));
    // The answer may come before the body; the body still streams in order.
    const QByteArray block(256 * 1024, 'c');
    // Queues 64 blocks of 256 KiB in the client's socket. The handler never reads the body, so
    // what the server takes in has nowhere to go but the pipe.
    for (qint64 sent = 0; sent < total; sent += block.size())
        client.socket.write(block);
    waitUntil([] { return false; }, 300ms);
    // Allows the mark of 64 KiB plus as much again for bytes already on their way in: 128 KiB out
    // of the 16 MiB sent.
    EXPECT_LE(seen->body->buffered(), 64 * 1024 + 64 * 1024);
}

TEST_F(HttpServerTest, ReadsARequestBodyWhileTheHandlerWaitsForIt)
{
    QByteArray collected;
    start([&](std::shared_ptr<HttpServerRequest> request) -> QCoro::Task<HttpServerResponse> {
        std::shared_ptr<HttpBodyPipe> body = request->body;
        while (!body->atEnd() && body->errorString().isEmpty()) {
            collected += body->read(1 << 20);
            if (!body->atEnd())
                co_await QCoro::sleepFor(1ms);
        }
        co_return HttpServerResponse::text(200, QByteArray::number(collected.size()));
    });
    // The body is about 96 times this mark, so reading has to stop and start again many times
    // without losing or repeating a byte.
    server->requestBodyHighWater = 32 * 1024;
    RawClient client(server->port());
    // The odd 7 bytes keep the length from being a multiple of the mark or of the read size.
    const QByteArray payload(3 * 1024 * 1024 + 7, 'd');
    client.send("POST /upload HTTP/1.1\r\nContent-Length: " + QByteArray::number(payload.size()) + "\r\n\r\n");
    client.socket.write(payload);
    // Comes directly behind the body, so it is recognised only if exactly the declared 3145735
    // bytes were taken as body.
    client.send("GET /after HTTP/1.1\r\n\r\n");
    const QByteArray got = client.readUntil("HTTP/1.1 200", 2, 20s);
    EXPECT_TRUE(got.contains(QByteArray::number(payload.size())));
    EXPECT_EQ(collected, payload);
}

TEST_F(HttpServerTest, ClosingForciblyDropsOpenConnectionsAndTellsTheStream)
{
    std::shared_ptr<HttpBodyPipe> pipe;
    start([&](std::shared_ptr<HttpServerRequest>) -> QCoro::Task<HttpServerResponse> {
        pipe = makeBodySource<HttpBodyPipe>();
        HttpServerResponse response;
        response.stream = pipe;
        co_return response;
    });
    RawClient client(server->port());
    client.send("GET /x HTTP/1.1\r\n\r\n");
    ASSERT_TRUE(waitUntil([&] { return pipe != nullptr; }));
    // Taken before the close, so the test can try the same port afterwards.
    const quint16 port = server->port();
    server->closeForcibly();
    EXPECT_TRUE(client.closedWithin(3s));
    // The producer's side has to learn that nobody will read any more, or it would go on filling
    // the pipe.
    EXPECT_TRUE(pipe->isAbandoned());
    EXPECT_EQ(server->connectionCount(), 0);
    // A new connection must fail too, which shows that the listening socket is closed along with
    // the open connections.
    QTcpSocket again;
    again.connectToHost(QHostAddress::LocalHost, port);
    EXPECT_FALSE(again.waitForConnected(500));
}

namespace {

// Holds its body in pieces, as a network reply does, and notes every read
// that had to cut one.
class HeldPieces : public HttpBodySource
{
public:
    explicit HeldPieces(QList<QByteArray> pieces)
        : m_pieces(std::move(pieces))
    {
        // Nobody can be connected to the signal while the constructor runs, so it is put off to
        // the event loop. With `this` as context it is dropped if the source is destroyed first.
        QTimer::singleShot(0, this, &HttpBodySource::readyRead);
    }
    // Hands out the first piece whole if it fits. Otherwise it notes the limit, returns that many
    // bytes and keeps the rest as the new first piece: read(100000) on 300000 bytes leaves 200000.
    QByteArray read(qint64 maxBytes) override
    {
        if (m_pieces.isEmpty())
            return {};
        if (m_pieces.first().size() <= maxBytes)
            return m_pieces.takeFirst();
        cuts.append(maxBytes);
        const QByteArray part = m_pieces.first().first(maxBytes);
        m_pieces.first().remove(0, maxBytes);
        return part;
    }
    // Tells the reader how much to ask for to get the next piece uncut; 0 when nothing is held.
    qint64 nextPieceSize() const override { return m_pieces.isEmpty() ? 0 : m_pieces.first().size(); }
    bool atEnd() const override { return m_pieces.isEmpty(); }
    QString errorString() const override { return {}; }
    QList<qint64> cuts;

private:
    QList<QByteArray> m_pieces;
};

struct HeldPiecesCase
{
    const char* name;
    // -1: no length, the answer goes chunked.
    qint64 declaredLength;
    // The limits expected from the reads that had to cut a piece, in order; empty when each piece
    // goes whole.
    QList<qint64> cuts;
};

class HttpServerHeldPieces : public HttpServerTest, public testing::WithParamInterface<HeldPiecesCase>
{
};

} // namespace

// A piece larger than the write window still goes in one read, as a part of
// it would be a copy; only the declared length ever cuts one.
TEST_P(HttpServerHeldPieces, GoWholeThroughASmallWindowButNeverPastTheLength)
{
    const HeldPiecesCase& c = GetParam();
    QList<QByteArray> pieces;
    QByteArray body;
    // Four pieces of 300000 bytes, each of its own letter, so that pieces swapped or repeated show
    // up in the comparison.
    for (int i = 0; i < 4; ++i) {
        pieces.append(QByteArray(300 * 1000, char('a' + i)));
        body += pieces.last();
    }
    // The client may get only the declared part, although the source holds more.
    if (c.declaredLength >= 0)
        body.truncate(c.declaredLength);
    std::shared_ptr<HeldPieces> source;
    start([&](std::shared_ptr<HttpServerRequest>) -> QCoro::Task<HttpServerResponse> {
        source = makeBodySource<HeldPieces>(pieces);
        HttpServerResponse response;
        if (c.declaredLength >= 0)
            response.headers.append({ QByteArray("Content-Length"), QByteArray::number(c.declaredLength) });
        response.stream = source;
        co_return response;
    });
    // Less than a quarter of one piece, so a server that read only what the window has room for
    // would have to cut.
    server->writeHighWater = 64 * 1024;
    RawClient client(server->port());
    client.send("GET /song HTTP/1.1\r\n\r\n");
    QByteArray got;
    if (c.declaredLength >= 0) {
        // Gives 3 while the headers are incomplete and at least 4 once the blank line is there,
        // hence the check in the wait below.
        const auto bodyStart = [&] { return client.received.indexOf("\r\n\r\n") + 4; };
        waitUntil(
            [&] {
                client.received += client.socket.readAll();
                return bodyStart() >= 4 && client.received.size() >= bodyStart() + body.size();
            },
            10s);
        // Anything past the length would come right behind it.
        waitUntil([] { return false; }, 50ms);
        client.received += client.socket.readAll();
        got = client.received.mid(bodyStart());
    } else {
        const QByteArray wire = client.readUntil("\r\n0\r\n\r\n", 1, 10s);
        // The walk over the chunks starts after the headers and joins their data, so that the
        // result can be compared with the plain body.
        for (qsizetype at = wire.indexOf("\r\n\r\n") + 4;;) {
            const qsizetype lineEnd = wire.indexOf("\r\n", at);
            ASSERT_GT(lineEnd, at);
            const qint64 size = wire.mid(at, lineEnd - at).toLongLong(nullptr, 16);
            if (size == 0)
                break;
            got += wire.mid(lineEnd + 2, size);
            at = lineEnd + 2 + size + 2;
        }
    }
    EXPECT_EQ(got.size(), body.size());
    // Compared inside EXPECT_TRUE, so that a failure does not print a megabyte of letters.
    EXPECT_TRUE(got == body);
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->cuts, c.cuts);
}

// With 1000000 bytes declared, three whole pieces make 900000 and the fourth is cut at the
// remaining 100000. The full 1200000 ends on the edge of a piece, so nothing is cut there.
INSTANTIATE_TEST_SUITE_P(Pieces, HttpServerHeldPieces,
    testing::Values(HeldPiecesCase { "chunked", -1, {} }, HeldPiecesCase { "wholeLength", 1200 * 1000, {} },
        HeldPiecesCase { "lengthEndsInAPiece", 1000 * 1000, { 100 * 1000 } }),
    [](const testing::TestParamInfo<HeldPiecesCase>& info) { return std::string(info.param.name); });

namespace {

// A client that never finishes what it started.
struct StalledRequestCase
{
    const char* name;
    QByteArray start;
    // Sent again and again while the server lets it.
    QByteArray trickle;
    // What the client's bytes must start with; left empty, it sets no condition.
    QByteArray answer;
    friend void PrintTo(const StalledRequestCase& c, std::ostream* out) { *out << c.name; }
};

class HttpServerStalledRequest : public HttpServerTest, public testing::WithParamInterface<StalledRequestCase>
{
};

} // namespace

TEST_P(HttpServerStalledRequest, IsClosedWhenItsBoundPasses)
{
    const StalledRequestCase& c = GetParam();
    QString bodyError;
    bool handled = false;
    // The handler reads and discards the body, so a full pipe cannot be what stops the request;
    // only the client's slowness is left.
    start(
        [&](std::shared_ptr<HttpServerRequest> request) -> QCoro::Task<HttpServerResponse> {
            handled = true;
            std::shared_ptr<HttpBodyPipe> body = request->body;
            while (!body->atEnd() && body->errorString().isEmpty()) {
                body->read(1 << 20);
                co_await QCoro::sleepFor(5ms);
            }
            bodyError = body->errorString();
            co_return HttpServerResponse::text(200, "whole");
        },
        HttpServerLimits { 400ms, 400ms, 64 });
    RawClient client(server->port());
    client.send(c.start);
    QTimer trickle;
    // One more piece every 50 ms, about eight within a bound of 400 ms. If each arrival started
    // the bound anew, the request would never be closed. The state is checked because the timer
    // runs on after the close.
    QObject::connect(&trickle, &QTimer::timeout, [&] {
        if (!c.trickle.isEmpty() && client.socket.state() == QAbstractSocket::ConnectedState)
            client.send(c.trickle);
    });
    trickle.start(50ms);
    EXPECT_TRUE(client.closedWithin(10s));
    EXPECT_TRUE(client.received.startsWith(c.answer)) << client.received.toStdString();
    // The handler's normal answer must not get out after the body has broken off.
    EXPECT_FALSE(client.received.contains("whole"));
    // A handler that reads the body sees it break off.
    if (handled) {
        EXPECT_TRUE(waitUntil([&] { return !bodyError.isEmpty(); }));
    }
    // The place is given back as well, so stalled clients do not use up the cap on connections.
    EXPECT_TRUE(waitUntil([&] { return server->connectionCount() == 0; }));
}

INSTANTIATE_TEST_SUITE_P(Requests, HttpServerStalledRequest,
    testing::Values(StalledRequestCase { "idle", {}, {}, {} },
        StalledRequestCase { "headByteByByte", "GET /", "a", "HTTP/1.1 408 Request Timeout" },
        StalledRequestCase { "headerLineByLine", "GET / HTTP/1.1\r\n", "X-Slow: 1\r\n", "HTTP/1.1 408" },
        StalledRequestCase { "bodyByteByByte", "POST /up HTTP/1.1\r\nContent-Length: 100000\r\n\r\nab", "c", {} }),
    [](const testing::TestParamInfo<StalledRequestCase>& info) { return std::string(info.param.name); });

TEST_F(HttpServerTest, TheBoundsLeaveALongAnswerKeepAliveAndPipeliningAlone)
{
    start(
        [](std::shared_ptr<HttpServerRequest> request) -> QCoro::Task<HttpServerResponse> {
            HttpServerResponse response;
            if (request->path != "/long") {
                response = HttpServerResponse::text(200, "quick " + request->path);
                co_return response;
            }
            // An answer that takes many times the bounds to stream.
            auto pipe = makeBodySource<HttpBodyPipe>();
            // The pipe is the timer's parent, so the timer goes when the pipe does.
            auto* pace = new QTimer(pipe.get());
            // Shared, because the ticks go on after the handler has returned and its locals are
            // gone.
            auto pieces = std::make_shared<int>(0);
            // Captures the bare pointer: a shared one, held by a timer that the pipe itself owns,
            // would keep the pipe alive for ever.
            QObject::connect(pace, &QTimer::timeout, pipe.get(), [pipe = pipe.get(), pace, pieces] {
                // Ticks 1 to 12 write a piece and tick 13 ends the body, about 650 ms in all
                // against bounds of 150 ms.
                if (++*pieces > 12) {
                    pace->stop();
                    pipe->finish();
                    return;
                }
                pipe->write("piece;");
            });
            pace->start(50ms);
            response.stream = pipe;
            co_return response;
        },
        HttpServerLimits { 150ms, 150ms, 64 });
    RawClient client(server->port());
    // The second request waits behind the long answer, already sent.
    client.send("GET /long HTTP/1.1\r\n\r\nGET /after HTTP/1.1\r\n\r\n");
    const QByteArray got = client.readUntil("quick /after", 1, 20s);
    EXPECT_EQ(got.count("piece;"), 12);
    EXPECT_TRUE(got.contains("\r\n0\r\n\r\n"));
    // The quick answer comes only after the last chunk of the long one, so the second request
    // waited past the bounds without being closed.
    EXPECT_GT(got.indexOf("quick /after"), got.indexOf("\r\n0\r\n\r\n"));
    // Kept alive: the same connection takes the next request.
    ASSERT_EQ(client.socket.state(), QAbstractSocket::ConnectedState);
    client.send("GET /again HTTP/1.1\r\n\r\n");
    EXPECT_TRUE(client.readUntil("quick /again").contains("quick /again"));
}

TEST_F(HttpServerTest, ConnectionsBeyondTheCapAreClosedAsTheyArrive)
{
    // Bounds of 60 s, so that within this test only the cap of 4 can close a connection.
    start(echoPath(), HttpServerLimits { 60s, 60s, 4 });
    std::vector<std::unique_ptr<RawClient>> clients;
    for (int i = 0; i < 12; ++i) {
        // Held by pointer, as a QTcpSocket can be neither copied nor moved.
        clients.push_back(std::make_unique<RawClient>(server->port()));
        // The first letter of a request that never goes on, which keeps an accepted connection
        // open and waiting.
        clients.back()->send("G");
    }
    const auto closedCount = [&] {
        int closed = 0;
        for (const auto& client : clients) {
            client->received += client->socket.readAll();
            closed += client->socket.state() == QAbstractSocket::UnconnectedState ? 1 : 0;
        }
        return closed;
    };
    // Of 12 clients 4 fit, so exactly 8 have to be closed.
    EXPECT_TRUE(waitUntil([&] { return closedCount() == 8; }));
    EXPECT_EQ(server->connectionCount(), 4);
    // A place that frees up takes a new client.
    const auto held = std::find_if(clients.begin(), clients.end(),
        [](const auto& client) { return client->socket.state() == QAbstractSocket::ConnectedState; });
    ASSERT_NE(held, clients.end());
    (*held)->socket.abort();
    // The server learns of the aborted connection only through its event loop. Without this wait
    // the late client could arrive while all 4 places still count as taken.
    ASSERT_TRUE(waitUntil([&] { return server->connectionCount() == 3; }));
    RawClient late(server->port());
    late.send("GET /late HTTP/1.1\r\n\r\n");
    EXPECT_TRUE(late.readUntil("GET /late").contains("GET /late"));
}

TEST(HttpMiddleware, ComposesOutermostFirst)
{
    QStringList order;
    // Builds a layer that notes its name before it calls the inner handler, so the list shows the
    // order in which a request passes through the layers.
    auto step = [&order](QString name) -> HttpMiddleware {
        return [&order, name](HttpHandler inner) -> HttpHandler {
            return
                [&order, name, inner](std::shared_ptr<HttpServerRequest> request) -> QCoro::Task<HttpServerResponse> {
                    order.append(name);
                    HttpServerResponse response = co_await inner(request);
                    co_return response;
                };
        };
    };
    HttpHandler innermost = [&order](std::shared_ptr<HttpServerRequest>) -> QCoro::Task<HttpServerResponse> {
        order.append(u"handler"_s);
        co_return HttpServerResponse::text(200, "x");
    };
    // The first in the list becomes the outermost: a request goes through logger, then cache, then
    // the handler itself.
    HttpHandler handler = composeHandlers({ step(u"logger"_s), step(u"cache"_s) }, innermost);
    // A coroutine lambda's captures live in the lambda and not in the coroutine, so `handler` has
    // to stay alive until the task is done; runTask waits for that.
    runTask(handler(std::make_shared<HttpServerRequest>()));
    EXPECT_EQ(order, (QStringList { u"logger"_s, u"cache"_s, u"handler"_s }));
}
