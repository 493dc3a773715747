/*
 * Checks the colour scheme code against a JSON fixture, and against a few properties that need no
 * fixture. The first three tests walk arrays of that fixture, turn its colour strings into 32-bit
 * ARGB values and compare them with a tolerance that lets rounding pass. The checks on fixed
 * colours use exact equality or a small numeric margin instead.
 */
#include "shell/ColorScheme.h"
#include "support/TestEnvironment.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Drops the first character and reads the rest as hexadecimal, so "#FF013C6B" becomes 0xFF013C6B.
// Missing or unreadable text gives 0.
quint32 argbOf(const QJsonValue& value)
{
    return value.toString().mid(1).toUInt(nullptr, 16);
}

// Within one unit on each channel.
::testing::AssertionResult sameColor(quint32 expected, quint32 actual)
{
    for (int shift : { 24, 16, 8, 0 }) {
        const int a = static_cast<int>((expected >> shift) & 0xFF);
        const int b = static_cast<int>((actual >> shift) & 0xFF);
        // Channels are compared one by one because neighbouring integers can be distant colours:
        // 0x00FF and 0x0100 differ by one, but their lowest channels differ by 255.
        if (std::abs(a - b) > 1) {
            return ::testing::AssertionFailure() << "expected #" << QString::number(expected, 16).toStdString()
                                                 << ", got #" << QString::number(actual, 16).toStdString();
        }
    }
    return ::testing::AssertionSuccess();
}

QJsonObject reference()
{
    return QJsonDocument::fromJson(testenv::readFixture(u"shell/color-schemes.json"_s)).object();
}

} // namespace

// The reference comes from an independent implementation of the colour science
// (tests/scripts/make-color-schemes.mjs).
TEST(ColorSchemes, EveryRoleOfEverySeedMatchesTheReference)
{
    const QJsonArray schemes = reference().value(u"schemes"_s).toArray();
    // A fixture that fails to parse yields an empty array; this stops the test before the loop
    // could pass with nothing compared.
    ASSERT_GE(schemes.size(), 20);
    for (const QJsonValue& entry : schemes) {
        const QJsonObject scheme = entry.toObject();
        const quint32 seed = argbOf(scheme.value(u"seed"_s));
        const bool dark = scheme.value(u"dark"_s).toBool();
        const ColorScheme ours = tonalSpotScheme(seed, dark);
        const QJsonObject roles = scheme.value(u"roles"_s).toObject();
        // The count catches a reference role that the enum lacks. A role that the reference lacks
        // reads as 0 below and fails against an opaque colour.
        ASSERT_EQ(roles.size(), colorRoleCount);
        for (int i = 0; i < colorRoleCount; ++i) {
            const auto role = static_cast<ColorRole>(i);
            EXPECT_TRUE(sameColor(argbOf(roles.value(colorRoleName(role))), ours.argb(role)))
                << scheme.value(u"seed"_s).toString().toStdString() << (dark ? " dark " : " light ")
                << colorRoleName(role).toStdString();
        }
    }
}

TEST(ColorSchemes, PaletteTonesAcrossTheGamutMatchTheReference)
{
    for (const QJsonValue& entry : reference().value(u"tones"_s).toArray()) {
        const QJsonObject tone = entry.toObject();
        EXPECT_TRUE(sameColor(argbOf(tone.value(u"argb"_s)),
            paletteTone(
                tone.value(u"hue"_s).toDouble(), tone.value(u"chroma"_s).toDouble(), tone.value(u"tone"_s).toDouble())))
            << "hue " << tone.value(u"hue"_s).toDouble() << " chroma " << tone.value(u"chroma"_s).toDouble() << " tone "
            << tone.value(u"tone"_s).toDouble();
    }
}

TEST(ColorSchemes, HarmonisationTurnsTheHueAtMostFifteenDegrees)
{
    for (const QJsonValue& entry : reference().value(u"harmonized"_s).toArray()) {
        const QJsonObject pair = entry.toObject();
        EXPECT_TRUE(sameColor(argbOf(pair.value(u"argb"_s)),
            harmonizeColor(argbOf(pair.value(u"design"_s)), argbOf(pair.value(u"source"_s)))))
            << pair.value(u"design"_s).toString().toStdString();
    }
    // A colour harmonised towards itself stays as it is.
    EXPECT_EQ(harmonizeColor(0xFF013C6B, 0xFF013C6B),
        argbFromHct(hctFromArgb(0xFF013C6B).hue, hctFromArgb(0xFF013C6B).chroma, hctFromArgb(0xFF013C6B).tone));
}

TEST(ColorSchemes, ToneIsTheLightnessOfTheColour)
{
    EXPECT_NEAR(hctFromArgb(0xFF000000).tone, 0.0, 1e-6);
    EXPECT_NEAR(hctFromArgb(0xFFFFFFFF).tone, 100.0, 1e-3);
    // With chroma 0 the hue has no effect on the grey.
    EXPECT_EQ(argbFromHct(120, 0, 50), argbFromHct(300, 0, 50));
}
