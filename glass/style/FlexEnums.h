#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

// The enumerations of flexbox settings with their name tables. A member's name is also its text;
// names are read without regard to ASCII case and nothing is trimmed. The tables are constant
// data: nothing is prepared at load time.
namespace Glass {

enum class FlexDirection : std::int32_t { Column, ColumnReverse, Row, RowReverse };
enum class FlexWrap : std::int32_t { Nowrap, Wrap, WrapReverse };
// Bit-valued: the member at table index i has the value 1 << i.
enum class FlexPosition : std::int32_t { Relative = 1, Absolute = 2 };
enum class JustifyContent : std::int32_t { FlexStart, Center, FlexEnd, SpaceBetween, SpaceAround, SpaceEvenly };
enum class FlexAlignment : std::int32_t {
    Auto,
    FlexStart,
    Center,
    FlexEnd,
    Stretch,
    Baseline,
    SpaceBetween,
    SpaceAround,
    SpaceEvenly
};
enum class Overflow : std::int32_t { Visible, Hidden, Scroll };

template <class E> struct FlexEnumTable;

#define XQ_GLASS_FLEX_ENUM_TABLE(Type, Bits, ...)                                                          \
    template <> struct FlexEnumTable<Type> {                                                               \
        static constexpr std::string_view kTypeName = #Type;                                               \
        static constexpr std::string_view kNames[] = {__VA_ARGS__};                                        \
        static constexpr bool kBitValued = Bits;                                                           \
    }

XQ_GLASS_FLEX_ENUM_TABLE(FlexDirection, false, "Column", "ColumnReverse", "Row", "RowReverse");
XQ_GLASS_FLEX_ENUM_TABLE(FlexWrap, false, "Nowrap", "Wrap", "WrapReverse");
XQ_GLASS_FLEX_ENUM_TABLE(FlexPosition, true, "Relative", "Absolute");
XQ_GLASS_FLEX_ENUM_TABLE(JustifyContent, false, "FlexStart", "Center", "FlexEnd", "SpaceBetween", "SpaceAround",
                         "SpaceEvenly");
XQ_GLASS_FLEX_ENUM_TABLE(FlexAlignment, false, "Auto", "FlexStart", "Center", "FlexEnd", "Stretch", "Baseline",
                         "SpaceBetween", "SpaceAround", "SpaceEvenly");
XQ_GLASS_FLEX_ENUM_TABLE(Overflow, false, "Visible", "Hidden", "Scroll");

#undef XQ_GLASS_FLEX_ENUM_TABLE

namespace FlexEnumDetail {
bool EqualNoCase(std::string_view a, std::string_view b) noexcept;
} // namespace FlexEnumDetail

// The enumeration's own name ("FlexDirection").
template <class E> constexpr std::string_view FlexEnumTypeName() noexcept
{
    return FlexEnumTable<E>::kTypeName;
}

// The member names in table order.
template <class E> constexpr std::span<const std::string_view> FlexEnumNames() noexcept
{
    return FlexEnumTable<E>::kNames;
}

// The table index of a value; none for a value outside the numbering.
template <class E> constexpr std::optional<std::size_t> FlexEnumIndex(E value) noexcept
{
    const auto v = static_cast<std::int64_t>(value);
    const std::size_t count = std::size(FlexEnumTable<E>::kNames);
    for (std::size_t i = 0; i < count; ++i) {
        if (v == (FlexEnumTable<E>::kBitValued ? (std::int64_t{1} << i) : static_cast<std::int64_t>(i)))
            return i;
    }
    return std::nullopt;
}

// The member's name; "" for a value outside the numbering.
template <class E> std::string FlexEnumName(E value)
{
    if (const std::optional<std::size_t> i = FlexEnumIndex(value))
        return std::string(FlexEnumTable<E>::kNames[*i]);
    return {};
}

// The first member whose name equals the text, ASCII letters folded.
template <class E> std::optional<E> FlexEnumFromName(std::string_view text) noexcept
{
    const std::size_t count = std::size(FlexEnumTable<E>::kNames);
    for (std::size_t i = 0; i < count; ++i) {
        if (FlexEnumDetail::EqualNoCase(FlexEnumTable<E>::kNames[i], text))
            return static_cast<E>(FlexEnumTable<E>::kBitValued ? (1 << i) : static_cast<int>(i));
    }
    return std::nullopt;
}

} // namespace Glass
