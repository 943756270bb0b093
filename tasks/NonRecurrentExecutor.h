#pragma once

#include "tasks/LockFreeQueueExecutor.h"

#include <atomic>
#include <cstddef>

namespace OperationChain {

// Work a channel posts to itself: two queues used alternately, so an item posted during a drain
// (also by the items being run) runs in the next drain, never in the current one.
// The channel's own thread posts and drains. Created through std::make_shared (64-byte aligned).
class NonRecurrentExecutor final : public WorkConsumerExecutor {
public:
    explicit NonRecurrentExecutor(std::size_t capacity);
    ~NonRecurrentExecutor() override;

    // Channel thread: no lock, no allocation.
    void Execute(WorkItem work) override;
    // Channel thread: switches the receiving queue, then drains the other; no lock, no allocation.
    void ConsumeAll() override;
    // Channel thread: whether the next ConsumeAll finds work.
    bool HasWork() override;

    std::size_t MaxCapacity() const { return queueA_.MaxCapacity(); }

private:
    std::atomic<bool> swap_{false};
    LockFreeQueueExecutor queueA_;
    LockFreeQueueExecutor queueB_;
};

} // namespace OperationChain
