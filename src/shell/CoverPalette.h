#pragma once

#include <QColor>
#include <QImage>

#include <optional>

// The six swatches of a cover: vivid and muted colours at a light, a middle
// and a dark lightness. A swatch the cover has no fitting colour for is none;
// no colour serves two swatches.
struct CoverPalette
{
    std::optional<QColor> lightVibrant;
    std::optional<QColor> vibrant;
    std::optional<QColor> darkVibrant;
    std::optional<QColor> lightMuted;
    std::optional<QColor> muted;
    std::optional<QColor> darkMuted;
};

// Reads the swatches from a scaled-down copy of the image; a null image gives
// no swatches. Quick enough for a worker, not meant for the UI thread.
CoverPalette coverPaletteOf(const QImage& image);
