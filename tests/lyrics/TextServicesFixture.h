#pragma once

#include "app/AppServices.h"
#include "app/AppWiring.h"
#include "app/Stages.h"
#include "core/Log.h"
#include "covers/CoverLookup.h"
#include "library/LibrarySchema.h"
#include "library/db/LibraryDatabase.h"
#include "library/repository/FakeLibraryClient.h"
#include "library/repository/LibraryRepository.h"
#include "lyrics/LyricSources.h"
#include "model/MusicServerSettings.h"
#include "platform/MemoryCredentialStore.h"
#include "preferences/AppSettings.h"
#include "servers/MusicService.h"
#include "servers/RequestInspector.h"
#include "servers/http/HttpClient.h"

#include "support/LoopbackServer.h"
#include "support/TestTask.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

// Texts compared as std::string so that a failure prints them readably.
inline std::string str(const QString& text)
{
    return text.toStdString();
}

// A server client whose lyric answers the test sets.
class FakeLyricsClient : public FakeLibraryClient
{
public:
    using FakeLibraryClient::FakeLibraryClient;

    std::function<QList<LyricsInfo>(const LyricQuery&)> onLyrics;
    QList<LyricQuery> lyricQueries;

    QCoro::Task<QList<LyricsInfo>> listLyricCandidates(LyricQuery query) override
    {
        lyricQueries.append(query);
        if (!onLyrics)
            throw serverDown();
        QList<LyricsInfo> answer = onLyrics(query);
        co_return answer;
    }
    QStringList covers;
    QStringList coverUrls(QString, QString, QString, QString, CoverType) override { return covers; }
};

// The process-wide services as the text services see them: loaded settings, a
// library file, the general HTTP client with its request log, a current server
// with a fake client, a usable network and a loopback peer.
class TextServicesTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        initLogging(true);
        services.networkKind().setKind(ConnectivityKind::ethernet);
        services.generalHttp().configure([this]() { return settings->customApiSettings.lyricUrl; });
        db = runTask(openLibraryDatabaseAt(dir.filePath(QStringLiteral("tolvane.db")), std::nullopt));
        ASSERT_NE(db, nullptr);
        libraryStage.emplace(services, db);
        repository = &libraryStage->repository();

        record = std::make_shared<ServerConfig>(MusicServerType::subsonic, QList<HostInfo> {},
            QList<ServerCredential> {}, QStringLiteral("srv"), QStringLiteral("alice"));
        registry.registerServer(record, true);
        music = std::make_shared<MusicService>();
        music->applyServerSettings(&registry);
        client = std::make_shared<FakeLyricsClient>();
        client->onGetSong = [this](const QString& id) { return std::optional<Song>(client->song(id)); };
        record->setClient(client);
        serversStage.emplace(services, music);
    }

    void TearDown() override { serversStage.reset(); }

    QString url(const QString& path) const { return server.baseUrl().toString() + path; }
    // What the running program hands the text services, wired as it wires them.
    // Without the servers stage (a test drops it) there is no music service, as
    // before the program's servers are made.
    CoverServices covers()
    {
        if (serversStage)
            return coverServicesFor(services, *serversStage);
        CoverServices before;
        before.http = &services.generalHttp().client();
        before.settings = services.settings();
        return before;
    }
    LyricServices lyrics() { return lyricServicesFor(services); }
    HttpClient& http() { return services.generalHttp().client(); }
    QString logText() { return runTask(readLatestLog()).value_or(QString()); }

    // Every file under the temporary folders that holds the text.
    QStringList filesHolding(const QString& secret) const
    {
        QStringList found;
        for (const QString& root : { dir.path(), QDir::homePath() }) {
            QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
            while (it.hasNext()) {
                QFile file(it.next());
                if (file.open(QIODevice::ReadOnly) && file.readAll().contains(secret.toUtf8()))
                    found.append(file.fileName());
            }
        }
        return found;
    }

    QTemporaryDir dir;
    MemoryCredentialStore credentials;
    std::unique_ptr<PreferencesStore> prefs
        = std::make_unique<PreferencesStore>(dir.filePath(QStringLiteral("prefs.ini")));
    std::unique_ptr<AppSettings> settings = std::make_unique<AppSettings>(*prefs, credentials);
    AppServices services { settings.get() };
    std::optional<LibraryStage> libraryStage;
    std::optional<ServersStage> serversStage;
    LibraryRepository* repository = nullptr;
    std::shared_ptr<LibraryDatabase> db;
    MusicServerSettings registry;
    std::shared_ptr<ServerConfig> record;
    std::shared_ptr<MusicService> music;
    std::shared_ptr<FakeLyricsClient> client;
    LoopbackServer server;
};
