/*
 * Checks the pool through its public interface: order of starting, growth, cancelling, exceptions,
 * release of captures and shutdown. Several tests use a pool with a single worker and park it in a
 * Gate, which keeps later jobs in the queue until the test opens it; atomics, promises and
 * shared_ptr use counts then show what ran and what was destroyed. Pools are declared before their
 * groups, so a group's destructor runs while its pool still exists.
 */
#include "platform/threadpool/ThreadPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <vector>

namespace {

using Platform::ThreadPool::Group;
using Platform::ThreadPool::Pool;
using Platform::ThreadPool::Priority;

// Holds a worker until opened.
class Gate {
public:
    void Open()
    {
        std::lock_guard lock(m_mutex);
        m_open = true;
        m_cv.notify_all();
    }
    void Pass()
    {
        std::unique_lock lock(m_mutex);
        m_cv.wait(lock, [this] { return m_open; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    // Never reset, so a Pass that comes after Open returns at once.
    bool m_open = false;
};

bool SubmitFn(Group& group, std::function<void()> fn)
{
    return group.Submit(fn);
}

// Runs `fn` in a job of `group` and waits until the job has started.
void StartBlockingJob(Group& group, Gate& gate)
{
    std::promise<void> started;
    auto startedFuture = started.get_future();
    ASSERT_TRUE(SubmitFn(group, [&gate, &started] {
        started.set_value();
        gate.Pass();
    }));
    startedFuture.wait();
}

TEST(ThreadedThreadPool, RunsEveryJobOnceAndWaitAllWaitsForThem)
{
    Group group;
    std::atomic<int> sum{0};
    for (int i = 1; i <= 100; ++i) {
        ASSERT_TRUE(SubmitFn(group, [&sum, i] { sum += i; }));
    }
    group.WaitAll();
    // 1 + 2 + ... + 100 = 100 * 101 / 2 = 5050; a single job lost or run twice would change the
    // sum.
    EXPECT_EQ(sum.load(), 5050);
}

TEST(ThreadedThreadPool, HigherPriorityJobsStartFirst)
{
    Pool pool(1, 1);
    Group blocker(Priority::Normal, false, pool);
    Group low(Priority::Low, false, pool);
    Group normal(Priority::Normal, false, pool);
    Group high(Priority::High, false, pool);
    Gate gate;
    StartBlockingJob(blocker, gate);

    std::mutex mutex;
    std::vector<int> order;
    auto record = [&](int value) {
        return [&, value] {
            std::lock_guard lock(mutex);
            order.push_back(value);
        };
    };
    // Submitted lowest first, so plain arrival order would give 3, 2, 1, 11. Seeing 1 before 11
    // shows that jobs of equal priority keep their order.
    ASSERT_TRUE(SubmitFn(low, record(3)));
    ASSERT_TRUE(SubmitFn(normal, record(2)));
    ASSERT_TRUE(SubmitFn(high, record(1)));
    ASSERT_TRUE(SubmitFn(high, record(11)));
    gate.Open();
    low.WaitAll();
    normal.WaitAll();
    high.WaitAll();
    EXPECT_EQ(order, (std::vector<int>{1, 11, 2, 3}));
}

TEST(ThreadedThreadPool, LongRunningJobsGrowThePool)
{
    // Two jobs that only finish together: with one base thread, they need the long-running hint.
    Pool pool(1, 4);
    Group group(Priority::Normal, true, pool);
    std::promise<void> first;
    std::promise<void> second;
    auto firstDone = first.get_future().share();
    auto secondDone = second.get_future().share();
    ASSERT_TRUE(SubmitFn(group, [&first, secondDone] {
        first.set_value();
        secondDone.wait();
    }));
    // The only thread is taken by the first job, and 1 is not below the base of 1; the hint allows
    // a second thread because 1 is below the maximum of 4.
    ASSERT_TRUE(SubmitFn(group, [&second, firstDone] {
        second.set_value();
        firstDone.wait();
    }));
    group.WaitAll();
    EXPECT_GE(pool.ThreadCount(), 2u);
}

TEST(ThreadedThreadPool, CancelAndWaitDestroysUnstartedJobsAndWaitsForRunningOnes)
{
    Pool pool(1, 1);
    Group group(Priority::Normal, false, pool);
    Gate gate;
    std::atomic<bool> runningFinished{false};
    std::promise<void> started;
    ASSERT_TRUE(SubmitFn(group, [&] {
        started.set_value();
        gate.Pass();
        runningFinished = true;
    }));
    started.get_future().wait();

    auto token = std::make_shared<int>(0);
    std::atomic<int> ran{0};
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(SubmitFn(group, [token, &ran] { ++ran; }));
    }
    // One reference here and one in each of the three queued callables.
    EXPECT_EQ(token.use_count(), 4);

    // The running job is let go only once the waiting ones have been destroyed unrun.
    std::thread opener([&gate, &token] {
        // The bounded loop opens the gate in the end even if nothing is cancelled, so a failure
        // shows in the checks instead of as a hang.
        for (long i = 0; i < 100000000 && token.use_count() > 1; ++i) {
            std::this_thread::yield();
        }
        gate.Open();
    });
    const std::size_t cancelled = group.CancelAndWait();
    opener.join();
    EXPECT_TRUE(runningFinished.load());
    EXPECT_EQ(cancelled, 3u);
    EXPECT_EQ(ran.load(), 0);
    EXPECT_EQ(token.use_count(), 1);
}

TEST(ThreadedThreadPool, DestroyingAGroupCancelsItsQueuedJobs)
{
    Pool pool(1, 1);
    Group blocker(Priority::Normal, false, pool);
    Gate gate;
    StartBlockingJob(blocker, gate);
    std::atomic<int> ran{0};
    {
        // Its destructor takes out the five queued jobs and does not wait for the blocker, which
        // belongs to another group.
        Group group(Priority::High, false, pool);
        for (int i = 0; i < 5; ++i) {
            ASSERT_TRUE(SubmitFn(group, [&ran] { ++ran; }));
        }
    }
    gate.Open();
    blocker.WaitAll();
    EXPECT_EQ(ran.load(), 0);
}

TEST(ThreadedThreadPool, ThrowingJobIsContainedAndTheWorkerGoesOn)
{
    Pool pool(1, 1);
    Group group(Priority::Normal, false, pool);
    std::atomic<int> ran{0};
    ASSERT_TRUE(SubmitFn(group, [] { throw std::runtime_error("job failed"); }));
    // An int is not a std::exception, so this needs a catch of everything. The third job runs on
    // the same single worker.
    ASSERT_TRUE(SubmitFn(group, [] { throw 42; }));
    ASSERT_TRUE(SubmitFn(group, [&ran] { ++ran; }));
    group.WaitAll();
    EXPECT_EQ(ran.load(), 1);
}

TEST(ThreadedThreadPool, FinishedJobsReleaseTheirCallablesBeforeWaitAllReturns)
{
    Group group;
    auto token = std::make_shared<int>(0);
    for (int i = 0; i < 20; ++i) {
        ASSERT_TRUE(SubmitFn(group, [token] {}));
    }
    group.WaitAll();
    EXPECT_EQ(token.use_count(), 1);
}

TEST(ThreadedThreadPool, ShutDownPoolRefusesWorkAndLeavesTheCallableWithTheCaller)
{
    Pool pool(2, 2);
    Group group(Priority::Normal, true, pool);
    Gate gate;
    StartBlockingJob(group, gate);
    auto token = std::make_shared<int>(0);
    Group queued(Priority::Low, false, pool);
    std::atomic<int> ran{0};
    // Occupy the second thread too, so the next job stays queued.
    Gate gate2;
    StartBlockingJob(group, gate2);
    ASSERT_TRUE(SubmitFn(queued, [token, &ran] { ++ran; }));

    // Shutdown joins workers that are held at the gates, so another thread must open them.
    std::thread opener([&] {
        gate.Open();
        gate2.Open();
    });
    pool.Shutdown();
    opener.join();
    EXPECT_EQ(token.use_count(), 1);

    std::function<void()> job = [&ran] { ++ran; };
    EXPECT_FALSE(group.Submit(job));
    ASSERT_TRUE(job);
    job();
    // The queued job may have run before Shutdown cancelled it, if the gates opened first: 0 or 1
    // run there plus the direct call above gives at most 2.
    EXPECT_LE(ran.load(), 2);
    EXPECT_EQ(pool.ThreadCount(), 0u);
}

} // namespace
