/*
 * Manages the pixel memory of drawing surfaces from allocation through copying and moving to
 * release. Create takes the memory source current at that moment and keeps a shared reference to
 * it, and Release gives the pixels back through that same reference, so replacing the source later
 * affects only sections created afterwards. Copies allocate their own pixels, while moves hand
 * over pixels, handle and source together.
 */
#include "canvas/draw/DIBSection.h"

#include "platform/memory/PageAllocator.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace UI::Native {
namespace {

// Sections of a window's size take pages of their own, given back when the section goes (from
// the heap they stayed with the host's process once an editor closed); small ones come from the
// heap. The handle of a mapped section holds its size.
class HeapSectionMemory final : public SectionMemory {
public:
    // The handle records which path was taken: for heap memory it equals the pixel pointer, for
    // mapped pages it points to a separately allocated size. Free tells the two apart by that
    // comparison.
    void* Allocate(std::size_t bytes, void*& handle) override
    {
        handle = nullptr;
        if (bytes == 0)
            return nullptr;
        if (bytes >= XqPlatform::Memory::kMappedBytes) {
            auto size = std::make_unique<std::size_t>(bytes);
            // Mapped pages are page aligned and read as zeros.
            void* p = XqPlatform::Memory::AllocateLarge(bytes);
            // The size is handed to the caller only on success; otherwise the unique_ptr deletes
            // it and the handle stays null.
            if (p)
                handle = size.release();
            return p;
        }
        // Rows are copied with 16-byte vector stores.
        void* p = std::aligned_alloc(64, (bytes + 63) / 64 * 64);
        if (p)
            std::memset(p, 0, bytes);
        handle = p;
        return p;
    }
    void Free(void* pixels, void* handle) override
    {
        if (handle == pixels) {
            std::free(pixels);
            return;
        }
        // Takes the size back from Allocate, so it is deleted once the pages are released.
        const std::unique_ptr<std::size_t> size(static_cast<std::size_t*>(handle));
        XqPlatform::Memory::FreeLarge(pixels, *size);
    }
};

std::shared_ptr<SectionMemory>& CurrentMemory()
{
    // Never destroyed: instances that a host ends from an exit handler still reach it.
    static auto* const memory = new std::shared_ptr<SectionMemory>(std::make_shared<HeapSectionMemory>());
    return *memory;
}

} // namespace

void SetSectionMemory(std::shared_ptr<SectionMemory> memory)
{
    CurrentMemory() = memory ? std::move(memory) : std::make_shared<HeapSectionMemory>();
}

DIBSection::DIBSection(const Size& s, float sc) : size(s), scale(sc)
{
    Create();
}

void DIBSection::Create()
{
    m_memory = CurrentMemory();
    if (size.width > 0 && size.height > 0) {
        // Widened before multiplying, since 40000 x 30000 x 4 is 4.8 billion and would overflow 32
        // bits.
        const std::size_t bytes = static_cast<std::size_t>(size.width) * static_cast<std::size_t>(size.height) * 4u;
        void* handle = nullptr;
        bits = static_cast<std::uint32_t*>(m_memory->Allocate(bytes, handle));
        bitmap = bits ? handle : nullptr;
    }
    stride = std::max(size.width, 0);
}

void DIBSection::Release()
{
    // A null handle, as left by an empty size, a failed allocation or a move, means there is
    // nothing to give back. The all-ones handle is likewise never passed to Free.
    if (bitmap && bitmap != reinterpret_cast<void*>(~std::uintptr_t(0)))
        m_memory->Free(bits, bitmap);
    bitmap = nullptr;
    bits = nullptr;
}

DIBSection::DIBSection(const DIBSection& other)
    : size(other.size), scale(other.scale), premultiplied(other.premultiplied)
{
    Create();
    if (bits && other.bits)
        std::memcpy(bits, other.bits, static_cast<std::size_t>(stride) * static_cast<std::size_t>(size.height) * 4u);
}

DIBSection& DIBSection::operator=(const DIBSection& other)
{
    if (this == &other)
        return *this;
    // Must come before Create, which replaces m_memory while the old pixels still belong to the
    // previous source.
    Release();
    size = other.size;
    scale = other.scale;
    premultiplied = other.premultiplied;
    Create();
    if (bits && other.bits)
        std::memcpy(bits, other.bits, static_cast<std::size_t>(stride) * static_cast<std::size_t>(size.height) * 4u);
    return *this;
}

DIBSection::DIBSection(DIBSection&& other) noexcept
    : size(other.size), scale(other.scale), bitmap(other.bitmap), bits(other.bits), stride(other.stride),
      premultiplied(other.premultiplied), m_memory(std::move(other.m_memory))
{
    // With handle and bits cleared, the other section's destructor frees nothing, though its size
    // and stride keep their old values.
    other.bitmap = nullptr;
    other.bits = nullptr;
}

DIBSection& DIBSection::operator=(DIBSection&& other) noexcept
{
    if (this == &other)
        return *this;
    Release();
    size = other.size;
    scale = other.scale;
    premultiplied = other.premultiplied;
    bitmap = other.bitmap;
    bits = other.bits;
    stride = other.stride;
    m_memory = std::move(other.m_memory);
    other.bitmap = nullptr;
    other.bits = nullptr;
    return *this;
}

DIBSection::~DIBSection()
{
    Release();
}

std::shared_ptr<DIBSection> DIBSection::CopyRect(const Rect& rect) const
{
    // Edges are inclusive, so a section 100 wide ends at 99.
    const Rect r = rect.Intersect({0, size.width - 1, 0, size.height - 1});
    if (r.IsEmpty() || !bits)
        return std::make_shared<DIBSection>(Size{0, 0}, scale);
    auto copy = std::make_shared<DIBSection>(Size{r.Width(), r.Height()}, scale);
    copy->premultiplied = premultiplied;
    if (copy->bits)
        for (int y = 0; y < r.Height(); ++y)
            std::memcpy(copy->bits + static_cast<std::ptrdiff_t>(y) * copy->stride,
                        bits + static_cast<std::ptrdiff_t>(r.top + y) * stride + r.left,
                        static_cast<std::size_t>(r.Width()) * 4u);
    return copy;
}

} // namespace UI::Native
