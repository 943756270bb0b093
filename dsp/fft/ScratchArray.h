#pragma once

#include "dsp/fft/ProcessingMemoryPool.h"

#include <cstdint>
#include <cstring>
#include <memory>

namespace DSP {

// n elements of T of scratch, aligned to Align bytes: from a processing memory pool (n * sizeof(T)
// + Align bytes, contents not cleared) or, without a pool, a zero-filled heap block. Destroyed in
// reverse order of creation, as the stack-ordered pool requires. With a pool and a reservation that
// covers the request: no allocation, no lock (audio thread).
template <typename T, std::size_t Align = alignof(T)> class ScratchArray {
public:
    ScratchArray(ProcessingMemoryPool* pool, std::uint32_t count) : m_pool(pool), m_count(count)
    {
        if (count == 0) {
            return;
        }
        if (pool != nullptr) {
            m_bytes = static_cast<std::uint32_t>(count * sizeof(T) + Align);
            m_block = pool->AllocateProcessingMemory(m_bytes);
        } else {
            m_bytes = static_cast<std::uint32_t>(count * sizeof(T) + Align - 1);
            m_heap.reset(new std::uint8_t[m_bytes]());
            m_block = m_heap.get();
        }
        auto address = reinterpret_cast<std::uintptr_t>(m_block);
        address = (address + Align - 1) / Align * Align;
        m_data = reinterpret_cast<T*>(address);
    }
    ~ScratchArray()
    {
        if (m_pool != nullptr && m_block != nullptr) {
            m_pool->ReleaseProcessingMemory(m_block, m_bytes);
        }
    }
    ScratchArray(const ScratchArray&) = delete;
    ScratchArray& operator=(const ScratchArray&) = delete;

    T* data() const { return m_data; }
    std::uint32_t size() const { return m_count; }
    T& operator[](std::size_t i) const { return m_data[i]; }

private:
    ProcessingMemoryPool* m_pool;
    std::uint32_t m_count;
    std::uint32_t m_bytes = 0;
    void* m_block = nullptr;
    std::unique_ptr<std::uint8_t[]> m_heap;
    T* m_data = nullptr;
};

} // namespace DSP
