#pragma once

#include <cstddef>
#include <limits>
#include <new>

// 64-byte aligned memory for vectors, FFT specifications and work buffers.
// Any thread; allocation functions allocate (never call them on the audio thread).
namespace XqPlatform::Vector {

inline constexpr std::size_t kAlignment = 64;

// Returns null when bytes is 0 or memory is exhausted. Free(nullptr) does nothing.
void* Malloc(std::size_t bytes) noexcept;
void Free(void* block) noexcept;

// Typed form: count elements, null on overflow of the byte count.
template <typename T> T* MallocArray(std::size_t count) noexcept
{
    if (count > std::numeric_limits<std::size_t>::max() / sizeof(T)) {
        return nullptr;
    }
    return static_cast<T*>(Malloc(count * sizeof(T)));
}

// Large tables scattered into at random (histograms of many bins): aligned to the system's huge
// page size and advised to use huge pages, which spares a translation miss on most accesses.
// Null when bytes is 0 or memory is exhausted; free with FreeLargeTable.
void* MallocLargeTable(std::size_t bytes) noexcept;
void FreeLargeTable(void* block) noexcept;

// A standard allocator over a pair of block functions (null on failure).
template <typename T, void* (*Allocate)(std::size_t) noexcept, void (*Release)(void*) noexcept>
class BlockAllocator {
public:
    using value_type = T;
    template <typename U> struct rebind {
        using other = BlockAllocator<U, Allocate, Release>;
    };

    BlockAllocator() noexcept = default;
    template <typename U> BlockAllocator(const BlockAllocator<U, Allocate, Release>&) noexcept {}

    T* allocate(std::size_t count)
    {
        if (count == 0) {
            return nullptr;
        }
        if (count > std::numeric_limits<std::size_t>::max() / sizeof(T)) {
            throw std::bad_alloc();
        }
        T* block = static_cast<T*>(Allocate(count * sizeof(T)));
        if (block == nullptr) {
            throw std::bad_alloc();
        }
        return block;
    }
    void deallocate(T* block, std::size_t) noexcept { Release(block); }

    template <typename U> bool operator==(const BlockAllocator<U, Allocate, Release>&) const noexcept { return true; }
};

// For containers whose storage must be 64-byte aligned.
template <typename T> using AlignedAllocator = BlockAllocator<T, Malloc, Free>;
// For large tables (above).
template <typename T> using LargeTableAllocator = BlockAllocator<T, MallocLargeTable, FreeLargeTable>;

} // namespace XqPlatform::Vector
