#pragma once

#include <QColor>
#include <QImage>
#include <QList>
#include <QString>

#include <array>
#include <optional>

// Colour schemes generated from one seed colour in the hue-chroma-tone colour
// space (hue and chroma of the CAM16 appearance model under standard viewing
// conditions, tone the CIE L* lightness): tonal palettes of the seed's hue at
// fixed chromas, read at fixed tones per role.

struct Hct
{
    double hue = 0;
    double chroma = 0;
    double tone = 0;
};

Hct hctFromArgb(quint32 argb);
// The sRGB colour of that hue and tone with the chroma asked for, or the
// largest chroma the sRGB gamut holds at that hue and tone.
quint32 argbFromHct(double hue, double chroma, double tone);

// The design colour's hue turned towards the source's by half their
// difference, at most 15 degrees; chroma and tone stay.
quint32 harmonizeColor(quint32 design, quint32 source);

// One tone of the palette of a hue and chroma.
inline quint32 paletteTone(double hue, double chroma, double tone)
{
    return argbFromHct(hue, chroma, tone);
}

// The colour roles of a scheme, in this order.
enum class ColorRole {
    primary,
    onPrimary,
    primaryContainer,
    onPrimaryContainer,
    secondary,
    onSecondary,
    secondaryContainer,
    onSecondaryContainer,
    tertiary,
    onTertiary,
    tertiaryContainer,
    onTertiaryContainer,
    error,
    onError,
    errorContainer,
    onErrorContainer,
    background,
    onBackground,
    surface,
    onSurface,
    surfaceContainerLowest,
    surfaceContainerLow,
    surfaceContainer,
    surfaceContainerHigh,
    surfaceContainerHighest,
    surfaceVariant,
    onSurfaceVariant,
    outline,
    outlineVariant,
    inverseSurface,
    inverseOnSurface,
    inversePrimary,
    shadow,
    scrim,
};
inline constexpr int colorRoleCount = static_cast<int>(ColorRole::scrim) + 1;
QString colorRoleName(ColorRole role);

struct ColorScheme
{
    bool dark = false;
    std::array<quint32, colorRoleCount> colors {};

    quint32 argb(ColorRole role) const { return colors[static_cast<std::size_t>(role)]; }
    QColor color(ColorRole role) const { return QColor::fromRgba(argb(role)); }
    void set(ColorRole role, quint32 argb) { colors[static_cast<std::size_t>(role)] = argb; }
};

// The tonal-spot scheme of the seed at standard contrast.
ColorScheme tonalSpotScheme(quint32 seed, bool dark);

// The colour an image is known by: among its colourful pixels, the colour of
// the hue that covers most of it, favouring the more colourful; none for an
// image without colour (greys, or transparent).
std::optional<quint32> sourceColorOfImage(const QImage& image);
