#pragma once

#include "XqBase/common/CriticalSection.h"
#include "XqBase/common/String.h"
#include "controller/Signal.h"
#include "controller/Trackable.h"
#include "tasks/Clock.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>

namespace Tasks {

class WaitCondition;

enum class State : std::uint32_t {
    Created = 0,
    Queued = 1,
    QueuedPaused = 2,
    Running = 3,
    PauseRequested = 4,
    Paused = 5,
    ResumeRequested = 6,
    Finished = 7,
};

// The three signals without arguments, as the task handler forwards them.
enum class TaskSignal : std::uint32_t { Started = 0, Cancelled = 1, Finished = 2 };

// The six signals of a task. Held through shared pointers: the task has its current block, the
// task master and the task handler hold others.
struct TaskSignalBlock {
    Signal<> started;
    Signal<> cancelled;
    Signal<> finished;
    Signal<State, State> stateChanged;
    Signal<float> progress;
    Signal<XqCore::Private::String> statusMessage;
};

class Task;
using TaskPtr = std::shared_ptr<Task>;
// Ordered by object address.
using TaskSet = std::set<TaskPtr>;

// One unit of background work with state, progress, status, timing, prerequisites, pause and
// cancel, announced through six signals.
//
// Threads: any thread may call the operations; each takes the task's own recursive lock (except
// where noted) and emits its signals on the calling thread while holding it. Slots connected
// directly to a running task therefore run on foreign threads under that lock and must not block
// on the task. None of the operations blocks except on that lock, and CheckPause while paused.
class Task : public Trackable {
public:
    virtual ~Task() = default;

    virtual std::uint32_t GetID() const = 0;
    virtual State GetState() const = 0;
    virtual float GetPriority() const = 0;
    virtual XqCore::Private::String GetName() const = 0;
    virtual XqCore::Private::String GetStatusMessage() const = 0;
    virtual void SetStatusMessage(XqCore::Private::String message) = 0;
    // Seconds.
    virtual std::optional<float> GetElapsedTime() const = 0;
    virtual std::optional<float> GetRemainingTime() const = 0;
    virtual std::optional<float> GetProgress() const = 0;
    virtual void AddPrerequisite(TaskPtr task) = 0;
    virtual void AddPrerequisites(TaskSet tasks) = 0;
    virtual TaskSet GetPrerequisites() const = 0;
    virtual bool IsAsynchronous() const = 0;

    // The interfaces of the current block's signals. A later SetSignalBlock does not redirect an
    // interface already returned; each stays valid while its block lives.
    virtual Connectable<>& StartedSignal() = 0;
    virtual Connectable<>& CancelledSignal() = 0;
    virtual Connectable<>& FinishedSignal() = 0;
    virtual Connectable<State, State>& StateChangedSignal() = 0;
    virtual Connectable<float>& ProgressSignal() = 0;
    virtual Connectable<XqCore::Private::String>& StatusMessageSignal() = 0;

    virtual bool RunNow() = 0;
    virtual bool Pause() = 0;
    virtual bool Resume() = 0;
    virtual bool Cancel() = 0;
    virtual bool IsCancelled() const = 0;

    virtual void Enqueue(bool startPaused) = 0;
    virtual void Run() = 0;
    // The task keeps only a weak reference: once the owner lets the condition go, the task has
    // none, and Wake or Abort never touch it.
    virtual void SetWaitCondition(const std::shared_ptr<WaitCondition>& waitCondition) = 0;
    virtual void Wake() = 0;
    virtual void SetSignalBlock(std::shared_ptr<TaskSignalBlock> block) = 0;
    virtual void SetState(State state) = 0;
    virtual void Abort() = 0;
    virtual std::shared_ptr<TaskSignalBlock> GetSignalBlock() const = 0;

    // Seconds of running time before progress reports update the time estimate.
    virtual float MinimumTimeForEstimate() const = 0;
    // Called by the body where it may pause; blocks while the task is paused.
    virtual void CheckPause() = 0;
    virtual void SetProgress(std::optional<float> progress) = 0;
    virtual void RestartTimeEstimate() = 0;
    // For code that polls cancellation without calling the task; lock-free.
    virtual const std::atomic<bool>* CancelledFlag() const = 0;
    // For asynchronous tasks: ends a run that Run left open.
    virtual void Finish() = 0;

protected:
    // The body. Runs without the task's lock (except under RunNow).
    virtual void execute() = 0;
    // Called on the thread that emits `finished` on the block the task was constructed with.
    virtual void onFinished() = 0;
};

// Every operation of Task but the body. A concrete task passes a name and a priority and
// overrides execute (and, where it needs them, onFinished and onCancel).
class TaskImpl : public Task {
public:
    // `clock` drives every time of the task; tests pass their own.
    TaskImpl(float priority, XqCore::Private::String name,
             std::shared_ptr<const Clock> clock = Clock::System());
    ~TaskImpl() override;

    std::uint32_t GetID() const override;
    State GetState() const override;
    float GetPriority() const override;
    XqCore::Private::String GetName() const override;
    XqCore::Private::String GetStatusMessage() const override;
    void SetStatusMessage(XqCore::Private::String message) override;
    std::optional<float> GetElapsedTime() const override;
    std::optional<float> GetRemainingTime() const override;
    std::optional<float> GetProgress() const override;
    void AddPrerequisite(TaskPtr task) override;
    void AddPrerequisites(TaskSet tasks) override;
    TaskSet GetPrerequisites() const override;
    bool IsAsynchronous() const override { return false; }

    Connectable<>& StartedSignal() override;
    Connectable<>& CancelledSignal() override;
    Connectable<>& FinishedSignal() override;
    Connectable<State, State>& StateChangedSignal() override;
    Connectable<float>& ProgressSignal() override;
    Connectable<XqCore::Private::String>& StatusMessageSignal() override;

    bool RunNow() override;
    bool Pause() override;
    bool Resume() override;
    bool Cancel() override;
    bool IsCancelled() const override;

    void Enqueue(bool startPaused) override;
    void Run() override;
    void SetWaitCondition(const std::shared_ptr<WaitCondition>& waitCondition) override;
    void Wake() override;
    void SetSignalBlock(std::shared_ptr<TaskSignalBlock> block) override;
    void SetState(State state) override;
    void Abort() override;
    std::shared_ptr<TaskSignalBlock> GetSignalBlock() const override;

    float MinimumTimeForEstimate() const override { return 1.0f; }
    void CheckPause() override;
    void SetProgress(std::optional<float> progress) override;
    void RestartTimeEstimate() override;
    const std::atomic<bool>* CancelledFlag() const override { return &m_cancelled; }
    void Finish() override;

    // The first task of the process gets 1; every task a different id.
    static std::uint32_t NextTaskID();

protected:
    void execute() override {}
    void onFinished() override {}
    // Called by Cancel, under the task's lock, before the flag is set.
    virtual void onCancel() {}

private:
    using Lock = std::unique_lock<Atomic::CriticalSection>;

    std::uint64_t now() const { return m_clock->NowMilliseconds(); }
    // With the lock held.
    std::optional<double> elapsedSeconds() const;
    std::shared_ptr<WaitCondition> attachedWaitCondition() const;
    void finishFrom(State old);

    const std::uint32_t m_id;
    const float m_priority;
    const XqCore::Private::String m_name;
    const std::shared_ptr<const Clock> m_clock;
    State m_state = State::Created;
    State m_previousState = State::Created;
    std::atomic<bool> m_cancelled{false};
    // Clock milliseconds.
    std::optional<std::uint64_t> m_startTime;
    std::optional<std::uint64_t> m_pauseStartTime;
    std::uint64_t m_pausedTime = 0;
    XqCore::Private::String m_statusMessage;
    std::optional<float> m_progress;
    // Seconds.
    std::optional<float> m_estimatedDuration;
    std::optional<std::uint64_t> m_lastEstimateTime;
    std::optional<float> m_elapsedOffset;
    std::weak_ptr<WaitCondition> m_waitCondition;
    TaskSet m_prerequisites;
    std::shared_ptr<TaskSignalBlock> m_signalBlock;
    // Last member: destroyed first.
    mutable Atomic::CriticalSection m_criticalSection;
};

} // namespace Tasks
