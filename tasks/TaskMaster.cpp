/*
 * Starts queued tasks up to a limit and passes their signals on to clients on the thread that
 * calls Update. The entry of a task keeps the signal block that clients connect to; on starting,
 * the task gets a fresh block, whose signals a TaskHandler turns into commands in a pipe. Update
 * drains the pipes, which re-emits the signals on the clients' block and brings the entries'
 * states up to date. It then recounts the running tasks, drops finished ones, wakes those to be
 * resumed and starts new ones.
 */
#include "tasks/TaskMaster.h"

#include "tasks/TaskHandler.h"
#include "tasks/TaskQueue.h"
#include "tasks/TaskScheduler.h"

#include <utility>
#include <vector>

namespace Tasks {

using XqCore::Private::String;

TaskMaster::TaskMaster(std::function<std::shared_ptr<Util::TaskQueue>()> makeQueue)
    : m_criticalSection(String("TaskMaster CritSec")), m_scheduler(std::make_shared<TaskScheduler>()),
      m_makeQueue(std::move(makeQueue))
{
}

TaskMaster::~TaskMaster() = default;

std::optional<std::uint32_t> TaskMaster::GetMaxRunningTasks() const
{
    Lock lock(m_criticalSection);
    return m_maxRunningTasks;
}

// A lower limit stops nothing already running; it counts when Update next wakes or starts tasks.
void TaskMaster::SetMaxRunningTasks(std::optional<std::uint32_t> limit)
{
    Lock lock(m_criticalSection);
    m_maxRunningTasks = limit;
}

void TaskMaster::AddTask(TaskPtr task)
{
    addTask(std::move(task), false);
}

void TaskMaster::AddTaskPaused(TaskPtr task)
{
    addTask(std::move(task), true);
}

const TaskSet& TaskMaster::GetTasks() const
{
    {
        Lock lock(m_criticalSection);
    }
    return m_tasks;
}

std::uint32_t TaskMaster::GetRunningCount() const
{
    Lock lock(m_criticalSection);
    return m_runningCount;
}

void TaskMaster::addTask(TaskPtr task, bool startPaused)
{
    if (!task) {
        return;
    }
    Lock lock(m_criticalSection);
    if (m_tasks.contains(task)) {
        return;
    }
    m_tasks.insert(task);
    m_scheduler->AddTask(task);
    task->Enqueue(startPaused);
    m_taskAdded.Emit(task);
    // Recorded after Enqueue, so that the entry does not open with Created. The block noted here
    // stays the clients' own when runNewTasks gives the task another.
    m_taskEntries[task->GetID()] = TaskEntry{task->GetState(), false, task->GetSignalBlock()};
}

TaskSignalBlock& TaskMaster::blockOf(std::uint32_t taskId)
{
    Lock lock(m_criticalSection);
    auto it = m_taskEntries.find(taskId);
    // An unknown or already removed id gets the shared default block, so callers have something
    // valid to connect to, though nothing here emits on it.
    if (it == m_taskEntries.end() || !it->second.signalBlock) {
        return m_defaultSignalBlock;
    }
    return *it->second.signalBlock;
}

Connectable<>& TaskMaster::StartedSignalOf(std::uint32_t taskId)
{
    return blockOf(taskId).started;
}

Connectable<>& TaskMaster::CancelledSignalOf(std::uint32_t taskId)
{
    return blockOf(taskId).cancelled;
}

Connectable<>& TaskMaster::FinishedSignalOf(std::uint32_t taskId)
{
    return blockOf(taskId).finished;
}

Connectable<State, State>& TaskMaster::StateChangedSignalOf(std::uint32_t taskId)
{
    return blockOf(taskId).stateChanged;
}

Connectable<float>& TaskMaster::ProgressSignalOf(std::uint32_t taskId)
{
    return blockOf(taskId).progress;
}

Connectable<String>& TaskMaster::StatusMessageSignalOf(std::uint32_t taskId)
{
    return blockOf(taskId).statusMessage;
}

void TaskMaster::Update()
{
    Lock lock(m_criticalSection);
    for (auto& [id, entry] : m_taskEntries) {
        entry.progressForwarded = false;
    }
    // The forward commands may re-enter the master (its lock is recursive) and clients' slots may
    // add tasks, but never start or remove handlers: a copy keeps the walk safe regardless.
    const auto handlers = m_handlers;
    for (const auto& [handler, pipe] : handlers) {
        pipe->ProcessCommands();
    }

    // Counted afresh from the states that the drained commands left in the entries. A paused task
    // is not counted, so its slot can go to another.
    m_runningCount = 0;
    std::vector<std::shared_ptr<TaskHandler>> finished;
    std::vector<TaskPtr> toResume;
    for (const auto& [handler, pipe] : m_handlers) {
        auto it = m_taskEntries.find(handler->GetTask()->GetID());
        if (it == m_taskEntries.end()) {
            continue;
        }
        switch (it->second.state) {
        case State::Running:
        // Started, but its pool job has not begun: it holds its slot, or a limit could be
        // overrun while jobs are slow to start.
        case State::Queued:
            ++m_runningCount;
            break;
        case State::ResumeRequested:
            toResume.push_back(handler->GetTask());
            break;
        case State::Finished:
            finished.push_back(handler);
            break;
        default:
            break;
        }
    }
    // Erasing inside the walk above would invalidate its iterator. The vector also keeps each
    // handler alive, and with it the task reference used after m_handlers.erase.
    for (const auto& handler : finished) {
        const TaskPtr& task = handler->GetTask();
        m_handlers.erase(handler);
        m_tasks.erase(task);
        m_taskEntries.erase(task->GetID());
    }
    const auto limit = GetMaxRunningTasks();
    for (const TaskPtr& task : toResume) {
        // With a limit of 2 and one task running, the first of two resumed tasks is woken and the
        // second stays in ResumeRequested for a later Update.
        if (limit && m_runningCount >= *limit) {
            break;
        }
        task->Wake();
        ++m_runningCount;
    }
    runNewTasks();
    // `finished` goes here: each handler is destroyed now unless its pool job still holds it.
}

void TaskMaster::runNewTasks()
{
    const auto limit = GetMaxRunningTasks();
    while (!limit || m_runningCount < *limit) {
        TaskPtr task = m_scheduler->TakeNextTask();
        if (!task) {
            break;
        }
        // Must precede the handler, which connects its forwarders to the task's current block. On
        // the clients' block, each re-emitted signal would be forwarded again without end.
        task->SetSignalBlock(std::make_shared<TaskSignalBlock>());
        Atomic::CommandPipeLow* pipe = nullptr;
        auto handler = std::make_shared<TaskHandler>(String("TaskHandler for %1").Arg(task->GetName()), task,
                                                     pipe, this);
        m_handlers.emplace(handler, pipe);
        ++m_runningCount;
        if (task->IsAsynchronous()) {
            // Runs under the master's lock. Its signals wait in the pipe until a later Update, as
            // they do for the inline run below.
            handler->runTask();
            continue;
        }
        if (!m_taskQueue) {
            m_taskQueue = m_makeQueue ? m_makeQueue() : nullptr;
            if (!m_taskQueue) {
                m_taskQueue = std::make_shared<Util::TaskQueue>(false);
            }
        }
        if (m_taskQueue->UsesThreadPool()) {
            // The job shares ownership, so the handler outlives its removal from m_handlers while
            // runTask is still returning.
            m_taskQueue->Submit([handler] { handler->runTask(); });
        } else {
            handler->runTask();
        }
    }
}

void TaskMaster::CancelAll()
{
    Lock lock(m_criticalSection);
    // A copy, because aborting a task that has not started emits straight to clients, whose slots
    // may come back and change m_tasks.
    const TaskSet tasks = m_tasks;
    for (const TaskPtr& task : tasks) {
        task->Abort();
    }
    if (m_taskQueue) {
        // The master's lock stays held during this wait. Forwarded signals only go into the pipes
        // and do not need it, but a body on a pool thread that calls the master would block here.
        m_taskQueue->WaitForAll();
        m_taskQueue.reset();
    }
    while (m_runningCount != 0) {
        Update();
    }
    m_tasks.clear();
    m_taskEntries.clear();
    m_handlers.clear();
    m_tasksCleared.Emit();
}

void TaskMaster::receiveTaskSignal(std::uint32_t taskId, TaskSignal signal)
{
    Lock lock(m_criticalSection);
    auto it = m_taskEntries.find(taskId);
    if (it == m_taskEntries.end()) {
        return;
    }
    // Holds the block through the emission, since a slot may call CancelAll, which clears the
    // entries.
    const std::shared_ptr<TaskSignalBlock> block = it->second.signalBlock;
    switch (signal) {
    case TaskSignal::Started:
        block->started.Emit();
        break;
    case TaskSignal::Cancelled:
        block->cancelled.Emit();
        break;
    case TaskSignal::Finished:
        block->finished.Emit();
        break;
    default:
        break;
    }
}

void TaskMaster::receiveStateChange(std::uint32_t taskId, State oldState, State newState)
{
    Lock lock(m_criticalSection);
    auto it = m_taskEntries.find(taskId);
    if (it == m_taskEntries.end()) {
        return;
    }
    // Set before the emission, after which the entry may be gone. Update judges by this copy and
    // not by GetState, so a finished task stays until its earlier signals have been passed on.
    it->second.state = newState;
    const std::shared_ptr<TaskSignalBlock> block = it->second.signalBlock;
    block->stateChanged.Emit(oldState, newState);
}

void TaskMaster::receiveProgress(std::uint32_t taskId, float progress)
{
    Lock lock(m_criticalSection);
    auto it = m_taskEntries.find(taskId);
    // One report per task and Update goes through: of 0.1, 0.2 and 0.3 waiting in a pipe, only 0.1
    // is re-emitted, while GetProgress on the task already gives 0.3.
    if (it == m_taskEntries.end() || it->second.progressForwarded) {
        return;
    }
    it->second.progressForwarded = true;
    const std::shared_ptr<TaskSignalBlock> block = it->second.signalBlock;
    block->progress.Emit(progress);
}

void TaskMaster::receiveStatusMessage(std::uint32_t taskId, const String& message)
{
    Lock lock(m_criticalSection);
    auto it = m_taskEntries.find(taskId);
    if (it == m_taskEntries.end()) {
        return;
    }
    const std::shared_ptr<TaskSignalBlock> block = it->second.signalBlock;
    block->statusMessage.Emit(message);
}

} // namespace Tasks
