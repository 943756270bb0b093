#include "platform/memory/PageAllocator.h"
#include "platform/memory/ZeroedPages.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using XqPlatform::Memory::PageAllocator;
using XqPlatform::Memory::ResidentBytesOfProcess;

constexpr std::size_t kMebibyte = 1024 * 1024;

// A host's process in which the C library has served and freed a large block that it mapped on
// its own: it then serves blocks up to that size from its heap, and keeps what they held after
// they are freed while anything lies above them. Large buffers of ours still leave the process.
TEST(PageAllocator, LargeBuffersLeaveTheProcessWhenFreedWhereTheHeapWouldKeepThem)
{
    void* raising = std::malloc(16 * kMebibyte);
    ASSERT_NE(raising, nullptr);
    std::memset(raising, 1, 16 * kMebibyte);
    std::free(raising);
    std::unique_ptr<char[]> above;

    const std::size_t before = ResidentBytesOfProcess();
    ASSERT_GT(before, 0u);
    {
        std::vector<std::vector<std::uint32_t, PageAllocator<std::uint32_t>>> buffers;
        for (int i = 0; i < 6; ++i) {
            buffers.emplace_back(2 * kMebibyte, 0x01020304u); // 8 MB each, written whole
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(buffers.back().data()) % 4096, 0u);
        }
        std::vector<std::uint32_t, PageAllocator<std::uint32_t>> small(100, 7u);
        // The host's own block, made after them and kept.
        above = std::make_unique<char[]>(64);
        EXPECT_GE(ResidentBytesOfProcess(), before + 40 * kMebibyte);
        EXPECT_EQ(buffers[5][2 * kMebibyte - 1], 0x01020304u);
        EXPECT_EQ(small[99], 7u);
    }
    EXPECT_LT(ResidentBytesOfProcess(), before + 4 * kMebibyte) << "freed buffers stayed resident";
}

} // namespace
