/*
 * Posts small lambdas to the executors and checks when they run, in what order, and that their
 * captures are released. The queued kinds hold an item from Execute until ConsumeAll; the
 * immediate one runs it inside Execute. Counts of captured shared_ptrs show whether an item is
 * still held, and counters raised by the lambdas show which ones ran. The waiter tests tie
 * executors to a ThreadWorkWaiter through one condition variable and one mutex that both sides
 * must be given. Except in the two ExecutorThreaded tests, posting and draining happen on one
 * thread.
 */
#include "tasks/ImmediateExecutor.h"
#include "tasks/LockFreeQueueExecutor.h"
#include "tasks/NonRecurrentExecutor.h"
#include "tasks/NotifyExecutor.h"
#include "tasks/ThreadWorkWaiter.h"
#include "tasks/ReaderWriterQueue.h"
#include "tasks/tests/DiagnosticCapture.h"
#include "tools/testsupport/AllocationCounter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

namespace ExecutorTests {

namespace {

using namespace OperationChain;

TEST(LockFreeQueueExecutor, FullQueueDropsTheItemAndReleasesItsCaptures)
{
    // Blocks have at most 512 slots and each keeps one slot empty, so the usable size differs from
    // the request: 1024 gives 4 blocks, 4 * 511 = 2044, while 100 fits one block of 128 and leaves
    // 127.
    struct Case {
        std::size_t requested;
        std::size_t expected;
    };
    for (Case c : {Case{1024, 2044}, Case{100, 127}}) {
        // The library's own figure is the oracle for what the queue holds.
        const std::size_t oracle = moodycamel::ReaderWriterQueue<WorkItem, 512>(c.requested).max_capacity();
        EXPECT_EQ(oracle, c.expected);

        auto executor = std::make_shared<LockFreeQueueExecutor>(c.requested);
        EXPECT_EQ(executor->MaxCapacity(), oracle);
        std::vector<std::size_t> ran;
        ran.reserve(oracle + 1);
        for (std::size_t i = 0; i < oracle; ++i) {
            executor->Execute([&ran, i] { ran.push_back(i); });
        }
        auto capture = std::make_shared<int>(0);
        // This post finds the queue full. Had it been accepted, the drain would append the largest
        // size_t and the size check after it would fail.
        executor->Execute([&ran, capture] { ran.push_back(~std::size_t{0}); });
        EXPECT_EQ(capture.use_count(), 1) << "a dropped item keeps nothing alive";
        executor->ConsumeAll();
        ASSERT_EQ(ran.size(), oracle);
        for (std::size_t i = 0; i < oracle; ++i) {
            ASSERT_EQ(ran[i], i) << "items run in posting order";
        }
        EXPECT_FALSE(executor->HasWork());
    }
}

TEST(LockFreeQueueExecutor, DrainRunsItemsPostedDuringTheDrain)
{
    auto executor = std::make_shared<LockFreeQueueExecutor>(16);
    int ran = 0;
    executor->Execute([&] {
        ++ran;
        executor->Execute([&] { ++ran; });
    });
    EXPECT_TRUE(executor->HasWork());
    // One call runs both items, because the drain goes on until the queue is empty, including what
    // arrived meanwhile. NonRecurrentExecutor differs here: it leaves such an item for the next
    // drain.
    executor->ConsumeAll();
    EXPECT_EQ(ran, 2);
}

TEST(Executors, AreAlignedForTheirQueues)
{
    auto lockFree = std::make_shared<LockFreeQueueExecutor>(8);
    auto nonRecurrent = std::make_shared<NonRecurrentExecutor>(8);
    auto notify = std::make_shared<NotifyExecutor>(8, std::make_shared<std::condition_variable>(),
                                                   std::make_shared<std::mutex>());
    // The objects come from make_shared, so this covers the allocation as well as the alignment
    // declared on the class.
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(lockFree.get()) % 64, 0u);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(nonRecurrent.get()) % 64, 0u);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(notify.get()) % 64, 0u);
}

TEST(Executors, DestroyingAnExecutorRunsNothingAndReleasesQueuedCaptures)
{
    auto capture = std::make_shared<int>(0);
    int ran = 0;
    {
        auto lockFree = std::make_shared<LockFreeQueueExecutor>(8);
        auto nonRecurrent = std::make_shared<NonRecurrentExecutor>(8);
        auto notify = std::make_shared<NotifyExecutor>(8, std::make_shared<std::condition_variable>(),
                                                       std::make_shared<std::mutex>());
        for (Executor* e :
             std::initializer_list<Executor*>{lockFree.get(), nonRecurrent.get(), notify.get()}) {
            e->Execute([&ran, capture] { ++ran; });
        }
        // One reference is the local and three sit in the queues; the lambdas passed to Execute
        // were temporaries and are already gone.
        EXPECT_EQ(capture.use_count(), 4);
    }
    EXPECT_EQ(ran, 0);
    EXPECT_EQ(capture.use_count(), 1);
}

TEST(NonRecurrentExecutor, SelfPostRunsInTheNextDrain)
{
    auto executor = std::make_shared<NonRecurrentExecutor>(16);
    EXPECT_FALSE(executor->HasWork());
    executor->ConsumeAll();
    executor->ConsumeAll();
    EXPECT_FALSE(executor->HasWork());

    std::vector<int> ran;
    executor->Execute([&] {
        ran.push_back(1);
        executor->Execute([&] { ran.push_back(2); });
    });
    EXPECT_TRUE(executor->HasWork());
    executor->ConsumeAll();
    EXPECT_EQ(ran, std::vector<int>{1});
    EXPECT_TRUE(executor->HasWork());
    executor->ConsumeAll();
    EXPECT_EQ(ran, (std::vector<int>{1, 2}));
    EXPECT_FALSE(executor->HasWork());
}

TEST(ImmediateExecutor, RunsInsideTheCall)
{
    ImmediateExecutor executor;
    bool ran = false;
    executor.Execute([&] { ran = true; });
    EXPECT_TRUE(ran);
    EXPECT_NE(ProcessImmediateExecutor(), nullptr);
}

// An item that throws ends itself only: it is reported, the drain goes on, no exception leaves.
TEST(Executors, ThrowingItemIsContainedAndReported)
{
    DiagnosticCapture diagnostics;
    auto mutex = std::make_shared<std::mutex>();
    auto notify = std::make_shared<NotifyExecutor>(8, std::make_shared<std::condition_variable>(), mutex);
    auto lockFree = std::make_shared<LockFreeQueueExecutor>(8);
    auto nonRecurrent = std::make_shared<NonRecurrentExecutor>(8);
    for (WorkConsumerExecutor* e :
         std::initializer_list<WorkConsumerExecutor*>{notify.get(), lockFree.get(), nonRecurrent.get()}) {
        int ran = 0;
        auto capture = std::make_shared<int>(0);
        // The capture belongs to the item that throws, so a count of 1 afterwards shows that it
        // was destroyed all the same. The next item proves that the drain went on.
        e->Execute([capture]() { throw std::runtime_error("boom"); });
        e->Execute([&] { ++ran; });
        EXPECT_NO_THROW(e->ConsumeAll());
        EXPECT_EQ(ran, 1);
        EXPECT_EQ(capture.use_count(), 1);
    }
    ImmediateExecutor immediate;
    // An int is not a std::exception and has no what(), so it is reported with the other message;
    // the 3 counted for "boom" come from the three queued executors.
    EXPECT_NO_THROW(immediate.Execute([] { throw 42; }));
    EXPECT_EQ(diagnostics.Count("Work item threw: boom"), 3u);
    EXPECT_EQ(diagnostics.Count("Work item threw a non-standard exception"), 1u);
    // The notify executor's mutex is free again.
    EXPECT_TRUE(mutex->try_lock());
    mutex->unlock();
}

TEST(ThreadWorkWaiter, WakeIsReportedBeforeWaitingWork)
{
    auto wake = std::make_shared<std::condition_variable>();
    auto mutex = std::make_shared<std::mutex>();
    auto notify = std::make_shared<NotifyExecutor>(8, wake, mutex);
    ThreadWorkWaiter waiter(wake, mutex, {notify});
    int ran = 0;
    notify->Execute([&] { ++ran; });
    waiter.Wake();
    waiter.Wake(); // several wakes count once
    // A pending wake takes precedence over queued work: the first Wait uses up both wakes and
    // returns false, the second sees the item and returns true. Neither runs it; that is left to
    // WaitAndConsume.
    EXPECT_FALSE(waiter.Wait());
    EXPECT_TRUE(waiter.Wait());
    EXPECT_EQ(ran, 0);
    waiter.WaitAndConsume();
    EXPECT_EQ(ran, 1);
    EXPECT_FALSE(waiter.HasWork());

    ThreadWorkWaiter empty(wake, mutex, {});
    EXPECT_FALSE(empty.HasWork());
    empty.ConsumeAll();
}

TEST(Executors, PostingAndDrainingDoNotAllocate)
{
    auto lockFree = std::make_shared<LockFreeQueueExecutor>(1024);
    auto nonRecurrent = std::make_shared<NonRecurrentExecutor>(1024);
    int ran = 0;
    // Over 300 bytes, well beyond the inline buffer common in std::function, so a work item that
    // put its callable on the heap would show up in the counter.
    struct Payload {
        int* ran;
        unsigned char bytes[300];
        void operator()() { ++*ran; }
    };
    // Built after the executors, because creating them allocates. Each round posts 1000 items to
    // each queue, within the 1024 asked for, so nothing is dropped and the total is 3 * 2 * 1000 =
    // 6000.
    XqTest::AllocationCounter counter;
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < 1000; ++i) {
            lockFree->Execute(Payload{&ran, {}});
            nonRecurrent->Execute(Payload{&ran, {}});
        }
        lockFree->ConsumeAll();
        nonRecurrent->ConsumeAll();
    }
    EXPECT_EQ(counter.Count(), 0u);
    EXPECT_EQ(ran, 6000);
}

TEST(ExecutorThreaded, LockFreeQueueCarriesItemsInOrderBetweenTwoThreads)
{
    auto executor = std::make_shared<LockFreeQueueExecutor>(64);
    constexpr int kItems = 20000;
    std::atomic<int> consumed{0};
    std::vector<int> ran;
    ran.reserve(kItems);
    std::thread producer([&] {
        for (int posted = 0; posted < kItems; ++posted) {
            // Never more in flight than the queue holds, so nothing is dropped.
            while (posted - consumed.load() >= 64) {
                std::this_thread::yield();
            }
            // The append happens on the draining thread only, so the vector needs no lock; the
            // producer merely passes its address on.
            executor->Execute([&ran, &consumed, posted] {
                ran.push_back(posted);
                consumed.fetch_add(1);
            });
        }
    });
    while (consumed.load() < kItems) {
        executor->ConsumeAll();
    }
    producer.join();
    ASSERT_EQ(ran.size(), static_cast<std::size_t>(kItems));
    for (int i = 0; i < kItems; ++i) {
        ASSERT_EQ(ran[i], i);
    }
}

TEST(ExecutorThreaded, NotifyWorkerSleepsUntilWorkArrivesFromSeveralThreads)
{
    auto wake = std::make_shared<std::condition_variable>();
    auto mutex = std::make_shared<std::mutex>();
    // Room for 32768 items against 5000 posted to each, so nothing is dropped even if the worker
    // does not get to run until the producers are done.
    auto a = std::make_shared<NotifyExecutor>(1 << 15, wake, mutex);
    auto b = std::make_shared<NotifyExecutor>(1 << 15, wake, mutex);
    auto waiter =
        std::make_shared<ThreadWorkWaiter>(wake, mutex, std::vector<std::shared_ptr<WorkConsumer>>{a, b});
    std::atomic<bool> stop{false};
    int ran = 0; // worker thread only (and the stopping thread after the join)
    std::thread worker([&] {
        while (!stop.load()) {
            waiter->WaitAndConsume();
        }
    });
    constexpr int kPerProducer = 5000;
    std::vector<std::thread> producers;
    for (auto executor : {a, b}) {
        producers.emplace_back([executor, &ran] {
            for (int i = 0; i < kPerProducer; ++i) {
                executor->Execute([&ran] { ++ran; });
            }
        });
    }
    for (auto& p : producers) {
        p.join();
    }
    // The flag must be set before the wake: a worker woken first could still read false and go
    // back to sleep.
    stop = true;
    waiter->Wake();
    worker.join();
    // The worker may have left its loop with items still queued. They run here, on this thread and
    // after the join, so the plain int has no concurrent writer.
    waiter->ConsumeAll();
    EXPECT_EQ(ran, 2 * kPerProducer);
}

} // namespace

TEST(NotifyExecutor, AGrowingQueueKeepsEveryPostBeyondItsCapacity)
{
    auto mutex = std::make_shared<std::mutex>();
    auto wake = std::make_shared<std::condition_variable>();
    auto fixed = std::make_shared<NotifyExecutor>(8, wake, mutex);
    auto growing = std::make_shared<NotifyExecutor>(8, wake, mutex, NotifyExecutor::Capacity::Grows);
    // Four times the capacity plus 3 goes well past the limit. The fixed queue loses the excess,
    // while the growing one must run every post.
    const std::size_t posts = growing->MaxCapacity() * 4 + 3;
    std::size_t fixedRan = 0, growingRan = 0;
    for (std::size_t i = 0; i < posts; ++i) {
        fixed->Execute([&] { ++fixedRan; });
        growing->Execute([&] { ++growingRan; });
    }
    fixed->ConsumeAll();
    growing->ConsumeAll();
    EXPECT_EQ(growingRan, posts);
    EXPECT_LT(fixedRan, posts);
}

} // namespace ExecutorTests
