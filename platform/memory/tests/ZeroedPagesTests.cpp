#include "platform/memory/ZeroedPages.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <utility>

namespace {

using XqPlatform::Memory::ResidentBytesOfProcess;
using XqPlatform::Memory::ZeroedPages;

constexpr std::size_t kMB = 1024 * 1024;

// 64 MB that read as zeros cost (almost) nothing until written; written pages count in full and
// are given back when the mapping goes.
TEST(ZeroedPages, ReadsZeroAndBecomesResidentOnlyWhereWritten)
{
    const std::size_t before = ResidentBytesOfProcess();
    ASSERT_GT(before, 0u);
    ZeroedPages pages = ZeroedPages::Map(64 * kMB);
    ASSERT_TRUE(pages);
    EXPECT_EQ(pages.Size(), 64 * kMB);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(pages.Data()) % 4096, 0u);
    const auto* bytes = static_cast<const unsigned char*>(pages.Data());
    unsigned any = 0;
    for (std::size_t i = 0; i < pages.Size(); i += 1024)
        any |= bytes[i];
    EXPECT_EQ(any, 0u);
    EXPECT_LT(ResidentBytesOfProcess(), before + 4 * kMB) << "reading made the pages resident";

    std::memset(pages.Data(), 0x5a, 16 * kMB);
    const std::size_t written = ResidentBytesOfProcess();
    EXPECT_GE(written, before + 15 * kMB);
    EXPECT_LT(written, before + 24 * kMB) << "pages that were not written became resident";
    EXPECT_EQ(bytes[16 * kMB - 1], 0x5a);
    EXPECT_EQ(bytes[16 * kMB], 0);

    ZeroedPages moved = std::move(pages);
    EXPECT_FALSE(pages);
    EXPECT_EQ(pages.Size(), 0u);
    EXPECT_EQ(static_cast<const unsigned char*>(moved.Data())[0], 0x5a);
    moved = ZeroedPages();
    EXPECT_LT(ResidentBytesOfProcess(), written - 12 * kMB) << "unmapping kept the pages";
}

TEST(ZeroedPages, SizesThatCannotBeMappedGiveEmptyBuffers)
{
    EXPECT_FALSE(ZeroedPages::Map(0));
    EXPECT_FALSE(ZeroedPages::Map(std::numeric_limits<std::size_t>::max()));
    EXPECT_FALSE(ZeroedPages::Map(std::numeric_limits<std::size_t>::max() / 2));
    const ZeroedPages one = ZeroedPages::Map(1);
    ASSERT_TRUE(one);
    EXPECT_EQ(one.Size(), 1u);
    EXPECT_EQ(*static_cast<const unsigned char*>(one.Data()), 0);
}

} // namespace
