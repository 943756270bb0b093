/*
 * Checks that a work thread runs each posted item on its own thread, keeps the order of posts made
 * from one thread, and finishes its queue when destroyed. Items record what they did in variables
 * of the test, which outlive the thread and are read after it is gone.
 */
#include "analytics/WorkThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

using Analytics::WorkThread;

TEST(AnalyticsWorkThreadThreaded, RunsEveryPostInOrderOnItsOwnThread)
{
    std::vector<int> ran; // touched by the work thread only until the promise below
    std::thread::id worker;
    std::promise<void> done;
    {
        auto thread = std::make_shared<WorkThread>();
        // Far more than the queue's first block, from several threads at once.
        std::vector<std::thread> posters;
        std::atomic<int> posted{0};
        for (int p = 0; p < 4; ++p)
            posters.emplace_back([&] {
                for (int i = 0; i < 500; ++i) {
                    thread->Execute([&] { ran.push_back(-1); });
                    posted.fetch_add(1);
                }
            });
        // All 2000 concurrent posts are queued before the ordered ones, so the numbers start at
        // index 2000.
        for (auto& poster : posters)
            poster.join();
        // From one thread the order is kept, also for items that post further items.
        for (int i = 0; i < 300; ++i)
            thread->Execute([&, i] {
                ran.push_back(i);
                if (i == 299)
                    thread->Execute([&] {
                        // Posted by the last ordered item, so it runs after all others; it adds no
                        // entry, leaving 2000 + 300.
                        worker = std::this_thread::get_id();
                        done.set_value();
                    });
            });
        done.get_future().wait();
        EXPECT_EQ(posted.load(), 2000);
    }
    ASSERT_EQ(ran.size(), 2300u);
    for (int i = 0; i < 300; ++i)
        EXPECT_EQ(ran[2000 + i], i);
    EXPECT_NE(worker, std::this_thread::get_id());
}

TEST(AnalyticsWorkThreadThreaded, DestructionRunsWhatIsStillQueued)
{
    std::atomic<int> ran{0};
    std::promise<void> started;
    {
        WorkThread thread;
        thread.Execute([&] {
            started.set_value();
            // Keeps the thread busy so that the 20 items below are still waiting when destruction
            // begins; with this one they make 21.
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            ++ran;
        });
        started.get_future().wait();
        for (int i = 0; i < 20; ++i)
            thread.Execute([&] { ++ran; });
    }
    EXPECT_EQ(ran.load(), 21);
}
