/*
 * Reads and writes flexbox lengths, edge lists and gutter lists as text. Both list parsers run
 * ReadList, which accepts named items such as "left(4px)" mixed with shorthand runs such as "1px
 * 2px" and leaves the meaning of a run to the lambda it is given. ReadItem and ReadLength share
 * the cursor pos and move it only past text they accepted, so a failed attempt can be followed by
 * another at the same place. Writing uses a shorthand when exactly its slots are set, and named
 * items otherwise.
 */
#include "glass/style/FlexValues.h"

#include "glass/style/FlexEnums.h"
#include "glass/style/detail/FlexLength.h"
#include "glass/style/StyleSyntax.h"

#include <fmt/format.h>

#include <bit>
#include <cmath>
#include <span>

namespace Glass {

namespace {

// An edge or gutter list as it is being read: a slot filled twice fails the whole text.
template <std::size_t N> struct Slots {
    std::array<std::optional<FlexFloat>, N> slots{};

    bool Fill(std::size_t index, const FlexFloat& length)
    {
        // A repeat fails even with the same length: in "5px all(5px)" the run fills "all", then
        // the item finds it taken.
        if (slots[index])
            return false;
        slots[index] = length;
        return true;
    }
};

// One named item: name "(" length ")", no blanks inside.
template <std::size_t N>
std::optional<std::pair<std::size_t, FlexFloat>> ReadItem(std::string_view text, std::size_t& pos,
                                                          const std::array<std::string_view, N>& names)
{
    for (std::size_t index = 0; index < N; ++index) {
        // Each name starts from a fresh copy of pos, since a failed try may have moved it past the
        // name or the bracket.
        std::size_t at = pos;
        if (!Style::ReadLiteral(text, at, names[index]) || !Style::ReadLiteral(text, at, "("))
            continue;
        const std::optional<FlexFloat> length = Style::ReadLength(text, at);
        if (!length || !Style::ReadLiteral(text, at, ")"))
            continue;
        pos = at;
        return std::pair(index, *length);
    }
    return std::nullopt;
}

// Reads items and shorthand runs to the end of the text. `fillRun` gets the run's lengths (at most
// `maxRun`; a longer run fails the text) and fills their slots.
template <std::size_t N, std::size_t MaxRun, class FillRun>
std::optional<std::array<FlexFloat, N>> ReadList(std::string_view text, const std::array<std::string_view, N>& names,
                                                 FillRun fillRun)
{
    Slots<N> slots;
    std::size_t pos = 0;
    while (pos < text.size()) {
        Style::SkipBlanks(text, pos);
        if (const auto item = ReadItem(text, pos, names)) {
            Style::SkipBlanks(text, pos);
            if (!slots.Fill(item->first, item->second))
                return std::nullopt;
            continue;
        }
        std::array<FlexFloat, MaxRun> run{};
        std::size_t count = 0;
        std::optional<FlexFloat> length = Style::ReadLength(text, pos);
        while (length) {
            // One length too many fails the text: "1 2 3 4 5" is refused for edges at the fifth.
            if (count == MaxRun)
                return std::nullopt;
            run[count++] = *length;
            Style::SkipBlanks(text, pos);
            length = Style::ReadLength(text, pos);
        }
        // Neither an item nor a length was read, so pos stands still and another turn would loop
        // forever. Text of blanks alone ends here with no slot filled.
        if (count == 0)
            break;
        if (!fillRun(slots, std::span<const FlexFloat>(run.data(), count)))
            return std::nullopt;
    }
    std::array<FlexFloat, N> values{};
    for (std::size_t i = 0; i < N; ++i)
        values[i] = slots.slots[i].value_or(FlexFloat{});
    return values;
}

// The position in the table is the FlexEdge index: ReadItem returns it as the slot to fill and
// Name looks it up, so both orders must change together. The entries are whole literals ending in
// a zero byte, which lets Name return data() as a C string.
constexpr std::array<std::string_view, FlexEdge::kCount> kEdgeNames = {
    "left", "top", "right", "bottom", "start", "end", "horizontal", "vertical", "all"};
constexpr std::array<std::string_view, FlexGutter::kCount> kGutterNames = {"column", "row", "all"};

// The set entries as named items in index order, joined by one blank.
template <std::size_t N>
std::string NamedItems(const std::array<FlexFloat, N>& values, const std::array<std::string_view, N>& names)
{
    std::string text;
    for (std::size_t i = 0; i < N; ++i) {
        if (!values[i].IsSet())
            continue;
        if (!text.empty())
            text += ' ';
        text += fmt::format("{}({})", names[i], values[i].ToString());
    }
    return text;
}

// True when exactly the entries of `mask` (bit i for entry i) are set.
template <std::size_t N> bool ExactlySet(const std::array<FlexFloat, N>& values, unsigned mask)
{
    for (std::size_t i = 0; i < N; ++i) {
        if (values[i].IsSet() != (((mask >> i) & 1u) != 0))
            return false;
    }
    return true;
}

constexpr unsigned Bit(std::int32_t index)
{
    return 1u << index;
}

} // namespace

namespace Style {

std::optional<FlexFloat> ReadLength(std::string_view text, std::size_t& pos) noexcept
{
    std::size_t at = pos;
    if (const std::optional<float> number = ReadNumber(text, at)) {
        // Infinity is refused before pos moves, so the caller sees no length here.
        if (std::isinf(*number))
            return std::nullopt;
        if (ReadLiteral(text, at, "%")) {
            pos = at;
            return FlexFloat{*number, FlexUnit::Percent};
        }
        // The unit is optional, so the result is ignored: "12" and "12px" both give 12 points.
        ReadLiteral(text, at, "px");
        pos = at;
        return FlexFloat{*number, FlexUnit::Point};
    }
    if (ReadLiteral(text, at, "auto")) {
        pos = at;
        // The value is NaN, so ToString's test for zero cannot catch an auto length.
        return FlexFloat{std::bit_cast<float>(0x7fc00000u), FlexUnit::Auto};
    }
    return std::nullopt;
}

} // namespace Style

bool FlexFloat::IsSet(const FlexFloat& length) noexcept
{
    // Auto is accepted before the value is looked at because ReadLength gives it NaN; a point or
    // percent length holding NaN counts as unset.
    return length.unit != FlexUnit::Undefined && (length.unit == FlexUnit::Auto || !std::isnan(length.value));
}

std::optional<FlexFloat> FlexFloat::Parse(std::string_view text) noexcept
{
    std::size_t pos = 0;
    return Style::ReadLength(text, pos);
}

std::string FlexFloat::ToString(const FlexFloat& length)
{
    // Zero comes out bare whatever its unit, and ReadLength takes a bare number as points.
    if (length.value == 0.0f)
        return "0";
    switch (length.unit) {
    case FlexUnit::Point:
        return fmt::format("{:g}px", length.value);
    case FlexUnit::Percent:
        return fmt::format("{:g}%", length.value);
    case FlexUnit::Auto:
        return "auto";
    default:
        return {};
    }
}

const char* FlexEdge::Name(std::int32_t edge) noexcept
{
    return edge >= 0 && edge < static_cast<std::int32_t>(kCount) ? kEdgeNames[static_cast<std::size_t>(edge)].data()
                                                                  : "";
}

const char* FlexGutter::Name(std::int32_t gutter) noexcept
{
    return gutter >= 0 && gutter < static_cast<std::int32_t>(kCount)
               ? kGutterNames[static_cast<std::size_t>(gutter)].data()
               : "";
}

std::optional<FlexEdgeValues> FlexEdgeValues::Parse(std::string_view text) noexcept
{
    try {
        const auto values = ReadList<FlexEdge::kCount, 4>(
            text, kEdgeNames, [](Slots<FlexEdge::kCount>& slots, std::span<const FlexFloat> run) {
                // A run fills only the slots it stands for, without expanding them: "4px" sets
                // "all" and leaves "left" unset, and "1px 2px" sets vertical to 1 and horizontal
                // to 2 points.
                switch (run.size()) {
                case 1:
                    return slots.Fill(FlexEdge::All, run[0]);
                case 2:
                    return slots.Fill(FlexEdge::Vertical, run[0]) && slots.Fill(FlexEdge::Horizontal, run[1]);
                case 3:
                    return slots.Fill(FlexEdge::Top, run[0]) && slots.Fill(FlexEdge::Horizontal, run[1]) &&
                           slots.Fill(FlexEdge::Bottom, run[2]);
                // ReadList passes one to four lengths, so this is the run of four, clockwise from
                // the top; the name table starts at the left instead.
                default:
                    return slots.Fill(FlexEdge::Top, run[0]) && slots.Fill(FlexEdge::Right, run[1]) &&
                           slots.Fill(FlexEdge::Bottom, run[2]) && slots.Fill(FlexEdge::Left, run[3]);
                }
            });
        if (!values)
            return std::nullopt;
        FlexEdgeValues edges;
        edges.values = *values;
        return edges;
    } catch (...) {
        return std::nullopt;
    }
}

std::string FlexEdgeValues::ToString(const FlexEdgeValues& edges)
{
    using E = FlexEdge;
    const auto& v = edges.values;
    const auto text = [&](E::Value edge) { return edges[edge].ToString(); };
    // Each shorthand is used only when Parse would fill the same slots from it: top 1, horizontal
    // 2 and bottom 3 points give "1px 2px 3px", while left 4 alone gives "left(4px)". With nothing
    // set no mask matches and the text is empty.
    if (ExactlySet(v, Bit(E::All)))
        return text(E::All);
    if (ExactlySet(v, Bit(E::Vertical) | Bit(E::Horizontal)))
        return fmt::format("{} {}", text(E::Vertical), text(E::Horizontal));
    if (ExactlySet(v, Bit(E::Top) | Bit(E::Horizontal) | Bit(E::Bottom)))
        return fmt::format("{} {} {}", text(E::Top), text(E::Horizontal), text(E::Bottom));
    if (ExactlySet(v, Bit(E::Left) | Bit(E::Top) | Bit(E::Right) | Bit(E::Bottom)))
        return fmt::format("{} {} {} {}", text(E::Top), text(E::Right), text(E::Bottom), text(E::Left));
    return NamedItems(v, kEdgeNames);
}

std::optional<FlexGutterValues> FlexGutterValues::Parse(std::string_view text) noexcept
{
    try {
        const auto values = ReadList<FlexGutter::kCount, 2>(
            text, kGutterNames, [](Slots<FlexGutter::kCount>& slots, std::span<const FlexFloat> run) {
                if (run.size() == 1)
                    return slots.Fill(FlexGutter::All, run[0]);
                // Two lengths are row first, then column, the reverse of the name table: "10px
                // 20px" sets row to 10 and column to 20 points.
                return slots.Fill(FlexGutter::Row, run[0]) && slots.Fill(FlexGutter::Column, run[1]);
            });
        if (!values)
            return std::nullopt;
        FlexGutterValues gutters;
        gutters.values = *values;
        return gutters;
    } catch (...) {
        return std::nullopt;
    }
}

std::string FlexGutterValues::ToString(const FlexGutterValues& gutters)
{
    if (ExactlySet(gutters.values, Bit(FlexGutter::All)))
        return gutters[FlexGutter::All].ToString();
    return NamedItems(gutters.values, kGutterNames);
}

namespace FlexEnumDetail {

bool EqualNoCase(std::string_view a, std::string_view b) noexcept
{
    if (a.size() != b.size())
        return false;
    // Folding covers A to Z alone and ignores the locale, so other bytes must match exactly.
    // FlexEnumFromName relies on this: "row" finds "Row", while "row " already fails on its
    // length.
    const auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (fold(a[i]) != fold(b[i]))
            return false;
    }
    return true;
}

} // namespace FlexEnumDetail

} // namespace Glass
