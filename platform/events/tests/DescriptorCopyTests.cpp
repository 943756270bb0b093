/*
 * Checks that copies of one event's descriptor share its state yet have numbers and lifetimes of
 * their own.
 */
#include "platform/events/DescriptorCopy.h"
#include "platform/events/WakeEvent.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using namespace XqPlatform::Events;

TEST(DescriptorCopy, ACopyHasItsOwnNumberAndSeesTheSameSignalsAfterTheOtherCopyCloses)
{
    WakeEvent event;
    // Held in an optional so that the reset below can close this copy while the other stays open.
    std::optional<DescriptorCopy> first(std::in_place, event.Descriptor());
    DescriptorCopy second(event.Descriptor());
    ASSERT_TRUE(first->IsValid() && second.IsValid());
    EXPECT_NE(first->Descriptor(), event.Descriptor());
    EXPECT_NE(first->Descriptor(), second.Descriptor());

    event.Signal();
    EXPECT_TRUE(WaitForReadable({first->Descriptor()}, 0));
    EXPECT_TRUE(WaitForReadable({second.Descriptor()}, 0));
    first.reset();
    EXPECT_TRUE(WaitForReadable({second.Descriptor()}, 0));
    EXPECT_TRUE(event.Drain());
    // Drained through the original, the counter is empty for the copy too, since both stand for
    // one open file.
    EXPECT_FALSE(WaitForReadable({second.Descriptor()}, 0));

    // Moved, the copy stays open once; nothing is copied from an invalid descriptor.
    DescriptorCopy moved = std::move(second);
    EXPECT_FALSE(second.IsValid());
    event.Signal();
    EXPECT_TRUE(WaitForReadable({moved.Descriptor()}, 0));
    EXPECT_FALSE(DescriptorCopy(-1).IsValid());
}

} // namespace
