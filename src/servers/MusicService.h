#pragma once

#include "core/Enums.h"
#include "servers/ServerKinds.h"
#include "servers/http/HttpClient.h"
#include "servers/http/HttpInterceptor.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class MusicServerClient;
class MusicServerSettings;
class ServerConfig;
class ServerCredential;

// A 401 answer to a request that can be refreshed runs one re-login and one
// repeat of the request, rebuilt with the new credential, through a client
// without interceptors.
class TokenRefreshInterceptor : public HttpInterceptor
{
public:
    // Called when a re-login is about to run.
    explicit TokenRefreshInterceptor(std::function<void()> onTokenExpired, HttpClientOptions repeatOptions);
    QCoro::Task<std::optional<HttpResponse>> onError(HttpError& error) override;

private:
    std::function<void()> m_onTokenExpired;
    HttpClientOptions m_repeatOptions;
    // Re-logins under way; a 401 that joins one does not announce another.
    int m_refreshing = 0;
};

// Tells of every call that could not reach the line it was sent to.
class LineFailureInterceptor : public HttpInterceptor
{
public:
    explicit LineFailureInterceptor(std::function<void(const HttpError&)> unreachable);
    QCoro::Task<std::optional<HttpResponse>> onError(HttpError& error) override;

private:
    std::function<void(const HttpError&)> m_unreachable;
};

// The last link of the server chain: failures reach the debug log, redacted.
class HttpErrorLogInterceptor : public HttpInterceptor
{
public:
    QCoro::Task<std::optional<HttpResponse>> onError(HttpError& error) override;
};

// Owns the server side: the registry it is given, one shared HTTP client for
// every server call, a client per server and the keep-alive.
class MusicService : public QObject
{
    Q_OBJECT
public:
    explicit MusicService(QObject* parent = nullptr);
    ~MusicService() override;

    HttpClient* httpClient() const { return m_httpClient; }
    // Where Plex accounts sign in; set before the clients are made. Empty for
    // the public service.
    void setPlexAccountUrl(QString url) { m_plexAccountUrl = std::move(url); }
    // What every client this service makes is handed.
    ClientContext clientContext() const;
    MusicServerSettings* settings() const { return m_settings; }

    // Called when a request met 401 and a re-login is about to run.
    std::function<void()> onTokenExpired;
    // Called when a call could not reach the line the current server's client
    // uses while that server has another line to try.
    std::function<void()> onCurrentLineUnreachable;

    // Keeps the registry (owned by the settings holder, living as long as the
    // process), gives every server its client and restarts the keep-alive.
    void applyServerSettings(MusicServerSettings* registry);
    void registerServer(
        MusicServerSettings& registry, const std::shared_ptr<ServerConfig>& server, bool makeCurrent = false);
    std::shared_ptr<ServerConfig> currentServer() const;
    MusicServerClient* currentClient() const;
    // The same, held: the client and its record stay alive while it is used.
    std::shared_ptr<MusicServerClient> sharedCurrentClient() const;
    MusicServerClient* clientForPage() const { return currentClient(); }
    MusicServerClient* clientForServerId(const QString& id) const;
    // The record's client, made now when it has none.
    std::shared_ptr<MusicServerClient> clientForServer(ServerConfig& server);

    // Headers the player, the downloader and the cover lookup send to a server;
    // none for Plex, whose token travels in the stream URL.
    std::optional<HttpHeaders> playbackHeaders(const MusicServerClient& client) const;
    // The path and query of a stream URL, to know the same stream again.
    QString streamCacheKey(const QString& url) const;

    // One round of the keep-alive: every connected non-Subsonic client checks
    // its connection, unawaited.
    void keepAlive();
    void setKeepAliveInterval(std::chrono::milliseconds interval) { m_keepAliveInterval = interval; }

    static constexpr std::chrono::milliseconds connectTimeout { 5000 };

private:
    void lineUnreachable(const HttpError& error) const;

    HttpClient* m_httpClient;
    MusicServerSettings* m_settings = nullptr;
    QString m_plexAccountUrl;
    std::unique_ptr<QTimer> m_keepAliveTimer;
    std::chrono::milliseconds m_keepAliveInterval { 60000 };
};

class AppServices;
struct LineChangedEvent;
