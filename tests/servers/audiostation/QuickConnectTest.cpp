// QuickConnect: the directory answers, the hops between directory sites, the
// relay tunnel, and the host lines a login finds through a QuickConnect id.
// Every directory site is a replay server on loopback.

#include "AudioStationHarness.h"

using namespace Qt::StringLiterals;

namespace {

// One recorded directory answer with what must be read from it. An empty nextSite means that the
// answer names no further site to ask.
struct DirectoryCase
{
    // Becomes the suffix of the test name, so it must be unique and hold only letters, digits and
    // underscores, or googletest rejects the suite.
    const char* name;
    QString fixture;
    QStringList urls;
    QString controlHost;
    std::optional<QString> nextSite;
};

void PrintTo(const DirectoryCase& c, std::ostream* out)
{
    *out << c.name;
}

class QuickConnectAnswers : public testing::TestWithParam<DirectoryCase>
{
};

// Gives host and port without a scheme, the form in which directory answers name sites; the client
// takes the scheme from quickConnectDirectory.
QString siteOf(const LoopbackServer& site)
{
    return u"127.0.0.1:%1"_s.arg(site.port());
}

QByteArray sitesAnswer(const QStringList& sites)
{
    QJsonObject answer
        = QJsonDocument::fromJson(testenv::readFixture(u"audiostation/quickconnect-offline.json"_s)).object();
    answer.insert(u"sites"_s, QJsonArray::fromStringList(sites));
    return QJsonDocument(answer).toJson();
}

// A connected NAS whose direct addresses are at `port` on loopback, with a
// relay at `relayPort` when given.
QByteArray connectedAnswer(
    quint16 port, std::optional<quint16> relayPort, const QString& controlHost = u"127.0.0.1:1"_s)
{
    QJsonObject answer
        = QJsonDocument::fromJson(testenv::readFixture(u"audiostation/quickconnect-no-port.json"_s)).object();
    // value() returns a copy, so each nested object is changed and then inserted again; without
    // the second step the answer would keep its recorded values.
    QJsonObject service = answer.value(u"service").toObject();
    service.insert(u"port"_s, int(port));
    // Without a relay port the answer stays without a relay, which is what makes the client turn
    // to the control host for a tunnel.
    if (relayPort) {
        service.insert(u"relay_ip"_s, u"127.0.0.1"_s);
        service.insert(u"relay_port"_s, int(*relayPort));
    }
    answer.insert(u"service"_s, service);
    QJsonObject server = answer.value(u"server").toObject();
    server.insert(u"external"_s, QJsonObject { { u"ip"_s, u"127.0.0.1"_s } });
    // The external and the interface address are the same, so both lead to one and the same line.
    // The login test relies on this when it counts a single direct line before the relay.
    server.insert(u"interface"_s, QJsonArray { QJsonObject { { u"ip"_s, u"127.0.0.1"_s }, { u"name"_s, u"eth0"_s } } });
    answer.insert(u"server"_s, server);
    QJsonObject env = answer.value(u"env").toObject();
    env.insert(u"control_host"_s, controlHost);
    answer.insert(u"env"_s, env);
    return QJsonDocument(answer).toJson();
}

// Compared with the sent body byte for byte, so the order of the keys counts as well as their
// values.
const QByteArray serverInfoBody
    = R"({"version":"1","id":"dsm","serverID":"tolvane-nas","get_ca_fingerprints":true,"command":"get_server_info"})";

} // namespace

TEST_P(QuickConnectAnswers, GiveTheCandidateLinesInTheirOrder)
{
    const DirectoryCase& c = GetParam();
    const QuickConnectServerInfo info
        = QuickConnectServerInfo::fromAnswer(QJsonDocument::fromJson(testenv::readFixture(c.fixture)).object());
    EXPECT_EQ(quickConnectHostUrls(info), c.urls);
    EXPECT_EQ(info.controlHost, c.controlHost);
    EXPECT_EQ(info.nextSite, c.nextSite);
}

// The IPv6 line needs brackets, as its colons would otherwise run into the port. The answer
// without a port still has to give lines with 5000. The last two cases differ only in nextSite: an
// offline NAS sends the search on, an unknown id ends it.
INSTANTIATE_TEST_SUITE_P(Directory, QuickConnectAnswers,
    testing::Values(DirectoryCase { "Connected", u"audiostation/quickconnect-connected.json"_s,
                        { u"http://192.168.1.20:5000/"_s, u"http://198.51.100.7:5000/"_s,
                            u"http://[2001:db8::15]:5000/"_s, u"http://203.0.113.9:41234/"_s },
                        u"127.0.0.1:0"_s, std::nullopt },
        DirectoryCase { "WithoutPortOrRelay", u"audiostation/quickconnect-no-port.json"_s,
            { u"http://192.168.1.20:5000/"_s, u"http://198.51.100.7:5000/"_s }, u"127.0.0.1:0"_s, std::nullopt },
        DirectoryCase {
            "OfflineListsOtherSites", u"audiostation/quickconnect-offline.json"_s, {}, {}, u"qc-site-2.example"_s },
        DirectoryCase { "UnknownId", u"audiostation/quickconnect-unknown-id.json"_s, {}, {}, std::nullopt }),
    [](const testing::TestParamInfo<DirectoryCase>& info) { return std::string(info.param.name); });

TEST_F(AudioStationTest, ALoginByQuickConnectIdFollowsTheNextSiteAndUsesALineThatAnswers)
{
    LoopbackServer first;
    LoopbackServer second;
    const quint16 dead = deadPort();
    // This answer only names the second site, so the login succeeds only if the client goes on to
    // ask there.
    first.on("POST", u"/Serv.php"_s, jsonAnswer(sitesAnswer({ siteOf(second) })));
    // The direct addresses do not answer; the relay is the replay NAS.
    second.on("POST", u"/Serv.php"_s, jsonAnswer(connectedAnswer(dead, server.port())));
    // Cleared so that the lines checked below can only come from the directory answer.
    record->hosts.clear();
    credential().qcId = u"tolvane-nas"_s;
    client->quickConnectDirectory = first.baseUrl().toString();
    answerDiscovery();
    server.on("GET", u"/webman/pingpong.cgi"_s, fixtureAnswer(u"audiostation/ping.json"_s));
    server.on("POST", u"/webapi/auth.cgi"_s, loginAnswer(u"audiostation/login.json"_s));

    EXPECT_TRUE(runTask(client->login()));
    for (const LoopbackServer* site : { &first, &second }) {
        ASSERT_EQ(site->requests().size(), 1);
        EXPECT_EQ(site->requests().first().path, u"/Serv.php"_s);
        EXPECT_EQ(site->requests().first().body, serverInfoBody);
        EXPECT_EQ(site->requests().first().headers.value("content-type"), "application/json");
    }
    const QString deadLine = u"http://127.0.0.1:%1/"_s.arg(dead);
    // The dead direct line stays in the list at index 0 and the relay follows at index 1, so
    // currentHostIndex shows that the login passed over the first line.
    ASSERT_EQ(record->hosts.size(), 2);
    EXPECT_EQ(record->hosts[0].url, deadLine);
    EXPECT_EQ(record->hosts[1].url, baseUrl());
    EXPECT_FALSE(record->hosts[0].canModify);
    EXPECT_EQ(client->currentHostIndex, 1);
    EXPECT_TRUE(client->connected);
    EXPECT_EQ(server.requests().last().path, u"/webapi/auth.cgi"_s);
}

TEST_F(AudioStationTest, WithoutARelayTheControlHostOpensATunnel)
{
    LoopbackServer directory;
    LoopbackServer control;
    // This answer has no relay and names the control server, which leads to the tunnel request;
    // the control server's answer then supplies relay port 7000.
    directory.on("POST", u"/Serv.php"_s, jsonAnswer(connectedAnswer(5000, std::nullopt, siteOf(control))));
    control.on("POST", u"/Serv.php"_s, jsonAnswer(connectedAnswer(5000, 7000)));
    client->quickConnectDirectory = directory.baseUrl().toString();

    std::optional<QuickConnectServerInfo> info
        = runTask(client->queryQuickConnect(u"tolvane-nas"_s, siteOf(directory)));
    ASSERT_TRUE(info);
    EXPECT_EQ(info->relayUrl, u"http://127.0.0.1:7000/"_s);
    ASSERT_EQ(control.requests().size(), 1);
    EXPECT_EQ(control.requests().first().body,
        R"({"command":"request_tunnel","id":"dsm","version":"1","serverID":"tolvane-nas","platform":"MacOSX"})");

    // A control host that cannot open one leaves the direct addresses usable.
    control.close();
    info = runTask(client->queryQuickConnect(u"tolvane-nas"_s, siteOf(directory)));
    ASSERT_TRUE(info);
    EXPECT_FALSE(info->relayUrl);
    EXPECT_EQ(info->lanUrl, u"http://127.0.0.1:5000/"_s);
}

TEST_F(AudioStationTest, NextSiteHopsStopAtASiteAskedBeforeAndAfterAFewHops)
{
    // Every site is asked with the scheme of the configured directory.
    client->quickConnectDirectory = u"http://127.0.0.1"_s;
    // Names itself as the next site. One recorded request shows that a site already asked is not
    // asked again.
    LoopbackServer looping;
    looping.on("POST", u"/Serv.php"_s, jsonAnswer(sitesAnswer({ siteOf(looping) })));
    EXPECT_FALSE(runTask(client->queryQuickConnect(u"tolvane-nas"_s, siteOf(looping))));
    EXPECT_EQ(looping.requests().size(), 1);

    std::vector<std::unique_ptr<LoopbackServer>> chain;
    // Two more sites than the hop limit: one for the start, which costs no hop, and one just
    // beyond the limit. With a limit of 3 there would be sites 0 to 4, of which 0 to 3 are asked
    // and 4 is not.
    for (int i = 0; i < AudioStationClient::maxQuickConnectHops + 2; ++i)
        chain.push_back(std::make_unique<LoopbackServer>());
    for (size_t i = 0; i + 1 < chain.size(); ++i)
        chain[i]->on("POST", u"/Serv.php"_s, jsonAnswer(sitesAnswer({ siteOf(*chain[i + 1]) })));
    EXPECT_FALSE(runTask(client->queryQuickConnect(u"tolvane-nas"_s, siteOf(*chain.front()))));
    for (size_t i = 0; i < chain.size(); ++i)
        EXPECT_EQ(chain[i]->requests().size(), i <= size_t(AudioStationClient::maxQuickConnectHops) ? 1 : 0) << i;

    // A site that is no host name is not asked at all.
    LoopbackServer pointing;
    // Put between a scheme and the request path, this text would push the path into the query, as
    // in x?y=/Serv.php.
    pointing.on("POST", u"/Serv.php"_s, jsonAnswer(sitesAnswer({ u"127.0.0.1:1/x?y="_s })));
    EXPECT_FALSE(runTask(client->queryQuickConnect(u"tolvane-nas"_s, siteOf(pointing))));
}

TEST_F(AudioStationTest, AnUnknownQuickConnectIdLeavesTheServerWithoutLines)
{
    LoopbackServer directory;
    directory.on("POST", u"/Serv.php"_s, fixtureAnswer(u"audiostation/quickconnect-unknown-id.json"_s));
    record->hosts.clear();
    credential().qcId = u"nobody"_s;
    client->quickConnectDirectory = directory.baseUrl().toString();
    // The answer names neither an address nor a next site, so the login ends after one directory
    // request and fills in no lines.
    EXPECT_FALSE(runTask(client->login()));
    EXPECT_TRUE(record->hosts.isEmpty());
    EXPECT_FALSE(client->connected);
    EXPECT_EQ(directory.requests().size(), 1);
}

TEST(AudioStationSettings, TheDirectoryDefaultsToTheGlobalSite)
{
    EXPECT_EQ(AudioStationClient::defaultQuickConnectDirectory, u"https://global.quickconnect.to");
}
