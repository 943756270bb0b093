#include "XqBase/common/String.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace StringEditTests {

using XqCore::Private::checked_value;
using XqCore::Private::String;

namespace {

const checked_value<unsigned int> kNone;

std::vector<std::string> Std(const std::vector<String>& parts)
{
    std::vector<std::string> out;
    for (const String& p : parts)
        out.push_back(p.StdString());
    return out;
}

} // namespace

TEST(StringEdit, PrefixSuffixAndSearch)
{
    const String hello("Hello");
    EXPECT_TRUE(hello.StartsWith("he", false));
    EXPECT_FALSE(hello.StartsWith("he", true));
    EXPECT_FALSE(String("He").StartsWith("Hello"));
    EXPECT_TRUE(String("file.WAV").EndsWith(".wav", false));
    EXPECT_FALSE(String("file.WAV").EndsWith(".wav", true));

    EXPECT_EQ(hello.FindChar('l', 0), 2u);
    EXPECT_EQ(hello.FindChar('l', 4), kNone);
    EXPECT_EQ(hello.FindChar('l', 10), kNone);
    EXPECT_EQ(hello.FindChar('L', 0, false), 2u);
    EXPECT_EQ(hello.FindChar('L', 0, true), kNone);
    EXPECT_EQ(hello.FindLastChar('l'), 3u);
    EXPECT_EQ(hello.FindLastChar('l', 2u), 2u);
    EXPECT_EQ(hello.FindLastChar('l', 1u), kNone);
    EXPECT_EQ(hello.FindLastChar('H', 9u), kNone);
    EXPECT_EQ(String().FindLastChar('a'), kNone);
    EXPECT_EQ(hello.Find("lo"), 3u);
    EXPECT_EQ(hello.Find("LO", false), 3u);
    EXPECT_EQ(hello.Find("LO", true), kNone);
    EXPECT_EQ(String().Find("a"), kNone);
    EXPECT_EQ(String().Find(""), kNone);
    EXPECT_EQ(hello.Find(""), 0u);
    EXPECT_EQ(String(std::string("ab\0cd", 5)).Find("cd"), kNone);
}

TEST(StringEdit, ReplaceSplitJoin)
{
    EXPECT_EQ(String("abcab").Replace("ab", "x").StdString(), "xcx");
    EXPECT_EQ(String("aaa").Replace("aa", "b").StdString(), "ba");
    EXPECT_EQ(String("aaa").Replace("a", "aa").StdString(), "aaaaaa");
    EXPECT_EQ(String("ab").Replace("abc", "x").StdString(), "ab");
    EXPECT_EQ(String("ab").Replace("", "x").StdString(), "ab");
    EXPECT_EQ(String(std::string("a\0a", 3)).Replace("a", "b").StdString(), std::string("b\0b", 3));
    EXPECT_EQ(String(std::string("a\0a", 3)).ReplaceChar('a', 'b').StdString(), "b");
    EXPECT_EQ(String("a.b.c").ReplaceChar('.', '/').StdString(), "a/b/c");

    struct Case {
        const char* text;
        std::vector<std::string> parts;
    };
    const Case cases[] = {
        {"a/b/c", {"a", "b", "c"}}, {"abc", {"abc"}},  {"", {""}},        {"/", {"", ""}},
        {"a//b", {"a", "", "b"}},   {"/a", {"", "a"}}, {"a/", {"a", ""}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Std(String(c.text).Split('/')), c.parts) << c.text;
    std::vector<String> reused{"stale"};
    String("x/y").Split('/', reused);
    EXPECT_EQ(Std(reused), (std::vector<std::string>{"x", "y"}));

    EXPECT_EQ(String::Join(", ", {"a", "b", "c"}).StdString(), "a, b, c");
    EXPECT_EQ(String::Join(", ", {"a"}).StdString(), "a");
    EXPECT_EQ(String::Join(", ", {}).StdString(), "");
}

TEST(StringEdit, CaseTrimAndSimplify)
{
    EXPECT_EQ(String("stra\xc3\x9f"
                     "e ABC")
                  .ToUpper()
                  .StdString(),
              "STRA\xc3\x9f"
              "E ABC");
    EXPECT_EQ(String("MiXeD \xc3\x80").ToLower().StdString(), "mixed \xc3\x80");
    EXPECT_EQ(String(std::string("Ab\0C", 4)).ToLower().StdString(), "ab");

    struct Case {
        const char* text;
        const char* trimmed;
        const char* simplified;
    };
    const Case cases[] = {
        {" \t a b \r\n", "a b", "a b"},
        {"   ", "", ""},
        {"", "", ""},
        {"abc", "abc", "abc"},
        {"  a \t\n b  c ", "a \t\n b  c", "a b c"},
        {"\va\f", "a", "a"},
        // A trailing 0xA0 belongs to the UTF-8 character before it.
        {" \xc3\xa0", "\xc3\xa0", "\xc3\xa0"},
        {"x\xc3\xa0 y", "x\xc3\xa0 y", "x\xc3\xa0 y"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(String(c.text).Trimmed().StdString(), c.trimmed) << "'" << c.text << "'";
        EXPECT_EQ(String(c.text).Simplified().StdString(), c.simplified) << "'" << c.text << "'";
    }
}

TEST(StringEdit, InsertRemove)
{
    String s("abc");
    EXPECT_EQ(s.Insert(1, "XY").StdString(), "aXYbc");
    EXPECT_EQ(String("abc").Insert(10, "XY").StdString(), "abcXY");
    EXPECT_EQ(String("abc").Remove(1, 1u).StdString(), "ac");
    EXPECT_EQ(String("abc").Remove(1).StdString(), "a");
    EXPECT_EQ(String("abc").Remove(5).StdString(), "abc");
    EXPECT_EQ(String("abc").Remove(1, 0u).StdString(), "abc");
    EXPECT_EQ(String("abc").Remove(1, 50u).StdString(), "a");
}

TEST(StringEdit, TruncateUtf8BlanksAnIncompleteCharacter)
{
    const std::string text = "a\xc3\xa9\xe2\x82\xac"; // a, e-acute, euro sign
    struct Case {
        unsigned int n;
        std::string expected;
    };
    const Case cases[] = {
        {4, std::string("a\xc3\xa9\0", 4)},
        {5, std::string("a\xc3\xa9\0\0", 5)},
        {3, "a\xc3\xa9"},
        {2, std::string("a\0", 2)},
        {6, text},
        {60, text},
        {1, "a"},
        {0, ""},
    };
    for (const Case& c : cases) {
        String s(text);
        s.TruncateUtf8(c.n);
        EXPECT_EQ(s.StdString(), c.expected) << "n = " << c.n;
    }
    // Continuation bytes without any lead byte are left alone.
    String orphan("\x80\x80\x80");
    EXPECT_EQ(orphan.TruncateUtf8(2).StdString(), "\x80\x80");

    String grown("ab");
    EXPECT_EQ(grown.ResizeUtf8(4).StdString(), std::string("ab\0\0", 4));
    String shrunk(text);
    EXPECT_EQ(shrunk.ResizeUtf8(5).StdString(), std::string("a\xc3\xa9\0\0", 5));
}

TEST(StringEdit, ByteClassification)
{
    for (int b = 0; b < 256; ++b) {
        const char c = static_cast<char>(b);
        EXPECT_EQ(String::IsDecimalDigit(c), b >= '0' && b <= '9') << b;
        EXPECT_EQ(String::DecimalDigitValue(c).valid, b >= '0' && b <= '9') << b;
        EXPECT_EQ(String::IsWhiteSpace(c), b == ' ' || (b >= 9 && b <= 13)) << b;
        const bool upper = b >= 'A' && b <= 'Z';
        EXPECT_EQ(static_cast<unsigned char>(String::ToLowerChar(c)), upper ? b + 32 : b) << b;
    }
    EXPECT_EQ(String::DecimalDigitValue('7'), 7u);
}

} // namespace StringEditTests
