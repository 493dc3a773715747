/*
 * Converts colours between 8-bit ARGB and hue, chroma and tone, and builds a whole interface
 * palette from one seed colour, which can itself be picked from an image. Forwards, a colour goes
 * through linear RGB and XYZ into CAM16 for hue and chroma, while its tone is the CIE L* of Y.
 * Backwards, argbFromHct() searches for the CAM16 lightness J that has the wanted luminance and,
 * when sRGB cannot show the colour, for the largest chroma that fits. Both directions share one
 * constant set of viewing conditions, built on first use, and must use the same one to be
 * inverses.
 */
#include "shell/ColorScheme.h"

#include <QHash>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

constexpr double pi = std::numbers::pi;

// fmod() keeps the sign of its argument, so negative angles need the extra turn: -30 becomes 330,
// and 725 becomes 5.
double sanitizeDegrees(double degrees)
{
    degrees = std::fmod(degrees, 360.0);
    return degrees < 0 ? degrees + 360.0 : degrees;
}

// The sRGB transfer curve from 0..255 to linear 0..100. It is a straight line near black, which
// covers the components 0 to 10, and a power curve above.
double linearized(int component)
{
    const double normalized = component / 255.0;
    if (normalized <= 0.040449936)
        return normalized / 12.92 * 100.0;
    return std::pow((normalized + 0.055) / 1.055, 2.4) * 100.0;
}

// The inverse of linearized(), rounded to a whole step: 50 gives 188. Slightly negative input
// takes the straight branch, so pow() never gets a negative base, and the clamp turns it into 0.
int delinearized(double component)
{
    const double normalized = component / 100.0;
    const double value = normalized <= 0.0031308 ? normalized * 12.92 : 1.055 * std::pow(normalized, 1.0 / 2.4) - 0.055;
    return std::clamp(static_cast<int>(std::lround(value * 255.0)), 0, 255);
}

quint32 argbFromLinear(double r, double g, double b)
{
    return 0xFF000000u | (static_cast<quint32>(delinearized(r)) << 16) | (static_cast<quint32>(delinearized(g)) << 8)
        | static_cast<quint32>(delinearized(b));
}

// The CIE L* curve: a cube root with a straight piece near black, where the root would be
// infinitely steep. The two meet at t = e, where both give 6/29.
double labF(double t)
{
    constexpr double e = 216.0 / 24389.0;
    constexpr double kappa = 24389.0 / 27.0;
    return t > e ? std::cbrt(t) : (kappa * t + 16.0) / 116.0;
}

double labInvF(double ft)
{
    constexpr double e = 216.0 / 24389.0;
    constexpr double kappa = 24389.0 / 27.0;
    const double cube = ft * ft * ft;
    // The limit e applies to t, not to ft, so the cube is what gets compared.
    return cube > e ? cube : (116.0 * ft - 16.0) / kappa;
}

// L* 50 gives (66/116)^3 * 100, about 18.42: a medium tone has less than a fifth of the luminance
// of white.
double yFromLstar(double lstar)
{
    return 100.0 * labInvF((lstar + 16.0) / 116.0);
}

double lstarFromY(double y)
{
    return 116.0 * labF(y / 100.0) - 16.0;
}

struct Xyz
{
    double x, y, z;
};

// The factors of the Y row add up to 1, so equal channels y, y, y have the luminance y.
// greyOfTone() relies on this.
Xyz xyzFromLinear(double r, double g, double b)
{
    return { 0.41233895 * r + 0.35762064 * g + 0.18051042 * b, 0.2126 * r + 0.7152 * g + 0.0722 * b,
        0.01932141 * r + 0.11916382 * g + 0.95034478 * b };
}

// The result is not clamped: values outside 0 to 100 are how inGamut() recognises a colour that
// sRGB cannot show.
std::array<double, 3> linearFromXyz(const Xyz& c)
{
    return {
        3.2413774792388685 * c.x - 1.5376652402851851 * c.y - 0.49885366846268053 * c.z,
        -0.9691452513005321 * c.x + 1.8758853451067872 * c.y + 0.04156585605885787 * c.z,
        0.05562093689691305 * c.x - 0.20395524564742123 * c.y + 1.0571799111220335 * c.z,
    };
}

// The standard viewing conditions: D65 white, an adapting luminance of
// 200/pi times the luminance of L* 50, a mid-grey background, average surround.
struct ViewingConditions
{
    double n, aw, nbb, ncb, c, nc, fl, fLRoot, z;
    std::array<double, 3> rgbD;

    // The fields build on each other, so the order of the assignments matters: fl needs the
    // adapting luminance, nbb needs n, and aw needs fl, rgbD and nbb.
    ViewingConditions()
    {
        const Xyz white { 95.047, 100.0, 108.883 };
        // About 11.73, from 63.66 * 18.42 / 100.
        const double adaptingLuminance = 200.0 / pi * yFromLstar(50.0) / 100.0;
        const double backgroundLstar = 50.0;
        const double surround = 2.0;
        // The cone responses of the white point. camFromXyz() has to use the same matrix for its
        // colours, or white would no longer come out neutral.
        const double rW = white.x * 0.401288 + white.y * 0.650173 + white.z * -0.051461;
        const double gW = white.x * -0.250268 + white.y * 1.204414 + white.z * 0.045854;
        const double bW = white.x * -0.002079 + white.y * 0.048952 + white.z * 0.953127;
        const double f = 0.8 + surround / 10.0;
        // With a surround of 2.0, f is 1.0 and the first branch gives c = 0.59 + 0.1 * 1.0 = 0.69.
        c = f >= 0.9 ? 0.59 + (0.69 - 0.59) * ((f - 0.9) * 10.0) : 0.525 + (0.59 - 0.525) * ((f - 0.8) * 10.0);
        // The degree of adaptation to the white point, here about 0.85; 1 would be complete
        // adaptation and 0 none.
        double d = f * (1.0 - (1.0 / 3.6) * std::exp((-adaptingLuminance - 42.0) / 92.0));
        d = std::clamp(d, 0.0, 1.0);
        nc = f;
        // Each gain moves its channel of white towards 100 by the share d: multiplied by rW, the
        // first gives d * 100 + (1 - d) * rW.
        rgbD = { d * (100.0 / rW) + 1.0 - d, d * (100.0 / gW) + 1.0 - d, d * (100.0 / bW) + 1.0 - d };
        const double k = 1.0 / (5.0 * adaptingLuminance + 1.0);
        const double k4 = k * k * k * k;
        const double k4F = 1.0 - k4;
        // At this luminance k4 is almost 0, so fl is close to 0.1 times the cube root of 58.6,
        // about 0.39.
        fl = k4 * adaptingLuminance + 0.1 * k4F * k4F * std::cbrt(5.0 * adaptingLuminance);
        n = yFromLstar(backgroundLstar) / white.y;
        z = 1.48 + std::sqrt(n);
        nbb = 0.725 / std::pow(n, 0.2);
        ncb = nbb;
        const std::array<double, 3> whiteRgb { rW, gW, bW };
        double rgbA[3];
        for (int i = 0; i < 3; ++i) {
            const double factor = std::pow(
                fl * rgbD[static_cast<std::size_t>(i)] * whiteRgb[static_cast<std::size_t>(i)] / 100.0, 0.42);
            rgbA[i] = 400.0 * factor / (factor + 27.13);
        }
        // The achromatic response of white. J is measured against it, so white itself gets J =
        // 100.
        aw = (2.0 * rgbA[0] + rgbA[1] + 0.05 * rgbA[2]) * nbb;
        fLRoot = std::pow(fl, 0.25);
    }
};

const ViewingConditions& standardConditions()
{
    // A local static is built once, at the first call, and its initialisation is thread-safe.
    static const ViewingConditions conditions;
    return conditions;
}

struct Cam
{
    double hue, chroma, j;
};

// Goes from XYZ to cone responses, adapts them to the white point, compresses them, and reads hue,
// chroma and lightness from the opponent signals a and b and the achromatic signal.
// linearFromCam() undoes these steps in reverse order, so a constant changed here has to change
// there too.
Cam camFromXyz(const Xyz& xyz)
{
    const ViewingConditions& vc = standardConditions();
    const double rC = 0.401288 * xyz.x + 0.650173 * xyz.y - 0.051461 * xyz.z;
    const double gC = -0.250268 * xyz.x + 1.204414 * xyz.y + 0.045854 * xyz.z;
    const double bC = -0.002079 * xyz.x + 0.048952 * xyz.y + 0.953127 * xyz.z;
    const double rD = vc.rgbD[0] * rC;
    const double gD = vc.rgbD[1] * gC;
    const double bD = vc.rgbD[2] * bC;
    // Compresses a response towards a limit of 400. The sign is taken off and put back because a
    // cone response can be negative, and pow() of a negative base with a fractional exponent is
    // NaN.
    const auto adapt = [&](double v) {
        const double af = std::pow(vc.fl * std::abs(v) / 100.0, 0.42);
        return (v < 0 ? -1.0 : v > 0 ? 1.0 : 0.0) * 400.0 * af / (af + 27.13);
    };
    const double rA = adapt(rD);
    const double gA = adapt(gD);
    const double bA = adapt(bD);
    const double a = (11.0 * rA + -12.0 * gA + bA) / 11.0;
    const double b = (rA + gA - 2.0 * bA) / 9.0;
    const double u = (20.0 * rA + 20.0 * gA + 21.0 * bA) / 20.0;
    const double p2 = (40.0 * rA + 20.0 * gA + bA) / 20.0;
    // a and b span a plane around grey: the angle is the hue, and the distance from the centre
    // feeds the chroma below.
    const double hue = sanitizeDegrees(std::atan2(b, a) * 180.0 / pi);
    const double ac = p2 * vc.nbb;
    const double j = 100.0 * std::pow(ac / vc.aw, vc.c * vc.z);
    const double huePrime = hue < 20.14 ? hue + 360.0 : hue;
    const double eHue = 0.25 * (std::cos(huePrime * pi / 180.0 + 2.0) + 3.8);
    const double p1 = 50000.0 / 13.0 * eHue * vc.nc * vc.ncb;
    // The 0.305 keeps the divisor above zero for black, where u is 0; t and the chroma then become
    // 0.
    const double t = p1 * std::hypot(a, b) / (u + 0.305);
    const double alpha = std::pow(1.64 - std::pow(0.29, vc.n), 0.73) * std::pow(t, 0.9);
    const double chroma = alpha * std::sqrt(j / 100.0);
    return { hue, chroma, j };
}

// Linear RGB (0 to 100) of a CAM16 colour.
std::array<double, 3> linearFromCam(double j, double chroma, double hue)
{
    const ViewingConditions& vc = standardConditions();
    // With J = 0 the division would fail. With either value at 0, alpha, t and gamma all become 0,
    // which leaves a grey or black.
    const double alpha = (chroma == 0.0 || j == 0.0) ? 0.0 : chroma / std::sqrt(j / 100.0);
    const double t = std::pow(alpha / std::pow(1.64 - std::pow(0.29, vc.n), 0.73), 1.0 / 0.9);
    const double hRad = hue * pi / 180.0;
    // The hue needs no shift by a full turn as in camFromXyz(), since the cosine has the same
    // value either way.
    const double eHue = 0.25 * (std::cos(hRad + 2.0) + 3.8);
    const double ac = vc.aw * std::pow(j / 100.0, 1.0 / vc.c / vc.z);
    const double p1 = eHue * (50000.0 / 13.0) * vc.nc * vc.ncb;
    const double p2 = ac / vc.nbb;
    const double hSin = std::sin(hRad);
    const double hCos = std::cos(hRad);
    // The hue fixes only the direction of (a, b); gamma is the length that also satisfies the
    // wanted t and p2.
    const double gamma = 23.0 * (p2 + 0.305) * t / (23.0 * p1 + 11.0 * t * hCos + 108.0 * t * hSin);
    const double a = gamma * hCos;
    const double b = gamma * hSin;
    const double rA = (460.0 * p2 + 451.0 * a + 288.0 * b) / 1403.0;
    const double gA = (460.0 * p2 - 891.0 * a - 261.0 * b) / 1403.0;
    const double bA = (460.0 * p2 - 220.0 * a - 6300.0 * b) / 1403.0;
    const auto unadapt = [&](double v) {
        // Solves the compression for its input. From 400 upwards the quotient is no longer a valid
        // positive number, so a negative one becomes 0 before pow() can turn it into NaN.
        const double base = std::max(0.0, 27.13 * std::abs(v) / (400.0 - std::abs(v)));
        return (v < 0 ? -1.0 : v > 0 ? 1.0 : 0.0) * (100.0 / vc.fl) * std::pow(base, 1.0 / 0.42);
    };
    const double rF = unadapt(rA) / vc.rgbD[0];
    const double gF = unadapt(gA) / vc.rgbD[1];
    const double bF = unadapt(bA) / vc.rgbD[2];
    const Xyz xyz { 1.86206786 * rF - 1.01125463 * gF + 0.14918677 * bF,
        0.38752654 * rF + 0.62144744 * gF - 0.00897398 * bF, -0.01584150 * rF - 0.03412294 * gF + 1.04996444 * bF };
    return linearFromXyz(xyz);
}

// The same weights as the Y row of xyzFromLinear(), so the result compares directly with
// yFromLstar().
double luminance(const std::array<double, 3>& rgb)
{
    return 0.2126 * rgb[0] + 0.7152 * rgb[1] + 0.0722 * rgb[2];
}

bool inGamut(const std::array<double, 3>& rgb)
{
    // Colours on the edge of sRGB, such as pure red, may miss 0 or 100 by a rounding error and
    // still have to count as inside; delinearized() clamps the remainder.
    constexpr double slack = 1e-7;
    return std::all_of(rgb.begin(), rgb.end(), [](double v) { return v >= -slack && v <= 100.0 + slack; });
}

// The colour of the hue and chroma whose luminance is `y`, found by bisecting
// the lightness J (luminance grows with J at a fixed hue and chroma); none
// when no in-gamut colour has it.
std::optional<std::array<double, 3>> solveForLuminance(double hue, double chroma, double y)
{
    double low = 0.0;
    // The upper bound grows by a quarter until it is bright enough. The limit is tested before the
    // multiplication, so the bound can end at about 477.
    double high = 100.0;
    // Bright colours of high chroma may need a J above 100.
    while (luminance(linearFromCam(high, chroma, hue)) < y && high < 400.0)
        high *= 1.25;
    // A starting interval of 100 takes 40 halvings to get below 1e-10; the 80 rounds are only an
    // upper limit.
    std::array<double, 3> rgb {};
    // Far finer than one step of an 8-bit channel; the halving stops there.
    for (int i = 0; i < 80 && high - low > 1e-10; ++i) {
        const double mid = (low + high) / 2.0;
        rgb = linearFromCam(mid, chroma, hue);
        if (luminance(rgb) < y)
            low = mid;
        else
            high = mid;
    }
    // Computed again because the last colour in the loop belongs to an end of the interval, not to
    // its final middle.
    rgb = linearFromCam((low + high) / 2.0, chroma, hue);
    // Catches a luminance that the widened bound never reached. The tolerance is 0.002 up to a y
    // of 1 and grows with y above that: 0.1 at y = 50.
    if (std::abs(luminance(rgb) - y) > 0.002 * std::max(1.0, y) || !inGamut(rgb))
        return std::nullopt;
    return rgb;
}

// Tone 50 gives Y 18.42 on each channel, which becomes 119 of 255.
quint32 greyOfTone(double tone)
{
    const double y = yFromLstar(tone);
    return argbFromLinear(y, y, y);
}

} // namespace

QString colorRoleName(ColorRole role)
{
    // The value of the role is the index, so the names have to stay in the order of the
    // enumeration.
    static const std::array<QString, colorRoleCount> names {
        u"primary"_s,
        u"onPrimary"_s,
        u"primaryContainer"_s,
        u"onPrimaryContainer"_s,
        u"secondary"_s,
        u"onSecondary"_s,
        u"secondaryContainer"_s,
        u"onSecondaryContainer"_s,
        u"tertiary"_s,
        u"onTertiary"_s,
        u"tertiaryContainer"_s,
        u"onTertiaryContainer"_s,
        u"error"_s,
        u"onError"_s,
        u"errorContainer"_s,
        u"onErrorContainer"_s,
        u"background"_s,
        u"onBackground"_s,
        u"surface"_s,
        u"onSurface"_s,
        u"surfaceContainerLowest"_s,
        u"surfaceContainerLow"_s,
        u"surfaceContainer"_s,
        u"surfaceContainerHigh"_s,
        u"surfaceContainerHighest"_s,
        u"surfaceVariant"_s,
        u"onSurfaceVariant"_s,
        u"outline"_s,
        u"outlineVariant"_s,
        u"inverseSurface"_s,
        u"inverseOnSurface"_s,
        u"inversePrimary"_s,
        u"shadow"_s,
        u"scrim"_s,
    };
    return names[static_cast<std::size_t>(role)];
}

// Alpha is ignored. The tone comes from Y and not from the J of the CAM result, so equal tones
// mean equal luminance whatever the hue.
Hct hctFromArgb(quint32 argb)
{
    const double r = linearized(static_cast<int>((argb >> 16) & 0xFF));
    const double g = linearized(static_cast<int>((argb >> 8) & 0xFF));
    const double b = linearized(static_cast<int>(argb & 0xFF));
    const Xyz xyz = xyzFromLinear(r, g, b);
    const Cam cam = camFromXyz(xyz);
    return { cam.hue, cam.chroma, lstarFromY(xyz.y) };
}

quint32 argbFromHct(double hue, double chroma, double tone)
{
    // Without chroma there is only a grey, and at the ends of the scale only black or white, so
    // the search is skipped. The clamp also takes tones out of range: 120 gives white.
    if (chroma < 0.0001 || tone < 0.0001 || tone > 99.9999)
        return greyOfTone(std::clamp(tone, 0.0, 100.0));
    hue = sanitizeDegrees(hue);
    const double y = yFromLstar(tone);
    if (const auto rgb = solveForLuminance(hue, chroma, y))
        return argbFromLinear((*rgb)[0], (*rgb)[1], (*rgb)[2]);
    // Out of gamut: the largest chroma that fits, by bisection.
    double low = 0.0;
    double high = chroma;
    // The search keeps hue and tone and gives up chroma. It starts from the grey of the same
    // luminance, which is in gamut and remains the answer if no tried chroma fits.
    std::array<double, 3> best { y, y, y };
    for (int i = 0; i < 60 && high - low > 1e-8; ++i) {
        const double mid = (low + high) / 2.0;
        if (const auto rgb = solveForLuminance(hue, mid, y)) {
            low = mid;
            // Stored only for a chroma that fits, so the result is displayable whatever the last
            // step tried. A start at chroma 84 takes 33 halvings.
            best = *rgb;
        } else {
            high = mid;
        }
    }
    return argbFromLinear(best[0], best[1], best[2]);
}

// Turns the hue of design towards that of source by half their distance, at most 15 degrees, and
// keeps its chroma and tone, so its contrast barely changes.
quint32 harmonizeColor(quint32 design, quint32 source)
{
    const Hct from = hctFromArgb(design);
    const Hct to = hctFromArgb(source);
    // The shorter way round the circle: for 350 and 20 the plain difference is 330, and 180 - |330
    // - 180| gives 30.
    const double difference = 180.0 - std::abs(std::abs(from.hue - to.hue) - 180.0);
    const double rotation = std::min(difference * 0.5, 15.0);
    // Chooses the side of the shorter way: from 350 to 20 the wrapped difference is 30, so the hue
    // goes up by 15 to 365, which wraps to 5. Exactly opposite hues also go up.
    const double direction = sanitizeDegrees(to.hue - from.hue) <= 180.0 ? 1.0 : -1.0;
    return argbFromHct(sanitizeDegrees(from.hue + rotation * direction), from.chroma, from.tone);
}

ColorScheme tonalSpotScheme(quint32 seed, bool dark)
{
    // Only the hue of the seed is used; a pale and a vivid seed of the same hue give the same
    // scheme.
    const double hue = hctFromArgb(seed).hue;
    struct Palette
    {
        double hue, chroma;
    };
    const Palette primary { hue, 36.0 };
    const Palette secondary { hue, 16.0 };
    // Wraps around the circle: a seed hue of 310 gives a tertiary hue of 10.
    const Palette tertiary { sanitizeDegrees(hue + 60.0), 24.0 };
    const Palette neutral { hue, 6.0 };
    const Palette neutralVariant { hue, 8.0 };
    // Independent of the seed, so errors look the same in every scheme of the same brightness.
    const Palette error { 25.0, 84.0 };
    struct Rule
    {
        ColorRole role;
        const Palette* palette;
        double light, dark;
    };
    // The last two numbers are the tones for light and dark. Each "on" role lies at least 50 tones
    // from its background in both columns, which keeps text legible for any hue; keep that
    // distance when changing a tone.
    const Rule rules[] = {
        { ColorRole::primary, &primary, 40, 80 },
        { ColorRole::onPrimary, &primary, 100, 20 },
        { ColorRole::primaryContainer, &primary, 90, 30 },
        { ColorRole::onPrimaryContainer, &primary, 30, 90 },
        { ColorRole::secondary, &secondary, 40, 80 },
        { ColorRole::onSecondary, &secondary, 100, 20 },
        { ColorRole::secondaryContainer, &secondary, 90, 30 },
        { ColorRole::onSecondaryContainer, &secondary, 30, 90 },
        { ColorRole::tertiary, &tertiary, 40, 80 },
        { ColorRole::onTertiary, &tertiary, 100, 20 },
        { ColorRole::tertiaryContainer, &tertiary, 90, 30 },
        { ColorRole::onTertiaryContainer, &tertiary, 30, 90 },
        { ColorRole::error, &error, 40, 80 },
        { ColorRole::onError, &error, 100, 20 },
        { ColorRole::errorContainer, &error, 90, 30 },
        { ColorRole::onErrorContainer, &error, 30, 90 },
        { ColorRole::background, &neutral, 98, 6 },
        { ColorRole::onBackground, &neutral, 10, 90 },
        { ColorRole::surface, &neutral, 98, 6 },
        { ColorRole::onSurface, &neutral, 10, 90 },
        { ColorRole::surfaceContainerLowest, &neutral, 100, 4 },
        { ColorRole::surfaceContainerLow, &neutral, 96, 10 },
        { ColorRole::surfaceContainer, &neutral, 94, 12 },
        { ColorRole::surfaceContainerHigh, &neutral, 92, 17 },
        { ColorRole::surfaceContainerHighest, &neutral, 90, 22 },
        { ColorRole::surfaceVariant, &neutralVariant, 90, 30 },
        { ColorRole::onSurfaceVariant, &neutralVariant, 30, 80 },
        { ColorRole::outline, &neutralVariant, 50, 60 },
        { ColorRole::outlineVariant, &neutralVariant, 80, 30 },
        { ColorRole::inverseSurface, &neutral, 20, 90 },
        { ColorRole::inverseOnSurface, &neutral, 95, 20 },
        { ColorRole::inversePrimary, &primary, 80, 40 },
        { ColorRole::shadow, &neutral, 0, 0 },
        { ColorRole::scrim, &neutral, 0, 0 },
    };
    ColorScheme scheme;
    scheme.dark = dark;
    // A role gets its colour only through its line in the table, so a new role needs one there.
    for (const Rule& rule : rules)
        scheme.set(rule.role, paletteTone(rule.palette->hue, rule.palette->chroma, dark ? rule.dark : rule.light));
    return scheme;
}

// Counts the opaque colours of a reduced copy in coarse cells, then scores each cell by how common
// its hue range is and how vivid it is. The winner is the middle of a cell, so it may not occur in
// the image exactly.
std::optional<quint32> sourceColorOfImage(const QImage& image)
{
    if (image.isNull())
        return std::nullopt;
    // A small copy holds the proportions of a cover; the full image would
    // only cost time.
    const QImage small
        = image.scaled(112, 112, Qt::KeepAspectRatio, Qt::FastTransformation).convertToFormat(QImage::Format_ARGB32);
    // Colours quantised to 5 bits a channel, counted.
    QHash<quint32, int> counts;
    int opaque = 0;
    for (int y = 0; y < small.height(); ++y) {
        // The cast relies on the conversion to Format_ARGB32 above, which stores each pixel as one
        // QRgb.
        const QRgb* line = reinterpret_cast<const QRgb*>(small.constScanLine(y));
        for (int x = 0; x < small.width(); ++x) {
            const QRgb pixel = line[x];
            if (qAlpha(pixel) < 255)
                continue;
            ++opaque;
            // The mask drops the lowest three bits of each channel, so 0x50 to 0x57 share one
            // cell; its middle, used below, is 0x54.
            counts[pixel & 0xFFF8F8F8u]++;
        }
    }
    // An image without an opaque pixel has no colour to offer, and the shares below divide by this
    // count.
    if (opaque == 0)
        return std::nullopt;
    struct Candidate
    {
        quint32 argb;
        Hct hct;
        int count;
    };
    QList<Candidate> candidates;
    std::array<double, 360> hueShare {};
    for (auto it = counts.constBegin(); it != counts.constEnd(); ++it) {
        // The middle of the quantised cell, so a dark cell is not darker than its pixels.
        const quint32 argb = 0xFF000000u | it.key() | 0x040404u;
        const Hct hct = hctFromArgb(argb);
        // A hue that is not finite could not be turned into an index, and a NaN chroma would spoil
        // the score.
        if (!std::isfinite(hct.hue) || !std::isfinite(hct.chroma))
            continue;
        candidates.append({ argb, hct, it.value() });
        // Collects the share of all opaque pixels for each whole degree of hue. The modulo puts a
        // hue rounded up to 360 into the entry for 0.
        hueShare[static_cast<int>(std::floor(hct.hue)) % 360] += double(it.value()) / opaque;
    }
    std::optional<quint32> best;
    double bestScore = -1;
    for (const Candidate& candidate : candidates) {
        // Greys and near-blacks carry no hue worth a scheme.
        if (candidate.hct.chroma < 5 || candidate.hct.tone < 10)
            continue;
        const int hue = static_cast<int>(std::floor(candidate.hct.hue));
        double share = 0;
        // Adds up 31 degrees around the hue, so close shades support each other. The added 360
        // keeps the index from going negative: hue 5 with d = -15 reads entry 350.
        for (int d = -15; d <= 15; ++d)
            share += hueShare[(hue + d + 360) % 360];
        // A hue range below one percent of the pixels is a stray detail, however vivid it is.
        if (share < 0.01)
            continue;
        // Chroma 48 is neutral: 38 costs 1 point, while 68 earns 6.
        const double chromaWeight
            = candidate.hct.chroma < 48 ? (candidate.hct.chroma - 48) * 0.1 : (candidate.hct.chroma - 48) * 0.3;
        // Half of the pixels at chroma 68 score 35 + 6 = 41 and beat 60 percent at chroma 20,
        // which score 42 - 2.8 = 39.2.
        const double score = share * 100 * 0.7 + chromaWeight;
        if (score > bestScore) {
            bestScore = score;
            best = candidate.argb;
        }
    }
    // Still empty when no candidate qualified, as with a purely grey image, so callers need a
    // colour to fall back on.
    return best;
}
