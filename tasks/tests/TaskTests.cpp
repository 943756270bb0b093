/*
 * Pins down the life of a single task: the state each operation leads to, the signals it sends and
 * their order, how time estimates come about and how a pause blocks a running body. A table covers
 * the state changes, with a fresh task for each row, while other tests let the body inspect or
 * cancel its own task. Timing tests move a clock by hand, so elapsed times do not depend on the
 * machine. Threaded tests run the task on a worker and keep in step with it through promises and
 * by polling its state.
 */
#include "XqBase/Util/WaitCondition.h"
#include "tasks/Task.h"
#include "tasks/tests/TaskTestSupport.h"

#include <gtest/gtest.h>

#include <future>
#include <stdexcept>
#include <thread>

namespace {

using Tasks::State;
using TaskTest::FakeClock;
using TaskTest::FunctionTask;
using TaskTest::MakeTask;
using TaskTest::SignalLog;
using Log = std::vector<std::string>;

// Enqueue appears twice because its flag decides between Queued and QueuedPaused; the other values
// stand for one call each.
enum class Op { EnqueueFalse, EnqueueTrue, Pause, Resume, Cancel, Run, Finish, RunNow, Abort };

struct TransitionCase {
    const char* name;
    State from;
    bool waitCondition;
    Op op;
    // Rows for operations without a return value carry true, which matches the starting value of
    // result in the loop.
    bool result; // for the operations that return one
    State to;
    Log signals;
};

// Brings a fresh task into `from`, optionally with a wait condition attached.
void Prepare(FunctionTask& task, State from, const std::shared_ptr<Tasks::WaitCondition>& waitCondition)
{
    // A new task is already Created. The wait condition is not attached on this path, so a row
    // starting here cannot ask for one.
    if (from == State::Created) {
        return;
    }
    task.Enqueue(from == State::QueuedPaused);
    if (waitCondition) {
        task.SetWaitCondition(waitCondition);
    }
    if (from != State::Queued && from != State::QueuedPaused) {
        // Sets the state directly, without running the body, so rows that start from Running or
        // Paused need no second thread.
        task.SetState(from);
    }
}

TEST(Task, StateAndSignalTable)
{
    // State values in the texts: 0 Created, 1 Queued, 2 QueuedPaused, 3 Running, 4 PauseRequested,
    // 5 Paused, 6 ResumeRequested, 7 Finished. "started" comes before the change to 3 and
    // "finished" before the change to 7. Cancelling a task that has not started finishes it at
    // once, a QueuedPaused one by way of Queued. Cancelling one that has started leaves the
    // finishing to its body; a Paused one also moves to ResumeRequested. Pausing from Running and
    // resuming from Paused are refused without a wait condition.
    const TransitionCase cases[] = {
        {"enqueue", State::Created, false, Op::EnqueueFalse, true, State::Queued, {"state 0->1"}},
        {"enqueue paused", State::Created, false, Op::EnqueueTrue, true, State::QueuedPaused, {"state 0->2"}},
        {"enqueue twice", State::Queued, false, Op::EnqueueTrue, true, State::Queued, {}},
        {"pause queued", State::Queued, false, Op::Pause, true, State::QueuedPaused, {"state 1->2"}},
        {"resume queued paused", State::QueuedPaused, false, Op::Resume, true, State::Queued, {"state 2->1"}},
        {"run queued",
         State::Queued,
         false,
         Op::Run,
         true,
         State::Finished,
         {"started", "state 1->3", "finished", "state 3->7"}},
        {"run queued paused", State::QueuedPaused, false, Op::Run, true, State::QueuedPaused, {}},
        {"pause running", State::Running, true, Op::Pause, true, State::PauseRequested, {"state 3->4"}},
        {"pause running, no condition", State::Running, false, Op::Pause, false, State::Running, {}},
        {"pause resume requested",
         State::ResumeRequested,
         true,
         Op::Pause,
         true,
         State::Paused,
         {"state 6->5"}},
        {"resume paused", State::Paused, true, Op::Resume, true, State::ResumeRequested, {"state 5->6"}},
        {"resume paused, no condition", State::Paused, false, Op::Resume, false, State::Paused, {}},
        {"resume running", State::Running, true, Op::Resume, false, State::Running, {}},
        {"finish running",
         State::Running,
         false,
         Op::Finish,
         true,
         State::Finished,
         {"finished", "state 3->7"}},
        {"finish pause requested",
         State::PauseRequested,
         true,
         Op::Finish,
         true,
         State::Finished,
         {"finished", "state 4->7"}},
        {"finish queued", State::Queued, false, Op::Finish, true, State::Queued, {}},
        {"cancel created",
         State::Created,
         false,
         Op::Cancel,
         true,
         State::Finished,
         {"cancelled", "finished", "state 0->7"}},
        {"cancel queued",
         State::Queued,
         false,
         Op::Cancel,
         true,
         State::Finished,
         {"cancelled", "finished", "state 1->7"}},
        {"cancel queued paused",
         State::QueuedPaused,
         false,
         Op::Cancel,
         true,
         State::Finished,
         {"cancelled", "state 2->1", "finished", "state 1->7"}},
        {"cancel paused",
         State::Paused,
         true,
         Op::Cancel,
         true,
         State::ResumeRequested,
         {"cancelled", "state 5->6"}},
        {"cancel running", State::Running, false, Op::Cancel, true, State::Running, {"cancelled"}},
        {"cancel pause requested",
         State::PauseRequested,
         true,
         Op::Cancel,
         true,
         State::PauseRequested,
         {"cancelled"}},
        {"cancel resume requested",
         State::ResumeRequested,
         true,
         Op::Cancel,
         true,
         State::ResumeRequested,
         {"cancelled"}},
        {"cancel finished", State::Finished, false, Op::Cancel, false, State::Finished, {}},
        {"abort queued paused",
         State::QueuedPaused,
         true,
         Op::Abort,
         true,
         State::Finished,
         {"cancelled", "state 2->1", "finished", "state 1->7"}},
        {"run now created",
         State::Created,
         false,
         Op::RunNow,
         true,
         State::Finished,
         {"state 0->1", "started", "state 1->3", "finished", "state 3->7"}},
        {"run now queued", State::Queued, false, Op::RunNow, false, State::Queued, {}},
    };
    for (const TransitionCase& c : cases) {
        SCOPED_TRACE(c.name);
        int bodyRuns = 0;
        auto task = MakeTask([&bodyRuns](FunctionTask&) { ++bodyRuns; });
        // Held here until the row is done, because the task does not keep the condition alive and
        // a destroyed one counts as none.
        auto waitCondition = c.waitCondition ? std::make_shared<Tasks::WaitCondition>("Test") : nullptr;
        Prepare(*task, c.from, waitCondition);
        SignalLog log;
        // Connected after Prepare, so signals sent on the way to the starting state stay out of
        // the comparison.
        log.ListenTo(*task);
        bool result = true;
        switch (c.op) {
        case Op::EnqueueFalse:
            task->Enqueue(false);
            break;
        case Op::EnqueueTrue:
            task->Enqueue(true);
            break;
        case Op::Pause:
            result = task->Pause();
            break;
        case Op::Resume:
            result = task->Resume();
            break;
        case Op::Cancel:
            result = task->Cancel();
            break;
        case Op::Run:
            task->Run();
            break;
        case Op::Finish:
            task->Finish();
            break;
        case Op::RunNow:
            result = task->RunNow();
            break;
        case Op::Abort:
            task->Abort();
            break;
        }
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(task->GetState(), c.to);
        EXPECT_EQ(log.Take(), c.signals);
        const bool ran = c.op == Op::Run || c.op == Op::RunNow;
        // The final state alone does not prove a run, since Cancel also ends in Finished. The body
        // must run once for Run or RunNow that got there, and not at all when they were refused,
        // as from QueuedPaused.
        EXPECT_EQ(bodyRuns, ran && c.to == State::Finished ? 1 : 0);
    }
}

TEST(Task, CancelledTaskNeverRunsAndCancelsOnce)
{
    bool ran = false;
    auto task = MakeTask([&ran](FunctionTask&) { ran = true; });
    task->Enqueue(false);
    EXPECT_TRUE(task->Cancel());
    // Connected after the first Cancel, so the log shows only what the second Cancel and the Run
    // send, which must be nothing.
    SignalLog log;
    log.ListenTo(*task);
    EXPECT_FALSE(task->Cancel());
    task->Run();
    EXPECT_FALSE(ran);
    EXPECT_TRUE(log.Take().empty());
    EXPECT_TRUE(task->IsCancelled());
    EXPECT_TRUE(task->CancelledFlag()->load());
}

TEST(Task, CancelWhileRunningFinishesWhenTheBodyReturns)
{
    Log during;
    std::shared_ptr<SignalLog> log = std::make_shared<SignalLog>();
    auto task = MakeTask([&](FunctionTask& self) {
        // Discards the texts from starting up, so that "during" holds only what Cancel sends.
        log->Take();
        EXPECT_TRUE(self.Cancel());
        during = log->Take();
        // Cancelling does not interrupt a running body; the state changes only after the body
        // returns.
        EXPECT_EQ(self.GetState(), State::Running);
    });
    log->ListenTo(*task);
    ASSERT_TRUE(task->RunNow());
    EXPECT_EQ(during, (Log{"cancelled"}));
    // "cancelled" is not sent a second time when the body ends.
    EXPECT_EQ(log->Take(), (Log{"finished", "state 3->7"}));
    EXPECT_EQ(task->finishedHookCalls.load(), 1);
}

TEST(Task, ThrowingBodyEndsCancelledAndFinished)
{
    // One value derives from std::exception and the other does not; both must end the task in the
    // same way.
    const std::function<void(FunctionTask&)> bodies[] = {
        [](FunctionTask&) { throw std::runtime_error("body failed"); },
        [](FunctionTask&) { throw 7; },
    };
    for (const auto& body : bodies) {
        auto task = MakeTask(body);
        SignalLog log;
        log.ListenTo(*task);
        // True says that the task was run, not that its body succeeded; the failure shows in
        // IsCancelled.
        EXPECT_TRUE(task->RunNow());
        EXPECT_EQ(task->GetState(), State::Finished);
        EXPECT_TRUE(task->IsCancelled());
        EXPECT_EQ(log.Take(),
                  (Log{"state 0->1", "started", "state 1->3", "cancelled", "finished", "state 3->7"}));
    }
}

TEST(Task, IdsAreConsecutive)
{
    auto first = MakeTask();
    auto second = MakeTask();
    EXPECT_GE(first->GetID(), 1u);
    // Holds only while no other thread creates a task between the two calls.
    EXPECT_EQ(second->GetID(), first->GetID() + 1);
}

TEST(Task, PrerequisitesOnlyWhileCreatedAndOncePerId)
{
    auto task = MakeTask();
    auto a = MakeTask();
    auto b = MakeTask();
    task->AddPrerequisite(a);
    task->AddPrerequisite(a);
    // The repeats of a collapse into one entry, leaving two prerequisites.
    task->AddPrerequisites({a, b});
    task->AddPrerequisite(nullptr);
    EXPECT_EQ(task->GetPrerequisites(), (Tasks::TaskSet{a, b}));
    task->Enqueue(false);
    // Once the task is queued its prerequisites are fixed; a late one is ignored without an error
    // and the size stays at 2.
    task->AddPrerequisite(MakeTask());
    EXPECT_EQ(task->GetPrerequisites().size(), 2u);
}

TEST(Task, StatusMessageAndProgressAreStoredAndAnnounced)
{
    auto task = MakeTask();
    SignalLog log;
    log.ListenTo(*task);
    // Both setters work on a task that is still Created; neither needs a running body.
    task->SetStatusMessage("Loading");
    task->SetProgress(0.25f);
    EXPECT_EQ(task->GetStatusMessage(), XqCore::Private::String("Loading"));
    // 0.25 has an exact binary form, so comparing for equality is fine here.
    EXPECT_EQ(task->GetProgress(), 0.25f);
    EXPECT_EQ(log.Take(), (Log{"status Loading", "progress 0.250000"}));
}

TEST(Task, SignalInterfacesStayWithTheBlockTheyCameFrom)
{
    auto task = MakeTask();
    SignalLog oldLog;
    oldLog.ListenTo(*task);
    auto block = std::make_shared<Tasks::TaskSignalBlock>();
    // Connections belong to the block, not to the task. After the swap the old listener hears
    // nothing more, and whoever wants later signals must connect to the new block.
    task->SetSignalBlock(block);
    SignalLog newLog;
    newLog.Attach(*block);
    task->Enqueue(false);
    EXPECT_TRUE(oldLog.Take().empty());
    EXPECT_EQ(newLog.Take(), (Log{"state 0->1"}));
    EXPECT_EQ(task->GetSignalBlock(), block);
}

// The time estimate on a clock that moves only when told.
class TaskTiming : public ::testing::Test {
protected:
    // Shared by the tasks of one test. Each task measures from the clock's value at its own start,
    // so time added by an earlier run does not count.
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();

    // Runs `body` as the task's body.
    std::shared_ptr<FunctionTask> Run(FunctionTask::Body body)
    {
        auto task = MakeTask(std::move(body), 1.0f, clock);
        // The body has run on this thread by the time RunNow returns, so the checks inside it are
        // complete.
        EXPECT_TRUE(task->RunNow());
        return task;
    }
};

TEST_F(TaskTiming, HalfDoneAfterTenSecondsLeavesTenSeconds)
{
    Run([this](FunctionTask& task) {
        EXPECT_EQ(task.GetElapsedTime(), 0.0f);
        // At the very start the elapsed time is known to be 0, but there is no estimate yet.
        EXPECT_FALSE(task.GetRemainingTime());
        clock->Advance(10000);
        task.SetProgress(0.5f);
        // 10 s at 0.5 gives a total of 20 s, and the unfinished half is 10 s. The fallback of -1
        // turns a missing estimate into a failed check.
        EXPECT_NEAR(task.GetRemainingTime().value_or(-1.0f), 10.0f, 1e-4f);
        EXPECT_NEAR(task.GetElapsedTime().value_or(-1.0f), 10.0f, 1e-4f);
    });
}

TEST_F(TaskTiming, EstimateSmoothsQuickReportsAndFollowsAfterAGap)
{
    // Two reports at one instant, giving 10 s and then 20 s: 0.05 * 20 + 0.95 * 10.
    Run([this](FunctionTask& task) {
        clock->Advance(10000);
        task.SetProgress(1.0f);
        task.SetProgress(0.5f);
        // The smoothed total is 1 + 9.5 = 10.5 s; with half the work left, 5.25 s remain.
        EXPECT_NEAR(task.GetRemainingTime().value_or(-1.0f), 0.5f * 10.5f, 1e-4f);
    });
    // The second report a second later: the new ratio replaces the estimate.
    Run([this](FunctionTask& task) {
        clock->Advance(10000);
        task.SetProgress(1.0f);
        clock->Advance(1000);
        task.SetProgress(0.55f); // 11 s / 0.55 = 20 s
        // 0.45 of 20 s leaves 9 s. Smoothing as above would have kept the total at 10.5 s and left
        // only 4.725 s.
        EXPECT_NEAR(task.GetRemainingTime().value_or(-1.0f), 0.45f * 20.0f, 1e-3f);
    });
}

TEST_F(TaskTiming, NoEstimateBeforeOneSecondOrBelowOnePercent)
{
    Run([this](FunctionTask& task) {
        // One millisecond short of the full second, so even a report of one half gives no
        // estimate.
        clock->Advance(999);
        task.SetProgress(0.5f);
        EXPECT_FALSE(task.GetRemainingTime());
        clock->Advance(5000);
        // 5.999 s have passed by now, so it is the progress of 0.5 percent alone that rules out an
        // estimate.
        task.SetProgress(0.005f);
        EXPECT_FALSE(task.GetRemainingTime());
        task.SetProgress(std::nullopt);
        EXPECT_FALSE(task.GetRemainingTime());
    });
    auto notStarted = MakeTask({}, 1.0f, clock);
    // A task that never started has no elapsed time at all, as opposed to the 0 read at the start
    // of a body.
    EXPECT_FALSE(notStarted->GetElapsedTime());
}

TEST_F(TaskTiming, RestartTimeEstimateMeasuresFromTheRestart)
{
    Run([this](FunctionTask& task) {
        clock->Advance(30000);
        task.RestartTimeEstimate();
        clock->Advance(2000);
        task.SetProgress(0.5f); // 2 s since the restart
        // 2 s at 0.5 gives a total of 4 s, so 2 s remain. Counted from the start of the task it
        // would have been 32 s.
        EXPECT_NEAR(task.GetRemainingTime().value_or(-1.0f), 2.0f, 1e-3f);
    });
}

TEST(ThreadedTask, PauseBlocksTheBodyUntilWokenAndPausedTimeIsNotElapsed)
{
    auto clock = std::make_shared<FakeClock>();
    std::promise<void> atCheckpoint;
    std::promise<void> proceed;
    auto proceedFuture = proceed.get_future().share();
    auto task = MakeTask(
        [&](FunctionTask& self) {
            // The body reports that it is running, then waits until the test has asked for the
            // pause, so CheckPause is sure to find the request.
            atCheckpoint.set_value();
            proceedFuture.wait();
            self.CheckPause();
        },
        1.0f, clock);
    auto waitCondition = std::make_shared<Tasks::WaitCondition>("Test");
    task->Enqueue(false);
    task->SetWaitCondition(waitCondition);
    std::thread worker([&task] { task->Run(); });
    atCheckpoint.get_future().wait();

    ASSERT_TRUE(task->Pause());
    EXPECT_EQ(task->GetState(), State::PauseRequested);
    // This second falls between the request and the actual pause, while the body is still running,
    // so it is the one second that counts in the end.
    clock->Advance(1000);
    proceed.set_value();
    // The worker sets Paused inside CheckPause. Advancing the clock before that would count the
    // next 5 s as running time.
    while (task->GetState() != State::Paused) {
        std::this_thread::yield();
    }
    clock->Advance(5000);
    // A pause in progress still counts.
    EXPECT_NEAR(task->GetElapsedTime().value_or(-1.0f), 6.0f, 1e-3f);
    ASSERT_TRUE(task->Resume());
    EXPECT_EQ(task->GetState(), State::ResumeRequested);
    // Resume alone does not release the body; Wake does.
    while (task->GetState() == State::ResumeRequested) {
        // Repeated until the worker itself has moved the task out of ResumeRequested.
        task->Wake();
        std::this_thread::yield();
    }
    worker.join();
    EXPECT_EQ(task->GetState(), State::Finished);
    // Once the pause is over it is taken off: 6 s on the clock less 5 s paused leaves 1 s.
    EXPECT_NEAR(task->GetElapsedTime().value_or(-1.0f), 1.0f, 1e-3f);
}

TEST(ThreadedTask, AbortReleasesAPausedBody)
{
    std::promise<void> running;
    auto task = MakeTask([&](FunctionTask& self) {
        running.set_value();
        // Waits for the request before checking, so that CheckPause has a pause to act on.
        while (self.GetState() != State::PauseRequested) {
            std::this_thread::yield();
        }
        self.CheckPause();
        // CheckPause also returns after a cancel, so a body that should stop early has to look at
        // IsCancelled afterwards.
        EXPECT_TRUE(self.IsCancelled());
    });
    auto waitCondition = std::make_shared<Tasks::WaitCondition>("Test");
    task->Enqueue(false);
    task->SetWaitCondition(waitCondition);
    std::thread worker([&task] { task->Run(); });
    running.get_future().wait();
    ASSERT_TRUE(task->Pause());
    while (task->GetState() != State::Paused) {
        std::this_thread::yield();
    }
    // One wake is enough: the body waits on the condition once its state reads Paused.
    task->Abort();
    // Reaching the next line is part of the check: the join would hang if Abort left the body
    // asleep.
    worker.join();
    EXPECT_EQ(task->GetState(), State::Finished);
}

TEST(Task, WaitConditionGoneLeavesTheTaskWithoutOne)
{
    auto task = MakeTask();
    auto waitCondition = std::make_shared<Tasks::WaitCondition>("Test");
    task->Enqueue(false);
    task->SetWaitCondition(waitCondition);
    // Running with a live condition is a state in which Pause is accepted, so the refusal below
    // comes from the lost condition alone.
    task->SetState(State::Running);
    // This was the last reference, as the task holds none of its own; the condition is destroyed
    // here.
    waitCondition.reset();
    // Without a condition, pausing a running task is refused; waking touches nothing.
    EXPECT_FALSE(task->Pause());
    task->Wake();
    // Cancelling does not depend on having something to wake. The flag is checked and not the
    // state, because cancelling a Running task does not finish it.
    task->Abort();
    EXPECT_TRUE(task->IsCancelled());
}

} // namespace
