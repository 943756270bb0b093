#include "canvas/draw/Geometry.h"

#include <gtest/gtest.h>

TEST(RectScale, Table)
{
    struct Case {
        UI::Rect in;
        float factor;
        UI::Rect out;
    } cases[] = {
        {{3, 7, 1, 2}, 1.0f, {3, 7, 1, 2}},
        {{0, 9, 0, 4}, 1.5f, {0, 14, 0, 7}},
        {{1, 2, 1, 1}, 1.5f, {2, 4, 2, 3}},
        {{1, 4, 1, 4}, 2.0f, {2, 9, 2, 9}},
        // Below 1 the result covers the scaled area: floor of the start, ceil of the end.
        {{1, 4, 3, 3}, 0.5f, {0, 3, 1, 2}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.in.Scale(c.factor), c.out) << c.factor;
}
