#pragma once

#include "playback/AppPaths.h"
#include "settings/SettingsPages.h"

#include <QString>
#include <QStringList>

#include <array>
#include <memory>

// The pages of what the program shows: the custom content ("customContent"),
// the storage ("storage"), the custom background ("customBackground") and the
// lyric style ("lyricStyle"); none for another name.
std::unique_ptr<SettingsPageLogic> makeSettingsLookPage(
    const QString& name, const std::shared_ptr<const SettingsContext>& context);

// One quote type of the quote service: its stored code and its names.
struct QuoteType
{
    QString code;
    const char* text; // of the catalogue
};
// The twelve types, "a" to "l", in the order the selector shows them.
const QList<QuoteType>& quoteTypes();

// The storage shares in whole percent, audio, metadata and other, adding up
// to 100: each share's floor, and the points left over go to the largest
// remainders (audio first on a tie). All 100 to other while nothing is stored.
std::array<int, 3> storageShares(const StorageUsage& usage);
// The chart's title of a share: "42%" above 9, else empty.
QString storageShareTitle(int share);
// The section under a point of the ring, by its angle in degrees clockwise
// from the top and whether it lies on the ring; -1 for none.
int storageSectionAt(const std::array<int, 3>& shares, double degrees, bool onRing);

// The lyric style's sizes: the first of these equal to the stored size names
// it; "Default" when none is.
struct LyricFontSize
{
    const char* text; // of the catalogue
    double size;
};
const QList<LyricFontSize>& lyricFontSizes();
// The preview's sample: six lines a second apart, and their translation.
QString lyricStyleSample();
QString lyricStyleSampleTranslation();
