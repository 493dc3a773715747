/*
 * Answers one request per connection on the event loop of the test. accept() gives each socket its
 * own Stream, held by the lambdas on the socket's signals; readyRead gathers the request head and
 * writes the answer's headers once. The body then comes either from a timer on the socket or from
 * pump(), which bytesWritten calls again as the buffer drains. The byte and request counters run
 * across all connections.
 */
#include "StreamingOrigin.h"

#include "core/http/HttpServer.h"

#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

constexpr qint64 chunkBytes = 64 * 1024;
// Keeps the socket's own buffer short, so that what was sent follows what the
// reader took.
constexpr qint64 queuedBytes = 256 * 1024;

} // namespace

struct StreamingOrigin::Stream
{
    // Turns null once the socket has deleted itself after disconnecting, which pump() checks.
    QPointer<QTcpSocket> socket;
    QByteArray head;
    bool answering = false;
    qint64 remaining = 0;
};

StreamingOrigin::StreamingOrigin(Answer answer, QObject* parent)
    : QObject(parent)
    , m_answer(std::move(answer))
    , m_server(new QTcpServer(this))
{
    connect(m_server, &QTcpServer::newConnection, this, &StreamingOrigin::accept);
    // Port 0 has the system pick a free port, which url() reads back.
    if (!m_server->listen(QHostAddress::LocalHost, 0))
        qFatal("the streaming origin could not listen");
}

StreamingOrigin::~StreamingOrigin()
{
    m_server->close();
}

QUrl StreamingOrigin::url(const QString& path) const
{
    return QUrl(u"http://127.0.0.1:%1%2"_s.arg(m_server->serverPort()).arg(path));
}

void StreamingOrigin::accept()
{
    while (QTcpSocket* socket = m_server->nextPendingConnection()) {
        socket->setParent(this);
        auto stream = std::make_shared<Stream>();
        stream->socket = socket;
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        // With the socket as context these connections end with it, which lets go of the stream
        // they share.
        connect(socket, &QTcpSocket::bytesWritten, socket, [this, stream] { pump(stream.get()); });
        connect(socket, &QTcpSocket::readyRead, socket, [this, stream, socket] {
            stream->head += socket->readAll();
            if (stream->answering || !stream->head.contains("\r\n\r\n"))
                return;
            stream->answering = true;
            ++m_requests;
            // HEAD gets the same headers, even a Content-Length, but has no body bytes to send.
            const bool head = stream->head.startsWith("HEAD ");
            QByteArray out = "HTTP/1.1 " + QByteArray::number(m_answer.status) + ' ' + httpReasonPhrase(m_answer.status)
                + "\r\nContent-Type: " + m_answer.contentType + "\r\n";
            if (m_answer.announced)
                out += "Content-Length: " + QByteArray::number(*m_answer.announced) + "\r\n";
            out += "Connection: close\r\n\r\n";
            socket->write(out);
            stream->remaining = head ? 0 : m_answer.length;
            if (m_answer.trickle.count() > 0) {
                auto* timer = new QTimer(socket);
                connect(timer, &QTimer::timeout, socket, [this, stream, timer] {
                    // The last portion is cut to what is left: 5 bytes by 2 go out as 2, 2 and 1,
                    // and the third tick also closes.
                    const qint64 size = std::min(m_answer.trickleBytes, stream->remaining);
                    if (size > 0) {
                        stream->socket->write(QByteArray(size, 'x'));
                        stream->remaining -= size;
                        m_sent += size;
                    }
                    if (stream->remaining == 0) {
                        timer->stop();
                        stream->socket->disconnectFromHost();
                    }
                });
                timer->start(m_answer.trickle);
                return;
            }
            pump(stream.get());
        });
    }
}

void StreamingOrigin::pump(Stream* stream)
{
    QTcpSocket* socket = stream->socket;
    // Writing the headers also raises bytesWritten; with a trickle set, that must not add body
    // bytes beside the timer.
    if (!socket || !stream->answering || m_answer.trickle.count() > 0)
        return;
    // The limit is checked before a chunk is added, so just under 320 KiB can wait in the buffer.
    while (stream->remaining > 0 && socket->bytesToWrite() < queuedBytes
        && socket->state() == QAbstractSocket::ConnectedState) {
        const qint64 size = std::min(chunkBytes, stream->remaining);
        socket->write(QByteArray(size, 'x'));
        stream->remaining -= size;
        m_sent += size;
    }
    if (stream->remaining == 0 && socket->state() == QAbstractSocket::ConnectedState)
        socket->disconnectFromHost();
}
