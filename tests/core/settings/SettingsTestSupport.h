#pragma once

#include "platform/MemoryCredentialStore.h"
#include "preferences/AppSettings.h"
#include "support/TestEnvironment.h"
#include "support/TestTask.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <gtest/gtest.h>

#include <memory>
#include <string>

// Texts compared as std::string so that a failure prints them readably.
inline std::string str(const QString& text)
{
    return text.toStdString();
}
inline std::string str(const std::optional<QString>& text)
{
    return text ? text->toStdString() : std::string("<none>");
}
inline std::string str(const OrderedJson& json)
{
    return json.toText().toStdString();
}

// Every secret the settings tests use; none of them may reach a preferences file.
inline const QStringList& testSecrets()
{
    static const QStringList secrets {
        QStringLiteral("pw-Ahk39x"),
        QStringLiteral("tok-Emby-77Q"),
        QStringLiteral("cookie-id=Zz9"),
        QStringLiteral("otp-481516"),
        QStringLiteral("salt-Nv2"),
        QStringLiteral("subtok-Nv3"),
        QStringLiteral("ndtoken-Nv4"),
        QStringLiteral("sid-As5"),
        QStringLiteral("plex-access-P6"),
        QStringLiteral("Bearer auth-Cu7"),
        QStringLiteral("appkey-Tr8"),
    };
    return secrets;
}

// Files under the folder whose contents hold one of the test secrets.
inline QStringList filesHoldingSecrets(const QString& folder)
{
    QStringList offenders;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray content = file.readAll();
        for (const QString& secret : testSecrets()) {
            if (content.contains(secret.toUtf8()))
                offenders.append(path + QStringLiteral(" holds ") + secret);
        }
    }
    return offenders;
}

// A preferences file in the test's own HOME and an in-memory credential store
// that outlive each simulated start of the application.
class SettingsFixture : public testing::Test
{
protected:
    void SetUp() override
    {
        m_path = PreferencesStore::defaultFilePath();
        ASSERT_TRUE(m_path.startsWith(testenv::homeDir()));
        // Cases of one program share a HOME when run outside CTest.
        QFile::remove(m_path);
    }

    // Secrets that a test wrote into the file on purpose (an old layout) are
    // allowed only where the test says so.
    void TearDown() override
    {
        if (m_allowSecretsInFile)
            return;
        m_settings.reset();
        m_store.reset();
        EXPECT_EQ(filesHoldingSecrets(testenv::homeDir()), QStringList());
    }

    PreferencesStore& store()
    {
        if (!m_store)
            m_store = std::make_unique<PreferencesStore>(m_path);
        return *m_store;
    }

    void writeRaw(const QString& key, const QString& text) { ASSERT_TRUE(store().writeText(key, text)); }
    std::optional<QString> readRaw(const QString& key) { return store().readText(key); }

    // One start of the application: a fresh store object over the same file.
    AppSettings& start()
    {
        m_settings.reset();
        m_store.reset();
        m_settings = std::make_unique<AppSettings>(store(), credentials);
        runTask(m_settings->loadAllSettings(identity));
        runTask(m_settings->secretsRead());
        return *m_settings;
    }

    MemoryCredentialStore credentials;
    RegistryIdentity identity { QStringLiteral("0.1.0"),
        describeDevice(QStringLiteral("MacBookPro18,3"), QStringLiteral("Studio")) };
    bool m_allowSecretsInFile = false;

private:
    QString m_path;
    std::unique_ptr<PreferencesStore> m_store;
    std::unique_ptr<AppSettings> m_settings;
};
