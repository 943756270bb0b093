#pragma once

#include <cstddef>

#if defined(__SANITIZE_THREAD__)
#include <deque>
#include <mutex>
#else
#include <readerwriterqueue/readerwriterqueue.h>
#endif

namespace Atomic::detail {

// A single-producer, single-consumer FIFO of pointers: five 512-slot blocks in a ring, one more
// block whenever all are full.
//
// ThreadSanitizer cannot follow the queue's fence-based hand-over, so sanitized builds use a
// locked deque with the same interface; every other build uses the lock-free queue.
template <class T> class CommandQueue {
public:
#if defined(__SANITIZE_THREAD__)
    // Producer thread. False when memory ran out.
    bool Enqueue(T item)
    {
        std::lock_guard lock(m_mutex);
        m_items.push_back(item);
        return true;
    }
    // Consumer thread.
    bool TryDequeue(T& item)
    {
        std::lock_guard lock(m_mutex);
        if (m_items.empty()) {
            return false;
        }
        item = m_items.front();
        m_items.pop_front();
        return true;
    }

private:
    std::mutex m_mutex;
    std::deque<T> m_items;
#else
    bool Enqueue(T item)
    {
        return m_queue.enqueue(item);
    }
    bool TryDequeue(T& item)
    {
        return m_queue.try_dequeue(item);
    }

private:
    // (size + 2 * 512 - 3) / (512 - 1) blocks: 1534 slots give five.
    static constexpr std::size_t kInitialSlots = 1534;
    moodycamel::ReaderWriterQueue<T, 512> m_queue{kInitialSlots};
#endif
};

} // namespace Atomic::detail
