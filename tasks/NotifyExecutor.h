#pragma once

#include "tasks/Executor.h"
#include "tasks/ReaderWriterQueue.h"

#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>

namespace OperationChain {

// A queue guarded by a mutex shared with the consumer thread's ThreadWorkWaiter; each post wakes
// the sleeping consumer. Created through std::make_shared (64-byte aligned).
class NotifyExecutor final : public WorkConsumerExecutor {
public:
    // Fixed: a post that finds the queue full is dropped, and posting never allocates (the audio
    // thread posts into such queues). Grows: a full queue takes a further block, so no post is
    // lost; for queues that only non-real-time threads feed.
    enum class Capacity { Fixed, Grows };

    NotifyExecutor(std::size_t capacity, std::shared_ptr<std::condition_variable> wake,
                   std::shared_ptr<std::mutex> mutex, Capacity growth = Capacity::Fixed);
    ~NotifyExecutor() override;

    // Any thread: takes the shared mutex briefly, never waits for a running item; allocates only
    // when a Grows queue is full.
    void Execute(WorkItem work) override;
    // The one consumer thread: items are taken under the mutex and run with it released.
    void ConsumeAll() override;
    // Consumer thread, or a waiter holding the shared mutex; no lock of its own.
    bool HasWork() override;

    std::size_t MaxCapacity() const { return queue_.max_capacity(); }

private:
    moodycamel::ReaderWriterQueue<WorkItem, 512> queue_;
    std::shared_ptr<std::condition_variable> wake_;
    std::shared_ptr<std::mutex> mutex_;
    Capacity growth_;
};

} // namespace OperationChain
