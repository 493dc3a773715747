#pragma once

#include "servers/Connectivity.h"

// A network that is usable, and no mobile one, until a test says otherwise.
class FakeConnectivity final : public Connectivity
{
public:
    bool usable = true;
    bool mobile = false;
    // How many times the current server was asked at once.
    int serverChecks = 0;

    bool networkUsable() const override { return usable; }
    bool onMobileNetwork() const override { return mobile; }
    QCoro::Task<void> checkServerConnection() override
    {
        ++serverChecks;
        co_return;
    }
};
