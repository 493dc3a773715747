/*
 * Derives display colours from a cover and carries the artist page's colours through its route. On
 * the way out artistInfoLocation appends the pairs from themeColorsToMap to the artist's location;
 * on arrival coverColorSchemeFromQuery rebuilds the scheme from the same four keys, so both sides
 * must agree on key names and on decimal colour text. Separately, coverColorsOfImage computes a
 * cover's colours on a worker thread.
 */
#include "shell/CoverColorScheme.h"

#include "shell/ColorScheme.h"
#include "shell/CoverPalette.h"
#include "shell/RouteTable.h"

#include <QCoro/QCoroFuture>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

using namespace Qt::StringLiterals;

namespace {

std::optional<QString> colorText(const std::optional<QColor>& color)
{
    if (!color)
        return std::nullopt;
    // Opaque black, 0xFF000000, becomes 4278190080; alpha travels with the colour.
    return QString::number(static_cast<quint32>(color->rgba()));
}

std::optional<QColor> colorFrom(const QMap<QString, QString>& query, const QString& key)
{
    const QString value = query.value(key);
    if (value.isEmpty())
        return std::nullopt;
    bool ok = false;
    const qulonglong number = value.toULongLong(&ok, 10);
    // A value past 32 bits is no colour of ours; it reads as none rather than a truncated one.
    if (!ok || number > 0xFFFFFFFFull)
        return std::nullopt;
    return QColor::fromRgba(static_cast<QRgb>(number));
}

QString encoded(const QString& text)
{
    return QString::fromUtf8(QUrl::toPercentEncoding(text));
}

} // namespace

QList<std::pair<QString, std::optional<QString>>> themeColorsToMap(const CoverColorScheme& scheme)
{
    return {
        { u"isDark"_s, scheme.isDark ? u"true"_s : u"false"_s },
        { u"backgroundColor"_s, colorText(scheme.backgroundColor) },
        { u"titleColor"_s, colorText(scheme.titleColor) },
        { u"primaryColor"_s, colorText(scheme.primaryColor) },
    };
}

CoverColorScheme coverColorSchemeFromQuery(const QMap<QString, QString>& query)
{
    // The values fill the struct by position; three of them share a type, so a swapped order would
    // still compile.
    return {
        query.value(u"isDark"_s) == u"true"_s,
        colorFrom(query, u"backgroundColor"_s),
        colorFrom(query, u"titleColor"_s),
        colorFrom(query, u"primaryColor"_s),
    };
}

QString artistInfoLocation(const LibraryArtist& artist, const CoverColorScheme& scheme)
{
    QString location = buildLocation(u"/artist_info"_s, artistToQuery(artist));
    // The artist's own query may already have opened with a question mark; the first pair then
    // joins with an ampersand, as the later pairs do.
    QChar separator = location.contains(u'?') ? u'&' : u'?';
    for (const auto& [key, value] : themeColorsToMap(scheme)) {
        location += separator + encoded(key);
        if (value)
            location += u'=' + encoded(*value);
        separator = u'&';
    }
    return location;
}

QCoro::Task<std::optional<CoverColors>> coverColorsOfImage(QImage image, bool dark)
{
    // The job owns its image and flag, so it needs nothing from the caller while it runs.
    auto draw = [image = std::move(image), dark]() -> std::optional<CoverColors> {
        const std::optional<quint32> source = sourceColorOfImage(image);
        if (!source)
            return std::nullopt;
        const ColorScheme scheme = tonalSpotScheme(*source, dark);
        CoverColors colors;
        colors.isDark = dark;
        colors.backgroundColor = scheme.color(ColorRole::primaryContainer);
        colors.titleColor = scheme.color(ColorRole::onPrimaryContainer);
        colors.primaryColor = scheme.color(ColorRole::primary);
        const CoverPalette palette = coverPaletteOf(image);
        // Swatches come from the cover's own pixels and ignore the dark flag; a missing one
        // becomes an invalid QColor.
        colors.lightVibrant = palette.lightVibrant.value_or(QColor());
        colors.muted = palette.muted.value_or(QColor());
        colors.vibrant = palette.vibrant.value_or(QColor());
        return colors;
    };
    QFuture<std::optional<CoverColors>> drawing = QtConcurrent::run(std::move(draw));
    const std::optional<CoverColors> colors = co_await drawing;
    co_return colors;
}
