/*
 * Pins down how server records are read, written and kept in a registry. Texts go through parse()
 * into fromJson(), and the results are compared as fields or as the text that toJson() writes.
 * Passing false to toJson() leaves the secrets out, and passing true as the second argument of
 * fromJson() accepts records without them; the two belong together. The ServerRead suite runs a
 * table of older and partial forms through one test body. The SettingsFixture tests go further and
 * take registries through the settings file and a second start.
 */
#include "SettingsTestSupport.h"
#include "core/JsonFields.h"
#include "support/TestSettings.h"

#include <QJsonDocument>

using namespace Qt::StringLiterals;

namespace {

// A text that is not valid JSON gives an empty object here and no error, so a typo in a test text
// shows up as a missing key. QJsonObject also sorts its keys, so the order of the input does not
// reach the readers.
QJsonObject parse(const QString& text)
{
    return QJsonDocument::fromJson(text.toUtf8()).object();
}

QString text(const OrderedJson& json)
{
    return QString::fromUtf8(json.toText());
}

// One server of every record kind, with every field set, in writer key order.
const QString fullServer
    = uR"({"id":"1700000000000","directMode":true,"nickname":"Den","serverType":5,)"
      uR"("hosts":[{"url":"http://127.0.0.1:32400","canModify":false},{"url":"http://localhost:32400","canModify":true}],)"
      uR"("credentials":[{"username":"ann","password":"pw-Ahk39x","qcId":"qc1","userId":"u1","otpCode":"otp-481516","token":"tok-Emby-77Q","cookies":"cookie-id=Zz9",)"
      uR"("navidromeToken":{"id":"nd1","isAdmin":true,"name":"Ann","subsonicSalt":"salt-Nv2","subsonicToken":"subtok-Nv3","token":"ndtoken-Nv4","username":"ann"},)"
      uR"("audioStationToken":{"sid":"sid-As5","did":null}}],)"
      uR"("selectedPlexResourceName":"Den PMS","plexResources":[{"accessToken":"plex-access-P6","relay":true,"owned":true,"clientIdentifier":"cid-1","name":"Den PMS","sourceTitle":"ann","provides":"server",)"
      uR"("createdAt":1600000000000,"device":"PC","product":"Plex Media Server","productVersion":"1.40","platform":"Linux","platformVersion":"6.1","httpsRequired":false,"lastSeenAt":1700000000000,"ownerId":"o1",)"
      uR"("home":false,"presence":true,"dnsRebindingProtection":false,"natLoopbackSupported":true,"publicAddressMatches":true,)"
      uR"("connections":[{"protocol":"http","address":"127.0.0.1","port":32400,"uri":"http://127.0.0.1:32400","local":true,"relay":false,"ipv6":false}]}],)"
      uR"("sections":[{"key":"3","type":"artist","title":"Music","refreshing":false,"scannedAt":1700000000500}],"selectedSectionKey":"3","username":"ann",)"
      uR"("info":{"status":"ok","version":"1.16.1","type":"Plex","serverVersion":"1.40","scanStatus":{"scanning":false,"count":120,"folderCount":4,"lastScan":1700000001000}}})"_s;

// Has to stand below fullServer: constants in one source file are initialised from top to bottom,
// and this one copies the other.
const QString fullRegistry
    = uR"({"deviceId":"abcdefghijklmnopqrstuvwx","clientName":"Tolvane","clientVersion":"0.1.0","device":"MacBookPro","deviceName":"Studio","osVersion":"18,3","currentServerId":"1700000000000","servers":[)"_s
    + fullServer + u"]}"_s;

TEST(ServerRecords, FullFormRoundTripsInWriterOrder)
{
    const auto registry = MusicServerSettings::fromJson(parse(fullRegistry));
    // parse() has lost the key order, so a match with the input proves that the writer sets the
    // order itself. It also covers the null `did`, which must come back as null and not vanish.
    EXPECT_EQ(str(registry->toJson()), str(fullRegistry));
    const auto server = registry->currentServer();
    ASSERT_TRUE(server);
    // The records point back to their owners, and reading must set these pointers to the objects
    // that end up in the registry, not to temporaries.
    EXPECT_EQ(server->registry(), registry.get());
    EXPECT_EQ(server->activeCredential()->server(), server.get());
    EXPECT_EQ(server->selectedPlexResource()->connections.first().plainAddress(), u"http://127.0.0.1:32400"_s);
    EXPECT_EQ(server->selectedSection()->title, u"Music"_s);
}

TEST(ServerRecords, StoredFormLeavesEverySecretOut)
{
    const auto registry = MusicServerSettings::fromJson(parse(fullRegistry));
    // The argument false asks for the form that goes to the settings file.
    const QString stored = text(registry->toJson(false));
    for (const QString& secret : testSecrets())
        EXPECT_FALSE(stored.contains(secret)) << secret.toStdString();
    // The stored form reads back with the secrets empty, to be filled from the store.
    const auto reread = MusicServerSettings::fromJson(parse(stored), true);
    const auto credential = reread->currentServer()->activeCredential();
    // QString() compares equal to null and empty texts alike, so this does not fix which of the
    // two a missing secret becomes.
    EXPECT_EQ(credential->password, QString());
    EXPECT_EQ(credential->navidromeToken->id, u"nd1"_s);
    EXPECT_EQ(credential->navidromeToken->token, QString());
    // The Navidrome login survives through its plain fields, with the token empty. The Audio
    // Station login has just a secret sid and a null did in this record, so it reads back as none.
    EXPECT_FALSE(credential->audioStationToken);
    EXPECT_EQ(reread->currentServer()->plexResources->first().accessToken, QString());
}

// One row of the table: a stored server text and the check to run on what was read from it.
struct ServerReadCase
{
    // Becomes part of the test name, so it must be unique and use just letters, digits and
    // underscores, as GoogleTest demands.
    const char* name;
    QString storedServer;
    // A failed ASSERT in here ends just the check, which is enough because the test body does
    // nothing after it.
    std::function<void(const ServerConfig&)> check;
};

class ServerRead : public testing::TestWithParam<ServerReadCase>
{
};

TEST_P(ServerRead, ReadsOlderAndPartialForms)
{
    // Reads as from the settings file, where missing secrets are no error.
    const auto server = ServerConfig::fromJson(parse(GetParam().storedServer), true);
    GetParam().check(*server);
}

INSTANTIATE_TEST_SUITE_P(Forms, ServerRead,
    testing::Values(
        ServerReadCase { "BareHostTextsAreFixedLines",
            uR"({"id":"1","hosts":["http://127.0.0.1:4533",{"url":"http://localhost:4533"},7],"credentials":[{"username":"a"}]})"_s,
            [](const ServerConfig& s) {
                // Three entries give two hosts, because the 7 is neither a text nor an object and
                // is skipped. A bare text becomes a line that cannot be modified, while an object
                // without canModify can be.
                ASSERT_EQ(s.hosts.size(), 2);
                EXPECT_FALSE(s.hosts[0].canModify);
                EXPECT_TRUE(s.hosts[1].canModify);
                // Writing turns both forms into full objects, so the older form is gone after one
                // save.
                const OrderedJson json = s.toJson();
                EXPECT_EQ(str(*json.value(u"hosts"_s)),
                    R"([{"url":"http://127.0.0.1:4533","canModify":false},{"url":"http://localhost:4533","canModify":true}])");
            } },
        ServerReadCase { "PlexSectionKeysWin",
            uR"({"id":"1","serverType":5,"credentials":[{"username":"a"}],"plexSections":[{"key":"p","type":"artist","title":"P","refreshing":false,"scannedAt":0}],"sections":[{"key":"s","type":"artist","title":"S","refreshing":false,"scannedAt":0}],"selectedPlexSectionKey":"p","selectedSectionKey":"s"})"_s,
            [](const ServerConfig& s) {
                // Where both spellings are present the plex ones win: list and selected key come
                // from "p", not "s". They must win together, or the selected key could name a
                // section that is not in the list.
                ASSERT_TRUE(s.sections);
                EXPECT_EQ(s.sections->first().key, u"p"_s);
                EXPECT_EQ(s.selectedSectionKey, u"p"_s);
                // The older names are read but not written back.
                const QStringList keys = s.toJson().keys();
                EXPECT_TRUE(keys.contains(u"sections"_s));
                EXPECT_FALSE(keys.contains(u"plexSections"_s));
            } },
        ServerReadCase { "DefaultsAndFirstCredentialUserName",
            uR"({"credentials":[{"username":"first"},{"username":"second"}]})"_s,
            [](const ServerConfig& s) {
                // An almost empty record still gives a usable server: type subsonic, a new id and
                // the user name of the first credential. Sections stay unset, which differs from
                // an empty list.
                EXPECT_EQ(s.serverType, MusicServerType::subsonic);
                EXPECT_FALSE(s.directMode);
                EXPECT_TRUE(s.hosts.isEmpty());
                EXPECT_EQ(s.username, u"first"_s);
                EXPECT_FALSE(s.id.isEmpty());
                EXPECT_FALSE(s.sections);
            } },
        ServerReadCase { "RepeatedUserNameKeepsFirstPlaceLaterData",
            uR"({"id":"1","credentials":[{"username":"a","qcId":"old"},{"username":"b"},{"username":"a","qcId":"new"}]})"_s,
            [](const ServerConfig& s) {
                // User names are unique within a server. Of a, b, a the third replaces the data of
                // the first but keeps its place, so the order is a, b and qcId is "new".
                ASSERT_EQ(s.credentials().size(), 2);
                EXPECT_EQ(s.credentials()[0]->username, u"a"_s);
                EXPECT_EQ(s.credentials()[0]->qcId, u"new"_s);
            } },
        ServerReadCase { "LastScanAsDateText",
            uR"({"id":"1","credentials":[{"username":"a"}],"info":{"scanStatus":{"scanning":true,"folderCount":2,"lastScan":"2024-05-06T07:08:09"}}})"_s,
            [](const ServerConfig& s) {
                // The stored date has no time zone and is taken as local time. The expected value
                // is built as local time too, so the test holds in whatever zone it runs.
                const QDateTime expected(QDate(2024, 5, 6), QTime(7, 8, 9));
                EXPECT_EQ(s.info->scanStatus->lastScan, expected);
                // A missing count stays unset and does not turn into 0, which would read as an
                // empty library.
                EXPECT_EQ(s.info->scanStatus->count, std::nullopt);
                // The date text is written back as milliseconds since the epoch. The closing brace
                // in the expected text makes sure the number ends there.
                EXPECT_TRUE(text(s.info->toJson())
                                .contains(u"\"lastScan\":"_s + QString::number(expected.toMSecsSinceEpoch()) + u'}'));
            } },
        ServerReadCase { "UnparsableLastScanIsNone",
            uR"({"id":"1","credentials":[{"username":"a"}],"info":{"scanStatus":{"scanning":false,"folderCount":0,"lastScan":"yesterday"}}})"_s,
            [](const ServerConfig& s) { EXPECT_EQ(s.info->scanStatus->lastScan, std::nullopt); } },
        ServerReadCase { "NoUserNameAndNoCredentials", uR"({"id":"1","hosts":["http://127.0.0.1:1"]})"_s,
            [](const ServerConfig& s) {
                // Without credentials the record is still accepted, so code that asks for the
                // active credential has to expect null.
                EXPECT_EQ(s.username, QString());
                EXPECT_FALSE(s.activeCredential());
            } }),
    [](const testing::TestParamInfo<ServerReadCase>& info) { return std::string(info.param.name); });

TEST(ServerRecords, RegistryRulesForCurrentServerAndRepeatedIds)
{
    const QString identity = uR"("deviceId":"d","clientName":"c","clientVersion":"v","device":"m","deviceName":"n")"_s;
    auto empty = MusicServerSettings::fromJson(parse(u"{"_s + identity + uR"(,"currentServerId":"9","servers":[]})"_s));
    // The stored current id 9 matches no server, and with an empty list there is none to fall back
    // on.
    EXPECT_EQ(empty->currentServerId, std::nullopt);
    EXPECT_EQ(empty->osVersion, QString());

    auto registry = MusicServerSettings::fromJson(parse(u"{"_s + identity
        + uR"(,"servers":[{"id":"1","nickname":"old","credentials":[{"username":"a"}]},{"id":"2","credentials":[{"username":"b"}]},{"id":"1","nickname":"new","credentials":[{"username":"c"}]}]})"_s));
    // Servers with a repeated id follow the same rule as repeated user names: ids 1, 2, 1 give two
    // servers, with the later data in the first place. No current id is stored, so the first
    // server becomes current.
    ASSERT_EQ(registry->servers().size(), 2);
    EXPECT_EQ(registry->servers()[0]->nickname, u"new"_s);
    EXPECT_EQ(registry->currentServerId, u"1"_s);

    int saves = 0;
    // Counts the change reports; each of the two registrations below must give one.
    registry->onChanged = [&] { ++saves; };
    auto added = std::make_shared<ServerConfig>(MusicServerType::emby,
        QList<HostInfo> { { u"http://127.0.0.1:8096"_s, true } }, QList<ServerCredential> { ServerCredential(u"x"_s) });
    registry->registerServer(added);
    EXPECT_EQ(registry->currentServerId, u"1"_s) << "an existing current server stays current";
    // Registering the same server again with true makes it current but adds no second entry: two
    // read servers and this one make three.
    registry->registerServer(added, true);
    EXPECT_EQ(registry->currentServer(), added);
    EXPECT_EQ(registry->servers().size(), 3);
    EXPECT_EQ(saves, 2);
    EXPECT_TRUE(registry->removeServer(added->id));
    // The removed server was the current one, so the first in the list takes over.
    EXPECT_EQ(registry->currentServerId, u"1"_s);
}

// The lists of servers read the registry the settings hold now: none before it
// is read, each change, and the registry a later load made in its place.
TEST(ServerRecords, TheConfiguredServersAreTheRegistryOfNow)
{
    TestSettings files;
    // Taken once and used to the end of the test while the registry behind it is replaced twice.
    // The list must therefore look the registry up on every call and not keep the one it saw
    // first.
    const ServerList& configured = files.settings.configuredServers();
    EXPECT_EQ(configured.count(), 0);
    // Before a registry is read the list answers with nothing, and callers need no check of their
    // own.
    EXPECT_EQ(configured.currentServerId(), QString());

    files.settings.musicServerSettings = MusicServerSettings::fromJson(parse(fullRegistry));
    ASSERT_EQ(configured.count(), 1);
    EXPECT_EQ(configured.currentServerId(), u"1700000000000"_s);
    auto added = std::make_shared<ServerConfig>(MusicServerType::emby,
        QList<HostInfo> { { u"http://127.0.0.1:8096"_s, true } }, QList<ServerCredential> { ServerCredential(u"x"_s) });
    files.settings.musicServerSettings->registerServer(added, true);
    ASSERT_EQ(configured.count(), 2);
    EXPECT_EQ(configured.servers().last(), added);
    EXPECT_EQ(configured.currentServerId(), added->id);

    const QString identity = uR"("deviceId":"d","clientName":"c","clientVersion":"v","device":"m","deviceName":"n")"_s;
    // This replaces the registry that held two servers; a list still tied to the old one would go
    // on reporting them.
    files.settings.musicServerSettings
        = MusicServerSettings::fromJson(parse(u"{"_s + identity + uR"(,"servers":[]})"_s));
    EXPECT_EQ(configured.count(), 0);
    EXPECT_EQ(configured.currentServerId(), QString());
}

TEST(ServerRecords, MissingRequiredKeysAreRejected)
{
    // A registry without its device id is refused, unlike a server without an id, which is given
    // one.
    EXPECT_THROW(MusicServerSettings::fromJson(parse(uR"({"clientName":"c"})"_s)), SettingsFormatError);
    EXPECT_THROW(ServerConfig::fromJson(parse(uR"({"hosts":[{"canModify":true}]})"_s)), SettingsFormatError);
    // The three secret values are missing here. That is an error in the full form but expected in
    // the stored form, which is why the same text passes below with true.
    EXPECT_THROW(NavidromeLoginResult::fromJson(parse(uR"({"id":"1","isAdmin":false,"name":"n","username":"u"})"_s)),
        SettingsFormatError);
    EXPECT_NO_THROW(
        NavidromeLoginResult::fromJson(parse(uR"({"id":"1","isAdmin":false,"name":"n","username":"u"})"_s), true));
    EXPECT_THROW(
        MSSection::fromJson(parse(uR"({"key":"1","type":"t","title":"x","refreshing":false})"_s)), SettingsFormatError);
}

TEST(ServerRecords, CredentialCopyWithNewPassword)
{
    ServerCredential old(u"ann"_s, u"before"_s);
    old.qcId = u"qc"_s;
    old.otpCode = u"123"_s;
    old.token = u"t"_s;
    old.userId = u"u"_s;
    // An empty login result still counts as set, so the check below can tell that the copy drops
    // it.
    old.navidromeToken = NavidromeLoginResult {};
    ServerConfig server(MusicServerType::navidrome, {}, { old });

    const ServerCredential copy = server.activeCredential()->withPassword(u"after"_s);
    // The copy belongs to no server, although it was made from a credential that does.
    EXPECT_EQ(copy.server(), nullptr);
    EXPECT_EQ(copy.password, u"after"_s);
    EXPECT_EQ(copy.qcId, u"qc"_s);
    EXPECT_EQ(copy.otpCode, u"123"_s);
    // What a login has produced, such as the token and user id, belongs to the old password and is
    // not carried over. What the user entered, qcId and otpCode, is kept.
    EXPECT_FALSE(copy.token || copy.userId || copy.navidromeToken || copy.cookies || copy.audioStationToken);
    // Passing no password keeps the present one; it does not clear it.
    EXPECT_EQ(old.withPassword(std::nullopt).password, u"before"_s);
}

TEST(ServerRecords, HostLinesAreEqualByAddress)
{
    EXPECT_EQ((HostInfo { u"http://a"_s, true }), (HostInfo { u"http://a"_s, false }));
    // Equal values must have equal hashes, or QSet and QHash would treat them as different. So
    // canModify may count in neither of the two.
    EXPECT_EQ(qHash(HostInfo { u"http://a"_s, true }), qHash(HostInfo { u"http://a"_s, false }));
    QString debugText;
    // The temporary QDebug is gone at the end of the statement, so the text is complete on the
    // next line. QDebug can leave a space at the end, hence the trim.
    QDebug(&debugText) << HostInfo { u"http://a"_s, false };
    EXPECT_EQ(str(debugText.trimmed()), "HostInfo{url: http://a, canModify: false}");
}

TEST(ServerRecords, NewServersGetDistinctIds)
{
    ServerConfig a(MusicServerType::subsonic, {}, { ServerCredential(u"a"_s) });
    ServerConfig b(MusicServerType::subsonic, {}, { ServerCredential(u"a"_s) });
    // The two are made right after each other, often within one millisecond, so the bare clock
    // time would not be enough to keep the ids apart.
    EXPECT_NE(a.id, b.id);
    // Ids are numbers in the range of milliseconds since the epoch. A text that is no number
    // converts to 0 and fails here as well.
    EXPECT_GT(a.id.toLongLong(), 1'600'000'000'000LL);
}

// One record that cannot be read (a Plex resource without its keys) among good ones.
QString registryWithABadServer(const QString& currentId)
{
    // Servers 1 and 3 can be read. Server 2 has a resource with nothing but a name, and the last
    // entry is a text where an object belongs.
    return uR"({"deviceId":"dev-keep","clientName":"Tolvane","clientVersion":"0.1.0","device":"m","deviceName":"n","currentServerId":")"_s
        + currentId
        + uR"(","servers":[)"
          uR"({"id":"1","serverType":0,"hosts":["http://127.0.0.1:4040"],"credentials":[{"username":"ann"}]},)"
          uR"({"id":"2","serverType":5,"hosts":[],"credentials":[{"username":"cy"}],"plexResources":[{"name":"PMS"}]},)"
          uR"({"id":"3","serverType":3,"hosts":["http://127.0.0.1:8096"],"credentials":[{"username":"eve"}]},)"
          uR"("not a server"]})"_s;
}

QStringList serverIds(const MusicServerSettings& registry)
{
    QStringList ids;
    for (const auto& server : registry.servers())
        ids.append(server->id);
    return ids;
}

TEST_F(SettingsFixture, AnUnreadableServerRecordCostsOnlyThatServer)
{
    // Pairs of the stored current id and the one expected after reading: 3 is readable and stays,
    // while 2 is dropped and gives way to the first server left, 1.
    for (const auto& [storedCurrent, current] : { std::pair { u"3"_s, u"3"_s }, std::pair { u"2"_s, u"1"_s } }) {
        SCOPED_TRACE(str(storedCurrent));
        writeRaw(u"version"_s, u"1"_s);
        writeRaw(u"music_server"_s, registryWithABadServer(storedCurrent));
        // Without this the second round could pass on the backup that the first round left behind.
        store().remove(PreferencesStore::backupKey(u"music_server"_s));
        {
            AppSettings& settings = start();
            EXPECT_EQ(serverIds(*settings.musicServerSettings), (QStringList { u"1"_s, u"3"_s }));
            EXPECT_EQ(str(settings.musicServerSettings->currentServerId), str(current));
            EXPECT_EQ(str(settings.musicServerSettings->deviceId), "dev-keep");
            // This save writes the registry without server 2, so from here on the backup is the
            // one place that still has its record.
            ASSERT_TRUE(runTask(settings.saveMusicServerSettingsConfirmed()));
        }
        // The record that could not be read is kept aside, not lost with the next save.
        const std::optional<QString> kept = readRaw(PreferencesStore::backupKey(u"music_server"_s));
        ASSERT_TRUE(kept);
        EXPECT_TRUE(kept->contains(u"\"plexResources\":[{\"name\":\"PMS\"}]"_s)) << str(kept);
        // Reads the text that the save wrote, to show that the good servers and the device id
        // outlive the repair.
        AppSettings& again = start();
        EXPECT_EQ(serverIds(*again.musicServerSettings), (QStringList { u"1"_s, u"3"_s }));
        EXPECT_EQ(str(again.musicServerSettings->deviceId), "dev-keep");
    }
}

// A text that starts with U+FEFF loses it to a reader that decodes with
// QString::fromUtf8 unless it is written escaped.
TEST_F(SettingsFixture, StoredTextsReadBackAsTheyWere)
{
    // The mark leads three texts: the user name, the product version and the nickname. The
    // nickname consists of nothing else, so losing the mark would leave it empty.
    AppSettings& first = start();
    auto plex = std::make_shared<ServerConfig>(MusicServerType::plex, QList<HostInfo> {},
        QList<ServerCredential> { ServerCredential(u"\uFEFFcy"_s) }, u"300"_s);
    PlexResource resource = PlexResource::fromJson(
        parse(
            uR"({"accessToken":"","relay":false,"owned":true,"clientIdentifier":"cid","name":"PMS","sourceTitle":"cy","provides":"server","createdAt":0,"device":"PC","product":"Plex Media Server","productVersion":"1.40","platform":"Linux","platformVersion":"6","httpsRequired":false,"lastSeenAt":0,"ownerId":"o","home":false,"presence":true,"dnsRebindingProtection":false,"natLoopbackSupported":false,"publicAddressMatches":false})"_s),
        true);
    resource.productVersion = u"\uFEFF1.40"_s;
    plex->plexResources = QList<PlexResource> { resource };
    plex->nickname = u"\uFEFF"_s;
    first.musicServerSettings->registerServer(plex);
    // Kept as text before the next start, which ends `first`.
    const std::string written = str(first.musicServerSettings->toJson());
    ASSERT_TRUE(runTask(first.saveMusicServerSettingsConfirmed()));

    AppSettings& second = start();
    EXPECT_EQ(str(second.musicServerSettings->toJson()), written);
    EXPECT_EQ(second.musicServerSettings->server(u"300"_s)->plexResources->first().productVersion, u"\uFEFF1.40"_s);
}

TEST(OrderedJsonText, EscapesAndNumbers)
{
    OrderedJson json
        = OrderedJson::object({ { u"b"_s, u"q\"\\\n\u0001é"_s }, { u"a"_s, 2.0 }, { u"c"_s, qint64(1) << 40 } });
    // Keys stay in the order given: b, a, c and not sorted. The double 2.0 keeps its fraction, and
    // 1 << 40 is written out in full as an integer. Quotes, backslashes and control characters are
    // escaped, while é goes out as its two UTF-8 bytes.
    EXPECT_EQ(json.toText(), QByteArray("{\"b\":\"q\\\"\\\\\\n\\u0001\xc3\xa9\",\"a\":2.0,\"c\":1099511627776}"));
    // Reading the text with Qt's own parser shows that it is valid JSON. Objects are compared
    // here, so the key order plays no part.
    EXPECT_EQ(QJsonDocument::fromJson(json.toText()).object(), json.toJsonObject());
}

} // namespace
