/*
 * Backs section pixels with a shared memory segment and hands out its heap-held owner as the
 * section's opaque handle, from which the segment id is read back.
 */
#include "canvas/draw/SharedSectionMemory.h"

#include "platform/memory/SharedSegment.h"

#include <new>

namespace UI::Native {
namespace {

struct SegmentHandle {
    XqPlatform::Memory::SharedSegment segment;
};

} // namespace

void* SharedSectionMemory::Allocate(std::size_t bytes, void*& handle)
{
    auto segment = XqPlatform::Memory::SharedSegment::Create(bytes);
    if (!segment) {
        handle = nullptr;
        return nullptr;
    }
    auto* owned = new (std::nothrow) SegmentHandle{std::move(segment)};
    handle = owned;
    return owned ? owned->segment.Data() : nullptr;
}

void SharedSectionMemory::Free(void*, void* handle)
{
    delete static_cast<SegmentHandle*>(handle);
}

int SharedSectionMemory::SegmentId(const DIBSection& section)
{
    // The type test must come first: the cast below is valid only for a bitmap handle that this
    // class's Allocate made.
    if (!dynamic_cast<const SharedSectionMemory*>(section.Memory()) || !section.bitmap || !section.bits)
        return -1;
    return static_cast<const SegmentHandle*>(section.bitmap)->segment.Id();
}

} // namespace UI::Native
