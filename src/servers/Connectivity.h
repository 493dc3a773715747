#pragma once

#include <QCoro/QCoroTask>

// Whether the network can be used now, as screens ask it before they reach
// the server or stream.
class Connectivity
{
public:
    virtual ~Connectivity() = default;

    // False without any network, and while the current server is known to be
    // unreachable.
    virtual bool networkUsable() const = 0;
    // The current server cannot be reached: only what is on disk plays.
    bool offline() const { return !networkUsable(); }
    // The device is on a mobile network now, where downloads and streams may be held back.
    virtual bool onMobileNetwork() const = 0;
    // Asks the current server at once whether it answers, however recently it
    // was last asked; the answer is what networkUsable tells afterwards.
    virtual QCoro::Task<void> checkServerConnection() = 0;

    // One without a network.
    static Connectivity& none();
};
