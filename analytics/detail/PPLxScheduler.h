#pragma once

// Keeps the library's one-letter U() macro out of every file that includes this one.
#define _TURN_OFF_PLATFORM_STRING
#include <pplx/pplxtasks.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>

namespace Analytics {

class WorkThread;

// Runs the continuations of our requests on the layer's work thread instead of the HTTP client
// library's threads, so that none of our code runs on a thread the library made and everything a
// continuation reads was handed over through the work thread's queue. Once closed, continuations
// wait for the closing thread to run them (RunUntil): the work thread has ended by then, and a
// continuation that nobody runs would leave its request unfinished for ever. Once RunUntil has
// returned, a continuation runs on the thread that hands it over.
// The library's interface has no virtual destructor; the scheduler is only ever held by the
// shared pointers that its tasks keep, which delete it as what it is.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
class PPLxScheduler final : public pplx::scheduler_interface {
public:
    explicit PPLxScheduler(std::weak_ptr<WorkThread> thread);

    // Any thread (the library's, when a request or an earlier continuation ends); returns at once,
    // except after RunUntil has returned, when it runs the continuation itself. Takes the
    // scheduler's lock and the work thread's queue lock briefly; allocates.
    void schedule(pplx::TaskProc_t proc, void* param) override;

    // The destroying thread, before it stops the work thread; blocks only for a schedule in
    // progress. Later continuations are kept for RunUntil.
    void Close();
    // The destroying thread, after Close; blocks. Runs the continuations kept since Close, on this
    // thread and in their order, until done() holds, then what is still kept; done is asked
    // without the scheduler's lock.
    void RunUntil(const std::function<bool()>& done);

private:
    std::weak_ptr<WorkThread> m_thread;
    std::mutex m_mutex;
    std::condition_variable m_kept;
    bool m_closed = false;
    bool m_drained = false; // RunUntil has returned
    std::deque<std::pair<pplx::TaskProc_t, void*>> m_pending;
};
#pragma GCC diagnostic pop

} // namespace Analytics
