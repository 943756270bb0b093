/*
 * Checks the name tables behind XQ_ENUM and XQ_ENUM_CLASS: conversions between names, values and
 * positions, and what happens when there is no match. The free functions and the wrapped class are
 * tested with the same declarations of explicit, following and negative values, where a value
 * differs from its position in the list.
 */
#include "XqBase/common/Enum.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace EnumTestNames {
XQ_ENUM(ModelFormat, int, NPZ);
XQ_ENUM(Sized, unsigned, SIZE_512, SIZE_1024, SIZE_2048, SIZE_4096, SIZE_8192);
// The values are A = 0, X = 3, Y = 4 and Z = -2, while the positions run from 0 to 3.
XQ_ENUM(WithValue, std::int16_t, A, X = 3, Y, Z = -2);
} // namespace EnumTestNames

XQ_ENUM_CLASS(WrappedValue, std::int16_t, A, X = 3, Y, Z = -2);

namespace {

using namespace EnumTestNames;

// Puts a comma after each name, so an empty or surplus entry shows in the text.
std::string Joined(std::span<const char* const> names)
{
    std::string text;
    for (const char* n : names)
        text += std::string(n) + ",";
    return text;
}

TEST(EnumTest, NamesAreCutAtTheFirstSeparator)
{
    EXPECT_EQ(Joined(XqCore::EnumNames<ModelFormat>()), "NPZ,");
    EXPECT_EQ(Joined(XqCore::EnumNames<Sized>()), "SIZE_512,SIZE_1024,SIZE_2048,SIZE_4096,SIZE_8192,");
    EXPECT_EQ(Joined(XqCore::EnumNames<WithValue>()), "A,X,Y,Z,");
    // The raw name keeps the initialiser that the cut name "X" loses. A position past the end,
    // such as 4 here, gives an empty string.
    EXPECT_EQ(XqCore::EnumRawName<WithValue>(1), "X = 3");
    EXPECT_EQ(XqCore::EnumRawName<WithValue>(4), "");
    EXPECT_EQ(XqCore::EnumCount<WithValue>(), 4u);
    EXPECT_STREQ(XqCore::EnumTypeName<Sized>(), "Sized");
}

TEST(EnumTest, ValuesFollowTheDeclaration)
{
    EXPECT_EQ(static_cast<int>(*XqCore::EnumFromName<WithValue>("y")), 4);
    EXPECT_EQ(static_cast<int>(*XqCore::EnumFromName<WithValue>("Z")), -2);
    EXPECT_STREQ(XqCore::EnumName(static_cast<WithValue>(3)), "X");
    // 1 is a valid position but not a declared value, so it has no name.
    EXPECT_EQ(XqCore::EnumName(static_cast<WithValue>(1)), nullptr);
}

TEST(EnumTest, LookUpByNameIgnoresCaseAndNothingMore)
{
    struct Case {
        std::string_view text;
        std::optional<Sized> expected;
    };
    const Case cases[] = {
        {"SIZE_1024", Sized::SIZE_1024},
        {"size_1024", Sized::SIZE_1024},
        {"SiZe_8192", Sized::SIZE_8192},
        {"SIZE_1024x", std::nullopt},
        {"SIZE_1024 ", std::nullopt},
        {"SIZE_102", std::nullopt},
        {"", std::nullopt},
        {"SIZE_1024,SIZE_2048", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(XqCore::EnumFromName<Sized>(c.text), c.expected) << c.text;
    EXPECT_EQ(XqCore::EnumFromName<WithValue>("x"), static_cast<WithValue>(3));
    EXPECT_EQ(XqCore::EnumFromName<WithValue>("X = 3"), std::nullopt);
    EXPECT_EQ(XqCore::EnumFromName<ModelFormat>("npz"), ModelFormat::NPZ);
}

TEST(EnumTest, ValuesOutsideTheEnumerationFail)
{
    EXPECT_EQ(XqCore::EnumName(static_cast<Sized>(5)), nullptr);
    EXPECT_EQ(XqCore::EnumFromIntegral<Sized>(4), Sized::SIZE_8192);
    EXPECT_EQ(XqCore::EnumFromIntegralNothrow<Sized>(-1), std::nullopt);
    // Cut to 32 bits, 2^40 would become 0 and pass as SIZE_512, so the check has to see the full
    // 64-bit number.
    for (std::int64_t bad : {std::int64_t{-1}, std::int64_t{5}, std::int64_t{1} << 40}) {
        try {
            (void)XqCore::EnumFromIntegral<Sized>(bad);
            // Reached when no exception was thrown, which would otherwise pass unnoticed.
            ADD_FAILURE() << bad;
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "Sized::_from_integral: invalid argument");
        }
    }
}

TEST(EnumTest, InitializeTwiceKeepsTheNames)
{
    // The pointers are compared, not the texts: repeated initialisation must leave names handed
    // out earlier at the same address.
    const char* before = XqCore::EnumNames<Sized>()[2];
    XqCore::EnumInitialize<Sized>();
    XqCore::EnumInitialize<Sized>();
    EXPECT_EQ(XqCore::EnumNames<Sized>()[2], before);
    EXPECT_STREQ(before, "SIZE_2048");
}

TEST(EnumTest, WrappedClassReadsTheSameTable)
{
    EXPECT_EQ(WrappedValue::_size(), 4u);
    // _name_of takes a position, so 2 gives Y, whereas _from_integral takes a value, so Y is found
    // under 4.
    EXPECT_STREQ(WrappedValue::_name_of(2), "Y");
    EXPECT_EQ(WrappedValue::_name_of(4), nullptr);
    EXPECT_STREQ(WrappedValue(WrappedValue::Z)._to_string(), "Z");
    EXPECT_EQ(WrappedValue(WrappedValue::Y)._to_integral(), 4);
    EXPECT_EQ(WrappedValue::_from_integral(-2), WrappedValue::Z);
    EXPECT_EQ(*WrappedValue::_from_integral_nothrow(4), WrappedValue::Y);
    EXPECT_EQ(*WrappedValue::_from_string_nocase_nothrow("x"), WrappedValue::X);
    // 1 and 2 are positions without a matching value, and -1 and 5 lie just beside the declared
    // values -2 and 4.
    for (std::int64_t bad : {1, 2, -1, 5}) {
        EXPECT_FALSE(WrappedValue::_from_integral_nothrow(bad)) << bad;
        try {
            (void)WrappedValue::_from_integral(bad);
            ADD_FAILURE() << bad;
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "WrappedValue::_from_integral: invalid argument");
        }
    }
    EXPECT_FALSE(WrappedValue::_from_string_nocase_nothrow("Xx"));
}

} // namespace
