#pragma once

#include "XqBase/common/Enum.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

// The look-ups by value and by name that property code uses to read and write a named
// enumeration (XQ_ENUM) as text, e.g. the ruler's RulerViewOrientation. Any thread.
namespace Glass {

// The table index of the first member whose value equals `value` exactly.
template <XqCore::NamedEnum E> std::optional<std::size_t> FindValueIndex(std::int64_t value) noexcept
{
    using Info = XqCore::EnumDetail::InfoOf<E>;
    for (std::size_t i = 0; i < Info::kCount; ++i) {
        if (static_cast<std::int64_t>(Info::kValues[i]) == value)
            return i;
    }
    return std::nullopt;
}

// The table index of the first member whose declared name equals the text, ASCII letters folded;
// the text must have exactly the name's length (nothing is trimmed).
template <XqCore::NamedEnum E> std::optional<std::size_t> FindNameIndex(const char* text) noexcept
{
    return XqCore::EnumDetail::InfoOf<E>::Table().FindNoCase(text ? std::string_view(text) : std::string_view());
}

// The member's name; null when no member has the value.
template <XqCore::NamedEnum E> const char* ToName(E value) noexcept
{
    const std::optional<std::size_t> i = FindValueIndex<E>(static_cast<std::int64_t>(value));
    return i ? XqCore::EnumNames<E>()[*i] : nullptr;
}

} // namespace Glass
