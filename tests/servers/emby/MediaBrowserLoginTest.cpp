/*
 * Checks how the Emby and Jellyfin clients log in, keep and renew a session, move between server
 * addresses, and pick library views and routes. Each test sets canned replies, runs a client call,
 * then compares the recorded requests with the state left behind in the credential, the config and
 * the client's session fields. Tests that need a running session call signIn() themselves; the
 * login tests start without one. On Jellyfin a login is followed by a request for the server's
 * version, and that version decides whether later calls name the user in the path or in the query.
 */
#include "MediaBrowserHarness.h"

#include "model/MSSection.h"
#include "model/MusicServerInfo.h"
#include "servers/emby/EmbyClient.h"
#include "servers/jellyfin/JellyfinClient.h"

#include <QJsonArray>
#include <QTimeZone>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The parameter is just the kind of server, with no version attached, so the tests can begin with
// the version unknown and watch what the client learns.
class MediaBrowserLogin : public testing::TestWithParam<MusicServerType>
{
protected:
    MediaBrowserHarness h { GetParam() };
};

// Jellyfin reads every value percent-decoded, so its values are sent encoded.
QByteArray identityOf(MusicServerType kind)
{
    // The tests compare the whole header, so the order, quoting and spacing of its parts count.
    return kind == MusicServerType::jellyfin
        ? R"(MediaBrowser Client="Tolvane", Device="Test%20Desk", DeviceId="device-1", Version="1.0.0")"
        : R"(MediaBrowser Client="Tolvane", Device="Test Desk", DeviceId="device-1", Version="1.0.0")";
}

} // namespace

TEST_P(MediaBrowserLogin, FactoryMakesTheKindsOwnClient)
{
    ASSERT_TRUE(h.client);
    EXPECT_EQ(h.client->musicServerType(), GetParam());
    // Asking again with the same config must give the very same client object, so that its session
    // state is not split over two clients.
    EXPECT_EQ(createServerClient(*h.config, h.service.httpClient()), h.client);
    // Only Emby lists folders; Jellyfin keeps the base behaviour.
    EXPECT_EQ(dynamic_cast<FolderBrowser*>(h.client.get()) != nullptr, h.isEmby());
    EXPECT_NE(dynamic_cast<ItemDeleter*>(h.client.get()), nullptr);
    // The exception is expected when the task is run, as the rating call is not supported for
    // either kind.
    EXPECT_THROW(runTask(h.client->rateItem(5, ItemTarget { u"1"_s, {}, {} })), UnsupportedOperation);
}

TEST_P(MediaBrowserLogin, SuccessStoresTheSessionAndSendsTheIdentity)
{
    h.replyOn("POST", u"/Users/AuthenticateByName"_s, h.answer(u"login-ok.json"_s));
    // Taken before the call, so that the session's end can be measured from a moment no later than
    // the login.
    const QDateTime before = QDateTime::currentDateTime();

    EXPECT_TRUE(runTask(h.client->login()));

    // Jellyfin also reads the server's version (see LoginReadsTheVersionThatPicksTheRoutes).
    ASSERT_EQ(h.requests().size(), h.isEmby() ? 1 : 2);
    const RecordedRequest login = h.requests().first();
    EXPECT_EQ(login.method, "POST");
    EXPECT_EQ(login.headers.value("authorization"), identityOf(GetParam()));
    EXPECT_TRUE(login.headers.value("content-type").startsWith("application/json"));
    // An exact comparison of the bytes: the order of the keys and the lack of spaces count too.
    EXPECT_EQ(login.body, R"({"Username":"alice","Pw":"s3cr3t!"})");
    EXPECT_EQ(h.credential().token, h.token());
    EXPECT_EQ(h.credential().userId, h.userId());
    EXPECT_TRUE(h.client->connected);
    ASSERT_TRUE(h.client->sessionExpiry);
    // A session is taken to last 1800 seconds from the login. The range of 1799 to 1801 allows for
    // the time the call takes and for rounding to whole seconds.
    EXPECT_GE(before.secsTo(*h.client->sessionExpiry), 1799);
    EXPECT_LE(before.secsTo(*h.client->sessionExpiry), 1801);
    // The new token has to be saved at least once, or it would be lost at the next start; further
    // saves are allowed.
    EXPECT_GE(h.saves, 1);
}

TEST_P(MediaBrowserLogin, WrongPasswordReachesTheCallerWithoutARelogin)
{
    h.replyOn("POST", u"/Users/AuthenticateByName"_s, h.answer(u"login-wrong-password.txt"_s, 401));
    try {
        runTask(h.client->login());
        FAIL() << "a refused login must fail";
    } catch (const HttpError& error) {
        EXPECT_EQ(error.statusCode(), 401);
        EXPECT_FALSE(error.info());
    }
    // A 401 normally leads to a new login and a repeat of the call, as
    // AnExpiredTokenIsRenewedOnceAndTheCallRepeated shows. For the login request itself that must
    // not happen, or a wrong password would be sent again.
    EXPECT_EQ(h.requests().size(), 1);
    EXPECT_FALSE(h.credential().token);
    EXPECT_FALSE(h.client->connected);
    EXPECT_FALSE(h.client->sessionExpiry);
}

TEST_P(MediaBrowserLogin, SessionIsReusedWhileItRunsAndRenewedAfter)
{
    h.signIn();
    h.replyOn("GET", u"/System/Ping"_s, htmlAnswer("Emby Server"));
    h.replyOn("POST", u"/Users/AuthenticateByName"_s, h.answer(u"login-renewed.json"_s));

    // The session is still running, so a ping is enough and no login is sent.
    EXPECT_TRUE(runTask(h.client->ensureConnected()));
    ASSERT_EQ(h.requests().size(), 1);
    EXPECT_EQ(h.requests().first().path, u"/System/Ping"_s);
    // Once signed in, the token is appended to the same identity header.
    EXPECT_EQ(h.requests().first().headers.value("authorization"),
        identityOf(GetParam()) + ", Token=\"" + h.token().toUtf8() + '"');

    h.server.clearRequests();
    // Moves the end of the session one second into the past, which forces a renewal without
    // waiting for it.
    h.client->sessionExpiry = QDateTime::currentDateTime().addSecs(-1);
    EXPECT_TRUE(runTask(h.client->ensureConnected()));
    ASSERT_EQ(h.requests().size(), h.isEmby() ? 1 : 2);
    // With the session over, the login goes out at once, with no ping before it.
    EXPECT_EQ(h.requests().first().path, u"/Users/AuthenticateByName"_s);
    // The session's end must have moved forward by the full 1800 seconds or so; 10 seconds are
    // left for a slow run.
    EXPECT_GT(QDateTime::currentDateTime().secsTo(*h.client->sessionExpiry), 1790);
    EXPECT_EQ(h.credential().token, h.fixtureObject(u"login-renewed.json"_s)[u"AccessToken"].toString());
}

TEST_P(MediaBrowserLogin, ExplicitHostCheckNeverFailsAndChangesNothing)
{
    h.signIn();
    h.replyOn("GET", u"/System/Ping"_s, htmlAnswer("ok"));
    EXPECT_TRUE(runTask(h.client->ensureConnected(h.server.baseUrl().toString() + u'/')));

    LoopbackServer dead;
    // This server can be reached but answers with an error. The check must return false for it and
    // not throw.
    dead.setHandler([](const RecordedRequest&) { return ReplayAnswer { 503, {}, "down" }; });
    EXPECT_FALSE(runTask(h.client->ensureConnected(dead.baseUrl().toString() + u'/')));
    // A check of a given address must not move the client to another line.
    EXPECT_EQ(h.client->currentHostIndex, 0);
}

TEST_P(MediaBrowserLogin, ADeadLineMovesTheLoginToABackupLineThatAnswers)
{
    QString deadUrl;
    {
        // The server exists just inside this block. Its address was a real one, and after the
        // block the server behind it is gone, which makes it a line that fails to connect.
        LoopbackServer gone;
        deadUrl = gone.baseUrl().toString() + u'/';
    }
    h.replyOn("POST", u"/Users/AuthenticateByName"_s, h.answer(u"login-ok.json"_s));
    // The ping reply lets the second line answer when the client looks for one that works.
    h.replyOn("GET", u"/System/Ping"_s, htmlAnswer("ok"));

    // One line: nothing to move to, the failure reaches the caller.
    h.config->hosts = { HostInfo { deadUrl, true } };
    EXPECT_THROW(runTask(h.client->login()), HttpError);
    EXPECT_TRUE(h.requests().isEmpty());

    // The dead line stands first at index 0 and the live one second, so a successful move leaves
    // currentHostIndex at 1.
    h.config->hosts = { HostInfo { deadUrl, true }, HostInfo { h.server.baseUrl().toString() + u'/', true } };
    EXPECT_TRUE(runTask(h.client->login()));
    EXPECT_EQ(h.client->currentHostIndex, 1);
    EXPECT_TRUE(h.client->connected);
    int logins = 0;
    for (const RecordedRequest& request : h.requests())
        logins += request.path == u"/Users/AuthenticateByName"_s;
    // The login that failed on the dead line cannot appear in this record. The live server must
    // see exactly one, so the repeat is not doubled.
    EXPECT_EQ(logins, 1);
    // The losing probe of the dead line keeps its floor; let it end before the client goes.
    waitUntil([] { return false; }, MusicServerClient::failedProbeFloor + std::chrono::milliseconds(300));
}

TEST_P(MediaBrowserLogin, WithoutAnAccountThereIsNothingToLogInWith)
{
    // Removes the account but leaves the server reachable, so the results below come from the
    // missing account alone.
    h.config->setCredentials({});
    EXPECT_FALSE(runTask(h.client->authenticate()));
    EXPECT_FALSE(runTask(h.client->ensureConnected(h.server.baseUrl().toString() + u'/')));
    // With an address given, the missing account leads to false; without one, the same call
    // throws. Neither form sends anything, as the empty record shows.
    EXPECT_THROW(runTask(h.client->ensureConnected()), HttpError);
    EXPECT_TRUE(h.requests().isEmpty());
}

TEST_P(MediaBrowserLogin, AnExpiredTokenIsRenewedOnceAndTheCallRepeated)
{
    h.signIn();
    const QString views = h.isEmby() ? h.userPath(u"Views"_s) : u"/UserViews"_s;
    // The first request for the views is refused and the second answered, because replies to the
    // same path are used in order.
    h.replyOn("GET", views, ReplayAnswer { 401, {}, "Access token is invalid or expired." });
    h.replyOn("GET", views, h.answer(u"views.json"_s));
    h.replyOn("POST", u"/Users/AuthenticateByName"_s, h.answer(u"login-renewed.json"_s));

    // The argument true asks the server even when views are stored; without it the call could be
    // answered from the config and the 401 would not be met.
    const QList<MSSection> sections = runTask(h.mb().listLibraryViews(true));

    EXPECT_EQ(sections.size(), 2);
    const QList<RecordedRequest> sent = h.requests();
    // Three requests for both kinds: the refused call, the login and the repeat. Jellyfin does not
    // read its version in between here, unlike after login() or ensureConnected().
    ASSERT_EQ(sent.size(), 3);
    EXPECT_EQ(sent[0].path, views);
    EXPECT_EQ(sent[1].path, u"/Users/AuthenticateByName"_s);
    EXPECT_EQ(sent[2].path, views);
    const QString renewed = h.fixtureObject(u"login-renewed.json"_s)[u"AccessToken"].toString();
    EXPECT_EQ(h.credential().token, renewed);
    // The repeat must build its header anew, since a copy of the first request would still carry
    // the old token.
    EXPECT_TRUE(sent[2].headers.value("authorization").contains(renewed.toUtf8()));
}

TEST_P(MediaBrowserLogin, LibraryViewsTakeOnlyMusicCollectionsAndKeepAValidSelection)
{
    h.signIn();
    // Stored sections would answer the call without a request, so they are cleared first.
    h.config->sections.reset();
    const QString views = h.isEmby() ? h.userPath(u"Views"_s) : u"/UserViews"_s;
    h.replyOn("GET", views, h.answer(u"views.json"_s));

    // A stored selection that no longer exists falls to the first music view.
    h.config->selectedSectionKey = u"gone"_s;
    const QList<MSSection> sections = runTask(h.mb().listLibraryViews());
    ASSERT_EQ(sections.size(), 2);
    EXPECT_EQ(sections[0].type, u"music"_s);
    // Spoken books are kept beside music, under a different type name for each kind of server.
    EXPECT_EQ(sections[1].type, h.isEmby() ? u"audiobooks"_s : u"books"_s);
    EXPECT_EQ(h.config->selectedSectionKey, h.musicView());
    // The client's own sectionId() must follow the corrected selection in the config.
    EXPECT_EQ(h.client->sectionId(), h.musicView());
    const RecordedRequest request = h.onlyRequest();
    if (!h.isEmby()) {
        EXPECT_EQ(MediaBrowserHarness::queryOf(request, u"userId"_s), h.userId());
    }

    // Stored views answer without a request; a matching selection stays.
    h.server.clearRequests();
    // Picks the second view on purpose: a return to the first one, as for a missing key, would
    // then be seen.
    h.config->selectedSectionKey = sections[1].key;
    EXPECT_EQ(runTask(h.mb().listLibraryViews()).size(), 2);
    EXPECT_TRUE(h.requests().isEmpty());
    EXPECT_EQ(runTask(h.mb().listLibraryViews(true)).size(), 2);
    EXPECT_EQ(h.config->selectedSectionKey, sections[1].key);
}

TEST_P(MediaBrowserLogin, ServerWithoutMusicViewsKeepsItsSectionsAndHasNoGenres)
{
    h.signIn();
    const QString views = h.isEmby() ? h.userPath(u"Views"_s) : u"/UserViews"_s;
    h.replyOn("GET", views, h.answer(u"views-no-music.json"_s));

    // The call reports that the server has no music views, yet the section and the selection
    // stored by signIn() stay, so such an answer does not wipe a working setup.
    EXPECT_TRUE(runTask(h.mb().listLibraryViews(true)).isEmpty());
    EXPECT_EQ(h.config->sections->size(), 1);
    EXPECT_EQ(h.config->selectedSectionKey, h.musicView());

    // Without a stored section the genre call has to look for one first. It finds none and ends
    // there with an empty list, so the views request is the single one sent.
    h.config->sections.reset();
    h.server.clearRequests();
    EXPECT_TRUE(runTask(h.client->listGenres()).isEmpty());
    ASSERT_EQ(h.requests().size(), 1);
    EXPECT_EQ(h.requests().first().path, views);
}

TEST_P(MediaBrowserLogin, LoginReadsTheVersionThatPicksTheRoutes)
{
    h.replyOn("POST", u"/Users/AuthenticateByName"_s, h.answer(u"login-ok.json"_s));
    const QString songId = h.fixtureObject(u"item-song.json"_s)[u"Id"].toString();
    // Both forms of the route get a reply, so the song is found either way and the recorded path
    // tells which form the client chose.
    h.replyOn("GET", h.userPath(u"Items/"_s + songId), h.answer(u"item-song.json"_s));
    h.replyOn("GET", u"/Items/"_s + songId, h.answer(u"item-song.json"_s));
    // Emby has one form, with the user in the path, and its login asks for no version. The rest of
    // the test is about Jellyfin.
    if (h.isEmby()) {
        EXPECT_TRUE(runTask(h.client->login()));
        EXPECT_TRUE(runTask(h.client->getSong(songId)));
        ASSERT_EQ(h.requests().size(), 2);
        EXPECT_EQ(h.requests()[1].path, h.userPath(u"Items/"_s + songId));
        return;
    }

    struct Case
    {
        const char* name;
        ReplayAnswer publicInfo;
        QString version; // stored after the login
        bool userInQuery;
    };
    // The rows run in this order on one client and build on each other: the third expects 10.9.11
    // because the second row stored it. In these rows 10.8.13 keeps the user in the path, and
    // 10.9.11 moves it to the query.
    const Case cases[] = {
        { "older server", h.answer(u"system-info-public-10.8.json"_s), u"10.8.13"_s, false },
        { "upgraded since", h.answer(u"system-info-public.json"_s), u"10.9.11"_s, true },
        // An unreadable answer neither fails the login nor forgets what was known.
        { "unreadable", h.answer(u"error-page.html"_s, 500), u"10.9.11"_s, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Leaves just the requests of this row: the login, the version and the song.
        h.server.clearRequests();
        h.replyOn("GET", u"/System/Info/Public"_s, c.publicInfo);
        EXPECT_TRUE(runTask(h.client->login()));
        ASSERT_TRUE(h.config->info);
        EXPECT_EQ(h.config->info->serverVersion, c.version);
        EXPECT_TRUE(runTask(h.client->getSong(songId)));
        const QList<RecordedRequest> sent = h.requests();
        ASSERT_EQ(sent.size(), 3);
        EXPECT_EQ(sent[1].path, u"/System/Info/Public"_s);
        EXPECT_EQ(sent[2].path, c.userInQuery ? u"/Items/"_s + songId : h.userPath(u"Items/"_s + songId));
        EXPECT_EQ(sent[2].queryValue(u"userId"_s), c.userInQuery ? h.userId() : QString());
    }
}

TEST_P(MediaBrowserLogin, ServerInfoReadsVersionScanAndSongCount)
{
    h.signIn();
    const QString views = h.isEmby() ? h.userPath(u"Views"_s) : u"/UserViews"_s;
    h.replyOn("GET", views, h.answer(u"views.json"_s));
    h.replyOn("GET", u"/ScheduledTasks"_s, h.answer(u"scheduled-tasks.json"_s));
    h.replyOn("GET", u"/System/Info"_s, h.answer(u"system-info.json"_s));
    // No items but a total of 4321, so the song count must come from TotalRecordCount and not from
    // the length of the list.
    const ReplayAnswer count = jsonAnswer(R"({"Items":[],"TotalRecordCount":4321})");
    // The count is answered on both routes, since Jellyfin changes from the first to the second
    // during this test.
    h.replyOn("GET", h.userPath(u"Items"_s), count);
    h.replyOn("GET", u"/Items"_s, count);

    const MusicServerInfo info = runTask(h.client->getServerInfo());

    EXPECT_EQ(info.type, h.isEmby() ? u"Emby"_s : u"Jellyfin"_s);
    EXPECT_EQ(info.serverVersion, h.fixtureObject(u"system-info.json"_s)[u"Version"].toString());
    ASSERT_TRUE(info.scanStatus);
    EXPECT_TRUE(info.scanStatus->scanning);
    EXPECT_EQ(info.scanStatus->count, 4321);
    ASSERT_TRUE(info.scanStatus->lastScan);
    // Compares the moment in time, while the next check makes sure that the value is also kept as
    // UTC and not turned into local time.
    EXPECT_EQ(*info.scanStatus->lastScan, QDateTime(QDate(2024, 8, 1), QTime(3, 0), QTimeZone::utc()));
    EXPECT_EQ(info.scanStatus->lastScan->timeSpec(), Qt::UTC);
    EXPECT_TRUE(h.config->info);
    EXPECT_GE(h.saves, 1);

    const QStringList countKeys { u"SortBy"_s, u"SortOrder"_s, u"IncludeItemTypes"_s, u"Recursive"_s, u"Fields"_s,
        u"StartIndex"_s, u"Limit"_s, u"ImageTypeLimit"_s, u"EnableImageTypes"_s, u"ParentId"_s };
    // Finds the first request whose path ends in "/Items", which fits both "/Items" and the form
    // with the user in front. The return types of the lambda have to agree, so a miss gives a
    // blank record, and the path check then fails.
    auto countRequest = [&] {
        for (const RecordedRequest& request : h.requests()) {
            if (request.path.endsWith(u"/Items"_s))
                return request;
        }
        return RecordedRequest {};
    };
    // Nothing known of the version yet: the user is named in the path.
    RecordedRequest asked = countRequest();
    EXPECT_EQ(asked.path, h.userPath(u"Items"_s));
    EXPECT_EQ(MediaBrowserHarness::queryKeys(asked), countKeys);
    EXPECT_EQ(MediaBrowserHarness::queryOf(asked, u"ParentId"_s), h.musicView());

    // The next count takes the route of the version just read; Emby keeps its own.
    h.server.clearRequests();
    // The first call stored the version in the config, so this second call can already use it for
    // its choice of route.
    runTask(h.client->getServerInfo());
    asked = countRequest();
    if (h.isEmby()) {
        EXPECT_EQ(asked.path, h.userPath(u"Items"_s));
        EXPECT_EQ(MediaBrowserHarness::queryKeys(asked), countKeys);
    } else {
        EXPECT_EQ(asked.path, u"/Items"_s);
        // The newer Jellyfin route keeps the same keys in the same order and adds the user at the
        // end.
        EXPECT_EQ(MediaBrowserHarness::queryKeys(asked), countKeys + QStringList { u"userId"_s });
        EXPECT_EQ(MediaBrowserHarness::queryOf(asked, u"userId"_s), h.userId());
    }
}

TEST_P(MediaBrowserLogin, AFailingScanStatusStillGivesTheInformation)
{
    h.signIn();
    const QString views = h.isEmby() ? h.userPath(u"Views"_s) : u"/UserViews"_s;
    h.replyOn("GET", views, h.answer(u"views.json"_s));
    // One part of the information fails with a 502 while the others are answered.
    h.replyOn("GET", u"/ScheduledTasks"_s, h.answer(u"error-page.html"_s, 502));
    h.replyOn("GET", u"/System/Info"_s, h.answer(u"system-info.json"_s));
    h.replyOn("GET", h.userPath(u"Items"_s), h.answer(u"songs-empty.json"_s));

    const MusicServerInfo info = runTask(h.client->getServerInfo());
    // The scan status is still present, but holds no scan and no time of a last one; the count of
    // 0 agrees with the empty list that answers the items route.
    ASSERT_TRUE(info.scanStatus);
    EXPECT_FALSE(info.scanStatus->scanning);
    EXPECT_FALSE(info.scanStatus->lastScan);
    EXPECT_EQ(info.scanStatus->count, 0);
    EXPECT_TRUE(info.serverVersion);
}

// Runs each test for both kinds and uses the enum's name as the suffix of the test name, so that
// name has to be valid there.
INSTANTIATE_TEST_SUITE_P(Kinds, MediaBrowserLogin, testing::Values(MusicServerType::emby, MusicServerType::jellyfin),
    [](const auto& info) { return enumName(info.param).toStdString(); });
