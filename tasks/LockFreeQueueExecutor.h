#pragma once

#include "tasks/Executor.h"
#include "tasks/ReaderWriterQueue.h"

#include <cstddef>

namespace OperationChain {

// A fixed-size lock-free queue for one producer thread and one consumer thread. The requested
// capacity is a lower bound (1024 gives 2044 slots); a full queue drops the item silently.
// Created through std::make_shared (64-byte aligned: the queue keeps its indices on separate
// cache lines).
class LockFreeQueueExecutor final : public WorkConsumerExecutor {
public:
    explicit LockFreeQueueExecutor(std::size_t capacity);
    ~LockFreeQueueExecutor() override;

    // Producer thread: no lock, no allocation.
    void Execute(WorkItem work) override;
    // Consumer thread: runs items until the queue is seen empty; no lock, no allocation.
    void ConsumeAll() override;
    // Consumer thread: no lock, no allocation.
    bool HasWork() override;

    // How many items the queue holds at most.
    std::size_t MaxCapacity() const { return queue_.max_capacity(); }

private:
    moodycamel::ReaderWriterQueue<WorkItem, 512> queue_;
};

} // namespace OperationChain
