#pragma once

#include "dsp/fft/RealFFT.h"

#include <cstdint>
#include <vector>

namespace DSP {

// Windows a frame of any length and gives its magnitude or power spectrum (N/2 + 1 bins).
// Init allocates; the analysers write the object's vectors: one thread at a time, no allocation.
class SpectrumFrame {
public:
    // sineCubedWindow: (1.5 sin((i + 0.5) pi / N))^3; otherwise a periodic Hann window of peak 2.
    void Init(unsigned length, bool sineCubedWindow);
    void Magnitude(const float* input, float* out);
    void Power(const float* input, float* out);

    unsigned GetLength() const { return m_length; }
    unsigned GetBins() const { return m_bins; }
    const std::vector<float>& GetWindow() const { return m_window; }

protected:
    void Transform(const float* input, const std::vector<float>& window, std::vector<float>& spectrum);

    unsigned m_length = 0;
    unsigned m_bins = 0;
    std::vector<float> m_window;
    std::vector<float> m_frame;
    std::vector<float> m_spectrum;
    RealFFT m_fft;
};

// SpectrumFrame that also finds spectral peaks, with a reassigned (sub-bin) position from the
// derivative-window spectrum and an amplitude summed over each peak's lobe.
class SpectralPeakFrame : public SpectrumFrame {
public:
    void Init(unsigned length, bool sineCubedWindow);
    void AnalyseMagnitude(const float* input, float* out);
    void AnalysePower(const float* input, float* out);
    void FindPeaks(const float* values, bool valuesArePower);

    const std::vector<float>& GetPeakBins() const { return m_peakBins; }
    const std::vector<float>& GetPeakAmplitudes() const { return m_peakAmplitudes; }

private:
    std::vector<float> m_derivativeWindow;
    std::vector<float> m_derivativeSpectrum;
    std::vector<float> m_peakBins;
    std::vector<float> m_peakAmplitudes;
};

// Type-I discrete cosine transform of N points (N odd) through a real FFT of N - 1 points,
// unnormalised: y[k] = (x[0] + (-1)^k x[N-1]) / 2 + sum x[j] cos(pi j k / (N - 1)).
class CosineTransform {
public:
    void Init(unsigned points);
    void Transform(const float* x, float* y);

private:
    unsigned m_points = 0;
    unsigned m_fftLength = 0;
    RealFFT m_fft;
    std::vector<float> m_spectrum;
    std::vector<float> m_sines;
    std::vector<float> m_cosines;
};

} // namespace DSP
