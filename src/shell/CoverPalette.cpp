/*
 * Picks up to six representative colours from an image by counting and scoring. Pixels of a
 * reduced copy that are at least half opaque are tallied by coarse colour, the tallies become
 * buckets with HSL lightness and saturation, and pick then chooses one bucket per target. The
 * picks share the bucket list: each marks its winner used, so their order decides who gets a
 * colour that fits two targets.
 */
#include "shell/CoverPalette.h"

#include <QHash>
#include <QList>

#include <algorithm>
#include <cmath>

namespace {

// The minimum and maximum bounds, both inclusive, decide whether a bucket qualifies; the target
// values only rank those that do.
struct Target
{
    double minLightness, targetLightness, maxLightness;
    double minSaturation, targetSaturation, maxSaturation;
};

// Lightness and saturation windows of each swatch, in HSL terms.
constexpr Target lightVibrantTarget { 0.55, 0.74, 1.0, 0.35, 1.0, 1.0 };
constexpr Target vibrantTarget { 0.3, 0.5, 0.7, 0.35, 1.0, 1.0 };
constexpr Target darkVibrantTarget { 0.0, 0.26, 0.45, 0.35, 1.0, 1.0 };
constexpr Target lightMutedTarget { 0.55, 0.74, 1.0, 0.0, 0.3, 0.4 };
constexpr Target mutedTarget { 0.3, 0.5, 0.7, 0.0, 0.3, 0.4 };
constexpr Target darkMutedTarget { 0.0, 0.26, 0.45, 0.0, 0.3, 0.4 };

struct Bucket
{
    QColor colour;
    double lightness = 0;
    double saturation = 0;
    int population = 0;
    bool used = false;
};

// For the vibrant target, saturation 0.8 and lightness 0.5 score 3 × 0.8 + 6.5 × 1 = 8.9, plus up
// to 0.5 for frequency.
std::optional<QColor> pick(QList<Bucket>& buckets, const Target& target, int maxPopulation)
{
    Bucket* best = nullptr;
    // Qualifying buckets cannot score below zero, so the first one beats this start value.
    double bestScore = -1;
    for (Bucket& b : buckets) {
        if (b.used || b.lightness < target.minLightness || b.lightness > target.maxLightness
            || b.saturation < target.minSaturation || b.saturation > target.maxSaturation)
            continue;
        // Closeness to the target counts most, lightness above saturation;
        // among close colours the more frequent one wins.
        const double score = 3.0 * (1.0 - std::abs(b.saturation - target.targetSaturation))
            + 6.5 * (1.0 - std::abs(b.lightness - target.targetLightness))
            + 0.5 * double(b.population) / double(std::max(1, maxPopulation));
        // Strictly greater: on equal scores the earlier bucket stays, which after the sort is
        // never the less populous one.
        if (score > bestScore) {
            bestScore = score;
            best = &b;
        }
    }
    if (!best)
        return std::nullopt;
    best->used = true;
    return best->colour;
}

} // namespace

CoverPalette coverPaletteOf(const QImage& image)
{
    if (image.isNull())
        return {};
    // About 12 000 pixels are plenty for a handful of swatches.
    const QImage small = image.width() * image.height() > 112 * 112
        ? image.scaled(112, 112, Qt::KeepAspectRatio, Qt::FastTransformation).convertToFormat(QImage::Format_ARGB32)
        : image.convertToFormat(QImage::Format_ARGB32);

    // Colours reduced to 5 bits a channel, counted.
    QHash<quint32, int> counts;
    for (int y = 0; y < small.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(small.constScanLine(y));
        for (int x = 0; x < small.width(); ++x) {
            const QRgb p = line[x];
            if (qAlpha(p) < 128)
                continue;
            // Each channel loses its low three bits: red 200, green 100, blue 50 become 25, 12, 6
            // and pack into key 25990.
            const quint32 key = (quint32(qRed(p) >> 3) << 10) | (quint32(qGreen(p) >> 3) << 5) | quint32(qBlue(p) >> 3);
            ++counts[key];
        }
    }
    if (counts.isEmpty())
        return {};

    QList<Bucket> buckets;
    buckets.reserve(counts.size());
    int maxPopulation = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        // Rare colours (noise, edges) make no swatch of their own.
        if (it.value() < 2 && counts.size() > 16)
            continue;
        const quint32 k = it.key();
        // Repeats the top bits in the low ones so the range stays full: 31 becomes 255, where a
        // plain shift would stop at 248.
        const auto expand = [](quint32 v) { return int((v << 3) | (v >> 2)); };
        Bucket b;
        b.colour = QColor(expand((k >> 10) & 31), expand((k >> 5) & 31), expand(k & 31));
        float h = 0, s = 0, l = 0;
        b.colour.getHslF(&h, &s, &l);
        b.lightness = l;
        b.saturation = s;
        b.population = it.value();
        maxPopulation = std::max(maxPopulation, b.population);
        buckets.append(b);
    }
    // Ties resolve the same way on every run.
    std::sort(buckets.begin(), buckets.end(), [](const Bucket& a, const Bucket& b) {
        return a.population != b.population ? a.population > b.population : a.colour.rgb() < b.colour.rgb();
    });

    CoverPalette palette;
    // Vibrant chooses before light vibrant, so a saturated colour at lightness 0.6, inside both
    // windows, is offered to vibrant first.
    palette.vibrant = pick(buckets, vibrantTarget, maxPopulation);
    palette.lightVibrant = pick(buckets, lightVibrantTarget, maxPopulation);
    palette.darkVibrant = pick(buckets, darkVibrantTarget, maxPopulation);
    palette.muted = pick(buckets, mutedTarget, maxPopulation);
    palette.lightMuted = pick(buckets, lightMutedTarget, maxPopulation);
    palette.darkMuted = pick(buckets, darkMutedTarget, maxPopulation);
    return palette;
}
