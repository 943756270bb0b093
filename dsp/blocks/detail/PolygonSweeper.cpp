/*
 * Runs a plane sweep over the edges of the argument loops and the bag's loops and builds the
 * polygons of the requested set operation. Run turns the loops into sorted end events, then
 * ProcessPoint handles one sweep point at a time: it takes the edges meeting there out of the
 * status, closes or merges partial polygons, puts continuing and starting edges in and queues
 * crossings between new neighbours. The status is ordered by the current position, so edges
 * through a point come out and go back in once the position is set to it. A failed check abandons
 * the sweep with false.
 */
#include "dsp/blocks/detail/PolygonSweeper.h"

#include "dsp/blocks/detail/PartialPolygon.h"

#include <algorithm>
#include <iterator>
#include <set>
#include <vector>

namespace {

// State of a single sweep. m_status compares at m_pos and m_removed at m_snapshot, so the edges
// taken out at a point keep the order they had before it while the status moves on.
class PolygonSweeper {
public:
    // The comparators hold the addresses of the positions, stamps, anchors and operands, so moving
    // m_pos changes how the sets compare without touching them. m_nodes is declared ahead of the
    // three sets: it is built before them and destroyed after them.
    PolygonSweeper(SetOperands operands, PolygonBag::SetOp op)
        : m_ops(operands), m_op(op), m_queue(EventOrder{}, SweepNodeAllocator<SweepEvent>(m_nodes)),
          m_status(ActiveEdgeOrder{EdgeOrder{&m_pos, &m_anchors, &m_ops, &m_posStamp}},
                   SweepNodeAllocator<ActiveEdge>(m_nodes)),
          m_removed(ActiveEdgeOrder{EdgeOrder{&m_snapshot, &m_anchors, &m_ops, &m_snapshotStamp}},
                    SweepNodeAllocator<ActiveEdge>(m_nodes))
    {
    }
    // The comparators of a copy would still point at the members of the source object.
    PolygonSweeper(const PolygonSweeper&) = delete;
    PolygonSweeper& operator=(const PolygonSweeper&) = delete;

    bool Run(PolygonBag& result);

private:
    void AddEdge(const EdgeId& e, const FloatPoint& p0, const FloatPoint& p1);
    bool ProcessPoint();
    bool Passes(const EdgeId& e, const FloatPoint& t) const;
    bool QueueEmpty() const { return m_nextEndpoint == m_endpoints.size() && m_queue.empty(); }
    // Whether the first event in sweep order is a queued crossing rather than the next endpoint.
    bool CrossingFirst() const
    {
        return m_nextEndpoint == m_endpoints.size() ||
               (!m_queue.empty() && EventOrder{}(*m_queue.begin(), m_endpoints[m_nextEndpoint]));
    }
    // Needs QueueEmpty() to be false: with the endpoints used up CrossingFirst() is true, and an
    // empty m_queue has no first element to return.
    const SweepEvent& Front() const { return CrossingFirst() ? *m_queue.begin() : m_endpoints[m_nextEndpoint]; }
    void QueueCrossing(const FloatPoint& p, const EdgeId& a, const EdgeId& b);
    // The status entry of `e`, when one is ordered equal to it and carries that id.
    EdgeStatus::iterator Find(const EdgeId& e);
    ActiveEdge Key(const EdgeId& e) const { return ActiveEdge(e, m_anchors.Slot(e)); }

    SetOperands m_ops;
    PolygonBag::SetOp m_op;
    // Positions only change through MoveTo, which keeps their stamps in step.
    void MoveTo(const FloatPoint& p)
    {
        m_pos = p;
        m_posStamp = ++m_lastStamp;
    }
    FloatPoint m_pos;
    FloatPoint m_snapshot;
    // Source of fresh stamps: a move takes the next number, even when the point is the same as
    // before.
    std::uint64_t m_lastStamp = 1;
    std::uint64_t m_posStamp = 1;
    std::uint64_t m_snapshotStamp = 1;
    EdgeAnchors m_anchors;
    // The queue and status take and give back nodes on every point: a pool keeps that off malloc.
    SweepNodePool m_nodes;
    // Edge ends are known up front and sorted once; only crossings go through the ordered set.
    // A crossing never ties with an end (their kinds differ), so the two merge into one order.
    std::vector<SweepEvent> m_endpoints;
    std::size_t m_nextEndpoint = 0;
    std::set<SweepEvent, EventOrder, SweepNodeAllocator<SweepEvent>> m_queue;
    EdgeStatus m_status;
    PartialPolygonList m_polys;
    // Per point, kept here so that their memory is reused from point to point.
    EdgeStatus m_removed;
    std::vector<EdgeId> m_starts, m_ends, m_crossings;
    std::vector<EdgeStatus::iterator> m_news;
};

void PolygonSweeper::AddEdge(const EdgeId& e, const FloatPoint& p0, const FloatPoint& p1)
{
    // Loops run in either direction, so the kind comes from sweep order and not from the order of
    // the points. When p1 comes first in the sweep, p0 is filed as EdgeEnd and p1 as EdgeStart.
    const bool forward = SweepOrderLess(p0, p1);
    m_endpoints.emplace_back(p0, e, forward ? EdgeStart : EdgeEnd);
    m_endpoints.emplace_back(p1, e, forward ? EdgeEnd : EdgeStart);
}

bool PolygonSweeper::Passes(const EdgeId& e, const FloatPoint& t) const
{
    FloatPoint p0, p1;
    EdgeEndpoints(m_ops, e, p0, p1);
    return PassesThrough(p0, p1, t);
}

void PolygonSweeper::QueueCrossing(const FloatPoint& p, const EdgeId& a, const EdgeId& b)
{
    // Both edges get an event, so both are taken out at that point and can swap places. The same
    // crossing may be found again when its edges become neighbours a second time; the set then
    // keeps the entry it has.
    m_queue.insert(SweepEvent(p, a, Crossing));
    m_queue.insert(SweepEvent(p, b, Crossing));
}

EdgeStatus::iterator PolygonSweeper::Find(const EdgeId& e)
{
    const auto it = m_status.find(Key(e));
    if (it == m_status.end() || !(it->edge == e))
        return m_status.end();
    return it;
}

bool PolygonSweeper::Run(PolygonBag& result)
{
    // Argument loops get the ids ~0 = -1, ~1 = -2 and so on, while bag loops use their index from
    // 0 up, so the two kinds cannot collide. The sign tells them apart.
    for (std::size_t i = 0; i < m_ops.argument.size(); ++i) {
        const PolygonLoop& loop = m_ops.argument[i];
        m_anchors.Prepare(~static_cast<std::int32_t>(i), loop);
        // Loops repeat their first point at the end, so 5 points give 4 edges. Writing k + 1 <
        // size keeps an empty loop from wrapping below zero.
        for (std::size_t k = 0; k + 1 < loop.size(); ++k) {
            // An argument edge without length has no first end in sweep order and is left out.
            if (PointsDiffer(loop[k], loop[k + 1]))
                AddEdge(EdgeId(~static_cast<std::int32_t>(i), static_cast<std::uint32_t>(k)), loop[k],
                        loop[k + 1]);
        }
    }
    const auto addBagLoop = [this](std::int32_t index) {
        const PolygonLoop& loop = m_ops.bag.loops[static_cast<std::size_t>(index)];
        m_anchors.Prepare(index, loop);
        for (std::size_t k = 0; k + 1 < loop.size(); ++k)
            AddEdge(EdgeId(index, static_cast<std::uint32_t>(k)), loop[k], loop[k + 1]);
    };
    for (const PolygonBag::Polygon& p : m_ops.bag.polygons) {
        addBagLoop(p.outerLoop);
        for (std::int32_t inner : p.innerLoops)
            addBagLoop(inner);
    }
    // Events that tie are one end of one edge, added twice by a loop that two polygons name: equal
    // to the bit, so which copy stays does not matter and the sort need not be stable.
    std::sort(m_endpoints.begin(), m_endpoints.end(), EventOrder{});
    // Without this a loop named by two polygons would start its edges twice, and the second
    // insertion into the status would fail the sweep.
    m_endpoints.erase(std::unique(m_endpoints.begin(), m_endpoints.end(),
                                  [](const SweepEvent& a, const SweepEvent& b) {
                                      return !EventOrder{}(a, b) && !EventOrder{}(b, a);
                                  }),
                      m_endpoints.end());
    // Every pair of edges meets at most once; a queue that outgrows that is a sweep gone wrong.
    const std::size_t edges = m_endpoints.size() / 2 + 1;
    // Four edges leave 8 events, so edges is 5 and the limit 4 * 25 + 1024 = 1124 points. Going
    // past it ends the sweep with false instead of looping on.
    const std::size_t maxPoints = 4 * edges * edges + 1024;
    std::size_t points = 0;
    while (!QueueEmpty()) {
        if (++points > maxPoints || !ProcessPoint())
            return false;
    }
    // The partial polygons reach the result here, after the last event, so a sweep that failed
    // earlier has written nothing to it.
    return EmitPartialPolygons(m_polys.live, result);
}

bool PolygonSweeper::ProcessPoint()
{
    // Copies, because the loop below erases the queue entry that Front() refers to.
    const FloatPoint t = Front().point;
    const EdgeId e0 = Front().edge;
    std::vector<EdgeId>& starts = m_starts;
    std::vector<EdgeId>& ends = m_ends;
    std::vector<EdgeId>& crossings = m_crossings;
    starts.clear();
    ends.clear();
    crossings.clear();
    // Collects the events whose point equals t in one go, whatever their kind, so that the edges
    // meeting there are handled together.
    do {
        if (CrossingFirst()) {
            crossings.push_back(m_queue.begin()->edge);
            m_queue.erase(m_queue.begin());
        } else {
            const SweepEvent& ev = m_endpoints[m_nextEndpoint++];
            (ev.kind == EdgeStart ? starts : ends).push_back(ev.edge);
        }
    } while (!QueueEmpty() && PointsEqual(Front().point, t));

    // Decides where the neighbour search runs. With starts alone, or when the last crossing or end
    // is e0 itself, the position moves to t before the search; otherwise the search still compares
    // at the previous position, and the move follows once the edges are out.
    const EdgeId lastEdge = !crossings.empty() ? crossings.back() : !ends.empty() ? ends.back() : e0;
    m_snapshot = m_pos;
    // Equal positions give equal x, so the snapshot may share the stamp.
    m_snapshotStamp = m_posStamp;
    EdgeStatus& removed = m_removed;
    // Has to be emptied before the next insertion: m_snapshot has just changed, and the old
    // entries were ordered by the previous one.
    removed.clear();
    // Moves an entry to `removed` with its polygon and flags, which the pairing below needs. False
    // means that an entry ordered equal was already there.
    const auto takeOut = [&](EdgeStatus::iterator it) {
        const bool inserted = removed.insert(*it).second;
        m_status.erase(it);
        return inserted;
    };

    // An edge that ends must be in the status under its own id; otherwise the order has been lost
    // and the sweep stops.
    for (const EdgeId& e : ends) {
        const auto it = m_status.find(Key(e));
        if (it == m_status.end() || !(it->edge == e) || !takeOut(it))
            return false;
    }
    // A crossing queued for an edge that is no longer in the status (it ended at a point that
    // rounding put before the crossing) is dropped, so that it is not put back below its own end.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < crossings.size(); ++i) {
        const auto it = m_status.find(Key(crossings[i]));
        if (it == m_status.end())
            continue;
        if (!(it->edge == crossings[i]) || !takeOut(it))
            return false;
        // Closes the gaps in place: of crossings {a, b, c} with b gone, {a, c} remains and kept is
        // 2.
        crossings[kept++] = crossings[i];
    }
    crossings.resize(kept);

    if (lastEdge == e0)
        MoveTo(t);

    const ActiveEdge* right = nullptr;
    const ActiveEdge* left = nullptr;
    ActiveEdge rightCopy, leftCopy;
    // Walks up from the place of e0 and takes out edges that run through t without an event there,
    // for instance one that another edge's end touches. They join the crossings so that they are
    // put back above t.
    auto it = m_status.lower_bound(Key(e0));
    bool tookOut = false;
    while (it != m_status.end() && Passes(it->edge, t)) {
        crossings.push_back(it->edge);
        // Taken before the erase, which invalidates just the iterator of the erased entry.
        const auto next = std::next(it);
        if (!takeOut(it))
            return false;
        tookOut = true;
        it = next;
    }
    if (it != m_status.end()) {
        // A copy, so that the neighbour can still be used after the changes to the status below.
        rightCopy = *it;
        right = &rightCopy;
    }
    // With nothing taken out the status is as it was, so searching again would end where `it` is.
    if (tookOut)
        it = m_status.lower_bound(Key(e0));
    while (it != m_status.begin()) {
        // `it` stays put while entries below it are erased, so the next round sees the next lower
        // entry. The first one that misses t is the left neighbour.
        const auto before = std::prev(it);
        if (Passes(before->edge, t)) {
            crossings.push_back(before->edge);
            if (!takeOut(before))
                return false;
            continue;
        }
        leftCopy = *before;
        left = &leftCopy;
        break;
    }
    // With the edges through t gone, the two neighbours must still be in order.
    if (left != nullptr && right != nullptr && !m_status.key_comp()(*left, *right))
        return false;

    const ActiveEdge* heldL = nullptr;
    const ActiveEdge* leadingR = nullptr;
    const ActiveEdge* trailingL = nullptr;
    // Goes through the removed edges from left to right, skips 'I' and pairs an 'L' with the next
    // entry of the other side. For R, L, R, L the first R becomes leadingR, the middle two pair up
    // at t and the last L becomes trailingL. Two L in a row, or a second unpaired R, fail.
    for (const ActiveEdge& entry : removed) {
        const char c = Classify(entry, m_op);
        if (c == 'I')
            continue;
        if (c == 'L') {
            if (heldL != nullptr)
                return false;
            heldL = &entry;
            continue;
        }
        if (heldL != nullptr) {
            // Both sides belong to one polygon, which closes here with t on both chains. Sides of
            // different polygons are merged instead.
            if (heldL->polygon == entry.polygon) {
                if (entry.polygon == nullptr)
                    return false;
                entry.polygon->leftChain.push_back(t);
                entry.polygon->rightChain.push_back(t);
            } else if (!MergeAtPair(*heldL, entry, t, m_status, removed, m_polys, m_op)) {
                return false;
            }
            heldL = nullptr;
        } else {
            if (leadingR != nullptr)
                return false;
            leadingR = &entry;
        }
    }
    trailingL = heldL;

    // From here on the status compares at t, which the insertions below rely on.
    MoveTo(t);

    std::size_t newCount = 0;
    for (const EdgeId& e : starts) {
        // The anchor is set before the insertion, since the order reads the anchors.
        m_anchors[e] = t;
        if (!m_status.insert(Key(e)).second)
            return false;
        ++newCount;
    }
    for (const EdgeId& e : crossings) {
        FloatPoint p0, p1;
        EdgeEndpoints(m_ops, e, p0, p1);
        // Edges that have an end at t do not go on past it. The others return as fresh keys
        // without polygon or flags, which the loop over the remaining new edges checks.
        if (PointsDiffer(t, p0) && PointsDiffer(t, p1)) {
            m_anchors[e] = t;
            if (m_status.insert(Key(e)).second)
                ++newCount;
        }
    }

    // Used when leadingR and trailingL both have no new edge to go on with: their polygons become
    // one, and the one of trailingL is retired after its chains were used.
    const auto join = [&]() {
        if (trailingL->polygon == nullptr || leadingR->polygon == nullptr)
            return false;
        JoinPartialPolygons(*trailingL, *leadingR, m_status, t, m_op);
        m_polys.Retire(trailingL->polygon);
        return true;
    };

    if (newCount > 0) {
        auto leftIt = m_status.end();
        auto firstNew = m_status.begin();
        FloatPoint meet;
        if (left != nullptr) {
            // `left` is a copy, so the entry itself is looked up again at the new position.
            leftIt = Find(left->edge);
            if (leftIt == m_status.end())
                return false;
            firstNew = std::next(leftIt);
            if (firstNew != m_status.end() && IntersectEdges(m_ops, left->edge, firstNew->edge, meet) &&
                SweepOrderLess(t, meet))
                QueueCrossing(meet, left->edge, firstNew->edge);
        }
        auto rightIt = m_status.end();
        if (right != nullptr) {
            rightIt = Find(right->edge);
            if (rightIt == m_status.end())
                return false;
            // Only crossings below the current point: one at t itself would be an edge through t,
            // which the neighbour search has already taken out.
            if (rightIt != m_status.begin()) {
                const auto before = std::prev(rightIt);
                if (IntersectEdges(m_ops, before->edge, right->edge, meet) && SweepOrderLess(t, meet))
                    QueueCrossing(meet, before->edge, right->edge);
            }
        }
        std::vector<EdgeStatus::iterator>& news = m_news;
        news.clear();
        for (auto n = firstNew; n != rightIt; ++n)
            news.push_back(n);
        // The new edges must be exactly the entries between the two neighbours.
        if (news.size() != newCount)
            return false;

        // Flags to the left of the lowest entry, where no edge lies.
        const EdgeFlags outside{'N', 'N'};
        std::size_t handled = 0;
        bool leadingPending = false;
        if (leadingR != nullptr) {
            if (left == nullptr)
                return false;
            EdgeFlags flags = FlagsOf(*left);
            bool settled = false;
            // Carries flags from the left neighbour across the new edges up to the first that is
            // not 'I'; it continues the polygon of leadingR. If all are 'I', leadingR stays
            // pending.
            while (handled < news.size()) {
                const ActiveEdge& e = *news[handled++];
                SetFlags(e, FlagsRightOf(e.edge, flags));
                const char c = Classify(e, m_op);
                if (c == 'I') {
                    flags = FlagsOf(e);
                    continue;
                }
                if (c == 'L' || leadingR->polygon == nullptr)
                    return false;
                ExtendPartialPolygon(e, *leadingR->polygon, t, m_op);
                settled = true;
                break;
            }
            leadingPending = !settled;
        }

        std::size_t remainingEnd = news.size();
        bool trailingPending = false;
        if (trailingL != nullptr) {
            if (handled < news.size()) {
                if (right == nullptr)
                    return false;
                const ActiveEdge* onRight = &*rightIt;
                std::size_t j = news.size();
                char c = 'I';
                // The same walk from the right neighbour leftwards, stopping at `handled` so that
                // it does not take an edge the first walk used.
                for (;;) {
                    const ActiveEdge& e = *news[--j];
                    SetFlags(e, FlagsLeftOf(*onRight));
                    c = Classify(e, m_op);
                    if (c != 'I' || j == handled)
                        break;
                    onRight = &e;
                }
                if (j == handled && c != 'L') {
                    trailingPending = true;
                    remainingEnd = handled;
                } else {
                    if (c != 'L' || trailingL->polygon == nullptr)
                        return false;
                    ExtendPartialPolygon(*news[j], *trailingL->polygon, t, m_op);
                    remainingEnd = j;
                }
            } else {
                trailingPending = true;
            }
        }

        // leadingR can be pending only when its walk used up all new edges. With two new edges,
        // both 'I', handled and remainingEnd are 2, and trailingL and leadingR are joined. One
        // pending alone has no partner and fails.
        if (handled >= remainingEnd) {
            if (leadingPending && trailingPending) {
                if (!join())
                    return false;
            } else if (leadingPending || trailingPending) {
                return false;
            }
        }

        PartialPolygon* open = nullptr;
        bool haveOuter = false;
        // What neither walk took opens new polygons. With four new edges, leadingR taking index 0
        // and trailingL index 3, indices 1 and 2 are left: the first opens a polygon and the
        // second is attached to it.
        for (std::size_t j = handled; j < remainingEnd; ++j) {
            const auto n = news[j];
            const ActiveEdge& e = *n;
            if (e.polygon != nullptr || e.insideArgument != 'X' || e.insideBag != 'X')
                return false;
            // Going left to right means that the entry before already has its flags.
            SetFlags(e, FlagsRightOf(e.edge, n == m_status.begin() ? outside : FlagsOf(*std::prev(n))));
            const char c = Classify(e, m_op);
            if (c == 'I')
                continue;
            if (open != nullptr) {
                AttachEdge(e, *open, m_op);
                open = nullptr;
                continue;
            }
            open = &StartPartialPolygon(m_polys, e, t, m_op);
            if (c == 'L') {
                haveOuter = true;
            } else if (!haveOuter) {
                // A polygon that opens with the other side than 'L' has to lie inside another: the
                // nearest entry to the left that is not 'I' must be an 'L'.
                for (auto k = n; k != m_status.begin();) {
                    --k;
                    const char ck = Classify(*k, m_op);
                    if (ck == 'I')
                        continue;
                    haveOuter = ck == 'L';
                    break;
                }
                if (!haveOuter)
                    return false;
            }
        }
        if (open != nullptr)
            return false;
    } else {
        // Nothing goes on above t, so left and right become neighbours and may cross later.
        FloatPoint meet;
        if (left != nullptr && right != nullptr && IntersectEdges(m_ops, left->edge, right->edge, meet) &&
            SweepOrderLess(t, meet))
            QueueCrossing(meet, left->edge, right->edge);
        // Loops are closed, so a point where edges stop without a successor has at least two of
        // them.
        if (removed.size() < 2)
            return false;
        if (leadingR != nullptr && trailingL != nullptr) {
            if (!join())
                return false;
        } else if (leadingR != nullptr || trailingL != nullptr) {
            return false;
        }
    }

    // Done last, after the removed entries of these edges have been used.
    for (const EdgeId& e : ends)
        m_anchors.erase(e);
    return true;
}

} // namespace

bool SweepPolygonOperands(SetOperands operands, PolygonBag::SetOp op, PolygonBag& result)
{
    PolygonSweeper sweeper(operands, op);
    return sweeper.Run(result);
}
