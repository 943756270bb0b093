#pragma once

#include "dsp/blocks/MultichannelBuffer.h"
#include "dsp/filters/PolyphaseResampler.h"

#include <cstdint>
#include <optional>

namespace DSP {

// Converts a mono stream that arrives in blocks of any length, keeping the unconsumed input and
// the fractional read position between calls. One thread at a time; Process allocates only when a
// block is longer than about 8192 frames.
class StreamingPolyphaseResampler {
public:
    // Without a table: 256 phases, 2049 taps, Kaiser 12, cutoff min(1, out / in) when downsampling.
    StreamingPolyphaseResampler(float inputRate, float outputRate,
                                std::optional<PolyphaseTable> table = std::nullopt);

    void Reset();
    // One channel of N frames in; the output view (valid until the next call) holds the samples the
    // input so far allows, none while fewer than two are due.
    MultichannelBufferView<float> Process(const MultichannelBufferView<const float>& input);
    // E_r * ratio, in output samples.
    float GetLatency() const;

private:
    double m_ratio;
    PolyphaseResampler m_kernel;
    MultichannelBuffer m_input;
    std::uint32_t m_fill = 0;
    MultichannelBuffer m_output;
    std::uint32_t m_valid = 0;
    double m_readPosition = 0.0;
};

} // namespace DSP
