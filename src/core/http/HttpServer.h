#pragma once

#include "core/http/HttpBody.h"

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPointer>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <utility>

using HttpHeaderList = QList<std::pair<QByteArray, QByteArray>>;

// The value of the first header of that name (names compare without case).
QByteArray headerValue(const HttpHeaderList& headers, QByteArrayView name);
bool hasHeader(const HttpHeaderList& headers, QByteArrayView name);
void removeHeader(HttpHeaderList& headers, QByteArrayView name);
void setHeader(HttpHeaderList& headers, QByteArray name, QByteArray value);

// One request as it arrived. The body streams in while the handler runs.
struct HttpServerRequest
{
    QByteArray method;
    // The request target as sent: the percent-encoded path and query.
    QByteArray target;
    QByteArray path;
    // Without the "?"; empty when there is none.
    QByteArray query;
    bool hasQuery = false;
    HttpHeaderList headers;
    // The trailer fields of a chunked body; there once the body has ended.
    HttpHeaderList trailers;
    QHostAddress peer;
    // The connection it came on; destroyed once that closes.
    QPointer<QObject> connection;
    // Always set; finished at once for a request without a body.
    std::shared_ptr<HttpBodyPipe> body;

    QByteArray header(QByteArrayView name) const { return headerValue(headers, name); }
};

// What a handler answers. With a stream the body is sent as the stream
// delivers it: with the given "Content-Length" when there is one, else chunked.
// Without one the bytes are sent with their length.
struct HttpServerResponse
{
    int status = 200;
    HttpHeaderList headers;
    QByteArray body;
    std::shared_ptr<HttpBodySource> stream;

    static HttpServerResponse text(int status, const QByteArray& text);
};

using HttpHandler = std::function<QCoro::Task<HttpServerResponse>(std::shared_ptr<HttpServerRequest>)>;
// A step in front of a handler: takes the inner handler, gives one of the same form.
using HttpMiddleware = std::function<HttpHandler(HttpHandler inner)>;
// The steps apply outermost first.
HttpHandler composeHandlers(const QList<HttpMiddleware>& steps, HttpHandler inner);

QByteArray httpReasonPhrase(int status);

class HttpConnection;

// What a client may hold of the server. The bounds are on requests arriving,
// never on an answer: a long streamed answer runs as long as it takes.
struct HttpServerLimits
{
    // From the moment a connection waits for a request (opened, or its last
    // answer sent) until that request's head is complete: an idle keep-alive
    // connection is closed after it too.
    std::chrono::milliseconds headTimeout { 15000 };
    // From the end of a request's head until the end of its body.
    std::chrono::milliseconds bodyTimeout { 60000 };
    // Connections beyond it are closed as they arrive.
    int maxConnections = 64;
};

// A small HTTP/1.1 server. Connections are kept alive; pipelined requests are
// answered one after another in their order. A request that announces
// "Connection: close" is the last one read, and an answer without a length
// ends with the connection: nothing is read or written after either. A handler
// that throws is answered with 500. A request whose head or body does not
// arrive within the limits is answered 408 and closed, or cut off while its
// handler runs. Reading the socket pauses while a request body waits for its
// reader, and writing pauses while the socket has more than writeHighWater
// unsent.
class HttpServer : public QObject
{
    Q_OBJECT
public:
    explicit HttpServer(HttpHandler handler, QObject* parent = nullptr);
    HttpServer(HttpHandler handler, HttpServerLimits limits, QObject* parent = nullptr);
    ~HttpServer() override;

    // Port 0 lets the system choose.
    bool listen(const QHostAddress& address = QHostAddress::LocalHost, quint16 port = 0);
    bool isListening() const;
    quint16 port() const;
    QString errorString() const;
    // Stops listening and drops every open connection at once.
    void closeForcibly();
    int connectionCount() const { return int(m_connections.size()); }
    const HttpServerLimits& limits() const { return m_limits; }

    qint64 writeHighWater = 256 * 1024;
    qint64 requestBodyHighWater = 256 * 1024;

Q_SIGNALS:
    // A handler failed; the client got 500.
    void handlerFailed(const QString& error);

private:
    friend class HttpConnection;
    void accept();
    void forget(HttpConnection* connection);

    HttpServerLimits m_limits;
    std::shared_ptr<const HttpHandler> m_handler;
    class QTcpServer* m_server = nullptr;
    QList<HttpConnection*> m_connections;
};
