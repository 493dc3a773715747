#pragma once

#include "servers/Connectivity.h"

// A network that is usable, and no mobile one, until a test says otherwise.
class FakeConnectivity final : public Connectivity
{
public:
    bool usable = true;
    bool mobile = false;

    bool networkUsable() const override { return usable; }
    bool onMobileNetwork() const override { return mobile; }
};
