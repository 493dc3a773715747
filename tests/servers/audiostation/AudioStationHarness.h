#pragma once

#include "model/MusicServerSettings.h"
#include "model/ServerConfig.h"
#include "servers/MusicService.h"
#include "servers/audiostation/AudioStationClient.h"

#include "support/LoopbackServer.h"
#include "support/TestEnvironment.h"
#include "support/TestTask.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <memory>

using Pairs = QList<std::pair<QString, QString>>;

// An Audio Station client wired as the application wires it (the music
// service's shared HTTP client with its interceptor chain) talking to a replay
// server on loopback that serves recorded answers under "webapi/".
class AudioStationTest : public testing::Test
{
protected:
    AudioStationTest();

    // The API map of a server; every later call finds its CGI path there.
    void answerDiscovery(const QString& fixture = QStringLiteral("audiostation/query.json"));
    // A login answer with the session cookies a NAS sets, attributes and all.
    static ReplayAnswer loginAnswer(const QString& fixture, const QByteArray& sessionCookie = "SESS-abc");
    // Discovery and a login; the requests they made are forgotten.
    void signIn();

    // What a call sent: the query of a GET, the form body of a POST.
    static Pairs paramsOf(const RecordedRequest& request);
    // The call's request must be the only one since the last clear.
    RecordedRequest onlyRequest() const;
    void expectCall(
        const RecordedRequest& request, const QByteArray& method, const QString& path, const Pairs& params) const;

    template<typename T> HttpError failureOf(QCoro::Task<T> task)
    {
        try {
            runTask(std::move(task));
        } catch (const HttpError& error) {
            return error;
        }
        ADD_FAILURE() << "the call succeeded";
        return HttpError(HttpErrorKind::unknown, HttpRequest(), {});
    }

    ServerCredential& credential() const { return *record->activeCredential(); }
    QString baseUrl() const { return server.baseUrl().toString() + QLatin1Char('/'); }
    static QJsonObject fixtureObject(const QString& name);

    LoopbackServer server;
    MusicServerSettings registry;
    std::shared_ptr<ServerConfig> record;
    MusicService service;
    AudioStationClient* client = nullptr;
    int saves = 0;
};

// A port on 127.0.0.1 where nothing listens.
quint16 deadPort();
