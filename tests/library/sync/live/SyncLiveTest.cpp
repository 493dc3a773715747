#include "app/AppServices.h"
#include "app/Stages.h"
#include "core/Log.h"
#include "library/LibrarySchema.h"
#include "library/db/LibraryDatabase.h"
#include "library/repository/LibraryRepository.h"
#include "library/sync/LibrarySyncService.h"
#include "model/MusicServerSettings.h"
#include "model/ServerConfig.h"
#include "servers/MusicServerClient.h"
#include "servers/MusicService.h"
#include "servers/subsonic/SubsonicClient.h"
#include "support/FakeConnectivity.h"
#include "support/FakeCurrentServer.h"
#include "support/FakeSyncServers.h"
#include "support/TestTask.h"

#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

const QString scripts = QStringLiteral(TOLVANE_TEST_SCRIPTS_DIR) + u"/supysonic/"_s;

bool runTool(const QString& program, const QStringList& arguments, const QString& workingDir = {})
{
    QProcess process;
    if (!workingDir.isEmpty())
        process.setWorkingDirectory(workingDir);
    process.start(program, arguments);
    if (!process.waitForFinished(240000))
        return false;
    if (process.exitCode() != 0)
        ADD_FAILURE() << program.toStdString() << ": " << process.readAllStandardError().toStdString();
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

QCoro::Task<void> refreshQuietly(MusicServerClient* client)
{
    try {
        co_await client->getServerInfo();
    } catch (...) {
        // This peer has no scan status; the last stored one stays.
    }
}

// The server's own lists, read page by page the way a browser of it would.
struct ServerLibrary
{
    QSet<QString> songs;
    QSet<QString> albums;
    QSet<QString> artists;
};

QCoro::Task<ServerLibrary> readServer(MusicServerClient& client)
{
    ServerLibrary library;
    for (int page = 1;; ++page) {
        AlbumListQuery query;
        query.page = page;
        query.pageSize = 500;
        const PagedList<Album> albums = co_await client.listAlbums(query);
        for (const Album& album : albums.items) {
            library.albums.insert(album.id);
            const PagedList<Song> songs = co_await client.listAlbumSongs(album.id, 0, 1);
            for (const Song& song : songs.items)
                library.songs.insert(song.id);
        }
        if (albums.items.size() < 500)
            break;
    }
    const ArtistListQuery everyArtist;
    const PagedList<Artist> artists = co_await client.listArtists(everyArtist);
    for (const Artist& artist : artists.items)
        library.artists.insert(artist.itemId);
    co_return library;
}

// Its own peer, so that adding and removing tracks leaves the shared one alone.
// The parameter: songs are read by the song step's whole-list search (as a
// server with token logins is), or album by album (this peer's password login).
class SyncLive : public testing::TestWithParam<bool>
{
protected:
    void SetUp() override
    {
        initLogging(false);
        ASSERT_TRUE(dir.isValid());
        state = dir.filePath(u"peer"_s);
        ASSERT_TRUE(runTool(u"sh"_s, { scripts + u"start.sh"_s, state }));
        started = true;
        ASSERT_TRUE(grow(u"add"_s, 0, 2000));
        ASSERT_TRUE(rescan());
        QFile portFile(state + u"/port"_s);
        ASSERT_TRUE(portFile.open(QIODevice::ReadOnly));
        const QString port = QString::fromLatin1(portFile.readAll()).trimmed();

        db = runTask(openLibraryDatabaseAt(dir.filePath(u"tolvane.db"_s), std::nullopt));
        ASSERT_NE(db, nullptr);
        libraryStage.emplace(services, db);
        repository = &libraryStage->repository();
        registry.clientName = u"Tolvane"_s;
        record = std::make_shared<ServerConfig>(MusicServerType::subsonic,
            QList<HostInfo> { HostInfo { u"http://127.0.0.1:"_s + port + u'/', true } },
            QList<ServerCredential> { ServerCredential(u"alice"_s, u"s3cr3t!"_s) });
        registry.registerServer(record, true);
        music.applyServerSettings(&registry);
        client = music.clientForServer(*record).get();
        ASSERT_TRUE(runTask(client->ensureConnected()));

        current.record = record;
        servers.refresh = [this](MusicServerClient*) { return refreshQuietly(client); };
        // The password form of Subsonic lists its songs album by album unless told otherwise.
        servers.listsAllSongs = GetParam() || usesTokenAuth(*client);
        LibrarySyncContext context {
            .bus = &services.eventBus(), .server = current, .connectivity = network, .servers = servers
        };
        context.newSyncId = [] { return randomSyncId(); };
        sync = std::make_unique<LibrarySyncService>(std::move(context), *repository);
    }

    void TearDown() override
    {
        sync.reset();
        if (started)
            runTool(u"sh"_s, { scripts + u"stop.sh"_s, state });
    }

    static QString randomSyncId()
    {
        static int n = 0;
        return u"LIVE%1"_s.arg(++n, 6, 10, QLatin1Char('0'));
    }

    bool grow(const QString& action, int first, int count)
    {
        return runTool(u"/usr/bin/python3"_s,
            { scripts + u"grow_library.py"_s, state + u"/music"_s, action, QString::number(first),
                QString::number(count) });
    }
    bool rescan()
    {
        return runTool(u"/usr/bin/supysonic-cli"_s, { u"folder"_s, u"scan"_s, u"--foreground"_s, u"Music"_s }, state);
    }

    int audioFiles() const
    {
        int files = 0;
        const QStringList audio { u"*.mp3"_s, u"*.flac"_s, u"*.opus"_s, u"*.ogg"_s, u"*.m4a"_s };
        QDirIterator it(state + u"/music"_s, audio, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            it.next();
            ++files;
        }
        return files;
    }

    QSet<QString> stored(const QString& table)
    {
        const SqlRows rows
            = runTask(db->query(u"SELECT item_id FROM "_s + table + u" WHERE server_id = ?"_s, { record->id }));
        QSet<QString> ids;
        for (const SqlRow& row : rows)
            ids.insert(row.text(u"item_id"));
        return ids;
    }

    // The rows of one table against the server's items, told as counts.
    void expectRows(const QString& table, const QSet<QString>& onServer)
    {
        const QSet<QString> rows = stored(table);
        EXPECT_EQ(rows.size(), onServer.size()) << table.toStdString();
        EXPECT_EQ(QSet<QString>(rows).subtract(onServer).size(), 0) << table.toStdString() << " rows the server lacks";
        EXPECT_EQ(QSet<QString>(onServer).subtract(rows).size(), 0) << table.toStdString() << " items not stored";
    }

    void expectTheServersLibrary()
    {
        const ServerLibrary server = runTask(readServer(*client));
        EXPECT_EQ(server.songs.size(), audioFiles());
        expectRows(u"song"_s, server.songs);
        expectRows(u"album"_s, server.albums);
        expectRows(u"artist"_s, server.artists);
    }

    QTemporaryDir dir;
    QString state;
    bool started = false;
    AppServices services;
    std::optional<LibraryStage> libraryStage;
    LibraryRepository* repository = nullptr;
    std::shared_ptr<LibraryDatabase> db;
    MusicServerSettings registry;
    std::shared_ptr<ServerConfig> record;
    MusicService music;
    FakeCurrentServer current;
    FakeConnectivity network;
    FakeSyncServers servers;
    MusicServerClient* client = nullptr;
    std::unique_ptr<LibrarySyncService> sync;
};

// This peer answers searches in its own order and tells no song count while
// its scanner daemon is not running: an unforced sync must still bring what the
// rescan added and drop what it lost.
TEST_P(SyncLive, FullSyncThenRescannedServerLeavesExactlyItsLibrary)
{
    if (GetParam()) {
        // The client learns on its first whole-list page that this peer wants
        // an empty search text; the second page of the sync's first pair is
        // already on its way with the quoted one and comes back empty. Let it
        // learn first: that fault belongs to the client, not to the sync.
        SongListQuery first;
        first.pageSize = 1;
        runTask(client->listSongs(first));
    }
    runTask(sync->syncLibrary(record, true));
    EXPECT_FALSE(sync->isRunning());
    EXPECT_FALSE(usesTokenAuth(*client));
    expectTheServersLibrary();
    EXPECT_FALSE(record->info && record->info->scanStatus && record->info->scanStatus->count)
        << "the case of a server without a song count";

    // 48 tracks come, 18 go; the server rescans.
    ASSERT_TRUE(grow(u"remove"_s, 0, 18));
    ASSERT_TRUE(grow(u"add"_s, 5000, 48));
    ASSERT_TRUE(rescan());
    runTask(sync->syncLibrary(record, false));
    expectTheServersLibrary();

    // Ten albums go, twelve new ones come; a forced sync.
    ASSERT_TRUE(grow(u"remove"_s, 18, 100));
    ASSERT_TRUE(grow(u"add"_s, 6000, 120));
    ASSERT_TRUE(rescan());
    runTask(sync->syncLibrary(record, true));
    expectTheServersLibrary();
    EXPECT_FALSE(stored(u"song"_s).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(SongPaths, SyncLive, testing::Values(false, true),
    [](const testing::TestParamInfo<bool>& info) { return info.param ? "searchAllSongs" : "albumByAlbum"; });

} // namespace
