#include "platform/locale/CharsetConversion.h"
#include "platform/locale/LocalTime.h"
#include "platform/locale/Locale.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <string>

TEST(PlatformLocale, DecimalSeparatorOfTheEnvironmentLeavesTheProcessLocaleAlone)
{
    const std::string before = std::setlocale(LC_ALL, nullptr);
    const char* saved = std::getenv("LC_ALL");
    const std::string savedText = saved ? saved : "";
    setenv("LC_ALL", "C", 1);
    EXPECT_EQ(Platform::Locale::UserDecimalSeparator(), ".");
    // A locale that is not installed cannot be opened.
    setenv("LC_ALL", "xx_NOWHERE.UTF-8", 1);
    EXPECT_EQ(Platform::Locale::UserDecimalSeparator(), "");
    if (saved)
        setenv("LC_ALL", savedText.c_str(), 1);
    else
        unsetenv("LC_ALL");
    EXPECT_EQ(std::setlocale(LC_ALL, nullptr), before);
}

TEST(PlatformLocale, ConvertToUtf16)
{
    std::u16string out;
    ASSERT_TRUE(Platform::Locale::ConvertToUtf16("\x93\xfa\x96\x7b", "CP932", out));
    EXPECT_EQ(out, u"\u65e5\u672c");
    ASSERT_TRUE(Platform::Locale::ConvertToUtf16("a\xff"
                                                 "b",
                                                 "CP932", out));
    EXPECT_EQ(out, u"a\ufffdb");
    ASSERT_TRUE(Platform::Locale::ConvertToUtf16("", "CP932", out));
    EXPECT_EQ(out, u"");
    EXPECT_FALSE(Platform::Locale::ConvertToUtf16("a", "NO-SUCH-CHARSET", out));
    // Long input crosses the conversion buffer.
    const std::string many(5000, 'x');
    ASSERT_TRUE(Platform::Locale::ConvertToUtf16(many, "CP932", out));
    EXPECT_EQ(out, std::u16string(5000, u'x'));
}

TEST(PlatformLocale, LocalTimeMatchesTheCLibrary)
{
    Platform::Locale::LocalTimeParts parts;
    ASSERT_TRUE(Platform::Locale::ToLocalTime(86400 * 365, parts));
    const std::time_t t = 86400 * 365;
    const std::tm* c = std::localtime(&t);
    EXPECT_EQ(parts.year, c->tm_year + 1900);
    EXPECT_EQ(parts.month, c->tm_mon);
    EXPECT_EQ(parts.dayOfMonth, c->tm_mday);
    EXPECT_EQ(parts.dayOfWeek, c->tm_wday);
    EXPECT_EQ(parts.hour, c->tm_hour);
}
