/*
 * Tests the sweep that combines a polygon bag with argument loops, from whole operations down to
 * its single parts. The operation tests fix exact output loops, how bad input is refused, and that
 * operands come back unchanged. Further tests take the event order, the edge order, segment
 * intersection, edge classification and the joining of chains into polygons one at a time, with
 * hand-made values. A random test with self-crossing loops then checks whole results against a
 * point-by-point even-odd count.
 */
#include "dsp/blocks/PolygonBag.h"
#include "dsp/blocks/PolygonSweep.h"
#include "dsp/blocks/detail/PartialPolygon.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

using Loop = std::vector<FloatPoint>;

std::vector<std::pair<double, double>> Pts(const Loop& l)
{
    std::vector<std::pair<double, double>> v;
    for (const FloatPoint& p : l)
        v.emplace_back(p.x, p.y);
    return v;
}

using P = std::vector<std::pair<double, double>>;

// The points with |x| + |y| up to 4, as one closed loop. The tests use it as the bag operand, with
// a smaller open diamond as the argument.
PolygonBag Diamond4()
{
    PolygonBag bag;
    bag.AddPolygonLoop({{0, 4}, {4, 0}, {0, -4}, {-4, 0}, {0, 4}});
    return bag;
}

TEST(PolygonSweep, SubtractionLeavesAHole)
{
    const PolygonBag bag = Diamond4();
    std::vector<Loop> arg{{{0, 2}, {2, 0}, {0, -2}, {-2, 0}}};
    PolygonBag result;
    ASSERT_TRUE(bag.SimplifyAndApplyOperation(arg, PolygonBag::Subtraction, result));
    ASSERT_EQ(result.polygons.size(), 1u);
    // Outer loops are expected counterclockwise from their topmost point and closed; the hole
    // below runs clockwise. The comparison is exact, so a change of start point or direction fails
    // too.
    EXPECT_EQ(Pts(result.loops[static_cast<std::size_t>(result.polygons[0].outerLoop)]),
              (P{{0, 4}, {-4, 0}, {0, -4}, {4, 0}, {0, 4}}));
    ASSERT_EQ(result.polygons[0].innerLoops.size(), 1u);
    EXPECT_EQ(Pts(result.loops[static_cast<std::size_t>(result.polygons[0].innerLoops.front())]),
              (P{{0, 2}, {2, 0}, {0, -2}, {-2, 0}, {0, 2}}));
    // The argument was passed open and must come back with its four points, without a closing one.
    EXPECT_EQ(arg[0].size(), 4u);
}

TEST(PolygonSweep, IntersectionOfDiamonds)
{
    const PolygonBag bag = Diamond4();
    std::vector<Loop> arg{{{0, 2}, {2, 0}, {0, -2}, {-2, 0}}};
    PolygonBag result;
    ASSERT_TRUE(bag.SimplifyAndApplyOperation(arg, PolygonBag::Intersection, result));
    ASSERT_EQ(result.polygons.size(), 1u);
    EXPECT_EQ(Pts(result.loops[0]), (P{{0, 2}, {-2, 0}, {0, -2}, {2, 0}, {0, 2}}));
    EXPECT_TRUE(result.polygons[0].innerLoops.empty());
}

TEST(PolygonSweep, UnionSimplifiesABowTie)
{
    const PolygonBag bag;
    // Closing the loop makes the edges (0,0)-(2,2) and (2,0)-(0,2) cross at (1,1), a point that no
    // operand contains. The result is two triangles that meet there.
    std::vector<Loop> arg{{{0, 0}, {2, 2}, {2, 0}, {0, 2}}};
    PolygonBag result;
    ASSERT_TRUE(bag.SimplifyAndApplyOperation(arg, PolygonBag::Union, result));
    ASSERT_EQ(result.polygons.size(), 2u);
    // Both triangles have their top at y = 2; the one with the smaller x comes first.
    EXPECT_EQ(Pts(result.loops[0]), (P{{0, 2}, {0, 0}, {1, 1}, {0, 2}}));
    EXPECT_EQ(Pts(result.loops[1]), (P{{2, 2}, {1, 1}, {2, 0}, {2, 2}}));
}

TEST(PolygonSweep, ShortArgumentCopiesOrClears)
{
    const PolygonBag bag = Diamond4();
    // Two points enclose no area, so this argument adds nothing to a union.
    std::vector<Loop> arg{{{0, 0}, {1, 1}}};
    PolygonBag result;
    // Old content in the result shows that the operation replaces it and does not add to it.
    result.AddPolygonLoop({{9, 9}});
    ASSERT_TRUE(bag.SimplifyAndApplyOperation(arg, PolygonBag::Union, result));
    EXPECT_TRUE(result == bag);
    ASSERT_TRUE(bag.SimplifyAndApplyOperation(arg, PolygonBag::ExclusiveOr, result));
    EXPECT_TRUE(result.polygons.empty());
    EXPECT_TRUE(result.xRange.IsEmpty());
    std::vector<Loop> diamond{{{0, 2}, {2, 0}, {0, -2}, {-2, 0}}};
    ASSERT_TRUE(PolygonBag().SimplifyAndApplyOperation(diamond, PolygonBag::Intersection, result));
    EXPECT_TRUE(result.polygons.empty());
}

TEST(PolygonSweep, OpenBagLoopFailsAndLeavesEverything)
{
    PolygonBag bag;
    // The bag loop lacks its closing point. Argument loops may be open, but bag loops may not, so
    // the operation must return false.
    bag.AddPolygonLoop({{0, 4}, {4, 0}, {0, -4}, {-4, 0}});
    std::vector<Loop> arg{{{0, 2}, {2, 0}, {0, -2}, {-2, 0}}};
    PolygonBag result;
    result.AddPolygonLoop({{9, 9}, {8, 8}});
    const PolygonBag before = result;
    EXPECT_FALSE(bag.SimplifyAndApplyOperation(arg, PolygonBag::Union, result));
    // A refused call must leave the old result as it was, so a caller can go on using it.
    EXPECT_TRUE(result == before);
    EXPECT_EQ(arg[0].size(), 4u);
}

TEST(PolygonSweep, RepeatedArgumentPointsChangeNothing)
{
    const PolygonBag bag = Diamond4();
    std::vector<Loop> arg{{{0, 2}, {2, 0}, {0, -2}, {-2, 0}}};
    // The same diamond with (0, 2) and (0, -2) each given twice in a row. The repeats must not
    // affect the result, yet must still be in the argument afterwards.
    std::vector<Loop> repeated{{{0, 2}, {0, 2}, {2, 0}, {0, -2}, {0, -2}, {-2, 0}}};
    PolygonBag a, b;
    ASSERT_TRUE(bag.SimplifyAndApplyOperation(arg, PolygonBag::Subtraction, a));
    ASSERT_TRUE(bag.SimplifyAndApplyOperation(repeated, PolygonBag::Subtraction, b));
    EXPECT_TRUE(a == b);
    EXPECT_EQ(repeated[0].size(), 6u);
}

// A loop that two polygons of the bag name is swept once: its edges are not doubled.
TEST(PolygonSweep, LoopNamedTwiceIsSweptOnce)
{
    const Loop diamond{{0, 4}, {4, 0}, {0, -4}, {-4, 0}, {0, 4}};
    const PolygonBag once = Diamond4();
    PolygonBag::Polygon p;
    p.outerLoop = 0;
    // Both polygons point to loop 0 of a single stored loop. Under the even-odd rule, sweeping its
    // edges twice would make them cancel out.
    const PolygonBag twice({p, p}, {diamond});
    for (const PolygonBag::SetOp op :
         {PolygonBag::Intersection, PolygonBag::Union, PolygonBag::Subtraction, PolygonBag::ExclusiveOr}) {
        std::vector<Loop> arg{{{0, 2}, {2, 0}, {0, -2}, {-2, 0}}};
        PolygonBag a, b;
        ASSERT_TRUE(once.SimplifyAndApplyOperation(arg, op, a));
        ASSERT_TRUE(twice.SimplifyAndApplyOperation(arg, op, b)) << op;
        EXPECT_TRUE(a == b) << op;
        // Without this check two empty results would also count as equal.
        EXPECT_FALSE(a.polygons.empty()) << op;
    }
}

TEST(PolygonSweep, NonFiniteInputIsRefused)
{
    const PolygonBag bag = Diamond4();
    // One NaN coordinate is enough to refuse the whole operation, since NaN cannot be put in order
    // with other values.
    std::vector<Loop> arg{{{0, 2}, {2, 0}, {0, std::numeric_limits<double>::quiet_NaN()}, {-2, 0}}};
    PolygonBag result;
    EXPECT_FALSE(bag.SimplifyAndApplyOperation(arg, PolygonBag::Union, result));
    EXPECT_EQ(arg[0].size(), 4u);
}

TEST(SweepOrders, EventOrder)
{
    // Events are ordered by falling y, then rising x, then kind, then edge: (0,1) comes before
    // (5,1), and both before (0,0).
    const EventOrder less;
    const SweepEvent a({0, 1}, EdgeId(0, 0), EdgeStart), b({5, 1}, EdgeId(0, 0), EdgeStart),
        c({0, 0}, EdgeId(0, 0), EdgeStart);
    EXPECT_TRUE(less(a, b));
    EXPECT_TRUE(less(b, c));
    // At one point crossings come first, then edge ends, then edge starts. The crossing has the
    // higher loop number 3, which shows that the kind is compared before the edge.
    const SweepEvent cross({0, 0}, EdgeId(3, 0), Crossing), end({0, 0}, EdgeId(0, 0), EdgeEnd);
    EXPECT_TRUE(less(cross, end));
    EXPECT_TRUE(less(end, c));
    // Negative loop numbers name argument loops, -1 the first and -2 the second. With position and
    // kind equal the lower number goes first, so argument edges precede those of the bag.
    const SweepEvent arg1({0, 0}, EdgeId(-2, 0), EdgeStart), arg0({0, 0}, EdgeId(-1, 0), EdgeStart);
    EXPECT_TRUE(less(arg1, arg0));
    EXPECT_TRUE(less(arg0, c));
}

TEST(SweepOrders, IntersectSegments)
{
    // Two segments, a-b and c-d, with the expected kind of meeting and its point. For None the
    // point is a filler and is not compared.
    struct Case {
        FloatPoint a, b, c, d;
        IntersectionKind kind;
        FloatPoint at;
    };
    // Proper means both interiors cross; Touch includes a shared endpoint as well as an endpoint
    // inside the other segment. For Overlap the reported point is the end of the shared stretch
    // that the sweep meets first: in the last case the stretch runs from y = 1 to 2, which gives
    // (0, 2).
    const Case cases[] = {
        {{0, 0}, {2, 2}, {0, 2}, {2, 0}, IntersectionKind::Proper, {1, 1}},
        {{0, 0}, {2, 0}, {1, 0}, {1, 1}, IntersectionKind::Touch, {1, 0}},
        {{0, 0}, {1, 1}, {1, 1}, {2, 0}, IntersectionKind::Touch, {1, 1}},
        {{0, 0}, {1, 0}, {0, 1}, {1, 1}, IntersectionKind::None, {0, 0}},
        {{0, 0}, {4, 0}, {1, 0}, {2, 0}, IntersectionKind::Overlap, {1, 0}},
        {{0, 2}, {0, 0}, {0, 1}, {0, 3}, IntersectionKind::Overlap, {0, 2}},
    };
    for (const Case& c : cases) {
        FloatPoint out;
        EXPECT_EQ(IntersectSegments(c.a, c.b, c.c, c.d, out), c.kind);
        if (c.kind != IntersectionKind::None) {
            EXPECT_EQ(out.x, c.at.x);
            EXPECT_EQ(out.y, c.at.y);
        }
    }
}

TEST(SweepOrders, EdgeOrderAndSymmetricIntersection)
{
    // Loop k here has the number -1 - k, so EdgeId(-3, 0) is the vertical edge between (0, 1) and
    // (0, 3). It is listed upwards, but the sweep runs downwards and starts it at (0, 3).
    std::vector<Loop> arg{{{0, 2}, {-1, 0}}, {{0, 2}, {1, 0}}, {{0, 1}, {0, 3}}, {{0, 2}, {0, 0}}};
    const PolygonBag bag;
    const SetOperands ops{arg, bag};
    const FloatPoint pos{0, 2};
    EdgeAnchors anchors;
    // Both edges begin at the sweep position, so their x is equal there and the direction has to
    // decide: the one going to (-1, 0) lies left.
    anchors[EdgeId(-1, 0)] = pos;
    anchors[EdgeId(-2, 0)] = pos;
    // The order holds pointers to the position, the anchors and the operands, so these must
    // outlive it.
    const EdgeOrder order{&pos, &anchors, &ops};
    EXPECT_TRUE(order(EdgeId(-1, 0), EdgeId(-2, 0)));
    EXPECT_FALSE(order(EdgeId(-2, 0), EdgeId(-1, 0)));
    // Collinear overlapping edges: by their starts, (0,3) before (0,2).
    EXPECT_TRUE(order(EdgeId(-3, 0), EdgeId(-4, 0)));
    // Each pair is asked both ways round, because an ordered container needs exactly one of two
    // different edges to come first.
    EXPECT_FALSE(order(EdgeId(-4, 0), EdgeId(-3, 0)));
    FloatPoint p1, p2;
    // Swapping the edges must give the same point to the last bit, or one crossing could turn into
    // two separate events.
    ASSERT_TRUE(IntersectEdges(ops, EdgeId(-3, 0), EdgeId(-4, 0), p1));
    ASSERT_TRUE(IntersectEdges(ops, EdgeId(-4, 0), EdgeId(-3, 0), p2));
    EXPECT_EQ(p1.x, p2.x);
    EXPECT_EQ(p1.y, p2.y);
}

TEST(PartialPolygons, ClassifyTable)
{
    struct Case {
        PolygonBag::SetOp op;
        std::int32_t loop;
        char a, b, expected;
    };
    // The sign of the loop number matters as much as the flags. For Union with flags 'N' and 'Y'
    // the bag's edge gives 'L', while an argument edge lies inside the bag and gives 'I'. An
    // operation value outside the enumeration also gives 'I'.
    const Case cases[] = {
        {PolygonBag::Union, 0, 'N', 'Y', 'L'},        {PolygonBag::Union, -1, 'N', 'Y', 'I'},
        {PolygonBag::Union, 0, 'N', 'N', 'R'},        {PolygonBag::Union, -1, 'N', 'N', 'R'},
        {PolygonBag::Subtraction, -1, 'Y', 'Y', 'R'}, {PolygonBag::Subtraction, 0, 'Y', 'Y', 'I'},
        {PolygonBag::ExclusiveOr, 0, 'X', 'X', 'R'},  {PolygonBag::Intersection, 0, 'Y', 'Y', 'L'},
        {PolygonBag::Intersection, 0, 'Y', 'N', 'R'}, {static_cast<PolygonBag::SetOp>(7), 0, 'Y', 'N', 'I'},
    };
    for (const Case& c : cases) {
        ActiveEdge e(EdgeId(c.loop, 0));
        e.insideArgument = c.a;
        e.insideBag = c.b;
        EXPECT_EQ(Classify(e, c.op), c.expected) << c.op << " " << c.loop << c.a << c.b;
    }
}

TEST(PartialPolygons, Emit)
{
    std::list<PartialPolygon> list(1);
    // The two chains of a partial polygon share their first and last points. The output follows
    // the left chain down and the right chain back up, which closes the loop.
    list.front().leftChain = {{0, 0}, {-1, -1}, {0, -2}};
    list.front().rightChain = {{0, 0}, {1, -1}, {0, -2}};
    // List elements keep their address when others are added or removed, so flat can still be
    // changed after spike has come and gone.
    PartialPolygon& flat = list.emplace_back();
    // Both chains run along the same segment, so the loop has no area and must not become a
    // polygon.
    flat.leftChain = {{0, 0}, {0, -1}};
    flat.rightChain = {{0, 0}, {0, -1}};
    PolygonBag result;
    ASSERT_TRUE(EmitPartialPolygons(list, result));
    ASSERT_EQ(result.polygons.size(), 1u);
    EXPECT_EQ(Pts(result.loops[0]), (P{{0, 0}, {-1, -1}, {0, -2}, {1, -1}, {0, 0}}));

    // One chain of one point and one of three make the spike (p, q, p): no area either.
    PartialPolygon& spike = list.emplace_back();
    spike.leftChain = {{5, 5}};
    spike.rightChain = {{5, 5}, {6, 4}, {5, 5}};
    ASSERT_TRUE(EmitPartialPolygons(list, result));
    // The count is still one after a second call on the same result, so the call starts afresh and
    // does not append.
    EXPECT_EQ(result.polygons.size(), 1u);
    list.pop_back();

    // Moving the right chain out to (1, -0.5) turns flat into a triangle of area 0.5, which now
    // counts.
    flat.rightChain = {{0, 0}, {1, -0.5}, {0, -1}};
    ASSERT_TRUE(EmitPartialPolygons(list, result));
    EXPECT_EQ(result.polygons.size(), 2u);
    // The right chain now ends at (5, 5) and the left one at (0, -1), so they cannot be joined.
    // The call fails, but the polygon from the list entry before it is already in the result.
    flat.rightChain.back() = {5, 5};
    EXPECT_FALSE(EmitPartialPolygons(list, result));
    EXPECT_EQ(result.polygons.size(), 1u);
}

} // namespace

namespace {

// The crossing count n runs on over all loops, and an odd total means inside. A point in a hole
// crosses both the outer loop and the hole, which makes the total even.
bool EvenOdd(const FloatPoint& q, const std::vector<Loop>& loops)
{
    std::int32_t n = 0;
    for (const Loop& l : loops)
        CountLoopCrossings(q, l, n);
    return n % 2 != 0;
}

// Loops of random points cross themselves and each other everywhere; the result must hold exactly
// the points that the even-odd reading of the two operands puts in it.
TEST(PolygonSweep, SelfCrossingLoopsFollowTheEvenOddRule)
{
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> u(0.0, 10.0);
    const auto randomLoop = [&](int n) {
        Loop l;
        for (int i = 0; i < n; ++i)
            l.emplace_back(u(rng), u(rng));
        return l;
    };
    for (int c = 0; c < 400; ++c) {
        std::vector<Loop> bagLoops{randomLoop(3 + c % 7), randomLoop(3 + c % 5)};
        PolygonBag bag;
        // Turns the random loops into a bag with closed, simplified loops, as the operation under
        // test requires of its first operand.
        ASSERT_TRUE(PolygonBag().SimplifyAndApplyOperation(bagLoops, PolygonBag::Union, bag)) << c;
        std::vector<Loop> argument{randomLoop(3 + c % 9)};
        if (c % 3 == 0)
            argument.push_back(randomLoop(4));
        // The remainders by 4 and by 3 are independent, so each operation also meets the cases
        // with a second argument loop.
        const auto op = static_cast<PolygonBag::SetOp>(c % 4);
        PolygonBag result;
        ASSERT_TRUE(bag.SimplifyAndApplyOperation(argument, op, result)) << c;
        // The crossing count needs closed loops, while the operation gets the open argument, so
        // the closing points go into a copy.
        std::vector<Loop> closed = argument;
        for (Loop& l : closed)
            l.push_back(l.front());
        for (int i = 0; i < 100; ++i) {
            const FloatPoint q(u(rng), u(rng));
            const bool a = EvenOdd(q, closed);
            const bool b = EvenOdd(q, bag.loops);
            // The last branch is ExclusiveOr; Subtraction takes the argument away from the bag,
            // not the other way round.
            const bool want = op == PolygonBag::Intersection  ? (a && b)
                              : op == PolygonBag::Union       ? (a || b)
                              : op == PolygonBag::Subtraction ? (b && !a)
                                                              : (a != b);
            bool found = false;
            result.FindPolygonContaining(q, found);
            ASSERT_EQ(found, want) << "case " << c << " point " << q.x << "," << q.y;
        }
    }
}

TEST(SweepOrders, CrossingsNextToAnEndpointAreThatEndpoint)
{
    // (8, 2) lies on the line from (3, 7) to (9, 1); the computed crossing must be it exactly.
    FloatPoint out;
    // Both the kind and the exact coordinates matter: a computed crossing a rounding error away
    // from (8, 2) would be a separate point beside the vertex.
    EXPECT_EQ(IntersectSegments({5.12, 2.48}, {8, 2}, {3, 7}, {9, 1}, out), IntersectionKind::Touch);
    EXPECT_EQ(out.x, 8.0);
    EXPECT_EQ(out.y, 2.0);
}

} // namespace
