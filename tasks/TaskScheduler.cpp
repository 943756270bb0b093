#include "tasks/TaskScheduler.h"

#include <cmath>
#include <limits>
#include <utility>
#include <vector>

namespace Tasks {

void TaskScheduler::AddTask(TaskPtr task)
{
    if (!task || task->GetState() != State::Created) {
        return;
    }
    for (const auto& [key, waiting] : m_waitingTasks) {
        if (waiting == task) {
            return;
        }
    }
    float priority = task->GetPriority();
    // A NaN would break the map's ordering (and the task would never be inserted): it waits last.
    if (std::isnan(priority)) {
        priority = -std::numeric_limits<float>::infinity();
    }
    const ScheduleKey key{priority, m_nextSequence};
    m_waitingTasks.emplace(key, std::move(task));
    ++m_nextSequence;
}

TaskPtr TaskScheduler::TakeNextTask()
{
    TaskPtr result;
    std::vector<ScheduleKey> toDrop;
    for (auto it = m_waitingTasks.begin(); it != m_waitingTasks.end(); ++it) {
        if (it->second->IsCancelled()) {
            toDrop.push_back(it->first);
            continue;
        }
        if (isReadyToRun(it->second)) {
            result = std::move(it->second);
            m_waitingTasks.erase(it);
            break;
        }
    }
    for (const ScheduleKey& key : toDrop) {
        m_waitingTasks.erase(key);
    }
    return result;
}

bool TaskScheduler::isReadyToRun(const TaskPtr& task)
{
    if (task->IsCancelled()) {
        return false;
    }
    const State state = task->GetState();
    if (state != State::Created && state != State::Queued) {
        return false;
    }
    for (const TaskPtr& prerequisite : task->GetPrerequisites()) {
        const State prerequisiteState = prerequisite->GetState();
        if (prerequisite->IsCancelled()) {
            task->Cancel();
            return false;
        }
        if (prerequisiteState != State::Finished) {
            return false;
        }
    }
    return true;
}

} // namespace Tasks
