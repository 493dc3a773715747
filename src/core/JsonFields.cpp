/*
 * Reads typed values out of one JSON object and turns every mismatch into a SettingsFormatError
 * that names the key. An absent key and an explicit null count as the same thing, decided by
 * has(). The plain readers throw for such a key, while those with a fallback or an optional result
 * return that instead, arrayValue() being the exception with an empty array. A value that is
 * present but of the wrong kind always throws and is never replaced by the fallback. Most fallback
 * and optional readers build on a stricter one, so the type checks stay in one place.
 */
#include "core/JsonFields.h"

#include <limits>

#include <cmath>

using namespace Qt::StringLiterals;

SettingsFormatError::SettingsFormatError(const QString& message)
    : std::runtime_error(message.toStdString())
{
}

bool JsonFields::has(const QString& key) const
{
    // value() yields an undefined value for an absent key, which differs from a stored null, so
    // both are tested.
    const QJsonValue value = m_object.value(key);
    return !value.isUndefined() && !value.isNull();
}

// Always throws. Callers continue after their check as if the value were good, and the lenient
// readers end with this call in place of a return.
void JsonFields::fail(const QString& key, const QString& problem) const
{
    throw SettingsFormatError(u"\""_s + key + u"\": "_s + problem);
}

QJsonValue JsonFields::required(const QString& key) const
{
    if (!has(key))
        fail(key, u"missing"_s);
    return m_object.value(key);
}

bool JsonFields::boolean(const QString& key) const
{
    const QJsonValue value = required(key);
    if (!value.isBool())
        fail(key, u"not a bool"_s);
    return value.toBool();
}

bool JsonFields::boolean(const QString& key, bool fallback) const
{
    return has(key) ? boolean(key) : fallback;
}

qint64 JsonFields::integer(const QString& key) const
{
    const QJsonValue value = required(key);
    if (!value.isDouble())
        fail(key, u"not a number"_s);
    const double number = value.toDouble();
    // JSON does not separate whole numbers from fractions, so 3.0 passes and 3.5 fails. The bound
    // is 2^53; beyond it a double can no longer tell neighbouring whole numbers apart.
    if (std::trunc(number) != number || std::abs(number) > 9.007199254740992e15)
        fail(key, u"not a whole number"_s);
    return value.toInteger();
}

qint64 JsonFields::integer(const QString& key, qint64 fallback) const
{
    return has(key) ? integer(key) : fallback;
}

std::optional<qint64> JsonFields::optionalInteger(const QString& key) const
{
    if (!has(key))
        return std::nullopt;
    return integer(key);
}

int JsonFields::int32(const QString& key, int fallback) const
{
    const std::optional<int> value = optionalInt32(key);
    return value ? *value : fallback;
}

std::optional<int> JsonFields::optionalInt32(const QString& key) const
{
    if (!has(key))
        return std::nullopt;
    const qint64 value = integer(key);
    // Checked before narrowing, so 3000000000 is reported and does not wrap to a negative int.
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        fail(key, u"out of range"_s);
    return int(value);
}

double JsonFields::number(const QString& key, double fallback) const
{
    const std::optional<double> value = optionalNumber(key);
    return value ? *value : fallback;
}

std::optional<double> JsonFields::optionalNumber(const QString& key) const
{
    if (!has(key))
        return std::nullopt;
    const QJsonValue value = m_object.value(key);
    if (!value.isDouble())
        fail(key, u"not a number"_s);
    return value.toDouble();
}

// Also accepts a number written as text, so " 2.5 " reads as 2.5. An empty text is present but not
// a number, and therefore throws instead of giving the fallback.
double JsonFields::lenientNumber(const QString& key, double fallback) const
{
    if (!has(key))
        return fallback;
    const QJsonValue value = m_object.value(key);
    if (value.isDouble())
        return value.toDouble();
    if (value.isString()) {
        bool ok = false;
        const double parsed = value.toString().trimmed().toDouble(&ok);
        if (ok && std::isfinite(parsed))
            return parsed;
    }
    fail(key, u"not a number"_s);
}

int JsonFields::lenientInteger(const QString& key, int fallback) const
{
    if (!has(key))
        return fallback;
    const QJsonValue value = m_object.value(key);
    // A real number still goes through the whole-number and range checks, so 2.5 throws. The text
    // "2.5" fails in toInt() below and throws as well.
    if (value.isDouble())
        return int32(key, fallback);
    if (value.isString()) {
        bool ok = false;
        const int parsed = value.toString().trimmed().toInt(&ok);
        if (ok)
            return parsed;
    }
    fail(key, u"not an integer"_s);
}

QString JsonFields::text(const QString& key) const
{
    const QJsonValue value = required(key);
    if (!value.isString())
        fail(key, u"not a text"_s);
    return value.toString();
}

QString JsonFields::text(const QString& key, const QString& fallback) const
{
    return has(key) ? text(key) : fallback;
}

std::optional<QString> JsonFields::optionalText(const QString& key) const
{
    if (!has(key))
        return std::nullopt;
    return text(key);
}

QStringList JsonFields::textList(const QString& key, const QStringList& fallback) const
{
    // An empty stored list is a value of its own and is returned as such; the fallback serves only
    // an absent or null key.
    const std::optional<QStringList> list = optionalTextList(key);
    return list ? *list : fallback;
}

std::optional<QStringList> JsonFields::optionalTextList(const QString& key) const
{
    if (!has(key))
        return std::nullopt;
    const QJsonValue value = m_object.value(key);
    if (!value.isArray())
        fail(key, u"not a list"_s);
    QStringList list;
    for (const QJsonValue& item : value.toArray()) {
        // One bad item, null included, rejects the whole list, so the caller never gets a
        // shortened one.
        if (!item.isString())
            fail(key, u"holds an item that is not a text"_s);
        list.append(item.toString());
    }
    return list;
}

QJsonObject JsonFields::objectValue(const QString& key) const
{
    const QJsonValue value = required(key);
    if (!value.isObject())
        fail(key, u"not an object"_s);
    return value.toObject();
}

std::optional<QJsonObject> JsonFields::optionalObject(const QString& key) const
{
    if (!has(key))
        return std::nullopt;
    return objectValue(key);
}

// Unlike objectValue(), an absent key is no error here. The caller cannot tell it from a stored
// empty array.
QJsonArray JsonFields::arrayValue(const QString& key) const
{
    if (!has(key))
        return {};
    const QJsonValue value = m_object.value(key);
    if (!value.isArray())
        fail(key, u"not a list"_s);
    return value.toArray();
}

// The stored form is a whole number of milliseconds since the epoch. integer() checks the kind of
// value, and the date range is checked separately afterwards.
QDateTime JsonFields::date(const QString& key) const
{
    const std::optional<QDateTime> value = dateFromEpochMilliseconds(integer(key));
    if (!value)
        fail(key, u"date out of range"_s);
    return *value;
}

std::optional<QDateTime> JsonFields::optionalDate(const QString& key) const
{
    if (!has(key))
        return std::nullopt;
    return date(key);
}

std::optional<QDateTime> dateFromEpochMilliseconds(qint64 milliseconds)
{
    // Both limits themselves are still accepted.
    if (milliseconds > maxEpochMilliseconds || milliseconds < -maxEpochMilliseconds)
        return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(milliseconds, Qt::LocalTime);
}

// The reverse of dateFromEpochMilliseconds(). The count is measured from the UTC epoch, so the
// date's own time zone does not change the instant stored.
qint64 epochMilliseconds(const QDateTime& date)
{
    return date.toMSecsSinceEpoch();
}
