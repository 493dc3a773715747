/*
 * Runs the Plex client against two loopback servers held by PlexHarness: h.account plays the
 * account service and h.media a media server. A connection passes through sign-in, the list of
 * resources, the choice of one by name, the host lines built from its connections and a probe of
 * those lines; after that, requests carry the token of the chosen resource. These steps hand their
 * results on through h.config and the credential, so several tests fill those by hand and start
 * midway. Other tests cover the reading of the XML, the building of host URLs and the rule for the
 * address of the account service.
 */
#include "PlexHarness.h"

#include "model/EntityReaders.h"
#include "preferences/PreferencesStore.h"
#include "servers/plex/PlexAccountService.h"
#include "servers/plex/PlexRecords.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

const QString signinPath = u"/api/v2/users/signin"_s;
const QString resourcesPath = u"/api/v2/resources"_s;

// Takes the parse result without a check, so the text has to be well-formed XML.
XmlElement xml(const QByteArray& text)
{
    return *parseXmlDocument(text);
}

// The port of a loopback server is known at run time only, so the fixture holds a mark that is
// replaced here.
QByteArray loopbackResources(quint16 port)
{
    return testenv::readFixture(u"plex/resources-loopback.xml"_s).replace("@PORT@", QByteArray::number(port));
}

// Every request a server saw that carried the text anywhere: headers or query.
int carrying(const LoopbackServer& server, const QString& text)
{
    int found = 0;
    for (const RecordedRequest& request : server.requests()) {
        // A request counts once, however many of its values hold the text. Its path and body are
        // not searched.
        bool hit = false;
        for (const QByteArray& value : request.headers)
            hit = hit || value.contains(text.toUtf8());
        for (const auto& [key, value] : request.query)
            hit = hit || value.contains(text);
        found += hit;
    }
    return found;
}

// Returns the error of a login that has to fail, and marks the test as failed if there is none. It
// also serves after a sign-in that went well, because login throws when the user still has to
// choose a server.
HttpError loginFailure(PlexHarness& h)
{
    try {
        runTask(h.client->login());
    } catch (const HttpError& error) {
        return error;
    }
    ADD_FAILURE() << "login was expected to fail";
    return HttpError(HttpErrorKind::unknown, HttpRequest(), QString());
}

} // namespace

TEST(PlexAccount, FactoryMakesAPlexClientWithEveryAbility)
{
    PlexHarness h;
    ASSERT_TRUE(h.client);
    EXPECT_EQ(h.client->musicServerType(), MusicServerType::plex);
    // Each ability is an interface of its own that is reached by a cast from the general client; a
    // null result means that the client does not offer it.
    EXPECT_NE(dynamic_cast<FolderBrowser*>(h.client.get()), nullptr);
    EXPECT_NE(dynamic_cast<ItemDeleter*>(h.client.get()), nullptr);
    EXPECT_NE(dynamic_cast<MetadataMatcher*>(h.client.get()), nullptr);
    EXPECT_EQ(h.plex().accountServiceUrl, h.account.baseUrl().toString() + u'/');
}

TEST(PlexAccount, FirstLoginSignsInListsTheServersAndAsksForAChoice)
{
    PlexHarness h;
    h.account.on("POST", signinPath, PlexHarness::answer(u"signin-ok.xml"_s));
    h.account.on("GET", resourcesPath, PlexHarness::answer(u"resources.xml"_s));

    // The sign-in itself succeeds, and the error is the way to ask for a choice. The token, the
    // user and the resources checked further down are therefore stored although login threw.
    const HttpError error = loginFailure(h);
    EXPECT_TRUE(error.is(MSExceptionType::pleaseSelectPlexServer));
    EXPECT_EQ(error.message(), u"Please select the Plex server to connect"_s);

    const QList<RecordedRequest> requests = h.account.requests();
    ASSERT_EQ(requests.size(), 2);
    const RecordedRequest& signin = requests.at(0);
    EXPECT_EQ(signin.method, "POST");
    EXPECT_EQ(signin.path, signinPath);
    // Compared as raw text, so the order of the members counts here.
    EXPECT_EQ(signin.body, R"({"login":"alice","password":"s3cr3t!","rememberMe":true})");
    EXPECT_TRUE(signin.headers.value("content-type").startsWith("application/json"));
    EXPECT_EQ(signin.headers.value("x-plex-client-identifier"), "device-1");
    EXPECT_EQ(signin.headers.value("x-plex-platform"), "MacOSX");
    EXPECT_EQ(signin.headers.value("x-plex-provides"), "player");
    EXPECT_EQ(signin.headers.value("x-plex-product"), "Tolvane");
    EXPECT_EQ(signin.headers.value("x-plex-version"), "1.0.0");
    EXPECT_EQ(signin.headers.value("x-plex-device"), "Desk");
    EXPECT_EQ(signin.headers.value("x-plex-device-name"), "Test Desk");
    // This request is the one that fetches the token, so it goes out without one; the request for
    // the resources already carries it.
    EXPECT_FALSE(signin.headers.contains("x-plex-token"));

    const RecordedRequest& resources = requests.at(1);
    EXPECT_EQ(resources.path, resourcesPath);
    EXPECT_EQ(PlexHarness::queryPairs(resources), (QStringList { u"includeHttps=1"_s, u"includeRelay=1"_s }));
    EXPECT_EQ(resources.headers.value("x-plex-token"), PlexHarness::accountToken.toUtf8());

    EXPECT_EQ(h.credential().token, PlexHarness::accountToken);
    ASSERT_TRUE(h.plex().plexUser());
    EXPECT_EQ(h.plex().plexUser()->id, 5301);
    EXPECT_EQ(h.plex().plexUser()->country, u"DE"_s);
    EXPECT_TRUE(h.plex().plexUser()->twoFactorEnabled);
    EXPECT_FALSE(h.plex().plexUser()->anonymous); // "" is not "1"
    ASSERT_TRUE(h.plex().plexUser()->profile);
    EXPECT_TRUE(h.plex().plexUser()->profile->defaultSubtitleForced);

    // The player is not a server; servers keep answer order; the first is chosen.
    ASSERT_TRUE(h.config->plexResources);
    // The same fixture gives three resources when plexResourcesIn reads it, so login has left one
    // out.
    ASSERT_EQ(h.config->plexResources->size(), 2);
    EXPECT_EQ(h.config->plexResources->at(0).name, u"Home Server"_s);
    EXPECT_EQ(h.config->plexResources->at(1).name, u"Friend's Server"_s);
    EXPECT_EQ(h.config->selectedPlexResourceName, u"Home Server"_s);
    // Login does not probe a host line, so the client counts as connected only after
    // ensureConnected has found one that answers.
    EXPECT_FALSE(h.client->connected);
    EXPECT_GE(h.saves, 1); // the new token is saved at once
}

TEST(PlexAccount, AChosenServerStaysAndAKnownSetUpOnlySignsIn)
{
    PlexHarness h;
    h.account.on("POST", signinPath, PlexHarness::answer(u"signin-ok.xml"_s));
    h.account.on("GET", resourcesPath, PlexHarness::answer(u"resources.xml"_s));
    // The first server is taken just when nothing was chosen before; this name is in the new list
    // and therefore stays.
    h.config->selectedPlexResourceName = u"Friend's Server"_s;
    EXPECT_TRUE(loginFailure(h).is(MSExceptionType::pleaseSelectPlexServer));
    EXPECT_EQ(h.config->selectedPlexResourceName, u"Friend's Server"_s);

    // Host lines and a stored list, even an empty one: nothing more to ask.
    h.account.clearRequests();
    h.config->plexResources = QList<PlexResource> {};
    h.config->hosts = { HostInfo { h.mediaUrl(), false } };
    // With both parts present, login sends the sign-in alone, asks for no choice and returns true.
    // Signing in is still not the same as being connected.
    EXPECT_TRUE(runTask(h.client->login()));
    ASSERT_EQ(h.account.requests().size(), 1);
    EXPECT_EQ(h.account.requests().first().path, signinPath);
    EXPECT_FALSE(h.client->connected);
}

TEST(PlexAccount, AnAccountWithoutMediaServersCannotLogIn)
{
    PlexHarness h;
    h.account.on("POST", signinPath, PlexHarness::answer(u"signin-ok.xml"_s));
    h.account.on("GET", resourcesPath, PlexHarness::answer(u"resources-no-server.xml"_s));
    // With no server to choose from, the answer is false and not an error. The list stays unset
    // instead of empty, which matters because a stored empty list counts, together with host
    // lines, as a finished set-up.
    EXPECT_FALSE(runTask(h.client->login()));
    EXPECT_FALSE(h.config->plexResources);
}

TEST(PlexAccount, TwoFactorRefusalAsksForTheCodeWhichTheNextSignInSends)
{
    PlexHarness h;
    // Has to exist before the login, so that it catches the line printed for the refused request.
    ConsoleCapture console;
    h.account.on("POST", signinPath, PlexHarness::answer(u"signin-two-factor.xml"_s, 401));

    const HttpError error = loginFailure(h);
    // The status is 401 as for a wrong password; the body of the answer makes the difference.
    EXPECT_TRUE(error.is(MSExceptionType::twoFactorRequired));
    EXPECT_EQ(error.message(), u"Please enter the verification code"_s);
    EXPECT_EQ(h.account.requests().size(), 1); // a refused sign-in is not retried
    EXPECT_EQ(console.count(u"Plex Error [POST] /api/v2/users/signin [401]"_s), 1);
    EXPECT_FALSE(h.credential().token);

    h.account.clearRequests();
    h.account.on("POST", signinPath, PlexHarness::answer(u"signin-ok.xml"_s));
    h.account.on("GET", resourcesPath, PlexHarness::answer(u"resources.xml"_s));
    h.credential().otpCode = u"123456"_s;
    // The returned error is of no interest: the sign-in succeeds, and login then throws to ask for
    // a server.
    loginFailure(h);
    EXPECT_EQ(h.account.requests().first().body,
        R"({"login":"alice","password":"s3cr3t!","rememberMe":true,"verificationCode":"123456"})");
    EXPECT_EQ(h.credential().token, PlexHarness::accountToken);
}

TEST(PlexAccount, OtherRefusalsReachTheCallerUnchanged)
{
    PlexHarness h;
    h.account.on("POST", signinPath, PlexHarness::answer(u"signin-wrong-password.xml"_s, 401));
    const HttpError refused = loginFailure(h);
    EXPECT_EQ(refused.statusCode(), 401);
    EXPECT_FALSE(refused.info());

    // Each new answer follows the one already used, so the second login meets a page that is not a
    // user and the third a user whose id is not a number.
    h.account.on("POST", signinPath, htmlAnswer("<html>not xml</html>"));
    EXPECT_TRUE(loginFailure(h).is(MSExceptionType::responseParseError));
    h.account.on("POST", signinPath, xmlAnswer(R"(<?xml version="1.0"?><user id="first" authToken="x"/>)"));
    EXPECT_TRUE(loginFailure(h).is(MSExceptionType::responseParseError));
    // The last answer did hold a token, but a user that cannot be read in full leaves nothing
    // behind in the credential.
    EXPECT_FALSE(h.credential().token);
}

TEST(PlexAccount, WithoutAnAccountNothingIsSent)
{
    PlexHarness h;
    // With no credential, authenticate and both forms of ensureConnected answer false, while login
    // throws. Even the given media address is not probed.
    h.config->setCredentials({});
    EXPECT_FALSE(runTask(h.client->authenticate()));
    EXPECT_FALSE(runTask(h.client->ensureConnected()));
    EXPECT_FALSE(runTask(h.client->ensureConnected(h.mediaUrl())));
    EXPECT_THROW(runTask(h.client->login()), HttpError);
    EXPECT_TRUE(h.account.requests().isEmpty());
    EXPECT_TRUE(h.media.requests().isEmpty());
}

TEST(PlexAccount, SignInDefaultsAndTheUsersJsonForm)
{
    const QDateTime before = QDateTime::currentDateTime();
    // Attributes that are missing take default values, such as id 1 and a home size of 1, while
    // the friendly name and the profile stay unset.
    const PlexUser user = plexUserFromXml(xml(R"(<user authToken="t" email="a@b.test"/>)"));
    EXPECT_EQ(user.id, 1);
    EXPECT_EQ(user.country, u"CN"_s);
    EXPECT_EQ(user.locale, u"zh"_s);
    EXPECT_EQ(user.homeSize, 1);
    EXPECT_EQ(user.maxHomeSize, 15);
    // A missing date reads as the present moment; the two seconds allow for the time between the
    // two readings of the clock.
    EXPECT_LE(qAbs(before.secsTo(user.rememberExpiresAt)), 2);
    EXPECT_EQ(user.email, u"a@b.test"_s);
    EXPECT_FALSE(user.friendlyName);
    EXPECT_FALSE(user.profile);

    const QJsonObject json = QJsonDocument::fromJson(user.toJson().toText()).object();
    // The keys are taken from the object that toJson returns, which keeps the order of writing. A
    // QJsonObject sorts its keys, so it is used for the values alone.
    EXPECT_EQ(user.toJson().keys(),
        (QStringList { u"id"_s, u"authToken"_s, u"rememberExpiresAt"_s, u"joinedAt"_s, u"anonymous"_s, u"guest"_s,
            u"country"_s, u"locale"_s, u"protected"_s, u"restricted"_s, u"email"_s, u"emailOnlyAuth"_s,
            u"mailingListActive"_s, u"mailingListStatus"_s, u"experimentalFeatures"_s, u"friendlyName"_s, u"thumb"_s,
            u"title"_s, u"username"_s, u"uuid"_s, u"twoFactorEnabled"_s, u"hasPassword"_s, u"home"_s, u"homeAdmin"_s,
            u"homeSize"_s, u"maxHomeSize"_s, u"profile"_s }));
    // An unset member is still written, as null, so its key does not vanish from the stored form.
    EXPECT_TRUE(json.value(u"friendlyName").isNull());
    EXPECT_TRUE(json.value(u"profile").isNull());
    // Dates are written as milliseconds since 1970. JSON numbers are read as doubles, which hold
    // whole numbers of this size exactly.
    EXPECT_EQ(qint64(json.value(u"rememberExpiresAt").toDouble()), user.rememberExpiresAt.toMSecsSinceEpoch());

    const PlexUser full = plexUserFromXml(xml(testenv::readFixture(u"plex/signin-ok.xml"_s)));
    EXPECT_EQ(full.joinedAt.toSecsSinceEpoch(), 1600000000);
    EXPECT_EQ(full.toJson().value(u"profile"_s)->keys().first(), u"autoSelectAudio"_s);

    // A missing attribute takes its default, but one that is present and cannot be read is an
    // error.
    EXPECT_THROW(plexUserFromXml(xml(R"(<user maxHomeSize="lots"/>)")), EntityReadError);
    EXPECT_THROW(plexUserFromXml(xml(R"(<user joinedAt="yesterday"/>)")), EntityReadError);
}

TEST(PlexAccount, ResourcesKeepTheirConnectionsAndDates)
{
    const QList<PlexResource> resources = plexResourcesIn(xml(testenv::readFixture(u"plex/resources.xml"_s)));
    ASSERT_EQ(resources.size(), 3);
    const PlexResource& home = resources.at(0);
    EXPECT_EQ(home.accessToken, u"HOME-SERVER-TOKEN"_s);
    EXPECT_TRUE(home.owned);
    EXPECT_TRUE(home.natLoopbackSupported);
    // Two QDateTime values are equal when they mean the same moment, so the result does not depend
    // on the zone of the machine.
    EXPECT_EQ(home.createdAt, QDateTime::fromString(u"2023-04-01T10:20:30Z"_s, Qt::ISODate).toLocalTime());
    EXPECT_EQ(home.lastSeenAt.toUTC(), QDateTime::fromString(u"2024-05-06T05:08:09Z"_s, Qt::ISODate));
    ASSERT_EQ(home.connections.size(), 4);
    EXPECT_TRUE(home.connections.at(0).relay);
    EXPECT_EQ(home.connections.at(1).port, 32400);
    EXPECT_TRUE(home.connections.at(2).local);
    EXPECT_TRUE(home.connections.at(3).ipv6);
    // The brackets keep the colons of an IPv6 address apart from the one before the port.
    EXPECT_EQ(home.connections.at(3).plainAddress(), u"http://[2001:db8::20]:32400"_s);
    // Unlike the joining date of a user, an unreadable date of a resource is no error and reads as
    // the present moment.
    EXPECT_LE(qAbs(QDateTime::currentDateTime().secsTo(resources.at(2).createdAt)), 2); // "not a date"
    EXPECT_FALSE(resources.at(2).owned);

    // A resource without connections is still read and gives no URLs, while a port that is not a
    // number makes the whole list fail.
    const QList<PlexResource> bare = plexResourcesIn(xml(R"(<r><resource name="x"><connections/></resource></r>)"));
    ASSERT_EQ(bare.size(), 1);
    EXPECT_TRUE(bare.first().connections.isEmpty());
    EXPECT_TRUE(buildPlexHostUrls(bare.first()).isEmpty());
    EXPECT_THROW(
        plexResourcesIn(xml(R"(<r><resource><c><connection port="eighty"/></c></resource></r>)")), EntityReadError);
}

namespace {

PlexConnection connection(const QString& name, bool local, bool relay, const QString& address = {})
{
    PlexConnection c;
    c.protocol = u"https"_s;
    c.address = address.isEmpty() ? u"10.0.0."_s + name : address;
    c.port = 32400;
    c.uri = u"https://"_s + name + u".example.test:32400"_s;
    c.local = local;
    c.relay = relay;
    return c;
}

struct HostUrlCase
{
    const char* name;
    bool owned;
    QList<PlexConnection> connections;
    QStringList urls;
};

class PlexHostUrls : public testing::TestWithParam<HostUrlCase>
{
};

} // namespace

// Each connection gives two URLs, its uri and then the plain http address, both with a closing
// slash. In the first case the connections arrive as relay, remote, local and leave as local,
// remote, relay. A resource that is not owned loses its local connections, and one marked as both
// local and relay is lost with them.
TEST_P(PlexHostUrls, LocalThenRemoteThenRelayHttpsFirst)
{
    PlexResource resource;
    resource.owned = GetParam().owned;
    resource.connections = GetParam().connections;
    EXPECT_EQ(buildPlexHostUrls(resource), GetParam().urls);
}

INSTANTIATE_TEST_SUITE_P(Resources, PlexHostUrls,
    testing::Values(
        HostUrlCase { "Owned", true,
            { connection(u"Y"_s, false, true, u"10.0.0.3"_s), connection(u"R"_s, false, false, u"10.0.0.2"_s),
                connection(u"L"_s, true, false, u"10.0.0.1"_s) },
            { u"https://L.example.test:32400/"_s, u"http://10.0.0.1:32400/"_s, u"https://R.example.test:32400/"_s,
                u"http://10.0.0.2:32400/"_s, u"https://Y.example.test:32400/"_s, u"http://10.0.0.3:32400/"_s } },
        HostUrlCase { "NotOwnedSkipsLocal", false,
            { connection(u"Y"_s, false, true, u"10.0.0.3"_s), connection(u"R"_s, false, false, u"10.0.0.2"_s),
                connection(u"L"_s, true, false, u"10.0.0.1"_s) },
            { u"https://R.example.test:32400/"_s, u"http://10.0.0.2:32400/"_s, u"https://Y.example.test:32400/"_s,
                u"http://10.0.0.3:32400/"_s } },
        HostUrlCase { "RelayAndLocalIsRelayWhenOwned", true, { connection(u"B"_s, true, true, u"10.0.0.4"_s) },
            { u"https://B.example.test:32400/"_s, u"http://10.0.0.4:32400/"_s } },
        HostUrlCase { "RelayAndLocalIsSkippedWhenShared", false, { connection(u"B"_s, true, true) }, {} },
        HostUrlCase { "Ipv6IsBracketed", true, { connection(u"S"_s, false, false, u"2001:db8::7"_s) },
            { u"https://S.example.test:32400/"_s, u"http://[2001:db8::7]:32400/"_s } }),
    [](const testing::TestParamInfo<HostUrlCase>& info) { return std::string(info.param.name); });

TEST(PlexConnect, TheChosenResourcesReachableLineIsTaken)
{
    PlexHarness h;
    h.media.on("GET", u"/"_s, PlexHarness::answer(u"server-root.xml"_s));
    quint16 deadPort = 0;
    {
        // The inner block ends the life of this server, which leaves a port number that was in use
        // a moment ago and now has no listener.
        LoopbackServer gone;
        deadPort = gone.port();
    }
    const QString dead = u"127.0.0.1"_s;
    PlexResource resource = h.homeResource();
    PlexConnection local = connection(u"L"_s, true, false, dead);
    local.port = deadPort;
    local.uri = u"https://127.0.0.1:"_s + QString::number(deadPort);
    PlexConnection remote = connection(u"R"_s, false, false, u"127.0.0.1"_s);
    remote.port = h.media.port();
    remote.uri = local.uri; // the https line is dead too; its plain one answers
    // The remote connection is put first, so the local one can lead the host lines only if the
    // client sorts them.
    resource.connections = { remote, local };
    // Token, list and choice are filled in as a login would leave them. ensureConnected can then
    // start with the host lines, and the account service sees no request.
    h.credential().token = PlexHarness::accountToken;
    h.config->plexResources = QList<PlexResource> { resource };
    h.config->selectedPlexResourceName = resource.name;

    EXPECT_TRUE(runTask(h.client->ensureConnected()));
    EXPECT_TRUE(h.client->connected);
    const QString deadHttps = local.uri + u'/';
    // Merged (a duplicate URL is added once), local first, https before http.
    QStringList lines;
    for (const HostInfo& host : h.config->hosts)
        lines.append(host.url);
    // Two connections make four URLs, but they share the https one, so three lines remain. The
    // first two lead to the closed port; the third answers and becomes the base URL.
    EXPECT_EQ(
        lines, (QStringList { deadHttps, u"http://127.0.0.1:"_s + QString::number(deadPort) + u'/', h.mediaUrl() }));
    EXPECT_EQ(h.client->currentBaseUrl(), h.mediaUrl());
    EXPECT_TRUE(h.account.requests().isEmpty());
    for (const RecordedRequest& probe : h.media.requests())
        EXPECT_EQ(probe.headers.value("x-plex-token"), PlexHarness::serverToken.toUtf8());
    // The condition stays false, so this waits the full failedProbeFloor and 300 ms more while the
    // harness is still alive; it is destroyed only after that.
    waitUntil([] { return false; }, MusicServerClient::failedProbeFloor + std::chrono::milliseconds(300));
}

TEST(PlexConnect, RerunKeepsOneCopyOfEachLineAndTheUsersOwn)
{
    PlexHarness h;
    h.connect();
    h.media.on("GET", u"/"_s, PlexHarness::answer(u"server-root.xml"_s));
    PlexResource resource = h.homeResource();
    PlexConnection spare = connection(u"R"_s, false, false, u"127.0.0.1"_s);
    spare.port = 9;
    spare.uri = u"https://127.0.0.1:9"_s;
    resource.connections.append(spare);
    h.config->plexResources = QList<PlexResource> { resource };
    // The user typed the same address the resource offers.
    h.config->hosts = { HostInfo { h.mediaUrl(), true }, HostInfo { u"http://old.example.test/"_s, false } };

    // The line typed by the user keeps its place and stays modifiable, although the resource
    // offers the same address. The old line that could not be modified and is no longer offered is
    // dropped, and the spare connection adds its two URLs.
    const QList<HostInfo> expected { HostInfo { h.mediaUrl(), true }, HostInfo { u"https://127.0.0.1:9/"_s, false },
        HostInfo { u"http://127.0.0.1:9/"_s, false } };
    // The second run starts from the list the first one left, so a line added twice would show up
    // there.
    for (int run = 0; run < 2; ++run) {
        EXPECT_TRUE(runTask(h.client->ensureConnected()));
        ASSERT_EQ(h.config->hosts, expected);
        EXPECT_TRUE(h.config->hosts.first().canModify);
        EXPECT_FALSE(h.config->hosts.last().canModify);
    }
    EXPECT_EQ(h.client->currentBaseUrl(), h.mediaUrl());
}

TEST(PlexConnect, AnExplicitHostIsOnlyChecked)
{
    PlexHarness h;
    h.connect();
    h.media.on("GET", u"/"_s, PlexHarness::answer(u"server-root.xml"_s));
    LoopbackServer down;
    // Being reachable is not enough: a server that answers with 503 fails the check.
    down.setHandler([](const RecordedRequest&) { return ReplayAnswer { 503, {}, "down" }; });
    // Cleared by hand, so the check further down can show that a successful probe of a given host
    // does not set it.
    h.client->connected = false;
    EXPECT_TRUE(runTask(h.client->ensureConnected(h.mediaUrl())));
    EXPECT_FALSE(runTask(h.client->ensureConnected(down.baseUrl().toString() + u'/')));
    EXPECT_FALSE(h.client->connected);
    // Neither of the two checks adds the host it was given to the stored lines.
    EXPECT_EQ(h.config->hosts.size(), 1);
    EXPECT_EQ(h.onlyMediaRequest().path, u"/"_s);
}

TEST(PlexConnect, AFailedLoginInsideTheCheckIsPrintedAndAnswersFalse)
{
    PlexHarness h;
    ConsoleCapture console;
    h.account.on("POST", signinPath, PlexHarness::answer(u"signin-wrong-password.xml"_s, 401));
    EXPECT_FALSE(runTask(h.client->ensureConnected()));
    // The error of the login is caught inside ensureConnected, printed once and turned into false,
    // so the caller has nothing to catch.
    EXPECT_EQ(console.count(u"loginError: "_s), 1);

    // A stored choice that names no resource: login signs in only, still nothing chosen.
    h.account.on("POST", signinPath, PlexHarness::answer(u"signin-ok.xml"_s));
    h.config->plexResources = QList<PlexResource> { h.homeResource() };
    h.config->selectedPlexResourceName = u"Gone"_s;
    // Host lines and a stored list are both there, so login sends the sign-in alone. No new list
    // is fetched in which the chosen name might appear, and the answer stays false although the
    // sign-in succeeds.
    h.config->hosts = { HostInfo { h.mediaUrl(), true } };
    h.account.clearRequests();
    EXPECT_FALSE(runTask(h.client->ensureConnected()));
    ASSERT_EQ(h.account.requests().size(), 1);
    EXPECT_EQ(h.account.requests().first().path, signinPath);
}

// The account token goes to the account service only; each media server gets
// the token of its own resource, and a shared one without a token gets none.
TEST(PlexConnect, EachRequestCarriesTheTokenOfItsPeer)
{
    PlexHarness h;
    h.account.on("POST", signinPath, PlexHarness::answer(u"signin-ok.xml"_s));
    // The port put into the fixture is that of h.media, so the resources listed there lead to this
    // server.
    h.account.on("GET", resourcesPath, xmlAnswer(loopbackResources(h.media.port())));
    h.media.on("GET", u"/"_s, PlexHarness::answer(u"server-root.xml"_s));
    h.media.on("GET", u"/library/sections"_s, PlexHarness::answer(u"sections.xml"_s));
    h.media.on("GET", u"/library/sections/3/all"_s, PlexHarness::answer(u"tracks-page.xml"_s));

    EXPECT_TRUE(loginFailure(h).is(MSExceptionType::pleaseSelectPlexServer));
    EXPECT_TRUE(runTask(h.client->ensureConnected()));
    runTask(h.client->listSongs(SongListQuery {}));
    // Stream and cover addresses are handed out as text and cannot bring a header along, so they
    // carry the token in the query. It has to be the token of the media server there as well.
    const QString stream = h.client->streamUrl(u"101"_s, AudioFormat::mp3, std::nullopt, AudioQuality::high);
    const QString cover = h.client->coverUrls(u"101"_s, {}, {}, u"/library/metadata/100/thumb/1"_s).first();
    for (const RecordedRequest& request : h.media.requests())
        EXPECT_EQ(request.headers.value("x-plex-token"), "HOME-SERVER-TOKEN") << request.path.toStdString();
    EXPECT_TRUE(stream.contains(u"X-Plex-Token=HOME-SERVER-TOKEN"_s));
    EXPECT_TRUE(cover.contains(u"X-Plex-Token=HOME-SERVER-TOKEN"_s));

    h.media.clearRequests();
    // Just the chosen name changes; the next ensureConnected has to take up the token of that
    // resource. The requests were cleared before, so the loop sees the new ones alone.
    h.config->selectedPlexResourceName = u"Friend's Server"_s;
    EXPECT_TRUE(runTask(h.client->ensureConnected()));
    runTask(h.client->listSongs(SongListQuery {}));
    for (const RecordedRequest& request : h.media.requests())
        EXPECT_EQ(request.headers.value("x-plex-token"), "FRIEND-SERVER-TOKEN") << request.path.toStdString();

    h.media.clearRequests();
    h.config->selectedPlexResourceName = u"Bare Share"_s;
    EXPECT_TRUE(runTask(h.client->ensureConnected()));
    runTask(h.client->listSongs(SongListQuery {}));
    // A resource without a token leaves the header out altogether: it is neither sent empty nor
    // filled with the token of the account or of the server chosen before.
    for (const RecordedRequest& request : h.media.requests())
        EXPECT_FALSE(request.headers.contains("x-plex-token")) << request.path.toStdString();
    EXPECT_FALSE(h.client->streamUrl(u"101"_s, AudioFormat::mp3, std::nullopt, AudioQuality::low)
                     .contains(PlexHarness::accountToken));

    EXPECT_EQ(carrying(h.media, PlexHarness::accountToken), 0);
    // The requests of h.account were not cleared during the test, so this count reaches back to
    // the first sign-in. The count for h.media covers what came after its last clearing.
    EXPECT_EQ(carrying(h.account, PlexHarness::accountToken), 1); // the resources request
}

TEST(PlexConnect, ARefusedTokenSignsInAgainAndRenewsTheServersToken)
{
    PlexHarness h;
    h.connect();
    h.account.on("POST", signinPath, PlexHarness::answer(u"signin-renewed.xml"_s));
    h.account.on("GET", resourcesPath,
        xmlAnswer(loopbackResources(h.media.port()).replace("HOME-SERVER-TOKEN", "HOME-SERVER-TOKEN-2")));
    // The first request for the songs is refused and the second one is answered, so the list can
    // succeed only if the client repeats the request.
    h.media.on("GET", u"/library/sections/3/all"_s, xmlAnswer("<html>expired</html>", 401));
    h.media.on("GET", u"/library/sections/3/all"_s, PlexHarness::answer(u"tracks-page.xml"_s));

    // The caller sees one successful call. Behind it the media server refuses the token, the
    // client signs in again and fetches the resources, and the request is repeated with the new
    // token of the server.
    const PagedList<Song> page = runTask(h.client->listSongs(SongListQuery {}));
    EXPECT_EQ(page.items.size(), 2);
    const QList<RecordedRequest> media = h.media.requests();
    ASSERT_EQ(media.size(), 2);
    EXPECT_EQ(media.at(0).headers.value("x-plex-token"), "HOME-SERVER-TOKEN");
    EXPECT_EQ(media.at(1).headers.value("x-plex-token"), "HOME-SERVER-TOKEN-2");
    const QList<RecordedRequest> account = h.account.requests();
    ASSERT_EQ(account.size(), 2);
    // This sign-in carries the account token that is still stored, unlike a first sign-in, which
    // has none. The request for the resources after it already uses the new token.
    EXPECT_EQ(account.at(0).headers.value("x-plex-token"), PlexHarness::accountToken.toUtf8());
    EXPECT_EQ(account.at(1).headers.value("x-plex-token"), "ACCOUNT-TOKEN-2");
    EXPECT_EQ(h.credential().token, u"ACCOUNT-TOKEN-2"_s);
    EXPECT_EQ(h.config->selectedPlexResource()->accessToken, u"HOME-SERVER-TOKEN-2"_s);
}

// Holds an address as typed and the form in which it is used, or nullopt if it is refused.
struct AccountUrlCase
{
    QString text;
    std::optional<QString> accepted;
};

class PlexAccountUrl : public testing::TestWithParam<AccountUrlCase>
{
};

TEST_P(PlexAccountUrl, OnlyHttpsOrThisMachineReceivesThePassword)
{
    EXPECT_EQ(plexaccount::acceptedBaseUrl(GetParam().text), GetParam().accepted);
}

INSTANTIATE_TEST_SUITE_P(Addresses, PlexAccountUrl,
    testing::Values(AccountUrlCase { u"https://plex.tv/"_s, u"https://plex.tv/"_s },
        AccountUrlCase { u"https://mirror.example.test/base"_s, u"https://mirror.example.test/base/"_s },
        AccountUrlCase { u"http://127.0.0.1:8080"_s, u"http://127.0.0.1:8080/"_s },
        AccountUrlCase { u"http://localhost:1/"_s, u"http://localhost:1/"_s },
        AccountUrlCase { u"http://[::1]:9/"_s, u"http://[::1]:9/"_s },
        AccountUrlCase { u"http://mirror.example.test/"_s, std::nullopt },
        AccountUrlCase { u"ftp://127.0.0.1/"_s, std::nullopt },
        AccountUrlCase { u"https://user:pw@mirror.example.test/"_s, std::nullopt },
        AccountUrlCase { u"https://mirror.example.test/?a=1"_s, std::nullopt },
        AccountUrlCase { QString(), std::nullopt }));

TEST(PlexAccountSetting, DefaultsToThePublicServiceAndRefusesAPlainRemoteAddress)
{
    // The setting lies in the default preferences file, so a value left there would hide the
    // default; it is removed first.
    PreferencesStore(PreferencesStore::defaultFilePath()).remove(plexaccount::settingKey.toString());
    EXPECT_EQ(plexaccount::baseUrl(PreferencesStore(PreferencesStore::defaultFilePath())), u"https://plex.tv/"_s);
    PreferencesStore(PreferencesStore::defaultFilePath())
        .writeText(plexaccount::settingKey.toString(), u"http://mirror.example.test/"_s);
    // A refused address falls back to the public service; it gives neither an error nor an empty
    // address.
    EXPECT_EQ(plexaccount::baseUrl(PreferencesStore(PreferencesStore::defaultFilePath())), u"https://plex.tv/"_s);
    PreferencesStore(PreferencesStore::defaultFilePath())
        .writeText(plexaccount::settingKey.toString(), u"https://mirror.example.test"_s);
    // Each step makes a new store for the same path, so the value does not come from an object
    // kept in memory. This last address remains in the store when the test ends.
    EXPECT_EQ(
        plexaccount::baseUrl(PreferencesStore(PreferencesStore::defaultFilePath())), u"https://mirror.example.test/"_s);
}
