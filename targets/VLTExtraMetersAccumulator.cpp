/*
 * Gathers statistics over a whole piece of audio, block by block, and reduces them to a few
 * numbers on request. Process feeds each block to the correlation, loudness, peak and vocal
 * balance meters and keeps their readings in a histogram and two lists. The getters only read this
 * state, so they can be asked between any two blocks. AccumulateExtraMeters builds an accumulator
 * for a cache and drives it from start to end.
 */
#include "targets/VLTExtraMetersAccumulator.h"

#include "dsp/meters/VocalSeparator.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <variant>

namespace Referencing {

namespace {

constexpr std::uint32_t kHistogramBins = 1000;
constexpr float kPsrGateDB = -65.0f;

DSP::ChannelConfig LayoutOf(std::uint32_t channels)
{
    if (channels == 1) {
        return DSP::kConfigMono;
    }
    if (channels == 2) {
        return DSP::kConfigStereo;
    }
    return static_cast<DSP::ChannelConfig>(channels + 18);
}

float MeanSquareToDB(float meanSquare)
{
    // With the root taken first the factor is 20: a mean square of 0.25 has the root 0.5 and gives
    // about -6 dB. Below 1e-20 the fixed -400 keeps silence from becoming minus infinity.
    const float root = std::sqrt(meanSquare);
    return root < 1e-20f ? -400.0f : 20.0f * std::log10(root);
}

// Lower and upper entries of a sorted copy at the given fractions of its size.
std::pair<float, float> SortedRange(std::vector<float> values, float low, float high)
{
    // The list must not be empty, which both callers check, since size() - 1 would wrap. For 50
    // values the fractions 0.05 and 0.95 pick the sorted entries 2 and 47.
    std::sort(values.begin(), values.end());
    const float n = static_cast<float>(values.size());
    const auto at = [&](float fraction) {
        const auto index = static_cast<std::size_t>(n * fraction);
        return values[std::min(index, values.size() - 1)];
    };
    return {at(low), at(high)};
}

} // namespace

VLTExtraMetersAccumulator::VLTExtraMetersAccumulator(float samplingRate, std::uint32_t channelCount)
    : m_samplingRate(samplingRate), m_channels(channelCount),
      m_loudness(DSP::LoudnessEngine::Create(LayoutOf(channelCount == 0 ? 1 : channelCount), samplingRate,
                                             {kMaxBlockFrames, 128, 4096, 1}))
{
    // The initializer list has already built the loudness engine by now, which is why it replaces
    // a count of 0 with 1 there.
    if (channelCount == 0 || channelCount > kMaxChannels) {
        throw std::invalid_argument("extra meters: unsupported channel count");
    }
    if (channelCount >= 2) {
        m_correlation.emplace(samplingRate, DSP::CorrelationAccumulator::Settings{0.05f, 50.0f, 1e-20f, 1e-4f});
    }
    m_peak = std::make_unique<DSP::Meter::WindowedPeak>(samplingRate, channelCount, kMaxBlockFrames, 3);
    std::unique_ptr<DSP::VocalSeparator> separator;
    if (const DSP::VocalSeparatorFactory factory = DSP::GetVocalSeparatorFactory()) {
        separator = factory(samplingRate, kMaxBlockFrames, nullptr);
    }
    m_vocalBalance = std::make_unique<VocalBalanceDetector::VocalBalanceDetector>(samplingRate, kMaxBlockFrames,
                                                                                 nullptr, std::move(separator));
    if (m_vocalBalance->HasSeparator()) {
        m_scratch.resize(static_cast<std::size_t>(std::min(channelCount, 2u)) * kMaxBlockFrames);
    }
}

VLTExtraMetersAccumulator::VLTExtraMetersAccumulator(VLTExtraMetersAccumulator&&) noexcept = default;
VLTExtraMetersAccumulator& VLTExtraMetersAccumulator::operator=(VLTExtraMetersAccumulator&&) noexcept = default;
VLTExtraMetersAccumulator::~VLTExtraMetersAccumulator() = default;

void VLTExtraMetersAccumulator::Process(std::uint32_t frames, const float* const* channels, std::uint32_t channelCount)
{
    frames = std::min(frames, kMaxBlockFrames);
    channelCount = std::min(channelCount, m_channels);

    if (m_correlation && channelCount >= 2) {
        DSP::CorrelationAccumulator& correlation = *m_correlation;
        const float* left = channels[0];
        const float* right = channels[1];
        for (std::uint32_t i = 0; i < frames; ++i) {
            if (!correlation.AddSample(left[i], right[i]) || !correlation.IsValid()) {
                continue;
            }
            // Negative correlation counts as 0, so opposite-phase audio pulls the average towards
            // the lowest bin.
            const float v = std::clamp(correlation.GetCorrelation(), 0.0f, 1.0f);
            // The first reading starts the average, so it need not climb from 0. After that a
            // reading of 0.5 moves an average of 0.8 to 0.7955, which falls in bin 795.
            m_smoothedCorrelation = m_hasCorrelation ? 0.015f * v + 0.985f * m_smoothedCorrelation : v;
            m_hasCorrelation = true;
            // A full 1.0 would give bin 1000, so it is held at 999.
            const auto bin = std::clamp(static_cast<std::int32_t>(m_smoothedCorrelation * 1000.0f), 0,
                                        static_cast<std::int32_t>(kHistogramBins) - 1);
            ++m_histogram[static_cast<std::size_t>(bin)];
            ++m_histogramTotal;
        }
    }

    const DSP::MultichannelBufferView<const float> view(channelCount, frames, channels);
    m_loudness.Process(view);
    // The engine refreshes its gated value only every few hops; the getters must see all of it.
    m_loudness.UpdateGatedValues();
    m_peak->Process(view);

    // Both meters must have taken this block before they are compared. A peak of -6 dB over a
    // short-term level of -18 dB adds 12; blocks at or below the gate add nothing, so silence does
    // not distort the spread.
    const float shortTerm = MeanSquareToDB(m_loudness.GetShortTermValue());
    if (shortTerm > kPsrGateDB) {
        m_psrValues.push_back(m_peak->GetLevelDB() - shortTerm);
    }

    if (m_vocalBalance->HasSeparator()) {
        const std::uint32_t copied = std::min(channelCount, 2u);
        // For mono the scratch has room for one channel and the second pointer is one past its
        // end; only the first is filled.
        float* pointers[2] = {m_scratch.data(), m_scratch.data() + kMaxBlockFrames};
        for (std::uint32_t c = 0; c < copied; ++c) {
            std::copy_n(channels[c], frames, pointers[c]);
        }
        m_vocalBalance->ProcessInPlace(frames, pointers, copied);
        if (const float* balance = std::get_if<float>(&m_vocalBalance->GetOutcome())) {
            m_vocalBalanceValues.push_back(*balance);
        }
    }
}

VLTExtraMetersAccumulator::LoudnessTarget VLTExtraMetersAccumulator::GetLoudnessTarget() const
{
    LoudnessTarget target;
    target.loudness = MeanSquareToDB(m_loudness.GetIntegratedValue());
    if (!m_psrValues.empty()) {
        target.psrRange = SortedRange(m_psrValues, 0.05f, 0.9f);
    }
    return target;
}

std::pair<float, float> VLTExtraMetersAccumulator::GetCorrelationProfile() const
{
    if (!m_correlation) {
        return {1.0f, 1.0f};
    }
    if (m_histogramTotal == 0) {
        return {0.0f, 0.0f};
    }
    // Finds the bin where the running count passes the target and interpolates inside it. With 40
    // readings in bin 500 and 60 in bin 800, the 10th percentile is 500 + 10/40 = 500.25 and the
    // 90th 800 + 50/60, about 800.83, returned as 0.50025 and about 0.8008.
    const auto percentile = [&](double x) {
        const double target = x * 0.01 * static_cast<double>(m_histogramTotal);
        double count = 0.0;
        for (std::uint32_t k = 0; k < kHistogramBins; ++k) {
            const double inBin = m_histogram[k];
            count += inBin;
            if (count > target) {
                return static_cast<double>(k) + (target - (count - inBin)) / inBin;
            }
        }
        return 999.0;
    };
    return {static_cast<float>(percentile(10.0) / 1000.0), static_cast<float>(percentile(90.0) / 1000.0)};
}

std::optional<std::pair<float, float>> VLTExtraMetersAccumulator::GetVocalBalanceRange() const
{
    if (m_vocalBalanceValues.empty()) {
        return std::nullopt;
    }
    return SortedRange(m_vocalBalanceValues, 0.05f, 0.95f);
}

VLTExtraMetersAccumulator AccumulateExtraMeters(const Tavi::AudioCacheReader& reader,
                                                const std::function<Tavi::CancelTaskStatus()>& cancelStatus)
{
    const Tavi::AudioCache& cache = reader.GetCache();
    const float rate = cache.GetSamplingRate();
    const std::uint32_t channels = DSP::GetNumChannels(cache.GetChannelConfig());
    VLTExtraMetersAccumulator accumulator(rate, channels);
    // A 2 s piece at 44100 Hz, 88200 frames, is read for 352800 frames, four times round.
    const std::int64_t length = std::max(cache.GetNumSamples(), static_cast<std::int64_t>(8.0f * rate));
    const Tavi::AudioCacheReader whole(reader.GetCachePointer(), length);
    whole.ForEachBlock(channels, cancelStatus, [&](const DSP::MultichannelBufferView<float>& block) {
        accumulator.Process(block.frames, block.ChannelPointers(), channels);
    });
    return accumulator;
}

} // namespace Referencing
