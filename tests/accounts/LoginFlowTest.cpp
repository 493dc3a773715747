// The login flow of every server kind against recorded answers on loopback:
// what each answer leads to, what is registered, and what stays untouched.

#include "LoginHarness.h"

#include "accounts/Accounts.h"

#include "core/Texts.h"
#include "model/ServerConfig.h"
#include "preferences/PreferencesStore.h"
#include "servers/audiostation/AudioStationClient.h"
#include "servers/http/MSError.h"
#include "servers/plex/PlexAccountService.h"

#include "support/LoopbackServer.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

void deliverEvents()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

QString lineOf(const LoopbackServer& server)
{
    return server.baseUrl().toString() + u'/';
}

ReplayAnswer audioStationLogin(const QString& fixture)
{
    ReplayAnswer answer = fixtureAnswer(fixture);
    answer.headers.append({ QByteArray("Set-Cookie"), QByteArray("id=SESS-abc; path=/; HttpOnly") });
    return answer;
}

void answerAudioStation(LoopbackServer& nas, const QList<QString>& logins)
{
    nas.on("GET", u"/webapi/query.cgi"_s, fixtureAnswer(u"audiostation/query.json"_s));
    nas.on("GET", u"/webman/pingpong.cgi"_s, fixtureAnswer(u"audiostation/ping.json"_s));
    for (const QString& login : logins)
        nas.on("POST", u"/webapi/auth.cgi"_s, audioStationLogin(login));
}

struct KindCase
{
    const char* name;
    MusicServerType kind;
    QByteArray method;
    QString path;
    QString fixture;
    int status;
    LoginState state;
    // Whether the failure view has a text of its own.
    bool failureText;
};

class KindLogin : public testing::TestWithParam<KindCase>
{
};

} // namespace

TEST_P(KindLogin, EndsInItsStateAndRegistersOnlyOnSuccess)
{
    const KindCase& c = GetParam();
    LoopbackServer server;
    server.on(c.method, c.path, fixtureAnswer(c.fixture, c.status));
    LoginHarness h;

    h.login(c.kind, server.baseUrl().toString(), u"alice"_s, u"s3cr3t!"_s);

    EXPECT_EQ(h.model->loginState(), c.state);
    EXPECT_EQ(h.model->errorMessage().has_value(), c.failureText);
    if (h.model->errorMessage()) {
        // Nothing of the request line, its query or its credentials reaches the screen.
        EXPECT_FALSE(h.model->errorMessage()->contains(u"/Users"_s)) << h.model->errorMessage()->toStdString();
        EXPECT_FALSE(h.model->errorMessage()->contains(u"s3cr3t"_s));
    }
    ASSERT_TRUE(h.model->server());
    if (c.state != LoginState::success) {
        EXPECT_TRUE(h.registry().servers().isEmpty());
        EXPECT_EQ(h.registrySaves, 0);
        EXPECT_EQ(h.servers.playbackCleared, 0);
        EXPECT_EQ(h.servers.previousForgotten, 0);
        return;
    }
    ASSERT_EQ(h.registry().servers().size(), 1);
    const std::shared_ptr<ServerConfig> server0 = h.registry().servers().first();
    EXPECT_EQ(server0, h.model->server());
    EXPECT_EQ(h.registry().currentServerId, server0->id);
    EXPECT_EQ(server0->serverType, c.kind);
    ASSERT_EQ(server0->hosts.size(), 1);
    EXPECT_EQ(server0->hosts.first().url, lineOf(server));
    EXPECT_TRUE(server0->hosts.first().canModify);
    EXPECT_EQ(server0->username, u"alice"_s);
    EXPECT_GE(h.registrySaves, 1);
    EXPECT_EQ(h.servers.previousForgotten, 1);
    EXPECT_EQ(h.servers.playbackCleared, 1);
    // The stored registry text holds no password.
    EXPECT_FALSE(h.store.readText(AppSettings::musicServerKey).value_or(QString()).contains(u"s3cr3t"_s));
}

INSTANTIATE_TEST_SUITE_P(Recorded, KindLogin,
    testing::Values(KindCase { "NavidromeAccepts", MusicServerType::navidrome, "POST", u"/auth/login"_s,
                        u"navidrome/login.json"_s, 200, LoginState::success, false },
        KindCase { "NavidromeRefuses", MusicServerType::navidrome, "POST", u"/auth/login"_s,
            u"navidrome/login-refused.json"_s, 401, LoginState::fail, false },
        KindCase { "JellyfinAccepts", MusicServerType::jellyfin, "POST", u"/Users/AuthenticateByName"_s,
            u"jellyfin/login-ok.json"_s, 200, LoginState::success, false },
        KindCase { "JellyfinRefuses", MusicServerType::jellyfin, "POST", u"/Users/AuthenticateByName"_s,
            u"jellyfin/login-wrong-password.txt"_s, 401, LoginState::fail, true },
        KindCase { "EmbyAccepts", MusicServerType::emby, "POST", u"/Users/AuthenticateByName"_s,
            u"emby/login-ok.json"_s, 200, LoginState::success, false },
        KindCase { "EmbyRefuses", MusicServerType::emby, "POST", u"/Users/AuthenticateByName"_s,
            u"emby/login-wrong-password.txt"_s, 401, LoginState::fail, true },
        KindCase { "EmbyErrorPage", MusicServerType::emby, "POST", u"/Users/AuthenticateByName"_s,
            u"emby/error-page.html"_s, 500, LoginState::fail, true }),
    [](const testing::TestParamInfo<KindCase>& info) { return std::string(info.param.name); });

TEST(LoginFlow, SeveralCandidatesWaitForAChoiceAndTheChosenOneLogsIn)
{
    LoopbackServer server;
    server.on("POST", u"/auth/login"_s, fixtureAnswer(u"navidrome/login.json"_s));
    LoginHarness h;
    int refocused = 0;
    h.model->onReturnToIdle = [&] { ++refocused; };

    // With a port but no scheme: the http and the https form.
    h.login(MusicServerType::navidrome, u"127.0.0.1:%1"_s.arg(server.port()), u"alice"_s, u"s3cr3t!"_s);
    EXPECT_EQ(h.model->loginState(), LoginState::selectHost);
    EXPECT_EQ(h.model->candidateUrlTexts(),
        (QStringList { u"http://127.0.0.1:%1"_s.arg(server.port()), u"https://127.0.0.1:%1"_s.arg(server.port()) }));
    EXPECT_EQ(h.model->keptUsername(), u"alice"_s);
    EXPECT_EQ(h.model->keptPassword(), u"s3cr3t!"_s);
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_TRUE(h.registry().servers().isEmpty());

    // Back returns the focus to the form; the candidates stay for the next try.
    h.model->goBack();
    EXPECT_EQ(h.model->loginState(), LoginState::idle);
    EXPECT_EQ(refocused, 1);

    h.login(MusicServerType::navidrome, u"127.0.0.1:%1"_s.arg(server.port()), u"alice"_s, u"s3cr3t!"_s);
    h.model->setSelectedCandidate(0);
    runTask(h.model->loginWithChosenUrl());
    EXPECT_EQ(h.model->loginState(), LoginState::success);
    ASSERT_EQ(h.registry().servers().size(), 1);
    EXPECT_EQ(h.registry().servers().first()->hosts.first().url, lineOf(server));
}

TEST(LoginFlow, AudioStationAsksForTheCodeAndSendsItOnTheRetry)
{
    LoopbackServer nas;
    answerAudioStation(nas, { u"audiostation/login-otp.json"_s, u"audiostation/login.json"_s });
    LoginHarness h;

    h.login(MusicServerType::audioStation, {}, u"alice"_s, u"s3cr3t!"_s, nas.baseUrl().toString());
    ASSERT_EQ(h.model->loginState(), LoginState::otp);
    EXPECT_FALSE(h.model->errorMessage());
    const std::shared_ptr<MusicServerClient> firstClient = h.model->client();
    // The address with a scheme and a port is the one line and also the QuickConnect field.
    EXPECT_EQ(h.model->server()->activeCredential()->qcId, nas.baseUrl().toString());

    EXPECT_FALSE(h.model->canSubmitOtp(u"12345"_s));
    EXPECT_TRUE(h.model->canSubmitOtp(u"123456"_s));
    runTask(h.model->retryLoginWithOtp(u"123456"_s));
    EXPECT_EQ(h.model->loginState(), LoginState::success);
    EXPECT_FALSE(h.model->otpBusy());
    // The retry uses the same server and client.
    EXPECT_EQ(h.model->client(), firstClient);
    const RecordedRequest last = nas.requests().last();
    EXPECT_EQ(last.path, u"/webapi/auth.cgi"_s);
    EXPECT_TRUE(last.body.contains("otp_code=123456")) << last.body.toStdString();
    EXPECT_EQ(h.registry().servers().size(), 1);
}

TEST(LoginFlow, ACodeRefusedAgainIsAFailureWithTheKindsText)
{
    LoopbackServer nas;
    answerAudioStation(nas, { u"audiostation/login-otp.json"_s });
    LoginHarness h;
    h.login(MusicServerType::audioStation, {}, u"alice"_s, u"s3cr3t!"_s, nas.baseUrl().toString());
    ASSERT_EQ(h.model->loginState(), LoginState::otp);

    runTask(h.model->retryLoginWithOtp(u"654321"_s));
    EXPECT_EQ(h.model->loginState(), LoginState::fail);
    EXPECT_EQ(h.model->errorMessage(), u"Two-factor authentication required"_s);
    EXPECT_TRUE(h.registry().servers().isEmpty());

    // The kind's text follows the user's language.
    setCurrentLanguage(AppLanguage::chinese);
    h.model->goBack();
    h.login(MusicServerType::audioStation, {}, u"alice"_s, u"s3cr3t!"_s, nas.baseUrl().toString());
    runTask(h.model->retryLoginWithOtp(u"654321"_s));
    EXPECT_EQ(h.model->errorMessage(), u"需要两步验证"_s);
    setCurrentLanguage(AppLanguage::english);
}

TEST(LoginFlow, AQuickConnectIdMakesAServerWithoutLinesThatTheClientResolves)
{
    LoopbackServer nas;
    answerAudioStation(nas, { u"audiostation/login.json"_s });
    LoopbackServer directory;
    QJsonObject answer
        = QJsonDocument::fromJson(testenv::readFixture(u"audiostation/quickconnect-no-port.json"_s)).object();
    QJsonObject service = answer.value(u"service").toObject();
    service.insert(u"port"_s, int(nas.port()));
    answer.insert(u"service"_s, service);
    QJsonObject server = answer.value(u"server").toObject();
    server.insert(u"external"_s, QJsonObject { { u"ip"_s, u"127.0.0.1"_s } });
    server.insert(u"interface"_s, QJsonArray { QJsonObject { { u"ip"_s, u"127.0.0.1"_s }, { u"name"_s, u"eth0"_s } } });
    answer.insert(u"server"_s, server);
    // No relay to set up: the control host refuses at once.
    QJsonObject env = answer.value(u"env"_s).toObject();
    env.insert(u"control_host"_s, u"127.0.0.1:1"_s);
    answer.insert(u"env"_s, env);
    directory.on("POST", u"/Serv.php"_s, jsonAnswer(QJsonDocument(answer).toJson()));

    LoginHarness h;
    bool madeWithoutLines = false;
    h.prepareClient = [&](MusicServerClient& client) {
        madeWithoutLines = client.server().hosts.isEmpty();
        static_cast<AudioStationClient&>(client).quickConnectDirectory = directory.baseUrl().toString();
    };
    h.login(MusicServerType::audioStation, {}, u"alice"_s, u"s3cr3t!"_s, u"tolvane-nas"_s);

    EXPECT_TRUE(madeWithoutLines);
    EXPECT_EQ(h.model->loginState(), LoginState::success);
    ASSERT_EQ(h.registry().servers().size(), 1);
    const std::shared_ptr<ServerConfig> registered = h.registry().servers().first();
    EXPECT_EQ(registered->activeCredential()->qcId, u"tolvane-nas"_s);
    EXPECT_EQ(directory.requests().size(), 1);
    EXPECT_FALSE(registered->hosts.isEmpty());
}

TEST(LoginFlow, PlexAsksForTheCodeThenForTheServerAndConnectsToTheChosenOne)
{
    LoopbackServer account;
    LoopbackServer media;
    PreferencesStore(PreferencesStore::defaultFilePath())
        .writeText(plexaccount::settingKey.toString(), account.baseUrl().toString());
    account.on("POST", u"/api/v2/users/signin"_s, fixtureAnswer(u"plex/signin-two-factor.xml"_s, 401));
    account.on("POST", u"/api/v2/users/signin"_s, fixtureAnswer(u"plex/signin-ok.xml"_s));
    account.on("GET", u"/api/v2/resources"_s,
        xmlAnswer(testenv::readFixture(u"plex/resources-loopback.xml"_s)
                      .replace("@PORT@", QByteArray::number(media.port()))));
    media.on("GET", u"/"_s, fixtureAnswer(u"plex/server-root.xml"_s));
    media.on("GET", u"/library/sections"_s, fixtureAnswer(u"plex/sections.xml"_s));
    LoginHarness h;

    // Plex takes no address: the account finds the servers.
    h.login(MusicServerType::plex, {}, u"alice"_s, u"s3cr3t!"_s);
    ASSERT_EQ(h.model->loginState(), LoginState::otp);
    EXPECT_TRUE(h.model->server()->hosts.isEmpty());

    runTask(h.model->retryLoginWithOtp(u"123456"_s));
    ASSERT_EQ(h.model->loginState(), LoginState::selectPlexServer);
    const QList<ServerLoginModel::PlexChoice> rows = h.model->plexResources();
    ASSERT_GE(rows.size(), 2);
    EXPECT_EQ(rows[0].name, u"Home Server"_s);
    EXPECT_EQ(rows[1].name, u"Friend's Server"_s);
    EXPECT_EQ(rows[1].product, u"Plex Media Server"_s);
    EXPECT_EQ(h.model->selectedPlexResource(), u"Home Server"_s);
    EXPECT_TRUE(h.registry().servers().isEmpty());

    h.model->choosePlexResource(u"Friend's Server"_s);
    runTask(h.model->confirmPlexServer());
    EXPECT_EQ(h.model->loginState(), LoginState::success);
    EXPECT_FALSE(h.model->plexBusy());
    ASSERT_EQ(h.registry().servers().size(), 1);
    const std::shared_ptr<ServerConfig> registered = h.registry().servers().first();
    EXPECT_EQ(registered->selectedPlexResourceName, u"Friend's Server"_s);
    ASSERT_FALSE(registered->hosts.isEmpty());
    EXPECT_EQ(registered->hosts.first().url, lineOf(media));
}

TEST(LoginFlow, APlexServerThatDoesNotAnswerMarksTheRowAndKeepsTheChoice)
{
    LoopbackServer account;
    quint16 deadPorts[2] = {};
    {
        LoopbackServer gone;
        LoopbackServer goneToo;
        deadPorts[0] = gone.port();
        deadPorts[1] = goneToo.port();
    }
    PreferencesStore(PreferencesStore::defaultFilePath())
        .writeText(plexaccount::settingKey.toString(), account.baseUrl().toString());
    account.on("POST", u"/api/v2/users/signin"_s, fixtureAnswer(u"plex/signin-ok.xml"_s));
    // One server with two lines, neither of which answers.
    const QByteArray resources = QByteArray(R"(<?xml version="1.0" encoding="UTF-8"?>
<resources size="2">
  <resource name="Home Server" product="Plex Media Server" clientIdentifier="machine-home" provides="server" accessToken="T" owned="1">
    <connections>
      <connection protocol="http" address="127.0.0.1" port="@A@" uri="http://127.0.0.1:@A@" local="1" relay="0"/>
      <connection protocol="http" address="127.0.0.1" port="@B@" uri="http://127.0.0.1:@B@" local="1" relay="0"/>
    </connections>
  </resource>
  <resource name="Friend's Server" product="Plex Media Server" clientIdentifier="machine-friend" provides="server" owned="0">
    <connections/>
  </resource>
</resources>)")
                                     .replace("@A@", QByteArray::number(deadPorts[0]))
                                     .replace("@B@", QByteArray::number(deadPorts[1]));
    account.on("GET", u"/api/v2/resources"_s, xmlAnswer(resources));
    LoginHarness h;
    h.login(MusicServerType::plex, {}, u"alice"_s, u"s3cr3t!"_s);
    ASSERT_EQ(h.model->loginState(), LoginState::selectPlexServer);
    EXPECT_EQ(h.model->selectedPlexResource(), u"Home Server"_s);

    runTask(h.model->confirmPlexServer());
    EXPECT_EQ(h.model->loginState(), LoginState::selectPlexServer);
    EXPECT_TRUE(h.model->plexFailed());
    EXPECT_FALSE(h.model->plexBusy());
    EXPECT_TRUE(h.registry().servers().isEmpty());
    // Another row clears the mark.
    h.model->choosePlexResource(u"Friend's Server"_s);
    EXPECT_FALSE(h.model->plexFailed());
}

TEST(LoginFlow, AddressesThatGiveNoLineFailWithoutAnyRequest)
{
    for (const QString& typed : { u"   "_s, u"http://"_s, u"ftp://nas.local"_s, u"bad host:4533"_s }) {
        LoginHarness h;
        h.login(MusicServerType::navidrome, typed, u"alice"_s, u"s3cr3t!"_s);
        EXPECT_EQ(h.model->loginState(), LoginState::fail) << typed.toStdString();
        EXPECT_FALSE(h.model->errorMessage()) << typed.toStdString();
        EXPECT_FALSE(h.model->client());
    }
}

TEST(LoginFlow, AnAddressWithUserInfoIsRefusedBeforeAnyRequest)
{
    LoopbackServer server;
    LoginHarness h;
    h.login(
        MusicServerType::subsonic, u"http://bob:hunter2@127.0.0.1:%1"_s.arg(server.port()), u"alice"_s, u"s3cr3t!"_s);
    EXPECT_EQ(h.model->loginState(), LoginState::fail);
    ASSERT_TRUE(h.model->errorMessage());
    EXPECT_FALSE(h.model->errorMessage()->contains(u"hunter2"_s));
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST(LoginFlow, WithoutAKindNothingHappensAndTheModelMayGoMidAttempt)
{
    LoginHarness h;
    runTask(h.model->loginToServer(LoginRequest {}));
    EXPECT_EQ(h.model->loginState(), LoginState::idle);

    // A server that never answers: the page closes while the attempt waits.
    LoopbackServer silent;
    ReplayAnswer never;
    never.mode = ReplayAnswer::Mode::Silent;
    silent.on("POST", u"/auth/login"_s, never);
    h.model->selectServerType(MusicServerType::navidrome);
    EXPECT_TRUE(h.model->submitLoginForm(silent.baseUrl().toString(), {}, u"alice"_s, u"s3cr3t!"_s));
    EXPECT_TRUE(waitUntil([&] { return !silent.requests().isEmpty(); }));
    EXPECT_EQ(h.model->loginState(), LoginState::loading);
    // A second submit while one runs starts nothing.
    EXPECT_TRUE(h.model->submitLoginForm(silent.baseUrl().toString(), {}, u"alice"_s, u"s3cr3t!"_s));
    h.model.reset();
    silent.close();
    deliverEvents();
    EXPECT_TRUE(h.registry().servers().isEmpty());
}

TEST(LoginFlow, FailureTextsShowTheKindOrTheRedactedMessageWithoutAddressDetails)
{
    const HttpRequest request("GET", QUrl(u"http://nas.local:5000/rest/ping.view?u=alice&p=s3cr3t"_s));
    EXPECT_EQ(loginFailureText(HttpError(MSErrorInfo(MSExceptionType::serverVersionTooLow), request)),
        u"Server version too low"_s);
    const std::optional<QString> raw = loginFailureText(HttpError(HttpErrorKind::connectionError, request,
        u"Error transferring http://alice:pw@nas.local:5000/rest/ping.view?u=alice&t=abc - server replied: Gone"_s));
    ASSERT_TRUE(raw);
    EXPECT_EQ(*raw, u"Error transferring http://nas.local:5000 - server replied: Gone"_s);
    EXPECT_FALSE(loginFailureText(HttpError(HttpErrorKind::unknown, request, u"  "_s)));
}

TEST(LoginFlow, ALoginThatMakesAnotherServerCurrentClearsPlaybackAndTheSameOneDoesNot)
{
    LoopbackServer server;
    server.on("POST", u"/auth/login"_s, fixtureAnswer(u"navidrome/login.json"_s));
    LoginHarness h(true);
    auto existing = std::make_shared<ServerConfig>(MusicServerType::navidrome,
        QList<HostInfo> { HostInfo { u"http://old.invalid/"_s, true } },
        QList<ServerCredential> { ServerCredential(u"bob"_s, u"pw"_s) });
    h.registry().registerServer(existing, true);
    h.registrySaves = 0;

    // Opening the page and cancelling changes nothing.
    EXPECT_TRUE(h.model->cancelAllowed());
    h.model->cancel();
    EXPECT_FALSE(h.presence.showConnectPage());
    EXPECT_FALSE(h.presence.canCancel());
    EXPECT_EQ(h.servers.playbackCleared, 0);
    EXPECT_EQ(h.registrySaves, 0);

    h.login(MusicServerType::navidrome, u"http://127.0.0.1:%1"_s.arg(server.port()), u"alice"_s, u"s3cr3t!"_s);
    ASSERT_EQ(h.model->loginState(), LoginState::success);
    EXPECT_EQ(h.servers.playbackCleared, 1);
    EXPECT_EQ(h.registry().servers().size(), 2);
    EXPECT_EQ(h.registry().currentServerId, h.model->server()->id);

    // Registering the current server again keeps what plays.
    h.model->finishServerLogin();
    EXPECT_EQ(h.servers.playbackCleared, 1);
}

TEST(LoginFlow, EnterHomeFiresTheReloadsAndClosesThePage)
{
    for (const bool serversExisted : { false, true }) {
        LoginHarness h(serversExisted);
        EXPECT_TRUE(h.presence.showConnectPage());
        h.model->selectServerType(MusicServerType::subsonic);
        h.model->setLoginState(LoginState::success);
        h.model->enterHomeAfterLogin();
        deliverEvents();
        if (serversExisted) {
            ASSERT_EQ(h.reloadEvents.size(), 1);
            EXPECT_FALSE(h.reloadEvents[0].reloadOnly);
            EXPECT_TRUE(h.presence.showConnectPage());
            h.scheduler.advance(199);
            deliverEvents();
            EXPECT_EQ(h.reloadEvents.size(), 1);
            h.scheduler.advance(1);
            deliverEvents();
        }
        ASSERT_EQ(h.reloadEvents.size(), serversExisted ? 2 : 1);
        EXPECT_TRUE(h.reloadEvents.last().reloadOnly);
        EXPECT_FALSE(h.presence.showConnectPage());
        // The cancel flag is left as it was.
        EXPECT_EQ(h.presence.canCancel(), serversExisted);
    }

    // In any other state the buttons go back to the form.
    LoginHarness h;
    h.model->selectServerType(MusicServerType::subsonic);
    h.model->setLoginState(LoginState::fail, u"x"_s);
    h.model->enterHomeAfterLogin();
    EXPECT_EQ(h.model->loginState(), LoginState::idle);
    EXPECT_FALSE(h.model->errorMessage());
    deliverEvents();
    EXPECT_TRUE(h.reloadEvents.isEmpty());
    EXPECT_TRUE(h.presence.showConnectPage());
}

TEST(LoginFlow, StatesNotifyAndReplaceTheMessage)
{
    LoginHarness h;
    int notified = 0;
    QObject::connect(h.model.get(), &ServerLoginModel::changed, [&] { ++notified; });
    h.model->selectServerType(MusicServerType::jellyfin);
    EXPECT_EQ(h.model->page(), 1);
    EXPECT_EQ(h.model->stateName(), u"idle"_s);
    h.model->setLoginState(LoginState::fail, u"Server error"_s);
    EXPECT_EQ(h.model->stateName(), u"fail"_s);
    h.model->setLoginState(LoginState::loading);
    EXPECT_FALSE(h.model->errorMessage());
    h.model->selectServerType(-1);
    EXPECT_EQ(h.model->page(), 0);
    EXPECT_FALSE(h.model->serverType());
    EXPECT_EQ(notified, 4);
}

// A stored credential the server refuses (its secret never reached the store):
// the frame shows the failure and a toast says it, the connect page opens once
// per refusal to log in again, and the new password goes to the same record.
TEST(LoginFlow, ARefusedStoredCredentialIsShownAndItsReloginKeepsTheServer)
{
    LoopbackServer server;
    server.on("GET", u"/rest/ping"_s, fixtureAnswer(u"subsonic/ping-ok.xml"_s));
    LoginHarness h;
    const auto stored = std::make_shared<ServerConfig>(MusicServerType::subsonic,
        QList<HostInfo> { HostInfo { lineOf(server), true } },
        QList<ServerCredential> { ServerCredential(u"alice"_s, QString()) });
    h.registry().registerServer(stored, true);
    h.presence.setShowConnectPage(false);
    Accounts accounts(h.services);
    const auto toastTexts = [&] {
        QStringList texts;
        for (int row = 0; row < h.toasts.rowCount(); ++row)
            texts.append(h.toasts.data(h.toasts.index(row), Toasts::TextRole).toString());
        return texts;
    };
    const auto refused = [&] {
        h.bus.fire(ServerCheckedEvent { stored->id, false, MSExceptionType::invalidUsernameOrPassword });
        deliverEvents();
    };
    const QString refusal = errorKindText(MSExceptionType::invalidUsernameOrPassword);

    refused();
    EXPECT_EQ(h.presence.serverProblem(), refusal);
    EXPECT_EQ(toastTexts(), QStringList { refusal });
    ASSERT_TRUE(h.presence.showConnectPage());
    EXPECT_TRUE(h.presence.canCancel());
    ServerLoginModel* model = accounts.loginModel();
    ASSERT_TRUE(model);
    EXPECT_TRUE(model->relogin());
    EXPECT_EQ(model->serverType(), MusicServerType::subsonic);
    EXPECT_EQ(model->page(), 1);
    EXPECT_EQ(model->presetHost(), lineOf(server));
    EXPECT_EQ(model->presetUsername(), u"alice"_s);
    EXPECT_EQ(model->loginState(), LoginState::fail) << "the failure view with its Relogin button";

    // Cancelled, the next refusal of the same server only tells; an answer in
    // between ends the refusal, and the one after opens the page again.
    model->cancel();
    deliverEvents();
    refused();
    EXPECT_FALSE(h.presence.showConnectPage());
    EXPECT_EQ(toastTexts().size(), 2);
    h.bus.fire(ServerCheckedEvent { stored->id, true, std::nullopt });
    deliverEvents();
    EXPECT_EQ(h.presence.serverProblem(), QString());
    refused();
    ASSERT_TRUE(h.presence.showConnectPage());
    model = accounts.loginModel();
    ASSERT_TRUE(model && model->relogin());

    model->enterHomeAfterLogin();
    EXPECT_EQ(model->loginState(), LoginState::idle);
    LoginRequest request;
    request.host = model->presetHost();
    request.username = model->presetUsername();
    request.password = u"n3w-pw"_s;
    runTask(model->loginToServer(std::move(request)));
    EXPECT_EQ(model->loginState(), LoginState::success);
    ASSERT_EQ(h.registry().servers().size(), 1);
    EXPECT_EQ(h.registry().servers().first(), stored) << "the same record, its library kept";
    EXPECT_EQ(stored->activeCredential()->password, u"n3w-pw"_s);
    EXPECT_EQ(h.servers.playbackCleared, 0);
    model->enterHomeAfterLogin();
    EXPECT_TRUE(waitUntil([&] { return h.credentials.entries().values().contains(u"n3w-pw"_s); }));
}

// The credential store is asked only once the user leaves the success view (a
// prompt of its own would take the input from that view), and a store slow to
// answer holds up neither the reload that starts the check and the
// synchronisation nor the login; the secret lands once it answers.
TEST(LoginFlow, TheStoreIsAskedAfterTheSuccessViewAndNothingWaitsForIt)
{
    LoopbackServer server;
    server.on("GET", u"/rest/ping"_s, fixtureAnswer(u"subsonic/ping-ok.xml"_s));
    LoginHarness h;

    h.login(MusicServerType::subsonic, lineOf(server), u"alice"_s, u"s3cr3t!"_s);
    EXPECT_EQ(h.model->loginState(), LoginState::success);
    ASSERT_EQ(h.registry().servers().size(), 1);
    EXPECT_TRUE(h.store.readText(AppSettings::musicServerKey).has_value()) << "the registry text is saved";
    deliverEvents();
    EXPECT_EQ(h.credentials.writeCount(), 0) << "no write while the success view shows";

    h.credentials.holdWrites(true);
    h.model->enterHomeAfterLogin();
    deliverEvents();
    ASSERT_EQ(h.reloadEvents.size(), 1);
    EXPECT_TRUE(h.reloadEvents.first().reloadOnly);
    EXPECT_TRUE(h.credentials.entries().isEmpty()) << "the store has not answered yet";

    h.credentials.holdWrites(false);
    EXPECT_TRUE(waitUntil([&] { return h.credentials.entries().values().contains(u"s3cr3t!"_s); }));
}
