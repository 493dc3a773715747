// The management page of a real Subsonic server that is not the current one:
// its count, Sync Now into a real library file, and Delete, which leaves no
// row of the server, read back with the sqlite3 tool.

#include "accounts/LoginHarness.h"
#include "accounts/ServerManagement.h"
#include "library/LibrarySchema.h"
#include "library/db/LibraryDatabase.h"
#include "library/repository/LibraryRepository.h"
#include "library/sync/LibrarySyncService.h"
#include "servers/MusicServerClient.h"

#include "support/FakeConnectivity.h"
#include "support/FakeCurrentServer.h"
#include "support/FakeSyncServers.h"
#include "support/SupysonicPeer.h"
#include "support/TestSettings.h"

#include <QProcess>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Runs one management page against a live peer while another server is current, and checks the
// effects from outside the program. The test registers both servers, connects the peer's client,
// then builds the sync service and the page's model over one library file. Sync and delete go
// through the model, while the counts come from a separate sqlite3 process reading that file.
// readStatus asks the client for its server info and swallows any exception, so a failed status
// call can't end the test; it also serves as the sync's refresh hook.
QCoro::Task<void> readStatus(MusicServerClient* client)
{
    try {
        co_await client->getServerInfo();
    } catch (...) {
        // The page shows what it knew before.
    }
}

// Returns the tool's trimmed output as text, not a number. If sqlite3 is missing or takes longer
// than 10 seconds the result is empty, which differs from "0" and turns into 0 through toInt, so
// both the "is 0" and the "greater than 0" checks fail instead of passing by accident.
QString sqliteCount(const QString& file, const QString& sql)
{
    QProcess tool;
    tool.start(u"sqlite3"_s, { file, sql });
    if (!tool.waitForFinished(10000))
        return {};
    return QString::fromUtf8(tool.readAllStandardOutput()).trimmed();
}

TEST(ServerManagementLive, SyncNowFillsTheLibraryOfThePagesServerAndDeleteLeavesNoRowOfIt)
{
    const std::optional<QUrl> address = supysonicPeerUrl();
    ASSERT_TRUE(address) << "no Subsonic peer running (state folder " << supysonicStateDir().toStdString() << ")";

    LoginHarness harness(true);
    const QString file = harness.dir.filePath(u"tolvane.db"_s);
    std::shared_ptr<LibraryDatabase> db = runTask(openLibraryDatabaseAt(file, std::nullopt));
    ASSERT_NE(db, nullptr);
    LibraryRepository repository(db, harness.bus);

    // The current server is another one; the page belongs to the Subsonic peer.
    auto current = std::make_shared<ServerConfig>(MusicServerType::navidrome,
        QList<HostInfo> { HostInfo { u"http://127.0.0.1:9/"_s, true } },
        QList<ServerCredential> { ServerCredential(u"bob"_s, u"x"_s) }, u"elsewhere"_s);
    harness.registry().registerServer(current, true);
    auto peer = std::make_shared<ServerConfig>(MusicServerType::subsonic,
        QList<HostInfo> { HostInfo { address->toString() + u'/', true } },
        QList<ServerCredential> { ServerCredential(u"alice"_s, u"s3cr3t!"_s) }, u"peer"_s);
    harness.registry().registerServer(peer);
    MusicServerClient* client = harness.music.clientForServer(*peer).get();
    ASSERT_TRUE(runTask(client->ensureConnected()));
    runTask(readStatus(client));

    FakeCurrentServer currentServer;
    currentServer.record = current;
    FakeConnectivity network;
    FakeSyncServers servers;
    servers.refresh = [](MusicServerClient* c) { return readStatus(c); };
    // Looks in the registry at each call instead of keeping a copy, so the answer for "peer"
    // changes once the page has deleted it.
    servers.isRegistered = [&harness](const QString& id) { return harness.registry().server(id) != nullptr; };
    TestSettings prefs;
    prefs.settings.dataFetchSettings.incrementalSync = false;
    LibrarySyncContext context {
        .bus = &harness.bus, .server = currentServer, .connectivity = network, .servers = servers
    };
    // The context holds a pointer to these settings, so prefs is declared before the sync service
    // and outlives it.
    context.settings = &prefs.settings;
    LibrarySyncService sync(context, repository);

    harness.library.library = &repository;
    harness.library.synchronisation = &sync;
    ServerManagement management(ServerManagementServices(harness.services));
    LibraryManagementModel page;
    page.setManagement(&management);
    page.setServerId(u"peer"_s);
    ASSERT_TRUE(page.hasServer());
    EXPECT_FALSE(page.isCurrent());
    EXPECT_TRUE(page.showsSyncNow());
    EXPECT_EQ(page.username(), u"alice"_s);
    // This peer reports no scan status, and a Subsonic page asks for no counts.
    page.refresh();
    EXPECT_FALSE(page.loading());
    EXPECT_EQ(page.albumCount(), u"Unknown"_s);

    runTask(page.syncLibraryNow());
    EXPECT_TRUE(page.syncEnabled());
    // Counted before the delete, because zero rows afterwards would prove nothing if the sync had
    // never stored any.
    const QString peerRows = sqliteCount(file, u"SELECT count(*) FROM song WHERE server_id = 'peer'"_s);
    EXPECT_GT(peerRows.toInt(), 0) << "Sync Now fills the page's server, not the current one";
    EXPECT_EQ(sqliteCount(file, u"SELECT count(*) FROM song WHERE server_id = 'elsewhere'"_s), u"0"_s);
    // A local row of the peer's songs, and one of another server's, as playing leaves them.
    runTask(db->execute(u"INSERT INTO local_song (_id, saved_lyrics) SELECT _id, 'l' FROM song LIMIT 1"_s));
    // No song row stands behind this id, since the count for 'elsewhere' was just 0. A delete that
    // dropped every local_song row without a matching song would lose it and fail the last check.
    runTask(db->execute(u"INSERT INTO local_song (_id, saved_lyrics) VALUES ('navidrome_elsewhere_default_1', 'l')"_s));

    runTask(page.deleteLibraryNow(true));
    EXPECT_FALSE(harness.registry().server(u"peer"_s));
    EXPECT_EQ(harness.registry().currentServerId, u"elsewhere"_s);
    EXPECT_EQ(harness.servers.playbackCleared, 0) << "the current server's queue stays";
    for (const QString& table : { u"song"_s, u"album"_s, u"artist"_s, u"song_list"_s, u"folder"_s }) {
        EXPECT_EQ(sqliteCount(file, u"SELECT count(*) FROM "_s + table + u" WHERE server_id = 'peer'"_s), u"0"_s)
            << table.toStdString();
    }
    // Selects ids instead of a count, so one comparison covers both rows: had the peer's row
    // stayed, the output would hold two lines, and had the other server's row gone, it would be
    // empty.
    EXPECT_EQ(sqliteCount(file, u"SELECT _id FROM local_song"_s), u"navidrome_elsewhere_default_1"_s);
}

} // namespace
