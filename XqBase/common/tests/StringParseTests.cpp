/*
 * Checks how String reads numbers and booleans from text, where a checked_value result says
 * whether the text was accepted. Random texts and range limits go both to the parsers and to a
 * Python script, and Verdict puts the parsers' results into the script's wording so that plain
 * strings can be compared. The tables that follow pin single rules: blanks, signs, radix, range,
 * separators and non-ASCII digits. Floating results depend on the process-wide decimal separator,
 * so those tests set it through SeparatorScope.
 */
#include "XqBase/common/String.h"
#include "tools/testsupport/Python.h"
#include "tools/testsupport/ConfiguredPaths.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace StringParseTests {

using XqCore::Private::checked_value;
using XqCore::Private::String;

namespace {

class SeparatorScope {
public:
    // The member initializer reads the old separator before the body replaces it, which is what
    // lets scopes nest.
    explicit SeparatorScope(char separator) : m_saved(String::DecimalSeparator())
    {
        String::SetDecimalSeparator(separator);
    }
    ~SeparatorScope() { String::SetDecimalSeparator(m_saved); }

private:
    char m_saved;
};

// Parses text with the parser named by kind; "ok <decimal>" / "ok <double bits>" / "bad".
std::string Verdict(const std::string& kind, unsigned int radix, const String& text)
{
    auto integer = [](auto v) { return v.valid ? "ok " + std::to_string(v.value) : std::string("bad"); };
    if (kind == "uint")
        return integer(text.ToUInt(radix));
    // Radix is ignored for int, uint64 and int64, so a Kind with one of these names must have
    // radix 10.
    if (kind == "int")
        return integer(text.ToInt());
    if (kind == "ushort")
        return integer(text.ToUShort(radix));
    if (kind == "short")
        return integer(text.ToShort(radix));
    if (kind == "uint64")
        return integer(text.ToUInt64());
    if (kind == "int64")
        return integer(text.ToInt64());
    // Widening a float to double is exact, so a float result still shows its own rounding in the
    // bits.
    const checked_value<double> d = kind == "float" ? checked_value<double>(text.ToFloat()) : text.ToDouble();
    if (!d.valid)
        return "bad";
    // NaN has many bit patterns, so it is reported by name and not by its bits.
    if (std::isnan(d.value))
        return "ok nan";
    // Comparing bits allows no tolerance and tells -0 from 0; 1.5 becomes "ok 3ff8000000000000".
    std::uint64_t bits;
    std::memcpy(&bits, &d.value, sizeof bits);
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "ok %016llx", static_cast<unsigned long long>(bits));
    return buffer;
}

// Lets texts with blanks, newlines or nothing at all travel in a line of space-separated fields: a
// tab followed by 1 becomes 0931. The loop takes unsigned char so that c >> 4 stays within 0 to 15
// for bytes from 0x80 up.
std::string Hex(const std::string& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// One parser and radix to test. The name selects the parser in Verdict and is also sent to the
// Python script, so both must know it.
struct Kind {
    const char* name;
    unsigned int radix;
    // Pieces a random text is made of.
    std::vector<std::string> pieces;
};

} // namespace

TEST(StringParse, RandomTextsAgreeWithPython)
{
    SeparatorScope dot('.');
    const std::vector<std::string> intPieces{"0", "1", "2",  "5",  "7", "9", "9", "4", "3", "+",
                                             "-", " ", "\t", "\n", "a", ".", ",", "x", "00"};
    const std::vector<std::string> hexPieces{"0", "1", "9", "a", "F", "f", "G", "z", "Z", "+", "-", " ", "7"};
    const std::vector<std::string> floatPieces{"0",   "1",        "2",   "5",    "9",   "3", ".",
                                               ",",   "e",        "E",   "+",    "-",   " ", "inf",
                                               "nan", "Infinity", "e30", "e-40", "e309"};
    const std::vector<Kind> kinds{
        {"uint", 10, intPieces},  {"uint", 16, hexPieces},     {"uint", 36, hexPieces},
        {"int", 10, intPieces},   {"ushort", 10, intPieces},   {"ushort", 16, hexPieces},
        {"short", 10, intPieces}, {"short", 8, intPieces},     {"uint64", 10, intPieces},
        {"int64", 10, intPieces}, {"double", 10, floatPieces}, {"float", 10, floatPieces},
    };
    std::mt19937 random(20261219);
    // The pointers refer into kinds, which is const and outlives this list.
    std::vector<std::pair<const Kind*, std::string>> cases;
    for (const Kind& kind : kinds) {
        for (int i = 0; i < 1500; ++i) {
            // Mostly digits, so many texts are numbers near the range limits.
            const int length = static_cast<int>(random() % 24);
            std::string text;
            for (int j = 0; j < length; ++j) {
                // Two draws in three add a digit valid in the radix, 0 to 7 for radix 8; the rest
                // add a piece, which may be longer than one character.
                if (random() % 3 != 0)
                    text += static_cast<char>('0' + random() % (kind.radix < 10 ? kind.radix : 10));
                else
                    text += kind.pieces[random() % kind.pieces.size()];
            }
            cases.emplace_back(&kind, text);
        }
    }
    // Exact limits and their neighbours.
    for (const char* edge : {"4294967295",
                             "4294967296",
                             "65535",
                             "65536",
                             "32767",
                             "32768",
                             "-32768",
                             "-32769",
                             "2147483647",
                             "2147483648",
                             "-2147483648",
                             "-2147483649",
                             "18446744073709551615",
                             "18446744073709551616",
                             "9223372036854775807",
                             "9223372036854775808",
                             "-9223372036854775808",
                             "-9223372036854775809",
                             "",
                             "   ",
                             "-0",
                             "+0"}) {
        // The limits are decimal, so they go only to the radix 10 kinds, floating ones included;
        // each of these also meets the limits of the other widths.
        for (const Kind& kind : kinds)
            if (kind.radix == 10)
                cases.emplace_back(&kind, edge);
    }
    std::ostringstream input;
    for (const auto& [kind, text] : cases)
        input << kind->name << ' ' << kind->radix << ' ' << Hex(text) << '\n';
    const XqTest::PythonResult py =
        XqTest::RunPythonFile(std::string(XqTest::TestDir()) + "/number_oracle.py", {}, input.str());
    ASSERT_EQ(py.exitCode, 0) << py.err;
    std::istringstream answers(py.out);
    std::string expected;
    int valid = 0;
    for (const auto& [kind, text] : cases) {
        ASSERT_TRUE(std::getline(answers, expected));
        EXPECT_EQ(Verdict(kind->name, kind->radix, String(text)), expected)
            << kind->name << " radix " << kind->radix << " text '" << text << "'";
        valid += expected != "bad";
    }
    // The generator must exercise both outcomes.
    EXPECT_GT(valid, static_cast<int>(cases.size()) / 10);
    EXPECT_LT(valid, static_cast<int>(cases.size()) * 9 / 10);
}

TEST(StringParse, IntegerTable)
{
    struct Case {
        const char* text;
        checked_value<int> expected;
    };
    // An empty brace means refused. Blanks around the number are fine, blanks inside are not, and
    // empty or blank text reads as a valid 0. The multi-byte entries are full-width digits and the
    // Unicode minus sign in UTF-8. The 5 stands in its own literal because the hex escape before
    // it would otherwise take it as a further digit.
    const Case cases[] = {
        {" 42 ", 42},
        {"+42", 42},
        {"-42", -42},
        {"2147483647", 2147483647},
        {"2147483648", {}},
        {"4 2", {}},
        {"42abc", {}},
        {"-2147483648", -2147483647 - 1},
        {"", 0},
        {"   ", 0},
        {"0x10", {}},
        {"-", {}},
        {"+-1", {}},
        {"\xef\xbc\x91\xef\xbc\x92", 12},
        {"\xe2\x88\x92"
         "5",
         -5},
    };
    for (const Case& c : cases)
        EXPECT_EQ(String(c.text).ToInt(), c.expected) << "'" << c.text << "'";
    EXPECT_EQ(String("42").ParseInt(), 42);
}

TEST(StringParse, RadixAndWidthTable)
{
    EXPECT_EQ(String("4294967295").ToUInt(10), 4294967295u);
    EXPECT_FALSE(String("4294967296").ToUInt(10).valid);
    EXPECT_FALSE(String("-1").ToUInt(10).valid);
    // Empty text is refused here, although ToInt reads it as 0.
    EXPECT_FALSE(String("").ToUInt(10).valid);
    EXPECT_EQ(String("1A").ToUInt(16), 26u);
    EXPECT_EQ(String("1a").ToUInt(16), 26u);
    EXPECT_FALSE(String("0x1A").ToUInt(16).valid);
    EXPECT_FALSE(String("G").ToUInt(16).valid);
    // Radix 0 is refused, with no fallback to 10 as in NumberUInt.
    EXPECT_FALSE(String("1").ToUInt(0).valid);
    // z is digit 35, so zz is 35 * 36 + 35 = 1295.
    EXPECT_EQ(String("zz").ToUInt(36), 35u * 36 + 35);
    EXPECT_EQ(String::ToUInt(String("ff"), 16), 255u);
    EXPECT_EQ(String::ToInt(String("ff"), 16).valid, false);
    EXPECT_EQ(String("-32768").ToShort(10), static_cast<short>(-32768));
    EXPECT_FALSE(String("32768").ToShort(10).valid);
    EXPECT_EQ(String("-7fff").ToShort(16), static_cast<short>(-32767));
    EXPECT_EQ(String("65535").ToUShort(10), static_cast<unsigned short>(65535));
    EXPECT_FALSE(String("65536").ToUShort(10).valid);
    EXPECT_EQ(String("18446744073709551615").ToUInt64(), 18446744073709551615ull);
    EXPECT_FALSE(String("18446744073709551616").ToUInt64().valid);
    EXPECT_EQ(String("-9223372036854775808").ToInt64(), -9223372036854775807ll - 1);
    EXPECT_FALSE(String("9223372036854775808").ToInt64().valid);
    // An invalid result carries zero.
    EXPECT_EQ(String("99999999999").ToInt().value, 0);
}

TEST(StringParse, FloatingTable)
{
    SeparatorScope dot('.');
    struct Case {
        const char* text;
        checked_value<double> expected;
    };
    // A comma counts as a decimal point even while the separator is '.', but 1,234.5 is refused
    // and not read as a grouped number. Unlike ToInt, empty text is refused while blanks give 0.
    // 0x1p3 is a hexadecimal float, 1 * 2^3 = 8, and the ideographic full stop also works as a
    // decimal point.
    const Case cases[] = {
        {"1,5", 1.5},
        {"1.5", 1.5},
        {"1,234.5", {}},
        {"1e3", 1000.0},
        {" 2.5 ", 2.5},
        {"2.5x", {}},
        {"", {}},
        {"  ", 0.0},
        {"0x1p3", 8.0},
        {"\xef\xbc\x91\xef\xbc\x92", 12.0},
        {"\xe2\x88\x92"
         "2.5",
         -2.5},
        {"3\xe3\x80\x82"
         "5",
         3.5},
        {"1\xc3\xa0", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(String(c.text).ToDouble(), c.expected) << "'" << c.text << "'";
    // NaN is an accepted value for ToFloat; ToFloatNotNaN refuses it but lets infinity through.
    EXPECT_FALSE(String("nan").ToFloatNotNaN().valid);
    EXPECT_TRUE(String("inf").ToFloatNotNaN().valid);
    EXPECT_TRUE(String("nan").ToFloat().valid);
    // 1e39 exceeds the largest finite float, tested on the next line, and becomes infinity.
    EXPECT_TRUE(std::isinf(String("1e39").ToFloat().value));
    EXPECT_EQ(String("3.4028235e38").ToFloat(), 3.4028235e38f);
}

TEST(StringParse, UserSeparatorReadsBackWhatNumberDoubleWrote)
{
    for (char separator : {',', '.', '\''}) {
        SeparatorScope scope(separator);
        for (double v : {3.14159, -2.5, 1234567.125, 1e-5}) {
            // Ten decimals are enough for each value here, 1e-5 included, to come back within
            // 1e-9.
            const String text = String::NumberDouble(v, 10, 'f');
            ASSERT_TRUE(text.ToDouble().valid) << text.c_str();
            EXPECT_NEAR(text.ToDouble().value, v, 1e-9) << text.c_str();
        }
    }
    SeparatorScope apostrophe('\'');
    EXPECT_EQ(String("1'5").ToDouble(), 1.5);
    // The comma stays accepted next to the configured separator.
    EXPECT_EQ(String("1,5").ToDouble(), 1.5);
}

// Unlike the number parsers, ToBool does not skip blanks, so " true" is refused, as are empty text
// and 2. A refused text also carries the value false.
TEST(StringParse, BoolTable)
{
    for (const char* text : {"1", "true", "TRUE", "True"})
        EXPECT_EQ(String(text).ToBool(), true) << text;
    for (const char* text : {"0", "false", "FALSE"})
        EXPECT_EQ(String(text).ToBool(), false) << text;
    for (const char* text : {"yes", " true", "2", ""}) {
        EXPECT_FALSE(String(text).ToBool().valid) << text;
        EXPECT_FALSE(String(text).ToBool().value) << text;
    }
}

} // namespace StringParseTests
