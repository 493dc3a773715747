/*
 * Turns byte counts, colours, digests and the control bar's spacing into values for display or
 * lookup; the QML object only forwards to the free functions.
 */
#include "shell/Formatting.h"

#include <QCryptographicHash>

#include <array>
#include <cmath>

using namespace Qt::StringLiterals;

QString formatByteSize(qint64 bytes, int decimals)
{
    if (bytes < 1)
        return u"0 B"_s;
    static const std::array<QString, 5> units { u" B"_s, u" KB"_s, u" MB"_s, u" GB"_s, u" TB"_s };
    const double count = static_cast<double>(bytes);
    // The exponent picks the unit: 1536 bytes give 1, so the value is 1.5 and the unit KB.
    int exponent = static_cast<int>(std::floor(std::log(count) / std::log(1024.0)));
    // Larger counts stay in the last unit: 1024^5 bytes read as 1024 TB.
    exponent = std::min<int>(exponent, static_cast<int>(units.size()) - 1);
    const double value = count / std::pow(1024.0, exponent);
    return QString::number(value, 'f', std::max(0, decimals)) + units[static_cast<std::size_t>(exponent)];
}

QColor adjustLightness(const QColor& color, double amount)
{
    const QColor hsl = color.toHsl();
    // Greys have no hue and report -1, which passes through unchanged.
    QColor result = QColor::fromHslF(hsl.hslHueF(), hsl.hslSaturationF(), std::clamp(amount, 0.0, 1.0), hsl.alphaF());
    return result.toRgb();
}

QString bytesDigestHex(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}

double controlBarBottomPadding(double bottomSafeInset, int musicControllerOffset)
{
    // An inset of 34 with an offset of 10 gives 104; with no inset the same offset gives 86.
    if (bottomSafeInset > 0)
        return bottomSafeInset + 60 + musicControllerOffset;
    return 76 + musicControllerOffset;
}

Format::Format(QObject* parent)
    : QObject(parent)
{
}

QString Format::byteSize(double bytes, int decimals) const
{
    return formatByteSize(static_cast<qint64>(bytes), decimals);
}

QColor Format::lightness(const QColor& color, double amount) const
{
    return adjustLightness(color, amount);
}

double Format::controlBarPadding(double bottomSafeInset, int musicControllerOffset) const
{
    return controlBarBottomPadding(bottomSafeInset, musicControllerOffset);
}
