/*
 * Checks how String builds text: placeholder substitution, integer and floating forms, the decimal
 * separator, indexing, comparison, and the checked_value type that marks a number as present or
 * absent. Fixed cases are compared with literals, mostly through Bytes. The last test formats 3000
 * random numbers, sends the same inputs to a Python script and compares the answers line by line.
 * The decimal separator is process-wide state, so tests that change it hold a SeparatorScope, and
 * scopes may nest.
 */
#include "XqBase/common/String.h"
#include "tools/testsupport/Python.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace StringFormatTests {

using XqCore::Private::checked_value;
using XqCore::Private::String;

namespace {

// Restores the process-wide separator after a test that changes it.
class SeparatorScope {
public:
    explicit SeparatorScope(char separator) : m_saved(String::DecimalSeparator())
    {
        String::SetDecimalSeparator(separator);
    }
    // Runs also when a failed ASSERT returns from the test early, so a failure cannot leak its
    // separator into later tests.
    ~SeparatorScope() { String::SetDecimalSeparator(m_saved); }

private:
    char m_saved;
};

std::string Bytes(const String& s)
{
    return s.StdString();
}

} // namespace

// Each Arg call fills one placeholder: the first occurrence of the lowest-numbered % plus single
// digit. With "%9 %5 %7", a goes to %5, b to %7 and c to %9, giving "c a b". %0 counts as a
// number, %10 is %1 followed by 0, and when no placeholder is left the argument is appended.
TEST(StringArg, PlaceholderTable)
{
    struct Case {
        const char* format;
        std::vector<const char*> args;
        const char* expected;
    };
    const Case cases[] = {
        {"%2 and %1", {"a"}, "%2 and a"},
        {"%2 and %1", {"a", "b"}, "b and a"},
        {"%1%1", {"x"}, "x%1"},
        {"%1%1", {"x", "y"}, "xy"},
        {"%0%1", {"x"}, "x%1"},
        {"%10", {"x"}, "x0"},
        {"%%1", {"x"}, "%x"},
        {"100%", {"x"}, "100%x"},
        {"abc", {"x"}, "abcx"},
        {"", {"x"}, "x"},
        {"%", {"x"}, "%x"},
        {"%1", {"x", "y"}, "xy"},
        {"Value: %1", {"%1"}, "Value: %1"},
        {"Value: %1", {"%1", "y"}, "Value: y"},
        {"%9 %5 %7", {"a", "b", "c"}, "c a b"},
        {"%1.%2.%3.%4", {"Params", "Mod", "Float", "Gain"}, "Params.Mod.Float.Gain"},
        {"a%b%1c", {"x"}, "a%bxc"},
    };
    for (const Case& c : cases) {
        String s(c.format);
        // The result is fed back in, so text inserted by one call is searched by the next: a "%1"
        // put into "Value: %1" is itself replaced by "y".
        for (const char* a : c.args)
            s = s.Arg(a);
        EXPECT_EQ(Bytes(s), c.expected) << "format '" << c.format << "'";
    }
    const String format("%1");
    EXPECT_EQ(Bytes(format.Arg("z")), "z");
    EXPECT_EQ(Bytes(format), "%1");
}

// In radix 16 a negative ArgInt prints its 32-bit two's complement pattern, 4294967296 - 255 =
// FFFFFF01, whereas NumberInt gives -FF. The digit count excludes the sign, so -5 with three
// digits is -005.
TEST(StringArg, TypedArgumentsInsertNumberForms)
{
    const String f("[%1]");
    EXPECT_EQ(Bytes(f.ArgInt(-255, 16)), "[FFFFFF01]");
    EXPECT_EQ(Bytes(f.ArgInt(-255, 10)), "[-255]");
    EXPECT_EQ(Bytes(f.ArgInt(-5, 10, 3)), "[-005]");
    EXPECT_EQ(Bytes(f.ArgUInt(255, 2)), "[11111111]");
    EXPECT_EQ(Bytes(f.ArgLong(-1, 16)), "[FFFFFFFF]");
    EXPECT_EQ(Bytes(f.ArgLong(-42, 8)), "[-42]");
    EXPECT_EQ(Bytes(f.ArgULong(255, 16)), "[FF]");
    // The minimum is written as a subtraction because 9223372036854775808 does not fit a signed
    // 64-bit literal.
    EXPECT_EQ(Bytes(f.ArgInt64(-9223372036854775807LL - 1)), "[-9223372036854775808]");
    EXPECT_EQ(Bytes(f.ArgUInt64(18446744073709551615ULL, 16)), "[FFFFFFFFFFFFFFFF]");
    // The second argument is a digit count here, but a radix for ArgUShort on the next line.
    EXPECT_EQ(Bytes(f.ArgShort(-7, 3)), "[-007]");
    EXPECT_EQ(Bytes(f.ArgUShort(65535, 16)), "[FFFF]");
    EXPECT_EQ(Bytes(f.ArgChar('q')), "[q]");
    const String text("abc");
    EXPECT_EQ(Bytes(f.ArgChar(text[1])), "[b]");
    EXPECT_EQ(Bytes(f.ArgFloat(0.5f, 2)), "[0.50]");
    EXPECT_EQ(Bytes(f.ArgDouble(1.25, -1, 'e')), "[1.250000e+00]");
    EXPECT_EQ(Bytes(f.Arg(42)), "[42]");
    EXPECT_EQ(Bytes(f.Arg(42u)), "[42]");
    EXPECT_EQ(Bytes(f.Arg('c')), "[c]");
    EXPECT_EQ(Bytes(f.ArgShort(static_cast<unsigned short>(65535))), "[65535]");
    EXPECT_EQ(Bytes(f.ArgShort(static_cast<short>(-1))), "[-1]");
    EXPECT_EQ(Bytes(f.ArgLong(0x123456789L, 16)), "[123456789]");
}

// A radix outside 2 to 36 falls back to 10, as 1 and 37 show. The digit count is a minimum: 7 is
// padded to 007, but 12345 is not cut to three digits.
TEST(StringNumber, IntegerForms)
{
    EXPECT_EQ(Bytes(String::NumberUInt(255, 16)), "FF");
    EXPECT_EQ(Bytes(String::NumberUInt(5, 1)), "5");
    EXPECT_EQ(Bytes(String::NumberUInt(5, 37)), "5");
    EXPECT_EQ(Bytes(String::NumberUInt(0, 2)), "0");
    EXPECT_EQ(Bytes(String::NumberUInt(7, 10, 3)), "007");
    EXPECT_EQ(Bytes(String::NumberUInt(12345, 10, 3)), "12345");
    EXPECT_EQ(Bytes(String::NumberUInt(35, 36)), "Z");
    EXPECT_EQ(Bytes(String::NumberInt(-5, 10, 3)), "-005");
    EXPECT_EQ(Bytes(String::NumberInt(-2147483647 - 1, 10)), "-2147483648");
    EXPECT_EQ(Bytes(String::NumberInt(-2147483647 - 1, 10, 12)), "-002147483648");
    EXPECT_EQ(Bytes(String::NumberInt(-255, 16)), "-FF");
    // The 64-bit form prints a negative value in radix 16 as its two's complement bits, sixteen
    // digits, unlike NumberInt above.
    EXPECT_EQ(Bytes(String::NumberInt64(-1, 16)), "FFFFFFFFFFFFFFFF");
    EXPECT_EQ(Bytes(String::NumberInt64(-1, 16, 4)), "FFFFFFFFFFFFFFFF");
    EXPECT_EQ(Bytes(String::NumberInt64(-42, 10, 5)), "-00042");
    EXPECT_EQ(Bytes(String::NumberUInt64(0xABCull, 16, 6)), "000ABC");
}

TEST(StringNumber, DoubleForms)
{
    SeparatorScope dot('.');
    // A value that rounds to zero at the given precision loses its minus sign: 0.0001 is below
    // half of 0.01, while 0.006 is above it and prints as -0.01.
    EXPECT_EQ(Bytes(String::NumberDouble(-0.0001, 2, 'f')), "0.00");
    EXPECT_EQ(Bytes(String::NumberDouble(-0.006, 2, 'f')), "-0.01");
    EXPECT_EQ(Bytes(String::NumberDouble(2.5)), "2.500000");
    EXPECT_EQ(Bytes(String::NumberDouble(2.5, {}, 'x')), "2.500000");
    // Precision is capped at 99, so asking for 150 gives "0." plus 99 digits, 101 characters.
    EXPECT_EQ(Bytes(String::NumberDouble(0.1, 150)), Bytes(String::NumberDouble(0.1, 99)));
    EXPECT_EQ(String::NumberDouble(0.1, 150).size(), 101u);
    EXPECT_EQ(Bytes(String::NumberDouble(0.1, -3)), "0.100000");
    {
        SeparatorScope comma(',');
        EXPECT_EQ(Bytes(String::NumberDoublePoint(2.5, 1)), "2.5");
        EXPECT_EQ(Bytes(String::NumberDouble(2.5, 1)), "2,5");
    }
    {
        // A separator other than ',' also replaces commas of the C library's text.
        SeparatorScope apostrophe('\'');
        EXPECT_EQ(Bytes(String::NumberDouble(2.5, 1)), "2'5");
    }
    {
        SeparatorScope comma(',');
        EXPECT_EQ(Bytes(String::NumberDouble(2.5)), "2,500000");
        EXPECT_EQ(Bytes(String::NumberDouble(3.14)), "3,140000");
    }
}

TEST(StringNumber, SeparatorLoadedFromTheLocale)
{
    // Starting from ',' gives the check its force: finding '.' afterwards shows that the load
    // replaced it.
    SeparatorScope restore(',');
    const char* old = std::getenv("LC_ALL");
    // Copied before setenv, which may invalidate the pointer from getenv. The pointer is later
    // tested only for null, to tell an unset variable from an empty one.
    const std::string saved = old ? old : "";
    setenv("LC_ALL", "C", 1);
    String::LoadLocaleDecimalSeparator();
    EXPECT_EQ(String::DecimalSeparator(), '.');
    if (old)
        setenv("LC_ALL", saved.c_str(), 1);
    else
        unsetenv("LC_ALL");
}

TEST(String, AccessAndSubstrings)
{
    const String abc("abc");
    EXPECT_EQ(Bytes(abc.Left(10)), "abc");
    EXPECT_EQ(Bytes(abc.Left(2)), "ab");
    EXPECT_EQ(Bytes(abc.Right(0)), "");
    EXPECT_EQ(Bytes(abc.Right(2)), "bc");
    EXPECT_EQ(Bytes(abc.Mid(3)), "");
    EXPECT_EQ(Bytes(abc.Mid(1, 10)), "bc");
    EXPECT_EQ(Bytes(abc.Mid(1, 1)), "b");
    EXPECT_EQ(Bytes(abc.Mid(1)), "bc");

    String s("abc");
    // Reading past the end yields NUL without growing the text, but assigning there grows it:
    // writing index 5 of "abc" fills 3 and 4 with NUL and makes six bytes.
    EXPECT_EQ(s[5], '\0');
    EXPECT_EQ(s.size(), 3u);
    s[5] = 'x';
    EXPECT_EQ(Bytes(s), std::string("abc\0\0x", 6));

    EXPECT_EQ(Bytes(String::FromCharArray("abcdef", 3)), "abc");
    EXPECT_EQ(Bytes(String::FromCharArray("ab", 10)), "ab");
    EXPECT_TRUE(String::FromCharArray(nullptr, 4).empty());
    EXPECT_EQ(String().DataOrNull(), nullptr);
    EXPECT_EQ(std::strcmp(String().c_str(), ""), 0);
    EXPECT_EQ(Bytes(String::LineEnding()), "\r\n");
}

// Equality stops at the first NUL, but ordering looks at the bytes after it, so a and b are equal
// and yet a < b. Bytes order as unsigned values: 0x7f comes before 0x80.
TEST(String, Comparison)
{
    const String a(std::string("ab\0x", 4));
    const String b(std::string("ab\0y", 4));
    EXPECT_TRUE(a == b);
    EXPECT_TRUE(a < b);
    EXPECT_FALSE(b < a);
    EXPECT_TRUE(String("ab") < String("abc"));
    EXPECT_TRUE(String("\x7f") < String("\x80"));
    EXPECT_TRUE(String::LessOrEqual(String("a"), String("a")));
    EXPECT_TRUE(String::LessOrEqual(String("a"), String("b")));
    EXPECT_FALSE(String::LessOrEqual(String("b"), String("a")));
    EXPECT_EQ(String::Compare(nullptr, nullptr), 0);
    EXPECT_EQ(String::Compare(nullptr, "a"), -1);
    EXPECT_EQ(String::Compare("a", nullptr), 1);
    EXPECT_LT(String::Compare("a", "b"), 0);
    EXPECT_TRUE(String("x") == "x");
    EXPECT_TRUE(String("x") != String("y"));
    EXPECT_EQ(Bytes(String("a") + String()), "a");
    EXPECT_EQ(Bytes(String("a") + "b" + 'c'), "abc");
}

// Comparison takes validity into account: an invalid value equals another invalid one but not 0,
// although its value field is 0. Conversion to another number type keeps the valid flag.
TEST(CheckedValue, ValidityAndConversion)
{
    const checked_value<int> none;
    EXPECT_FALSE(none.valid);
    EXPECT_EQ(none.value, 0);
    const checked_value<int> five(5);
    EXPECT_TRUE(five == 5);
    EXPECT_FALSE(none == 0);
    EXPECT_TRUE(none == checked_value<int>());
    EXPECT_FALSE(five == none);
    const checked_value<float> asFloat = five;
    EXPECT_TRUE(asFloat == 5.0f);
    const checked_value<float> noneFloat = none;
    EXPECT_FALSE(noneFloat.valid);
    EXPECT_EQ(noneFloat.value, 0.0f);
}

TEST(StringNumber, FormsAgreeWithPythonFormatting)
{
    // Python writes '.', so the separator is pinned to match; the fixed seed makes a failing case
    // repeatable.
    SeparatorScope dot('.');
    std::mt19937_64 random(31337);
    const char formats[] = "efgEFGx";
    std::ostringstream input;
    std::vector<std::string> ours;
    // Zero stands for no digit count, and 1 to 24 stand for counts 0 to 23. The script's pad
    // undoes the same shift.
    const auto width = [&](unsigned int w) {
        return w == 0 ? checked_value<unsigned int>() : checked_value<unsigned int>(w - 1);
    };
    for (int i = 0; i < 3000; ++i) {
        // Values of every magnitude: shift a random pattern right by a random amount.
        const unsigned long long bits = random() >> (random() % 64);
        const unsigned int radix = static_cast<unsigned int>(random() % 40);
        const unsigned int w = static_cast<unsigned int>(random() % 25);
        switch (i % 5) {
        case 0:
            input << "u " << static_cast<unsigned int>(bits) << ' ' << radix << ' ' << w << '\n';
            ours.push_back(Bytes(String::NumberUInt(static_cast<unsigned int>(bits), radix, width(w))));
            break;
        case 1:
            input << "i " << static_cast<int>(bits) << ' ' << radix << ' ' << w << '\n';
            ours.push_back(Bytes(String::NumberInt(static_cast<int>(bits), radix, width(w))));
            break;
        case 2: {
            // The 64-bit forms print decimal for a radix other than 16, so half the cases force
            // 16, which a plain draw would seldom give.
            const int r = random() % 2 ? 16 : static_cast<int>(radix);
            input << "U " << bits << ' ' << r << ' ' << w << '\n';
            ours.push_back(Bytes(String::NumberUInt64(bits, r, width(w))));
            break;
        }
        case 3: {
            const int r = random() % 2 ? 16 : static_cast<int>(radix);
            input << "I " << static_cast<long long>(bits) << ' ' << r << ' ' << w << '\n';
            ours.push_back(Bytes(String::NumberInt64(static_cast<long long>(bits), r, width(w))));
            break;
        }
        default: {
            // Finite doubles from tiny to huge, both signs.
            const double mantissa = static_cast<double>(random() % 2000001) / 1000000.0 - 1.0;
            const double value = std::ldexp(mantissa, static_cast<int>(random() % 260) - 130);
            const int precision = static_cast<int>(random() % 23) - 1; // -1: none given
            // Modulo 7 keeps the array's terminating NUL out; the x entry checks the fallback to
            // f.
            const char format = formats[random() % 7];
            char hex[64];
            // %a writes the double exactly in hexadecimal, so Python starts from the same value.
            std::snprintf(hex, sizeof hex, "%a", value);
            input << "d " << hex << ' ' << precision << ' ' << format << '\n';
            ours.push_back(Bytes(String::NumberDouble(
                value, precision < 0 ? checked_value<int>() : checked_value<int>(precision), format)));
        }
        }
    }
    // Works out the expected text independently. 64-bit values in radix 16 are masked to their
    // two's complement, and fixed notation zeroes values below half a unit of the last decimal, so
    // that no "-0.00" appears. The leading t is dropped again when comparing.
    const char* script = R"(
import sys
import numpy
DIG = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"
def digits(v, r):
    if r < 2 or r > 36:
        r = 10
    return numpy.base_repr(v, r) if v else "0"
def pad(d, w):
    return d if w == 0 else d.rjust(w - 1, "0")
for line in sys.stdin:
    kind, a, b, c = line.split()
    if kind in "ui":
        v, r, w = int(a), int(b), int(c)
        text = ("-" if v < 0 else "") + pad(digits(abs(v), r), w)
    elif kind in "UI":
        v, r, w = int(a), int(b), int(c)
        d = "%X" % (v & (2**64 - 1)) if r == 16 else str(abs(v))
        text = ("-" if v < 0 and r != 16 else "") + pad(d, w)
    else:
        v, p, f = float.fromhex(a), int(b), c
        if f not in "efgEFG":
            f = "f"
        if p >= 0 and f in "fF" and abs(v) < 0.5 * 10.0 ** -p:
            v = 0.0
        text = ("%." + str(p) + f) % v if p >= 0 else ("%" + f) % v
    print("t" + text)
)";
    const XqTest::PythonResult py = XqTest::RunPython(script, {}, input.str());
    ASSERT_EQ(py.exitCode, 0) << py.err;
    std::istringstream answers(py.out);
    std::istringstream questions(input.str());
    std::string expected, question;
    for (const std::string& text : ours) {
        ASSERT_TRUE(std::getline(answers, expected));
        std::getline(questions, question);
        EXPECT_EQ(text, expected.substr(1)) << question;
    }
}

} // namespace StringFormatTests
