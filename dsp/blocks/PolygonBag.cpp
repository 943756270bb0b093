/*
 * Holds polygons as indices into a shared list of closed loops and answers geometric questions
 * about them. The free functions at the top compare points, measure extents and count ray
 * crossings; the bag uses them to keep the bounding ranges of its outer loops current and to find
 * the polygon around a point. For set operations it handles trivial arguments itself, checks the
 * rest, closes open loops for the duration of the call and hands both operands to the sweep.
 */
#include "dsp/blocks/PolygonBag.h"

#include "dsp/blocks/detail/PolygonSweeper.h"

#include <algorithm>
#include <cmath>
#include <utility>

bool NearlyEqual(double a, double b)
{
    return std::min(a, b) + 1e-9 >= std::max(a, b);
}

namespace {

// min + tol >= max; false when either is NaN.
bool Near(double a, double b, double tol)
{
    // Needed because std::min and std::max return their first argument when a comparison with NaN
    // fails, so a NaN in b would otherwise pass as equal.
    if (std::isnan(a) || std::isnan(b))
        return false;
    return std::min(a, b) + tol >= std::max(a, b);
}

value_range<double> MeasureLoop(const PolygonLoop& loop, bool x)
{
    value_range<double> r;
    if (loop.empty())
        return r;
    r.min = r.max = x ? loop.front().x : loop.front().y;
    for (const FloatPoint& p : loop)
        WidenExtent(r, x ? p.x : p.y);
    return r;
}

void MergeExtent(value_range<double>& bag, const value_range<double>& loop)
{
    // An empty range has no usable bounds, so the loop's range is taken over whole instead of
    // being merged.
    if (bag.IsEmpty())
        bag = loop;
    else if (!loop.IsEmpty()) {
        bag.min = std::min(bag.min, loop.min);
        bag.max = std::max(bag.max, loop.max);
    }
}

} // namespace

bool PointsNearlyEqual(const FloatPoint& a, const FloatPoint& b)
{
    return Near(a.x, b.x, 1e-5) && Near(a.y, b.y, 1e-5);
}

FloatPoint SweepOrderFirst(const FloatPoint& a, const FloatPoint& b)
{
    return SweepOrderLess(a, b) ? a : b;
}

// Sorts by rising x and, at equal x, by falling y: (1, 5) comes before (1, 2).
bool XOrderLess(const FloatPoint& a, const FloatPoint& b)
{
    if (a.x < b.x)
        return true;
    if (b.x < a.x)
        return false;
    return a.y > b.y;
}

// A loop repeats its first point at the end, so a square has five points and four segments.
std::uint32_t LoopSegmentCount(const PolygonLoop& loop)
{
    return loop.empty() ? 0u : static_cast<std::uint32_t>(loop.size() - 1);
}

void GetLoopSegment(const PolygonLoop& loop, std::uint32_t i, FloatPoint& p0, FloatPoint& p1)
{
    // The index must be below LoopSegmentCount, as nothing is checked here.
    p0 = loop[i];
    p1 = loop[i + 1];
}

// Twice the signed area of triangle a, b, c. For (0, 0), (1, 0), (0, 1) it is 1: positive means
// that c lies to the left of a to b when y points up.
double Cross2(const FloatPoint& a, const FloatPoint& b, const FloatPoint& c)
{
    return (c.y - a.y) * (b.x - a.x) - (b.y - a.y) * (c.x - a.x);
}

int OrientationSign(const FloatPoint& a, const FloatPoint& b, const FloatPoint& c)
{
    const double v = Cross2(a, b, c);
    // The tolerance applies to an area, not a distance: the longer a to b is, the closer c must be
    // to the line to count as on it.
    if (v > 1e-8)
        return 1;
    if (v < -1e-8)
        return -1;
    return 0;
}

// Valid only for a c already known to lie on the line through a and b. Just one axis is tested, so
// (2, 9) would pass as between (0, 0) and (4, 4).
bool IsBetween(const FloatPoint& a, const FloatPoint& b, const FloatPoint& c)
{
    if (a.x != b.x)
        return (a.x <= c.x && c.x <= b.x) || (b.x <= c.x && c.x <= a.x);
    return (a.y <= c.y && c.y <= b.y) || (b.y <= c.y && c.y <= a.y);
}

void WidenExtent(value_range<double>& range, double v)
{
    if (std::isnan(v))
        return;
    if (range.IsEmpty()) {
        range.min = range.max = v;
        return;
    }
    range.min = std::min(range.min, v);
    range.max = std::max(range.max, v);
}

void LoopExtents(const PolygonLoop& loop, value_range<double>& xr, value_range<double>& yr)
{
    if (loop.empty())
        return;
    xr.min = xr.max = loop.front().x;
    yr.min = yr.max = loop.front().y;
    for (const FloatPoint& p : loop) {
        WidenExtent(xr, p.x);
        WidenExtent(yr, p.y);
    }
}

// Sends a ray from q towards larger y and adds one for each edge it meets. The counter is not
// cleared, so a caller can add up several loops. In the square (0, 0) to (4, 4), the point (2, 1)
// meets only the top edge and gets 1.
void CountLoopCrossings(const FloatPoint& q, const PolygonLoop& loop, std::int32_t& counter)
{
    const value_range<double> xr = MeasureLoop(loop, true);
    const value_range<double> yr = MeasureLoop(loop, false);
    if (!(q.x >= xr.min && q.x <= xr.max && q.y >= yr.min && q.y <= yr.max))
        return;
    for (std::size_t i = 0; i + 1 < loop.size(); ++i) {
        const FloatPoint& a = loop[i];
        const FloatPoint& b = loop[i + 1];
        if (q.y > a.y && q.y > b.y)
            continue;
        // The edge must straddle q.x. The test is strict on one side only, so a ray through a
        // shared corner does not count both edges of a side running through it.
        if ((q.x > a.x) == (q.x > b.x))
            continue;
        if (a.y > q.y && b.y > q.y) {
            ++counter;
            continue;
        }
        // Ordering the ends by x fixes the sign below: negative means that q lies under the edge.
        // A point exactly on it gives 0 and is not counted.
        const FloatPoint& l = (a.x <= b.x) ? a : b;
        const FloatPoint& r = (a.x <= b.x) ? b : a;
        if ((q.y - l.y) * (r.x - l.x) - (q.x - l.x) * (r.y - l.y) < 0)
            ++counter;
    }
}

PolygonBag::PolygonBag(std::vector<Polygon> polys, std::vector<PolygonLoop> loopList)
    : polygons(std::move(polys)), loops(std::move(loopList))
{
    // Only outer loops set the ranges. Polygons whose index lies outside the loop list are passed
    // over here, not rejected.
    for (const Polygon& p : polygons) {
        if (p.outerLoop < 0 || static_cast<std::size_t>(p.outerLoop) >= loops.size())
            continue;
        const PolygonLoop& loop = loops[static_cast<std::size_t>(p.outerLoop)];
        MergeExtent(xRange, MeasureLoop(loop, true));
        MergeExtent(yRange, MeasureLoop(loop, false));
    }
}

void PolygonBag::Clear()
{
    polygons.clear();
    loops.clear();
    xRange = {};
    yRange = {};
}

void PolygonBag::swap(PolygonBag& other) noexcept
{
    polygons.swap(other.polygons);
    loops.swap(other.loops);
    std::swap(xRange, other.xRange);
    std::swap(yRange, other.yRange);
}

// Compares position by position: the same shape with its loops in another order, or started at
// another corner, is unequal.
bool operator==(const PolygonBag& a, const PolygonBag& b)
{
    if (a.polygons.size() != b.polygons.size() || a.loops.size() != b.loops.size())
        return false;
    for (std::size_t i = 0; i < a.polygons.size(); ++i) {
        if (a.polygons[i].outerLoop != b.polygons[i].outerLoop ||
            a.polygons[i].innerLoops != b.polygons[i].innerLoops)
            return false;
    }
    for (std::size_t i = 0; i < a.loops.size(); ++i) {
        const PolygonLoop& la = a.loops[i];
        const PolygonLoop& lb = b.loops[i];
        if (la.size() != lb.size())
            return false;
        for (std::size_t k = 0; k < la.size(); ++k) {
            if (PointsDiffer(la[k], lb[k]))
                return false;
        }
    }
    return true;
}

void PolygonBag::Translate(double dx, double dy)
{
    // Moves every loop once through the shared list, inner ones included; going by polygon could
    // move a shared loop twice.
    for (PolygonLoop& loop : loops) {
        for (FloatPoint& p : loop) {
            p.x += dx;
            p.y += dy;
        }
    }
    if (!xRange.IsEmpty()) {
        xRange.min += dx;
        xRange.max += dx;
    }
    if (!yRange.IsEmpty()) {
        yRange.min += dy;
        yRange.max += dy;
    }
}

// Returns the index of the new polygon, which AddInnerLoopPoints takes to add holes.
std::uint32_t PolygonBag::AddPolygonLoop(PolygonLoop loop)
{
    const auto n = static_cast<std::uint32_t>(polygons.size());
    Polygon poly;
    poly.outerLoop = static_cast<std::int32_t>(loops.size());
    // Measured before the loop is moved into the list, since the parameter holds no usable points
    // afterwards.
    const value_range<double> xr = MeasureLoop(loop, true);
    const value_range<double> yr = MeasureLoop(loop, false);
    loops.push_back(std::move(loop));
    polygons.push_back(std::move(poly));
    if (polygons.size() == 1) {
        xRange = xr;
        yRange = yr;
    } else {
        MergeExtent(xRange, xr);
        MergeExtent(yRange, yr);
    }
    return n;
}

// Leaves the ranges alone, as they follow outer loops only. A loop for an unknown polygon is
// dropped.
void PolygonBag::AddInnerLoopPoints(std::uint32_t polygon, PolygonLoop loop)
{
    if (polygon >= polygons.size())
        return;
    polygons[polygon].innerLoops.push_back(static_cast<std::int32_t>(loops.size()));
    loops.push_back(std::move(loop));
}

bool PolygonBag::IsAxisAlignedRectangle(std::uint32_t index) const
{
    if (index >= polygons.size() || !polygons[index].innerLoops.empty())
        return false;
    const std::int32_t outer = polygons[index].outerLoop;
    if (outer < 0 || static_cast<std::size_t>(outer) >= loops.size())
        return false;
    const PolygonLoop& l = loops[static_cast<std::size_t>(outer)];
    if (l.size() != 5 || PointsDiffer(l[4], l[0]))
        return false;
    const auto near = [](double a, double b) { return Near(a, b, 1e-5); };
    // This branch takes loops whose first side is horizontal, the last return those starting with
    // a vertical one. (0, 0), (4, 0), (4, 2), (0, 2) passes here.
    if (near(l[1].x, l[2].x) && near(l[1].y, l[0].y))
        return near(l[3].x, l[0].x) && near(l[3].y, l[2].y);
    return near(l[1].x, l[0].x) && near(l[1].y, l[2].y) && near(l[3].x, l[2].x) && near(l[3].y, l[0].y);
}

// Gives the first match in list order. The result 0 is also returned when nothing matches, so
// callers must look at found.
std::uint32_t PolygonBag::FindPolygonContaining(const FloatPoint& q, bool& found) const
{
    found = false;
    for (std::size_t i = 0; i < polygons.size(); ++i) {
        const Polygon& p = polygons[i];
        const auto loopAt = [this](std::int32_t k) -> const PolygonLoop* {
            return (k >= 0 && static_cast<std::size_t>(k) < loops.size())
                       ? &loops[static_cast<std::size_t>(k)]
                       : nullptr;
        };
        std::int32_t counter = 0;
        if (const PolygonLoop* outer = loopAt(p.outerLoop))
            CountLoopCrossings(q, *outer, counter);
        if (counter == 0)
            continue;
        // Holes add to the same counter, and an odd total means inside. A point in a hole gets 1 +
        // 1 = 2 and is out; one below the hole gets 1 + 2 = 3 and is in.
        for (std::int32_t inner : p.innerLoops) {
            if (const PolygonLoop* l = loopAt(inner))
                CountLoopCrossings(q, *l, counter);
        }
        if (counter % 2 != 0) {
            found = true;
            return static_cast<std::uint32_t>(i);
        }
    }
    return 0;
}

bool SetOperands::AreAdjacentEdges(const EdgeId& e1, const EdgeId& e2) const
{
    if (e1.loop != e2.loop)
        return false;
    const std::uint32_t lo = std::min(e1.vertex, e2.vertex);
    const std::uint32_t hi = std::max(e1.vertex, e2.vertex);
    if (hi - lo == 1)
        return true;
    const std::size_t n = LoopOf(e1).size();
    // The first and last edges also meet: with five points the edges are 0 to 3, and 0 and 3 share
    // the closing point.
    return n >= 2 && lo == 0 && hi == n - 2;
}

DrawnLoop::DrawnLoop(const PolygonLoop& points)
{
    for (const FloatPoint& p : points)
        Append(p);
}

void DrawnLoop::Append(const FloatPoint& p)
{
    PolygonLoop& loop = loops.front();
    // The first point sets the bounds outright, so whatever they held before has no influence.
    if (loop.empty()) {
        yMax = yMin = p.y;
        xMax = xMin = p.x;
    } else {
        yMax = std::max(yMax, p.y);
        yMin = std::min(yMin, p.y);
        xMax = std::max(xMax, p.x);
        xMin = std::min(xMin, p.x);
    }
    loop.push_back(p);
}

void DrawnLoop::AppendDistinct(const FloatPoint& p)
{
    PolygonLoop& loop = loops.front();
    // Removes equal points from the end instead of skipping p, so the newest one is kept.
    while (!loop.empty() && PointsEqual(loop.back(), p))
        loop.pop_back();
    Append(p);
}

namespace {

bool AllFinite(const PolygonLoop& loop)
{
    for (const FloatPoint& p : loop) {
        if (!std::isfinite(p.x) || !std::isfinite(p.y))
            return false;
    }
    return true;
}

// Gives the argument back as it came, whatever way the call leaves.
class ClosedLoopsGuard {
public:
    explicit ClosedLoopsGuard(std::vector<PolygonLoop>& argument)
        : m_argument(argument), m_closed(argument.size())
    {
        for (std::size_t i = 0; i < m_argument.size(); ++i) {
            PolygonLoop& loop = m_argument[i];
            if (!loop.empty() && PointsDiffer(loop.back(), loop.front())) {
                loop.push_back(loop.front());
                // Remembers which loops got an extra point, so that the destructor leaves alone
                // those that were closed already.
                m_closed[i] = true;
            }
        }
    }
    ~ClosedLoopsGuard()
    {
        for (std::size_t i = 0; i < m_argument.size() && i < m_closed.size(); ++i) {
            if (m_closed[i] && !m_argument[i].empty())
                m_argument[i].pop_back();
        }
    }
    ClosedLoopsGuard(const ClosedLoopsGuard&) = delete;
    ClosedLoopsGuard& operator=(const ClosedLoopsGuard&) = delete;

private:
    std::vector<PolygonLoop>& m_argument;
    std::vector<bool> m_closed;
};

} // namespace

// Returns false for input it refuses, with the argument and the result unchanged.
bool PolygonBag::SimplifyAndApplyOperation(std::vector<PolygonLoop>& argument, SetOp op,
                                           PolygonBag& result) const
{
    // Only the last loop is tested here. With fewer than three points there is nothing to combine,
    // so union and subtraction keep the bag and the other operations give an empty one.
    if (argument.empty() || argument.back().size() < 3) {
        if (op == Union || op == Subtraction) {
            if (&result != this)
                result = *this;
        } else {
            result.Clear();
        }
        return true;
    }
    // Non-finite coordinates have no place in the sweep's orders, and broken loop indices would
    // read outside the loop list: refuse both before anything is touched.
    for (const PolygonLoop& loop : argument) {
        if (!AllFinite(loop))
            return false;
    }
    for (const Polygon& p : polygons) {
        const auto valid = [this](std::int32_t k) {
            return k >= 0 && static_cast<std::size_t>(k) < loops.size();
        };
        if (!valid(p.outerLoop) || !AllFinite(loops[static_cast<std::size_t>(p.outerLoop)]))
            return false;
        for (std::int32_t inner : p.innerLoops) {
            if (!valid(inner) || !AllFinite(loops[static_cast<std::size_t>(inner)]))
                return false;
        }
    }
    // Placed after the checks, so a refusal never alters the argument. It needs a name: a
    // temporary would reopen the loops before the sweep ran.
    const ClosedLoopsGuard closed(argument);
    return SweepPolygonOperands(SetOperands{argument, *this}, op, result);
}
