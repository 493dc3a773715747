#pragma once

#include "model/MusicServerSettings.h"
#include "model/ServerConfig.h"
#include "servers/MusicService.h"
#include "servers/subsonic/SubsonicClient.h"

#include <QString>
#include <QUrl>

#include <memory>

using namespace Qt::StringLiterals;

// One Subsonic server record with its client on the shared server HTTP client,
// so every request runs the real interceptor chain.
struct SubsonicHarness
{
    MusicServerSettings registry;
    std::shared_ptr<ServerConfig> server;
    MusicService service;
    SubsonicClient* client = nullptr;
    int saves = 0;

    SubsonicHarness(const QUrl& baseUrl, const QString& user, const QString& password)
    {
        registry.clientName = u"Tolvane"_s;
        registry.onChanged = [this] { ++saves; };
        server = std::make_shared<ServerConfig>(MusicServerType::subsonic,
            QList<HostInfo> { HostInfo { baseUrl.toString() + u'/', true } },
            QList<ServerCredential> { ServerCredential(user, password) });
        registry.registerServer(server, true);
        service.applyServerSettings(&registry);
        client = dynamic_cast<SubsonicClient*>(service.clientForServer(*server).get());
    }
};
