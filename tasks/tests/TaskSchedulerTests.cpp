/*
 * Checks the order in which a scheduler hands out tasks, and when it holds them back or drops
 * them. TakeNextTask walks the waiting tasks from the highest priority down, returns the first
 * that is ready and gives null when none is. The tests therefore take one task at a time and read
 * WaitingCount to see what stayed behind. Everything happens on the test's own thread, and taking
 * a task does not run it.
 */
#include "tasks/TaskScheduler.h"
#include "tasks/tests/TaskTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using Tasks::State;
using Tasks::TaskPtr;
using TaskTest::MakeTask;

// Adds the task while Created, then enqueues it, as the task master does.
TaskPtr Add(Tasks::TaskScheduler& scheduler, float priority, bool paused = false)
{
    TaskPtr task = MakeTask({}, priority);
    scheduler.AddTask(task);
    task->Enqueue(paused);
    return task;
}

TEST(TaskScheduler, PriorityFirstThenOrderOfAdding)
{
    Tasks::TaskScheduler scheduler;
    EXPECT_EQ(scheduler.TakeNextTask(), nullptr);
    TaskPtr a = Add(scheduler, 1.0f);
    TaskPtr b = Add(scheduler, 1.0f);
    TaskPtr c = Add(scheduler, 2.0f);
    TaskPtr d = Add(scheduler, 0.5f);
    TaskPtr e = Add(scheduler, 2.0f);
    // NaN compares false with every number and would upset a plain comparison; it has to rank
    // below every real priority, here after 0.5.
    TaskPtr nan = Add(scheduler, std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(scheduler.WaitingCount(), 6u);
    for (const TaskPtr& expected : {c, e, a, b, d, nan}) {
        EXPECT_EQ(scheduler.TakeNextTask(), expected);
    }
    EXPECT_EQ(scheduler.TakeNextTask(), nullptr);
}

TEST(TaskScheduler, AcceptsOnlyCreatedTasksOnce)
{
    Tasks::TaskScheduler scheduler;
    TaskPtr task = MakeTask();
    scheduler.AddTask(task);
    scheduler.AddTask(task);
    EXPECT_EQ(scheduler.WaitingCount(), 1u);

    TaskPtr queued = MakeTask();
    queued->Enqueue(false);
    TaskPtr finished = MakeTask();
    finished->Cancel();
    // A Queued task, a Finished one and null are all refused without an error, so the count stays
    // at 1.
    scheduler.AddTask(queued);
    scheduler.AddTask(finished);
    scheduler.AddTask(nullptr);
    EXPECT_EQ(scheduler.WaitingCount(), 1u);

    // The second add used no sequence number: a later task of equal priority still comes after.
    TaskPtr later = MakeTask();
    scheduler.AddTask(later);
    EXPECT_EQ(scheduler.TakeNextTask(), task);
    EXPECT_EQ(scheduler.TakeNextTask(), later);
}

TEST(TaskScheduler, PausedTasksAreSkippedAndKept)
{
    Tasks::TaskScheduler scheduler;
    TaskPtr paused = Add(scheduler, 2.0f, true);
    TaskPtr ready = Add(scheduler, 1.0f);
    EXPECT_EQ(scheduler.TakeNextTask(), ready);
    // Null means that nothing is ready, not that nothing is waiting: the paused task is still
    // counted.
    EXPECT_EQ(scheduler.TakeNextTask(), nullptr);
    EXPECT_EQ(scheduler.WaitingCount(), 1u);
    ASSERT_TRUE(paused->Resume());
    EXPECT_EQ(scheduler.TakeNextTask(), paused);
}

TEST(TaskScheduler, UnfinishedPrerequisiteHoldsBackOnlyItsDependant)
{
    Tasks::TaskScheduler scheduler;
    auto prerequisite = MakeTask();
    TaskPtr dependant = MakeTask({}, 5.0f);
    // Prerequisites are accepted only while the task is Created, so this has to come before
    // Enqueue.
    dependant->AddPrerequisite(prerequisite);
    scheduler.AddTask(dependant);
    dependant->Enqueue(false);
    TaskPtr other = Add(scheduler, 1.0f);

    EXPECT_EQ(scheduler.TakeNextTask(), other);
    EXPECT_EQ(scheduler.TakeNextTask(), nullptr);
    // The prerequisite was never added to the scheduler; finishing it elsewhere is enough to
    // release the dependant on the next walk.
    ASSERT_TRUE(prerequisite->RunNow());
    EXPECT_EQ(scheduler.TakeNextTask(), dependant);
}

TEST(TaskScheduler, CancelledPrerequisiteCancelsItsDependant)
{
    Tasks::TaskScheduler scheduler;
    auto prerequisite = MakeTask();
    TaskPtr dependant = MakeTask({}, 5.0f);
    dependant->AddPrerequisite(prerequisite);
    scheduler.AddTask(dependant);
    dependant->Enqueue(false);
    TaskPtr other = Add(scheduler, 1.0f);
    prerequisite->Cancel();

    // With priority 5 the dependant is met first. The walk finds its prerequisite cancelled,
    // cancels it too and goes on to the other task within the same call.
    EXPECT_EQ(scheduler.TakeNextTask(), other);
    EXPECT_TRUE(dependant->IsCancelled());
    EXPECT_EQ(dependant->GetState(), State::Finished);
    // Examined, not dropped, in that call; the next one drops it.
    EXPECT_EQ(scheduler.WaitingCount(), 1u);
    EXPECT_EQ(scheduler.TakeNextTask(), nullptr);
    EXPECT_EQ(scheduler.WaitingCount(), 0u);
}

TEST(TaskScheduler, CancelledTasksAreDroppedOnlyWhenTheWalkReachesThem)
{
    Tasks::TaskScheduler scheduler;
    TaskPtr before = Add(scheduler, 3.0f);
    TaskPtr returned = Add(scheduler, 2.0f);
    TaskPtr after = Add(scheduler, 1.0f);
    before->Cancel();
    after->Cancel();
    // The walk drops the cancelled task of priority 3, then stops at the one of priority 2. The
    // cancelled task of priority 1 is not reached, so it stays counted until the next call.
    EXPECT_EQ(scheduler.TakeNextTask(), returned);
    EXPECT_EQ(scheduler.WaitingCount(), 1u);
    EXPECT_EQ(scheduler.TakeNextTask(), nullptr);
    EXPECT_EQ(scheduler.WaitingCount(), 0u);
}

} // namespace
