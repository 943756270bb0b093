#pragma once

#include <atomic>
#include <cstddef>
#include <memory>

namespace Hook {

// A bounded lock-free queue for several producers and one consumer. Its cells are allocated
// once at construction, so neither side allocates afterwards; a full queue refuses the item
// (Push answers false). Capacity must be a power of two.
// Push: any thread, no lock, no allocation. Pop: one consumer thread only, no lock.
template <class T, std::size_t Capacity>
class BoundedQueue {
    static_assert(Capacity > 1 && (Capacity & (Capacity - 1)) == 0, "capacity must be a power of two");

public:
    static constexpr std::size_t kCapacity = Capacity;

    BoundedQueue() : m_cells(std::make_unique<Cell[]>(Capacity))
    {
        for (std::size_t i = 0; i < Capacity; ++i)
            m_cells[i].sequence.store(i, std::memory_order_relaxed);
    }

    bool Push(const T& item)
    {
        std::size_t position = m_tail.load(std::memory_order_relaxed);
        for (;;) {
            Cell& cell = m_cells[position & (Capacity - 1)];
            const std::size_t sequence = cell.sequence.load(std::memory_order_acquire);
            const auto difference = static_cast<std::ptrdiff_t>(sequence - position);
            if (difference == 0) {
                if (m_tail.compare_exchange_weak(position, position + 1, std::memory_order_relaxed)) {
                    cell.item = item;
                    cell.sequence.store(position + 1, std::memory_order_release);
                    return true;
                }
            } else if (difference < 0) {
                return false;
            } else {
                position = m_tail.load(std::memory_order_relaxed);
            }
        }
    }

    bool Pop(T& item)
    {
        const std::size_t position = m_head.load(std::memory_order_relaxed);
        Cell& cell = m_cells[position & (Capacity - 1)];
        const std::size_t sequence = cell.sequence.load(std::memory_order_acquire);
        if (static_cast<std::ptrdiff_t>(sequence - (position + 1)) < 0)
            return false;
        item = cell.item;
        cell.sequence.store(position + Capacity, std::memory_order_release);
        m_head.store(position + 1, std::memory_order_relaxed);
        return true;
    }

private:
    struct Cell {
        std::atomic<std::size_t> sequence{0};
        T item{};
    };

    std::unique_ptr<Cell[]> m_cells;
    std::atomic<std::size_t> m_tail{0};
    std::atomic<std::size_t> m_head{0};
};

} // namespace Hook
