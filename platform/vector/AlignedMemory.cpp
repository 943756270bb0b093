#include "platform/vector/AlignedMemory.h"

#include <new>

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

} // namespace XqPlatform::Vector
