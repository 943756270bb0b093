/*
 * Checks the correlation accumulator through both its sample-by-sample and its block input. Sine
 * pairs with a known relation fix the value and the validity, counted calls fix the output
 * interval, and noise compares AddBlock with AddSample and with the same recurrence in double. The
 * compared objects must receive the same samples in the same order, because the sums and the
 * position within the output interval carry over from call to call.
 */
#include "dsp/meters/CorrelationAccumulator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

namespace CorrelationAccumulatorTests {

using DSP::CorrelationAccumulator;

namespace {

// The right channel is the left sine with its own gain and a phase offset in radians. An invalid
// case still has an expected value, 0.
struct Case {
    const char* name;
    float leftGain;
    float rightGain;
    float rightPhase;
    float expected;
    bool valid;
};

} // namespace

// In quadrature the product is a pure 880 Hz tone; smoothing over 2400 samples leaves a ripple of
// about 0.004 of the power, well inside the 0.02 tolerance. In the last case the squares are about
// 1e-42, below the smallest normal float, so no valid reading is expected.
TEST(CorrelationAccumulator, ReadsPlusMinusAndZeroAndInvalid)
{
    const Case cases[] = {
        {"identical", 0.5f, 0.5f, 0.0f, 1.0f, true},
        {"negated", 0.5f, -0.5f, 0.0f, -1.0f, true},
        {"quadrature", 0.5f, 0.5f, std::numbers::pi_v<float> / 2, 0.0f, true},
        {"left only", 0.5f, 0.0f, 0.0f, 0.0f, false},
        {"below floor", 1e-21f, 1e-21f, 0.0f, 0.0f, false},
    };
    for (const Case& c : cases) {
        CorrelationAccumulator acc(48000.0f);
        for (int i = 0; i < 48000; ++i) {
            const float t = 2.0f * std::numbers::pi_v<float> * 440.0f * static_cast<float>(i) / 48000.0f;
            acc.AddSample(c.leftGain * std::sin(t), c.rightGain * std::sin(t + c.rightPhase));
        }
        EXPECT_NEAR(acc.GetCorrelation(), c.expected, 0.02f) << c.name;
        EXPECT_EQ(acc.IsValid(), c.valid) << c.name;
    }
}

TEST(CorrelationAccumulator, OutputDueEvery960thSampleAt48k)
{
    CorrelationAccumulator acc(48000.0f);
    EXPECT_EQ(acc.GetDecimation(), 960);
    // 2400 samples are 50 ms at 48 kHz, and the 960-sample output interval is 20 ms.
    EXPECT_NEAR(acc.GetCoefficient(), 1.0 - std::exp(-1.0 / 2400.0), 1e-9);
    int due = 0;
    for (int i = 1; i <= 1920; ++i) {
        if (acc.AddSample(0.1f, 0.1f)) {
            ++due;
            EXPECT_TRUE(i == 960 || i == 1920) << i;
        }
    }
    EXPECT_EQ(due, 2);
    acc.Reset();
    // Starting at one makes 959 calls, so the call after the loop is the 960th since the reset.
    for (int i = 1; i < 960; ++i) {
        EXPECT_FALSE(acc.AddSample(0.1f, 0.1f));
    }
    EXPECT_TRUE(acc.AddSample(0.1f, 0.1f));
    // With a coefficient of 1 each sum is simply the newest product, without memory.
    EXPECT_FLOAT_EQ(CorrelationAccumulator(48000.0f, {0.0f, 50.0f, 1e-20f, 1e-4f}).GetCoefficient(), 1.0f);
}

// Blocks in steps of eight against the per-frame recurrence they replace and against the exact
// smoothing in double: mixtures of two noises at several levels, in blocks of uneven lengths,
// then silence. The block form's sums stay within 2e-6 of the exact ones (relative to the power;
// the per-frame float recurrence strays further, up to 1e-3) and its correlation within 1e-5;
// the output count, the validity and the flush to zero in silence agree.
TEST(CorrelationAccumulator, BlocksOfEightStayWithTheExactSmoothing)
{
    // Left is x and right is a * x + b * y, so the correlation tends to a / sqrt(a * a + b * b):
    // 1, 0.6 and about -0.91 for the three mixtures.
    struct Mix {
        float level, a, b;
    };
    const Mix mixes[] = {{0.3f, 1.0f, 0.0f}, {0.05f, 0.6f, 0.8f}, {1e-3f, -0.9f, 0.4f}};
    // The lengths cover whole groups of eight, blocks shorter than eight and remainders: 37 is
    // four groups and five frames.
    const std::uint32_t blocks[] = {512, 37, 8, 1, 700, 129};
    for (const Mix& m : mixes) {
        std::mt19937 rng(11);
        std::normal_distribution<float> g(0.0f, m.level);
        CorrelationAccumulator perFrame(48000.0f, {0.5f, 50.0f, 1e-20f, 1e-4f});
        CorrelationAccumulator block(48000.0f, {0.5f, 50.0f, 1e-20f, 1e-4f});
        // The double model uses the accumulator's own coefficient, so the comparison shows
        // differences in arithmetic and not in the time constant.
        const double c = perFrame.GetCoefficient();
        double ll = 0.0, rr = 0.0, lr = 0.0;
        for (int round = 0; round < 60; ++round) {
            const std::uint32_t n = blocks[round % 6];
            std::vector<float> l(n), r(n);
            for (std::uint32_t i = 0; i < n; ++i) {
                const float x = g(rng), y = g(rng);
                l[i] = x;
                r[i] = m.a * x + m.b * y;
                (void)perFrame.AddSample(l[i], r[i]);
                ll += c * (static_cast<double>(l[i]) * l[i] - ll);
                rr += c * (static_cast<double>(r[i]) * r[i] - rr);
                lr += c * (static_cast<double>(l[i]) * r[i] - lr);
            }
            block.AddBlock(l.data(), r.data(), n);
            const CorrelationAccumulator::Sums sums = block.GetSums();
            const CorrelationAccumulator::Sums old = perFrame.GetSums();
            const double exactSums[3] = {ll, rr, lr};
            const double got[3] = {sums.leftSquares, sums.rightSquares, sums.products};
            const double before[3] = {old.leftSquares, old.rightSquares, old.products};
            // The geometric mean of both powers makes the tolerances relative. At level 1e-3 the
            // power is near 1e-6, so 2e-6 allows an error of only about 2e-12.
            const double scale = std::sqrt(ll * rr);
            for (int k = 0; k < 3; ++k) {
                EXPECT_NEAR(got[k], exactSums[k], 2e-6 * scale) << "sum " << k << " round " << round;
                EXPECT_NEAR(got[k], before[k], 1e-3 * scale) << "sum " << k << " round " << round;
            }
            const double exact = lr / std::sqrt(ll * rr);
            ASSERT_EQ(block.IsValid(), perFrame.IsValid()) << round;
            if (!block.IsValid())
                continue;
            EXPECT_NEAR(block.GetCorrelation(), exact, 1e-5) << "level " << m.level << " round " << round;
            // Wider than the bound against the exact value, since the per-frame float sums have
            // rounding errors of their own.
            EXPECT_NEAR(block.GetCorrelation(), perFrame.GetCorrelation(), 1e-4) << round;
        }
        // The next output falls due on the same frame.
        int framesToDue = 0, blockFramesToDue = 0;
        // Counts the calls answered with false before the next output; equal counts show that
        // AddBlock advanced the output interval by exactly its frame count.
        while (!perFrame.AddSample(0.1f, 0.1f))
            ++framesToDue;
        while (!block.AddSample(0.1f, 0.1f))
            ++blockFramesToDue;
        EXPECT_EQ(blockFramesToDue, framesToDue);
    }
    // Long silence flushes every sum to zero: no correlation, as frame by frame.
    CorrelationAccumulator perFrame(48000.0f), block(48000.0f);
    std::vector<float> one(4800, 0.5f), silence(48000, 0.0f);
    for (float v : one)
        (void)perFrame.AddSample(v, v);
    block.AddBlock(one.data(), one.data(), 4800);
    EXPECT_TRUE(block.IsValid());
    // Twenty rounds are 960000 silent frames, or 400 time constants of 2400 samples. Pure decay by
    // e^-400 lies far below what a float can hold, so the sums have to end at zero.
    for (int i = 0; i < 20; ++i) {
        for (float v : silence)
            (void)perFrame.AddSample(v, v);
        block.AddBlock(silence.data(), silence.data(), 48000);
    }
    EXPECT_FALSE(perFrame.IsValid());
    EXPECT_FALSE(block.IsValid());
    EXPECT_EQ(block.GetCorrelation(), 0.0f);
}

} // namespace CorrelationAccumulatorTests
