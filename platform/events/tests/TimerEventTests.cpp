/*
 * Takes one timer through arming, expiry, draining and disarming, and watches its descriptor with
 * waits that all have a time limit.
 */
#include "platform/events/TimerEvent.h"
#include "platform/events/WakeEvent.h"

#include <gtest/gtest.h>

namespace {

using namespace XqPlatform::Events;

TEST(TimerEvent, ReadableOnceTheArmedTimeHasPassedUntilDrained)
{
    TimerEvent timer;
    ASSERT_TRUE(timer.IsValid());
    EXPECT_FALSE(WaitForReadable({timer.Descriptor()}, 0));

    const std::uint64_t start = MonotonicMilliseconds();
    timer.Arm(30);
    EXPECT_FALSE(WaitForReadable({timer.Descriptor()}, 0));
    EXPECT_TRUE(WaitForReadable({timer.Descriptor()}, 5000));
    // The bound leaves one millisecond of slack below the armed 30.
    EXPECT_GE(MonotonicMilliseconds() - start, 29u);
    EXPECT_TRUE(timer.Drain());
    EXPECT_FALSE(timer.Drain());
    EXPECT_FALSE(WaitForReadable({timer.Descriptor()}, 0));

    // Arming at 0 still fires; re-arming replaces; disarming keeps it quiet.
    timer.Arm(0);
    EXPECT_TRUE(WaitForReadable({timer.Descriptor()}, 5000));
    EXPECT_TRUE(timer.Drain());
    timer.Arm(10);
    timer.Disarm();
    // This wait outlasts the 10 ms arming, so a timer that was still running would show.
    EXPECT_FALSE(WaitForReadable({timer.Descriptor()}, 40));
}

} // namespace
