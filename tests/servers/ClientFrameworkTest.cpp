/*
 * Runs a fake server client and the real service, registry and network watcher against loopback
 * HTTP servers, and checks the outcome by the requests those servers recorded. Rig ties a
 * registry, a service and one client together; WatcherRig adds a bus, a settable clock and a
 * watcher. Tests script the answers of a route first, then drive coroutines to their end with
 * runTask, or wait for events with waitUntil. They cover token renewal, the choice of a host line,
 * the words and headers for each server kind, and the timing and lifetime of connection checks.
 */
#include "FakeServerClient.h"

#include "core/EventBus.h"
#include "core/Events.h"
#include "model/MusicServerSettings.h"
#include "servers/MusicService.h"
#include "servers/NetworkWatcher.h"
#include "servers/ServerKinds.h"

#include "support/LoopbackServer.h"
#include "support/TestTask.h"

#include <QColor>
#include <QElapsedTimer>
#include <QSet>
#include <QTcpServer>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Listening on port 0 lets the system pick a free port. The probe closes when the function
// returns, so nothing listens there and a connection is refused at once instead of timing out.
// Port 1 stands in when listening fails.
quint16 refusingPort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 1;
    return probe.serverPort();
}

QString refusingLine()
{
    return u"http://127.0.0.1:%1/"_s.arg(refusingPort());
}

QString lineOf(const LoopbackServer& server, const QString& prefix = {})
{
    return server.baseUrl().toString() + u'/' + prefix;
}

// The token is pasted into the JSON unescaped, so it must not contain quotes or backslashes.
ReplayAnswer loginAnswer(const QByteArray& token)
{
    return jsonAnswer(R"({"AccessToken":")" + token + R"(","User":{"Id":"u1"}})");
}

// The request arrives and is recorded but gets no reply, so the caller is left to its own timeout.
// A refused port, by contrast, fails at once.
ReplayAnswer silentAnswer()
{
    ReplayAnswer answer;
    answer.mode = ReplayAnswer::Mode::Silent;
    return answer;
}

// A registry with one server of the fake kind, its client on the service's
// shared HTTP client.
struct Rig
{
    // The service receives the address of this registry, so the registry is declared first and
    // destroyed after it.
    MusicServerSettings registry;
    MusicService service;
    std::shared_ptr<ServerConfig> server;
    std::shared_ptr<FakeServerClient> client;

    // The identity fields are filled in and the server registered before the service is given the
    // registry, so the service starts with a complete one.
    explicit Rig(const QStringList& lines)
    {
        registry.deviceId = u"dev-1"_s;
        registry.clientName = u"Tolvane"_s;
        registry.clientVersion = u"1.0.0"_s;
        registry.device = u"Linux"_s;
        registry.deviceName = u"desk"_s;
        server = addServer(lines);
        service.applyServerSettings(&registry);
    }

    // Can be called again for further servers. Their lines are marked as typed by the user, and
    // the client is attached before the record is registered, so the registry receives a record
    // that already has one.
    std::shared_ptr<ServerConfig> addServer(const QStringList& lines)
    {
        QList<HostInfo> hosts;
        for (const QString& line : lines)
            hosts.append(HostInfo { line, true });
        auto record = std::make_shared<ServerConfig>(
            MusicServerType::emby, hosts, QList<ServerCredential> { ServerCredential(u"alice"_s, u"pw"_s) });
        auto made = std::make_shared<FakeServerClient>(*record, service.httpClient());
        record->setClient(made);
        registry.registerServer(record);
        // The first server's client stays the rig's main one; those of later servers are reached
        // through fake().
        if (!client)
            client = made;
        return record;
    }

    // The cast is unchecked. It holds because addServer attaches fake clients and nothing else,
    // and it needs a record whose client has not been removed.
    static FakeServerClient& fake(const ServerConfig& record)
    {
        return static_cast<FakeServerClient&>(*record.client());
    }
};

// Keeps the order of arrival, so index 0 is the first attempt and index 1 its repeat. The path is
// compared without the query, which is recorded separately.
QList<RecordedRequest> requestsTo(const LoopbackServer& server, const QString& path)
{
    QList<RecordedRequest> matching;
    for (const RecordedRequest& request : server.requests()) {
        if (request.path == path)
            matching.append(request);
    }
    return matching;
}

} // namespace

TEST(TokenRefresh, RepeatAfterReloginCarriesTheNewToken)
{
    LoopbackServer server;
    // Answers for one route are given in the order they are added, and the last one repeats. So
    // the first login yields t1 and the second t2, while the item is refused once and then
    // delivered.
    server.on("POST", u"/Users/AuthenticateByName"_s, loginAnswer("t1"));
    server.on("POST", u"/Users/AuthenticateByName"_s, loginAnswer("t2"));
    server.on("GET", u"/Items/1"_s, jsonAnswer(R"({"error":"expired"})", 401));
    server.on("GET", u"/Items/1"_s, jsonAnswer(R"({"ok":true})"));
    Rig rig({ lineOf(server) });
    int announced = 0;
    rig.service.onTokenExpired = [&] { ++announced; };

    ASSERT_TRUE(runTask(rig.client->login()));
    const HttpResponse response = runTask(rig.client->items());
    EXPECT_EQ(response.statusCode, 200);

    const QList<RecordedRequest> calls = requestsTo(server, u"/Items/1"_s);
    ASSERT_EQ(calls.size(), 2);
    EXPECT_TRUE(calls[0].headers.value("authorization").contains(R"(Token="t1")"));
    EXPECT_TRUE(calls[1].headers.value("authorization").contains(R"(Token="t2")"));
    // The token travels in the header and in the query, so the repeat has to be built anew in both
    // places; resending the old URL would still carry t1.
    EXPECT_EQ(calls[0].query, (QList<std::pair<QString, QString>> { { u"api_key"_s, u"t1"_s } }));
    EXPECT_EQ(calls[1].query, (QList<std::pair<QString, QString>> { { u"api_key"_s, u"t2"_s } }));
    // One login by the test itself and one by the renewal.
    EXPECT_EQ(requestsTo(server, u"/Users/AuthenticateByName"_s).size(), 2);
    EXPECT_EQ(announced, 1);
}

TEST(TokenRefresh, ConcurrentUnauthorisedCallsShareOneRelogin)
{
    LoopbackServer server;
    // One answer more than needed: if a second renewal took place, a repeated call would carry t3
    // and the check for t2 would fail.
    for (const QByteArray token : { "t1", "t2", "t3" })
        server.on("POST", u"/Users/AuthenticateByName"_s, loginAnswer(token));
    for (const QString& path : { u"/Items/1"_s, u"/Items/2"_s, u"/Items/3"_s }) {
        server.on("GET", path, jsonAnswer("{}", 401));
        server.on("GET", path, jsonAnswer("{}"));
    }
    Rig rig({ lineOf(server) });
    int announced = 0;
    rig.service.onTokenExpired = [&] { ++announced; };
    ASSERT_TRUE(runTask(rig.client->login()));

    // A QCoro task starts running when it is created, so all three calls are under way before the
    // first co_await. Awaiting each right after creating it would run them one by one and never
    // put the shared renewal to the test. The lambda is a named variable because the coroutine
    // uses its captures until it ends.
    auto together = [&]() -> QCoro::Task<QList<int>> {
        auto first = rig.client->items(u"1"_s);
        auto second = rig.client->items(u"2"_s);
        auto third = rig.client->items(u"3"_s);
        QList<int> statuses;
        const HttpResponse firstAnswer = co_await std::move(first);
        statuses.append(firstAnswer.statusCode);
        const HttpResponse secondAnswer = co_await std::move(second);
        statuses.append(secondAnswer.statusCode);
        const HttpResponse thirdAnswer = co_await std::move(third);
        statuses.append(thirdAnswer.statusCode);
        co_return statuses;
    };
    EXPECT_EQ(runTask(together()), (QList<int> { 200, 200, 200 }));

    // Three refused calls add a single login to the first one. The callback for the expired token
    // is likewise called once, not once per call.
    EXPECT_EQ(requestsTo(server, u"/Users/AuthenticateByName"_s).size(), 2);
    for (const QString& path : { u"/Items/1"_s, u"/Items/2"_s, u"/Items/3"_s }) {
        const QList<RecordedRequest> calls = requestsTo(server, path);
        ASSERT_EQ(calls.size(), 2) << path.toStdString();
        EXPECT_TRUE(calls[1].headers.value("authorization").contains(R"(Token="t2")")) << path.toStdString();
    }
    EXPECT_EQ(announced, 1);
}

TEST(TokenRefresh, SecondUnauthorisedAnswerOrMissingRefresherIsFinal)
{
    LoopbackServer server;
    server.on("POST", u"/Users/AuthenticateByName"_s, loginAnswer("t1"));
    // This one answer repeats, so the call made after the renewal is refused as well.
    server.on("GET", u"/Items/1"_s, jsonAnswer("{}", 401));
    Rig rig({ lineOf(server) });
    int announced = 0;
    rig.service.onTokenExpired = [&] { ++announced; };
    ASSERT_TRUE(runTask(rig.client->login()));

    // Caught by hand instead of with EXPECT_THROW so that the status can be checked: the caller
    // must receive the 401 itself.
    try {
        runTask(rig.client->items(u"1"_s));
        ADD_FAILURE() << "a repeated 401 must fail the call";
    } catch (const HttpError& error) {
        EXPECT_EQ(error.statusCode(), 401);
    }
    // The original call and one repeat; a renewal that tried again after every 401 would never end
    // here.
    EXPECT_EQ(requestsTo(server, u"/Items/1"_s).size(), 2);
    EXPECT_EQ(announced, 1);

    // Clears the recorded requests so that the counts below start at zero. The route keeps its
    // 401.
    server.clearRequests();
    // With false the call has no means to renew its token: one request goes out, no login follows,
    // and the count of announcements stays at 1.
    EXPECT_THROW(runTask(rig.client->items(u"1"_s, false)), HttpError);
    EXPECT_EQ(requestsTo(server, u"/Items/1"_s).size(), 1);
    EXPECT_TRUE(requestsTo(server, u"/Users/AuthenticateByName"_s).isEmpty());
    EXPECT_EQ(announced, 1);
}

TEST(HostLines, RefusedMainLineSwitchesToTheWorkingBackup)
{
    LoopbackServer backup;
    backup.on("POST", u"/Users/AuthenticateByName"_s, loginAnswer("t1"));
    backup.on("GET", u"/System/Ping"_s, jsonAnswer("{}"));
    // Index 0 is the main line and refuses; index 1 is the backup, which answers both the ping and
    // the login.
    Rig rig({ refusingLine(), lineOf(backup) });
    EventBus bus;
    QList<bool> onMainLine;
    Subscription lines
        = bus.on<LineChangedEvent>([&](const LineChangedEvent& event) { onMainLine.append(event.onMainLine); });
    // The registry knows nothing of the bus, so its callback is passed on by hand. The watcher
    // learns of the switch through the bus, which is why it is built with the same one.
    rig.registry.onLineChanged = [&bus](const LineChangedEvent& event) { bus.fire(event); };
    NetworkWatcherContext context;
    context.bus = &bus;
    NetworkWatcher watcher(context);

    QElapsedTimer clock;
    clock.start();
    EXPECT_TRUE(runTask(rig.client->login()));
    // The refused line's floor does not hold back the line that answered.
    EXPECT_LT(clock.elapsed(), 4000);
    EXPECT_EQ(rig.client->currentHostIndex, 1);
    EXPECT_TRUE(rig.client->connected);
    EXPECT_EQ(rig.client->currentBaseUrl(), lineOf(backup));
    // The login may return before the event has been delivered, so the test waits for it before
    // reading the list.
    ASSERT_TRUE(waitUntil([&] { return !onMainLine.isEmpty(); }));
    EXPECT_EQ(onMainLine, QList<bool> { false });
    EXPECT_TRUE(waitUntil([&] { return watcher.usingBackupLine(); }));
}

TEST(HostLines, NoLineAnsweringLeavesTheLineAndPassesTheFailureOn)
{
    Rig rig({ refusingLine(), refusingLine() });
    bool reported = false;
    rig.registry.onLineChanged = [&](const LineChangedEvent&) { reported = true; };
    // Starts on index 1 so that an index left alone differs from one reset to 0.
    rig.client->currentHostIndex = 1;
    QElapsedTimer clock;
    clock.start();
    try {
        runTask(rig.client->login());
        ADD_FAILURE() << "the login must fail";
    } catch (const HttpError& error) {
        // The error must say that no connection was possible, which is different from a server
        // answering with an error status.
        EXPECT_TRUE(error.lineUnreachable());
    }
    // Both ports refuse at once, yet a failed probe is held back for a minimum time, so the login
    // cannot fail sooner. The bound lies a little under five seconds to leave room for timer
    // inaccuracy.
    EXPECT_GE(clock.elapsed(), 4900);
    EXPECT_EQ(rig.client->currentHostIndex, 1);
    EXPECT_FALSE(rig.client->connected);
    EXPECT_FALSE(reported);
}

TEST(HostLines, LosingProbesOutliveTheirClientHarmlessly)
{
    LoopbackServer backup;
    backup.on("GET", u"/System/Ping"_s, jsonAnswer("{}"));
    LoopbackServer silent;
    silent.on("GET", u"/System/Ping"_s, silentAnswer());
    Rig rig({ refusingLine(), lineOf(silent), lineOf(backup) });

    EXPECT_EQ(runTask(rig.client->chooseReachableHost(u"System/Ping"_s)), lineOf(backup));
    // Makes sure the silent probe has really been sent; otherwise the client might be gone before
    // there was a request to outlive it.
    ASSERT_TRUE(waitUntil([&] { return !silent.requests().isEmpty(); }));
    // The refused line is still sleeping out its floor and the silent one still
    // waits for its answer when the client goes.
    std::weak_ptr<MusicServerClient> gone = rig.client;
    // The record and the rig each own the client, so both must let go before it is destroyed. The
    // weak pointer then proves that no running probe keeps it alive.
    rig.server->setClient(nullptr);
    rig.client.reset();
    ASSERT_TRUE(gone.expired());
    // A condition that is never true turns the wait into a pause that keeps the event loop
    // running. It lasts one second longer than the floor, so the sleeping probe wakes up after its
    // client has gone.
    waitUntil([] { return false; }, MusicServerClient::failedProbeFloor + 1s);

    // The HTTP client belongs to the service and is shared, so the abandoned probes must leave it
    // usable for later requests.
    const HttpResponse after
        = runTask(rig.service.httpClient()->send(HttpRequest("GET", QUrl(lineOf(backup) + u"System/Ping"_s))));
    EXPECT_EQ(after.statusCode, 200);
}

TEST(HostLines, SingleLineAndIndexOutsideTheList)
{
    Rig rig({ refusingLine() });
    // One line is used as it is, without a probe, even when it is down.
    EXPECT_EQ(runTask(rig.client->chooseReachableHost(u"System/Ping"_s)), rig.server->hosts.first().url);

    LoopbackServer spare;
    rig.server->hosts.append(HostInfo { lineOf(spare), true });
    // With two lines the valid indexes are 0 and 1. Reading the address with 3 falls back to the
    // first line and also writes the index back to 0.
    rig.client->currentHostIndex = 3;
    EXPECT_EQ(rig.client->currentBaseUrl(), rig.server->hosts.first().url);
    EXPECT_EQ(rig.client->currentHostIndex, 0);
}

TEST(HostLines, SwitchChecksANewLineAndReordersTheList)
{
    LoopbackServer main;
    LoopbackServer backup;
    backup.on("GET", u"/System/Ping"_s, jsonAnswer("{}"));
    const QString dead = refusingLine();
    Rig rig({ lineOf(main), lineOf(backup), dead });
    int saved = 0;
    rig.registry.onChanged = [&] { ++saved; };
    QList<bool> onMainLine;
    rig.registry.onLineChanged = [&](const LineChangedEvent& event) { onMainLine.append(event.onMainLine); };
    // A copy, because the switches below rewrite the record's own list.
    const QList<HostInfo> original = rig.server->hosts;

    // A line that does not answer changes nothing.
    EXPECT_FALSE(
        runTask(rig.client->switchClientHostLine(HostInfo { dead, true }, { HostInfo { dead, true }, original[0] })));
    EXPECT_EQ(rig.server->hosts, original);
    // A line outside the new order is refused at once.
    EXPECT_FALSE(runTask(rig.client->switchClientHostLine(original[1], { original[0] })));

    // The client is on index 0, so the backup is a new line and gets one ping. The list then takes
    // the given order, which drops the dead line, and the index becomes 1, the backup's place in
    // it.
    EXPECT_TRUE(runTask(rig.client->switchClientHostLine(original[1], { original[0], original[1] })));
    EXPECT_EQ(rig.server->hosts, (QList<HostInfo> { original[0], original[1] }));
    EXPECT_EQ(rig.client->currentHostIndex, 1);
    EXPECT_EQ(requestsTo(backup, u"/System/Ping"_s).size(), 1);

    // The line in use is taken without a ping.
    EXPECT_TRUE(runTask(rig.client->switchClientHostLine(original[1], { original[1], original[0] })));
    // The same address now stands first, so the index moves from 1 to 0 although the connection
    // stays where it was.
    EXPECT_EQ(rig.client->currentHostIndex, 0);
    EXPECT_EQ(requestsTo(backup, u"/System/Ping"_s).size(), 1);
    // The two accepted switches are reported, first to the backup and then to the line that became
    // the main one. The two refused ones add neither an event nor a save, so the count below is 2.
    EXPECT_EQ(onMainLine, (QList<bool> { false, true }));
    EXPECT_EQ(saved, 2);
}

TEST(HostLines, MergeKeepsUserLinesAndReplacesDiscoveredOnes)
{
    struct Case
    {
        const char* name;
        QList<HostInfo> before;
        QList<HostInfo> added;
        QStringList after;
    };
    // The flag is true for a line typed by the user and false for a discovered one; the merge
    // treats them differently.
    const HostInfo userA { u"http://a/"_s, true };
    const HostInfo userB { u"http://b/"_s, true };
    const HostInfo foundX { u"http://x/"_s, false };
    const HostInfo foundY { u"http://y/"_s, false };
    const Case cases[] = {
        { "typed line is appended", { userA, foundX }, { userB }, { u"http://a/"_s, u"http://x/"_s, u"http://b/"_s } },
        { "typed line already there", { userA }, { HostInfo { u"http://a/"_s, true } }, { u"http://a/"_s } },
        { "discovered lines replace earlier discovered ones", { foundX, userA, foundY },
            { HostInfo { u"http://z/"_s, false } }, { u"http://a/"_s, u"http://z/"_s } },
        { "discovered line equal to a user line is not added", { userA, foundX },
            { HostInfo { u"http://a/"_s, false } }, { u"http://a/"_s } },
    };
    for (const Case& c : cases) {
        ServerConfig server(MusicServerType::emby, c.before, { ServerCredential(u"alice"_s) });
        mergeHosts(server, c.added);
        QStringList urls;
        for (const HostInfo& host : server.hosts)
            urls.append(host.url);
        // In the third case the list x, a, y receives the discovered z: x and y are dropped as
        // earlier discoveries, a stays because the user typed it, and z goes to the end, giving a,
        // z.
        EXPECT_EQ(urls, c.after) << c.name;
        // In the last case a discovered copy of a arrives with the flag false. The user's entry
        // must keep its true, or the next discovery would remove it.
        EXPECT_TRUE(server.hosts.first().canModify) << c.name;
    }
}

TEST(ServerWords, SortAndDirectionWordsPerKind)
{
    struct Case
    {
        Sort sort;
        MusicServerType kind;
        const char16_t* word;
    };
    // Samples for each kind, including orders that share a word: Subsonic answers "newest" for
    // both the date added and the production year.
    const Case cases[] = {
        { Sort::recentAdd, MusicServerType::subsonic, u"newest" },
        { Sort::productionYear, MusicServerType::subsonic, u"newest" },
        { Sort::artist, MusicServerType::subsonic, u"alphabeticalByArtist" },
        { Sort::recentPlay, MusicServerType::navidrome, u"play_date" },
        { Sort::starTime, MusicServerType::navidrome, u"starredAt" },
        { Sort::productionYear, MusicServerType::jellyfin, u"PremiereDate,ProductionYear" },
        { Sort::rating, MusicServerType::emby, u"CommunityRating" },
        { Sort::artist, MusicServerType::audioStation, u"display_artist" },
        { Sort::oftenPlay, MusicServerType::audioStation, u"name" },
        { Sort::album, MusicServerType::plex, u"album.titleSort" },
        { Sort::artist, MusicServerType::plex, u"highest" },
        { Sort::id, MusicServerType::emby, u"SortName" },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sortKeyParam(c.sort, c.kind), QString::fromUtf16(c.word))
            << enumName(c.sort).toStdString() << " " << enumName(c.kind).toStdString();
    }
    // Every order has a word in every kind.
    for (Sort sort : enumValues<Sort>()) {
        for (MusicServerType kind : enumValues<MusicServerType>())
            EXPECT_FALSE(sortKeyParam(sort, kind).isEmpty()) << enumName(sort).toStdString();
    }
    // A Subsonic album list takes only the list types of its API.
    const QStringList subsonicTypes { u"alphabeticalByName"_s, u"alphabeticalByArtist"_s, u"byYear"_s, u"byGenre"_s,
        u"random"_s, u"newest"_s, u"highest"_s, u"frequent"_s, u"recent"_s, u"starred"_s };
    // Goes through every order, not just the sampled ones, so a newly added order that maps to an
    // unknown list type fails here.
    for (Sort sort : enumValues<Sort>()) {
        EXPECT_TRUE(subsonicTypes.contains(sortKeyParam(sort, MusicServerType::subsonic)))
            << enumName(sort).toStdString();
    }

    // True means descending. Plex takes key and direction joined in one value, so the two words
    // are checked together, while the other kinds give the direction as a word of its own.
    const SortOption titleDown { Sort::title, true };
    EXPECT_EQ(sortKeyParam(titleDown.sort, MusicServerType::plex) + sortOrderParam(titleDown, MusicServerType::plex),
        u"titleSort:desc"_s);
    EXPECT_EQ(sortOrderParam(titleDown, MusicServerType::subsonic), u"false"_s);
    EXPECT_EQ(sortOrderParam({ Sort::title, false }, MusicServerType::navidrome), u"ASC"_s);
    EXPECT_EQ(sortOrderParam(titleDown, MusicServerType::jellyfin), u"Descending"_s);

    EXPECT_EQ(streamFormatParam(AudioFormat::origin, MusicServerType::subsonic), u"raw"_s);
    EXPECT_EQ(streamFormatParam(AudioFormat::origin, MusicServerType::navidrome), u"raw"_s);
    EXPECT_EQ(streamFormatParam(AudioFormat::origin, MusicServerType::plex), u"origin"_s);
    EXPECT_EQ(streamFormatParam(AudioFormat::mp3, MusicServerType::emby), u"mp3"_s);
    // Looked up by the position of the quality in its enum, so adding or reordering qualities
    // means changing this list as well.
    const QList<int> rates { 0, 320, 192, 128, 256, 192 };
    for (AudioQuality quality : enumValues<AudioQuality>())
        EXPECT_EQ(transcodeBitRate(quality), rates.at(enumIndex(quality))) << enumName(quality).toStdString();
}

// A kind missing from the table would quietly be read as another kind.
TEST(ServerKinds, EveryKindHasOneCompleteRecordOfItsOwn)
{
    // An equal count alone would not show that each kind is present. Together with the type check
    // and the set of addresses below it does.
    ASSERT_EQ(serverKinds().size(), std::size_t(enumCount<MusicServerType>()));
    // Holds addresses, so two kinds served by one and the same record are noticed even if its
    // contents look plausible.
    QSet<const ServerKind*> seen;
    QSet<QString> names;
    for (MusicServerType kind : enumValues<MusicServerType>()) {
        const ServerKind& record = serverKind(kind);
        const std::string label = enumName(kind).toStdString();
        EXPECT_EQ(record.type, kind) << label;
        EXPECT_FALSE(seen.contains(&record)) << label;
        seen.insert(&record);
        names.insert(record.displayName.toString());
        // These are called through the record, so an empty one would fail only when that kind is
        // first used.
        EXPECT_TRUE(record.makeClient && record.credentialHeaders && record.loginBody && record.sortWord
            && record.directionWord)
            << label;
        EXPECT_FALSE(record.logoInitials.isEmpty()) << label;
        EXPECT_TRUE(QColor::isValidColorName(record.logoTint)) << label;
        EXPECT_GT(record.defaultHttpPort, 0) << label;
        EXPECT_GT(record.defaultHttpsPort, 0) << label;
        EXPECT_TRUE(record.maxRating == 5.0 || record.maxRating == 10.0) << label;
    }
    EXPECT_EQ(seen.size(), enumCount<MusicServerType>());
    EXPECT_EQ(names.size(), enumCount<MusicServerType>());
}

TEST(MusicService, IdentityHeadersPerKind)
{
    MusicServerSettings registry;
    registry.deviceId = u"dev-1"_s;
    registry.clientName = u"Tolvane"_s;
    registry.clientVersion = u"1.0.0"_s;
    registry.device = u"Linux"_s;
    // The quotes would end the quoted device field early, and the line break would begin a header
    // of its own. The checks below require that neither reaches the header value.
    registry.deviceName = u"desk \"one\"\r\nX-Injected: 1"_s;
    auto server
        = std::make_shared<ServerConfig>(MusicServerType::emby, QList<HostInfo> { HostInfo { u"http://h/"_s, true } },
            QList<ServerCredential> { ServerCredential(u"alice"_s, u"pw"_s) });
    // The client name and device id in the headers below come from this registry, although the
    // calls pass no more than a credential and a kind.
    registry.setServers({ server });
    ServerCredential& credential = *server->activeCredential();

    EXPECT_TRUE(credentialHeaders(credential, MusicServerType::subsonic).isEmpty());
    EXPECT_TRUE(credentialHeaders(credential, MusicServerType::navidrome).isEmpty());
    // Navidrome sends no headers until this result is present; then the token "jwt" and the id
    // "nd-id" each appear in one header.
    credential.navidromeToken
        = NavidromeLoginResult { u"nd-id"_s, false, u"Alice"_s, u"salt"_s, u"st"_s, u"jwt"_s, u"alice"_s };
    EXPECT_EQ(credentialHeaders(credential, MusicServerType::navidrome),
        (HttpHeaders { { "x-nd-authorization", "Bearer jwt" }, { "x-nd-client-unique-id", "nd-id" } }));

    credential.token = u"tok"_s;
    const HttpHeaders emby = credentialHeaders(credential, MusicServerType::emby);
    ASSERT_EQ(emby.size(), 1);
    EXPECT_TRUE(emby[0].second.startsWith(R"(MediaBrowser Client="Tolvane", Device=")"));
    EXPECT_TRUE(emby[0].second.endsWith(R"(, Token="tok")"));
    EXPECT_FALSE(emby[0].second.contains('\n'));
    EXPECT_FALSE(emby[0].second.contains('\r'));
    // The device name had its own quotes around this word; left in place they would break the list
    // of quoted fields.
    EXPECT_FALSE(emby[0].second.contains(R"("one")"));

    credential.cookies = u"id=abc"_s;
    credential.audioStationToken = AudioStationLoginResult { u"sid"_s, u"did-9"_s };
    // The device id is put in front of the existing cookies: "id=abc" with "did-9" becomes
    // "did=did-9; id=abc".
    EXPECT_EQ(credentialHeaders(credential, MusicServerType::audioStation),
        (HttpHeaders { { "cookie", "did=did-9; id=abc" }, { "content-type", "application/x-www-form-urlencoded" } }));
    credential.cookies = u"did=old; id=abc"_s;
    // Cookies that already contain a did are sent unchanged, so the header never carries two of
    // them and the older value wins.
    EXPECT_EQ(credentialHeaders(credential, MusicServerType::audioStation).first().second, "did=old; id=abc");

    const HttpHeaders plex = credentialHeaders(credential, MusicServerType::plex);
    EXPECT_EQ(plex.first(), (std::pair<QByteArray, QByteArray> { "X-Plex-Client-Identifier", "dev-1" }));
    EXPECT_EQ(plex.last(), (std::pair<QByteArray, QByteArray> { "X-Plex-Token", "tok" }));
    // Plex spreads the identity over several headers, so the line break in the device name is
    // looked for in each value.
    for (const auto& [name, value] : plex)
        EXPECT_FALSE(value.contains('\n')) << name.toStdString();
}

TEST(MusicService, LoginBodiesKeepTheirKeyOrder)
{
    ServerCredential credential(u"alice"_s, u"pw"_s);
    // Returns just the names, in sequence. The fields are a list of pairs and not a map, so their
    // order is part of the result.
    auto keys = [](const HttpFields& fields) {
        QStringList names;
        for (const auto& field : fields)
            names.append(field.first);
        return names;
    };
    EXPECT_EQ(keys(loginBody(credential, MusicServerType::emby)), (QStringList { u"Username"_s, u"Pw"_s }));
    EXPECT_EQ(keys(loginBody(credential, MusicServerType::plex)),
        (QStringList { u"login"_s, u"password"_s, u"rememberMe"_s }));
    // The value must stay a boolean; as text it would be written with quotes in a JSON body.
    EXPECT_EQ(loginBody(credential, MusicServerType::plex)[2].second.typeId(), QMetaType::Bool);
    credential.token = u"device-token"_s;
    credential.otpCode = u"123456"_s;
    credential.audioStationToken = AudioStationLoginResult { u"sid"_s, u"did-9"_s };
    const HttpFields station = loginBody(credential, MusicServerType::audioStation);
    EXPECT_EQ(keys(station),
        (QStringList { u"account"_s, u"passwd"_s, u"api"_s, u"session"_s, u"version"_s, u"method"_s, u"device_name"_s,
            u"enable_device_token"_s, u"otp_code"_s, u"device_id"_s }));
    // Index 1 is "passwd": once a device token is known it is sent in place of the password, so
    // "pw" does not appear there.
    EXPECT_EQ(station[1].second.toString(), u"device-token"_s);
}

TEST(MusicService, KeepAliveChecksOnlyConnectedClientsThatAreNotSubsonic)
{
    LoopbackServer server;
    // Answers any path, so a request that should not have been made is recorded and caught by the
    // last loop.
    server.setHandler([](const RecordedRequest&) { return jsonAnswer("{}"); });
    Rig rig({ lineOf(server, u"a/"_s) });
    rig.addServer({ lineOf(server, u"b/"_s) }); // never connected
    auto subsonic = rig.addServer({ lineOf(server, u"c/"_s) });
    subsonic->serverType = MusicServerType::subsonic;
    // The client keeps a kind of its own besides the one in the record, so both are changed.
    Rig::fake(*subsonic).setKind(MusicServerType::subsonic);
    // Both get a connection, a token and a session that is still valid for 600 seconds. The
    // Subsonic server thus differs from the first in nothing but its kind, and that alone must
    // keep it from being asked.
    for (const auto& record : { rig.server, subsonic }) {
        record->client()->connected = true;
        record->activeCredential()->token = u"tok"_s;
        record->client()->sessionExpiry = QDateTime::currentDateTime().addSecs(600);
    }
    rig.service.keepAlive();
    ASSERT_TRUE(waitUntil([&] { return !requestsTo(server, u"/a/System/Ping"_s).isEmpty(); }));
    // Gives requests that arrived together with the expected ping a chance to be recorded before
    // the list is checked.
    QCoreApplication::processEvents();
    for (const RecordedRequest& request : server.requests())
        EXPECT_TRUE(request.path.startsWith(u"/a/"_s)) << request.path.toStdString();
}

TEST(MusicService, FactoryKeepsOneClientPerRecordAndCacheKeysDropTheSession)
{
    // This address is never contacted; the test only compares pointers and strings.
    Rig rig({ u"http://127.0.0.1:9/"_s });
    // The record already has a client, so the factory must hand that one back. A second client
    // would keep a session and line index of its own.
    EXPECT_EQ(createServerClient(*rig.server, rig.service.httpClient()), rig.server->client());
    EXPECT_EQ(rig.service.clientForServer(*rig.server), rig.server->client());
    EXPECT_EQ(rig.service.currentClient(), rig.client.get());
    EXPECT_EQ(rig.service.clientForServerId(rig.server->id), rig.client.get());

    const QString stream = u"http://h:5000/webapi/AudioStation/stream.cgi?id=music_1&format=mp3&_sid=SESSION"_s;
    EXPECT_EQ(
        rig.service.streamCacheKey(stream), u"/webapi/AudioStation/stream.cgi?id=music_1&format=mp3&_sid=SESSION"_s);
    // The same address gives another key once the client is an Audio Station one. Scheme and host
    // are dropped in both cases, but now the _sid part goes as well, so a new session still finds
    // the earlier cache entry.
    rig.client->setKind(MusicServerType::audioStation);
    EXPECT_EQ(rig.service.streamCacheKey(stream), u"/webapi/AudioStation/stream.cgi?id=music_1&format=mp3"_s);
}

namespace {

// The registry's current server, looked up at each call as the program's one
// is: the watcher holds it no longer than a check.
class RegistryServer final : public CurrentServer
{
public:
    // Takes a reference to the pointer, not to the rig: in WatcherRig this object is built while
    // the pointer is still empty, and the rig is created afterwards.
    explicit RegistryServer(const std::unique_ptr<Rig>& rig)
        : m_rig(rig)
    {
    }
    std::shared_ptr<ServerConfig> server() const override { return m_rig ? m_rig->registry.currentServer() : nullptr; }
    std::shared_ptr<MusicServerClient> client() const override
    {
        // The record is fetched once and held in a local, so it cannot vanish between the null
        // check and the use.
        const std::shared_ptr<ServerConfig> current = server();
        return current ? current->client() : nullptr;
    }

private:
    const std::unique_ptr<Rig>& m_rig;
};

struct WatcherRig
{
    LoopbackServer server;
    std::unique_ptr<Rig> rig;
    EventBus bus;
    // The watcher's clock. Tests move it by assignment, so a wait of 720 seconds takes no real
    // time.
    QDateTime now = QDateTime(QDate(2026, 1, 1), QTime(12, 0));
    RegistryServer current { rig };
    NetworkKind network;
    QList<BackgroundTaskEvent> tasks;
    Subscription taskEvents;
    // Declared last and so destroyed first, while the bus, the network and the current server it
    // was given still exist.
    std::unique_ptr<NetworkWatcher> watcher;

    // The lambdas capture this, so an instance has to stay where it was created. The routes are
    // scripted before the watcher exists, so its first check already finds answers.
    WatcherRig()
    {
        server.on("POST", u"/Users/AuthenticateByName"_s, loginAnswer("t1"));
        server.on("GET", u"/System/Ping"_s, jsonAnswer("{}"));
        server.on("GET", u"/System/Info"_s, jsonAnswer(R"({"Version":"4.8"})"));
        rig = std::make_unique<Rig>(QStringList { lineOf(server) });
        taskEvents = bus.on<BackgroundTaskEvent>([this](const BackgroundTaskEvent& event) { tasks.append(event); });
        network.setKind(ConnectivityKind::wifi);
        NetworkWatcherContext context { .bus = &bus, .server = current, .network = &network };
        context.now = [this] { return now; };
        watcher = std::make_unique<NetworkWatcher>(context);
    }

    // A check logs in when no session is open and pings when there is one, so the sum of both
    // counts is the number of checks that reached the server.
    qsizetype checks() const
    {
        return requestsTo(server, u"/System/Ping"_s).size() + requestsTo(server, u"/Users/AuthenticateByName"_s).size();
    }
};

} // namespace

// The record a check works on may leave the registry while the server is asked:
// the check keeps what it uses until it ends.
TEST(NetworkWatcher, ACheckOutlastsTheRemovalOrReplacementOfItsServer)
{
    for (const bool replace : { false, true }) {
        SCOPED_TRACE(replace ? "replaced" : "removed");
        WatcherRig w;
        // The task runs until it waits for the server and then returns here, so the code below
        // executes in the middle of a check.
        QCoro::Task<void> check = w.watcher->checkServerConnection(true);
        ASSERT_TRUE(w.watcher->checking());

        const std::weak_ptr<ServerConfig> record = w.rig->server;
        const QString id = w.rig->server->id;
        // The rig's own references go first; otherwise they would keep the record alive and the
        // test would show nothing about the check.
        w.rig->client.reset();
        w.rig->server.reset();
        if (replace) {
            // The replacement has the same id but no lines, so the registry drops the old record
            // while the check is still working with it.
            w.rig->registry.registerServer(std::make_shared<ServerConfig>(
                MusicServerType::emby, QList<HostInfo> {}, QList<ServerCredential> { ServerCredential(u"bob"_s) }, id));
        } else {
            ASSERT_TRUE(w.rig->registry.removeServer(id));
        }
        EXPECT_FALSE(record.expired()) << "the running check holds its record";

        runTask(std::move(check));
        EXPECT_FALSE(w.watcher->checking());
        EXPECT_TRUE(record.expired()) << "and lets it go when it ends";
    }
}

TEST(NetworkWatcher, ChecksAtMostEvery720SecondsUnlessForced)
{
    WatcherRig w;
    runTask(w.watcher->checkServerConnection());
    EXPECT_EQ(w.checks(), 1);
    // A successful check also asks for the server's status, once.
    EXPECT_EQ(w.rig->client->infoCalls, 1);

    struct Step
    {
        int secondsLater;
        bool force;
        bool runs;
    };
    // Seconds from the first check; each step that runs becomes the new start.
    const Step steps[] = { { 300, false, false }, { 719, false, false }, { 720, false, true }, { 730, true, true },
        { 1000, false, false }, { 1451, false, true } };
    // Stays fixed while the steps count from it. The limit counts from the last check that ran:
    // 720 runs, the forced 730 becomes the new start, 1000 is only 270 seconds later and is
    // skipped, and 1451 is 721 seconds later and runs.
    const QDateTime start = w.now;
    qsizetype expected = 1;
    for (const Step& step : steps) {
        w.now = start.addSecs(step.secondsLater);
        runTask(w.watcher->checkServerConnection(step.force));
        if (step.runs)
            ++expected;
        EXPECT_EQ(w.checks(), expected) << step.secondsLater;
    }

    // Resuming the application follows the same rule.
    w.now = start.addSecs(1451 + 300);
    w.bus.fire(AppLifecycleEvent { u"AppLifecycleState.resumed"_s });
    QCoreApplication::processEvents();
    // Nothing signals that a check was not started, so the test gives an unwanted one 100 ms to
    // show up in the requests.
    waitUntil([] { return false; }, 100ms);
    EXPECT_EQ(w.checks(), expected);
    // 780 seconds after the last check, so this resume does start one.
    w.now = start.addSecs(1451 + 780);
    w.bus.fire(AppLifecycleEvent { u"AppLifecycleState.resumed"_s });
    EXPECT_TRUE(waitUntil([&] { return w.checks() == expected + 1; }));
}

TEST(NetworkWatcher, SilentServerCheckEndsAndPublishesItsEnd)
{
    WatcherRig w;
    w.server.on("GET", u"/System/Ping"_s, silentAnswer());
    w.server.clearRequests();
    FakeServerClient& client = *w.rig->client;
    // A session is open, so the check pings, and the ping is never answered.
    client.activeCredential()->token = u"t1"_s;
    client.sessionExpiry = QDateTime::currentDateTime().addSecs(600);
    // Ends the unanswered ping after 300 ms, so runTask returns soon.
    client.transferTimeout = 300ms;

    // The first ping of this route is answered; the next one meets silence.
    runTask(w.watcher->checkServerConnection(true));
    runTask(w.watcher->checkServerConnection(true));
    EXPECT_FALSE(w.watcher->checking());
    // The first check publishes four events, with the status query nested inside the connection.
    // The silent one publishes two, its start and its end, because the status is not asked for
    // after a failed ping. Without the closing event a listener would take the check to be still
    // running.
    ASSERT_TRUE(waitUntil([&] { return w.tasks.size() >= 6; }));
    QList<std::pair<BackgroundTaskType, bool>> seen;
    for (const BackgroundTaskEvent& event : w.tasks)
        seen.append({ event.kind, event.running });
    const QList<std::pair<BackgroundTaskType, bool>> expected {
        { BackgroundTaskType::connectServer, true },
        { BackgroundTaskType::getServerStatus, true },
        { BackgroundTaskType::getServerStatus, false },
        { BackgroundTaskType::connectServer, false },
        { BackgroundTaskType::connectServer, true },
        { BackgroundTaskType::connectServer, false },
    };
    EXPECT_EQ(seen, expected);

    // A later check is not held back by the silent one.
    runTask(w.watcher->checkServerConnection(true));
    // Since the requests were cleared, one ping was answered and two met silence; the third shows
    // that the failed check did not block the next.
    EXPECT_EQ(requestsTo(w.server, u"/System/Ping"_s).size(), 3);
}

TEST(NetworkWatcher, ConnectivityChangesPickTheStrongestKind)
{
    WatcherRig w;
    w.network.setKind(ConnectivityKind::mobile);
    // Set away from 0 so that the return to the main line can be seen.
    w.rig->client->currentHostIndex = 1;
    w.watcher->onConnectivityChanged({ ConnectivityKind::wifi });
    // Back on the main line before the forced check runs.
    EXPECT_EQ(w.rig->client->currentHostIndex, 0);
    EXPECT_EQ(w.network.kind(), ConnectivityKind::wifi);
    EXPECT_TRUE(waitUntil([&] { return w.checks() == 1 && !w.watcher->checking(); }));

    // Of several kinds reported together ethernet wins over wifi. Moving between these two starts
    // no new check, so the count stays at 1 after the pause.
    w.watcher->onConnectivityChanged({ ConnectivityKind::wifi, ConnectivityKind::ethernet });
    EXPECT_EQ(w.network.kind(), ConnectivityKind::ethernet);
    waitUntil([] { return false; }, 100ms);
    EXPECT_EQ(w.checks(), 1);

    // No network: the status is not asked for.
    w.watcher->onConnectivityChanged({});
    EXPECT_EQ(w.network.kind(), ConnectivityKind::none);
    runTask(w.watcher->refreshServerStatus());
    // The one call dates from the check after the change to wifi; the refresh without a network
    // added none.
    EXPECT_EQ(w.rig->client->infoCalls, 1);
}
