// Discovery, login, one-time codes, the session and the answer check of the
// Audio Station client, against recorded answers on loopback.

#include "AudioStationHarness.h"

#include "servers/ServerKinds.h"
#include "servers/audiostation/AudioStationInterceptor.h"

using namespace Qt::StringLiterals;

namespace {

// The fields of a first login, which other tests extend. The password has to stay second, because
// the two-factor test replaces the value at index 1.
const Pairs loginForm {
    { u"account"_s, u"alice"_s },
    { u"passwd"_s, u"s3cr3t!"_s },
    { u"api"_s, u"SYNO.API.Auth"_s },
    { u"session"_s, u"audiostation"_s },
    { u"version"_s, u"6"_s },
    { u"method"_s, u"login"_s },
    { u"device_name"_s, u"Test Mac"_s },
    { u"enable_device_token"_s, u"yes"_s },
};

} // namespace

// The first login needs two requests: discovery asks which APIs the server has, and the login
// itself follows. Discovery goes out without a cookie, as there is no session yet. What the login
// answers is spread over the credential, the client's connection state and its expiry, and is
// saved.
TEST_F(AudioStationTest, LoginDiscoversTheApisOnceAndKeepsOnlyTheCookiePairs)
{
    answerDiscovery();
    server.on("POST", u"/webapi/auth.cgi"_s, loginAnswer(u"audiostation/login.json"_s));
    const QDateTime before = QDateTime::currentDateTime();
    EXPECT_TRUE(runTask(client->login()));

    const QList<RecordedRequest> requests = server.requests();
    ASSERT_EQ(requests.size(), 2);
    expectCall(requests[0], "GET", u"/webapi/query.cgi"_s,
        { { u"api"_s, u"SYNO.API.Info"_s }, { u"version"_s, u"1"_s }, { u"method"_s, u"query"_s },
            { u"query"_s, u"all"_s } });
    EXPECT_FALSE(requests[0].headers.contains("cookie"));
    expectCall(requests[1], "POST", u"/webapi/auth.cgi"_s, loginForm);

    EXPECT_EQ(credential().cookies, u"id=SESS-abc;smid=SM-xyz;"_s);
    EXPECT_EQ(credential().audioStationToken, (AudioStationLoginResult { u"SID-first-9Qx"_s, u"DEV-4f1c"_s }));
    EXPECT_TRUE(client->connected);
    ASSERT_TRUE(client->sessionExpiry);
    // The session lasts ten minutes, or 600 seconds, from the login. The starting time was taken
    // before the call, so the measured span may be a little longer; one second is allowed for
    // that.
    EXPECT_GE(before.secsTo(*client->sessionExpiry), 600);
    EXPECT_LE(before.secsTo(*client->sessionExpiry), 601);
    EXPECT_GT(saves, 0);

    // Later calls find their path in the map and carry the session in the cookie,
    // the device id in front.
    server.clearRequests();
    server.on("POST", u"/webapi/AudioStation/genre.cgi"_s, fixtureAnswer(u"audiostation/genres.json"_s));
    runTask(client->listGenres());
    // A single request also shows that neither discovery nor login was repeated.
    const RecordedRequest genres = onlyRequest();
    EXPECT_EQ(genres.headers.value("cookie"), "did=DEV-4f1c; id=SESS-abc;smid=SM-xyz;");
}

// The code is the server's own number behind "SU_", and the message is the fallback for an error
// that names no types. A refused login must leave no trace of a session: no cookies, no expiry,
// not connected.
TEST_F(AudioStationTest, AWrongPasswordIsTheServersErrorCode)
{
    answerDiscovery();
    server.on("POST", u"/webapi/auth.cgi"_s, fixtureAnswer(u"audiostation/login-wrong-password.json"_s));
    const HttpError error = failureOf(client->login());
    ASSERT_TRUE(error.info());
    EXPECT_EQ(error.info()->type, MSExceptionType::serverError);
    EXPECT_EQ(error.info()->code, u"SU_400"_s);
    EXPECT_EQ(error.message(), u"unknown error"_s);
    EXPECT_FALSE(client->connected);
    EXPECT_FALSE(credential().cookies);
    EXPECT_FALSE(client->sessionExpiry);
}

// Three logins in a row. The first is answered with a demand whose token is kept in the
// credential, the second sends that token with the code, and the third uses the device id the
// second one brought. The auth path has two answers, and the last one serves the third login
// again.
TEST_F(AudioStationTest, TwoFactorTokenTravelsWithTheCodeAndTheDeviceIdAfterwards)
{
    answerDiscovery();
    server.on("POST", u"/webapi/auth.cgi"_s, fixtureAnswer(u"audiostation/login-otp.json"_s));
    server.on("POST", u"/webapi/auth.cgi"_s, loginAnswer(u"audiostation/login.json"_s));

    const HttpError demand = failureOf(client->login());
    ASSERT_TRUE(demand.info());
    EXPECT_EQ(demand.info()->type, MSExceptionType::twoFactorRequired);
    EXPECT_EQ(demand.info()->data.toString(), u"OTP-TOKEN-31"_s);
    EXPECT_EQ(demand.message(), u"Two-factor authentication required"_s);
    EXPECT_EQ(credential().token, u"OTP-TOKEN-31"_s);
    EXPECT_FALSE(client->connected);

    // The caller supplies the code between the two logins; the client already holds the token that
    // belongs to it.
    credential().otpCode = u"123456"_s;
    EXPECT_TRUE(runTask(client->login()));
    Pairs withCode = loginForm;
    // The token takes the place of the password and is not sent beside it.
    withCode[1].second = u"OTP-TOKEN-31"_s;
    withCode.append({ u"otp_code"_s, u"123456"_s });
    expectCall(server.requests().last(), "POST", u"/webapi/auth.cgi"_s, withCode);
    // The token is used up by the successful login. If it stayed, the next login would send it
    // again instead of the password.
    EXPECT_FALSE(credential().token);

    // The device id the server handed out spares the next login the code.
    credential().otpCode.reset();
    EXPECT_TRUE(runTask(client->login()));
    Pairs withDevice = loginForm;
    withDevice.append({ u"device_id"_s, u"DEV-4f1c"_s });
    expectCall(server.requests().last(), "POST", u"/webapi/auth.cgi"_s, withDevice);
}

// The expiry decides which request goes out. While it lies ahead, a ping is enough; once it has
// passed, the client logs in straight away, without a ping first and without a new discovery.
TEST_F(AudioStationTest, ASessionIsPingedForTenMinutesAndThenLoggedInAgain)
{
    signIn();
    server.on("GET", u"/webman/pingpong.cgi"_s, fixtureAnswer(u"audiostation/ping.json"_s));
    EXPECT_TRUE(runTask(client->ensureConnected()));
    const RecordedRequest ping = onlyRequest();
    EXPECT_EQ(ping.method, "GET");
    EXPECT_EQ(ping.path, u"/webman/pingpong.cgi"_s);
    EXPECT_EQ(ping.query, (Pairs { { u"quickconnect"_s, u"true"_s } }));

    server.clearRequests();
    // One second in the past stands in for ten minutes of waiting.
    client->sessionExpiry = QDateTime::currentDateTime().addSecs(-1);
    EXPECT_TRUE(runTask(client->ensureConnected()));
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(server.requests().first().path, u"/webapi/auth.cgi"_s);
    EXPECT_TRUE(sessionValid(client->sessionExpiry, QDateTime::currentDateTime()));
}

// The order on the wire is the call, a login, and the call again. The caller sees just the three
// genres and nothing of the 401. The repeated call has the same parameters but a cookie built
// anew; with the old one it would run into the same 401.
TEST_F(AudioStationTest, AnExpiredSessionAnswering401IsRenewedOutsideTheChainAndTheCallRepeated)
{
    signIn();
    server.on("POST", u"/webapi/auth.cgi"_s, loginAnswer(u"audiostation/login-renewed.json"_s, "SESS-def"));
    // The order of these two matters: the first try gets the 401, the repeated one the genres.
    server.on("POST", u"/webapi/AudioStation/genre.cgi"_s, fixtureAnswer(u"audiostation/session-expired.json"_s, 401));
    server.on("POST", u"/webapi/AudioStation/genre.cgi"_s, fixtureAnswer(u"audiostation/genres.json"_s));
    const QDateTime expiry = *client->sessionExpiry;

    EXPECT_EQ(runTask(client->listGenres()).size(), 3);
    const QList<RecordedRequest> requests = server.requests();
    ASSERT_EQ(requests.size(), 3);
    EXPECT_EQ(requests[0].headers.value("cookie"), "did=DEV-4f1c; id=SESS-abc;smid=SM-xyz;");
    // The renewal sends the stored device id, so it needs no one-time code.
    expectCall(requests[1], "POST", u"/webapi/auth.cgi"_s, loginForm + Pairs { { u"device_id"_s, u"DEV-4f1c"_s } });
    EXPECT_EQ(paramsOf(requests[2]), paramsOf(requests[0]));
    // The renewal answered no device id: the stored one stays.
    EXPECT_EQ(requests[2].headers.value("cookie"), "did=DEV-4f1c; id=SESS-def;smid=SM-xyz;");
    // The new answer is merged into the stored one: the session id is replaced and the device id
    // carried over. Taking the answer as it is would lose the device id, and with it the front
    // part of the cookie.
    EXPECT_EQ(credential().audioStationToken, (AudioStationLoginResult { u"SID-second-7Lm"_s, u"DEV-4f1c"_s }));
    // A renewal after a 401 does not start the ten minutes afresh.
    EXPECT_EQ(client->sessionExpiry, expiry);
}

TEST_F(AudioStationTest, ARefusedRenewalIsAFailureWithTheServersCode)
{
    signIn();
    server.on("POST", u"/webapi/auth.cgi"_s, fixtureAnswer(u"audiostation/login-wrong-password.json"_s));
    EXPECT_THROW(runTask(client->authenticate()), HttpError);
    // The stored login is replaced only by a successful answer, so the old session id survives the
    // refusal.
    EXPECT_EQ(credential().audioStationToken->sid, u"SID-first-9Qx"_s);
}

// A host that cannot be reached makes the client look for another one in the list and go on there.
// The index of the host found is kept, and the login is finished on it within the same call.
TEST_F(AudioStationTest, ALineThatStopsAnsweringStartsAHostSearch)
{
    // The main line is dead from the start; the backup answers.
    const QString dead = u"http://127.0.0.1:%1/"_s.arg(deadPort());
    record->hosts = { HostInfo { dead, true }, HostInfo { baseUrl(), true } };
    answerDiscovery();
    server.on("POST", u"/webapi/auth.cgi"_s, loginAnswer(u"audiostation/login.json"_s));
    server.on("GET", u"/webman/pingpong.cgi"_s, fixtureAnswer(u"audiostation/ping.json"_s));
    EXPECT_TRUE(runTask(client->login()));
    EXPECT_EQ(client->currentHostIndex, 1);
    EXPECT_TRUE(client->connected);
    EXPECT_EQ(server.requests().last().path, u"/webapi/auth.cgi"_s);

    // With a single line there is nothing to switch to: no probe, no success.
    record->hosts = { HostInfo { dead, true } };
    // The index still points at the second host, which the shortened list no longer has.
    client->currentHostIndex = 0;
    server.clearRequests();
    EXPECT_FALSE(runTask(client->ensureConnected()));
    EXPECT_FALSE(client->connected);
    // The replay server is still listening but is no longer in the list, so a request here would
    // mean that the client used a host it was not given.
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_FALSE(runTask(client->resolveQuickConnect()));
}

TEST_F(AudioStationTest, TheFactoryGivesTheKindsClientAndItNeedsACredential)
{
    EXPECT_NE(client, nullptr);
    EXPECT_EQ(client->musicServerType(), MusicServerType::audioStation);
    EXPECT_EQ(client->sectionId(), u"default"_s);
    // Asking again for the same record hands back the client already made for it. A second one
    // would keep connection state of its own.
    EXPECT_EQ(createServerClient(*record, service.httpClient()).get(), client);
    // Similar songs give an empty list without a request, as the check at the end of the test
    // confirms.
    EXPECT_TRUE(runTask(client->listSimilarSongs(u"music_1"_s, 10)).isEmpty());

    auto bare = std::make_shared<ServerConfig>(
        MusicServerType::audioStation, QList<HostInfo> { HostInfo { baseUrl(), true } }, QList<ServerCredential> {});
    AudioStationClient orphan(*bare, service.httpClient());
    // Without a credential an ordinary call throws a logic error, which is not an HttpError, while
    // authenticate just says no. Neither gets as far as the network.
    EXPECT_THROW(runTask(orphan.listGenres()), std::logic_error);
    EXPECT_FALSE(runTask(orphan.authenticate()));
    EXPECT_TRUE(server.requests().isEmpty());
}

// The first call fetches the API map and the later ones consult it. A missing entry ends a call
// before any login or request, and the result depends on its kind: an empty list, an unset value
// or false.
TEST_F(AudioStationTest, MissingApisGiveTheNeutralResultWithoutARequest)
{
    // A client of a server whose map lacks several APIs.
    auto older = std::make_shared<ServerConfig>(MusicServerType::audioStation,
        QList<HostInfo> { HostInfo { baseUrl(), true } },
        QList<ServerCredential> { ServerCredential(u"alice"_s, u"pw"_s) });
    AudioStationClient station(*older, service.httpClient());
    server.on("GET", u"/webapi/query.cgi"_s, fixtureAnswer(u"audiostation/query-partial.json"_s));

    EXPECT_TRUE(runTask(station.listGenres()).isEmpty()); // its path would leave "webapi/"
    EXPECT_TRUE(runTask(station.listPlaylists(20)).items.isEmpty());
    EXPECT_FALSE(runTask(station.getPlaylist(u"p"_s)));
    EXPECT_FALSE(runTask(station.createPlaylist(u"new"_s)));
    EXPECT_FALSE(runTask(station.updatePlaylist(u"p"_s, PlaylistUpdate { { u"music_1"_s }, {}, {} })));
    EXPECT_FALSE(runTask(station.deletePlaylist(u"p"_s)));
    EXPECT_TRUE(runTask(station.listLyricCandidates(LyricQuery { u"a"_s, 1, {}, u"music_1"_s, u"t"_s })).isEmpty());
    // The type is known without asking the server, so it is filled in even here. The version stays
    // unset, and nothing is stored in the record.
    const MusicServerInfo info = runTask(station.getServerInfo());
    EXPECT_EQ(info.type, u"Audio Station"_s);
    EXPECT_FALSE(info.serverVersion);
    EXPECT_FALSE(older->info);

    // Only the discovery went out, once.
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(server.requests().first().path, u"/webapi/query.cgi"_s);
    // The URLs fall back to the usual CGI paths.
    EXPECT_TRUE(station.streamUrl(u"music_1"_s, AudioFormat::origin, {}, AudioQuality::origin)
                    .startsWith(baseUrl() + u"webapi/AudioStation/stream.cgi?"_s));
}

// A 401 on discovery is not taken for an expired session. One request in all shows that no login
// was tried and discovery was not repeated.
TEST_F(AudioStationTest, ADiscoveryRefusedWith401FailsWithoutARenewal)
{
    server.on("GET", u"/webapi/query.cgi"_s, fixtureAnswer(u"audiostation/session-expired.json"_s, 401));
    const HttpError error = failureOf(client->login());
    EXPECT_EQ(error.statusCode(), 401);
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(server.requests().first().path, u"/webapi/query.cgi"_s);
}

// A successful envelope is not enough for discovery; it needs the data as well. The map stays
// unset, so the failure cannot pass for a server without any APIs.
TEST_F(AudioStationTest, DiscoveryWithoutDataFailsTheCall)
{
    server.on("GET", u"/webapi/query.cgi"_s, fixtureAnswer(u"audiostation/success.json"_s));
    const HttpError error = failureOf(client->login());
    ASSERT_TRUE(error.info());
    EXPECT_EQ(error.info()->type, MSExceptionType::responseParseError);
    EXPECT_FALSE(client->apiInfo());
}

struct AnswerCase
{
    const char* name;
    int status;
    QByteArray body; // a fixture name when it ends in ".json" or ".html"
    // With none, the code and the message below are not compared.
    std::optional<MSExceptionType> type; // none: a good answer
    QString code;
    QString message;
};

// GoogleTest finds this through the type's namespace and prints the name in place of the raw
// fields, so both have to stay in the same namespace.
void PrintTo(const AnswerCase& c, std::ostream* out)
{
    *out << c.name;
}

class AudioStationAnswers : public testing::TestWithParam<AnswerCase>
{
};

TEST_P(AudioStationAnswers, AreReadByTheirEnvelope)
{
    const AnswerCase& c = GetParam();
    HttpResponse response;
    response.statusCode = c.status;
    // An inline body ends in a brace, so it cannot be mistaken for a fixture name.
    response.body = c.body.endsWith(".json") || c.body.endsWith(".html")
        ? testenv::readFixture(u"audiostation/"_s + QString::fromLatin1(c.body))
        : c.body;
    response.request.extras.type = u"audioStation"_s;
    // A good answer is one for which the check returns without throwing; it hands nothing back to
    // compare.
    if (!c.type) {
        EXPECT_NO_THROW(AudioStationInterceptor::checkAnswer(response));
        return;
    }
    try {
        AudioStationInterceptor::checkAnswer(response);
        // Reached only if the check let a bad answer through. Without it such a case would pass in
        // silence.
        ADD_FAILURE() << "accepted";
    } catch (const HttpError& error) {
        ASSERT_TRUE(error.info());
        EXPECT_EQ(error.info()->type, *c.type);
        EXPECT_EQ(error.info()->code, c.code);
        EXPECT_EQ(error.message(), c.message);
    }
}

// An HTML page is a parse error even with status 200. Otherwise the code is "SU_" and the server's
// number, so 105 gives SU_105, or plain "SU" without a number; several types are joined by commas.
// Code 403 alone does not ask for a one-time code: with the type "permission" it is an ordinary
// refusal. Status 500 fails despite success true, while a missing success key counts as good. The
// names become parts of test names, so they have to be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Envelopes, AudioStationAnswers,
    testing::Values(AnswerCase { "HtmlPage", 200, "error-page.html", MSExceptionType::responseParseError, u"CU_0001"_s,
                        u"Response parse error"_s },
        AnswerCase {
            "CodeWithoutTypes", 200, "error-105.json", MSExceptionType::serverError, u"SU_105"_s, u"unknown error"_s },
        AnswerCase { "CodeWithTypes", 200, "error-types.json", MSExceptionType::serverError, u"SU_408"_s,
            u"no_such_playlist,readonly"_s },
        AnswerCase { "OneTimeCode", 200, "login-otp.json", MSExceptionType::twoFactorRequired, u"CU_0008"_s,
            u"Two-factor authentication required"_s },
        AnswerCase { "ForbiddenWithoutOtp", 200,
            R"({"success":false,"error":{"code":403,"errors":{"types":[{"type":"permission"}]}}})",
            MSExceptionType::serverError, u"SU_403"_s, u"permission"_s },
        AnswerCase {
            "NoErrorObject", 200, R"({"success":false})", MSExceptionType::serverError, u"SU"_s, u"unknown error"_s },
        AnswerCase {
            "StatusNot200", 500, R"({"success":true})", MSExceptionType::serverError, u"SU"_s, u"unknown error"_s },
        AnswerCase { "NoSuccessKey", 200, R"({"data":{}})", std::nullopt, {}, {} },
        AnswerCase { "Ping", 200, "ping.json", std::nullopt, {}, {} }),
    [](const testing::TestParamInfo<AnswerCase>& info) { return std::string(info.param.name); });

// In the full chain the page outweighs its status: 502 with HTML is reported as a parse error and
// not as a server error.
TEST_F(AudioStationTest, AnErrorPageThroughTheChainIsAParseErrorAndOtherKindsPassUnchanged)
{
    signIn();
    server.on("POST", u"/webapi/AudioStation/song.cgi"_s, fixtureAnswer(u"audiostation/error-page.html"_s, 502));
    const HttpError error = failureOf(client->listSongs(SongListQuery {}));
    ASSERT_TRUE(error.info());
    EXPECT_EQ(error.info()->type, MSExceptionType::responseParseError);

    AudioStationInterceptor interceptor;
    HttpResponse other;
    other.statusCode = 200;
    other.body = "<html></html>";
    // The type of the request decides whether the interceptor acts. The same kind of HTML page
    // passes when it belongs to another server kind.
    other.request.extras.type = u"emby"_s;
    EXPECT_NO_THROW(runTask(interceptor.onResponse(other)));
    HttpError failure(HttpErrorKind::badResponse, other.request, u"Http status error [502]"_s, other);
    runTask(interceptor.onError(failure));
    // onError works on the error it is given, so unset info shows that it added nothing to the
    // failure of another kind.
    EXPECT_FALSE(failure.info());
}
