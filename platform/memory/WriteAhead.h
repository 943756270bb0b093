#pragma once

#include "platform/memory/ZeroedPages.h"

#include <atomic>
#include <cstddef>

// Keeps the pages just ahead of a writer that fills zero-filled memory in order resident, so the
// writer (an audio thread) never takes their first-write faults, while pages further on stay
// untouched and cost nothing. One background thread of the process does the work for every
// buffer; it runs while any buffer is registered.
// The buffer is planar: `lanes` ranges of `laneBytes` bytes, `laneStride` bytes apart, written at
// the same offsets (one lane per channel).
// Threads:
// - construction, destruction, Touch: any thread but the writer's; they may wait briefly for the
//   background thread's pass in progress, and construction allocates.
// - Ahead: the writer (audio thread); one atomic operation, no lock, no wait, no system call.
// - ResidentBytes: any thread.
namespace XqPlatform::Memory {

class WriteAhead {
public:
    // The pages must outlive this object.
    WriteAhead(const ZeroedPages& pages, std::size_t lanes, std::size_t laneStride, std::size_t laneBytes);
    ~WriteAhead();
    WriteAhead(const WriteAhead&) = delete;
    WriteAhead& operator=(const WriteAhead&) = delete;

    // Asks for each lane's first `end` bytes to be made resident soon. A smaller value than an
    // earlier one asks nothing more.
    void Ahead(std::size_t end) noexcept
    {
        std::size_t wanted = m_wanted.load(std::memory_order_relaxed);
        while (end > wanted && !m_wanted.compare_exchange_weak(wanted, end, std::memory_order_relaxed)) {
        }
    }
    // Makes each lane's first `end` bytes resident now, on the calling thread.
    void Touch(std::size_t end) noexcept;
    // Bytes of each lane made resident so far.
    std::size_t ResidentBytes() const noexcept { return m_done.load(std::memory_order_acquire); }

private:
    friend struct WriteAheadRegistry;
    // Populates [resident, end) of every lane; false when there was nothing to do. Callers hold
    // the registry's lock.
    bool PopulateTo(std::size_t end) noexcept;

    const ZeroedPages& m_pages;
    std::size_t m_lanes;
    std::size_t m_laneStride;
    std::size_t m_laneBytes;
    std::atomic<std::size_t> m_wanted{0};
    std::atomic<std::size_t> m_done{0};
};

} // namespace XqPlatform::Memory
