/*
 * Checks a converter between text and a checked int, in its plain and its prefixed form. FromText
 * gives a nested result: the outer validity holds for every row here, and the inner one tells
 * whether the text stands for a number.
 */
#include "controller/Properties/CheckedValueTextConverter.h"

#include <gtest/gtest.h>

namespace {

using XqCore::Private::checked_value;
using XqCore::Private::String;

Util::CheckedValueTextConverter<int> Converter(bool prefix)
{
    return Util::CheckedValueTextConverter<int>([](const int& v) { return String::NumberInt(v); },
                                                [](const String& t) { return String::ToInt(t); }, prefix);
}

TEST(CheckedValueTextConverter, PlainAndPrefixedForms)
{
    struct Row {
        bool prefix;
        const char* text;
        bool read; // the inner value
        int value;
    };
    // The prefixed rows show that the first six characters are skipped without being compared:
    // "ABCDEF-3" reads as -3. With nothing after them, as in "valid:" or "val", the inner value is
    // a valid 0.
    for (const Row& r : {Row{false, "12", true, 12}, Row{false, "invalid", false, 0}, Row{false, "x", false, 0},
                         Row{false, "INVALID", false, 0}, Row{true, "valid:12", true, 12},
                         Row{true, "ABCDEF-3", true, -3}, Row{true, "invalid", false, 0},
                         Row{true, "valid:", true, 0}, Row{true, "val", true, 0}}) {
        SCOPED_TRACE(r.text);
        const checked_value<checked_value<int>> v = Converter(r.prefix).FromText(r.text);
        ASSERT_TRUE(v.valid);
        EXPECT_EQ(v.value.valid, r.read);
        EXPECT_EQ(v.value.value, r.value);
    }
    EXPECT_EQ(Converter(false).ToText(checked_value<int>(5)).StdString(), "5");
    EXPECT_EQ(Converter(true).ToText(checked_value<int>(5)).StdString(), "valid:5");
    EXPECT_EQ(Converter(true).ToText(checked_value<int>()).StdString(), "invalid");
}

} // namespace
