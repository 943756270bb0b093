/*
 * Runs the wait condition and the worker thread class with real threads. The wait tests poll until
 * the expected number of waiters is asleep before they notify, because a notification without
 * waiters is lost. The worker tests take a thread through start, end of body and join, and use a
 * body held at a gate where the order matters. Results written by a plain worker variable are read
 * only after a join.
 */
#include "XqBase/Util/Thread.h"
#include "XqBase/Util/WaitCondition.h"
#include "platform/threads/ThreadSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <stdexcept>
#include <thread>
#include <vector>

namespace ThreadTests {

namespace {

using XqCore::Private::String;

// Polls until the predicate holds; the limit only keeps a broken build from hanging.
bool Eventually(const std::function<bool()>& predicate)
{
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // The predicate is tested before the clock, so a condition that already holds returns without
    // sleeping.
    while (!predicate()) {
        if (std::chrono::steady_clock::now() > limit) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Waiters that count themselves out when woken.
class WaiterGroup {
public:
    // Threads start in the constructor's body, when the members they use through this already
    // exist.
    explicit WaiterGroup(int count)
    {
        for (int i = 0; i < count; ++i) {
            threads.emplace_back([this] {
                std::unique_lock<Atomic::CriticalSection> hold(lock);
                // Wait gives up the lock while asleep and takes it again before it returns, so
                // hold still owns it when the scope ends.
                condition.Wait(&lock);
                ++woken; // under `lock`, which Wait took again
            });
        }
    }
    // The joins come before the members are destroyed, as the threads use the lock and the
    // condition; destroying a std::thread that is still joinable would also end the program.
    ~WaiterGroup()
    {
        condition.NotifyAll();
        for (auto& t : threads) {
            t.join();
        }
    }
    // Takes the waiters' lock because the count is a plain int that they change.
    int Woken()
    {
        std::lock_guard<Atomic::CriticalSection> hold(lock);
        return woken;
    }

    Atomic::CriticalSection lock{"Waiters"};
    Tasks::WaitCondition condition{"Commands Wait Condition"};
    int woken = 0;
    std::vector<std::thread> threads;
};

TEST(WaitConditionThreaded, NamesItsLock)
{
    Tasks::WaitCondition condition("Commands Wait Condition");
    EXPECT_EQ(condition.GetLock().GetName().StdString(), "Commands Wait Condition Critical Section");
}

TEST(WaitConditionThreaded, NotifyOneWakesExactlyOneWaiterPerCall)
{
    WaiterGroup group(3);
    // Without this, the call below could come before a waiter sleeps and wake nobody.
    ASSERT_TRUE(Eventually([&] { return group.condition.GetWaiterCount() == 3; }));
    group.condition.NotifyOne();
    ASSERT_TRUE(Eventually([&] { return group.Woken() == 1; }));
    // Gives a second waiter, if one was woken by mistake, time to count itself; checked at once,
    // the count could still read 1.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(group.Woken(), 1);
    EXPECT_EQ(group.condition.GetWaiterCount(), 2u);
    // Two calls in a row wake two, not one.
    group.condition.NotifyOne();
    group.condition.NotifyOne();
    ASSERT_TRUE(Eventually([&] { return group.Woken() == 3; }));
}

TEST(WaitConditionThreaded, NotifyAllWakesEveryWaiter)
{
    WaiterGroup group(4);
    ASSERT_TRUE(Eventually([&] { return group.condition.GetWaiterCount() == 4; }));
    group.condition.NotifyAll();
    ASSERT_TRUE(Eventually([&] { return group.Woken() == 4; }));
    EXPECT_EQ(group.condition.GetWaiterCount(), 0u);
}

TEST(WaitConditionThreaded, NotificationWithoutWaitersIsNotKept)
{
    Atomic::CriticalSection lock("caller");
    Tasks::WaitCondition condition("idle");
    condition.NotifyOne();
    condition.NotifyAll();
    // Wait has to be called with the lock held, since it releases and retakes it. False means that
    // neither of the two calls before was stored.
    std::unique_lock<Atomic::CriticalSection> hold(lock);
    EXPECT_FALSE(condition.Wait(&lock, 20u));
}

TEST(WaitConditionThreaded, TimeOutReturnsFalseWithTheCallersLockHeldAgain)
{
    Atomic::CriticalSection lock("caller");
    Tasks::WaitCondition condition("timed");
    lock.lock();
    EXPECT_FALSE(condition.Wait(&lock, 10u));
    // Starts as true, so false can come only from try_lock. It is asked from another thread
    // because the holder's own attempt would not show whether others are kept out.
    bool otherGot = true;
    std::thread([&] { otherGot = lock.try_lock(); }).join();
    EXPECT_FALSE(otherGot);
    lock.unlock();
    // Without a caller's lock the result is true, although nobody notifies.
    EXPECT_TRUE(condition.Wait(nullptr, 10u));
}

TEST(WaitConditionThreaded, WaiterReleasesTheCallersLockWhileAsleep)
{
    Atomic::CriticalSection lock("caller");
    Tasks::WaitCondition condition("handoff");
    bool ready = false; // guarded by lock
    std::thread waiter([&] {
        std::unique_lock<Atomic::CriticalSection> hold(lock);
        // The flag, not the wake-up, decides when to go on, so a wake-up without ready leads back
        // to sleep.
        while (!ready) {
            condition.Wait(&lock);
        }
    });
    ASSERT_TRUE(Eventually([&] { return condition.GetWaiterCount() == 1; }));
    {
        std::lock_guard<Atomic::CriticalSection> hold(lock); // free while the waiter sleeps
        // Set under the lock, the flag cannot change between the waiter's test and its going to
        // sleep, so the notification is not missed.
        ready = true;
        condition.NotifyOne();
    }
    waiter.join();
}

// A body that stays busy until a test opens the gate or a stop is requested, then counts the run.
// This lets tests hold a thread in the running state for as long as they need.
class GateThread : public Util::Thread {
public:
    GateThread() : Util::Thread("Gate", Priority::Normal) {}
    // Waits here and not later, because open and runs are destroyed before the base class
    // destructor runs, and the body still uses them.
    ~GateThread() override { Wait(); }
    std::atomic<bool> open{false};
    std::atomic<int> runs{0};

protected:
    void Run() override
    {
        while (!open.load() && !IsStopRequested()) {
            Sleep(1);
        }
        ++runs;
    }
};

TEST(WorkerThreadThreaded, NamesItsLockAndItself)
{
    std::string seenName;
    Util::FunctionThread thread([&] { seenName = XqPlatform::Threads::CurrentThreadName(); },
                                "Analytics::WorkThread", Util::Thread::Priority::Normal);
    EXPECT_EQ(thread.GetLock().GetName().StdString(), "Analytics::WorkThread critical section");
    ASSERT_TRUE(thread.Start());
    EXPECT_TRUE(thread.Wait());
    // The name is cut to its first 15 characters, the most that Linux keeps for a thread.
    EXPECT_EQ(seenName, "Analytics::Work");
}

TEST(WorkerThreadThreaded, WaitTimesOutWhileTheBodyRunsAndJoinsAfterwards)
{
    GateThread thread;
    EXPECT_TRUE(thread.Wait()); // never started
    ASSERT_TRUE(thread.Start());
    // The gate is still closed, so the limit must run out; the thread goes on and can be waited
    // for again.
    EXPECT_FALSE(thread.Wait(10u));
    EXPECT_TRUE(thread.IsRunning());
    thread.open = true;
    EXPECT_TRUE(thread.Wait());
    EXPECT_EQ(thread.GetState(), Util::Thread::State::Stopped);
    EXPECT_EQ(thread.runs.load(), 1);
}

TEST(WorkerThreadThreaded, FinishedThreadStartsAgain)
{
    std::atomic<int> runs{0};
    Util::FunctionThread thread([&] { ++runs; }, "again", Util::Thread::Priority::BelowNormal);
    ASSERT_TRUE(thread.Start());
    // Polls GetState because IsRunning would join the thread and change the state under test.
    // Finished means the body has returned but is not joined; Stopped means it is joined.
    ASSERT_TRUE(Eventually([&] { return thread.GetState() == Util::Thread::State::Finished; }));
    EXPECT_FALSE(thread.IsRunning()); // joins the finished run
    EXPECT_EQ(thread.GetState(), Util::Thread::State::Stopped);
    ASSERT_TRUE(thread.Start());
    EXPECT_TRUE(thread.Wait());
    EXPECT_EQ(runs.load(), 2);
}

TEST(WorkerThreadThreaded, StartWaitsForTheRunningBodyFirst)
{
    GateThread thread;
    ASSERT_TRUE(thread.Start());
    // The second Start blocks this thread until the first run ends, so another thread has to open
    // the gate.
    std::thread opener([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        thread.open = true;
    });
    ASSERT_TRUE(thread.Start()); // returns only after the first run ended
    // At least 1, not exactly 1: the gate stays open, so the second run may have counted already.
    EXPECT_GE(thread.runs.load(), 1);
    EXPECT_TRUE(thread.Wait());
    EXPECT_EQ(thread.runs.load(), 2);
    opener.join();
}

// The gate stays closed, so only the stop request can end the loop. A count of 1 shows that the
// body ran to its end and was not cut off.
TEST(WorkerThreadThreaded, TerminateStopsCooperatively)
{
    GateThread thread;
    ASSERT_TRUE(thread.Start());
    thread.Terminate();
    EXPECT_EQ(thread.GetState(), Util::Thread::State::Stopped);
    EXPECT_EQ(thread.runs.load(), 1);
}

// An exception leaving a plain std::thread's function would end the program; here Wait still
// returns true.
TEST(WorkerThreadThreaded, ThrowingBodyEndsCleanly)
{
    Util::FunctionThread thread([] { throw std::runtime_error("broken body"); }, "thrower",
                                Util::Thread::Priority::Normal);
    ASSERT_TRUE(thread.Start());
    EXPECT_TRUE(thread.Wait());
    EXPECT_FALSE(thread.IsRunning());
    // An empty body throws the standard bad-function-call error, caught the same way.
    Util::FunctionThread empty(std::function<void()>(), "empty", Util::Thread::Priority::Normal);
    ASSERT_TRUE(empty.Start());
    EXPECT_TRUE(empty.Wait());
}

TEST(WorkerThreadThreaded, EveryPriorityRuns)
{
    for (int priority : {0, 1, 2, 3, 4, 5, 6, 7, 9}) {
        std::atomic<bool> ran{false};
        // Written by the worker and read after Wait has joined it, so it needs no lock.
        XqPlatform::Threads::AppliedScheduling applied;
        Util::FunctionThread thread(
            [&] {
                applied = XqPlatform::Threads::CurrentThreadScheduling();
                ran = true;
            },
            "prio", static_cast<Util::Thread::Priority>(priority));
        ASSERT_TRUE(thread.Start());
        ASSERT_TRUE(thread.Wait());
        EXPECT_TRUE(ran.load()) << priority;
        if (priority == 9) {
            EXPECT_FALSE(applied.realtime);
        }
    }
}

TEST(WorkerThreadThreaded, WaitFromTheWorkerItselfRefuses)
{
    // The body needs the thread object before it exists, so it goes through a pointer that is set
    // before Start. A thread joining itself would wait for its own end, so its Wait must return
    // false.
    Util::FunctionThread* self = nullptr;
    bool result = true;
    Util::FunctionThread thread([&] { result = self->Wait(); }, "self", Util::Thread::Priority::Normal);
    self = &thread;
    ASSERT_TRUE(thread.Start());
    EXPECT_TRUE(thread.Wait());
    EXPECT_FALSE(result);
}

} // namespace

} // namespace ThreadTests
