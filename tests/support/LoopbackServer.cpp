/*
 * Runs a small HTTP server on the event loop of the test. Bytes read from a socket go through
 * http_parser, whose callbacks build a request and put it in the connection's pending queue.
 * serveNext() takes requests from that queue one at a time, records each, picks its answer from
 * the routes or the handler, and writes it at once or after a delay. Socket callbacks and timers
 * share the Connection record by raw pointer, so drop() detaches the socket first and frees the
 * record later.
 */
#include "LoopbackServer.h"

#include "TestEnvironment.h"
#include "core/http/HttpServer.h"

#include <QFileInfo>
#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <http_parser.h>

#include <deque>

using namespace Qt::StringLiterals;

QString RecordedRequest::queryValue(const QString& key) const
{
    // The first match wins when a key is repeated. An absent key and a key without a value both
    // give an empty string.
    for (const auto& [name, value] : query) {
        if (name == key)
            return value;
    }
    return {};
}

namespace {

ReplayAnswer typedAnswer(const QByteArray& body, int status, const QByteArray& type)
{
    ReplayAnswer answer;
    answer.status = status;
    answer.body = body;
    answer.headers.append({ "Content-Type", type });
    return answer;
}

// Decodes the way servers read forms: '+' is a space, then percent escapes.
QString decodeQueryPart(QByteArray part)
{
    // The plus signs must go before the percent escapes are decoded, or an escaped plus would
    // become a space too: "a+b%2Bc" gives "a b+c".
    part.replace('+', ' ');
    return QString::fromUtf8(QByteArray::fromPercentEncoding(part));
}

} // namespace

ReplayAnswer jsonAnswer(const QByteArray& body, int status)
{
    return typedAnswer(body, status, "application/json; charset=utf-8");
}

ReplayAnswer xmlAnswer(const QByteArray& body, int status)
{
    return typedAnswer(body, status, "text/xml; charset=utf-8");
}

ReplayAnswer htmlAnswer(const QByteArray& body, int status)
{
    return typedAnswer(body, status, "text/html; charset=utf-8");
}

ReplayAnswer fixtureAnswer(const QString& fixtureRelativePath, int status)
{
    // Lower-cased, so "COVER.JPG" gets image/jpeg as well. An extension not listed below keeps
    // application/octet-stream.
    const QString suffix = QFileInfo(fixtureRelativePath).suffix().toLower();
    QByteArray type = "application/octet-stream";
    if (suffix == u"json"_s)
        type = "application/json; charset=utf-8";
    else if (suffix == u"xml"_s)
        type = "text/xml; charset=utf-8";
    else if (suffix == u"html"_s || suffix == u"htm"_s)
        type = "text/html; charset=utf-8";
    else if (suffix == u"txt"_s || suffix == u"lrc"_s)
        type = "text/plain; charset=utf-8";
    else if (suffix == u"jpg"_s || suffix == u"jpeg"_s)
        type = "image/jpeg";
    else if (suffix == u"png"_s)
        type = "image/png";
    else if (suffix == u"mp3"_s)
        type = "audio/mpeg";
    else if (suffix == u"flac"_s)
        type = "audio/flac";
    return typedAnswer(testenv::readFixture(fixtureRelativePath), status, type);
}

// State of one client connection. It is held by unique_ptr, so its address stays the same while
// the list of connections grows; the parser and the socket callbacks rely on that.
struct LoopbackServer::Connection
{
    QPointer<QTcpSocket> socket;
    // Context of delayed answers: they die with the connection record.
    std::unique_ptr<QObject> guard = std::make_unique<QObject>();
    http_parser parser {};
    http_parser_settings settings {};
    RecordedRequest building;
    QByteArray url;
    QByteArray headerName;
    QByteArray headerValue;
    bool readingValue = false;
    std::deque<RecordedRequest> pending;
    bool answering = false; // a delayed answer is on its way
    bool silenced = false;
    bool keepAlive = true;
    bool broken = false;
    bool dropped = false;
};

// Binds http_parser's C callbacks to a Connection. The lambdas capture nothing, as plain function
// pointers require, and find their connection through the parser's data pointer.
struct ConnectionParser
{
    static LoopbackServer::Connection* of(http_parser* p) { return static_cast<LoopbackServer::Connection*>(p->data); }

    static void flushHeader(LoopbackServer::Connection* c)
    {
        // The name is empty before the first header, when there is nothing to store. A repeated
        // header replaces the earlier value.
        if (!c->headerName.isEmpty())
            c->building.headers.insert(c->headerName.toLower(), c->headerValue.trimmed());
        c->headerName.clear();
        c->headerValue.clear();
        c->readingValue = false;
    }

    static void install(LoopbackServer::Connection* c)
    {
        http_parser_settings_init(&c->settings);
        c->settings.on_message_begin = [](http_parser* p) {
            auto* c = of(p);
            c->building = {};
            c->url.clear();
            c->headerName.clear();
            c->headerValue.clear();
            c->readingValue = false;
            return 0;
        };
        // The parser can hand over a URL, header or body in several pieces when it is split across
        // reads, so these callbacks append rather than assign.
        c->settings.on_url = [](http_parser* p, const char* at, size_t length) {
            of(p)->url.append(at, qsizetype(length));
            return 0;
        };
        c->settings.on_header_field = [](http_parser* p, const char* at, size_t length) {
            auto* c = of(p);
            // A name piece that follows a value starts a new header, so the finished pair is
            // stored first. Without a value in between, the piece continues the current name.
            if (c->readingValue)
                flushHeader(c);
            c->headerName.append(at, qsizetype(length));
            return 0;
        };
        c->settings.on_header_value = [](http_parser* p, const char* at, size_t length) {
            auto* c = of(p);
            c->readingValue = true;
            c->headerValue.append(at, qsizetype(length));
            return 0;
        };
        c->settings.on_headers_complete = [](http_parser* p) {
            // No further name follows the last header, so it is stored here.
            flushHeader(of(p));
            return 0;
        };
        c->settings.on_body = [](http_parser* p, const char* at, size_t length) {
            of(p)->building.body.append(at, qsizetype(length));
            return 0;
        };
        c->settings.on_message_complete = [](http_parser* p) {
            auto* c = of(p);
            RecordedRequest& r = c->building;
            r.method = http_method_str(static_cast<http_method>(p->method));
            // For "/a%20b?x=1" the mark is at 6: the path becomes "/a b" and the raw query "x=1".
            const qsizetype mark = c->url.indexOf('?');
            const QByteArray rawPath = mark < 0 ? c->url : c->url.left(mark);
            r.rawQuery = mark < 0 ? QByteArray() : c->url.mid(mark + 1);
            r.path = QString::fromUtf8(QByteArray::fromPercentEncoding(rawPath));
            if (!r.rawQuery.isEmpty()) {
                // Split before decoding, so an escaped '&' or '=' stays part of its name or value.
                // "a=1&&b" gives a with "1" and b with an empty value; the empty pair is skipped.
                for (const QByteArray& pair : r.rawQuery.split('&')) {
                    if (pair.isEmpty())
                        continue;
                    // Only the first '=' separates, so "a=b=c" gives a the value "b=c".
                    const qsizetype eq = pair.indexOf('=');
                    if (eq < 0)
                        r.query.append({ decodeQueryPart(pair), QString() });
                    else
                        r.query.append({ decodeQueryPart(pair.left(eq)), decodeQueryPart(pair.mid(eq + 1)) });
                }
            }
            // False when the client sent "Connection: close", or spoke HTTP/1.0 without asking for
            // keep-alive.
            c->keepAlive = http_should_keep_alive(p) != 0;
            c->pending.push_back(std::move(r));
            c->building = {};
            return 0;
        };
        http_parser_init(&c->parser, HTTP_REQUEST);
        c->parser.data = c;
    }
};

LoopbackServer::LoopbackServer(QObject* parent)
    : QObject(parent)
    , m_server(new QTcpServer(this))
{
    m_handler = [](const RecordedRequest&) { return htmlAnswer("<html><body>Not Found</body></html>", 404); };
    connect(m_server, &QTcpServer::newConnection, this, &LoopbackServer::accept);
    // Port 0 lets the system pick a free port, which port() reports afterwards, so servers can run
    // side by side.
    if (!m_server->listen(QHostAddress::LocalHost, 0))
        qFatal("the loopback server could not listen");
}

LoopbackServer::~LoopbackServer()
{
    close();
}

quint16 LoopbackServer::port() const
{
    return m_server->serverPort();
}

QUrl LoopbackServer::baseUrl() const
{
    return QUrl(u"http://127.0.0.1:%1"_s.arg(port()));
}

void LoopbackServer::setHandler(Handler handler)
{
    m_handler = std::move(handler);
}

void LoopbackServer::on(const QByteArray& method, const QString& path, ReplayAnswer answer)
{
    // A second answer for the same method and path joins the existing route; answerFor() steps
    // through them.
    for (Route& route : m_routes) {
        if (route.method == method && route.path == path) {
            route.answers.append(std::move(answer));
            return;
        }
    }
    m_routes.append(Route { method, path, { std::move(answer) }, 0 });
}

QList<RecordedRequest> LoopbackServer::requests() const
{
    return m_requests;
}

void LoopbackServer::clearRequests()
{
    m_requests.clear();
}

void LoopbackServer::close()
{
    m_server->close();
    for (auto& connection : m_connections) {
        if (connection->socket) {
            // Disconnected before the abort, whose disconnected signal would otherwise call drop()
            // in the middle of this loop.
            connection->socket->disconnect(this);
            connection->socket->abort();
            connection->socket->deleteLater();
        }
    }
    // Destroys the guards as well, which cancels the delayed answers still waiting.
    m_connections.clear();
}

void LoopbackServer::accept()
{
    // One newConnection signal may stand for several waiting sockets, so all are taken.
    while (QTcpSocket* socket = m_server->nextPendingConnection()) {
        auto connection = std::make_unique<Connection>();
        connection->socket = socket;
        ConnectionParser::install(connection.get());
        Connection* c = connection.get();
        m_connections.push_back(std::move(connection));
        connect(socket, &QTcpSocket::readyRead, this, [this, c] {
            if (!c->socket || c->broken)
                return;
            const QByteArray data = c->socket->readAll();
            const size_t parsed = http_parser_execute(&c->parser, &c->settings, data.constData(), size_t(data.size()));
            // The parser stops early on malformed input, leaving bytes unread. The connection is
            // then marked broken, so later data is ignored.
            if (parsed != size_t(data.size()) || HTTP_PARSER_ERRNO(&c->parser) != HPE_OK) {
                c->broken = true;
                c->socket->write("HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
                c->socket->disconnectFromHost();
                return;
            }
            serveNext(c);
        });
        connect(socket, &QTcpSocket::disconnected, this, [this, c] { drop(c); });
    }
}

// The record outlives the current call stack (drop can run from inside an answer
// being written), so it is freed on the next turn of the event loop.
void LoopbackServer::drop(Connection* connection)
{
    // Can be reached twice for one connection, by an answer that closes it and by the disconnected
    // signal.
    if (connection->dropped)
        return;
    connection->dropped = true;
    if (connection->socket) {
        // After this no socket signal reaches the record, and the null pointer tells serveNext()
        // and a pending answer to stop.
        connection->socket->disconnect(this);
        connection->socket->deleteLater();
        connection->socket = nullptr;
    }
    // Looks the record up again instead of trusting the pointer, because close() may have cleared
    // the list by then.
    QTimer::singleShot(0, this, [this, connection] {
        for (auto it = m_connections.begin(); it != m_connections.end(); ++it) {
            if (it->get() == connection) {
                m_connections.erase(it);
                return;
            }
        }
    });
}

ReplayAnswer LoopbackServer::answerFor(const RecordedRequest& request)
{
    for (Route& route : m_routes) {
        if (route.method == request.method && route.path == request.path) {
            // Stays on the last answer once the others are used: with two answers, the calls get
            // index 0, 1, 1 and so on.
            const int index = std::min<int>(route.served, int(route.answers.size()) - 1);
            ++route.served;
            return route.answers.at(index);
        }
    }
    return m_handler(request);
}

void LoopbackServer::serveNext(Connection* c)
{
    // Stops while a delayed answer is outstanding, so pipelined requests cannot overtake it.
    while (c->socket && !c->answering && !c->silenced && !c->pending.empty()) {
        RecordedRequest request = std::move(c->pending.front());
        c->pending.pop_front();
        // Recorded before the answer is chosen, so a handler already finds the current request in
        // requests().
        m_requests.append(request);
        const ReplayAnswer answer = answerFor(request);
        if (answer.mode == ReplayAnswer::Mode::Silent) {
            // Stays set for the life of the connection: the socket remains open, but later
            // requests on it are neither recorded nor answered.
            c->silenced = true;
            return;
        }
        const bool head = request.method == "HEAD";
        // Captures the answer by value, since a delayed send runs after this call has returned.
        auto send = [this, c, answer, head] {
            c->answering = false;
            if (!c->socket)
                return;
            if (answer.mode == ReplayAnswer::Mode::Close) {
                // Kept in a local because drop() clears the pointer in the record. Dropping first
                // also keeps the abort from signalling back into this object.
                QTcpSocket* socket = c->socket;
                drop(c);
                socket->abort();
                return;
            }
            QByteArray out
                = "HTTP/1.1 " + QByteArray::number(answer.status) + ' ' + httpReasonPhrase(answer.status) + "\r\n";
            bool hasLength = false;
            for (const auto& [name, value] : answer.headers) {
                if (name.compare("content-length", Qt::CaseInsensitive) == 0)
                    hasLength = true;
                out += name + ": " + value + "\r\n";
            }
            // A Content-Length among the prepared headers goes out as given, even if it differs
            // from the body's size.
            if (!hasLength)
                out += "Content-Length: " + QByteArray::number(answer.body.size()) + "\r\n";
            if (!c->keepAlive)
                out += "Connection: close\r\n";
            out += "\r\n";
            // An answer to HEAD keeps the length of the body but leaves the body out.
            if (!head)
                out += answer.body;
            c->socket->write(out);
            if (!c->keepAlive) {
                QTcpSocket* socket = c->socket;
                socket->disconnectFromHost();
                return;
            }
            // Needed after a delay, when the loop below has long returned and requests may have
            // queued up meanwhile.
            serveNext(c);
        };
        if (answer.delayMs > 0) {
            c->answering = true;
            // With the guard as context, the timer does not fire into a record that has been
            // freed.
            QTimer::singleShot(answer.delayMs, c->guard.get(), send);
            return;
        }
        send();
    }
}
