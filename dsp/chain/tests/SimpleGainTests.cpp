#include "XqBase/Util/ChannelConfig.h"
#include "dsp/chain/SimpleGain.h"
#include "dsp/host/PluginElementHost.h"
#include "tools/testsupport/AllocationCounter.h"
#include "tools/testsupport/Python.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <sstream>
#include <vector>

namespace SimpleGainTests {

namespace {

using DSP::SimpleGain;

// Runs `frames` of constant 1.0 through the stage in random block sizes; answers the gain every
// channel saw (all channels must agree sample for sample).
std::vector<float> GainCurve(SimpleGain& gain, std::uint32_t channels, std::size_t frames, unsigned seed)
{
    std::mt19937 rng(seed);
    std::vector<float> curve;
    curve.reserve(frames);
    std::vector<std::vector<float>> block(channels, std::vector<float>(1024));
    for (std::size_t at = 0; at < frames;) {
        const auto n = static_cast<std::uint32_t>(std::min<std::size_t>(1 + rng() % 1024, frames - at));
        std::vector<float*> pointers;
        for (auto& b : block) {
            std::fill(b.begin(), b.end(), 1.0f);
            pointers.push_back(b.data());
        }
        gain.ProcessInPlace(n, pointers.data());
        for (std::uint32_t i = 0; i < n; ++i) {
            for (std::uint32_t c = 1; c < channels; ++c) {
                EXPECT_EQ(block[c][i], block[0][i]) << "channel " << c << " frame " << at + i;
            }
            curve.push_back(block[0][i]);
        }
        at += n;
    }
    return curve;
}

// The smoother as a float32 recurrence; prints every sample's gain and the landing index.
const char* kRampOracle = R"(
import sys, numpy as np
rate, start, target, frames = float(sys.argv[1]), np.float32(sys.argv[2]), np.float32(sys.argv[3]), int(sys.argv[4])
c = np.float32(1.0 - np.exp(-1.0 / float(np.float32(0.05) * np.float32(rate))))
g = start
out = []
landed = -1
for i in range(frames):
    if g != target:
        n = np.float32(g + np.float32(np.float32(target - g) * c))
        g = target if n == g else n
        if g == target:
            landed = i
    out.append(repr(float(g)))
print(repr(float(c)), landed)
print(" ".join(out))
)";

class SimpleGainTest : public ::testing::Test {
protected:
    DSP::PluginElementHost host;
};

TEST_F(SimpleGainTest, FreshStagePassesAudioUnchanged)
{
    SimpleGain gain(&host, 48000.0f, DSP::kConfigStereo);
    EXPECT_EQ(gain.GetTargetGain(), 1.0f);
    EXPECT_EQ(gain.GetSmoothedGain(), 1.0f);
    std::vector<float> l(64, 0.25f), r(64, -0.5f);
    float* ch[2] = {l.data(), r.data()};
    gain.ProcessInPlace(64, ch);
    EXPECT_EQ(l.back(), 0.25f);
    EXPECT_EQ(r.front(), -0.5f);
}

TEST_F(SimpleGainTest, RampLandsExactlyOnTargetLikeFloatRecurrence)
{
    constexpr std::size_t kFrames = 48000;
    SimpleGain gain(&host, 48000.0f, DSP::kConfig51);
    GainCurve(gain, 6, 256, 1);
    ASSERT_TRUE(gain.SetParamValueOnThread<float>(DSP::UIThread, 0, -6.0f));
    const float start = gain.GetSmoothedGain();
    const std::vector<float> curve = GainCurve(gain, 6, kFrames, 2);
    const float target = gain.GetTargetGain();
    EXPECT_NEAR(target, std::pow(10.0, -6.0 / 20.0), 1e-6);

    std::ostringstream startText, targetText;
    startText.precision(9);
    targetText.precision(9);
    startText << start;
    targetText << target;
    const auto result =
        XqTest::RunPython(kRampOracle, {"48000", startText.str(), targetText.str(), std::to_string(kFrames)});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    std::istringstream in(result.out);
    double coefficient = 0;
    long landed = -1;
    in >> coefficient >> landed;
    EXPECT_EQ(gain.GetSmoothingCoefficient(), static_cast<float>(coefficient));
    EXPECT_NEAR(coefficient, 1.0 - std::exp(-1.0 / 2400.0), 1e-9);
    ASSERT_GT(landed, 1000) << "a ramp, not a jump";
    ASSERT_LT(landed, static_cast<long>(kFrames)) << "the ramp must land within a second";
    for (std::size_t i = 0; i < kFrames; ++i) {
        double expected = 0;
        ASSERT_TRUE(in >> expected);
        ASSERT_EQ(curve[i], static_cast<float>(expected)) << "frame " << i;
    }
    EXPECT_EQ(curve[static_cast<std::size_t>(landed)], target);
    EXPECT_EQ(gain.GetSmoothedGain(), target);
}

TEST_F(SimpleGainTest, ChangeBeforeFirstBlockOrAfterResetTakesEffectAtOnce)
{
    SimpleGain gain(&host, 44100.0f, DSP::kConfigStereo);
    ASSERT_TRUE(gain.SetParamValueOnThread<float>(DSP::DSPThread, 0, -6.0f));
    EXPECT_EQ(gain.GetSmoothedGain(), gain.GetTargetGain());

    GainCurve(gain, 2, 100, 3);
    ASSERT_TRUE(gain.SetParamValueOnThread<float>(DSP::DSPThread, 0, 3.0f));
    EXPECT_NE(gain.GetSmoothedGain(), gain.GetTargetGain()) << "after a block, changes ramp";

    gain.Reset();
    EXPECT_EQ(gain.GetSmoothedGain(), gain.GetTargetGain());
    ASSERT_TRUE(gain.SetParamValueOnThread<float>(DSP::DSPThread, 0, -10.0f));
    EXPECT_EQ(gain.GetSmoothedGain(), gain.GetTargetGain());
    const std::vector<float> curve = GainCurve(gain, 2, 10, 4);
    EXPECT_EQ(curve.front(), gain.GetTargetGain());
}

TEST_F(SimpleGainTest, ProcessingAllocatesNothing)
{
    SimpleGain gain(&host, 48000.0f, DSP::kConfigStereo);
    std::vector<float> l(512, 1.0f), r(512, 1.0f);
    float* ch[2] = {l.data(), r.data()};
    gain.ProcessInPlace(512, ch);
    ASSERT_TRUE(gain.SetParamValueOnThread<float>(DSP::UIThread, 0, 4.0f));
    XqTest::AllocationCounter counter;
    for (int i = 0; i < 20; ++i)
        gain.ProcessInPlace(512, ch);
    EXPECT_EQ(counter.Count(), 0u);
}

} // namespace

} // namespace SimpleGainTests
