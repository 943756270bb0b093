/*
 * Checks how typed text becomes a float, at two levels. A hand-written table runs two readers side
 * by side: one that answers when a kilo suffix or the given unit is present, and one that also
 * accepts a bare number. A second test takes its expected values from the C library instead, by
 * running a Python script over a list of texts and comparing its printed answers, in order, with
 * the plain reader.
 */
#include "glass/controls/TypedValueParser.h"

#include "tools/testsupport/Python.h"

#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace TypedValueParserTests {

using Glass::InterpretTypedValue;
using Glass::lexicalFloat;
using Glass::parseValueWithUnits;

TEST(TypedValueParser, KiloSuffixesUnitsAndThePlainFallback)
{
    // The two expected columns differ where the text has neither suffix nor unit: "440" in Hz
    // gives the first reader nothing, while the second falls back to 440. In "1k2k" both k's drop
    // out of the number and the scale applies once, so 12 becomes 12000. For "1e36k" the number
    // itself fits a float, but times 1000 it is 1e39, past the float limit of about 3.4e38, so the
    // result is empty.
    const struct {
        const char* text;
        const char* units;
        std::optional<float> units_, interpreted;
    } cases[] = {
        {"1 kHz", "Hz", 1000.0f, 1000.0f},
        {"1khz", "Hz", 1000.0f, 1000.0f},
        {"1 KHZ", "Hz", 1000.0f, 1000.0f},
        {"300 Hz", "Hz", 300.0f, 300.0f},
        {"300hz", "Hz", 300.0f, 300.0f},
        {"2.5k", "Hz", 2500.0f, 2500.0f},
        {"2.5K", "Hz", 2500.0f, 2500.0f},
        {"440", "Hz", {}, 440.0f},
        {"-6", "dB", {}, -6.0f},
        {"-6 dB", "dB", -6.0f, -6.0f},
        {"-6DB", "dB", -6.0f, -6.0f},
        {"3 dBFS", "dB", {}, {}},
        {"12k", "", 12000.0f, 12000.0f},
        {"12", "", {}, 12.0f},
        {"12 x", "", {}, {}},
        {"1k2k", "", 12000.0f, 12000.0f},
        {"k", "", {}, {}},
        {"", "", {}, {}},
        {"   ", "Hz", {}, {}},
        {"1e3", "", {}, 1000.0f},
        // The number part reads ',' as the decimal point, as the system's number texts do.
        {"1,5k", "", 1500.0f, 1500.0f},
        // Typed text is outside input: nothing that is not finite, nothing hexadecimal.
        {"nan", "", {}, {}},
        {"inf", "", {}, {}},
        {"-inf dB", "dB", {}, {}},
        {"nank", "", {}, {}},
        {"infk", "", {}, {}},
        {"1e39", "", {}, {}},
        {"1e36k", "", {}, {}},
        {"0x10", "", {}, {}},
        {"0x1k", "", {}, {}},
        {"  12  ", "", {}, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parseValueWithUnits(c.text, c.units), c.units_) << '"' << c.text << "\" in " << c.units;
        EXPECT_EQ(InterpretTypedValue(c.text, c.units), c.interpreted) << '"' << c.text << "\" in " << c.units;
    }
}

// The plain reading against the C library's strtof over the whole text (through ctypes), for the
// texts Python's float() also takes; both refuse what is not a whole number, and nothing that
// is not finite comes back.
TEST(TypedValueParser, PlainNumbersReadAsStrtofReadsThem)
{
    const std::vector<std::string> texts{"1e3",  "-.5",   "+2",     "1.",   "3.4e38", "3.5e38",  "1e39",
                                         "-0",   "1e-30", "0.1",    "16777217", "2.5e-3", "abc", "1.5x",
                                         "1 ",   " 1",    "",       "--1",  "1e",     "e3",      ".",
                                         "nan",  "inf",   "-Infinity", "1_0"};
    // strtof leaves its end pointer at the unread tail, so for "1.5x" the tail is "x" and 3 of 4
    // bytes were used, which counts as no number. It skips leading blanks by itself, hence the
    // strip test for " 1". The restype line matters because ctypes would otherwise take the result
    // as an int.
    const std::string script =
        "import sys, ctypes, math\n"
        "libc = ctypes.CDLL(None); libc.strtof.restype = ctypes.c_float\n"
        "libc.strtof.argtypes = [ctypes.c_char_p, ctypes.POINTER(ctypes.c_char_p)]\n"
        "for t in sys.argv[1:]:\n"
        "    b = t.encode(); end = ctypes.c_char_p()\n"
        "    v = libc.strtof(b, ctypes.byref(end))\n"
        "    used = len(b) - len(end.value)\n"
        "    try:\n        float(t); py = '_' not in t and t == t.strip()\n"
        "    except ValueError:\n        py = False\n"
        "    ok = used == len(b) and len(b) > 0 and py and math.isfinite(v)\n"
        "    print(repr(v) if ok else 'none')\n";
    const XqTest::PythonResult r = XqTest::RunPython(script, texts);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::istringstream in(r.out);
    for (const std::string& text : texts) {
        std::string word;
        // Refused texts print a word too, so even the empty text yields one token and answers stay
        // in step with the texts.
        ASSERT_TRUE(in >> word) << text;
        const std::optional<float> got = lexicalFloat(text);
        if (word == "none") {
            EXPECT_FALSE(got) << '"' << text << '"';
        } else {
            ASSERT_TRUE(got) << '"' << text << '"';
            // Exact equality holds because repr prints enough digits to restore the same float:
            // 16777217 rounds to 16777216 on both sides. Negative zero compares equal to zero, so
            // the sign of "-0" is not checked.
            EXPECT_EQ(*got, std::stof(word)) << '"' << text << '"';
        }
    }
}

} // namespace TypedValueParserTests
