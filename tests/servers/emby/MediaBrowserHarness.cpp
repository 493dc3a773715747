/*
 * Wires a client through the registry and the music service to a replay server on loopback, and
 * works out the paths and query keys that tests expect from it. signIn writes a running session
 * straight into the config and the client without sending a login. The user id, token and music
 * view are read from the recorded answers, so expectations match what the replay server serves.
 * userInQuery picks the route form in the path helpers and in the query checks alike.
 */
#include "MediaBrowserHarness.h"

#include "model/MSSection.h"
#include "model/MusicServerInfo.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

MediaBrowserHarness::MediaBrowserHarness(MusicServerType kind)
    : kind(kind)
    , folder(enumName(kind))
{
    registry.clientName = u"Tolvane"_s;
    registry.clientVersion = u"1.0.0"_s;
    registry.deviceId = u"device-1"_s;
    registry.deviceName = u"Test Desk"_s;
    registry.device = u"Desk"_s;
    registry.onChanged = [this] { ++saves; };
    config = std::make_shared<ServerConfig>(kind,
        QList<HostInfo> { HostInfo { server.baseUrl().toString() + u'/', true } },
        QList<ServerCredential> { ServerCredential(u"alice"_s, u"s3cr3t!"_s) });
    registry.registerServer(config, true);
    // Drops whatever the registration counted, so that saves starts from zero for the test.
    saves = 0;
    service.applyServerSettings(&registry);
    client = service.clientForServer(*config);
}

MediaBrowserHarness::MediaBrowserHarness(const ServerCase& server)
    : MediaBrowserHarness(server.kind)
{
    serverVersion = server.version;
    userInQuery = server.userInQuery;
}

MediaBrowserHarness::~MediaBrowserHarness()
{
    // Members are destroyed in reverse order, which puts the server after the client and the
    // service; closing it here stops it before they go.
    server.close();
}

ReplayAnswer MediaBrowserHarness::answer(const QString& name, int status) const
{
    return fixtureAnswer(folder + u'/' + name, status);
}

QJsonObject MediaBrowserHarness::fixtureObject(const QString& name) const
{
    return QJsonDocument::fromJson(testenv::readFixture(folder + u'/' + name)).object();
}

QString MediaBrowserHarness::userId() const
{
    return fixtureObject(u"login-ok.json"_s)[u"User"][u"Id"].toString();
}

QString MediaBrowserHarness::token() const
{
    return fixtureObject(u"login-ok.json"_s)[u"AccessToken"].toString();
}

QString MediaBrowserHarness::musicView() const
{
    return fixtureObject(u"views.json"_s)[u"Items"][0][u"Id"].toString();
}

QString MediaBrowserHarness::itemsPath(const QString& item) const
{
    // For item 1001 and a user U this gives /Items/1001 or /Users/U/Items/1001.
    const QString rest = item.isEmpty() ? u"Items"_s : u"Items/"_s + item;
    return userInQuery ? u'/' + rest : userPath(rest);
}

QString MediaBrowserHarness::favoritePath(const QString& item) const
{
    return userInQuery ? u"/UserFavoriteItems/"_s + item : userPath(u"FavoriteItems/"_s + item);
}

QString MediaBrowserHarness::playedPath(const QString& item) const
{
    return userInQuery ? u"/UserPlayedItems/"_s + item : userPath(u"PlayedItems/"_s + item);
}

QStringList MediaBrowserHarness::userKeys(QStringList keys) const
{
    // Goes last because callers compare the keys as an ordered list.
    if (userInQuery)
        keys.append(u"userId"_s);
    return keys;
}

void MediaBrowserHarness::expectUserInQuery(const RecordedRequest& request) const
{
    if (userInQuery) {
        EXPECT_EQ(request.queryValue(u"userId"_s), userId()) << request.path.toStdString();
    }
}

void MediaBrowserHarness::signIn()
{
    if (serverVersion) {
        MusicServerInfo info;
        info.serverVersion = serverVersion;
        config->info = info;
    }
    credential().token = token();
    credential().userId = userId();
    client->connected = true;
    // Half an hour ahead, so a call finds a running session and sends no login of its own, which
    // would upset the tests that count requests.
    client->sessionExpiry = QDateTime::currentDateTime().addSecs(1800);
    MSSection music;
    music.key = musicView();
    music.type = u"music"_s;
    music.title = u"Music"_s;
    config->sections = QList<MSSection> { music };
    config->selectedSectionKey = music.key;
    saves = 0;
}

void MediaBrowserHarness::replyOn(const QByteArray& method, const QString& path, ReplayAnswer reply)
{
    server.on(method, path, std::move(reply));
}

RecordedRequest MediaBrowserHarness::onlyRequest() const
{
    const QList<RecordedRequest> all = requests();
    // An expectation works here, where a fatal assertion could not, because the function returns a
    // value. With no request recorded, the empty record lets the caller's checks fail instead of
    // reading past the list.
    EXPECT_EQ(all.size(), 1);
    return all.isEmpty() ? RecordedRequest {} : all.first();
}

QStringList MediaBrowserHarness::queryKeys(const RecordedRequest& request)
{
    QStringList keys;
    for (const auto& [key, value] : request.query)
        keys.append(key);
    return keys;
}

QString MediaBrowserHarness::queryOf(const RecordedRequest& request, const QString& key)
{
    return request.queryValue(key);
}

bool MediaBrowserHarness::hasQueryKey(const RecordedRequest& request, const QString& key)
{
    return queryKeys(request).contains(key);
}
