#pragma once

#include "tasks/ReaderWriterQueue.h"

#include <cstddef>

namespace Atomic::detail {

// A single-producer, single-consumer FIFO of pointers: five 512-slot blocks in a ring, one more
// block whenever all are full.
template <class T> class CommandQueue {
public:
    // Producer thread. False when memory ran out.
    bool Enqueue(T item)
    {
        return m_queue.enqueue(item);
    }
    // Consumer thread.
    bool TryDequeue(T& item)
    {
        return m_queue.try_dequeue(item);
    }

private:
    // (size + 2 * 512 - 3) / (512 - 1) blocks: 1534 slots give five.
    static constexpr std::size_t kInitialSlots = 1534;
    moodycamel::ReaderWriterQueue<T, 512> m_queue{kInitialSlots};
};

} // namespace Atomic::detail
