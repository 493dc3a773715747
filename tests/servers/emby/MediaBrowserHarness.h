#pragma once

#include "model/MusicServerSettings.h"
#include "model/ServerConfig.h"
#include "servers/MusicServerClient.h"
#include "servers/MusicService.h"
#include "servers/emby/MediaBrowserClient.h"

#include "support/LoopbackServer.h"
#include "support/TestEnvironment.h"
#include "support/TestTask.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include <memory>
#include <ostream>

// A server to run a suite against: its kind, the version it last reported, and
// whether that version takes the user as the "userId" query value of the item,
// favourite and played routes ("/Items?userId=") instead of in the path
// ("/Users/<user id>/Items").
struct ServerCase
{
    const char* name;
    MusicServerType kind;
    QString version;
    bool userInQuery;
};

inline void PrintTo(const ServerCase& server, std::ostream* out)
{
    *out << server.name;
}

// Emby, and Jellyfin before and after its routes changed.
const ServerCase embyServer { "emby", MusicServerType::emby, QStringLiteral("4.8.8.0"), false };
const ServerCase olderJellyfin { "jellyfin_10_8", MusicServerType::jellyfin, QStringLiteral("10.8.13"), false };
const ServerCase currentJellyfin { "jellyfin_10_9", MusicServerType::jellyfin, QStringLiteral("10.9.11"), true };

// One Emby or Jellyfin client wired like the application wires it (the music
// service's shared HTTP client and its interceptors), talking to a replay
// server on loopback that serves the recorded answers of its kind.
class MediaBrowserHarness
{
public:
    // A server whose version is not known yet.
    explicit MediaBrowserHarness(MusicServerType kind);
    explicit MediaBrowserHarness(const ServerCase& server);
    ~MediaBrowserHarness();

    MusicServerType kind;
    std::optional<QString> serverVersion;
    bool userInQuery = false;
    QString folder; // "emby" or "jellyfin"
    LoopbackServer server;
    MusicServerSettings registry;
    MusicService service;
    std::shared_ptr<ServerConfig> config;
    std::shared_ptr<MusicServerClient> client;
    int saves = 0;

    MediaBrowserClient& mb() const { return *static_cast<MediaBrowserClient*>(client.get()); }
    ServerCredential& credential() const { return *config->activeCredential(); }
    bool isEmby() const { return kind == MusicServerType::emby; }

    // A recorded answer of this kind.
    ReplayAnswer answer(const QString& name, int status = 200) const;
    QJsonObject fixtureObject(const QString& name) const;
    // The user id, token and music view of the recorded login and views.
    QString userId() const;
    QString token() const;
    QString musicView() const;
    // "/Users/<user id>/" + rest
    QString userPath(const QString& rest) const
    {
        return QStringLiteral("/Users/") + userId() + QLatin1Char('/') + rest;
    }
    // The user's items, one of them, a favourite or a play in the route form of this server.
    QString itemsPath(const QString& item = {}) const;
    QString favoritePath(const QString& item) const;
    QString playedPath(const QString& item) const;
    // The query keys of such a route: its own keys, then "userId" where the route takes it.
    QStringList userKeys(QStringList keys) const;
    // On the routes that take it, the user the request names in its query.
    void expectUserInQuery(const RecordedRequest& request) const;

    // As after a login and a first views request: session running, music view
    // selected, the server's version stored when it is known.
    void signIn();
    void replyOn(const QByteArray& method, const QString& path, ReplayAnswer answer);

    QList<RecordedRequest> requests() const { return server.requests(); }
    RecordedRequest onlyRequest() const;
    static QStringList queryKeys(const RecordedRequest& request);
    static QString queryOf(const RecordedRequest& request, const QString& key);
    static bool hasQueryKey(const RecordedRequest& request, const QString& key);
};
