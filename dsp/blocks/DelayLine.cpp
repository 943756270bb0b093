/*
 * Delays a channel in place with a ring exactly as long as the delay, so one position serves for
 * both reading and writing. The setters clamp the request to the maximum and rebuild the ring
 * through SetRingLength, and Process then exchanges samples with it. A delay of zero switches the
 * ring off and leaves the audio untouched.
 */
#include "dsp/blocks/DelayLine.h"

#include <algorithm>
#include <cmath>

namespace DSP {

DelayLine::DelayLine(float sampleRate, float maxDelayMs) : m_sampleRate(sampleRate), m_maxDelayMs(maxDelayMs)
{
    m_maxDelaySamples = MsToSamplesCeil(maxDelayMs);
    // Reserving the maximum here lets later length changes reuse the same storage.
    m_ring.reserve(m_maxDelaySamples);
}

std::uint32_t DelayLine::MsToSamplesCeil(float ms) const
{
    // Rounded up so the maximum covers a fractional delay: 0.5 ms at 44100 Hz is 22.05 samples and
    // gives 23.
    const float samples = std::ceil(ms / 1000.0f * m_sampleRate);
    // Negative or non-finite products mean no delay.
    return samples > 0.0f && std::isfinite(samples) ? static_cast<std::uint32_t>(samples) : 0u;
}

void DelayLine::SetMaxDelaySamples(std::uint32_t samples)
{
    m_ring.reserve(samples);
    m_maxDelaySamples = samples;
}

void DelayLine::SetMaxDelayMs(float ms)
{
    m_maxDelaySamples = MsToSamplesCeil(ms);
    m_ring.reserve(m_maxDelaySamples);
}

void DelayLine::SetDelayMs(float ms)
{
    // A non-finite delay counts as no change.
    if (ms == m_delayMs || !std::isfinite(ms)) {
        return;
    }
    m_delayMs = ms < 0.0f ? 0.0f : std::min(m_maxDelayMs, ms);
    const float product = std::round(m_delayMs * 0.001f * m_sampleRate);
    std::uint32_t samples = product > 0.0f ? static_cast<std::uint32_t>(product) : 0u;
    samples = std::min(samples, m_maxDelaySamples);
    m_delaySamples = samples;
    SetRingLength(samples);
}

void DelayLine::SetDelaySamples(std::uint32_t samples)
{
    samples = std::min(samples, m_maxDelaySamples);
    if (samples == m_delaySamples) {
        return;
    }
    m_delaySamples = samples;
    m_delayMs = static_cast<float>(samples) / m_sampleRate * 1000.0f;
    SetRingLength(samples);
}

void DelayLine::SetRingLength(std::uint32_t length)
{
    if (length == 0) {
        m_active = false;
        return;
    }
    // A new length discards the stored audio, so the next length output samples are silence.
    m_ring.assign(length, 0.0f);
    m_position = 0;
    m_active = true;
}

void DelayLine::Clear()
{
    if (m_active) {
        std::fill(m_ring.begin(), m_ring.end(), 0.0f);
        m_position = 0;
    }
}

void DelayLine::Process(std::uint32_t frames, float* samples)
{
    if (!m_active) {
        return;
    }
    const auto length = static_cast<std::uint32_t>(m_ring.size());
    while (frames > 0) {
        // Each run stops at the ring's end. With length 4, position 3 and 6 frames, the runs are
        // 1, 4 and 1, leaving position 1.
        const std::uint32_t k = std::min(frames, length - m_position);
        float* ring = m_ring.data() + m_position;
        for (std::uint32_t i = 0; i < k; ++i) {
            // The slot holds the sample stored one full ring ago; the swap emits it and stores the
            // new one.
            std::swap(samples[i], ring[i]);
        }
        samples += k;
        frames -= k;
        m_position += k;
        if (m_position == length) {
            m_position = 0;
        }
    }
}

} // namespace DSP
