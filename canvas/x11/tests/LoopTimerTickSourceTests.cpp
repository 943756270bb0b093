#include "canvas/x11/LoopTimerTickSource.h"
#include "platform/events/WakeEvent.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

using UI::Native::LoopTimerTickSource;

// A loop over the source's descriptor with a clock the test moves.
struct Loop {
    std::uint64_t now = 1000;
    int wakes = 0;
    LoopTimerTickSource source{[this] { ++wakes; }, [this] { return now; }};
};

TEST(LoopTimerTickSourceThreaded, TicksFallDueEarliestFirstAndMissedTicksCoalesce)
{
    Loop loop;
    std::string order;
    const auto fast = loop.source.StartTicks(10, 1, [&] { order += 'f'; });
    const auto slow = loop.source.StartTicks(25, 1, [&] { order += 's'; });
    ASSERT_NE(fast, 0u);
    ASSERT_NE(slow, 0u);
    EXPECT_EQ(loop.source.RunDue(true), 0);
    loop.now += 10;
    EXPECT_EQ(loop.source.RunDue(true), 1);
    loop.now += 15; // fast due at 1020 (late), slow at 1025
    EXPECT_EQ(loop.source.RunDue(true), 2);
    EXPECT_EQ(order, "ffs");
    // Far behind: one tick each, not one per missed interval.
    loop.now += 1000;
    EXPECT_EQ(loop.source.RunDue(true), 2);
    EXPECT_EQ(loop.source.RunDue(true), 0);

    loop.source.StopTicks(fast);
    loop.source.StopTicks(slow);

    // Ticks other than priority 1 wait while the loop is busy.
    const auto idle = loop.source.StartTicks(5, 0, [&] { order += 'i'; });
    loop.now += 5;
    order.clear();
    loop.source.RunDue(false);
    EXPECT_EQ(order, "");
    loop.source.RunDue(true);
    EXPECT_EQ(order, "i");
    loop.source.StopTicks(idle);
    EXPECT_EQ(loop.source.CountTickers(), 0u);
}

// Low-priority tickers of one interval, started apart (each instance's idle round), tick first a
// whole interval after their start, as a delay must, and then fall due together on the
// interval's multiples, so that they wake the loop once between them; priority 1 keeps its own
// phase.
TEST(LoopTimerTickSourceThreaded, LowPriorityTicksOfOneIntervalShareTheirWakeUps)
{
    Loop loop;
    loop.now = 1030;
    std::string order;
    loop.source.StartTicks(100, 0, [&] { order += 'a'; });
    loop.now = 1070;
    loop.source.StartTicks(100, 0, [&] { order += 'b'; });
    loop.source.StartTicks(100, 1, [&] { order += 'p'; });
    struct Step {
        std::uint64_t now;
        int ran;
    };
    for (const Step& step : {Step{1100, 0}, {1129, 0}, {1130, 1}, {1169, 0}, {1170, 2}, {1199, 0}, {1200, 2},
                             {1270, 1}, {1300, 2}}) {
        loop.now = step.now;
        EXPECT_EQ(loop.source.RunDue(true), step.ran) << "at " << step.now;
    }
    EXPECT_EQ(order, "abpabpab");
    // Far behind, each ticks once; the low-priority ones fall due again on the next multiple
    // after now, priority 1 an interval after its last due instant.
    for (const Step& step : {Step{1455, 3}, {1469, 0}, {1470, 1}, {1499, 0}, {1500, 2}}) {
        loop.now = step.now;
        EXPECT_EQ(loop.source.RunDue(true), step.ran) << "at " << step.now;
    }
}

TEST(LoopTimerTickSourceThreaded, ATickMayStopItselfAndStartOthers)
{
    Loop loop;
    int first = 0, second = 0;
    LoopTimerTickSource::Ticker self = 0;
    self = loop.source.StartTicks(10, 1, [&] {
        ++first;
        loop.source.StopTicks(self);
        loop.source.StartTicks(10, 1, [&] { ++second; });
    });
    loop.now += 10;
    loop.source.RunDue(true);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 0); // started in this pass, due a full interval later
    loop.now += 10;
    loop.source.RunDue(true);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);
    EXPECT_EQ(loop.source.CountTickers(), 1u);
}

TEST(LoopTimerTickSourceThreaded, TheDescriptorWakesTheLoopWhenATickIsDue)
{
    LoopTimerTickSource source([] {});
    ASSERT_GE(source.Descriptor(), 0);
    EXPECT_FALSE(XqPlatform::Events::WaitForReadable({source.Descriptor()}, 0));
    int ticks = 0;
    const auto ticker = source.StartTicks(20, 1, [&] { ++ticks; });
    EXPECT_FALSE(XqPlatform::Events::WaitForReadable({source.Descriptor()}, 0));
    ASSERT_TRUE(XqPlatform::Events::WaitForReadable({source.Descriptor()}, 5000));
    EXPECT_EQ(source.RunDue(true), 1);
    EXPECT_EQ(ticks, 1);
    // Re-armed for the next tick; quiet once stopped.
    EXPECT_FALSE(XqPlatform::Events::WaitForReadable({source.Descriptor()}, 0));
    source.StopTicks(ticker);
    EXPECT_FALSE(XqPlatform::Events::WaitForReadable({source.Descriptor()}, 60));
}

TEST(LoopTimerTickSourceThreaded, TasksPostedFromOtherThreadsRunOnTheLoop)
{
    Loop loop;
    std::vector<std::thread::id> ranOn;
    // A thread without this loop has nowhere to run the task.
    std::thread poster([&] { EXPECT_FALSE(loop.source.Post(std::this_thread::get_id(), [] {})); });
    poster.join();
    const std::thread::id loopThread = std::this_thread::get_id();
    std::thread other([&] { EXPECT_TRUE(loop.source.Post(loopThread, [&] { ranOn.push_back(std::this_thread::get_id()); })); });
    other.join();
    EXPECT_EQ(loop.wakes, 1);
    EXPECT_TRUE(ranOn.empty());
    EXPECT_EQ(loop.source.RunDue(false), 1);
    EXPECT_EQ(ranOn, std::vector<std::thread::id>{loopThread});
    // Ticks start only on the loop's thread.
    std::thread starter([&] { EXPECT_EQ(loop.source.StartTicks(10, 1, [] {}), 0u); });
    starter.join();
}

} // namespace
