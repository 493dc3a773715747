/*
 * Fetches HTTP and HTTPS resources for callers on one thread while the network work runs on
 * another. send() pairs a reply with a fetch on the network thread; the two share one
 * UpstreamTransfer under its mutex and otherwise talk through queued signals. The fetch opens or
 * reuses a connection, writes the request and parses the answer into the transfer until the cap is
 * reached. Reading from the reply frees room and wakes the fetch. A connection that can serve
 * another request goes back to the pool, and abandoning the reply stops its fetch.
 */
#include "core/http/HttpUpstream.h"

#include <QElapsedTimer>
#include <QMutex>
#include <QMutexLocker>
#include <QSslSocket>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <http_parser.h>

#include <climits>

using namespace Qt::StringLiterals;

// What a transfer on the network thread hands to its reply. Every field is
// read and written under the mutex.
struct UpstreamTransfer
{
    QMutex mutex;
    // The most body bytes the transfer may hold. send() raises it to at least 1, since with 0
    // there would be no room and the fetch would pause before reading anything.
    qint64 cap = 0;
    // The body as the socket delivered it; a piece read in part loses its
    // front in place, so the rest still goes on without a copy.
    QList<QByteArray> chunks;
    // The total size of chunks: publish() adds to it, read() subtracts, and abandon() clears both
    // together.
    qint64 buffered = 0;
    // Status, headers and endsWithClose mean something only once this is set; publish() fills all
    // four in one locked step.
    bool headersDone = false;
    int status = 0;
    HttpHeaderList headers;
    bool endsWithClose = false;
    // Excludes an error from the network side: fail() does nothing once the answer is complete.
    bool complete = false;
    QString error;
    // The network side stopped reading because the reply holds its cap.
    bool paused = false;
    // A change notice is on its way to the reply.
    bool notified = false;
    // Set from the reply's side. The fetch sees it on its next pull, and publish() then drops body
    // pieces instead of storing them.
    bool abandoned = false;
};

// The reply's side of the wires to its transfer on the network thread.
class UpstreamLink : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
Q_SIGNALS:
    void resume();
    void stop();
};

namespace {

// A line break in a value would end its header line early and turn the rest into another header; a
// colon or space in a name would move the place where the name ends.
bool isHeaderSafe(const QByteArray& name, const QByteArray& value)
{
    if (name.isEmpty())
        return false;
    for (const char c : name) {
        if (c <= ' ' || c == ':' || c == 127)
            return false;
    }
    return !value.contains('\r') && !value.contains('\n') && !value.contains('\0');
}

bool isHttps(const QUrl& url)
{
    return url.scheme().compare(u"https"_s, Qt::CaseInsensitive) == 0;
}

quint16 portOf(const QUrl& url)
{
    return quint16(url.port(isHttps(url) ? 443 : 80));
}

QByteArray hostHeaderOf(const QUrl& url)
{
    // QUrl gives an IPv6 host without brackets, so "::1" becomes "[::1]" here; otherwise its
    // colons would run into the port.
    QByteArray host = url.host(QUrl::FullyEncoded).toUtf8();
    if (host.contains(':'))
        host = '[' + host + ']';
    if (url.port() != -1 && url.port() != (isHttps(url) ? 443 : 80))
        host += ':' + QByteArray::number(url.port());
    return host;
}

QString keyOf(const QUrl& url)
{
    return url.scheme().toLower() + u"://"_s + url.host(QUrl::FullyEncoded).toLower() + u":"_s
        + QString::number(portOf(url));
}

void dispose(QTcpSocket* socket)
{
    // Comes before the abort, which emits signals of its own; they would otherwise reach a fetch
    // or pool that has already let go of the socket.
    socket->disconnect();
    socket->abort();
    socket->setParent(nullptr);
    // It may be inside one of its own signals.
    socket->deleteLater();
}

} // namespace

// The kept connections; lives on the network thread with every transfer.
class UpstreamPool : public QObject
{
    Q_OBJECT
public:
    explicit UpstreamPool(HttpUpstream::Limits limits)
        : m_limits(limits)
    {
    }
    ~UpstreamPool() override { dropAll(); }

    const HttpUpstream::Limits& limits() const { return m_limits; }

    // Hands over a usable connection or null. The caller becomes responsible for the socket, which
    // stays a child of the pool until use() gives it a new parent.
    QTcpSocket* take(const QString& key)
    {
        // keep() appends, so going backwards tries the most recently used connection first. Going
        // down also keeps the index valid after a takeAt().
        for (qsizetype i = m_idle.size() - 1; i >= 0; --i) {
            if (m_idle[i].key != key)
                continue;
            Idle idle = m_idle.takeAt(i);
            // Removes the idle wires, so the first bytes of the next answer do not make forget()
            // dispose of the socket.
            idle.socket->disconnect(this);
            // Waiting bytes on an idle connection belong to no request and would be parsed as the
            // start of the next answer. A connection that fails a test is disposed of and the
            // search goes on.
            if (idle.since.elapsed() < m_limits.idleTimeout.count()
                && idle.socket->state() == QAbstractSocket::ConnectedState && idle.socket->bytesAvailable() == 0)
                return idle.socket;
            dispose(idle.socket);
        }
        return nullptr;
    }

    // Takes over the socket. The caller must have disconnected its own slots first, as finish()
    // does.
    void keep(const QString& key, QTcpSocket* socket)
    {
        qsizetype sameKey = 0;
        for (const Idle& idle : std::as_const(m_idle))
            sameKey += idle.key == key ? 1 : 0;
        // Drops the oldest connections of this key until one more fits. With a limit of 2 and two
        // kept, the first goes, sameKey falls to 1 and the new one brings it back to 2.
        for (qsizetype i = 0; i < m_idle.size() && sameKey >= m_limits.maxIdlePerHost; ++i) {
            if (m_idle[i].key != key)
                continue;
            dispose(m_idle.takeAt(i).socket);
            --sameKey;
            // takeAt() moved the next entry into this index, so it has to be looked at again.
            --i;
        }
        // With a limit of 0 the loop above has emptied the key, and the new connection is not kept
        // either.
        if (m_limits.maxIdlePerHost <= 0) {
            dispose(socket);
            return;
        }
        socket->setParent(this);
        // Anything an idle connection hears means it is no longer usable.
        auto gone = [this, socket] { forget(socket); };
        connect(socket, &QTcpSocket::readyRead, this, gone);
        connect(socket, &QTcpSocket::disconnected, this, gone);
        connect(socket, &QTcpSocket::errorOccurred, this, gone);
        Idle idle { key, socket, {} };
        idle.since.start();
        m_idle.append(std::move(idle));
    }

    void dropAll()
    {
        // The list is emptied before the sockets are disposed of, so m_idle holds no entry for a
        // socket on its way out.
        const QList<Idle> idle = std::exchange(m_idle, {});
        for (const Idle& entry : idle)
            dispose(entry.socket);
    }

private:
    struct Idle
    {
        QString key;
        QTcpSocket* socket;
        // Started when the connection becomes idle; take() compares it with idleTimeout. No timer
        // runs, so an expired connection stays until a take() or keep() for its key, dropAll(), or
        // a signal from its socket removes it.
        QElapsedTimer since;
    };
    void forget(QTcpSocket* socket)
    {
        for (qsizetype i = 0; i < m_idle.size(); ++i) {
            if (m_idle[i].socket == socket) {
                m_idle.removeAt(i);
                dispose(socket);
                return;
            }
        }
    }

    HttpUpstream::Limits m_limits;
    QList<Idle> m_idle;
};

// One request on the network thread: connects (or takes a kept connection),
// sends the request, parses the answer into the transfer while it has room.
class UpstreamFetch : public QObject
{
    Q_OBJECT
public:
    // Built without a parent on the caller's thread, because an object with a parent cannot be
    // moved to another thread. start() sets the parent after the move.
    UpstreamFetch(std::shared_ptr<UpstreamTransfer> transfer, HttpUpstreamRequest request)
        : m_transfer(std::move(transfer))
        , m_request(std::move(request))
    {
        http_parser_init(&m_parser, HTTP_RESPONSE);
        m_parser.data = this;
        m_settings.on_header_field = &onHeaderField;
        m_settings.on_header_value = &onHeaderValue;
        m_settings.on_headers_complete = &onHeadersComplete;
        m_settings.on_body = &onBody;
        m_settings.on_message_complete = &onMessageComplete;
    }
    ~UpstreamFetch() override
    {
        if (m_socket) {
            // Cuts the signals first, so that abort() does not call peerClosed() on an object
            // being destroyed.
            m_socket->disconnect(this);
            m_socket->abort();
            delete m_socket;
            m_socket = nullptr;
        }
        // The client went away under a running transfer.
        if (!m_finished) {
            // Does by hand what finish() would do, without touching m_pool: this may run while the
            // pool is deleting its children. The error lets the reply learn that no more will
            // come.
            fail(u"the upstream client closed"_s);
            publish();
            notify();
        }
    }

    // Runs on the network thread once the fetch was moved there.
    void start(UpstreamPool* pool)
    {
        m_pool = pool;
        setParent(pool);
        // The reply may have been abandoned while this call was still queued; no connection is
        // opened then.
        if (isAbandoned()) {
            finish();
            return;
        }
        QTcpSocket* kept = pool->take(keyOf(m_request.url));
        if (kept)
            use(kept, true);
        else
            use(connectNew(), false);
    }
    void resume() { pull(); }
    void stop()
    {
        if (!m_finished)
            finish();
    }

Q_SIGNALS:
    void changed();

private:
    QTcpSocket* connectNew()
    {
        // Limits what Qt buffers for the socket. When a paused fetch leaves it full, Qt stops
        // reading from the system, and TCP flow control slows the server down.
        const int size = m_pool->limits().socketBufferSize;
        if (isHttps(m_request.url)) {
            auto* secure = new QSslSocket(this);
            secure->setReadBufferSize(size);
            secure->connectToHostEncrypted(m_request.url.host(), portOf(m_request.url));
            return secure;
        }
        auto* socket = new QTcpSocket(this);
        socket->setReadBufferSize(size);
        socket->connectToHost(m_request.url.host(), portOf(m_request.url));
        return socket;
    }

    // Makes the socket this fetch's own and wires it up. Used for the first attempt and again by
    // retryFresh().
    void use(QTcpSocket* socket, bool reused)
    {
        m_socket = socket;
        m_reused = reused;
        socket->setParent(this);
        connect(socket, &QTcpSocket::readyRead, this, &UpstreamFetch::pull);
        connect(socket, &QTcpSocket::disconnected, this, &UpstreamFetch::peerClosed);
        // A close by the server is reported both here and by disconnected(). Both lead to
        // peerClosed(), where m_peerClosed makes the second one do nothing.
        connect(socket, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) {
            if (error == QAbstractSocket::RemoteHostClosedError)
                peerClosed();
            else
                socketFailed();
        });
        // A kept connection emits no connected() again, so the request goes out at once. A new one
        // waits for the connection, or for the end of the TLS handshake.
        if (reused)
            sendRequest();
        else if (auto* secure = qobject_cast<QSslSocket*>(socket))
            connect(secure, &QSslSocket::encrypted, this, &UpstreamFetch::sendRequest);
        else
            connect(socket, &QTcpSocket::connected, this, &UpstreamFetch::sendRequest);
    }

    // A kept connection the server had closed meanwhile: the request got no
    // answer, so it goes once more on a new connection.
    bool retryFresh()
    {
        // Any byte of an answer, read or still waiting, rules out a second try. use() sets
        // m_reused to false for the new socket, so there is at most one retry.
        if (!m_reused || m_answerStarted || (m_socket && m_socket->bytesAvailable() > 0))
            return false;
        dispose(std::exchange(m_socket, nullptr));
        use(connectNew(), false);
        return true;
    }

    void sendRequest()
    {
        if (!m_socket)
            return;
        if (!m_reused) {
            // Set before the first byte arrives, so the kernel never widens it.
            m_socket->setSocketOption(
                QAbstractSocket::ReceiveBufferSizeSocketOption, m_pool->limits().socketBufferSize);
            m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        }
        const QUrl& url = m_request.url;
        QByteArray target = url.path(QUrl::FullyEncoded).toUtf8();
        if (!target.startsWith('/'))
            target.prepend('/');
        if (url.hasQuery())
            target += '?' + url.query(QUrl::FullyEncoded).toUtf8();
        QByteArray head;
        head.reserve(512);
        head += m_request.method + ' ' + target + " HTTP/1.1\r\nHost: " + hostHeaderOf(url) + "\r\n";
        bool hasAgent = false;
        for (const auto& [name, value] : m_request.headers) {
            // A header that would break the head is left out without an error; the request still
            // goes.
            if (!isHeaderSafe(name, value))
                continue;
            bool ours = false;
            // These describe this connection and a request without a body, so the caller's values
            // are dropped and the head gets its own Host and Connection.
            for (const char* own : { "Host", "Connection", "Content-Length", "Transfer-Encoding" })
                ours = ours || name.compare(own, Qt::CaseInsensitive) == 0;
            if (ours)
                continue;
            hasAgent = hasAgent || name.compare("User-Agent", Qt::CaseInsensitive) == 0;
            head += name + ": " + value + "\r\n";
        }
        if (!hasAgent)
            head += "User-Agent: Mozilla/5.0\r\n";
        head += "Connection: keep-alive\r\n\r\n";
        m_socket->write(head);
    }

    void socketFailed()
    {
        if (!m_socket || retryFresh())
            return;
        const QString why = m_socket->errorString();
        fail(why.isEmpty() ? u"network error"_s : why);
        finish();
    }

    // The close does not end the transfer by itself: bytes received before it may still wait in
    // the socket. pull() drains them, over several resumes if the cap is reached, before it judges
    // the end.
    void peerClosed()
    {
        if (!m_socket || m_peerClosed || retryFresh())
            return;
        m_peerClosed = true;
        pull();
    }

    bool isAbandoned()
    {
        QMutexLocker lock(&m_transfer->mutex);
        return m_transfer->abandoned;
    }

    // Moves bytes from the socket through the parser into the transfer. Runs when data arrives,
    // when the reply has made room and when the server closes, and does nothing after finish().
    void pull()
    {
        if (m_finished)
            return;
        bool changed = false;
        while (m_socket && !m_complete && m_error.isEmpty()) {
            qint64 room = 0;
            {
                QMutexLocker lock(&m_transfer->mutex);
                if (m_transfer->abandoned) {
                    // finish() locks the same mutex again through publish(), and QMutex is not
                    // recursive, so holding on to it here would deadlock.
                    lock.unlock();
                    finish();
                    return;
                }
                // Limits the next read. Body bytes are never more than the bytes read, so the cap
                // holds: with a cap of 100 and 70 buffered, at most 30 are read.
                room = m_transfer->cap - m_transfer->buffered;
                if (room <= 0) {
                    // Set under the same lock as the check. A read() on the other thread either
                    // made room before it or sees the flag and sends a resume, so no wake-up is
                    // lost.
                    m_transfer->paused = true;
                    break;
                }
            }
            const qint64 available = m_socket->bytesAvailable();
            if (available <= 0)
                break;
            const QByteArray data = m_socket->read(std::min(available, room));
            if (data.isEmpty())
                break;
            m_answerStarted = true;
            changed = true;
            m_feeding = &data;
            const size_t parsed = http_parser_execute(&m_parser, &m_settings, data.constData(), size_t(data.size()));
            m_feeding = nullptr;
            const http_errno error = HTTP_PARSER_ERRNO(&m_parser);
            // Tested before the parser's error, because onMessageComplete() pauses the parser and
            // a complete answer therefore also reports an error code.
            if (m_complete) {
                // Bytes after the answer belong to nothing we asked for.
                if (parsed < size_t(data.size()) || m_socket->bytesAvailable() > 0)
                    m_keepAlive = false;
            } else if (error != HPE_OK || parsed != size_t(data.size())) {
                fail(u"malformed answer: "_s + QString::fromLatin1(http_errno_description(error)));
            }
            publish();
        }
        // Waits until the socket is drained; while the cap holds bytes back, a later resume()
        // comes here again.
        if (m_socket && m_peerClosed && !m_complete && m_error.isEmpty() && m_socket->bytesAvailable() == 0) {
            changed = true;
            // An answer that ends with the connection ends here; any other is cut.
            http_parser_execute(&m_parser, &m_settings, nullptr, 0);
            if (!m_complete)
                fail(m_answerStarted ? u"the connection closed before the answer ended"_s
                                     : u"the server closed the connection without an answer"_s);
            publish();
        }
        if (changed)
            notify();
        if (m_complete || !m_error.isEmpty())
            finish();
    }

    void fail(const QString& error)
    {
        if (!m_complete && m_error.isEmpty())
            m_error = error;
    }

    // Hands what was parsed to the reply's side.
    void publish()
    {
        // Everything parsed since the last call appears to the reply in one step, so it cannot see
        // completion without the body pieces that came before it.
        QMutexLocker lock(&m_transfer->mutex);
        UpstreamTransfer& t = *m_transfer;
        if (!t.abandoned) {
            for (QByteArray& chunk : m_pending) {
                t.buffered += chunk.size();
                t.chunks.append(std::move(chunk));
            }
        }
        m_pending.clear();
        if (m_headersDone && !t.headersDone) {
            t.headersDone = true;
            t.status = m_status;
            t.headers = m_headers;
            t.endsWithClose = m_endsWithClose;
        }
        t.complete = m_complete;
        // The first error stays, so send() or an earlier publish is not overwritten.
        if (t.error.isEmpty())
            t.error = m_error;
    }

    void notify()
    {
        bool post = false;
        {
            QMutexLocker lock(&m_transfer->mutex);
            // At most one notice is queued. If one is pending, transferChanged() has not taken the
            // lock yet and will see the newest state, so many small reads cost one event.
            post = !m_transfer->notified;
            m_transfer->notified = true;
        }
        if (post)
            Q_EMIT changed();
    }

    // The single way out of a running fetch, for success, failure and abandonment. Settles the
    // socket, publishes the last state and schedules deletion.
    void finish()
    {
        if (m_finished)
            return;
        if (m_socket) {
            QTcpSocket* socket = std::exchange(m_socket, nullptr);
            socket->disconnect(this);
            // Reuse needs a complete answer, consent from both the HTTP headers and the connection
            // state, and no bytes left over. An answer cut short would leave its rest to the next
            // request.
            if (m_complete && m_keepAlive && !m_peerClosed && socket->state() == QAbstractSocket::ConnectedState
                && socket->bytesAvailable() == 0)
                m_pool->keep(keyOf(m_request.url), socket);
            else
                dispose(socket);
        }
        // Has an effect only when the answer is neither complete nor already failed, which here
        // means it was stopped early.
        fail(u"abandoned"_s);
        publish();
        notify();
        m_finished = true;
        deleteLater();
    }

    static int onHeaderField(http_parser* parser, const char* at, size_t length)
    {
        // The parser may deliver a name or value in pieces when it spans two reads, so pieces are
        // appended. A name piece after a value piece shows that the previous pair is finished.
        auto* self = static_cast<UpstreamFetch*>(parser->data);
        if (self->m_inValue) {
            self->m_headers.append({ self->m_field, self->m_value });
            self->m_field.clear();
            self->m_value.clear();
            self->m_inValue = false;
        }
        self->m_field.append(at, qsizetype(length));
        return 0;
    }
    static int onHeaderValue(http_parser* parser, const char* at, size_t length)
    {
        auto* self = static_cast<UpstreamFetch*>(parser->data);
        self->m_inValue = true;
        self->m_value.append(at, qsizetype(length));
        return 0;
    }
    static int onHeadersComplete(http_parser* parser)
    {
        auto* self = static_cast<UpstreamFetch*>(parser->data);
        // No further name follows the last header, so its pair is stored here.
        if (self->m_inValue || !self->m_field.isEmpty())
            self->m_headers.append({ self->m_field, self->m_value });
        self->m_field.clear();
        self->m_value.clear();
        self->m_inValue = false;
        // "100 Continue" and the like come before the answer itself.
        if (parser->status_code >= 100 && parser->status_code < 200 && parser->status_code != 101) {
            // The parser reports the end of this interim message too; the flag keeps
            // onMessageComplete() from taking that for the end of the answer.
            self->m_interim = true;
            self->m_headers.clear();
            return 0;
        }
        self->m_status = int(parser->status_code);
        self->m_headersDone = true;
        // The answer to HEAD announces a body it does not carry.
        const bool head = self->m_request.method == "HEAD";
        const bool bodiless = head || parser->status_code == 204 || parser->status_code == 304;
        const bool chunked = (parser->flags & F_CHUNKED) != 0;
        // Neither a length nor chunks (a transfer coding other than chunked
        // also reads to the close): the close alone ends the body.
        self->m_endsWithClose
            = !bodiless && !chunked && (parser->uses_transfer_encoding || parser->content_length == ULLONG_MAX);
        // Returning 1 tells the parser to skip the body. Without it, a HEAD answer with
        // "Content-Length: 500" would wait for 500 bytes that do not come.
        return head ? 1 : 0;
    }
    static int onBody(http_parser* parser, const char* at, size_t length)
    {
        auto* self = static_cast<UpstreamFetch*>(parser->data);
        const QByteArray* feeding = self->m_feeding;
        // A piece that is all body is passed on as it came, without a copy.
        if (feeding && at == feeding->constData() && qsizetype(length) == feeding->size())
            self->m_pending.append(*feeding);
        else
            self->m_pending.append(QByteArray(at, qsizetype(length)));
        return 0;
    }
    static int onMessageComplete(http_parser* parser)
    {
        auto* self = static_cast<UpstreamFetch*>(parser->data);
        if (self->m_interim) {
            self->m_interim = false;
            return 0;
        }
        self->m_complete = true;
        self->m_keepAlive = http_should_keep_alive(parser) != 0;
        // Stops the parser right after this message, so pull() can tell from the parsed count
        // whether extra bytes followed.
        http_parser_pause(parser, 1);
        return 0;
    }

    std::shared_ptr<UpstreamTransfer> m_transfer;
    HttpUpstreamRequest m_request;
    UpstreamPool* m_pool = nullptr;
    QTcpSocket* m_socket = nullptr;
    bool m_reused = false;
    // Set with the first bytes read. It rules out a retry and chooses the error text when the
    // connection closes.
    bool m_answerStarted = false;
    bool m_peerClosed = false;
    bool m_finished = false;

    http_parser m_parser {};
    http_parser_settings m_settings {};
    // The piece being parsed, set only during http_parser_execute(), so that onBody() can share it
    // instead of copying.
    const QByteArray* m_feeding = nullptr;
    QByteArray m_field;
    QByteArray m_value;
    bool m_inValue = false;
    bool m_interim = false;

    bool m_headersDone = false;
    int m_status = 0;
    HttpHeaderList m_headers;
    bool m_endsWithClose = false;
    bool m_complete = false;
    bool m_keepAlive = false;
    QString m_error;
    // Body pieces parsed but not yet published; filled by the parser callbacks without the lock.
    QList<QByteArray> m_pending;
};

HttpUpstreamReply::HttpUpstreamReply(std::shared_ptr<UpstreamTransfer> transfer)
    : m_transfer(std::move(transfer))
    , m_link(new UpstreamLink(this))
{
}

HttpUpstreamReply::~HttpUpstreamReply()
{
    abandon();
}

// Runs on the reply's thread for each notice and copies the shared state into members that can
// then be used without the lock.
void HttpUpstreamReply::transferChanged()
{
    {
        QMutexLocker lock(&m_transfer->mutex);
        // Cleared before the state is read, under the same lock, so any change after this point
        // posts a new notice.
        m_transfer->notified = false;
        if (m_transfer->headersDone && !m_headersDone) {
            m_headersDone = true;
            m_status = m_transfer->status;
            m_headers = m_transfer->headers;
            m_endsWithClose = m_transfer->endsWithClose;
        }
        if (m_failure.isEmpty())
            m_failure = m_transfer->error;
    }
    if (m_abandoned)
        return;
    if (!m_headersAnnounced && hasHeaders()) {
        m_headersAnnounced = true;
        Q_EMIT headersReady();
    }
    if (m_headersAnnounced)
        Q_EMIT readyRead();
}

qint64 HttpUpstreamReply::buffered() const
{
    QMutexLocker lock(&m_transfer->mutex);
    return m_transfer->buffered;
}

qint64 HttpUpstreamReply::nextPieceSize() const
{
    QMutexLocker lock(&m_transfer->mutex);
    return m_transfer->chunks.isEmpty() ? 0 : m_transfer->chunks.first().size();
}

QByteArray HttpUpstreamReply::read(qint64 maxBytes)
{
    QByteArray out;
    bool wake = false;
    {
        QMutexLocker lock(&m_transfer->mutex);
        UpstreamTransfer& t = *m_transfer;
        // One piece a read, handed over as it is: merging pieces would copy
        // every byte once more on the reader's thread.
        if (!t.chunks.isEmpty() && maxBytes > 0) {
            QByteArray& first = t.chunks.first();
            if (first.size() <= maxBytes) {
                out = std::move(first);
                t.chunks.removeFirst();
            } else {
                // A piece too large for the reader is split: with 10 bytes and maxBytes 4, four
                // are returned and six stay first in the list.
                out = first.first(maxBytes);
                first.remove(0, maxBytes);
            }
        }
        t.buffered -= out.size();
        // Woken at half, not at every read, so the two sides do not trade
        // a notice for each small piece.
        if (t.paused && t.buffered <= t.cap / 2) {
            t.paused = false;
            wake = true;
        }
    }
    // Emitted after the lock is released. The wire is queued, so the fetch pulls on its own
    // thread.
    if (wake)
        Q_EMIT m_link->resume();
    return out;
}

// Stays false for a failed transfer even when nothing is buffered; errorString() tells that case.
bool HttpUpstreamReply::atEnd() const
{
    QMutexLocker lock(&m_transfer->mutex);
    return m_transfer->complete && m_transfer->buffered == 0;
}

QString HttpUpstreamReply::errorString() const
{
    QMutexLocker lock(&m_transfer->mutex);
    // Once the headers are there, an error is held back until the buffered body has been read, so
    // the reader gets all that arrived before the failure.
    if (m_transfer->error.isEmpty() || (m_transfer->headersDone && m_transfer->buffered > 0))
        return {};
    return m_transfer->error;
}

// Safe to repeat. The flag stops new pieces from being stored at once, while the queued stop()
// ends the fetch even if its socket stays silent.
void HttpUpstreamReply::abandon()
{
    if (m_abandoned)
        return;
    m_abandoned = true;
    {
        QMutexLocker lock(&m_transfer->mutex);
        m_transfer->abandoned = true;
        m_transfer->chunks.clear();
        m_transfer->buffered = 0;
    }
    Q_EMIT m_link->stop();
}

HttpUpstream::HttpUpstream(QObject* parent)
    : HttpUpstream(Limits {}, parent)
{
}

HttpUpstream::HttpUpstream(Limits limits, QObject* parent)
    : QObject(parent)
    , m_limits(limits)
    , m_thread(new QThread(this))
    , m_pool(new UpstreamPool(limits))
{
    m_thread->setObjectName(u"upstream"_s);
    m_pool->moveToThread(m_thread);
    m_thread->start();
}

HttpUpstream::~HttpUpstream()
{
    // The pool owns every running transfer; all of it ends on its own thread.
    UpstreamPool* pool = m_pool;
    // Waits until the pool and its fetches are gone, while the thread's event loop still runs to
    // execute the call. Running this destructor on the network thread itself would deadlock.
    QMetaObject::invokeMethod(
        pool, [pool] { delete pool; }, Qt::BlockingQueuedConnection);
    m_thread->quit();
    m_thread->wait();
}

std::shared_ptr<HttpUpstreamReply> HttpUpstream::send(HttpUpstreamRequest request)
{
    auto transfer = std::make_shared<UpstreamTransfer>();
    transfer->cap = std::max<qint64>(m_limits.readCap, 1);
    // The last owner may let go inside one of the reply's own signals, so deletion waits for the
    // event loop. The reply's destructor then abandons the transfer.
    std::shared_ptr<HttpUpstreamReply> reply(
        new HttpUpstreamReply(transfer), [](HttpUpstreamReply* r) { r->deleteLater(); });
    const QUrl& url = request.url;
    const QString scheme = url.scheme().toLower();
    QString refused;
    if (request.method != "GET" && request.method != "HEAD")
        refused = u"unsupported method"_s;
    else if (!url.isValid() || (scheme != u"http"_s && scheme != u"https"_s) || url.host().isEmpty())
        refused = u"unsupported URL"_s;
    if (!refused.isEmpty()) {
        {
            QMutexLocker lock(&transfer->mutex);
            transfer->error = refused;
        }
        reply->m_failure = refused;
        // Reported from the event loop rather than from within send(), so the caller has the reply
        // and can connect to it first.
        QTimer::singleShot(0, reply.get(), &HttpUpstreamReply::transferChanged);
        return reply;
    }
    auto* fetch = new UpstreamFetch(transfer, std::move(request));
    fetch->moveToThread(m_thread);
    // All wires are in place before start() is posted, so no early notice is missed. After the
    // move, the fetch must be reached only through queued calls.
    connect(fetch, &UpstreamFetch::changed, reply.get(), &HttpUpstreamReply::transferChanged, Qt::QueuedConnection);
    connect(reply->m_link, &UpstreamLink::resume, fetch, &UpstreamFetch::resume, Qt::QueuedConnection);
    connect(reply->m_link, &UpstreamLink::stop, fetch, &UpstreamFetch::stop, Qt::QueuedConnection);
    UpstreamPool* pool = m_pool;
    QMetaObject::invokeMethod(
        fetch, [fetch, pool] { fetch->start(pool); }, Qt::QueuedConnection);
    return reply;
}

void HttpUpstream::dropIdle()
{
    // Returns before the connections are dropped. Running transfers are not touched, and their
    // connections may still be kept afterwards.
    QMetaObject::invokeMethod(m_pool, &UpstreamPool::dropAll, Qt::QueuedConnection);
}

#include "HttpUpstream.moc"
