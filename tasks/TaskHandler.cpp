#include "tasks/TaskHandler.h"

#include "XqBase/Util/WaitCondition.h"
#include "platform/threads/ThreadSupport.h"
#include "tasks/TaskMaster.h"

#include <utility>

namespace Tasks {

using XqCore::Private::String;

namespace {

// The high side of a handler's pipe never declares itself active: the master's Update drains it.
constexpr std::uint32_t kPipeIdleTimeoutMs = 1024;
// How often a job whose task was paused before it began looks whether it may go on.
constexpr std::uint32_t kHeldBackPollMs = 5;

} // namespace

bool TaskSignalForwardCommand::ExecuteLow()
{
    if (master != nullptr) {
        master->receiveTaskSignal(taskId, signal);
    }
    return false;
}

bool StateChangeForwardCommand::ExecuteLow()
{
    if (master != nullptr) {
        master->receiveStateChange(taskId, oldState, newState);
    }
    return false;
}

bool ProgressUpdateForwardCommand::ExecuteLow()
{
    if (master != nullptr) {
        master->receiveProgress(taskId, progress);
    }
    return false;
}

bool StatusMessageUpdateForwardCommand::ExecuteLow()
{
    if (master != nullptr) {
        master->receiveStatusMessage(taskId, message);
    }
    return false;
}

TaskHandler::TaskHandler(const String& name, TaskPtr task, Atomic::CommandPipeLow*& pipeOut,
                         TaskMaster* master)
    : m_master(master), m_task(std::move(task)), m_signalBlock(m_task->GetSignalBlock()),
      m_pipeLock(std::make_shared<Atomic::CriticalSection>(String("%1 Pipe CritSec").Arg(name))),
      m_pipe(std::make_shared<Pipe>(String("%1 Pipe").Arg(name), this, kPipeIdleTimeoutMs, m_pipeLock.get())),
      m_waitCondition(std::make_shared<WaitCondition>(String("%1 Wait Condition").Arg(name))),
      m_forwarding(std::make_unique<Trackable>())
{
    m_task->SetWaitCondition(m_waitCondition);
    pipeOut = &m_pipe->Low();
    const Trackable& tracker = *m_forwarding;
    m_signalBlock->started.Connect(tracker, [this] { forwardTaskSignal(TaskSignal::Started); });
    m_signalBlock->cancelled.Connect(tracker, [this] { forwardTaskSignal(TaskSignal::Cancelled); });
    m_signalBlock->finished.Connect(tracker, [this] { forwardTaskSignal(TaskSignal::Finished); });
    m_signalBlock->stateChanged.Connect(
        tracker, [this](State oldState, State newState) { forwardStateChange(oldState, newState); });
    m_signalBlock->progress.Connect(tracker, [this](float progress) { forwardProgress(progress); });
    m_signalBlock->statusMessage.Connect(
        tracker, [this](String message) { forwardStatusMessage(std::move(message)); });
}

TaskHandler::~TaskHandler()
{
    // End the forwarders first. The task emits only under its own lock, so once the lock has been
    // taken here no forwarder is still running on another thread, and later emissions see the
    // connections ended.
    m_forwarding.reset();
    (void)m_task->GetState();
}

void TaskHandler::runTask()
{
    // There is no COM apartment to enter on this platform; the task simply runs.
    try {
        // Paused after it was started but before this job began: Run would leave it queued and
        // nobody would run it again, so the job waits here until it is resumed or cancelled.
        while (m_task->GetState() == State::QueuedPaused && !m_task->IsCancelled()) {
            XqPlatform::Threads::SleepMilliseconds(kHeldBackPollMs);
        }
        m_task->Run();
    } catch (...) {
        // Whatever escaped the run (a throwing slot, memory) ends the task as a failed body does.
        try {
            m_task->Cancel();
            m_task->Finish();
        } catch (...) {
        }
    }
}

void TaskHandler::forwardTaskSignal(TaskSignal signal)
{
    m_pipe->High().Send(new TaskSignalForwardCommand(m_master, m_task->GetID(), signal));
}

void TaskHandler::forwardStateChange(State oldState, State newState)
{
    m_pipe->High().Send(new StateChangeForwardCommand(m_master, m_task->GetID(), oldState, newState));
}

void TaskHandler::forwardProgress(float progress)
{
    m_pipe->High().Send(new ProgressUpdateForwardCommand(m_master, m_task->GetID(), progress));
}

void TaskHandler::forwardStatusMessage(String message)
{
    m_pipe->High().Send(new StatusMessageUpdateForwardCommand(m_master, m_task->GetID(), std::move(message)));
}

} // namespace Tasks
