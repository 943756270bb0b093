#pragma once

#include "dsp/blocks/MultichannelBuffer.h"

#include <cstdint>
#include <vector>

// Small operations on multichannel sample storage: an in-place per-channel delay and copies of
// frame ranges between views. Used by one thread at a time; Process and the copies never allocate
// (SetLength does).
namespace DSP {

class SampleDelay {
public:
    // Output is the input delayed by the ring length; a length of 0 passes the signal unchanged.
    void Process(std::uint32_t frames, float* samples);
    // n zeros, position 0 (allocates when growing).
    void SetLength(std::uint32_t n);
    // Samples zero, length kept, position 0.
    void Clear();
    // Keeps room for n samples so that later SetLength calls up to n do not allocate.
    void Reserve(std::uint32_t n) { m_ring.reserve(n); }
    std::uint32_t GetLength() const { return static_cast<std::uint32_t>(m_ring.size()); }
    const std::vector<float>& GetRing() const { return m_ring; }
    std::uint32_t GetPosition() const { return m_position; }

private:
    std::vector<float> m_ring;
    std::uint32_t m_position = 0;
};

// One delay per channel of the view, channel by channel; extra channels pass unchanged.
void ProcessDelays(std::vector<SampleDelay>& delays, const MultichannelBufferView<float>& view);

// For every channel of the destination: frames samples from the source channel at sourceOffset to
// the destination channel at destinationOffset.
void CopyChannels(std::uint32_t frames, const MultichannelBufferView<const float>& source,
                  std::uint32_t sourceOffset, const MultichannelBufferView<float>& destination,
                  std::uint32_t destinationOffset = 0);

// Copies every channel when both views have the same shape; otherwise nothing. Returns whether it copied.
bool CopyView(const MultichannelBufferView<const float>& source,
              const MultichannelBufferView<float>& destination);

} // namespace DSP
