/*
 * Tests a curve view from the points it is given to the pixels it draws. SetPoints simplifies the
 * list at once, while fill regions are built only by a draw, so a test that reads regions or asks
 * about the fill renders the view first. Hand-written cases pin the edge rules. Random curves and
 * whole images are then compared with Python scripts, which receive their input as text lines and
 * print rows beginning with L. The scripts are fed the points or regions the view itself reports,
 * except in the simplification test, where they get the raw list.
 */
#include "glass/plot/CurveView.h"

#include "PlotTestSupport.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace CurveViewTest {

using namespace Glass;
namespace P = CurveViewProperties;
using Point = CurveView::Point;
using Points = std::vector<Point>;
using Rect = View::Rect;

// Nine significant digits are enough for a float to survive the trip through text and come back as
// the same value, which the exact comparisons further down depend on. The newline ends one record
// for the scripts, so a caller that packs several lists into one record has to cut it off.
std::string Line(const Points& points)
{
    std::string text;
    for (const Point& p : points)
        text += fmt::format("{:.9g} {:.9g} ", p.x, p.y);
    return text + "\n";
}

// The size is part of what is tested: fill lines are clamped to the height, and a hit test outside
// the bounds fails.
std::shared_ptr<CurveView> MakeCurve(float width = 100, float height = 100)
{
    return View::Make<CurveView>(Rect(0, 0, width, height));
}

TEST(CurveView, SimplifiesWithinHalfTheStrokeWidth)
{
    // The width is left at its default of 1.5, so the tolerance is 0.75. In the last three cases
    // the run through (0,0) and (1,0) is the line y = 0: a third point at 0.75 or -0.75 lies
    // exactly on the limit and absorbs the middle point, while one at 0.76 ends the run and the
    // middle point stays. In the corner case (3,5) leaves the flat run, so (2,0) is kept and
    // starts a new run of slope 5 that reaches (4,10).
    const struct {
        const char* what;
        Points in, out;
    } cases[] = {
        {"flat run", {{0, 10}, {1, 10}, {2, 10}, {3, 10}}, {{0, 10}, {3, 10}}},
        {"same x: the later wins", {{0, 0}, {5, 5}, {5, 8}}, {{0, 0}, {5, 8}}},
        {"one point left is none", {{3, 1}, {3, 2}}, {}},
        {"one point", {{3, 1}}, {}},
        {"non-finite dropped first", {{0, 0}, {NAN, 4}, {1, INFINITY}, {2, 2}}, {{0, 0}, {2, 2}}},
        {"a corner stays", {{0, 0}, {1, 0}, {2, 0}, {3, 5}, {4, 10}}, {{0, 0}, {2, 0}, {4, 10}}},
        {"half the width below stays in the run", {{0, 0}, {1, 0}, {2, 0.75f}}, {{0, 0}, {2, 0.75f}}},
        {"half the width above stays in the run", {{0, 0}, {1, 0}, {2, -0.75f}}, {{0, 0}, {2, -0.75f}}},
        {"just beyond it does not", {{0, 0}, {1, 0}, {2, 0.76f}}, {{0, 0}, {1, 0}, {2, 0.76f}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto view = MakeCurve();
        view->SetPoints(c.in);
        // No draw has happened yet, so the simplified list must come from SetPoints itself. The
        // same call has to mark both cached paths stale, or the next draw would show the previous
        // curve.
        EXPECT_EQ(view->GetPoints(), c.out);
        EXPECT_TRUE(view->IsCurvePathStale());
        EXPECT_TRUE(view->AreFillPathsStale());
    }

    // Random monotone polylines against a single-precision reimplementation of the rule.
    std::mt19937 random(7);
    // Widths up to 6 give tolerances up to 3, from nearly none to more than many of the steps in
    // y.
    std::uniform_real_distribution<float> step(0.0f, 3.0f), height(0.0f, 100.0f), width(0.0f, 6.0f);
    std::string input;
    std::vector<Points> lists;
    std::vector<float> widths;
    for (int n = 0; n < 1000; ++n) {
        Points points;
        float x = 0, y = height(random);
        // Lists run from 2 to 61 points, so very short ones, which may collapse to nothing when
        // their x values coincide, come up along with long ones.
        const int count = 2 + n % 60;
        for (int i = 0; i < count; ++i) {
            points.push_back({x, y});
            // Steps of 0 exercise the same-x rule; small slopes the runs.
            x += std::floor(step(random));
            // Every third list moves by at most 0.45 a step and forms long runs; the others move
            // by up to 4.5 and break them often.
            y += (n % 3 == 0 ? 0.3f : 3.0f) * (step(random) - 1.5f);
        }
        widths.push_back(width(random));
        lists.push_back(points);
        // Each record is the stroke width followed by the raw points, before any simplification,
        // so the script has to apply the whole rule itself.
        input += fmt::format("{:.9g} ", widths.back()) + Line(points);
    }
    // Here w is the last point kept and r the next one read. A point whose x is not greater than
    // the kept one replaces it. Otherwise a line is laid through both, q moves on while points
    // stay within t of it vertically, and the last point inside becomes the next one kept.
    // Everything is float32 because a point right at the limit could fall on the other side in
    // double precision. A single survivor is dropped, yet a row is still printed so that rows and
    // lists stay paired.
    const char* script = R"(
import sys, numpy as np
f = np.float32
for line in sys.stdin.read().splitlines():
    v = [f(x) for x in line.split()]
    t = v[0] * f(0.5); p = [[v[i], v[i + 1]] for i in range(1, len(v), 2)]
    w, r = 0, 1
    while r < len(p):
        if not p[r][0] > p[w][0]:
            p[w] = p[r]; r += 1; continue
        m = (p[w][1] - p[r][1]) / (p[w][0] - p[r][0]); c = p[r][1] - p[r][0] * m
        q = r + 1
        while q < len(p):
            d = m * p[q][0] + c - p[q][1]
            if not (-t <= d <= t): break
            q += 1
        w += 1; p[w] = p[q - 1]; r = q
    p = p[:w + 1]
    if len(p) == 1: p = []
    print('L', ' '.join('%.9g %.9g' % (a, b) for a, b in p))
)";
    const auto rows = PlotTest::NumberRows(script, input);
    ASSERT_EQ(rows.size(), lists.size());
    for (std::size_t n = 0; n < lists.size(); ++n) {
        auto view = MakeCurve();
        // The width has to be set before the points, since SetPoints takes its tolerance from it.
        // Changing the width later does not mark the curve path stale.
        SetProperty<P::StrokeWidth>(*view, widths[n]);
        view->SetPoints(lists[n]);
        Points want;
        // Writing the bound as i + 1 < size keeps an empty row from wrapping the unsigned
        // subtraction, so a curve that vanished compares as an empty list.
        for (std::size_t i = 0; i + 1 < rows[n].size(); i += 2)
            want.push_back({static_cast<float>(rows[n][i]), static_cast<float>(rows[n][i + 1])});
        // The comparison is exact on purpose: both sides compute in single precision, and the text
        // form loses nothing.
        ASSERT_EQ(view->GetPoints(), want) << n;
    }
}

// The shoelace area of a closed outline.
double Area(const Points& outline)
{
    // Sums the cross products in double and wraps from the last point to the first, so the outline
    // need not repeat its start. For (0,50), (0,40), (5,50) the terms are 0, -200 and 250, which
    // gives 50 and an area of 25. The absolute value makes the winding direction irrelevant.
    double twice = 0;
    for (std::size_t i = 0; i < outline.size(); ++i) {
        const Point a = outline[i], b = outline[(i + 1) % outline.size()];
        twice += static_cast<double>(a.x) * b.y - static_cast<double>(b.x) * a.y;
    }
    return std::abs(twice) / 2;
}

// Renders only for the side effect: drawing is what rebuilds stale paths, and the pixels are
// thrown away.
void DrawOnce(CurveView& view)
{
    (void)PlotTest::Pixels(view, 1.0f);
}

// These writes leave the fill paths stale, so the regions still describe the earlier state until
// the next draw.
void Fill(CurveView& view, float line, CurveViewFillDirection direction)
{
    SetProperty<P::FillCurve>(view, true);
    SetProperty<P::FillLineHeight>(view, line);
    SetProperty<P::FillDirection>(view, direction);
}

TEST(CurveView, BuildsFillRegionsAgainstTheClampedLine)
{
    using D = CurveViewFillDirection;
    const struct {
        const char* what;
        Points points;
        float line;
        D direction;
        std::vector<Points> regions;
    } cases[] = {
        {"both sides meet at the crossing", {{0, 40}, {10, 60}}, 50, D::Both,
         {{{0, 50}, {0, 40}, {5, 50}}, {{5, 50}, {10, 60}, {10, 50}}}},
        {"above only", {{0, 40}, {10, 60}}, 50, D::Above, {{{0, 50}, {0, 40}, {5, 50}}}},
        // The first point lies on the side not filled: the region starts at the next point.
        {"below only", {{0, 40}, {10, 60}}, 50, D::Below, {{{10, 50}, {10, 60}, {10, 50}}}},
        // The second region starts at its first point above, not at the crossing x 15: 25 + 100.
        {"a region after unfilled points", {{0, 40}, {10, 60}, {20, 40}, {30, 40}}, 50, D::Above,
         {{{0, 50}, {0, 40}, {5, 50}}, {{20, 50}, {20, 40}, {30, 40}, {30, 50}}}},
        {"on the line only", {{0, 50}, {10, 50}, {20, 50}}, 50, D::Both, {}},
        {"the unfilled side only", {{0, 60}, {10, 70}}, 50, D::Above, {}},
        {"line clamped to the height", {{0, 40}, {10, 60}}, 500, D::Both, {{{0, 100}, {0, 40}, {10, 60}, {10, 100}}}},
        {"line clamped to 0", {{0, 40}, {10, 60}}, -5, D::Above, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto view = MakeCurve();
        SetProperty<P::StrokeWidth>(*view, 0.0f); // keeps every point
        view->SetPoints(c.points);
        Fill(*view, c.line, c.direction);
        // The regions exist only after a draw, which must also clear the stale flag.
        DrawOnce(*view);
        EXPECT_FALSE(view->AreFillPathsStale());
        EXPECT_EQ(view->GetFillRegions(), c.regions);
    }
    // Repeats the case with unfilled points in the middle as a sum of areas: the triangle up to
    // the crossing gives 25 and the block from x 20 to 30 gives 100. Had the second region begun
    // at its crossing, x 15, another triangle of 25 would have made it 150.
    auto view = MakeCurve();
    SetProperty<P::StrokeWidth>(*view, 0.0f);
    view->SetPoints({{0, 40}, {10, 60}, {20, 40}, {30, 40}});
    Fill(*view, 50, D::Above);
    DrawOnce(*view);
    double total = 0;
    for (const Points& r : view->GetFillRegions())
        total += Area(r);
    EXPECT_DOUBLE_EQ(total, 125.0);
}

// Random curves: with both sides filled the regions are exactly the faces between the curve and
// the line, which shapely finds on its own; the in-fill test agrees with shapely's covers.
TEST(CurveView, FillRegionsAndTheInFillTestAgreeWithShapely)
{
    std::mt19937 random(11);
    std::uniform_real_distribution<float> y(0.0f, 100.0f), unit(0.0f, 1.0f);
    std::string input;
    std::vector<std::shared_ptr<CurveView>> views;
    std::vector<Points> probes;
    for (int n = 0; n < 16; ++n) {
        Points points;
        // Steps of 3 to 6 whole units keep x strictly increasing and inside the 200 wide view, so
        // the same-x rule never removes a point here.
        for (float x = 2; x < 198; x += 3 + std::floor(4 * unit(random)))
            points.push_back({x, y(random)});
        auto view = MakeCurve(200, 100);
        SetProperty<P::StrokeWidth>(*view, 0.0f);
        view->SetPoints(points);
        // Between 20 and 80 the line lies within the height of 100, so clamping does not change it
        // and the script can use the value as sent.
        const float line = 20 + 60 * unit(random);
        Fill(*view, line, CurveViewFillDirection::Both);
        DrawOnce(*view);
        Points probe;
        // Probes sit on a half-unit grid. The curve's x values are whole, so many probes share a
        // column with a vertex, where a crossing count is easiest to get wrong.
        for (int i = 0; i < 150; ++i)
            probe.push_back({std::round(400 * unit(random)) / 2, std::round(200 * unit(random)) / 2});
        // Points on the vertical edges: edges count as inside.
        for (const Points& r : view->GetFillRegions())
            if (r[0].x == r[1].x)
                probe.push_back({r[0].x, (r[0].y + r[1].y) / 2});
        // Each view sends three records: the line height with the kept points, the regions joined
        // by bars, and the probes. Cutting the last character of each region removes its newline,
        // which would otherwise split the second record and shift all that follow.
        input += fmt::format("{:.9g} ", line) + Line(view->GetPoints());
        std::string regions;
        for (const Points& r : view->GetFillRegions())
            regions += Line(r).substr(0, Line(r).size() - 1) + "|";
        input += regions + "\n" + Line(probe);
        views.push_back(view);
        probes.push_back(probe);
    }
    // The first row is found without the view's regions: curve, line and the two vertical ends are
    // merged so that they split at their crossings, and polygonize returns the enclosed faces. The
    // second row is the area of the regions as the view reported them. The third holds one flag
    // per probe; regions are grown by 1e-4 so that a probe on an edge counts as inside despite
    // rounding, and probes outside the view's bounds count as outside.
    const char* script = R"(
import sys
from shapely.geometry import LineString, Polygon, Point
from shapely.ops import unary_union, polygonize
lines = sys.stdin.read().splitlines()
for k in range(0, len(lines), 3):
    v = [float(x) for x in lines[k].split()]
    line = v[0]; p = [(v[i], v[i + 1]) for i in range(1, len(v), 2)]
    edges = unary_union([LineString(p), LineString([(p[0][0], line), (p[-1][0], line)]),
                         LineString([(p[0][0], line), p[0]]), LineString([p[-1], (p[-1][0], line)])])
    print('L', sum(f.area for f in polygonize(edges)))
    regions = []
    for text in lines[k + 1].split('|'):
        q = [float(x) for x in text.split()]
        if q: regions.append(Polygon([(q[i], q[i + 1]) for i in range(0, len(q), 2)]))
    print('L', sum(r.area for r in regions))
    q = [float(x) for x in lines[k + 2].split()]
    grown = [r.buffer(1e-4) for r in regions]
    inside = lambda pt: any(g.covers(pt) for g in grown)
    print('L', ' '.join('1' if inside(Point(q[i], q[i + 1])) and 0 <= q[i] <= 200 and 0 <= q[i + 1] <= 100 else '0'
                   for i in range(0, len(q), 2)))
)";
    const auto rows = PlotTest::NumberRows(script, input);
    // The rows of view n are 3n for the faces, 3n + 1 for the regions' area and 3n + 2 for the
    // probe flags.
    ASSERT_EQ(rows.size(), 3 * views.size());
    for (std::size_t n = 0; n < views.size(); ++n) {
        double area = 0;
        for (const Points& r : views[n]->GetFillRegions())
            area += Area(r);
        // Agreement with the faces shows that no part is missing or covered twice. The next check
        // measures the same regions a second way and so guards the shoelace helper itself.
        EXPECT_NEAR(area, rows[3 * n][0], 1e-2) << n;
        EXPECT_NEAR(area, rows[3 * n + 1][0], 1e-2) << n;
        ASSERT_EQ(rows[3 * n + 2].size(), probes[n].size());
        for (std::size_t i = 0; i < probes[n].size(); ++i)
            EXPECT_EQ(views[n]->IsPointInFill(probes[n][i]), rows[3 * n + 2][i] == 1.0)
                << n << " at " << probes[n][i].x << " " << probes[n][i].y;
    }
}

TEST(CurveView, InFillUsesTheRegionsAsLastBuilt)
{
    // At x = 2 the curve is at 44 and the line at 50, so (2,45) lies between them and (2,55) does
    // not; at x = 8 the curve is at 56, which puts (8,55) inside.
    auto view = MakeCurve();
    view->SetPoints({{0, 40}, {10, 60}});
    Fill(*view, 50, CurveViewFillDirection::Both);
    EXPECT_FALSE(view->IsPointInFill({2, 45})); // not built yet
    DrawOnce(*view);
    EXPECT_TRUE(view->IsPointInFill({2, 45}));
    EXPECT_TRUE(view->IsPointInFill({8, 55}));
    EXPECT_FALSE(view->IsPointInFill({2, 55}));
    // Changing the direction only marks the paths stale. A query does not rebuild them, so it
    // answers from the old regions until the next draw.
    SetProperty<P::FillDirection>(*view, CurveViewFillDirection::Below);
    EXPECT_TRUE(view->AreFillPathsStale());
    EXPECT_TRUE(view->IsPointInFill({2, 45})); // still the old regions
    DrawOnce(*view);
    EXPECT_FALSE(view->IsPointInFill({2, 45}));
    EXPECT_FALSE(view->IsPointInFill({-1, 50}));
}

TEST(CurveView, HitTestFindsTheNearestPointLikeShapely)
{
    // A tolerance of zero or less finds nothing, even for a point on the curve. The query at y =
    // -2 is only 12 away with a tolerance of 30, yet it fails because it is outside the bounds.
    // (25,8) is 2 from the flat segment and hits at (25,10), while (25,5) is 5 away and misses
    // with a tolerance of 3. The output point may be left out.
    auto simple = MakeCurve();
    simple->SetPoints({{0, 10}, {50, 10}, {100, 60}});
    Point nearest{-1, -1};
    EXPECT_FALSE(simple->IsPointNearCurve({50, 10}, 0));
    EXPECT_FALSE(simple->IsPointNearCurve({50, 10}, -1));
    EXPECT_FALSE(simple->IsPointNearCurve({50, -2}, 30)); // outside the bounds
    EXPECT_TRUE(simple->IsPointNearCurve({50, 10}, 3, &nearest));
    EXPECT_EQ(nearest, (Point{50, 10}));
    EXPECT_TRUE(simple->IsPointNearCurve({25, 8}, 3, &nearest));
    EXPECT_EQ(nearest, (Point{25, 10}));
    EXPECT_TRUE(simple->IsPointNearCurve({25, 8}, 3));
    EXPECT_FALSE(simple->IsPointNearCurve({25, 5}, 3));
    auto empty = MakeCurve();
    EXPECT_FALSE(empty->IsPointNearCurve({25, 10}, 3));

    // Random curves with segments longer than a pixel, all inside the bounds.
    std::mt19937 random(5);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::string input;
    std::vector<std::shared_ptr<CurveView>> views;
    std::vector<std::vector<std::pair<Point, float>>> queries;
    for (int n = 0; n < 30; ++n) {
        Points points;
        // Steps of 2 to 11 units and heights from 5 to 95 keep the whole curve inside the 200 by
        // 100 view.
        for (float x = 1; x < 199; x += 2 + std::floor(10 * unit(random)))
            points.push_back({x, 5 + 90 * unit(random)});
        auto view = MakeCurve(200, 100);
        view->SetPoints(points);
        std::vector<std::pair<Point, float>> q;
        std::string text;
        for (int i = 0; i < 100; ++i) {
            // Tolerances run from 1 to 13 units, so the queries produce both hits and misses.
            q.push_back({{200 * unit(random), 100 * unit(random)}, 1 + 12 * unit(random)});
            text += fmt::format("{:.9g} {:.9g} ", q.back().first.x, q.back().first.y);
        }
        // This view simplifies with its default width, so the script must measure against the kept
        // points and not against the generated ones.
        input += Line(view->GetPoints()) + text + "\n";
        views.push_back(view);
        queries.push_back(q);
    }
    const char* script = R"(
import sys
from shapely.geometry import LineString, Point
from shapely.ops import nearest_points
lines = sys.stdin.read().splitlines()
for k in range(0, len(lines), 2):
    v = [float(x) for x in lines[k].split()]
    curve = LineString([(v[i], v[i + 1]) for i in range(0, len(v), 2)])
    q = [float(x) for x in lines[k + 1].split()]
    out = []
    for i in range(0, len(q), 2):
        p = Point(q[i], q[i + 1]); n = nearest_points(curve, p)[0]
        out += [curve.distance(p), n.x, n.y]
    print('L', ' '.join(repr(x) for x in out))
)";
    const auto rows = PlotTest::NumberRows(script, input);
    ASSERT_EQ(rows.size(), views.size());
    int near = 0;
    for (std::size_t n = 0; n < views.size(); ++n) {
        for (std::size_t i = 0; i < queries[n].size(); ++i) {
            const auto [p, tolerance] = queries[n][i];
            const double distance = rows[n][3 * i];
            // A distance this close to the tolerance could go either way between single and double
            // precision, so such a query is left out.
            if (std::abs(distance - tolerance) < 1e-3)
                continue;
            Point found{};
            const bool hit = views[n]->IsPointNearCurve(p, tolerance, &found);
            ASSERT_EQ(hit, distance < tolerance) << n << " " << i;
            // Leaving out the output pointer must not change the answer.
            EXPECT_EQ(views[n]->IsPointNearCurve(p, tolerance), hit);
            if (!hit)
                continue;
            ++near;
            // The distance alone says little about the position: from a point 1 away, sliding 0.02
            // along the segment changes the distance by only about 0.0002. The coordinates are
            // therefore compared too, with a wider margin.
            EXPECT_NEAR(std::hypot(found.x - p.x, found.y - p.y), distance, 1e-3);
            EXPECT_NEAR(found.x, rows[n][3 * i + 1], 2e-2);
            EXPECT_NEAR(found.y, rows[n][3 * i + 2], 2e-2);
        }
    }
    // Keeps the loop from passing on misses alone: of 3000 queries more than 200 must be hits
    // whose nearest point was checked.
    EXPECT_GT(near, 200);
}

TEST(CurveView, PropertiesAndTheirEffectsOnTheCaches)
{
    auto view = MakeCurve();
    // The definitions follow the order of the property list, so the indices below pin that order
    // as well as the names and types.
    const auto definitions = HasProperties<CurveView, P::List>::MakeDefinitions(view.get());
    ASSERT_EQ(definitions.size(), 11u);
    EXPECT_EQ(definitions.front()->GetName(), "Line Dash Intervals");
    EXPECT_EQ(definitions.front()->GetTypeName(), "Optional: vector<Float>");
    EXPECT_EQ(definitions.back()->GetName(), "Antialias");
    EXPECT_EQ(definitions[1]->GetTypeName(), "Float");
    EXPECT_EQ(definitions[2]->GetTypeName(), "Enum: CurveViewFillDirection");
    EXPECT_EQ(definitions[6]->GetTypeName(), "Enum: CurveViewGradientMode");
    // The first test relies on this default: half of 1.5 is its 0.75 tolerance.
    EXPECT_EQ(view->GetPropertyValue<P::StrokeWidth>(), 1.5f);
    EXPECT_EQ(view->GetPropertyValue<P::FillDirection>(), CurveViewFillDirection::Both);
    EXPECT_EQ(view->GetPropertyValue<P::FillColor>().alpha, 0.5f);
    EXPECT_EQ(view->GetPropertyValue<P::DashIntervals>(), std::nullopt);

    view->SetPoints({{0, 40}, {10, 60}});
    Fill(*view, 50, CurveViewFillDirection::Both);
    DrawOnce(*view);
    // Starting from clean caches matters, because the checks below could not tell a fresh mark
    // from one left by SetPoints.
    EXPECT_FALSE(view->IsCurvePathStale());
    EXPECT_FALSE(view->AreFillPathsStale());
    SetProperty<P::LineColor>(*view, Color{1, 0, 0, 1});
    // Colour, width and dashes apply when the path is stroked, not when it is built, so neither
    // cache may be marked.
    SetProperty<P::StrokeWidth>(*view, 4.0f);
    SetProperty<P::DashIntervals>(*view, std::vector<float>{4, 2});
    EXPECT_FALSE(view->AreFillPathsStale());
    EXPECT_FALSE(view->IsCurvePathStale());
    SetProperty<P::FillLineHeight>(*view, 50.0f); // the same value still counts
    EXPECT_TRUE(view->AreFillPathsStale());
    EXPECT_FALSE(view->IsCurvePathStale());
    // Clears the mark left by the line height, so that the next one can only come from the
    // direction.
    DrawOnce(*view);
    SetProperty<P::FillDirection>(*view, CurveViewFillDirection::Both);
    EXPECT_TRUE(view->AreFillPathsStale());
    // A view that does not fill never builds its regions.
    SetProperty<P::FillCurve>(*view, false);
    DrawOnce(*view);
    EXPECT_TRUE(view->AreFillPathsStale());

    // Colours pack by truncation, clamped first.
    EXPECT_EQ(Private::CurveColourARGB(Color{1, 0.5f, 0.999f, 1.5f}), 0xFFFF7FFEu);
    // Red below 0 and a NaN green both become 0, blue is clamped to FF, and alpha 63.75 truncates
    // to 3F.
    EXPECT_EQ(Private::CurveColourARGB(Color{-1, NAN, 2, 0.25f}), 0x3F0000FFu);
}

// The view's drawing against the same outlines, paints and strokes drawn by pycairo.
TEST(CurveView, DrawsLikeCairoAtBothScales)
{
    using D = CurveViewFillDirection;
    using G = CurveViewGradientMode;
    // A dash list counts only with an even number of values, none negative and a sum above 0, so
    // the lists {4} and {4, -2} must give a solid line. Width 0 asks for a line one device pixel
    // wide at either scale.
    const struct {
        const char* what;
        D direction;
        G mode;
        std::optional<std::vector<float>> dashes;
        float strokeWidth, line;
        bool antiAlias;
    } cases[] = {
        {"both, solid fill", D::Both, G::Off, std::nullopt, 1.5f, 30, false},
        {"above, mask, dashed", D::Above, G::Mask, std::vector<float>{4, 2}, 2.0f, 35, false},
        {"below, proportional, one dash value draws solid", D::Below, G::Proportional, std::vector<float>{4}, 3.0f,
         30, false},
        {"both, proportional, hairline, negative dash solid", D::Both, G::Proportional, std::vector<float>{4, -2},
         0.0f, 30, false},
        {"both, solid fill, anti-aliased", D::Both, G::Off, std::nullopt, 1.5f, 30, true},
        {"above, mask, dashed, anti-aliased", D::Above, G::Mask, std::vector<float>{4, 2}, 2.0f, 35, true},
        {"below, proportional, anti-aliased", D::Below, G::Proportional, std::nullopt, 3.0f, 30, true},
        {"both, mask, line below the view", D::Both, G::Mask, std::vector<float>{3, 1, 1, 1}, 1.0f, 500, false},
    };
    const Points curve = {{2, 10}, {15, 50}, {30, 20}, {45, 55}, {60, 5}, {78, 40}};
    // Paints the view's own regions and points, so only rasterising, paint and stroke are
    // compared. Mode 1 runs down the full height with the fill colour at the line. Mode 2 runs,
    // for each region, from the line to the region's far edge, downwards when the region's top is
    // the line and upwards otherwise. For a width of 0 the matrix is reset after the path is laid
    // down, so the width of 1 is in device pixels.
    const char* script = R"(
import sys, cairo
def rgba(c):
    return ((c >> 16) & 255) / 255.0, ((c >> 8) & 255) / 255.0, (c & 255) / 255.0, ((c >> 24) & 255) / 255.0
lines = sys.stdin.read().splitlines()
for k in range(0, len(lines), 3):
    h = lines[k].split()
    w, ht, s, aa, mode, F, sw = int(h[0]), int(h[1]), float(h[2]), h[3] == '1', int(h[4]), float(h[5]), float(h[6])
    line_c, fill_c, grad_c = int(h[7]), int(h[8]), int(h[9])
    dashes = [float(x) for x in h[10:]]
    surface = cairo.ImageSurface(cairo.FORMAT_ARGB32, int(w * s), int(ht * s))
    cr = cairo.Context(surface); cr.scale(s, s)
    cr.set_antialias(cairo.ANTIALIAS_GRAY if aa else cairo.ANTIALIAS_NONE)
    cr.set_fill_rule(cairo.FILL_RULE_WINDING)
    for text in lines[k + 1].split('|'):
        q = [float(x) for x in text.split()]
        if not q: continue
        pts = [(q[i], q[i + 1]) for i in range(0, len(q), 2)]
        if mode == 0:
            cr.set_source_rgba(*rgba(fill_c))
        elif mode == 1:
            g = cairo.LinearGradient(0, 0, 0, ht); kk = min(max(F / ht, 0.0), 1.0)
            for off, c in ((0, grad_c), (kk, fill_c), (1, grad_c)): g.add_color_stop_rgba(off, *rgba(c))
            cr.set_source(g)
        else:
            top = min(p[1] for p in pts); E = max(p[1] for p in pts) - top
            y1 = F + E if top == F else F - E
            g = cairo.LinearGradient(0, F, 0, y1)
            g.add_color_stop_rgba(0, *rgba(fill_c)); g.add_color_stop_rgba(1, *rgba(grad_c))
            cr.set_source(g)
        cr.move_to(*pts[0])
        for p in pts[1:]: cr.line_to(*p)
        cr.close_path(); cr.fill()
    q = [float(x) for x in lines[k + 2].split()]
    cr.move_to(q[0], q[1])
    for i in range(2, len(q), 2): cr.line_to(q[i], q[i + 1])
    cr.set_source_rgba(*rgba(line_c))
    cr.set_line_cap(cairo.LINE_CAP_BUTT); cr.set_line_join(cairo.LINE_JOIN_MITER); cr.set_miter_limit(4)
    if len(dashes) >= 2 and len(dashes) % 2 == 0 and min(dashes) >= 0 and sum(dashes) > 0:
        cr.set_dash(dashes, 0)
    if sw > 0:
        cr.set_line_width(sw)
    else:
        cr.identity_matrix(); cr.set_line_width(1)
    cr.stroke()
    surface.flush()
    import struct
    data = surface.get_data(); stride = surface.get_stride()
    out = []
    for y in range(surface.get_height()):
        row = data[y * stride: y * stride + 4 * surface.get_width()]
        out += struct.unpack('<%dI' % surface.get_width(), row)
    print('L', ' '.join(str(v) for v in out))
)";
    // None of the colours is opaque, so painting the line before the fill would show up as
    // different pixels.
    const Color lineColour{1.0f, 0.9f, 0.2f, 0.9f}, fillColour{0.2f, 0.6f, 1.0f, 0.7f}, gradient{1.0f, 0.1f, 0.3f, 0.2f};
    std::string input;
    std::vector<std::vector<std::uint32_t>> drawn;
    for (const auto& c : cases) {
        // Each case adds its scale 1 image and then its scale 2 image; the comparison below
        // recovers the case as n / 2 and the scale as n % 2 + 1.
        for (const float scale : {1.0f, 2.0f}) {
            auto view = MakeCurve(80, 60);
            SetProperty<P::StrokeWidth>(*view, c.strokeWidth);
            view->SetPoints(curve);
            Fill(*view, c.line, c.direction);
            SetProperty<P::GradientMode>(*view, c.mode);
            SetProperty<P::DashIntervals>(*view, c.dashes);
            SetProperty<P::AntiAlias>(*view, c.antiAlias);
            SetProperty<P::LineColor>(*view, lineColour);
            SetProperty<P::FillColor>(*view, fillColour);
            SetProperty<P::GradientColor>(*view, gradient);
            // Drawing has to come before the regions are read, since the draw builds them.
            drawn.push_back(PlotTest::Pixels(*view, scale));
            // The mode goes over as its number, so the enum's values have to match the script's
            // branches. The line height goes over unclamped; the script limits it only in mask
            // mode, which is the mode of the one case whose line is outside the view.
            input += fmt::format("80 60 {} {} {} {} {} {} {} {}", scale, c.antiAlias ? 1 : 0, static_cast<int>(c.mode),
                                 c.line, c.strokeWidth, Private::CurveColourARGB(lineColour),
                                 Private::CurveColourARGB(fillColour), Private::CurveColourARGB(gradient));
            for (const float d : c.dashes.value_or(std::vector<float>{}))
                input += fmt::format(" {}", d);
            input += "\n";
            for (const Points& r : view->GetFillRegions())
                input += Line(r).substr(0, Line(r).size() - 1) + "|";
            input += "\n" + Line(view->GetPoints());
        }
    }
    const auto rows = PlotTest::NumberRows(script, input);
    ASSERT_EQ(rows.size(), drawn.size());
    for (std::size_t n = 0; n < drawn.size(); ++n) {
        SCOPED_TRACE(fmt::format("{} at scale {}", cases[n / 2].what, n % 2 + 1));
        ASSERT_EQ(rows[n].size(), drawn[n].size());
        // Anti-aliased edges: the kit's coverage is finer than Cairo's own 15 rows per pixel, and
        // its joins are its own; so interiors (a pixel like its eight neighbours) within one level,
        // edges within a few, and the neighbourhood of joins left out.
        const bool antiAlias = cases[n / 2].antiAlias;
        const int scale = static_cast<int>(n % 2 + 1), width = 80 * scale, height = 60 * scale;
        auto reference = [&](int x, int y) {
            return static_cast<std::uint32_t>(rows[n][static_cast<std::size_t>(y * width + x)]);
        };
        int worst = 0, worstEdge = 0, covered = 0;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const std::uint32_t got = drawn[n][static_cast<std::size_t>(y * width + x)], want = reference(x, y);
                // Counted before joins are skipped, so the check at the end covers everything the
                // view drew.
                covered += got != 0;
                // The pixel's centre in view units: column 31 at scale 2 is at 15.75.
                const Point at{(static_cast<float>(x) + 0.5f) / static_cast<float>(scale),
                               (static_cast<float>(y) + 0.5f) / static_cast<float>(scale)};
                // Leaves out pixels within 5 units of an inner vertex. The first and last points
                // carry no join and stay in the comparison.
                if (antiAlias && std::any_of(curve.begin() + 1, curve.end() - 1,
                                             [&](Point v) { return std::hypot(v.x - at.x, v.y - at.y) < 5.0f; }))
                    continue;
                // A pixel is interior when its neighbours in the reference match it exactly;
                // neighbours beyond the image count as matching.
                bool interior = true;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx)
                        interior = interior && (x + dx < 0 || y + dy < 0 || x + dx >= width || y + dy >= height ||
                                                reference(x + dx, y + dy) == want);
                // Without anti-aliasing there is no partial coverage to excuse a difference, so
                // edge pixels are held to the same limit of one level as interiors.
                int& bound = interior || !antiAlias ? worst : worstEdge;
                for (int shift = 0; shift < 32; shift += 8)
                    bound = std::max(bound, std::abs(static_cast<int>((got >> shift) & 0xFF) -
                                                     static_cast<int>((want >> shift) & 0xFF)));
            }
        }
        EXPECT_LE(worst, 1);
        EXPECT_LE(worstEdge, 12);
        // Two blank images would agree perfectly, so a minimum number of drawn pixels is required.
        EXPECT_GT(covered, 200);
    }
}

} // namespace CurveViewTest
