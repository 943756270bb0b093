/*
 * Checks that signals gather until one drain, that a signal from another thread ends a wait, and
 * that a wait with nothing readable times out.
 */
#include "platform/events/WakeEvent.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

using namespace XqPlatform::Events;

TEST(WakeEventThreaded, SignalsAreSeenOnceUntilSignalledAgain)
{
    WakeEvent event;
    ASSERT_TRUE(event.IsValid());
    EXPECT_FALSE(WaitForReadable({event.Descriptor()}, 0));
    EXPECT_FALSE(event.Drain());

    event.Signal();
    event.Signal();
    EXPECT_TRUE(WaitForReadable({-1, event.Descriptor()}, 0));
    EXPECT_TRUE(event.Drain());
    EXPECT_FALSE(WaitForReadable({event.Descriptor()}, 0));
    EXPECT_FALSE(event.Drain());
}

TEST(WakeEventThreaded, ASignalFromAnotherThreadEndsAnUnlimitedWait)
{
    WakeEvent event;
    // The signal may come before or after the wait begins; the counter keeps it, so either order
    // passes.
    std::thread signaller([&] { event.Signal(); });
    EXPECT_TRUE(WaitForReadable({event.Descriptor()}, -1));
    signaller.join();
}

TEST(WakeEventThreaded, AWaitOnNothingReadableTimesOut)
{
    WakeEvent event;
    EXPECT_FALSE(WaitForReadable({event.Descriptor()}, 20));
    EXPECT_FALSE(WaitForReadable({}, 0));
}

} // namespace
