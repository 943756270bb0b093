#pragma once

#include "dsp/blocks/PolygonBag.h"

#include <cstdint>
#include <functional>
#include <unordered_map>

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

// EdgeId order: loop ascending (signed), then vertex.
inline bool EdgeIdLess(const EdgeId& a, const EdgeId& b)
{
    return a < b;
}

struct EdgeIdHash {
    std::size_t operator()(const EdgeId& e) const
    {
        return std::hash<std::uint64_t>()(
            (static_cast<std::uint64_t>(static_cast<std::uint32_t>(e.loop)) << 32) | e.vertex);
    }
};

// Where each edge in the sweep status was last inserted. Only looked up, never walked in order,
// and looked up on every comparison of the status: a hash map.
using EdgeAnchors = std::unordered_map<EdgeId, FloatPoint, EdgeIdHash>;

// p0 and p1 of an edge in stored order.
void EdgeEndpoints(const SetOperands& ops, const EdgeId& e, FloatPoint& p0, FloatPoint& p1);
// Start (first in sweep order) and end of an edge.
void EdgeStartEnd(const SetOperands& ops, const EdgeId& e, FloatPoint& start, FloatPoint& end);

// Left-to-right order of the edges crossing the sweep line at *position.
struct EdgeOrder {
    const FloatPoint* position;
    const EdgeAnchors* anchors;
    const SetOperands* operands;

    bool operator()(const EdgeId& a, const EdgeId& b) const;
};

double XAtSweepLine(const EdgeOrder& order, const EdgeId& e);

enum class IntersectionKind { None, Proper, Touch, Overlap };

IntersectionKind IntersectSegments(const FloatPoint& a, const FloatPoint& b, const FloatPoint& c,
                                   const FloatPoint& d, FloatPoint& out);
IntersectionKind OverlapCollinearSegments(const FloatPoint& a, const FloatPoint& b, const FloatPoint& c,
                                          const FloatPoint& d, FloatPoint& out);
// The answer does not depend on the order of the two ids.
bool IntersectEdges(const SetOperands& ops, const EdgeId& a, const EdgeId& b, FloatPoint& out);
// q on the whole line through p0 and p1, within 1e-8.
bool PassesThrough(const FloatPoint& p0, const FloatPoint& p1, const FloatPoint& q);
