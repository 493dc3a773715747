#pragma once

// A Navidrome-like server of 100,000 songs on 127.0.0.1 and a logged-in client
// of it with a library file, shared by the sync benches.

#include "app/AppServices.h"
#include "app/Stages.h"
#include "library/LibrarySchema.h"
#include "library/db/LibraryDatabase.h"
#include "library/sync/LibrarySyncService.h"
#include "model/MusicServerSettings.h"
#include "model/ServerConfig.h"
#include "servers/MusicServerClient.h"
#include "servers/MusicService.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QHash>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QUrlQuery>

#include <unistd.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace syncbench {

using namespace Qt::StringLiterals;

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
    // With `serverThread`, the server answers from a thread of its own, so that
    // the UI thread does only the client's work.
    explicit SyncBench(bool serverThread = false)
    {
        if (serverThread) {
            serverHost.start();
            serverAnchor.moveToThread(&serverHost);
            QMetaObject::invokeMethod(
                &serverAnchor, [this] { server = std::make_unique<SongPageServer>(); }, Qt::BlockingQueuedConnection);
        } else {
            server = std::make_unique<SongPageServer>();
        }
        registry.clientName = u"Tolvane"_s;
        record = std::make_shared<ServerConfig>(MusicServerType::navidrome,
            QList<HostInfo> { HostInfo { server->baseUrl(), true } },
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
        libraryStage.emplace(services, db);
        // For trying connection settings without a rebuild, e.g.
        // TOLVANE_BENCH_PRAGMAS="wal_autocheckpoint=1000;cache_size=-2000".
        for (const QString& pragma : qEnvironmentVariable("TOLVANE_BENCH_PRAGMAS").split(u';', Qt::SkipEmptyParts))
            QCoro::waitFor(db->execute(u"PRAGMA "_s + pragma));
    }

    ~SyncBench()
    {
        if (serverHost.isRunning()) {
            QMetaObject::invokeMethod(
                &serverAnchor, [this] { server.reset(); }, Qt::BlockingQueuedConnection);
            serverHost.quit();
            serverHost.wait();
        }
    }

    LibrarySyncContext context()
    {
        // No settings: incremental; the none servers keep every server and list all songs.
        return LibrarySyncContext { .bus = &services.eventBus() };
    }

    QThread serverHost;
    // Lives on the server's thread once it runs; its calls run there.
    QObject serverAnchor;
    std::unique_ptr<SongPageServer> server;
    AppServices services;
    std::optional<LibraryStage> libraryStage;
    MusicServerSettings registry;
    std::shared_ptr<ServerConfig> record;
    MusicService music;
    MusicServerClient* client = nullptr;
    std::unique_ptr<QTemporaryDir> folder;
    std::shared_ptr<LibraryDatabase> db;
};

// CPU seconds (user and system) from a /proc stat file.
inline double cpuSecondsIn(const std::string& statPath)
{
    std::ifstream stat(statPath);
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The fields after the name, which is in parentheses and may hold spaces.
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    double ticks = 0;
    for (int n = 3; n <= 15 && fields >> field; ++n) {
        if (n == 14 || n == 15)
            ticks += std::stod(field);
    }
    return ticks / double(sysconf(_SC_CLK_TCK));
}

// CPU seconds a thread of this process has used.
inline double threadCpuSeconds(long tid)
{
    return cpuSecondsIn("/proc/self/task/" + std::to_string(tid) + "/stat");
}

// CPU seconds of the whole process, every thread.
inline double processCpuSeconds()
{
    return cpuSecondsIn("/proc/self/stat");
}

} // namespace syncbench
