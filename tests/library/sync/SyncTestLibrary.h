/*
 * Runs the library synchronisation against a real database file and a fake server that answers
 * from memory. The fake client's callbacks read the fixture's `library`, so a test fills the id
 * lists, runs `sync` and reads the rows back through column() or count(). A synchronisation
 * service is tied to the context and repository it was built with, so changing the client or the
 * database means dropping it and building another. Background task events collect on the side for
 * messagesOf().
 */
#pragma once

#include "library/repository/FakeLibraryClient.h"

#include "app/AppServices.h"
#include "core/Events.h"
#include "core/Log.h"
#include "core/Texts.h"
#include "library/LibrarySchema.h"
#include "library/db/LibraryDatabase.h"
#include "library/repository/LibraryRepository.h"
#include "library/repository/SongRepository.h"
#include "library/sync/LibrarySyncService.h"
#include "support/FakeConnectivity.h"
#include "support/FakeCurrentServer.h"
#include "support/FakeSyncServers.h"
#include "support/TestLog.h"
#include "support/TestSettings.h"
#include "support/TestTask.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

using namespace Qt::StringLiterals;

// A server library held in memory that the fake client pages through: songs in
// the order they were added, albums and artists by id.
struct FakeServerLibrary
{
    QStringList songIds; // oldest first
    QStringList albumIds; // oldest first
    QStringList artistIds;

    // The folder is the first two characters of the id: "s000012" gives "/music/s0/s000012.mp3".
    static QString songPath(const QString& id) { return u"/music/"_s + id.left(2) + u'/' + id + u".mp3"_s; }

    // Pages count from 1; a lower page would index before the list. With 1200 items, page 3 of
    // size 500 starts at 1000 and holds 200. A page past the end has no items but still carries
    // the full total.
    template<class T> static PagedList<T> slice(const QList<T>& all, int page, int size)
    {
        PagedList<T> answer;
        answer.page = page;
        answer.pageSize = size;
        answer.total = int(all.size());
        const qsizetype first = qsizetype(page - 1) * size;
        for (qsizetype i = first; i < std::min<qsizetype>(all.size(), first + size); ++i)
            answer.items.append(all.at(i));
        return answer;
    }

    PagedList<Song> songPage(const FakeLibraryClient& client, const SongListQuery& query) const
    {
        // Sort a copy: the order of `songIds` itself stands for the order of adding.
        QStringList ordered = songIds;
        // Only the first sort counts. Title order puts the ids in descending order whatever
        // direction was asked; for other sorts, `descending` gives the newest first.
        const SortOption order = query.sorts && !query.sorts->isEmpty() ? query.sorts->first() : SortOption {};
        if (order.sort == Sort::title)
            std::sort(ordered.begin(), ordered.end(), std::greater<QString>());
        else if (order.descending)
            std::reverse(ordered.begin(), ordered.end());
        QList<Song> songs;
        for (const QString& id : std::as_const(ordered))
            songs.append(client.song(id, u"Song "_s + id, songPath(id)));
        return slice(songs, query.page, query.pageSize);
    }

    PagedList<Album> albumPage(const FakeLibraryClient& client, const AlbumListQuery& query) const
    {
        QList<Album> albums;
        // Newest first, whatever sort the query names. All albums share one created time, so the
        // list position alone decides the order.
        for (auto it = albumIds.crbegin(); it != albumIds.crend(); ++it) {
            Album album(enumName(client.kind), client.server().id, client.section);
            album.id = *it;
            album.title = u"Album "_s + *it;
            album.artists = { u"Artist"_s };
            album.createdTime = QDateTime::fromSecsSinceEpoch(1700000000);
            albums.append(album);
        }
        return slice(albums, query.page, query.pageSize);
    }

    PagedList<Artist> artistPage(const FakeLibraryClient& client, const ArtistListQuery& query) const
    {
        QList<Artist> artists;
        for (const QString& id : artistIds) {
            Artist artist(enumName(client.kind), client.server().id, client.section);
            artist.itemId = id;
            artist.name = u"Artist "_s + id;
            artists.append(artist);
        }
        return slice(artists, query.page, query.pageSize);
    }

    // The songs of album `albumId`: every song id that starts with it.
    PagedList<Song> albumSongs(const FakeLibraryClient& client, const QString& albumId) const
    {
        PagedList<Song> answer;
        // The dash keeps album "a1" from also taking the songs of "a10": "a1-000000" matches,
        // "a10-000000" does not.
        for (const QString& id : songIds) {
            if (id.startsWith(albumId + u'-'))
                answer.items.append(client.song(id, u"Song "_s + id, songPath(id)));
        }
        answer.total = int(answer.items.size());
        return answer;
    }

    // `to` is excluded: ids("s", 0, 3) ends with "s000002". Padding to six digits makes text order
    // equal number order up to 999999.
    static QStringList ids(const QString& prefix, int from, int to)
    {
        QStringList result;
        for (int i = from; i < to; ++i)
            result.append(prefix + u"%1"_s.arg(i, 6, 10, QLatin1Char('0')));
        return result;
    }
};

// A real library file behind the process-wide services, a fake server with an
// in-memory library, and a synchronisation service wired to both.
class SyncTest : public testing::Test
{
public:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        initLogging(false);
        setCurrentLanguage(AppLanguage::english);
        // A child process of the kill test is told which file to write.
        const QString file = qEnvironmentVariable("TOLVANE_SYNC_KILL_DB", dir.filePath(u"tolvane.db"_s));
        db = runTask(openLibraryDatabaseAt(file, std::nullopt));
        ASSERT_NE(db, nullptr);
        services.setLibraryDatabase(db);
        repository = services.libraryRepository();
        // Needs `repository` already set, because useClient() builds the synchronisation on it.
        useClient(std::make_shared<FakeLibraryClient>(MusicServerType::navidrome, u"srv"_s, false));
        events = services.eventBus().on<BackgroundTaskEvent>(
            [this](const BackgroundTaskEvent& event) { taskEvents.append(event); });
        // Taken last, so the lines logged during set-up stay out of logText().
        logMark.emplace();
    }

    // The fake server the synchronisation talks to from now on, answering from `library`.
    void useClient(std::shared_ptr<FakeLibraryClient> fake)
    {
        sync.reset();
        // Empty on the first call, from SetUp(). Later the old record must let go of its client
        // before that client is replaced.
        if (client)
            client->server().setClient(nullptr);
        client = std::move(fake);
        client->server().setClient(client);
        // Shares ownership with the client but points at the record inside it, so holding `server`
        // keeps the whole client alive.
        server = std::shared_ptr<ServerConfig>(client, &client->server());
        // The callbacks look up `client` and `library` when called, so ids changed by a test show
        // in the next request.
        client->onListSongs = [this](const SongListQuery& query) { return library.songPage(*client, query); };
        client->onListAlbums = [this](const AlbumListQuery& query) { return library.albumPage(*client, query); };
        client->onListArtists = [this](const ArtistListQuery& query) { return library.artistPage(*client, query); };
        client->onListAlbumSongs
            = [this](const QString& albumId, int, int) { return library.albumSongs(*client, albumId); };
        client->onListPlaylists = [](int) { return PagedList<Playlist> {}; };
        // Comes after `server` is set, since context() makes it the current record.
        sync = std::make_unique<LibrarySyncService>(context(), *repository);
    }

    // Another library file behind the services and the synchronisation.
    void useDatabase(std::shared_ptr<LibraryDatabase> other)
    {
        // The service holds on to the old repository, so it goes before the database behind that
        // repository is swapped.
        sync.reset();
        db = std::move(other);
        services.setLibraryDatabase(db);
        repository = services.libraryRepository();
        sync = std::make_unique<LibrarySyncService>(context(), *repository);
    }

    void TearDown() override
    {
        sync.reset();
        server.reset();
        // TearDown() also runs after a failed assertion in SetUp(), when there may be no client
        // yet.
        if (client)
            client->server().setClient(nullptr);
    }

    // Replaces the record's whole info. An empty count plays a server that has a scan status but
    // tells no number of songs.
    static QCoro::Task<void> reportCount(ServerConfig* record, std::optional<int> count)
    {
        MusicServerInfo info;
        ScanStatus scan;
        scan.count = count;
        info.scanStatus = scan;
        record->info = info;
        co_return;
    }

    LibrarySyncContext context()
    {
        // Building a context also changes the fixture: a current record that a test cleared is set
        // again here.
        current.record = server;
        // `serverCount` is read at each refresh, so a test can change it between two
        // synchronisations.
        servers.refresh = [this](MusicServerClient*) { return reportCount(server.get(), serverCount); };
        LibrarySyncContext c {
            .bus = &services.eventBus(), .server = current, .connectivity = network, .servers = servers
        };
        c.settings = &prefs.settings;
        // The first id is "SYNC000001". The counter belongs to the fixture, so numbering runs on
        // when the service is rebuilt within a test.
        c.newSyncId = [this] { return u"SYNC%1"_s.arg(++syncCounter, 6, 10, QLatin1Char('0')); };
        return c;
    }

    // Every event fired so far has been delivered.
    void flushEvents()
    {
        // Handling one event may post another, so a single pass might not be enough.
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }

    // The stored ids of one column of a table of the library, sorted.
    QStringList column(const QString& table, const QString& name)
    {
        // Both names go into the SQL as they are, so pass plain identifiers only.
        const SqlRows rows = runTask(db->query(u"SELECT "_s + name + u" FROM "_s + table + u" ORDER BY 1"_s));
        QStringList values;
        for (const SqlRow& row : rows)
            values.append(row.text(name));
        return values;
    }
    // The query must name its value `n`, as in "SELECT count(*) n FROM song". No rows count as 0.
    int count(const QString& sql, SqlArgs args = {})
    {
        const SqlRows rows = runTask(db->query(sql, std::move(args)));
        return rows.isEmpty() ? 0 : int(rows.first().integer(u"n"));
    }
    // Only this test's lines.
    QString logText() { return logMark ? logMark->since() : QString(); }

    // Songs written as an earlier synchronisation would have.
    void storeSongs(const QStringList& ids, const std::optional<QString>& syncId = std::nullopt)
    {
        // Titles and paths are formed as in songPage(), so a stored song matches what the server
        // lists under the same id.
        QList<Song> songs;
        for (const QString& id : ids)
            songs.append(client->song(id, u"Song "_s + id, FakeServerLibrary::songPath(id)));
        runTask(repository->saveSongsWithFolders(librarySongsFromSongs(songs, syncId)));
    }

    // An album row of an earlier synchronisation.
    void storeAlbum(const QString& id, const QString& syncId)
    {
        // Fixed to the kind and server id of the client from SetUp(), unlike storeSongs(), which
        // follows the current client.
        Album album(u"navidrome"_s, u"srv"_s, u"default"_s);
        album.id = id;
        album.title = u"Album "_s + id;
        album.artists = { u"Artist"_s };
        // Earlier than the time albumPage() gives, so an old row can be told from the server's
        // album.
        album.createdTime = QDateTime::fromSecsSinceEpoch(1600000000);
        runTask(db->insert(u"album"_s, albumColumns(), libraryAlbumToRow(libraryAlbumFromAlbum(album, syncId))));
    }

    // Sorted like the result of column(), so the two can be compared directly.
    QStringList sortedSongIds() const
    {
        QStringList ids = library.songIds;
        ids.sort();
        return ids;
    }

    // An event still running gives its message, or "<running>" without one; a finished one gives
    // "<end>" and its message is ignored.
    QStringList messagesOf(BackgroundTaskType kind) const
    {
        QStringList texts;
        for (const BackgroundTaskEvent& event : taskEvents) {
            if (event.kind == kind)
                texts.append(event.running ? event.message.value_or(u"<running>"_s) : u"<end>"_s);
        }
        return texts;
    }

    // Declared first and so destroyed last, after the members that use the library file in it.
    QTemporaryDir dir;
    AppServices services;
    // Not owned here; it must be fetched again whenever the services get another database.
    LibraryRepository* repository = nullptr;
    std::shared_ptr<LibraryDatabase> db;
    std::shared_ptr<FakeLibraryClient> client;
    std::shared_ptr<ServerConfig> server;
    FakeServerLibrary library;
    Subscription events;
    QList<BackgroundTaskEvent> taskEvents;
    // The current server is the fake's record; none once a test clears it.
    FakeCurrentServer current;
    FakeConnectivity network;
    FakeSyncServers servers;
    // "incrementalSync" is on.
    TestSettings prefs;
    // Declared after the services and fakes its context refers to, so it is destroyed before them.
    std::unique_ptr<LibrarySyncService> sync;
    std::optional<LogMark> logMark;

    std::optional<int> serverCount;
    int syncCounter = 0;
};
