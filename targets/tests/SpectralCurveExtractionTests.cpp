#include "targets/SpectralCurveExtraction.h"

#include "TargetTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>
#include <random>
#include <vector>

namespace {

using Plumbline::ExtractSpectralCurve;
using Tavi::CancelTaskStatus;

std::vector<float> Noise(std::size_t frames, unsigned seed)
{
    std::mt19937 engine(seed);
    std::normal_distribution<float> normal(0.0f, 0.1f);
    std::vector<float> out(frames);
    for (float& x : out) {
        x = normal(engine);
    }
    return out;
}

std::optional<Plumbline::TargetCurve> Extract(float rate, const std::vector<std::vector<float>>& channels,
                                              CancelTaskStatus status = CancelTaskStatus::Continue)
{
    // The reader's own length is not what is analysed.
    const Tavi::AudioCacheReader reader(TargetTest::MakeCache(rate, channels), 1);
    return ExtractSpectralCurve(reader, [status] { return status; });
}

Plumbline::TargetCurve Direct(const std::vector<float>& mono)
{
    auto averager = DSP::TargetCurveAverager::Create();
    averager->Feed(mono.data(), mono.size());
    return Plumbline::ToTargetCurve(averager->GetResult());
}

TEST(SpectralCurveExtraction, AnalysesTheChannelMeanOverAtLeastTwoSeconds)
{
    // 3.5 s of stereo: the mean of the channels, once.
    const std::size_t longFrames = 44100 * 7 / 2;
    const auto left = Noise(longFrames, 1);
    const auto right = Noise(longFrames, 2);
    std::vector<float> mean(longFrames);
    for (std::size_t i = 0; i < longFrames; ++i) {
        mean[i] = (left[i] + right[i]) * 0.5f;
    }
    const auto stereo = Extract(44100.0f, {left, right});
    ASSERT_TRUE(stereo.has_value());
    EXPECT_EQ(*stereo, Direct(mean));
    EXPECT_EQ(stereo->energyBounds.size(), 4u);

    // One second of mono is analysed twice over.
    const auto second = Noise(44100, 3);
    std::vector<float> twice = second;
    twice.insert(twice.end(), second.begin(), second.end());
    const auto shortCurve = Extract(44100.0f, {second});
    ASSERT_TRUE(shortCurve.has_value());
    EXPECT_EQ(*shortCurve, Direct(twice));
}

TEST(SpectralCurveExtraction, OtherRatesAreResampledTo44100)
{
    // A 1 kHz tone at 48 kHz peaks at 1 kHz only when resampled (919 Hz if it were not).
    const std::size_t frames = 48000 * 3;
    std::vector<float> tone(frames);
    for (std::size_t i = 0; i < frames; ++i) {
        tone[i] = static_cast<float>(0.5 * std::sin(2 * std::numbers::pi * 1000.0 * static_cast<double>(i) / 48000.0));
    }
    const auto curve = Extract(48000.0f, {tone, tone});
    ASSERT_TRUE(curve.has_value());
    const auto peak = std::max_element(curve->magnitudesRaw.begin(), curve->magnitudesRaw.end());
    const float peakFrequency = curve->frequencies[static_cast<std::size_t>(peak - curve->magnitudesRaw.begin())];
    EXPECT_NEAR(peakFrequency, 1000.0f, 11.0f);
}

TEST(SpectralCurveExtraction, TooFewCountedFramesGiveNoCurve)
{
    EXPECT_FALSE(Extract(44100.0f, {std::vector<float>(44100 * 5), std::vector<float>(44100 * 5)}).has_value());
    EXPECT_FALSE(Extract(44100.0f, {Noise(44100 * 5, 4)}, CancelTaskStatus::Cancel).has_value());
}

} // namespace
