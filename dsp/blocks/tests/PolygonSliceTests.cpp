/*
 * Checks the cross sections that a polygon bag yields at given x or y positions, as lists of
 * intervals along the other axis. Small shapes with known answers come first and settle what
 * happens on edges, at holes, at corners and with repeated points. The incremental form is tested
 * with an index that is shared between calls, and merged x extents are checked as well. The last
 * test slices random bags and compares the intervals with those of a shapely script run through
 * Python.
 */
#include "dsp/blocks/PolygonSlice.h"
#include "tools/testsupport/Python.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <sstream>

namespace {

using Intervals = std::vector<std::pair<double, double>>;

// An interval is stored as a FloatPoint whose x is the start and y the end; pairs make the
// expected values below easy to compare.
Intervals Of(const PolygonSlice& s)
{
    Intervals v;
    for (const FloatPoint& p : s.intervals)
        v.emplace_back(p.x, p.y);
    return v;
}

// The loop repeats its first point, because loops added to a bag by hand have to be closed.
PolygonBag UnitSquare()
{
    PolygonBag bag;
    bag.AddPolygonLoop({{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}});
    return bag;
}

// Slices are filled in place, so the output keeps the order of the positions; the callers here
// pass them rising.
std::vector<Intervals> SliceX(const PolygonBag& bag, std::vector<double> positions)
{
    std::vector<PolygonSlice> slices;
    for (double p : positions)
        slices.emplace_back(p);
    bag.SliceOnceAlongX(slices);
    std::vector<Intervals> out;
    for (const PolygonSlice& s : slices)
        out.push_back(Of(s));
    return out;
}

TEST(PolygonSlice, UnitSquareAlongX)
{
    // A position on the left edge (0.0) gives nothing and one on the right edge (1.0) gives the
    // full interval. Squares that share an edge would therefore not both count at it.
    const std::vector<Intervals> r = SliceX(UnitSquare(), {0.0, 0.5, 1.0, 1.5});
    EXPECT_EQ(r[0], Intervals{});
    EXPECT_EQ(r[1], (Intervals{{0, 1}}));
    EXPECT_EQ(r[2], (Intervals{{0, 1}}));
    EXPECT_EQ(r[3], Intervals{});
}

TEST(PolygonSlice, HoleGivesTwoIntervals)
{
    PolygonBag bag;
    const std::uint32_t i = bag.AddPolygonLoop({{0, 0}, {4, 0}, {4, 4}, {0, 4}, {0, 0}});
    bag.AddInnerLoopPoints(i, {{1, 1}, {3, 1}, {3, 3}, {1, 3}, {1, 1}});
    // At 0.5 the line misses the hole, which starts at x = 1. At 2.0 it meets y = 0, 1, 3 and 4,
    // and pairing these in order leaves the hole out.
    const std::vector<Intervals> r = SliceX(bag, {0.5, 2.0});
    EXPECT_EQ(r[0], (Intervals{{0, 4}}));
    EXPECT_EQ(r[1], (Intervals{{0, 1}, {3, 4}}));
}

TEST(PolygonSlice, IncrementalCallsMatchOneCallAndRestartWhenFalling)
{
    const PolygonBag bag = UnitSquare();
    PolygonSliceIndexHandle index;
    // The index carries progress from one SliceAlongX call to the next, so the calls below depend
    // on their order.
    bag.BuildSliceIndex(index);
    std::vector<PolygonSlice> a{PolygonSlice(0.25)};
    bag.SliceAlongX(a, *index);
    std::vector<PolygonSlice> b{PolygonSlice(0.75)};
    bag.SliceAlongX(b, *index);
    EXPECT_EQ(Of(a[0]), (Intervals{{0, 1}}));
    EXPECT_EQ(Of(b[0]), (Intervals{{0, 1}}));
    // 0.5 lies below the 0.75 just asked for, so the index must start again from the beginning
    // instead of going on.
    std::vector<PolygonSlice> c{PolygonSlice(0.5)};
    bag.SliceAlongX(c, *index);
    EXPECT_EQ(Of(c[0]), (Intervals{{0, 1}}));
    // Past the last event every slice is emptied, even one passed in filled.
    std::vector<PolygonSlice> d{PolygonSlice(2.0)};
    // A leftover interval that no square could produce, so the check fails if the slice is not
    // cleared.
    d[0].intervals.emplace_back(5, 6);
    bag.SliceAlongX(d, *index);
    EXPECT_TRUE(d[0].intervals.empty());
}

TEST(PolygonSlice, TriangleApexGivesZeroLengthInterval)
{
    PolygonBag bag;
    bag.AddPolygonLoop({{0, 0}, {1, 0.5}, {0, 1}, {0, 0}});
    // Both sloping edges reach x = 1 at y = 0.5, and the right end counts, so start and end of the
    // interval coincide.
    EXPECT_EQ(SliceX(bag, {1.0})[0], (Intervals{{0.5, 0.5}}));
}

TEST(PolygonSlice, ZeroLengthEdgesAddNoCrossing)
{
    PolygonBag bag;
    // The point (1, 0) is repeated, which makes an edge of no length. A crossing counted for it
    // would upset the pairing, in this square or in the one further right at 2.5.
    bag.AddPolygonLoop({{0, 0}, {1, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}});
    bag.AddPolygonLoop({{2, 0}, {3, 0}, {3, 1}, {2, 1}, {2, 0}});
    EXPECT_EQ(SliceX(bag, {0.5, 2.5}), (std::vector<Intervals>{{{0, 1}}, {{0, 1}}}));
}

TEST(PolygonSlice, AlongY)
{
    const PolygonBag bag = UnitSquare();
    // Positions along y are passed falling, the reverse of the x tests. The edge rule turns with
    // them: the top edge at 1.0 gives nothing, the bottom edge at 0.0 the full interval.
    std::vector<PolygonSlice> slices{PolygonSlice(1.0), PolygonSlice(0.5), PolygonSlice(0.0)};
    bag.SliceAlongY(slices);
    EXPECT_EQ(Of(slices[0]), Intervals{});
    EXPECT_EQ(Of(slices[1]), (Intervals{{0, 1}}));
    EXPECT_EQ(Of(slices[2]), (Intervals{{0, 1}}));
}

TEST(PolygonSlice, MergedXExtents)
{
    const auto merged = [](std::vector<std::pair<double, double>> spans) {
        PolygonBag bag;
        for (auto [a, b] : spans)
            bag.AddPolygonLoop({{a, 0}, {b, 0}, {b, 1}, {a, 0}});
        std::vector<FloatPoint> out;
        bag.MergedXExtents(out);
        Intervals v;
        for (const FloatPoint& p : out)
            v.emplace_back(p.x, p.y);
        return v;
    };
    // Spans 0 to 2 and 1 to 3 overlap and become 0 to 3, although 5 to 6 was added between them;
    // the output is sorted by start.
    EXPECT_EQ(merged({{0, 2}, {5, 6}, {1, 3}}), (Intervals{{0, 3}, {5, 6}}));
    // Spans that merely touch, here at 1, are joined too.
    EXPECT_EQ(merged({{0, 1}, {1, 2}}), (Intervals{{0, 2}}));
}

// Cross sections of random bags (stars and their even-odd combinations, with holes) against
// shapely's intersection of the vertical line with the region.
TEST(PolygonSlice, RandomBagsAgreeWithShapely)
{
    // The fixed seed keeps the case and slice numbers in failure messages repeatable.
    std::mt19937 rng(4242);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    std::ostringstream in;
    std::vector<std::vector<Intervals>> ours;
    char buf[64];
    for (int c = 0; c < 30; ++c) {
        std::vector<PolygonLoop> loops;
        for (int k = 0; k < 2; ++k) {
            PolygonLoop l;
            const int n = 3 + static_cast<int>(u(rng) * 15);
            std::vector<double> angles;
            for (int i = 0; i < n; ++i)
                angles.push_back(u(rng) * 2 * M_PI);
            std::sort(angles.begin(), angles.end());
            // For k = 0 the centre is the origin; the second star, of half the size, is shifted by
            // up to 5 so that it often overlaps the first.
            const double cx = k * u(rng) * 5, cy = k * u(rng) * 5;
            for (double a : angles) {
                const double r = (k ? 5 : 10) * (0.3 + 0.7 * u(rng));
                l.emplace_back(cx + r * std::cos(a), cy + r * std::sin(a));
            }
            loops.push_back(l);
        }
        PolygonBag bag;
        // Combining an empty bag with both loops by ExclusiveOr yields their even-odd region; the
        // part they share becomes a hole or a gap.
        ASSERT_TRUE(PolygonBag().SimplifyAndApplyOperation(loops, PolygonBag::ExclusiveOr, bag));
        std::vector<PolygonSlice> slices;
        for (int i = 0; i < 25; ++i)
            slices.emplace_back(-11 + i * 0.9 + u(rng) * 0.01);
        bag.SliceOnceAlongX(slices);
        in << "case\n";
        // Loops go out without saying which are holes: the script combines them by symmetric
        // difference, which cuts a hole out of the loop around it.
        for (const PolygonLoop& l : bag.loops) {
            in << "loop " << l.size();
            for (const FloatPoint& p : l) {
                std::snprintf(buf, sizeof buf, " %.17g %.17g", p.x, p.y);
                in << buf;
            }
            in << '\n';
        }
        std::vector<Intervals> mine;
        for (const PolygonSlice& s : slices) {
            std::snprintf(buf, sizeof buf, "at %.17g\n", s.position);
            in << buf;
            // Touching intervals of neighbouring polygons are one stretch for the oracle.
            Intervals merged;
            for (const FloatPoint& p : s.intervals) {
                // Compares with the last merged interval alone, so it relies on intervals arriving
                // in rising order: (0, 1) and (1, 2) become (0, 2).
                if (!merged.empty() && std::fabs(merged.back().second - p.x) < 1e-9)
                    merged.back().second = p.y;
                else
                    merged.emplace_back(p.x, p.y);
            }
            mine.push_back(merged);
        }
        ours.push_back(mine);
    }
    // For each "at" line the script prints the number of intervals and then their sorted ends. It
    // keeps line pieces and drops single points, and its line from -100 to 100 reaches well past
    // the bags.
    const std::string script = R"(
import sys
from shapely.geometry import LineString, Polygon
from shapely.validation import make_valid
region = None
for line in sys.stdin:
    t = line.split()
    if t[0] == 'case':
        region = Polygon()
    elif t[0] == 'loop':
        v = [float(x) for x in t[2:]]
        region = region.symmetric_difference(make_valid(Polygon(list(zip(v[0::2], v[1::2])))))
    elif t[0] == 'at':
        x = float(t[1])
        g = region.intersection(LineString([(x, -100), (x, 100)]))
        parts = sorted((min(c[1] for c in l.coords), max(c[1] for c in l.coords))
                       for l in getattr(g, 'geoms', [g]) if l.geom_type == 'LineString' and not l.is_empty)
        print(len(parts), ' '.join('%.17g %.17g' % p for p in parts))
)";
    const XqTest::PythonResult r = XqTest::RunPython(script, {}, in.str());
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::istringstream answers(r.out);
    for (std::size_t c = 0; c < ours.size(); ++c) {
        for (std::size_t s = 0; s < ours[c].size(); ++s) {
            std::size_t n = 0;
            ASSERT_TRUE(answers >> n);
            Intervals theirs(n);
            for (auto& [a, b] : theirs)
                answers >> a >> b;
            // The counts must agree before the loop below indexes both lists with the same k.
            ASSERT_EQ(ours[c][s].size(), n) << "case " << c << " slice " << s;
            for (std::size_t k = 0; k < n; ++k) {
                EXPECT_NEAR(ours[c][s][k].first, theirs[k].first, 1e-9);
                EXPECT_NEAR(ours[c][s][k].second, theirs[k].second, 1e-9);
            }
        }
    }
}

} // namespace
