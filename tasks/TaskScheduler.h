#pragma once

#include "tasks/Task.h"

#include <cstdint>
#include <map>

namespace Tasks {

// Decides which waiting task starts next: higher priority first, and among equal priorities the
// one added first. Holds back tasks whose prerequisites have not finished, cancels tasks whose
// prerequisites were cancelled, and forgets cancelled tasks.
//
// Threads: no lock of its own; every call comes from the task master with the master's lock held.
// Calls take one task's lock at a time and may allocate.
class TaskScheduler {
public:
    TaskScheduler() = default;
    virtual ~TaskScheduler() = default;
    TaskScheduler(const TaskScheduler&) = delete;
    TaskScheduler& operator=(const TaskScheduler&) = delete;

    // Accepts a task that is still Created and not yet held.
    void AddTask(TaskPtr task);
    // The first ready task in order, removed from the scheduler; empty when none is ready.
    TaskPtr TakeNextTask();

    std::size_t WaitingCount() const { return m_waitingTasks.size(); }

private:
    struct ScheduleKey {
        float priority;
        std::uint32_t sequence;
        bool operator<(const ScheduleKey& other) const
        {
            if (priority != other.priority) {
                return priority > other.priority;
            }
            return sequence < other.sequence;
        }
    };

    // May cancel the task when a prerequisite was cancelled.
    bool isReadyToRun(const TaskPtr& task);

    std::uint32_t m_nextSequence = 0;
    std::map<ScheduleKey, TaskPtr> m_waitingTasks;
};

} // namespace Tasks
