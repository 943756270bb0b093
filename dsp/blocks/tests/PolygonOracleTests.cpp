/*
 * Runs random set operations on polygon bags and has a Python script, polygon_oracle.py, judge the
 * results. One test body builds 240 cases for free and again for grid-rounded coordinates, runs
 * the operation on each, and keeps operands, result and probe points together. It then writes all
 * kept cases as tagged text lines to one Python run and reads the answers back in the same order.
 * Areas, validity and point membership are compared case by case, so the order of cases, and of
 * points within a case, must not change between writing and reading.
 */
#include "dsp/blocks/PolygonBag.h"
#include "tools/testsupport/Python.h"
#include "tools/testsupport/ConfiguredPaths.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Loop = std::vector<FloatPoint>;

// A simple (star-shaped) loop around (cx, cy), open: the sweep closes it.
// On a coarse grid many vertices and edges coincide, which is where a sweep has to be careful.
Loop StarLoop(std::mt19937& rng, double cx, double cy, double radius, int n, bool grid)
{
    // The same generator feeds angles, radii and the caller's other draws, so adding or removing a
    // draw here changes each later case.
    std::uniform_real_distribution<double> u(0.0, 1.0);
    std::vector<double> angles(static_cast<std::size_t>(n));
    for (double& a : angles)
        a = u(rng) * 2.0 * M_PI;
    // Rising angles around one centre keep the loop from crossing itself, whatever the radii are.
    std::sort(angles.begin(), angles.end());
    Loop l;
    for (double a : angles) {
        // The radius stays between 0.3 and 1.0 of the given one, so no vertex falls on the centre
        // before rounding.
        const double r = radius * (0.3 + 0.7 * u(rng));
        FloatPoint p(cx + r * std::cos(a), cy + r * std::sin(a));
        if (grid) {
            p.x = std::round(p.x);
            p.y = std::round(p.y);
            // Neighbours that round to the same grid point are stored once; the last and first
            // points are compared further down, where indexes wrap around.
            if (!l.empty() && !PointsDiffer(l.back(), p))
                continue;
        }
        l.push_back(p);
    }
    if (grid) {
        // Rounding can make the loop double back on itself (a spike of zero width), which has
        // no even-odd reading in the oracle: drop such points and repeated ones until none is left.
        for (bool changed = true; changed && l.size() >= 3;) {
            changed = false;
            for (std::size_t i = 0; i < l.size() && l.size() >= 3; ++i) {
                // The point before b, with wrap-around: for i = 0 in a loop of 5 it is l[4].
                const FloatPoint& a = l[(i + l.size() - 1) % l.size()];
                const FloatPoint& b = l[i];
                const FloatPoint& c = l[(i + 1) % l.size()];
                const double ux = b.x - a.x, uy = b.y - a.y, vx = c.x - b.x, vy = c.y - b.y;
                // A zero cross product with a dot product of zero or less means the path turns
                // straight back at b. With a = (0,0), b = (2,0), c = (1,0) the cross product is 0
                // and the dot product -2, so b goes.
                if (!PointsDiffer(a, b) || (ux * vy - uy * vx == 0 && ux * vx + uy * vy <= 0)) {
                    // The erase shifts the next point into slot i, which this pass then steps
                    // over; setting changed forces another pass that looks at it. The references
                    // a, b and c must not be used after this line.
                    l.erase(l.begin() + static_cast<std::ptrdiff_t>(i));
                    changed = true;
                }
            }
        }
    }
    // On the grid the loop can end up with fewer than three points, so callers must cope with a
    // loop that has no area.
    return l;
}

// Writes one line: the tag, the point count, then x and y of each point. The count lets a reader
// know how many pairs follow.
void WriteLoop(std::ostringstream& out, const char* tag, const Loop& l)
{
    out << tag << ' ' << l.size();
    char buf[64];
    for (const FloatPoint& p : l) {
        // Seventeen significant digits bring a double back unchanged when it is parsed, so both
        // sides work on identical coordinates. Two such numbers with their spaces need at most 50
        // characters, which fits buf.
        std::snprintf(buf, sizeof buf, " %.17g %.17g", p.x, p.y);
        out << buf;
    }
    out << '\n';
}

// Works on its own copy, so the caller's loop stays open. An empty loop stays empty, since it has
// no first point to repeat.
Loop Closed(Loop l)
{
    if (!l.empty())
        l.push_back(l.front());
    return l;
}

// Shoelace sum over consecutive points without wrap-around, so the loop must already be closed.
// The unit square gives 0 + 1 + 1 + 0 = 2, halved to 1; the absolute value makes the winding
// direction irrelevant.
double LoopArea(const Loop& l)
{
    double a = 0;
    for (std::size_t i = 0; i + 1 < l.size(); ++i)
        a += l[i].x * l[i + 1].y - l[i + 1].x * l[i].y;
    return std::fabs(a) / 2;
}

struct OracleCase {
    PolygonBag bag;
    std::vector<Loop> argument;
    PolygonBag::SetOp op;
    PolygonBag result;
    std::vector<FloatPoint> points;
};

class PolygonOracle : public testing::TestWithParam<bool> {};

TEST_P(PolygonOracle, RandomSetOperationsAgreeWithShapely)
{
    const bool grid = GetParam();
    // Fixed seeds make a reported case number reproducible.
    std::mt19937 rng(grid ? 77u : 20261219u);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    std::vector<OracleCase> cases;
    int failures = 0;
    for (int i = 0; i < 240; ++i) {
        OracleCase c;
        // The remainders by 4 and by 3 are independent, so each operation meets each kind of bag
        // within every 12 cases.
        c.op = static_cast<PolygonBag::SetOp>(i % 4);
        // Bags: one star, or the simplified even-odd of two (which may hold holes), as stored results are.
        if (i % 3 == 0) {
            c.bag.AddPolygonLoop(Closed(StarLoop(rng, 0, 0, 10, 3 + static_cast<int>(u(rng) * 20), grid)));
        } else {
            std::vector<Loop> two{
                StarLoop(rng, 0, 0, 10, 3 + static_cast<int>(u(rng) * 20), grid),
                StarLoop(rng, u(rng) * 6, u(rng) * 6, 6, 3 + static_cast<int>(u(rng) * 20), grid)};
            // A union with an empty bag leaves just the even-odd reading of the two loops, written
            // into c.bag.
            ASSERT_TRUE(PolygonBag().SimplifyAndApplyOperation(two, PolygonBag::Union, c.bag)) << i;
        }
        const int argLoops = 1 + i % 2;
        for (int k = 0; k < argLoops; ++k)
            c.argument.push_back(StarLoop(rng, u(rng) * 8 - 4, u(rng) * 8 - 4, 3 + u(rng) * 8,
                                          3 + static_cast<int>(u(rng) * 25), grid));
        // The operation gets the argument itself, not a copy; the sizes kept here show afterwards
        // that no closing or extra point was left in it.
        const std::vector<Loop> before = c.argument;
        if (!c.bag.SimplifyAndApplyOperation(c.argument, c.op, c.result)) {
            ADD_FAILURE() << "case " << i << " failed:\n"
                          << c.bag.MakeReproductionText(c.argument, c.op).c_str();
            ++failures;
            // A failed case is not stored. Later messages count positions in cases, which equal
            // the generated numbers as long as nothing failed.
            continue;
        }
        ASSERT_EQ(c.argument.size(), before.size());
        for (std::size_t k = 0; k < before.size(); ++k)
            ASSERT_EQ(c.argument[k].size(), before[k].size());
        // Argument stars reach at most 4 + 11 = 15 from the origin along an axis, so this square
        // covers all operands and some empty space around them.
        for (int k = 0; k < 60; ++k)
            c.points.emplace_back(u(rng) * 30 - 15, u(rng) * 30 - 15);
        cases.push_back(std::move(c));
    }
    EXPECT_EQ(failures, 0);

    std::ostringstream in;
    for (const OracleCase& c : cases) {
        in << "case " << c.op << '\n';
        for (const PolygonBag::Polygon& p : c.bag.polygons) {
            // Outer loops and holes of the bag share one tag, while those of the result below are
            // told apart.
            WriteLoop(in, "bag", c.bag.loops[static_cast<std::size_t>(p.outerLoop)]);
            for (std::int32_t h : p.innerLoops)
                WriteLoop(in, "bag", c.bag.loops[static_cast<std::size_t>(h)]);
        }
        for (const Loop& l : c.argument)
            WriteLoop(in, "arg", Closed(l));
        for (const PolygonBag::Polygon& p : c.result.polygons) {
            WriteLoop(in, "outer", c.result.loops[static_cast<std::size_t>(p.outerLoop)]);
            for (std::int32_t h : p.innerLoops)
                WriteLoop(in, "hole", c.result.loops[static_cast<std::size_t>(h)]);
        }
        WriteLoop(in, "pts", c.points);
        in << "end\n";
    }
    const XqTest::PythonResult r =
        XqTest::RunPythonFile(std::string(XqTest::TestDir()) + "/polygon_oracle.py", {}, in.str());
    // The exit code comes first, so a script error shows its own message and not a parse failure.
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::istringstream answers(r.out);
    std::size_t skipped = 0;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const OracleCase& c = cases[i];
        double area = 0, resultArea = 0;
        int valid = 0;
        std::string membership;
        // Four values are read per case. A short answer ends the test, because later reads would
        // no longer line up with their cases.
        ASSERT_TRUE(answers >> area >> valid >> resultArea >> membership) << i;
        EXPECT_EQ(valid, 1) << "case " << i << " op " << c.op;
        // A negative area marks a case the oracle does not judge; its validity flag has been
        // checked by then, but areas and points are left out.
        if (area < 0) {
            ++skipped;
            continue;
        }
        double ours = 0;
        for (const PolygonBag::Polygon& p : c.result.polygons) {
            ours += LoopArea(c.result.loops[static_cast<std::size_t>(p.outerLoop)]);
            for (std::int32_t h : p.innerLoops)
                ours -= LoopArea(c.result.loops[static_cast<std::size_t>(h)]);
        }
        // The tolerance is relative above area 1 and absolute below: an area of 200 allows 2e-7,
        // an area of 0.01 allows 1e-9.
        EXPECT_NEAR(ours, area, 1e-9 * std::max(1.0, area)) << "case " << i << " op " << c.op;
        EXPECT_NEAR(resultArea, area, 1e-9 * std::max(1.0, area)) << "case " << i;
        for (std::size_t k = 0; k < c.points.size() && k < membership.size(); ++k) {
            // Points answered with 'b' are not compared; for the rest, '1' means the result must
            // contain the point.
            if (membership[k] == 'b')
                continue;
            bool found = false;
            c.result.FindPolygonContaining(c.points[k], found);
            EXPECT_EQ(found, membership[k] == '1') << "case " << i << " point " << k;
        }
    }
    // Most cases must be judged in full.
    EXPECT_LT(skipped, cases.size() / 4);
}

INSTANTIATE_TEST_SUITE_P(Coordinates, PolygonOracle, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& p) { return p.param ? "Grid" : "Free"; });

} // namespace
