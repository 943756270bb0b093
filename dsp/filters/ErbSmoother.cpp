/*
 * Fills one coefficient per FFT bin from the ear's bandwidth at that bin, then smooths spectra
 * with that table, so the width has to be set before smoothing: until then each coefficient is 1
 * and values pass unchanged.
 */
#include "dsp/filters/ErbSmoother.h"

#include <algorithm>
#include <cmath>

namespace DSP {

std::unique_ptr<ErbSmoother> ErbSmoother::Create(float sampleRate, std::uint32_t fftSize, float widthFactor)
{
    auto smoother = std::make_unique<ErbSmoother>(sampleRate, fftSize);
    smoother->SetWidth(widthFactor);
    return smoother;
}

ErbSmoother::ErbSmoother(float sampleRate, std::uint32_t fftSize)
    : m_sampleRate(sampleRate), m_fftSize(fftSize), m_binCount(fftSize / 2 + 1),
      m_binWidth(fftSize != 0 ? sampleRate / static_cast<float>(fftSize) : 0.0f),
      m_coefficients(m_binCount, 1.0f)
{
}

float ErbSmoother::CoefficientAt(float frequency, float binWidth, float widthFactor)
{
    const float b = (frequency * 0.00437f + 1.0f) * 24.7f * widthFactor;
    if (!(b > 0.0f) || !(binWidth > 0.0f)) {
        return 1.0f;
    }
    // At 1000 Hz with factor 1, b is about 133 Hz; with bins of 46.875 Hz that is 2.83 bins, and
    // the coefficient comes to about 0.30.
    return static_cast<float>(1.0 - std::exp(-1.0 / static_cast<double>(b / binWidth)));
}

void ErbSmoother::SetWidth(float widthFactor)
{
    for (std::uint32_t i = 0; i < m_binCount; ++i) {
        m_coefficients[i] = CoefficientAt(static_cast<float>(i) * m_binWidth, m_binWidth, widthFactor);
    }
}

void ErbSmoother::Apply(float* v, std::size_t count, const float* c)
{
    if (count < 2) {
        return;
    }
    for (std::size_t i = 1; i < count; ++i) {
        v[i] = v[i - 1] + (v[i] - v[i - 1]) * c[i];
    }
    // Starts at count - 2, since the last bin has no upper neighbour; running back cancels the lag
    // of the upward pass.
    for (std::size_t i = count - 1; i-- > 0;) {
        v[i] = v[i + 1] + (v[i] - v[i + 1]) * c[i];
    }
}

void ErbSmoother::Apply(std::span<float> values) const
{
    Apply(values.data(), std::min<std::size_t>(values.size(), m_binCount), m_coefficients.data());
}

} // namespace DSP
