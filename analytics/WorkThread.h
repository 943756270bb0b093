#pragma once

#include "XqBase/Util/Thread.h"
#include "tasks/Executor.h"

#include <atomic>
#include <memory>
#include <utility>

namespace OperationChain {
class NotifyExecutor;
class ThreadWorkWaiter;
} // namespace OperationChain

namespace Analytics {

// One named thread ("Analytics::WorkThread") that runs posted work items one after another, in
// posting order, and sleeps while there are none.
class WorkThread final : public OperationChain::Executor {
public:
    // Any thread; starts the thread. Allocates.
    WorkThread();
    // Not on the thread itself: Stop, then releases the queue (items posted after Stop are
    // destroyed unrun).
    ~WorkThread() override;
    WorkThread(const WorkThread&) = delete;
    WorkThread& operator=(const WorkThread&) = delete;

    // Any thread; returns at once. Takes the queue's lock briefly; may allocate (the queue grows,
    // so no item is lost).
    void Execute(OperationChain::WorkItem work) override;

    // Not on the thread itself; blocks. Ends the thread after the pass it is in, then runs on the
    // calling thread whatever is still queued. Later calls do nothing.
    void Stop();

private:
    using Queues = std::pair<std::shared_ptr<OperationChain::NotifyExecutor>,
                             std::shared_ptr<OperationChain::ThreadWorkWaiter>>;
    WorkThread(Queues queues, Util::Thread::Priority priority);
    void Loop();

    std::shared_ptr<OperationChain::NotifyExecutor> m_queue;
    std::shared_ptr<OperationChain::ThreadWorkWaiter> m_waiter;
    std::atomic<bool> m_stop{false};
    bool m_stopped = false; // owner side only
    std::unique_ptr<Util::FunctionThread> m_thread;
};

} // namespace Analytics
