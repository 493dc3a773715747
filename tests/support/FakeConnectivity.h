#pragma once

#include "servers/Connectivity.h"

// A network that is usable until a test says otherwise.
class FakeConnectivity final : public Connectivity
{
public:
    bool usable = true;

    bool networkUsable() const override { return usable; }
};
