/*
 * Hands work to a sleeping consumer: posts enter the queue under the shared mutex, then signal the
 * condition variable.
 */
#include "tasks/NotifyExecutor.h"

namespace OperationChain {

NotifyExecutor::NotifyExecutor(std::size_t capacity, std::shared_ptr<std::condition_variable> wake,
                               std::shared_ptr<std::mutex> mutex, Capacity growth)
    : queue_(capacity), wake_(std::move(wake)), mutex_(std::move(mutex)), growth_(growth)
{
}

NotifyExecutor::~NotifyExecutor() = default;

void NotifyExecutor::Execute(WorkItem work)
{
    {
        std::lock_guard lock(*mutex_);
        if (growth_ == Capacity::Grows)
            queue_.enqueue(std::move(work));
        else
            queue_.try_enqueue(std::move(work));
    }
    // Signalled after the unlock, so the woken thread need not wait for this poster's lock.
    wake_->notify_one();
    work.Reset();
}

void NotifyExecutor::ConsumeAll()
{
    WorkItem slot;
    std::unique_lock lock(*mutex_);
    while (queue_.try_dequeue(slot)) {
        // The item may post here again, and Execute locks the same non-recursive mutex: holding it
        // would deadlock.
        lock.unlock();
        detail::RunWorkItem(slot);
        lock.lock();
    }
    slot.Reset();
}

bool NotifyExecutor::HasWork()
{
    return queue_.peek() != nullptr;
}

} // namespace OperationChain
