#include "servers/MusicService.h"

#include "core/AppServices.h"
#include "core/Log.h"
#include "core/Redact.h"
#include "core/ViewModelTask.h"
#include "model/MusicServerSettings.h"
#include "model/ServerConfig.h"
#include "model/ServerCredential.h"
#include "servers/ClientFactory.h"
#include "servers/MusicServerClient.h"
#include "servers/emby/MediaBrowserProtocol.h"

#include <QUrl>

using namespace Qt::StringLiterals;

namespace {

const MusicServerSettings *identityOf(const ServerCredential &credential)
{
    return credential.server() ? credential.server()->registry() : nullptr;
}

// The task holds the client, so it stays alive while the check runs.
QCoro::Task<void> ensureConnectedHeld(std::shared_ptr<MusicServerClient> client)
{
    co_await client->ensureConnected();
}

void checkUnawaited(std::shared_ptr<MusicServerClient> client)
{
    startTask(nullptr, ensureConnectedHeld(std::move(client)), {}, [](const TaskFailure &failure) {
        QString text = failure.text;
        try {
            std::rethrow_exception(failure.error);
        } catch (const std::exception &error) {
            text = errorText(error);
        } catch (...) {
        }
        logDebug(u"keep-alive check failed: "_s + text);
    });
}

} // namespace

HttpHeaders credentialHeaders(const ServerCredential &credential, MusicServerType kind)
{
    const MusicServerSettings *identity = identityOf(credential);
    const MusicServerSettings empty;
    const MusicServerSettings &device = identity ? *identity : empty;
    HttpHeaders headers;
    switch (kind) {
    case MusicServerType::subsonic:
        break;
    case MusicServerType::navidrome:
        if (credential.navidromeToken) {
            headers.append({"x-nd-authorization", "Bearer " + credential.navidromeToken->token.toUtf8()});
            headers.append({"x-nd-client-unique-id", credential.navidromeToken->id.toUtf8()});
        }
        break;
    case MusicServerType::jellyfin:
    case MusicServerType::emby:
        headers.append({"authorization", mediabrowser::authorization(device, credential.token, kind)});
        break;
    case MusicServerType::audioStation: {
        QString cookie = credential.cookies.value_or(QString());
        if (credential.audioStationToken && credential.audioStationToken->did
            && !cookie.contains(u"did="_s))
            cookie = u"did="_s + *credential.audioStationToken->did + u"; "_s + cookie;
        headers.append({"cookie", cookie.toUtf8()});
        headers.append({QByteArray("content-type"), QByteArray("application/x-www-form-urlencoded")});
        break;
    }
    case MusicServerType::plex:
        headers.append({"X-Plex-Client-Identifier", device.deviceId.toUtf8()});
        headers.append({QByteArray("X-Plex-Platform"), QByteArray("MacOSX")});
        headers.append({QByteArray("X-Plex-Provides"), QByteArray("player")});
        headers.append({"X-Plex-Product", device.clientName.toUtf8()});
        headers.append({"X-Plex-Version", device.clientVersion.toUtf8()});
        headers.append({"X-Plex-Device", device.device.toUtf8()});
        headers.append({"X-Plex-Device-Name", device.deviceName.toUtf8()});
        if (credential.token)
            headers.append({"X-Plex-Token", credential.token->toUtf8()});
        break;
    }
    // A header value is one line: nothing typed into a setting may start another.
    for (auto &entry : headers)
        entry.second.replace('\r', "").replace('\n', "");
    return headers;
}

HttpFields loginBody(const ServerCredential &credential, MusicServerType kind)
{
    HttpFields body;
    switch (kind) {
    case MusicServerType::subsonic:
    case MusicServerType::navidrome:
        body.append({u"username"_s, credential.username});
        body.append({u"password"_s, credential.password});
        break;
    case MusicServerType::jellyfin:
    case MusicServerType::emby:
        body.append({u"Username"_s, credential.username});
        body.append({u"Pw"_s, credential.password});
        break;
    case MusicServerType::audioStation: {
        const MusicServerSettings *identity = identityOf(credential);
        body.append({u"account"_s, credential.username});
        body.append({u"passwd"_s, credential.token.value_or(credential.password)});
        body.append({u"api"_s, u"SYNO.API.Auth"_s});
        body.append({u"session"_s, u"audiostation"_s});
        body.append({u"version"_s, u"6"_s});
        body.append({u"method"_s, u"login"_s});
        body.append({u"device_name"_s, identity ? identity->deviceName : QString()});
        body.append({u"enable_device_token"_s, u"yes"_s});
        if (credential.otpCode)
            body.append({u"otp_code"_s, *credential.otpCode});
        if (credential.audioStationToken && credential.audioStationToken->did)
            body.append({u"device_id"_s, *credential.audioStationToken->did});
        break;
    }
    case MusicServerType::plex:
        body.append({u"login"_s, credential.username});
        body.append({u"password"_s, credential.password});
        body.append({u"rememberMe"_s, true});
        if (credential.otpCode)
            body.append({u"verificationCode"_s, *credential.otpCode});
        break;
    }
    return body;
}

TokenRefreshInterceptor::TokenRefreshInterceptor(std::function<void()> onTokenExpired,
                                                 HttpClientOptions repeatOptions)
    : m_onTokenExpired(std::move(onTokenExpired))
    , m_repeatOptions(repeatOptions)
{
}

QCoro::Task<std::optional<HttpResponse>> TokenRefreshInterceptor::onError(HttpError &error)
{
    if (error.statusCode() != 401 || !error.request().extras.tokenRefresh)
        co_return std::nullopt;

    const HttpRequest original = error.request();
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
        if (m_onTokenExpired && m_refreshing == 0)
            m_onTokenExpired();
        std::optional<HttpError> loginFailure;
        bool loggedIn = false;
        ++m_refreshing;
        try {
            loggedIn = co_await original.extras.tokenRefresh();
        } catch (const HttpError &failure) {
            loginFailure = failure;
        } catch (...) {
            --m_refreshing;
            throw;
        }
        --m_refreshing;
        if (loginFailure) {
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
    } catch (const HttpError &failure) {
        repeatFailure = failure;
    }
    error = *repeatFailure;
    co_return std::nullopt;
}

QCoro::Task<std::optional<HttpResponse>> HttpErrorLogInterceptor::onError(HttpError &error)
{
    logDebug(u"%1 %2 failed: %3"_s.arg(QString::fromLatin1(error.request().method),
                                         redactUrl(error.request().url), redact(error.message())));
    co_return std::nullopt;
}

MusicService::MusicService(QObject *parent)
    : QObject(parent)
    , m_httpClient(new HttpClient(HttpClientOptions{connectTimeout}, this))
{
    m_httpClient->addInterceptor(std::make_shared<TokenRefreshInterceptor>(
        [this] {
            if (onTokenExpired)
                onTokenExpired();
        },
        HttpClientOptions{connectTimeout}));
    for (auto &interceptor : registeredServerInterceptors())
        m_httpClient->addInterceptor(std::move(interceptor));
    m_httpClient->addInterceptor(std::make_shared<HttpErrorLogInterceptor>());
}

MusicService::~MusicService() = default;

void MusicService::applyServerSettings(MusicServerSettings *registry)
{
    m_settings = registry;
    if (m_settings) {
        for (const auto &server : m_settings->servers())
            createServerClient(*server, m_httpClient);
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
    for (const auto &server : m_settings->servers()) {
        const std::shared_ptr<MusicServerClient> client = server->client();
        if (server->serverType == MusicServerType::subsonic || !client || !client->connected)
            continue;
        checkUnawaited(client);
    }
}

void MusicService::registerServer(MusicServerSettings &registry, const std::shared_ptr<ServerConfig> &server,
                                  bool makeCurrent)
{
    registry.registerServer(server, makeCurrent);
}

std::shared_ptr<ServerConfig> MusicService::currentServer() const
{
    return m_settings ? m_settings->currentServer() : nullptr;
}

MusicServerClient *MusicService::currentClient() const
{
    const auto server = currentServer();
    return server ? server->client().get() : nullptr;
}

std::shared_ptr<MusicServerClient> MusicService::sharedCurrentClient() const
{
    const auto server = currentServer();
    return server ? server->client() : nullptr;
}

MusicServerClient *MusicService::clientForServerId(const QString &id) const
{
    if (!m_settings)
        return nullptr;
    const auto server = m_settings->server(id);
    return server ? server->client().get() : nullptr;
}

std::shared_ptr<MusicServerClient> MusicService::clientForServer(ServerConfig &server)
{
    if (m_settings && !server.registry())
        server.setRegistry(m_settings);
    return createServerClient(server, m_httpClient);
}

std::optional<HttpHeaders> MusicService::playbackHeaders(const MusicServerClient &client) const
{
    if (client.musicServerType() == MusicServerType::plex)
        return std::nullopt;
    const ServerCredential *credential = client.activeCredential();
    if (!credential)
        return std::nullopt;
    return credentialHeaders(*credential, client.musicServerType());
}

QString MusicService::streamCacheKey(const QString &url) const
{
    QString text = url;
    const MusicServerClient *client = currentClient();
    if (client && client->musicServerType() == MusicServerType::audioStation) {
        const qsizetype session = text.indexOf(u"&_sid="_s);
        if (session >= 0)
            text.truncate(session);
    }
    const QUrl parsed(text);
    QString path = parsed.path(QUrl::FullyEncoded);
    if (!path.startsWith(u'/'))
        path.prepend(u'/');
    return path + u'?' + parsed.query(QUrl::FullyEncoded);
}

std::shared_ptr<MusicService> startMusicService(AppServices &services, MusicServerSettings *registry,
                                                std::function<void()> save, std::function<void()> tokenExpired,
                                                std::function<void(const LineChangedEvent &)> lineChanged)
{
    if (registry)
        registry->onChanged = std::move(save);
    auto service = std::make_shared<MusicService>();
    service->applyServerSettings(registry);
    service->onTokenExpired = std::move(tokenExpired);
    if (registry)
        registry->onLineChanged = std::move(lineChanged);
    services.setMusicService(service);
    return service;
}
