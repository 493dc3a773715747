/*
 * Tests that a cover's colour scheme survives being written into a route location and read back.
 * Each parameterised case goes from scheme to query texts, then into the artist page's location,
 * and returns along two paths: by parsing the query directly and by resolving the location to
 * route arguments. A separate test feeds malformed query values to the parser.
 */
#include "shell/CoverColorScheme.h"
#include "shell/RouteTable.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

struct SchemeCase
{
    const char* name;
    CoverColorScheme scheme;
    // The query values themeColorsToMap gives, "-" for none.
    QStringList texts;
};

CoverColorScheme colours(bool dark, QRgb background, QRgb title, QRgb primary)
{
    // fromRgba keeps the alpha byte, which the QColor constructor taking a QRgb ignores; the
    // translucent case depends on it.
    return { dark, QColor::fromRgba(background), QColor::fromRgba(title), QColor::fromRgba(primary) };
}

class CoverColorSchemeTrip : public testing::TestWithParam<SchemeCase>
{
};

// Reduces a colour to its 32-bit ARGB value for comparison, while an absent colour stays distinct
// from the transparent 0x00000000.
std::optional<quint32> argb(const std::optional<QColor>& color)
{
    return color ? std::optional<quint32>(color->rgba()) : std::nullopt;
}

} // namespace

TEST_P(CoverColorSchemeTrip, TravelsThroughTheArtistRouteUnchanged)
{
    const SchemeCase& c = GetParam();
    QStringList texts;
    QStringList keys;
    for (const auto& [key, value] : themeColorsToMap(c.scheme)) {
        keys.append(key);
        texts.append(value.value_or(u"-"_s));
    }
    // The order counts, since the texts are compared by position with the list of the case.
    EXPECT_EQ(keys, (QStringList { u"isDark"_s, u"backgroundColor"_s, u"titleColor"_s, u"primaryColor"_s }));
    EXPECT_EQ(texts, c.texts);

    LibraryArtist artist(u"navidrome"_s, u"s1"_s, u"default"_s);
    artist.rowId = u"navidrome_s1_default_a1"_s;
    artist.itemId = u"a1"_s;
    // An unescaped ampersand would split the query, so the name comparison at the end of the test
    // covers escaping too.
    artist.name = u"周杰伦 & Friends"_s;
    const QString location = artistInfoLocation(artist, c.scheme);
    // A colour that is none travels as a bare key.
    for (const auto& [key, value] : themeColorsToMap(c.scheme)) {
        if (!value) {
            // The key must be followed by a separator or the end: "&titleColor&" matches, while
            // "&titleColor=0" is a colour that is present.
            EXPECT_TRUE(location.contains(u'&' + key + u'&') || location.endsWith(u'&' + key))
                << location.toStdString();
        }
    }

    const auto [path, query] = splitLocation(location);
    EXPECT_EQ(path, u"/artist_info"_s);
    const CoverColorScheme back = coverColorSchemeFromQuery(query);
    EXPECT_EQ(back.isDark, c.scheme.isDark);
    EXPECT_EQ(argb(back.backgroundColor), argb(c.scheme.backgroundColor));
    EXPECT_EQ(argb(back.titleColor), argb(c.scheme.titleColor));
    EXPECT_EQ(argb(back.primaryColor), argb(c.scheme.primaryColor));

    // The artist page is built with the same values and the artist's own fields.
    const auto route = resolveLocation(location, false);
    ASSERT_TRUE(route.has_value());
    const std::optional<ArtistRoute> arguments = route->argumentsAs<ArtistRoute>();
    ASSERT_TRUE(arguments.has_value());
    EXPECT_EQ(arguments->colors.isDark, c.scheme.isDark);
    EXPECT_EQ(arguments->colors.primaryColor.has_value(), c.scheme.primaryColor.has_value());
    if (c.scheme.primaryColor) {
        EXPECT_EQ(arguments->colors.primaryColor->rgba(), c.scheme.primaryColor->rgba());
    }
    EXPECT_EQ(arguments->artist.name, artist.name);
}

// The texts are unsigned decimal ARGB values: 0x01020304 is 1*16777216 + 2*65536 + 3*256 + 4 =
// 16909060. Fully transparent black is "0", a colour that exists, unlike "-".
INSTANTIATE_TEST_SUITE_P(Schemes, CoverColorSchemeTrip,
    testing::Values(SchemeCase { "lightWithoutPalette", { false, {}, {}, {} }, { u"false"_s, u"-"_s, u"-"_s, u"-"_s } },
        SchemeCase { "darkOpaque", colours(true, 0xFFFFFFFF, 0xFF000000, 0xFF013C6B),
            { u"true"_s, u"4294967295"_s, u"4278190080"_s, u"4278271083"_s } },
        SchemeCase { "translucent", colours(false, 0x8A000000, 0x00000000, 0x01020304),
            { u"false"_s, u"2315255808"_s, u"0"_s, u"16909060"_s } }),
    [](const testing::TestParamInfo<SchemeCase>& info) { return std::string(info.param.name); });

TEST(CoverColorScheme, OnlyTheExactTrueIsDarkAndBadColoursAreNone)
{
    for (const QString& text : { u"True"_s, u"1"_s, u"TRUE"_s, u""_s, u"yes"_s })
        EXPECT_FALSE(coverColorSchemeFromQuery({ { u"isDark"_s, text } }).isDark) << text.toStdString();
    EXPECT_TRUE(coverColorSchemeFromQuery({ { u"isDark"_s, u"true"_s } }).isDark);

    // A number must fill the whole text and fit in 32 bits: 4294967296 is one more than the
    // largest such value, and "12ab" is not cut to 12.
    for (const QString& text : { u""_s, u"-1"_s, u"12ab"_s, u"4294967296"_s, u"0x10"_s }) {
        const CoverColorScheme scheme = coverColorSchemeFromQuery({ { u"titleColor"_s, text } });
        EXPECT_FALSE(scheme.titleColor.has_value()) << text.toStdString();
    }
    EXPECT_FALSE(coverColorSchemeFromQuery({}).backgroundColor.has_value());
}
