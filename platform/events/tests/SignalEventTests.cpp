#include "platform/events/SignalEvent.h"
#include "platform/events/WakeEvent.h"

#include <gtest/gtest.h>

#include <csignal>
#include <thread>

#include <unistd.h>

namespace {

using namespace XqPlatform::Events;

// A blocked signal raised at the process waits for the loop: the descriptor becomes readable and
// Take names it once.
TEST(SignalEventThreaded, ATerminationRequestWaitsOnTheDescriptorUntilTaken)
{
    SignalEvent event({SIGTERM, SIGINT});
    ASSERT_TRUE(event.IsValid());
    EXPECT_FALSE(WaitForReadable({event.Descriptor()}, 0));
    EXPECT_EQ(event.Take(), 0);

    std::thread sender([] { ::kill(::getpid(), SIGTERM); });
    sender.join();
    EXPECT_TRUE(WaitForReadable({event.Descriptor()}, 5000));
    EXPECT_EQ(event.Take(), SIGTERM);
    EXPECT_EQ(event.Take(), 0);

    std::raise(SIGINT);
    EXPECT_EQ(event.Take(), SIGINT);
}

} // namespace
