/*
 * Checks the text forms of colours, gradients and the value that holds either, mostly through
 * tables of input and expected result. Readers and writers are tested apart first, then chained,
 * so that written text must read back. Gradient numbers are also compared with Python's formatting
 * on random data. The last fixture repeats the round trip with a comma as the decimal separator, a
 * static setting that it must put back for the tests that follow.
 */
#include "glass/style/Color.h"
#include "glass/style/FloatScale.h"
#include "glass/style/LinearGradient.h"

#include "XqBase/common/String.h"
#include "tools/testsupport/Python.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <sstream>

namespace ColorGradientTests {

using Glass::Color;
using Glass::ColorOrGradient;
using Glass::LinearGradient;
using Glass::ParseLinearGradient;

// EXPECT_FLOAT_EQ allows four units in the last place, enough for channels computed as n / 255
// along different routes. A NaN channel fails, since NaN equals nothing. The text is added to each
// failure because the callers loop over tables.
void ExpectColor(const Color& c, float r, float g, float b, float a, const std::string& what)
{
    EXPECT_FLOAT_EQ(c.red, r) << what;
    EXPECT_FLOAT_EQ(c.green, g) << what;
    EXPECT_FLOAT_EQ(c.blue, b) << what;
    EXPECT_FLOAT_EQ(c.alpha, a) << what;
}

TEST(ColorText, Writes)
{
    // Alpha is written only when it is below 1, so both 1 and 2 leave it out. Halves round up: 0.5
    // / 255 gives 01 and 1.5 / 255 gives 02, while 0.49 / 255 gives 00. Rounding halves to even
    // would turn the first of these into 00.
    const struct {
        Color color;
        const char* text;
    } cases[] = {
        {{1, 0, 0, 1}, "ff0000"},
        {{1, 0, 0, 0.5f}, "ff0000 0.5"},
        {{1, 0, 0, 0.25f}, "ff0000 0.25"},
        {{1, 0, 0, 0.96f}, "ff0000 0.96"},
        {{1, 0, 0, 0.123f}, "ff0000 0.123"},
        {{1, 0, 0, 2}, "ff0000"},
        // Channels are clamped, not wrapped to their low byte (1.1 would otherwise give "19").
        {{1.1f, -0.2f, std::nanf(""), 1}, "ff0000"},
        {{0x3e / 255.0f, 0x47 / 255.0f, 0x54 / 255.0f, 1}, "3e4754"},
        {{0.5f / 255.0f, 1.5f / 255.0f, 0.49f / 255.0f, 1}, "010200"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.color.ToString(), c.text) << c.text;
}

TEST(ColorText, Reads)
{
    // The separators choose the form. Digits after a '.' are a hexadecimal alpha, so "ff0000.80"
    // has alpha 128 / 255, while a number after a blank or comma is a decimal alpha. Four numbers
    // split by commas are taken unscaled, so 255 stays 255. With eight digits the top byte is
    // dropped, and "80ff0000" is opaque red. Nine digits with a leading 1 exceed 32 bits and are
    // refused.
    const struct {
        const char* text;
        std::optional<Color> color;
    } cases[] = {
        {"ff0000", Color{1, 0, 0, 1}},
        {"#ff0000", Color{1, 0, 0, 1}},
        {"  ff0000\t", Color{1, 0, 0, 1}},
        {"ff0000 0.5", Color{1, 0, 0, 0.5f}},
        {"ff0000,0.5", Color{1, 0, 0, 0.5f}},
        {"#ff0000 0.5", Color{1, 0, 0, 0.5f}},
        {"ff0000.80", Color{1, 0, 0, 128 / 255.0f}},
        {"1, 0, 0, 0.5", Color{1, 0, 0, 0.5f}},
        {"255, 0, 0, 1", Color{255, 0, 0, 1}},
        {"80ff0000", Color{1, 0, 0, 1}},
        {"1 2 3", std::nullopt},
        {"", std::nullopt},
        {"ff0000 0,5", std::nullopt},
        {"ff0000 nan", std::nullopt},
        {"1, 0, 0, inf", std::nullopt},
        {"1ffffffff", std::nullopt},
        {"linear-gradient(0deg,#000000)", std::nullopt},
    };
    for (const auto& c : cases) {
        const std::optional<Color> read = Color::Parse(c.text);
        // Stops the test on a mismatch, so the expected colour is dereferenced below only when it
        // exists.
        ASSERT_EQ(read.has_value(), c.color.has_value()) << c.text;
        if (read)
            ExpectColor(*read, c.color->red, c.color->green, c.color->blue, c.color->alpha, c.text);
    }
}

TEST(ColorText, ToARGBSaturates)
{
    EXPECT_EQ((Color{1, 0, 0, 1}).ToARGB(), 0xffff0000u);
    // Alpha takes the top byte, then red, green and blue. 0.5 * 255 = 127.5 rounds up to 0x80, in
    // alpha as well as in green.
    EXPECT_EQ((Color{0, 0.5f, 1, 0.5f}).ToARGB(), 0x800080ffu);
    // Above 1 stays opaque instead of wrapping to its low byte; below 0 and NaN give 0.
    EXPECT_EQ((Color{1.1f, -3, std::nanf(""), 1.7f}).ToARGB(), 0xffff0000u);
}

struct StopCase {
    const char* text;
    float r, g, b, a;
    // The number in front of '%'; the unit is checked separately in the loop. Empty means that the
    // stop must come back without a position, which is not the same as 0%.
    std::optional<float> position;
};

// Stops read through a one-stop gradient, so the stop rules run where the gradient reader uses them.
TEST(GradientText, ReadsStops)
{
    // The digits after '#' form one number, not a CSS shorthand: "#fff" is 0x000fff, so red is 0,
    // green 15 and blue 255. Leading zeros don't count towards the 32-bit limit, so "#000000000ff"
    // is plain blue. A number is a position only when '%' follows, blanks allowed, else it is
    // alpha. The rgba channels are divided by 255 without clamping: 510 gives 2 and -255 gives -1,
    // and alpha is taken as it stands.
    const StopCase cases[] = {
        {"#3E4754", 0x3e / 255.f, 0x47 / 255.f, 0x54 / 255.f, 1, std::nullopt},
        {"#3e4754", 0x3e / 255.f, 0x47 / 255.f, 0x54 / 255.f, 1, std::nullopt},
        {"# ff0000", 1, 0, 0, 1, std::nullopt},
        {"#fff", 0, 15 / 255.f, 1, 1, std::nullopt},
        {"#abcd", 0, 0xab / 255.f, 0xcd / 255.f, 1, std::nullopt},
        {"#80ff0000", 1, 0, 0, 1, std::nullopt},
        {"#000000000ff", 0, 0, 1, 1, std::nullopt},
        {"#ff0000 50 %", 1, 0, 0, 1, 50.0f},
        {"#ff0000 0.5 25%", 1, 0, 0, 0.5f, 25.0f},
        {"#ff0000 25%", 1, 0, 0, 1, 25.0f},
        {"#ff0000 0.5", 1, 0, 0, 0.5f, std::nullopt},
        {"rgba(255, 0, 0, 0.5) 50%", 1, 0, 0, 0.5f, 50.0f},
        {"rgba(510,-255,0,2) 0%", 2, -1, 0, 2, 0.0f},
        {" rgba ( 0 , 0 , 255 , 1 ) 100 % ", 0, 0, 1, 1, 100.0f},
    };
    for (const StopCase& c : cases) {
        const std::string text = std::string("linear-gradient(0deg,") + c.text + ")";
        const std::optional<LinearGradient> g = ParseLinearGradient(text);
        ASSERT_TRUE(g) << text;
        // Ends the test before stops[0] is read from an empty list.
        ASSERT_EQ(g->stops.size(), 1u) << text;
        ExpectColor(g->stops[0].color, c.r, c.g, c.b, c.a, text);
        ASSERT_EQ(g->stops[0].position.has_value(), c.position.has_value()) << text;
        if (c.position) {
            EXPECT_EQ(g->stops[0].position->value, *c.position) << text;
            EXPECT_EQ(g->stops[0].position->unit, Glass::FlexUnit::Percent) << text;
        }
    }
    // Each text breaks one rule: the hexadecimal number exceeds 32 bits, the position comes before
    // alpha, rgba has no position, the name has capitals, a channel is not a whole number or
    // exceeds signed 32 bits, alpha is NaN, digits or '#' are absent, or the position is beyond
    // the float range (1e39 against about 3.4e38).
    for (const char* stop : {"#1ffffffff", "#ff0000 25% 0.5", "rgba(255,0,0,0.5)", "RGBA(255,0,0,1) 0%",
                             "rgba(255.5,0,0,1) 0%", "rgba(2147483648,0,0,1) 0%", "#ff0000 nan", "#", "ff0000",
                             "#ff0000 1e39%"}) {
        const std::string text = std::string("linear-gradient(0deg,") + stop + ")";
        EXPECT_FALSE(ParseLinearGradient(text)) << text;
    }
}

TEST(GradientText, ReadsGradients)
{
    const std::optional<LinearGradient> basic = ParseLinearGradient("linear-gradient(90.00deg,#3E4754,#2F3948);");
    ASSERT_TRUE(basic);
    EXPECT_EQ(basic->angle, 90.0f);
    ASSERT_EQ(basic->stops.size(), 2u);
    EXPECT_EQ(basic->stops[0].color.ToString(), "3e4754");
    EXPECT_EQ(basic->stops[1].color.ToString(), "2f3948");
    EXPECT_FALSE(basic->stops[1].position);
    EXPECT_EQ(basic->ToString(), "linear-gradient(90.00deg,#3e4754,#2f3948);");

    // Blanks are allowed between all tokens, even between the name and its parenthesis. Comparing
    // the written forms checks angle and colours at once.
    const std::optional<LinearGradient> blanks =
        ParseLinearGradient("  linear-gradient ( 90 deg , #ff0000 , #0000ff ) ; ");
    const std::optional<LinearGradient> compact = ParseLinearGradient("linear-gradient(90deg,#ff0000,#0000ff);");
    ASSERT_TRUE(blanks && compact);
    EXPECT_EQ(blanks->ToString(), compact->ToString());

    const std::optional<LinearGradient> mixed =
        ParseLinearGradient("linear-gradient(-45deg,rgba(0,0,255,1) 0%,#ffffff 100%)");
    ASSERT_TRUE(mixed);
    EXPECT_EQ(mixed->angle, -45.0f);
    // An rgba stop is written in '#' form, without alpha when that is 1. The angle and the
    // positions get two decimals, and the closing ';' is added though the input had none.
    EXPECT_EQ(mixed->ToString(), "linear-gradient(-45.00deg,#0000ff 0.00%,#ffffff 100.00%);");

    // Reading ends at the closing parenthesis, so a missing ';', several of them or further words
    // make no difference.
    for (const char* text : {"linear-gradient(90deg,#ff0000)", "linear-gradient(90deg,#ff0000,#00ff00)",
                             "linear-gradient(90deg,#ff0000,#00ff00);;;",
                             "linear-gradient(90deg,#ff0000,#00ff00) trailing words"})
        EXPECT_TRUE(ParseLinearGradient(text)) << text;
    // Here the part up to the parenthesis is damaged. A comma must be followed by a stop, the unit
    // must be "deg" in lower case, the angle must be finite, and blanks may not split the name.
    for (const char* text :
         {"linear-gradient(90deg,#ff0000,)", "linear-gradient(90deg,)", "linear-gradient(90,#ff0000)",
          "linear-gradient(90rad,#ff0000)", "Linear-Gradient(90deg,#ff0000)", "linear-gradient(90DEG,#ff0000)",
          "linear-gradient(90deg,#ff0000", "linear-gradient(90deg #ff0000)", "linear-gradient(infdeg,#ff0000)",
          "linear-gradient(nandeg,#ff0000)", "linear - gradient(0deg,#ff0000)", "", ";;;"})
        EXPECT_FALSE(ParseLinearGradient(text)) << text;
}

TEST(GradientText, Writes)
{
    LinearGradient red;
    red.angle = 90;
    red.stops.push_back({Color{1, 0, 0, 1}, std::nullopt});
    EXPECT_EQ(red.ToString(), "linear-gradient(90.00deg,#ff0000);");

    LinearGradient two;
    two.angle = 45;
    two.stops.push_back({Color{1, 0, 0, 0.5f}, Glass::FlexFloat{25, Glass::FlexUnit::Percent}});
    // The position is written with '%' whatever its unit, so this one would read back as 75
    // percent.
    two.stops.push_back({Color{0, 0, 1, 1}, Glass::FlexFloat{75, Glass::FlexUnit::Point}});
    EXPECT_EQ(two.ToString(), "linear-gradient(45.00deg,#ff0000 0.5 25.00%,#0000ff 75.00%);");
}

// Angles and positions against Python's '%.2f', and the whole text read back to that precision.
TEST(GradientText, NumbersAgreeWithPythonAndReadBack)
{
    // A fixed seed keeps the sequence the same, so a failure can be repeated.
    std::mt19937 rng(105);
    std::vector<LinearGradient> gradients;
    std::string input;
    for (int k = 0; k < 200; ++k) {
        LinearGradient g;
        g.angle = std::uniform_real_distribution<float>(-720, 720)(rng);
        // Each gradient gives one input line: the angle, then the positions that exist. The "{}"
        // format writes the shortest text that reads back as the same float, so Python starts from
        // the same number.
        input += fmt::format("{}", g.angle);
        for (int s = 0; s < 3; ++s) {
            // Braced initialisers are evaluated left to right, so the draws keep their order.
            // About half the stops get alpha exactly 1, which covers the form without alpha.
            Color c{std::uniform_real_distribution<float>(0, 1)(rng), std::uniform_real_distribution<float>(0, 1)(rng),
                    std::uniform_real_distribution<float>(0, 1)(rng),
                    rng() % 2 ? 1.0f : std::uniform_real_distribution<float>(0, 1)(rng)};
            std::optional<Glass::FlexFloat> position;
            // About a third of the stops stay without a position and add nothing to the input
            // line.
            if (rng() % 3) {
                position = Glass::FlexFloat{std::uniform_real_distribution<float>(0, 100)(rng), Glass::FlexUnit::Percent};
                input += fmt::format(" {}", position->value);
            }
            g.stops.push_back({c, position});
        }
        input += "\n";
        gradients.push_back(g);
    }
    const XqTest::PythonResult python = XqTest::RunPython(
        "import sys\n"
        "for l in sys.stdin.read().splitlines():\n"
        "    print(' '.join('%.2f' % float(x) for x in l.split()))\n",
        {}, input);
    // After a failed run the output would be short or empty, and the comparisons below would only
    // report confusing differences.
    ASSERT_EQ(python.exitCode, 0) << python.err;
    std::istringstream lines(python.out);
    for (const LinearGradient& g : gradients) {
        std::string line;
        std::getline(lines, line);
        std::istringstream numbers(line);
        std::string angle;
        numbers >> angle;
        const std::string text = g.ToString();
        // rfind with start 0 can match only at the beginning, so this is a prefix test.
        EXPECT_EQ(text.rfind("linear-gradient(" + angle + "deg,", 0), 0u) << text;
        const std::optional<LinearGradient> back = ParseLinearGradient(text);
        ASSERT_TRUE(back) << text;
        ASSERT_EQ(back->stops.size(), g.stops.size());
        // Two decimals are off by at most 0.005. The extra 0.0001 covers float rounding, as
        // neighbouring floats near 720 lie about 0.00006 apart.
        EXPECT_NEAR(back->angle, g.angle, 0.0051f);
        for (std::size_t s = 0; s < g.stops.size(); ++s) {
            const auto& a = g.stops[s];
            const auto& b = back->stops[s];
            ASSERT_EQ(a.position.has_value(), b.position.has_value()) << text;
            if (a.position) {
                // Takes the next Python number only for a stop that has a position. Reading one
                // for every stop would shift all later comparisons.
                std::string expected;
                numbers >> expected;
                // The leading blank keeps "5.25%" from matching inside "15.25%".
                EXPECT_NE(text.find(" " + expected + "%"), std::string::npos) << text;
                EXPECT_NEAR(b.position->value, a.position->value, 0.0051f);
            }
            // A channel is stored as a whole number of 255ths, so it may move by half a step.
            // Alpha is written as a decimal number and gets a much tighter limit, about one float
            // epsilon.
            EXPECT_NEAR(b.color.red, a.color.red, 0.5f / 255 + 1e-6f);
            EXPECT_NEAR(b.color.blue, a.color.blue, 0.5f / 255 + 1e-6f);
            EXPECT_NEAR(b.color.alpha, a.color.alpha, 1.2e-7f) << text;
        }
    }
}

TEST(ColorOrGradientText, ReadsEitherAlternative)
{
    const std::optional<ColorOrGradient> red = ColorOrGradient::Parse("ff0000");
    ASSERT_TRUE(red);
    // Index 0 is the colour and 1 the gradient. The check must pass before std::get, which throws
    // on the wrong alternative.
    ASSERT_EQ(red->index(), 0u);
    EXPECT_EQ(std::get<Color>(*red), (Color{1, 0, 0, 1}));
    EXPECT_EQ(red->ToString(), "ff0000");
    EXPECT_EQ(ColorOrGradient::Parse(red->ToString())->index(), 0u);

    const std::optional<ColorOrGradient> gradient =
        ColorOrGradient::Parse("linear-gradient(0deg,#000000)");
    ASSERT_TRUE(gradient);
    EXPECT_EQ(gradient->index(), 1u);
    EXPECT_EQ(gradient->ToString(), "linear-gradient(0.00deg,#000000);");
    EXPECT_EQ(ColorOrGradient::Parse(gradient->ToString())->index(), 1u);

    EXPECT_FALSE(ColorOrGradient::Parse("nonsense"));
    EXPECT_FALSE(ColorOrGradient::Parse(""));
}

TEST(ColorOrGradientText, ConstantsReadOnFirstUse)
{
    const std::optional<ColorOrGradient>& inactive = Glass::kInactiveButtonBackground.Get();
    ASSERT_TRUE(inactive);
    EXPECT_EQ(inactive->ToString(), "linear-gradient(90.00deg,#3e4754,#2f3948);");
    // A second call must return the same object, so a reference taken earlier stays usable.
    EXPECT_EQ(&Glass::kInactiveButtonBackground.Get(), &inactive);
    ASSERT_TRUE(Glass::kActiveButtonBackground.Get());
    EXPECT_EQ(Glass::kActiveButtonBackground.Get()->ToString(), "linear-gradient(90.00deg,#0f5965,#063f48);");
}

class CommaSeparator : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The old separator is saved before the change. The framework calls TearDown even after a
        // fatal failure in the test body, so the comma does not leak into other tests.
        m_saved = XqCore::Private::String::DecimalSeparator();
        XqCore::Private::String::SetDecimalSeparator(',');
    }
    void TearDown() override { XqCore::Private::String::SetDecimalSeparator(m_saved); }

private:
    char m_saved = '.';
};

// Printed texts are stored texts: with ',' as the user's separator each still reads back unchanged.
TEST_F(CommaSeparator, PrintedValuesReadBackUnchanged)
{
    // These channels survive the trip only as text: 0.5 becomes 80, which reads back as 128 / 255.
    // The test therefore compares written forms and not floats.
    const Color translucent{1, 0.5f, 0, 0.25f};
    const std::string colorText = translucent.ToString();
    EXPECT_EQ(colorText, "ff8000 0.25");
    EXPECT_EQ(Color::Parse(colorText)->ToString(), colorText);

    LinearGradient g;
    g.angle = 12.5f;
    g.stops.push_back({translucent, Glass::FlexFloat{33.25f, Glass::FlexUnit::Percent}});
    g.stops.push_back({Color{0, 0, 1, 0.96f}, std::nullopt});
    const std::string gradientText = g.ToString();
    EXPECT_EQ(gradientText, "linear-gradient(12.50deg,#ff8000 0.25 33.25%,#0000ff 0.96);");
    ASSERT_TRUE(ParseLinearGradient(gradientText));
    EXPECT_EQ(ParseLinearGradient(gradientText)->ToString(), gradientText);

    for (const ColorOrGradient& value : {ColorOrGradient(translucent), ColorOrGradient(g)}) {
        const std::optional<ColorOrGradient> back = ColorOrGradient::Parse(value.ToString());
        ASSERT_TRUE(back) << value.ToString();
        EXPECT_EQ(back->ToString(), value.ToString());
    }

    for (const Glass::FloatScale& scale :
         {Glass::FloatScale::PowerScale(0.5f), Glass::FloatScale::LogScale(2.8f), Glass::FloatScale::ExpScale(-1.25f),
          Glass::FloatScale::PiecewiseScale(Glass::FloatScale(),
                                            {{{0.25f, 0.125f}, Glass::FloatScale::PowerScale(1.5f)}})}) {
        // Piecewise names are left out of the comma check, but they must still read back to the
        // same name below.
        if (!scale.IsPiecewise()) {
            EXPECT_EQ(scale.GetName().find(','), std::string::npos) << scale.GetName();
        }
        const std::optional<Glass::FloatScale> back = Glass::FloatScale::MakeFromString(scale.GetName());
        ASSERT_TRUE(back) << scale.GetName();
        EXPECT_EQ(back->GetName(), scale.GetName());
    }
}

} // namespace ColorGradientTests
