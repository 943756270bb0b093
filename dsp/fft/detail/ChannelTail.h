#pragma once

#include "dsp/fft/IPPVector.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace DSP::FftDetail {

// Per-channel sample buffers with a fill count: data is appended at the count and given up from
// the front, in place, so pointers into the channels stay valid. Setup allocates; the rest does not.
class ChannelTail {
public:
    void Setup(std::uint32_t channels, std::uint32_t capacity)
    {
        m_data.resize(channels);
        m_pointers.resize(channels);
        for (std::uint32_t c = 0; c < channels; ++c) {
            m_data[c].assign(capacity, 0.0f);
            m_pointers[c] = m_data[c].data();
        }
        m_capacity = capacity;
        m_count = 0;
    }
    void Clear()
    {
        for (auto& channel : m_data) {
            std::fill(channel.begin(), channel.end(), 0.0f);
        }
        m_count = 0;
    }
    void Free()
    {
        m_data.clear();
        m_pointers.clear();
        m_capacity = m_count = 0;
    }
    // Appends n frames of each of the first channels() input channels, from `from` on.
    void Write(const float* const* input, std::uint32_t from, std::uint32_t n)
    {
        for (std::size_t c = 0; c < m_data.size(); ++c) {
            std::memcpy(m_data[c].data() + m_count, input[c] + from, sizeof(float) * n);
        }
        m_count += n;
    }
    // Gives up n samples from the front; the rest moves to the start.
    void Consume(std::uint32_t n)
    {
        n = std::min(n, m_count);
        for (auto& channel : m_data) {
            std::memmove(channel.data(), channel.data() + n, sizeof(float) * (m_capacity - n));
            std::fill(channel.data() + m_capacity - n, channel.data() + m_capacity, 0.0f);
        }
        m_count -= n;
    }

    float* const* Channels() const { return m_pointers.data(); }
    float* Channel(std::size_t c) const { return m_pointers[c]; }
    std::uint32_t Count() const { return m_count; }
    void SetCount(std::uint32_t count) { m_count = std::min(count, m_capacity); }
    std::uint32_t Capacity() const { return m_capacity; }
    std::size_t ChannelCount() const { return m_data.size(); }

private:
    std::vector<IPP::Vector<float>> m_data;
    std::vector<float*> m_pointers;
    std::uint32_t m_capacity = 0;
    std::uint32_t m_count = 0;
};

} // namespace DSP::FftDetail
