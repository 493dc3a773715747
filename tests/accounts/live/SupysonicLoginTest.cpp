// A login through the connect page's flow against a real Subsonic server on
// loopback, with the secret kept by the test's own Secret Service.

#include "accounts/ServerLoginModel.h"
#include "core/EventBus.h"
#include "model/MusicServerSettings.h"
#include "model/ServerConfig.h"
#include "platform/KeychainCredentialStore.h"
#include "preferences/AppSettings.h"
#include "servers/MusicService.h"
#include "shell/AppViewModels.h"

#include "support/TestTask.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The environment variable wins over the folder compiled in as TOLVANE_SUPYSONIC_STATE_DIR. An
// unset variable and one set to nothing both read as an empty string here, so either falls back to
// the compiled folder.
QString stateDir()
{
    const QString fromEnvironment = qEnvironmentVariable("TOLVANE_SUPYSONIC_STATE");
    return fromEnvironment.isEmpty() ? QStringLiteral(TOLVANE_SUPYSONIC_STATE_DIR) : fromEnvironment;
}

// Builds the address from the port file in the state folder. The trim drops a line end after the
// number, which would otherwise become part of the URL. An empty result means the file could not
// be opened, and the test stops on it. There is no slash at the end, which matters for the host
// check further down.
QString peerAddress()
{
    QFile file(stateDir() + u"/port"_s);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return u"http://127.0.0.1:"_s + QString::fromLatin1(file.readAll()).trimmed();
}

} // namespace

TEST(SupysonicLogin, AWrongPasswordFailsThenTheRightOneRegistersTheServerWithItsSecretInTheKeyring)
{
    const QString address = peerAddress();
    // CTest starts the peer; by hand, run tests/scripts/supysonic/start.sh <state folder> first.
    ASSERT_FALSE(address.isEmpty()) << "no Subsonic peer running (state folder " << stateDir().toStdString() << ")";

    QTemporaryDir dir;
    const QString preferencesFile = dir.filePath(u"preferences.ini"_s);
    PreferencesStore store(preferencesFile);
    KeychainCredentialStore keyring(u"Tolvane-login-test"_s);
    AppSettings settings(store, keyring);
    runTask(settings.loadAllSettings(RegistryIdentity::current()));
    ASSERT_TRUE(settings.musicServerSettings);
    MusicServerSettings& registry = *settings.musicServerSettings;
    // Set after the load, so from here on a change the registry announces is saved through the
    // settings.
    registry.onChanged = [&settings] { settings.saveMusicServerSettings(); };
    MusicService music;
    music.applyServerSettings(&registry);
    EventBus bus;
    ServerPresenceViewModel presence(true);

    LoginServices services;
    // The services are handed over as plain pointers. The objects behind them are declared before
    // the model and so are destroyed after it.
    services.music = &music;
    services.settings = &settings;
    services.bus = &bus;
    services.presence = &presence;
    ServerLoginModel model(services);
    model.selectServerType(MusicServerType::subsonic);
    model.setDirectMode(true);

    LoginRequest wrong;
    wrong.host = address;
    wrong.username = u"alice"_s;
    wrong.password = u"not-the-password"_s;
    runTask(model.loginToServer(wrong));
    EXPECT_EQ(model.loginState(), LoginState::fail);
    // A refused login carries no message of its own, so the failure text is the general one.
    EXPECT_FALSE(model.errorMessage());
    EXPECT_EQ(model.failureText(), u"Please check your network or credentials"_s);
    EXPECT_TRUE(registry.servers().isEmpty());

    model.goBack();
    // A copy of the failed request, so the two attempts differ in nothing but the password.
    LoginRequest right = wrong;
    right.password = u"s3cr3t!"_s;
    runTask(model.loginToServer(right));
    ASSERT_EQ(model.loginState(), LoginState::success) << model.errorMessageText().toStdString();
    ASSERT_EQ(registry.servers().size(), 1);
    const std::shared_ptr<ServerConfig> server = registry.servers().first();
    EXPECT_EQ(registry.currentServerId, server->id);
    // The registered host has gained a closing slash that the typed address did not have.
    EXPECT_EQ(server->hosts.first().url, address + u'/');
    EXPECT_TRUE(server->directMode);
    EXPECT_EQ(music.currentClient(), model.client().get());

    // Stored once the success view is left: the text without the secret, the
    // secret in the keyring.
    model.enterHomeAfterLogin();
    // Run to its end before the keyring and the file are read below, as both checks depend on what
    // it has written.
    EXPECT_TRUE(runTask(settings.saveMusicServerSettingsConfirmed()));
    QString secretName;
    // The name under which a secret is stored is looked up by its value, so the test does not
    // depend on how names are built.
    for (const SecretBinding& binding : secretBindings(registry)) {
        if (binding.get() == u"s3cr3t!"_s)
            secretName = binding.name;
    }
    ASSERT_FALSE(secretName.isEmpty());
    // A second store object under the same service name, so the secret is not read back through
    // the object that wrote it.
    KeychainCredentialStore reader(u"Tolvane-login-test"_s);
    const CredentialStore::ReadResult stored = runTask(reader.readSecret(secretName));
    ASSERT_TRUE(stored.found());
    EXPECT_EQ(stored.value, u"s3cr3t!"_s);
    QFile file(preferencesFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    EXPECT_TRUE(text.contains(server->id.toUtf8()));
    EXPECT_FALSE(text.contains("s3cr3t")) << text.toStdString();

    // The defaults of a Subsonic server in direct mode.
    EXPECT_EQ(settings.personalizationSettings.homeSuggestionType, HomeSuggestionType::album);
    EXPECT_FALSE(settings.dataFetchSettings.incrementalSync);
    // A missing entry becomes an empty text, which fails the check instead of stopping the test.
    EXPECT_TRUE(store.readText(DataFetchSettings::key).value_or(QString()).contains(u"\"incrementalSync\":false"_s));
    EXPECT_TRUE(store.readText(TransformSettings::key).has_value());
}
