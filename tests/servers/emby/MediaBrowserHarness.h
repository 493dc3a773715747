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

// One Emby or Jellyfin client wired like the application wires it (the music
// service's shared HTTP client and its interceptors), talking to a replay
// server on loopback that serves the recorded answers of its kind.
class MediaBrowserHarness
{
public:
    explicit MediaBrowserHarness(MusicServerType kind);
    ~MediaBrowserHarness();

    MusicServerType kind;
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

    // As after a login and a first views request: session running, music view selected.
    void signIn();
    void replyOn(const QByteArray& method, const QString& path, ReplayAnswer answer);

    QList<RecordedRequest> requests() const { return server.requests(); }
    RecordedRequest onlyRequest() const;
    static QStringList queryKeys(const RecordedRequest& request);
    static QString queryOf(const RecordedRequest& request, const QString& key);
    static bool hasQueryKey(const RecordedRequest& request, const QString& key);
};
