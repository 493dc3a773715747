/*
 * Reads typed values out of server answers and reports misfits by throwing an EntityReadError that
 * names the key. The overloads taking an object and a key mostly look the value up and pass it as
 * a Field to the overload that does the checking, so both routes follow the same rules; a missing
 * key and a JSON null both count as absent. Date texts go through a hand-written ISO parser first
 * and, if it declines, through a general one. The ISO parser takes its local times from small
 * per-thread caches that are emptied when the clock's second changes.
 */
#include "model/ReaderFields.h"

#include <array>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace reader_fields {

// Must not return: requiredReal() and the list case of anyText() have no return value after
// calling it. A message reads like: "songCount" is missing.
void fail(QStringView key, const char* problem)
{
    throw EntityReadError(u'"' + key.toString() + QStringLiteral("\" ") + QString::fromLatin1(problem));
}

namespace {

// Turns JSON null into Undefined, which QJsonObject::value() also gives for a missing key, so
// callers need one test. The Field readers get the raw value and therefore test for both.
QJsonValue valueOf(const QJsonObject& item, QStringView key)
{
    const QJsonValue value = item.value(key);
    return value.isNull() ? QJsonValue(QJsonValue::Undefined) : value;
}

qint64 integerOf(QStringView key, const QJsonValue& value)
{
    if (!value.isDouble())
        fail(key, "is not a number");
    const double number = value.toDouble();
    // Whole numbers only: JSON has one number type, the servers send integers here.
    if (!std::isfinite(number) || number != std::trunc(number) || std::fabs(number) > 9.0e15)
        fail(key, "is not an integer");
    // The cast is exact and cannot overflow, because 9.0e15 lies below 2^53 (about 9.007e15), up
    // to which a double holds each whole number. So 3.0 gives 3, while 3.5 and 1e16 have already
    // failed.
    return qint64(number);
}

} // namespace

bool has(const QJsonObject& item, QStringView key)
{
    return !valueOf(item, key).isUndefined();
}

// Checks presence only; the JSON type of the result is left to the caller.
QJsonValue requiredValue(const QJsonObject& item, QStringView key)
{
    const QJsonValue value = valueOf(item, key);
    if (value.isUndefined())
        fail(key, "is missing");
    return value;
}

// Absence gives std::nullopt, but a value of another type still fails: the number 5 is not turned
// into "5". anyText() does that conversion.
std::optional<QString> optionalText(Field field)
{
    const QJsonValue& value = field.value;
    const QStringView key = field.key;
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    if (!value.isString())
        fail(key, "is not a text");
    return value.toString();
}

// An absent value and an empty text look the same here; callers that must tell them apart need
// optionalText().
QString text(Field field)
{
    return optionalText(field).value_or(QString());
}

QString requiredText(Field field)
{
    const QJsonValue& value = field.value;
    const QStringView key = field.key;
    if (value.isUndefined() || value.isNull())
        fail(key, "is missing");
    if (!value.isString())
        fail(key, "is not a text");
    return value.toString();
}

std::optional<qint64> optionalInteger(Field field)
{
    const QJsonValue& value = field.value;
    const QStringView key = field.key;
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    return integerOf(key, value);
}

// The fallback replaces an absent value only. A 0 that was sent stays 0, and a value of the wrong
// type still throws.
qint64 integer(Field field, qint64 fallback)
{
    return optionalInteger(field).value_or(fallback);
}

qint64 requiredInteger(Field field)
{
    const QJsonValue& value = field.value;
    const QStringView key = field.key;
    if (value.isUndefined() || value.isNull())
        fail(key, "is missing");
    return integerOf(key, value);
}

std::optional<bool> optionalBool(Field field)
{
    const QJsonValue& value = field.value;
    const QStringView key = field.key;
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    if (!value.isBool())
        fail(key, "is not true or false");
    return value.toBool();
}

bool requiredBool(Field field)
{
    const QJsonValue& value = field.value;
    const QStringView key = field.key;
    if (value.isUndefined() || value.isNull())
        fail(key, "is missing");
    if (!value.isBool())
        fail(key, "is not true or false");
    return value.toBool();
}

QJsonObject requiredObject(Field field)
{
    const QJsonValue& value = field.value;
    const QStringView key = field.key;
    if (value.isUndefined() || value.isNull())
        fail(key, "is missing");
    if (!value.isObject())
        fail(key, "is not an object");
    return value.toObject();
}

QJsonArray requiredArray(Field field)
{
    const QJsonValue& value = field.value;
    const QStringView key = field.key;
    if (value.isUndefined() || value.isNull())
        fail(key, "is missing");
    if (!value.isArray())
        fail(key, "is not a list");
    return value.toArray();
}

// An empty list is a present value and is returned as such; only a missing key or null gives
// std::nullopt.
std::optional<QJsonArray> optionalArray(Field field)
{
    if (field.value.isUndefined() || field.value.isNull())
        return std::nullopt;
    if (!field.value.isArray())
        fail(field.key, "is not a list");
    return field.value.toArray();
}

// Does not throw on a wrong type: a bool, list, object or null gives std::nullopt, as does a text
// that parseReal() turns down. requiredReal() accepts the same two forms but fails on the rest.
std::optional<double> lenientReal(Field field)
{
    const QJsonValue& value = field.value;
    if (value.isDouble())
        return value.toDouble();
    if (value.isString())
        return parseReal(value.toString());
    return std::nullopt;
}

double requiredReal(Field field)
{
    const QJsonValue& value = field.value;
    const QStringView key = field.key;
    if (value.isUndefined() || value.isNull())
        fail(key, "is missing");
    if (value.isDouble())
        return value.toDouble();
    // Numbers sent as text count too, so "12.5" gives 12.5; a text that is no finite number drops
    // through to the failure below.
    if (value.isString()) {
        if (const std::optional<double> number = parseReal(value.toString()))
            return *number;
    }
    fail(key, "is not a number");
}

// A value that is not a text fails in optionalText(), while an absent one gives std::nullopt
// without any parsing.
std::optional<QDateTime> localDateTime(Field field)
{
    const std::optional<QString> textValue = optionalText(field);
    return textValue ? parseServerDateTime(*textValue) : std::nullopt;
}

QStringList oneElement(Field field)
{
    return oneElement(optionalText(field));
}

// Collects two keys from each entry in one pass, with the result two separate passes would give.
// The lists stay aligned by index, because a missing or null value is added as the text "null" and
// not skipped.
std::pair<QStringList, QStringList> eachTextPair(Field list, QStringView firstKey, QStringView secondKey)
{
    std::pair<QStringList, QStringList> result;
    if (list.value.isUndefined() || list.value.isNull())
        return result;
    if (!list.value.isArray())
        fail(list.key, "is not a list");
    const QJsonArray entries = list.value.toArray();
    result.first.reserve(entries.size());
    result.second.reserve(entries.size());
    // Numbers, bools, null and missing values pass this test, since anyText() can turn them into
    // text; lists and objects do not.
    const auto isText = [](const QJsonValue& value) { return !value.isArray() && !value.isObject(); };
    for (const QJsonValue& element : entries) {
        // For an entry that is no object this yields an empty object, so the two lookups below can
        // run before the type is tested.
        const QJsonObject object = element.toObject();
        const QJsonValue first = object.value(firstKey);
        const QJsonValue second = object.value(secondKey);
        if (!element.isObject() || !isText(first) || !isText(second)) {
            // A bad entry fails as it would with one list read after the other.
            for (const QStringView key : { firstKey, secondKey }) {
                // This search ends in a throw, as the entry that led here fails at one of the two
                // keys. If entry 0 has a list under secondKey and entry 1 is not an object, the
                // error is about entry 1, because firstKey is checked on all entries first.
                for (const QJsonValue& entry : entries) {
                    if (!entry.isObject())
                        fail(list.key, "holds an entry that is not an object");
                    anyText(entry.toObject().value(key));
                }
            }
        }
        result.first.append(anyText(first));
        result.second.append(anyText(second));
    }
    return result;
}

QString text(const QJsonObject& item, QStringView key)
{
    return optionalText(item, key).value_or(QString());
}

std::optional<QString> optionalText(const QJsonObject& item, QStringView key)
{
    return optionalText(Field { item.value(key), key });
}

QString requiredText(const QJsonObject& item, QStringView key)
{
    return requiredText(Field { item.value(key), key });
}

QString anyText(const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double: {
        const double number = value.toDouble();
        // Whole numbers print as integers, so 3.0 gives "3". The bound keeps the cast to qint64
        // exact; the remaining numbers get 17 significant digits, enough to read back the same
        // double.
        if (number == std::trunc(number) && std::fabs(number) < 9.0e15)
            return QString::number(qint64(number));
        return QString::number(number, 'g', 17);
    }
    case QJsonValue::Array:
    case QJsonValue::Object:
        // The key is not known here, so the message names "value" instead.
        fail(u"value", "is not a text");
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        break;
    }
    return QStringLiteral("null");
}

std::optional<qint64> optionalInteger(const QJsonObject& item, QStringView key)
{
    return optionalInteger(Field { item.value(key), key });
}

qint64 integer(const QJsonObject& item, QStringView key, qint64 fallback)
{
    return optionalInteger(item, key).value_or(fallback);
}

qint64 requiredInteger(const QJsonObject& item, QStringView key)
{
    return requiredInteger(Field { item.value(key), key });
}

std::optional<bool> optionalBool(const QJsonObject& item, QStringView key)
{
    return optionalBool(Field { item.value(key), key });
}

bool requiredBool(const QJsonObject& item, QStringView key)
{
    return requiredBool(Field { item.value(key), key });
}

QJsonObject requiredObject(const QJsonObject& item, QStringView key)
{
    return requiredObject(Field { item.value(key), key });
}

std::optional<QJsonObject> optionalObject(const QJsonObject& item, QStringView key)
{
    const QJsonValue value = valueOf(item, key);
    if (value.isUndefined())
        return std::nullopt;
    if (!value.isObject())
        fail(key, "is not an object");
    return value.toObject();
}

QJsonArray requiredArray(const QJsonObject& item, QStringView key)
{
    return requiredArray(Field { item.value(key), key });
}

std::optional<QJsonArray> optionalArray(const QJsonObject& item, QStringView key)
{
    const QJsonValue value = valueOf(item, key);
    if (value.isUndefined())
        return std::nullopt;
    if (!value.isArray())
        fail(key, "is not a list");
    return value.toArray();
}

std::optional<double> lenientReal(const QJsonObject& item, QStringView key)
{
    return lenientReal(Field { item.value(key), key });
}

double requiredReal(const QJsonObject& item, QStringView key)
{
    return requiredReal(Field { item.value(key), key });
}

namespace {

// Every local time costs Qt a zone lookup, and with TZ unset that means a stat
// of /etc/localtime. Answers repeat the same instants a lot (one import run,
// one album, "now" within a millisecond), so recent conversions are kept. The
// table is dropped every second so that a change of the system zone shows
// as soon as it would without it.
class LocalTimeCache
{
public:
    // Returns the stored result for the key, or runs convert() and keeps what it gives in place of
    // the slot's former entry. The key must determine the result completely, because convert() is
    // not called on a hit.
    template<typename Convert> QDateTime get(qint64 key, Convert convert)
    {
        const qint64 second = QDateTime::currentMSecsSinceEpoch() / 1000;
        // Testing for any difference, not just a later second, also empties the table when the
        // clock is set back. Clearing the flags is enough, since a value is used only while its
        // slot is marked as filled.
        if (second != m_second) {
            m_second = second;
            for (Slot& slot : m_slots)
                slot.filled = false;
        }
        // The multiplication spreads neighbouring keys and the shift by 58 keeps the top 6 of 64
        // bits, an index from 0 to 63. Shift and array size belong together: with 128 slots the
        // shift would have to be 57.
        Slot& slot = m_slots[size_t(quint64(key) * 0x9E3779B97F4A7C15ULL >> 58)];
        // Different keys can share a slot, so the stored key has to be compared too.
        if (!slot.filled || slot.key != key) {
            slot.value = convert();
            slot.key = key;
            slot.filled = true;
        }
        return slot.value;
    }

private:
    struct Slot
    {
        qint64 key = 0;
        QDateTime value;
        bool filled = false;
    };
    std::array<Slot, 64> m_slots;
    // No real clock second equals this minimum, so the first call takes the clearing branch and
    // sets the current second.
    qint64 m_second = std::numeric_limits<qint64>::min();
};

// One table per thread, so get() needs no lock. The two are separate because their keys mean
// different things: the same number is an instant since the epoch in one and a wall-clock reading
// in the other.
thread_local LocalTimeCache epochCache;
thread_local LocalTimeCache wallCache;

} // namespace

QDateTime localFromEpochMSecs(qint64 msecs)
{
    return epochCache.get(msecs, [msecs] { return QDateTime::fromMSecsSinceEpoch(msecs, Qt::LocalTime); });
}

QDateTime localFromWallTime(const QDate& date, const QTime& time)
{
    // Each day takes up 86,400,000 key values, so two different pairs of valid date and time
    // cannot collide.
    const qint64 key = date.toJulianDay() * 86'400'000 + time.msecsSinceStartOfDay();
    return wallCache.get(key, [&] { return QDateTime(date, time, Qt::LocalTime); });
}

QDateTime localNow()
{
    return localFromEpochMSecs(QDateTime::currentMSecsSinceEpoch());
}

namespace {

// The date texts arrive as UTF-16 (QString) or as ASCII bytes (a JSON page
// read in place); both are read by the same code.
template<typename Char> struct CodeUnits
{
    // Points into the caller's text without owning it, so the text has to outlive this object.
    const Char* data;
    qsizetype length;
    qsizetype size() const { return length; }
    char16_t operator[](qsizetype i) const
    {
        // Without the step through unsigned char, a byte from 0x80 up would be sign-extended where
        // char is signed: 0xE9 would become 0xFFE9.
        if constexpr (sizeof(Char) == 1)
            return char16_t(static_cast<unsigned char>(data[i]));
        else
            return char16_t(data[i]);
    }
};

// Reads exactly count ASCII digits. The position and the output are written only at the end, so a
// failed read changes neither. The length test up front covers each index the loop uses.
template<typename Text> bool readDigits(const Text& text, qsizetype& at, int count, int& out)
{
    if (at + count > text.size())
        return false;
    int value = 0;
    for (int i = 0; i < count; ++i) {
        const char16_t c = text[at + i];
        if (c < u'0' || c > u'9')
            return false;
        value = value * 10 + (c - u'0');
    }
    at += count;
    out = value;
    return true;
}

// Steps over the character if it comes next and otherwise leaves the position alone, which lets
// the caller try optional parts such as a fraction or "Z".
template<typename Text> bool readChar(const Text& text, qsizetype& at, char16_t c)
{
    if (at < text.size() && text[at] == c) {
        ++at;
        return true;
    }
    return false;
}

enum class FastParse { parsed, absent, other };

// The forms the servers send ("2024-03-05T07:08:09.0000000Z", "...+02:00",
// "2024-03-05T07:08:09") without a regular expression: dates are read for every
// item of every page. Anything else goes to the general parser.
template<typename Text> FastParse parseIsoFast(const Text& text, std::optional<QDateTime>& result)
{
    // Giving up halfway is harmless to the caller: the result is set only right before parsed is
    // returned, so the general parser starts afresh.
    qsizetype at = 0;
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, msec = 0;
    if (!readDigits(text, at, 4, year) || !readChar(text, at, u'-') || !readDigits(text, at, 2, month)
        || !readChar(text, at, u'-') || !readDigits(text, at, 2, day))
        return FastParse::other;
    if (!readChar(text, at, u'T') || !readDigits(text, at, 2, hour) || !readChar(text, at, u':')
        || !readDigits(text, at, 2, minute) || !readChar(text, at, u':') || !readDigits(text, at, 2, second))
        return FastParse::other;
    if (readChar(text, at, u'.')) {
        int digits = 0;
        while (at < text.size() && text[at] >= u'0' && text[at] <= u'9') {
            // Digits after the third are consumed but cut off, not rounded: ".1239" gives 123
            // milliseconds.
            if (digits < 3)
                msec = msec * 10 + (text[at] - u'0');
            ++digits;
            ++at;
        }
        if (digits == 0)
            return FastParse::other;
        // Pads a short fraction: ".5" leaves 5 after one digit, and two rounds turn it into 500.
        for (; digits < 3; ++digits)
            msec *= 10;
    }
    const QDate date(year, month, day);
    const QTime time(hour, minute, second, msec);
    // Digit counts alone let through values such as month 13 or hour 24; these texts go to the
    // general parser.
    if (!date.isValid() || !time.isValid())
        return FastParse::other;
    // A text that ends here has no zone and is taken as local wall time. With "Z" or an offset it
    // names an instant, which is converted below.
    if (at == text.size()) {
        result = localFromWallTime(date, time);
        return FastParse::parsed;
    }
    int offset = 0;
    if (readChar(text, at, u'Z') || readChar(text, at, u'z')) {
        offset = 0;
    } else {
        const char16_t sign = at < text.size() ? text[at] : 0;
        if (sign != u'+' && sign != u'-')
            return FastParse::other;
        ++at;
        int hours = 0, minutes = 0;
        if (!readDigits(text, at, 2, hours) || !readChar(text, at, u':') || !readDigits(text, at, 2, minutes)
            || minutes > 59)
            return FastParse::other;
        // Seconds ahead of UTC: "+02:00" gives 7200 and "-05:30" gives -19800.
        offset = (hours * 60 + minutes) * 60 * (sign == u'-' ? -1 : 1);
    }
    // Characters left after the zone mean an unexpected form, so the text is not accepted in part.
    if (at != text.size())
        return FastParse::other;
    constexpr qint64 unixEpochJulianDay = 2440588;
    constexpr qint64 msecsPerDay = 86'400'000;
    // Subtracting the offset gives UTC: 07:08:09 at +02:00 is 05:08:09 UTC. For 2024-03-05 the day
    // part is 2460375 - 2440588 = 19787 days since 1970-01-01.
    result = localFromEpochMSecs(
        (date.toJulianDay() - unixEpochJulianDay) * msecsPerDay + time.msecsSinceStartOfDay() - qint64(offset) * 1000);
    return FastParse::parsed;
}

} // namespace

std::optional<QDateTime> parseServerDateTime(const QString& text)
{
    std::optional<QDateTime> result;
    if (parseIsoFast(CodeUnits<char16_t> { reinterpret_cast<const char16_t*>(text.utf16()), text.size() }, result)
        == FastParse::parsed)
        return result;
    return parseLocalDateTime(text);
}

// The bytes are read in place and are copied into a QString only when the fast parser declines.
std::optional<QDateTime> parseServerDateTime(QByteArrayView asciiText)
{
    std::optional<QDateTime> result;
    if (parseIsoFast(CodeUnits<char> { asciiText.data(), asciiText.size() }, result) == FastParse::parsed)
        return result;
    return parseLocalDateTime(QString::fromLatin1(asciiText));
}

std::optional<QDateTime> localDateTime(const QJsonObject& item, QStringView key)
{
    return localDateTime(Field { item.value(key), key });
}

// Gives one text per entry in list order; an entry without the key adds the text "null". An absent
// list gives an empty result, while an entry that is no object fails under the list's key.
QStringList eachText(const QJsonObject& item, QStringView listKey, QStringView key)
{
    const std::optional<QJsonArray> list = optionalArray(item, listKey);
    QStringList result;
    if (!list)
        return result;
    result.reserve(list->size());
    for (const QJsonValue& element : *list) {
        if (!element.isObject())
            fail(listKey, "holds an entry that is not an object");
        result.append(anyText(element.toObject().value(key)));
    }
    return result;
}

QStringList oneElement(const QJsonObject& item, QStringView key)
{
    return oneElement(optionalText(item, key));
}

// Only absence gives an empty list; an empty text gives a list with that one empty text in it.
QStringList oneElement(const std::optional<QString>& value)
{
    return value ? QStringList { *value } : QStringList {};
}

qint64 ticksToSeconds(qint64 ticks)
{
    constexpr qint64 ticksPerSecond = 10'000'000;
    // Positive ticks round up, so 1 tick gives 1 second and 10,000,001 give 2. The rounding term
    // would be wrong for zero and below, where plain division cuts towards zero: -15,000,000 gives
    // -1.
    if (ticks <= 0)
        return ticks / ticksPerSecond;
    return (ticks + ticksPerSecond - 1) / ticksPerSecond;
}

// Despite the optional return type, the result is filled whenever the call returns, since
// unreadable text throws.
std::optional<qint64> parseStrictInteger(QStringView key, const QString& text)
{
    const std::optional<qint64> value = parseLenientInteger(text);
    if (!value)
        fail(key, "is not a whole number");
    return value;
}

std::optional<qint64> parseLenientInteger(const QString& text)
{
    bool ok = false;
    // Spaces around the number are accepted. Empty text, "4.2" and values beyond 64 bits clear ok
    // and give std::nullopt.
    const qint64 value = text.trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

std::optional<double> parseReal(const QString& text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    return ok && std::isfinite(value) ? std::optional<double>(value) : std::nullopt;
}

std::optional<QDateTime> epochSeconds(QStringView key, const std::optional<QString>& text)
{
    // Turns std::invalid_argument into the error type the other readers throw, with the key in its
    // message; other exceptions pass through unchanged.
    try {
        return dateFromEpochSeconds(text);
    } catch (const std::invalid_argument&) {
        fail(key, "is not a whole number of seconds");
    }
}

} // namespace reader_fields
