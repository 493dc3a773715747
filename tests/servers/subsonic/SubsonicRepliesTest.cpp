// The Subsonic client against a loopback server replaying recorded answers:
// reply checking, the error map, authentication forms and request shapes.

#include "SubsonicHarness.h"

#include "core/Events.h"
#include "core/Helpers.h"
#include "model/Album.h"
#include "model/Artist.h"
#include "model/Genre.h"
#include "model/Playlist.h"
#include "model/Song.h"
#include "servers/NetworkWatcher.h"
#include "servers/subsonic/SubsonicAuth.h"
#include "support/FakeCurrentServer.h"
#include "support/LoopbackServer.h"
#include "support/TestEnvironment.h"
#include "support/TestLog.h"
#include "support/TestTask.h"

#include <QUrlQuery>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// The smallest good reply. It suits tests that look at the requests alone, since lists read from
// it come out empty.
const QByteArray okReply
    = "<subsonic-response xmlns=\"http://subsonic.org/restapi\" status=\"ok\" version=\"1.16.1\"/>";

// Keeps the order and any repeats, so comparing the result with a list also checks where the
// authentication keys stand.
QStringList keysOf(const RecordedRequest& request)
{
    QStringList keys;
    for (const auto& pair : request.query)
        keys.append(pair.first);
    return keys;
}

// Gathers the values of a key that may occur more than once in one query, such as songIdToAdd, in
// the order they were sent.
QStringList valuesOf(const RecordedRequest& request, const QString& key)
{
    QStringList values;
    for (const auto& [name, value] : request.query) {
        if (name == key)
            values.append(value);
    }
    return values;
}

// A server that checks the salted token the way a token-capable server does.
ReplayAnswer tokenChecked(const RecordedRequest& request, const QString& password, const QByteArray& ok)
{
    // The token must be the MD5 of the password followed by the salt, in that order. A request
    // without a salt is refused before any hash is compared, so the password form fails here as
    // well.
    const QString salt = request.queryValue(u"s"_s);
    if (salt.isEmpty() || request.queryValue(u"t"_s) != md5Hex(password + salt))
        return fixtureAnswer(u"subsonic/error-40.xml"_s);
    return xmlAnswer(ok);
}

// Gives each test a fresh loopback server and a client that talks to it as alice. Tests prepare
// the server's answers first and then run a client call.
class SubsonicReplies : public testing::Test
{
protected:
    SubsonicReplies()
        : harness(server.baseUrl(), u"alice"_s, u"s3cr3t!"_s)
    {
    }

    SubsonicClient& client() { return *harness.client; }

    // Runs a call that must fail and returns its HttpError for closer checks. If the call
    // succeeds, the test is marked as failed and a placeholder error is returned, so the caller
    // can go on. Exceptions of other types pass through.
    template<typename T> HttpError failureOf(QCoro::Task<T> task)
    {
        try {
            runTask(std::move(task));
        } catch (const HttpError& error) {
            return error;
        }
        ADD_FAILURE() << "the call succeeded";
        return HttpError(HttpErrorKind::unknown, HttpRequest(), {});
    }

    // Must stay declared before harness: members are built in this order, and the harness needs
    // the server's base URL. It is also destroyed after the harness, so the client does not
    // outlive its server.
    LoopbackServer server;
    SubsonicHarness harness;
};

// A recorded error reply with the kind, code and message the client should report. The code is the
// client's own text, not the number in the reply.
struct ErrorCase
{
    const char* fixture;
    MSExceptionType type;
    const char16_t* code;
    const char16_t* message;
};

class SubsonicErrorCodes : public SubsonicReplies, public testing::WithParamInterface<ErrorCase>
{
};

TEST_P(SubsonicErrorCodes, MapEachCodeToItsKind)
{
    const ErrorCase& c = GetParam();
    server.on("GET", u"/rest/getGenres"_s, fixtureAnswer(QString::fromLatin1(c.fixture)));
    const HttpError error = failureOf(client().listGenres());
    // info() is empty for a failure that was not recognised, so the test has to stop here before
    // reading through it.
    ASSERT_TRUE(error.info());
    EXPECT_EQ(error.info()->type, c.type);
    EXPECT_EQ(error.info()->code, QString::fromUtf16(c.code));
    EXPECT_EQ(error.message(), QString::fromUtf16(c.message));
}

// Codes 10 to 60 each have a kind and a code of their own. Code 70 is reported as a general
// serverError, with its number kept in the code: SU_70.
INSTANTIATE_TEST_SUITE_P(Recorded, SubsonicErrorCodes,
    testing::Values(ErrorCase { "subsonic/error-10.xml", MSExceptionType::missingParameter, u"CT_0003",
                        u"Required parameter is missing." },
        ErrorCase { "subsonic/error-20.xml", MSExceptionType::clientVersionTooLow, u"CU_0004",
            u"Incompatible Subsonic REST protocol version. Client must upgrade." },
        ErrorCase { "subsonic/error-30.xml", MSExceptionType::serverVersionTooLow, u"SU_0002",
            u"Incompatible Subsonic REST protocol version. Server must upgrade." },
        ErrorCase { "subsonic/error-40.xml", MSExceptionType::invalidUsernameOrPassword, u"CU_0002",
            u"Wrong username or password." },
        ErrorCase { "subsonic/error-41.xml", MSExceptionType::unsupportedAuthenticationMethod, u"CU_0005",
            u"Token authentication not supported for LDAP users." },
        ErrorCase { "subsonic/error-50.xml", MSExceptionType::insufficientPermissions, u"CU_0006",
            u"User is not authorized for the given operation." },
        ErrorCase { "subsonic/error-60.xml", MSExceptionType::trialExpired, u"SU_0003",
            u"The trial period for the Subsonic server is over." },
        ErrorCase {
            "subsonic/error-70.xml", MSExceptionType::serverError, u"SU_70", u"The requested data was not found." }));

struct BrokenReplyCase
{
    const char* name;
    ReplayAnswer answer;
    std::optional<MSExceptionType> type; // none: a failure no interceptor recognised
    // Null when the message is not checked.
    const char16_t* message;
};

class SubsonicBrokenReplies : public SubsonicReplies, public testing::WithParamInterface<BrokenReplyCase>
{
};

// Sends one damaged or foreign reply and checks how it is classified. An empty type demands that
// info() is empty too, so a case cannot pass with a kind nobody expected.
TEST_P(SubsonicBrokenReplies, FailWithAClearKind)
{
    server.on("GET", u"/rest/getGenres"_s, GetParam().answer);
    const HttpError error = failureOf(client().listGenres());
    if (GetParam().type) {
        ASSERT_TRUE(error.info());
        EXPECT_EQ(error.info()->type, *GetParam().type);
    } else {
        EXPECT_FALSE(error.info());
    }
    if (GetParam().message) {
        EXPECT_EQ(error.message(), QString::fromUtf16(GetParam().message));
    }
}

// Status and content both count. The same HTML page is an unknown failure reading "502 Bad
// Gateway" when sent with 502, and a parse error when sent with 200. A 404 is reported as not
// found even though its body is no valid reply.
INSTANTIATE_TEST_SUITE_P(Recorded, SubsonicBrokenReplies,
    testing::Values(BrokenReplyCase { "HtmlErrorPage", fixtureAnswer(u"subsonic/error-page.html"_s, 502),
                        MSExceptionType::unknown, u"502 Bad Gateway" },
        BrokenReplyCase { "NotFound", xmlAnswer("<html/>", 404), MSExceptionType::notFound, u"Not found" },
        BrokenReplyCase { "JsonReply", fixtureAnswer(u"subsonic/json-reply.json"_s),
            MSExceptionType::responseParseError, u"Response parse error" },
        BrokenReplyCase { "HtmlWith200", fixtureAnswer(u"subsonic/error-page.html"_s),
            MSExceptionType::responseParseError, u"Response parse error" },
        BrokenReplyCase { "OtherXmlDocument", fixtureAnswer(u"subsonic/not-subsonic.xml"_s),
            MSExceptionType::responseParseError, u"Response parse error" },
        BrokenReplyCase { "TruncatedXml", xmlAnswer("<subsonic-response status=\"ok\"><genres><genre>Fo"),
            MSExceptionType::responseParseError, u"Response parse error" },
        BrokenReplyCase { "NoStatus", fixtureAnswer(u"subsonic/no-status.xml"_s), std::nullopt, nullptr },
        // Read element by element, a deep enough nest would exhaust the stack.
        BrokenReplyCase { "DeeplyNested",
            xmlAnswer("<subsonic-response status=\"ok\">" + QByteArray("<a>").repeated(100000)
                + QByteArray("</a>").repeated(100000) + "</subsonic-response>"),
            MSExceptionType::responseParseError, u"Response parse error" },
        BrokenReplyCase { "PlainServerError", htmlAnswer("gateway down", 503), std::nullopt, nullptr }),
    [](const testing::TestParamInfo<BrokenReplyCase>& info) { return std::string(info.param.name); });

// The error element decides, not the word in the status attribute: without it a failed reply reads
// as an empty list. A reply with no status at all is another matter and fails, as the NoStatus
// case above shows.
TEST_F(SubsonicReplies, AFailedStatusWithoutAnErrorElementIsAGoodReply)
{
    server.on("GET", u"/rest/getGenres"_s, fixtureAnswer(u"subsonic/failed-without-error.xml"_s));
    EXPECT_TRUE(runTask(client().listGenres()).isEmpty());
}

TEST_F(SubsonicReplies, TokenModeAgainstAServerThatTakesTokens)
{
    // The handler checks the hash of each request, so a ping passes only if its token fits its own
    // salt.
    server.setHandler([](const RecordedRequest& request) {
        return tokenChecked(request, u"s3cr3t!"_s, testenv::readFixture(u"subsonic/ping-ok.xml"_s));
    });
    EXPECT_TRUE(runTask(client().ensureConnected()));
    EXPECT_TRUE(client().usesTokenAuth());
    // Being connected already does not spare the ping: this second call brings the count to 2 and
    // gives a second salt to compare.
    runTask(client().ensureConnected());

    const QList<RecordedRequest> requests = server.requests();
    ASSERT_EQ(requests.size(), 2);
    for (const RecordedRequest& request : requests) {
        EXPECT_EQ(request.path, u"/rest/ping"_s);
        // The list is exact, so it also proves that no "p" key travels beside the token.
        EXPECT_EQ(keysOf(request), (QStringList { u"u"_s, u"v"_s, u"c"_s, u"s"_s, u"t"_s }));
        EXPECT_EQ(request.queryValue(u"v"_s), u"1.15.0"_s);
        EXPECT_EQ(request.queryValue(u"c"_s), u"Tolvane"_s);
        EXPECT_EQ(request.queryValue(u"s"_s).size(), 6);
    }
    // A salt is never used twice.
    EXPECT_NE(requests[0].queryValue(u"s"_s), requests[1].queryValue(u"s"_s));
    EXPECT_NE(requests[0].queryValue(u"t"_s), requests[1].queryValue(u"t"_s));
}

// The server's answer to the token login, and whether the client should then try the password
// form.
struct FallbackCase
{
    const char* name;
    const char* refusal; // the answer to the token
    bool fallsBack;
};

class SubsonicLegacyFallback : public SubsonicReplies, public testing::WithParamInterface<FallbackCase>
{
};

TEST_P(SubsonicLegacyFallback, SwitchesToThePasswordFormOnlyWhenTheServerCannotTakeTokens)
{
    const QString refusal = QString::fromLatin1(GetParam().refusal);
    server.setHandler([refusal](const RecordedRequest& request) {
        // Accepts just the password form, "enc:" followed by the password in hex. Whatever else
        // arrives, the token ping included, gets the refusal under test.
        if (request.queryValue(u"p"_s) == u"enc:"_s + QString::fromLatin1(QByteArray("s3cr3t!").toHex()))
            return fixtureAnswer(u"subsonic/ping-legacy-server.xml"_s);
        return fixtureAnswer(refusal);
    });
    // A single request shows that the password form was not even tried, and the client must still
    // be in token mode afterwards.
    if (!GetParam().fallsBack) {
        EXPECT_THROW(runTask(client().ensureConnected()), HttpError);
        EXPECT_TRUE(client().usesTokenAuth());
        EXPECT_EQ(server.requests().size(), 1);
        return;
    }
    // The switch is a developer's note in the project's log, not a bare console line.
    initLogging(true);
    // Taken after logging is switched on, so that since() returns just what the login below
    // writes.
    const LogMark mark;
    EXPECT_TRUE(runTask(client().ensureConnected()));
    EXPECT_TRUE(mark.since().contains(u"SubsonicService: try legacy login"_s));
    // Switched off before the next ASSERT, which could leave the test early.
    initLogging(false);
    EXPECT_TRUE(client().connected);
    EXPECT_FALSE(client().usesTokenAuth());
    ASSERT_EQ(server.requests().size(), 2);
    // The second request replaces "s" and "t" with "p" and keeps the other three keys in their
    // places.
    EXPECT_EQ(keysOf(server.requests()[1]), (QStringList { u"u"_s, u"v"_s, u"c"_s, u"p"_s }));

    // Every later call keeps the password form.
    server.clearRequests();
    runTask(client().listGenres());
    // One request means that the switch is remembered: the call goes straight to the password form
    // without trying a token first.
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_TRUE(server.requests()[0].queryValue(u"t"_s).isEmpty());
    EXPECT_TRUE(server.requests()[0].queryValue(u"p"_s).startsWith(u"enc:"_s));
}

// Code 41 leads to the fallback by itself. The missing parameter answer does so just when it comes
// from an old server; from a current one it stays an ordinary error.
INSTANTIATE_TEST_SUITE_P(Recorded, SubsonicLegacyFallback,
    testing::Values(FallbackCase { "Code41", "subsonic/error-41.xml", true },
        FallbackCase { "OldServerAnsweringMissingParameter", "subsonic/token-refused-old-server.xml", true },
        FallbackCase { "CurrentServerAnsweringMissingParameter", "subsonic/error-10.xml", false },
        FallbackCase { "WrongPassword", "subsonic/error-40.xml", false },
        // An old server's refusal of the password itself or of the user's rights
        // is no reason to send the reversible form.
        FallbackCase { "OldServerAnsweringWrongPassword", "subsonic/error-40-old-server.xml", false },
        FallbackCase { "OldServerAnsweringNoPermission", "subsonic/error-50-old-server.xml", false }),
    [](const testing::TestParamInfo<FallbackCase>& info) { return std::string(info.param.name); });

// One way a connection check can end. An empty failure stands for success as well as for a failure
// without a recognised kind, so connected has to be read with it.
struct CheckCase
{
    const char* name;
    const char* answer; // none: nothing listens on the line
    bool connected;
    std::optional<MSExceptionType> failure;
};

class SubsonicCheckOutcome : public SubsonicReplies, public testing::WithParamInterface<CheckCase>
{
};

// How a connection check ended is told on the bus, with the kind of a
// recognised failure: a password the server refuses (a secret that was never
// stored, say) is not a working server.
TEST_P(SubsonicCheckOutcome, IsToldOnTheBusWithTheKindOfFailure)
{
    // The text is copied into the lambda, which the server calls later, while the check runs.
    if (GetParam().answer) {
        const QString answer = QString::fromLatin1(GetParam().answer);
        server.setHandler([answer](const RecordedRequest&) { return fixtureAnswer(answer); });
    } else {
        // With the server closed the connection itself fails, so there is no reply from which a
        // kind could be read.
        server.close();
    }
    EventBus bus;
    QList<ServerCheckedEvent> seen;
    const Subscription listening
        = bus.on<ServerCheckedEvent>([&](const ServerCheckedEvent& event) { seen.append(event); });
    // The watcher reads its server through this object, so it must hold the same record and client
    // that the harness set up.
    FakeCurrentServer current;
    current.record = harness.server;
    current.currentClient = harness.server->client();
    NetworkKind network;
    network.setKind(ConnectivityKind::wifi);
    NetworkWatcher watcher(NetworkWatcherContext { .bus = &bus, .server = current, .network = &network });

    runTask(watcher.checkServerConnection(true));
    // The event may come after the task has ended, so the test waits for it instead of looking at
    // once.
    ASSERT_TRUE(waitUntil([&] { return !seen.isEmpty(); }));
    ASSERT_EQ(seen.size(), 1);
    EXPECT_EQ(seen[0].serverId, harness.server->id);
    EXPECT_EQ(seen[0].connected, GetParam().connected);
    // This is what separates a refused password, which has a kind, from a dead line, which has
    // none.
    EXPECT_EQ(seen[0].failure, GetParam().failure);
}

INSTANTIATE_TEST_SUITE_P(Answers, SubsonicCheckOutcome,
    testing::Values(CheckCase { "Answers", "subsonic/ping-ok.xml", true, std::nullopt },
        CheckCase { "RefusesThePassword", "subsonic/error-40.xml", false, MSExceptionType::invalidUsernameOrPassword },
        CheckCase { "NotListening", nullptr, false, std::nullopt }),
    [](const testing::TestParamInfo<CheckCase>& info) { return std::string(info.param.name); });

TEST(SubsonicHostLines, ADeadMainLineMovesTheClientToABackupLineThatAnswers)
{
    // A server is started and closed again to get a local address where nothing listens. The URL
    // has to be read before close().
    LoopbackServer dead;
    const QUrl deadUrl = dead.baseUrl();
    dead.close();
    LoopbackServer backup;
    backup.setHandler([](const RecordedRequest&) { return fixtureAnswer(u"subsonic/ping-ok.xml"_s); });

    SubsonicHarness harness(deadUrl, u"alice"_s, u"s3cr3t!"_s);
    // Hosts are tried by their place in the list: the main line is 0 and this one becomes 1, the
    // index expected below.
    harness.server->hosts.append(HostInfo { backup.baseUrl().toString() + u'/', true });
    QList<bool> lines;
    harness.registry.onLineChanged = [&](const LineChangedEvent& event) { lines.append(event.onMainLine); };

    EXPECT_TRUE(runTask(harness.client->ensureConnected()));
    EXPECT_TRUE(harness.client->connected);
    EXPECT_EQ(harness.client->currentHostIndex, 1);
    // One entry, false: the change of line is told once, and as a move away from the main line.
    EXPECT_EQ(lines, QList<bool> { false });
    ASSERT_FALSE(backup.requests().isEmpty());
    // The probe carries one set of authentication keys, not two.
    EXPECT_EQ(keysOf(backup.requests().first()), (QStringList { u"u"_s, u"v"_s, u"c"_s, u"s"_s, u"t"_s }));
}

// A main line that goes down while the client works on it: the first call
// that cannot reach it starts a check, which moves the client to the backup.
TEST(SubsonicHostLines, ACallThatCannotReachTheLineInUseMovesTheClientToTheBackup)
{
    // Held by pointer so that the test can destroy it halfway and so take the line down.
    auto main = std::make_unique<LoopbackServer>();
    main->setHandler([](const RecordedRequest&) { return fixtureAnswer(u"subsonic/ping-ok.xml"_s); });
    LoopbackServer backup;
    backup.setHandler([](const RecordedRequest&) { return fixtureAnswer(u"subsonic/ping-ok.xml"_s); });
    SubsonicHarness harness(main->baseUrl(), u"alice"_s, u"s3cr3t!"_s);
    harness.server->hosts.append(HostInfo { backup.baseUrl().toString() + u'/', true });
    EventBus bus;
    FakeCurrentServer current;
    current.record = harness.server;
    current.currentClient = harness.server->client();
    NetworkKind network;
    network.setKind(ConnectivityKind::wifi);
    NetworkWatcher watcher(NetworkWatcherContext { .bus = &bus, .server = current, .network = &network });
    // This closes the loop under test: a call cannot reach its line, the service reports that, and
    // the watcher starts a check that moves the client. Without it the client would stay on the
    // dead line.
    harness.service.onCurrentLineUnreachable = [&] { watcher.onCurrentLineUnreachable(); };

    // Settles the client on the main line first, so that the later move is caused by the failed
    // call and not by the first connection.
    runTask(watcher.checkServerConnection(true));
    ASSERT_TRUE(harness.client->connected);
    ASSERT_EQ(harness.client->currentHostIndex, 0);
    main.reset();
    // The call that discovers the dead line still fails. It starts the move but is not repeated on
    // the backup.
    EXPECT_THROW(runTask(harness.client->listGenres()), HttpError);
    // Waits for the end of the check as well as for the new index, since a check still running
    // could send more requests and spoil the count below.
    EXPECT_TRUE(waitUntil([&] { return harness.client->currentHostIndex == 1 && !watcher.checking(); }, 15s));
    EXPECT_TRUE(watcher.usingBackupLine());
    // Drops the requests of the check, so the single one counted is listGenres() on the new line.
    backup.clearRequests();
    runTask(harness.client->listGenres());
    EXPECT_EQ(backup.requests().size(), 1);
}

// What the backup's server accepts. When takesThePassword is false the value of takesTokens has no
// effect, because the handler looks at the password first.
struct BackupCase
{
    const char* name;
    bool takesTokens;
    bool takesThePassword;
};

class SubsonicBackupLine : public testing::TestWithParam<BackupCase>
{
};

// A backup line is chosen because it answers; what its server then says to the
// credentials is asked there: it may take only the password form, or refuse
// the password, and neither is a dead line.
TEST_P(SubsonicBackupLine, IsAskedAgainOnceItIsChosen)
{
    LoopbackServer dead;
    const QUrl deadUrl = dead.baseUrl();
    dead.close();
    LoopbackServer backup;
    const BackupCase c = GetParam();
    // The order of the tests matters: a refused password wins over the form it came in, and a
    // token is judged last. In the TakesOnlyThePasswordForm case the token gets code 41, the
    // client repeats the login with "enc:", and the middle branch accepts it.
    backup.setHandler([c](const RecordedRequest& request) {
        const bool legacy
            = request.queryValue(u"p"_s) == u"enc:"_s + QString::fromLatin1(QByteArray("s3cr3t!").toHex());
        if (!c.takesThePassword)
            return fixtureAnswer(u"subsonic/error-40.xml"_s);
        if (legacy)
            return fixtureAnswer(u"subsonic/ping-legacy-server.xml"_s);
        return fixtureAnswer(c.takesTokens ? u"subsonic/ping-ok.xml"_s : u"subsonic/error-41.xml"_s);
    });
    SubsonicHarness harness(deadUrl, u"alice"_s, u"s3cr3t!"_s);
    harness.server->hosts.append(HostInfo { backup.baseUrl().toString() + u'/', true });

    if (!c.takesThePassword) {
        try {
            runTask(harness.client->ensureConnected());
            ADD_FAILURE() << "a refused password passed";
        } catch (const HttpError& error) {
            // The refusal must reach the caller with its own kind and not be reported as an
            // unreachable server.
            EXPECT_TRUE(error.is(MSExceptionType::invalidUsernameOrPassword)) << error.what();
        }
        EXPECT_FALSE(harness.client->connected);
    } else {
        EXPECT_TRUE(runTask(harness.client->ensureConnected()));
        EXPECT_TRUE(harness.client->connected);
        // The form in use afterwards follows what the backup accepted, not what the client began
        // with.
        EXPECT_EQ(harness.client->usesTokenAuth(), c.takesTokens);
    }
    // Holds for the refused password too: the line answered, so the client stays on it although it
    // is not connected.
    EXPECT_EQ(harness.client->currentHostIndex, 1);
}

INSTANTIATE_TEST_SUITE_P(Answers, SubsonicBackupLine,
    testing::Values(BackupCase { "TakesTokens", true, true }, BackupCase { "TakesOnlyThePasswordForm", false, true },
        BackupCase { "RefusesThePassword", true, false }),
    [](const testing::TestParamInfo<BackupCase>& info) { return std::string(info.param.name); });

// Worked through: p is 70, ä is c3a4, the tab is 09 and ß is c39f, which joins to 70c3a409c39f.
// The tab shows that a byte below 16 keeps its leading zero, without which the text could not be
// decoded.
TEST(SubsonicAuthParams, LegacyFormHexEncodesEveryUtf8Byte)
{
    ServerCredential credential(u"bob"_s, u"pä\tß"_s);
    const HttpQuery query = subsonicAuthParams(credential, true);
    // The password form has four keys, u, v, c and p, so the password stands at index 3.
    ASSERT_EQ(query.size(), 4);
    EXPECT_EQ(query[3].first, u"p"_s);
    EXPECT_EQ(query[3].second, u"enc:70c3a409c39f"_s);
}

TEST_F(SubsonicReplies, StreamAndCoverUrls)
{
    // The space in the id checks the escaping. Original quality asks for "raw" and a bit rate of
    // 0, whatever format is passed, mp3 here.
    const QUrl stream(client().streamUrl(u"s 1"_s, AudioFormat::mp3, std::nullopt, AudioQuality::origin));
    EXPECT_EQ(stream.path(), u"/rest/stream"_s);
    const QUrlQuery streamQuery(stream);
    EXPECT_EQ(streamQuery.queryItems(QUrl::FullyDecoded).first(), (std::pair<QString, QString> { u"id"_s, u"s 1"_s }));
    EXPECT_EQ(streamQuery.queryItemValue(u"format"_s), u"raw"_s);
    EXPECT_EQ(streamQuery.queryItemValue(u"maxBitRate"_s), u"0"_s);
    // The same arguments are signed again with a new salt, so two stream URLs for one song are not
    // equal as text.
    const QUrl again(client().streamUrl(u"s 1"_s, AudioFormat::mp3, std::nullopt, AudioQuality::origin));
    EXPECT_NE(QUrlQuery(again).queryItemValue(u"s"_s), streamQuery.queryItemValue(u"s"_s));
    EXPECT_NE(QUrlQuery(again).queryItemValue(u"t"_s), streamQuery.queryItemValue(u"t"_s));

    // With a quality other than the original the requested format is passed on: opus at low
    // quality gives 128.
    const QUrlQuery low(QUrl(client().streamUrl(u"s1"_s, AudioFormat::opus, std::nullopt, AudioQuality::low)));
    EXPECT_EQ(low.queryItemValue(u"format"_s), u"opus"_s);
    EXPECT_EQ(low.queryItemValue(u"maxBitRate"_s), u"128"_s);

    // The id and type a caller passes, the cover id the server gave, if it gave one, and the id
    // that should be asked for.
    struct CoverCase
    {
        QString id;
        CoverType type;
        QString asked;
        QString coverArtId = {};
    };
    // A bare id gets the prefix of its type, so album 7 becomes al-7 and artist 9 becomes ar-9. An
    // id that has its prefix is left alone and does not become ar-ar-9. The song case passes its
    // id through unchanged.
    for (const CoverCase& c : { CoverCase { u"al-7"_s, CoverType::album, u"al-7"_s },
             CoverCase { u"7"_s, CoverType::album, u"al-7"_s }, CoverCase { u"9"_s, CoverType::artist, u"ar-9"_s },
             CoverCase { u"ar-9"_s, CoverType::artist, u"ar-9"_s }, CoverCase { u"al-3"_s, CoverType::song, u"al-3"_s },
             // The server's own cover id wins: a server may know no prefixed ids.
             CoverCase { u"7"_s, CoverType::album, u"track-5"_s, u"track-5"_s },
             CoverCase { u"9"_s, CoverType::artist, u"ar-9"_s, u"ar-9"_s } }) {
        const QStringList urls = client().coverUrls(c.id, {}, {}, c.coverArtId, c.type);
        ASSERT_EQ(urls.size(), 1);
        const QUrlQuery query { QUrl(urls.first()) };
        EXPECT_EQ(query.queryItemValue(u"id"_s), c.asked);
        EXPECT_EQ(query.queryItemValue(u"size"_s), u"600"_s);
    }
}

// Pins the order of the keys for three write calls. They differ: star puts the authentication
// first, scrobble puts it between "submission" and "time", and rating begins with its own two
// keys.
TEST_F(SubsonicReplies, WritesPutTheAuthenticationWhereEachMethodWantsIt)
{
    server.setHandler([](const RecordedRequest&) { return xmlAnswer(okReply); });
    runTask(client().addFavorite(ItemTarget { u"s1"_s, std::nullopt, u"ar1"_s }));
    // The flag is passed as false and is sent as submission=true, so its sense is turned round on
    // the way.
    runTask(client().scrobble(u"s1"_s, false, 1700000000123));
    runTask(client().rateItem(3, ItemTarget { std::nullopt, u"al1"_s, std::nullopt }));

    const QList<RecordedRequest> requests = server.requests();
    ASSERT_EQ(requests.size(), 3);
    EXPECT_EQ(requests[0].path, u"/rest/star"_s);
    // The empty album in the target leaves no key behind; the song goes out as "id" and the artist
    // as "artistId".
    EXPECT_EQ(keysOf(requests[0]), (QStringList { u"u"_s, u"v"_s, u"c"_s, u"s"_s, u"t"_s, u"id"_s, u"artistId"_s }));
    EXPECT_EQ(keysOf(requests[1]),
        (QStringList { u"id"_s, u"submission"_s, u"u"_s, u"v"_s, u"c"_s, u"s"_s, u"t"_s, u"time"_s }));
    EXPECT_EQ(requests[1].queryValue(u"submission"_s), u"true"_s);
    EXPECT_EQ(requests[1].queryValue(u"time"_s), u"1700000000123"_s);
    EXPECT_EQ(keysOf(requests[2]).mid(0, 2), (QStringList { u"id"_s, u"rating"_s }));
    // A rating has one "id" key for its target, so the album's id is sent there and not under a
    // key of its own.
    EXPECT_EQ(requests[2].queryValue(u"id"_s), u"al1"_s);
}

TEST_F(SubsonicReplies, UpdatePlaylistSendsBatchesOfTwentyAdditionsFirst)
{
    server.setHandler([](const RecordedRequest&) { return xmlAnswer(okReply); });
    PlaylistUpdate update;
    // 45 songs at 20 to a request make 20, 20 and 5; the removals then follow in a fourth request
    // of their own.
    for (int i = 0; i < 45; ++i)
        update.addSongIds.append(u"song-%1"_s.arg(i));
    // These are positions, not song ids. Sending them together in one request matters, because
    // removing entries in several steps would shift the positions that remain.
    update.removeIndexes = { u"4"_s, u"2"_s, u"0"_s };
    EXPECT_TRUE(runTask(client().updatePlaylist(u"p1"_s, update)));

    const QList<RecordedRequest> requests = server.requests();
    ASSERT_EQ(requests.size(), 4);
    const QList<qsizetype> additions { 20, 20, 5, 0 };
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(requests[i].method, "GET");
        EXPECT_EQ(valuesOf(requests[i], u"songIdToAdd"_s).size(), additions[i]);
        EXPECT_EQ(requests[i].queryValue(u"playlistId"_s), u"p1"_s);
    }
    // The first and last song are checked as well as the sizes, so a batch that skipped or
    // repeated a stretch would show.
    EXPECT_EQ(valuesOf(requests[0], u"songIdToAdd"_s).first(), u"song-0"_s);
    EXPECT_EQ(valuesOf(requests[2], u"songIdToAdd"_s).last(), u"song-44"_s);
    EXPECT_EQ(valuesOf(requests[3], u"songIndexToRemove"_s), (QStringList { u"4"_s, u"2"_s, u"0"_s }));

    server.clearRequests();
    // With no songs to add or remove, one request is sent. A rename goes out as POST, but its
    // values still travel in the query and the body stays empty.
    runTask(client().updatePlaylist(u"p1"_s, PlaylistUpdate { {}, {}, u"Renamed"_s }));
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(server.requests()[0].method, "POST");
    EXPECT_TRUE(server.requests()[0].body.isEmpty());
    // The first five keys are the authentication, so mid(5) leaves the call's own.
    EXPECT_EQ(keysOf(server.requests()[0]).mid(5), (QStringList { u"playlistId"_s, u"name"_s }));
}

TEST_F(SubsonicReplies, CreatePlaylistOnAServerThatAnswersWithoutThePlaylist)
{
    // The create reply has no playlist in it, so the client has to find the new id by listing the
    // playlists and comparing names. This answer serves all four calls of the test.
    server.on("GET", u"/rest/createPlaylist"_s, fixtureAnswer(u"subsonic/create-playlist-empty.xml"_s));
    server.on("GET", u"/rest/getPlaylists"_s, fixtureAnswer(u"subsonic/playlists.xml"_s));
    // The newest playlist is "Road Trip".
    EXPECT_EQ(runTask(client().createPlaylist(u"Road Trip"_s)), u"9"_s);
    // The name must belong to a playlist that was just made. Without a match the result is empty
    // instead of a guessed id.
    EXPECT_EQ(runTask(client().createPlaylist(u"Evening"_s)), std::nullopt);

    // Another client made a playlist of its own in the same moment.
    server.on("GET", u"/rest/getPlaylists"_s, xmlAnswer(R"(<subsonic-response status="ok" version="1.13.0"><playlists>
            <playlist id="7" name="Evening" created="2024-01-05T08:00:00.000Z"/>
            <playlist id="11" name="Mine" created="2024-04-02T09:30:01.000Z"/>
            <playlist id="12" name="Theirs" created="2024-04-02T09:30:02.000Z"/>
            </playlists></subsonic-response>)"));
    // "Mine" is one second older than the newest entry, "Theirs", and is still found, so being the
    // very newest is not required.
    EXPECT_EQ(runTask(client().createPlaylist(u"Mine"_s)), u"11"_s);
    // "Evening" exists, but it was created in January and the newest entry in April. An old
    // playlist of the same name must not be taken for the new one.
    EXPECT_EQ(runTask(client().createPlaylist(u"Evening"_s)), std::nullopt);
}

TEST_F(SubsonicReplies, PlaylistEntriesAreNumberedForRemoval)
{
    server.on("GET", u"/rest/getPlaylist"_s, fixtureAnswer(u"subsonic/playlist-entries.xml"_s));
    // The paging arguments do not cut the result: the whole playlist comes back as page 1, with
    // its three entries as both page size and total.
    const PagedList<Song> songs = runTask(client().listPlaylistSongs(u"7"_s, 3, 50, std::nullopt));
    ASSERT_EQ(songs.items.size(), 3);
    EXPECT_EQ(songs.items[2].id, u"s-1"_s);
    // The removal id is the entry's position counted from 0, as text. A song id would not do,
    // since one song can stand in a playlist more than once.
    EXPECT_EQ(songs.items[0].removeId, u"0"_s);
    EXPECT_EQ(songs.items[2].removeId, u"2"_s);
    EXPECT_EQ(songs.page, 1);
    EXPECT_EQ(songs.pageSize, 3);
    EXPECT_EQ(songs.total, 3);
}

TEST_F(SubsonicReplies, ListSongsDispatchesByTheFirstFilterThatApplies)
{
    server.setHandler([](const RecordedRequest&) { return xmlAnswer(okReply); });
    struct Case
    {
        SongListQuery query;
        QString path;
        QList<std::pair<QString, QString>> keys;
    };
    // Both filters are set on purpose: the genre must win and the album must be ignored. The
    // offset counts songs, not pages: (3 - 1) * 30 = 60.
    SongListQuery genreAndAlbum;
    genreAndAlbum.genreId = u"Folk"_s;
    genreAndAlbum.albumId = u"al1"_s;
    genreAndAlbum.pageSize = 30;
    genreAndAlbum.page = 3;
    SongListQuery random;
    random.random = true;
    // More than one request may ask for: 800 is cut to 500.
    random.pageSize = 800;
    SongListQuery plain;
    plain.pageSize = 25;
    plain.page = 2;
    // A query without filters becomes a search whose text is two quotation marks, with the album
    // count set to 0 so that songs alone are asked for. Page 2 of 25 gives the song offset 25.
    for (const Case& c : { Case { genreAndAlbum, u"/rest/getSongsByGenre"_s,
                               { { u"genre"_s, u"Folk"_s }, { u"count"_s, u"30"_s }, { u"offset"_s, u"60"_s } } },
             Case { random, u"/rest/getRandomSongs"_s, { { u"size"_s, u"500"_s } } },
             Case { plain, u"/rest/search3"_s,
                 { { u"query"_s, u"\"\""_s }, { u"songCount"_s, u"25"_s }, { u"songOffset"_s, u"25"_s },
                     { u"albumCount"_s, u"0"_s } } } }) {
        server.clearRequests();
        const PagedList<Song> page = runTask(client().listSongs(c.query));
        // Exactly one request shows that the filter that lost is not asked for as well.
        ASSERT_EQ(server.requests().size(), 1);
        EXPECT_EQ(server.requests()[0].path, c.path);
        for (const auto& [key, value] : c.keys)
            EXPECT_EQ(server.requests()[0].queryValue(key), value) << key.toStdString();
        // The page reports the size really used, 500, and not the 800 the caller wanted.
        if (c.query.random) {
            EXPECT_EQ(page.pageSize, 500);
        }
    }
}

TEST_F(SubsonicReplies, ArtistSongsAskForTopSongsByNameWithACountThatAsksForSomething)
{
    // Top songs are asked for by artist name while the query holds an id, so the artist has to be
    // fetched first and the name taken from that answer.
    server.on("GET", u"/rest/getArtist"_s, fixtureAnswer(u"subsonic/artist.xml"_s));
    server.on("GET", u"/rest/getArtistInfo2"_s, fixtureAnswer(u"subsonic/artist-info.xml"_s));
    server.on("GET", u"/rest/getTopSongs"_s, fixtureAnswer(u"subsonic/top-songs.xml"_s));
    SongListQuery query;
    query.artistId = u"ar-1"_s;
    query.page = 2;
    const PagedList<Song> songs = runTask(client().listSongs(query));
    ASSERT_EQ(songs.items.size(), 1);
    // The lookup of the artist comes earlier in the list, so the request of interest is the last
    // one.
    const RecordedRequest top = server.requests().last();
    EXPECT_EQ(top.path, u"/rest/getTopSongs"_s);
    EXPECT_EQ(top.queryValue(u"artist"_s), u"Ada Vale"_s);
    // The query sets no page size; the request must still carry a positive count, and 10000 is
    // used.
    EXPECT_EQ(top.queryValue(u"count"_s), u"10000"_s);
    EXPECT_EQ(songs.page, 2);
}

TEST_F(SubsonicReplies, ArtistDetailNeedsTheInformationAnswer)
{
    server.on("GET", u"/rest/getArtist"_s, fixtureAnswer(u"subsonic/artist.xml"_s));
    server.on("GET", u"/rest/getArtistInfo2"_s, fixtureAnswer(u"subsonic/artist-info.xml"_s));
    // The detail is put together from two replies: the name comes with the artist, the biography
    // and similar artists with the information.
    const std::optional<Artist> artist = runTask(client().getArtistDetail(u"ar-1"_s));
    ASSERT_TRUE(artist);
    EXPECT_EQ(artist->name, u"Ada Vale"_s);
    EXPECT_EQ(artist->biography, u"A singer from the coast."_s);
    ASSERT_TRUE(artist->similarArtists);
    ASSERT_EQ(artist->similarArtists->size(), 2);
    EXPECT_EQ(artist->similarArtists->at(1).name, u"Cleo Marsh"_s);

    // A second server with its own client gives the same artist but an empty information reply.
    // The result is then no artist at all, not one with just the name filled in.
    LoopbackServer bare;
    bare.on("GET", u"/rest/getArtist"_s, fixtureAnswer(u"subsonic/artist.xml"_s));
    bare.on("GET", u"/rest/getArtistInfo2"_s, fixtureAnswer(u"subsonic/artist-info-empty.xml"_s));
    SubsonicHarness other(bare.baseUrl(), u"alice"_s, u"s3cr3t!"_s);
    EXPECT_FALSE(runTask(other.client->getArtistDetail(u"ar-1"_s)));
}

TEST_F(SubsonicReplies, AlbumListsAskForTheTypeOfTheFirstSort)
{
    server.on("GET", u"/rest/getAlbumList2"_s, fixtureAnswer(u"subsonic/album-list-page1.xml"_s));
    struct Case
    {
        std::optional<QList<SortOption>> sorts;
        QString type;
    };
    // No sort gives "newest"; the sorts listed here give "alphabeticalByName", starTime and id
    // among them. In the last case title stands before productionYear, and the type follows the
    // first entry.
    for (const Case& c : { Case { std::nullopt, u"newest"_s },
             Case { QList<SortOption> { { Sort::starTime, true } }, u"alphabeticalByName"_s },
             Case { QList<SortOption> { { Sort::album, false } }, u"alphabeticalByName"_s },
             Case { QList<SortOption> { { Sort::id, false } }, u"alphabeticalByName"_s },
             Case { QList<SortOption> { { Sort::title, false }, { Sort::productionYear, false } },
                 u"alphabeticalByName"_s } }) {
        server.clearRequests();
        AlbumListQuery query;
        query.pageSize = 2;
        query.page = 3;
        query.sorts = c.sorts;
        const PagedList<Album> albums = runTask(client().listAlbums(query));
        EXPECT_EQ(albums.items.size(), 2);
        // The total stays empty, so a caller cannot learn from it whether more pages follow.
        EXPECT_FALSE(albums.total);
        const RecordedRequest request = server.requests().first();
        EXPECT_EQ(request.queryValue(u"type"_s), c.type);
        EXPECT_EQ(request.queryValue(u"size"_s), u"2"_s);
        // Page 3 with two albums to a page starts after (3 - 1) * 2 = 4 albums.
        EXPECT_EQ(request.queryValue(u"offset"_s), u"4"_s);
    }
}

TEST_F(SubsonicReplies, ServerInfoComesFromScanStatusAndPing)
{
    // Two replies make up the result: the scan state and the song count come from the first, the
    // server's type and version from the ping.
    server.on("GET", u"/rest/getScanStatus"_s, fixtureAnswer(u"subsonic/scan-status.xml"_s));
    server.on("GET", u"/rest/ping"_s, fixtureAnswer(u"subsonic/ping-ok.xml"_s));
    const MusicServerInfo info = runTask(client().getServerInfo());
    EXPECT_EQ(info.type, u"gonic"_s);
    EXPECT_EQ(info.serverVersion, u"0.16.4"_s);
    ASSERT_TRUE(info.scanStatus);
    EXPECT_TRUE(info.scanStatus->scanning);
    EXPECT_EQ(info.scanStatus->count, 1274);
    // The information is also kept in the server record, and saves shows that the registry was
    // told of the change.
    ASSERT_TRUE(harness.server->info);
    EXPECT_EQ(harness.server->info->serverVersion, u"0.16.4"_s);
    EXPECT_GT(harness.saves, 0);
}

// Replies are read into the shared XML element: text made only of white space
// counts as no text, and attributes keep their prefixes, so a prefixed
// attribute never stands in for the plain one of the same local name.
TEST_F(SubsonicReplies, RepliesReadIntoTheSharedXmlElement)
{
    server.on("GET", u"/rest/getLyrics"_s,
        xmlAnswer("<subsonic-response status=\"ok\" version=\"1.16.1\">"
                  "<lyrics artist=\"a\" title=\"t\">  \n  </lyrics></subsonic-response>"));
    const QList<LyricsInfo> blank
        = runTask(client().listLyricCandidates(LyricQuery { u"a"_s, 1, {}, u"s1"_s, u"t"_s }));
    // White space instead of lyrics still gives one candidate, with empty text.
    ASSERT_EQ(blank.size(), 1);
    EXPECT_EQ(blank.first().lyric, QString());

    // The white space rule applies to the text as a whole, not to its pieces. The outer spaces
    // stay, each &#10; becomes a line break, and the single space in the CDATA section survives
    // between the two breaks.
    server.on("GET", u"/rest/getLyrics"_s,
        xmlAnswer("<subsonic-response status=\"ok\" version=\"1.16.1\">"
                  "<lyrics artist=\"a\" title=\"t\">  line one&#10;<![CDATA[ ]]>&#10;line two  </lyrics>"
                  "</subsonic-response>"));
    const QList<LyricsInfo> text = runTask(client().listLyricCandidates(LyricQuery { u"a"_s, 1, {}, u"s1"_s, u"t"_s }));
    ASSERT_EQ(text.size(), 1);
    EXPECT_EQ(text.first().lyric, u"  line one\n \nline two  "_s);

    // Each prefixed attribute is a trap. Matching by local name would let x:status="failed" hide
    // the good status, and would give the song the id "shadow" or the title "Other".
    server.on("GET", u"/rest/getSong"_s,
        xmlAnswer("<subsonic-response xmlns=\"http://subsonic.org/restapi\" "
                  "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xmlns:x=\"urn:x\" "
                  "xsi:schemaLocation=\"http://subsonic.org/restapi subsonic-rest-api.xsd\" x:status=\"failed\" "
                  "status=\"ok\" version=\"1.16.1\">"
                  "<song x:id=\"shadow\" id=\"s1\" title=\"One\" x:title=\"Other\"/></subsonic-response>"));
    const std::optional<Song> song = runTask(client().getSong(u"s1"_s));
    ASSERT_TRUE(song);
    EXPECT_EQ(song->id, u"s1"_s);
    EXPECT_EQ(song->title, u"One"_s);
}

} // namespace
