/*
 * Drives a TaskMaster from the test thread and checks the signals and states of tasks whose bodies
 * mostly run on a pool. AddTask lists a task; Update starts bodies, delivers queued signals and
 * removes finished tasks; CancelAll ends what is left. Signals can be heard on the task itself or
 * by id through the master. Bodies often use atomics captured by reference, so the tests outside
 * the fixture call CancelAll before those go out of scope. Where timing matters, flags hold a body
 * at a known point.
 */
#include "tasks/TaskHandler.h"
#include "tasks/TaskMaster.h"
#include "tasks/TaskQueue.h"
#include "tasks/tests/TaskTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <random>
#include <stdexcept>
#include <thread>
#include <vector>

namespace TaskMasterTests {

namespace {

using Tasks::State;
using Tasks::TaskMaster;
using TaskTest::FunctionTask;
using TaskTest::MakeTask;
using TaskTest::SignalLog;
using Log = std::vector<std::string>;

// Calls Update until `done` holds; fails instead of hanging when it never does.
bool UpdateUntil(TaskMaster& master, const std::function<bool()>& done)
{
    // The condition is tested before each Update, so no further Update happens once it holds. The
    // pass limit turns a lost task into a recorded failure; callers ignore the result and go on to
    // their own checks.
    for (long pass = 0; pass < 20000000; ++pass) {
        if (done()) {
            return true;
        }
        master.Update();
        std::this_thread::yield();
    }
    ADD_FAILURE() << "the master never got there";
    return false;
}

// Stronger than asking for State::Finished: a finished task stays in the list until an Update
// takes it out.
bool AllRemoved(TaskMaster& master)
{
    return master.GetTasks().empty();
}

// Counts slot calls made on any thread but the owner's.
class ThreadCheck : public Trackable {
public:
    // Taken at construction, so the checker has to be built on the thread that calls Update.
    std::thread::id owner = std::this_thread::get_id();
    std::atomic<int> calls{0};
    std::atomic<int> foreign{0};
    void Note()
    {
        ++calls;
        if (std::this_thread::get_id() != owner) {
            ++foreign;
        }
    }
    template <class... Args> void Watch(Connectable<Args...>& signal)
    {
        signal.Connect(*this, [this](Args...) { Note(); });
    }
    void WatchTask(Tasks::Task& task)
    {
        Watch(task.StartedSignal());
        Watch(task.CancelledSignal());
        Watch(task.FinishedSignal());
        Watch(task.StateChangedSignal());
        Watch(task.ProgressSignal());
        Watch(task.StatusMessageSignal());
    }
    // Call this after adding the task: for an id the master does not know, these are signals that
    // never fire, and foreign would stay 0 without proving anything.
    void WatchMaster(TaskMaster& master, std::uint32_t id)
    {
        Watch(master.StartedSignalOf(id));
        Watch(master.CancelledSignalOf(id));
        Watch(master.FinishedSignalOf(id));
        Watch(master.StateChangedSignalOf(id));
        Watch(master.ProgressSignalOf(id));
        Watch(master.StatusMessageSignalOf(id));
    }
};

TEST(ThreadedTaskMaster, SignalsReachClientsOnTheOwnerThreadInOrder)
{
    TaskMaster master;
    ThreadCheck check;
    auto task = MakeTask([](FunctionTask& self) {
        self.SetStatusMessage("working");
        self.SetProgress(0.5f);
    });
    SignalLog own;
    own.ListenTo(*task);
    check.WatchTask(*task);
    master.AddTask(task);
    // Connected after AddTask, so it misses "state 0->1", which adding the task emits; own was
    // connected earlier and hears it. Hence the comparison below starts at the second entry.
    SignalLog byId;
    byId.Listen(master.StartedSignalOf(task->GetID()), master.CancelledSignalOf(task->GetID()),
                master.FinishedSignalOf(task->GetID()), master.StateChangedSignalOf(task->GetID()),
                master.ProgressSignalOf(task->GetID()), master.StatusMessageSignalOf(task->GetID()));
    check.WatchMaster(master, task->GetID());

    UpdateUntil(master, [&] { return AllRemoved(master); });
    const Log expected{"state 0->1",        "started",  "state 1->3", "status working",
                       "progress 0.500000", "finished", "state 3->7"};
    EXPECT_EQ(own.Take(), expected);
    EXPECT_EQ(byId.Take(), Log(expected.begin() + 1, expected.end()));
    EXPECT_EQ(check.foreign.load(), 0);
    EXPECT_GT(check.calls.load(), 0);
    EXPECT_EQ(task->finishedHookCalls.load(), 1);
    master.CancelAll();
}

TEST(ThreadedTaskMaster, LimitOfOneSerialisesTheTasks)
{
    TaskMaster master;
    master.SetMaxRunningTasks(1u);
    std::atomic<int> active{0};
    std::atomic<int> mostActive{0};
    std::vector<int> order;
    std::mutex orderMutex;
    std::vector<std::shared_ptr<FunctionTask>> tasks;
    for (int i = 0; i < 4; ++i) {
        tasks.push_back(MakeTask(
            [&, i](FunctionTask&) {
                const int now = ++active;
                int seen = mostActive.load();
                // Raises the maximum without a lock: if another body changed the value first, the
                // failed exchange reloads seen and the test is repeated, until now is stored or is
                // no longer larger.
                while (now > seen && !mostActive.compare_exchange_weak(seen, now)) {
                }
                {
                    // Needed even though one body at a time is expected: should the limit not
                    // hold, the test must report that and not race on the vector.
                    std::lock_guard lock(orderMutex);
                    order.push_back(i);
                }
                std::this_thread::yield();
                --active;
            },
            static_cast<float>(i)));
    }
    // All four are in the list before the first Update, so the priorities 0 to 3 decide the order,
    // not the time of adding.
    for (const auto& task : tasks) {
        master.AddTask(task);
    }
    UpdateUntil(master, [&] { return AllRemoved(master); });
    EXPECT_EQ(mostActive.load(), 1);
    // Higher priority first.
    EXPECT_EQ(order, (std::vector<int>{3, 2, 1, 0}));
    // The master was declared first and is destroyed last, so it is emptied here while the atomics
    // and the vector used by the bodies still exist.
    master.CancelAll();
}

TEST(ThreadedTaskMaster, ProgressIsThinnedToTheFirstValuePerUpdate)
{
    TaskMaster master;
    std::atomic<bool> bodyStarted{false};
    std::atomic<bool> go{false};
    std::atomic<bool> reported{false};
    std::atomic<bool> release{false};
    auto task = MakeTask([&](FunctionTask& self) {
        bodyStarted = true;
        while (!go.load()) {
            std::this_thread::yield();
        }
        self.SetProgress(0.1f);
        self.SetProgress(0.2f);
        self.SetProgress(0.3f);
        reported = true;
        while (!release.load()) {
            std::this_thread::yield();
        }
    });
    std::vector<float> heard;
    Trackable listener;
    master.AddTask(task);
    master.ProgressSignalOf(task->GetID()).Connect(listener, [&heard](float p) { heard.push_back(p); });
    // The body needs an Update to start, so its start is awaited this way. The later wait for
    // reported must not call Update, or the three reports could be spread over several updates and
    // more than one value would be heard.
    UpdateUntil(master, [&] { return bodyStarted.load(); });
    // All three reports are queued before the next Update.
    go = true;
    while (!reported.load()) {
        std::this_thread::yield();
    }
    master.Update();
    EXPECT_EQ(heard, (std::vector<float>{0.1f}));
    // The other two values were dropped, not put off: the updates that follow until removal add
    // nothing to the list.
    release = true;
    UpdateUntil(master, [&] { return AllRemoved(master); });
    EXPECT_EQ(heard, (std::vector<float>{0.1f}));
    master.CancelAll();
}

TEST(ThreadedTaskMaster, PausedAdditionWaitsUntilResumed)
{
    TaskMaster master;
    std::atomic<bool> ran{false};
    auto task = MakeTask([&ran](FunctionTask&) { ran = true; });
    master.AddTaskPaused(task);
    EXPECT_EQ(task->GetState(), State::QueuedPaused);
    // A paused addition takes no slot and is not started by these updates; Resume is what makes it
    // eligible.
    for (int i = 0; i < 5; ++i) {
        master.Update();
    }
    EXPECT_FALSE(ran.load());
    EXPECT_EQ(master.GetRunningCount(), 0u);
    ASSERT_TRUE(task->Resume());
    UpdateUntil(master, [&] { return AllRemoved(master); });
    EXPECT_TRUE(ran.load());
    master.CancelAll();
}

TEST(TaskMasterThreaded, UnknownIdsGiveSignalsThatNeverFire)
{
    TaskMaster master;
    Trackable listener;
    int calls = 0;
    master.StartedSignalOf(999999).Connect(listener, [&calls] { ++calls; });
    master.StateChangedSignalOf(999999).Connect(listener, [&calls](State, State) { ++calls; });
    auto task = MakeTask();
    master.AddTask(task);
    master.FinishedSignalOf(999999).Connect(listener, [&calls] { ++calls; });
    UpdateUntil(master, [&] { return AllRemoved(master); });
    // Removed tasks' ids fall back to the same silent signals.
    master.StartedSignalOf(task->GetID()).Connect(listener, [&calls] { ++calls; });
    EXPECT_EQ(calls, 0);

    // A forward command for an unknown task, or with an unknown signal value, does nothing.
    Tasks::TaskSignalForwardCommand unknownTask(&master, 999999, Tasks::TaskSignal::Started);
    // False comes back here and also from the valid command further down, so it tells nothing
    // about success; the signal log does.
    EXPECT_FALSE(unknownTask.ExecuteLow());
    auto held = MakeTask();
    // Held back, with no Update afterwards, so that whatever reaches the log comes from the
    // commands alone.
    master.AddTaskPaused(held);
    SignalLog log;
    log.Listen(master.StartedSignalOf(held->GetID()), master.CancelledSignalOf(held->GetID()),
               master.FinishedSignalOf(held->GetID()), master.StateChangedSignalOf(held->GetID()),
               master.ProgressSignalOf(held->GetID()), master.StatusMessageSignalOf(held->GetID()));
    Tasks::TaskSignalForwardCommand badSignal(&master, held->GetID(), static_cast<Tasks::TaskSignal>(9));
    EXPECT_FALSE(badSignal.ExecuteLow());
    Tasks::TaskSignalForwardCommand finished(&master, held->GetID(), Tasks::TaskSignal::Finished);
    EXPECT_FALSE(finished.ExecuteLow());
    EXPECT_EQ(log.Take(), (Log{"finished"}));
    EXPECT_EQ(calls, 0);
    master.CancelAll();
}

TEST(TaskMasterThreaded, AddingTheSameTaskTwiceKeepsOneEntry)
{
    TaskMaster master;
    Trackable listener;
    int added = 0;
    master.TaskAddedSignal().Connect(listener, [&added](Tasks::TaskPtr) { ++added; });
    auto task = MakeTask();
    master.AddTask(task);
    // Neither the repeat, the paused variant nor a null pointer may add an entry or fire the
    // signal again.
    master.AddTask(task);
    master.AddTaskPaused(task);
    master.AddTask(nullptr);
    EXPECT_EQ(added, 1);
    EXPECT_EQ(master.GetTasks().size(), 1u);
    master.CancelAll();
}

TEST(TaskMasterThreaded, SynchronousQueueRunsTasksInsideUpdate)
{
    // This queue runs its jobs on the calling thread, so no waiting is needed: the first Update
    // takes the body through to Finished, the second removes the task.
    TaskMaster master([] { return std::make_shared<Util::TaskQueue>(true); });
    std::thread::id ranOn;
    auto task = MakeTask([&ranOn](FunctionTask&) { ranOn = std::this_thread::get_id(); });
    master.AddTask(task);
    master.Update();
    EXPECT_EQ(ranOn, std::this_thread::get_id());
    EXPECT_EQ(task->GetState(), State::Finished);
    master.Update();
    EXPECT_TRUE(master.GetTasks().empty());
    master.CancelAll();
}

TEST(ThreadedTaskMaster, ThrowingBodyEndsCancelledAndIsRemoved)
{
    TaskMaster master;
    auto task = MakeTask([](FunctionTask&) { throw std::runtime_error("failed"); });
    SignalLog log;
    log.ListenTo(*task);
    master.AddTask(task);
    UpdateUntil(master, [&] { return AllRemoved(master); });
    // The exception is turned into a cancel: cancelled is emitted ahead of finished, and the task
    // still goes through the normal end and removal.
    EXPECT_TRUE(task->IsCancelled());
    EXPECT_EQ(task->GetState(), State::Finished);
    EXPECT_EQ(log.Take(),
              (Log{"state 0->1", "started", "state 1->3", "cancelled", "finished", "state 3->7"}));
    master.CancelAll();
}

TEST(ThreadedTaskMaster, AbortingAFinishedTaskAfterItsHandlerIsGoneIsHarmless)
{
    TaskMaster master;
    auto task = MakeTask([](FunctionTask& self) { self.CheckPause(); });
    master.AddTask(task);
    UpdateUntil(master, [&] { return AllRemoved(master); });
    // The handler, its pipe and its wait condition are gone; the task must not reach them.
    task->Abort();
    task->Wake();
    // Both return false, since a finished task has nothing to pause or resume. The setters may
    // still be called but must leave the state alone.
    EXPECT_FALSE(task->Pause());
    EXPECT_FALSE(task->Resume());
    task->SetStatusMessage("after");
    task->SetProgress(1.0f);
    EXPECT_EQ(task->GetState(), State::Finished);
    master.CancelAll();
}

TEST(ThreadedTaskMaster, CancelAllWaitsForRunningBodies)
{
    TaskMaster master;
    master.SetMaxRunningTasks(2u);
    std::atomic<int> started{0};
    std::atomic<int> returned{0};
    auto body = [&](FunctionTask& self) {
        ++started;
        // Leaves only on the cancel flag, so the two bodies hold both slots until CancelAll. With
        // its lower priority the third task cannot start before that.
        while (!self.CancelledFlag()->load()) {
            std::this_thread::yield();
        }
        // Still busy a little after noticing the cancel: CancelAll must wait for this.
        for (int i = 0; i < 1000; ++i) {
            std::this_thread::yield();
        }
        ++returned;
    };
    auto first = MakeTask(body, 2.0f);
    auto second = MakeTask(body, 2.0f);
    bool waitingRan = false;
    auto waiting = MakeTask([&waitingRan](FunctionTask&) { waitingRan = true; }, 1.0f);
    Trackable listener;
    int cleared = 0;
    master.TasksClearedSignal().Connect(listener, [&cleared] { ++cleared; });
    master.AddTask(first);
    master.AddTask(second);
    master.AddTask(waiting);
    UpdateUntil(master, [&] { return started.load() == 2; });

    master.CancelAll();
    // Checked without any Update in between, so it is CancelAll itself that waited for both
    // bodies. The task that never ran still ends as Finished.
    EXPECT_EQ(returned.load(), 2);
    EXPECT_FALSE(waitingRan);
    EXPECT_EQ(waiting->GetState(), State::Finished);
    EXPECT_EQ(first->GetState(), State::Finished);
    EXPECT_TRUE(master.GetTasks().empty());
    EXPECT_EQ(cleared, 1);

    // The master accepts work again afterwards.
    auto again = MakeTask();
    master.AddTask(again);
    UpdateUntil(master, [&] { return AllRemoved(master); });
    EXPECT_EQ(again->GetState(), State::Finished);
    master.CancelAll();
}

TEST(ThreadedTaskMaster, ResumedTaskIsWokenOnlyWhileASlotIsFree)
{
    TaskMaster master;
    master.SetMaxRunningTasks(1u);
    std::atomic<bool> pausedBodyDone{false};
    std::atomic<bool> otherStarted{false};
    std::atomic<bool> releaseOther{false};
    auto pausing = MakeTask(
        [&](FunctionTask& self) {
            // Waits until the request is in, so that CheckPause really stops and does not just
            // pass through.
            while (self.GetState() != State::PauseRequested) {
                std::this_thread::yield();
            }
            self.CheckPause();
            pausedBodyDone = true;
        },
        2.0f);
    auto other = MakeTask(
        [&](FunctionTask&) {
            otherStarted = true;
            while (!releaseOther.load()) {
                std::this_thread::yield();
            }
        },
        1.0f);
    master.AddTask(pausing);
    master.AddTask(other);
    // A pause before the body begins would put the task in QueuedPaused instead, and the body
    // would not see the PauseRequested it waits for.
    UpdateUntil(master, [&] { return pausing->GetState() == State::Running; });
    ASSERT_TRUE(pausing->Pause());
    // Paused, it no longer counts as running: the other task gets the slot.
    UpdateUntil(master, [&] { return otherStarted.load() && pausing->GetState() == State::Paused; });
    ASSERT_TRUE(pausing->Resume());
    // The only slot is taken by other, so the resumed task stays in ResumeRequested through all
    // these updates; it wakes once releaseOther lets the slot go.
    for (int i = 0; i < 20; ++i) {
        master.Update();
    }
    EXPECT_FALSE(pausedBodyDone.load());
    EXPECT_EQ(pausing->GetState(), State::ResumeRequested);
    releaseOther = true;
    UpdateUntil(master, [&] { return AllRemoved(master); });
    EXPECT_TRUE(pausedBodyDone.load());
    master.CancelAll();
}

// A master whose pool has a single thread, which the test can hold busy.
class ThreadedTaskMasterOnABusyPool : public ::testing::Test {
protected:
    // Declared ahead of the blocker and the master, which both use it, so that it is destroyed
    // after them.
    Platform::ThreadPool::Pool pool{1, 1};
    Platform::ThreadPool::Group blocker{Platform::ThreadPool::Priority::High, false, pool};
    std::atomic<bool> open{false};
    TaskMaster master{[this] { return std::make_shared<Util::TaskQueue>(false, pool); }};

    void HoldThePool()
    {
        // A local that the job writes through a reference; the wait below keeps this function from
        // returning before that write has happened.
        std::atomic<bool> holding{false};
        std::function<void()> job = [this, &holding] {
            holding = true;
            while (!open.load()) {
                std::this_thread::yield();
            }
        };
        ASSERT_TRUE(blocker.Submit(job));
        while (!holding.load()) {
            std::this_thread::yield();
        }
    }
    void TearDown() override
    {
        // Must come first: CancelAll may have to wait for jobs, and the pool's only thread is not
        // free until the blocker returns. TearDown also covers a test that an assertion ended
        // early.
        open = true;
        master.CancelAll();
    }
};

TEST_F(ThreadedTaskMasterOnABusyPool, StartedTaskHoldsItsSlotBeforeItsJobBegins)
{
    master.SetMaxRunningTasks(1u);
    HoldThePool();
    auto first = MakeTask({}, 2.0f);
    auto second = MakeTask({}, 1.0f);
    master.AddTask(first);
    master.AddTask(second);
    const auto secondBlock = second->GetSignalBlock();
    // The first task is started but its job cannot begin, as the blocker has the thread. It must
    // fill the limit of one all the same, or an update would start the second task too.
    for (int i = 0; i < 5; ++i) {
        master.Update();
    }
    // The second task was never started: it still emits on the block it was added with.
    EXPECT_EQ(second->GetSignalBlock(), secondBlock);
    EXPECT_NE(first->GetSignalBlock(), nullptr);
    open = true;
    UpdateUntil(master, [&] { return AllRemoved(master); });
    EXPECT_EQ(second->GetState(), State::Finished);
    EXPECT_FALSE(second->IsCancelled());
}

TEST_F(ThreadedTaskMasterOnABusyPool, TaskPausedBeforeItsJobBeginsRunsOnceResumed)
{
    std::atomic<bool> ran{false};
    auto task = MakeTask([&ran](FunctionTask&) { ran = true; });
    HoldThePool();
    master.AddTask(task);
    // Starts the task, which leaves its job waiting for the thread the blocker holds; the pause
    // then meets a task that has been started but whose body has not begun.
    master.Update();
    ASSERT_TRUE(task->Pause());
    EXPECT_EQ(task->GetState(), State::QueuedPaused);
    open = true;
    for (int i = 0; i < 20; ++i) {
        master.Update();
        std::this_thread::yield();
    }
    EXPECT_FALSE(ran.load());
    ASSERT_TRUE(task->Resume());
    UpdateUntil(master, [&] { return AllRemoved(master); });
    EXPECT_TRUE(ran.load());
    EXPECT_FALSE(task->IsCancelled());
}

TEST(ThreadedTaskMaster, SoakOfRandomPausesAndCancels)
{
    constexpr int kTasks = 1000;
    TaskMaster master;
    master.SetMaxRunningTasks(8u);
    ThreadCheck check;
    // A fixed seed repeats the same draws in each run; how the threads interleave still varies.
    std::mt19937 random(12345);
    std::vector<std::shared_ptr<FunctionTask>> tasks;
    // Each counter has its own allocation, so the pointer captured by a slot stays valid as the
    // vector grows.
    std::vector<std::unique_ptr<std::atomic<int>>> finishedHeard;
    auto body = [](FunctionTask& self) {
        for (int step = 0; step < 20 && !self.IsCancelled(); ++step) {
            self.CheckPause();
            self.SetProgress(static_cast<float>(step) / 20.0f);
            std::this_thread::yield();
        }
    };
    auto act = [&] {
        const int count = static_cast<int>(tasks.size());
        for (int i = 0; i < 4 && count > 0; ++i) {
            auto& task = tasks[std::uniform_int_distribution<int>(0, count - 1)(random)];
            // Ten equally likely draws: 0 cancels, 1 and 2 pause, 3 to 9 resume, which is 10, 20
            // and 70 percent.
            switch (std::uniform_int_distribution<int>(0, 9)(random)) {
            case 0:
                task->Cancel();
                break;
            case 1:
            case 2:
                task->Pause();
                break;
            default:
                task->Resume();
                break;
            }
        }
    };
    for (int i = 0; i < kTasks; ++i) {
        auto task = MakeTask(body, static_cast<float>(std::uniform_int_distribution<int>(0, 3)(random)));
        if (i > 0 && std::uniform_int_distribution<int>(0, 4)(random) == 0) {
            // Drawn from 0 to i - 1, so a task depends only on an earlier one and no cycle can
            // form, which would leave tasks waiting for each other. About one task in five gets a
            // prerequisite.
            task->AddPrerequisite(tasks[std::uniform_int_distribution<int>(0, i - 1)(random)]);
        }
        check.WatchTask(*task);
        finishedHeard.push_back(std::make_unique<std::atomic<int>>(0));
        auto* heard = finishedHeard.back().get();
        task->FinishedSignal().Connect(check, [heard] { ++*heard; });
        tasks.push_back(task);
        if (i % 3 == 0) {
            master.AddTaskPaused(task);
        } else {
            master.AddTask(task);
        }
        check.WatchMaster(master, task->GetID());
        if (i % 5 == 0) {
            act();
            master.Update();
        }
    }
    for (int round = 0; round < 300; ++round) {
        act();
        master.Update();
    }
    // Let everything run out: resume whatever is held back.
    auto allFinished = [&] {
        return std::all_of(tasks.begin(), tasks.end(),
                           [](const auto& task) { return task->GetState() == State::Finished; });
    };
    UpdateUntil(master, [&] {
        for (const auto& task : tasks) {
            // Repeated on each pass, since a task left paused would not finish and could also hold
            // back the tasks that depend on it.
            task->Resume();
        }
        return allFinished() && master.GetRunningCount() == 0;
    });
    master.CancelAll();
    EXPECT_TRUE(master.GetTasks().empty());
    EXPECT_EQ(check.foreign.load(), 0);
    // The random operations did reach the tasks.
    EXPECT_GT(std::count_if(tasks.begin(), tasks.end(), [](const auto& task) { return task->IsCancelled(); }),
              0);
    for (const auto& heard : finishedHeard) {
        // At most one finished signal per task, whatever mix of pauses and cancels it met; the
        // test does not demand that each task had one delivered.
        EXPECT_LE(heard->load(), 1);
    }
}

} // namespace

} // namespace TaskMasterTests
