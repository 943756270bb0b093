/*
 * Pins the grid line positions computed for the EQ view, and the sizes, order and spellings of its
 * name tables.
 */
#include "dsp/eq/EQViewGrid.h"

#include <gtest/gtest.h>

namespace EQViewGridTests {

namespace {

TEST(EQViewGrid, Positions)
{
    struct Case {
        float low, high, step;
        std::vector<float> positions;
    };
    // Positions are multiples of the step, not offsets from the low end: -7 to 12 by 5 starts at
    // -5. A multiple at the low end may be left out: 20 is missing from 20 to 100, yet -10 is
    // kept. Reversed bounds and a step of zero or less give an empty list.
    const Case cases[] = {
        {-10, 10, 5, {-10, -5, 0, 5, 10}},
        {-7, 12, 5, {-5, 0, 5, 10}},
        {20, 100, 20, {40, 60, 80, 100}},
        {-100, -30, 20, {-80, -60, -40}},
        {1, 1, 1, {}},
        {0, 0, 1, {0}},
        {5, 1, 1, {}},
        {0, 10, 0, {}},
        {0, 10, -1, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PlumblineDSP::EQGridPositions(c.low, c.high, c.step), c.positions)
            << c.low << " " << c.high << " " << c.step;
}

TEST(EQViewGrid, NameTables)
{
    EXPECT_EQ(EQNodeArrowState::_size(), 5u);
    const auto hidden = EQNodeArrowState::_from_string_nocase_nothrow("Hidden");
    ASSERT_TRUE(hidden);
    EXPECT_EQ(hidden->_to_integral(), 4);
    EXPECT_STREQ(EQNodeArrowState::_name_of(1), "UpDisabled");
    EXPECT_EQ(EQNodeAction::_size(), 2u);
    EXPECT_STREQ(EQNodeAction::_name_of(1), "SetToDefault");
    EXPECT_EQ(EQVisibility::_size(), 2u);
    EXPECT_STREQ(EQVisibility::_name_of(0), "Show");
    EXPECT_EQ(PlumblineDSP::kEQViewConstantColour.red, 235.0f / 255.0f);
    EXPECT_EQ(PlumblineDSP::kEQViewConstantColour.alpha, 1.0f);
}

} // namespace

} // namespace EQViewGridTests
