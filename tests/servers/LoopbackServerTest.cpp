/*
 * Writes three raw HTTP requests to the server in one call, gathers the bytes that come back, and
 * compares the answers and the recorded requests with what was sent. The routes are registered
 * before the write, and the two login answers are handed out in the order of their registration.
 */
#include "support/LoopbackServer.h"
#include "support/TestTask.h"

#include <QTcpSocket>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

// Other kinds' tests replay through this server, so its parsing is checked on
// the raw wire: pipelined requests on one kept-alive connection, a chunked
// body, a Content-Length body, and routes that answer in turn.
TEST(LoopbackServer, AnswersPipelinedRequestsInOrderAndRecordsBodies)
{
    LoopbackServer server;
    server.on("POST", u"/login"_s, jsonAnswer(R"({"n":1})"));
    server.on("POST", u"/login"_s, jsonAnswer(R"({"n":2})", 201));
    ReplayAnswer slow = jsonAnswer(R"({"slow":true})");
    // The delay gives the later login answers time to overtake this one if the server did not keep
    // the order of the requests.
    slow.delayMs = 50;
    server.on("GET", u"/slow"_s, slow);

    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, server.port());
    ASSERT_TRUE(waitUntil([&] { return socket.state() == QAbstractSocket::ConnectedState; }));
    // The length of 11 covers "user=alice&" exactly, and the two chunks of 4 bytes join to
    // "password".
    socket.write("GET /slow?a=1&b=x%2By+z HTTP/1.1\r\nHost: h\r\nX-Test: One\r\n\r\n"
                 "POST /login HTTP/1.1\r\nHost: h\r\nContent-Length: 11\r\n\r\nuser=alice&"
                 "POST /login HTTP/1.1\r\nHost: h\r\nTransfer-Encoding: chunked\r\n\r\n"
                 "4\r\npass\r\n4\r\nword\r\n0\r\n\r\n");
    QByteArray received;
    ASSERT_TRUE(waitUntil([&] {
        received += socket.readAll();
        return received.count("HTTP/1.1 ") == 3 && received.endsWith(R"({"n":2})");
    }));
    const qsizetype slowAt = received.indexOf(R"({"slow":true})");
    const qsizetype firstAt = received.indexOf(R"({"n":1})");
    EXPECT_LT(slowAt, firstAt);
    EXPECT_TRUE(received.contains("HTTP/1.1 201 Created"));

    const QList<RecordedRequest> requests = server.requests();
    ASSERT_EQ(requests.size(), 3);
    EXPECT_EQ(requests[0].path, u"/slow"_s);
    // "%2B" decodes to a plus sign, a bare "+" to a space.
    EXPECT_EQ(requests[0].queryValue(u"b"_s), u"x+y z"_s);
    EXPECT_EQ(requests[0].rawQuery, "a=1&b=x%2By+z");
    EXPECT_EQ(requests[0].headers.value("x-test"), "One");
    EXPECT_EQ(requests[1].body, "user=alice&");
    EXPECT_EQ(requests[2].body, "password");
}
