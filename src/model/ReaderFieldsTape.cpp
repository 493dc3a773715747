/*
 * Turns values of a page read in place into the types the entity readers ask for. Most reads
 * follow one path: test for a missing value, then for the wrong kind, then convert, with the two
 * kinds of trouble going to fail, which does not return. Helpers in the unnamed namespace hold the
 * checks that several reads share, and the text reads differ only in the function they pass in to
 * make the string. Nothing is kept here between calls.
 */
#include "model/ReaderFieldsTape.h"

#include <cmath>

namespace reader_fields {

namespace {

bool missing(const JsonTape::Value& value)
{
    return value.isAbsent() || value.isNull();
}

// Callers rule out a missing value first; a null arriving here would fail as "is not a number".
qint64 integerOf(QStringView key, const JsonTape::Value& value)
{
    if (!value.isDouble())
        fail(key, "is not a number");
    const double number = value.toDouble();
    // 3.0 passes as 3 and 3.5 fails. The limit lies just below 2^53, up to which a double holds
    // each whole number exactly, and well inside qint64, so the cast cannot overflow.
    if (!std::isfinite(number) || number != std::trunc(number) || std::fabs(number) > 9.0e15)
        fail(key, "is not an integer");
    return qint64(number);
}

// The text of a value that must be a text when present.
template<typename Make> std::optional<QString> textOf(TapeField field, Make make)
{
    if (missing(field.value))
        return std::nullopt;
    if (!field.value.isString())
        fail(field.key, "is not a text");
    return make(field.value);
}

// make runs only on a value already known to be a text, so fresh and shared need no check of their
// own.
template<typename Make> QString requiredTextOf(TapeField field, Make make)
{
    if (missing(field.value))
        fail(field.key, "is missing");
    if (!field.value.isString())
        fail(field.key, "is not a text");
    return make(field.value);
}

QString fresh(const JsonTape::Value& value)
{
    return value.toString();
}

QString shared(const JsonTape::Value& value)
{
    return value.sharedString();
}

bool isTextLike(const JsonTape::Value& value)
{
    // Null and absent count as text-like, because anyText turns them into "null" instead of
    // failing.
    return !value.isArray() && !value.isObject();
}

// anyText with the text of a list of one element shared with its neighbours.
QStringList anyTextList(const JsonTape::Value& value)
{
    if (value.isString())
        return value.sharedList();
    // A number 7 gives the list "7" and a null gives the list "null", not an empty list.
    return { anyText(value) };
}

} // namespace

std::optional<QString> optionalText(TapeField field)
{
    return textOf(field, fresh);
}

QString text(TapeField field)
{
    return optionalText(field).value_or(QString());
}

QString requiredText(TapeField field)
{
    return requiredTextOf(field, fresh);
}

std::optional<QString> optionalSharedText(TapeField field)
{
    return textOf(field, shared);
}

QString sharedText(TapeField field)
{
    return optionalSharedText(field).value_or(QString());
}

QString requiredSharedText(TapeField field)
{
    return requiredTextOf(field, shared);
}

QString anyText(const JsonTape::Value& value)
{
    switch (value.kind()) {
    case JsonTape::Kind::string:
        return value.sharedString();
    case JsonTape::Kind::boolean:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case JsonTape::Kind::number: {
        const double number = value.toDouble();
        // Whole numbers are written without fraction or exponent, so 5.0 becomes "5". The size
        // test comes before the cast and keeps infinity out of it.
        if (number == std::trunc(number) && std::fabs(number) < 9.0e15)
            return QString::number(qint64(number));
        // 17 significant digits are enough to get the same double back; 0.1 comes out as
        // "0.10000000000000001".
        return QString::number(number, 'g', 17);
    }
    case JsonTape::Kind::array:
    case JsonTape::Kind::object:
        // No key is known at this point, so the failure names a general "value".
        fail(u"value", "is not a text");
    case JsonTape::Kind::null:
    case JsonTape::Kind::absent:
        break;
    }
    return QStringLiteral("null");
}

std::optional<qint64> optionalInteger(TapeField field)
{
    if (missing(field.value))
        return std::nullopt;
    return integerOf(field.key, field.value);
}

qint64 integer(TapeField field, qint64 fallback)
{
    // The fallback stands in only for a missing value; a text or 3.5 still fails.
    return optionalInteger(field).value_or(fallback);
}

qint64 requiredInteger(TapeField field)
{
    if (missing(field.value))
        fail(field.key, "is missing");
    return integerOf(field.key, field.value);
}

std::optional<bool> optionalBool(TapeField field)
{
    if (missing(field.value))
        return std::nullopt;
    if (!field.value.isBool())
        fail(field.key, "is not true or false");
    return field.value.toBool();
}

bool requiredBool(TapeField field)
{
    if (missing(field.value))
        fail(field.key, "is missing");
    if (!field.value.isBool())
        fail(field.key, "is not true or false");
    return field.value.toBool();
}

JsonTape::Object requiredObject(TapeField field)
{
    if (missing(field.value))
        fail(field.key, "is missing");
    if (!field.value.isObject())
        fail(field.key, "is not an object");
    return field.value.toObject();
}

JsonTape::Array requiredArray(TapeField field)
{
    if (missing(field.value))
        fail(field.key, "is missing");
    if (!field.value.isArray())
        fail(field.key, "is not a list");
    return field.value.toArray();
}

std::optional<JsonTape::Array> optionalArray(TapeField field)
{
    if (missing(field.value))
        return std::nullopt;
    if (!field.value.isArray())
        fail(field.key, "is not a list");
    return field.value.toArray();
}

std::optional<double> lenientReal(TapeField field)
{
    const JsonTape::Value& value = field.value;
    if (value.isDouble())
        return value.toDouble();
    if (value.isString())
        return parseReal(value.toString());
    // Null, absent, booleans, lists and objects end here without a failure.
    return std::nullopt;
}

double requiredReal(TapeField field)
{
    const JsonTape::Value& value = field.value;
    if (missing(value))
        fail(field.key, "is missing");
    if (value.isDouble())
        return value.toDouble();
    if (value.isString()) {
        if (const std::optional<double> number = parseReal(value.toString()))
            return *number;
    }
    // Reached by a text that does not parse as well as by the other wrong kinds.
    fail(field.key, "is not a number");
}

std::optional<QDateTime> localDateTime(TapeField field)
{
    if (missing(field.value))
        return std::nullopt;
    if (!field.value.isString())
        fail(field.key, "is not a text");
    // Dates are ASCII as the servers send them: read in place, no text made.
    if (const std::optional<QByteArrayView> ascii = field.value.asciiBytes())
        return parseServerDateTime(*ascii);
    // The parser's result is passed on as it is, so an empty one does not become a failure here.
    return parseServerDateTime(field.value.toString());
}

QStringList oneElement(TapeField field)
{
    if (missing(field.value))
        return {};
    if (!field.value.isString())
        fail(field.key, "is not a text");
    return field.value.sharedList();
}

// Both lists stay in step: index i in each comes from element i, since an absent key adds "null"
// instead of being skipped. A missing list gives two empty lists.
std::pair<QStringList, QStringList> eachTextPair(TapeField list, QStringView firstKey, QStringView secondKey)
{
    std::pair<QStringList, QStringList> result;
    if (missing(list.value))
        return result;
    if (!list.value.isArray())
        fail(list.key, "is not a list");
    const JsonTape::Array entries = list.value.toArray();
    for (const JsonTape::Value element : entries) {
        const auto [first, second] = element.toObject().values(firstKey, secondKey);
        if (!element.isObject() || !isTextLike(first) || !isTextLike(second)) {
            // A bad entry fails as it would with one list read after the other.
            for (const QStringView key : { firstKey, secondKey }) {
                // If entry 0 has a list under the second key and entry 1 is a number, the pass for
                // the first key reaches entry 1 and reports it as not an object, before entry 0's
                // second key is looked at.
                for (const JsonTape::Value entry : entries) {
                    if (!entry.isObject())
                        fail(list.key, "holds an entry that is not an object");
                    // Called only for its failure; the text is dropped.
                    anyText(entry.toObject().value(key));
                }
            }
        }
        if (entries.size() == 1) {
            // The usual single artist: lists shared with the neighbouring items.
            result.first = anyTextList(first);
            result.second = anyTextList(second);
            return result;
        }
        result.first.append(anyText(first));
        result.second.append(anyText(second));
    }
    return result;
}

// With an empty text this is true for null, a number or a list too, so it cannot tell an empty
// text from a missing one.
bool textIs(const JsonTape::Value& value, QStringView text)
{
    // As QJsonValue::toString() == text: a value that is not a text reads as "".
    return value.isString() ? value.equals(text) : text.isEmpty();
}

} // namespace reader_fields
