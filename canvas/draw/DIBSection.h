#pragma once

#include "canvas/draw/Geometry.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace UI::Native {

// Where the pixel memory of sections comes from. The default is plain zeroed memory; a windowing
// layer may install one that hands out memory the display server can read (a shared segment).
// Allocate returns the zeroed pixels and a handle for Free; null pixels when it fails.
class SectionMemory {
public:
    virtual ~SectionMemory() = default;
    virtual void* Allocate(std::size_t bytes, void*& handle) = 0;
    virtual void Free(void* pixels, void* handle) = 0;
};

// UI thread, before sections are made; null puts the default back.
void SetSectionMemory(std::shared_ptr<SectionMemory> memory);

// A 32-bit top-down pixel surface that the platform can copy to a window. Stride equals the
// width. A failed allocation leaves bits null (users test it); nothing is reported.
// UI thread only; construction and copies allocate.
class DIBSection {
public:
    DIBSection(const Size& size, float scale);
    DIBSection(const DIBSection& other);
    DIBSection& operator=(const DIBSection& other);
    DIBSection(DIBSection&& other) noexcept;
    DIBSection& operator=(DIBSection&& other) noexcept;
    ~DIBSection();

    Size size;
    float scale = 1.0f;
    void* bitmap = nullptr;
    std::uint32_t* bits = nullptr;
    int stride = 0;
    // Colours already multiplied by alpha, as the Glass drawing kit writes them; the canvas's own
    // drawing keeps them straight. Only pixels that are not opaque tell the two apart.
    bool premultiplied = false;

    // A copy of one rectangle (clamped to the section) as a new section of the same scale.
    std::shared_ptr<DIBSection> CopyRect(const Rect& rect) const;
    // The memory the pixels came from (what `bitmap` means depends on it).
    const SectionMemory* Memory() const { return m_memory.get(); }

private:
    void Create();
    void Release();

    std::shared_ptr<SectionMemory> m_memory;
};

} // namespace UI::Native
