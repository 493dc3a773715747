#pragma once

#include "accounts/ServerSwitch.h"

#include <functional>

// Counts what a change of server asks of the rest of the program; the clients
// of new servers are the test's.
class FakeServerSwitch final : public ServerSwitch
{
public:
    // The client of a new server; none: the music service's.
    std::function<std::shared_ptr<MusicServerClient>(ServerConfig&)> makeClient;
    // The status read of the management pages; none: nothing is read.
    std::function<QCoro::Task<void>(MusicServerClient*)> readStatus;
    int playbackCleared = 0;
    int previousForgotten = 0;
    int homeReloads = 0;

    std::shared_ptr<MusicServerClient> clientFor(ServerConfig& server) override
    {
        return makeClient ? makeClient(server) : nullptr;
    }
    void clearPlayback() override { ++playbackCleared; }
    void forgetPreviousServer() override { ++previousForgotten; }
    QCoro::Task<void> refreshServerStatus(MusicServerClient* client) override
    {
        if (readStatus)
            co_await readStatus(client);
    }
    void reloadHomeAndPlaylists() override { ++homeReloads; }
};
