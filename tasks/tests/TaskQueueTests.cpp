/*
 * Exercises a task queue in its two modes, running work at once on the submitting thread or
 * handing it to a thread pool, and checks which thread ran a callable, how a range is split and
 * what a wait covers. Callables write into locals captured by reference, so those locals are read
 * only after a wait, an iterate call, the queue's destruction or a submit that ran in place. Range
 * tests go through one helper that collects chunks under a mutex and sorts them, which makes the
 * result independent of the order in which pool threads ran. A peer class reaches the queue's
 * priority field and index loop.
 */
#include "tasks/TaskQueue.h"
#include "tasks/tests/TaskTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <utility>
#include <vector>

namespace Util {

class TaskQueueTestPeer {
public:
    static void IterateHelper(TaskQueue& queue, int count, std::function<void(unsigned)> fn)
    {
        queue.iterateHelper(count, std::move(fn));
    }
    static Platform::ThreadPool::Priority PriorityOf(TaskQueue& queue) { return queue.m_priority; }
};

} // namespace Util

namespace TaskQueueTests {

namespace {

using Util::TaskQueue;
using Util::TaskQueueTestPeer;

using TaskTest::Gate;

using Chunk = std::pair<unsigned, unsigned>;

// Sorting hides the order in which threads finished but keeps duplicates, so a chunk delivered
// twice or left out still shows. Sorting without the lock relies on IterateWithStride returning
// only after its last callback is done.
std::vector<Chunk> Chunks(TaskQueue& queue, unsigned count, unsigned stride)
{
    std::mutex mutex;
    std::vector<Chunk> chunks;
    queue.IterateWithStride(count, stride, [&](unsigned start, unsigned length) {
        std::lock_guard lock(mutex);
        chunks.emplace_back(start, length);
    });
    std::sort(chunks.begin(), chunks.end());
    return chunks;
}

TEST(TaskQueue, SynchronousQueueRunsOnTheCallingThreadBeforeSubmitReturns)
{
    TaskQueue queue(true);
    EXPECT_FALSE(queue.UsesThreadPool());
    std::thread::id ranOn;
    // ranOn has no lock; reading it straight after Submit is right only because the callable has
    // already run on this thread.
    queue.Submit([&ranOn] { ranOn = std::this_thread::get_id(); });
    EXPECT_EQ(ranOn, std::this_thread::get_id());
    queue.WaitForAll();
    // Starts are 0, 4 and 8; the last chunk is cut to the 10 - 8 = 2 items left.
    EXPECT_EQ(Chunks(queue, 10, 4), (std::vector<Chunk>{{0, 4}, {4, 4}, {8, 2}}));
}

TEST(TaskQueue, OptionsChoosePriorityAndMode)
{
    using Platform::ThreadPool::Priority;
    // Levels outside 0 to 4 fall back to Normal instead of being clamped: 5 does not become Low
    // and -1 does not become High.
    const std::pair<int, Priority> cases[] = {
        {0, Priority::High}, {1, Priority::High},   {2, Priority::Normal}, {3, Priority::Normal},
        {4, Priority::Low},  {5, Priority::Normal}, {-1, Priority::Normal}};
    for (const auto& [level, expected] : cases) {
        TaskQueue queue(TaskQueue::Options{0, level});
        EXPECT_TRUE(queue.UsesThreadPool());
        EXPECT_EQ(TaskQueueTestPeer::PriorityOf(queue), expected) << level;
    }
    // The first option decides the mode: 0 in the loop above gives a pooled queue, 7 here a
    // synchronous one, although level 1 was pooled above.
    EXPECT_FALSE(TaskQueue(TaskQueue::Options{7, 1}).UsesThreadPool());
}

TEST(ThreadedTaskQueue, IterateWithStrideCoversTheRangeOnceAndWaits)
{
    TaskQueue queue(false);
    EXPECT_EQ(Chunks(queue, 10, 4), (std::vector<Chunk>{{0, 4}, {4, 4}, {8, 2}}));
    // An exact multiple must not leave an empty chunk at the end.
    EXPECT_EQ(Chunks(queue, 8, 4), (std::vector<Chunk>{{0, 4}, {4, 4}}));
    EXPECT_EQ(Chunks(queue, 3, 1), (std::vector<Chunk>{{0, 1}, {1, 1}, {2, 1}}));
    // Neither an empty range nor a zero stride calls the function; a stride of 0 could never
    // advance through the range.
    EXPECT_EQ(Chunks(queue, 0, 4), (std::vector<Chunk>{}));
    EXPECT_EQ(Chunks(queue, 10, 0), (std::vector<Chunk>{}));
    // A stride near the top of the range must not wrap the loop around.
    EXPECT_EQ(Chunks(queue, 0xFFFFFFFFu, 0xF0000000u),
              (std::vector<Chunk>{{0, 0xF0000000u}, {0xF0000000u, 0x0FFFFFFFu}}));

    std::thread::id ranOn;
    // A range that fits in one chunk runs on the caller even on a pooled queue, and its length is
    // cut from the stride of 4 to the count of 1.
    queue.IterateWithStride(1, 4, [&ranOn](unsigned start, unsigned length) {
        EXPECT_EQ(start, 0u);
        EXPECT_EQ(length, 1u);
        ranOn = std::this_thread::get_id();
    });
    EXPECT_EQ(ranOn, std::this_thread::get_id());
}

TEST(ThreadedTaskQueue, IterateHelperCallsEveryIndex)
{
    TaskQueue queue(false);
    std::mutex mutex;
    // A multiset keeps repeats, so an index visited twice fails the comparison; a plain set would
    // hide it.
    std::multiset<unsigned> seen;
    TaskQueueTestPeer::IterateHelper(queue, 3, [&](unsigned i) {
        std::lock_guard lock(mutex);
        seen.insert(i);
    });
    EXPECT_EQ(seen, (std::multiset<unsigned>{0, 1, 2}));

    std::thread::id ranOn;
    TaskQueueTestPeer::IterateHelper(queue, 1, [&](unsigned i) {
        EXPECT_EQ(i, 0u);
        ranOn = std::this_thread::get_id();
    });
    EXPECT_EQ(ranOn, std::this_thread::get_id());
    // The count is signed, and zero or less must return without a call.
    TaskQueueTestPeer::IterateHelper(queue, 0, [](unsigned) { FAIL(); });
    TaskQueueTestPeer::IterateHelper(queue, -3, [](unsigned) { FAIL(); });
}

TEST(ThreadedTaskQueue, WaitForAllWaitsForEverySubmittedCallable)
{
    TaskQueue queue(false);
    std::atomic<int> done{0};
    for (int i = 0; i < 50; ++i) {
        queue.Submit([&done] {
            std::this_thread::yield();
            ++done;
        });
    }
    queue.WaitForAll();
    EXPECT_EQ(done.load(), 50);
}

TEST(ThreadedTaskQueue, DestroyingTheQueueCancelsUnstartedWorkAndWaitsForRunningWork)
{
    // With a single thread, one blocked callable holds up everything submitted after it. The pool
    // is declared before the queue, so it outlives it.
    Platform::ThreadPool::Pool pool(1, 1);
    auto queue = std::make_unique<TaskQueue>(false, pool);
    Gate gate;
    std::promise<void> started;
    std::atomic<bool> runningFinished{false};
    queue->Submit([&] {
        started.set_value();
        gate.Pass();
        runningFinished = true;
    });
    // Without this wait the first callable could itself still be unstarted when the queue is
    // destroyed, and be cancelled with the rest.
    started.get_future().wait();

    // The one pool thread is busy, so these wait in the queue.
    auto token = std::make_shared<int>(0);
    std::atomic<int> ran{0};
    for (int i = 0; i < 4; ++i) {
        // Each waiting callable owns a copy of token, so the use count returns to 1 only when all
        // four have been destroyed.
        queue->Submit([token, &ran] { ++ran; });
    }
    // The running callable is let go only once the waiting ones have been destroyed unrun.
    std::thread opener([&gate, &token] {
        // The bound opens the gate even if the copies are never released, so such a failure ends
        // in a failed check and not in a hang.
        for (long i = 0; i < 100000000 && token.use_count() > 1; ++i) {
            std::this_thread::yield();
        }
        gate.Open();
    });
    // This blocks until the running callable returns, so the gate has to be opened from another
    // thread.
    queue.reset();
    EXPECT_TRUE(runningFinished.load());
    opener.join();
    EXPECT_EQ(token.use_count(), 1);
    EXPECT_EQ(ran.load(), 0);
}

TEST(ThreadedTaskQueue, RefusedWorkRunsOnTheCallingThread)
{
    Platform::ThreadPool::Pool pool(1, 1);
    pool.Shutdown();
    TaskQueue queue(false, pool);
    std::thread::id ranOn;
    queue.Submit([&ranOn] { ranOn = std::this_thread::get_id(); });
    EXPECT_EQ(ranOn, std::this_thread::get_id());
    EXPECT_EQ(Chunks(queue, 10, 4), (std::vector<Chunk>{{0, 4}, {4, 4}, {8, 2}}));
}

TEST(ThreadedTaskQueue, FirstSubmitsFromManyThreadsShareOneEnvironment)
{
    TaskQueue queue(false);
    std::atomic<int> done{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 10; ++i) {
                queue.Submit([&done] { ++done; });
            }
        });
    }
    for (auto& thread : threads) {
        // Joining first means all 8 * 10 = 80 submits have been made before the wait begins.
        thread.join();
    }
    // One environment: waiting on it covers the work of every thread.
    queue.WaitForAll();
    EXPECT_EQ(done.load(), 80);
}

TEST(ThreadedTaskQueue, ThrowingCallableIsContained)
{
    TaskQueue pooled(false);
    TaskQueue synchronous(true);
    std::atomic<int> after{0};
    for (TaskQueue* queue : {&pooled, &synchronous}) {
        // An int does not derive from std::exception, so only a catch-all handler holds it. The
        // next callable shows that the queue still works, once per queue, hence the final 2.
        queue->Submit([] { throw 1; });
        queue->Submit([&after] { ++after; });
        queue->WaitForAll();
    }
    EXPECT_EQ(after.load(), 2);
}

} // namespace

} // namespace TaskQueueTests
