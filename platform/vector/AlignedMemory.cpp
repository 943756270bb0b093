#include "platform/vector/AlignedMemory.h"

#include <new>

#include <sys/mman.h>

namespace XqPlatform::Vector {

// Through the aligned operator new, so that the processing paths' allocation checks see these
// blocks too.
void* Malloc(std::size_t bytes) noexcept
{
    if (bytes == 0) {
        return nullptr;
    }
    const std::size_t rounded = (bytes + kAlignment - 1) / kAlignment * kAlignment;
    if (rounded < bytes) {
        return nullptr;
    }
    return ::operator new(rounded, std::align_val_t{kAlignment}, std::nothrow);
}

void Free(void* block) noexcept
{
    ::operator delete(block, std::align_val_t{kAlignment});
}

namespace {
constexpr std::size_t kHugePage = std::size_t{2} << 20;
}

void* MallocLargeTable(std::size_t bytes) noexcept
{
    if (bytes == 0) {
        return nullptr;
    }
    const std::size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
    if (rounded < bytes) {
        return nullptr;
    }
    void* block = ::operator new(rounded, std::align_val_t{kHugePage}, std::nothrow);
    // Only advice: without huge pages the table works the same, a little slower.
    if (block != nullptr) {
        (void)::madvise(block, rounded, MADV_HUGEPAGE);
    }
    return block;
}

void FreeLargeTable(void* block) noexcept
{
    ::operator delete(block, std::align_val_t{kHugePage});
}

} // namespace XqPlatform::Vector
