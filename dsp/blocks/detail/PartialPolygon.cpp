/*
 * Builds the result polygons of a set operation from points handed over one at a time. Classify
 * tells from an edge's flags which side of the result it bounds, and AttachEdge ties it to a
 * polygon. StartPartialPolygon opens two chains at one point, ExtendPartialPolygon lengthens one
 * of them, and MergeAtPair and JoinPartialPolygons link chains where two edges meet.
 * EmitPartialPolygons turns the chains into loops and needs both chains of a polygon to begin and
 * end at equal points.
 */
#include "dsp/blocks/detail/PartialPolygon.h"

#include <iterator>
#include <utility>

void PartialPolygonList::Retire(PartialPolygon* p)
{
    if (p == nullptr || !p->live)
        return;
    // After the splice, place refers to a node of the retired list, so a second splice out of live
    // would be invalid; the flag prevents it. The node itself does not move, and pointers to it
    // stay valid.
    p->live = false;
    retired.splice(retired.end(), live, p->place);
}

EdgeFlags FlagsRightOf(const EdgeId& edge, const EdgeFlags& left)
{
    if (edge.IsArgument())
        return {FlipFlag(left.insideArgument), left.insideBag};
    return {left.insideArgument, FlipFlag(left.insideBag)};
}

char Classify(const ActiveEdge& e, PolygonBag::SetOp op)
{
    // The flags describe the region right of the edge. 'L' means the result lies only on that
    // side, 'R' only on the left, and 'I' that both sides agree. In a union, an argument edge with
    // 'Y' and 'N' gives 'L', but with 'Y' and 'Y' it gives 'I', since the bag covers both sides.
    const char a = e.insideArgument;
    const char b = e.insideBag;
    const bool arg = e.edge.IsArgument();
    switch (op) {
    case PolygonBag::Intersection:
        if (a == 'Y' && b == 'Y')
            return 'L';
        if ((arg && b == 'Y') || (!arg && a == 'Y'))
            return 'R';
        return 'I';
    case PolygonBag::Union:
        if ((arg && a == 'Y' && b == 'N') || (!arg && a == 'N' && b == 'Y'))
            return 'L';
        if (a == 'N' && b == 'N')
            return 'R';
        return 'I';
    // The result is the bag without the argument, so its inside is 'N' for the argument and 'Y'
    // for the bag.
    case PolygonBag::Subtraction:
        if (a == 'N' && b == 'Y')
            return 'L';
        if ((arg && a == 'Y' && b == 'Y') || (!arg && a == 'N' && b == 'N'))
            return 'R';
        return 'I';
    case PolygonBag::ExclusiveOr:
        return a != b ? 'L' : 'R';
    }
    return 'I';
}

void AttachEdge(const ActiveEdge& entry, PartialPolygon& polygon, PolygonBag::SetOp op)
{
    // The link is set for an 'I' edge too, though such an edge replaces neither boundary edge of
    // the polygon.
    entry.polygon = &polygon;
    const char c = Classify(entry, op);
    if (c == 'L')
        polygon.leftEdge = entry.edge;
    else if (c == 'R')
        polygon.rightEdge = entry.edge;
}

PartialPolygon& StartPartialPolygon(PartialPolygonList& list, const ActiveEdge& entry, const FloatPoint& t,
                                    PolygonBag::SetOp op)
{
    PartialPolygon& p = list.live.emplace_back(&list.chains);
    p.place = std::prev(list.live.end());
    p.live = true;
    AttachEdge(entry, p, op);
    // Most chains stay this short: growing them one point at a time showed in the profile.
    p.leftChain.reserve(4);
    p.rightChain.reserve(4);
    p.leftChain.push_back(t);
    p.rightChain.push_back(t);
    return p;
}

void ExtendPartialPolygon(const ActiveEdge& entry, PartialPolygon& polygon, const FloatPoint& t,
                          PolygonBag::SetOp op)
{
    AttachEdge(entry, polygon, op);
    const char c = Classify(entry, op);
    if (c == 'L')
        polygon.leftChain.push_back(t);
    else if (c == 'R')
        polygon.rightChain.push_back(t);
}

namespace {

// The entry of `edge` in `set`, when one is ordered equal to it and carries that id.
const ActiveEdge* FindEntry(EdgeStatus& set, const EdgeId& edge)
{
    if (edge.IsNone())
        return nullptr;
    // The order may hold two different edges equal, so the id is compared as well.
    const auto it = set.find(ActiveEdge(edge));
    if (it == set.end() || !(it->edge == edge))
        return nullptr;
    return &*it;
}

} // namespace

bool MergeAtPair(const ActiveEdge& l, const ActiveEdge& r, const FloatPoint& t, EdgeStatus& status,
                 EdgeStatus& removed, PartialPolygonList& list, PolygonBag::SetOp op)
{
    PartialPolygon* pl = l.polygon;
    PartialPolygon* pr = r.polygon;
    if (pl == nullptr || pr == nullptr || pl == pr || pr->leftEdge.IsNone())
        return false;
    const ActiveEdge* partner = nullptr;
    // FindEntry would not do here: a different edge ordered equal in the status ends the merge,
    // and only when there is no such entry is the removed set searched.
    const auto inStatus = status.find(ActiveEdge(pr->leftEdge));
    if (inStatus != status.end()) {
        if (!(inStatus->edge == pr->leftEdge))
            return false;
        partner = &*inStatus;
    } else {
        partner = FindEntry(removed, pr->leftEdge);
    }
    if (partner == nullptr || pr->leftChain.empty())
        return false;
    pl->leftChain.push_back(t);
    // Goes back along pr's right chain to its start, then down its left chain without repeating
    // that start. With pl's left chain [A], pr's right [P, Q] and left [P, S], the result is [A,
    // t, Q, P, S].
    pl->leftChain.insert(pl->leftChain.end(), pr->rightChain.rbegin(), pr->rightChain.rend());
    if (PointsDiffer(pl->leftChain.back(), pr->leftChain.front()))
        return false;
    pl->leftChain.insert(pl->leftChain.end(), pr->leftChain.begin() + 1, pr->leftChain.end());
    // Later points on pr's former left edge now reach pl through this entry.
    AttachEdge(*partner, *pl, op);
    pl->holes.splice(pl->holes.end(), pr->holes);
    list.Retire(pr);
    return true;
}

void JoinPartialPolygons(const ActiveEdge& l, const ActiveEdge& r, EdgeStatus& status, const FloatPoint& t,
                         PolygonBag::SetOp op)
{
    PartialPolygon* pr = r.polygon;
    PartialPolygon* pl = l.polygon;
    if (pr == nullptr || pl == nullptr)
        return;
    if (pr == pl) {
        PartialPolygon& p = *pr;
        // The polygon closes at t, so both chains get it and end alike, as EmitPartialPolygons
        // demands.
        p.leftChain.push_back(t);
        p.rightChain.push_back(t);
        // The search starts beyond both meeting edges. The first entry there that bounds the
        // result names the polygon that takes p as a hole; with none, p stays a polygon of its
        // own.
        const ActiveEdge& further = status.key_comp()(r, l) ? l : r;
        auto it = status.upper_bound(further);
        if (op != PolygonBag::ExclusiveOr) {
            while (it != status.end() && Classify(*it, op) == 'I')
                ++it;
        }
        if (it == status.end() || it->polygon == nullptr || it->polygon == &p)
            return;
        PartialPolygon& q = *it->polygon;
        // Made on p's memory resource, because swapping pmr vectors of unequal resources is
        // undefined. The swaps leave p's chains empty, and EmitPartialPolygons fails on such a
        // polygon, so p must leave the live list first.
        PartialPolygon& hole = q.holes.emplace_back(p.leftChain.get_allocator().resource());
        std::swap(hole.leftChain, p.leftChain);
        std::swap(hole.rightChain, p.rightChain);
        std::swap(hole.leftEdge, p.leftEdge);
        std::swap(hole.rightEdge, p.rightEdge);
        std::swap(hole.holes, p.holes);
        // Holes never nest: what the closed hole had collected goes to Q as well.
        q.holes.splice(q.holes.end(), hole.holes);
        return;
    }
    pr->rightChain.push_back(t);
    // The mirror of MergeAtPair: up pl's left chain to its start, then down its right chain, whose
    // first point is that same start.
    pr->rightChain.insert(pr->rightChain.end(), pl->leftChain.rbegin(), pl->leftChain.rend());
    if (!pl->rightChain.empty())
        pr->rightChain.insert(pr->rightChain.end(), pl->rightChain.begin() + 1, pl->rightChain.end());
    // When pl's right edge is no longer in the status, pr simply keeps the right edge it has.
    if (const ActiveEdge* e = FindEntry(status, pl->rightEdge))
        AttachEdge(*e, *pr, op);
    pr->holes.splice(pr->holes.end(), pl->holes);
}

bool EmitPartialPolygons(const std::list<PartialPolygon>& list, PolygonBag& result)
{
    result.Clear();
    result.polygons.reserve(list.size());
    result.loops.reserve(list.size());
    for (const PartialPolygon& p : list) {
        // On failure the result keeps the polygons added so far, so it is usable only after a true
        // return.
        if (p.leftChain.empty() || p.rightChain.empty() ||
            PointsDiffer(p.leftChain.front(), p.rightChain.front()) ||
            PointsDiffer(p.leftChain.back(), p.rightChain.back()))
            return false;
        // Chains that make a loop of fewer than four points (p, q, p) enclose no area: two chains
        // of two points, and likewise one of one point and one of three.
        if (p.leftChain.size() + p.rightChain.size() < 5)
            continue;
        // Down the left chain and back up the right one gives a closed loop. A triangle with left
        // chain p, q, r and right chain p, r counts five points and so gets here.
        const std::uint32_t index = result.AddPolygon(p.leftChain.begin(), p.leftChain.end(),
                                                      p.rightChain.rbegin(), p.rightChain.rend());
        for (const PartialPolygon& h : p.holes) {
            if (h.leftChain.size() + h.rightChain.size() < 5)
                continue;
            result.AddInnerLoop(index, h.leftChain.begin(), h.leftChain.end(), h.rightChain.rbegin(),
                                h.rightChain.rend());
        }
    }
    return true;
}
