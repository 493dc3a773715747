/*
 * Formats times and reals as text for the debug and JSON forms of the entities.
 */
#include "model/EntityText.h"

#include <QLocale>

#include <cmath>

namespace entity_text {

QString dateTime(const QDateTime& value)
{
    if (!value.isValid())
        return QStringLiteral("null");
    QString result = value.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    if (value.timeSpec() == Qt::UTC)
        result += u'Z';
    return result;
}

QString isoDateTime(const QDateTime& value)
{
    if (!value.isValid())
        return {};
    // A time with another offset or zone is moved to local time first, since only UTC gets a mark.
    const QDateTime plain = value.timeSpec() == Qt::UTC ? value : value.toLocalTime();
    const QString pattern
        = plain.time().msec() == 0 ? QStringLiteral("yyyy-MM-ddTHH:mm:ss") : QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz");
    QString result = plain.toString(pattern);
    if (value.timeSpec() == Qt::UTC)
        result += u'Z';
    return result;
}

QString real(double value)
{
    // Whole numbers below 1e15 keep one decimal, so 3 gives "3.0"; 4.35 takes the shortest form
    // below.
    if (std::isfinite(value) && value == std::trunc(value) && std::fabs(value) < 1e15)
        return QString::number(value, 'f', 1);
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

} // namespace entity_text
