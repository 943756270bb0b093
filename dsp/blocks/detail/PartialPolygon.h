#pragma once

#include "dsp/blocks/PolygonSweep.h"

#include <cstddef>
#include <list>
#include <memory>
#include <memory_resource>
#include <new>
#include <set>
#include <vector>

// Active edges of the polygon sweep and the partial result polygons that follow them down the plane.
// Used only by the sweep; everything lives for one set operation.

struct PartialPolygon {
    PartialPolygon() = default;
    // Chains from `chains`. Chains swap between polygons (a closed polygon becomes a hole), so every
    // polygon of one sweep takes them from the same resource.
    explicit PartialPolygon(std::pmr::memory_resource* chains) : leftChain(chains), rightChain(chains) {}

    std::pmr::vector<FloatPoint> leftChain;
    std::pmr::vector<FloatPoint> rightChain;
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
// Nodes of the sweep's ordered sets, by size: a node given back is the next one of its size handed
// out, with no size-class search and no virtual call. Memory goes back when the pool goes.
class SweepNodePool {
public:
    SweepNodePool() = default;
    SweepNodePool(const SweepNodePool&) = delete;
    SweepNodePool& operator=(const SweepNodePool&) = delete;

    static constexpr std::size_t Granule = 16;
    static constexpr bool Pooled(std::size_t bytes, std::size_t alignment)
    {
        return alignment <= Granule && bytes > 0 && ClassOf(bytes) < Classes;
    }
    void* Allocate(std::size_t bytes)
    {
        FreeNode*& head = m_free[ClassOf(bytes)];
        if (head == nullptr)
            return m_arena.allocate(ClassOf(bytes) * Granule, Granule);
        FreeNode* node = head;
        head = node->next;
        return node;
    }
    void Deallocate(void* p, std::size_t bytes)
    {
        FreeNode*& head = m_free[ClassOf(bytes)];
        head = ::new (p) FreeNode{head};
    }

private:
    struct FreeNode {
        FreeNode* next;
    };
    static constexpr std::size_t Classes = 16;
    static constexpr std::size_t ClassOf(std::size_t bytes) { return (bytes + Granule - 1) / Granule; }

    std::pmr::monotonic_buffer_resource m_arena;
    FreeNode* m_free[Classes] = {};
};

template <class T> class SweepNodeAllocator {
public:
    using value_type = T;

    explicit SweepNodeAllocator(SweepNodePool& pool) noexcept : m_pool(&pool) {}
    template <class U> SweepNodeAllocator(const SweepNodeAllocator<U>& other) noexcept : m_pool(other.Pool()) {}

    T* allocate(std::size_t n)
    {
        if (n == 1 && SweepNodePool::Pooled(sizeof(T), alignof(T)))
            return static_cast<T*>(m_pool->Allocate(sizeof(T)));
        return std::allocator<T>{}.allocate(n);
    }
    void deallocate(T* p, std::size_t n) noexcept
    {
        if (n == 1 && SweepNodePool::Pooled(sizeof(T), alignof(T)))
            m_pool->Deallocate(p, sizeof(T));
        else
            std::allocator<T>{}.deallocate(p, n);
    }
    SweepNodePool* Pool() const noexcept { return m_pool; }

private:
    SweepNodePool* m_pool;
};
template <class T, class U> bool operator==(const SweepNodeAllocator<T>& a, const SweepNodeAllocator<U>& b) noexcept
{
    return a.Pool() == b.Pool();
}

using EdgeStatus = std::set<ActiveEdge, ActiveEdgeOrder, SweepNodeAllocator<ActiveEdge>>;

// The sweep's polygons in order of creation. Polygons that leave the list are kept (retired) until
// the call ends, so that no entry can ever point at freed memory.
struct PartialPolygonList {
    // The chains of every polygon of the sweep, given back all at once when the list goes: they
    // grow point by point, and one heap block per growth step showed in the profile. Declared
    // first, so that it outlives the polygons.
    std::pmr::monotonic_buffer_resource chains;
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
