#include "XqBase/Util/UniqueName.h"

#include <gtest/gtest.h>

#include <vector>

namespace UniqueNameTest {

namespace {

using XqCore::Private::String;

TEST(UniqueName, NumbersCopiesAfterTheHighestInUse)
{
    struct Case {
        const char* proposed;
        std::vector<String> inUse;
        const char* expected;
    };
    const Case cases[] = {
        {"Mix", {}, "Mix"},
        {"Mix", {"Mix 2"}, "Mix"},
        {"Mix", {"Mix"}, "Mix 2"},
        {"Mix", {"Mix", "Mix 2", "Mix 7"}, "Mix 8"},
        {"Mix", {"Mix 7", "Mix", "Mix 2"}, "Mix 8"},
        {"Mix", {"Mix", "Mix 1"}, "Mix 2"},
        {"Mix", {"Mix", "Mixer 5", "Mix5", "Mix x", "Mix 3x", "Mix "}, "Mix 2"},
        {"Mix", {"Mix", "Mix -4"}, "Mix 2"},
        {"Mix", {"mix", "MIX 4"}, "Mix"},
        // The conversion's own blanks and sign are accepted after the separating blank.
        {"Mix", {"Mix", "Mix  +4 "}, "Mix 5"},
        // A number past the 64-bit range is no number; the largest one still gets a successor.
        {"Mix", {"Mix", "Mix 99999999999999999999"}, "Mix 2"},
        {"Mix", {"Mix", "Mix 9223372036854775807"}, "Mix 9223372036854775808"},
        {"", {""}, " 2"},
        {"Räume", {"Räume", "Räume 3"}, "Räume 4"},
    };
    for (const Case& c : cases) {
        const std::vector<String> before = c.inUse;
        EXPECT_EQ(Util::MakeUniqueName(c.proposed, c.inUse).StdString(), c.expected) << c.proposed;
        EXPECT_EQ(c.inUse, before);
    }
}

} // namespace

} // namespace UniqueNameTest
