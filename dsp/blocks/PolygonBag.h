#pragma once

#include "XqBase/common/String.h"
#include "controller/ValueRange.h"

#include <cstdint>
#include <iterator>
#include <list>
#include <memory>
#include <vector>

// Polygon sets in double precision with holes. Inside and outside follow the even-odd rule; the
// orientation of a loop carries no meaning. Plain value types owned by one thread at a time.

struct FloatPoint {
    double x = 0.0;
    double y = 0.0;

    FloatPoint() = default;
    FloatPoint(double px, double py) : x(px), y(py) {}
};

using PolygonLoop = std::vector<FloatPoint>;

// Exact comparison, y first; a NaN coordinate counts as a difference.
inline bool PointsDiffer(const FloatPoint& a, const FloatPoint& b)
{
    return !(a.y == b.y) || !(a.x == b.x);
}
inline bool PointsEqual(const FloatPoint& a, const FloatPoint& b)
{
    return !PointsDiffer(a, b);
}
// |a - b| <= 1e-9 (as smaller + 1e-9 >= larger).
bool NearlyEqual(double a, double b);
// Both coordinates within 1e-5; false when a coordinate is NaN.
bool PointsNearlyEqual(const FloatPoint& a, const FloatPoint& b);
// Sweep order: decreasing y, then increasing x.
inline bool SweepOrderLess(const FloatPoint& a, const FloatPoint& b)
{
    if (a.y > b.y)
        return true;
    if (b.y > a.y)
        return false;
    return a.x < b.x;
}
FloatPoint SweepOrderFirst(const FloatPoint& a, const FloatPoint& b);
// Increasing x, then decreasing y.
bool XOrderLess(const FloatPoint& a, const FloatPoint& b);
std::uint32_t LoopSegmentCount(const PolygonLoop& loop);
void GetLoopSegment(const PolygonLoop& loop, std::uint32_t i, FloatPoint& p0, FloatPoint& p1);

// (c - a) x (b - a) with the sign positive when c lies left of the direction a to b.
double Cross2(const FloatPoint& a, const FloatPoint& b, const FloatPoint& c);
int OrientationSign(const FloatPoint& a, const FloatPoint& b, const FloatPoint& c);
bool IsBetween(const FloatPoint& a, const FloatPoint& b, const FloatPoint& c);

// Widens (or, when empty, restarts) an extent with one coordinate; NaN is skipped.
void WidenExtent(value_range<double>& range, double v);
// Both extents from the loop's points; unchanged for an empty loop.
void LoopExtents(const PolygonLoop& loop, value_range<double>& xr, value_range<double>& yr);
// Adds the number of edges that a ray from q towards increasing y crosses.
void CountLoopCrossings(const FloatPoint& q, const PolygonLoop& loop, std::int32_t& counter);

// A signed loop number (>= 0: bag loop; < 0: ~index of an argument loop) and a vertex index.
struct EdgeId {
    std::int32_t loop = -100000;
    std::uint32_t vertex = 0;

    EdgeId() = default;
    EdgeId(std::int32_t l, std::uint32_t v) : loop(l), vertex(v) {}
    friend bool operator==(const EdgeId& a, const EdgeId& b)
    {
        return a.loop == b.loop && a.vertex == b.vertex;
    }
    friend bool operator<(const EdgeId& a, const EdgeId& b)
    {
        return a.loop < b.loop || (a.loop == b.loop && a.vertex < b.vertex);
    }
    bool IsArgument() const { return loop < 0; }
    bool IsNone() const { return loop == -100000 && vertex == 0; }
};
using PolygonEdgeId = EdgeId;

struct PolygonSlice;
struct PolygonSliceIndex;
struct PolygonSliceIndexDeleter {
    void operator()(PolygonSliceIndex* index) const;
};
using PolygonSliceIndexHandle = std::unique_ptr<PolygonSliceIndex, PolygonSliceIndexDeleter>;

class PolygonBag {
public:
    struct Polygon {
        std::int32_t outerLoop = 0;
        std::list<std::int32_t> innerLoops;
    };

    enum SetOp : std::int32_t { Intersection = 0, Union = 1, Subtraction = 2, ExclusiveOr = 3 };

    PolygonBag() = default;
    PolygonBag(std::vector<Polygon> polygons, std::vector<PolygonLoop> loops);

    void Clear();
    void swap(PolygonBag& other) noexcept;
    friend bool operator==(const PolygonBag& a, const PolygonBag& b);

    void Translate(double dx, double dy);

    const std::vector<Polygon>& GetPolygons() const { return polygons; }
    const std::vector<PolygonLoop>& GetLoops() const { return loops; }
    std::uint32_t GetPolygonCount() const { return static_cast<std::uint32_t>(polygons.size()); }
    const value_range<double>& GetXRange() const { return xRange; }
    const value_range<double>& GetYRange() const { return yRange; }

    // Stores first..last followed by the reverse range without its first element (nothing when
    // rfirst == rlast). Returns the new polygon's index.
    template <class It, class RIt> std::uint32_t AddPolygon(It first, It last, RIt rfirst, RIt rlast)
    {
        return AddPolygonLoop(BuildLoop(first, last, rfirst, rlast));
    }
    // `polygon` must name an existing polygon; an index out of range is ignored.
    template <class It, class RIt>
    void AddInnerLoop(std::uint32_t polygon, It first, It last, RIt rfirst, RIt rlast)
    {
        AddInnerLoopPoints(polygon, BuildLoop(first, last, rfirst, rlast));
    }
    // Convenience forms storing one loop as given.
    std::uint32_t AddPolygonLoop(PolygonLoop loop);
    void AddInnerLoopPoints(std::uint32_t polygon, PolygonLoop loop);

    // One set operation between this bag and the argument loops (even-odd over all of them). The
    // argument's open loops are closed during the call and restored before it returns. True when the
    // result was built; false leaves `result` unchanged, except when a finished result polygon is
    // inconsistent (then it holds the polygons added before it).
    bool SimplifyAndApplyOperation(std::vector<PolygonLoop>& argument, SetOp op, PolygonBag& result) const;

    bool IsAxisAlignedRectangle(std::uint32_t polygon) const;
    // The first polygon whose loops enclose q an odd number of times; found = false otherwise.
    std::uint32_t FindPolygonContaining(const FloatPoint& q, bool& found) const;

    // Cross sections: see PolygonSlice.h.
    void BuildSliceIndex(PolygonSliceIndexHandle& handle) const;
    void SliceAlongX(std::vector<PolygonSlice>& slices, PolygonSliceIndex& index) const;
    void SliceOnceAlongX(std::vector<PolygonSlice>& slices) const;
    void SliceAlongY(std::vector<PolygonSlice>& slices) const;
    void MergedXExtents(std::vector<FloatPoint>& out) const;

    // Statements of a small test program that rebuilds this bag and the argument and repeats the call.
    // Numbers are written with '.' whatever the user's locale, so that the text compiles.
    XqCore::Private::String MakeReproductionText(const std::vector<PolygonLoop>& argument, SetOp op) const;

    std::vector<Polygon> polygons;
    std::vector<PolygonLoop> loops;
    value_range<double> xRange;
    value_range<double> yRange;

private:
    template <class It, class RIt> static PolygonLoop BuildLoop(It first, It last, RIt rfirst, RIt rlast)
    {
        PolygonLoop loop;
        if constexpr (std::random_access_iterator<It> && std::random_access_iterator<RIt>)
            loop.reserve(static_cast<std::size_t>((last - first) + (rfirst != rlast ? rlast - rfirst - 1 : 0)));
        loop.assign(first, last);
        if (rfirst != rlast) {
            for (++rfirst; rfirst != rlast; ++rfirst)
                loop.push_back(*rfirst);
        }
        return loop;
    }
};

inline void swap(PolygonBag& a, PolygonBag& b) noexcept
{
    a.swap(b);
}

// The two inputs of one set operation.
struct SetOperands {
    std::vector<PolygonLoop>& argument;
    const PolygonBag& bag;

    const PolygonLoop& LoopOf(const EdgeId& e) const
    {
        return e.loop < 0 ? argument[static_cast<std::size_t>(~e.loop)]
                          : bag.loops[static_cast<std::size_t>(e.loop)];
    }
    bool AreAdjacentEdges(const EdgeId& e1, const EdgeId& e2) const;
    // Writes the commands with which an interactive drawing view replays the operation.
    void PrintDrawingScript(bool pathForm, PolygonBag::SetOp op) const;
};

void PrintLoopForDrawing(const PolygonLoop& loop, bool pathForm);

// An argument loop under construction from points arriving one by one, with its bounds.
struct DrawnLoop {
    std::vector<PolygonLoop> loops{PolygonLoop{}};
    double yMax = 0.0, yMin = 0.0, xMax = 0.0, xMin = 0.0;

    DrawnLoop() = default;
    explicit DrawnLoop(const PolygonLoop& points);
    void Append(const FloatPoint& p);
    // Drops trailing copies of p first, so that the loop never repeats a point.
    void AppendDistinct(const FloatPoint& p);
};
