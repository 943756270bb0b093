#pragma once

#include "XqBase/Util/ChannelConfig.h"
#include "dsp/blocks/MultichannelBuffer.h"

#include <cstdint>
#include <memory>

// Loudness measurement: K-weighting, momentary and short-term windows (rectangular sums smoothed by
// Hann windows over 128-frame hops), gated integrated loudness and loudness range from 1/40 dB
// histograms. Single-threaded: created, processed, reset and read on the thread that owns it.
// Create allocates; Process, UpdateGatedValues, Reset and the readers never allocate or lock.
namespace DSP {

// Weighted sum of per-channel mean squares: LFE left out, side surrounds weighted 1.41, -0.691 dB.
float SumChannelEnergies(ChannelConfig layout, const float* values);
double SumChannelEnergies(ChannelConfig layout, const double* values);

class LoudnessEngine {
public:
    struct Config {
        std::uint32_t maxBlock = 8192;
        std::uint32_t hop = 128;
        std::uint32_t histogramBins = 4096;
        std::uint8_t gated = 1;
    };

    struct GatingTotals {
        double momentaryEnergySum = 0.0;
        double shortTermEnergySum = 0.0;
        std::uint64_t momentaryCount = 0;
        std::uint64_t shortTermCount = 0;
    };

    struct State;

    static LoudnessEngine Create(std::uint32_t layout, float samplingRate, Config config);
    static LoudnessEngine Create(ChannelConfig layout, float samplingRate, Config config);

    LoudnessEngine(LoudnessEngine&&) noexcept;
    LoudnessEngine& operator=(LoudnessEngine&&) noexcept;
    ~LoudnessEngine();

    // At least as many channels as the layout has; any frame count (longer calls are taken in
    // chunks of whole hops that fit the work area, with the same results). Missing or empty
    // channels count as silence.
    void Process(const MultichannelBufferView<const float>& view);
    void UpdateGatedValues();
    void Reset();

    // LUFS; -400 when there is no value.
    float GetMomentaryLoudness() const;
    float GetShortTermLoudness() const;
    float GetIntegratedLoudness() const;
    float GetRangeLow() const;
    float GetRangeHigh() const;

    // Weighted mean squares (linear).
    float GetMomentaryValue() const;
    float GetShortTermValue() const;
    float GetIntegratedValue() const;

    const std::uint64_t* GetMomentaryHistogram() const;
    const std::uint64_t* GetShortTermHistogram() const;
    std::uint32_t GetHistogramBins() const;
    GatingTotals GetGatingTotals() const;
    float GetBinsPerDecibel() const;
    float GetHistogramFloor() const;
    const float* GetBinEnergies() const;
    std::uint64_t GetHopCount() const;
    std::uint64_t GetTotalSamples() const;

    // Each rebuilds (and so clears) only its own running statistic. Set-up: allocates.
    void SetMomentaryWindow(float seconds);
    void SetShortTermWindow(float seconds);
    void SetMomentarySmoothing(float seconds);
    void SetShortTermSmoothing(float seconds);

private:
    explicit LoudnessEngine(std::unique_ptr<State> state);
    void ProcessChunk(std::uint32_t frames, const float* const* channels);

    std::unique_ptr<State> m_state;
};

} // namespace DSP
