/*
 * Converts audio, one hop at a time, into frames of 80 mel-band powers or decibels. The
 * constructor does the costly work once: it spaces the band edges evenly in mel, builds the matrix
 * of triangular filters from them and sets up the transform. ComputeFrame then goes from spectrum
 * to power to bands, reusing member buffers. The transform keeps the previous hop, so hops must
 * arrive in stream order, with Reset between unrelated signals.
 */
#include "ml/MelFeatureExtractor.h"

#include "dsp/fft/IPP.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace NeuralNet {

namespace {

// Hz per mel in the linear part: 1000 Hz / 66.67 gives 15 mel.
constexpr float kLinearStep = 200.0f / 3.0f;
// The float just above 15, so that 1000 Hz maps onto the logarithmic branch's start.
constexpr float kLogStartMel = 15.000001f;
constexpr float kLogStartHz = 1000.0f;
// Every 27 mel above the start multiply the frequency by 6.4, so 6400 Hz lies near mel 42.
const float kLogStep = std::log(6.4f) / 27.0f;

constexpr float kPowerFloor = 1e-10f;

} // namespace

float HzToMel(float hz)
{
    // Exactly 1000 Hz takes the logarithmic branch, where log(1) = 0 yields kLogStartMel itself;
    // MelToHz sends that value back to 1000 Hz.
    if (hz < kLogStartHz) {
        return hz / kLinearStep;
    }
    return kLogStartMel + std::log(hz / kLogStartHz) / kLogStep;
}

float MelToHz(float mel)
{
    if (mel < kLogStartMel) {
        return mel * kLinearStep;
    }
    return kLogStartHz * std::exp((mel - kLogStartMel) * kLogStep);
}

std::vector<float> MelFrequencies(int n, BandLimits limits)
{
    // A negative count gives an empty result.
    std::vector<float> hz(static_cast<std::size_t>(std::max(n, 0)));
    if (n == 1) {
        // A single point would make the divisor n - 1 zero below.
        hz[0] = limits.first;
    } else if (n > 1) {
        const float m0 = HzToMel(limits.first);
        const float m1 = HzToMel(limits.second);
        for (int i = 0; i < n; ++i) {
            // Limits of 0 and 800 Hz with n = 3 span 0 to 12 mel, so the middle point is mel 6, or
            // 400 Hz.
            hz[i] = MelToHz(static_cast<float>(i) / static_cast<float>(n - 1) * (m1 - m0) + m0);
        }
    }
    return hz;
}

std::vector<float> MelBandNorms(std::span<const float> edges)
{
    std::vector<float> norms;
    // Adding to j instead of subtracting from size() avoids unsigned wrap-around with fewer than
    // two edges.
    for (std::size_t j = 0; j + 2 < edges.size(); ++j) {
        norms.push_back(2.0f / (edges[j + 2] - edges[j]));
    }
    return norms;
}

std::vector<float> MakeHannWindow()
{
    std::vector<float> w(MelFeatureExtractor::kFFTSize);
    for (std::size_t i = 0; i < w.size(); ++i) {
        // Dividing by the full size rather than size - 1 makes the window periodic, so points 1024
        // apart add up to 1.
        w[i] = static_cast<float>(0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(i) /
                                                       MelFeatureExtractor::kFFTSize));
    }
    return w;
}

float PowerToDecibels(float power)
{
    // The floor keeps silence finite: a power of 0 becomes -100 dB instead of minus infinity.
    return 10.0f * std::log10(std::max(power, kPowerFloor));
}

void PowerToDecibels(std::span<const float> powers, std::span<float> decibels)
{
    const std::size_t n = std::min(powers.size(), decibels.size());
    for (std::size_t i = 0; i < n; ++i) {
        // Each value is read before its slot is written, so both spans may be the same buffer, as
        // in ComputeFrame.
        decibels[i] = PowerToDecibels(powers[i]);
    }
}

MelMatrix BuildMelFilterbank(float sampleRate, BandLimits limits)
{
    constexpr int bands = MelFeatureExtractor::kNumBands;
    constexpr int bins = MelFeatureExtractor::kNumBins;
    // Band j rises from edge j to j + 1 and falls to j + 2, so 80 bands need 82 edges.
    const std::vector<float> edges = MelFrequencies(bands + 2, limits);
    const std::vector<float> norms = MelBandNorms(edges);
    MelMatrix weights(bands, bins);
    for (int j = 0; j < bands; ++j) {
        for (int k = 0; k < bins; ++k) {
            const float f = (static_cast<float>(k) * sampleRate) * (1.0f / MelFeatureExtractor::kFFTSize);
            const float rising = (f - edges[j]) / (edges[j + 1] - edges[j]);
            const float falling = (edges[j + 2] - f) / (edges[j + 2] - edges[j + 1]);
            // The smaller slope forms the triangle and is negative outside it. For edges 100, 200
            // and 300 Hz, 150 Hz gives min(0.5, 1.5) * 0.01 = 0.005, and 350 Hz gives 0.
            weights(j, k) = std::max(0.0f, std::min(rising, falling)) * norms[j];
        }
    }
    return weights;
}

// The spectrum holds 1025 complex bins as 2050 floats, hence kFFTSize + 2.
MelFeatureExtractor::MelFeatureExtractor(float sampleRate, BandLimits limits)
    : m_filterbank(BuildMelFilterbank(sampleRate, limits)), m_spectrum(kFFTSize + 2, 0.0f), m_power(kNumBins)
{
    m_stft.Configure(1, static_cast<int>(sampleRate), kHopSize);
    m_stft.Setup(kFFTSize, kHopSize, -1.0f);
    // The classifiers were trained on a plain Hann window, not the processor's rescaled one.
    m_stft.SetAnalysisWindow(MakeHannWindow().data());
    m_power.setZero();
}

void MelFeatureExtractor::ComputeFrame(const float* samples, float* frame)
{
    float* spectrum = m_spectrum.data();
    // Analyse takes one pointer per channel, so the mono buffers are passed by address.
    m_stft.Analyse(&samples, kHopSize, &spectrum);
    IPP::PowerSpectrum(kNumBins, reinterpret_cast<const IPP::Complex_Float*>(spectrum), m_power.data());
    Eigen::Map<Eigen::VectorXf> out(frame, kNumBands);
    // The product goes straight into the caller's frame, without a temporary.
    out.noalias() = m_filterbank * m_power;
    if (m_decibels) {
        PowerToDecibels(std::span<const float>(frame, kNumBands), std::span<float>(frame, kNumBands));
    }
}

void MelFeatureExtractor::Reset()
{
    // The filterbank and the choice of decibels remain in force.
    m_stft.Reset();
}

} // namespace NeuralNet
