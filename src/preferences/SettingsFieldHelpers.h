#pragma once

#include "core/JsonFields.h"

#include <optional>

// An ARGB colour stored as an integer. Older writers stored it signed, so a
// negative 32-bit value is the same colour.
inline std::optional<quint32> readArgb(const JsonFields& fields, const QString& key)
{
    const std::optional<qint64> value = fields.optionalInteger(key);
    if (!value)
        return std::nullopt;
    if (*value < -2147483648LL || *value > 0xFFFFFFFFLL)
        fields.fail(key, QStringLiteral("not a colour"));
    return quint32(*value);
}

inline OrderedJson argbJson(const std::optional<quint32>& colour)
{
    return colour ? OrderedJson(qint64(*colour)) : OrderedJson();
}
