/*
 * Provides a loopback origin server whose bodies can be compressed, slowed down or broken off, and
 * a table of servers that can point at it. A request reaches OriginServer::answer, which records
 * it, picks the route from the first path segment and returns either a finished body or a
 * CountingSource that is read piece by piece. FakePlaybackServers joins base, route and item id
 * into the URLs this server understands, so a base should come from OriginServer::base and the
 * item id should be a key in its files. The free functions at the top make headers and test data.
 */
#pragma once

#include "core/http/HttpServer.h"
#include "playback/PlaybackServers.h"

#include <QCoro/QCoroTimer>
#include <QMap>
#include <QRandomGenerator>
#include <QTimer>
#include <QUrlQuery>

#include <zlib.h>

#include <memory>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace playbacktest {

inline std::pair<QByteArray, QByteArray> header(const QByteArray& name, const QByteArray& value)
{
    return { name, value };
}

// Compresses the whole input in one deflate call, so the output buffer must be large enough from
// the start.
inline QByteArray gzipped(const QByteArray& data)
{
    z_stream stream {};
    // Adding 16 to the window bits makes zlib write a gzip header and trailer instead of its own
    // format, to match the Content-Encoding the gzip route declares.
    deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    // deflateBound works from the stream's settings, so it has to follow deflateInit2. It gives an
    // upper limit, and the buffer is cut to the real size afterwards.
    QByteArray out(qsizetype(deflateBound(&stream, uLong(data.size()))) + 32, '\0');
    // The cast only satisfies the zlib type; deflate reads from next_in and does not write to it.
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    stream.avail_in = uInt(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = uInt(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(qsizetype(stream.total_out));
    deflateEnd(&stream);
    return out;
}

// The same size and seed give the same bytes, so a test can build the expected data again. Such
// bytes hardly compress.
inline QByteArray randomBytes(qsizetype size, quint32 seed = 7)
{
    QRandomGenerator random(seed);
    QByteArray bytes(size, '\0');
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char(random.bounded(256));
    return bytes;
}

// Hands out a body as the server pulls it, counting what it gave; it can be
// paced and cut off after a number of bytes.
class CountingSource : public HttpBodySource
{
public:
    // A negative cutAt means no cut and a zero pace means no limit on speed.
    CountingSource(QByteArray bytes, qint64 cutAt = -1, std::chrono::milliseconds pace = 0ms)
        : m_bytes(std::move(bytes))
        , m_cutAt(cutAt)
    {
        m_timer.setInterval(pace);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            // Each tick permits another 16 KiB, and what is not read adds up. At 5 ms per tick
            // that is roughly 3.2 MB a second at most.
            m_allowance += 16 * 1024;
            Q_EMIT readyRead();
        });
        // A paced source starts with an allowance of zero and gives nothing before the first tick.
        // An unpaced one gets the largest qint64, which no body can use up.
        if (pace > 0ms)
            m_timer.start();
        else
            m_allowance = std::numeric_limits<qint64>::max();
        // Posted to the event loop, because nobody can be connected to the signal while the
        // constructor still runs.
        QTimer::singleShot(0, this, &HttpBodySource::readyRead);
    }
    // An empty result can mean waiting for the next tick, a cut or the end; atEnd and errorString
    // tell these apart.
    QByteArray read(qint64 maxBytes) override
    {
        // A cut beyond the body is limited to its size. With 100 bytes, a cut at 40 and requests
        // of 64, the first read gives 40 bytes and the next none.
        qint64 end = m_cutAt >= 0 ? std::min<qint64>(m_cutAt, m_bytes.size()) : m_bytes.size();
        const qint64 take = std::min({ maxBytes, end - m_offset, m_allowance });
        if (take <= 0)
            return {};
        m_allowance -= take;
        const QByteArray out = m_bytes.mid(m_offset, take);
        m_offset += take;
        served += take;
        return out;
    }
    // With a cut set this is never true, so the body ends in the error below and not as complete,
    // even when the cut lies beyond its last byte.
    bool atEnd() const override { return m_cutAt < 0 && m_offset >= m_bytes.size(); }
    QString errorString() const override
    {
        return m_cutAt >= 0 && m_offset >= std::min<qint64>(m_cutAt, m_bytes.size()) ? u"cut"_s : QString();
    }
    qint64 served = 0;

private:
    QByteArray m_bytes;
    qint64 m_offset = 0;
    qint64 m_cutAt;
    qint64 m_allowance = 0;
    QTimer m_timer;
};

// An origin server on 127.0.0.1 made of the HTTP core. Routes:
//   /music/<name>            the file, with Range
//   /gzip/<name>             the file gzip-coded, with an earlier warning header
//   /same/<name>             302 to /music/<name>?moved=1 on this server
//   /away                    302 to another host
//   /slow/<name>             the file, 16 KiB every 5 ms
//   /cut/<name>?at=N         the full length declared, cut after N bytes
//   /page/<name>             the canned answer of that name
//   anything else            a 404 page
struct CannedAnswer
{
    int status = 200;
    QByteArray contentType;
    QByteArray body;
};

struct OriginServer
{
    QMap<QString, QByteArray> files;
    QMap<QString, CannedAnswer> pages;
    // Copies, so a test can still inspect a request after the server has let go of it.
    QList<HttpServerRequest> seen;
    // Only the newest streamed body is kept. Sharing it lets a test read served after the response
    // is gone.
    std::shared_ptr<CountingSource> lastSource;
    // Declared last and so destroyed first, while the maps its handler reads still exist. The
    // handler captures this, so the struct must stay at its address.
    std::unique_ptr<HttpServer> server;

    OriginServer()
    {
        server = std::make_unique<HttpServer>(
            [this](std::shared_ptr<HttpServerRequest> request) { return answer(std::move(request)); });
        // Port 0 lets the system choose a free port; base reads the chosen one back.
        server->listen(QHostAddress::LocalHost, 0);
    }
    QString base() const { return u"http://127.0.0.1:"_s + QString::number(server->port()) + u"/"_s; }

    QCoro::Task<HttpServerResponse> answer(std::shared_ptr<HttpServerRequest> request)
    {
        seen.append(*request);
        const QString path = QString::fromUtf8(QByteArray::fromPercentEncoding(request->path));
        // "/music/a/b.mp3" gives the kind "music" and the name "a/b.mp3". Decoding comes before
        // the split, so an encoded slash separates too.
        const QString name = path.section(u'/', 2);
        const QString kind = path.section(u'/', 1, 1);
        HttpServerResponse response;
        if (kind == u"away"_s) {
            response.status = 302;
            response.headers.append(header("Location", "http://127.0.0.2:9/elsewhere?x=1"));
            co_return response;
        }
        // A page without a canned answer falls through to the 404 below, since "page" is not among
        // the file kinds.
        if (kind == u"page"_s && pages.contains(name)) {
            const CannedAnswer canned = pages.value(name);
            response.status = canned.status;
            if (!canned.contentType.isEmpty())
                response.headers.append(header("Content-Type", canned.contentType));
            response.body = canned.body;
            co_return response;
        }
        static const QStringList kinds { u"music"_s, u"gzip"_s, u"same"_s, u"slow"_s, u"cut"_s };
        if (!files.contains(name) || !kinds.contains(kind))
            co_return HttpServerResponse::text(404, "<html>not here</html>");
        const QByteArray file = files.value(name);
        if (kind == u"same"_s) {
            response.status = 302;
            response.headers.append(header("Location", (u"/music/"_s + name + u"?moved=1"_s).toUtf8()));
            co_return response;
        }
        if (kind == u"gzip"_s) {
            response.headers.append(header("Content-Encoding", "gzip"));
            response.headers.append(header("Warning", "199 origin \"old\""));
            response.body = gzipped(file);
            co_return response;
        }
        qint64 cutAt = -1;
        std::chrono::milliseconds pace = 0ms;
        // Without an "at" value the conversion gives 0, and the body breaks off before its first
        // byte.
        if (kind == u"cut"_s)
            cutAt = QUrlQuery(QString::fromUtf8(request->query)).queryItemValue(u"at"_s).toLongLong();
        if (kind == u"slow"_s)
            pace = 5ms;
        qint64 from = 0;
        const QByteArray range = request->header("Range");
        // Only the start of the range is used and the answer runs to the end of the file. For 1000
        // bytes, "bytes=100-" gives status 206, the range 100-999/1000 and a length of 900.
        if (range.startsWith("bytes=")) {
            from = range.mid(6, range.indexOf('-') - 6).toLongLong();
            response.status = 206;
            response.headers.append(header("Content-Range",
                "bytes " + QByteArray::number(from) + "-" + QByteArray::number(file.size() - 1) + "/"
                    + QByteArray::number(file.size())));
        }
        response.headers.append(header("Content-Type", "audio/mpeg"));
        response.headers.append(header("Accept-Ranges", "bytes"));
        response.headers.append(header("Content-Length", QByteArray::number(file.size() - from)));
        // The cut counts from the start of the file but the source only holds the rest, so it is
        // shifted: a cut at 600 with a start at 100 leaves 500 bytes.
        lastSource = makeBodySource<CountingSource>(file.mid(from), cutAt >= 0 ? cutAt - from : -1, pace);
        response.stream = lastSource;
        co_return response;
    }
};

// Servers by id, each on a base URL; the stream URL names the song's file
// under "music/" and carries a secret in its query.
class FakePlaybackServers : public PlaybackServers
{
public:
    // Each base must end in a slash, because the route is appended directly.
    QMap<QString, QString> bases;
    // Changing this sends the same song through another route: "slow" gives the paced body, "same"
    // a redirect first.
    QString route = u"music"_s;

    bool hasClient(const QString& serverId) const override { return bases.contains(serverId); }
    QString currentBaseUrl(const QString& serverId) override { return bases.value(serverId); }
    // Format and quality do not affect the URL. An id without a base gives no URL at all.
    std::optional<QString> streamUrl(const QString& serverId, const QString& itemId, AudioFormat,
        const std::optional<QString>&, AudioQuality) override
    {
        if (!bases.contains(serverId))
            return std::nullopt;
        return bases.value(serverId) + route + u"/"_s + itemId + u"?u=alice&p=s3cr3t"_s;
    }
    HttpHeaders playbackHeaders(const QString& serverId) const override
    {
        if (!bases.contains(serverId))
            return {};
        return { { "X-Auth", "secret-token" } };
    }
};

} // namespace playbacktest
