/*
 * Follows one segment through creation, a second attachment by id, a move and the owner's end,
 * checking at each step who can still reach the bytes.
 */
#include "platform/memory/SharedSegment.h"

#include <gtest/gtest.h>

#include <cstring>

using XqPlatform::Memory::SharedSegment;

TEST(SharedSegment, PeersSeeTheOwnersBytesAndTheSegmentGoesWithTheOwner)
{
    // 12293 bytes, deliberately not a whole number of 4 KB pages; a peer may report a larger size,
    // so its check below is "at least".
    SharedSegment owner = SharedSegment::Create(4096 * 3 + 5);
    if (!owner)
        GTEST_SKIP() << "System V shared memory is not available here";
    const auto* bytes = static_cast<const unsigned char*>(owner.Data());
    for (std::size_t i = 0; i < owner.Size(); ++i)
        ASSERT_EQ(bytes[i], 0u) << i;
    std::memcpy(owner.Data(), "pixels", 6);
    // Read before the move, which leaves owner empty.
    const int id = owner.Id();
    {
        SharedSegment peer = SharedSegment::Attach(id);
        ASSERT_TRUE(peer);
        EXPECT_EQ(std::memcmp(peer.Data(), "pixels", 6), 0);
        EXPECT_GE(peer.Size(), owner.Size());
    }
    // The peer's detach leaves the segment; moving keeps one owner.
    SharedSegment moved = std::move(owner);
    EXPECT_FALSE(owner);
    EXPECT_TRUE(SharedSegment::Attach(id));
    // Assigning an empty segment ends the last owner, so the id must stop attaching.
    moved = SharedSegment();
    EXPECT_FALSE(SharedSegment::Attach(id));
    EXPECT_FALSE(SharedSegment::Create(0));
}
