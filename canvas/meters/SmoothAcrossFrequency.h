#pragma once

#include <cstdint>
#include <vector>

// The smoothing across frequency that the multi-spectrum window applies to both spectra of its
// difference curve: a forward and a backward one-pole pass whose coefficient narrows with the
// bin index, so high bins are averaged over more neighbours. Every step is single precision as
// written (the file builds without fused multiply-adds), so results are reproducible bit for bit.
// Any thread; no state between calls.
namespace UI {

struct DifferenceSmoothingParams {
    // Scales the smoothing width of every bin ("Difference Curve Smoothing Length (Octaves)").
    float length = 0.0f;
    // Exponent of the width's growth towards high bins ("... Smoothing Slope ...").
    float slope = 0.0f;
};

// The coefficient of one bin: 1 leaves it alone, smaller values smooth more, 0 holds the
// neighbour's value. The width is length x log2(i) x (i / R)^slope with R a quarter of the bins.
struct DifferenceSmoothingCoefficient {
    float length;
    float base;       // 2^slope
    double reference; // log2(R), minus infinity for fewer than four bins
    float operator()(std::uint32_t bin) const;
};

// A closed range of bin indices; empty when the maximum is below the minimum.
struct BinRange {
    std::uint32_t minimum;
    std::uint32_t maximum;
};

// One coefficient per index of the range, rising.
std::vector<float> MakeDifferenceSmoothingCoefficients(BinRange range, const DifferenceSmoothingCoefficient& coefficient);

// y[i] = (y[i] - y[i-1]) forward[i] + y[i-1] for i = 1 .. count-1, then
// y[i] = (y[i] - y[i+1]) backward[i] + y[i+1] for i = count-2 .. 0; nothing below two values.
void SmoothForwardBackward(float* values, std::uint32_t count, const float* forward, const float* backward);

// A new spectrum of the same length, smoothed.
std::vector<float> SmoothAcrossFrequency(DifferenceSmoothingParams params, const std::vector<float>& spectrum);

} // namespace UI
