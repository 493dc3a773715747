/*
 * Sets up the HTTP client that server calls share and hands out the client of each server record.
 * A failed call runs through interceptors: a 401 may be answered by a re-login and a repeat, a
 * dead line is reported to the service, and failures are logged. The lookups go through the
 * registry given to applyServerSettings, so before that call they find no server. A timer started
 * there checks connected clients in the background.
 */
#include "servers/MusicService.h"

#include "core/Log.h"
#include "core/Redact.h"
#include "core/ViewModelTask.h"
#include "model/MusicServerSettings.h"
#include "model/ServerConfig.h"
#include "model/ServerCredential.h"
#include "servers/MusicServerClient.h"
#include "servers/ServerKinds.h"

#include <QUrl>

using namespace Qt::StringLiterals;

namespace {

// The task holds the client, so it stays alive while the check runs.
QCoro::Task<void> ensureConnectedHeld(std::shared_ptr<MusicServerClient> client)
{
    co_await client->ensureConnected();
}

void checkUnawaited(std::shared_ptr<MusicServerClient> client)
{
    startTask(nullptr, ensureConnectedHeld(std::move(client)), {}, [](const TaskFailure& failure) {
        QString text = failure.text;
        try {
            std::rethrow_exception(failure.error);
        } catch (const std::exception& error) {
            text = errorText(error);
        } catch (...) {
        }
        logDebug(u"keep-alive check failed: "_s + text);
    });
}

} // namespace

TokenRefreshInterceptor::TokenRefreshInterceptor(std::function<void()> onTokenExpired, HttpClientOptions repeatOptions)
    : m_onTokenExpired(std::move(onTokenExpired))
    , m_repeatOptions(repeatOptions)
{
}

// Returns the answer of the repeat, or nullopt with the failure left in `error`. That parameter is
// overwritten when a later step fails, so whoever reads it afterwards sees the newest failure
// instead of the first 401.
QCoro::Task<std::optional<HttpResponse>> TokenRefreshInterceptor::onError(HttpError& error)
{
    if (error.statusCode() != 401 || !error.request().extras.tokenRefresh)
        co_return std::nullopt;

    const HttpRequest original = error.request();
    // Starts from the original each time. Without a renewCredential function the copy keeps the
    // old credential, compares as unchanged below and so leads to a login.
    auto renewed = [&original] {
        HttpRequest request = original;
        if (request.extras.renewCredential)
            request.extras.renewCredential(request);
        return request;
    };
    HttpRequest repeat = renewed();
    // A request built before another call's re-login ended only needs the new
    // credential, not a login of its own.
    const bool alreadyRenewed = repeat.extras.credentialHeader != original.extras.credentialHeader
        || repeat.extras.credentialData != original.extras.credentialData;
    if (!alreadyRenewed) {
        // With two overlapping 401s the first finds 0, announces and raises the count to 1; the
        // second finds 1, stays silent and raises it to 2. Both still await tokenRefresh, where
        // they can share one login.
        if (m_onTokenExpired && m_refreshing == 0)
            m_onTokenExpired();
        std::optional<HttpError> loginFailure;
        bool loggedIn = false;
        ++m_refreshing;
        try {
            loggedIn = co_await original.extras.tokenRefresh();
        } catch (const HttpError& failure) {
            loginFailure = failure;
        } catch (...) {
            // Other exceptions leave this function, so the count has to drop here as well; a count
            // stuck above 0 would silence later announcements.
            --m_refreshing;
            throw;
        }
        --m_refreshing;
        if (loginFailure) {
            // The reason the login failed replaces the 401. A login that merely answers false,
            // below, leaves the 401 in place.
            error = *loginFailure;
            co_return std::nullopt;
        }
        if (!loggedIn)
            co_return std::nullopt;
        repeat = renewed();
    }

    // Through a client without interceptors: a second 401 is final.
    HttpClient plain(m_repeatOptions);
    std::optional<HttpError> repeatFailure;
    try {
        HttpResponse response = co_await plain.send(std::move(repeat));
        co_return response;
    } catch (const HttpError& failure) {
        repeatFailure = failure;
    }
    // If the repeat gets a 500 after a good login, the caller sees that 500 and not the 401 that
    // started it.
    error = *repeatFailure;
    co_return std::nullopt;
}

LineFailureInterceptor::LineFailureInterceptor(std::function<void(const HttpError&)> unreachable)
    : m_unreachable(std::move(unreachable))
{
}

QCoro::Task<std::optional<HttpResponse>> LineFailureInterceptor::onError(HttpError& error)
{
    if (m_unreachable && error.lineUnreachable())
        m_unreachable(error);
    co_return std::nullopt;
}

QCoro::Task<std::optional<HttpResponse>> HttpErrorLogInterceptor::onError(HttpError& error)
{
    logDebug(u"%1 %2 failed: %3"_s.arg(
        QString::fromLatin1(error.request().method), redactUrl(error.request().url), redact(error.message())));
    co_return std::nullopt;
}

MusicService::MusicService(QObject* parent)
    : QObject(parent)
    , m_httpClient(new HttpClient(HttpClientOptions { connectTimeout }, this))
{
    m_httpClient->addInterceptor(std::make_shared<TokenRefreshInterceptor>(
        [this] {
            if (onTokenExpired)
                onTokenExpired();
        },
        HttpClientOptions { connectTimeout }));
    for (const ServerKind* kind : serverKinds()) {
        if (kind->makeInterceptor)
            m_httpClient->addInterceptor(kind->makeInterceptor());
    }
    m_httpClient->addInterceptor(
        std::make_shared<LineFailureInterceptor>([this](const HttpError& error) { lineUnreachable(error); }));
    m_httpClient->addInterceptor(std::make_shared<HttpErrorLogInterceptor>());
}

void MusicService::lineUnreachable(const HttpError& error) const
{
    if (!onCurrentLineUnreachable)
        return;
    const std::shared_ptr<ServerConfig> server = currentServer();
    const std::shared_ptr<MusicServerClient> client = server ? server->client() : nullptr;
    if (!client || server->hosts.size() < 2)
        return;
    // Only the line in use: the probes of the other lines fail as they please.
    const QString base = client->currentBaseUrl();
    // The base ends with a slash, so a line on port 80 is not taken for one on port 8096 of the
    // same host.
    if (base.isEmpty() || !error.request().url.toString().startsWith(base))
        return;
    onCurrentLineUnreachable();
}

MusicService::~MusicService() = default;

ClientContext MusicService::clientContext() const
{
    return ClientContext { m_httpClient, m_plexAccountUrl };
}

// A second call replaces the timer, which stops the old one. The interval is read here, so
// setKeepAliveInterval has to be called before. With a null registry the timer still runs, but its
// rounds end at once.
void MusicService::applyServerSettings(MusicServerSettings* registry)
{
    m_settings = registry;
    if (m_settings) {
        for (const auto& server : m_settings->servers())
            createServerClient(*server, clientContext());
    }
    m_keepAliveTimer = std::make_unique<QTimer>();
    m_keepAliveTimer->setInterval(m_keepAliveInterval);
    connect(m_keepAliveTimer.get(), &QTimer::timeout, this, &MusicService::keepAlive);
    m_keepAliveTimer->start();
}

void MusicService::keepAlive()
{
    if (!m_settings)
        return;
    for (const auto& server : m_settings->servers()) {
        const std::shared_ptr<MusicServerClient> client = server->client();
        if (!serverKind(server->serverType).keptAlive || !client || !client->connected)
            continue;
        checkUnawaited(client);
    }
}

void MusicService::registerServer(
    MusicServerSettings& registry, const std::shared_ptr<ServerConfig>& server, bool makeCurrent)
{
    registry.registerServer(server, makeCurrent);
}

std::shared_ptr<ServerConfig> MusicService::currentServer() const
{
    return m_settings ? m_settings->currentServer() : nullptr;
}

// The local shared pointer ends on return, so the raw pointer is good only while the record keeps
// this client. Code that waits in between should hold sharedCurrentClient instead.
MusicServerClient* MusicService::currentClient() const
{
    const auto server = currentServer();
    return server ? server->client().get() : nullptr;
}

std::shared_ptr<MusicServerClient> MusicService::sharedCurrentClient() const
{
    const auto server = currentServer();
    return server ? server->client() : nullptr;
}

MusicServerClient* MusicService::clientForServerId(const QString& id) const
{
    if (!m_settings)
        return nullptr;
    const auto server = m_settings->server(id);
    return server ? server->client().get() : nullptr;
}

std::shared_ptr<MusicServerClient> MusicService::clientForServer(ServerConfig& server)
{
    // Done before the client is made, as clients report line changes and server info through the
    // registry. A registry already set is kept.
    if (m_settings && !server.registry())
        server.setRegistry(m_settings);
    return createServerClient(server, clientContext());
}

std::optional<HttpHeaders> MusicService::playbackHeaders(const MusicServerClient& client) const
{
    if (client.kind().streamUrlCarriesCredential)
        return std::nullopt;
    const ServerCredential* credential = client.activeCredential();
    if (!credential)
        return std::nullopt;
    return credentialHeaders(*credential, client.kind());
}

// Leaves out scheme and host, so a song streamed under the same path over the main line and a
// backup line gets the same key. The path rest/stream with the query id=5 gives /rest/stream?id=5;
// the question mark is there even when the query is empty.
QString MusicService::streamCacheKey(const QString& url) const
{
    QString text = url;
    const MusicServerClient* client = currentClient();
    const QStringView sessionKey = client ? client->kind().streamSessionKey : QStringView();
    if (!sessionKey.isEmpty()) {
        const qsizetype session = text.indexOf(sessionKey);
        // Cuts everything from the session key on, so parameters behind it do not count either.
        // With a key of &s= the query id=5&s=9 becomes id=5, and a new session still yields the
        // same key.
        if (session >= 0)
            text.truncate(session);
    }
    const QUrl parsed(text);
    QString path = parsed.path(QUrl::FullyEncoded);
    if (!path.startsWith(u'/'))
        path.prepend(u'/');
    return path + u'?' + parsed.query(QUrl::FullyEncoded);
}
