#include "canvas/draw/Geometry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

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

TEST(PointDistance, EitherOrderInSinglePrecision)
{
    struct Case {
        UI::Point a, b;
        float distance, squared;
    } cases[] = {
        {{7, -3}, {7, -3}, 0.0f, 0.0f},
        {{0, 0}, {3, 4}, 5.0f, 25.0f},
        {{10, 10}, {12, 12}, 2.828427f, 8.0f}, // under a 3-pixel drag threshold
        {{10, 10}, {13, 10}, 3.0f, 9.0f},      // exactly at it
        {{-2000000000, 0}, {2000000000, 0}, 4.0e9f, 1.6e19f}, // no integer overflow of the square
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(c.a.DistanceTo(c.b), c.distance);
        EXPECT_FLOAT_EQ(c.b.DistanceTo(c.a), c.distance);
        EXPECT_FLOAT_EQ(c.a.DistanceSquaredTo(c.b), c.squared);
    }
    EXPECT_LT((UI::Point{10, 10}.DistanceTo(UI::Point{12, 12})), 3.0f);
    EXPECT_GE((UI::Point{10, 10}.DistanceTo(UI::Point{13, 10})), 3.0f);
}

TEST(RectCenterOn, KeepsTheSizeWithHalvesTruncated)
{
    struct Case {
        UI::Rect in;
        UI::Point centre;
        UI::Rect out;
    } cases[] = {
        {{0, 9, 0, 4}, {50, 50}, {45, 54, 48, 52}},
        {{3, 3, 8, 8}, {0, 0}, {0, 0, 0, 0}},
        {{0, 10, 0, 2}, {-5, 5}, {-10, 0, 4, 6}},
    };
    for (const Case& c : cases) {
        UI::Rect r = c.in;
        r.CenterOn(c.centre);
        EXPECT_EQ(r, c.out);
    }
}

// Against a grid of cells: the pieces cover each cell the rectangles cover, exactly once, and
// nothing else.
TEST(DisjointPieces, CoverTheSameCellsOnce)
{
    using UI::Rect;
    std::vector<std::vector<Rect>> cases = {
        {},
        {{2, 1, 0, 5}, {0, 3, 4, 2}},                   // empty ones only
        {{0, 9, 4, 5}, {4, 5, 0, 9}},                   // a cross
        {{0, 9, 0, 9}, {2, 3, 2, 3}},                   // one inside another
        {{2, 3, 2, 3}, {0, 9, 0, 9}, {0, 9, 0, 9}},     // the larger after, twice
        {{0, 4, 0, 4}, {5, 9, 0, 4}, {3, 6, 3, 6}},     // side by side, a third across both
    };
    std::uint32_t seed = 12345;
    const auto next = [&seed](int n) {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<int>((seed >> 16) % static_cast<std::uint32_t>(n));
    };
    for (int i = 0; i < 50; ++i) {
        std::vector<Rect> rects;
        for (int k = next(6); k >= 0; --k) {
            const int left = next(12), top = next(12);
            rects.push_back({left, left + next(8) - 1, top, top + next(8) - 1});
        }
        cases.push_back(rects);
    }
    for (const std::vector<Rect>& rects : cases) {
        const std::vector<Rect> pieces = UI::DisjointPieces(rects);
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 20; ++x) {
                const auto covering = [x, y](const std::vector<Rect>& list) {
                    return std::count_if(list.begin(), list.end(), [x, y](const Rect& r) { return r.Contains({x, y}); });
                };
                EXPECT_EQ(covering(pieces), covering(rects) > 0 ? 1 : 0) << "cell " << x << "," << y;
            }
        for (const Rect& piece : pieces)
            EXPECT_FALSE(piece.IsEmpty());
    }
}
