#pragma once

#include "core/EventBus.h"
#include "core/ThemeSelection.h"
#include "shell/ColorScheme.h"
#include "shell/Scheduler.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

#include "core/AppNotifiers.h"
#include "platform/DesktopAppearance.h"

// A text scale of 1 or more lays text out at exactly 1; smaller ones pass.
double capTextScale(double systemScale);
// The light or dark scheme of a seed, with the page background set.
ColorScheme appColorScheme(quint32 seed, bool dark);

// The application root's theme: the seed colour and mode it applies, the
// colour schemes and component looks every screen draws with, and whether the
// window is dark now. Screens never build themes themselves.
class Theme : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made once by the application shell")
    Q_PROPERTY(QColor seedColor READ seedColor NOTIFY themeChanged)
    // "system", "light" or "dark".
    Q_PROPERTY(QString themeMode READ themeModeName NOTIFY themeChanged)
    Q_PROPERTY(bool dark READ isDark NOTIFY themeChanged)
    // The roles of the scheme in use, by name, and the page background.
    Q_PROPERTY(QVariantMap colors READ colors NOTIFY themeChanged)
    Q_PROPERTY(QColor primary READ primary NOTIFY themeChanged)
    Q_PROPERTY(QColor onPrimary READ onPrimary NOTIFY themeChanged)
    Q_PROPERTY(QColor secondary READ secondary NOTIFY themeChanged)
    Q_PROPERTY(QColor surface READ surface NOTIFY themeChanged)
    Q_PROPERTY(QColor onSurface READ onSurface NOTIFY themeChanged)
    Q_PROPERTY(QColor surfaceVariant READ surfaceVariant NOTIFY themeChanged)
    Q_PROPERTY(QColor onSurfaceVariant READ onSurfaceVariant NOTIFY themeChanged)
    Q_PROPERTY(QColor background READ background NOTIFY themeChanged)
    Q_PROPERTY(QColor outline READ outline NOTIFY themeChanged)
    Q_PROPERTY(QColor outlineVariant READ outlineVariant NOTIFY themeChanged)
    // What lies over the page (menus, dialogs, sheets) and its edge.
    Q_PROPERTY(QColor raisedSurface READ raisedSurface NOTIFY themeChanged)
    Q_PROPERTY(double textScale READ textScale NOTIFY themeChanged)
    // Component looks.
    Q_PROPERTY(int listRowRadius READ cornerRadius CONSTANT)
    Q_PROPERTY(int cardRadius READ cornerRadius CONSTANT)
    Q_PROPERTY(int tabIndicatorHeight READ tabIndicatorHeight CONSTANT)
public:
    static constexpr int appliedEventDelay = 500;
    static constexpr quint32 lightPageBackground = 0xFFF2F2F7;
    static constexpr quint32 darkPageBackground = 0xFF000000;

    // `storedPrimaryColor` reads "primaryColor" of the theme settings each time
    // a scheme is made; `nowPlayingOpen` is closed on every applied theme.
    Theme(ThemeSelectionHolder& state, EventBus& bus, Scheduler& scheduler,
        std::function<std::optional<quint32>()> storedPrimaryColor, QObject* parent = nullptr);
    ~Theme() override;

    void setNowPlayingFlag(FlagNotifier* flag) { m_nowPlayingOpen = flag; }
    // Follows the desktop's colour-scheme preference and text scale.
    void setDesktopAppearance(DesktopAppearance* appearance);
    // Used when the desktop states no preference: whether its palette is dark.
    void setPaletteIsDark(std::function<bool()> paletteIsDark);
    // The accent schemes the platform derives from its accent colour, if any.
    void setAccentSchemes(std::optional<ColorScheme> light, std::optional<ColorScheme> dark);

    const ThemeSelection& state() const { return m_state.selection(); }
    QColor seedColor() const { return QColor::fromRgba(state().primaryColor); }
    QString themeModeName() const { return m_state.themeModeName(); }
    bool isDark() const;

    // The generation seed and scheme for one brightness and a caller's seed.
    quint32 generationSeed(bool dark, quint32 seed) const;
    ColorScheme colorSchemeFor(bool dark, quint32 seed) const;
    // The schemes of the two themes; the page background is 0xFFF2F2F7 or black.
    ColorScheme lightTheme(quint32 seed) const;
    ColorScheme darkTheme(quint32 seed) const;
    // The scheme in use.
    const ColorScheme& scheme() const { return m_scheme; }

    QVariantMap colors() const;
    QColor primary() const { return m_scheme.color(ColorRole::primary); }
    QColor onPrimary() const { return m_scheme.color(ColorRole::onPrimary); }
    QColor secondary() const { return m_scheme.color(ColorRole::secondary); }
    QColor surface() const { return m_scheme.color(ColorRole::surface); }
    QColor onSurface() const { return m_scheme.color(ColorRole::onSurface); }
    QColor surfaceVariant() const { return m_scheme.color(ColorRole::surfaceVariant); }
    QColor onSurfaceVariant() const { return m_scheme.color(ColorRole::onSurfaceVariant); }
    QColor background() const { return m_scheme.color(ColorRole::background); }
    QColor outline() const { return m_scheme.color(ColorRole::outline); }
    QColor outlineVariant() const { return m_scheme.color(ColorRole::outlineVariant); }
    // The fixed page backgrounds sit near the light surface tones and below
    // every dark one: white stands out from the light grey page, and the high
    // container tone from the black one.
    QColor raisedSurface() const
    {
        return m_scheme.color(m_scheme.dark ? ColorRole::surfaceContainerHigh : ColorRole::surfaceContainerLowest);
    }
    double textScale() const;
    static int cornerRadius() { return 8; }
    static int tabIndicatorHeight() { return 2; }

    // A screen that saved "theme_settings" hands in the new seed and mode:
    // the now-playing view closes, the theme changes, and 500 ms later every
    // view that keeps colours of its own hears it on the bus.
    void applyTheme(const ThemeSelection& selection);
    // For QML: mode "system", "light" or "dark".
    Q_INVOKABLE void apply(const QColor& seedColor, const QString& mode);

    // The colours of a caller's seed for QML, by role name.
    Q_INVOKABLE QVariantMap schemeColors(bool dark, const QColor& seed) const;

Q_SIGNALS:
    void themeChanged();

private:
    void rebuild();

    ThemeSelectionHolder& m_state;
    EventBus& m_bus;
    Scheduler& m_scheduler;
    std::function<std::optional<quint32>()> m_storedPrimaryColor;
    std::function<bool()> m_paletteIsDark;
    QPointer<FlagNotifier> m_nowPlayingOpen;
    QPointer<DesktopAppearance> m_appearance;
    std::optional<ColorScheme> m_lightAccent;
    std::optional<ColorScheme> m_darkAccent;
    ColorScheme m_scheme;
    std::optional<quint64> m_appliedEvent;
};
