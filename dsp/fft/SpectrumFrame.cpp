#include "dsp/fft/SpectrumFrame.h"

#include "dsp/fft/IPP.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace DSP {

void SpectrumFrame::Init(unsigned length, bool sineCubedWindow)
{
    m_length = length;
    m_bins = length / 2 + 1;
    m_window.assign(length, 0.0f);
    m_frame.assign(length, 0.0f);
    m_spectrum.assign(2 * m_bins, 0.0f);
    m_fft.SetSize(length);
    for (unsigned i = 0; i < length; ++i) {
        if (sineCubedWindow) {
            const double d = std::sin((i + 0.5) * std::numbers::pi / length);
            m_window[i] = static_cast<float>(std::pow(1.5 * d, 3.0));
        } else {
            m_window[i] = 1.0f - std::cos((static_cast<float>(i) + 0.5f) * 2.0f * 3.1415927f /
                                          static_cast<float>(length));
        }
    }
}

void SpectrumFrame::Transform(const float* input, const std::vector<float>& window,
                              std::vector<float>& spectrum)
{
    IPP::Mul(m_length, input, window.data(), m_frame.data());
    m_fft.Forward(m_frame.data(), spectrum.data());
}

void SpectrumFrame::Magnitude(const float* input, float* out)
{
    Transform(input, m_window, m_spectrum);
    IPP::Magnitude(m_bins, reinterpret_cast<const IPP::Complex_Float*>(m_spectrum.data()), out);
}

void SpectrumFrame::Power(const float* input, float* out)
{
    Transform(input, m_window, m_spectrum);
    IPP::PowerSpectrum(m_bins, reinterpret_cast<const IPP::Complex_Float*>(m_spectrum.data()), out);
}

void SpectralPeakFrame::Init(unsigned length, bool sineCubedWindow)
{
    SpectrumFrame::Init(length, sineCubedWindow);
    m_derivativeWindow.assign(length, 0.0f);
    m_derivativeSpectrum.assign(2 * m_bins, 0.0f);
    m_peakBins.assign(m_bins, 0.0f);
    m_peakAmplitudes.assign(m_bins, 0.0f);
    if (length == 0) {
        return;
    }
    const double c = length * 0.25 / std::numbers::pi;
    m_derivativeWindow[0] = static_cast<float>(m_window[0] * c);
    for (unsigned i = 1; i + 1 < length; ++i) {
        m_derivativeWindow[i] = static_cast<float>((m_window[i + 1] - m_window[i - 1]) * c);
    }
    if (length > 1) {
        m_derivativeWindow[length - 1] = static_cast<float>(m_window[length - 1] * -c);
    }
}

void SpectralPeakFrame::AnalyseMagnitude(const float* input, float* out)
{
    Transform(input, m_derivativeWindow, m_derivativeSpectrum);
    Magnitude(input, out);
    FindPeaks(out, false);
}

void SpectralPeakFrame::AnalysePower(const float* input, float* out)
{
    Transform(input, m_derivativeWindow, m_derivativeSpectrum);
    Power(input, out);
    FindPeaks(out, true);
}

void SpectralPeakFrame::FindPeaks(const float* values, bool valuesArePower)
{
    std::fill(m_peakBins.begin(), m_peakBins.end(), 0.0f);
    std::fill(m_peakAmplitudes.begin(), m_peakAmplitudes.end(), 0.0f);
    const auto energy = [&](float x) { return valuesArePower ? x : x * x; };
    for (unsigned p = 1; p + 1 < m_bins; ++p) {
        if (!(values[p] > values[p - 1] && values[p] >= values[p + 1])) {
            continue;
        }
        const float xr = m_spectrum[2 * p], xi = m_spectrum[2 * p + 1];
        const float dr = m_derivativeSpectrum[2 * p], di = m_derivativeSpectrum[2 * p + 1];
        const float delta = (xi * dr - xr * di) / (xr * xr + xi * xi + 1e-15f);
        const float position =
            std::abs(delta) > 10.0f ? static_cast<float>(p) : static_cast<float>(p) + delta;
        m_peakBins[p] = position < 0.0f ? 0.0f : std::min(position, static_cast<float>(m_bins - 1));
        float e = energy(values[p]);
        for (unsigned step = 1; step <= 9 && p >= step; ++step) {
            const unsigned m = p - step;
            if (values[m] > values[m + 1]) {
                break;
            }
            e += energy(values[m]);
        }
        for (unsigned step = 1; step <= 9 && p + step < m_bins; ++step) {
            const unsigned m = p + step;
            if (values[m] > values[m - 1]) {
                break;
            }
            e += energy(values[m]);
        }
        m_peakAmplitudes[p] = std::sqrt(e);
    }
}

void CosineTransform::Init(unsigned points)
{
    m_points = points;
    m_fftLength = points > 0 ? points - 1 : 0;
    m_fft.SetSize(m_fftLength);
    m_spectrum.assign(m_fftLength + 2, 0.0f);
    m_sines.assign(m_fftLength / 2, 0.0f);
    m_cosines.assign(m_fftLength / 2, 0.0f);
    for (unsigned i = 0; i < m_fftLength / 2; ++i) {
        m_sines[i] = static_cast<float>(std::sin(i * std::numbers::pi / m_fftLength));
        m_cosines[i] = static_cast<float>(std::cos(i * std::numbers::pi / m_fftLength));
    }
}

void CosineTransform::Transform(const float* x, float* y)
{
    const unsigned m = m_fftLength;
    if (m < 2) {
        return;
    }
    y[0] = (x[0] + x[m]) * 0.5f;
    y[m / 2] = x[m / 2];
    float s = (x[0] - x[m]) * 0.5f;
    for (unsigned j = 1; j < m / 2; ++j) {
        const float a = (x[j] + x[m - j]) * 0.5f;
        const float b = x[j] - x[m - j];
        y[j] = a - m_sines[j] * b;
        y[m - j] = a + m_sines[j] * b;
        s += m_cosines[j] * b;
    }
    m_fft.Forward(y, m_spectrum.data());
    for (unsigned i = 0; i < m; i += 2) {
        y[i] = m_spectrum[i];
        s -= m_spectrum[i + 1];
        y[i + 1] = s;
    }
    y[m] = m_spectrum[m];
}

} // namespace DSP
