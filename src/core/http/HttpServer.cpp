/*
 * Serves HTTP over TCP with one object per client, driven by socket signals and http-parser
 * callbacks. Bytes go from the socket into m_input and through the parser, whose callbacks build
 * the request and start the handler once the head is complete, while the body still arrives
 * through a bounded pipe. The answer leaves through startResponse(), pump() for streams and
 * finishResponse(), which lets a paused parser go on. A full body pipe stops the parsing and a
 * full socket buffer stops the reading of the answer's source, so a slow side holds the other
 * back.
 */
#include "core/http/HttpServer.h"

#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <http_parser.h>

#include <exception>

using namespace Qt::StringLiterals;

// The first match wins when a field is repeated. An absent field and an empty value both give an
// empty result; hasHeader() tells them apart.
QByteArray headerValue(const HttpHeaderList& headers, QByteArrayView name)
{
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

bool hasHeader(const HttpHeaderList& headers, QByteArrayView name)
{
    for (const auto& header : headers) {
        if (header.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

void removeHeader(HttpHeaderList& headers, QByteArrayView name)
{
    headers.removeIf([name](const auto& header) { return header.first.compare(name, Qt::CaseInsensitive) == 0; });
}

void setHeader(HttpHeaderList& headers, QByteArray name, QByteArray value)
{
    removeHeader(headers, name);
    headers.append({ std::move(name), std::move(value) });
}

HttpServerResponse HttpServerResponse::text(int status, const QByteArray& text)
{
    HttpServerResponse response;
    response.status = status;
    response.headers.append({ QByteArray("Content-Type"), QByteArray("text/plain; charset=utf-8") });
    response.body = text;
    return response;
}

// Wraps from the last step to the first, so the first step sees a request first: steps A and B
// around H give A(B(H)).
HttpHandler composeHandlers(const QList<HttpMiddleware>& steps, HttpHandler inner)
{
    HttpHandler handler = std::move(inner);
    for (auto step = steps.crbegin(); step != steps.crend(); ++step)
        handler = (*step)(std::move(handler));
    return handler;
}

QByteArray httpReasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 204:
        return "No Content";
    case 206:
        return "Partial Content";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 303:
        return "See Other";
    case 304:
        return "Not Modified";
    case 307:
        return "Temporary Redirect";
    case 308:
        return "Permanent Redirect";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 408:
        return "Request Timeout";
    case 416:
        return "Range Not Satisfiable";
    case 500:
        return "Internal Server Error";
    case 502:
        return "Bad Gateway";
    case 503:
        return "Service Unavailable";
    // Other codes take a phrase from their range: 202 gives "OK", 418 "Client Error" and 504
    // "Server Error".
    default:
        return status < 300 ? "OK" : status < 400 ? "Redirect" : status < 500 ? "Client Error" : "Server Error";
    }
}

// One client connection: parses requests, runs the handler for one at a time
// and writes its answer before the next pipelined request is even parsed.
class HttpConnection : public QObject
{
public:
    HttpConnection(HttpServer& server, QTcpSocket* socket);
    ~HttpConnection() override;

    void abort();

private:
    // Bounds m_input and, separately, the socket's own read buffer, so up to twice 262144 bytes
    // can wait unparsed.
    static constexpr qint64 inputLimit = 256 * 1024;
    // The most the parser gets at a time, so a body pipe passes its limit by less than one slice.
    // It is also the least pump() asks of a source, unless the declared length leaves less.
    static constexpr qint64 sliceSize = 64 * 1024;

    static int onMessageBegin(http_parser* parser);
    static int onUrl(http_parser* parser, const char* at, size_t length);
    static int onHeaderField(http_parser* parser, const char* at, size_t length);
    static int onHeaderValue(http_parser* parser, const char* at, size_t length);
    static int onHeadersComplete(http_parser* parser);
    static int onBody(http_parser* parser, const char* at, size_t length);
    static int onMessageComplete(http_parser* parser);

    void readSocket();
    void parseInput();
    void startHandler();
    static QCoro::Task<void> serve(QPointer<HttpConnection> self, std::shared_ptr<const HttpHandler> handler,
        std::shared_ptr<HttpServerRequest> request);
    void startResponse(HttpServerResponse response);
    void pump();
    void finishResponse(bool complete);
    void answerAndClose(int status);
    void closed();
    // Starts, keeps or stops the bound on what the client still has to send.
    void updateDeadline();
    void deadlinePassed();

    HttpServer& m_server;
    QTcpSocket* m_socket;
    http_parser m_parser {};
    http_parser_settings m_settings {};
    QByteArray m_input;
    // Set once by closed() and never cleared. Callbacks and slots test it because a handler or a
    // signal may close the connection under them.
    bool m_closed = false;

    // The request being parsed or served.
    std::shared_ptr<HttpServerRequest> m_request;
    QByteArray m_url;
    QByteArray m_field;
    QByteArray m_value;
    bool m_inValue = false;
    bool m_headComplete = false;
    // The fields after a chunked body go to the trailers.
    bool m_inTrailers = false;
    bool m_messageComplete = false;
    // True from the start of the handler until finishResponse(), so it covers the writing of the
    // answer too.
    bool m_serving = false;
    // What the request allows; m_closeAfter is what the answer does, which can be a close even
    // when this is true.
    bool m_keepAlive = true;
    // The connection ends after the current request: its close was announced,
    // or its answer ends with the connection. No request after it is read, and
    // nothing is written after its answer.
    bool m_closing = false;

    // The answer being written.
    std::shared_ptr<HttpBodySource> m_stream;
    bool m_chunked = false;
    bool m_closeAfter = false;
    // -1 when the stream has no usable length; otherwise pump() writes exactly this many body
    // bytes or breaks the connection.
    qint64 m_declaredLength = -1;
    qint64 m_written = 0;

    // What the deadline waits for: a request's head, its body, or nothing
    // while an answer is written.
    enum class Awaiting { nothing, head, body };
    Awaiting m_awaiting = Awaiting::nothing;
    QTimer m_deadline;
};

HttpConnection::HttpConnection(HttpServer& server, QTcpSocket* socket)
    : QObject(&server)
    , m_server(server)
    , m_socket(socket)
{
    m_socket->setParent(this);
    // Qt then stops taking bytes off the wire while we hold enough.
    m_socket->setReadBufferSize(inputLimit);
    http_parser_init(&m_parser, HTTP_REQUEST);
    m_parser.data = this;
    m_settings.on_message_begin = &onMessageBegin;
    m_settings.on_url = &onUrl;
    m_settings.on_header_field = &onHeaderField;
    m_settings.on_header_value = &onHeaderValue;
    m_settings.on_headers_complete = &onHeadersComplete;
    m_settings.on_body = &onBody;
    m_settings.on_message_complete = &onMessageComplete;
    connect(m_socket, &QTcpSocket::readyRead, this, &HttpConnection::readSocket);
    connect(m_socket, &QTcpSocket::bytesWritten, this, &HttpConnection::pump);
    connect(m_socket, &QTcpSocket::disconnected, this, &HttpConnection::closed);
    // A remote close reported while the socket still counts as connected is left to
    // disconnected(); other errors end the connection here.
    connect(m_socket, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) {
        if (error != QAbstractSocket::RemoteHostClosedError || m_socket->state() != QAbstractSocket::ConnectedState)
            closed();
    });
    m_deadline.setSingleShot(true);
    connect(&m_deadline, &QTimer::timeout, this, &HttpConnection::deadlinePassed);
    updateDeadline();
    // Bytes may have come before the signals were connected, and readyRead() is not repeated for
    // them.
    readSocket();
}

HttpConnection::~HttpConnection()
{
    if (m_stream) {
        m_stream->disconnect(this);
        m_stream->abandon();
    }
    if (m_request)
        m_request->body->abandon();
}

void HttpConnection::abort()
{
    m_socket->abort();
    closed();
}

void HttpConnection::closed()
{
    if (m_closed)
        return;
    // Set first, since the signals sent below can lead back here or into the slots.
    m_closed = true;
    m_deadline.stop();
    if (m_stream) {
        m_stream->disconnect(this);
        m_stream->abandon();
        m_stream.reset();
    }
    if (m_request) {
        // A handler still reading the body sees a failure rather than an end that looks whole.
        m_request->body->fail(u"connection closed"_s);
        m_request.reset();
    }
    m_server.forget(this);
    // Deletion waits for the event loop, since this can run inside a parser callback or a signal
    // of the socket.
    deleteLater();
}

void HttpConnection::readSocket()
{
    if (m_closed)
        return;
    if (m_closing && (!m_request || m_messageComplete)) {
        // Dropped unread would make the kernel reset the connection and could
        // take the end of the last answer with it.
        m_input.clear();
        m_socket->skip(m_socket->bytesAvailable());
        return;
    }
    const qint64 room = inputLimit - m_input.size();
    if (room > 0 && m_socket->bytesAvailable() > 0)
        m_input.append(m_socket->read(room));
    parseInput();
}

void HttpConnection::parseInput()
{
    while (!m_closed && !m_input.isEmpty()) {
        // The request before is still being answered; finishResponse() lifts the pause and has the
        // rest parsed.
        if (HTTP_PARSER_ERRNO(&m_parser) == HPE_PAUSED)
            return;
        if (m_closing && (!m_request || m_messageComplete)) {
            m_input.clear();
            return;
        }
        // The bytes stay in m_input until the handler reads; the pipe's drained() then calls this
        // again.
        if (m_request && m_request->body->full())
            return;
        const qint64 slice = std::min<qint64>(m_input.size(), sliceSize);
        const size_t parsed = http_parser_execute(&m_parser, &m_settings, m_input.constData(), size_t(slice));
        const http_errno error = HTTP_PARSER_ERRNO(&m_parser);
        // Tested before the error: callbacks return -1 once the connection is closed, and that
        // must not be answered as a bad request.
        if (m_closed)
            return;
        if (error != HPE_OK && error != HPE_PAUSED) {
            answerAndClose(400);
            return;
        }
        // After a pause only the bytes of the finished request go; a pipelined one stays for
        // later.
        m_input.remove(0, qsizetype(parsed));
    }
    // readyRead() is not raised again for bytes Qt already holds, so they are fetched here once
    // there is room.
    if (!m_closed && m_socket->bytesAvailable() > 0 && m_input.size() < inputLimit)
        readSocket();
}

// The parser gets here only when no answer is pending, since onMessageComplete() pauses it
// otherwise, so replacing m_request drops no request being served.
int HttpConnection::onMessageBegin(http_parser* parser)
{
    auto* self = static_cast<HttpConnection*>(parser->data);
    self->m_url.clear();
    self->m_field.clear();
    self->m_value.clear();
    self->m_inValue = false;
    self->m_inTrailers = false;
    self->m_headComplete = false;
    self->m_messageComplete = false;
    self->m_request = std::make_shared<HttpServerRequest>();
    self->m_request->body = std::make_shared<HttpBodyPipe>(self->m_server.requestBodyHighWater);
    return 0;
}

int HttpConnection::onUrl(http_parser* parser, const char* at, size_t length)
{
    auto* self = static_cast<HttpConnection*>(parser->data);
    if (self->m_closed)
        return -1;
    self->m_url.append(at, qsizetype(length));
    return 0;
}

int HttpConnection::onHeaderField(http_parser* parser, const char* at, size_t length)
{
    auto* self = static_cast<HttpConnection*>(parser->data);
    if (!self->m_request || self->m_closed)
        return -1;
    // http-parser may give a name or a value in several pieces, so a pair is known to be complete
    // only when the next name begins.
    if (self->m_inValue) {
        (self->m_inTrailers ? self->m_request->trailers : self->m_request->headers)
            .append({ self->m_field, self->m_value });
        self->m_field.clear();
        self->m_value.clear();
        self->m_inValue = false;
    }
    self->m_field.append(at, qsizetype(length));
    return 0;
}

int HttpConnection::onHeaderValue(http_parser* parser, const char* at, size_t length)
{
    auto* self = static_cast<HttpConnection*>(parser->data);
    if (!self->m_request || self->m_closed)
        return -1;
    self->m_inValue = true;
    self->m_value.append(at, qsizetype(length));
    return 0;
}

int HttpConnection::onHeadersComplete(http_parser* parser)
{
    auto* self = static_cast<HttpConnection*>(parser->data);
    if (!self->m_request || self->m_closed)
        return -1;
    HttpServerRequest& request = *self->m_request;
    // No further name follows the last pair of the head, so it is stored here.
    if (self->m_inValue || !self->m_field.isEmpty())
        request.headers.append({ self->m_field, self->m_value });
    self->m_field.clear();
    self->m_value.clear();
    self->m_inValue = false;
    // http-parser reports trailer fields through the header callbacks, with no
    // second end of headers.
    self->m_inTrailers = true;
    self->m_headComplete = true;
    request.connection = self;
    request.method = http_method_str(http_method(parser->method));
    request.target = self->m_url;
    // "/a?b=1" gives the path "/a" and the query "b=1". "/a?" and "/a" both have an empty query,
    // and hasQuery tells them apart.
    const qsizetype question = self->m_url.indexOf('?');
    request.path = question < 0 ? self->m_url : self->m_url.left(question);
    request.hasQuery = question >= 0;
    request.query = question < 0 ? QByteArray() : self->m_url.mid(question + 1);
    request.peer = self->m_socket->peerAddress();
    self->m_keepAlive = http_should_keep_alive(parser) != 0;
    // Set before the handler starts, because it may answer within startHandler().
    if (!self->m_keepAlive)
        self->m_closing = true;
    self->startHandler();
    self->updateDeadline();
    return 0;
}

int HttpConnection::onBody(http_parser* parser, const char* at, size_t length)
{
    auto* self = static_cast<HttpConnection*>(parser->data);
    if (!self->m_request || self->m_closed)
        return -1;
    self->m_request->body->write(QByteArray(at, qsizetype(length)));
    return 0;
}

int HttpConnection::onMessageComplete(http_parser* parser)
{
    auto* self = static_cast<HttpConnection*>(parser->data);
    // A connection closed inside a callback parses no further.
    if (!self->m_request || self->m_closed)
        return -1;
    if (self->m_inValue || !self->m_field.isEmpty())
        self->m_request->trailers.append({ self->m_field, self->m_value });
    self->m_field.clear();
    self->m_value.clear();
    self->m_inValue = false;
    // Set before finish(), whose readyRead() may carry the handler through to the end of its
    // answer; finishResponse() must then see that the request has been read whole.
    self->m_messageComplete = true;
    self->m_request->body->finish();
    // The next pipelined request waits until this one is answered; after a
    // close it is never parsed.
    if (self->m_serving || self->m_closing)
        http_parser_pause(parser, 1);
    else
        self->m_request.reset();
    self->updateDeadline();
    return 0;
}

void HttpConnection::startHandler()
{
    // drained() is queued below because the handler may read inside a parser callback, where the
    // parser must not be entered again.
    m_serving = true;
    // A reader of the request body lets the parser go on when it drains.
    connect(m_request->body.get(), &HttpBodyPipe::drained, this, &HttpConnection::parseInput, Qt::QueuedConnection);
    // The coroutine runs at once up to its first wait, and dropping the task does not cancel it.
    QCoro::Task<void> running = serve(QPointer<HttpConnection>(this), m_server.m_handler, m_request);
    Q_UNUSED(running);
}

// Static, with its own holds on the handler and the request, since a handler may outlast both the
// connection and the server. self turns null when the connection is deleted.
QCoro::Task<void> HttpConnection::serve(QPointer<HttpConnection> self, std::shared_ptr<const HttpHandler> handler,
    std::shared_ptr<HttpServerRequest> request)
{
    HttpServerResponse response;
    QString failure;
    try {
        QCoro::Task<HttpServerResponse> task = (*handler)(request);
        HttpServerResponse answered = co_await std::move(task);
        response = std::move(answered);
    } catch (const std::exception& error) {
        failure = QString::fromUtf8(error.what());
    } catch (...) {
        failure = u"unknown error"_s;
    }
    // The connection went during the wait, so a stream in the answer will find no reader.
    if (!self) {
        if (response.stream)
            response.stream->abandon();
        co_return;
    }
    if (!failure.isEmpty()) {
        // The failure text goes to the server's signal only; the client gets a fixed text.
        Q_EMIT self->m_server.handlerFailed(failure);
        response = HttpServerResponse::text(500, "Internal Server Error");
    }
    self->startResponse(std::move(response));
}

void HttpConnection::startResponse(HttpServerResponse response)
{
    if (m_closed) {
        if (response.stream)
            response.stream->abandon();
        return;
    }
    // These answers carry no body, whatever the handler gave: the client would take its bytes for
    // the start of the next answer.
    const bool head = m_request && m_request->method == "HEAD";
    const bool noBody
        = head || response.status == 204 || response.status == 304 || (response.status >= 100 && response.status < 200);
    // The connection sets these itself, as a handler's own values could contradict the framing
    // chosen below.
    HttpHeaderList headers = response.headers;
    for (const char* own : { "Connection", "Keep-Alive", "Transfer-Encoding" })
        removeHeader(headers, own);

    m_closeAfter = !m_keepAlive;
    m_chunked = false;
    m_declaredLength = -1;
    m_written = 0;
    // A stream with a usable length is sent as it is and has to match it. With none, or one such
    // as "-1" or "abc", an HTTP/1.1 client gets chunks and an older one reads until the connection
    // closes.
    if (response.stream) {
        const QByteArray length = headerValue(headers, "Content-Length");
        bool ok = false;
        const qint64 declared = length.trimmed().toLongLong(&ok);
        if (ok && declared >= 0) {
            m_declaredLength = declared;
        } else {
            removeHeader(headers, "Content-Length");
            if (!noBody) {
                if (m_parser.http_major == 1 && m_parser.http_minor >= 1) {
                    m_chunked = true;
                    headers.append({ QByteArray("Transfer-Encoding"), QByteArray("chunked") });
                } else {
                    m_closeAfter = true;
                }
            }
        }
    } else if (!head || !hasHeader(headers, "Content-Length")) {
        // A HEAD answer may carry the length of the body it stands for.
        if (!noBody || head)
            setHeader(headers, "Content-Length", QByteArray::number(response.body.size()));
    }
    if (m_closeAfter)
        m_closing = true;
    headers.append({ QByteArray("Connection"), QByteArray(m_closeAfter ? "close" : "keep-alive") });

    QByteArray head_;
    head_.reserve(256);
    head_ += "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + httpReasonPhrase(response.status) + "\r\n";
    for (const auto& [name, value] : headers)
        head_ += name + ": " + value + "\r\n";
    head_ += "\r\n";
    if (!noBody && !response.stream)
        head_ += response.body;
    m_socket->write(head_);

    if (response.stream && !noBody) {
        m_stream = std::move(response.stream);
        connect(m_stream.get(), &HttpBodySource::readyRead, this, &HttpConnection::pump);
        pump();
        return;
    }
    if (response.stream)
        response.stream->abandon();
    finishResponse(true);
}

// Runs when the source has news and when the socket has sent bytes. It writes until the socket
// holds writeHighWater bytes, the source has nothing ready or the answer ends.
void HttpConnection::pump()
{
    if (m_closed || !m_stream)
        return;
    // If the limit were 100 KiB with 60 KiB waiting, the room would be 40 KiB and the read would
    // still ask for a slice of 64 KiB.
    while (m_socket->bytesToWrite() < m_server.writeHighWater) {
        // All the room the window has, in one read, so a source that copies
        // hands over few large pieces rather than many slices. A piece the
        // source holds goes whole, even a little past the window: a part of it
        // would be copied.
        qint64 want
            = std::max({ sliceSize, m_server.writeHighWater - m_socket->bytesToWrite(), m_stream->nextPieceSize() });
        // A source that holds more than it declared is cut here: with 10 bytes declared and 8
        // written, 2 are asked for.
        if (m_declaredLength >= 0)
            want = std::min(want, m_declaredLength - m_written);
        // The declared bytes are all out, so the answer is whole even if the source has not
        // reported its end.
        if (want <= 0) {
            finishResponse(true);
            return;
        }
        const QByteArray chunk = m_stream->read(want);
        // With neither an end nor an error, the source is just not ready, and its readyRead()
        // brings pump() back.
        if (chunk.isEmpty()) {
            if (m_stream->atEnd()) {
                // An end short of the declared length breaks the connection, since the client
                // would take the next answer's bytes for the rest.
                finishResponse(m_declaredLength < 0 || m_written == m_declaredLength);
            } else if (!m_stream->errorString().isEmpty()) {
                // The client must see that the body broke off: no last chunk, no
                // more bytes on a connection whose length it knows.
                finishResponse(false);
            }
            return;
        }
        m_written += chunk.size();
        // A chunk goes with its framing in one piece, though that copies it:
        // the socket sends one of its pieces per round of the event loop, and
        // framing of its own would cost two more rounds of a few bytes each.
        if (m_chunked)
            m_socket->write(QByteArray::number(chunk.size(), 16) + "\r\n" + chunk + "\r\n");
        else
            m_socket->write(chunk);
    }
}

void HttpConnection::finishResponse(bool complete)
{
    if (m_stream) {
        // Disconnected first, so nothing that abandon() makes the source emit comes back to
        // pump().
        m_stream->disconnect(this);
        if (!m_stream->atEnd())
            m_stream->abandon();
        m_stream.reset();
    }
    // An orderly finish could pass for the end of a whole body, so the connection is cut off
    // instead.
    if (!complete) {
        m_socket->abort();
        closed();
        return;
    }
    if (m_chunked)
        m_socket->write("0\r\n\r\n");
    m_serving = false;
    // disconnectFromHost() closes after the bytes still waiting are sent, unlike abort().
    if (m_closeAfter) {
        m_socket->disconnectFromHost();
        return;
    }
    if (m_request) {
        if (m_messageComplete) {
            m_request.reset();
        } else {
            // The rest of a body nobody read is parsed and dropped.
            m_request->body->abandon();
        }
    }
    // Only now, with the finished request cleared, may the next pipelined head be parsed.
    if (HTTP_PARSER_ERRNO(&m_parser) == HPE_PAUSED)
        http_parser_pause(&m_parser, 0);
    updateDeadline();
    // Queued, since the answer may end inside a parser callback. It also takes up input that
    // waited while the parser was paused.
    QMetaObject::invokeMethod(this, &HttpConnection::parseInput, Qt::QueuedConnection);
}

// Derives the wait from the flags. The body test comes before m_serving, so an unfinished body is
// bounded even while the handler runs; once the request is whole, no timer limits the handler.
void HttpConnection::updateDeadline()
{
    Awaiting awaiting = Awaiting::nothing;
    if (m_closed || (m_closing && (!m_request || m_messageComplete)))
        awaiting = Awaiting::nothing;
    else if (m_request && m_headComplete && !m_messageComplete)
        awaiting = Awaiting::body;
    else if (!m_serving)
        awaiting = Awaiting::head;
    // An unchanged wait keeps its running timer, so bytes that trickle in do not extend it, and
    // the time for a head includes the idle time before it.
    if (awaiting == m_awaiting)
        return;
    m_awaiting = awaiting;
    if (awaiting == Awaiting::nothing)
        m_deadline.stop();
    else
        m_deadline.start(awaiting == Awaiting::head ? m_server.m_limits.headTimeout : m_server.m_limits.bodyTimeout);
}

void HttpConnection::deadlinePassed()
{
    if (m_closed)
        return;
    // Part of a request has come, parsed or not, so the client gets an answer rather than a silent
    // close.
    const bool begun = m_request || !m_input.isEmpty();
    if (m_awaiting == Awaiting::head && !begun) {
        // An idle keep-alive connection: nothing to answer.
        m_closing = true;
        m_awaiting = Awaiting::nothing;
        m_socket->disconnectFromHost();
        return;
    }
    if (m_awaiting == Awaiting::head && !m_serving && !m_stream) {
        // Nothing of this request is parsed after its answer.
        if (m_request) {
            m_request->body->fail(u"request timed out"_s);
            m_request.reset();
        }
        m_awaiting = Awaiting::nothing;
        answerAndClose(408);
        return;
    }
    // A body that stalls under a running handler: it reads a failed body.
    m_socket->abort();
    closed();
}

void HttpConnection::answerAndClose(int status)
{
    // An answer is being written or still to come from the handler, and a second one would mix
    // with it.
    if (m_stream || m_serving) {
        m_socket->abort();
        closed();
        return;
    }
    m_input.clear();
    // The last answer is out and the connection is closing: an answer without
    // a length would take anything written now as its own bytes.
    if (m_closing)
        return;
    m_closing = true;
    const QByteArray body = httpReasonPhrase(status);
    m_socket->write("HTTP/1.1 " + QByteArray::number(status) + ' ' + body
        + "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
    m_socket->disconnectFromHost();
}

HttpServer::HttpServer(HttpHandler handler, QObject* parent)
    : HttpServer(std::move(handler), HttpServerLimits {}, parent)
{
}

// The handler is shared so that a running serve() keeps it after the server is gone.
HttpServer::HttpServer(HttpHandler handler, HttpServerLimits limits, QObject* parent)
    : QObject(parent)
    , m_limits(limits)
    , m_handler(std::make_shared<const HttpHandler>(std::move(handler)))
    , m_server(new QTcpServer(this))
{
    connect(m_server, &QTcpServer::newConnection, this, &HttpServer::accept);
}

HttpServer::~HttpServer()
{
    // Done here while the members still exist, since closed() calls forget() on this server.
    closeForcibly();
}

// Port 0 lets the system choose one, which port() then reports.
bool HttpServer::listen(const QHostAddress& address, quint16 port)
{
    return m_server->listen(address, port);
}

bool HttpServer::isListening() const
{
    return m_server->isListening();
}

quint16 HttpServer::port() const
{
    return m_server->serverPort();
}

QString HttpServer::errorString() const
{
    return m_server->errorString();
}

void HttpServer::closeForcibly()
{
    m_server->close();
    // A copy, because abort() reaches forget(), which takes entries out of m_connections during
    // the loop.
    const QList<HttpConnection*> open = m_connections;
    for (HttpConnection* connection : open)
        connection->abort();
    m_connections.clear();
}

void HttpServer::accept()
{
    // One signal may stand for several waiting clients, so the queue is emptied.
    while (QTcpSocket* socket = m_server->nextPendingConnection()) {
        // Past the limit a client is cut off without an answer: with a limit of 2, the third one.
        if (m_connections.size() >= m_limits.maxConnections) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        m_connections.append(new HttpConnection(*this, socket));
    }
}

void HttpServer::forget(HttpConnection* connection)
{
    m_connections.removeOne(connection);
}
