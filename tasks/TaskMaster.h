#pragma once

#include "XqBase/common/CriticalSection.h"
#include "XqBase/common/String.h"
#include "controller/Signal.h"
#include "tasks/Task.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace Util {
class TaskQueue;
}

namespace Atomic {
class CommandPipeLow;
}

namespace Tasks {

class TaskHandler;
class TaskScheduler;

// Owns the background tasks of one owner: keeps them waiting in its scheduler until they may
// start, limits how many run at once, runs each on the thread pool, and re-emits every signal of
// a running task on the owner's thread during Update, on the block the task had when it was added.
//
// Threads: every operation is called from the owner's thread (always the same one) and takes the
// master's recursive lock for its whole duration; CancelAll blocks until running task bodies
// return, so a task body must never call the master. Operations allocate.
class TaskMaster {
public:
    // `makeQueue` makes the queue that runs started tasks, when one is first needed (default: a
    // queue on the process-wide thread pool).
    explicit TaskMaster(std::function<std::shared_ptr<Util::TaskQueue>()> makeQueue = {});
    // Cancels and waits for nothing: the owner calls CancelAll first.
    virtual ~TaskMaster();
    TaskMaster(const TaskMaster&) = delete;
    TaskMaster& operator=(const TaskMaster&) = delete;

    virtual std::optional<std::uint32_t> GetMaxRunningTasks() const;
    // Takes effect at the next Update; running tasks are not stopped.
    virtual void SetMaxRunningTasks(std::optional<std::uint32_t> limit);
    // A null task, or one already held, is ignored.
    virtual void AddTask(TaskPtr task);
    virtual void AddTaskPaused(TaskPtr task);
    // Read without the lock: for the owner's thread only.
    virtual const TaskSet& GetTasks() const;

    // The signals of a task by id; for an id without an entry, signals that never fire. Valid
    // until the Update that removes the finished task.
    virtual Connectable<>& StartedSignalOf(std::uint32_t taskId);
    virtual Connectable<>& CancelledSignalOf(std::uint32_t taskId);
    virtual Connectable<>& FinishedSignalOf(std::uint32_t taskId);
    virtual Connectable<State, State>& StateChangedSignalOf(std::uint32_t taskId);
    virtual Connectable<float>& ProgressSignalOf(std::uint32_t taskId);
    virtual Connectable<XqCore::Private::String>& StatusMessageSignalOf(std::uint32_t taskId);

    // One pass: re-emits forwarded signals, removes finished tasks, wakes resumed ones and starts
    // waiting ones while the limit allows.
    virtual void Update();
    // Aborts every task, waits for the thread pool and forgets everything; blocks.
    virtual void CancelAll();

    Connectable<TaskPtr>& TaskAddedSignal() { return m_taskAdded; }
    Connectable<>& TasksClearedSignal() { return m_tasksCleared; }
    // Tasks counted as running by the current or last Update.
    std::uint32_t GetRunningCount() const;

private:
    friend class TaskSignalForwardCommand;
    friend class StateChangeForwardCommand;
    friend class ProgressUpdateForwardCommand;
    friend class StatusMessageUpdateForwardCommand;

    struct TaskEntry {
        State state;
        bool progressForwarded;
        std::shared_ptr<TaskSignalBlock> signalBlock;
    };
    using Lock = std::unique_lock<Atomic::CriticalSection>;

    void addTask(TaskPtr task, bool startPaused);
    void runNewTasks();
    TaskSignalBlock& blockOf(std::uint32_t taskId);

    // Executions of the forward commands, on the master's thread inside Update.
    void receiveTaskSignal(std::uint32_t taskId, TaskSignal signal);
    void receiveStateChange(std::uint32_t taskId, State oldState, State newState);
    void receiveProgress(std::uint32_t taskId, float progress);
    void receiveStatusMessage(std::uint32_t taskId, const XqCore::Private::String& message);

    Signal<TaskPtr> m_taskAdded;
    Signal<> m_tasksCleared;
    std::uint32_t m_runningCount = 0;
    std::optional<std::uint32_t> m_maxRunningTasks;
    mutable Atomic::CriticalSection m_criticalSection;
    std::shared_ptr<TaskScheduler> m_scheduler;
    TaskSet m_tasks;
    std::function<std::shared_ptr<Util::TaskQueue>()> m_makeQueue;
    std::shared_ptr<Util::TaskQueue> m_taskQueue;
    std::map<std::uint32_t, TaskEntry> m_taskEntries;
    TaskSignalBlock m_defaultSignalBlock;
    std::map<std::shared_ptr<TaskHandler>, Atomic::CommandPipeLow*> m_handlers;
};

} // namespace Tasks
