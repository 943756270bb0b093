/*
 * Chooses between the heap and a private mapping by the requested size alone, so FreeLarge must
 * get the same byte count to pick the matching release.
 */
#include "platform/memory/PageAllocator.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>

namespace XqPlatform::Memory {

namespace {

std::size_t SystemPageSize() noexcept
{
    static const std::size_t page = [] {
        const long p = ::sysconf(_SC_PAGESIZE);
        return p > 0 ? static_cast<std::size_t>(p) : std::size_t{4096};
    }();
    return page;
}

std::size_t RoundedToPages(std::size_t bytes) noexcept
{
    const std::size_t page = SystemPageSize();
    // With 4096-byte pages, 65537 bytes become 69632, which is 17 pages.
    return (bytes + page - 1) / page * page;
}

} // namespace

void* AllocateLarge(std::size_t bytes) noexcept
{
    // Zero becomes one byte because malloc(0) may return null, which callers read as failure.
    if (bytes < kMappedBytes)
        return std::malloc(bytes == 0 ? 1 : bytes);
    // Keeps the rounding below from wrapping to a tiny size.
    if (bytes > static_cast<std::size_t>(-1) - SystemPageSize())
        return nullptr;
    void* block = ::mmap(nullptr, RoundedToPages(bytes), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return block == MAP_FAILED ? nullptr : block;
}

void FreeLarge(void* block, std::size_t bytes) noexcept
{
    if (!block)
        return;
    if (bytes < kMappedBytes)
        std::free(block);
    else
        ::munmap(block, RoundedToPages(bytes));
}

void ReturnFreePages() noexcept { ::malloc_trim(0); }

} // namespace XqPlatform::Memory
