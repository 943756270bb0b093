/*
 * Turns a measured and a reference spectrum into a correction curve in decibels, one value per FFT
 * bin. MakeMatchingSpectra converts the levels to amplitudes; ComputeMatchingCurve then reads both
 * lists through BandLevel bin by bin, scales the measured side to the reference's energy and takes
 * the ratio of the two. Range and limit are applied before the smoothing, so the smoothing works
 * on finite values.
 */
#include "dsp/eq/FIRMatchingCurve.h"

#include "dsp/eq/detail/Decibels.h"

#include <algorithm>
#include <cmath>

namespace DSP::Shared::EqualizerFIR {

float LevelToAmplitude(float dB)
{
    // A NaN let through here could reach the energy sums in ComputeMatchingCurve and, through the
    // one scale taken from them, disturb bins far from the bad point.
    return std::isfinite(dB) ? EqualizerDetail::DBToAmplitude(dB) : 0.0f;
}

void LevelsToAmplitudes(std::vector<float>& levels)
{
    for (float& v : levels)
        v = LevelToAmplitude(v);
}

MatchingSpectra MakeMatchingSpectra(const std::vector<float>& measuredFrequencies,
                                    const std::vector<float>& measuredLevels,
                                    const std::vector<float>& referenceFrequencies,
                                    const std::vector<float>& referenceLevels, FrequencyRange range)
{
    MatchingSpectra spectra;
    spectra.measuredFrequencies = measuredFrequencies;
    spectra.measuredAmplitudes = measuredLevels;
    LevelsToAmplitudes(spectra.measuredAmplitudes);
    spectra.referenceFrequencies = referenceFrequencies;
    spectra.referenceAmplitudes = referenceLevels;
    LevelsToAmplitudes(spectra.referenceAmplitudes);
    spectra.range = range;
    return spectra;
}

float BandLevel(const float* f, std::size_t n, const float* y, std::size_t amplitudeCount, float low, float high)
{
    if (n != amplitudeCount || n == 0)
        return 1.0f;
    std::size_t i = 0;
    while (i < n && !(f[i] > low))
        ++i;
    std::size_t j = i;
    while (j < n && !(f[j] > high))
        ++j;
    // d and g are the last points at or below each edge. With points at 100, 200 and 300 Hz and
    // edges 150 and 250, d is 0 and g is 1, so the RMS also counts the point just below the
    // interval.
    std::size_t d = std::min(i == 0 ? 0 : i - 1, n - 1);
    const std::size_t g = std::min(j == 0 ? 0 : j - 1, n - 1);
    if (d < g) {
        double sum = 0.0;
        for (std::size_t k = d; k <= g; ++k)
            sum += static_cast<double>(y[k]) * y[k];
        return static_cast<float>(std::sqrt(sum / static_cast<double>(g - d + 1)));
    }
    // A single point cannot be interpolated: its own amplitude stands for every interval.
    if (n == 1)
        return y[0];
    // Past the last point the final pair is used, and the line through it is extended beyond the
    // list.
    if (d == n - 1)
        d = n - 2;
    const float c = (low + high) * 0.5f;
    const float f0 = f[d];
    const float f1 = f[d + 1];
    if (!(f1 > f0))
        return y[d + 1];
    return ((f1 - c) * y[d] + (c - f0) * y[d + 1]) / (f1 - f0);
}

float BandLevel(const std::vector<float>& frequencies, const std::vector<float>& amplitudes, float low, float high)
{
    return BandLevel(frequencies.data(), frequencies.size(), amplitudes.data(), amplitudes.size(), low, high);
}

void ComputeMatchingCurve(const MatchingSpectra& spectra, MatchingCurve& curve, float rate, std::uint32_t n,
                          float smoothing)
{
    const std::uint32_t half = n / 2;
    curve.curve.resize(half + 1);
    curve.measuredLevels.resize(half + 1);
    curve.referenceLevels.resize(half + 1);
    curve.coefficients.resize(n);
    // An n of 0 must leave before binWidth divides by it. The level lists are sized by then, but
    // not computed.
    if (spectra.measuredAmplitudes.empty() || spectra.referenceAmplitudes.empty() || n == 0) {
        std::fill(curve.curve.begin(), curve.curve.end(), 0.0f);
        return;
    }
    const float binWidth = rate / static_cast<float>(n);
    double measuredEnergy = 0.0;
    double referenceEnergy = 0.0;
    for (std::uint32_t k = 0; k <= half; ++k) {
        const float low = (static_cast<float>(k) - 0.5f) * binWidth;
        const float high = (static_cast<float>(k) + 0.5f) * binWidth;
        const float u = BandLevel(spectra.measuredFrequencies, spectra.measuredAmplitudes, low, high);
        const float v = BandLevel(spectra.referenceFrequencies, spectra.referenceAmplitudes, low, high);
        curve.measuredLevels[k] = u;
        curve.referenceLevels[k] = v;
        measuredEnergy += static_cast<double>(u) * u;
        referenceEnergy += static_cast<double>(v) * v;
    }
    // One gain for the whole spectrum removes the difference in loudness and leaves that in shape:
    // a measured energy of 4 against a reference of 1 gives t = 0.5.
    const float t = measuredEnergy > 0.0 ? static_cast<float>(std::sqrt(referenceEnergy / measuredEnergy)) : 1e6f;
    for (float& u : curve.measuredLevels)
        u *= t;

    const FrequencyRange& range = spectra.range;
    for (std::uint32_t k = 0; k <= half; ++k) {
        const float frequency = static_cast<float>(k) * binWidth;
        if (range.enabled && (frequency < range.low || frequency > range.high)) {
            curve.curve[k] = 0.0f;
            continue;
        }
        const float u = curve.measuredLevels[k];
        const float v = curve.referenceLevels[k];
        float x = 0.0f;
        if (u > 0.0f) {
            const float ratio = v / u;
            x = EqualizerDetail::AmplitudeToDB(ratio);
        } else {
            // The 120 marks a silent measured bin under a reference that is not; the clamp below
            // makes it +30 dB.
            x = v > 0.0f ? 120.0f : 0.0f;
        }
        // Spectra with non-finite points give no matching there rather than a broken response.
        curve.curve[k] = std::isfinite(x) ? std::clamp(x, -30.0f, 30.0f) : 0.0f;
    }

    // A smoothing that is not a number (outside input) smooths nothing.
    const float c = std::isfinite(smoothing) ? std::clamp(smoothing, 0.0f, 1.0f) * 0.99f : 0.0f;
    // Scaling the exponent with the bin width keeps the smoothing per hertz the same at any FFT
    // length: bins half as wide take the square root of the coefficient, and twice as many are
    // crossed.
    const float exponent = binWidth * 0.023219954f;
    for (std::uint32_t m = 0; m <= half; ++m) {
        if (c == 0.0f) {
            curve.coefficients[m] = 0.0f;
            continue;
        }
        // Smoothing widens with frequency, as 1 - beta is 1 / sqrt(f / 1000). With sqrt(c) = 0.5,
        // gamma is 0 at 250 Hz, 0.5 at 1 kHz and 0.75 at 4 kHz. Bin 0 would divide by zero.
        const float beta = m == 0 ? 0.0f : 1.0f - 1.0f / std::sqrt(static_cast<float>(m) * binWidth * 0.001f);
        const float gamma = 1.0f - (1.0f - std::sqrt(std::max(c, 0.0f))) * (1.0f - beta);
        curve.coefficients[m] = std::pow(std::clamp(gamma, 0.0f, 0.99f), exponent);
    }
    std::fill(curve.coefficients.begin() + half + 1, curve.coefficients.end(), 0.0f);
    if (half > 0) {
        float* x = curve.curve.data();
        const float* a = curve.coefficients.data();
        // The upward pass alone would drag features towards higher bins; the downward pass over
        // its result offsets that.
        for (std::uint32_t m = 1; m <= half; ++m)
            x[m] = x[m] + (x[m - 1] - x[m]) * a[m];
        for (std::uint32_t m = half; m-- > 0;)
            x[m] = x[m] + (x[m + 1] - x[m]) * a[m];
    }
}

} // namespace DSP::Shared::EqualizerFIR
