/*
 * Carries one task from Created through Queued and Running to Finished, with side paths for
 * pausing. Enqueue must come before Run, which executes the body on the calling thread; the body
 * reports back through SetProgress and can be held in CheckPause. State, times and the signal
 * block share one recursive lock that is held while signals are emitted, so a slot may call back
 * into the task. To a body already running, Pause and Cancel are requests that it meets when it
 * next looks.
 */
#include "tasks/Task.h"

#include "XqBase/Util/WaitCondition.h"

#include <algorithm>
#include <utility>

namespace Tasks {

using XqCore::Private::String;

std::uint32_t TaskImpl::NextTaskID()
{
    static std::atomic<std::uint32_t> counter{0};
    return counter.fetch_add(1, std::memory_order_relaxed) + 1;
}

TaskImpl::TaskImpl(float priority, String name, std::shared_ptr<const Clock> clock)
    : m_id(NextTaskID()), m_priority(priority), m_name(std::move(name)),
      m_clock(clock ? std::move(clock) : Clock::System()), m_signalBlock(std::make_shared<TaskSignalBlock>()),
      m_criticalSection(String("CritSec for Task '%1'").Arg(m_name))
{
    // This connection stays on the first block. Once SetSignalBlock has installed another,
    // onFinished runs when finished is emitted on the first one, as the task master does from its
    // Update.
    std::shared_ptr<TaskSignalBlock> block;
    {
        Lock lock(m_criticalSection);
        block = m_signalBlock;
    }
    // A virtual call, so that a subclass's override runs.
    block->finished.Connect(*this, [this] { onFinished(); });
}

TaskImpl::~TaskImpl() = default;

std::uint32_t TaskImpl::GetID() const
{
    return m_id;
}

State TaskImpl::GetState() const
{
    Lock lock(m_criticalSection);
    return m_state;
}

float TaskImpl::GetPriority() const
{
    return m_priority;
}

String TaskImpl::GetName() const
{
    return m_name;
}

String TaskImpl::GetStatusMessage() const
{
    Lock lock(m_criticalSection);
    return m_statusMessage;
}

void TaskImpl::SetStatusMessage(String message)
{
    Lock lock(m_criticalSection);
    m_statusMessage = std::move(message);
    m_signalBlock->statusMessage.Emit(m_statusMessage);
}

// Empty before the first start. A start at 1000, a clock at 6000 and 2000 ms of ended pauses give
// (5000 - 2000) * 0.001 = 3.0.
std::optional<double> TaskImpl::elapsedSeconds() const
{
    if (!m_startTime) {
        return std::nullopt;
    }
    const std::uint64_t current = now();
    std::uint64_t paused = m_pausedTime;
    // A pause in progress counts as running time until it ends.
    const std::uint64_t running = current >= *m_startTime ? current - *m_startTime : 0;
    // Keeps the unsigned subtraction below from wrapping if the clock has gone back.
    paused = std::min(paused, running);
    return static_cast<double>(running - paused) * 0.001;
}

std::optional<float> TaskImpl::GetElapsedTime() const
{
    Lock lock(m_criticalSection);
    if (auto elapsed = elapsedSeconds()) {
        return static_cast<float>(*elapsed);
    }
    return std::nullopt;
}

// Progress 0.25 of an estimated 40 s leaves 0.75 * 40 = 30 s. The value does not count down
// between reports; it moves when SetProgress does.
std::optional<float> TaskImpl::GetRemainingTime() const
{
    Lock lock(m_criticalSection);
    if (m_progress && m_estimatedDuration) {
        return (1.0f - *m_progress) * *m_estimatedDuration;
    }
    return std::nullopt;
}

std::optional<float> TaskImpl::GetProgress() const
{
    Lock lock(m_criticalSection);
    return m_progress;
}

void TaskImpl::AddPrerequisite(TaskPtr task)
{
    Lock lock(m_criticalSection);
    if (!task || m_state != State::Created) {
        return;
    }
    const std::uint32_t id = task->GetID();
    // The set orders by address and would refuse only the same pointer, so equal ids are looked
    // for here.
    for (const TaskPtr& member : m_prerequisites) {
        if (member->GetID() == id) {
            return;
        }
    }
    m_prerequisites.insert(std::move(task));
}

void TaskImpl::AddPrerequisites(TaskSet tasks)
{
    for (const TaskPtr& task : tasks) {
        AddPrerequisite(task);
    }
}

TaskSet TaskImpl::GetPrerequisites() const
{
    Lock lock(m_criticalSection);
    return m_prerequisites;
}

Connectable<>& TaskImpl::StartedSignal()
{
    return GetSignalBlock()->started;
}

Connectable<>& TaskImpl::CancelledSignal()
{
    return GetSignalBlock()->cancelled;
}

Connectable<>& TaskImpl::FinishedSignal()
{
    return GetSignalBlock()->finished;
}

Connectable<State, State>& TaskImpl::StateChangedSignal()
{
    return GetSignalBlock()->stateChanged;
}

Connectable<float>& TaskImpl::ProgressSignal()
{
    return GetSignalBlock()->progress;
}

Connectable<String>& TaskImpl::StatusMessageSignal()
{
    return GetSignalBlock()->statusMessage;
}

// The lock is held over the whole body, so calls from other threads that need it wait until the
// body returns. The result is true even if the body throws.
bool TaskImpl::RunNow()
{
    Lock lock(m_criticalSection);
    if (m_state != State::Created) {
        return false;
    }
    Enqueue(false);
    Run();
    return true;
}

std::shared_ptr<WaitCondition> TaskImpl::attachedWaitCondition() const
{
    return m_waitCondition.lock();
}

bool TaskImpl::Pause()
{
    Lock lock(m_criticalSection);
    switch (m_state) {
    case State::Queued:
        SetState(State::QueuedPaused);
        return true;
    case State::Running:
        if (attachedWaitCondition()) {
            SetState(State::PauseRequested);
            return true;
        }
        return false;
    // The worker has not left its wait loop yet, so going back to Paused keeps it there.
    case State::ResumeRequested:
        if (attachedWaitCondition()) {
            SetState(State::Paused);
            return true;
        }
        return false;
    default:
        return false;
    }
}

bool TaskImpl::Resume()
{
    Lock lock(m_criticalSection);
    if (m_state == State::QueuedPaused) {
        SetState(State::Queued);
        return true;
    }
    // Only a request: the worker sleeps on until Wake, which the task master calls once a running
    // slot is free.
    if (m_state == State::Paused && attachedWaitCondition()) {
        SetState(State::ResumeRequested);
        return true;
    }
    return false;
}

// The finish is emitted before the state change, so a listener that drops the task on
// State::Finished, as the task master does, has already had it.
void TaskImpl::finishFrom(State old)
{
    m_state = State::Finished;
    m_signalBlock->finished.Emit();
    m_signalBlock->stateChanged.Emit(old, State::Finished);
}

bool TaskImpl::Cancel()
{
    Lock lock(m_criticalSection);
    if (m_state == State::Finished || m_cancelled.load()) {
        return false;
    }
    // The flag is still clear here, so an override of onCancel must not call Cancel: it would pass
    // the check above and recurse.
    onCancel();
    m_cancelled.store(true);
    m_signalBlock->cancelled.Emit();
    // QueuedPaused becomes Queued and is finished by the next test; Paused becomes ResumeRequested
    // and still needs a Wake.
    if (m_state == State::Paused || m_state == State::QueuedPaused) {
        Resume();
    }
    if (m_state == State::Created || m_state == State::Queued) {
        finishFrom(m_state);
    }
    return true;
}

bool TaskImpl::IsCancelled() const
{
    return m_cancelled.load();
}

void TaskImpl::Enqueue(bool startPaused)
{
    Lock lock(m_criticalSection);
    if (m_state == State::Created) {
        SetState(startPaused ? State::QueuedPaused : State::Queued);
    }
}

void TaskImpl::Run()
{
    {
        Lock lock(m_criticalSection);
        if (m_cancelled.load() || m_state != State::Queued) {
            return;
        }
        // Set directly, not through SetState, so that started goes out before the state change.
        // The start time is set first for slots that ask for the elapsed time.
        m_state = State::Running;
        m_startTime = now();
        m_signalBlock->started.Emit();
        m_signalBlock->stateChanged.Emit(State::Queued, State::Running);
    }
    try {
        execute();
    } catch (...) {
        // Nothing leaves a task body: whatever it throws cancels the task, which then finishes.
        Cancel();
    }
    // Here execute has only launched the work; the task stays open until Finish is called.
    if (IsAsynchronous()) {
        return;
    }
    Lock lock(m_criticalSection);
    if (m_state == State::Running || m_state == State::PauseRequested) {
        finishFrom(m_state);
    }
}

void TaskImpl::SetWaitCondition(const std::shared_ptr<WaitCondition>& waitCondition)
{
    Lock lock(m_criticalSection);
    // Accepted only between Enqueue and Run, so the condition cannot change under a body waiting
    // on it.
    if (m_state == State::Queued || m_state == State::QueuedPaused) {
        m_waitCondition = waitCondition;
    }
}

void TaskImpl::Wake()
{
    Lock lock(m_criticalSection);
    if (auto waitCondition = attachedWaitCondition()) {
        waitCondition->NotifyAll();
    }
}

void TaskImpl::SetSignalBlock(std::shared_ptr<TaskSignalBlock> block)
{
    // Refusing null keeps m_signalBlock non-null, which the emissions rely on.
    if (!block) {
        return;
    }
    Lock lock(m_criticalSection);
    m_signalBlock = std::move(block);
}

void TaskImpl::SetState(State state)
{
    Lock lock(m_criticalSection);
    m_previousState = m_state;
    m_state = state;
    m_signalBlock->stateChanged.Emit(m_previousState, m_state);
}

void TaskImpl::Abort()
{
    // Cancel leaves a paused task in ResumeRequested; the Wake then lets its worker leave
    // CheckPause without waiting for the task master to find a free slot.
    Lock lock(m_criticalSection);
    Cancel();
    Wake();
}

std::shared_ptr<TaskSignalBlock> TaskImpl::GetSignalBlock() const
{
    // Locked although the interface does not need it: the block may be replaced from another thread.
    Lock lock(m_criticalSection);
    return m_signalBlock;
}

void TaskImpl::CheckPause()
{
    Lock lock(m_criticalSection);
    if (m_state != State::PauseRequested || m_cancelled.load()) {
        return;
    }
    m_pauseStartTime = now();
    SetState(State::Paused);
    // The state is tested again after each wake, so a Wake without a Resume goes back to waiting.
    // The local shared pointer keeps the condition alive during the wait; if its owner has dropped
    // it, the pause ends instead of blocking for good.
    while (m_state == State::Paused) {
        auto waitCondition = attachedWaitCondition();
        if (!waitCondition) {
            break;
        }
        waitCondition->Wait(&m_criticalSection, std::nullopt);
    }
    SetState(State::Running);
    const std::uint64_t end = now();
    m_pausedTime += end >= *m_pauseStartTime ? end - *m_pauseStartTime : 0;
}

void TaskImpl::SetProgress(std::optional<float> progress)
{
    Lock lock(m_criticalSection);
    const std::uint64_t current = now();
    m_progress = progress;
    m_signalBlock->progress.Emit(m_progress.value_or(0.0f));

    std::optional<double> elapsed = elapsedSeconds();
    // After a restart at 30 s of running time, 40 s counts as 10 s.
    if (elapsed && m_elapsedOffset) {
        *elapsed -= *m_elapsedOffset;
    }
    // The negated >= also rejects a NaN progress. Tiny progress or a short run would make the
    // quotient below erratic.
    if (!progress || !(*progress >= 0.01f) || !elapsed || *elapsed < MinimumTimeForEstimate()) {
        return;
    }
    double dt = 0.0;
    if (m_lastEstimateTime) {
        dt =
            current >= *m_lastEstimateTime ? static_cast<double>(current - *m_lastEstimateTime) * 0.001 : 0.0;
    }
    // Share of the old estimate: 0.95 right after an update, 0.475 after half a second, 0 from one
    // second on. With 10 s elapsed at progress 0.25 the candidate is 40; an old estimate of 50 and
    // a dt of 0.5 give 0.525 * 40 + 0.475 * 50 = 44.75.
    const double weight = std::clamp(0.95 - 0.95 * dt, 0.0, 0.95);
    double candidate = *elapsed / static_cast<double>(*progress);
    if (m_estimatedDuration) {
        candidate = (1.0 - weight) * candidate + weight * static_cast<double>(*m_estimatedDuration);
    }
    m_estimatedDuration = static_cast<float>(candidate);
    m_lastEstimateTime = current;
}

void TaskImpl::RestartTimeEstimate()
{
    Lock lock(m_criticalSection);
    if (auto elapsed = elapsedSeconds()) {
        m_elapsedOffset = static_cast<float>(*elapsed);
    } else {
        m_elapsedOffset.reset();
    }
    m_lastEstimateTime.reset();
}

void TaskImpl::Finish()
{
    Lock lock(m_criticalSection);
    // A second call finds Finished and emits nothing.
    if (m_state == State::Running || m_state == State::PauseRequested) {
        finishFrom(m_state);
    }
}

} // namespace Tasks
