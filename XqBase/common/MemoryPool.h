#pragma once

#include "XqBase/common/FFTState.h"
#include "XqBase/common/String.h"

#include <cstddef>
#include <cstdint>

namespace Util {

// A stack-like scratch allocator over one growable 64-byte aligned block; requests that do not fit
// come from the heap. Buffers are released in reverse order of allocation, each with its size.
// Allocate / Release / SetUsed / GetUsed: the one processing thread; no lock; no heap use while
// requests fit. Reserve: set-up only (allocates; moves the block, so no buffer may be out).
// No alignment is added: a buffer is aligned only as far as the sizes before it keep it.
class MemoryPool {
public:
    explicit MemoryPool(const XqCore::Private::String& name);
    ~MemoryPool();
    MemoryPool(const MemoryPool&) = delete;
    MemoryPool& operator=(const MemoryPool&) = delete;

    // Grows the block to size bytes (new bytes zero, contents kept; the capacity grows by half again
    // at least); never shrinks.
    void Reserve(unsigned size);
    // Never null for size > 0; throws std::bad_alloc when the heap fallback is exhausted.
    void* Allocate(unsigned size);
    void Release(void* buffer, unsigned size);
    // Sets the used count when it does not exceed the block; returns the argument.
    unsigned SetUsed(unsigned used);
    unsigned GetUsed() const { return m_used; }
    unsigned GetSize() const { return static_cast<unsigned>(m_block.size()); }
    std::size_t GetCapacity() const { return m_block.capacity(); }

    const XqCore::Private::String& GetName() const { return m_name; }

private:
    bool InBlock(const void* buffer) const;

    XqCore::Private::String m_name;
    IPP::ByteVector m_block;
    std::uint32_t m_used = 0;
};

} // namespace Util
