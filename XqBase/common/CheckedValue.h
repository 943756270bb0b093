#pragma once

#include <utility>

namespace XqCore::Private {

// A value together with a validity flag: the result of every text-to-value conversion and the
// form of optional positions, counts and widths. An invalid value always holds a zero value.
template <typename T> struct checked_value {
    T value{};
    bool valid = false;

    constexpr checked_value() = default;
    constexpr checked_value(const T& v) : value(v), valid(true) {}
    constexpr checked_value(T&& v) : value(std::move(v)), valid(true) {}

    // Converts the value when valid; an invalid value stays invalid with a zero value.
    template <typename U> constexpr explicit(false) operator checked_value<U>() const
    {
        if (!valid)
            return checked_value<U>();
        return checked_value<U>(static_cast<U>(value));
    }

    constexpr bool IsValid() const { return valid; }
    // The value when valid, otherwise the fallback.
    constexpr T ValueOr(const T& fallback) const { return valid ? value : fallback; }

    friend constexpr bool operator==(const checked_value& a, const checked_value& b)
    {
        if (!a.valid || !b.valid)
            return a.valid == b.valid;
        return a.value == b.value;
    }
    friend constexpr bool operator==(const checked_value& a, const T& b) { return a.valid && a.value == b; }
};

} // namespace XqCore::Private
