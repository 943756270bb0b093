#include "tasks/ThreadWorkWaiter.h"

namespace OperationChain {

ThreadWorkWaiter::ThreadWorkWaiter(std::shared_ptr<std::condition_variable> wake,
                                   std::shared_ptr<std::mutex> mutex,
                                   std::vector<std::shared_ptr<WorkConsumer>> consumers)
    : mutex_(std::move(mutex)), wake_(std::move(wake)), consumers_(std::move(consumers))
{
}

// Queued work is left to the consumers' own destruction; the owner drains first when it wants to.
ThreadWorkWaiter::~ThreadWorkWaiter() = default;

void ThreadWorkWaiter::ConsumeAll()
{
    for (const auto& consumer : consumers_) {
        consumer->ConsumeAll();
    }
}

bool ThreadWorkWaiter::HasWork()
{
    for (const auto& consumer : consumers_) {
        if (consumer->HasWork()) {
            return true;
        }
    }
    return false;
}

bool ThreadWorkWaiter::Wait()
{
    std::unique_lock lock(*mutex_);
    for (;;) {
        if (woken_) {
            woken_ = false;
            return false;
        }
        if (HasWork()) {
            return true;
        }
        wake_->wait(lock);
    }
}

void ThreadWorkWaiter::Wake()
{
    {
        std::lock_guard lock(*mutex_);
        woken_ = true;
    }
    wake_->notify_all();
}

void ThreadWorkWaiter::WaitAndConsume()
{
    Wait();
    ConsumeAll();
}

} // namespace OperationChain
