#pragma once

#include "core/ThemeSelection.h"

class Theme;
class ThemeViewModel;

// The root's theme as the settings pages change it: what it applies now, a
// new selection handed up to it, and the word to the views drawn with the
// appearance settings that those changed.
class ThemeControl
{
public:
    virtual ~ThemeControl() = default;

    virtual ThemeSelection current() const = 0;
    virtual void apply(const ThemeSelection& selection) = 0;
    virtual void appearanceChanged() = 0;

    // One that applies nothing and reads the built-in selection.
    static ThemeControl& none();
};

// The shell's: its theme and the frame's theme view model.
class ShellThemeControl final : public ThemeControl
{
public:
    ShellThemeControl(Theme& theme, ThemeViewModel& views);

    ThemeSelection current() const override;
    void apply(const ThemeSelection& selection) override;
    void appearanceChanged() override;

private:
    Theme& m_theme;
    ThemeViewModel& m_views;
};
