#pragma once

#include "shell/TvMode.h"

#include <functional>

// A window form the test sets and reads; the device is no TV unless it says so.
class FakeTvMode final : public TvMode
{
public:
    bool on = false;
    bool tvDevice = false;
    int switches = 0;
    // What follows a switch, e.g. the shell of a window test.
    std::function<void()> switched;

    bool active() const override { return on; }
    void setActive(bool value) override
    {
        on = value;
        ++switches;
        if (switched)
            switched();
    }
    QCoro::Task<bool> deviceIsTv() override { co_return tvDevice; }
};
