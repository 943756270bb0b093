/*
 * Checks, on a fake clock and with one extra thread, when processing counts as active and which
 * thread holds the processing role.
 */
#include "dsp/host/ProcessingActivity.h"

#include <gtest/gtest.h>

#include <thread>

namespace ProcessingActivityTests {

namespace {

std::uint64_t g_now = 0;
std::uint64_t FakeClock()
{
    return g_now;
}

TEST(ProcessingActivityThreaded, ActiveWhileProcessingAndForTwoAndAHalfSecondsAfterTheStart)
{
    g_now = 0; // a clock that reads 0 at the first call must still count
    DSP::ProcessingActivity activity(&FakeClock);
    EXPECT_FALSE(activity.IsActive());

    activity.BeginProcessing();
    g_now = 100000; // a long call stays active
    EXPECT_TRUE(activity.IsActive());
    // The start at 0 is already 100000 back, more than 2500, so activity ends together with the
    // call.
    activity.EndProcessing();
    EXPECT_FALSE(activity.IsActive());

    g_now = 5'000'000'000'000ull; // past any 32-bit tick
    activity.BeginProcessing();
    activity.EndProcessing();
    g_now += 2499;
    EXPECT_TRUE(activity.IsActive());
    g_now += 1;
    EXPECT_FALSE(activity.IsActive());
}

TEST(ProcessingActivityThreaded, ThreadRoleIsProcessingOnlyOnTheRunningThread)
{
    DSP::ProcessingActivity activity(&FakeClock);
    EXPECT_EQ(activity.GetCurrentThreadRole(), 1u); // never processed

    activity.BeginProcessing();
    EXPECT_EQ(activity.GetCurrentThreadRole(), 0u);
    // Starts at the processing role's value, so the 1 expected below must have come from the other
    // thread.
    std::uint32_t otherRole = 0;
    std::thread other([&] { otherRole = activity.GetCurrentThreadRole(); });
    other.join();
    EXPECT_EQ(otherRole, 1u);
    activity.EndProcessing();
    EXPECT_EQ(activity.GetCurrentThreadRole(), 1u);
}

} // namespace

} // namespace ProcessingActivityTests
