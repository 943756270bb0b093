#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The plain value types of the flex properties: lengths, the per-edge and per-gutter lists and
// their text forms. Numbering follows the flexbox engine, so values reach a layout node
// untranslated. Plain data, copied bytewise; readers and writers are pure (any thread).
namespace Glass {

enum class FlexUnit : std::int32_t { Undefined = 0, Point = 1, Percent = 2, Auto = 3 };

struct FlexFloat {
    float value = 0.0f;
    FlexUnit unit = FlexUnit::Undefined;

    // Set when the unit is not Undefined and either it is Auto or the value is not NaN.
    static bool IsSet(const FlexFloat& length) noexcept;
    bool IsSet() const noexcept { return IsSet(*this); }

    // A percent length ("12.5%"), a point length ("12px" or "12") or "auto", from the first byte
    // with no blanks; what follows is ignored. Empty when no length starts the text; never throws.
    // A number may be NaN (an unset length) but not infinite.
    static std::optional<FlexFloat> Parse(std::string_view text) noexcept;
    static std::optional<FlexFloat> FromString(std::string_view text) noexcept { return Parse(text); }
    // "0" for any zero value, else "{:g}px", "{:g}%", "auto", or "" for Undefined.
    static std::string ToString(const FlexFloat& length);
    std::string ToString() const { return ToString(*this); }
};

// The index of an edge of margin and padding.
struct FlexEdge {
    enum Value : std::int32_t { Left, Top, Right, Bottom, Start, End, Horizontal, Vertical, All };
    static constexpr std::size_t kCount = 9;
    // "left" ... "all"; "" outside 0..8.
    static const char* Name(std::int32_t edge) noexcept;
};

// The index of a gap of a container.
struct FlexGutter {
    enum Value : std::int32_t { Column, Row, All };
    static constexpr std::size_t kCount = 3;
    // "column", "row", "all"; "" outside 0..2.
    static const char* Name(std::int32_t gutter) noexcept;
};

class FlexEdgeValues {
public:
    std::array<FlexFloat, FlexEdge::kCount> values{};

    FlexFloat& operator[](FlexEdge::Value edge) noexcept { return values[static_cast<std::size_t>(edge)]; }
    const FlexFloat& operator[](FlexEdge::Value edge) const noexcept
    {
        return values[static_cast<std::size_t>(edge)];
    }

    // Shorthand runs of one to four lengths ("1px 2px 3px 4px" fills top, right, bottom, left)
    // and named items ("left(5px)"), blanks between them. Reading stops at anything else and keeps
    // what it read; an edge given twice or a run of five or more gives no value.
    static std::optional<FlexEdgeValues> Parse(std::string_view text) noexcept;
    static std::optional<FlexEdgeValues> FromString(std::string_view text) noexcept { return Parse(text); }
    static std::string ToString(const FlexEdgeValues& edges);
    std::string ToString() const { return ToString(*this); }
};

class FlexGutterValues {
public:
    std::array<FlexFloat, FlexGutter::kCount> values{};

    FlexFloat& operator[](FlexGutter::Value gutter) noexcept { return values[static_cast<std::size_t>(gutter)]; }
    const FlexFloat& operator[](FlexGutter::Value gutter) const noexcept
    {
        return values[static_cast<std::size_t>(gutter)];
    }

    // As FlexEdgeValues::Parse with groups of one (all) or two (row, column) lengths.
    static std::optional<FlexGutterValues> Parse(std::string_view text) noexcept;
    static std::optional<FlexGutterValues> FromString(std::string_view text) noexcept { return Parse(text); }
    static std::string ToString(const FlexGutterValues& gutters);
    std::string ToString() const { return ToString(*this); }
};

} // namespace Glass
