#pragma once

#include "library/sync/LibrarySyncService.h"

#include <QCoro/QCoroTask>

#include <functional>

// Servers that stay registered and list all their songs until a test says
// otherwise; a refresh runs what the test set, a connection check is counted.
class FakeSyncServers final : public SyncServers
{
public:
    bool registered = true;
    bool listsAllSongs = true;
    int connectionChecks = 0;
    std::function<QCoro::Task<void>(MusicServerClient*)> refresh;
    // Asked with the server's id; `registered` when empty.
    std::function<bool(const QString&)> isRegistered;

    QCoro::Task<void> refreshServerStatus(MusicServerClient* client) override
    {
        if (refresh)
            co_await refresh(client);
    }
    QCoro::Task<void> checkServerConnection() override
    {
        ++connectionChecks;
        co_return;
    }
    bool serverRegistered(const QString& serverId) const override
    {
        return isRegistered ? isRegistered(serverId) : registered;
    }
    bool canListAllSongs(const MusicServerClient&) const override { return listsAllSongs; }
};
