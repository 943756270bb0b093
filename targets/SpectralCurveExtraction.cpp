/*
 * Turns cached audio into a target curve. The cache is streamed block by block, each block is
 * averaged down to one channel, converted to the analysis rate if it differs, and fed to an
 * averager whose statistics are finally copied into a TargetCurve. Blocks must arrive in order,
 * since the converter and the averager carry state from one to the next.
 */
#include "targets/SpectralCurveExtraction.h"

#include "dsp/filters/StreamingRateConverter.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <vector>

namespace Plumbline {

TargetCurve ToTargetCurve(const DSP::SpectrumStatistics& statistics)
{
    TargetCurve curve;
    curve.frequencies = statistics.frequencies;
    curve.magnitudesSmoothed = statistics.smoothedMeanSpectrum;
    curve.magnitudesRaw = statistics.meanSpectrum;
    curve.magnitudesLow = statistics.lowBound;
    curve.magnitudesHigh = statistics.highBound;
    for (const auto& band : statistics.bands) {
        curve.energyBounds.push_back({{band.lowFrequency, band.highFrequency}, {band.lowShare, band.highShare}});
    }
    return curve;
}

std::optional<TargetCurve> ExtractSpectralCurve(const Tavi::AudioCacheReader& reader,
                                                const std::function<Tavi::CancelTaskStatus()>& cancelStatus)
{
    const Tavi::AudioCache& cache = reader.GetCache();
    const float rate = cache.GetSamplingRate();
    const std::uint32_t channels = cache.GetNumChannels();
    auto averager = DSP::TargetCurveAverager::Create();
    // A converter whose pass band is flat to 20 kHz: a dull one would darken every reference that is
    // not at the analysis rate.
    std::unique_ptr<DSP::StreamingRateConverter> resampler;
    if (rate != DSP::TargetCurveAverager::kSampleRate) {
        try {
            resampler =
                std::make_unique<DSP::StreamingRateConverter>(rate, DSP::TargetCurveAverager::kSampleRate);
        } catch (const std::invalid_argument&) {
            // The converter's constructor throws for a rate it cannot handle; that becomes an
            // empty result instead of an exception in the caller.
            return std::nullopt;
        }
    }

    const auto blockFrames = static_cast<std::size_t>(Tavi::AudioCacheReader::kBlockFrames);
    std::vector<float> mono(blockFrames);
    // One second at 48000 Hz is 48000 samples, so the view is made 96000 long; longer audio keeps
    // its own length.
    const std::int64_t length = std::max(cache.GetNumSamples(), static_cast<std::int64_t>(2.0f * rate));
    const Tavi::AudioCacheReader view(reader.GetCachePointer(), length);
    const float scale = 1.0f / static_cast<float>(channels);
    view.ForEachBlock(channels, cancelStatus, [&](const DSP::MultichannelBufferView<float>& block) {
        const std::uint32_t n = block.frames;
        const float* const* in = block.ChannelPointers();
        if (channels == 1) {
            std::copy(in[0], in[0] + n, mono.begin());
        } else {
            for (std::uint32_t i = 0; i < n; ++i) {
                float sum = 0.0f;
                for (std::uint32_t c = 0; c < channels; ++c) {
                    sum += in[c][i];
                }
                // The mean rather than the sum, so the level does not grow with the channel count:
                // 0.5 and 0.1 give 0.3.
                mono[i] = sum * scale;
            }
        }
        if (!resampler) {
            averager->Feed(mono.data(), n);
            return;
        }
        const float* monoPointer = mono.data();
        const auto out = resampler->Process(DSP::MultichannelBufferView<const float>(1, n, &monoPointer));
        // A converter may hold back its input and return no frames for a block.
        if (out.frames != 0) {
            averager->Feed(out.ChannelPointers()[0], out.frames);
        }
    });

    // Cancellation has no branch of its own: it just leaves fewer frames to count here.
    if (averager->GetFramesAnalysed() < DSP::TargetCurveAverager::kMinimumFrames) {
        return std::nullopt;
    }
    return ToTargetCurve(averager->GetResult());
}

} // namespace Plumbline
