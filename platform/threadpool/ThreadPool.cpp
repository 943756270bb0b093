/*
 * Runs submitted callables on worker threads that are started on demand. Group::Submit puts a job
 * in the queue of its priority and may start a worker; each worker loops in WorkerMain, popping a
 * job, running it without the lock and waking the job's group once that has nothing queued or
 * running. One mutex in the shared core guards the queues, the thread list and the groups'
 * counters. Shutdown and CancelAndWait take jobs out under that mutex, destroy them after
 * releasing it and then wait for running work.
 */
#include "platform/threadpool/ThreadPool.h"

#include "platform/threads/ThreadSupport.h"

#include <pthread.h>

#include <algorithm>
#include <array>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace Platform::ThreadPool {

namespace detail {

struct Job {
    std::function<void()> fn;
    // Not owned. It stays valid while the job is queued or running, because ~Group waits until
    // both of its counts are zero.
    Group* group = nullptr;
};

struct PoolCore {
    PoolCore(unsigned base, unsigned max) : baseThreads(base), maxThreads(max) {}

    const unsigned baseThreads;
    const unsigned maxThreads;

    mutable std::mutex mutex;
    std::condition_variable workAvailable;
    std::array<std::deque<Job>, 3> queues; // by Priority
    std::size_t queuedTotal = 0;
    unsigned idleWorkers = 0;
    bool stopping = false;
    std::vector<std::thread> threads;

    // With `mutex` held. Starts one more worker; false when the system refused the thread.
    bool StartWorker()
    {
        try {
            threads.emplace_back([this] { WorkerMain(); });
            return true;
        } catch (const std::system_error&) {
            return false;
        }
    }

    bool PopJob(Job& out)
    {
        for (auto& queue : queues) {
            if (!queue.empty()) {
                out = std::move(queue.front());
                queue.pop_front();
                --queuedTotal;
                return true;
            }
        }
        return false;
    }

    void WorkerMain()
    {
        pthread_setname_np(pthread_self(), "XqPool Worker");
        XqPlatform::Threads::PrepareThreadSignalStack();
        std::unique_lock lock(mutex);
        for (;;) {
            Job job;
            if (!PopJob(job)) {
                // Checked only when no job is left; Shutdown empties the queues under the same
                // lock that sets the flag.
                if (stopping) {
                    return;
                }
                ++idleWorkers;
                workAvailable.wait(lock, [this] { return stopping || queuedTotal > 0; });
                --idleWorkers;
                continue;
            }
            Group* group = job.group;
            --group->m_queued;
            ++group->m_running;
            lock.unlock();
            try {
                job.fn();
            } catch (...) {
                // Nothing above the pool could catch it; the job simply ends here.
            }
            // The callable goes while the group still counts the job as running and the lock is
            // free, so its captures are gone before WaitAll can return and their destructors may
            // take the lock themselves.
            try {
                job.fn = nullptr;
            } catch (...) {
            }
            lock.lock();
            --group->m_running;
            // Notifying with the lock held keeps the group alive: a waiting ~Group cannot return
            // before the lock is released, and the worker does not touch the group for this job
            // afterwards.
            if (group->m_running == 0 && group->m_queued == 0) {
                group->m_idle.notify_all();
            }
        }
    }

    // With `mutex` held: takes every queued job of `group` (or of all groups when null) out.
    void TakeQueued(Group* group, std::vector<Job>& out)
    {
        for (auto& queue : queues) {
            for (auto it = queue.begin(); it != queue.end();) {
                if (group == nullptr || it->group == group) {
                    out.push_back(std::move(*it));
                    it = queue.erase(it);
                    --queuedTotal;
                } else {
                    ++it;
                }
            }
        }
        // `out` must be empty on entry, since every entry lowers its group's count. With three
        // queued jobs and none running the count goes 3, 2, 1, 0 and the last step wakes the
        // waiters.
        for (Job& job : out) {
            --job.group->m_queued;
            if (job.group->m_queued == 0 && job.group->m_running == 0) {
                job.group->m_idle.notify_all();
            }
        }
    }
};

// Cancelled callables are destroyed outside the pool's lock: their captures may do anything.
void DestroyJobs(std::vector<Job>& jobs)
{
    for (Job& job : jobs) {
        try {
            job.fn = nullptr;
        } catch (...) {
        }
    }
    jobs.clear();
}

} // namespace detail

namespace {

unsigned DefaultBase()
{
    return std::max(2u, std::thread::hardware_concurrency());
}

} // namespace

Pool::Pool(unsigned baseThreads, unsigned maxThreads)
{
    const unsigned base = baseThreads != 0 ? baseThreads : DefaultBase();
    unsigned max = maxThreads != 0 ? maxThreads : std::max(64u, 4 * base);
    // An explicit maximum below the base is raised: base 8 and maximum 4 give 8.
    max = std::max(max, base);
    m_core = std::make_shared<detail::PoolCore>(base, max);
}

Pool::~Pool()
{
    Shutdown();
}

Pool& Pool::Process()
{
    // Never destroyed: instances that a host ends from an exit handler still cancel and wait for
    // their jobs; the process's end takes the threads.
    static auto* const pool = new Pool;
    return *pool;
}

void Pool::Shutdown()
{
    std::vector<detail::Job> cancelled;
    std::vector<std::thread> threads;
    {
        std::lock_guard lock(m_core->mutex);
        m_core->stopping = true;
        m_core->TakeQueued(nullptr, cancelled);
        // Joining needs the lock free, because workers take it to finish. The swap also leaves
        // ThreadCount at 0 and a later Shutdown with nothing to join.
        threads.swap(m_core->threads);
    }
    m_core->workAvailable.notify_all();
    detail::DestroyJobs(cancelled);
    for (std::thread& thread : threads) {
        if (thread.get_id() == std::this_thread::get_id()) {
            thread.detach();
        } else {
            thread.join();
        }
    }
}

unsigned Pool::ThreadCount() const
{
    std::lock_guard lock(m_core->mutex);
    return static_cast<unsigned>(m_core->threads.size());
}

Group::Group(Priority priority, bool longRunning, Pool& pool)
    : m_core(pool.m_core), m_priority(priority), m_longRunning(longRunning)
{
}

Group::~Group()
{
    CancelAndWait();
}

bool Group::Submit(std::function<void()>& job)
{
    detail::PoolCore& core = *m_core;
    {
        std::lock_guard lock(core.mutex);
        if (core.stopping) {
            return false;
        }
        auto& queue = core.queues[static_cast<std::size_t>(m_priority)];
        queue.push_back(detail::Job{std::move(job), this});
        ++core.queuedTotal;
        ++m_queued;
        const auto threads = core.threads.size();
        const bool needThread = core.idleWorkers < core.queuedTotal;
        // An idle worker for each queued job means no new thread. With base 1, maximum 4, one busy
        // thread and no idle one, a long-running job starts a second thread while an ordinary one
        // stays queued.
        if (needThread && (threads < core.baseThreads || (m_longRunning && threads < core.maxThreads))) {
            // A refused thread matters only when the pool has none; otherwise an existing worker
            // will reach the job. The lock has been held since the push, so back() is still this
            // job.
            if (!core.StartWorker() && core.threads.empty()) {
                job = std::move(queue.back().fn);
                queue.pop_back();
                --core.queuedTotal;
                --m_queued;
                return false;
            }
        }
    }
    core.workAvailable.notify_one();
    return true;
}

void Group::WaitAll()
{
    std::unique_lock lock(m_core->mutex);
    m_idle.wait(lock, [this] { return m_queued == 0 && m_running == 0; });
}

std::size_t Group::CancelAndWait()
{
    std::vector<detail::Job> cancelled;
    {
        std::lock_guard lock(m_core->mutex);
        m_core->TakeQueued(this, cancelled);
    }
    // Read before DestroyJobs clears the vector.
    const std::size_t count = cancelled.size();
    detail::DestroyJobs(cancelled);
    std::unique_lock lock(m_core->mutex);
    m_idle.wait(lock, [this] { return m_queued == 0 && m_running == 0; });
    return count;
}

} // namespace Platform::ThreadPool
