#pragma once

#include "tasks/Executor.h"
#include "tasks/ReaderWriterQueue.h"

#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>

namespace OperationChain {

// A fixed-size queue guarded by a mutex shared with the consumer thread's ThreadWorkWaiter; each
// post wakes the sleeping consumer. Created through std::make_shared (64-byte aligned).
class NotifyExecutor final : public WorkConsumerExecutor {
public:
    NotifyExecutor(std::size_t capacity, std::shared_ptr<std::condition_variable> wake,
                   std::shared_ptr<std::mutex> mutex);
    ~NotifyExecutor() override;

    // Any thread: takes the shared mutex briefly, never waits for a running item; no allocation.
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
};

} // namespace OperationChain
