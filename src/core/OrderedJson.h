#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <initializer_list>
#include <optional>
#include <utility>
#include <vector>

// A JSON value whose objects keep their keys in the order they were added.
// QJsonObject sorts its keys, but the stored settings texts and the transfer
// payload have a fixed key order, so writers build these and render the text
// themselves.
class OrderedJson
{
public:
    enum class Type { Null, Bool, Integer, Double, String, Array, Object };
    using Member = std::pair<QString, OrderedJson>;

    OrderedJson() = default;
    OrderedJson(std::nullptr_t) { }
    OrderedJson(bool value)
        : m_type(Type::Bool)
        , m_bool(value)
    {
    }
    OrderedJson(int value)
        : m_type(Type::Integer)
        , m_integer(value)
    {
    }
    OrderedJson(qint64 value)
        : m_type(Type::Integer)
        , m_integer(value)
    {
    }
    OrderedJson(double value)
        : m_type(Type::Double)
        , m_double(value)
    {
    }
    OrderedJson(const QString& value)
        : m_type(Type::String)
        , m_string(value)
    {
    }
    OrderedJson(const QStringList& values);
    // A bare C string would otherwise silently become a bool.
    OrderedJson(const char*) = delete;
    template<typename T> OrderedJson(const std::optional<T>& value)
    {
        if (value)
            *this = OrderedJson(*value);
    }

    static OrderedJson object(std::initializer_list<Member> members = {});
    static OrderedJson array(std::initializer_list<OrderedJson> items = {});
    template<typename List, typename Fn> static OrderedJson arrayOf(const List& list, Fn&& toJson)
    {
        OrderedJson result = array();
        for (const auto& item : list)
            result.append(toJson(item));
        return result;
    }

    Type type() const { return m_type; }
    bool isNull() const { return m_type == Type::Null; }

    // Appends to an object (a key already present is replaced in place).
    OrderedJson& insert(const QString& key, OrderedJson value);
    OrderedJson& append(OrderedJson value);

    // Object members in order; empty for every other type.
    QStringList keys() const;
    const OrderedJson* value(const QString& key) const;

    // Compact JSON text, UTF-8.
    QByteArray toText() const;
    QJsonValue toJsonValue() const;
    QJsonObject toJsonObject() const;

private:
    void write(QByteArray& out) const;

    Type m_type = Type::Null;
    bool m_bool = false;
    qint64 m_integer = 0;
    double m_double = 0.0;
    QString m_string;
    std::vector<QString> m_keys;
    std::vector<OrderedJson> m_items;
};
