#pragma once

#include "XqBase/common/FFTState.h"
#include "XqBase/common/String.h"

#include <cstdint>

namespace DSP {

// Scratch memory of the processing thread, handed out in stack order.
// ReserveProcessingMemory: set-up, while nothing is outstanding (may allocate).
// AllocateProcessingMemory / ReleaseProcessingMemory / GetUsedProcessingMemory: the processing
// thread, in reverse order of allocation with the same byte counts; no lock; no allocation while
// requests fit the reservation.
class ProcessingMemoryPool {
public:
    virtual ~ProcessingMemoryPool() = default;
    virtual void ReserveProcessingMemory(std::uint32_t bytes) = 0;
    virtual void* AllocateProcessingMemory(std::uint32_t bytes) = 0;
    virtual void ReleaseProcessingMemory(void* block, std::uint32_t bytes) = 0;
    virtual std::uint32_t GetUsedProcessingMemory() = 0;
};

// The stand-alone pool: one 64-byte aligned block, with heap fallback for requests that do not fit.
// Alignment inside the block is only what the sizes before a request keep.
class SimpleProcessingMemoryPool : public ProcessingMemoryPool {
public:
    SimpleProcessingMemoryPool() : m_name("ProcessingMemoryPool") {}

    // Grows the block to exactly bytes (never shrinks); growth moves the block.
    void ReserveProcessingMemory(std::uint32_t bytes) override;
    void* AllocateProcessingMemory(std::uint32_t bytes) override;
    void ReleaseProcessingMemory(void* block, std::uint32_t bytes) override;
    std::uint32_t GetUsedProcessingMemory() override { return m_used; }

    std::uint32_t GetReservedSize() const { return static_cast<std::uint32_t>(m_block.size()); }

private:
    XqCore::Private::String m_name;
    IPP::ByteVector m_block;
    std::uint32_t m_used = 0;
};

// Heap only: reserve does nothing, every request is array new, used is always 0.
class DefaultProcessingMemoryPool : public ProcessingMemoryPool {
public:
    void ReserveProcessingMemory(std::uint32_t) override {}
    void* AllocateProcessingMemory(std::uint32_t bytes) override { return new std::uint8_t[bytes]; }
    void ReleaseProcessingMemory(void* block, std::uint32_t) override
    {
        delete[] static_cast<std::uint8_t*>(block);
    }
    std::uint32_t GetUsedProcessingMemory() override { return 0; }
};

} // namespace DSP
