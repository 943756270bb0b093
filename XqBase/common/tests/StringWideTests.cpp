/*
 * Checks conversion between String's bytes and UTF-16 in both directions. The trailing number in
 * the calls picks the byte encoding: 1 is used for UTF-8 and 3 for code page 932. Fixed cases
 * cover null, empty, embedded NUL and malformed input; 400 random texts are then compared with
 * Python's codecs, with texts and answers exchanged as hex.
 */
#include "XqBase/common/String.h"
#include "tools/testsupport/Python.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>

namespace StringWideTests {

using XqCore::Private::String;

namespace {

// Copies up to the first zero unit, so get() must not be null, and text after an embedded NUL is
// not seen.
std::u16string Units(const String::WideText& wide)
{
    return std::u16string(wide.get());
}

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

// Low byte first, to match Python's utf-16-le: U+20AC becomes "ac20".
std::string Hex(const std::u16string& units)
{
    std::string bytes;
    for (char16_t u : units) {
        bytes += static_cast<char>(u & 0xFF);
        bytes += static_cast<char>(u >> 8);
    }
    return Hex(bytes);
}

// Encodes one code point in one to four bytes: U+00E9 gives 0xC0 | 3 and 0x80 | 0x29, that is C3
// A9. Nothing here rejects surrogates, so the caller replaces them beforehand.
void AppendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

} // namespace

TEST(StringWide, Basics)
{
    EXPECT_EQ(Units(String::ToWide(String(), 1)), u"");
    EXPECT_EQ(Units(String::ToWide(String::FromWide(u"", 1), 1)), u"");
    const String text("a\xc3\xa9\xe2\x82\xac");
    EXPECT_EQ(Units(text.ToWide()), u"a\u00e9\u20ac");
    EXPECT_EQ(String::FromWide(u"a\u00e9\u20ac", 1).StdString(), text.StdString());
    EXPECT_EQ(Units(String::ToWide(String(std::string("ab\0cd", 5)), 1)), u"ab");
    // A lead byte with nothing after it becomes one U+FFFD.
    EXPECT_EQ(Units(String::ToWide("\xc3", 1)), u"\ufffd");
    EXPECT_EQ(String::FromWide(nullptr, 1).StdString(), "");
    EXPECT_EQ(String::WideLength(nullptr), 0u);
    EXPECT_EQ(String::WideLength(u"abc"), 3u);
    EXPECT_EQ(Units(String::ToWide("abcdef", 3, 1)), u"abc");
    EXPECT_EQ(Units(String::ToWide(static_cast<const char*>(nullptr), 1)), u"");
    // No ANSI code page here: other encoding numbers read UTF-8.
    EXPECT_EQ(Units(String::ToWide(text, 0)), u"a\u00e9\u20ac");
    EXPECT_EQ(String::FromWide(u"\U0001F600", 0).StdString(), "\xf0\x9f\x98\x80");
    // Unpaired surrogates cannot be written as UTF-8.
    const char16_t lone[] = {u'a', 0xD800, u'b', 0xDC00, 0};
    // Each lone surrogate becomes U+FFFD, EF BF BD in UTF-8. The literal is split because the
    // letter b would be taken as another hex digit of the escape before it.
    EXPECT_EQ(String::FromWide(lone, 1).StdString(), "a\xef\xbf\xbd"
                                                     "b\xef\xbf\xbd");
    // Copies share one array.
    const String::WideText first = text.ToWide();
    const String::WideText second = first;
    EXPECT_EQ(first.get(), second.get());
}

// A second byte may look like ASCII: 0x7b, the last byte of the kanji text, is '{' on its own, so
// it has to be read together with its lead byte.
TEST(StringWide, CodePage932)
{
    // "日本" in Shift-JIS, then a half-width katakana "ｱ", then a truncated lead byte.
    EXPECT_EQ(Units(String::ToWide("\x93\xfa\x96\x7b", 3)), u"\u65e5\u672c");
    EXPECT_EQ(Units(String::ToWide("A\xb1", 3)), u"A\uff71");
    EXPECT_EQ(Units(String::ToWide("A\x93", 3)), u"A\ufffd");
}

TEST(StringWide, RandomTextAgreesWithPython)
{
    std::mt19937 random(4242);
    std::ostringstream input;
    std::vector<std::string> texts;
    for (int i = 0; i < 400; ++i) {
        std::string text;
        const int length = static_cast<int>(random() % 40);
        for (int j = 0; j < length; ++j) {
            char32_t c;
            switch (random() % 4) {
            case 0:
                // Zero is left out because a NUL would end the wide text early.
                c = 1 + random() % 0x7F;
                break;
            case 1:
                c = 0x80 + random() % (0x800 - 0x80);
                break;
            case 2:
                c = 0x800 + random() % (0x10000 - 0x800);
                // Surrogates have no valid UTF-8 form, so a draw from their range is replaced.
                if (c >= 0xD800 && c <= 0xDFFF)
                    c = 0xFFFD;
                break;
            default:
                c = 0x10000 + random() % (0x110000 - 0x10000);
            }
            AppendUtf8(text, c);
        }
        // Every tenth text gets stray bytes that are not UTF-8.
        if (i % 10 == 0 && !text.empty()) {
            const std::string junk[] = {"\xc3",     "\x80", "\xed\xa0\x80", "\xf4\x90\x80\x80",
                                        "\xe2\x82", "\xff", "\xc0\xaf",     "\xf0\x9f\x98"};
            // The insertion point may fall inside a multi-byte character, which breaks that one as
            // well.
            text.insert(random() % text.size(), junk[random() % 8]);
        }
        texts.push_back(text);
        input << Hex(text) << '\n';
    }
    // The letters u and b keep each answer a non-empty token: for an empty text the stream
    // extraction below would otherwise skip ahead and pair answers with the wrong texts.
    const char* script = R"(
import sys
for line in sys.stdin:
    text = bytes.fromhex(line.strip()).decode("utf-8", "replace")
    print("u" + text.encode("utf-16-le").hex(), "b" + text.encode("utf-8").hex())
)";
    const XqTest::PythonResult py = XqTest::RunPython(script, {}, input.str());
    ASSERT_EQ(py.exitCode, 0) << py.err;
    std::istringstream answers(py.out);
    for (const std::string& text : texts) {
        std::string utf16, utf8;
        ASSERT_TRUE(answers >> utf16 >> utf8);
        const String::WideText wide = String::ToWide(String(text), 1);
        EXPECT_EQ(utf16.substr(1), Hex(Units(wide))) << Hex(text);
        // Compared with Python's re-encoded text and not the input, since malformed bytes have
        // become U+FFFD by now.
        EXPECT_EQ(utf8.substr(1), Hex(String::FromWide(wide.get(), 1).StdString())) << Hex(text);
    }
}

} // namespace StringWideTests
