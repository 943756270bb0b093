/*
 * Resamples a mono stream by keeping a sliding window of input in m_input. Process appends the new
 * block, has the kernel compute as many samples as the buffered input covers, then discards the
 * input that is fully used. m_readPosition carries the fractional position from call to call,
 * measured from the kernel's left extent, so block boundaries leave no gap in the output spacing.
 */
#include "dsp/filters/StreamingPolyphaseResampler.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace DSP {

namespace {

PolyphaseTable DefaultTable(float inputRate, float outputRate)
{
    PolyphaseFilterSpec designSpec;
    designSpec.phases = 256;
    SetPolyphaseTapCount(designSpec, 2049);
    SetPolyphaseCutoff(designSpec, inputRate > outputRate ? outputRate / inputRate : 1.0f);
    designSpec.kaiser = 12.0f;
    return DesignPolyphaseFilter(designSpec);
}

std::uint32_t Extent(std::int32_t e)
{
    return static_cast<std::uint32_t>(std::max(e, 0));
}

} // namespace

StreamingPolyphaseResampler::StreamingPolyphaseResampler(float inputRate, float outputRate,
                                                         std::optional<PolyphaseTable> table)
    : m_ratio(static_cast<double>(outputRate) / static_cast<double>(inputRate)),
      m_kernel(table ? table->phases : 256), m_input(1, 0), m_output(1, 0)
{
    // The table is moved from only here, after the initializer list has read its phase count.
    m_kernel.SetTable(table ? std::move(*table) : DefaultTable(inputRate, outputRate));
    const std::uint32_t margin = Extent(m_kernel.GetLeftExtent()) + Extent(m_kernel.GetRightExtent());
    const auto up = static_cast<std::uint32_t>(std::ceil(static_cast<double>(inputRate) / outputRate));
    m_input.Resize(margin + 2 * up + 8192);
    m_output.Resize(static_cast<std::uint32_t>(std::ceil(8192.0 / inputRate * outputRate)));
    Reset();
}

void StreamingPolyphaseResampler::Reset()
{
    // Starts with left + right zeros in the buffer, so the first output is centred right samples
    // before the first input. That lead is the delay GetLatency reports, converted to output
    // samples.
    m_fill = Extent(m_kernel.GetLeftExtent()) + Extent(m_kernel.GetRightExtent());
    std::fill(m_input.samples.begin(), m_input.samples.end(), 0.0f);
    m_input.SetFrameCount(m_fill);
    m_readPosition = 0.0;
    m_valid = 0;
}

float StreamingPolyphaseResampler::GetLatency() const
{
    return static_cast<float>(m_kernel.GetRightExtent() * m_ratio);
}

MultichannelBufferView<float>
StreamingPolyphaseResampler::Process(const MultichannelBufferView<const float>& input)
{
    const std::uint32_t left = Extent(m_kernel.GetLeftExtent());
    const std::uint32_t right = Extent(m_kernel.GetRightExtent());
    const std::uint32_t n = input.ChannelCount() == 1 ? input.frames : 0;
    if (m_fill + n > m_input.capacity) {
        m_input.Resize(m_fill + n);
    }
    if (n != 0) {
        std::memcpy(m_input.channelPointers[0] + m_fill, input.ChannelPointers()[0], sizeof(float) * n);
    }
    m_fill += n;
    m_input.SetFrameCount(m_fill);

    const double available = static_cast<double>(m_fill) - right - left - m_readPosition;
    // Counts only outputs whose right extent is already buffered. At ratio 0.5 after a reset, 3
    // input frames give 1, which is held back, and 4 give 2, read at offsets 0 and 2.
    const auto c = static_cast<std::int64_t>(std::floor(available * m_ratio));
    m_valid = 0;
    if (c > 1) {
        const auto count = static_cast<std::uint32_t>(c);
        if (count > m_output.capacity) {
            m_output.Resize(count);
        }
        m_kernel.ProcessContiguous(m_input.channelPointers[0], left + m_readPosition,
                                   m_output.channelPointers[0], count, 1.0 / m_ratio);
        m_valid = count;
        m_readPosition += count / m_ratio;
        // Only whole samples can be dropped; the fraction stays in m_readPosition. The minimum
        // keeps left + right samples in the buffer even if rounding pushed the position slightly
        // too far.
        const auto whole =
            static_cast<std::uint32_t>(std::min<double>(m_fill - left - right, std::floor(m_readPosition)));
        if (whole > 0) {
            float* samples = m_input.channelPointers[0];
            std::memmove(samples, samples + whole, sizeof(float) * (m_fill - whole));
            m_fill -= whole;
            m_readPosition -= whole;
            m_input.SetFrameCount(m_fill);
        }
    }
    m_output.SetFrameCount(m_valid);
    return MultichannelBufferView<float>(1, m_valid, m_output.channelPointers.data());
}

} // namespace DSP
