/*
 * Checks how NowPlaying picks colours from a cover's swatches, any of which may be missing. The
 * lyric accent is the light vivid swatch or white. The backdrop takes its hue from the muted
 * swatch, then the vivid one, then a default blue, and sets its own lightness. The played part of
 * the time strip has a separate order and ends in transparent.
 */
#include "nowplaying/NowPlaying.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

TEST(CoverAccent, AccentAndBackdropFallBackInOrder)
{
    CoverColors colors;
    EXPECT_EQ(NowPlaying::lyricAccentOf(std::nullopt), QColor(Qt::white));
    EXPECT_EQ(NowPlaying::lyricAccentOf(colors), QColor(Qt::white));
    colors.lightVibrant = QColor(0xF4, 0x8F, 0xB1);
    EXPECT_EQ(NowPlaying::lyricAccentOf(colors), QColor(0xF4, 0x8F, 0xB1));

    const auto lightnessOf = [](const QColor& c) { return c.lightnessF(); };
    // Neither muted nor vivid: the default blue at lightness 0.32.
    const QColor fallback = NowPlaying::backdropColorOf(colors);
    EXPECT_NEAR(lightnessOf(fallback), 0.32, 0.01);
    // Hues are compared because the lightness is replaced: this blue has (1 + 107) / 2 / 255,
    // about 0.21, not 0.32.
    EXPECT_EQ(fallback.hslHue(), QColor::fromRgba(0xFF013C6B).hslHue());
    colors.vibrant = QColor(0x20, 0xC0, 0x20);
    EXPECT_EQ(NowPlaying::backdropColorOf(colors).hslHue(), QColor(0x20, 0xC0, 0x20).hslHue());
    colors.muted = QColor(0x60, 0x7D, 0x8B);
    const QColor backdrop = NowPlaying::backdropColorOf(colors);
    // The vivid swatch is still set, so this shows that muted wins over it.
    EXPECT_EQ(backdrop.hslHue(), QColor(0x60, 0x7D, 0x8B).hslHue());
    EXPECT_NEAR(lightnessOf(backdrop), 0.32, 0.01);
}

TEST(CoverAccent, TheTvTimeStripTakesTheFirstDarkOrMiddleSwatch)
{
    CoverPalette palette;
    EXPECT_EQ(NowPlaying::playedColorOf(palette), QColor(Qt::transparent));
    palette.lightVibrant = QColor(0xF4, 0x8F, 0xB1);
    palette.lightMuted = QColor(0xD0, 0xD0, 0xC0);
    EXPECT_EQ(NowPlaying::playedColorOf(palette), QColor(Qt::transparent)) << "light swatches are not among them";
    // Each swatch set in turn takes the place of the one before: the order is
    // vivid, muted, dark vivid, dark muted from last to first.
    palette.vibrant = QColor(0x20, 0xC0, 0x20);
    // Swatches set earlier stay set, so assigning them in another order would no longer prove the
    // priority.
    EXPECT_EQ(NowPlaying::playedColorOf(palette), *palette.vibrant);
    palette.muted = QColor(0x60, 0x7D, 0x8B);
    EXPECT_EQ(NowPlaying::playedColorOf(palette), *palette.muted);
    palette.darkVibrant = QColor(0x10, 0x50, 0x10);
    EXPECT_EQ(NowPlaying::playedColorOf(palette), *palette.darkVibrant);
    palette.darkMuted = QColor(0x30, 0x38, 0x40);
    EXPECT_EQ(NowPlaying::playedColorOf(palette), *palette.darkMuted);
}
