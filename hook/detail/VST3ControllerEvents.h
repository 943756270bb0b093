#pragma once

#include "hook/VST3Plugin.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace Hook {

// MIDI-controller parameter changes on their way to the processing thread: a bounded lock-free
// queue for several producers, consumed by process only. Its cells are allocated once, so neither
// side allocates; a full queue drops the change (push answers false).
struct VST3Plugin::ControllerEvents {
    struct ControllerEvent {
        std::uint32_t word = 0;   // packed MIDI word
        std::uint32_t offset = 0; // sample offset, always 0
    };

    static constexpr std::size_t kCapacity = 4096; // a power of two

    ControllerEvents() : m_cells(std::make_unique<Cell[]>(kCapacity))
    {
        for (std::size_t i = 0; i < kCapacity; ++i)
            m_cells[i].sequence.store(i, std::memory_order_relaxed);
    }

    // Any thread.
    bool Push(const ControllerEvent& event)
    {
        std::size_t position = m_tail.load(std::memory_order_relaxed);
        for (;;) {
            Cell& cell = m_cells[position & (kCapacity - 1)];
            const std::size_t sequence = cell.sequence.load(std::memory_order_acquire);
            const auto difference = static_cast<std::ptrdiff_t>(sequence - position);
            if (difference == 0) {
                if (m_tail.compare_exchange_weak(position, position + 1, std::memory_order_relaxed)) {
                    cell.event = event;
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

    // Processing thread only.
    bool Pop(ControllerEvent& event)
    {
        const std::size_t position = m_head.load(std::memory_order_relaxed);
        Cell& cell = m_cells[position & (kCapacity - 1)];
        const std::size_t sequence = cell.sequence.load(std::memory_order_acquire);
        if (static_cast<std::ptrdiff_t>(sequence - (position + 1)) < 0)
            return false;
        event = cell.event;
        cell.sequence.store(position + kCapacity, std::memory_order_release);
        m_head.store(position + 1, std::memory_order_relaxed);
        return true;
    }

private:
    struct Cell {
        std::atomic<std::size_t> sequence{0};
        ControllerEvent event;
    };

    std::unique_ptr<Cell[]> m_cells;
    std::atomic<std::size_t> m_tail{0};
    std::atomic<std::size_t> m_head{0};
};

} // namespace Hook
