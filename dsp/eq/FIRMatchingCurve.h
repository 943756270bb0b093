#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The matching curve of the FIR equalizer: a measured and a reference spectrum (sampled lists of
// frequencies and levels) compared on the bins of the design FFT after matching their energies,
// limited to +-30 dB and smoothed across frequency. Pure functions on caller-owned records: any
// thread; nothing allocates while the destination lists have the capacity for the FFT length.
namespace DSP::Shared::EqualizerFIR {

// Bins outside [low, high] get a matching level of 0 dB while enabled.
struct FrequencyRange {
    float low = 0.0f;
    float high = 0.0f;
    bool enabled = false;
};

// Levels as linear amplitudes; frequencies in Hz, ascending.
struct MatchingSpectra {
    std::vector<float> measuredFrequencies;
    std::vector<float> measuredAmplitudes;
    std::vector<float> referenceFrequencies;
    std::vector<float> referenceAmplitudes;
    FrequencyRange range;
};
using MatchingInput = MatchingSpectra;

// One curve at one FFT length N: the curve and both band levels hold N/2 + 1 values, the
// smoothing coefficients N (the first N/2 + 1 are used).
struct MatchingCurve {
    std::vector<float> curve;
    std::vector<float> measuredLevels;
    std::vector<float> referenceLevels;
    std::vector<float> coefficients;
};
using MatchingState = MatchingCurve;

// Spectra as delivered on the audio thread, levels in dB, on their way to the UI thread.
struct MatchingInputDB {
    std::vector<float> referenceFrequencies;
    std::vector<float> referenceLevels;
    std::vector<float> measuredFrequencies;
    std::vector<float> measuredLevels;
    FrequencyRange range;
};

// 10^(x/20); 0 below -400 dB and for values that are not finite (outside input).
float LevelToAmplitude(float dB);
// In place, by the rule above.
void LevelsToAmplitudes(std::vector<float>& levels);

// Copies the frequencies and the range and converts the levels to amplitudes (allocates).
MatchingSpectra MakeMatchingSpectra(const std::vector<float>& measuredFrequencies,
                                    const std::vector<float>& measuredLevels,
                                    const std::vector<float>& referenceFrequencies,
                                    const std::vector<float>& referenceLevels, FrequencyRange range);

// The level of a sampled spectrum between two frequencies: the RMS of the points inside, or the
// amplitude interpolated at the interval's centre when none lies inside; 1 when the lists differ
// in length or are empty.
float BandLevel(const float* frequencies, std::size_t frequencyCount, const float* amplitudes,
                std::size_t amplitudeCount, float low, float high);
float BandLevel(const std::vector<float>& frequencies, const std::vector<float>& amplitudes, float low,
                float high);

// Fills the curve for an FFT of N points at the rate; smoothing 0..1.
void ComputeMatchingCurve(const MatchingSpectra& spectra, MatchingCurve& curve, float samplingRate,
                          std::uint32_t fftLength, float smoothing);

} // namespace DSP::Shared::EqualizerFIR
