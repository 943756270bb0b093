/*
 * Supplies the tools the task tests share: a gate that holds threads at a chosen point, a clock
 * moved by hand, a task whose body is a callable, and a recorder that turns signals into text. A
 * test usually makes a task, connects the recorder, drives the task and compares the texts;
 * signals sent before connecting are not recorded. Gate and recorder guard their data with a mutex
 * and the clock is atomic, so a test can use them while a worker thread runs the task.
 */
#pragma once

#include "controller/Trackable.h"
#include "tasks/Clock.h"
#include "tasks/Task.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace TaskTest {

// Blocks the threads that pass it until it is opened; any thread.
class Gate {
public:
    // Opening is permanent: nothing resets the flag, so threads that arrive later go straight
    // through.
    void Open()
    {
        std::lock_guard lock(m_mutex);
        m_open = true;
        m_cv.notify_all();
    }
    void Pass()
    {
        std::unique_lock lock(m_mutex);
        // The predicate covers an Open that came before this wait as well as spurious wakeups.
        m_cv.wait(lock, [this] { return m_open; });
    }
    bool IsOpen()
    {
        std::lock_guard lock(m_mutex);
        return m_open;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_open = false;
};

// A clock that moves only when told.
class FakeClock final : public Tasks::Clock {
public:
    std::uint64_t NowMilliseconds() const override { return m_now.load(); }
    void Advance(std::uint64_t ms) { m_now += ms; }
    void Set(std::uint64_t ms) { m_now = ms; }

private:
    std::atomic<std::uint64_t> m_now{100000};
};

// A task whose body is a function of the task.
class FunctionTask : public Tasks::TaskImpl {
public:
    using Body = std::function<void(FunctionTask&)>;
    FunctionTask(Body body, float priority = 1.0f, XqCore::Private::String name = "Test Task",
                 std::shared_ptr<const Tasks::Clock> clock = nullptr)
        : TaskImpl(priority, std::move(name), std::move(clock)), m_body(std::move(body))
    {
    }
    // Lets a test check that the hook ran exactly once.
    std::atomic<int> finishedHookCalls{0};

protected:
    void execute() override
    {
        // An empty body is allowed; the task then passes through its states without doing
        // anything.
        if (m_body) {
            m_body(*this);
        }
    }
    void onFinished() override { ++finishedHookCalls; }

private:
    Body m_body;
};

inline std::shared_ptr<FunctionTask> MakeTask(FunctionTask::Body body = {}, float priority = 1.0f,
                                              std::shared_ptr<const Tasks::Clock> clock = nullptr)
{
    return std::make_shared<FunctionTask>(std::move(body), priority, "Test Task", std::move(clock));
}

// Records the six signals of a block as short texts, in order; thread-safe.
class SignalLog : public Trackable {
public:
    void Attach(Tasks::TaskSignalBlock& block)
    {
        Listen(block.started, block.cancelled, block.finished, block.stateChanged, block.progress,
               block.statusMessage);
    }
    // Six separate type parameters let the same code take a block's signal members and the objects
    // returned by a task's signal getters.
    template <class A, class B, class C, class D, class E, class F>
    void Listen(A& started, B& cancelled, C& finished, D& stateChanged, E& progress, F& statusMessage)
    {
        started.Connect(*this, [this] { Add("started"); });
        cancelled.Connect(*this, [this] { Add("cancelled"); });
        finished.Connect(*this, [this] { Add("finished"); });
        // States are written as their enum values, so a change from Created to Queued reads "state
        // 0->1".
        stateChanged.Connect(*this, [this](Tasks::State a, Tasks::State b) {
            Add("state " + std::to_string(static_cast<int>(a)) + "->" + std::to_string(static_cast<int>(b)));
        });
        // std::to_string prints six decimals for a float: 0.25 becomes "progress 0.250000".
        progress.Connect(*this, [this](float p) { Add("progress " + std::to_string(p)); });
        statusMessage.Connect(*this, [this](XqCore::Private::String m) { Add("status " + m.StdString()); });
    }
    void ListenTo(Tasks::Task& task)
    {
        Listen(task.StartedSignal(), task.CancelledSignal(), task.FinishedSignal(), task.StateChangedSignal(),
               task.ProgressSignal(), task.StatusMessageSignal());
    }
    std::vector<std::string> Take()
    {
        std::lock_guard lock(m_mutex);
        // Emptying the log under the same lock means that the next Take returns only newer entries
        // and that none is lost in between.
        return std::exchange(m_entries, {});
    }
    std::vector<std::string> Entries()
    {
        std::lock_guard lock(m_mutex);
        return m_entries;
    }

private:
    void Add(std::string entry)
    {
        std::lock_guard lock(m_mutex);
        m_entries.push_back(std::move(entry));
    }
    std::mutex m_mutex;
    std::vector<std::string> m_entries;
};

} // namespace TaskTest
