#pragma once

#include "dsp/fft/ProcessingMemoryPool.h"
#include "dsp/meters/ChannelBufferLayout.h"

#include <algorithm>
#include <cstdint>

namespace MlDetail {

// Scratch channels taken from a pool and handed back in the same scope, in stack order. The
// pool's thread; no allocation beyond the pool's own.
class PoolScratch {
public:
    PoolScratch(DSP::ProcessingMemoryPool& pool, std::uint32_t channels, std::uint32_t floats, bool zero)
        : m_pool(pool), m_bytes(DSP::ChannelBufferBytes(channels, floats))
    {
        if (m_bytes != 0) {
            m_block = m_pool.AllocateProcessingMemory(m_bytes);
            m_channels = DSP::LayoutChannelBuffers(m_block, channels, floats);
        }
        if (zero && m_channels != nullptr) {
            for (std::uint32_t c = 0; c < channels; ++c)
                std::fill_n(m_channels[c], floats, 0.0f);
        }
    }
    ~PoolScratch()
    {
        if (m_block != nullptr)
            m_pool.ReleaseProcessingMemory(m_block, m_bytes);
    }
    PoolScratch(const PoolScratch&) = delete;
    PoolScratch& operator=(const PoolScratch&) = delete;
    float* const* Channels() const { return m_channels; }

private:
    DSP::ProcessingMemoryPool& m_pool;
    std::uint32_t m_bytes;
    void* m_block = nullptr;
    float** m_channels = nullptr;
};

} // namespace MlDetail
