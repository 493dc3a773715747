#pragma once

#include "shell/ThemeControl.h"

// A root that applies every selection handed to it at once.
class FakeThemeControl final : public ThemeControl
{
public:
    ThemeSelection applied;
    int applies = 0;
    // How many times the views drawn with the appearance settings were told.
    int notified = 0;

    ThemeSelection current() const override { return applied; }
    void apply(const ThemeSelection& selection) override
    {
        applied = selection;
        ++applies;
    }
    void appearanceChanged() override { ++notified; }
};
