/*
 * Keeps posting and draining on opposite queues by flipping one flag.
 */
#include "tasks/NonRecurrentExecutor.h"

namespace OperationChain {

NonRecurrentExecutor::NonRecurrentExecutor(std::size_t capacity) : queueA_(capacity), queueB_(capacity) {}

NonRecurrentExecutor::~NonRecurrentExecutor() = default;

void NonRecurrentExecutor::Execute(WorkItem work)
{
    if (swap_.load()) {
        queueA_.Execute(std::move(work));
    } else {
        queueB_.Execute(std::move(work));
    }
    work.Reset();
}

void NonRecurrentExecutor::ConsumeAll()
{
    bool old = swap_.load();
    // Starting from false, posts have gone to queueB_; the exchange returns false, so queueB_ is
    // drained while its items post into queueA_.
    old = swap_.exchange(!old);
    if (old) {
        queueA_.ConsumeAll();
    } else {
        queueB_.ConsumeAll();
    }
}

bool NonRecurrentExecutor::HasWork()
{
    return swap_.load() ? queueA_.HasWork() : queueB_.HasWork();
}

} // namespace OperationChain
