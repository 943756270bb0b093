/*
 * Serves scratch requests from one block by moving a fill mark up on allocation and back down by
 * the same byte count on release, with array new for requests that do not fit.
 */
#include "dsp/fft/ProcessingMemoryPool.h"

#include <algorithm>

namespace DSP {

void SimpleProcessingMemoryPool::ReserveProcessingMemory(std::uint32_t bytes)
{
    if (m_block.size() >= bytes) {
        return;
    }
    if (m_block.capacity() < bytes) {
        m_block.reserve(std::max<std::size_t>(bytes, m_block.capacity() + m_block.capacity() / 2));
    }
    m_block.resize(bytes);
}

void* SimpleProcessingMemoryPool::AllocateProcessingMemory(std::uint32_t bytes)
{
    const auto size = static_cast<std::uint32_t>(m_block.size());
    if (m_used > size) {
        m_used = 0;
    }
    // The second test catches 32-bit wrap: 64 used plus 4294967264 bytes gives 32, which could
    // seem to fit.
    if (static_cast<std::uint32_t>(m_used + bytes) > size || m_used + bytes < m_used) {
        return new std::uint8_t[bytes];
    }
    void* block = m_block.data() + m_used;
    m_used += bytes;
    return block;
}

void SimpleProcessingMemoryPool::ReleaseProcessingMemory(void* block, std::uint32_t bytes)
{
    const auto size = static_cast<std::uint32_t>(m_block.size());
    if (m_used > size) {
        m_used = 0;
        return;
    }
    auto* p = static_cast<std::uint8_t*>(block);
    // The address tells a heap block from a piece of the reservation; heap blocks never raised
    // m_used, so they leave it alone.
    if (m_block.empty() || p < m_block.data() || p >= m_block.data() + size) {
        delete[] p;
        return;
    }
    if (bytes <= m_used) {
        m_used -= bytes;
    }
}

} // namespace DSP
