#pragma once

#include "tasks/Executor.h"

#include <memory>

namespace OperationChain {

// Runs each item at once on the posting thread. Stateless: any thread, no lock, no allocation.
class ImmediateExecutor final : public Executor {
public:
    ~ImmediateExecutor() override = default;
    void Execute(WorkItem work) override;
};

// The process-wide immediate executor: the fallback of chain steps whose channel cannot be
// resolved and the executor of every loop decision. Any thread; never null.
const std::shared_ptr<ImmediateExecutor>& ProcessImmediateExecutor() noexcept;

} // namespace OperationChain
