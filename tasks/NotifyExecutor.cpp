#include "tasks/NotifyExecutor.h"

namespace OperationChain {

NotifyExecutor::NotifyExecutor(std::size_t capacity, std::shared_ptr<std::condition_variable> wake,
                               std::shared_ptr<std::mutex> mutex)
    : queue_(capacity), wake_(std::move(wake)), mutex_(std::move(mutex))
{
}

NotifyExecutor::~NotifyExecutor() = default;

void NotifyExecutor::Execute(WorkItem work)
{
    {
        std::lock_guard lock(*mutex_);
        queue_.try_enqueue(std::move(work));
    }
    wake_->notify_one();
    work.Reset();
}

void NotifyExecutor::ConsumeAll()
{
    WorkItem slot;
    std::unique_lock lock(*mutex_);
    while (queue_.try_dequeue(slot)) {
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
