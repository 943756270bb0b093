#pragma once

#include <cstddef>
#include <new>

// Memory for large buffers that goes back to the system when it is freed. The C library serves a
// block from its heap once it has raised its threshold for mapping blocks of their own (it does
// so after the first such block is freed, up to 32 MB), and a heap gives nothing back while a
// later block lies above the freed one: the pixels of a closed editor stayed in a host's heap.
// Blocks of kMappedBytes and more are mapped here, each on its own pages, and unmapped when freed;
// smaller ones come from the heap. Any thread but the audio thread (mapping takes a system call).
namespace XqPlatform::Memory {

inline constexpr std::size_t kMappedBytes = std::size_t{64} << 10;

// Null when the memory cannot be had. Mapped blocks are page aligned and read as zeros.
void* AllocateLarge(std::size_t bytes) noexcept;
// `bytes` as given to AllocateLarge; null is ignored.
void FreeLarge(void* block, std::size_t bytes) noexcept;

// Hands the free pages of the C library's heaps back to the system: a host's heap keeps what an
// editor freed between blocks still in use. Takes time in proportion to the heaps; not for the
// audio thread, nor for every frame.
void ReturnFreePages() noexcept;

// An allocator for containers of large buffers (pixels), over AllocateLarge.
template <typename T> struct PageAllocator {
    using value_type = T;
    PageAllocator() noexcept = default;
    template <typename U> PageAllocator(const PageAllocator<U>&) noexcept {}
    T* allocate(std::size_t n)
    {
        if (n > static_cast<std::size_t>(-1) / sizeof(T))
            throw std::bad_array_new_length();
        void* p = AllocateLarge(n * sizeof(T));
        if (!p)
            throw std::bad_alloc();
        return static_cast<T*>(p);
    }
    void deallocate(T* p, std::size_t n) noexcept { FreeLarge(p, n * sizeof(T)); }
    template <typename U> bool operator==(const PageAllocator<U>&) const noexcept { return true; }
};

} // namespace XqPlatform::Memory
