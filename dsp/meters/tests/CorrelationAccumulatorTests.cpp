#include "dsp/meters/CorrelationAccumulator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace CorrelationAccumulatorTests {

using DSP::CorrelationAccumulator;

namespace {

struct Case {
    const char* name;
    float leftGain;
    float rightGain;
    float rightPhase;
    float expected;
    bool valid;
};

} // namespace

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
    for (int i = 1; i < 960; ++i) {
        EXPECT_FALSE(acc.AddSample(0.1f, 0.1f));
    }
    EXPECT_TRUE(acc.AddSample(0.1f, 0.1f));
    EXPECT_FLOAT_EQ(CorrelationAccumulator(48000.0f, {0.0f, 50.0f, 1e-20f, 1e-4f}).GetCoefficient(), 1.0f);
}

} // namespace CorrelationAccumulatorTests
