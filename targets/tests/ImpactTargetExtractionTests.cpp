/*
 * Checks the impact extraction on noise whose envelope is known: decaying hits, a steady level or
 * silence. Every test goes through one helper that wraps the channels in a reader, runs the
 * extraction and can cancel it at a chosen status call. Expected values mostly come from the
 * extraction itself, by comparing a long input with its slices or a short one with its repeats, so
 * the tests pin how segments combine rather than absolute figures.
 */
#include "targets/ImpactTargetExtraction.h"

#include "TargetTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

namespace ImpactTargetExtractionTests {

namespace {

using Referencing::ExtractImpactTarget;
using Tavi::CancelTaskStatus;
using Channels = std::vector<std::vector<float>>;

constexpr float kRate = 44100.0f;
// 8 s at 44100 Hz, the segment length these tests expect the extraction to use.
constexpr std::size_t kSegment = 352800;

std::array<float, 4> Impact(const Channels& channels, int cancelAt = 0)
{
    int calls = 0;
    const Tavi::AudioCacheReader reader(TargetTest::MakeCache(kRate, channels), 1);
    return ExtractImpactTarget(reader, [&] {
        // Calls count from 1, and every call from `cancelAt` on answers Cancel, so later segments
        // are stopped too. With 0 the run is never cancelled.
        return cancelAt != 0 && ++calls >= cancelAt ? CancelTaskStatus::Cancel : CancelTaskStatus::Continue;
    });
}

// Decaying noise hits every `period` seconds over a quiet bed.
Channels Hits(std::size_t frames, std::size_t channels, float period, unsigned seed)
{
    std::mt19937 engine(seed);
    std::normal_distribution<float> normal(0.0f, 1.0f);
    Channels out(channels, std::vector<float>(frames));
    const auto every = static_cast<std::size_t>(period * kRate);
    for (std::size_t i = 0; i < frames; ++i) {
        // The gain jumps to 0.52 at each hit and decays towards 0.02 with a time constant of 80
        // ms: 0.08 s after a hit it is about 0.20.
        const float gain = 0.02f + 0.5f * std::exp(-static_cast<float>(i % every) / kRate / 0.08f);
        for (auto& c : out) {
            c[i] = gain * normal(engine);
        }
    }
    return out;
}

Channels Slice(const Channels& in, std::size_t begin, std::size_t end)
{
    Channels out;
    for (const auto& c : in) {
        out.emplace_back(c.begin() + static_cast<std::ptrdiff_t>(begin), c.begin() + static_cast<std::ptrdiff_t>(end));
    }
    return out;
}

Channels Repeated(const Channels& in, std::size_t frames)
{
    Channels out(in.size(), std::vector<float>(frames));
    for (std::size_t c = 0; c < in.size(); ++c) {
        for (std::size_t i = 0; i < frames; ++i) {
            // The index wraps, so the last copy may be cut: 3 s stretched to 8 s gives two full
            // copies and the first 2 s of a third.
            out[c][i] = in[c][i % in[c].size()];
        }
    }
    return out;
}

void ExpectBandsNear(const std::array<float, 4>& actual, const std::array<float, 4>& expected, const char* name)
{
    for (std::size_t b = 0; b < 4; ++b) {
        // The small absolute term keeps the tolerance above zero when the expected value is 0.
        EXPECT_NEAR(actual[b], expected[b], 1e-5f * std::fabs(expected[b]) + 1e-6f) << name << " band " << b;
    }
}

TEST(ImpactTargetExtraction, WholeSegmentsAreAveragedAndShortAudioRepeats)
{
    // Sparse hits first, dense ones in the second segment, a different texture in the unused tail.
    Channels audio = Hits(kSegment, 2, 0.5f, 1);
    const Channels dense = Hits(kSegment + 4 * 44100, 2, 0.12f, 2);
    for (std::size_t c = 0; c < 2; ++c) {
        audio[c].insert(audio[c].end(), dense[c].begin(), dense[c].end());
    }
    const auto first = Impact(Slice(audio, 0, kSegment));
    const auto second = Impact(Slice(audio, kSegment, 2 * kSegment));
    std::array<float, 4> mean{};
    for (std::size_t b = 0; b < 4; ++b) {
        mean[b] = (first[b] + second[b]) / 2.0f;
        // The two segments must differ clearly, otherwise their mean could not be told from either
        // one alone.
        EXPECT_GT(std::fabs(first[b] - second[b]), 0.05f) << "band " << b;
    }
    ExpectBandsNear(Impact(audio), mean, "20 s: two segments");

    const Channels three = Hits(3 * 44100, 2, 0.4f, 3);
    ExpectBandsNear(Impact(three), Impact(Repeated(three, kSegment)), "3 s as 8 s");
    // Only the last frame of the segment is missing here, so the repeat adds a single frame, a
    // copy of the first.
    const Channels almost = Hits(kSegment - 1, 1, 0.3f, 4);
    ExpectBandsNear(Impact(almost), Impact(Repeated(almost, kSegment)), "one frame short of 8 s, mono");
}

TEST(ImpactTargetExtraction, SilenceCancelAndTransientStrength)
{
    for (float v : Impact(Channels(2, std::vector<float>(10 * 44100)))) {
        EXPECT_EQ(v, 0.0f);
    }
    // Cancelling at the very first call gives 1 in each band, which differs from the 0 that
    // silence gives.
    for (float v : Impact(Hits(20 * 44100, 2, 0.5f, 5), 1)) {
        EXPECT_EQ(v, 1.0f);
    }
    // Cancelled inside the first segment: it counts 1, and so does the second, which stops at its
    // first block.
    for (float v : Impact(Hits(20 * 44100, 2, 0.5f, 5), 3)) {
        EXPECT_EQ(v, 1.0f);
    }

    std::mt19937 engine(6);
    std::normal_distribution<float> normal(0.0f, 0.1f);
    // Noise at a constant level has no hits, so it serves as the baseline that the punchy signal
    // must exceed twofold in each band.
    Channels steady(2, std::vector<float>(kSegment));
    for (auto& c : steady) {
        for (float& x : c) {
            x = normal(engine);
        }
    }
    const auto flat = Impact(steady);
    const auto punchy = Impact(Hits(kSegment, 2, 0.5f, 7));
    for (std::size_t b = 0; b < 4; ++b) {
        EXPECT_GT(punchy[b], 2.0f * flat[b]) << "band " << b;
    }
}

} // namespace

} // namespace ImpactTargetExtractionTests
