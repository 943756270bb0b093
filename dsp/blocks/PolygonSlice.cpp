/*
 * Cuts a polygon bag along lines of constant x or y and lists the inside intervals on each line.
 * An edge becomes a start and an end event; a sweep over the sorted events keeps the set of active
 * edges, whose crossings FillSlice sorts and pairs. Along x the events live in a PolygonSliceIndex
 * that BuildSliceIndex must fill first, so calls with rising positions continue where the last one
 * stopped. Along y they are built afresh in each call. MergedXExtents works without a sweep and
 * joins the x ranges of the outer loops.
 */
#include "dsp/blocks/PolygonSlice.h"

#include <algorithm>

// Defined here because PolygonBag.h only forward-declares PolygonSliceIndex, and delete needs the
// complete type.
void PolygonSliceIndexDeleter::operator()(PolygonSliceIndex* index) const
{
    delete index;
}

bool SliceIndexOrder::operator()(const SweepEvent& a, const SweepEvent& b) const
{
    if (a.point.x < b.point.x)
        return true;
    if (b.point.x < a.point.x)
        return false;
    if (a.point.y > b.point.y)
        return true;
    if (b.point.y > a.point.y)
        return false;
    // Neighbouring edges share a vertex, so equal points are common. Without kind and edge as
    // tie-breakers the set would drop such events as duplicates.
    if (a.kind != b.kind)
        return a.kind < b.kind;
    return a.edge < b.edge;
}

namespace {

// Crossings of the active edges at p, sorted and paired from the lowest.
template <class Crossing>
void FillSlice(PolygonSlice& slice, const std::set<EdgeId>& active, const PolygonBag& bag, Crossing crossing,
               std::vector<double>& work)
{
    work.clear();
    for (const EdgeId& e : active) {
        const PolygonLoop& loop = bag.loops[static_cast<std::size_t>(e.loop)];
        work.push_back(crossing(loop[e.vertex], loop[e.vertex + 1]));
    }
    std::sort(work.begin(), work.end());
    // Crossings 1, 2, 5, 8 give (1, 2) and (5, 8). The bound i + 1 drops an unpaired last value.
    for (std::size_t i = 0; i + 1 < work.size(); i += 2)
        slice.intervals.emplace_back(work[i], work[i + 1]);
}

} // namespace

void PolygonBag::BuildSliceIndex(PolygonSliceIndexHandle& handle) const
{
    handle.reset(new PolygonSliceIndex());
    PolygonSliceIndex& index = *handle;
    for (std::size_t l = 0; l < loops.size(); ++l) {
        const PolygonLoop& loop = loops[l];
        // Edges join stored neighbours only, so a closed loop has to repeat its first point.
        // FillSlice relies on vertex + 1 being in range.
        for (std::size_t k = 0; k + 1 < loop.size(); ++k) {
            const FloatPoint& a = loop[k];
            const FloatPoint& c = loop[k + 1];
            // A zero-length edge would end before it starts and stay active for the rest of the pass.
            if (PointsEqual(a, c))
                continue;
            const EdgeId id(static_cast<std::int32_t>(l), static_cast<std::uint32_t>(k));
            // Has to agree with SliceIndexOrder: if the end event sorted first, the sweep would
            // erase the edge before inserting it and keep it active.
            const bool aFirst = a.x < c.x || (a.x == c.x && a.y > c.y);
            index.events.insert(SweepEvent(a, id, aFirst ? EdgeStart : EdgeEnd));
            index.events.insert(SweepEvent(c, id, aFirst ? EdgeEnd : EdgeStart));
        }
    }
    index.cursor = index.events.begin();
}

void PolygonBag::SliceAlongX(std::vector<PolygonSlice>& slices, PolygonSliceIndex& index) const
{
    if (slices.empty())
        return;
    // The cursor only moves forward, so positions must not fall within one call, and a first
    // position at or below the last one restarts the sweep.
    if (!index.hasLastPosition || !(slices.front().position > index.lastPosition)) {
        index.activeEdges.clear();
        index.cursor = index.events.begin();
    }
    std::vector<double> work;
    const auto crossingAt = [](double p) {
        return [p](const FloatPoint& a, const FloatPoint& b) {
            // Ordering the ends makes the result independent of the edge's direction. From (0, 0)
            // to (4, 2), p = 1 gives 0 + 1 * 2 / 4 = 0.5.
            const bool aLeft = a.x < b.x || (a.x == b.x && a.y > b.y);
            const FloatPoint& l = aLeft ? a : b;
            const FloatPoint& r = aLeft ? b : a;
            if (r.x == l.x)
                return l.y;
            return l.y + (p - l.x) * (r.y - l.y) / (r.x - l.x);
        };
    };
    std::size_t s = 0;
    auto& cursor = index.cursor;
    while (s < slices.size()) {
        if (cursor == index.events.end()) {
            for (; s < slices.size(); ++s)
                slices[s].intervals.clear();
            break;
        }
        const double x = cursor->point.x;
        // Slices at or below this x see only the events before it.
        while (s < slices.size() && slices[s].position <= x) {
            if (!index.activeEdges.empty())
                FillSlice(slices[s], index.activeEdges, *this, crossingAt(slices[s].position), work);
            ++s;
        }
        // Leaves the events at x unread: the next call may ask for a position still below x, where
        // these edges have not started.
        if (s == slices.size())
            break;
        // Events at one x are applied together, after the slices there. For a square from 0 to 2,
        // a slice at 0 finds no active edge, while one at 2 still finds both horizontal edges and
        // yields (0, 2).
        while (cursor != index.events.end() && cursor->point.x == x) {
            if (cursor->kind == EdgeStart)
                index.activeEdges.insert(cursor->edge);
            else
                index.activeEdges.erase(cursor->edge);
            ++cursor;
        }
    }
    index.lastPosition = slices.back().position;
    index.hasLastPosition = true;
}

void PolygonBag::SliceOnceAlongX(std::vector<PolygonSlice>& slices) const
{
    PolygonSliceIndexHandle handle;
    BuildSliceIndex(handle);
    SliceAlongX(slices, *handle);
}

// Counterpart of SliceAlongX with y falling, so positions must not rise from one slice to the
// next. The same square gives an interval at y = 0 but none at y = 2.
void PolygonBag::SliceAlongY(std::vector<PolygonSlice>& slices) const
{
    std::set<SweepEvent, EventOrder> events;
    for (std::size_t l = 0; l < loops.size(); ++l) {
        const PolygonLoop& loop = loops[l];
        for (std::size_t k = 0; k + 1 < loop.size(); ++k) {
            const FloatPoint& a = loop[k];
            const FloatPoint& c = loop[k + 1];
            if (PointsEqual(a, c))
                continue;
            const EdgeId id(static_cast<std::int32_t>(l), static_cast<std::uint32_t>(k));
            // Same test as SweepOrderLess: the upper end starts the edge, or the left end if it is
            // horizontal.
            const bool aFirst = a.y > c.y || (a.y == c.y && a.x < c.x);
            events.insert(SweepEvent(a, id, aFirst ? EdgeStart : EdgeEnd));
            events.insert(SweepEvent(c, id, aFirst ? EdgeEnd : EdgeStart));
        }
    }
    const auto crossingAt = [](double p) {
        return [p](const FloatPoint& a, const FloatPoint& b) {
            const bool aUpper = a.y > b.y || (a.y == b.y && a.x < b.x);
            const FloatPoint& u = aUpper ? a : b;
            const FloatPoint& w = aUpper ? b : a;
            if (w.y == u.y)
                return u.x;
            return u.x + (p - u.y) * (w.x - u.x) / (w.y - u.y);
        };
    };
    std::set<EdgeId> active;
    std::vector<double> work;
    std::size_t s = 0;
    auto cursor = events.begin();
    while (s < slices.size() && cursor != events.end()) {
        const double y = cursor->point.y;
        while (s < slices.size() && slices[s].position >= y) {
            if (!active.empty())
                FillSlice(slices[s], active, *this, crossingAt(slices[s].position), work);
            ++s;
        }
        while (cursor != events.end() && cursor->point.y == y) {
            if (cursor->kind == EdgeStart)
                active.insert(cursor->edge);
            else
                active.erase(cursor->edge);
            ++cursor;
        }
    }
}

void PolygonBag::MergedXExtents(std::vector<FloatPoint>& out) const
{
    std::vector<value_range<double>> extents;
    for (const Polygon& p : polygons) {
        value_range<double> r;
        if (p.outerLoop >= 0 && static_cast<std::size_t>(p.outerLoop) < loops.size()) {
            const PolygonLoop& loop = loops[static_cast<std::size_t>(p.outerLoop)];
            if (!loop.empty()) {
                r.min = r.max = loop.front().x;
                for (const FloatPoint& pt : loop)
                    WidenExtent(r, pt.x);
            }
        }
        extents.push_back(r);
    }
    // Sorted by lower bound, an extent can only join the last one written, so one pass is enough.
    std::stable_sort(
        extents.begin(), extents.end(),
        [](const value_range<double>& a, const value_range<double>& b) { return a.min < b.min; });
    out.clear();
    if (extents.empty())
        return;
    out.emplace_back(extents.front().min, extents.front().max);
    for (std::size_t i = 1; i < extents.size(); ++i) {
        const value_range<double>& e = extents[i];
        FloatPoint& b = out.back();
        // The comparison is strict, so extents that just touch are merged: 0 to 2, 2 to 3 and 5 to
        // 6 become (0, 3) and (5, 6).
        if (b.y < e.min)
            out.emplace_back(e.min, e.max);
        else if (b.y < b.x)
            b = FloatPoint(e.min, e.max);
        else if (e.min <= e.max) {
            b.x = std::min(b.x, e.min);
            b.y = std::max(b.y, e.max);
        }
    }
}
