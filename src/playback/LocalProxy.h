#pragma once

#include "core/EventBus.h"
#include "core/http/HttpServer.h"
#include "playback/StreamCaching.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QThread>
#include <QUrl>

#include <memory>
#include <optional>

class PlaybackServers;
class ProxyWorker;

// The local caching proxy: an HTTP server on 127.0.0.1 that forwards the
// engine's requests to the host line the entry's server uses at that moment
// and caches whole songs on the way.
//
// Media URLs look like /<token>/s<server id>/<path below the line's base>?<query>.
// The token is drawn once per run; a request without it is refused.
//
// Its sockets run on a thread of their own, so the bytes never wait on the UI
// and the UI never waits on the bytes; what a request must know of the queue
// and the servers is asked on the thread that made the proxy.
class LocalProxy : public QObject
{
    Q_OBJECT
public:
    LocalProxy(PlaybackServers& servers, StreamCachingContext caching, QObject* parent = nullptr);
    ~LocalProxy() override;

    // Closes a running server first (dropping its connections), then listens
    // on a port the system chooses. False when it could not listen.
    bool start();
    bool isRunning() const { return m_port != 0; }
    quint16 port() const;
    const QByteArray& token() const { return m_token; }
    const CacheWriters& cacheWriters() const { return *m_writers; }

    // The proxy URL for a stream URL of that server; none when the proxy is
    // not running or the stream URL cannot be parsed. What the request for it
    // will need of the server (and of the queue entry with audioId) is copied
    // then, so the request does not wait on this thread.
    std::optional<QString> proxyUrlFor(
        const QString& serverId, const QString& streamUrl, const QString& audioId = {}) const;

    // The request target with the token and secret query values masked.
    static QString loggableTarget(const HttpServerRequest& request);

private:
    PlaybackServers& m_servers;
    std::shared_ptr<ThreadHome> m_home;
    StreamCachingContext m_caching;
    std::shared_ptr<CacheWriters> m_writers;
    std::shared_ptr<ProxyFacts> m_facts;
    Subscription m_lineChanges;
    QByteArray m_token;
    QThread m_thread;
    // Lives on m_thread and is deleted there.
    ProxyWorker* m_worker = nullptr;
    quint16 m_port = 0;
};

// The target of a forwarded request: the line's base plus the normalised
// path and query; none when the path would leave the base's scheme and
// authority ("//host/x", "/http://host/x").
std::optional<QUrl> forwardTarget(
    const QUrl& base, const QByteArray& relativePath, const QByteArray& query, bool hasQuery);
// The base as the forwarding reads it: its path ends with "/".
QUrl normalisedBase(const QString& base);
// Is the URL within the base (same scheme and authority, the base's path a
// prefix at a segment boundary)?
bool isWithinBase(const QUrl& url, const QUrl& base);
