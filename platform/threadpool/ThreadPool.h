#pragma once

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>

// A pool of worker threads that runs submitted jobs once each.
//
// Jobs are submitted through a Group, which carries the priority and the long-running hint of
// its jobs and can wait for them or cancel those that have not started. Workers always take the
// oldest job of the highest priority that has one. A long-running job may make the pool add a
// thread (up to its maximum) instead of waiting for a busy one to come free.
//
// A job that throws is caught at the pool's edge; the exception is dropped and the worker goes on.
// Every job's callable is destroyed on the thread that ran it (or, when cancelled, on the thread
// that cancelled it) before the group counts the job as done, so after WaitAll nothing of the
// awaited jobs is left.
namespace Platform::ThreadPool {

enum class Priority { High = 0, Normal = 1, Low = 2 };

namespace detail {
struct PoolCore;
}

class Pool {
public:
    // baseThreads: threads started as work arrives, whatever its hint (0: one per processor, at
    // least 2). maxThreads: the most threads that long-running work may grow the pool to
    // (0: four per base thread, at least 64); never below baseThreads.
    explicit Pool(unsigned baseThreads = 0, unsigned maxThreads = 0);
    // Shuts down (see Shutdown).
    ~Pool();
    Pool(const Pool&) = delete;
    Pool& operator=(const Pool&) = delete;

    // The process-wide pool; shut down when the module's static objects are destroyed.
    // Any thread.
    static Pool& Process();

    // Any thread but a worker of this pool; blocks until running jobs end.
    // From then on every Submit is refused; jobs that have not started are cancelled (their
    // callables destroyed without running); running jobs are waited for and the threads joined.
    void Shutdown();

    // Any thread; takes the pool's lock briefly.
    unsigned ThreadCount() const;

private:
    friend class Group;
    std::shared_ptr<detail::PoolCore> m_core;
};

// A set of jobs with one priority and one hint, awaited or cancelled together.
class Group {
public:
    // Any thread. The pool's state stays alive as long as the group.
    explicit Group(Priority priority = Priority::Normal, bool longRunning = true,
                   Pool& pool = Pool::Process());
    // Cancels what has not started and waits for what runs (CancelAndWait). Not from a job of
    // this group.
    ~Group();
    Group(const Group&) = delete;
    Group& operator=(const Group&) = delete;

    // Any thread, never blocks (allocates the job record). On success the callable is moved
    // out of `job`. Returns false when the pool refuses the job (it is shut down, or no thread
    // could be started); `job` is then left as it was, for the caller to run it itself.
    bool Submit(std::function<void()>& job);

    // Any thread but a job of this group; blocks until every job submitted so far has finished.
    void WaitAll();

    // Any thread but a job of this group; blocks. Jobs that have not started are cancelled:
    // their callables are destroyed unrun. Then waits for the running ones. Returns how many
    // were cancelled.
    std::size_t CancelAndWait();

    Priority GetPriority() const { return m_priority; }
    bool IsLongRunning() const { return m_longRunning; }

private:
    friend struct detail::PoolCore;
    std::shared_ptr<detail::PoolCore> m_core;
    Priority m_priority;
    bool m_longRunning;
    // Guarded by the pool's lock.
    std::size_t m_queued = 0;
    std::size_t m_running = 0;
    std::condition_variable m_idle;
};

} // namespace Platform::ThreadPool
