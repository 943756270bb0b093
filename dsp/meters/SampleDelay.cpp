/*
 * Delays audio in place by exchanging samples with a ring, and copies frame ranges between channel
 * views. The ring is exactly as long as the delay, so a slot gives back the sample stored one lap
 * earlier while taking the new one.
 */
#include "dsp/meters/SampleDelay.h"

#include <algorithm>
#include <utility>

namespace DSP {

void SampleDelay::Process(std::uint32_t frames, float* samples)
{
    const std::uint32_t length = GetLength();
    if (length == 0) {
        return;
    }
    std::uint32_t k = 0;
    while (k < frames) {
        // A run stops at the ring's end, so the inner loop needs no wrap test: length 4, position
        // 3 and 6 frames give runs of 1, 4 and 1.
        const std::uint32_t run = std::min(frames - k, length - m_position);
        for (std::uint32_t i = 0; i < run; ++i) {
            std::swap(samples[k + i], m_ring[m_position + i]);
        }
        k += run;
        m_position += run;
        if (m_position == length) {
            m_position = 0;
        }
    }
}

void SampleDelay::SetLength(std::uint32_t n)
{
    m_ring.assign(n, 0.0f);
    m_position = 0;
}

void SampleDelay::Clear()
{
    std::fill(m_ring.begin(), m_ring.end(), 0.0f);
    m_position = 0;
}

void ProcessDelays(std::vector<SampleDelay>& delays, const MultichannelBufferView<float>& view)
{
    const std::uint32_t n =
        std::min<std::uint32_t>(static_cast<std::uint32_t>(delays.size()), view.ChannelCount());
    for (std::uint32_t c = 0; c < n; ++c) {
        delays[c].Process(view.frames, view.ChannelPointers()[c]);
    }
}

void CopyChannels(std::uint32_t frames, const MultichannelBufferView<const float>& source,
                  std::uint32_t sourceOffset, const MultichannelBufferView<float>& destination,
                  std::uint32_t destinationOffset)
{
    const std::uint32_t channels = destination.ChannelCount();
    for (std::uint32_t c = 0; c < channels && c < source.ChannelCount(); ++c) {
        std::copy_n(source.ChannelPointers()[c] + sourceOffset, frames,
                    destination.ChannelPointers()[c] + destinationOffset);
    }
}

bool CopyView(const MultichannelBufferView<const float>& source,
              const MultichannelBufferView<float>& destination)
{
    // Frame counts are compared here because CopyChannels takes its frame count on trust and
    // limits the channels alone.
    if (source.ChannelCount() != destination.ChannelCount() || source.frames != destination.frames) {
        return false;
    }
    CopyChannels(source.frames, source, 0, destination, 0);
    return true;
}

} // namespace DSP
