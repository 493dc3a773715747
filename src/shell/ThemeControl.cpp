#include "shell/ThemeControl.h"

#include "shell/AppViewModels.h"
#include "shell/Theme.h"

namespace {

class NoTheme final : public ThemeControl
{
public:
    ThemeSelection current() const override { return {}; }
    void apply(const ThemeSelection&) override { }
    void appearanceChanged() override { }
};

} // namespace

ThemeControl& ThemeControl::none()
{
    // Built on the first call and shared by all callers.
    static NoTheme nothing;
    return nothing;
}

ShellThemeControl::ShellThemeControl(Theme& theme, ThemeViewModel& views)
    : m_theme(theme)
    , m_views(views)
{
}

ThemeSelection ShellThemeControl::current() const
{
    return m_theme.state();
}

void ShellThemeControl::apply(const ThemeSelection& selection)
{
    m_theme.applyTheme(selection);
}

void ShellThemeControl::appearanceChanged()
{
    m_views.notify();
}
