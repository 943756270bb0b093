#include "tasks/LockFreeQueueExecutor.h"

namespace OperationChain {

LockFreeQueueExecutor::LockFreeQueueExecutor(std::size_t capacity) : queue_(capacity) {}

// The queue destroys the items still in it without running them.
LockFreeQueueExecutor::~LockFreeQueueExecutor() = default;

void LockFreeQueueExecutor::Execute(WorkItem work)
{
    queue_.try_enqueue(std::move(work));
    work.Reset();
}

void LockFreeQueueExecutor::ConsumeAll()
{
    WorkItem slot;
    // Dequeuing into the slot destroys the item that ran before.
    while (queue_.try_dequeue(slot)) {
        detail::RunWorkItem(slot);
    }
}

bool LockFreeQueueExecutor::HasWork()
{
    return queue_.peek() != nullptr;
}

} // namespace OperationChain
