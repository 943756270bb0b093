/*
 * Multiplies all channels by one gain that glides towards its target. The parameter handler turns
 * decibels into a linear target, processing moves the smoothed gain towards it sample by sample,
 * and a reset jumps straight to it.
 */
#include "dsp/chain/SimpleGain.h"

#include <cmath>

namespace DSP {

// The coefficient is the share of the remaining distance covered per sample: at 48000 Hz the time
// constant is 2400 samples, giving about 0.000417.
SimpleGain::SimpleGain(ElementHost* host, float samplingRate, ChannelConfig config)
    : ElementDispatcher(host, "SimpleGain", samplingRate, config),
      m_coefficient(static_cast<float>(1.0 - std::exp(-1.0 / static_cast<double>(0.05f * samplingRate))))
{
    AddParam<float>(0, "Gain(dB)", value_range<float>{-20.0f, 10.0f}, 0.0f, &m_gainDB, &SimpleGain::OnGain);
    // Delivers 0 dB to OnGain, so a fresh stage passes audio unchanged.
    FinishParamRegistration();
}

SimpleGain::~SimpleGain() = default;

void SimpleGain::OnGain(float gainDB)
{
    // The factor is ln(10)/20, so -20 dB becomes 0.1 and 0 dB becomes exactly 1.
    const float linear = gainDB < -400.0f ? 0.0f : std::exp(0.115129255f * gainDB);
    m_targetGain = linear;
    if (m_snap)
        m_smoothedGain = linear;
}

void SimpleGain::ProcessInPlaceInternal(std::uint32_t frames, float** channels)
{
    m_snap = false;
    const std::uint32_t count = GetNumChannels();
    if (count == 0 || !channels)
        return;
    const float target = m_targetGain;
    if (m_smoothedGain == target) {
        for (std::uint32_t c = 0; c < count; ++c) {
            float* x = channels[c];
            for (std::uint32_t i = 0; i < frames; ++i)
                x[i] *= target;
        }
        return;
    }
    const float coefficient = m_coefficient;
    float g = m_smoothedGain;
    for (std::uint32_t c = 0; c < count; ++c) {
        // Every channel starts from the stored gain, so all receive the same curve.
        g = m_smoothedGain;
        float* x = channels[c];
        for (std::uint32_t i = 0; i < frames; ++i) {
            if (g != target) {
                const float next = g + (target - g) * coefficient;
                // Lands exactly once a step stops moving the value.
                g = next == g ? target : next;
            }
            x[i] *= g;
        }
    }
    // Each channel ran the same curve over the same frames, so the last channel's end value serves
    // as the next block's start for all.
    m_smoothedGain = g;
}

void SimpleGain::ResetInternal()
{
    m_smoothedGain = m_targetGain;
    m_snap = true;
}

} // namespace DSP
