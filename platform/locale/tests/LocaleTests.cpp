/*
 * Checks the locale helpers against known bytes, the environment and the C library's own answers.
 * The separator tests change environment variables, which the whole process shares, and confirm
 * that the process locale stays as it was. The German case builds its locale with localedef and is
 * skipped if that fails.
 */
#include "platform/locale/CharsetConversion.h"
#include "platform/locale/LocalTime.h"
#include "platform/locale/Locale.h"
#include "tools/testsupport/EnvScope.h"
#include "tools/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#if defined(__SANITIZE_ADDRESS__) && __has_include(<sanitizer/lsan_interface.h>)
#include <sanitizer/lsan_interface.h>
// Leaks allocated between the two calls are not reported; without the address sanitizer both
// expand to nothing.
#define XQ_LSAN_DISABLE() __lsan_disable()
#define XQ_LSAN_ENABLE() __lsan_enable()
#else
#define XQ_LSAN_DISABLE()
#define XQ_LSAN_ENABLE()
#endif

TEST(PlatformLocale, DecimalSeparatorOfTheEnvironmentLeavesTheProcessLocaleAlone)
{
    // A null name only queries. The result is copied because a later setlocale call may overwrite
    // it.
    const std::string before = std::setlocale(LC_ALL, nullptr);
    const char* saved = std::getenv("LC_ALL");
    // Copied, as setenv may invalidate the pointer from getenv.
    const std::string savedText = saved ? saved : "";
    // LC_ALL outranks LC_NUMERIC and LANG, so it alone decides the result.
    setenv("LC_ALL", "C", 1);
    EXPECT_EQ(Platform::Locale::UserDecimalSeparator(), ".");
    // A locale that is not installed cannot be opened.
    setenv("LC_ALL", "xx_NOWHERE.UTF-8", 1);
    EXPECT_EQ(Platform::Locale::UserDecimalSeparator(), "");
    // A variable that was absent has to be removed again, since an empty value is a different
    // state.
    if (saved)
        setenv("LC_ALL", savedText.c_str(), 1);
    else
        unsetenv("LC_ALL");
    EXPECT_EQ(std::setlocale(LC_ALL, nullptr), before);
}

TEST(PlatformLocale, CommaLocaleFromTheEnvironment)
{
    // Builds a German locale in a private folder, so the test needs no installed locales.
    XqTest::TempFolder folder;
    const std::string target = folder.Join("de_DE.UTF-8");
    const std::string command = "localedef -i de_DE -f UTF-8 '" + target + "' >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0)
        GTEST_SKIP() << "localedef or the de_DE locale source is not available";
    const std::string before = std::setlocale(LC_ALL, nullptr);
    XqTest::EnvScope path("LOCPATH", folder.Path());
    XqTest::EnvScope all("LC_ALL", "de_DE.UTF-8");
    // The C library keeps the LOCPATH search list for the life of the process.
    XQ_LSAN_DISABLE();
    const std::string separator = Platform::Locale::UserDecimalSeparator();
    XQ_LSAN_ENABLE();
    EXPECT_EQ(separator, ",");
    EXPECT_EQ(std::setlocale(LC_ALL, nullptr), before);
}

TEST(PlatformLocale, ConvertToUtf16)
{
    std::u16string out;
    // Two double-byte characters: 93 FA is U+65E5 and 96 7B is U+672C.
    ASSERT_TRUE(Platform::Locale::ConvertToUtf16("\x93\xfa\x96\x7b", "CP932", out));
    EXPECT_EQ(out, u"\u65e5\u672c");
    // The literal is split since `b` is a hex digit and would otherwise join the \xff escape.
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
    // One year after the epoch, 31536000 seconds; the local date depends on the time zone, so the
    // C library supplies the expected values.
    ASSERT_TRUE(Platform::Locale::ToLocalTime(86400 * 365, parts));
    const std::time_t t = 86400 * 365;
    const std::tm* c = std::localtime(&t);
    EXPECT_EQ(parts.year, c->tm_year + 1900);
    EXPECT_EQ(parts.month, c->tm_mon);
    EXPECT_EQ(parts.dayOfMonth, c->tm_mday);
    EXPECT_EQ(parts.dayOfWeek, c->tm_wday);
    EXPECT_EQ(parts.hour, c->tm_hour);
}
