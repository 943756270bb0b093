/*
 * Squares each sample, smooths the squares with a running Hann window and returns the root times
 * √2, so a steady sine reads its peak amplitude once the window is long enough.
 */
#include "dsp/blocks/RunningHann.h"

#include <cmath>

namespace DSP {

void HannSmoothedRMS::SetLength(float seconds, float sampleRate)
{
    const float half = std::round(seconds * sampleRate);
    m_window->Setup(half > 0.0f ? static_cast<std::uint32_t>(half) : 0u, 0.0f);
}

float HannSmoothedRMS::Process(float x)
{
    float y = x * x;
    if (m_window->GetHalfLength() != 0) {
        y = m_window->Process(y);
        // Also catches negative rounding residue, which std::sqrt would turn into NaN.
        if (y < 1e-30f) {
            y = 0.0f;
        }
    }
    return std::sqrt(y) * 1.41421356f;
}

float HannSmoothedRMS::ProcessBuffer(std::uint32_t count, float* values)
{
    float last = 0.0f;
    for (std::uint32_t i = 0; i < count; ++i) {
        last = values[i] = Process(values[i]);
    }
    return last;
}

void HannSmoothedRMS::ProcessRange(const float* in, float* out, std::uint32_t count)
{
    for (std::uint32_t i = 0; i < count; ++i) {
        out[i] = Process(in[i]);
    }
}

} // namespace DSP
