#include "tasks/ExecutionContext.h"

#include "tasks/ExecutorMap.h"
#include "tasks/ImmediateExecutor.h"

namespace OperationChain {

ExecutionContext::ExecutionContext(const std::weak_ptr<ExecutorMap>& map, int channel)
    : arena_(ArenaBlock::Make())
{
    if (auto locked = map.lock()) {
        executor_ = locked->Find({channel, channel}, IMMEDIATE);
    }
}

ExecutionContext& ExecutionContext::operator=(ExecutionContext&& other) noexcept
{
    if (this != &other) {
        ArenaFree(arena_);
        executor_ = std::move(other.executor_);
        arena_ = std::move(other.arena_);
        queuedHops_ = other.queuedHops_;
    }
    return *this;
}

ExecutionContext::~ExecutionContext()
{
    ArenaFree(arena_);
}

void ExecutionContext::SetExecutor(std::weak_ptr<Executor> executor) noexcept
{
    const std::weak_ptr<Executor> process = ProcessImmediateExecutor();
    if (!executor.owner_before(process) && !process.owner_before(executor)) {
        return;
    }
    executor_ = std::move(executor);
}

namespace detail_OperationChain {

void WorkInfo::Dispatch() noexcept
{
    if (auto target = executor.lock()) {
        target->Execute(std::move(work));
    } else {
        work.Reset();
    }
}

} // namespace detail_OperationChain

} // namespace OperationChain
