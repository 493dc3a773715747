#pragma once

#include "core/http/HttpBody.h"
#include "core/http/HttpServer.h"
#include "playback/PlaybackServers.h"

#include <QByteArray>
#include <QHostAddress>
#include <QString>

#include <memory>
#include <utility>

// The loopback origin and its playback servers that the playback benches share.
namespace benchorigin {

using namespace Qt::StringLiterals;

inline std::pair<QByteArray, QByteArray> headerLine(const QByteArray& name, const QByteArray& value)
{
    return { name, value };
}

// Serves the one file at any path, with Range; streamed from memory with its
// length, or as one body.
class Origin
{
public:
    Origin(QByteArray file, bool streamed)
        : m_file(std::move(file))
        , m_streamed(streamed)
        , m_server([this](std::shared_ptr<HttpServerRequest> request) { return answer(std::move(request)); })
    {
        // Port 0 lets the system pick a free port, which base() reads back.
        m_server.listen(QHostAddress::LocalHost, 0);
    }
    QString base() const { return u"http://127.0.0.1:"_s + QString::number(m_server.port()) + u"/"_s; }

private:
    QCoro::Task<HttpServerResponse> answer(std::shared_ptr<HttpServerRequest> request)
    {
        HttpServerResponse response;
        qint64 from = 0;
        const QByteArray range = request->header("Range");
        if (range.startsWith("bytes=")) {
            // Only the start is read, and the reply runs to the last byte: "bytes=400-" on a
            // 1000-byte file gives from 400, Content-Range "bytes 400-999/1000" and, when
            // streamed, Content-Length 600.
            from = range.mid(6, range.indexOf('-') - 6).toLongLong();
            response.status = 206;
            response.headers.append(headerLine("Content-Range",
                "bytes " + QByteArray::number(from) + "-" + QByteArray::number(m_file.size() - 1) + "/"
                    + QByteArray::number(m_file.size())));
        }
        response.headers.append(headerLine("Content-Type", "audio/mpeg"));
        response.headers.append(headerLine("Accept-Ranges", "bytes"));
        if (m_streamed) {
            response.headers.append(headerLine("Content-Length", QByteArray::number(m_file.size() - from)));
            response.stream = makeBodySource<HttpBytesSource>(from == 0 ? m_file : m_file.mid(from));
        } else {
            response.body = m_file.mid(from);
        }
        co_return response;
    }

    QByteArray m_file;
    bool m_streamed;
    // Declared last, so it is built after and destroyed before the file its handler reads through
    // this.
    HttpServer m_server;
};

// Every song streams from the origin at "music/<item id>" plus `query`.
class OriginServers : public PlaybackServers
{
public:
    explicit OriginServers(QString base, QString query = {})
        : m_base(std::move(base))
        , m_query(std::move(query))
    {
    }
    bool hasClient(const QString&) const override { return true; }
    QString currentBaseUrl(const QString&) override { return m_base; }
    std::optional<QString> streamUrl(
        const QString&, const QString& itemId, AudioFormat, const std::optional<QString>&, AudioQuality) override
    {
        // The base already ends in a slash, and the query has to bring its own question mark.
        return m_base + u"music/"_s + itemId + m_query;
    }
    HttpHeaders playbackHeaders(const QString&) const override { return {}; }

private:
    QString m_base;
    QString m_query;
};

} // namespace benchorigin
