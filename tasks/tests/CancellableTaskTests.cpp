#include "tasks/CancellableTask.h"
#include "tasks/tests/TaskTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace Tavi {

class CancellableTaskTestPeer {
public:
    template <class T> static CancelTaskStatus StatusOf(const CancellableTaskHandle<T>& handle)
    {
        return handle.m_state->Status();
    }
    template <class T>
    static std::shared_ptr<CancellableTaskDetail::SharedData<T>> StateOf(const CancellableTaskHandle<T>& handle)
    {
        return handle.m_state;
    }
};

} // namespace Tavi

namespace CancellableTaskTests {

namespace {

using Tavi::CancellableTaskHandle;
using Tavi::CancellableTaskTestPeer;
using Tavi::CancelStatusFunction;
using Tavi::CancelTaskStatus;
using Tavi::RunCancellableTaskAsync;
using Util::TaskQueue;

using TaskTest::Gate;

template <class Predicate> bool Eventually(Predicate predicate)
{
    for (int i = 0; i < 20000; ++i) {
        if (predicate()) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

TEST(CancellableTask, SynchronousQueueStoresTheResultBeforeReturning)
{
    TaskQueue queue(true);
    std::thread::id ranOn;
    std::vector<CancelTaskStatus> seen;
    {
        auto handle = RunCancellableTaskAsync(queue, [&](const CancelStatusFunction& status) {
            ranOn = std::this_thread::get_id();
            seen.push_back(status());
            return 42;
        });
        EXPECT_EQ(ranOn, std::this_thread::get_id());
        const int* result = handle.TryGetResult();
        ASSERT_NE(result, nullptr);
        EXPECT_EQ(*result, 42);
        EXPECT_EQ(handle.TryGetResult(), result);
        EXPECT_FALSE(handle.IsAbandoned());
    }
    EXPECT_EQ(seen, std::vector<CancelTaskStatus>{CancelTaskStatus::Continue});
}

TEST(CancellableTask, ThrowingWorkIsAbandonedAndItsHandleDoesNotWait)
{
    TaskQueue queue(true);
    auto handle = std::make_shared<CancellableTaskHandle<int>>(
        RunCancellableTaskAsync(queue, [](const CancelStatusFunction&) -> int { throw std::runtime_error("x"); }));
    EXPECT_EQ(handle->TryGetResult(), nullptr);
    EXPECT_TRUE(handle->IsAbandoned());
    handle.reset();
}

// Marks its own end a little late, so a release that returns before the work's captures are gone
// is caught.
struct SlowToDestroy {
    explicit SlowToDestroy(std::atomic<bool>& gone) : m_gone(gone) {}
    ~SlowToDestroy()
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        m_gone = true;
    }
    std::atomic<bool>& m_gone;
};

TEST(ThreadedCancellableTask, ReleasingOneRunningTaskCancelsItAloneAndWaitsForIt)
{
    TaskQueue queue(false);
    // Each work polls until it is cancelled or its gate opens, and tells which ended it.
    auto launch = [&queue](Gate& gate, std::shared_ptr<SlowToDestroy> captured) {
        return std::make_shared<CancellableTaskHandle<bool>>(
            RunCancellableTaskAsync(queue, [&gate, captured](const CancelStatusFunction& status) {
                while (status() == CancelTaskStatus::Continue) {
                    if (gate.IsOpen()) {
                        return false;
                    }
                    std::this_thread::yield();
                }
                return true;
            }));
    };
    Gate gateA;
    Gate gateB;
    std::atomic<bool> capturedAGone{false};
    auto a = launch(gateA, std::make_shared<SlowToDestroy>(capturedAGone));
    std::atomic<bool> capturedBGone{false};
    auto b = launch(gateB, std::make_shared<SlowToDestroy>(capturedBGone));
    EXPECT_EQ(a->TryGetResult(), nullptr);

    a.reset();
    // The work and what it captured are gone once the release returns.
    EXPECT_TRUE(capturedAGone.load());
    EXPECT_EQ(b->TryGetResult(), nullptr);
    EXPECT_EQ(CancellableTaskTestPeer::StatusOf(*b), CancelTaskStatus::Continue);

    gateB.Open();
    ASSERT_TRUE(Eventually([&] { return b->TryGetResult() != nullptr; }));
    const bool* result = b->TryGetResult();
    EXPECT_FALSE(*result);
    EXPECT_EQ(b->TryGetResult(), result);
    b.reset();
}

TEST(ThreadedCancellableTask, ReleasedWhileQueuedTheWorkStillRunsAndSeesCancelFirst)
{
    Platform::ThreadPool::Pool pool(1, 1);
    TaskQueue queue(false, pool);
    Gate gate;
    std::promise<void> started;
    queue.Submit([&] {
        started.set_value();
        gate.Pass();
    });
    started.get_future().wait();

    std::atomic<int> runs{0};
    std::atomic<bool> firstPollCancelled{false};
    auto handle = std::make_shared<CancellableTaskHandle<int>>(
        RunCancellableTaskAsync(queue, [&](const CancelStatusFunction& status) {
            ++runs;
            firstPollCancelled = status() == CancelTaskStatus::Cancel;
            return 1;
        }));
    std::thread opener([&gate, state = CancellableTaskTestPeer::StateOf(*handle)] {
        Eventually([&] { return state->Status() == CancelTaskStatus::Cancel; });
        gate.Open();
    });
    // The one pool thread is busy, so the task is still waiting when its handle goes.
    handle.reset();
    opener.join();
    EXPECT_EQ(runs.load(), 1);
    EXPECT_TRUE(firstPollCancelled.load());
}

TEST(ThreadedCancellableTask, TaskDiscardedWithItsQueueIsAbandonedAndItsHandleDoesNotHang)
{
    Platform::ThreadPool::Pool pool(1, 1);
    auto queue = std::make_unique<TaskQueue>(false, pool);
    Gate gate;
    std::promise<void> started;
    queue->Submit([&] {
        started.set_value();
        gate.Pass();
    });
    started.get_future().wait();

    std::atomic<bool> ran{false};
    auto handle = std::make_shared<CancellableTaskHandle<int>>(
        RunCancellableTaskAsync(*queue, [&ran](const CancelStatusFunction&) {
            ran = true;
            return 1;
        }));
    // The running callable is let go only once the waiting task has been discarded.
    std::thread opener([&] {
        Eventually([&] { return handle->IsAbandoned(); });
        gate.Open();
    });
    queue.reset();
    opener.join();
    EXPECT_TRUE(handle->IsAbandoned());
    EXPECT_EQ(handle->TryGetResult(), nullptr);
    handle.reset();
    EXPECT_FALSE(ran.load());
}

} // namespace

} // namespace CancellableTaskTests
