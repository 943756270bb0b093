#pragma once

#include "dsp/fft/STFTProcessor.h"

#include <Eigen/Core>

#include <array>
#include <span>
#include <utility>
#include <vector>

namespace NeuralNet {

// Band limits in Hz: {low, high}.
using BandLimits = std::pair<float, float>;

// Slaney-style mel scale: linear below 1000 Hz, logarithmic above.
float HzToMel(float hz);
float MelToHz(float mel);
// n frequencies at equal mel steps from the low to the high limit, both included.
std::vector<float> MelFrequencies(int n, BandLimits limits);
// 2 / (edge[j + 2] - edge[j]) for each triangle: every band gets an area of 1 in Hz.
std::vector<float> MelBandNorms(std::span<const float> edges);
// Periodic Hann window of 2048 points.
std::vector<float> MakeHannWindow();
// 10 log10 of the power against 1.0, floored at -100 dB.
float PowerToDecibels(float power);
void PowerToDecibels(std::span<const float> powers, std::span<float> decibels);

using MelMatrix = Eigen::Matrix<float, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>;
// 80 bands by 1025 bins of a 2048-point transform at that rate.
MelMatrix BuildMelFilterbank(float sampleRate, BandLimits limits);

// Mono audio to 80-band mel frames: every call takes one hop of 1024 new samples and analyses it
// with the previous hop under a 2048-point Hann window. Construction allocates; ComputeFrame and
// Reset: the owner's thread, no allocation, no lock.
class MelFeatureExtractor {
public:
    static constexpr int kFFTSize = 2048;
    static constexpr int kHopSize = 1024;
    static constexpr int kNumBands = 80;
    static constexpr int kNumBins = kFFTSize / 2 + 1;

    MelFeatureExtractor(float sampleRate, BandLimits limits);

    // Reads kHopSize samples, writes kNumBands values.
    void ComputeFrame(const float* samples, float* frame);
    // Clears the history: the next frame sees a hop of zeros before its own.
    void Reset();
    int GetHopSize() const { return kHopSize; }
    int GetNumBands() const { return kNumBands; }
    // Frames in dB from now on; linear band powers until then.
    void SetOutputInDecibels() { m_decibels = true; }
    const MelMatrix& GetFilterbank() const { return m_filterbank; }

private:
    DSP::STFTProcessor m_stft;
    MelMatrix m_filterbank;
    std::vector<float> m_spectrum;
    Eigen::VectorXf m_power;
    bool m_decibels = false;
};

} // namespace NeuralNet
