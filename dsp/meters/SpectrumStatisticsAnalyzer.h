#pragma once

#include "dsp/meters/BinHistograms.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace DSP {

struct SpectrumBandStatistics {
    float lowFrequency = 0.0f;
    float highFrequency = 0.0f;
    float lowShare = 0.0f;
    float highShare = 0.0f;
};

// Long-term spectral statistics of a signal: mean spectrum (plain and ERB-smoothed), 5th and 95th
// percentile bounds and four band shares; 2049 bins of a 4096-point spectrum at 44100 Hz, in dB.
struct SpectrumStatistics {
    std::vector<float> frequencies;
    std::vector<float> smoothedMeanSpectrum;
    std::vector<float> meanSpectrum;
    std::vector<float> lowBound;
    std::vector<float> highBound;
    std::vector<SpectrumBandStatistics> bands;
};

// Mono 44100 Hz audio to spectral statistics: every 2048 new samples give one 4096-point frame
// (Kaiser-Bessel-derived window, alpha 3), smoothed per bin over 3 s, normalised to sum 1 and
// counted into per-bin level histograms and four band histograms; silent frames do not count.
// Not synchronised: one thread at a time (a background task). Create allocates about 17 MB;
// Feed, Reset and Restart never allocate; the result allocates its lists.
class SpectrumStatisticsAnalyzer {
public:
    static constexpr float kSampleRate = 44100.0f;
    static constexpr std::uint32_t kFFTSize = 4096;
    static constexpr std::uint32_t kHop = 2048;
    static constexpr std::uint32_t kBins = kFFTSize / 2 + 1;
    static constexpr std::uint32_t kMinimumFrames = 10;

    static std::unique_ptr<SpectrumStatisticsAnalyzer> Create();
    ~SpectrumStatisticsAnalyzer();
    SpectrumStatisticsAnalyzer(const SpectrumStatisticsAnalyzer&) = delete;
    SpectrumStatisticsAnalyzer& operator=(const SpectrumStatisticsAnalyzer&) = delete;

    // Any count; non-finite samples count as 0.
    void Feed(const float* samples, std::size_t count);
    // Clears the partial block, the frame history, the smoothers, the statistics and the count.
    void Reset();
    // Breaks the signal's continuity but keeps the statistics, so that separate files pool.
    void Restart();

    std::uint32_t GetFramesAnalysed() const { return m_framesAnalysed; }
    float GetSampleRate() const { return kSampleRate; }
    // Ask only when more than 9 frames have been analysed.
    SpectrumStatistics GetResult() const;
    // None at 9 frames or fewer.
    std::optional<SpectrumStatistics> GetResultIfReady() const;

    // The analysis window (for checks).
    const float* GetWindow() const;

    class Impl;

private:
    SpectrumStatisticsAnalyzer();
    std::unique_ptr<Impl> m_impl;
    std::uint32_t m_framesAnalysed = 0;
};

// The name under which the reference-target code reaches the analyzer.
using TargetCurveAverager = SpectrumStatisticsAnalyzer;

} // namespace DSP
