#pragma once

#include <cmath>
#include <concepts>
#include <limits>
#include <optional>
#include <utility>

// Every number read from a server answer or a stored file goes through here on
// its way into a narrower type: converting a double that does not fit is
// undefined, and a wide integer would wrap. A value that does not fit (and a
// NaN or an infinity) gives none; a fraction is cut towards zero.
template<std::integral T, typename V>
requires std::is_arithmetic_v<V> std::optional<T> numberAs(V value)
{
    if constexpr (std::is_floating_point_v<V>) {
        if (!std::isfinite(value))
            return std::nullopt;
        const long double whole = std::trunc(static_cast<long double>(value));
        // Both bounds are powers of two (or zero), so exact in a long double.
        constexpr long double below = static_cast<long double>(std::numeric_limits<T>::min()) - 1.0L;
        constexpr long double above = static_cast<long double>(std::numeric_limits<T>::max()) + 1.0L;
        if (!(whole > below && whole < above))
            return std::nullopt;
        return static_cast<T>(whole);
    } else if constexpr (std::is_same_v<V, bool>) {
        return static_cast<T>(value);
    } else {
        if (!std::in_range<T>(value))
            return std::nullopt;
        return static_cast<T>(value);
    }
}

// The same with the field's neutral value in place of none.
template<std::integral T, typename V>
requires std::is_arithmetic_v<V> T numberAs(V value, T neutral)
{
    return numberAs<T>(value).value_or(neutral);
}

template<std::integral T, typename V>
requires std::is_arithmetic_v<V> std::optional<T> numberAs(const std::optional<V>& value)
{
    return value ? numberAs<T>(*value) : std::nullopt;
}

// An absent value and one that does not fit both give the neutral value.
template<std::integral T, typename V>
requires std::is_arithmetic_v<V> T numberAs(const std::optional<V>& value, T neutral)
{
    return value ? numberAs<T>(*value, neutral) : neutral;
}
