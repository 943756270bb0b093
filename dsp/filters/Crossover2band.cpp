/*
 * Low-passes all channels in one filter call and obtains the high band by subtraction, so no
 * high-pass filter runs. Each channel has tails laid out as history followed by one block: Process
 * appends new samples behind the history, works at fixed offsets to get the delays, then shifts
 * the newest samples to the front. The latencies stored by LoadDesign set those offsets, so the
 * tails must be resized whenever they change.
 */
#include "dsp/filters/Crossover2band.h"

#include <algorithm>
#include <cstring>

namespace DSP {

void DesignSection(ButterworthCoefficients& out, std::int32_t kind, double frequency, double second)
{
    ButterworthDesign design;
    design.Design(kind, frequency, second);
    design.GetCoefficients(out);
}

Crossover2band::Crossover2band(std::uint32_t channels, float sampleRate, std::uint32_t maxBlockSize)
    : m_channels(channels), m_maxBlockSize(maxBlockSize), m_sampleRate(sampleRate)
{
    // One filter over all channels: the fused kernel runs them side by side.
    m_lowPass = std::make_unique<IIRFilter>(0, nullptr, 2, channels);
    m_filterInput.resize(channels);
    m_filterOutput.resize(channels);
    m_inputTail.resize(channels);
    m_lowTail.resize(channels);
    m_highTail.resize(channels);
    // Room for one block plus 0.1 s of history: at 48000 Hz and 8192 frames, 4800 + 8192 = 12992
    // samples. Up to that length the assign calls in SizeTails reuse the memory.
    const auto reserve = static_cast<std::size_t>(static_cast<double>(maxBlockSize) + 0.1 * sampleRate);
    for (std::uint32_t c = 0; c < channels; ++c) {
        m_inputTail[c].reserve(reserve);
        m_lowTail[c].reserve(reserve);
        m_highTail[c].reserve(reserve);
    }
    SizeTails();
}

void Crossover2band::SizeTails()
{
    const std::size_t inputLength =
        static_cast<std::size_t>(std::max(m_delay + m_inputLatency, 0)) + m_maxBlockSize;
    const std::size_t outputLength = static_cast<std::size_t>(std::max(m_outputLatency, 0)) + m_maxBlockSize;
    for (std::uint32_t c = 0; c < m_channels; ++c) {
        m_inputTail[c].assign(inputLength, 0.0f);
        m_lowTail[c].assign(outputLength, 0.0f);
        m_highTail[c].assign(outputLength, 0.0f);
    }
}

void Crossover2band::LoadDesign(const double* taps, std::int32_t delay, std::int32_t outputLatency,
                                std::int32_t inputLatency)
{
    m_lowPass->SetCoefficients(taps);
    // Negative values become 0, because Process turns these numbers into unsigned offsets, where
    // -1 would be a huge index.
    m_delay = std::max(delay, 0);
    m_inputLatency = std::max(inputLatency, 0);
    m_outputLatency = std::max(outputLatency, 0);
    m_loaded = true;
    // Must follow the three assignments above, as the lengths come from them; it also zeroes
    // history left from the previous design.
    SizeTails();
}

void Crossover2band::Process(const float* const* input, std::uint32_t frames, float* const* low,
                             float* const* high, float* const* chain)
{
    if (frames == 0) {
        return;
    }
    // With delay 3 and input latency 2, new samples land at in[5]. The filter reads from in[3], 2
    // samples late, and the subtraction reads from in[0], 5 samples late; the extra 3 make up for
    // the delay of the low-pass.
    const auto inputHistory = static_cast<std::size_t>(m_delay + m_inputLatency);
    const auto outputHistory = static_cast<std::size_t>(m_outputLatency);
    // Without output latency the bands need no history: the filter and the difference write
    // straight into the band buffers.
    const bool direct = outputHistory == 0;
    for (std::uint32_t c = 0; c < m_channels; ++c) {
        float* in = m_inputTail[c].data();
        // All channels are copied before anything is written, which is what lets a caller pass the
        // same buffers as input and chain.
        std::memcpy(in + inputHistory, input[c], frames * sizeof(float));
        m_filterInput[c] = in + m_delay;
        m_filterOutput[c] = direct ? low[c] : m_lowTail[c].data() + outputHistory;
    }
    m_lowPass->Process(frames, m_filterInput.data(), m_filterOutput.data());
    for (std::uint32_t c = 0; c < m_channels; ++c) {
        float* in = m_inputTail[c].data();
        float* lo = direct ? low[c] : m_lowTail[c].data();
        float* hi = direct && high != nullptr ? high[c] : m_highTail[c].data();
        for (std::uint32_t j = 0; j < frames; ++j) {
            hi[outputHistory + j] = in[j] - lo[outputHistory + j];
        }
        if (chain != nullptr) {
            // The next stage gets the high band before the output latency is applied, while low is
            // held back by it, leaving later stages time to catch up.
            std::memcpy(chain[c], hi + outputHistory, frames * sizeof(float));
        }
        // In direct mode hi already is high[c] and no copy is needed; otherwise the start of the
        // tail holds the samples delayed by the output latency.
        if (high != nullptr && hi != high[c]) {
            std::memcpy(high[c], hi, frames * sizeof(float));
        }
        // Keep the newest samples as history for the next block.
        std::memmove(in, in + frames, inputHistory * sizeof(float));
        // Copy out before shifting, or the delayed samples would be overwritten. The shift needs
        // memmove, since the ranges overlap when the history is longer than the block.
        if (!direct) {
            std::memcpy(low[c], lo, frames * sizeof(float));
            std::memmove(lo, lo + frames, outputHistory * sizeof(float));
            std::memmove(hi, hi + frames, outputHistory * sizeof(float));
        }
    }
}

void Crossover2band::Reset()
{
    // Clears signal memory only; the latencies and tail lengths stay, so Process can go on without
    // another LoadDesign.
    m_lowPass->SetDelayLine(std::span<const double>());
    for (std::uint32_t c = 0; c < m_channels; ++c) {
        std::fill(m_inputTail[c].begin(), m_inputTail[c].end(), 0.0f);
        std::fill(m_lowTail[c].begin(), m_lowTail[c].end(), 0.0f);
        std::fill(m_highTail[c].begin(), m_highTail[c].end(), 0.0f);
    }
}

} // namespace DSP
