#include "platform/vector/AlignedMemory.h"

#include <cstdlib>

namespace XqPlatform::Vector {

void* Malloc(std::size_t bytes) noexcept
{
    if (bytes == 0) {
        return nullptr;
    }
    // aligned_alloc wants a multiple of the alignment.
    const std::size_t rounded = (bytes + kAlignment - 1) / kAlignment * kAlignment;
    if (rounded < bytes) {
        return nullptr;
    }
    return std::aligned_alloc(kAlignment, rounded);
}

void Free(void* block) noexcept
{
    std::free(block);
}

} // namespace XqPlatform::Vector
