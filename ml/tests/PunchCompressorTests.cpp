/*
 * Checks the deviation a compressor learns from its input's power, and the learner that collects
 * that figure from four compressors over one segment. Bursts makes repeatable noise with a lively
 * envelope, and Feed hands a stretch of it to a compressor as one block. Expected values come from
 * a numpy script that redoes the envelopes sample by sample, or from the signal itself: steady
 * power has no spread, and scaling a band leaves its spread alone.
 */
#include "ml/PunchCompressor.h"
#include "ml/PunchLearner.h"

#include "tools/testsupport/NumpyOracle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace {

using DSP::PunchCompressor;
using DSP::PunchLearner;

// The view points straight into the caller's vectors, so whatever the compressor writes lands
// there. All channels must hold at least `end` frames.
void Feed(PunchCompressor& compressor, std::vector<std::vector<float>>& channels, std::size_t begin, std::size_t end)
{
    std::vector<float*> pointers;
    for (auto& c : channels) {
        pointers.push_back(c.data() + begin);
    }
    compressor.Process(DSP::MultichannelBufferView<float>(static_cast<std::uint32_t>(pointers.size()),
                                                          static_cast<std::uint32_t>(end - begin), pointers.data()));
}

// Noise bursts that decay over 0.1 s, one every 0.35 s, over quiet noise; two channels.
std::vector<std::vector<float>> Bursts(std::size_t frames, float rate)
{
    std::mt19937 engine(11);
    std::normal_distribution<float> normal(0.0f, 1.0f);
    std::vector<std::vector<float>> out(2, std::vector<float>(frames));
    // At 8000 Hz a period is 2800 frames. The gain starts each one at 0.51 and has fallen to about
    // 0.025 when the next burst begins, which gives the log envelope a wide swing.
    const auto period = static_cast<std::size_t>(0.35f * rate);
    for (std::size_t i = 0; i < frames; ++i) {
        const float t = static_cast<float>(i % period) / rate;
        const float gain = 0.01f + 0.5f * std::exp(-t / 0.1f);
        out[0][i] = gain * normal(engine);
        out[1][i] = gain * normal(engine);
    }
    return out;
}

TEST(PunchCompressor, LearnedDeviationMatchesEnvelopesComputedIndependently)
{
    const float rate = 8000.0f;
    auto signal = Bursts(static_cast<std::size_t>(10 * rate), rate);
    PunchCompressor compressor(rate, 2, 1);
    compressor.SetTimes(0.001f, 0.2f, 10.0f);
    compressor.Reset();
    compressor.StartLearning();
    for (std::size_t start = 0; start < signal[0].size(); start += 1000) {
        Feed(compressor, signal, start, std::min(start + 1000, signal[0].size()));
    }
    // Taken after the compressor has run, so the script sees the original signal only as long as
    // learning leaves the samples unchanged.
    const std::vector<double> left(signal[0].begin(), signal[0].end());
    const std::vector<double> right(signal[1].begin(), signal[1].end());
    // Double-precision envelopes and a two-pass standard deviation after the 3 s warm-up.
    const std::string script = std::string(XqTest::kNumpyPrelude) + R"(
rate = 8000.0
k = lambda tau: 1.0 - np.exp(-1.0 / (tau * rate))
ka, kr, ks = k(0.001), k(0.2), k(2.0)
p = ((L[0] + L[1]) / 2.0) ** 2
w = 0.0
a = p[0]
c = np.empty(len(p))
for i, x in enumerate(p):
    w += (x - w) * (ka if x > w else kr)
    a += (x - a) * ks
    c[i] = np.log((1e-12 + w) / (1e-12 + a))
out([np.std(c[int(3 * rate):])])
)";
    // The script averages the channels, squares, and takes the log ratio of a fast envelope to a 2
    // s one; the 1e-12 terms keep the logarithm finite at zero power. Its deviation covers frames
    // 24000 to 79999.
    const auto expected = XqTest::RunNumberOracle(script, XqTest::NumberLines({left, right}));
    ASSERT_EQ(expected.size(), 1u);
    ASSERT_TRUE(compressor.GetLearnedDeviation().has_value());
    EXPECT_GT(expected[0], 0.5);
    EXPECT_NEAR(*compressor.GetLearnedDeviation(), expected[0], 2e-3 * expected[0]);
}

TEST(PunchCompressor, StatisticsStartAfterTheWarmUpAndSteadyPowerHasNoSpread)
{
    const float rate = 44100.0f;
    PunchCompressor compressor(rate, 1, 1);
    compressor.SetTimes(0.001f, 0.2f, 10.0f);
    compressor.Reset();
    compressor.StartLearning();
    std::vector<std::vector<float>> steady(1, std::vector<float>(5 * 44100, 0.5f));
    // 132300 frames are exactly 3 s at 44.1 kHz, the whole warm-up, so there is no value yet. The
    // next single frame is the first one counted and is enough for a value.
    Feed(compressor, steady, 0, 132300);
    EXPECT_FALSE(compressor.GetLearnedDeviation().has_value());
    Feed(compressor, steady, 132300, 132301);
    ASSERT_TRUE(compressor.GetLearnedDeviation().has_value());
    Feed(compressor, steady, 132301, steady[0].size());
    EXPECT_NEAR(*compressor.GetLearnedDeviation(), 0.0f, 1e-4f);

    // A new learning run starts its warm-up again.
    compressor.StartLearning();
    EXPECT_FALSE(compressor.GetLearnedDeviation().has_value());
}

TEST(PunchLearner, ASegmentGivesAResultOnlyWhenFull)
{
    const float rate = 8000.0f;
    std::array<PunchCompressor, 4> compressors{PunchCompressor(rate, 2), PunchCompressor(rate, 2),
                                               PunchCompressor(rate, 2), PunchCompressor(rate, 2)};
    for (auto& c : compressors) {
        c.SetTimes(0.001f, 0.2f, 10.0f);
    }
    // Band b is the block scaled by b + 1: the spread does not depend on the scale.
    std::vector<std::vector<float>> scaled(8, std::vector<float>(2000));
    std::uint32_t framesSplit = 0;
    PunchLearner learner([&](int band) -> PunchCompressor& { return compressors[static_cast<std::size_t>(band)]; },
                         [&](const DSP::MultichannelBufferView<float>& block) {
                             framesSplit += block.frames;
                             PunchLearner::BandBlocks bands;
                             // Channels 2b and 2b + 1 of `scaled` belong to band b. They hold 2000
                             // frames, the longest block fed below, and stay alive after the
                             // callback returns its views.
                             for (std::size_t b = 0; b < 4; ++b) {
                                 float* pointers[2] = {scaled[2 * b].data(), scaled[2 * b + 1].data()};
                                 for (std::uint32_t c = 0; c < 2; ++c) {
                                     for (std::uint32_t i = 0; i < block.frames; ++i) {
                                         pointers[c][i] = static_cast<float>(b + 1) * block.ChannelPointers()[c][i];
                                     }
                                 }
                                 bands[b] = DSP::MultichannelBufferView<float>(2, block.frames, pointers);
                             }
                             return bands;
                         },
                         rate, 8.0f);
    EXPECT_EQ(learner.GetSegmentFrames(), 64000);
    auto signal = Bursts(70000, rate);
    learner.Reset();
    std::size_t fed = 0;
    const auto feedTo = [&](std::size_t end) {
        // `fed` survives between calls, so the second call goes on at 63000. Its first block ends
        // at 65000 and crosses the segment's end at 64000; just 1000 of its frames may reach the
        // splitter.
        for (; fed < end; fed += std::min<std::size_t>(2000, end - fed)) {
            const std::size_t n = std::min<std::size_t>(2000, end - fed);
            float* pointers[2] = {signal[0].data() + fed, signal[1].data() + fed};
            learner.Process(DSP::MultichannelBufferView<float>(2, static_cast<std::uint32_t>(n), pointers));
        }
    };
    feedTo(63000);
    EXPECT_FALSE(learner.GetResult().has_value());
    feedTo(70000);
    EXPECT_EQ(framesSplit, 64000u) << "frames past the segment are not used";
    const auto result = learner.GetResult();
    ASSERT_TRUE(result.has_value());
    // Scaling by 4 multiplies both power envelopes by 16, which cancels in their ratio, so the
    // bands must agree with band 0.
    for (float deviation : *result) {
        EXPECT_NEAR(deviation, (*result)[0], 1e-3f * (*result)[0]);
        EXPECT_GT(deviation, 0.5f);
    }
    // Completing the segment has to end learning in the compressors too, without a call from
    // outside.
    for (const auto& c : compressors) {
        EXPECT_FALSE(c.IsLearning());
    }
}

} // namespace
