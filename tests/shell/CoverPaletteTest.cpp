/*
 * Draws striped images of known colours and checks which swatches the palette picks from them.
 * Bounds and channel comparisons are used instead of exact colours, so slight rounding inside the
 * palette does not matter.
 */
#include "shell/CoverPalette.h"

#include "support/QtPrinters.h"

#include <QPainter>

#include <gtest/gtest.h>

namespace {

// Stripes of the given colours, the first one widest.
QImage stripes(std::initializer_list<QColor> colours)
{
    QImage image(300, 300, QImage::Format_RGB32);
    QPainter painter(&image);
    int x = 0;
    int width = 120;
    for (const QColor& c : colours) {
        painter.fillRect(x, 0, width, 300, c);
        x += width;
        // Four colours get widths 120, 60, 30 and 30, and the fill after the loop gives the last
        // one the 60 pixels left over. The list must hold one to six colours; six fill the 300
        // exactly.
        width = std::max(30, width / 2);
    }
    painter.fillRect(x, 0, 300 - x, 300, *std::prev(colours.end()));
    return image;
}

double lightness(const QColor& c)
{
    return c.lightnessF();
}

} // namespace

TEST(CoverPalette, FindsTheSwatchesByLightnessAndSaturation)
{
    // A light vivid pink, a mid grey-blue, a dark red, a mid vivid green.
    const QImage image = stripes(
        { QColor(0xF4, 0x8F, 0xB1), QColor(0x60, 0x7D, 0x8B), QColor(0x8B, 0x10, 0x10), QColor(0x20, 0xC0, 0x20) });
    const CoverPalette p = coverPaletteOf(image);
    ASSERT_TRUE(p.lightVibrant);
    EXPECT_GT(lightness(*p.lightVibrant), 0.55);
    EXPECT_GT(p.lightVibrant->red(), p.lightVibrant->green());
    ASSERT_TRUE(p.muted);
    EXPECT_LT(p.muted->hslSaturationF(), 0.41);
    ASSERT_TRUE(p.vibrant);
    EXPECT_GT(p.vibrant->green(), p.vibrant->red());
    ASSERT_TRUE(p.darkVibrant);
    EXPECT_GT(p.darkVibrant->red(), p.darkVibrant->blue());
    // No colour serves two swatches.
    EXPECT_NE(*p.vibrant, *p.lightVibrant);
}

TEST(CoverPalette, GreyOrEmptyCoversHaveNoVividSwatch)
{
    // Equal red, green and blue mean saturation 0, which rules out the vivid swatches.
    const CoverPalette grey = coverPaletteOf(stripes({ QColor(0x80, 0x80, 0x80), QColor(0x30, 0x30, 0x30) }));
    EXPECT_FALSE(grey.lightVibrant);
    EXPECT_FALSE(grey.vibrant);
    EXPECT_TRUE(grey.muted);
    // A null image is accepted and simply yields no swatch here.
    const CoverPalette none = coverPaletteOf(QImage());
    EXPECT_FALSE(none.muted);
    EXPECT_FALSE(none.lightVibrant);
}
