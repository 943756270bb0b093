/*
 * Feeds an engine that takes fixed blocks of 1024 frames from input of any length. Process
 * collects samples in m_block, runs the engine whenever it is full, and packs the results one
 * after another in m_output. A partly filled block waits in m_block for the next call.
 */
#include "dsp/filters/StreamingRateConverter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace DSP {

namespace {

std::uint32_t WholeRate(float rate)
{
    // Written as a negated range test so that NaN is rejected too.
    if (!(rate >= 1.0f && rate <= 4.0e9f)) {
        throw std::invalid_argument("sample rate out of range");
    }
    return static_cast<std::uint32_t>(std::lround(rate));
}

} // namespace

StreamingRateConverter::StreamingRateConverter(float inputRate, float outputRate)
    : m_engine(WholeRate(inputRate), WholeRate(outputRate), 1, kBlock, XqResampler::FixedInput,
               XqResampler::GetDefaultFilterParams()),
      m_block(kBlock, 0.0f), m_delayToDrop(m_engine.GetLatency())
{
    m_output.resize(static_cast<std::size_t>(m_engine.GetMaxFrameCount()) * 8);
}

MultichannelBufferView<float>
StreamingRateConverter::Process(const MultichannelBufferView<const float>& input)
{
    const std::uint32_t n = input.ChannelCount() == 1 ? input.frames : 0;
    const float* in = n != 0 ? input.ChannelPointers()[0] : nullptr;
    // Sized before the loop, as the output pointers must stay valid through it. With 1000 samples
    // waiting and 2000 new ones, two blocks complete and room for three is reserved.
    const std::size_t most =
        ((static_cast<std::size_t>(m_fill) + n) / kBlock + 1) * m_engine.GetMaxFrameCount();
    if (m_output.size() < most) {
        m_output.resize(most);
    }
    std::uint32_t valid = 0;
    for (std::uint32_t taken = 0; taken < n;) {
        const std::uint32_t part = std::min(n - taken, kBlock - m_fill);
        std::copy_n(in + taken, part, m_block.data() + m_fill);
        m_fill += part;
        taken += part;
        if (m_fill < kBlock) {
            break;
        }
        m_fill = 0;
        const std::uint32_t produced = m_engine.GetBlockFrameCount(0);
        const float* blockPointer = m_block.data();
        float* outPointer = m_output.data() + valid;
        m_engine.Process(&blockPointer, &outPointer);
        // The delay can span several blocks: with 1500 to drop and 1024 produced per block, the
        // first vanishes whole and the second loses 476.
        const std::uint32_t drop = std::min(produced, m_delayToDrop);
        if (drop != 0) {
            m_delayToDrop -= drop;
            std::memmove(outPointer, outPointer + drop, sizeof(float) * (produced - drop));
        }
        valid += produced - drop;
    }
    float* pointer = m_output.data();
    return MultichannelBufferView<float>(1, valid, &pointer);
}

} // namespace DSP
