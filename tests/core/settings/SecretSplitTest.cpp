/*
 * Checks where secrets end up when settings are saved and loaded: passwords, tokens and cookies go
 * to a credential store, and the settings file keeps the rest. A test fills a registry with
 * addServers() or writes raw stored texts, saves or starts, then looks at the store, the file text
 * or the settings of a later start. toJson() without an argument includes the secrets, so equal
 * texts before and after mean that none was lost. HeldCredentialStore and SlowWriteStore delay
 * reads and writes through a ReleaseGate, so that a test can look at the state in between.
 */
#include "SettingsTestSupport.h"
#include "core/SignalOnce.h"

#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

// Some tests below spell the same values out in raw JSON, so the order of testSecrets() matters: 0
// is the password, 1 the token, 9 the authentication text and 10 the translation app key.
const QString& secret(int index)
{
    return testSecrets().at(index);
}

// A registry with one server of each secret-bearing kind, every secret set.
void addServers(MusicServerSettings& registry)
{
    // The fixed ids 100, 200 and 300 let tests look servers up and recognise their names in the
    // store. This server carries five secrets: the password, the one-time code and three values of
    // the login result.
    ServerCredential navidrome(u"ann"_s, secret(0));
    navidrome.navidromeToken
        = NavidromeLoginResult { u"nd1"_s, true, u"Ann"_s, secret(4), secret(5), secret(6), u"ann"_s };
    navidrome.otpCode = secret(3);
    registry.registerServer(std::make_shared<ServerConfig>(MusicServerType::navidrome,
        QList<HostInfo> { { u"http://127.0.0.1:4533"_s, true } }, QList<ServerCredential> { navidrome }, u"100"_s));

    // Four secrets here: password, cookies, token and the session of the login result. The
    // password equals that of server 100, so the two must be kept apart by name and not by value.
    ServerCredential station(u"bob/admin"_s, secret(0));
    station.cookies = secret(2);
    station.token = secret(1);
    station.audioStationToken = AudioStationLoginResult { secret(7), u"did-1"_s };
    registry.registerServer(std::make_shared<ServerConfig>(MusicServerType::audioStation,
        QList<HostInfo> { { u"http://127.0.0.1:5000"_s, true } }, QList<ServerCredential> { station }, u"200"_s));

    // This server has neither a host nor a password; its one secret sits deeper, in the access
    // token of a resource.
    auto plex = std::make_shared<ServerConfig>(
        MusicServerType::plex, QList<HostInfo> {}, QList<ServerCredential> { ServerCredential(u"cy"_s) }, u"300"_s);
    PlexResource resource;
    resource.name = u"PMS"_s;
    resource.clientIdentifier = u"cid"_s;
    resource.accessToken = secret(8);
    plex->plexResources = QList<PlexResource> { resource };
    registry.registerServer(plex);
}

TEST_F(SettingsFixture, RegistrySecretsLiveOnlyInTheCredentialStore)
{
    AppSettings& first = start();
    addServers(*first.musicServerSettings);
    const std::string full = str(first.musicServerSettings->toJson());
    const QString deviceId = first.musicServerSettings->deviceId;
    ASSERT_TRUE(runTask(first.saveMusicServerSettingsConfirmed()));
    // 5 + 4 + 1 secrets from addServers() make at least ten entries.
    EXPECT_GE(credentials.entries().size(), 10);

    // `first` ends with the next start.
    AppSettings& second = start();
    EXPECT_EQ(str(second.musicServerSettings->toJson()), full) << "every secret comes back from the store";
    EXPECT_EQ(str(second.musicServerSettings->deviceId), str(deviceId));
}

// QTimer::timeout is a private signal, and awaiting one binds a reference to the
// null argument Qt passes for it; a signal of our own carries nothing.
class ReleaseGate : public QObject
{
    Q_OBJECT
public:
    // The signal is emitted from the event loop and not inside this call, so a waiting coroutine
    // does not resume on the caller's stack. With `this` as context the timer is dropped if the
    // gate is destroyed first.
    void open()
    {
        QTimer::singleShot(0, this, [this] { Q_EMIT opened(); });
    }
Q_SIGNALS:
    void opened();
};

// A credential store that answers no read until it is released, as a hung
// Secret Service does until its time-out.
class HeldCredentialStore : public MemoryCredentialStore
{
public:
    // The name is taken by value because the coroutine frame has to own it across the wait. The
    // count goes up before the wait and down after it, so waiting() tells how many reads are
    // stuck.
    QCoro::Task<ReadResult> readSecret(QString name) override
    {
        ++m_waiting;
        // The signal fires once per open(), so a read that starts after it would wait forever
        // without this check.
        if (!m_released)
            co_await signalOnce(&m_release, &ReleaseGate::opened);
        --m_waiting;
        co_return co_await MemoryCredentialStore::readSecret(name);
    }
    void release()
    {
        // Set before the gate opens, so that a read starting between this call and the signal
        // passes straight through.
        m_released = true;
        m_release.open();
    }
    int waiting() const { return m_waiting; }

private:
    ReleaseGate m_release;
    bool m_released = false;
    int m_waiting = 0;
};

TEST_F(SettingsFixture, ASlowCredentialStoreDoesNotHoldUpTheLoad)
{
    AppSettings& first = start();
    addServers(*first.musicServerSettings);
    const std::string full = str(first.musicServerSettings->toJson());
    ASSERT_TRUE(runTask(first.saveMusicServerSettingsConfirmed()));

    HeldCredentialStore held;
    // Writes are not held in this class, so the store can be filled before its release.
    for (auto it = credentials.entries().cbegin(); it != credentials.entries().cend(); ++it)
        ASSERT_TRUE(runTask(held.writeSecret(it.key(), it.value())));
    PreferencesStore again(PreferencesStore::defaultFilePath());
    // Declared after the file and the store it is built on, so it is destroyed before them.
    AppSettings settings(again, held);
    runTask(settings.loadAllSettings(identity));
    // Every group is there; the secrets follow once the store answers.
    EXPECT_TRUE(settings.readingSecrets());
    // One read is out although at least ten secrets are stored: the next is not asked for until
    // this one is answered.
    EXPECT_EQ(held.waiting(), 1);
    EXPECT_EQ(settings.musicServerSettings->servers().size(), 3);
    EXPECT_EQ(str(settings.musicServerSettings->server(u"100"_s)->activeCredential()->password), "");

    // A password entered meanwhile is newer than the stored one.
    settings.musicServerSettings->server(u"200"_s)->activeCredential()->password = u"typed"_s;
    held.release();
    runTask(settings.secretsRead());
    EXPECT_FALSE(settings.readingSecrets());
    EXPECT_EQ(str(settings.musicServerSettings->server(u"100"_s)->activeCredential()->password), str(secret(0)));
    EXPECT_EQ(str(settings.musicServerSettings->server(u"200"_s)->activeCredential()->password), "typed");
    // Puts back the one value that was changed on purpose, so that the comparison with `full`
    // covers everything else.
    settings.musicServerSettings->server(u"200"_s)->activeCredential()->password = secret(0);
    EXPECT_EQ(str(settings.musicServerSettings->toJson()), full);
}

// A credential store that takes a while for every write, as a Secret Service
// over the session bus does.
class SlowWriteStore : public MemoryCredentialStore
{
public:
    QCoro::Task<bool> writeSecret(QString name, QString value) override
    {
        // The gate lives in the coroutine frame and so outlasts the wait. The timer may be started
        // before the await, since it cannot fire until control is back in the event loop.
        ReleaseGate gate;
        QTimer::singleShot(20, &gate, [&gate] { Q_EMIT gate.opened(); });
        co_await signalOnce(&gate, &ReleaseGate::opened);
        co_return co_await MemoryCredentialStore::writeSecret(name, value);
    }
};

// The user logs in and closes the window while the success view still holds
// the secret writes back: the quit writes them before the process ends.
TEST_F(SettingsFixture, QuittingWritesTheSecretsThatWereHeldBack)
{
    // Both rounds must end alike: in one the writes have not been allowed to start, in the other
    // they are under way when the quit comes.
    for (const bool held : { true, false }) {
        SCOPED_TRACE(held ? "held back" : "in flight");
        SlowWriteStore slow;
        PreferencesStore file(PreferencesStore::defaultFilePath());
        AppSettings settings(file, slow);
        runTask(settings.loadAllSettings(identity));
        runTask(settings.secretsRead());
        if (held)
            settings.holdSecretWrites();
        addServers(*settings.musicServerSettings);
        settings.saveMusicServerSettings();
        // Still empty in both rounds: the writes are held back, or the first is within its 20 ms
        // delay.
        EXPECT_EQ(slow.entries().size(), 0);

        // This is a plain call and not a task, so it must let the store's timers fire while it
        // blocks. Ten writes of 20 ms take about 200 ms one after another, far below the limit of
        // ten seconds.
        EXPECT_TRUE(settings.finishSecretWrites(std::chrono::seconds(10)));
        EXPECT_GE(slow.entries().size(), 10);
        EXPECT_TRUE(slow.entries().values().contains(secret(0)));
        // The hold's own release, when the login page goes later, changes nothing.
        settings.releaseSecretWrites();
    }
}

TEST_F(SettingsFixture, SavingOnlyRewritesChangedSecretsAndDropsRemovedOnes)
{
    AppSettings& settings = start();
    addServers(*settings.musicServerSettings);
    ASSERT_TRUE(runTask(settings.saveMusicServerSettingsConfirmed()));
    const int writes = credentials.writeCount();

    ASSERT_TRUE(runTask(settings.saveMusicServerSettingsConfirmed()));
    // Nothing changed since the last save, so the second save must not touch the store.
    EXPECT_EQ(credentials.writeCount(), writes);

    settings.musicServerSettings->server(u"100"_s)->activeCredential()->password = u"changed"_s;
    settings.musicServerSettings->removeServer(u"300"_s);
    ASSERT_TRUE(runTask(settings.saveMusicServerSettingsConfirmed()));
    // One more write for the changed password; dropping the secrets of server 300 does not count
    // as a write.
    EXPECT_EQ(credentials.writeCount(), writes + 1);
    for (const QString& name : credentials.entries().keys())
        EXPECT_FALSE(name.startsWith(u"music_server/300/"_s)) << str(name);
}

TEST_F(SettingsFixture, SecretsStillInTheTextMoveToTheStore)
{
    writeRaw(u"version"_s, u"1"_s);
    writeRaw(u"music_server"_s,
        uR"({"deviceId":"d","clientName":"Tolvane","clientVersion":"0.1.0","device":"m","deviceName":"n","servers":[{"id":"7","serverType":3,"hosts":["http://127.0.0.1:8096"],"credentials":[{"username":"eve","password":"pw-Ahk39x","token":"tok-Emby-77Q","userId":"u9"}]}]})"_s);
    writeRaw(u"custom_api"_s,
        uR"({"authentication":"Bearer auth-Cu7","translationAppKey":"appkey-Tr8","translationType":2})"_s);
    AppSettings& settings = start();

    // The stored text names no current server, so the single server in it is taken.
    const auto credential = settings.musicServerSettings->currentServer()->activeCredential();
    EXPECT_EQ(str(credential->password), str(secret(0)));
    EXPECT_EQ(str(credential->token), str(secret(1)));
    EXPECT_EQ(str(settings.customApiSettings.authentication), str(secret(9)));
    EXPECT_EQ(settings.customApiSettings.translationType, TranslationType::baidu);
    // Password and token of the server, authentication and app key of the custom API: four
    // entries. The translation type is no secret and makes none.
    EXPECT_EQ(credentials.entries().size(), 4);
    // The texts were rewritten without them; the next start finds them in the store.
    AppSettings& again = start();
    EXPECT_EQ(str(again.musicServerSettings->currentServer()->activeCredential()->token), str(secret(1)));
    EXPECT_EQ(str(again.customApiSettings.translationAppKey), str(secret(10)));
}

TEST_F(SettingsFixture, WithoutAStoreSecretsStayInMemoryAndNeverReachTheFile)
{
    credentials.setAvailable(false);
    AppSettings& settings = start();
    addServers(*settings.musicServerSettings);
    settings.customApiSettings.authentication = secret(9);
    // The save reports failure because the secrets could not be stored, yet the part without
    // secrets is still written, as the check for nd1 shows.
    EXPECT_FALSE(runTask(settings.saveMusicServerSettingsConfirmed()));
    settings.saveCustomApiSettings();
    EXPECT_EQ(str(settings.musicServerSettings->server(u"100"_s)->activeCredential()->password), str(secret(0)));
    EXPECT_TRUE(readRaw(u"music_server"_s)->contains(u"nd1"_s));
}

TEST_F(SettingsFixture, AnUnreachableStoreLeavesOldSecretTextsAsTheyAre)
{
    // The old text holds a secret and has to stay in the file until the store can take it over.
    m_allowSecretsInFile = true;
    const QString stored = uR"({"authentication":"Bearer auth-Cu7"})"_s;
    writeRaw(u"custom_api"_s, stored);
    credentials.setAvailable(false);
    AppSettings& settings = start();
    EXPECT_EQ(str(settings.customApiSettings.authentication), str(secret(9)));
    EXPECT_EQ(str(readRaw(u"custom_api"_s)), str(stored)) << "rewritten only once the store holds the secret";

    credentials.setAvailable(true);
    // It takes another start to move the secret; the key itself then leaves the text, not just its
    // value.
    start();
    EXPECT_FALSE(readRaw(u"custom_api"_s)->contains(u"authentication"_s));
    EXPECT_EQ(filesHoldingSecrets(testenv::homeDir()), QStringList());
}

TEST_F(SettingsFixture, AFailedReadNeverDeletesAStoredSecret)
{
    AppSettings& first = start();
    addServers(*first.musicServerSettings);
    ASSERT_TRUE(runTask(first.saveMusicServerSettingsConfirmed()));
    const auto stored = credentials.entries();

    credentials.setAvailable(false);
    AppSettings& second = start();
    // An unread secret looks empty in memory, just like one the user has cleared. The save below
    // has to tell the two apart, or it would delete the stored entries.
    EXPECT_EQ(second.musicServerSettings->server(u"100"_s)->activeCredential()->password, QString());
    credentials.setAvailable(true);
    ASSERT_TRUE(runTask(second.saveMusicServerSettingsConfirmed()));
    EXPECT_EQ(credentials.entries(), stored);
}

TEST_F(SettingsFixture, AServerWithoutIdKeepsTheIdItWasGiven)
{
    // The first server has no id key and the second an empty one; both must be given an id.
    writeRaw(u"version"_s, u"1"_s);
    writeRaw(u"music_server"_s,
        uR"({"deviceId":"d","clientName":"Tolvane","clientVersion":"0.1.0","device":"m","deviceName":"n","servers":[{"serverType":0,"hosts":["http://127.0.0.1:4040"],"credentials":[{"username":"joe"}]},{"id":"","serverType":0,"credentials":[{"username":"kay"}]}]})"_s);
    const auto idsOf = [](AppSettings& settings) {
        QStringList ids;
        for (const auto& server : settings.musicServerSettings->servers())
            ids.append(server->id);
        return ids;
    };
    const QStringList ids = idsOf(start());
    ASSERT_EQ(ids.size(), 2);
    EXPECT_FALSE(ids[0].isEmpty() || ids[1].isEmpty());
    EXPECT_NE(ids[0], ids[1]);
    // The same ids after another start mean that the first start wrote them to the file. Secrets
    // are stored under the server id, so an id that changed with every start would lose them.
    EXPECT_EQ(idsOf(start()), ids);
    EXPECT_TRUE(readRaw(u"music_server"_s)->contains(u"\"id\":\""_s + ids[1] + u'"'));
}

TEST_F(SettingsFixture, AMalformedRegistryStartsFreshAndKeepsTheText)
{
    const QString broken = uR"({"deviceId":"d","servers":[)"_s;
    writeRaw(u"music_server"_s, broken);
    AppSettings& settings = start();
    EXPECT_TRUE(settings.musicServerSettings->servers().isEmpty());
    // A new device id of 24 characters is made; the "d" in the broken text is not picked out of
    // it.
    EXPECT_EQ(settings.musicServerSettings->deviceId.size(), 24);
    EXPECT_EQ(str(readRaw(PreferencesStore::backupKey(u"music_server"_s))), str(broken));
}

} // namespace

#include "SecretSplitTest.moc"
