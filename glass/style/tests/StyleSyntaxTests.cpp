/*
 * Checks the number readers of the style syntax, which take a text and a position, return an
 * optional value and move the position past what they used. Tables fix the edge cases: where
 * reading stops, which ranges are refused, and that a failed read leaves the position alone. A
 * generated corpus then goes through both ReadNumber and a Python script, and the two must agree
 * on failure, stop, sign and value. The last test goes the other way, writing random floats with
 * ShortestText and reading them back.
 */
#include "glass/style/StyleSyntax.h"

#include "tools/testsupport/Python.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace StyleSyntaxTests {

using Glass::Style::ReadHexNumber;
using Glass::Style::ReadInteger;
using Glass::Style::ReadNumber;

// `stop` is the expected position after the read. Rows with `ok` false have 0 there, since a
// failed read must not move the position, and their `value` is not compared.
struct NumberCase {
    const char* text;
    bool ok;
    float value;
    std::size_t stop;
};

// The documented forms, including where the terminal stops and the range limits of the real parser.
TEST(StyleNumberTerminal, ReadsTheDocumentedForms)
{
    const float inf = INFINITY;
    // A dangling exponent is left unread instead of failing the number: "1e+" gives 1 and stops at
    // 1. The same goes for an exponent beyond int32, as in "1e2147483648". An exponent that fits
    // but takes the value too far is different: "1e39" fails outright. The "\xb5" "5" literal is
    // split because a hex escape would otherwise swallow the 5.
    const NumberCase cases[] = {
        {"5", true, 5, 1},           {"5.", true, 5, 2},         {".5", true, 0.5f, 2},     {"+.5", true, 0.5f, 3},
        {"-.5", true, -0.5f, 3},     {"5.25", true, 5.25f, 4},   {"005", true, 5, 3},       {".", false, 0, 0},
        {"-", false, 0, 0},          {"+", false, 0, 0},         {".e5", false, 0, 0},      {"--5", false, 0, 0},
        {"1e3", true, 1000, 3},      {"1E3", true, 1000, 3},     {"1e+3", true, 1000, 4},   {"1e-3", true, 0.001f, 4},
        {"5.e2", true, 500, 4},      {"1e", true, 1, 1},         {"1e+", true, 1, 1},       {"1ex", true, 1, 1},
        {"inf", true, inf, 3},       {"INF", true, inf, 3},      {"Infinity", true, inf, 8}, {"-inf", true, -inf, 4},
        {"infin", true, inf, 3},     {"in", false, 0, 0},        {"1,5", true, 1, 1},       {"- 5", false, 0, 0},
        {"1e2147483648", true, 1, 1}, {"3.5e38", true, inf, 6}, {"1e39", false, 0, 0},     {"1e-400", false, 0, 0},
        {"1e-50", true, 0, 5},       {"", false, 0, 0},          {"\xb5" "5", false, 0, 0},
        // Fractions of more zeros than the real parser can scale: without an exponent the digits past
        // any float's reach are dropped, with one the parser's range limit refuses them.
        {"0.0000000000000000000000000000000000000000000000000000000000000000000000000000000000001", true, 0, 87},
        {"-0.0000000000000000000000000000000000000000000000000000000000000000000000000000000000001e", true, -0.0f, 88},
        {"0.0000000000000000000000000000000000000000000000000000000000000000000000000000000000001e0", false, 0, 0},
        {"2.0000000000000000000000000000000000000000000000000000000000000000000000000000000000001e0", true, 2, 89},
    };
    for (const NumberCase& c : cases) {
        std::size_t pos = 0;
        const std::optional<float> v = ReadNumber(c.text, pos);
        // Must be an ASSERT, as the value is dereferenced below.
        ASSERT_EQ(v.has_value(), c.ok) << c.text;
        EXPECT_EQ(pos, c.stop) << c.text;
        if (c.ok) {
            // Float equality takes -0 and 0 as equal, so this does not check the sign of a zero;
            // NanAndSignBits does.
            EXPECT_EQ(*v, c.value) << c.text;
        }
    }
}

TEST(StyleNumberTerminal, NanAndSignBits)
{
    // A closed parenthesis after nan belongs to the number, other trailing text does not:
    // "nan(anything)" stops at 13, "nanx" at 3.
    for (const char* text : {"nan", "NaN", "nAn", "nan(anything)", "nanx"}) {
        std::size_t pos = 0;
        const std::optional<float> v = ReadNumber(text, pos);
        // NaN is unequal even to itself, so only isnan can confirm it.
        ASSERT_TRUE(v && std::isnan(*v)) << text;
        EXPECT_EQ(pos, std::string_view(text) == "nan(anything)" ? 13u : 3u) << text;
    }
    std::size_t pos = 0;
    // An unclosed parenthesis fails the whole read; it does not fall back to a plain nan that
    // stops at 3. Both calls share `pos`, so the one check after them covers both.
    EXPECT_FALSE(ReadNumber("nan(", pos));
    EXPECT_FALSE(ReadNumber("nan(x", pos));
    EXPECT_EQ(pos, 0u);
    const std::optional<float> negativeZero = ReadNumber("-0", pos);
    ASSERT_TRUE(negativeZero);
    // The sign bit is the only way to tell -0 from 0, which compare equal.
    EXPECT_TRUE(std::signbit(*negativeZero));
    // The successful read of "-0" moved the position, so it has to go back to the start.
    pos = 0;
    const std::optional<float> negativeNan = ReadNumber("-nan", pos);
    ASSERT_TRUE(negativeNan && std::isnan(*negativeNan));
    EXPECT_TRUE(std::signbit(*negativeNan));
}

TEST(StyleNumberTerminal, StartsAtThePositionAndLeavesItOnFailure)
{
    // Stops are positions in the whole text, not lengths: 12.5 fills positions 3 to 6 of "px
    // 12.5%", so the read ends at 7.
    std::size_t pos = 3;
    EXPECT_EQ(ReadNumber("px 12.5%", pos), 12.5f);
    EXPECT_EQ(pos, 7u);
    pos = 2;
    EXPECT_FALSE(ReadNumber("1 1e39", pos));
    EXPECT_EQ(pos, 2u);
    // A start beyond the end of the text is an ordinary failure, and the position stays at 9
    // instead of being pulled back to the end.
    pos = 9;
    EXPECT_FALSE(ReadNumber("12", pos));
    EXPECT_EQ(pos, 9u);
}

TEST(StyleIntegerTerminals, RangeLimits)
{
    // Values outside int32 fail and are not clamped. There is no hex prefix here: "0x10" is the
    // number 0, with the read stopping at the x.
    const struct {
        const char* text;
        std::optional<std::int32_t> value;
        std::size_t stop;
    } integers[] = {{"2147483647", 2147483647, 10}, {"-2147483648", INT32_MIN, 11}, {"+7", 7, 2},
                    {"007", 7, 3},                   {"2147483648", std::nullopt, 0}, {"-2147483649", std::nullopt, 0},
                    {"0x10", 0, 1},                  {"-", std::nullopt, 0},        {"12.5", 12, 2}};
    for (const auto& c : integers) {
        std::size_t pos = 0;
        EXPECT_EQ(ReadInteger(c.text, pos), c.value) << c.text;
        EXPECT_EQ(pos, c.stop) << c.text;
    }
    // The value decides the range, not the number of digits: "000000000ff" has eleven digits and
    // reads as 255, while "100000000" needs 33 bits and fails. A sign is refused.
    const struct {
        const char* text;
        std::optional<std::uint32_t> value;
        std::size_t stop;
    } hex[] = {{"ff", 255, 2},           {"FF", 255, 2},       {"fF", 255, 2},
               {"FFFFFFFF", 0xffffffffu, 8}, {"100000000", std::nullopt, 0}, {"000000000ff", 255, 11},
               {"0x10", 0, 1},           {"-1", std::nullopt, 0}, {"g", std::nullopt, 0}};
    for (const auto& c : hex) {
        std::size_t pos = 0;
        EXPECT_EQ(ReadHexNumber(c.text, pos), c.value) << c.text;
        EXPECT_EQ(pos, c.stop) << c.text;
    }
}

// Python reads the same texts by the documented grammar: the stop by a scan of its own, the value
// as Python's float rounded to float32 by numpy. The corpus keeps exponents where the real parser's
// range limits do not bite (those are the table above).
constexpr const char* kNumberOracle = R"PY(
import sys, re, numpy as np
np.seterr(all='ignore')
digits = re.compile(r'(\d+(?:\.\d*)?|\.\d+)')
exponent = re.compile(r'[eE]([+-]?\d+)')
for line in sys.stdin.read().split():
    s = bytes.fromhex(line).decode('latin-1')
    i = 1 if s[:1] in ('+', '-') and s else 0
    rest = s[i:]
    m = digits.match(rest)
    v = None
    if m:
        end = m.end()
        e = exponent.match(rest, end)
        if e and -2**31 <= int(e.group(1)) < 2**31:
            end = e.end()
        v = np.float32(float(rest[:end]))
    elif rest[:3].lower() == 'nan':
        end = 3
        if rest[3:4] == '(':
            close = rest.find(')', 4)
            end = close + 1 if close >= 0 else -1
        if end > 0:
            v = np.float32('nan')
    elif rest[:3].lower() == 'inf':
        end = 8 if rest[:8].lower() == 'infinity' else 3
        v = np.float32('inf')
    if v is None:
        print('fail')
    else:
        if s[:1] == '-':
            v = np.copysign(v, np.float32(-1))
        print('ok', int(np.array([v], dtype=np.float32).view(np.uint32)[0]), i + end)
)PY";

// Builds 3000 texts, each from an optional sign, a body, sometimes an exponent, and a tail, such
// as "+" "12.5" "e-" "7" "px". Every choice draws from the one generator, so adding an option
// anywhere changes all the texts after it.
std::vector<std::string> Corpus()
{
    std::mt19937 rng(104);
    // Repeating an entry raises its share: two empty strings among six signs leave a third of the
    // texts unsigned. The list must not be empty, or size() - 1 wraps round.
    const auto pick = [&](const std::vector<std::string>& options) {
        return options[std::uniform_int_distribution<std::size_t>(0, options.size() - 1)(rng)];
    };
    // Gives 1 to `most` digits, never none, and leading zeros are possible.
    const auto digitRun = [&](int most) {
        std::string d;
        const int n = std::uniform_int_distribution<int>(1, most)(rng);
        for (int i = 0; i < n; ++i)
            d += static_cast<char>('0' + std::uniform_int_distribution<int>(0, 9)(rng));
        return d;
    };
    std::vector<std::string> corpus;
    for (int k = 0; k < 3000; ++k) {
        std::string text = pick({"", "", "+", "-", "--", "+-"});
        // A long fraction with an exponent meets the parser's range limits (the table above).
        bool exponentAllowed = true;
        // Four of the eleven outcomes are special bodies; the other seven fall to the default, a
        // plain number with an optional fraction.
        switch (std::uniform_int_distribution<int>(0, 10)(rng)) {
        case 10: // fractions longer than the real parser can scale
            text += digitRun(2) + "." + std::string(std::uniform_int_distribution<std::size_t>(70, 90)(rng), '0') +
                    digitRun(3);
            // With an exponent, ReadNumber refuses such a fraction on its range limit while Python
            // reads it, so the two could not be compared.
            exponentAllowed = false;
            break;
        case 0:
            text += digitRun(9) + ".";
            break;
        case 1:
            text += "." + digitRun(9);
            break;
        case 2:
            text += pick({"nan", "NaN", "nAN", "nan(x)", "nan()", "nan(", "nan(12", "inf", "INF", "Infinity", "infin",
                          "infinit", "in", "na", "."});
            break;
        default:
            text += digitRun(9);
            // One fraction in three has no digits, which gives forms like "12.".
            if (rng() % 2)
                text += "." + (rng() % 3 ? digitRun(9) : std::string());
            break;
        }
        // Some of these must not be taken as exponents: "ex", a lone "e", and the two just outside
        // int32, which stay out of range when more digits follow. The number then has to stop
        // before the e.
        if (rng() % 2 && exponentAllowed)
            text += pick({"e", "E", "e+", "e-", "ex", "e2147483648", "e-2147483649"}) +
                    (rng() % 3 ? std::to_string(std::uniform_int_distribution<int>(-30, 30)(rng)) : std::string());
        // Tails test the stopping point. Some can also join the number: ".5" after "12" makes
        // 12.5, but after "1.5" it is left unread.
        text += pick({"", "", "px", "%", ",5", " 5", ")", "\x80", "e", ".5"});
        corpus.push_back(text);
    }
    return corpus;
}

TEST(StyleNumberTerminal, AgreesWithPythonOnAGeneratedCorpus)
{
    const std::vector<std::string> corpus = Corpus();
    std::string input;
    for (const std::string& text : corpus) {
        static const char* hexDigits = "0123456789abcdef";
        // Texts travel as hex because they may hold blanks, which the script splits on, and bytes
        // such as 0x80. The byte must be unsigned: a negative char would index before the digit
        // table.
        for (const unsigned char c : text)
            input += {hexDigits[c >> 4], hexDigits[c & 15]};
        // A blank line would vanish in the script's split() and shift all later answers by one.
        // The byte 00 stands in, and the script fails it as it would an empty text.
        input += text.empty() ? "00\n" : "\n";
    }
    const XqTest::PythonResult python = XqTest::RunPython(kNumberOracle, {}, input);
    ASSERT_EQ(python.exitCode, 0) << python.err;
    std::istringstream lines(python.out);
    int compared = 0;
    for (const std::string& text : corpus) {
        std::string verdict;
        // Answers come in corpus order, one per text. A missing one ends the test, since nothing
        // after it could be matched up.
        ASSERT_TRUE(lines >> verdict);
        std::size_t pos = 0;
        const std::optional<float> v = ReadNumber(text, pos);
        if (verdict == "fail") {
            EXPECT_FALSE(v) << text;
            EXPECT_EQ(pos, 0u) << text;
            continue;
        }
        // The expected float arrives as its bit pattern in decimal, so no second round of decimal
        // conversion blurs the comparison.
        std::uint32_t bits = 0;
        std::size_t stop = 0;
        lines >> bits >> stop;
        const float expected = std::bit_cast<float>(bits);
        ASSERT_TRUE(v) << text;
        EXPECT_EQ(pos, stop) << text;
        // NaN is compared by kind, infinities and zeros exactly, and the rest within a relative
        // 2e-6, which is 0.002 for 1000. The floor of 3e-45 is about two of the smallest float
        // steps and keeps the bound from vanishing near zero.
        if (std::isnan(expected)) {
            EXPECT_TRUE(std::isnan(*v)) << text;
        } else if (std::isinf(expected) || expected == 0.0f) {
            EXPECT_EQ(*v, expected) << text;
        } else {
            // The parser accumulates in single precision; allow a few units in the last place.
            EXPECT_LE(std::fabs(*v - expected), std::max(2e-6f * std::fabs(expected), 3e-45f)) << text;
        }
        // Equality misses the sign of a zero and isnan that of a NaN, so the sign is checked for
        // every value.
        EXPECT_EQ(std::signbit(*v), std::signbit(expected)) << text;
        ++compared;
    }
    // Guards against a corpus so full of failing texts that hardly any values are compared.
    EXPECT_GT(compared, 1000);
}

} // namespace StyleSyntaxTests

namespace StyleSyntaxTests {

// Written numbers read back through the system's own number terminal, which rounds twice for
// mantissas beyond 24 bits and for large powers of ten: exactly where any digits do, else within
// two units in the last place.
// The C library reads every text back exactly.
TEST(StyleNumberTerminal, ShortestTextReadsBack)
{
    std::mt19937 rng(18);
    int inexact = 0;
    for (int i = 0; i < 20000; ++i) {
        // Random bit patterns spread over all float exponents, tiny subnormals included, where a
        // uniform range would hardly touch small values. About one in 256 is infinite or NaN and
        // is skipped.
        const float v = std::bit_cast<float>(static_cast<std::uint32_t>(rng()));
        if (!std::isfinite(v))
            continue;
        const std::string text = Glass::Style::ShortestText(v);
        std::size_t pos = 0;
        const std::optional<float> back = ReadNumber(text, pos);
        ASSERT_TRUE(back) << text;
        EXPECT_EQ(pos, text.size()) << text;
        // Shows that the text itself names the float exactly, so any difference counted below
        // comes from ReadNumber and not from the writer.
        EXPECT_EQ(std::strtof(text.c_str(), nullptr), v) << text;
        // Neighbouring floats of one sign have neighbouring bit patterns, so the difference counts
        // float steps: 1.0f is 0x3f800000 and the next float 0x3f800001, one step apart. The
        // 64-bit type keeps the subtraction from overflowing when signs differ.
        const auto ulps = std::abs(static_cast<std::int64_t>(std::bit_cast<std::int32_t>(*back)) -
                                   std::bit_cast<std::int32_t>(v));
        EXPECT_LE(ulps, 2) << text;
        inexact += ulps != 0;
    }
    // Two steps are allowed for a single value, but fewer than a tenth of the 20000 draws may be
    // off at all.
    EXPECT_LT(inexact, 2000);
    // Seven significant digits always come back exactly.
    for (int k = 0; k <= 1000; ++k) {
        const float v = static_cast<float>(k) / 1000.0f;
        std::size_t pos = 0;
        // A failed read gives nullopt, which never equals a float, so this one comparison covers
        // failure too.
        EXPECT_EQ(ReadNumber(Glass::Style::ShortestText(v), pos), v) << k;
    }
    EXPECT_EQ(Glass::Style::ShortestText(0.25f), "0.25");
    EXPECT_EQ(Glass::Style::ShortestText(1.0f), "1");
    EXPECT_EQ(Glass::Style::ShortestText(1e-5f), "1e-05");
}

} // namespace StyleSyntaxTests
