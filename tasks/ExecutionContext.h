#pragma once

#include "tasks/ArenaBlock.h"
#include "tasks/Executor.h"

#include <cstdint>
#include <memory>

namespace OperationChain {

class ExecutorMap;

// Travels with a running chain from work item to work item: the executor that runs the current
// step and the arena blocks that hold the chain's nodes. Move-only; touched only by the thread
// that currently runs one of the chain's work items.
class ExecutionContext {
public:
    // A context for code running on `channel`: its current executor is that channel's immediate
    // executor (empty when the map is gone). Makes one arena block; throws std::bad_alloc only
    // when memory is exhausted.
    ExecutionContext(const std::weak_ptr<ExecutorMap>& map, int channel);
    ExecutionContext(ExecutionContext&& other) noexcept = default;
    ExecutionContext& operator=(ExecutionContext&& other) noexcept;
    ExecutionContext(const ExecutionContext&) = delete;
    ExecutionContext& operator=(const ExecutionContext&) = delete;
    ~ExecutionContext();

    // Records the executor of the current step, except the process-wide immediate executor
    // (inline work does not change the thread, so the channel stays what it was).
    void SetExecutor(std::weak_ptr<Executor> executor) noexcept;
    const std::weak_ptr<Executor>& CurrentExecutor() const noexcept { return executor_; }

    ArenaList& Arena() noexcept { return arena_; }

    // Counts steps handed to a queue-based executor, so that a loop can tell a round that never
    // unwound the stack.
    void NoteQueuedHop() noexcept { ++queuedHops_; }
    std::uint64_t QueuedHops() const noexcept { return queuedHops_; }

private:
    std::weak_ptr<Executor> executor_;
    ArenaList arena_;
    std::uint64_t queuedHops_ = 0;
};

namespace detail_OperationChain {

// A prepared unit of a chain and the executor it must run on.
struct WorkInfo {
    std::weak_ptr<Executor> executor;
    WorkItem work;

    // Hands the work to its executor; when the executor is gone, the work is destroyed unrun
    // (which gives up the rest of the chain). Reports nothing.
    void Dispatch() noexcept;
};

} // namespace detail_OperationChain

} // namespace OperationChain
