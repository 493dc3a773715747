// The custom API page's two secrets through the Secret Service of the test's
// own session bus: the settings file never holds them, the keyring does, and
// the next start reads them back from there.

#include "core/Helpers.h"
#include "platform/KeychainCredentialStore.h"
#include "preferences/AppSettings.h"
#include "preferences/PreferencesStore.h"
#include "preferences/SecretBindings.h"
#include "settings/CustomApi.h"

#include "support/TestTask.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

// Saves two secrets and a URL through CustomApiModel, then checks each place they could have ended
// up. The page writes through a shared SettingsContext into AppSettings, which sits on a
// PreferencesStore for the file and a KeychainCredentialStore for the keyring. An inner scope ends
// all of these before anything is checked, so the later reads rely on the file and the keyring
// alone. A second AppSettings over the same file and keyring name then stands in for the next
// start.
TEST(CustomApiSecretsLive, TheAuthenticationAndTheAppKeyLiveInTheKeyringAndNeverInTheFile)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(u"preferences.ini"_s);
    const RegistryIdentity identity { u"1"_s, describeDevice(u"Mac1,1"_s, u"x"_s) };
    {
        PreferencesStore store(file);
        KeychainCredentialStore keyring(u"Tolvane-custom-api-test"_s);
        AppSettings settings(store, keyring);
        runTask(settings.loadAllSettings(identity));
        auto context = std::make_shared<SettingsContext>();
        context->settings = &settings;
        CustomApiModel page;
        page.setContext(context);
        EXPECT_TRUE(runTask(page.submitNow(u"authentication"_s, u"Bearer live-auth-91"_s)));
        EXPECT_TRUE(runTask(page.submitNow(u"translationAppKey"_s, u"live-key-37"_s)));
        EXPECT_TRUE(runTask(page.submitNow(u"lyricUrl"_s, u"https://lyrics.example/api"_s)));
        EXPECT_FALSE(page.secretsInMemoryOnly());
    }
    QFile text(file);
    ASSERT_TRUE(text.open(QIODevice::ReadOnly));
    const QByteArray stored = text.readAll();
    // Shows that the page's saves reached the file at all; without it the two negative checks
    // below would also pass on an empty file.
    EXPECT_TRUE(stored.contains("lyrics.example"));
    EXPECT_FALSE(stored.contains("live-auth-91")) << stored.toStdString();
    EXPECT_FALSE(stored.contains("live-key-37")) << stored.toStdString();

    KeychainCredentialStore reader(u"Tolvane-custom-api-test"_s);
    const CredentialStore::ReadResult auth = runTask(reader.readSecret(customApiSecretPrefix + u"authentication"_s));
    ASSERT_TRUE(auth.found());
    EXPECT_EQ(auth.value, u"Bearer live-auth-91"_s);

    PreferencesStore again(file);
    AppSettings next(again, reader);
    runTask(next.loadAllSettings(identity));
    // The fields are compared only after this second wait, so the check doesn't rely on
    // loadAllSettings alone to bring in the keyring values.
    runTask(next.secretsRead());
    EXPECT_EQ(next.customApiSettings.authentication, u"Bearer live-auth-91"_s);
    EXPECT_EQ(next.customApiSettings.translationAppKey, u"live-key-37"_s);
}
