#pragma once

#include "dsp/blocks/PolygonSweep.h"

#include <list>
#include <memory_resource>
#include <set>
#include <vector>

// Active edges of the polygon sweep and the partial result polygons that follow them down the plane.
// Used only by the sweep; everything lives for one set operation.

struct PartialPolygon {
    std::vector<FloatPoint> leftChain;
    std::vector<FloatPoint> rightChain;
    EdgeId rightEdge;
    EdgeId leftEdge;
    std::list<PartialPolygon> holes;
    // Its place in PartialPolygonList::live while it is there, so that retiring takes no search.
    std::list<PartialPolygon>::iterator place;
    bool live = false;
};
using PolygonOutputContour = PartialPolygon;

// The flags say whether the region right of the edge lies inside the argument / the bag: 'Y', 'N'
// or 'X' (not known yet). The status orders entries by edge alone, so the rest may change in place.
// `anchor` is the edge's slot in the sweep's anchor table, when known: comparisons then skip the
// table look-up.
struct ActiveEdge {
    EdgeId edge;
    const EdgeAnchors::Anchor* anchor = nullptr;
    mutable PartialPolygon* polygon = nullptr;
    mutable char insideArgument = 'X';
    mutable char insideBag = 'X';

    ActiveEdge() = default;
    explicit ActiveEdge(const EdgeId& e) : edge(e) {}
    ActiveEdge(const EdgeId& e, const EdgeAnchors::Anchor* slot) : edge(e), anchor(slot) {}
};

struct ActiveEdgeOrder {
    EdgeOrder order;
    bool operator()(const ActiveEdge& a, const ActiveEdge& b) const
    {
        return order.Less(a.edge, a.anchor ? a.anchor : order.anchors->Slot(a.edge), b.edge,
                          b.anchor ? b.anchor : order.anchors->Slot(b.edge));
    }
};
using EdgeStatus = std::pmr::set<ActiveEdge, ActiveEdgeOrder>;

// The sweep's polygons in order of creation. Polygons that leave the list are kept (retired) until
// the call ends, so that no entry can ever point at freed memory.
struct PartialPolygonList {
    std::list<PartialPolygon> live;
    std::list<PartialPolygon> retired;

    void Retire(PartialPolygon* p);
};

struct EdgeFlags {
    char insideArgument = 'N';
    char insideBag = 'N';
};

inline char FlipFlag(char f)
{
    return f == 'Y' ? 'N' : 'Y';
}
// Flags right of an edge from the flags of the region on its left, and the reverse.
EdgeFlags FlagsRightOf(const EdgeId& edge, const EdgeFlags& left);
inline EdgeFlags FlagsLeftOf(const ActiveEdge& e)
{
    return FlagsRightOf(e.edge, {e.insideArgument, e.insideBag});
}
inline EdgeFlags FlagsOf(const ActiveEdge& e)
{
    return {e.insideArgument, e.insideBag};
}
inline void SetFlags(const ActiveEdge& e, const EdgeFlags& f)
{
    e.insideArgument = f.insideArgument;
    e.insideBag = f.insideBag;
}

// 'L', 'R' or 'I'.
char Classify(const ActiveEdge& entry, PolygonBag::SetOp op);
void AttachEdge(const ActiveEdge& entry, PartialPolygon& polygon, PolygonBag::SetOp op);
PartialPolygon& StartPartialPolygon(PartialPolygonList& list, const ActiveEdge& entry, const FloatPoint& t,
                                    PolygonBag::SetOp op);
void ExtendPartialPolygon(const ActiveEdge& entry, PartialPolygon& polygon, const FloatPoint& t,
                          PolygonBag::SetOp op);
bool MergeAtPair(const ActiveEdge& l, const ActiveEdge& r, const FloatPoint& t, EdgeStatus& status,
                 EdgeStatus& removed, PartialPolygonList& list, PolygonBag::SetOp op);
// The caller retires l's polygon afterwards.
void JoinPartialPolygons(const ActiveEdge& l, const ActiveEdge& r, EdgeStatus& status, const FloatPoint& t,
                         PolygonBag::SetOp op);
bool EmitPartialPolygons(const std::list<PartialPolygon>& list, PolygonBag& result);
