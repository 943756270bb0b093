#pragma once

#include "platform/threadpool/ThreadPool.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

namespace Util {

// Runs pieces of background work on the thread pool, or on the calling thread when the queue is
// synchronous or the pool refuses the work: a submitted callable is never lost.
//
// A callable that throws is stopped at the queue's edge wherever it runs; callables report
// failure by their own means.
class TaskQueue {
public:
    struct Options {
        // Zero: use the thread pool; anything else makes the queue synchronous.
        std::int32_t synchronous = 0;
        // 0 or 1: high pool priority, 4: low, anything else: normal.
        std::int32_t priority = 2;
    };

    explicit TaskQueue(bool synchronous);
    explicit TaskQueue(const Options& options);
    // Work goes to `pool` instead of the process-wide pool; it must outlive the queue.
    TaskQueue(bool synchronous, Platform::ThreadPool::Pool& pool);
    // Any thread but a callable of this queue; blocks. Callables not started yet are destroyed
    // without running; running ones are waited for.
    virtual ~TaskQueue();
    TaskQueue(const TaskQueue&) = delete;
    TaskQueue& operator=(const TaskQueue&) = delete;

    // Any thread; no lock.
    bool UsesThreadPool() const { return m_useThreadPool; }

    // Any thread, at the same time too; never blocks on other work (allocates one record). The
    // queue runs its own copy once, on a pool thread or before Submit returns.
    void Submit(const std::function<void()>& callable);

    // Any thread but a callable of this queue; blocks until everything submitted so far has
    // finished. Cancels nothing.
    void WaitForAll();

    // Any thread but a callable of this queue; blocks. Calls fn(start, length) for consecutive
    // chunks of `stride` indices (the last one shorter) covering [0, count), in parallel where
    // possible, and returns when all have finished. A stride of 0 calls nothing.
    void IterateWithStride(unsigned count, unsigned stride,
                           const std::function<void(unsigned, unsigned)>& fn);

private:
    friend class TaskQueueTestPeer;

    // Calls fn(i) for every i in [0, count), one pool job each, and waits for them.
    void iterateHelper(int count, std::function<void(unsigned)>&& fn);

    Platform::ThreadPool::Group& environment();

    bool m_useThreadPool;
    Platform::ThreadPool::Priority m_priority;
    Platform::ThreadPool::Pool& m_pool;
    // Made by the first Submit; installed once by compare-and-swap.
    std::atomic<Platform::ThreadPool::Group*> m_environment{nullptr};
};

} // namespace Util
