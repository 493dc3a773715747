/*
 * Builds JSON trees that remember insertion order and renders them as compact UTF-8 text, or
 * converts them to Qt's JSON types. An object is held as two parallel vectors, m_keys and m_items,
 * where equal indexes belong together; an array uses m_items alone. toText() walks the tree
 * through the recursive write(), which sends keys and strings through writeString() for escaping.
 * toJsonValue() and toJsonObject() call each other for nested values, and there the insertion
 * order is lost because QJsonObject sorts its keys.
 */
#include "core/OrderedJson.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QLocale>

#include <cmath>

OrderedJson::OrderedJson(const QStringList& values)
    : m_type(Type::Array)
{
    for (const QString& value : values)
        m_items.emplace_back(value);
}

OrderedJson OrderedJson::object(std::initializer_list<Member> members)
{
    OrderedJson result;
    result.m_type = Type::Object;
    // Goes through insert, so a key listed twice keeps its first position and takes the last
    // value.
    for (const Member& member : members)
        result.insert(member.first, member.second);
    return result;
}

OrderedJson OrderedJson::array(std::initializer_list<OrderedJson> items)
{
    OrderedJson result;
    result.m_type = Type::Array;
    for (const OrderedJson& item : items)
        result.m_items.push_back(item);
    return result;
}

// Searches the keys one by one, so the cost grows with the object's size. Replacing a in {a:1,
// b:2} with 3 gives {a:3, b:2}. New keys must be pushed to both vectors to keep the indexes
// paired.
OrderedJson& OrderedJson::insert(const QString& key, OrderedJson value)
{
    Q_ASSERT(m_type == Type::Object);
    for (std::size_t i = 0; i < m_keys.size(); ++i) {
        if (m_keys[i] == key) {
            m_items[i] = std::move(value);
            return *this;
        }
    }
    m_keys.push_back(key);
    m_items.push_back(std::move(value));
    return *this;
}

OrderedJson& OrderedJson::append(OrderedJson value)
{
    Q_ASSERT(m_type == Type::Array);
    m_items.push_back(std::move(value));
    return *this;
}

QStringList OrderedJson::keys() const
{
    return QStringList(m_keys.begin(), m_keys.end());
}

// The pointer refers into m_items, so a later insert or append on this object may leave it
// dangling. A missing key gives nullptr, as does any value that is not an object.
const OrderedJson* OrderedJson::value(const QString& key) const
{
    for (std::size_t i = 0; i < m_keys.size(); ++i) {
        if (m_keys[i] == key)
            return &m_items[i];
    }
    return nullptr;
}

QByteArray OrderedJson::toText() const
{
    QByteArray out;
    write(out);
    return out;
}

namespace {
void writeString(QByteArray& out, const QString& text)
{
    out.append('"');
    const QByteArray utf8 = text.toUtf8();
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        const char c = utf8[i];
        // Plain char may be signed; without the cast, bytes from 0x80 up could be negative and be
        // taken for control characters below.
        const auto byte = static_cast<unsigned char>(c);
        // A reader that decodes with QString::fromUtf8 drops a raw U+FEFF at the
        // start of a text; escaped, it reads back as itself.
        if (byte == 0xEF && utf8.mid(i, 3) == "\xEF\xBB\xBF") {
            out.append("\\ufeff");
            // Skips two of the three bytes; the loop's own increment takes the third.
            i += 2;
            continue;
        }
        switch (c) {
        case '"':
            out.append("\\\"");
            break;
        case '\\':
            out.append("\\\\");
            break;
        case '\b':
            out.append("\\b");
            break;
        case '\f':
            out.append("\\f");
            break;
        case '\n':
            out.append("\\n");
            break;
        case '\r':
            out.append("\\r");
            break;
        case '\t':
            out.append("\\t");
            break;
        default:
            if (byte < 0x20) {
                out.append("\\u00");
                out.append(QByteArray::number(byte, 16).rightJustified(2, '0'));
            } else {
                out.append(c);
            }
        }
    }
    out.append('"');
}
} // namespace

void OrderedJson::write(QByteArray& out) const
{
    switch (m_type) {
    case Type::Null:
        out.append("null");
        break;
    case Type::Bool:
        out.append(m_bool ? "true" : "false");
        break;
    case Type::Integer:
        out.append(QByteArray::number(m_integer));
        break;
    case Type::Double: {
        if (!std::isfinite(m_double)) {
            out.append("null"); // JSON has no NaN or infinity
            break;
        }
        // The shortest form that reads back as the same double, so 0.1 stays "0.1". A whole 3
        // comes out as "3" and gets ".0" below, while "1e+30" is left alone because its exponent
        // already marks it.
        QByteArray number = QByteArray::number(m_double, 'g', QLocale::FloatingPointShortest);
        // Keep a decimal field recognisable as one when the value is whole.
        if (!number.contains('.') && !number.contains('e') && !number.contains("inf"))
            number.append(".0");
        out.append(number);
        break;
    }
    case Type::String:
        writeString(out, m_string);
        break;
    case Type::Array:
        out.append('[');
        for (std::size_t i = 0; i < m_items.size(); ++i) {
            if (i > 0)
                out.append(',');
            m_items[i].write(out);
        }
        out.append(']');
        break;
    case Type::Object:
        out.append('{');
        for (std::size_t i = 0; i < m_items.size(); ++i) {
            if (i > 0)
                out.append(',');
            writeString(out, m_keys[i]);
            out.append(':');
            m_items[i].write(out);
        }
        out.append('}');
        break;
    }
}

QJsonValue OrderedJson::toJsonValue() const
{
    switch (m_type) {
    case Type::Null:
        return QJsonValue(QJsonValue::Null);
    case Type::Bool:
        return QJsonValue(m_bool);
    case Type::Integer:
        return QJsonValue(m_integer);
    case Type::Double:
        // Matches write(), which also renders a value that is not finite as null.
        return std::isfinite(m_double) ? QJsonValue(m_double) : QJsonValue(QJsonValue::Null);
    case Type::String:
        return QJsonValue(m_string);
    case Type::Array: {
        QJsonArray array;
        for (const OrderedJson& item : m_items)
            array.append(item.toJsonValue());
        return array;
    }
    case Type::Object:
        return toJsonObject();
    }
    return {};
}

// Gives an empty object for every other type, since only objects fill m_keys.
QJsonObject OrderedJson::toJsonObject() const
{
    QJsonObject object;
    for (std::size_t i = 0; i < m_keys.size(); ++i)
        object.insert(m_keys[i], m_items[i].toJsonValue());
    return object;
}
