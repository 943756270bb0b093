#pragma once

#include "dsp/blocks/MultichannelBuffer.h"
#include "dsp/filters/XqResamplerImpl.h"

#include <cstdint>
#include <vector>

namespace DSP {

// Converts a mono stream that arrives in blocks of any length with the high-quality rate converter
// (default filter settings: flat within 0.1 dB to 0.9 of the lower Nyquist frequency). The output
// starts with the first input sample: the converter's delay is dropped. What is still inside the
// converter when the stream ends is not returned.
// One thread at a time; construction allocates, Process allocates only when a block is longer than
// the largest seen before.
class StreamingRateConverter {
public:
    // Rates are rounded to whole hertz. Throws std::invalid_argument when no converter can be built
    // for them (a rate below 1 Hz, or a ratio beyond the converter's table bound).
    StreamingRateConverter(float inputRate, float outputRate);

    // One channel of N frames in; the view (valid until the next call) holds the samples that are due.
    MultichannelBufferView<float> Process(const MultichannelBufferView<const float>& input);

private:
    static constexpr std::uint32_t kBlock = 1024;

    XqResampler::XqResamplerImpl m_engine;
    std::vector<float> m_block;
    std::uint32_t m_fill = 0;
    std::vector<float> m_output;
    std::uint32_t m_delayToDrop;
};

} // namespace DSP
