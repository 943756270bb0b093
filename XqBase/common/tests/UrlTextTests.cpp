#include "XqBase/common/UrlText.h"

#include <gtest/gtest.h>

#include <string>

using XqCore::Private::String;

TEST(UrlText, PercentEncode)
{
    EXPECT_EQ(Util::PercentEncode("a b/\xc3\xa9", "+").StdString(), "a+b%2F%C3%A9");
    EXPECT_EQ(Util::PercentEncode("x.y", "+").StdString(), "x%2Ey");
    EXPECT_EQ(Util::PercentEncode("\x01", "+").StdString(), "%01");
    EXPECT_EQ(Util::PercentEncode("", "+").StdString(), "");
    EXPECT_EQ(Util::PercentEncode("a\tb\nc", "").StdString(), "abc");
    EXPECT_EQ(Util::PercentEncode("-_.~Zz09", "+").StdString(), "%2D%5F%2E%7EZz09");
    EXPECT_EQ(Util::PercentEncode(String(std::string("a\0b", 3)), "+").StdString(), "a%00b");
    EXPECT_TRUE(Util::IsAscii('\x7f'));
    EXPECT_FALSE(Util::IsAscii('\x80'));
}

TEST(UrlText, SplitTable)
{
    struct Case {
        const char* url;
        const char* scheme;
        unsigned int prefix;
        const char* host;
        const char* path;
    };
    const Case cases[] = {
        {"abc://server/a/b", "abc", 6, "server", "/a/b"},
        {"abc://server", "abc", 6, "server", ""},
        {"abc://server/", "abc", 6, "server", "/"},
        {"server/a", "", 0, "server", "/a"},
        {"abc://", "abc", 6, "", ""},
        {"", "", 0, "", ""},
        {"https://example.org:8080/q?x=1", "https", 8, "example.org:8080", "/q?x=1"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Util::GetURLScheme(c.url).StdString(), c.scheme) << c.url;
        EXPECT_EQ(Util::GetURLSchemePrefixLength(c.url), c.prefix) << c.url;
        EXPECT_EQ(Util::GetURLHost(c.url).StdString(), c.host) << c.url;
        EXPECT_EQ(Util::GetURLPath(c.url).StdString(), c.path) << c.url;
    }
}
