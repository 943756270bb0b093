#pragma once

#include "XqBase/common/MoveOnlyFunction.h"

namespace OperationChain {

// The unit of cross-thread work: its callable lives in 512 inline bytes.
using WorkItem = MoveOnlyFunction<512, void()>;

// Producing side: takes a work item and runs it at once or queues it. The caller gives the item up;
// Execute destroys its own argument before it returns, in every case.
class Executor {
public:
    virtual ~Executor() = default;
    virtual void Execute(WorkItem work) = 0;
};

// Consuming side: runs what has been queued, on the calling thread.
class WorkConsumer {
public:
    virtual ~WorkConsumer() = default;
    virtual void ConsumeAll() = 0;
    virtual bool HasWork() = 0;
};

// A queue-based executor: one side posts through Execute, the queue's owner drains it.
class WorkConsumerExecutor : public WorkConsumer, public Executor {};

namespace detail {
// Runs one item at the edge of an executor: an exception thrown by the item ends that item (and
// the chain it belongs to) and is reported as a diagnostic, never passed on to the draining thread.
void RunWorkItem(WorkItem& work) noexcept;
} // namespace detail

} // namespace OperationChain
