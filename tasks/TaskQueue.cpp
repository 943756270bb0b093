#include "tasks/TaskQueue.h"

#include <algorithm>
#include <cstdint>

namespace Util {

namespace {

using Platform::ThreadPool::Group;
using Platform::ThreadPool::Priority;

Priority PriorityFromLevel(std::int32_t level)
{
    if (level == 0 || level == 1) {
        return Priority::High;
    }
    if (level == 4) {
        return Priority::Low;
    }
    return Priority::Normal;
}

void RunContained(const std::function<void()>& fn)
{
    try {
        fn();
    } catch (...) {
        // The same edge as on a pool thread: nothing escapes a job.
    }
}

// Submits `job` to `group`; runs it on the calling thread when the pool refuses it.
void SubmitOrRun(Group& group, std::function<void()> job)
{
    if (!group.Submit(job)) {
        RunContained(job);
    }
}

} // namespace

TaskQueue::TaskQueue(bool synchronous) : TaskQueue(synchronous, Platform::ThreadPool::Pool::Process()) {}

TaskQueue::TaskQueue(const Options& options) : TaskQueue(options.synchronous != 0)
{
    m_priority = PriorityFromLevel(options.priority);
}

TaskQueue::TaskQueue(bool synchronous, Platform::ThreadPool::Pool& pool)
    : m_useThreadPool(!synchronous), m_priority(Priority::Normal), m_pool(pool)
{
}

TaskQueue::~TaskQueue()
{
    delete m_environment.exchange(nullptr);
}

Group& TaskQueue::environment()
{
    Group* current = m_environment.load(std::memory_order_acquire);
    if (current != nullptr) {
        return *current;
    }
    auto* made = new Group(m_priority, true, m_pool);
    if (m_environment.compare_exchange_strong(current, made, std::memory_order_acq_rel)) {
        return *made;
    }
    delete made;
    return *current;
}

void TaskQueue::Submit(const std::function<void()>& callable)
{
    if (!m_useThreadPool) {
        RunContained(callable);
        return;
    }
    SubmitOrRun(environment(), callable);
}

void TaskQueue::WaitForAll()
{
    if (!m_useThreadPool) {
        return;
    }
    if (Group* group = m_environment.load(std::memory_order_acquire)) {
        group->WaitAll();
    }
}

void TaskQueue::IterateWithStride(unsigned count, unsigned stride,
                                  const std::function<void(unsigned, unsigned)>& fn)
{
    if (stride == 0) {
        return;
    }
    // 64-bit steps, so that a stride near the top of the range cannot wrap the loop around.
    const std::uint64_t end = count;
    if (!m_useThreadPool || count <= 1) {
        for (std::uint64_t start = 0; start < end; start += stride) {
            const auto length = static_cast<unsigned>(std::min<std::uint64_t>(end - start, stride));
            RunContained([&fn, start, length] { fn(static_cast<unsigned>(start), length); });
        }
        return;
    }
    // A group of its own, so that the wait covers exactly these chunks.
    Group chunks(m_priority, true, m_pool);
    for (std::uint64_t start = 0; start < end; start += stride) {
        const auto first = static_cast<unsigned>(start);
        const auto length = static_cast<unsigned>(std::min<std::uint64_t>(end - start, stride));
        SubmitOrRun(chunks, [fn, first, length] { fn(first, length); });
    }
    chunks.WaitAll();
}

void TaskQueue::iterateHelper(int count, std::function<void(unsigned)>&& fn)
{
    if (count == 1) {
        RunContained([&fn] { fn(0); });
        return;
    }
    Group items(m_priority, true, m_pool);
    for (int i = 0; i < count; ++i) {
        const auto index = static_cast<unsigned>(i);
        SubmitOrRun(items, [fn, index] { fn(index); });
    }
    items.WaitAll();
}

} // namespace Util
