#pragma once

#include "XqBase/common/CriticalSection.h"
#include "XqBase/common/String.h"
#include "controller/Trackable.h"
#include "tasks/CommandPipe.h"
#include "tasks/Task.h"

#include <cstdint>
#include <memory>

namespace Tasks {

class TaskMaster;
class WaitCondition;

// Base of the commands that carry a running task's signals to the task master's thread.
class TaskHandlerCommand : public Atomic::Command {};

// Each forward command runs on the master's thread inside its Update, finds the task's entry
// and re-emits the signal on the block that clients hear; an unknown task id does nothing.
class TaskSignalForwardCommand final : public TaskHandlerCommand {
public:
    TaskSignalForwardCommand(TaskMaster* master, std::uint32_t taskId, TaskSignal signal)
        : master(master), taskId(taskId), signal(signal)
    {
    }
    bool ExecuteLow() override;

    TaskMaster* master;
    std::uint32_t taskId;
    TaskSignal signal;
};

class StateChangeForwardCommand final : public TaskHandlerCommand {
public:
    StateChangeForwardCommand(TaskMaster* master, std::uint32_t taskId, State oldState, State newState)
        : master(master), taskId(taskId), oldState(oldState), newState(newState)
    {
    }
    bool ExecuteLow() override;

    TaskMaster* master;
    std::uint32_t taskId;
    State oldState;
    State newState;
};

class ProgressUpdateForwardCommand final : public TaskHandlerCommand {
public:
    ProgressUpdateForwardCommand(TaskMaster* master, std::uint32_t taskId, float progress)
        : master(master), taskId(taskId), progress(progress)
    {
    }
    bool ExecuteLow() override;

    TaskMaster* master;
    std::uint32_t taskId;
    float progress;
};

class StatusMessageUpdateForwardCommand final : public TaskHandlerCommand {
public:
    StatusMessageUpdateForwardCommand(TaskMaster* master, std::uint32_t taskId,
                                      XqCore::Private::String message)
        : master(master), taskId(taskId), message(std::move(message))
    {
    }
    bool ExecuteLow() override;

    TaskMaster* master;
    std::uint32_t taskId;
    XqCore::Private::String message;
};

// Gives one started task a wait condition and a command pipe, and turns every signal of the
// task's run-time block into a forward command in that pipe.
//
// Threads: made and destroyed under the master's lock on the master's thread, or destroyed on the
// pool thread that ran the task when that thread lets go last. The forwarders run on whichever
// thread emits the task's signals (under the task's lock); they never block and allocate one
// command each. runTask runs on a pool thread or inline on the master's thread.
class TaskHandler : public Trackable {
public:
    using Pipe = Atomic::CommandPipeImpl<Atomic::LegacyMutex<Atomic::CriticalSection>>;

    // `pipeOut` receives the pipe's low side, which the master drains in Update.
    TaskHandler(const XqCore::Private::String& name, TaskPtr task, Atomic::CommandPipeLow*& pipeOut,
                TaskMaster* master);
    ~TaskHandler();
    TaskHandler(const TaskHandler&) = delete;
    TaskHandler& operator=(const TaskHandler&) = delete;

    // Runs the task on the calling thread. Nothing thrown leaves it: a task whose run throws is
    // cancelled and finished.
    void runTask();

    const TaskPtr& GetTask() const { return m_task; }

private:
    void forwardTaskSignal(TaskSignal signal);
    void forwardStateChange(State oldState, State newState);
    void forwardProgress(float progress);
    void forwardStatusMessage(XqCore::Private::String message);

    TaskMaster* m_master;
    TaskPtr m_task;
    std::shared_ptr<TaskSignalBlock> m_signalBlock;
    std::shared_ptr<Atomic::CriticalSection> m_pipeLock;
    std::shared_ptr<Pipe> m_pipe;
    std::shared_ptr<WaitCondition> m_waitCondition;
    // Tracks the forwarders; ended first on destruction, before the pipe goes.
    std::unique_ptr<Trackable> m_forwarding;
};

} // namespace Tasks
