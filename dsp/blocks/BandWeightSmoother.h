#pragma once

#include "dsp/blocks/PolygonSlice.h"

#include <cstdint>
#include <vector>

// Per-bin weights of frequency intervals, smoothed across bins with a width that grows with
// frequency. Owned by the thread that processes with it: Configure and the setters allocate;
// ComputeWeights and ApplyToSpectra do not.
class BandWeightSmoother {
public:
    BandWeightSmoother(float sampleRate, std::uint32_t fftSize, float smoothing);

    void Configure(float sampleRate, std::uint32_t fftSize, float smoothing);
    void SetSampleRate(float sampleRate);
    void SetFftSize(std::uint32_t fftSize);
    void SetSmoothing(float smoothing);
    void ComputeCoefficients();

    // `weights`: N/2 + 1 floats.
    void ComputeWeights(const PolygonSlice& slice, float* weights) const;
    // Multiplies both parts of every bin of `count` spectra (N/2 + 1 complex bins) by its weight.
    void ApplyToSpectra(const PolygonSlice& slice, float* const* spectra, std::uint32_t count);

    float GetSampleRate() const { return sampleRate; }
    float GetSmoothing() const { return smoothing; }
    std::uint32_t GetFftSize() const { return fftSize; }
    const std::vector<float>& GetCoefficients() const { return coefficients; }

private:
    float sampleRate;
    float smoothing;
    std::uint32_t fftSize;
    std::vector<float> coefficients;
    std::vector<float> weights;
};

// A forward and a backward one-pole pass with per-bin coefficients; nothing for n below 2.
void SmoothWeights(float* weights, std::uint32_t n, const float* coefficients);

float MelToHz(float mel);
float HzToMel(float hz);
// The frequency `mels` above / below f (below 0 Hz mirrored to negative values).
float MelShiftUp(float mels, float f);
float MelShiftDown(float mels, float f);
float OnePoleCoefficient(float time, float rate);
float OctaveFractionWidth(float f, float bandwidth);
float BandOverlapFactor(float f0, float f1, float c);
