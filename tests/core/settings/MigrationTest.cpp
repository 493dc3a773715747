/*
 * Checks how the settings start up from nothing, from the old single-server text and from a
 * migration that broke off. A test writes raw texts first, because start() is where they are read
 * and migrated, then looks at the loaded settings, the raw texts and the credential store. Calling
 * start() again stands for the next launch, so values to be compared across launches are copied
 * beforehand. The stored version decides whether the old text is migrated at all.
 */
#include "SettingsTestSupport.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace {

// Has two hosts, a password and a token, plus a search history that is not part of the login and
// must stay behind in the old group.
const QString embyOldLayout
    = uR"({"apiType":3,"mainHost":"http://127.0.0.1:8096","bakHost":"http://localhost:8096","username":"eve","password":"pw-Ahk39x","loginInfo":{"Token":"tok-Emby-77Q","UserId":"u9"},"lastScanTime":"2024-01-02 03:04:05","searchHistory":["x"]})"_s;

TEST_F(SettingsFixture, FirstStartHasDefaultsAFreshIdentityAndVersionOne)
{
    AppSettings& settings = start();
    const MusicServerSettings& registry = *settings.musicServerSettings;
    EXPECT_TRUE(registry.servers().isEmpty());
    EXPECT_EQ(registry.currentServerId, std::nullopt);
    EXPECT_EQ(str(registry.clientName), "Tolvane");
    EXPECT_EQ(str(registry.clientVersion), "0.1.0");
    EXPECT_EQ(str(registry.device), "MacBookPro");
    // The model is split where its digits begin, leaving the name in device and the numbers here.
    EXPECT_EQ(str(registry.osVersion), "18,3");
    EXPECT_EQ(str(registry.deviceName), "Studio");
    EXPECT_TRUE(QRegularExpression(u"^[A-Za-z0-9]{24}$"_s).match(registry.deviceId).hasMatch());
    EXPECT_EQ(settings.settingsVersion, 1);
    // Written even though there was nothing to migrate, so an old text that turns up later is left
    // alone.
    EXPECT_EQ(readRaw(u"version"_s), u"1"_s);
    EXPECT_EQ(readRaw(u"music_server"_s), std::nullopt) << "a registry without servers is not saved";
    EXPECT_FALSE(settings.lastPlaylist);

    // Copied before the next start. As the registry without servers was not saved, that start has
    // no id to find and makes another.
    const QString firstId = registry.deviceId;
    EXPECT_NE(start().musicServerSettings->deviceId, firstId);
}

TEST(DeviceIdentity, ComputerNameTakesPinyinInitials)
{
    // The Chinese characters are reduced to the first letters of their pinyin, xiao ming de to
    // "xmd", and the Latin "Mac" stays as it is. The model splits into "iMac" and "21,1".
    const auto registry = newMusicServerSettings({ u"1"_s, describeDevice(u"iMac21,1"_s, u"小明的Mac"_s) });
    EXPECT_EQ(str(registry->deviceName), "xmdMac");
    EXPECT_EQ(str(registry->device), "iMac");
    EXPECT_EQ(str(registry->osVersion), "21,1");
}

TEST_F(SettingsFixture, OldServerMovesIntoTheRegistryWithItsSecretsInTheStore)
{
    writeRaw(u"library_settings"_s, embyOldLayout);
    AppSettings& settings = start();

    ASSERT_EQ(settings.musicServerSettings->servers().size(), 1);
    // The migrated server also becomes the current one, so the user is not asked to choose again.
    const auto server = settings.musicServerSettings->currentServer();
    ASSERT_TRUE(server);
    EXPECT_EQ(server->serverType, MusicServerType::emby);
    // mainHost comes first and bakHost second; neither may be edited afterwards.
    ASSERT_EQ(server->hosts.size(), 2);
    EXPECT_EQ(str(server->hosts[0].url), "http://127.0.0.1:8096");
    EXPECT_FALSE(server->hosts[0].canModify || server->hosts[1].canModify);
    const auto credential = server->activeCredential();
    EXPECT_EQ(str(credential->token), "tok-Emby-77Q");
    EXPECT_EQ(str(credential->userId), "u9");
    EXPECT_EQ(settings.settingsVersion, 1);
    EXPECT_EQ(readRaw(u"version"_s), u"1"_s);

    const QString registryText = *readRaw(u"music_server"_s);
    // The saved registry refers to the server by its id, while the login's secrets are counted in
    // the store below.
    EXPECT_TRUE(registryText.contains(server->id));
    EXPECT_EQ(credentials.entries().size(), 2);
    // The old group keeps serving the search history, without the old secrets.
    EXPECT_EQ(settings.librarySettings->value().searchHistory, QStringList { u"x"_s });
    EXPECT_TRUE(readRaw(u"library_settings"_s)->contains(u"searchHistory"_s));

    EXPECT_EQ(start().musicServerSettings->servers().size(), 1) << "nothing is migrated twice";
}

struct OldLayoutCase
{
    const char* name;
    QString text;
    // Run on the migrated server after the shared checks; a failed ASSERT inside leaves the
    // lambda, not the whole test.
    std::function<void(const ServerConfig&)> check;
};

// SettingsFixture already brings the test base class, so just the parameter interface is added;
// TestWithParam would bring that base in twice.
class OldLayout : public SettingsFixture, public testing::WithParamInterface<OldLayoutCase>
{
};

TEST_P(OldLayout, MigratesByKind)
{
    writeRaw(u"library_settings"_s, GetParam().text);
    AppSettings& settings = start();
    EXPECT_EQ(settings.settingsVersion, 1);
    ASSERT_EQ(settings.musicServerSettings->servers().size(), 1);
    // Dereferenced unchecked: the migrated server must have been made current.
    GetParam().check(*settings.musicServerSettings->currentServer());
}

INSTANTIATE_TEST_SUITE_P(Kinds, OldLayout,
    testing::Values(
        OldLayoutCase { "AudioStation",
            uR"({"apiType":4,"mainHost":"http://127.0.0.1:5000","synoConnectId":"qc7","username":"al","password":"pw-Ahk39x","loginInfo":{"cookies":"cookie-id=Zz9","deviceId":"dev-3"},"lastScanTime":"2024-01-02 03:04:05"})"_s,
            [](const ServerConfig& s) {
                // synoConnectId is kept with the login and does not count as a host. The old text
                // has no sid, so it is empty, while did takes the old deviceId.
                const auto c = s.activeCredential();
                EXPECT_EQ(s.hosts.size(), 1);
                EXPECT_EQ(str(c->qcId), "qc7");
                EXPECT_EQ(str(c->cookies), "cookie-id=Zz9");
                ASSERT_TRUE(c->audioStationToken);
                EXPECT_EQ(str(c->audioStationToken->sid), "");
                EXPECT_EQ(str(c->audioStationToken->did), "dev-3");
            } },
        OldLayoutCase { "Navidrome",
            uR"({"apiType":1,"mainHost":"http://127.0.0.1:4533","username":"nd","loginInfo":{"s":"salt-Nv2","t":"subtok-Nv3","u":"nd"}})"_s,
            [](const ServerConfig& s) {
                // The short keys s, t and u become salt, token and user name. The old text says
                // nothing of admin rights, so they default to false.
                const auto c = s.activeCredential();
                ASSERT_TRUE(c->navidromeToken);
                EXPECT_EQ(str(c->navidromeToken->subsonicSalt), "salt-Nv2");
                EXPECT_EQ(str(c->navidromeToken->subsonicToken), "subtok-Nv3");
                EXPECT_EQ(str(c->navidromeToken->username), "nd");
                EXPECT_FALSE(c->navidromeToken->isAdmin);
            } },
        // Old texts may lack parts of a login: the server still moves, and the
        // next login makes a new token.
        OldLayoutCase { "NavidromeWithPartialLogin",
            uR"({"apiType":1,"mainHost":"http://127.0.0.1:4533","username":"nd","loginInfo":{"s":"salt-Nv2","u":"nd"}})"_s,
            [](const ServerConfig& s) { EXPECT_FALSE(s.activeCredential()->navidromeToken); } },
        OldLayoutCase { "SubsonicWithoutUser",
            uR"({"apiType":0,"mainHost":"http://127.0.0.1:4040","bakHost":"","loginInfo":{"x":1}})"_s,
            [](const ServerConfig& s) {
                // An empty bakHost adds no second host, a missing user name becomes empty, and a
                // loginInfo without known keys gives no token.
                EXPECT_EQ(s.hosts.size(), 1);
                EXPECT_EQ(str(s.username), "");
                EXPECT_FALSE(s.activeCredential()->token);
            } }),
    [](const testing::TestParamInfo<OldLayoutCase>& info) { return std::string(info.param.name); });

TEST_F(SettingsFixture, VersionOneIsNotMigratedAgain)
{
    // The version alone stops the migration: the old text below is complete enough to be moved,
    // yet the registry stays empty and the text remains readable in its old group.
    writeRaw(u"version"_s, u"1"_s);
    writeRaw(u"library_settings"_s, uR"({"apiType":0,"mainHost":"http://127.0.0.1:4040","username":"joe"})"_s);
    AppSettings& settings = start();
    EXPECT_TRUE(settings.musicServerSettings->servers().isEmpty());
    EXPECT_EQ(str(settings.librarySettings->value().mainHost), "http://127.0.0.1:4040");
}

TEST_F(SettingsFixture, AMigrationThatFailsHalfWayIsRetriedWithoutLoss)
{
    writeRaw(u"library_settings"_s, embyOldLayout);
    // The first write to the store succeeds and the next fails, so the login is only half stored.
    credentials.failWritesAfter(1);
    // Outlives the block, since the retry must arrive at the same id.
    QString firstId;
    {
        // The old text keeps its secrets until the migration is complete.
        m_allowSecretsInFile = true;
        AppSettings& settings = start();
        // The version stays at 0 and is not written, which makes the next start try again; the
        // untouched old text gives it everything it needs.
        EXPECT_EQ(settings.settingsVersion, 0);
        EXPECT_EQ(readRaw(u"version"_s), std::nullopt);
        EXPECT_EQ(str(readRaw(u"library_settings"_s)), str(embyOldLayout));
        ASSERT_EQ(settings.musicServerSettings->servers().size(), 1);
        EXPECT_EQ(str(settings.musicServerSettings->currentServer()->activeCredential()->token), "tok-Emby-77Q")
            << "this run keeps working with the secrets in memory";
        // The registry is saved despite the failure, but the token that could not be stored must
        // not slip into its text.
        EXPECT_FALSE(readRaw(u"music_server"_s)->contains(u"tok-Emby-77Q"_s));
        firstId = settings.musicServerSettings->currentServer()->id;
    }

    // Lifts the failure, so the retry can store the whole login.
    credentials.failWritesAfter(-1);
    m_allowSecretsInFile = false;
    AppSettings& retried = start();
    EXPECT_EQ(retried.settingsVersion, 1);
    EXPECT_EQ(readRaw(u"version"_s), u"1"_s);
    ASSERT_EQ(retried.musicServerSettings->servers().size(), 1) << "the retry takes the first attempt's place";
    // The same id lets the retry replace the server from the first attempt instead of adding a
    // second one.
    EXPECT_EQ(retried.musicServerSettings->currentServer()->id, firstId);
    const auto credential = retried.musicServerSettings->currentServer()->activeCredential();
    EXPECT_EQ(str(credential->password), "pw-Ahk39x");
    EXPECT_EQ(str(credential->token), "tok-Emby-77Q");
    // Still two entries: the one written before the failure is reused, not left behind as a third.
    EXPECT_EQ(credentials.entries().size(), 2);

    // With version 1 stored, this start no longer migrates, so the token has to come from what the
    // retry saved.
    AppSettings& after = start();
    EXPECT_EQ(str(after.musicServerSettings->currentServer()->activeCredential()->token), "tok-Emby-77Q");
}

} // namespace
