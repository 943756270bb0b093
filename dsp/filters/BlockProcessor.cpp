/*
 * Gathers incoming frames into an input buffer of window + pre-roll + look-ahead frames and gives
 * back earlier callback output from the same positions of an output buffer. The Run loop in the
 * header drives it: CopyChunk fills towards the buffer end, the callback runs on a full buffer,
 * then ShiftInput drops one hop of the oldest frames. They share m_fill, the write position, and
 * m_marked, an inclusive frame range in buffer coordinates.
 */
#include "dsp/filters/BlockProcessor.h"

#include <algorithm>

namespace DSP {

BlockProcessor::BlockProcessor(std::uint32_t inputChannels, std::uint32_t hop,
                               std::optional<std::uint32_t> outputChannels,
                               std::optional<BlockOptions> options)
    : m_inputChannels(inputChannels), m_outputChannels(outputChannels.value_or(inputChannels)),
      m_input(inputChannels, 0), m_output(m_outputChannels, 0), m_inputTable(inputChannels),
      m_outputTable(m_outputChannels)
{
    // Refused options are dropped for the defaults, and hop 0 becomes 1.
    if (!SetBlockSize(hop, options)) {
        SetBlockSize(std::max(hop, 1u));
    }
}

void BlockProcessor::Reserve(std::uint32_t frames)
{
    m_input.Resize(frames);
    m_output.Resize(frames);
}

bool BlockProcessor::SetBlockSize(std::uint32_t hop, std::optional<BlockOptions> options)
{
    const BlockOptions next = options.value_or(BlockOptions{});
    if (hop == 0 || (next.window != 0 && next.window < hop)) {
        return false;
    }
    m_hop = hop;
    m_options = next;
    const std::uint32_t length = GetBufferLength();
    m_input.SetFrameCount(length);
    m_output.SetFrameCount(length);
    Reset();
    return true;
}

void BlockProcessor::Reset()
{
    // Starting at preRoll puts the first input frame at the start of the first block, with zeros
    // as its history; with startEmpty the stream itself has to fill the pre-roll first.
    m_fill = m_options.startEmpty != 0 ? 0 : m_options.preRoll;
    const std::uint32_t length = GetBufferLength();
    for (std::uint32_t i = 0; i < m_inputChannels; ++i) {
        std::fill_n(m_input.channelPointers[i], length, 0.0f);
    }
    for (std::uint32_t i = 0; i < m_outputChannels; ++i) {
        std::fill_n(m_output.channelPointers[i], length, 0.0f);
    }
    m_marked = MarkedRange{};
}

void BlockProcessor::CopyChunk(const float* const* input, float* const* output, std::uint32_t offset,
                               std::uint32_t count, MarkedRange inputRange)
{
    for (std::uint32_t i = 0; i < m_inputChannels; ++i) {
        std::memcpy(m_input.channelPointers[i] + m_fill, input[i] + offset, count * sizeof(float));
    }
    // With offset 64, count 32, m_fill 100 and range 70..200, the overlap 70..95 is marked as
    // 106..131. A count of 0 is excluded because offset + count - 1 could wrap.
    if (!inputRange.Empty() && count > 0) {
        const std::uint32_t first = std::max(inputRange.first, offset);
        const std::uint32_t last = std::min(inputRange.last, offset + count - 1);
        if (first <= last) {
            const std::uint32_t bufferFirst = first - offset + m_fill;
            const std::uint32_t bufferLast = last - offset + m_fill;
            if (m_marked.Empty()) {
                m_marked = {bufferFirst, bufferLast};
            } else {
                m_marked = {std::min(m_marked.first, bufferFirst), std::max(m_marked.last, bufferLast)};
            }
        }
    }
    if (output != nullptr) {
        for (std::uint32_t i = 0; i < m_outputChannels; ++i) {
            std::memcpy(output[i] + offset, m_output.channelPointers[i] + m_fill, count * sizeof(float));
        }
    }
}

void BlockProcessor::ShiftInput(std::uint32_t length)
{
    // The kept frames may overlap their destination, hence memmove. Marks move along: length 8,
    // hop 4 and marks 2..5 leave 0..1.
    if (m_hop < length) {
        for (std::uint32_t i = 0; i < m_inputChannels; ++i) {
            float* p = m_input.channelPointers[i];
            std::memmove(p, p + m_hop, (length - m_hop) * sizeof(float));
        }
        if (!m_marked.Empty()) {
            const std::uint32_t first = std::max(m_marked.first, m_hop);
            const std::uint32_t last = std::min(m_marked.last, length - 1);
            m_marked = first <= last ? MarkedRange{first - m_hop, last - m_hop} : MarkedRange{};
        }
    } else {
        m_marked = MarkedRange{};
    }
}

} // namespace DSP
