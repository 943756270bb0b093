#pragma once

#include "dsp/blocks/PolygonBag.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

// Geometry of the polygon sweep: edge endpoints, event and edge orders, segment intersection. The
// sweep line runs from the largest y to the smallest and, along one row, from small to large x.
// Tolerances: 1e-9 for positions on the sweep line, 1e-8 for collinearity. Stateless apart from
// the references an order holds; one thread at a time.

enum SweepEventKind : std::int32_t { Crossing = 0, EdgeEnd = 1, EdgeStart = 2 };

struct SweepEvent {
    FloatPoint point;
    EdgeId edge;
    std::int32_t kind = Crossing;

    SweepEvent() = default;
    SweepEvent(const FloatPoint& p, const EdgeId& e, std::int32_t k) : point(p), edge(e), kind(k) {}
};

// y descending, x ascending, kind, loop (signed), vertex. Coordinates that are not ordered either
// way pass to the next key.
struct EventOrder {
    bool operator()(const SweepEvent& a, const SweepEvent& b) const;
};

inline bool EventOrder::operator()(const SweepEvent& a, const SweepEvent& b) const
{
    if (a.point.y > b.point.y)
        return true;
    if (b.point.y > a.point.y)
        return false;
    if (a.point.x < b.point.x)
        return true;
    if (b.point.x < a.point.x)
        return false;
    if (a.kind != b.kind)
        return a.kind < b.kind;
    return a.edge < b.edge;
}

// EdgeId order: loop ascending (signed), then vertex.
inline bool EdgeIdLess(const EdgeId& a, const EdgeId& b)
{
    return a < b;
}

// Where each edge in the sweep status was last inserted. Looked up on every comparison of the
// status, so kept in a table indexed by loop and vertex rather than hashed. Grows on demand.
class EdgeAnchors {
public:
    // `start` and `end` are the edge's ends in sweep order, copied in by Prepare.
    struct Anchor {
        // x on the sweep line of the position whose stamp is `xStamp` (0: none).
        mutable std::uint64_t xStamp = 0;
        mutable double x = 0.0;
        FloatPoint point;
        bool set = false;
        bool ends = false;
        FloatPoint start, end;
    };

    // Slots for every edge of `loop` (vertex k to k + 1 of `points`) up front, with their ends:
    // slots then stay where they are for the rest of the sweep, so status entries may keep a
    // pointer to theirs.
    void Prepare(std::int32_t loop, const PolygonLoop& points);
    // The edge's slot, null when the table has none for it.
    const Anchor* Slot(const EdgeId& e) const
    {
        const std::vector<Row>& slots = Loops(e.loop);
        const std::size_t loop = LoopIndex(e.loop);
        if (loop >= slots.size() || e.vertex >= slots[loop].size())
            return nullptr;
        return &slots[loop][e.vertex];
    }
    // Null when the edge has no anchor.
    const FloatPoint* Find(const EdgeId& e) const
    {
        const Anchor* slot = Slot(e);
        return slot != nullptr && slot->set ? &slot->point : nullptr;
    }
    FloatPoint& operator[](const EdgeId& e)
    {
        std::vector<Row>& slots = Loops(e.loop);
        const std::size_t loop = LoopIndex(e.loop);
        if (loop >= slots.size())
            slots.resize(loop + 1);
        Row& row = slots[loop];
        if (e.vertex >= row.size())
            row.resize(static_cast<std::size_t>(e.vertex) + 1);
        row[e.vertex].set = true;
        row[e.vertex].xStamp = 0;
        return row[e.vertex].point;
    }
    void erase(const EdgeId& e)
    {
        std::vector<Row>& slots = Loops(e.loop);
        const std::size_t loop = LoopIndex(e.loop);
        if (loop < slots.size() && e.vertex < slots[loop].size()) {
            slots[loop][e.vertex].set = false;
            slots[loop][e.vertex].xStamp = 0;
        }
    }
    // The edge's x on the sweep line through `at`: its anchor's x when the anchor lies on that line,
    // else computed. The status compares each edge many times at one position, so with a stamp
    // (a new one for every new value of the position) the x is remembered in the slot and one
    // integer compare tells it from a stale one; writing or erasing an anchor clears the slot's
    // stamp. Edges without a slot are computed every time.
    template <typename Compute>
    static double XAt(const Anchor* slot, const FloatPoint& at, const std::uint64_t* stamp, Compute&& compute)
    {
        if (slot == nullptr)
            return compute();
        if (stamp == nullptr)
            return slot->set && slot->point.y == at.y ? slot->point.x : compute();
        if (slot->xStamp == *stamp)
            return slot->x;
        slot->x = slot->set && slot->point.y == at.y ? slot->point.x : compute();
        slot->xStamp = *stamp;
        return slot->x;
    }

private:
    using Row = std::vector<Anchor>;

    // Argument loops are numbered ~0, ~1, ...; the bag's 0, 1, ...
    static std::size_t LoopIndex(std::int32_t loop)
    {
        return loop < 0 ? static_cast<std::size_t>(~loop) : static_cast<std::size_t>(loop);
    }
    std::vector<Row>& Loops(std::int32_t loop) { return loop < 0 ? m_argument : m_bag; }
    const std::vector<Row>& Loops(std::int32_t loop) const { return loop < 0 ? m_argument : m_bag; }

    std::vector<Row> m_argument;
    std::vector<Row> m_bag;
};

// p0 and p1 of an edge in stored order.
inline void EdgeEndpoints(const SetOperands& ops, const EdgeId& e, FloatPoint& p0, FloatPoint& p1)
{
    const PolygonLoop& loop = ops.LoopOf(e);
    p0 = loop[e.vertex];
    p1 = loop[e.vertex + 1];
}
// Start (first in sweep order) and end of an edge.
inline void EdgeStartEnd(const SetOperands& ops, const EdgeId& e, FloatPoint& start, FloatPoint& end)
{
    FloatPoint p0, p1;
    EdgeEndpoints(ops, e, p0, p1);
    if (SweepOrderLess(p1, p0)) {
        start = p1;
        end = p0;
    } else {
        start = p0;
        end = p1;
    }
}

// Left-to-right order of the edges crossing the sweep line at *position.
struct EdgeOrder {
    const FloatPoint* position;
    const EdgeAnchors* anchors;
    const SetOperands* operands;
    // Changes whenever *position does (see EdgeAnchors::XAt); null: no x is remembered.
    const std::uint64_t* stamp = nullptr;

    // Inline for the common case of two edges apart on the sweep line; the status compares on
    // every step of every search. The slots, where given, are the edges' own in *anchors.
    bool operator()(const EdgeId& a, const EdgeId& b) const
    {
        return Less(a, anchors->Slot(a), b, anchors->Slot(b));
    }
    bool Less(const EdgeId& a, const EdgeAnchors::Anchor* slotA, const EdgeId& b,
              const EdgeAnchors::Anchor* slotB) const;
    // The edge's x at *position; XRefresh is the part that computes it, out of line.
    double X(const EdgeId& e, const EdgeAnchors::Anchor* slot) const;
    double XRefresh(const EdgeId& e, const EdgeAnchors::Anchor* slot) const;
    // Edges within 1e-9 of each other at xa and xb; slots as for Less.
    bool OrderClose(const EdgeId& a, const EdgeAnchors::Anchor* slotA, const EdgeId& b,
                    const EdgeAnchors::Anchor* slotB, double xa, double xb) const;
};

double XAtSweepLine(const EdgeOrder& order, const EdgeId& e);

// x on the sweep line through `at` of the edge from start to end (in sweep order).
inline double XOnSweepLine(const FloatPoint& s, const FloatPoint& t, const FloatPoint& at)
{
    if (t.y == s.y)
        return at.x;
    return s.x + (at.y - s.y) * (t.x - s.x) / (t.y - s.y);
}

inline double EdgeOrder::X(const EdgeId& e, const EdgeAnchors::Anchor* slot) const
{
    if (slot != nullptr && stamp != nullptr && slot->xStamp == *stamp) [[likely]]
        return slot->x;
    return XRefresh(e, slot);
}

inline bool EdgeOrder::Less(const EdgeId& a, const EdgeAnchors::Anchor* slotA, const EdgeId& b,
                            const EdgeAnchors::Anchor* slotB) const
{
    // An edge against itself gives equal x, so the identity test can wait for the close call.
    const double xa = X(a, slotA);
    const double xb = X(b, slotB);
    if (std::min(xa, xb) + 1e-9 < std::max(xa, xb))
        return xa < xb;
    if (a == b)
        return false;
    return OrderClose(a, slotA, b, slotB, xa, xb);
}

enum class IntersectionKind { None, Proper, Touch, Overlap };

IntersectionKind IntersectSegments(const FloatPoint& a, const FloatPoint& b, const FloatPoint& c,
                                   const FloatPoint& d, FloatPoint& out);
IntersectionKind OverlapCollinearSegments(const FloatPoint& a, const FloatPoint& b, const FloatPoint& c,
                                          const FloatPoint& d, FloatPoint& out);
// The answer does not depend on the order of the two ids.
bool IntersectEdges(const SetOperands& ops, const EdgeId& a, const EdgeId& b, FloatPoint& out);
// q on the whole line through p0 and p1, within 1e-8.
bool PassesThrough(const FloatPoint& p0, const FloatPoint& p1, const FloatPoint& q);
