#pragma once

#include "dsp/blocks/MultichannelBuffer.h"

#include <cstdint>
#include <vector>

// Cuts a stream arriving in blocks of any length into blocks of exactly one hop, handing each to a
// callback with the count of input frames consumed up to and including its last frame. This is
// the block processor's analysis form without window, pre-roll or look-ahead, kept here until the
// filters layer provides the block processor itself; its latency is the hop.
// Processing thread: Process and Reset never allocate once constructed.
namespace DSP::Meter::detail {

class StreamBlockGatherer {
public:
    StreamBlockGatherer(std::uint32_t channels, std::uint32_t hop)
        : m_hop(hop == 0 ? 1 : hop), m_buffer(channels, hop == 0 ? 1 : hop), m_table(channels, nullptr)
    {
    }

    std::uint32_t GetLatency() const { return m_hop; }
    std::uint32_t GetHop() const { return m_hop; }
    std::uint32_t GetFill() const { return m_fill; }

    void Reset()
    {
        m_fill = 0;
        std::fill(m_buffer.samples.begin(), m_buffer.samples.end(), 0.0f);
    }

    // callback(const MultichannelBufferView<const float>& block, std::uint32_t endPosition)
    template <class Callback> void Process(const MultichannelBufferView<float>& input, Callback&& callback)
    {
        const std::uint32_t channels = std::min(input.ChannelCount(), m_buffer.channelCount);
        std::uint32_t consumed = 0;
        while (consumed < input.frames) {
            const std::uint32_t n = std::min(input.frames - consumed, m_hop - m_fill);
            for (std::uint32_t c = 0; c < channels; ++c) {
                std::copy_n(input.ChannelPointers()[c] + consumed, n, m_buffer.channelPointers[c] + m_fill);
            }
            consumed += n;
            m_fill += n;
            if (m_fill == m_hop) {
                for (std::uint32_t c = 0; c < m_buffer.channelCount; ++c) {
                    m_table[c] = m_buffer.channelPointers[c];
                }
                const MultichannelBufferView<const float> block(m_buffer.channelCount, m_hop, m_table.data());
                m_fill = 0;
                callback(block, consumed);
            }
        }
    }

private:
    std::uint32_t m_hop;
    std::uint32_t m_fill = 0;
    MultichannelBuffer m_buffer;
    std::vector<const float*> m_table;
};

} // namespace DSP::Meter::detail
