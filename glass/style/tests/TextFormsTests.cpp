/*
 * Pins the text forms of floats, ints, bools, Float4Dim, points and optional floats, and the
 * pieces that the two list splitters give. ToString is held against fixed texts and, for floats,
 * against Python's five-decimal format. FromString answers with an optional, so the tables use
 * nullopt for texts that must be refused. The rules differ by type: what one reader refuses,
 * another takes as zero.
 */
#include "glass/style/TextForms.h"

#include "glass/style/tests/PythonFloats.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <random>
#include <sstream>

namespace TextFormsTests {

using Glass::Private::Float4Dim;
using Glass::Private::FromString;
using Glass::Private::String;
using Glass::Private::ToString;
using Point = Glass::Geometry::PointType<float>;

// Converts to std::string so that whole lists can be compared with a plain expected vector.
std::vector<std::string> Pieces(const std::vector<String>& pieces)
{
    std::vector<std::string> out;
    for (const String& p : pieces)
        out.push_back(p.StdString());
    return out;
}

TEST(ScalarTextForms, FloatWriterAgreesWithPython)
{
    std::mt19937 rng(111);
    // The fixed values cover the trimming: 100 is "100.00000" and ends as "100", because the point
    // stops the zeros before it from being stripped. 0.000004 rounds to "0.00000" and becomes "0",
    // while -0 keeps its sign as "-0".
    std::vector<float> values = {3.0f, 0.1f, 1.234567f, 0.000004f, -0.0f, 100.0f, 2.5f, 1e20f};
    for (const float v : GlassStyleTest::RandomMagnitudes(rng, 300, -6, 7))
        values.push_back(v);
    // ('%.5f' % x) stripped of trailing zeros, then of a trailing point.
    const std::vector<std::string> lines = GlassStyleTest::PythonLinesPerFloat(
        values, "    t = ('%.5f' % v).rstrip('0')\n"
                "    print(t[:-1] if t.endswith('.') else t)\n");
    // The helper returns an empty list when Python fails or the line count is off. Going on would
    // run the iterator past the end.
    ASSERT_FALSE(lines.empty());
    auto line = lines.begin();
    for (const float v : values) {
        const std::string expected = *line++;
        EXPECT_EQ(ToString(v).StdString(), expected) << v;
        const std::optional<float> back = FromString<float>(ToString(v));
        ASSERT_TRUE(back) << expected;
        // Five decimals lose up to 5e-6, so 0.000004 may come back as 0. The relative part allows
        // for float rounding in large values.
        EXPECT_NEAR(*back, v, 5e-6 + std::fabs(v) * 1e-6) << expected;
    }
    EXPECT_EQ(ToString(std::nanf("")).StdString(), "nan");
}

TEST(ScalarTextForms, FloatReaderTakesFiniteNumbersOnly)
{
    // Blanks around the number and a trailing f are accepted. Text after a complete number is not,
    // as "1 2" shows, nor is a hex float or a value beyond float range.
    const struct {
        const char* text;
        std::optional<float> value;
    } cases[] = {{"2.5f", 2.5f}, {" 3 ", 3.0f}, {"1.5e2", 150.0f}, {"nan", std::nullopt}, {"inf", std::nullopt},
                 {"1e39", std::nullopt}, {"0x1p3", std::nullopt}, {"abc", std::nullopt}, {"", std::nullopt},
                 {"1 2", std::nullopt}};
    for (const auto& c : cases)
        EXPECT_EQ(FromString<float>(c.text), c.value) << c.text;
}

TEST(ScalarTextForms, IntWithItsHexFallback)
{
    // Decimal is tried before hex: "10" is 10, but "12ab" is 0x12ab, 4779. Eight hex digits fill
    // the int's bits, so "FFFFFFFF" is -1. "2147483648" is too large for an int and, as ten hex
    // digits, for 32 bits too. Blank text counts as 0.
    const struct {
        const char* text;
        std::optional<int> value;
    } cases[] = {{"", 0},          {"  ", 0},            {" 12 ", 12},         {"-5", -5},       {"ff", 255},        {"FF", 255},
                 {"12ab", 4779},   {"1e", 30},           {"0x10", 16},     {"0x1F", 31},       {"0x1Fzz", 31},
                 {"10", 10},       {"FFFFFFFF", -1},     {"12g", std::nullopt}, {"FFFFFFFFF", std::nullopt},
                 {"2147483648", std::nullopt}, {"abc def", std::nullopt}};
    for (const auto& c : cases)
        EXPECT_EQ(FromString<int>(c.text), c.value) << c.text;
    EXPECT_EQ(ToString(-42).StdString(), "-42");
    EXPECT_EQ(ToString(true).StdString(), "true");
    EXPECT_EQ(FromString<bool>("TRUE"), true);
    EXPECT_EQ(FromString<bool>("0"), false);
    EXPECT_EQ(FromString<bool>("yes"), std::nullopt);
}

TEST(ScalarTextForms, Float4DimAndPoint)
{
    EXPECT_EQ(ToString(Float4Dim(4.0f)).StdString(), "4");
    EXPECT_EQ(ToString(Float4Dim(std::array<float, 4>{1, 2, 3, 4})).StdString(), "1 2 3 4");
    // Each row sets either `four` or `one`, which also tells which alternative of the variant is
    // expected. Unreadable pieces become 0 here instead of failing the read: "1 x 3 nan" gives 1,
    // 0, 3, 0.
    const struct {
        const char* text;
        std::optional<std::array<float, 4>> four;
        std::optional<float> one;
    } cases[] = {
        {"5", std::nullopt, 5.0f},
        {"abc", std::nullopt, 0.0f},
        {"1, 2, 3, 4", std::array<float, 4>{1, 2, 3, 4}, std::nullopt},
        {"1 2 3 4", std::array<float, 4>{1, 2, 3, 4}, std::nullopt},
        {"1 x 3 nan", std::array<float, 4>{1, 0, 3, 0}, std::nullopt},
    };
    for (const auto& c : cases) {
        const std::optional<Float4Dim> read = FromString<Float4Dim>(c.text);
        ASSERT_TRUE(read) << c.text;
        if (c.one) {
            // The alternative must be confirmed first, as boost::get throws when the variant holds
            // the other one.
            ASSERT_EQ(read->which(), 0) << c.text;
            EXPECT_EQ(boost::get<float>(*read), *c.one) << c.text;
        } else {
            ASSERT_EQ(read->which(), 1) << c.text;
            EXPECT_EQ((boost::get<std::array<float, 4>>(*read)), *c.four) << c.text;
        }
    }
    // Only one or four pieces make a Float4Dim; other counts are refused.
    for (const char* text : {"1,2", "1 2", "1,2,3", "1 2 3 4 5"})
        EXPECT_FALSE(FromString<Float4Dim>(text)) << text;

    EXPECT_EQ(ToString(Point{1, 2.5f}).StdString(), "1 2.5");
    for (const char* text : {"1, 2", "1,2", "1 2"})
        EXPECT_EQ(FromString<Point>(text), (Point{1, 2})) << text;
    // A point is stricter than a Float4Dim: one unreadable coordinate fails the whole read, and so
    // do two blanks in a row.
    for (const char* text : {"1  2", "1 2 3", "1", "1,nan", "a,b"})
        EXPECT_EQ(FromString<Point>(text), std::nullopt) << text;
}

TEST(ScalarTextForms, OptionalFloat)
{
    EXPECT_EQ(ToString(std::optional<float>()).StdString(), "nullopt");
    EXPECT_EQ(ToString(std::optional<float>(1.5f)).StdString(), "1.5");
    // The outer optional says whether the text could be read, the inner one is the value. Here
    // std::in_place makes a successful read of an empty value, unlike the plain nullopt expected
    // for "Nullopt", which is a failed read.
    EXPECT_EQ(FromString<std::optional<float>>("nullopt"), std::optional<std::optional<float>>(std::in_place));
    EXPECT_EQ(FromString<std::optional<float>>("2"), std::optional<std::optional<float>>(2.0f));
    EXPECT_EQ(FromString<std::optional<float>>("Nullopt"), std::nullopt);
}

TEST(ScalarTextForms, Splitters)
{
    using Glass::Private::SplitBlankList;
    using Glass::Private::SplitCommaList;
    // A leading # does not reach the pieces here, but in the comma list below it leaves a blank in
    // its place. Comma pieces keep their blanks. The blank list trims both ends and splits at each
    // single blank, so two in a row give an empty piece and an inner tab stays. Empty text still
    // gives one piece.
    EXPECT_EQ(Pieces(SplitBlankList("#ff0000 0.5")), (std::vector<std::string>{"ff0000", "0.5"}));
    EXPECT_EQ(Pieces(SplitCommaList("a,,b")), (std::vector<std::string>{"a", "", "b"}));
    EXPECT_EQ(Pieces(SplitCommaList("#a, b")), (std::vector<std::string>{" a", " b"}));
    EXPECT_EQ(Pieces(SplitBlankList("\t a  b\tc \n")), (std::vector<std::string>{"a", "", "b\tc"}));
    EXPECT_EQ(Pieces(SplitBlankList("")), (std::vector<std::string>{""}));
}

} // namespace TextFormsTests
