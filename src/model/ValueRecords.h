#pragma once

#include "core/Enums.h"

#include <QDebug>
#include <QHashFunctions>
#include <QString>
#include <QStringList>

#include <optional>
#include <type_traits>

// Debug texts of the small shared records all read the same way:
// "Name{field: value, other: value}". The builder keeps that one rule in one place.

template<typename T> QString debugTextOf(const T& value)
{
    if constexpr (std::is_same_v<T, QString>) {
        return value;
    } else if constexpr (std::is_same_v<T, bool>) {
        return value ? QStringLiteral("true") : QStringLiteral("false");
    } else if constexpr (std::is_arithmetic_v<T>) {
        return QString::number(value);
    } else if constexpr (TolvaneEnum<T>) {
        return enumDebugText(value);
    } else {
        QString text;
        QDebug(&text).noquote().nospace() << value;
        return text;
    }
}

// An absent value reads "null", as the stored JSON forms write it.
template<typename T> QString debugTextOf(const std::optional<T>& value)
{
    return value ? debugTextOf(*value) : QStringLiteral("null");
}

class RecordDebugText
{
public:
    explicit RecordDebugText(const QString& recordName)
        : m_name(recordName)
    {
    }

    template<typename T> RecordDebugText& field(const QString& name, const T& value)
    {
        m_fields.append(name + QStringLiteral(": ") + debugTextOf(value));
        return *this;
    }

    QString text() const { return m_name + u'{' + m_fields.join(QStringLiteral(", ")) + u'}'; }
    operator QString() const { return text(); }

private:
    QString m_name;
    QStringList m_fields;
};

// A pair whose identity is its first member: the second rides along, so a set of
// pairs keeps one entry per first value.
template<typename First, typename Second> struct Pair
{
    First first;
    Second second;

    bool operator==(const Pair& other) const { return first == other.first; }

    QString debugText() const
    {
        return QStringLiteral("Pair{first: ") + debugTextOf(first) + QStringLiteral(", second: ") + debugTextOf(second)
            + u'}';
    }
};

template<typename First, typename Second> size_t qHash(const Pair<First, Second>& pair, size_t seed = 0)
{
    return qHash(pair.first, seed);
}

template<typename First, typename Second> QDebug operator<<(QDebug debug, const Pair<First, Second>& pair)
{
    QDebugStateSaver saver(debug);
    debug.noquote().nospace() << pair.debugText();
    return debug;
}
