/*
 * Tests a container of polygons with holes and the small geometric helpers around it. Polygons are
 * added as point loops, which return an index; holes are then attached through that index, and the
 * container keeps the extents of the outer loops as it grows. Queries for rectangles and for the
 * polygon under a point read the stored loops, and the helper checks fix the tolerances and sort
 * orders.
 */
#include "dsp/blocks/PolygonBag.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(PolygonBag, ExtentsAndAdding)
{
    PolygonBag bag;
    // An empty range is written as min 1 and max 0, an impossible order that marks it as holding
    // nothing.
    EXPECT_EQ(bag.xRange.min, 1.0);
    EXPECT_EQ(bag.xRange.max, 0.0);
    // An empty loop still takes index 0 but leaves the extents empty, so the next polygon gets
    // index 1.
    EXPECT_EQ(bag.AddPolygonLoop({}), 0u);
    EXPECT_TRUE(bag.xRange.IsEmpty());
    EXPECT_EQ(bag.AddPolygonLoop({{1, 2}, {3, -1}}), 1u);
    EXPECT_EQ(bag.xRange.min, 1.0);
    EXPECT_EQ(bag.xRange.max, 3.0);
    EXPECT_EQ(bag.yRange.min, -1.0);
    // Holes don't widen the extents: this one reaches 10, yet the maximum stays 3.
    bag.AddInnerLoopPoints(1, {{-10, -10}, {10, 10}});
    EXPECT_EQ(bag.xRange.max, 3.0);
    // Reverse ranges: the chain L forward, then R backwards without its first element.
    const PolygonLoop l{{0, 0}, {1, 1}, {2, 2}};
    const PolygonLoop r{{0, 0}, {3, 3}, {2, 2}};
    // Reversed, r gives (2,2), (3,3), (0,0). Its first point repeats the end of l and is dropped,
    // so 3 + 2 = 5 points are stored and the loop closes at (0,0).
    EXPECT_EQ(bag.AddPolygon(l.begin(), l.end(), r.rbegin(), r.rend()), 2u);
    const PolygonLoop& stored = bag.loops.back();
    ASSERT_EQ(stored.size(), 5u);
    EXPECT_EQ(stored[3].x, 3.0);
    EXPECT_EQ(stored[4].x, 0.0);
    // Passing the same end twice makes the second range empty, which stores the first chain alone.
    EXPECT_EQ(bag.AddPolygon(l.begin(), l.end(), l.rend(), l.rend()), 3u);
    EXPECT_EQ(bag.loops.back().size(), 3u);
    const PolygonBag copy(bag.polygons, bag.loops);
    EXPECT_TRUE(copy == bag);
    EXPECT_TRUE(copy.xRange == bag.xRange);
    bag.Clear();
    EXPECT_TRUE(bag.polygons.empty());
    EXPECT_EQ(bag.yRange.min, 1.0);
}

TEST(PolygonBag, RectangleTest)
{
    struct Case {
        PolygonLoop loop;
        bool rectangle;
    };
    // Either winding and any starting corner will do, and a side may lean by 1e-6. Closing is
    // strict: a last point 1e-12 away from the first fails, as does a missing one.
    const Case cases[] = {
        {{{0, 0}, {4, 0}, {4, 3}, {0, 3}, {0, 0}}, true},
        {{{4, 0}, {4, 3}, {0, 3}, {0, 0}, {4, 0}}, true},
        {{{0, 0}, {0, 3}, {4, 3}, {4, 0}, {0, 0}}, true},
        {{{0, 0}, {4, 1e-6}, {4, 3}, {0, 3}, {0, 0}}, true},
        {{{0, 0}, {4, 0}, {4, 3}, {0, 3}}, false},
        {{{0, 0}, {4, 0}, {4, 3}, {0, 3}, {0, 1e-12}}, false},
        {{{0, 0}, {4, 1}, {4, 3}, {0, 3}, {0, 0}}, false},
    };
    for (const Case& c : cases) {
        PolygonBag bag;
        bag.AddPolygonLoop(c.loop);
        EXPECT_EQ(bag.IsAxisAlignedRectangle(0), c.rectangle);
    }
    PolygonBag holed;
    holed.AddPolygonLoop(cases[0].loop);
    holed.AddInnerLoopPoints(0, {{1, 1}, {2, 1}, {2, 2}, {1, 1}});
    EXPECT_FALSE(holed.IsAxisAlignedRectangle(0));
    // An index beyond the last polygon answers false.
    EXPECT_FALSE(holed.IsAxisAlignedRectangle(5));
}

TEST(PolygonBag, PointLocation)
{
    PolygonBag bag;
    bag.AddPolygonLoop({{0, 0}, {4, 0}, {4, 4}, {0, 4}, {0, 0}});
    bag.AddInnerLoopPoints(0, {{1, 1}, {2, 1}, {2, 2}, {1, 2}, {1, 1}});
    bag.AddPolygonLoop({{3, 3}, {6, 3}, {6, 6}, {3, 6}, {3, 3}});
    struct Case {
        FloatPoint q;
        bool found;
        std::uint32_t index;
    };
    // Edges belong to one side only: the right side counts as inside, the left side and the top do
    // not, so polygons sharing a vertical side don't both claim its points.
    const Case cases[] = {
        {{3.5, 3.5}, true, 0},                        // in both: the first
        {{1.5, 1.5}, false, 0},                       // in the hole
        {{5, 5}, true, 1},      {{2.5, 4}, false, 0}, // on the top edge
        {{0, 2.5}, false, 0},                         // on the left side
        {{4, 0.5}, true, 0},                          // on the right side
        {{9, 9}, false, 0},
    };
    for (const Case& c : cases) {
        bool found = false;
        const std::uint32_t index = bag.FindPolygonContaining(c.q, found);
        EXPECT_EQ(found, c.found) << c.q.x << "," << c.q.y;
        // The index has a meaning only when a polygon was found.
        if (c.found) {
            EXPECT_EQ(index, c.index);
        }
    }
}

TEST(PolygonBag, HelpersAndDrawnLoop)
{
    // NaN differs from itself, so a point with a NaN coordinate differs even from an identical one
    // and is never nearly equal to it.
    EXPECT_TRUE(PointsDiffer({0, NAN}, {0, NAN}));
    EXPECT_TRUE(NearlyEqual(1.0, 1.0 + 5e-10));
    EXPECT_FALSE(NearlyEqual(1.0, 1.0 + 2e-9));
    EXPECT_TRUE(PointsNearlyEqual({1, 1}, {1 + 5e-6, 1}));
    EXPECT_FALSE(PointsNearlyEqual({NAN, 1}, {NAN, 1}));
    // The sweep runs from high y to low y and breaks ties by smaller x. The x order goes from
    // small x to large x and breaks ties by larger y.
    EXPECT_TRUE(SweepOrderLess({5, 1}, {0, 0}));
    EXPECT_TRUE(SweepOrderLess({0, 1}, {5, 1}));
    EXPECT_TRUE(XOrderLess({0, 0}, {1, 5}));
    EXPECT_TRUE(XOrderLess({0, 1}, {0, 0}));
    EXPECT_EQ(LoopSegmentCount({}), 0u);
    EXPECT_EQ(OrientationSign({0, 0}, {1, 0}, {0, 1}), 1);
    // The cross product is 1e-9 here, small enough to count as collinear.
    EXPECT_EQ(OrientationSign({0, 0}, {1, 0}, {2, 1e-9}), 0);
    // The third point counts as between although x = 5 lies far off the segment.
    EXPECT_TRUE(IsBetween({0, 0}, {0, 2}, {5, 1}));

    PolygonBag bag;
    bag.AddPolygonLoop({{0, 0}, {1, 0}, {1, 1}, {0, 0}});
    std::vector<PolygonLoop> none;
    const SetOperands ops{none, bag};
    EXPECT_TRUE(ops.AreAdjacentEdges(EdgeId(0, 0), EdgeId(0, 1)));
    // Edge 2 ends where edge 0 starts, so adjacency wraps around the loop. Edges with different
    // first arguments belong to different loops and are not adjacent.
    EXPECT_TRUE(ops.AreAdjacentEdges(EdgeId(0, 2), EdgeId(0, 0)));
    EXPECT_FALSE(ops.AreAdjacentEdges(EdgeId(0, 0), EdgeId(-1, 1)));

    DrawnLoop drawn({{1, 1}, {3, -2}});
    // Repeats the last point and is dropped, while the next call adds a third point and stretches
    // the extents to x = 0 and y = 5.
    drawn.AppendDistinct({3, -2});
    drawn.AppendDistinct({0, 5});
    EXPECT_EQ(drawn.loops.front().size(), 3u);
    EXPECT_EQ(drawn.xMin, 0.0);
    EXPECT_EQ(drawn.yMax, 5.0);
    EXPECT_EQ(drawn.yMin, -2.0);
}

} // namespace
