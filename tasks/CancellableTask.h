#pragma once

#include "tasks/CancelTaskStatus.h"
#include "tasks/TaskQueue.h"

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>

namespace Tavi {

// Handed to a cancellable work; the work calls it between steps and returns early once it
// answers Cancel. Each call takes one lock that is almost never contended.
using CancelStatusFunction = std::function<CancelTaskStatus()>;

namespace CancellableTaskDetail {

// Shared by a handle and its queued task; freed when both have let go.
template <class T> struct SharedData {
    std::mutex cancelMutex;
    CancelTaskStatus cancelStatus = CancelTaskStatus::Continue;
    std::mutex resultMutex;
    std::condition_variable resultReady;
    // Written once, by the task, and never changed afterwards.
    std::optional<T> result;
    // Set instead of a result when the task was destroyed unrun or its work threw, so that the
    // handle's destructor never waits for a result that cannot come.
    bool abandoned = false;

    CancelTaskStatus Status()
    {
        std::lock_guard lock(cancelMutex);
        return cancelStatus;
    }
};

// The queued task: the work and the second reference to the shared state. Copies of the queue's
// callable share one of these, so it is destroyed only when the queue has let go of every copy;
// if the work has not published by then, the task publishes an abandoned result.
template <class T, class Work> class TaskObject {
public:
    TaskObject(Work&& work, std::shared_ptr<SharedData<T>> state)
        : m_work(std::in_place, std::move(work)), m_state(std::move(state))
    {
    }
    TaskObject(const TaskObject&) = delete;
    TaskObject& operator=(const TaskObject&) = delete;
    ~TaskObject()
    {
        if (!m_published) {
            abandon();
        }
    }

    // The thread that runs the task; runs the work at most once and never throws.
    void Run() noexcept
    {
        if (m_published || !m_work) {
            return;
        }
        std::optional<T> value;
        try {
            SharedData<T>* state = m_state.get();
            const CancelStatusFunction status = [state] { return state->Status(); };
            value.emplace((*m_work)(status));
        } catch (...) {
        }
        // What the work captured goes before the owner learns that the task has ended.
        m_work.reset();
        m_published = true;
        if (!value) {
            abandon();
            return;
        }
        std::lock_guard lock(m_state->resultMutex);
        m_state->result = std::move(value);
        m_state->resultReady.notify_one();
    }

private:
    void abandon() noexcept
    {
        std::lock_guard lock(m_state->resultMutex);
        m_state->abandoned = true;
        m_state->resultReady.notify_one();
    }

    std::optional<Work> m_work;
    std::shared_ptr<SharedData<T>> m_state;
    bool m_published = false;
};

} // namespace CancellableTaskDetail

// The owner's side of a cancellable task. Destroying the handle asks the work to stop and blocks
// until it has returned (or the task is known never to run), so the queue must outlive it.
// Owners hold it through a shared pointer; a moved-from handle waits for nothing.
template <class T> class CancellableTaskHandle {
public:
    explicit CancellableTaskHandle(std::shared_ptr<CancellableTaskDetail::SharedData<T>> state)
        : m_state(std::move(state))
    {
    }
    CancellableTaskHandle(CancellableTaskHandle&&) noexcept = default;
    CancellableTaskHandle& operator=(CancellableTaskHandle&&) = delete;
    CancellableTaskHandle(const CancellableTaskHandle&) = delete;
    CancellableTaskHandle& operator=(const CancellableTaskHandle&) = delete;

    // Any thread; blocks until the work has returned (it polls its status between steps).
    ~CancellableTaskHandle()
    {
        if (!m_state) {
            return;
        }
        {
            std::lock_guard lock(m_state->cancelMutex);
            m_state->cancelStatus = CancelTaskStatus::Cancel;
        }
        std::unique_lock lock(m_state->resultMutex);
        m_state->resultReady.wait(lock, [this] { return m_state->result || m_state->abandoned; });
    }

    // Any thread; one lock, no allocation. The stored result, or null while the work runs or when
    // it was abandoned; once non-null, the same pointer for as long as the handle lives.
    const T* TryGetResult() const
    {
        std::lock_guard lock(m_state->resultMutex);
        return m_state->result ? &*m_state->result : nullptr;
    }

    // Any thread; one lock. True when no result will ever come: the task was destroyed before it
    // ran (its queue went away) or its work threw.
    bool IsAbandoned() const
    {
        std::lock_guard lock(m_state->resultMutex);
        return m_state->abandoned;
    }

private:
    friend class CancellableTaskTestPeer;

    std::shared_ptr<CancellableTaskDetail::SharedData<T>> m_state;
};

template <class Work>
using CancellableResultOf = std::decay_t<std::invoke_result_t<Work&, const CancelStatusFunction&>>;

// The launching thread; allocates. Runs `work` on the queue's pool, or before returning when the
// queue does not use its pool. The work must poll its status function between steps; an
// exception it lets escape ends the task as abandoned.
template <class Work>
CancellableTaskHandle<CancellableResultOf<Work>> RunCancellableTaskAsync(Util::TaskQueue& queue, Work work)
{
    using T = CancellableResultOf<Work>;
    auto state = std::make_shared<CancellableTaskDetail::SharedData<T>>();
    auto task = std::make_shared<CancellableTaskDetail::TaskObject<T, Work>>(std::move(work), state);
    if (queue.UsesThreadPool()) {
        queue.Submit([task] { task->Run(); });
    } else {
        task->Run();
    }
    return CancellableTaskHandle<T>(std::move(state));
}

} // namespace Tavi
