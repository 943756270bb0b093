/*
 * Supplies the geometric decisions of a sweep over polygon edges: which of two edges lies further
 * left on the current row, and where two edges meet. A comparison takes each edge's x through
 * XRefresh when no current value is remembered, and near ties go on to OrderClose, which may ask
 * IntersectEdges for the common point. That call ends in IntersectSegments, with parallel segments
 * passed to OverlapCollinearSegments. The slots of EdgeAnchors are the shared state: Prepare
 * stores the edge ends there, and edges without them are read from the operands.
 */
#include "dsp/blocks/PolygonSweep.h"

#include <algorithm>
#include <cmath>

namespace {

double Cross(double ux, double uy, double vx, double vy)
{
    return ux * vy - uy * vx;
}

// Positive when v lies counter-clockwise from u as seen from o, with y pointing up. OrderClose
// reads left and right off this sign, so swapping u and v reverses its answer.
double CrossAt(const FloatPoint& u, const FloatPoint& v, const FloatPoint& o)
{
    return Cross(u.x - o.x, u.y - o.y, v.x - o.x, v.y - o.y);
}

bool IdOrderLess(const EdgeId& a, const EdgeId& b)
{
    return a < b;
}

} // namespace

void EdgeAnchors::Prepare(std::int32_t loop, const PolygonLoop& points)
{
    std::vector<Row>& slots = Loops(loop);
    const std::size_t index = LoopIndex(loop);
    if (index >= slots.size())
        slots.resize(index + 1);
    Row& row = slots[index];
    // Growing a row relocates its slots, so a loop must be prepared before any pointer into its
    // row is kept. Growing the outer table only moves the rows, whose slots stay put.
    if (row.size() < points.size())
        row.resize(points.size());
    // Written as k + 1 < size so that an empty loop does not wrap the unsigned count.
    for (std::size_t k = 0; k + 1 < points.size(); ++k) {
        Anchor& slot = row[k];
        const bool reversed = SweepOrderLess(points[k + 1], points[k]);
        slot.start = reversed ? points[k + 1] : points[k];
        slot.end = reversed ? points[k] : points[k + 1];
        slot.ends = true;
    }
}

double XAtSweepLine(const EdgeOrder& order, const EdgeId& e)
{
    FloatPoint s, t;
    EdgeStartEnd(*order.operands, e, s, t);
    return XOnSweepLine(s, t, *order.position);
}

// Two edges anchored at the same point of the current row get exactly the same x, so Less passes
// them to OrderClose. A horizontal edge without an anchor on the row takes the x of the position
// itself.
double EdgeOrder::XRefresh(const EdgeId& e, const EdgeAnchors::Anchor* slot) const
{
    const FloatPoint& S = *position;
    return EdgeAnchors::XAt(slot, S, stamp, [&] {
        return slot != nullptr && slot->ends ? XOnSweepLine(slot->start, slot->end, S) : XAtSweepLine(*this, e);
    });
}

namespace {

// The slot's copy of the edge's ends where it has one, else from the operands.
void SlotStartEnd(const SetOperands& ops, const EdgeId& e, const EdgeAnchors::Anchor* slot, FloatPoint& start,
                  FloatPoint& end)
{
    if (slot != nullptr && slot->ends) {
        start = slot->start;
        end = slot->end;
    } else {
        EdgeStartEnd(ops, e, start, end);
    }
}

} // namespace

// Breaks near ties in stages: edges on one line by start, end, then id; other edges by their
// directions around a common point P. The id is the last resort, so that distinct edges do not
// compare as equivalent.
bool EdgeOrder::OrderClose(const EdgeId& a, const EdgeAnchors::Anchor* slotA, const EdgeId& b,
                           const EdgeAnchors::Anchor* slotB, double xa, double xb) const
{
    const FloatPoint& S = *position;
    const FloatPoint* anchorA = slotA != nullptr ? (slotA->set ? &slotA->point : nullptr) : anchors->Find(a);
    const FloatPoint* anchorB = slotB != nullptr ? (slotB->set ? &slotB->point : nullptr) : anchors->Find(b);
    FloatPoint as, ae, bs, be;
    SlotStartEnd(*operands, a, slotA, as, ae);
    SlotStartEnd(*operands, b, slotB, bs, be);
    const bool sameEnd = PointsEqual(ae, be);
    // A shared end makes two of the cross products vanish, so only a's start is then tested
    // against b's line. The tolerance applies to a cross product, which grows with edge length,
    // not to a distance.
    if ((sameEnd || std::fabs(CrossAt(bs, be, ae)) <= 1e-8) &&
        (sameEnd || std::fabs(CrossAt(as, ae, be)) <= 1e-8) && std::fabs(CrossAt(bs, be, as)) <= 1e-8) {
        if (SweepOrderLess(as, bs))
            return true;
        if (SweepOrderLess(bs, as))
            return false;
        if (SweepOrderLess(ae, be))
            return true;
        if (SweepOrderLess(be, ae))
            return false;
        return IdOrderLess(a, b);
    }

    FloatPoint P;
    if (anchorA && anchorB && PointsEqual(*anchorA, *anchorB))
        P = *anchorA;
    else if (!IntersectEdges(*operands, a, b, P)) {
        // Without a common point there is nothing to turn around, so even an x difference below
        // 1e-9 decides.
        if (xa < xb)
            return true;
        if (xa != xb)
            return false;
        return IdOrderLess(a, b);
    }

    // P is inside both edges, so they swap sides there. With P = (0, 0), ae = (-1, -1) and be =
    // (1, -1), c is 2: a is on the left once the sweep has reached P, and on the right before.
    if (PointsDiffer(P, ae) && PointsDiffer(P, be)) {
        const double c = CrossAt(ae, be, P);
        if (std::fabs(c) <= 1e-9)
            return IdOrderLess(a, b);
        if (SweepOrderLess(S, P))
            return c < 0;
        return c > 0;
    }
    // P ends at least one edge, so the starts decide. They lie on the side already swept, where
    // the sign is opposite: as = (-1, 1) and bs = (1, 1) around (0, 0) give -2, and a is on the
    // left.
    const double c = CrossAt(as, bs, P);
    if (c < -1e-8)
        return true;
    if (c > 1e-8)
        return false;
    return IdOrderLess(a, b);
}

IntersectionKind OverlapCollinearSegments(const FloatPoint& a, const FloatPoint& b, const FloatPoint& c,
                                          const FloatPoint& d, FloatPoint& out)
{
    const double cr = Cross2(a, b, c);
    if (cr > 1e-8 || cr < -1e-8)
        return IntersectionKind::None;
    const FloatPoint U = SweepOrderLess(a, b) ? a : b;
    const FloatPoint V = SweepOrderLess(c, d) ? c : d;
    const bool cIn = IsBetween(a, b, c);
    const bool dIn = IsBetween(a, b, d);
    if (cIn && dIn)
        out = V;
    else if (cIn)
        out = (c.y > d.y || (c.y == d.y && c.x <= d.x)) ? c : U;
    else if (dIn)
        out = (d.y > c.y || (d.y == c.y && d.x <= c.x)) ? d : U;
    else if (IsBetween(c, d, a))
        out = U;
    else
        return IntersectionKind::None;
    return IntersectionKind::Overlap;
}

IntersectionKind IntersectSegments(const FloatPoint& a, const FloatPoint& b, const FloatPoint& c,
                                   const FloatPoint& d, FloatPoint& out)
{
    const double denom = a.x * (d.y - c.y) + b.x * (c.y - d.y) + d.x * (b.y - a.y) + c.x * (a.y - b.y);
    if (denom == 0.0)
        return OverlapCollinearSegments(a, b, c, d, out);
    // Shared endpoints are copied, not computed, so that the result carries no rounding.
    if (PointsEqual(a, c) || PointsEqual(a, d)) {
        out = a;
        return IntersectionKind::Touch;
    }
    if (PointsEqual(b, c) || PointsEqual(b, d)) {
        out = b;
        return IntersectionKind::Touch;
    }
    // s runs along a to b and t along c to d. For (0, 0)-(4, 4) and (0, 2)-(4, 2), denom is 16 and
    // both are 0.5.
    const double s = (a.x * (d.y - c.y) + c.x * (a.y - d.y) + d.x * (c.y - a.y)) / denom;
    const double t = -(a.x * (c.y - b.y) + b.x * (a.y - c.y) + c.x * (b.y - a.y)) / denom;
    if (0.0 < s && s < 1.0 && 0.0 < t && t < 1.0) {
        const double abx = b.x - a.x, aby = b.y - a.y, cdx = d.x - c.x, cdy = d.y - c.y;
        // Each coordinate comes from the segment with the smaller extent in it, which scales down
        // the rounding error of s or t. A horizontal segment thus yields its own y exactly.
        out.x = (cdx * cdx > abx * abx) ? a.x + s * abx : c.x + t * cdx;
        out.y = (cdy * cdy > aby * aby) ? a.y + s * aby : c.y + t * cdy;
        // A crossing that rounding put next to an endpoint is that endpoint: as a point of its own,
        // a hair before or after the endpoint's events, it would order the two edges the wrong way.
        for (const FloatPoint* end : {&a, &b, &c, &d}) {
            if (NearlyEqual(out.x, end->x) && NearlyEqual(out.y, end->y)) {
                out = *end;
                return IntersectionKind::Touch;
            }
        }
        return IntersectionKind::Proper;
    }
    if (s < 0.0 || s > 1.0 || t < 0.0 || t > 1.0)
        return IntersectionKind::None;
    // Here s or t is exactly 0 or 1, so one segment's endpoint lies on the other and is returned
    // unchanged.
    if (s == 0.0)
        out = a;
    else if (s == 1.0)
        out = b;
    else if (t == 0.0)
        out = c;
    else
        out = d;
    return IntersectionKind::Touch;
}

bool IntersectEdges(const SetOperands& ops, const EdgeId& a, const EdgeId& b, FloatPoint& out)
{
    // Rounding depends on argument order, so the smaller id goes first and both call orders give
    // the same point. When there is no intersection, out is left untouched.
    const EdgeId& lo = (b < a) ? b : a;
    const EdgeId& hi = (b < a) ? a : b;
    FloatPoint p, q, r, s;
    EdgeEndpoints(ops, lo, p, q);
    EdgeEndpoints(ops, hi, r, s);
    return IntersectSegments(p, q, r, s, out) != IntersectionKind::None;
}

bool PassesThrough(const FloatPoint& p0, const FloatPoint& p1, const FloatPoint& q)
{
    return std::fabs(Cross2(p0, p1, q)) <= 1e-8;
}
