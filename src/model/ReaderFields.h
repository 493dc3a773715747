#pragma once

#include "core/Helpers.h"
#include "model/EntityReaders.h"

#include <QByteArrayView>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <array>
#include <cstring>
#include <optional>
#include <string_view>
#include <utility>

// Typed access to the keys of one answer item, shared by the entity readers.
// A JSON null counts as an absent key. A value of the wrong kind, a missing
// required key or a malformed strict number throws EntityReadError.
namespace reader_fields {

[[noreturn]] void fail(QStringView key, const char* problem);

// JSON objects.
bool has(const QJsonObject& item, QStringView key);
QJsonValue requiredValue(const QJsonObject& item, QStringView key);
QString text(const QJsonObject& item, QStringView key); // empty when absent
std::optional<QString> optionalText(const QJsonObject& item, QStringView key);
QString requiredText(const QJsonObject& item, QStringView key);
// Any value as text; an absent one is the text "null".
QString anyText(const QJsonValue& value);
std::optional<qint64> optionalInteger(const QJsonObject& item, QStringView key);
qint64 integer(const QJsonObject& item, QStringView key, qint64 fallback);
qint64 requiredInteger(const QJsonObject& item, QStringView key);
std::optional<bool> optionalBool(const QJsonObject& item, QStringView key);
bool requiredBool(const QJsonObject& item, QStringView key);
QJsonObject requiredObject(const QJsonObject& item, QStringView key);
std::optional<QJsonObject> optionalObject(const QJsonObject& item, QStringView key);
QJsonArray requiredArray(const QJsonObject& item, QStringView key);
std::optional<QJsonArray> optionalArray(const QJsonObject& item, QStringView key);
// The value's text (a number or a text) parsed as a real.
std::optional<double> lenientReal(const QJsonObject& item, QStringView key);
double requiredReal(const QJsonObject& item, QStringView key);
// Local times as QDateTime would make them, with recent ones remembered.
QDateTime localFromEpochMSecs(qint64 msecs);
QDateTime localFromWallTime(const QDate& date, const QTime& time);
QDateTime localNow(); // QDateTime::currentDateTime()
// parseLocalDateTime with a fast path for the usual ISO 8601 forms.
std::optional<QDateTime> parseServerDateTime(const QString& text);
std::optional<QDateTime> parseServerDateTime(QByteArrayView asciiText);
std::optional<QDateTime> localDateTime(const QJsonObject& item, QStringView key);
// Each element's key as text ("null" for an absent one); empty without the list.
QStringList eachText(const QJsonObject& item, QStringView listKey, QStringView key);
// A one-element list of the text, empty when absent.
QStringList oneElement(const QJsonObject& item, QStringView key);

// The same reads on a value already taken from the item under its key.
struct Field
{
    const QJsonValue& value;
    QStringView key;
};
std::optional<QString> optionalText(Field field);
QString text(Field field);
QString requiredText(Field field);
std::optional<qint64> optionalInteger(Field field);
qint64 integer(Field field, qint64 fallback);
qint64 requiredInteger(Field field);
std::optional<bool> optionalBool(Field field);
bool requiredBool(Field field);
QJsonObject requiredObject(Field field);
QJsonArray requiredArray(Field field);
std::optional<QJsonArray> optionalArray(Field field);
std::optional<double> lenientReal(Field field);
double requiredReal(Field field);
std::optional<QDateTime> localDateTime(Field field);
QStringList oneElement(Field field);
// The texts of two keys of each element of a list.
std::pair<QStringList, QStringList> eachTextPair(Field list, QStringView firstKey, QStringView secondKey);

// The keys one reader takes from its items, each looked up once however often
// the reader uses it. keys(u"name") is the key's slot, and a name the table
// lacks does not compile. Walking the item instead would cost an allocated key
// text for every key the server sends, and real items send far more keys than
// a reader takes.
template<size_t N> struct KeyTable
{
    static_assert(N < 48, "the bucket table holds fewer keys");
    static constexpr size_t bucketCount = 64;

    std::array<std::u16string_view, N> names;
    // slot + 1 of each name by keyHash, 0 for an empty bucket: one pass over
    // the members of an item finds each key's slot without comparing them all.
    std::array<quint8, bucketCount> buckets {};

    consteval size_t operator()(std::u16string_view name) const
    {
        for (size_t i = 0; i < N; ++i) {
            if (names[i] == name)
                return i;
        }
        throw "key not in the table";
    }

    template<typename Text> static constexpr size_t keyHash(const Text& key)
    {
        const size_t size = size_t(key.size());
        if (size == 0)
            return 0;
        const auto unit = [&](size_t i) { return size_t(static_cast<unsigned char>(key[i])); };
        return (size * 7 + unit(0) * 31 + unit(size / 2) * 5 + unit(size - 1)) % bucketCount;
    }

    // The slot of an object key given as UTF-8 bytes; N when it is not in the table.
    size_t find(QByteArrayView key) const
    {
        for (size_t bucket = keyHash(key);; bucket = (bucket + 1) % bucketCount) {
            const size_t entry = buckets[bucket];
            if (entry == 0)
                return N;
            const size_t slot = entry - 1;
            if (size_t(key.size()) == names[slot].size()
                && std::memcmp(key.data(), bytes[slot].data(), key.size()) == 0)
                return slot;
        }
    }

    // The names as bytes, for comparing with keys read in place.
    static constexpr size_t longestName = 32;
    std::array<std::array<char, longestName>, N> bytes {};
};
template<typename... Names> consteval auto keyTable(Names... names)
{
    KeyTable<sizeof...(Names)> table { { std::u16string_view(names)... } };
    for (size_t i = 0; i < table.names.size(); ++i) {
        size_t bucket = KeyTable<sizeof...(Names)>::keyHash(table.names[i]);
        while (table.buckets[bucket] != 0)
            bucket = (bucket + 1) % KeyTable<sizeof...(Names)>::bucketCount;
        table.buckets[bucket] = quint8(i + 1);
        if (table.names[i].size() > table.longestName)
            throw "key too long for the table";
        for (size_t c = 0; c < table.names[i].size(); ++c) {
            if (table.names[i][c] >= 0x80)
                throw "keys are ASCII";
            table.bytes[i][c] = char(table.names[i][c]);
        }
    }
    return table;
}

template<size_t N> class ItemFields
{
public:
    ItemFields(const QJsonObject& item, const KeyTable<N>& table)
        : m_table(table)
    {
        for (size_t i = 0; i < N; ++i)
            m_values[i] = item.value(QStringView(table.names[i]));
    }
    // An absent key gives null, which the reads above take as absent.
    Field operator()(size_t slot) const { return { m_values[slot], m_table.names[slot] }; }

private:
    const KeyTable<N>& m_table;
    std::array<QJsonValue, N> m_values;
};

template<size_t N> ItemFields<N> fieldsOf(const QJsonObject& item, const KeyTable<N>& table)
{
    return ItemFields<N>(item, table);
}

// Texts that repeat from item to item; a QJsonValue makes a new text anyway.
inline std::optional<QString> optionalSharedText(Field field)
{
    return optionalText(field);
}
inline QString sharedText(Field field)
{
    return text(field);
}
inline QString requiredSharedText(Field field)
{
    return requiredText(field);
}
inline bool textIs(const QJsonValue& value, QStringView text)
{
    return value.toString() == text;
}

// Ticks of 100 ns to whole seconds, rounded up.
qint64 ticksToSeconds(qint64 ticks);

// XML attributes of one element (any element record with attribute()).
template<typename Element> QString attr(const Element& element, QStringView key)
{
    return element.attributeOr(key);
}
template<typename Element> std::optional<QString> optionalAttr(const Element& element, QStringView key)
{
    return element.attribute(key);
}
std::optional<qint64> parseStrictInteger(QStringView key, const QString& text);
std::optional<qint64> parseLenientInteger(const QString& text);
std::optional<double> parseReal(const QString& text);
std::optional<QDateTime> epochSeconds(QStringView key, const std::optional<QString>& text);

// A malformed text fails; absent gives the fallback.
template<typename Element> qint64 strictInteger(const Element& element, QStringView key, qint64 fallback)
{
    const std::optional<QString> value = element.attribute(key);
    return value ? *parseStrictInteger(key, *value) : fallback;
}
// A malformed text counts as absent.
template<typename Element> std::optional<qint64> lenientInteger(const Element& element, QStringView key)
{
    const std::optional<QString> value = element.attribute(key);
    return value ? parseLenientInteger(*value) : std::nullopt;
}
template<typename Element> std::optional<double> lenientRealAttr(const Element& element, QStringView key)
{
    const std::optional<QString> value = element.attribute(key);
    return value ? parseReal(*value) : std::nullopt;
}
template<typename Element> std::optional<QDateTime> epochAttr(const Element& element, QStringView key)
{
    return epochSeconds(key, element.attribute(key));
}
template<typename Element> std::optional<QDateTime> localDateTimeAttr(const Element& element, QStringView key)
{
    const std::optional<QString> value = element.attribute(key);
    return value ? parseServerDateTime(*value) : std::nullopt;
}

QStringList oneElement(const std::optional<QString>& value);

} // namespace reader_fields
