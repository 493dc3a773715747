#pragma once

#include "shell/TvMode.h"

// TV mode off until a test switches it on.
class FakeTvMode final : public TvMode
{
public:
    bool on = false;

    bool active() const override { return on; }
};
