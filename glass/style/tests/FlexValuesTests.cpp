/*
 * Checks the text forms of flex lengths, of edge and gutter lists built from them, and of the
 * enumeration names. Small helpers build the expected lists and compare them with NaN equal to
 * NaN, since an unset or automatic length may hold NaN. Tables fix the exact rules, Python
 * confirms the number format, and random lists check that writing and reading fit together. Lists
 * have two kinds of bad input: some texts give no value, others end the reading and keep what came
 * before.
 */
#include "glass/style/FlexEnums.h"
#include "glass/style/FlexValues.h"

#include "glass/style/tests/PythonFloats.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace FlexValuesTests {

using Glass::FlexEdge;
using Glass::FlexEdgeValues;
using Glass::FlexFloat;
using Glass::FlexGutter;
using Glass::FlexGutterValues;
using Glass::FlexUnit;

constexpr FlexUnit P = FlexUnit::Point;
constexpr FlexUnit Pc = FlexUnit::Percent;
// NaN is unequal even to itself, so table rows that use it must be compared through Same and not
// with ==.
const float kNaN = std::nanf("");

// Same unit, same value, NaN equal to NaN.
bool Same(const FlexFloat& a, const FlexFloat& b)
{
    // -0 and 0 count as equal here, so the sign of a zero is not checked.
    return a.unit == b.unit && (a.value == b.value || (std::isnan(a.value) && std::isnan(b.value)));
}

TEST(FlexFloatText, Reads)
{
    // Reading starts exactly at the first byte and ignores what follows the length. A bare number
    // is in points, so "10 %" gives 10 points: the blank ends the length before the '%' is seen.
    // For the same reason "10PX" and "10pt" pass as bare numbers, while a leading blank is
    // refused. NaN is accepted as a number, infinity is not.
    const struct {
        const char* text;
        std::optional<FlexFloat> length;
    } cases[] = {
        {"10", FlexFloat{10, P}},       {"10px", FlexFloat{10, P}},    {"+10px", FlexFloat{10, P}},
        {"12.5%", FlexFloat{12.5f, Pc}}, {"-3px", FlexFloat{-3, P}},    {"1e2px", FlexFloat{100, P}},
        {"10 px", FlexFloat{10, P}},    {"10 %", FlexFloat{10, P}},    {"10PX", FlexFloat{10, P}},
        {"10pt", FlexFloat{10, P}},     {"10pxabc", FlexFloat{10, P}}, {"nanpx", FlexFloat{kNaN, P}},
        {" 10px", std::nullopt},        {"AUTO", std::nullopt},        {"Auto", std::nullopt},
        {"", std::nullopt},             {"px", std::nullopt},          {"%", std::nullopt},
        {"infpx", std::nullopt},        {"-inf%", std::nullopt},
    };
    for (const auto& c : cases) {
        const std::optional<FlexFloat> read = FlexFloat::Parse(c.text);
        ASSERT_EQ(read.has_value(), c.length.has_value()) << c.text;
        if (read) {
            EXPECT_TRUE(Same(*read, *c.length)) << c.text;
        }
    }
    for (const char* text : {"auto", "autox"}) {
        const std::optional<FlexFloat> a = FlexFloat::Parse(text);
        ASSERT_TRUE(a) << text;
        EXPECT_EQ(a->unit, FlexUnit::Auto);
        // The bits are compared because no comparison of values can succeed on NaN. They fix the
        // quiet NaN that "auto" stores, whatever text follows the word.
        EXPECT_EQ(std::bit_cast<std::uint32_t>(a->value), 0x7fc00000u);
    }
}

TEST(FlexFloatText, WritesAndTellsSetFromUnset)
{
    // A zero value is written as "0" before the unit is looked at, so the percent sign is lost and
    // even an automatic zero prints "0". A length is unset when its unit is Undefined, or when its
    // value is NaN and the unit is not Auto. A unit outside the enumeration writes nothing but
    // still counts as set.
    const struct {
        FlexFloat length;
        const char* text;
        bool set;
    } cases[] = {
        {{0, P}, "0", true},
        {{-0.0f, Pc}, "0", true},
        {{0, FlexUnit::Undefined}, "0", false},
        {{0, FlexUnit::Auto}, "0", true},
        {{12.5f, Pc}, "12.5%", true},
        {{1000000, P}, "1e+06px", true},
        {{33.333333f, P}, "33.3333px", true},
        {{kNaN, P}, "nanpx", false},
        {{kNaN, Pc}, "nan%", false},
        {{kNaN, FlexUnit::Auto}, "auto", true},
        {{kNaN, FlexUnit::Undefined}, "", false},
        {{5, FlexUnit::Undefined}, "", false},
        {{5, static_cast<FlexUnit>(7)}, "", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.length.ToString(), c.text) << c.text;
        EXPECT_EQ(FlexFloat::IsSet(c.length), c.set) << c.text;
    }
}

// "{:g}" against Python's '%g' on random float32 magnitudes over the whole exponent range; every
// text reads back to the six digits written.
TEST(FlexFloatText, GeneralFormatAgreesWithPython)
{
    std::mt19937 rng(7);
    std::vector<float> values = GlassStyleTest::RandomMagnitudes(rng, 400, -12, 13);
    // Python prints two words for each float, the points form and the percent form. Only the first
    // has the special case for zero.
    const std::vector<std::string> lines =
        GlassStyleTest::PythonLinesPerFloat(values, "    print(('0' if v == 0 else '%gpx' % v), '%g%%' % v)\n");
    // An empty result must end the test here, because the loop dereferences the iterator without
    // comparing it with the end.
    ASSERT_FALSE(lines.empty());
    auto line = lines.begin();
    for (const float v : values) {
        std::string points, percent;
        std::istringstream(*line++) >> points >> percent;
        EXPECT_EQ(FlexFloat::ToString({v, P}), points) << v;
        // For zero Python prints "0%" but the writer prints "0", so the percent form is compared
        // only for other values.
        if (v != 0.0f) {
            EXPECT_EQ(FlexFloat::ToString({v, Pc}), percent) << v;
        }
        const std::optional<FlexFloat> back = FlexFloat::Parse(points);
        ASSERT_TRUE(back) << points;
        // Six significant digits are off by at most half a unit in the sixth. That is worst
        // relative to a number just above 1.00000, where it is 0.000005.
        EXPECT_NEAR(back->value, v, std::fabs(v) * 5e-6f) << points;
    }
}

FlexEdgeValues Edges(std::initializer_list<std::pair<FlexEdge::Value, FlexFloat>> set)
{
    // Starts from the default list, so edges that are not named stay unset. An edge named twice
    // keeps the later length without complaint.
    FlexEdgeValues edges;
    for (const auto& [edge, length] : set)
        edges[edge] = length;
    return edges;
}

FlexGutterValues Gutters(std::initializer_list<std::pair<FlexGutter::Value, FlexFloat>> set)
{
    FlexGutterValues gutters;
    for (const auto& [gutter, length] : set)
        gutters[gutter] = length;
    return gutters;
}

template <class List> bool SameList(const List& a, const List& b)
{
    // Compares every slot, the unset ones too, so a reader that fills an edge too many fails as
    // surely as one that misses an edge.
    for (std::size_t i = 0; i < a.values.size(); ++i)
        if (!Same(a.values[i], b.values[i]))
            return false;
    return true;
}

// "No value" (a repeated edge, a run too long) against "stops and keeps what it read" (junk, a
// comma, capitals, a blank inside an item).
TEST(FlexEdgeValuesText, Reads)
{
    using E = FlexEdge;
    // Bare lengths follow the CSS order: one sets All, two set Vertical and Horizontal, three set
    // Top, Horizontal and Bottom, four go clockwise from Top. They must form one run, which may
    // stand before or after named items; "10px left(1px) 20px" splits it and gives no value. So
    // does a slot filled twice: in "1px 2px 3px 4px left(5px)" the fourth length already took
    // Left. A NaN length counts as filled here, so "left(nan) left(1px)" is refused although the
    // first one is unset.
    const struct {
        const char* text;
        std::optional<FlexEdgeValues> edges;
    } cases[] = {
        {"10px", Edges({{E::All, {10, P}}})},
        {"10px 20%", Edges({{E::Vertical, {10, P}}, {E::Horizontal, {20, Pc}}})},
        {"1px 2px 3px", Edges({{E::Top, {1, P}}, {E::Horizontal, {2, P}}, {E::Bottom, {3, P}}})},
        {"1px 2px 3px 4px", Edges({{E::Top, {1, P}}, {E::Right, {2, P}}, {E::Bottom, {3, P}}, {E::Left, {4, P}}})},
        {"10px20px", Edges({{E::Vertical, {10, P}}, {E::Horizontal, {20, P}}})},
        {"auto 5px", Edges({{E::Vertical, {kNaN, FlexUnit::Auto}}, {E::Horizontal, {5, P}}})},
        {"left(5px) top(10%)", Edges({{E::Left, {5, P}}, {E::Top, {10, Pc}}})},
        {"left(5px)top(10%)", Edges({{E::Left, {5, P}}, {E::Top, {10, Pc}}})},
        {"  left(5px)\t\n", Edges({{E::Left, {5, P}}})},
        {"10px left(5px)", Edges({{E::All, {10, P}}, {E::Left, {5, P}}})},
        {"left(5px) 10px", Edges({{E::All, {10, P}}, {E::Left, {5, P}}})},
        {"left(1px) 2px 3px", Edges({{E::Left, {1, P}}, {E::Vertical, {2, P}}, {E::Horizontal, {3, P}}})},
        {"start(auto) end(1) horizontal(2%) vertical(3px) right(4) bottom(5)",
         Edges({{E::Start, {kNaN, FlexUnit::Auto}},
                {E::End, {1, P}},
                {E::Horizontal, {2, Pc}},
                {E::Vertical, {3, P}},
                {E::Right, {4, P}},
                {E::Bottom, {5, P}}})},
        {"LEFT(5px)", FlexEdgeValues{}},
        {"left( 5px)", FlexEdgeValues{}},
        {"junk", FlexEdgeValues{}},
        {"left(3px", FlexEdgeValues{}},
        {"left(5px) junk", Edges({{E::Left, {5, P}}})},
        {"left(5px),top(1px)", Edges({{E::Left, {5, P}}})},
        {"10px,20px", Edges({{E::All, {10, P}}})},
        {"", FlexEdgeValues{}},
        {"   ", FlexEdgeValues{}},
        {"left(nan)", Edges({{E::Left, {kNaN, P}}})},
        {"1px 2px 3px 4px 5px", std::nullopt},
        {"left(5px) left(6px)", std::nullopt},
        {"1px 2px 3px 4px left(5px)", std::nullopt},
        {"10px left(1px) 20px", std::nullopt},
        {"all(1px) 2px", std::nullopt},
        {"left(nan) left(1px)", std::nullopt},
    };
    for (const auto& c : cases) {
        const std::optional<FlexEdgeValues> read = FlexEdgeValues::Parse(c.text);
        // Tells a refused text from an accepted but empty list: "junk" must give a list with
        // nothing set, not an empty optional.
        ASSERT_EQ(read.has_value(), c.edges.has_value()) << c.text;
        if (read) {
            EXPECT_TRUE(SameList(*read, *c.edges)) << c.text << " -> " << read->ToString();
        }
    }
}

TEST(FlexEdgeValuesText, Writes)
{
    using E = FlexEdge;
    // Bare lengths are written only when the set edges are exactly those of one short form. Top
    // and Bottom alone do not qualify, so they are written by name, in index order with All last.
    // Equal lengths are not merged: four sides of 1px stay four items. Only set edges count, so a
    // NaN Left beside All still gives the single "1px".
    const struct {
        FlexEdgeValues edges;
        const char* text;
    } cases[] = {
        {Edges({{E::All, {10, P}}}), "10px"},
        {Edges({{E::All, {kNaN, FlexUnit::Auto}}}), "auto"},
        {Edges({{E::Vertical, {10, P}}, {E::Horizontal, {5, Pc}}}), "10px 5%"},
        {Edges({{E::Vertical, {5, P}}, {E::Horizontal, {10, P}}}), "5px 10px"},
        {Edges({{E::Top, {1, P}}, {E::Horizontal, {2, P}}, {E::Bottom, {3, P}}}), "1px 2px 3px"},
        {Edges({{E::Left, {4, P}}, {E::Top, {1, P}}, {E::Right, {2, P}}, {E::Bottom, {3, P}}}), "1px 2px 3px 4px"},
        {Edges({{E::Left, {1, P}}, {E::Top, {1, P}}, {E::Right, {1, P}}, {E::Bottom, {1, P}}}), "1px 1px 1px 1px"},
        {Edges({{E::Vertical, {1, P}}, {E::Horizontal, {1, P}}}), "1px 1px"},
        {Edges({{E::Top, {1, P}}, {E::Bottom, {3, P}}}), "top(1px) bottom(3px)"},
        {Edges({{E::Top, {1, P}}, {E::Right, {1, P}}, {E::Bottom, {1, P}}}), "top(1px) right(1px) bottom(1px)"},
        {Edges({{E::Left, {0, P}}, {E::All, {10, P}}}), "left(0) all(10px)"},
        {Edges({{E::Left, {4, P}}, {E::All, {2, P}}}), "left(4px) all(2px)"},
        {Edges({{E::All, {3, P}}, {E::Horizontal, {1, P}}, {E::Vertical, {2, P}}}),
         "horizontal(1px) vertical(2px) all(3px)"},
        {Edges({{E::Start, {kNaN, FlexUnit::Auto}}}), "start(auto)"},
        {Edges({{E::Left, {kNaN, P}}, {E::All, {1, P}}}), "1px"},
        {FlexEdgeValues{}, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.edges.ToString(), c.text);
}

TEST(FlexGutterValuesText, ReadsAndWrites)
{
    using G = FlexGutter;
    // With two bare lengths the first is Row and the second Column, though Column comes first in
    // the index order used for writing. "8px 4%" therefore comes back as "column(4%) row(8px)".
    // Two is the longest run, and a third bare length gives no value. The repeat rule is the same
    // as for edges: "1px all(2px)" fills All twice.
    const struct {
        const char* text;
        std::optional<FlexGutterValues> gutters;
        // Often differs from the input, since the writer has one fixed form. Null marks rows that
        // must be refused, where it is never used.
        const char* written;
    } cases[] = {
        {"8px", Gutters({{G::All, {8, P}}}), "8px"},
        {"8px 4%", Gutters({{G::Row, {8, P}}, {G::Column, {4, Pc}}}), "column(4%) row(8px)"},
        {"8px4px", Gutters({{G::Row, {8, P}}, {G::Column, {4, P}}}), "column(4px) row(8px)"},
        {"auto 5px", Gutters({{G::Row, {kNaN, FlexUnit::Auto}}, {G::Column, {5, P}}}), "column(5px) row(auto)"},
        {"row(8px) column(4px)", Gutters({{G::Row, {8, P}}, {G::Column, {4, P}}}), "column(4px) row(8px)"},
        {"row(8px)all(2px)", Gutters({{G::Row, {8, P}}, {G::All, {2, P}}}), "row(8px) all(2px)"},
        {"\trow(8px)\r\n all(2px) ", Gutters({{G::Row, {8, P}}, {G::All, {2, P}}}), "row(8px) all(2px)"},
        {"all(50%)", Gutters({{G::All, {50, Pc}}}), "50%"},
        {"10px row(5px)", Gutters({{G::All, {10, P}}, {G::Row, {5, P}}}), "row(5px) all(10px)"},
        {"row(5px) 10px", Gutters({{G::All, {10, P}}, {G::Row, {5, P}}}), "row(5px) all(10px)"},
        {"10px column(5px)", Gutters({{G::All, {10, P}}, {G::Column, {5, P}}}), "column(5px) all(10px)"},
        {"row(-4px)", Gutters({{G::Row, {-4, P}}}), "row(-4px)"},
        {"row(0%)", Gutters({{G::Row, {0, Pc}}}), "row(0)"},
        {"row(nan)", Gutters({{G::Row, {kNaN, P}}}), ""},
        {"Row(1px)", FlexGutterValues{}, ""},
        {"row( 1px)", FlexGutterValues{}, ""},
        {"row(1 px)", FlexGutterValues{}, ""},
        {"gap", FlexGutterValues{}, ""},
        {"row(1px) junk column(2px)", Gutters({{G::Row, {1, P}}}), "row(1px)"},
        {"row(1px),column(2px)", Gutters({{G::Row, {1, P}}}), "row(1px)"},
        {"", FlexGutterValues{}, ""},
        {"   ", FlexGutterValues{}, ""},
        {"1px 2px 3px", std::nullopt, nullptr},
        {"row(1px) row(2px)", std::nullopt, nullptr},
        {"1px 2px row(3px)", std::nullopt, nullptr},
        {"1px all(2px)", std::nullopt, nullptr},
        {"1px column(2px) 3px", std::nullopt, nullptr},
        {"row(nan) row(1px)", std::nullopt, nullptr},
    };
    for (const auto& c : cases) {
        const std::optional<FlexGutterValues> read = FlexGutterValues::Parse(c.text);
        ASSERT_EQ(read.has_value(), c.gutters.has_value()) << c.text;
        if (read) {
            EXPECT_TRUE(SameList(*read, *c.gutters)) << c.text;
            EXPECT_EQ(read->ToString(), c.written) << c.text;
        }
    }
}

// Random lists (any subset set, mixed units) come back with the same set entries and lengths.
template <class List> void RoundTrips(std::mt19937& rng)
{
    for (int k = 0; k < 500; ++k) {
        List list;
        for (FlexFloat& slot : list.values) {
            // Values 3 and 4 fall to the default branch, so about two slots in five stay unset and
            // many different subsets occur.
            switch (rng() % 5) {
            case 0:
                slot = {std::uniform_real_distribution<float>(-1000, 1000)(rng), P};
                break;
            case 1:
                // Whole percentages from 0 to 100 make an exact zero likely enough to reach the
                // special case for zero below.
                slot = {static_cast<float>(std::uniform_int_distribution<int>(0, 100)(rng)), Pc};
                break;
            case 2:
                slot = {kNaN, FlexUnit::Auto};
                break;
            default:
                break;
            }
        }
        const std::string text = list.ToString();
        const std::optional<List> back = List::Parse(text);
        ASSERT_TRUE(back) << text;
        for (std::size_t i = 0; i < list.values.size(); ++i) {
            const FlexFloat& a = list.values[i];
            const FlexFloat& b = back->values[i];
            // Set or unset must survive for each slot. What an unset slot holds is not written, so
            // the rest of the checks skip it.
            ASSERT_EQ(a.IsSet(), b.IsSet()) << text;
            if (!a.IsSet())
                continue;
            // Zero is written without its unit and a bare number reads as points, so 0% comes back
            // as 0 points.
            if (a.value == 0.0f) {
                EXPECT_TRUE(Same(b, FlexFloat{0, P})) << text;
            } else {
                EXPECT_EQ(a.unit, b.unit) << text;
                // An automatic length holds NaN, which EXPECT_NEAR cannot match, so for it the
                // unit is the whole check.
                if (a.unit != FlexUnit::Auto) {
                    EXPECT_NEAR(a.value, b.value, std::fabs(a.value) * 5e-6f) << text;
                }
            }
        }
    }
}

TEST(FlexListText, RandomListsRoundTrip)
{
    std::mt19937 rng(52);
    // A fatal failure returns only from RoundTrips, so the gutter lists are still tried. Both
    // calls draw from one generator; changing the first changes the lists of the second.
    RoundTrips<FlexEdgeValues>(rng);
    RoundTrips<FlexGutterValues>(rng);
}

TEST(FlexIndexNames, EdgesAndGutters)
{
    // The order is the index order of the slots, which is also the order in which named items are
    // written.
    const char* edges[] = {"left", "top", "right", "bottom", "start", "end", "horizontal", "vertical", "all"};
    for (int i = 0; i < 9; ++i)
        EXPECT_STREQ(FlexEdge::Name(i), edges[i]);
    // An index outside the range gives an empty string. EXPECT_STREQ treats a null pointer as
    // different from "", so null would fail here.
    EXPECT_STREQ(FlexEdge::Name(9), "");
    EXPECT_STREQ(FlexEdge::Name(-1), "");
    EXPECT_STREQ(FlexGutter::Name(0), "column");
    EXPECT_STREQ(FlexGutter::Name(2), "all");
    EXPECT_STREQ(FlexGutter::Name(3), "");
}

TEST(FlexEnumerationNames, WriteAndRead)
{
    using namespace Glass;
    EXPECT_EQ(FlexEnumName(FlexWrap::Nowrap), "Nowrap");
    // Names are matched without regard to case but not trimmed: a blank at either end finds
    // nothing.
    EXPECT_EQ(FlexEnumFromName<FlexWrap>("NOWRAP"), FlexWrap::Nowrap);
    EXPECT_EQ(FlexEnumFromName<FlexWrap>("nowrap"), FlexWrap::Nowrap);
    EXPECT_EQ(FlexEnumFromName<FlexWrap>(" Nowrap"), std::nullopt);
    EXPECT_EQ(FlexEnumFromName<FlexWrap>("Nowrap "), std::nullopt);
    EXPECT_EQ(FlexEnumFromName<FlexDirection>("rOW"), FlexDirection::Row);
    EXPECT_EQ(static_cast<int>(FlexDirection::Row), 2);

    EXPECT_EQ(FlexEnumName(FlexPosition::Relative), "Relative");
    EXPECT_EQ(FlexEnumName(FlexPosition::Absolute), "Absolute");
    EXPECT_EQ(FlexEnumFromName<FlexPosition>("absolute"), FlexPosition::Absolute);
    // This enumeration starts at 1, so 0 has no name and the value 2 has index 1. Index and value
    // must not be mixed up.
    EXPECT_EQ(static_cast<int>(*FlexEnumFromName<FlexPosition>("relative")), 1);
    EXPECT_EQ(FlexEnumName(static_cast<FlexPosition>(0)), "");
    EXPECT_EQ(FlexEnumName(static_cast<FlexPosition>(3)), "");
    EXPECT_EQ(FlexEnumIndex(static_cast<FlexPosition>(2)), 1u);

    // The two enumerations share names such as SpaceEvenly but not these three, so a lookup must
    // use the names of the type it was asked for.
    for (const char* text : {"Auto", "Stretch", "Baseline"}) {
        EXPECT_EQ(FlexEnumFromName<JustifyContent>(text), std::nullopt) << text;
        EXPECT_TRUE(FlexEnumFromName<FlexAlignment>(text)) << text;
    }
    EXPECT_EQ(FlexEnumFromName<JustifyContent>("SpaceEvenly"), JustifyContent::SpaceEvenly);
    EXPECT_EQ(static_cast<int>(*FlexEnumFromName<FlexAlignment>("SpaceEvenly")), 8);
    EXPECT_EQ(FlexEnumName(static_cast<FlexAlignment>(9)), "");
    EXPECT_EQ(FlexEnumIndex(static_cast<Overflow>(2)), 2u);
    EXPECT_EQ(FlexEnumIndex(static_cast<Overflow>(3)), std::nullopt);

    // Every member's name reads back as the member.
    const auto names = FlexEnumNames<FlexAlignment>();
    // The cast from index to member holds because this enumeration counts from 0 without gaps. For
    // FlexPosition, which starts at 1, it would be off by one.
    for (std::size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(FlexEnumFromName<FlexAlignment>(names[i]), static_cast<FlexAlignment>(i));
}

} // namespace FlexValuesTests
