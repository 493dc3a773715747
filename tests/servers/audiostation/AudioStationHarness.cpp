/*
 * Builds the client through the registry and the service, and holds the steps the tests share:
 * prepare answers, sign in, then check what a call sent. The replay server keeps its requests
 * until they are cleared, so a test clears them before the call it examines. The recorded request
 * is then parsed into ordered pairs and compared.
 */
#include "AudioStationHarness.h"

#include <QTcpServer>
#include <QUrl>

using namespace Qt::StringLiterals;

// The replay server is the first member declared, so its address is ready here. The record must be
// registered before the settings are applied, and the client is looked up last; the pointer does
// not own it.
AudioStationTest::AudioStationTest()
{
    registry.deviceName = u"Test Mac"_s;
    registry.onChanged = [this] { ++saves; };
    record = std::make_shared<ServerConfig>(MusicServerType::audioStation,
        QList<HostInfo> { HostInfo { baseUrl(), true } },
        QList<ServerCredential> { ServerCredential(u"alice"_s, u"s3cr3t!"_s) });
    registry.registerServer(record, true);
    service.applyServerSettings(&registry);
    client = dynamic_cast<AudioStationClient*>(service.clientForServer(*record).get());
}

void AudioStationTest::answerDiscovery(const QString& fixture)
{
    server.on("GET", u"/webapi/query.cgi"_s, fixtureAnswer(fixture));
}

ReplayAnswer AudioStationTest::loginAnswer(const QString& fixture, const QByteArray& sessionCookie)
{
    ReplayAnswer answer = fixtureAnswer(fixture);
    answer.headers.append({ "Set-Cookie", "id=" + sessionCookie + "; path=/; HttpOnly" });
    answer.headers.append(
        { QByteArray("Set-Cookie"), QByteArray("smid=SM-xyz; expires=Fri, 01 Jan 2038 00:00:00 GMT; path=/") });
    return answer;
}

void AudioStationTest::signIn()
{
    answerDiscovery();
    server.on("POST", u"/webapi/auth.cgi"_s, loginAnswer(u"audiostation/login.json"_s));
    // A failed assertion leaves only this function; the calling test goes on.
    ASSERT_TRUE(runTask(client->login()));
    server.clearRequests();
}

Pairs AudioStationTest::paramsOf(const RecordedRequest& request)
{
    if (request.method == "GET")
        return request.query;
    Pairs pairs;
    for (const QByteArray& field : request.body.split('&')) {
        if (field.isEmpty())
            continue;
        // A field without "=" gives index -1, and left(-1) returns the whole field: "a=1&b"
        // becomes (a, 1) and (b, empty). A "+" is not turned into a space.
        const qsizetype equals = field.indexOf('=');
        pairs.append({ QUrl::fromPercentEncoding(field.left(equals)),
            equals < 0 ? QString() : QUrl::fromPercentEncoding(field.mid(equals + 1)) });
    }
    return pairs;
}

RecordedRequest AudioStationTest::onlyRequest() const
{
    const QList<RecordedRequest> requests = server.requests();
    EXPECT_EQ(requests.size(), 1);
    // The size check does not stop the test, so an empty list must not reach last().
    return requests.isEmpty() ? RecordedRequest() : requests.last();
}

void AudioStationTest::expectCall(
    const RecordedRequest& request, const QByteArray& method, const QString& path, const Pairs& params) const
{
    EXPECT_EQ(request.method, method);
    EXPECT_EQ(request.path, path);
    EXPECT_EQ(paramsOf(request), params);
    if (method == "POST") {
        EXPECT_EQ(request.headers.value("content-type"), "application/x-www-form-urlencoded");
    }
}

QJsonObject AudioStationTest::fixtureObject(const QString& name)
{
    return QJsonDocument::fromJson(testenv::readFixture(name)).object();
}

quint16 deadPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    // The port has to be read before the close, after which it is reported as 0.
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}
