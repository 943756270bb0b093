#include "dsp/filters/PeakEnvelope.h"

#include <algorithm>
#include <cmath>

namespace DSP {

float PeakEnvelope::ReleaseFactor(float time, float sampleRate, float fraction)
{
    return static_cast<float>(std::pow(static_cast<double>(fraction),
                                       1.0 / (static_cast<double>(time) * static_cast<double>(sampleRate))));
}

void PeakEnvelope::SetReleaseTime(float time, float sampleRate)
{
    m_release = static_cast<float>(
        std::pow(0.6321205588285577, 1.0 / (static_cast<double>(time) * static_cast<double>(sampleRate))));
}

void PeakEnvelope::SetRelease(float time, float sampleRate, float fraction)
{
    if (fraction <= 1.0f) {
        m_release = ReleaseFactor(time, sampleRate, fraction);
    }
}

float PeakEnvelope::ProcessFrame(const float* frame)
{
    float peak = 0.0f;
    for (int c = 0; c < m_channels; ++c) {
        peak = std::max(peak, std::abs(frame[c]));
    }
    m_held = std::max(m_held * m_release, peak);
    return m_held;
}

void PeakEnvelope::Process(unsigned frames, const float* const* channels, float* output)
{
    float held = m_held;
    const float release = m_release;
    if (m_channels == 1) {
        const float* x = channels[0];
        for (unsigned i = 0; i < frames; ++i) {
            held = std::max(held * release, std::abs(x[i]));
            output[i] = held;
        }
    } else if (m_channels == 2) {
        const float* l = channels[0];
        const float* r = channels[1];
        // The per-frame peaks first (vectorises), then the recursion.
        for (unsigned i = 0; i < frames; ++i) {
            output[i] = std::max(std::abs(l[i]), std::abs(r[i]));
        }
        for (unsigned i = 0; i < frames; ++i) {
            held = std::max(held * release, output[i]);
            output[i] = held;
        }
    } else {
        for (unsigned i = 0; i < frames; ++i) {
            float peak = 0.0f;
            for (int c = 0; c < m_channels; ++c) {
                peak = std::max(peak, std::abs(channels[c][i]));
            }
            held = std::max(held * release, peak);
            output[i] = held;
        }
    }
    m_held = held;
}

} // namespace DSP
