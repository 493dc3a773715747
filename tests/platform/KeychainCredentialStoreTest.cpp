/*
 * Runs the credential store against a live Secret Service, a stopped one and none at all, and
 * checks where secrets end up in each case. Tasks are run to completion one after another, so
 * every step sees the result of the one before. A value read back through the store that wrote it
 * may come from that store's memory; cases that must prove the keyring holds it read through a
 * second store object. Where settings are involved, a search of the home directory follows, to
 * show that neither secret was left in a file.
 */
#include "platform/KeychainCredentialStore.h"
#include "preferences/AppSettings.h"
#include "support/TestEnvironment.h"
#include "support/TestLog.h"
#include "support/TestTask.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/types.h>

using namespace Qt::StringLiterals;

// These cases talk to a real Secret Service: CTest runs them inside a private
// D-Bus session with an unlocked keyring of their own (tests/scripts/with-test-keyring.sh).
// The NoSecretService cases run with a session bus address that leads nowhere.

namespace {

// Both values go unescaped into a JSON string further down, so they must not contain quotes or
// backslashes. They also have to differ from each other and from ordinary file content, or the
// file search could match by chance.
const QString password = u"kc-pw-Q81z"_s;
const QString token = u"kc-token-Wd5"_s;

// Google Test prints a std::string as readable text when a comparison fails, which it does not do
// for a QString by itself.
std::string str(const QString& text)
{
    return text.toStdString();
}

// No file under the test's HOME may hold a secret these cases use.
void expectNoSecretInFiles()
{
    // Without the Hidden flag the search would pass over dot files, a usual form for settings
    // under a home directory.
    QDirIterator it(testenv::homeDir(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray content = file.readAll();
        EXPECT_FALSE(content.contains(password.toUtf8())) << str(file.fileName());
        EXPECT_FALSE(content.contains(token.toUtf8())) << str(file.fileName());
    }
}

// The process ID keeps entries of separate runs apart in one keyring. Within a run the same label
// gives the same name again, which the in-memory case relies on when it builds the name twice.
QString uniqueName(const char* label)
{
    return u"tolvane-test/"_s + QString::fromLatin1(label) + u'/' + QString::number(QCoreApplication::applicationPid());
}

TEST(SecretService, WritesReadsAndDeletesEntries)
{
    KeychainCredentialStore store;
    const QString name = uniqueName("entry");
    EXPECT_EQ(runTask(store.readSecret(name)).status, CredentialStore::ReadResult::Status::NotFound);
    ASSERT_TRUE(runTask(store.writeSecret(name, password)));
    // A second write under the same name must replace the first value, so the read below expects
    // the token and not the password.
    ASSERT_TRUE(runTask(store.writeSecret(name, token)));

    KeychainCredentialStore another;
    const CredentialStore::ReadResult read = runTask(another.readSecret(name));
    EXPECT_TRUE(read.found());
    EXPECT_EQ(str(read.value), str(token));
    EXPECT_TRUE(runTask(another.deleteSecret(name)));
    // The entry was deleted through the other object, so the store that wrote it must not go on
    // answering from a copy of its own.
    EXPECT_EQ(runTask(store.readSecret(name)).status, CredentialStore::ReadResult::Status::NotFound);
    EXPECT_TRUE(runTask(store.deleteSecret(name))) << "deleting what is gone is no failure";
}

// Starts from a preferences file with both secrets in plain text. Loading has to move them to the
// keyring and still leave them usable in the settings object. The inner scope destroys the first
// set of objects, so the second set can only rebuild the credential from the file and the keyring
// together.
TEST(SecretService, RegistrySecretsSplitFromThePreferencesFile)
{
    const QString path = PreferencesStore::defaultFilePath();
    const RegistryIdentity identity { u"0.1.0"_s, describeDevice(u"Mac1,1"_s, u"box"_s) };
    {
        PreferencesStore prefs(path);
        prefs.writeText(u"version"_s, u"1"_s);
        prefs.writeText(u"music_server"_s,
            u"{\"deviceId\":\"d\",\"clientName\":\"Tolvane\",\"clientVersion\":\"0.1.0\",\"device\":\"m\",\"deviceName\":\"n\",\"servers\":[{\"id\":\"41\",\"serverType\":2,\"hosts\":[\"http://127.0.0.1:8096\"],\"credentials\":[{\"username\":\"kim\",\"password\":\""_s
                + password + u"\",\"token\":\""_s + token + u"\"}]}]}"_s);
        KeychainCredentialStore keychain;
        AppSettings settings(prefs, keychain);
        runTask(settings.loadAllSettings(identity));
        runTask(settings.secretsRead());
        EXPECT_EQ(str(settings.musicServerSettings->currentServer()->activeCredential()->password), str(password));
    }
    expectNoSecretInFiles();

    PreferencesStore prefs(path);
    KeychainCredentialStore keychain;
    AppSettings settings(prefs, keychain);
    runTask(settings.loadAllSettings(identity));
    runTask(settings.secretsRead());
    const auto credential = settings.musicServerSettings->currentServer()->activeCredential();
    EXPECT_EQ(str(credential->password), str(password));
    EXPECT_EQ(str(credential->token.value_or(QString())), str(token));

    // Clearing the token and saving must also remove its keyring entry. The entry's name is made
    // of the server id and the user name from the JSON above, here 41 and kim, and a fresh store
    // looks it up so that no remembered value can answer.
    credential->token.reset();
    EXPECT_TRUE(runTask(settings.saveMusicServerSettingsConfirmed()));
    KeychainCredentialStore fresh;
    EXPECT_FALSE(runTask(fresh.readSecret(u"music_server/41/user/kim/token"_s)).found());
    expectNoSecretInFiles();
}

// The keyring daemon of the private session, stopped for the life of the
// guard: the bus takes every call and nothing answers it.
class StoppedKeyring
{
public:
    // The pid must not be 0: kill would then signal the test's own process group. Callers skip the
    // case before they get here.
    explicit StoppedKeyring(pid_t pid)
        : m_pid(pid)
    {
        ::kill(m_pid, SIGSTOP);
    }
    // Resuming in the destructor also covers an early return from a failed ASSERT, which would
    // otherwise leave the daemon frozen for later cases.
    ~StoppedKeyring() { ::kill(m_pid, SIGCONT); }

private:
    pid_t m_pid;
};

pid_t testKeyringDaemon()
{
    // An unset or non-numeric variable converts to 0, which the cases take to mean that there is
    // no test keyring to stop.
    return pid_t(qgetenv("TOLVANE_TEST_KEYRING_PID").toLong());
}

const QString unavailable = u"Credential store unavailable"_s;

TEST(SecretService, WhileAJobWaitsForItsAnswerTheStoreIsNotAskedAgain)
{
    if (testKeyringDaemon() == 0)
        GTEST_SKIP() << "runs inside the test keyring session";
    const std::chrono::milliseconds timeout(1500);
    KeychainCredentialStore store(u"Tolvane"_s, timeout);
    const QString name = uniqueName("hung");
    StoppedKeyring stopped(testKeyringDaemon());

    EXPECT_EQ(runTask(store.readSecret(name)).status, CredentialStore::ReadResult::Status::Unavailable);
    // Each of these would wait out its own time-out if the store were asked.
    QElapsedTimer clock;
    clock.start();
    // A different name shows that the waiting job holds back the whole store and not just the
    // entry it was asked for. The four calls from here must together stay under the 1500 ms of one
    // time-out; waiting each time would take about 6000 ms.
    EXPECT_EQ(runTask(store.readSecret(uniqueName("other"))).status, CredentialStore::ReadResult::Status::Unavailable);
    EXPECT_FALSE(runTask(store.writeSecret(name, password)));
    EXPECT_EQ(str(runTask(store.readSecret(name)).value), str(password)) << "kept in memory for this run";
    EXPECT_FALSE(runTask(store.deleteSecret(name)));
    EXPECT_LT(clock.elapsed(), timeout.count());
}

// A keyring that takes longer than the time-out (its prompt asks the user to
// choose a password) answers in the end: no failure, and what was written
// meanwhile follows.
TEST(SecretService, AStoreThatAnswersLateGetsEverySecretAndNoWarning)
{
    if (testKeyringDaemon() == 0)
        GTEST_SKIP() << "runs inside the test keyring session";
    initLogging(false);
    const LogMark mark;
    const std::chrono::milliseconds timeout(700);
    KeychainCredentialStore store(u"Tolvane"_s, timeout);
    const QString first = uniqueName("late-first");
    const QString second = uniqueName("late-second");
    {
        // The guard's scope sets the order: both writes happen while the daemon is frozen, and
        // leaving the scope lets it answer the first one.
        StoppedKeyring stopped(testKeyringDaemon());
        EXPECT_FALSE(runTask(store.writeSecret(first, password))) << "not confirmed within the time-out";
        EXPECT_TRUE(store.waitingForAnswer());
        QElapsedTimer clock;
        clock.start();
        EXPECT_FALSE(runTask(store.writeSecret(second, token)));
        EXPECT_LT(clock.elapsed(), timeout.count()) << "a write meanwhile does not wait";
        EXPECT_EQ(str(runTask(store.readSecret(first)).value), str(password));
        EXPECT_EQ(str(runTask(store.readSecret(second)).value), str(token));
    }
    // The late answer and the write held back behind it need time to finish, so the entries are
    // looked up only once the store no longer waits.
    ASSERT_TRUE(waitUntil([&] { return !store.waitingForAnswer(); }, std::chrono::seconds(20)));

    KeychainCredentialStore another;
    EXPECT_EQ(str(runTask(another.readSecret(first)).value), str(password));
    EXPECT_EQ(str(runTask(another.readSecret(second)).value), str(token));
    EXPECT_TRUE(runTask(store.writeSecret(first, token))) << "the store is asked again at once";
    EXPECT_FALSE(mark.since().contains(unavailable)) << str(mark.since());
    runTask(another.deleteSecret(first));
    runTask(another.deleteSecret(second));
}

TEST(NoSecretService, SecretsStayInMemoryAndOutOfTheFile)
{
    initLogging(false);
    const LogMark mark;
    PreferencesStore prefs(PreferencesStore::defaultFilePath());
    KeychainCredentialStore keychain;
    EXPECT_FALSE(runTask(keychain.writeSecret(uniqueName("memory"), password)));
    EXPECT_TRUE(mark.since().contains(unavailable)) << "a store that fails says so";
    // The write above reported failure, yet its value must still be readable from the same store
    // object.
    const CredentialStore::ReadResult kept = runTask(keychain.readSecret(uniqueName("memory")));
    EXPECT_EQ(str(kept.value), str(password)) << "kept for the rest of this run";

    AppSettings settings(prefs, keychain);
    runTask(settings.loadAllSettings({ u"0.1.0"_s, describeDevice(u"Mac1,1"_s, u"box"_s) }));
    runTask(settings.secretsRead());
    auto server = std::make_shared<ServerConfig>(MusicServerType::jellyfin,
        QList<HostInfo> { { u"http://127.0.0.1:8096"_s, true } },
        QList<ServerCredential> { ServerCredential(u"kim"_s, password) });
    settings.musicServerSettings->registerServer(server);
    // A confirmed save reports false when the secrets could not be stored, but the rest of the
    // server entry is still written: the user name is in the preferences while the password stays
    // in the credential object only.
    EXPECT_FALSE(runTask(settings.saveMusicServerSettingsConfirmed()));
    EXPECT_EQ(str(server->activeCredential()->password), str(password));
    EXPECT_TRUE(prefs.readText(u"music_server"_s)->contains(u"kim"_s));
    expectNoSecretInFiles();
}

} // namespace
