#pragma once

#include "dsp/blocks/LoudnessEngine.h"
#include "dsp/chain/AudioCacheReader.h"
#include "dsp/meters/CorrelationAccumulator.h"
#include "dsp/meters/VocalBalanceDetector.h"
#include "dsp/meters/WindowedPeak.h"
#include "tasks/CancelTaskStatus.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

// Whole-piece statistics of a reference: gated loudness, the spread of peak-to-short-term ratios,
// a histogram of the smoothed stereo correlation and the spread of vocal balance readings.
// One thread at a time: the worker feeds it, the polling thread reads the getters after the
// worker has handed it over. Construction allocates; Process allocates only when a list of
// readings grows, for blocks of up to 8192 frames. Movable, not copyable.
namespace Referencing {

class VLTExtraMetersAccumulator {
public:
    static constexpr std::uint32_t kMaxBlockFrames = 8192;
    static constexpr std::uint32_t kMaxChannels = 23;

    struct LoudnessTarget {
        float loudness = -400.0f; // dB of the gated mean square
        std::optional<std::pair<float, float>> psrRange;
    };

    // 1 to 23 channels (others throw std::invalid_argument). The vocal balance separator comes
    // from the installed factory; without one no balance is ever read.
    VLTExtraMetersAccumulator(float samplingRate, std::uint32_t channelCount);
    VLTExtraMetersAccumulator(VLTExtraMetersAccumulator&&) noexcept;
    VLTExtraMetersAccumulator& operator=(VLTExtraMetersAccumulator&&) noexcept;
    ~VLTExtraMetersAccumulator();

    // `frames` up to 8192; the first channelCount pointers of the constructor are read.
    void Process(std::uint32_t frames, const float* const* channels, std::uint32_t channelCount);

    LoudnessTarget GetLoudnessTarget() const;
    // (1, 1) for mono; (0, 0) when no correlation was ever read.
    std::pair<float, float> GetCorrelationProfile() const;
    std::optional<std::pair<float, float>> GetVocalBalanceRange() const;

private:
    float m_samplingRate;
    std::uint32_t m_channels;
    std::optional<DSP::CorrelationAccumulator> m_correlation;
    std::array<std::uint32_t, 1000> m_histogram{};
    std::uint32_t m_histogramTotal = 0;
    float m_smoothedCorrelation = 0.0f;
    bool m_hasCorrelation = false;
    DSP::LoudnessEngine m_loudness;
    std::unique_ptr<DSP::Meter::WindowedPeak> m_peak;
    std::vector<float> m_psrValues;
    std::unique_ptr<VocalBalanceDetector::VocalBalanceDetector> m_vocalBalance;
    std::vector<float> m_vocalBalanceValues;
    std::vector<float> m_scratch; // the balance detector may write into its input
};

// Feeds the reader's cache to a new accumulator over max(its frame count, 8 s), repeating short
// audio, in blocks of 8192 frames; stops on Cancel before using the block just read.
// Threads: any one (a task worker); only reads the cache.
VLTExtraMetersAccumulator AccumulateExtraMeters(const Tavi::AudioCacheReader& reader,
                                                const std::function<Tavi::CancelTaskStatus()>& cancelStatus);

} // namespace Referencing
