#include "platform/threads/ThreadSupport.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <thread>

namespace {

using namespace XqPlatform::Threads;

TEST(ThreadSupportThreaded, MonotonicClockAdvancesAcrossSleep)
{
    const std::int64_t before = MonotonicNanoseconds();
    SleepMilliseconds(5);
    const std::int64_t after = MonotonicNanoseconds();
    EXPECT_GE(after - before, 5'000'000);
    EXPECT_GE(MonotonicMilliseconds(), before / 1'000'000);
}

TEST(ThreadSupportThreaded, NamesAreCutToTheKernelLimitOnACharacterBoundary)
{
    std::thread([] {
        SetCurrentThreadName("Analytics::WorkThread");
        EXPECT_EQ(CurrentThreadName(), "Analytics::Work");
        // 14 ASCII bytes then a two-byte character: the character must not be split.
        SetCurrentThreadName("abcdefghijklmn\xC3\xA9xyz");
        EXPECT_EQ(CurrentThreadName(), "abcdefghijklmn");
    }).join();
}

TEST(ThreadSupportThreaded, ThreadIdsDiffer)
{
    const std::uint32_t mine = CurrentThreadId();
    std::uint32_t other = mine;
    std::thread([&] { other = CurrentThreadId(); }).join();
    EXPECT_NE(mine, 0u);
    EXPECT_NE(other, mine);
}

TEST(ThreadSupportThreaded, SchedulingNeverFailsAndLowerLevelsApply)
{
    std::thread([] {
        const AppliedScheduling low = ApplyCurrentThreadScheduling(SchedulingLevel::Lowest);
        EXPECT_FALSE(low.realtime);
        EXPECT_EQ(low.nice, 10); // lowering is always permitted
    }).join();
    std::thread([] {
        // Real time when the process may, otherwise the normal class: either way no error.
        const AppliedScheduling audio = ApplyCurrentThreadScheduling(SchedulingLevel::ProAudio);
        if (audio.realtime) {
            EXPECT_GT(audio.fifoPriority, 0);
        } else {
            EXPECT_LE(audio.nice, 0);
        }
    }).join();
    std::thread([] {
        const AppliedScheduling odd = ApplyCurrentThreadScheduling(static_cast<SchedulingLevel>(9));
        EXPECT_FALSE(odd.realtime);
    }).join();
}

} // namespace

TEST(ThreadSupportThreaded, ThreadsGetASignalStackOnlyOnceEnabled)
{
    // Each thread starts without a signal stack here, whatever a sanitizer's runtime gave it, and
    // is asked whether preparing it installed one.
    auto prepared = [] {
        stack_t none{};
        none.ss_flags = SS_DISABLE;
        ::sigaltstack(&none, nullptr);
        XqPlatform::Threads::PrepareThreadSignalStack();
        stack_t now{};
        return ::sigaltstack(nullptr, &now) == 0 && !(now.ss_flags & SS_DISABLE);
    };
    bool before = true, after = false;
    std::thread([&] { before = prepared(); }).join();
    XqPlatform::Threads::EnableSignalStacks();
    std::thread([&] { after = prepared(); }).join();
    EXPECT_FALSE(before);
    EXPECT_TRUE(after);
}
