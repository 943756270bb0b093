#pragma once

#include "canvas/draw/DIBSection.h"

namespace UI::Native {

// Section pixels in shared segments that the display server maps, so that presenting a back
// buffer copies nothing through the connection. A section's bitmap handle identifies its
// segment: SegmentId gives the identifier the windowing layer attaches. Installed with
// SetSectionMemory by the windowing layer; UI thread.
class SharedSectionMemory final : public SectionMemory {
public:
    void* Allocate(std::size_t bytes, void*& handle) override;
    void Free(void* pixels, void* handle) override;

    // The segment of a section made by this memory; -1 for any other handle.
    static int SegmentId(const DIBSection& section);
};

} // namespace UI::Native
