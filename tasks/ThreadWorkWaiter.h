#pragma once

#include "tasks/Executor.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

namespace OperationChain {

// Lets one consumer thread sleep until any of its consumers has work, and drains them all.
class ThreadWorkWaiter final : public WorkConsumer {
public:
    ThreadWorkWaiter(std::shared_ptr<std::condition_variable> wake, std::shared_ptr<std::mutex> mutex,
                     std::vector<std::shared_ptr<WorkConsumer>> consumers);
    ~ThreadWorkWaiter() override;

    // Consumer thread: drains every consumer in order.
    void ConsumeAll() override;
    // Consumer thread, under the shared mutex while waiting.
    bool HasWork() override;

    // Consumer thread; blocks. True when work is waiting, false when Wake ended the wait (a Wake
    // is reported even when work is waiting; the next Wait then returns true at once).
    bool Wait();
    // Any thread; takes the shared mutex briefly.
    void Wake();
    // Consumer thread; blocks: Wait, then ConsumeAll whatever ended the wait.
    void WaitAndConsume();

private:
    bool woken_ = false;
    std::shared_ptr<std::mutex> mutex_;
    std::shared_ptr<std::condition_variable> wake_;
    std::vector<std::shared_ptr<WorkConsumer>> consumers_;
};

} // namespace OperationChain
