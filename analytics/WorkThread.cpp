/*
 * Work items go into a queue that one thread empties in passes. The queue and its waiter share a
 * mutex and a condition variable, which is how the sleeping loop can be woken. Stop ends the loop
 * first and then makes one last pass itself, so two threads never consume at once.
 */
#include "analytics/WorkThread.h"

#include "tasks/NotifyExecutor.h"
#include "tasks/ThreadWorkWaiter.h"

#include <condition_variable>
#include <mutex>

namespace Analytics {
namespace {

std::pair<std::shared_ptr<OperationChain::NotifyExecutor>, std::shared_ptr<OperationChain::ThreadWorkWaiter>>
MakeQueues()
{
    auto mutex = std::make_shared<std::mutex>();
    auto wake = std::make_shared<std::condition_variable>();
    auto queue = std::make_shared<OperationChain::NotifyExecutor>(
        100, wake, mutex, OperationChain::NotifyExecutor::Capacity::Grows);
    auto waiter = std::make_shared<OperationChain::ThreadWorkWaiter>(
        wake, mutex, std::vector<std::shared_ptr<OperationChain::WorkConsumer>>{queue});
    return {std::move(queue), std::move(waiter)};
}

} // namespace

// Passing the result as one pair makes both members come from the same MakeQueues call.
WorkThread::WorkThread() : WorkThread(MakeQueues(), Util::Thread::Priority::Normal) {}

WorkThread::WorkThread(Queues queues, Util::Thread::Priority priority)
    : m_queue(std::move(queues.first)), m_waiter(std::move(queues.second)),
      m_thread(std::make_unique<Util::FunctionThread>([this] { Loop(); }, "Analytics::WorkThread", priority))
{
    m_thread->Start();
}

WorkThread::~WorkThread()
{
    Stop();
}

void WorkThread::Execute(OperationChain::WorkItem work)
{
    m_queue->Execute(std::move(work));
}

void WorkThread::Stop()
{
    if (m_stopped)
        return;
    // Both flags are set before Wake: woken earlier, the loop could still read false and go back
    // to sleep.
    m_stopped = true;
    m_stop.store(true);
    m_waiter->Wake();
    m_thread->Wait();
    m_waiter->ConsumeAll();
}

void WorkThread::Loop()
{
    while (!m_stop.load()) {
        m_waiter->Wait();
        m_waiter->ConsumeAll();
    }
}

} // namespace Analytics
