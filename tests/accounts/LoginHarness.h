#pragma once

#include "accounts/ServerLoginModel.h"
#include "core/EventBus.h"
#include "core/Events.h"
#include "model/MusicServerSettings.h"
#include "platform/MemoryCredentialStore.h"
#include "preferences/AppSettings.h"
#include "preferences/PreferencesStore.h"
#include "servers/MusicService.h"
#include "servers/plex/PlexAccountService.h"
#include "shell/AppViewModels.h"
#include "shell/Scheduler.h"
#include "shell/Toasts.h"

#include "support/FakeCurrentLibrary.h"
#include "support/FakeServerSwitch.h"
#include "support/FakeTvMode.h"
#include "support/TestTask.h"

#include <QTemporaryDir>

#include <memory>

// The login flow wired as the program wires it, over a real preferences file
// and an in-memory credential store in a temporary folder, with the post-login
// steps of a change of server counted and a clock and a scheduler the test moves.
class LoginHarness
{
public:
    explicit LoginHarness(bool serversExist = false)
        : store(dir.filePath(QStringLiteral("preferences.ini")))
        , settings(store, credentials)
        , presence(!serversExist)
        , toasts(scheduler)
        , services(library, servers, tv)
    {
        settings.musicServerSettings = std::make_unique<MusicServerSettings>();
        MusicServerSettings& registry = *settings.musicServerSettings;
        registry.clientName = QStringLiteral("Tolvane");
        registry.clientVersion = QStringLiteral("1.0.0");
        registry.deviceId = QStringLiteral("device-1");
        registry.deviceName = QStringLiteral("Test Desk");
        registry.device = QStringLiteral("Desk");
        registry.onChanged = [this] {
            ++registrySaves;
            settings.saveMusicServerSettings();
        };
        // The start-up reads the account address once from the preferences, as here.
        music.setPlexAccountUrl(plexaccount::baseUrl(PreferencesStore(PreferencesStore::defaultFilePath())));
        music.applyServerSettings(&registry);
        if (serversExist)
            presence.openConnectPage();

        services.music = &music;
        services.settings = &settings;
        services.bus = &bus;
        services.presence = &presence;
        services.toasts = &toasts;
        services.scheduler = &scheduler;
        services.clock = [this] { return now; };
        servers.makeClient = [this](ServerConfig& server) {
            std::shared_ptr<MusicServerClient> client = music.clientForServer(server);
            if (prepareClient)
                prepareClient(*client);
            return client;
        };
        reloads = bus.on<LibraryReloadEvent>([this](const LibraryReloadEvent& event) {
            reloadEvents.append({ event.reloadOnly, scheduler.now() });
        });
        model = std::make_unique<ServerLoginModel>(services);
    }

    MusicServerSettings& registry() { return *settings.musicServerSettings; }

    void login(MusicServerType kind, const QString& host, const QString& username, const QString& password,
        const QString& address = {})
    {
        model->selectServerType(kind);
        LoginRequest request;
        request.host = host;
        request.address = address;
        request.username = username;
        request.password = password;
        runTask(model->loginToServer(std::move(request)));
    }

    QTemporaryDir dir;
    PreferencesStore store;
    MemoryCredentialStore credentials;
    AppSettings settings;
    MusicService music;
    EventBus bus;
    ServerPresenceViewModel presence;
    ManualScheduler scheduler;
    Toasts toasts;
    // Counts the playback clears and what is forgotten of the previous server.
    FakeServerSwitch servers;
    // No library unless a test opens one.
    FakeCurrentLibrary library;
    FakeTvMode tv;
    LoginServices services;
    std::function<void(MusicServerClient&)> prepareClient;
    std::unique_ptr<ServerLoginModel> model;

    struct Reload
    {
        bool reloadOnly;
        qint64 at;
    };
    QList<Reload> reloadEvents;
    Subscription reloads;
    int registrySaves = 0;
    qint64 now = 0;
};
