#include "app/AppServices.h"
#include "library/LibraryRows.h"
#include "library/LibrarySchema.h"
#include "library/LibrarySearchIndex.h"
#include "library/db/LibraryDatabase.h"
#include "library/repository/LibraryRepository.h"
#include "library/repository/SongRepository.h"
#include "library/sync/LibrarySyncPages.h"
#include "library/sync/LibrarySyncService.h"
#include "model/MusicServerSettings.h"
#include "model/ServerConfig.h"
#include "servers/MusicServerClient.h"
#include "servers/MusicService.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QDir>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QUrlQuery>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

constexpr int songCount = 100'000;

// A Navidrome-like server on 127.0.0.1 that answers the login and pages of a
// library held in memory, as fast as it can: the cost measured is the client's.
class SongPageServer : public QObject
{
public:
    SongPageServer()
    {
        m_songs.reserve(songCount);
        for (int n = 0; n < songCount; ++n) {
            const QByteArray id = QByteArray::number(n);
            const QByteArray artist = "Artist " + QByteArray::number(n % 1000);
            const QByteArray album = "Album " + QByteArray::number(n / 12);
            m_songs.push_back("{\"id\":\"s-" + id + "\",\"title\":\"Track " + id + "\",\"album\":\"" + album
                + "\",\"albumId\":\"al-" + QByteArray::number(n / 12) + "\",\"artist\":\"" + artist
                + "\",\"artistId\":\"ar-" + QByteArray::number(n % 1000) + "\",\"albumArtist\":\"" + artist
                + "\",\"albumArtistId\":\"ar-" + QByteArray::number(n % 1000)
                + "\",\"trackNumber\":" + QByteArray::number(n % 12 + 1)
                + ",\"discNumber\":1,\"year\":2019,\"size\":34759000,\"suffix\":\"flac\",\"duration\":201.47,"
                  "\"bitRate\":900,\"path\":\""
                + artist + "/" + album + "/" + id
                + ".flac\",\"playCount\":2,\"starred\":false,\"hasCoverArt\":true,\"createdAt\":\"2024-03-01T10:00:"
                  "00Z\","
                  "\"rating\":0,\"rgAlbumGain\":-5.8,\"rgAlbumPeak\":0.912,\"rgTrackGain\":-6.2,\"rgTrackPeak\":0."
                  "891}");
        }
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                socket->setParent(this);
                QObject::connect(socket, &QTcpSocket::readyRead, this, [this, socket] { serve(socket); });
            }
        });
    }

    QString baseUrl() const { return u"http://127.0.0.1:%1/"_s.arg(m_server.serverPort()); }

private:
    void serve(QTcpSocket* socket)
    {
        QByteArray& buffer = m_buffers[socket];
        buffer += socket->readAll();
        for (;;) {
            const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
            if (headEnd < 0)
                return;
            const QByteArray head = buffer.left(headEnd);
            qsizetype length = 0;
            for (const QByteArray& line : head.split('\n')) {
                if (line.toLower().startsWith("content-length:"))
                    length = line.mid(15).trimmed().toLongLong();
            }
            if (buffer.size() < headEnd + 4 + length)
                return;
            const QByteArray target = head.left(head.indexOf('\r')).split(' ').value(1);
            buffer.remove(0, headEnd + 4 + length);
            answer(socket, target);
        }
    }

    void answer(QTcpSocket* socket, const QByteArray& target)
    {
        QByteArray body = "{}";
        QByteArray extra;
        if (target.startsWith("/auth/login")) {
            body
                = R"({"id":"u1","isAdmin":true,"name":"Alice","subsonicSalt":"a1b2c3","subsonicToken":"t","token":"session","username":"alice"})";
        } else if (target.startsWith("/api/song")) {
            const QUrlQuery query(QString::fromLatin1(target.mid(target.indexOf('?') + 1)));
            const int start = query.queryItemValue(u"_start"_s).toInt();
            const int end = std::min(query.queryItemValue(u"_end"_s).toInt(), songCount);
            const bool descending = query.queryItemValue(u"_order"_s) == u"DESC";
            body = "[";
            for (int i = start; i < end; ++i) {
                if (i > start)
                    body += ',';
                body += m_songs[size_t(descending ? songCount - 1 - i : i)];
            }
            body += ']';
            extra = "X-Total-Count: " + QByteArray::number(songCount) + "\r\n";
        }
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: "
            + QByteArray::number(body.size()) + "\r\n" + extra + "\r\n" + body);
    }

    QTcpServer m_server;
    std::vector<QByteArray> m_songs;
    QHash<QTcpSocket*, QByteArray> m_buffers;
};

// The client of a logged-in server on the loopback server, and a library file.
struct SyncBench
{
    SyncBench()
    {
        registry.clientName = u"Tolvane"_s;
        record = std::make_shared<ServerConfig>(MusicServerType::navidrome,
            QList<HostInfo> { HostInfo { server.baseUrl(), true } },
            QList<ServerCredential> { ServerCredential(u"alice"_s, u"s3cr3t!"_s) });
        registry.registerServer(record, true);
        music.applyServerSettings(&registry);
        client = music.clientForServer(*record).get();
        QCoro::waitFor(client->ensureConnected());
    }

    void freshDatabase()
    {
        folder = std::make_unique<QTemporaryDir>();
        db = QCoro::waitFor(openLibraryDatabaseAt(QDir(folder->path()).filePath(u"tolvane.db"_s), std::nullopt));
        services.setLibraryDatabase(db);
        // For trying connection settings without a rebuild, e.g.
        // TOLVANE_BENCH_PRAGMAS="wal_autocheckpoint=1000;cache_size=-2000".
        for (const QString& pragma : qEnvironmentVariable("TOLVANE_BENCH_PRAGMAS").split(u';', Qt::SkipEmptyParts))
            QCoro::waitFor(db->execute(u"PRAGMA "_s + pragma));
    }

    LibrarySyncContext context()
    {
        LibrarySyncContext c;
        c.bus = &services.eventBus();
        c.incrementalSync = [] { return true; };
        c.serverRegistered = [](const QString&) { return true; };
        c.canListAllSongs = [](const MusicServerClient&) { return true; };
        return c;
    }

    AppServices services;
    SongPageServer server;
    MusicServerSettings registry;
    std::shared_ptr<ServerConfig> record;
    MusicService music;
    MusicServerClient* client = nullptr;
    std::unique_ptr<QTemporaryDir> folder;
    std::shared_ptr<LibraryDatabase> db;
};

SyncBench* shared = nullptr;

SyncBench& bench()
{
    if (!shared)
        shared = new SyncBench;
    return *shared;
}

// Before the application object goes: the database thread, the sockets and
// the temporary folder end while the event loop they belong to still exists.
void releaseBench()
{
    delete shared;
    shared = nullptr;
}

QCoro::Task<int> fetchAllWithoutWriting(MusicServerClient& client)
{
    int songs = 0;
    for (int first = 1;; first += 2) {
        const SortOption newestFirst { Sort::recentAdd, false };
        SyncPages<Song> pair = co_await fetchSongPagePair(client, first, newestFirst);
        const QList<LibrarySong> rows = librarySongsFromSongs(pair.items, u"bench"_s);
        songs += int(rows.size());
        if (pair.items.isEmpty() || !pair.hasMore)
            break;
    }
    co_return songs;
}

// The song step of a forced synchronisation into an empty library.
void BM_SyncAllSongs(benchmark::State& state)
{
    SyncBench& b = bench();
    for (auto _ : state) {
        state.PauseTiming();
        b.freshDatabase();
        // Made on the fresh database's repository.
        LibrarySyncService sync(b.context(), *b.services.libraryRepository());
        state.ResumeTiming();
        QCoro::waitFor(sync.syncSongs(u"bench00001"_s, 0, *b.client, true));
    }
    const int stored = int(QCoro::waitFor(b.db->query(u"SELECT count(*) n FROM song"_s)).first().integer(u"n"));
    if (stored != songCount)
        state.SkipWithError("not every song was stored");
    state.SetItemsProcessed(state.iterations() * songCount);
}

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// What a library holds at the end, to tell that two ways of filling it agree.
QString librarySignature(LibraryDatabase& db)
{
    QString signature;
    for (const QString& sql : { u"SELECT type || ' ' || name || ' ' || ifnull(sql, '') FROM sqlite_master "
                                "WHERE name NOT LIKE 'sqlite_stat%' ORDER BY name"_s,
             u"SELECT count(*) || ' ' || total(length(_id)) || ' ' || total(length(title_alpha)) "
             "|| ' ' || ifnull(sum(duration), 0) || ' ' || total(length(folder_id)) FROM song"_s,
             u"SELECT count(*) || ' ' || total(length(_id)) || ' ' || total(length(parent_id)) "
             "|| ' ' || total(length(folder_name_alpha)) FROM folder"_s,
             u"SELECT count(*) FROM local_song"_s }) {
        for (const SqlRow& row : QCoro::waitFor(db.query(sql)))
            signature += row.at(0).toString() + u'\n';
    }
    return signature;
}

// The copy statements: "SELECT *" into a table of the same shape lets SQLite
// move whole records and build each index in order; naming the columns makes
// it insert row by row and keep every index as it goes, as a sync does.
const QString wholeRows = u"INSERT INTO main.folder SELECT * FROM source.folder; "
                          "INSERT INTO main.song SELECT * FROM source.song"_s;
const QString rowByRow = [] {
    const QString folders = folderColumns().join(u", "_s);
    const QString songs = songColumns().join(u", "_s);
    return u"INSERT INTO main.folder (%1) SELECT %1 FROM source.folder; "
           "INSERT INTO main.song (%2) SELECT %2 FROM source.song"_s.arg(folders, songs);
}();

// A fresh library filled from `source` by `statements` in one transaction; answers its time.
double copyInto(SyncBench& b, const QString& source, const QString& statements)
{
    b.freshDatabase();
    QCoro::waitFor(b.db->execute(u"ATTACH DATABASE ? AS source"_s, { source }));
    auto copy = [statements](SqliteDatabase& db) {
        const auto start = std::chrono::steady_clock::now();
        db.executeScript(u"BEGIN IMMEDIATE; "_s + statements + u"; COMMIT"_s);
        return secondsSince(start);
    };
    const double took = QCoro::waitFor(b.db->run(std::move(copy)));
    QCoro::waitFor(b.db->execute(u"DETACH DATABASE source"_s));
    return took;
}

// A whole song step against SQLite's own copy of the rows it wrote, into the
// same schema with the same indexes, round after round on the same machine:
// a busy machine slows both alike, so their ratio is the figure that counts.
void BM_SyncAgainstCopy(benchmark::State& state)
{
    SyncBench& b = bench();
    // The rows to copy: those of one sync, kept in a file of their own.
    b.freshDatabase();
    {
        LibrarySyncService sync(b.context(), *b.services.libraryRepository());
        QCoro::waitFor(sync.syncSongs(u"bench00001"_s, 0, *b.client, true));
    }
    const QString expected = librarySignature(*b.db);
    const std::unique_ptr<QTemporaryDir> sourceFolder = std::move(b.folder);
    const QString source = QDir(sourceFolder->path()).filePath(u"tolvane.db"_s);
    b.db.reset();
    b.services.setLibraryDatabase(nullptr);

    // The first read of the source file comes from the disk; no round pays for it.
    copyInto(b, source, wholeRows);
    double syncSeconds = 0;
    double copySeconds = 0;
    double insertSeconds = 0;
    double rebuildSeconds = 0;
    int round = 0;
    for (auto _ : state) {
        b.freshDatabase();
        double took = 0;
        {
            LibrarySyncService sync(b.context(), *b.services.libraryRepository());
            const auto start = std::chrono::steady_clock::now();
            QCoro::waitFor(sync.syncSongs(u"bench00001"_s, 0, *b.client, true));
            took = secondsSince(start);
        }
        // The keyword index a whole synchronisation rebuilds after its steps.
        const auto rebuildStart = std::chrono::steady_clock::now();
        QCoro::waitFor(refreshSongSearchIndex(*b.db));
        const double rebuilt = secondsSince(rebuildStart);
        if (librarySignature(*b.db) != expected)
            state.SkipWithError("the sync did not write the same library");

        const double copied = copyInto(b, source, wholeRows);
        if (librarySignature(*b.db) != expected)
            state.SkipWithError("the copy does not hold the same library");
        const double inserted = copyInto(b, source, rowByRow);
        if (librarySignature(*b.db) != expected)
            state.SkipWithError("the row-by-row copy does not hold the same library");

        state.SetIterationTime(took);
        syncSeconds += took;
        copySeconds += copied;
        insertSeconds += inserted;
        rebuildSeconds += rebuilt;
        std::fprintf(stderr,
            "round %d: sync %.0f ms, INSERT...SELECT %.0f ms (ratio %.2f), row by row %.0f ms (ratio %.2f), "
            "keyword index rebuild %.0f ms (sync and rebuild: ratio %.2f)\n",
            ++round, took * 1000, copied * 1000, took / copied, inserted * 1000, took / inserted, rebuilt * 1000,
            (took + rebuilt) / copied);
    }
    state.counters["sync_ms"] = syncSeconds * 1000 / double(state.iterations());
    state.counters["copy_ms"] = copySeconds * 1000 / double(state.iterations());
    state.counters["ratio"] = syncSeconds / copySeconds;
    state.counters["rows_ms"] = insertSeconds * 1000 / double(state.iterations());
    state.counters["rows_ratio"] = syncSeconds / insertSeconds;
    state.counters["rebuild_ms"] = rebuildSeconds * 1000 / double(state.iterations());
    state.counters["with_rebuild_ratio"] = (syncSeconds + rebuildSeconds) / copySeconds;
    state.SetItemsProcessed(state.iterations() * songCount);
}

// The same pages fetched and parsed, nothing written.
void BM_FetchAllSongsWithoutWriting(benchmark::State& state)
{
    SyncBench& b = bench();
    for (auto _ : state) {
        const int songs = QCoro::waitFor(fetchAllWithoutWriting(*b.client));
        if (songs != songCount)
            state.SkipWithError("not every song was fetched");
    }
    state.SetItemsProcessed(state.iterations() * songCount);
}

// Only the writes of a whole walk: the same songs, already parsed, in batches
// of two pages.
void BM_WriteAllSongs(benchmark::State& state)
{
    SyncBench& b = bench();
    QList<QList<LibrarySong>> batches;
    for (int first = 1;; first += 2) {
        SyncPages<Song> pair
            = QCoro::waitFor(fetchSongPagePair(*b.client, first, SortOption { Sort::recentAdd, false }));
        if (pair.items.isEmpty())
            break;
        batches.append(librarySongsFromSongs(pair.items, u"bench"_s));
        if (!pair.hasMore)
            break;
    }
    for (auto _ : state) {
        state.PauseTiming();
        b.freshDatabase();
        state.ResumeTiming();
        for (const QList<LibrarySong>& batch : std::as_const(batches))
            QCoro::waitFor(b.services.libraryRepository()->saveSongsWithFolders(batch));
    }
    state.SetItemsProcessed(state.iterations() * songCount);
}

BENCHMARK(BM_SyncAgainstCopy)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_WriteAllSongs)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_SyncAllSongs)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_FetchAllSongsWithoutWriting)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    releaseBench();
    benchmark::Shutdown();
    return 0;
}
