/*
 * Learns four punch values from a reference by running fixed-length segments through a crossover
 * and one compressor per band. The learner drives the work: for each block fed to it, it can call
 * back for the band split and for the compressor of a band. Crossover, compressors and learner are
 * built once and shared by the segments, so each segment starts with a reset and ends by reading
 * the learner's result. The segment results are then averaged band by band.
 */
#include "targets/ImpactTargetExtraction.h"

#include "dsp/filters/CrossOverCore.h"
#include "ml/PunchLearner.h"

#include <algorithm>
#include <memory>
#include <optional>

namespace Referencing {

namespace {

constexpr std::uint32_t kImpactBands = 4;
constexpr float kSegmentSeconds = 8.0f;
constexpr std::array<float, 4> kNothingLearned{1.0f, 1.0f, 1.0f, 1.0f};

// Blocks of at most 8192 frames over [start, start + length) of the cache, clipped to its frames,
// read without wrapping; stops on Cancel before using the block just read.
void ForEachBlockInWindow(const Tavi::AudioCacheReader& reader, std::uint32_t channels, std::int64_t start,
                          std::int64_t length, const std::function<Tavi::CancelTaskStatus()>& cancelStatus,
                          const Tavi::AudioCacheReader::BlockConsumer& consumer)
{
    // A start at or past the end of the cache gives zero here, so the consumer is not called. With
    // 10000 frames left and a longer window, the blocks are 8192 and 1808 frames.
    const std::int64_t covered = std::min(std::max<std::int64_t>(0, reader.GetCache().GetNumSamples() - start), length);
    DSP::MultichannelBuffer buffer(channels, static_cast<std::uint32_t>(Tavi::AudioCacheReader::kBlockFrames));
    const DSP::MultichannelBufferView<float> whole(buffer);
    for (std::int64_t pos = 0; pos < covered;) {
        const auto n = static_cast<std::uint32_t>(std::min(Tavi::AudioCacheReader::kBlockFrames, covered - pos));
        // Each block is a view of the one buffer that the next read overwrites, so a consumer must
        // finish with it before returning.
        const DSP::MultichannelBufferView<float> block = whole.Prefix(n);
        reader.ReadBounded(block, start + pos);
        if (cancelStatus && cancelStatus() == Tavi::CancelTaskStatus::Cancel) {
            return;
        }
        consumer(block);
        pos += n;
    }
}

} // namespace

std::array<float, 4> ExtractImpactTarget(const Tavi::AudioCacheReader& reader,
                                         const std::function<Tavi::CancelTaskStatus()>& cancelStatus)
{
    const Tavi::AudioCache& cache = reader.GetCache();
    const float rate = cache.GetSamplingRate();
    const std::uint32_t channels = DSP::GetNumChannels(cache.GetChannelConfig());

    DSP::CrossOver::CrossOverCore::Options options;
    options.maxBands = kImpactBands;
    options.flags = 0;
    options.maxBlockSize = static_cast<std::uint32_t>(Tavi::AudioCacheReader::kBlockFrames);
    DSP::CrossOver::CrossOverCore crossover(rate, channels, options);
    crossover.SetQ(5.0f);
    crossover.SetCutoffs(std::array<float, 3>{120.0f, 2000.0f, 10000.0f});

    std::array<std::unique_ptr<DSP::PunchCompressor>, kImpactBands> compressors;
    for (auto& compressor : compressors) {
        compressor = std::make_unique<DSP::PunchCompressor>(rate, channels, 1);
        compressor->SetTimes(0.001f, 0.2f, 10.0f);
    }
    // The callbacks hold references to the local compressors and crossover, so the learner must
    // not be used beyond this call.
    const auto learner = std::make_shared<DSP::PunchLearner>(
        [&compressors](int band) -> DSP::PunchCompressor& { return *compressors[static_cast<std::size_t>(band)]; },
        [&crossover, channels](const DSP::MultichannelBufferView<float>& block) {
            const auto split = crossover.Process(block.frames, block.ChannelPointers());
            DSP::PunchLearner::BandBlocks bands;
            for (std::uint32_t b = 0; b < kImpactBands; ++b) {
                bands[b] = DSP::MultichannelBufferView<float>(channels, block.frames, split.bands[b]);
            }
            return bands;
        },
        rate, kSegmentSeconds);
    const auto feed = [&](const DSP::MultichannelBufferView<float>& block) { learner->Process(block); };
    // Resetting first keeps filter tails and learned values of one segment out of the next; the
    // result is valid to read once run has fed its blocks.
    const auto segment = [&](const std::function<void()>& run) {
        crossover.Reset();
        learner->Reset();
        run();
        return learner->GetResult().value_or(kNothingLearned);
    };

    const auto length = static_cast<std::int64_t>(rate * kSegmentSeconds);
    const std::int64_t frames = cache.GetNumSamples();
    // Taking short references here, an empty cache included, also guarantees at least one whole
    // segment below, so the average never divides by zero.
    if (frames < length) {
        const Tavi::AudioCacheReader repeated(reader.GetCachePointer(), length);
        return segment([&] { repeated.ForEachBlock(channels, cancelStatus, feed); });
    }
    // Integer division drops the remainder: 20 s at 48000 Hz is 960000 / 384000 = 2 segments, and
    // the last 4 s stay unread.
    const std::int64_t count = frames / length;
    std::array<float, 4> sum{};
    // Cancel ends the current segment, not this loop. While it stays set, each remaining segment
    // reads one block, feeds nothing and adds its fallback, so the divisor remains the full count.
    for (std::int64_t i = 0; i < count; ++i) {
        const std::array<float, 4> result =
            segment([&] { ForEachBlockInWindow(reader, channels, i * length, length, cancelStatus, feed); });
        for (std::uint32_t b = 0; b < kImpactBands; ++b) {
            sum[b] += result[b];
        }
    }
    for (float& value : sum) {
        value /= static_cast<float>(count);
    }
    return sum;
}

} // namespace Referencing
