/*
 * Sets up the state the Plex tests start from and reads back what the client sent. The constructor
 * points the music service at the loopback account server, registers one Plex server and takes its
 * client from the service; connect() then fills in by assignment what a sign-in would leave,
 * sending nothing. ConsoleCapture installs a process-wide Qt message handler and keeps the lines
 * in file-level state, so two captures must not overlap.
 */
#include "PlexHarness.h"

#include "model/MSSection.h"
#include "preferences/PreferencesStore.h"
#include "servers/plex/PlexAccountService.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// A Qt message handler is a plain function with no object attached, so the lines and the handler
// to pass them on to live here.
QStringList capturedLines;
QtMessageHandler previousHandler = nullptr;

void captureMessage(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    capturedLines.append(message);
    if (previousHandler)
        previousHandler(type, context, message);
}

} // namespace

ConsoleCapture::ConsoleCapture()
{
    capturedLines.clear();
    previousHandler = qInstallMessageHandler(captureMessage);
}

ConsoleCapture::~ConsoleCapture()
{
    qInstallMessageHandler(previousHandler);
}

QStringList ConsoleCapture::lines() const
{
    return capturedLines;
}

int ConsoleCapture::count(const QString& prefix) const
{
    int found = 0;
    for (const QString& line : capturedLines)
        found += line.startsWith(prefix);
    return found;
}

PlexHarness::PlexHarness()
{
    // Has to be written before plexaccount::baseUrl reads the same preferences file below.
    PreferencesStore(PreferencesStore::defaultFilePath())
        .writeText(plexaccount::settingKey.toString(), account.baseUrl().toString());
    registry.clientName = u"Tolvane"_s;
    registry.clientVersion = u"1.0.0"_s;
    registry.deviceId = u"device-1"_s;
    registry.deviceName = u"Test Desk"_s;
    registry.device = u"Desk"_s;
    registry.onChanged = [this] { ++saves; };
    config = std::make_shared<ServerConfig>(MusicServerType::plex, QList<HostInfo> {},
        QList<ServerCredential> { ServerCredential(u"alice"_s, u"s3cr3t!"_s) });
    registry.registerServer(config, true);
    service = std::make_unique<MusicService>();
    service->setPlexAccountUrl(plexaccount::baseUrl(PreferencesStore(PreferencesStore::defaultFilePath())));
    service->applyServerSettings(&registry);
    client = service->clientForServer(*config);
    // Saves triggered by the setup itself don't count; a test sees only its own.
    saves = 0;
}

PlexHarness::~PlexHarness()
{
    // This body runs before the members are destroyed, so both servers close while the client and
    // the service still exist.
    account.close();
    media.close();
}

PlexResource PlexHarness::homeResource() const
{
    PlexResource resource;
    resource.name = u"Home Server"_s;
    resource.clientIdentifier = u"machine-home"_s;
    resource.provides = u"server"_s;
    resource.owned = true;
    resource.accessToken = serverToken;
    PlexConnection line;
    line.protocol = u"http"_s;
    line.address = u"127.0.0.1"_s;
    line.port = media.port();
    line.uri = media.baseUrl().toString();
    line.local = true;
    resource.connections = { line };
    return resource;
}

void PlexHarness::connect()
{
    credential().token = accountToken;
    config->plexResources = QList<PlexResource> { homeResource() };
    config->selectedPlexResourceName = u"Home Server"_s;
    config->hosts = { HostInfo { mediaUrl(), false } };
    MSSection music;
    music.key = u"3"_s;
    music.type = u"artist"_s;
    music.title = u"Music"_s;
    config->sections = QList<MSSection> { music };
    config->selectedSectionKey = u"3"_s;
    client->connected = true;
    saves = 0;
}

ReplayAnswer PlexHarness::answer(const QString& name, int status)
{
    return fixtureAnswer(u"plex/"_s + name, status);
}

RecordedRequest PlexHarness::onlyMediaRequest() const
{
    const QList<RecordedRequest> all = media.requests();
    EXPECT_EQ(all.size(), 1);
    // EXPECT_EQ records a failure but carries on, so an empty log gives a blank record here
    // instead of first() on an empty list.
    return all.isEmpty() ? RecordedRequest {} : all.first();
}

QStringList PlexHarness::queryKeys(const RecordedRequest& request)
{
    QStringList keys;
    for (const auto& [key, value] : request.query)
        keys.append(key);
    return keys;
}

QStringList PlexHarness::queryPairs(const RecordedRequest& request)
{
    QStringList pairs;
    for (const auto& [key, value] : request.query)
        pairs.append(key + u'=' + value);
    return pairs;
}
