/*
 * Measures how wide a stereo reference is in each crossover band, by comparing the energy of its
 * mid and side signals. A reader over the cache hands out blocks, the crossover splits each one,
 * and the squares add up in one BandSums per band; Ratio turns the finished sums into the target.
 * The crossover keeps filter state from block to block, so the blocks must pass through it in
 * order.
 */
#include "targets/ImagerTargetExtraction.h"

#include "dsp/filters/CrossOverCore.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace Referencing {

namespace {

constexpr std::uint32_t kImagerBands = 4;
constexpr float kMinimumSeconds = 8.0f;

struct BandSums {
    std::int32_t frames = 0;
    float midSquares = 0.0f;
    float sideSquares = 0.0f;
    std::vector<float> mid;
    std::vector<float> side;
};

// Divides the RMS of mid by that of side, then clamps. The small offset keeps a silent side from
// dividing by zero: mid 0.1 over side 0 gives about 1e7, clamped to 1000, while silence in both
// gives 1. The frame count must not be zero.
float Ratio(const BandSums& band)
{
    const float count = static_cast<float>(band.frames);
    const float ratio = (std::sqrt(band.midSquares / count) + 1e-8f) / (std::sqrt(band.sideSquares / count) + 1e-8f);
    return ratio < 0.001f ? 0.001f : std::min(1000.0f, ratio);
}

} // namespace

ImagerTarget ExtractImagerTarget(const Tavi::AudioCacheReader& reader,
                                 const std::function<Tavi::CancelTaskStatus()>& cancelStatus)
{
    const Tavi::AudioCache& cache = reader.GetCache();
    DSP::CrossOver::CrossOverCore::Options options;
    options.maxBands = kImagerBands;
    options.flags = 0;
    options.maxBlockSize = static_cast<std::uint32_t>(Tavi::AudioCacheReader::kBlockFrames);
    DSP::CrossOver::CrossOverCore crossover(cache.GetSamplingRate(), cache.GetNumChannels(), options);
    crossover.SetQ(5.0f);
    crossover.SetCutoffs(std::array<float, 3>{120.0f, 2000.0f, 10000.0f});
    // A fresh core would otherwise fade in from its empty filter set over the first samples.
    crossover.Reset();

    if (cache.GetChannelConfig() != DSP::kConfigStereo) {
        return ImagerTarget{{1000.0f, 1000.0f, 1000.0f, 1000.0f}};
    }

    const float rate = cache.GetSamplingRate();
    // A 3 s reference at 48000 Hz gives 384000 frames here, so the new reader repeats the audio to
    // fill 8 s.
    const float seconds = std::max(kMinimumSeconds, static_cast<float>(cache.GetNumSamples()) / rate);
    const auto length = static_cast<std::int64_t>(seconds * rate);
    const Tavi::AudioCacheReader measured(reader.GetCachePointer(), length);

    std::array<BandSums, kImagerBands> bands;
    for (BandSums& band : bands) {
        band.mid.reserve(static_cast<std::size_t>(Tavi::AudioCacheReader::kBlockFrames));
        band.side.reserve(static_cast<std::size_t>(Tavi::AudioCacheReader::kBlockFrames));
    }
    measured.ForEachBlock(2, cancelStatus, [&](const DSP::MultichannelBufferView<float>& block) {
        const std::uint32_t n = block.frames;
        const auto split = crossover.Process(n, block.ChannelPointers());
        for (std::uint32_t b = 0; b < kImagerBands; ++b) {
            BandSums& band = bands[b];
            const float* left = split.bands[b][0];
            const float* right = split.bands[b][1];
            band.mid.resize(n);
            band.side.resize(n);
            // Summing each block apart before adding it to the total loses less float precision
            // than adding tiny squares to a large running sum.
            float midSquares = 0.0f;
            float sideSquares = 0.0f;
            for (std::uint32_t i = 0; i < n; ++i) {
                band.mid[i] = (left[i] + right[i]) * 0.5f;
                band.side[i] = (left[i] - right[i]) * 0.5f;
                midSquares += band.mid[i] * band.mid[i];
                sideSquares += band.side[i] * band.side[i];
            }
            band.midSquares += midSquares;
            band.frames += static_cast<std::int32_t>(n);
            band.sideSquares += sideSquares;
        }
    });

    // Without a consumed block, Ratio would divide zero by zero.
    if (std::any_of(bands.begin(), bands.end(), [](const BandSums& band) { return band.frames == 0; })) {
        return ImagerTarget{{1.0f, 0.0f, 0.0f, 0.0f}};
    }
    ImagerTarget target;
    for (std::uint32_t b = 0; b < kImagerBands; ++b) {
        target.midSideRatios[b] = Ratio(bands[b]);
    }
    return target;
}

} // namespace Referencing
