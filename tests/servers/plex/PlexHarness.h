#pragma once

#include "model/MusicServerSettings.h"
#include "model/ServerConfig.h"
#include "servers/MusicService.h"
#include "servers/plex/PlexClient.h"

#include "support/LoopbackServer.h"
#include "support/TestEnvironment.h"
#include "support/TestTask.h"

#include <QStringList>

#include <memory>

// Collects what the clients print to the debug console while it lives.
class ConsoleCapture
{
public:
    ConsoleCapture();
    ~ConsoleCapture();
    QStringList lines() const;
    int count(const QString& prefix) const;
};

// A Plex client wired as the application wires it (the music service's shared
// HTTP client and interceptor chain), with two replay servers on loopback: one
// stands in for the Plex account service (its address goes in through the
// preference), one for the media server.
class PlexHarness
{
public:
    PlexHarness();
    ~PlexHarness();

    static inline const QString accountToken = QStringLiteral("ACCOUNT-TOKEN-1");
    static inline const QString serverToken = QStringLiteral("HOME-SERVER-TOKEN");

    LoopbackServer account;
    LoopbackServer media;
    MusicServerSettings registry;
    std::unique_ptr<MusicService> service;
    std::shared_ptr<ServerConfig> config;
    std::shared_ptr<MusicServerClient> client;
    int saves = 0;

    PlexClient& plex() const { return *static_cast<PlexClient*>(client.get()); }
    ServerCredential& credential() const { return *config->activeCredential(); }
    QString mediaUrl() const { return media.baseUrl().toString() + u'/'; }

    // As after a sign-in and a connection: account token, one owned resource
    // (with its own token) on the media server's line, music section "3".
    void connect();
    // The resource the connected state selects.
    PlexResource homeResource() const;

    static ReplayAnswer answer(const QString& name, int status = 200);
    RecordedRequest onlyMediaRequest() const;
    static QStringList queryKeys(const RecordedRequest& request);
    // "key=value" pairs in order, values decoded.
    static QStringList queryPairs(const RecordedRequest& request);
};
