#pragma once

#include "core/http/HttpBody.h"
#include "core/http/HttpServer.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <chrono>
#include <memory>

class QThread;
class HttpUpstream;
struct UpstreamTransfer;
class UpstreamPool;
class UpstreamLink;

struct HttpUpstreamRequest
{
    // "GET" or "HEAD".
    QByteArray method = "GET";
    QUrl url;
    HttpHeaderList headers;
};

// One answer of the upstream client. Status and headers come first
// (headersReady()), then the body is read as it arrives. The connection is not
// read while the reply holds its cap unread, so a slow reader slows the
// transfer.
//
// A transfer failure shows in errorString(): before the headers it comes with
// status() 0; after them it shows once the bytes that did arrive are read, and
// atEnd() never turns true for a body that was cut.
class HttpUpstreamReply : public HttpBodySource
{
    Q_OBJECT
public:
    ~HttpUpstreamReply() override;

    // The headers arrived, or the request failed before them.
    bool hasHeaders() const { return m_headersDone || !m_failure.isEmpty(); }
    int status() const { return m_headersDone ? m_status : 0; }
    const HttpHeaderList& headers() const { return m_headers; }
    // Body bytes held, not read yet.
    qint64 buffered() const;

    QByteArray read(qint64 maxBytes) override;
    qint64 nextPieceSize() const override;
    bool atEnd() const override;
    QString errorString() const override;
    // Closes the connection unless the answer was already whole.
    void abandon() override;
    // Known with the headers.
    bool endsWithClose() const override { return m_endsWithClose; }

Q_SIGNALS:
    void headersReady();

private:
    friend class HttpUpstream;
    explicit HttpUpstreamReply(std::shared_ptr<UpstreamTransfer> transfer);
    void transferChanged();

    std::shared_ptr<UpstreamTransfer> m_transfer;
    UpstreamLink* m_link = nullptr;
    bool m_headersDone = false;
    bool m_headersAnnounced = false;
    int m_status = 0;
    HttpHeaderList m_headers;
    bool m_endsWithClose = false;
    QString m_failure;
    bool m_abandoned = false;
};

// A small HTTP/1.1 client for streaming answers: GET and HEAD with the given
// headers, redirects handed back as they are, bodies with a length, chunked or
// ending with the connection. https is verified against the system's
// certificates. Connections are read on a thread of their own, and finished
// ones are kept for the next request to the same scheme, host and port.
class HttpUpstream : public QObject
{
    Q_OBJECT
public:
    struct Limits
    {
        // Body bytes a reply holds before its connection is no longer read.
        qint64 readCap = 1024 * 1024;
        // The socket's own read buffer and the kernel's receive buffer: fixed,
        // so the kernel does not grow it behind a reader that has stopped.
        int socketBufferSize = 256 * 1024;
        int maxIdlePerHost = 4;
        std::chrono::milliseconds idleTimeout = std::chrono::seconds(30);
    };

    explicit HttpUpstream(QObject* parent = nullptr);
    explicit HttpUpstream(Limits limits, QObject* parent = nullptr);
    ~HttpUpstream() override;

    std::shared_ptr<HttpUpstreamReply> send(HttpUpstreamRequest request);
    // Closes the kept connections; answers still running go on.
    void dropIdle();
    const Limits& limits() const { return m_limits; }

private:
    Limits m_limits;
    QThread* m_thread = nullptr;
    UpstreamPool* m_pool = nullptr;
};
