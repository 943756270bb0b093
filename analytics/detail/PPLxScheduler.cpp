#include "analytics/detail/PPLxScheduler.h"

#include "analytics/WorkThread.h"

#include <chrono>

namespace Analytics {

PPLxScheduler::PPLxScheduler(std::weak_ptr<WorkThread> thread) : m_thread(std::move(thread)) {}

void PPLxScheduler::schedule(pplx::TaskProc_t proc, void* param)
{
    {
        const std::lock_guard lock(m_mutex);
        if (!m_closed) {
            // Close waits for this lock, so the work thread is still running or has this job
            // queued before its owner stops it, which runs what is queued.
            if (auto thread = m_thread.lock()) {
                thread->Execute([proc, param] { proc(param); });
                return;
            }
        }
        if (!m_drained) {
            m_pending.emplace_back(proc, param);
            m_kept.notify_all();
            return;
        }
    }
    // Nobody runs the list any more: kept, the continuation would never run, and its task, which
    // holds this scheduler, would never be freed.
    proc(param);
}

void PPLxScheduler::Close()
{
    const std::lock_guard lock(m_mutex);
    m_closed = true;
}

void PPLxScheduler::RunUntil(const std::function<bool()>& done)
{
    while (!done()) {
        std::unique_lock lock(m_mutex);
        // Each request's last continuation runs here, so done() changes only after a run; the
        // time-out is a second look in case a task ended some other way.
        if (m_pending.empty() && !m_kept.wait_for(lock, std::chrono::milliseconds(100), [this] {
                return !m_pending.empty();
            }))
            continue;
        const auto [proc, param] = m_pending.front();
        m_pending.pop_front();
        lock.unlock();
        proc(param);
    }
    // What the library handed over meanwhile runs too, and whatever comes later runs where it is
    // handed over.
    std::deque<std::pair<pplx::TaskProc_t, void*>> rest;
    {
        const std::lock_guard lock(m_mutex);
        m_drained = true;
        rest.swap(m_pending);
    }
    for (const auto& [proc, param] : rest)
        proc(param);
}

} // namespace Analytics
