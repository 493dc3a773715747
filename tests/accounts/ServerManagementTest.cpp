// The server list and management pages' model over the login flow's real
// registry and preferences file, with clients whose answers the test sets.

#include "accounts/ServerManagement.h"
#include "accounts/LoginHarness.h"
#include "library/LibraryRows.h"
#include "library/LibrarySchema.h"
#include "library/db/LibraryDatabase.h"
#include "library/repository/FakeLibraryClient.h"
#include "library/repository/LibraryRepository.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

class ServerManagementTest : public testing::Test
{
protected:
    ServerManagementTest()
        : harness(true)
    {
        // As the program does: a save is announced on the bus.
        harness.settings.onMusicServerSaved = [this] { harness.bus.fire(MusicServerSavedEvent {}); };
        db = runTask(openLibraryDatabaseAt(harness.dir.filePath(u"tolvane.db"_s), std::nullopt));
        repository = std::make_unique<LibraryRepository>(db, harness.bus);
        harness.library.library = repository.get();
        management = std::make_unique<ServerManagement>(ServerManagementServices(harness.services));
    }

    // A server of the registry whose client is a fake the test answers for.
    std::shared_ptr<FakeLibraryClient> addServer(const QString& id, MusicServerType kind, bool current = false)
    {
        auto server
            = std::make_shared<ServerConfig>(kind, QList<HostInfo> { HostInfo { u"http://127.0.0.1:9/"_s, true } },
                QList<ServerCredential> { ServerCredential(u"alice"_s, u"pw"_s) }, id);
        MusicServerInfo info;
        info.serverVersion = u"0.52"_s;
        info.scanStatus = ScanStatus {};
        info.scanStatus->count = 7;
        server->info = info;
        auto client = std::make_shared<FakeLibraryClient>(kind, id, false);
        client->connected = true;
        server->setClient(client);
        harness.registry().registerServer(server, current);
        return client;
    }

    // A song of the server's section in the library file: a switch to it
    // reloads the home instead of synchronising.
    void holdSong(const QString& serverId, const QString& sectionId)
    {
        LibrarySong song(u"subsonic"_s, serverId, sectionId);
        song.id = u"s1"_s;
        song.rowId = libraryRowId(song.serverType, song.serverId, song.sectionId, song.id);
        song.title = u"Held"_s;
        runTask(repository->saveSongs({ song }));
    }

    std::unique_ptr<LibraryManagementModel> open(const QString& id)
    {
        auto model = std::make_unique<LibraryManagementModel>();
        model->setManagement(management.get());
        model->setServerId(id);
        return model;
    }

    static void settle(const LibraryManagementModel& model)
    {
        for (int i = 0; i < 50 && model.loading(); ++i)
            QCoreApplication::processEvents();
    }

    LoginHarness harness;
    std::shared_ptr<LibraryDatabase> db;
    std::unique_ptr<LibraryRepository> repository;
    std::unique_ptr<ServerManagement> management;
};

TEST_F(ServerManagementTest, AFailedCountEndsTheLoadingAndKeepsTheCountsThatCame)
{
    auto client = addServer(u"nd"_s, MusicServerType::navidrome, true);
    client->onListSongs = [](const SongListQuery& q) {
        EXPECT_EQ(q.pageSize, 1);
        return PagedList<Song> { {}, 120 };
    };
    client->onListAlbums = [](const AlbumListQuery&) { return PagedList<Album> { {}, 12 }; };
    client->onListArtists = [](const ArtistListQuery&) -> PagedList<Artist> { throw FakeLibraryClient::serverDown(); };
    client->onListPlaylists = [](int) { return PagedList<Playlist> { {}, 3 }; };

    auto page = open(u"nd"_s);
    settle(*page);
    EXPECT_FALSE(page->loading());
    EXPECT_EQ(page->songCount(), u"120"_s);
    EXPECT_EQ(page->albumCount(), u"12"_s);
    EXPECT_EQ(page->artistCount(), u"Unknown"_s);
    EXPECT_EQ(page->playlistCount(), u"3"_s);
    EXPECT_EQ(page->countsHeader(), u"Navidrome 0.52"_s);
    EXPECT_EQ(page->title(), u"Navidrome"_s);
    EXPECT_TRUE(page->isCurrent());

    // Known counts are not asked again when the page opens once more.
    client->onListAlbums = [](const AlbumListQuery&) -> PagedList<Album> {
        ADD_FAILURE() << "asked again";
        return {};
    };
    auto again = open(u"nd"_s);
    settle(*again);
    EXPECT_EQ(again->albumCount(), u"12"_s);
}

TEST_F(ServerManagementTest, ASubsonicPageNeverAsksForCounts)
{
    addServer(u"ss"_s, MusicServerType::subsonic, true);
    auto page = open(u"ss"_s);
    page->refresh();
    settle(*page);
    EXPECT_EQ(page->songCount(), u"7"_s);
    EXPECT_EQ(page->albumCount(), u"Unknown"_s);
    EXPECT_FALSE(page->loading());
}

TEST_F(ServerManagementTest, TheServerUrlsRowFollowsALineSwitchOfTheClient)
{
    auto client = addServer(u"ss"_s, MusicServerType::subsonic, true);
    client->server().hosts = { HostInfo { u"http://127.0.0.1:9"_s, true }, HostInfo { u"http://127.0.0.2:9"_s, true } };
    auto page = open(u"ss"_s);
    EXPECT_EQ(page->serverUrl(), u"http://127.0.0.1:9/"_s);

    // The registry's own save is told first.
    QCoreApplication::processEvents();
    QSignalSpy changes(page.get(), &LibraryManagementModel::changed);
    client->currentHostIndex = 1;
    harness.bus.fire(LineChangedEvent { false });
    ASSERT_TRUE(changes.wait(5000));
    EXPECT_EQ(changes.size(), 1);
    EXPECT_EQ(page->serverUrl(), u"http://127.0.0.2:9/"_s);

    // A connection coming up may bring the counts and the version.
    BackgroundTaskEvent connected;
    connected.kind = BackgroundTaskType::connectServer;
    harness.bus.fire(connected);
    BackgroundTaskEvent download;
    download.kind = BackgroundTaskType::downloadAudio;
    download.running = true;
    harness.bus.fire(download);
    ASSERT_TRUE(changes.wait(5000));
    // Both were delivered in one go: only the connection counted.
    QCoreApplication::processEvents();
    EXPECT_EQ(changes.size(), 2);
}

TEST_F(ServerManagementTest, ModeAndSectionActOnThePagesServerAndOnlyTheCurrentOneClearsTheQueue)
{
    auto current = addServer(u"cur"_s, MusicServerType::navidrome, true);
    auto other = addServer(u"oth"_s, MusicServerType::subsonic);
    const auto otherServer = harness.registry().server(u"oth"_s);
    const auto section = [](const QString& key, const QString& title) {
        MSSection s;
        s.key = key;
        s.title = title;
        return s;
    };
    otherServer->sections = QList<MSSection> { section(u"a"_s, u"Music"_s), section(u"b"_s, u"Audiobooks"_s) };
    otherServer->selectedSectionKey = u"a"_s;
    auto page = open(u"oth"_s);
    EXPECT_FALSE(page->isCurrent());
    EXPECT_TRUE(page->showsSection());
    EXPECT_EQ(page->sectionTitle(), u"Music"_s);
    EXPECT_EQ(page->sectionKey(), u"a"_s);
    EXPECT_EQ(page->sections()->rowCount(), 2);

    runTask(page->changeDirectMode(true));
    EXPECT_TRUE(otherServer->directMode);
    EXPECT_FALSE(harness.registry().server(u"cur"_s)->directMode);
    EXPECT_TRUE(page->directMode());
    EXPECT_FALSE(page->showsSyncNow());

    runTask(page->switchSection(u"b"_s));
    EXPECT_EQ(otherServer->selectedSectionKey, u"b"_s);
    EXPECT_EQ(page->sectionKey(), u"b"_s);
    EXPECT_EQ(harness.servers.playbackCleared, 0) << "another server's section does not feed the queue";
    EXPECT_EQ(harness.servers.homeReloads, 0);

    // The current server's switch clears the queue and reloads.
    const auto currentServer = harness.registry().server(u"cur"_s);
    currentServer->sections = otherServer->sections;
    currentServer->selectedSectionKey = u"a"_s;
    current->onListSongs = [](const SongListQuery&) { return PagedList<Song> { {}, 1 }; };
    current->onListAlbums = [](const AlbumListQuery&) { return PagedList<Album> { {}, 1 }; };
    current->onListArtists = [](const ArtistListQuery&) { return PagedList<Artist> { {}, 1 }; };
    current->onListPlaylists = [](int) { return PagedList<Playlist> { {}, 1 }; };
    auto currentPage = open(u"cur"_s);
    holdSong(u"cur"_s, u"b"_s);
    runTask(currentPage->switchSection(u"b"_s));
    EXPECT_EQ(harness.servers.playbackCleared, 1);
    EXPECT_EQ(harness.servers.homeReloads, 1);
    // The chosen section again is no switch.
    runTask(currentPage->switchSection(u"b"_s));
    EXPECT_EQ(harness.servers.playbackCleared, 1);
    settle(*currentPage);
}

TEST_F(ServerManagementTest, UsingAnotherLibraryMakesItCurrentAndTheListFollowsTheSave)
{
    addServer(u"one"_s, MusicServerType::navidrome, true);
    addServer(u"two"_s, MusicServerType::subsonic);
    management->reload();
    ListModelBase* rows = management->servers();
    ASSERT_EQ(rows->rowCount(), 2);
    const int current = rows->roleNames().key("current");
    EXPECT_TRUE(rows->index(0).data(current).toBool());

    auto page = open(u"two"_s);
    holdSong(u"two"_s, QString());
    runTask(page->useThisLibraryNow());
    EXPECT_EQ(harness.registry().currentServerId, u"two"_s);
    EXPECT_TRUE(page->isCurrent());
    EXPECT_EQ(harness.servers.playbackCleared, 1);
    EXPECT_EQ(harness.servers.homeReloads, 1);
    // The list page rebuilds on the save.
    harness.settings.saveMusicServerSettings();
    QCoreApplication::processEvents();
    EXPECT_FALSE(rows->index(0).data(current).toBool());
    EXPECT_TRUE(rows->index(1).data(current).toBool());

    // Opening the connect page and cancelling it keeps the queue.
    harness.presence.openConnectPage();
    harness.presence.setShowConnectPage(false);
    EXPECT_EQ(harness.servers.playbackCleared, 1);
}

TEST_F(ServerManagementTest, ABlankAliasClearsTheNicknameAndAnUnknownIdDoesNothing)
{
    addServer(u"one"_s, MusicServerType::navidrome, true);
    EXPECT_TRUE(management->saveAlias(u"one"_s, u"  Home  "_s));
    EXPECT_EQ(harness.registry().server(u"one"_s)->nickname, u"Home"_s);
    EXPECT_EQ(open(u"one"_s)->alias(), u"Home"_s);
    EXPECT_TRUE(management->saveAlias(u"one"_s, u"   "_s));
    EXPECT_FALSE(harness.registry().server(u"one"_s)->nickname.has_value());
    EXPECT_EQ(open(u"one"_s)->alias(), u"Not Set"_s);
    EXPECT_FALSE(management->saveAlias(u"nobody"_s, u"x"_s));
    auto none = open(u"nobody"_s);
    EXPECT_FALSE(none->hasServer());
    EXPECT_EQ(none->title(), u"Library"_s);
    runTask(none->deleteLibraryNow(true));
    EXPECT_EQ(harness.registry().servers().size(), 1);
}

TEST(RebuildServerWithPassword, CopiesOnlyWhatALoginNeedsAndLeavesTheServerAsItWas)
{
    ServerCredential alice(u"alice"_s, u"old"_s);
    alice.token = u"tok"_s;
    alice.qcId = u"qc"_s;
    ServerCredential bob(u"bob"_s, u"bobs"_s);
    ServerConfig server(
        MusicServerType::jellyfin, { HostInfo { u"http://h/"_s, true } }, { alice, bob }, u"id1"_s, u"alice"_s);
    server.nickname = u"Nick"_s;
    server.directMode = true;
    const auto copy = rebuildServerWithPassword(server, u"new"_s);
    EXPECT_NE(copy->id, server.id);
    EXPECT_FALSE(copy->nickname);
    EXPECT_TRUE(copy->directMode);
    EXPECT_EQ(copy->username, u"alice"_s);
    ASSERT_EQ(copy->credentials().size(), 2);
    EXPECT_EQ(copy->credential(u"alice"_s)->password, u"new"_s);
    EXPECT_EQ(copy->credential(u"alice"_s)->qcId, u"qc"_s);
    EXPECT_FALSE(copy->credential(u"alice"_s)->token);
    EXPECT_EQ(copy->credential(u"bob"_s)->password, u"bobs"_s);
    EXPECT_EQ(server.credential(u"alice"_s)->password, u"old"_s);
}

} // namespace

// What a server's row shows under its name: where it is and who logs in, never
// a path, a query, a password or an address's user part.
TEST(ServerListDetail, TheHostAndPortOrWhatTheServerIsReachedByAndTheUser)
{
    struct Case
    {
        MusicServerType kind;
        QString url;
        QString user;
        std::optional<QString> plexName;
        std::optional<QString> qcId;
        QString detail;
    };
    const Case cases[] = {
        { MusicServerType::navidrome, u"http://nas.lan:4533/"_s, u"alice"_s, {}, {}, u"nas.lan:4533 · alice"_s },
        { MusicServerType::jellyfin, u"https://music.example.org/jf/?api_key=s3cr3t"_s, u"bob"_s, {}, {},
            u"music.example.org · bob"_s },
        { MusicServerType::subsonic, u"http://carol:pw@10.0.0.2:4040/rest"_s, u"carol"_s, {}, {},
            u"10.0.0.2:4040 · carol"_s },
        { MusicServerType::plex, QString(), u"dave"_s, u"Living Room"_s, {}, u"Living Room · dave"_s },
        { MusicServerType::audioStation, QString(), u"erin"_s, {}, u"mynas"_s, u"mynas · erin"_s },
        { MusicServerType::emby, u"not a url"_s, u"frank"_s, {}, {}, u"frank"_s },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url.toStdString());
        QList<HostInfo> hosts;
        if (!c.url.isEmpty())
            hosts.append(HostInfo { c.url, true });
        ServerCredential credential(c.user, u"pw"_s);
        credential.qcId = c.qcId;
        auto server = std::make_shared<ServerConfig>(c.kind, hosts, QList<ServerCredential> { credential });
        server->selectedPlexResourceName = c.plexName;
        EXPECT_EQ(serverListDetail(*server), c.detail);
    }
}
