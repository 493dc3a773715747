/*
 * Drives HttpUpstream over loopback against a scripted TCP server, the project's own HttpServer
 * and a TLS server. A test sends a request, lets waitUntil() turn the event loop while the reply
 * fills, then compares what arrived with what the far side was told to send or has recorded. The
 * plain TCP and TLS servers here live on the test's own thread, so they answer while the test
 * waits and not while it computes. Reading is what drains a reply, so most tests go through
 * readAll(), while the back-pressure and ordering tests read in their own rhythm.
 */
#include "core/http/HttpUpstream.h"
#include "core/http/HttpServer.h"
#include "support/TestTask.h"

#include <QProcess>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslServer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// A copy of the reply's final state, so that a test can check it after the reply itself is gone.
struct Received
{
    int status = 0;
    HttpHeaderList headers;
    QByteArray body;
    bool atEnd = false;
    bool endsWithClose = false;
    QString error;
};

// Reads a reply to its end or its failure.
Received readAll(const std::shared_ptr<HttpUpstreamReply>& reply, std::chrono::milliseconds limit = 10s)
{
    Received got;
    // The result of the wait is dropped on purpose: after a timeout the fields are still filled,
    // and a reply with neither an end nor an error fails the caller's checks.
    waitUntil(
        [&] {
            // Reading inside the condition keeps a body larger than the reply's buffer moving;
            // waiting for the end without reading would stall it at the cap.
            got.body += reply->read(1 << 20);
            return reply->hasHeaders() && (reply->atEnd() || !reply->errorString().isEmpty());
        },
        limit);
    // Picks up a piece still buffered when an error ended the wait, before the end state is
    // copied, so that body and state belong together.
    got.body += reply->read(1 << 20);
    got.status = reply->status();
    got.headers = reply->headers();
    got.atEnd = reply->atEnd();
    got.endsWithClose = reply->endsWithClose();
    got.error = reply->errorString();
    return got;
}

// Answers every connection with fixed bytes, then closes it or keeps it open.
class ScriptedServer
{
public:
    // Port 0 lets the system choose a free port, which url() reads back, so tests can run side by
    // side.
    ScriptedServer(QByteArray answer, bool closeAfter)
    {
        server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server, &QTcpServer::newConnection, [this, answer, closeAfter] {
            // Several connections may be pending by the time the signal is handled, hence the
            // loop.
            while (QTcpSocket* socket = server.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, answer, closeAfter] {
                    // The head may come in pieces, so bytes are collected until the blank line.
                    // The buffer is shared by the connections and not cleared: once it holds a
                    // blank line, later bytes bring the answer again at once. A script therefore
                    // suits a single request.
                    requests += socket->readAll();
                    if (!requests.contains("\r\n\r\n"))
                        return;
                    socket->write(answer);
                    // Bytes already written still go out before the close, so a cut case delivers
                    // its partial body first.
                    if (closeAfter)
                        socket->disconnectFromHost();
                });
            }
        });
    }
    QUrl url(const QString& path = u"/x"_s) const
    {
        return QUrl(u"http://127.0.0.1:"_s + QString::number(server.serverPort()) + path);
    }
    QTcpServer server;
    QByteArray requests;
};

// One scripted answer and what the client must make of it.
struct ScriptCase
{
    // Becomes part of the test's name, so it must be unique and made of letters, digits or
    // underscores.
    const char* name;
    QByteArray answer;
    bool closeAfter;
    int status; // 0: failed before the headers
    QByteArray body;
    // Stands for two expectations: atEnd() has this value, and the error is empty exactly when it
    // is true.
    bool whole;
    // Only the close ended it, so a cut would have looked the same.
    bool endsWithClose = false;
};

class UpstreamAnswers : public testing::TestWithParam<ScriptCase>
{
};

// A body of known length, chunked or ending with the connection is read
// whole; one that stops short is reported as cut after its bytes. A body that
// only the close ends says so.
TEST_P(UpstreamAnswers, ReadsTheBodyOrReportsTheCut)
{
    const ScriptCase& c = GetParam();
    ScriptedServer origin(c.answer, c.closeAfter);
    HttpUpstream client;
    const Received got = readAll(client.send({ "GET", origin.url(), {} }));
    EXPECT_EQ(got.status, c.status);
    EXPECT_EQ(got.body, c.body);
    EXPECT_EQ(got.atEnd, c.whole);
    EXPECT_EQ(got.endsWithClose, c.endsWithClose);
    EXPECT_EQ(got.error.isEmpty(), c.whole) << got.error.toStdString();
}

// Where the connection stays open, the client must finish from the bytes alone, or readAll() runs
// into its limit: 204 ends without a length, and the chunks of 5 and 6 bytes join to 11 and end at
// the zero chunk. "cutLength" promises 10 bytes, gives 5 and closes: status 200, body "hello", not
// at the end, error set. "untilClose" sends the same 5 bytes without a length, so there the close
// is a proper end. "interimFirst" must report 206, not the 100 before it.
INSTANTIATE_TEST_SUITE_P(Bodies, UpstreamAnswers,
    testing::Values(
        ScriptCase { "length", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello", false, 200, "hello", true },
        ScriptCase { "chunked",
            "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n6\r\n world\r\n0\r\n\r\n", false, 200,
            "hello world", true },
        ScriptCase { "untilClose", "HTTP/1.1 200 OK\r\n\r\nhello", true, 200, "hello", true, true },
        ScriptCase { "noContent", "HTTP/1.1 204 No Content\r\n\r\n", false, 204, "", true },
        ScriptCase { "interimFirst", "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 206 Partial\r\nContent-Length: 2\r\n\r\nok",
            false, 206, "ok", true },
        ScriptCase { "cutLength", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nhello", true, 200, "hello", false },
        ScriptCase { "cutChunked", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n", true, 200,
            "hello", false },
        ScriptCase { "noAnswer", "", true, 0, "", false },
        ScriptCase { "malformed", "SPDY/9 what\r\n\r\n", false, 0, "", false }),
    [](const testing::TestParamInfo<ScriptCase>& info) { return std::string(info.param.name); });

TEST(HttpUpstream, SendsTheRequestAsGivenAndHandsBackARedirectUnfollowed)
{
    ScriptedServer origin("HTTP/1.1 302 Found\r\nLocation: /elsewhere\r\nContent-Length: 0\r\n\r\n", false);
    HttpUpstream client;
    // Decoding would change the meaning: %2F would become a path separator and %26 would split the
    // query. The request line must carry both as written.
    QUrl url = QUrl::fromEncoded(
        "http://127.0.0.1:" + QByteArray::number(origin.server.serverPort()) + "/a%20b/c%2Fd.mp3?u=x&p=%26y");
    // Two headers must pass through. Host has to come from the URL instead of the caller, and a
    // value with a line break must not reach the wire, as it would start a header of its own.
    HttpUpstreamRequest request { "GET", url,
        { { "Range", "bytes=10-" }, { "X-Auth", "t" }, { "Host", "evil" }, { "X-Bad", "a\r\nX-Injected: 1" } } };
    const Received got = readAll(client.send(request));
    EXPECT_EQ(got.status, 302);
    EXPECT_EQ(headerValue(got.headers, "location"), "/elsewhere");
    EXPECT_TRUE(got.atEnd);
    const QByteArray sent = origin.requests;
    EXPECT_TRUE(sent.startsWith("GET /a%20b/c%2Fd.mp3?u=x&p=%26y HTTP/1.1\r\n")) << sent.constData();
    EXPECT_TRUE(sent.contains("\r\nHost: 127.0.0.1:" + QByteArray::number(origin.server.serverPort()) + "\r\n"));
    EXPECT_TRUE(sent.contains("\r\nRange: bytes=10-\r\n"));
    EXPECT_TRUE(sent.contains("\r\nX-Auth: t\r\n"));
    EXPECT_FALSE(sent.contains("evil"));
    EXPECT_FALSE(sent.contains("X-Injected"));
    // One blank line means one request head. The redirect target is relative and so points at this
    // same server; following it would have added a second head.
    EXPECT_EQ(sent.count("\r\n\r\n"), 1);
}

TEST(HttpUpstream, ReportsARefusedConnectionBeforeTheHeaders)
{
    // A port nobody listens on: taken, then closed again.
    QTcpServer taken;
    ASSERT_TRUE(taken.listen(QHostAddress::LocalHost, 0));
    // Read before close(), after which the server no longer reports a port.
    const quint16 port = taken.serverPort();
    taken.close();
    HttpUpstream client;
    std::shared_ptr<HttpUpstreamReply> reply
        = client.send({ "GET", QUrl(u"http://127.0.0.1:"_s + QString::number(port) + u"/x"_s), {} });
    bool announced = false;
    // Connected after send() has returned, so the failure has to be announced later from the event
    // loop. It uses the same signal as success, which spares a waiting caller a separate path.
    QObject::connect(reply.get(), &HttpUpstreamReply::headersReady, [&] { announced = true; });
    ASSERT_TRUE(waitUntil([&] { return announced; }));
    EXPECT_EQ(reply->status(), 0);
    EXPECT_TRUE(reply->errorString().endsWith(u"Connection refused"_s)) << reply->errorString().toStdString();
    EXPECT_FALSE(reply->atEnd());

    // An unsupported scheme and a URL without a host still yield a reply object that carries the
    // error; readAll() dereferences it unchecked.
    for (const QUrl& unsupported : { QUrl(u"ftp://127.0.0.1/x"_s), QUrl(u"http:///x"_s) }) {
        const Received got = readAll(client.send({ "GET", unsupported, {} }));
        EXPECT_EQ(got.status, 0);
        EXPECT_FALSE(got.error.isEmpty());
    }
}

// Hands out a body as the server pulls it and counts what it gave.
class CountingBytes : public HttpBodySource
{
public:
    explicit CountingBytes(QByteArray bytes)
        : m_bytes(std::move(bytes))
    {
        // Deferred to the event loop, because a signal emitted in the constructor would come
        // before anyone could connect to it.
        QTimer::singleShot(0, this, &HttpBodySource::readyRead);
    }
    QByteArray read(qint64 maxBytes) override
    {
        // mid() clamps to what is left, so the last piece may be shorter and a read past the end
        // is empty.
        const QByteArray out = m_bytes.mid(served, maxBytes);
        served += out.size();
        return out;
    }
    bool atEnd() const override { return served >= m_bytes.size(); }
    QString errorString() const override { return {}; }
    // Both the read position and the measure of how far the server has pulled.
    qint64 served = 0;

private:
    QByteArray m_bytes;
};

// Against the project's own server: HEAD, kept connections, back-pressure.
class HttpUpstreamServed : public testing::Test
{
protected:
    void SetUp() override
    {
        server = std::make_unique<HttpServer>(
            [this](std::shared_ptr<HttpServerRequest> request) { return answer(std::move(request)); });
        ASSERT_TRUE(server->listen(QHostAddress::LocalHost, 0));
    }
    // The request is taken by value, so it lives in the coroutine's frame. Length and body are
    // taken from song at this moment; a test that changes song must do so before sending. source
    // then points to the body of the latest request.
    QCoro::Task<HttpServerResponse> answer(std::shared_ptr<HttpServerRequest> request)
    {
        methods.append(request->method);
        HttpServerResponse response;
        response.headers.append({ QByteArray("Content-Length"), QByteArray::number(song.size()) });
        source = makeBodySource<CountingBytes>(song);
        response.stream = source;
        co_return response;
    }
    QUrl url() const { return QUrl(u"http://127.0.0.1:"_s + QString::number(server->port()) + u"/song"_s); }

    QByteArray song = QByteArray(300 * 1000, 's');
    std::shared_ptr<CountingBytes> source;
    QList<QByteArray> methods;
    // Declared last and so destroyed first, while the members its handler uses still exist.
    std::unique_ptr<HttpServer> server;
};

TEST_F(HttpUpstreamServed, HeadCarriesTheLengthWithoutABodyAndConnectionsAreKept)
{
    HttpUpstream client;
    // The reply names 300000 bytes that never follow. The client has to end it by the method, or
    // it would wait for them.
    const Received head = readAll(client.send({ "HEAD", url(), {} }));
    EXPECT_EQ(head.status, 200);
    EXPECT_EQ(headerValue(head.headers, "content-length"), "300000");
    EXPECT_TRUE(head.body.isEmpty());
    EXPECT_TRUE(head.atEnd);
    for (int i = 0; i < 3; ++i) {
        const Received got = readAll(client.send({ "GET", url(), {} }));
        EXPECT_EQ(got.body, song);
        EXPECT_TRUE(got.atEnd);
    }
    EXPECT_EQ(methods, (QList<QByteArray> { "HEAD", "GET", "GET", "GET" }));
    // Four requests over one connection: a reply read to its end gives its connection back for the
    // next.
    EXPECT_EQ(server->connectionCount(), 1);

    // A kept connection the server has dropped meanwhile is replaced unseen.
    const quint16 port = server->port();
    server->closeForcibly();
    // The same port again, so that url() still matches the address of the connection the client
    // kept.
    ASSERT_TRUE(server->listen(QHostAddress::LocalHost, port));
    // A condition that is never true makes this a plain pause, in which the event loop can deliver
    // the close.
    waitUntil([] { return false; }, 50ms);
    EXPECT_EQ(readAll(client.send({ "GET", url(), {} })).body, song);
}

TEST_F(HttpUpstreamServed, AReaderThatStopsHoldsTheServerBackAndAbandoningClosesTheConnection)
{
    // Far more than the buffers on the way can hold, so the server cannot get rid of it unless
    // somebody reads.
    song = QByteArray(48 * 1024 * 1024, 'b');
    HttpUpstream::Limits limits;
    limits.readCap = 1024 * 1024;
    limits.socketBufferSize = 256 * 1024;
    HttpUpstream client(limits);
    std::shared_ptr<HttpUpstreamReply> reply = client.send({ "GET", url(), {} });
    ASSERT_TRUE(waitUntil([&] { return reply->hasHeaders(); }));
    waitUntil([] { return false; }, 500ms);
    // Nothing read yet: the reply holds its cap and one socket read past it.
    EXPECT_LE(reply->buffered(), limits.readCap + limits.socketBufferSize);
    // The lower bound, 512 KiB, shows that the reply did fill up and was not merely slow to start.
    EXPECT_GE(reply->buffered(), limits.readCap / 2);
    // And the server waits with the rest: what it gave sits in the buffers
    // between, a few MiB at most.
    EXPECT_LT(source->served, 8 * 1024 * 1024);
    qint64 taken = 0;
    // 4 MiB is more than the 1.25 MiB the reply may hold, so getting there proves that reading
    // sets the transfer going again.
    while (taken < 4 * 1024 * 1024) {
        const QByteArray piece = reply->read(256 * 1024);
        if (piece.isEmpty())
            waitUntil([] { return false; }, 5ms);
        taken += piece.size();
    }
    // Most of the body is still to come, so the connection cannot serve another request and has to
    // close.
    reply->abandon();
    EXPECT_TRUE(waitUntil([&] { return server->connectionCount() == 0; }));
    EXPECT_FALSE(reply->atEnd());
}

// Reads of any size, whole pieces or parts of them, give the body in order;
// a read of more than the next piece hands that piece over alone, as it came,
// rather than copying pieces together.
TEST_F(HttpUpstreamServed, HandsOverTheBodyInOrderWhateverTheReadSizes)
{
    song.resize(3 * 1000 * 1000);
    // Neighbouring bytes differ and the pattern shifts with each 64 KiB: i = 1 gives 7, i = 65536
    // gives 176. Pieces out of place show in the final comparison.
    for (qsizetype i = 0; i < song.size(); ++i)
        song[i] = char((i * 7 + i / 65536) % 251);
    HttpUpstream client;
    std::shared_ptr<HttpUpstreamReply> reply = client.send({ "GET", url(), {} });
    QByteArray got;
    int turn = 0;
    QList<qint64> merged;
    waitUntil(
        [&] {
            // Asked before the read, which changes it. With a piece of 16384 bytes, a read of
            // 70000 must return exactly 16384, while one of 4095 may return a part.
            const qint64 piece = reply->nextPieceSize();
            // The last size asks for exactly the next piece; the minimum of 1 covers the moments
            // when nothing is buffered.
            const qint64 sizes[] = { 1, 4095, 70000, 1 << 20, std::max<qint64>(1, piece) };
            const qint64 asked = sizes[turn++ % 5];
            const QByteArray read = reply->read(asked);
            if (piece > 0 && asked >= piece && read.size() != piece)
                merged.append(read.size());
            got += read;
            return reply->atEnd() || !reply->errorString().isEmpty();
        },
        10s);
    EXPECT_TRUE(reply->atEnd());
    EXPECT_EQ(got.size(), song.size());
    // Compared as a bool, so that a failure does not print three million bytes.
    EXPECT_TRUE(got == song);
    EXPECT_TRUE(merged.isEmpty()) << merged.size() << " reads joined pieces";
}

TEST(HttpUpstream, RefusesAnHttpsServerWhoseCertificateIsNotTrusted)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QProcess openssl;
    // Makes a self-signed certificate, which no authority vouches for. "-nodes" leaves the key
    // unencrypted, so it loads without a passphrase. The openssl program must be on the path.
    openssl.start(u"openssl"_s,
        { u"req"_s, u"-x509"_s, u"-newkey"_s, u"rsa:2048"_s, u"-nodes"_s, u"-subj"_s, u"/CN=127.0.0.1"_s, u"-days"_s,
            u"1"_s, u"-keyout"_s, dir.filePath(u"key.pem"_s), u"-out"_s, dir.filePath(u"cert.pem"_s) });
    ASSERT_TRUE(openssl.waitForFinished(30000));
    ASSERT_EQ(openssl.exitCode(), 0);
    QFile certFile(dir.filePath(u"cert.pem"_s));
    QFile keyFile(dir.filePath(u"key.pem"_s));
    ASSERT_TRUE(certFile.open(QIODevice::ReadOnly) && keyFile.open(QIODevice::ReadOnly));
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setLocalCertificate(QSslCertificate(&certFile));
    config.setPrivateKey(QSslKey(&keyFile, QSsl::Rsa));
    QSslServer server;
    server.setSslConfiguration(config);
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    QByteArray served;
    // This signal comes once a connection is in the pending queue, which for TLS is after the
    // handshake.
    QObject::connect(&server, &QSslServer::pendingConnectionAvailable, [&] {
        while (QTcpSocket* socket = server.nextPendingConnection()) {
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [&served, socket] {
                served += socket->readAll();
                // A normal answer, so a client that accepted the certificate would end with status
                // 200 and fail the test.
                socket->write("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok");
            });
        }
    });
    HttpUpstream client;
    const Received got = readAll(
        client.send({ "GET", QUrl(u"https://127.0.0.1:"_s + QString::number(server.serverPort()) + u"/x"_s), {} }));
    EXPECT_EQ(got.status, 0);
    EXPECT_TRUE(got.error.contains(u"certificate"_s, Qt::CaseInsensitive)) << got.error.toStdString();
    // These would be decrypted bytes; none means that neither path nor headers left the client.
    EXPECT_TRUE(served.isEmpty()) << "the request went to an unverified server";
}

} // namespace
