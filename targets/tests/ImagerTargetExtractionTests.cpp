/*
 * Feeds synthetic signals at 44100 Hz to the imager extraction and checks the four mid/side ratios
 * it returns, lowest band first. Each test builds plain channel vectors, and a small helper wraps
 * them in a reader and runs the extraction to its end. The cancel test makes its own reader,
 * because it needs a different status answer. The expected values show the scale: 1000 for pure
 * mid, 0.001 for pure side and 1 for balance or silence.
 */
#include "targets/ImagerTargetExtraction.h"

#include "TargetTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>
#include <random>
#include <vector>

namespace ImagerTargetExtractionTests {

namespace {

using Referencing::ExtractImagerTarget;
using Tavi::CancelTaskStatus;

constexpr float kRate = 44100.0f;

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

std::vector<float> Scaled(std::vector<float> x, float gain)
{
    for (float& v : x) {
        v *= gain;
    }
    return x;
}

// The status callback never cancels, so the ratios come from a complete run. A single entry in
// `channels` makes a mono reference.
std::array<float, 4> Measure(const std::vector<std::vector<float>>& channels)
{
    const Tavi::AudioCacheReader reader(TargetTest::MakeCache(kRate, channels), 1);
    return ExtractImagerTarget(reader, [] { return CancelTaskStatus::Continue; }).midSideRatios;
}

TEST(ImagerTargetExtraction, WidthOfTypicalSignalsInEveryBand)
{
    const std::size_t n = 10 * 44100;
    const auto noise = Noise(n, 1);
    struct Case {
        const char* name;
        std::vector<std::vector<float>> channels;
        float expected;
        float tolerance;
    };
    // A tolerance of 0 demands the exact limit or neutral value. Only the uncorrelated pair, whose
    // energies match just statistically, gets 0.05 of slack.
    const Case cases[] = {
        {"identical channels", {noise, noise}, 1000.0f, 0.0f},
        {"opposite phase", {noise, Scaled(noise, -1.0f)}, 0.001f, 0.0f},
        {"silence", {std::vector<float>(n), std::vector<float>(n)}, 1.0f, 0.0f},
        {"uncorrelated", {noise, Noise(n, 2)}, 1.0f, 0.05f},
        {"mono", {noise}, 1000.0f, 0.0f},
    };
    for (const auto& c : cases) {
        const auto ratios = Measure(c.channels);
        for (float r : ratios) {
            EXPECT_NEAR(r, c.expected, c.tolerance) << c.name;
        }
    }
}

TEST(ImagerTargetExtraction, BandsRunFromLowToHigh)
{
    // Wide at 60 Hz, narrow at 5 kHz: the lowest band sees only the wide part, the third only
    // the narrow one.
    const std::size_t n = 9 * 44100;
    std::vector<float> left(n);
    std::vector<float> right(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / kRate;
        const auto low = static_cast<float>(0.3 * std::sin(2 * std::numbers::pi * 60 * t));
        const auto high = static_cast<float>(0.3 * std::sin(2 * std::numbers::pi * 5000 * t));
        // Half the sum of the channels is `high` and half the difference is `low`, so the 60 Hz
        // tone is all side and the 5 kHz tone all mid.
        left[i] = low + high;
        right[i] = -low + high;
    }
    const auto ratios = Measure({left, right});
    EXPECT_LT(ratios[0], 0.01f);
    EXPECT_GT(ratios[2], 100.0f);
}

TEST(ImagerTargetExtraction, ShortReferenceIsMeasuredOverEightSecondsOfRepeats)
{
    const std::size_t two = 2 * 44100;
    const auto left = Noise(two, 3);
    const auto right = Noise(two, 4);
    std::vector<float> left8;
    std::vector<float> right8;
    for (int i = 0; i < 4; ++i) {
        left8.insert(left8.end(), left.begin(), left.end());
        right8.insert(right8.end(), right.begin(), right.end());
    }
    // 2 s read four times matches 8 s that hold the 2 s four times, and the 2 s alone differ.
    EXPECT_EQ(Measure({left, right}), Measure({left8, right8}));
    // The ninth second is zero padding. The ratios must change with it, which shows that audio
    // past 8 s still counts.
    const std::size_t nine = 9 * 44100;
    auto left9 = left8;
    auto right9 = right8;
    left9.resize(nine);
    right9.resize(nine);
    EXPECT_NE(Measure({left8, right8}), Measure({left9, right9}));
}

TEST(ImagerTargetExtraction, CancelledBeforeTheFirstBlockGivesTheDefault)
{
    const auto noise = Noise(44100, 5);
    // Opposite phase would measure 0.001 in every band, so the values expected below cannot come
    // from a measurement.
    const Tavi::AudioCacheReader reader(TargetTest::MakeCache(kRate, {noise, Scaled(noise, -1.0f)}));
    const auto ratios = ExtractImagerTarget(reader, [] { return CancelTaskStatus::Cancel; }).midSideRatios;
    EXPECT_EQ(ratios, (std::array<float, 4>{1.0f, 0.0f, 0.0f, 0.0f}));
}

} // namespace

} // namespace ImagerTargetExtractionTests
