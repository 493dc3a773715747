#pragma once

#include <QCoro/QCoroTask>

#include <memory>

class MusicServerClient;
class ServerConfig;

// What the rest of the program does when the user logs in to a server,
// switches to another one or removes one: the accounts reach neither the
// players nor the network watcher nor the home page themselves.
class ServerSwitch
{
public:
    virtual ~ServerSwitch() = default;

    // The client of a server that is not registered yet (a login, a password
    // check); null when no music service is there to make it.
    virtual std::shared_ptr<MusicServerClient> clientFor(ServerConfig& server) = 0;
    // What played belongs to the previous server: the queue is cleared, the
    // player paused and the saved queue forgotten.
    virtual void clearPlayback() = 0;
    // What was known of the previous server goes: the network watcher's last
    // check time, so the next check runs, and the synchronisation's
    // running-task slot.
    virtual void forgetPreviousServer() = 0;
    // The server's status (its scan counts) is read again.
    virtual QCoro::Task<void> refreshServerStatus(MusicServerClient* client) = 0;
    // The home lists and the playlists load again.
    virtual void reloadHomeAndPlaylists() = 0;

    // One that makes no client and changes nothing.
    static ServerSwitch& none();
};
