/*
 * Turns the held seed colour and mode into the one scheme that the colour getters read. A change
 * of selection, desktop appearance, palette callback or accent schemes ends in rebuild(), which
 * settles the brightness, then the seed, then the colours, and emits one signal for all
 * properties. applyTheme() does not rebuild by itself: it writes the selection holder, whose
 * signal leads back to rebuild(), while the bus event follows later through the scheduler.
 */
#include "shell/Theme.h"

#include "core/AppNotifiers.h"
#include "core/Events.h"
#include "platform/DesktopAppearance.h"

using namespace Qt::StringLiterals;

double capTextScale(double systemScale)
{
    return systemScale >= 1.0 ? 1.0 : systemScale;
}

ColorScheme appColorScheme(quint32 seed, bool dark)
{
    ColorScheme scheme = tonalSpotScheme(seed, dark);
    scheme.set(ColorRole::background, dark ? Theme::darkPageBackground : Theme::lightPageBackground);
    return scheme;
}

Theme::Theme(ThemeSelectionHolder& state, EventBus& bus, Scheduler& scheduler,
    std::function<std::optional<quint32>()> storedPrimaryColor, QObject* parent)
    : QObject(parent)
    , m_state(state)
    , m_bus(bus)
    , m_scheduler(scheduler)
    , m_storedPrimaryColor(std::move(storedPrimaryColor))
{
    connect(&m_state, &ThemeSelectionHolder::selectionChanged, this, &Theme::rebuild);
    // Fills m_scheme before a getter can read it. No appearance, palette callback or accent is set
    // yet, so system mode starts out light.
    rebuild();
}

Theme::~Theme()
{
    // The scheduled callback captures this, so a pending one must not outlive the object.
    if (m_appliedEvent)
        m_scheduler.cancel(*m_appliedEvent);
}

void Theme::setDesktopAppearance(DesktopAppearance* appearance)
{
    // Drops every connection from the old appearance to this object, so a replaced one no longer
    // causes rebuilds and setting the same one again does not connect it twice.
    if (m_appearance)
        disconnect(m_appearance, nullptr, this, nullptr);
    m_appearance = appearance;
    if (appearance)
        connect(appearance, &DesktopAppearance::changed, this, &Theme::rebuild);
    rebuild();
}

void Theme::setPaletteIsDark(std::function<bool()> paletteIsDark)
{
    m_paletteIsDark = std::move(paletteIsDark);
    rebuild();
}

void Theme::setAccentSchemes(std::optional<ColorScheme> light, std::optional<ColorScheme> dark)
{
    m_lightAccent = std::move(light);
    m_darkAccent = std::move(dark);
    rebuild();
}

bool Theme::isDark() const
{
    switch (state().themeMode) {
    case ThemeMode::dark:
        return true;
    case ThemeMode::light:
        return false;
    case ThemeMode::system:
        break;
    }
    // The test is whether a preference is stated, not what it says, so a stated preference for
    // light also ends here. Without one the palette callback decides, and with no callback the
    // answer is light.
    if (m_appearance && m_appearance->prefersDark())
        return *m_appearance->prefersDark();
    return m_paletteIsDark && m_paletteIsDark();
}

quint32 Theme::generationSeed(bool dark, quint32 seed) const
{
    const std::optional<ColorScheme>& accent = dark ? m_darkAccent : m_lightAccent;
    // Read afresh on each call, but a change of the stored value alone triggers no rebuild. Any
    // stored colour, even one equal to the default, turns the accent off; otherwise the accent's
    // primary replaces the caller's seed altogether.
    const bool primaryColorSet = m_storedPrimaryColor && m_storedPrimaryColor().has_value();
    if (!primaryColorSet && accent)
        return accent->argb(ColorRole::primary);
    // Compares all 32 bits, so the selection's colour with another alpha counts as a different
    // seed and is harmonized.
    if (seed == state().primaryColor)
        return seed;
    return harmonizeColor(seed, state().primaryColor);
}

ColorScheme Theme::colorSchemeFor(bool dark, quint32 seed) const
{
    return tonalSpotScheme(generationSeed(dark, seed), dark);
}

ColorScheme Theme::lightTheme(quint32 seed) const
{
    ColorScheme scheme = colorSchemeFor(false, seed);
    scheme.set(ColorRole::background, lightPageBackground);
    return scheme;
}

ColorScheme Theme::darkTheme(quint32 seed) const
{
    ColorScheme scheme = colorSchemeFor(true, seed);
    scheme.set(ColorRole::background, darkPageBackground);
    return scheme;
}

double Theme::textScale() const
{
    // With no appearance or no stated scale the result is 1.0. A desktop scale of 1.25 also gives
    // 1.0, while 0.85 stays 0.85.
    const double system = m_appearance && m_appearance->textScale() ? *m_appearance->textScale() : 1.0;
    return capTextScale(system);
}

void Theme::rebuild()
{
    const bool dark = isDark();
    // Stored before the signal, because directly connected listeners read the getters during the
    // emit.
    m_scheme = dark ? darkTheme(state().primaryColor) : lightTheme(state().primaryColor);
    Q_EMIT themeChanged();
}

QVariantMap Theme::colors() const
{
    QVariantMap map;
    for (int i = 0; i < colorRoleCount; ++i)
        map.insert(colorRoleName(static_cast<ColorRole>(i)), m_scheme.color(static_cast<ColorRole>(i)));
    return map;
}

QVariantMap Theme::schemeColors(bool dark, const QColor& seed) const
{
    const ColorScheme scheme = dark ? darkTheme(seed.rgba()) : lightTheme(seed.rgba());
    QVariantMap map;
    for (int i = 0; i < colorRoleCount; ++i)
        map.insert(colorRoleName(static_cast<ColorRole>(i)), scheme.color(static_cast<ColorRole>(i)));
    return map;
}

void Theme::applyTheme(const ThemeSelection& selection)
{
    if (m_nowPlayingOpen)
        m_nowPlayingOpen->setValue(false);
    m_state.setSelection(selection);
    // Restarts the delay, so several selections in quick succession fire one event, 500 ms after
    // the last of them.
    if (m_appliedEvent)
        m_scheduler.cancel(*m_appliedEvent);
    m_appliedEvent = m_scheduler.schedule(appliedEventDelay, [this] {
        // Cleared before firing: a listener that applies another theme stores a new id here, and a
        // later reset would lose it.
        m_appliedEvent.reset();
        m_bus.fire(ThemeChangedEvent {});
    });
}

void Theme::apply(const QColor& seedColor, const QString& mode)
{
    ThemeSelection selection;
    // An invalid colour falls back to the default, and a mode other than exactly "dark" or "light"
    // means system.
    selection.primaryColor = seedColor.isValid() ? seedColor.rgba() : ThemeSelection::defaultPrimaryColor;
    selection.themeMode = mode == u"dark"_s ? ThemeMode::dark
        : mode == u"light"_s                ? ThemeMode::light
                                            : ThemeMode::system;
    applyTheme(selection);
}
