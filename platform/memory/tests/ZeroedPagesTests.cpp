/*
 * Compares the process's resident memory before and after mapping, reading, writing, populating
 * and unmapping zeroed pages. The readings cover the whole process, so each bound leaves some
 * megabytes for whatever else changes in between. The contents are checked beside the sizes,
 * because a page must read as zero whether or not it is resident.
 */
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
    // A step of 1024 reads each 4 KB page four times, so no page escapes the check that reading
    // alone leaves the resident size almost unchanged.
    for (std::size_t i = 0; i < pages.Size(); i += 1024)
        any |= bytes[i];
    EXPECT_EQ(any, 0u);
    EXPECT_LT(ResidentBytesOfProcess(), before + 4 * kMB) << "reading made the pages resident";

    std::memset(pages.Data(), 0x5a, 16 * kMB);
    const std::size_t written = ResidentBytesOfProcess();
    // 16 MB were written, so growth must lie between 15 and 24 MB; all 64 MB becoming resident
    // would break the upper bound.
    EXPECT_GE(written, before + 15 * kMB);
    EXPECT_LT(written, before + 24 * kMB) << "pages that were not written became resident";
    // The last written byte and the first untouched one, on either side of the 16 MB boundary.
    EXPECT_EQ(bytes[16 * kMB - 1], 0x5a);
    EXPECT_EQ(bytes[16 * kMB], 0);

    ZeroedPages moved = std::move(pages);
    EXPECT_FALSE(pages);
    EXPECT_EQ(pages.Size(), 0u);
    EXPECT_EQ(static_cast<const unsigned char*>(moved.Data())[0], 0x5a);
    // Assigning an empty buffer drops the mapping, and more than 12 of the 16 written megabytes
    // must leave the process.
    moved = ZeroedPages();
    EXPECT_LT(ResidentBytesOfProcess(), written - 12 * kMB) << "unmapping kept the pages";
}

// Populating makes exactly the asked range resident at once, still reading as zeros; a range
// running past the end is cut, and empty buffers or ranges do nothing.
TEST(ZeroedPages, PopulateMakesOnlyTheRangeResident)
{
    ZeroedPages pages = ZeroedPages::Map(64 * kMB);
    ASSERT_TRUE(pages);
    const std::size_t before = ResidentBytesOfProcess();
    // The start lies 100 bytes into a page, so the range also ends 100 bytes into the page at 24
    // MB.
    pages.Populate(16 * kMB + 100, 8 * kMB);
    const std::size_t populated = ResidentBytesOfProcess();
    EXPECT_GE(populated, before + 7 * kMB);
    EXPECT_LT(populated, before + 12 * kMB) << "pages outside the range became resident";
    const auto* bytes = static_cast<const unsigned char*>(pages.Data());
    unsigned any = 0;
    // Runs one page beyond 24 MB to take in that partly covered last page.
    for (std::size_t i = 16 * kMB; i < 24 * kMB + 4096; i += 512)
        any |= bytes[i];
    EXPECT_EQ(any, 0u);

    // Only 4 MB remain between 60 MB and the end, so growth stays below 8 MB if the request is
    // cut.
    pages.Populate(60 * kMB, 100 * kMB);
    EXPECT_LT(ResidentBytesOfProcess(), populated + 8 * kMB) << "the range was not cut at the end";
    // Starts exactly at the end, where nothing is left to populate.
    pages.Populate(64 * kMB, 1);
    pages.Populate(0, 0);
    ZeroedPages().Populate(0, 4096);
}

TEST(ZeroedPages, SizesThatCannotBeMappedGiveEmptyBuffers)
{
    EXPECT_FALSE(ZeroedPages::Map(0));
    EXPECT_FALSE(ZeroedPages::Map(std::numeric_limits<std::size_t>::max()));
    // Rounding the full maximum up to a page would wrap to zero; half of it rounds without
    // overflow, so here the mapping itself has to fail.
    EXPECT_FALSE(ZeroedPages::Map(std::numeric_limits<std::size_t>::max() / 2));
    const ZeroedPages one = ZeroedPages::Map(1);
    ASSERT_TRUE(one);
    // The size is the one asked for, not the whole page behind it.
    EXPECT_EQ(one.Size(), 1u);
    EXPECT_EQ(*static_cast<const unsigned char*>(one.Data()), 0);
}

} // namespace
