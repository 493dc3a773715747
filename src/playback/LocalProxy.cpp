/*
 * Serves the audio engine over HTTP on the loopback address and forwards each request to the
 * server its path names. LocalProxy stays on the home thread and drives a ProxyWorker on a thread
 * of its own, which holds the listening server and the upstream client; start and the destructor
 * block while the worker does its part. proxyUrlFor builds an address only after a successful
 * start and copies the server's base and headers into the shared facts, so that forward seldom has
 * to ask the home thread. Answers stream back through counting, logging and caching steps, with
 * gzip undone on the way.
 */
#include "playback/LocalProxy.h"

#include "core/Events.h"
#include "core/Log.h"
#include "core/Redact.h"
#include "core/SignalOnce.h"
#include "core/http/HttpUpstream.h"
#include "playback/PlaybackServers.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPointer>
#include <QRandomGenerator>
#include <QTimer>

#include <zlib.h>

#include <exception>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

// What the proxy holds of one answer besides the kernel's send buffers: the
// upstream socket's fixed buffers, the upstream reply's cap and the window
// towards the engine. Large enough that the engine's side is never waiting on
// a hand-over, small enough that an engine that stops reading stops the
// download after a few MiB.
constexpr qint64 upstreamReadCap = 1024 * 1024;
constexpr int upstreamSocketBuffer = 512 * 1024;
// With the reply's 1 MiB and the socket's 512 KiB this comes to about 3.5 MiB for one answer.
constexpr qint64 engineWriteWindow = 2 * 1024 * 1024;

// Undoes a gzip content coding on the way through, so the engine and the cache
// file see the audio itself.
class GzipDecodingSource : public HttpBodySource
{
    Q_OBJECT
public:
    explicit GzipDecodingSource(std::shared_ptr<HttpBodySource> inner)
        : m_inner(std::move(inner))
    {
        // Adding 16 to the window bits makes zlib expect a gzip header and trailer. If this fails,
        // m_error is set and read returns nothing.
        m_ok = inflateInit2(&m_stream, 16 + MAX_WBITS) == Z_OK;
        if (!m_ok)
            m_error = u"gzip decoder unavailable"_s;
        connect(m_inner.get(), &HttpBodySource::readyRead, this, &HttpBodySource::readyRead);
    }
    ~GzipDecodingSource() override
    {
        if (m_ok)
            inflateEnd(&m_stream);
    }

    // Returns up to maxBytes of decoded audio. An empty result can mean that nothing has arrived
    // yet, the end or an error; atEnd and errorString tell them apart.
    QByteArray read(qint64 maxBytes) override
    {
        QByteArray out;
        while (out.size() < maxBytes && m_error.isEmpty() && !m_ended) {
            if (m_in.isEmpty()) {
                // A piece the source holds comes whole: a part would be copied.
                m_in = m_inner->read(std::max<qint64>(64 * 1024, m_inner->nextPieceSize()));
                m_inOffset = 0;
                if (m_in.isEmpty())
                    break;
            }
            const qsizetype before = out.size();
            // Grown to full size so that inflate writes straight into it, then cut to what was
            // produced. With maxBytes 1000 and 300 bytes held, 700 are offered; if 200 stay
            // unused, 500 were produced and the size becomes 800.
            out.resize(maxBytes);
            m_stream.next_in = reinterpret_cast<Bytef*>(m_in.data() + m_inOffset);
            m_stream.avail_in = uInt(m_in.size() - m_inOffset);
            m_stream.next_out = reinterpret_cast<Bytef*>(out.data() + before);
            m_stream.avail_out = uInt(maxBytes - before);
            const int result = inflate(&m_stream, Z_NO_FLUSH);
            const qsizetype produced = (maxBytes - before) - m_stream.avail_out;
            const qsizetype consumed = (m_in.size() - m_inOffset) - m_stream.avail_in;
            out.resize(before + produced);
            m_inOffset += consumed;
            // When the output fills up first, the rest of the input stays with its offset for the
            // next read.
            if (m_inOffset >= m_in.size())
                m_in.clear();
            // Z_BUF_ERROR only means that no progress was possible with these buffers, so it is
            // not taken for corrupt data; the loop ends if neither side moved.
            if (result == Z_STREAM_END)
                m_ended = true;
            else if (result != Z_OK && result != Z_BUF_ERROR)
                m_error = u"gzip: "_s + QString::fromLatin1(m_stream.msg ? m_stream.msg : "corrupt data");
            else if (produced == 0 && consumed == 0)
                break;
        }
        if (m_ended) {
            // Bytes after the gzip member are not part of the body.
            m_in.clear();
            // The source has to be read dry, because atEnd also waits for the source's own end.
            while (!m_inner->read(64 * 1024).isEmpty()) { }
        }
        return out;
    }
    bool atEnd() const override { return m_ended && m_inner->atEnd(); }
    // The decoder's own error comes first, then the source's. A source that ends before the gzip
    // stream does is an error too, so a cut-off body does not pass for a complete one.
    QString errorString() const override
    {
        if (!m_error.isEmpty())
            return m_error;
        if (!m_inner->errorString().isEmpty())
            return m_inner->errorString();
        if (!m_ended && m_in.isEmpty() && m_inner->atEnd())
            return u"gzip body ends early"_s;
        return {};
    }
    void abandon() override { m_inner->abandon(); }

private:
    std::shared_ptr<HttpBodySource> m_inner;
    z_stream m_stream {};
    bool m_ok = false;
    bool m_ended = false;
    QByteArray m_in;
    qsizetype m_inOffset = 0;
    QString m_error;
};

// Copied into every request's coroutine, so a request keeps what it needs even after the server
// that took it is gone.
struct ForwardState
{
    // Asked only at home.
    PlaybackServers* servers = nullptr;
    std::shared_ptr<ThreadHome> home;
    // Turns null when the worker deletes the client, which forward checks before sending.
    QPointer<HttpUpstream> client;
    QByteArray token;
    std::shared_ptr<const ProxyFacts> facts;
};

// What the forwarding reads of the entry's server at the moment of the request.
using ServerLine = ProxyFacts::ServerLine;

// The leading "s" keeps the segment from being empty, and the encoding keeps a slash in the id
// from splitting it: "a/b" becomes "sa%2Fb", which splitProxyPath turns back.
QByteArray serverSegment(const QString& serverId)
{
    return "s" + QUrl::toPercentEncoding(serverId);
}

// Splits "/<token>/s<id>/<rest>" into the server id and the rest; none when
// the token is not the first segment.
struct ProxyPath
{
    QString serverId;
    QByteArray rest;
};
std::optional<ProxyPath> splitProxyPath(const QByteArray& path, const QByteArray& token)
{
    const QByteArray prefix = "/" + token + "/";
    if (token.isEmpty() || !path.startsWith(prefix))
        return std::nullopt;
    // For "/<token>/s7/x/y" the tail is "s7/x/y", which gives the id "7" and the rest "x/y".
    // Without a further slash the rest is empty.
    const QByteArray tail = path.mid(prefix.size());
    const qsizetype slash = tail.indexOf('/');
    const QByteArray segment = slash < 0 ? tail : tail.left(slash);
    if (!segment.startsWith('s'))
        return std::nullopt;
    return ProxyPath { QString::fromUtf8(QByteArray::fromPercentEncoding(segment.mid(1))),
        slash < 0 ? QByteArray() : tail.mid(slash + 1) };
}

// Answers requests it cannot accept with a status of its own, and throws when the server line, the
// client or the upstream answer is missing. The parameters are taken by value because the
// coroutine outlives the call that started it.
QCoro::Task<HttpServerResponse> forward(ForwardState state, std::shared_ptr<HttpServerRequest> request)
{
    const std::optional<ProxyPath> parts = splitProxyPath(request->path, state.token);
    if (!parts)
        co_return HttpServerResponse::text(403, "Forbidden");
    if (request->method != "GET" && request->method != "HEAD")
        co_return HttpServerResponse::text(405, "Method Not Allowed");

    PlaybackServers* servers = state.servers;
    const QString serverId = parts->serverId;
    std::optional<ServerLine> copied = state.facts ? state.facts->line(serverId) : std::nullopt;
    if (!copied) {
        // This runs on the home thread; the servers pointer is only carried along here, not used.
        std::function<ServerLine()> asking = [servers, serverId] {
            return ServerLine { servers->currentBaseUrl(serverId), servers->playbackHeaders(serverId) };
        };
        QCoro::Task<ServerLine> answering = callAtHome(state.home, std::move(asking));
        copied = co_await std::move(answering);
    }
    const ServerLine line = std::move(*copied);
    const QString baseText = line.base;
    if (baseText.isEmpty())
        throw std::runtime_error("no server line for this song");
    const QUrl base = normalisedBase(baseText);
    const std::optional<QUrl> target = forwardTarget(base, parts->rest, request->query, request->hasQuery);
    if (!target)
        co_return HttpServerResponse::text(400, "Bad Request");
    if (!state.client)
        throw std::runtime_error("the forwarding client is gone");

    HttpUpstreamRequest outgoing { request->method, *target, {} };
    for (const auto& [name, value] : line.headers)
        outgoing.headers.append({ name, value });
    // Of the engine's request headers just these three go on, after the ones the server line
    // brings. Range is what makes seeking within a song work.
    for (const char* passed : { "Range", "If-Range", "Accept" }) {
        const QByteArray value = request->header(passed);
        if (!value.isEmpty())
            outgoing.headers.append({ QByteArray(passed), value });
    }
    // The gzip path below decodes; a length of coded bytes must not reach it
    // from anywhere else.
    outgoing.headers.append({ QByteArray("Accept-Encoding"), QByteArray("identity") });

    std::shared_ptr<HttpUpstreamReply> answered = state.client->send(std::move(outgoing));
    // Checked before waiting, because a signal that has already fired would not wake this
    // coroutine.
    if (!answered->hasHeaders())
        co_await signalOnce(answered.get(), &HttpUpstreamReply::headersReady);
    // Status 0 stands for no HTTP answer at all; the reason is redacted because it ends up in the
    // log.
    if (answered->status() == 0)
        throw std::runtime_error(redact(answered->errorString()).toStdString());

    HttpServerResponse response;
    response.status = answered->status();
    for (const auto& [name, value] : answered->headers()) {
        // Names are lowered for the lookups below. The skipped headers describe one connection,
        // not the content, and the connection to the engine is a different one.
        const QByteArray lower = name.toLower();
        if (lower == "transfer-encoding" || lower == "connection" || lower == "keep-alive" || lower == "te"
            || lower == "trailer" || lower == "upgrade" || lower == "proxy-connection")
            continue;
        response.headers.append({ lower, value });
    }
    std::shared_ptr<HttpBodySource> body = answered;
    if (headerValue(response.headers, "content-encoding") == "gzip") {
        removeHeader(response.headers, "content-encoding");
        // The length counted the compressed bytes; kept, it would make the engine expect the wrong
        // number.
        removeHeader(response.headers, "content-length");
        const QByteArray warning = "214 TolvaneProxy \"GZIP decoded\"";
        const QByteArray earlier = headerValue(response.headers, "warning");
        setHeader(response.headers, "warning", earlier.isEmpty() ? warning : earlier + ", " + warning);
        body = makeBodySource<GzipDecodingSource>(std::move(body));
    }
    static const QList<int> redirects { 301, 302, 303, 307, 308 };
    const QByteArray location = headerValue(response.headers, "location");
    if (redirects.contains(response.status) && !location.isEmpty()) {
        // A redirect inside the base is pointed back at the proxy, so the next request passes
        // through here too. With base path "/app/" and server "7", a location of "/app/x?y=1"
        // becomes "/<token>/s7/x?y=1".
        const QUrl resolved = target->resolved(QUrl::fromEncoded(location));
        QByteArray rewritten;
        if (isWithinBase(resolved, base)) {
            const QByteArray below
                = resolved.path(QUrl::FullyEncoded).toUtf8().mid(base.path(QUrl::FullyEncoded).size());
            rewritten = "/" + state.token + "/" + serverSegment(parts->serverId) + "/" + below;
            if (resolved.hasQuery())
                rewritten += "?" + resolved.query(QUrl::FullyEncoded).toUtf8();
        } else {
            // A target outside the base has no proxy path, so the engine gets the absolute
            // address.
            rewritten = resolved.toEncoded();
        }
        setHeader(response.headers, "location", rewritten);
    }
    response.stream = std::move(body);
    co_return response;
}

// Counts the requests being handled, so that a proxy that stops can let them end.
HttpMiddleware countInFlight(std::shared_ptr<int> count)
{
    return [count](HttpHandler inner) -> HttpHandler {
        return [count, inner](std::shared_ptr<HttpServerRequest> request) -> QCoro::Task<HttpServerResponse> {
            struct Counted
            {
                // Counting down in a destructor covers a normal return, an exception and a
                // destroyed coroutine alike; a missed one would make shutDown wait its full time.
                std::shared_ptr<int> count;
                ~Counted() { --*count; }
            };
            ++*count;
            const Counted counted { count };
            QCoro::Task<HttpServerResponse> handling = inner(request);
            co_return co_await std::move(handling);
        };
    };
}

HttpMiddleware requestLogger()
{
    return [](HttpHandler inner) -> HttpHandler {
        return [inner](std::shared_ptr<HttpServerRequest> request) -> QCoro::Task<HttpServerResponse> {
            const QString started = QDateTime::currentDateTime().toString(Qt::ISODateWithMs);
            QElapsedTimer elapsed;
            elapsed.start();
            try {
                QCoro::Task<HttpServerResponse> handling = inner(request);
                HttpServerResponse response = co_await std::move(handling);
                // The time runs until the response is ready to be sent, not until its body has
                // been streamed.
                logTrace(started + u" "_s + QString::number(elapsed.elapsed()) + u"ms "_s
                    + QString::fromLatin1(request->method) + u" ["_s + QString::number(response.status) + u"] "_s
                    + LocalProxy::loggableTarget(*request));
                co_return response;
            } catch (const std::exception& error) {
                logError(started + u" "_s + QString::number(elapsed.elapsed()) + u"ms "_s
                    + QString::fromLatin1(request->method) + u" "_s + LocalProxy::loggableTarget(*request) + u" "_s
                    + redact(QString::fromUtf8(error.what())));
                // Logging does not handle the error; it goes on to whoever called this step.
                throw;
            }
        };
    };
}

} // namespace

// The proxy's server and upstream client, on the proxy's thread.
class ProxyWorker : public QObject
{
    Q_OBJECT
public:
    // Carries the outcome back to the home thread, which does the logging. Port 0 means that
    // listening failed, with the reason in error.
    struct Started
    {
        bool closedEarlier = false;
        quint16 port = 0;
        QString error;
    };

    // Runs on the worker's thread, for the first start and for each later one. The old server is
    // closed first, while the upstream client is kept.
    Started restart(ForwardState state, const StreamCachingContext& caching, std::shared_ptr<CacheWriters> writers)
    {
        Started started;
        if (m_server) {
            m_server->closeForcibly();
            m_server.reset();
            started.closedEarlier = true;
        }
        if (!m_client) {
            HttpUpstream::Limits limits;
            limits.readCap = upstreamReadCap;
            limits.socketBufferSize = upstreamSocketBuffer;
            // Created here and not in the constructor, so that the client belongs to the worker's
            // thread.
            m_client = new HttpUpstream(limits, this);
        }
        // Answers still streaming into the cache go on; only kept connections close.
        m_client->dropIdle();
        state.client = m_client;
        HttpHandler forwarding
            = [state](std::shared_ptr<HttpServerRequest> request) { return forward(state, request); };
        HttpHandler pipeline = composeHandlers(
            { countInFlight(m_inFlight), requestLogger(), streamCachingStep(caching, std::move(writers)) },
            std::move(forwarding));
        auto server = std::make_unique<HttpServer>(std::move(pipeline));
        server->writeHighWater = engineWriteWindow;
        // Port 0 lets the system choose a free port, so a restart can change it and addresses
        // built earlier stop working.
        if (!server->listen(QHostAddress::LocalHost, 0)) {
            started.error = server->errorString();
            return started;
        }
        started.port = server->port();
        // Stored only once it listens; after a failure m_server stays empty.
        m_server = std::move(server);
        return started;
    }

    // Drops the engine's connections and the upstream's, then lets what they
    // leave behind (cache files broken off, requests woken with an error) end
    // on this thread before it stops, for two seconds at most.
    void shutDown(const CacheWriters& writers)
    {
        m_server.reset();
        delete m_client.data();
        const auto settled = [&] { return *m_inFlight == 0 && writers.count() == 0; };
        if (settled())
            return;
        // A nested loop keeps this thread's events going, which the remaining requests and cache
        // writers need in order to finish.
        QEventLoop settling;
        QTimer poll;
        poll.setInterval(5);
        connect(&poll, &QTimer::timeout, &settling, [&] {
            if (settled())
                settling.quit();
        });
        // Tied to the loop object, so that the timer does nothing once the loop has ended and
        // gone.
        QTimer::singleShot(2000, &settling, &QEventLoop::quit);
        poll.start();
        settling.exec();
    }

private:
    std::unique_ptr<HttpServer> m_server;
    QPointer<HttpUpstream> m_client;
    // Shared by the pipelines of successive servers, so requests begun before a restart are still
    // counted at the end.
    std::shared_ptr<int> m_inFlight = std::make_shared<int>(0);
};

// The closing slash matters when a relative path is resolved: "x" against "/app" gives "/x",
// against "/app/" it gives "/app/x".
QUrl normalisedBase(const QString& base)
{
    QUrl url(base);
    QString path = url.path(QUrl::FullyEncoded);
    if (!path.endsWith(u'/'))
        url.setPath(path + u'/', QUrl::TolerantMode);
    return url;
}

bool isWithinBase(const QUrl& url, const QUrl& base)
{
    if (url.scheme().compare(base.scheme(), Qt::CaseInsensitive) != 0
        || url.authority().compare(base.authority(), Qt::CaseInsensitive) != 0)
        return false;
    // Comparing with the slash keeps "/application" out of the base "/app/", while "/app" itself
    // still counts as inside.
    QString prefix = base.path(QUrl::FullyEncoded);
    if (!prefix.endsWith(u'/'))
        prefix += u'/';
    const QString path = url.path(QUrl::FullyEncoded);
    return path.startsWith(prefix) || path + u'/' == prefix;
}

std::optional<QUrl> forwardTarget(
    const QUrl& base, const QByteArray& relativePath, const QByteArray& query, bool hasQuery)
{
    if (!base.isValid() || base.scheme().isEmpty() || base.host().isEmpty() || relativePath.startsWith('/'))
        return std::nullopt;
    // A first segment with ":" would read as a scheme.
    const qsizetype colon = relativePath.indexOf(':');
    // "a:b/c" is refused because its colon comes before the slash; "a/b:c" passes.
    const qsizetype slash = relativePath.indexOf('/');
    if (colon >= 0 && (slash < 0 || colon < slash))
        return std::nullopt;
    QByteArray reference = relativePath;
    if (hasQuery)
        reference += "?" + query;
    const QUrl relative = QUrl::fromEncoded(reference);
    if (!relative.isValid() || !relative.scheme().isEmpty() || !relative.authority().isEmpty())
        return std::nullopt;
    QUrl target = base.resolved(relative);
    // An empty relative path would take over the base's own query, so a request without one has it
    // removed.
    if (!hasQuery)
        target.setQuery(QString());
    // Last check on the resolved address: the server's headers go out with it, so it must still
    // name the base's scheme and authority.
    if (target.scheme() != base.scheme() || target.authority() != base.authority())
        return std::nullopt;
    return target;
}

LocalProxy::LocalProxy(PlaybackServers& servers, StreamCachingContext caching, QObject* parent)
    : QObject(parent)
    , m_servers(servers)
    , m_home(std::make_shared<ThreadHome>())
    , m_caching(std::move(caching))
    , m_writers(std::make_shared<CacheWriters>())
    , m_facts(std::make_shared<ProxyFacts>())
{
    // The caching step, forward and proxyUrlFor share this home and these facts, so a line copied
    // by one is seen by the others.
    m_caching.home = m_home;
    m_caching.facts = m_facts;
    // Another line or a new login: the copies of the old line go.
    if (m_caching.bus)
        m_lineChanges
            = m_caching.bus->on<LineChangedEvent>([facts = m_facts](const LineChangedEvent&) { facts->forgetLines(); });
    // Each half is padded to 16 hex digits, so the token always has 32: a value of 31 becomes
    // fourteen zeros and "1f". It is made once for each proxy and survives restarts.
    const quint64 high = QRandomGenerator::system()->generate64();
    const quint64 low = QRandomGenerator::system()->generate64();
    m_token
        = QByteArray::number(high, 16).rightJustified(16, '0') + QByteArray::number(low, 16).rightJustified(16, '0');
    m_thread.setObjectName(u"LocalProxy"_s);
}

LocalProxy::~LocalProxy()
{
    // Requests waiting on an answer from here get an error instead.
    m_home->close();
    // Without a start there is no worker, and its thread was never run.
    if (!m_worker)
        return;
    ProxyWorker* worker = m_worker;
    std::shared_ptr<CacheWriters> writers = m_writers;
    // The worker, with its server and client, is deleted on the thread it lives on. This thread is
    // blocked meanwhile and could not answer a request, which is why the home is closed first.
    QMetaObject::invokeMethod(
        worker,
        [worker, writers] {
            worker->shutDown(*writers);
            delete worker;
        },
        Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
}

// Starts the proxy or, when it already runs, restarts it on a new server with the same thread,
// token and upstream client. Returns false when listening fails.
bool LocalProxy::start()
{
    if (!m_worker) {
        m_worker = new ProxyWorker;
        m_worker->moveToThread(&m_thread);
        m_thread.start();
    }
    ForwardState state;
    state.servers = &m_servers;
    state.home = m_home;
    state.token = m_token;
    state.facts = m_facts;
    ProxyWorker::Started started;
    ProxyWorker* worker = m_worker;
    // The blocking call is what lets the lambda hold references to locals. Called from the
    // worker's own thread it would deadlock.
    QMetaObject::invokeMethod(
        worker, [&] { started = worker->restart(state, m_caching, m_writers); }, Qt::BlockingQueuedConnection);
    if (started.closedEarlier)
        logWarning(u"代理服务已关闭"_s);
    // Taken over even when it is 0, so that proxyUrlFor gives no address after a failed restart.
    m_port = started.port;
    if (m_port == 0) {
        logError(u"代理服务启动失败："_s + started.error);
        return false;
    }
    logInfo(u"代理服务已启动，端口号: "_s + QString::number(m_port));
    return true;
}

quint16 LocalProxy::port() const
{
    return m_port;
}

std::optional<QString> LocalProxy::proxyUrlFor(
    const QString& serverId, const QString& streamUrl, const QString& audioId) const
{
    if (m_port == 0)
        return std::nullopt;
    const QUrl stream(streamUrl);
    if (!stream.isValid() || stream.scheme().isEmpty())
        return std::nullopt;
    const QString baseText = m_servers.currentBaseUrl(serverId);
    // The engine asks for this address a moment from now: what its request
    // needs from here is copied for it now.
    m_facts->setLine(serverId, { baseText, m_servers.playbackHeaders(serverId) });
    if (!audioId.isEmpty()) {
        ProxyFacts::QueueFacts facts = queueFactsOf(m_caching, audioId);
        // An entry the queue does not serve yet is asked about when its request comes.
        if (!facts.expectedPath.isEmpty())
            m_facts->setQueueFacts(audioId, std::move(facts));
    }
    const QUrl base = normalisedBase(baseText);
    // With base path "/app/", server "7" and a stream path of "/app/s/9", this leaves "s/9" and
    // the address ends in "/<token>/s7/s/9?" plus the query. forward resolves the same rest
    // against the base valid at that time.
    QByteArray below = stream.path(QUrl::FullyEncoded).toUtf8();
    // The path below the line's base, so that a switch to a line with another
    // base path still finds the song.
    if (base.isValid() && isWithinBase(stream, base))
        below = below.mid(base.path(QUrl::FullyEncoded).size());
    else if (below.startsWith('/'))
        below = below.mid(1);
    const QByteArray url = "http://127.0.0.1:" + QByteArray::number(m_port) + "/" + m_token + "/"
        + serverSegment(serverId) + "/" + below + "?" + stream.query(QUrl::FullyEncoded).toUtf8();
    return QString::fromUtf8(url);
}

QString LocalProxy::loggableTarget(const HttpServerRequest& request)
{
    QByteArray path = request.path;
    if (path.startsWith('/')) {
        const qsizetype next = path.indexOf('/', 1);
        path = "/***" + (next < 0 ? QByteArray() : path.mid(next));
    }
    // The made-up host only gives redactUrl a complete URL; its 12 characters are cut off again
    // below.
    QUrl url = QUrl::fromEncoded("http://proxy" + path + (request.hasQuery ? "?" + request.query : QByteArray()));
    const QString text = redactUrl(url);
    return text.startsWith(u"http://proxy"_s) ? text.mid(12) : text;
}

#include "LocalProxy.moc"
