#pragma once

#include "model/JsonTape.h"
#include "model/ReaderFields.h"

// The reads of ReaderFields.h on a page read in place (JsonTape), with the same
// results and the same failures, so that one reader body serves both forms of
// an answer. The shared* reads give texts that repeat within a page (album,
// artist, container) as one string instead of a copy per item.
namespace reader_fields {

struct TapeField
{
    JsonTape::Value value;
    QStringView key;
};

std::optional<QString> optionalText(TapeField field);
QString text(TapeField field);
QString requiredText(TapeField field);
std::optional<QString> optionalSharedText(TapeField field);
QString sharedText(TapeField field);
QString requiredSharedText(TapeField field);
QString anyText(const JsonTape::Value& value);
std::optional<qint64> optionalInteger(TapeField field);
qint64 integer(TapeField field, qint64 fallback);
qint64 requiredInteger(TapeField field);
std::optional<bool> optionalBool(TapeField field);
bool requiredBool(TapeField field);
JsonTape::Object requiredObject(TapeField field);
JsonTape::Array requiredArray(TapeField field);
std::optional<JsonTape::Array> optionalArray(TapeField field);
std::optional<double> lenientReal(TapeField field);
double requiredReal(TapeField field);
std::optional<QDateTime> localDateTime(TapeField field);
QStringList oneElement(TapeField field);
std::pair<QStringList, QStringList> eachTextPair(TapeField list, QStringView firstKey, QStringView secondKey);
// Whether the value is a text equal to the given one.
bool textIs(const JsonTape::Value& value, QStringView text);

// The keys of a reader's table taken from one item in a single pass over its
// members; of repeated keys the last counts, as in QJsonObject.
template<size_t N> class TapeItemFields
{
public:
    TapeItemFields(const JsonTape::Object& item, const KeyTable<N>& table)
        : m_table(table)
    {
        item.forEach([this](QByteArrayView name, const JsonTape::Value& value) {
            const size_t slot = m_table.find(name);
            if (slot < N)
                m_values[slot] = value;
        });
    }
    TapeField operator()(size_t slot) const { return { m_values[slot], m_table.names[slot] }; }

private:
    const KeyTable<N>& m_table;
    std::array<JsonTape::Value, N> m_values;
};

template<size_t N> TapeItemFields<N> fieldsOf(const JsonTape::Object& item, const KeyTable<N>& table)
{
    return TapeItemFields<N>(item, table);
}

} // namespace reader_fields
