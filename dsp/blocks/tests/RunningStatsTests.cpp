#include "dsp/blocks/AmpToDB.h"
#include "dsp/blocks/RMSLevelMeter.h"
#include "dsp/blocks/RunningExp.h"
#include "dsp/blocks/RunningHann.h"
#include "dsp/blocks/RunningSum.h"
#include "tools/testsupport/AllocationCounter.h"
#include "tools/testsupport/Python.h"
#include "tools/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <vector>

namespace {

TEST(RunningStats, LongRunsAgainstNumpyWithoutDrift)
{
    // 10^7 non-negative inputs (squares of noise, with a quiet stretch); numpy evaluates both windows
    // directly (the weighted sum of the last N inputs) at checkpoints.
    constexpr std::size_t kCount = 10000000;
    XqTest::TempFolder folder;
    const std::string path = folder.Join("x.f64");
    const char* script = R"(
import sys, numpy as np
n = int(sys.argv[2]); N = int(sys.argv[3]); H = int(sys.argv[4])
rng = np.random.default_rng(3)
x = rng.standard_normal(n) ** 2
x[4000000:4500000] *= 1e-6
x.tofile(sys.argv[1])
d = 1 - 0.999 ** (1.0 / N)
w = (1 - d) ** np.arange(N)
L = 2 * H + 1
hann = (1 - np.cos(np.pi * (2 * np.arange(L) + 1) / L)) / L
out = []
for c in range(999999, n, 1000000):
    last = x[c - N + 1:c + 1][::-1]
    out.append(float(np.dot(w, last)))
    out.append(float(np.dot(hann, x[c - L + 1:c + 1][::-1])))
print(' '.join(repr(v) for v in out))
)";
    const XqTest::PythonResult r = XqTest::RunPython(script, {path, std::to_string(kCount), "14400", "263"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::vector<double> expected;
    std::istringstream in(r.out);
    for (double v; in >> v;) {
        expected.push_back(v);
    }
    ASSERT_EQ(expected.size(), 20u);
    std::vector<double> x(kCount);
    std::ifstream file(path, std::ios::binary);
    file.read(reinterpret_cast<char*>(x.data()), static_cast<std::streamsize>(kCount * sizeof(double)));
    ASSERT_TRUE(file.good());

    RunningSum<double> sum;
    sum.Setup(14400, 0.0, 0.999);
    RunningHann<double> hann;
    hann.Setup(263, 0.0);
    std::size_t checkpoint = 0;
    XqTest::AllocationCounter counter;
    for (std::size_t i = 0; i < kCount; ++i) {
        const double s = sum.Add(x[i]);
        const double h = hann.Process(x[i]);
        if (i % 1000000 == 999999) {
            EXPECT_NEAR(s, expected[2 * checkpoint], 1e-8 * expected[2 * checkpoint]) << i;
            EXPECT_NEAR(h, expected[2 * checkpoint + 1], 1e-8 * expected[2 * checkpoint + 1]) << i;
            ++checkpoint;
        }
    }
    EXPECT_EQ(counter.Count(), 0u);
}

// The delay line keeps inputs in single precision: what leaves the window must be exactly what
// entered, or a loud passage would leave a residue (about 1e-7 of its level) in the silence after it.
TEST(RunningStats, ALoudPassageLeavesNothingBehindOnceItHasLeftTheWindow)
{
    RunningSum<double> sum;
    sum.Setup(480, 0.0, 0.999);
    double loud = 0.0;
    for (int i = 0; i < 2000; ++i) {
        const double v = 0.9 * std::sin(0.1 * i) + 0.3 * std::sin(2.3 * i + 1.0);
        loud = sum.Add(v * v);
    }
    EXPECT_GT(loud, 10.0);
    double last = loud;
    for (int i = 0; i < 1000; ++i) {
        last = sum.Add(0.0);
    }
    // What remains is the two recursions' own rounding, far below the single-precision step.
    EXPECT_LT(std::abs(last), 1e-10 * loud);
}

TEST(RunningStats, SumEdgeCasesAndReset)
{
    RunningSum<double> none;
    none.Setup(0, 0.0, 0.999);
    EXPECT_EQ(none.Add(3.5), 3.5);
    RunningSum<double> four;
    four.Setup(4, 0.0, 0.999);
    double v = 0;
    for (int i = 0; i < 4; ++i) {
        v = four.Add(1.0);
    }
    EXPECT_LT(v, 4.0);
    EXPECT_GT(v, 3.998);
    for (int i = 0; i < 20; ++i) {
        EXPECT_NEAR(four.Add(1.0), v, 1e-12);
    }
    four.Reset();
    EXPECT_TRUE(four.IsFresh());
    EXPECT_NEAR(four.Add(1.0), 1.0, 1e-12);
    RunningSums<double> sums;
    sums.Setup(3, 100, 2.0, 0.999);
    EXPECT_EQ(sums.GetChannelCount(), 3u);
    // A steady input v sums to v (1 - e) / d, within 0.05 % of N v.
    EXPECT_NEAR(sums[2].Add(2.0), 2.0 * 100, 0.0005 * 2.0 * 100);
}

// Sums run side by side, eight inputs a step, stay within 1e-12 of what each gives alone input
// by input: rings of different lengths wrapping inside a call (some too short for a step), a
// near-silent start whose tiny sums are flushed to zero, and calls of odd lengths.
TEST(RunningStats, SumsTogetherMatchOneByOne)
{
    const std::uint32_t lengths[4] = {7, 300, 64, 1};
    RunningSum<double> together[4];
    RunningSum<double> alone[4];
    for (int k = 0; k < 4; ++k) {
        together[k].Setup(lengths[k], 0.0, 0.999);
        alone[k].Setup(lengths[k], 0.0, 0.999);
    }
    std::vector<std::vector<float>> x(4, std::vector<float>(2000));
    for (int k = 0; k < 4; ++k) {
        for (std::size_t i = 0; i < x[k].size(); ++i) {
            const bool silent = i < 400;
            x[k][i] = silent ? (i % 2 ? 1e-14f : -3e-15f) : static_cast<float>(std::sin(0.37 * i * (k + 1)) * (k + 1));
        }
    }
    const std::uint32_t calls[] = {1, 5, 128, 333, 0, 97, 1000, 436};
    std::uint32_t at = 0;
    for (const std::uint32_t n : calls) {
        RunningSum<double>* const four[4] = {&together[0], &together[1], &together[2], &together[3]};
        const float* const inputs4[4] = {&x[0][at], &x[1][at], &x[2][at], &x[3][at]};
        double last4[4] = {-1, -1, -1, -1};
        RunningSum<double>::AddSquaresTogether(four, inputs4, n, last4);
        double expected[4] = {-1, -1, -1, -1};
        for (int k = 0; k < 4; ++k) {
            for (std::uint32_t i = 0; i < n; ++i) {
                const double v = x[k][at + i];
                expected[k] = alone[k].Add(v * v);
            }
        }
        for (int k = 0; k < 4; ++k) {
            if (n > 0) {
                EXPECT_NEAR(last4[k], expected[k], 1e-12 * std::abs(expected[k]))
                    << "sum " << k << " after " << at + n;
            }
        }
        if (at + n <= 400 && n > 0) {
            EXPECT_EQ(last4[1], 0.0);
        }
        at += n;
    }
    EXPECT_EQ(at, 2000u);
}

// The sums whose rings do not wrap inside a call take their steps side by side; each sum's
// results stay bit for bit those of the sum beside a ring that wraps in every call, and the AVX2
// build (where the processor has it) gives the baseline build's results. The long sums wrap at
// different calls, so some calls have sums of both kinds.
TEST(RunningStats, SumsSideBySideGiveEachSumsOwnResultsBitForBit)
{
    RunningSum<double> apart[2], side[4], baseline[4];
    apart[0].Setup(5000, 0.0, 0.999);
    apart[1].Setup(3, 0.0, 0.999);
    const std::uint32_t sideLengths[4] = {5000, 6007, 4100, 9000};
    for (int k = 0; k < 4; ++k) {
        side[k].Setup(sideLengths[k], 0.0, 0.999);
        baseline[k].Setup(sideLengths[k], 0.0, 0.999);
    }
    std::vector<float> x(40000);
    for (std::size_t i = 0; i < x.size(); ++i) {
        x[i] = static_cast<float>(std::sin(0.011 * static_cast<double>(i)) * (1.0 + 0.5 * std::cos(0.0007 * i)));
    }
    std::vector<float> other(x.rbegin(), x.rend());
    const std::uint32_t calls[] = {512, 37, 1024, 8, 300, 4799, 1, 512, 2048, 13};
    std::uint32_t at = 0;
    int sideSteps = 0;
    for (int round = 0; at + 4799 <= x.size(); ++round) {
        const std::uint32_t n = calls[round % std::size(calls)];
        RunningSum<double>* const two[2] = {&apart[0], &apart[1]};
        const float* const inputs2[2] = {&x[at], &other[at]};
        double last2[2];
        RunningSum<double>::AddSquaresTogether(two, inputs2, n, last2);
        bool wraps = false;
        for (auto& s : side) {
            wraps = wraps || s.GetLength() - (at % s.GetLength()) < n;
        }
        sideSteps += wraps ? 0 : 1;
        const float* const inputs4[4] = {&x[at], &other[at], &x[at], &other[at]};
        RunningSum<double>* const four[4] = {&side[0], &side[1], &side[2], &side[3]};
        double last4[4];
        RunningSum<double>::AddSquaresTogether(four, inputs4, n, last4);
        RunningSum<double>* const fourBaseline[4] = {&baseline[0], &baseline[1], &baseline[2], &baseline[3]};
        double last4Baseline[4];
        RunningSum<double>::AddSquaresTogether(fourBaseline, inputs4, n, last4Baseline,
                                               XqPlatform::Vector::Kernels::Baseline);
        ASSERT_EQ(last4[0], last2[0]) << "after " << at + n;
        for (int k = 0; k < 4; ++k) {
            ASSERT_EQ(last4[k], last4Baseline[k]) << "sum " << k << " after " << at + n;
        }
        at += n;
    }
    EXPECT_GT(sideSteps, 10);
}

TEST(RunningStats, HannImpulseSteadyInputAndTrivialWindow)
{
    RunningHann<double> h;
    h.Setup(1, 0.0);
    EXPECT_NEAR(h.Process(1.0), 0.5 / 3, 1e-15);
    EXPECT_NEAR(h.Process(0.0), 2.0 / 3, 1e-15);
    EXPECT_NEAR(h.Process(0.0), 0.5 / 3, 1e-15);
    EXPECT_NEAR(h.Process(0.0), 0.0, 1e-15);
    RunningHann<double> one;
    one.Setup(0, 0.0);
    EXPECT_EQ(one.Process(4.25), 4.25);
    RunningHann<double> steady;
    steady.Setup(26, 0.75);
    for (int i = 0; i < 500; ++i) { // across several lane switches
        ASSERT_NEAR(steady.Process(0.75), 0.75, 1e-12) << i;
    }
    RunningHann<double> copy(steady);
    EXPECT_NEAR(copy.Process(0.75), 0.75, 1e-12);
    DSP::HannSmoothedRMS rms;
    rms.SetLength(0.001f, 48000.0f); // half-length 48
    float level = 0.0f;
    for (int i = 0; i < 400; ++i) {
        level = rms.Process(std::sin(0.3f * static_cast<float>(i)));
    }
    EXPECT_NEAR(level, 1.0f, 0.02f);
    DSP::HannSmoothedRMS tiny;
    tiny.SetLength(0.001f, 48000.0f);
    EXPECT_EQ(tiny.Process(1e-16f), 0.0f); // squares below 1e-30 are flushed
    DSP::HannSmoothedRMS raw;
    EXPECT_NEAR(raw.Process(-0.5f), 0.5f * std::sqrt(2.0f), 1e-6f);
}

// The last-level form against the per-frame recurrence (which the output form keeps) and a
// double-precision smoother, over block sizes that do and do not divide into its eight-frame steps.
TEST(RunningStats, LastLevelStaysWithinRoundingOfThePerFrameLevel)
{
    std::vector<float> left(96000), right(96000);
    std::uint32_t seed = 3;
    for (std::size_t i = 0; i < left.size(); ++i) {
        seed = seed * 1664525u + 1013904223u;
        const float noise = static_cast<float>(seed >> 8) / 16777216.0f - 0.5f;
        // Loud, then 60 dB quieter, then silence: the level rises and decays over the run.
        const float gain = i < 40000 ? 1.0f : i < 70000 ? 1e-3f : 0.0f;
        left[i] = gain * noise;
        right[i] = gain * 0.5f * static_cast<float>(std::sin(0.01 * static_cast<double>(i)));
    }
    const std::uint32_t blocks[] = {1, 7, 8, 9, 512, 1598, 4096, 333};
    for (float seconds : {0.0f, 0.0005f, 0.05f, 0.6f, 3.0f}) {
        for (std::uint32_t channels : {1u, 2u}) {
            DSP::RMSLevelMeter perFrame(channels), last(channels);
            perFrame.GetSmoother().SetTimeConstant(seconds, 48000.0f, 0.0f);
            last.GetSmoother().SetTimeConstant(seconds, 48000.0f, 0.0f);
            const double c = perFrame.GetSmoother().GetCoefficient();
            double exact = 0.0;
            std::vector<float> levels(4096);
            std::size_t at = 0;
            for (std::size_t k = 0; at < left.size(); ++k) {
                const auto n = static_cast<std::uint32_t>(std::min<std::size_t>(blocks[k % 8], left.size() - at));
                const float* ch[2] = {left.data() + at, right.data() + at};
                const float expected = DSP::MeasureRMSLevel(perFrame, n, ch, levels.data());
                const float got = DSP::MeasureRMSLevel(last, n, ch);
                for (std::uint32_t i = 0; i < n; ++i) {
                    double sum = 0.0;
                    for (std::uint32_t j = 0; j < channels; ++j)
                        sum += static_cast<double>(ch[j][i]) * ch[j][i];
                    exact += c * (sum / channels - exact);
                }
                const double reference = std::sqrt(exact * 2.0);
                // Below -240 dB the float state is denormal and no meter reads it. The per-frame
                // float recurrence itself strays up to about 1.4e-5 from the exact level on long
                // time constants; the look-ahead form stays within 1e-6 of it.
                const double scale = std::max(reference, 1e-12);
                if (c < 1.0) {
                    EXPECT_LE(std::abs(got - expected), 3e-5 * scale) << seconds << " s at " << at;
                    EXPECT_LE(std::abs(got - reference), 1.5e-6 * scale) << seconds << " s at " << at;
                } else {
                    EXPECT_EQ(got, expected) << "at " << at;
                }
                at += n;
            }
            EXPECT_EQ(last.GetLevel(), DSP::MeasureRMSLevel(last, 0, nullptr));
        }
    }
}

// Several meters side by side against each meter on its own: the same levels and the same state
// afterwards, bit for bit, for counts with and without a tail past the groups of four and past one
// group of sixteen, one and two channels, differing time constants, blocks that continue a run.
TEST(RunningStats, MetersSideBySideGiveEachMetersOwnLevelsBitForBit)
{
    std::uint32_t seed = 7;
    std::vector<std::vector<float>> signal(40, std::vector<float>(700));
    for (std::size_t s = 0; s < signal.size(); ++s) {
        for (float& v : signal[s]) {
            seed = seed * 1664525u + 1013904223u;
            v = (static_cast<float>(seed >> 8) / 16777216.0f - 0.5f) / static_cast<float>(1 + s % 5);
        }
    }
    for (const std::uint32_t count : {1u, 3u, 4u, 8u, 9u, 16u, 19u}) {
        std::vector<DSP::RMSLevelMeter> together, alone;
        for (std::uint32_t m = 0; m < count; ++m) {
            together.emplace_back(1 + m % 2);
            together.back().GetSmoother().SetTimeConstant(0.0003f * static_cast<float>(1 + m), 48000.0f, 0.0f);
            alone.push_back(together.back());
        }
        std::vector<DSP::RMSLevelMeter*> meters;
        std::vector<std::vector<const float*>> channels(count);
        std::vector<const float* const*> inputs;
        std::vector<std::vector<float>> levels(count, std::vector<float>(700)), expected = levels;
        std::vector<float*> outputs;
        for (std::uint32_t m = 0; m < count; ++m) {
            meters.push_back(&together[m]);
            outputs.push_back(levels[m].data());
        }
        std::uint32_t at = 0;
        for (const std::uint32_t frames : {0u, 1u, 300u, 5u, 394u}) {
            inputs.clear();
            for (std::uint32_t m = 0; m < count; ++m) {
                channels[m] = {signal[2 * m].data() + at, signal[2 * m + 1].data() + at};
                inputs.push_back(channels[m].data());
            }
            DSP::MeasureRMSLevels(meters.data(), count, frames, inputs.data(), outputs.data());
            for (std::uint32_t m = 0; m < count; ++m) {
                DSP::MeasureRMSLevel(alone[m], frames, channels[m].data(), expected[m].data());
                for (std::uint32_t i = 0; i < frames; ++i) {
                    ASSERT_EQ(levels[m][i], expected[m][i]) << count << " " << m << " " << at + i;
                }
                EXPECT_EQ(together[m].GetLevel(), alone[m].GetLevel());
                EXPECT_EQ(together[m].GetSmoother().GetState(), alone[m].GetSmoother().GetState());
            }
            at += frames;
        }
    }
}

TEST(RunningStats, SmootherMeterAndDecibels)
{
    RunningExp<float> e;
    e.SetTimeConstant(0.04f, 48000.0f, 0.0f);
    EXPECT_NEAR(e.GetCoefficient(), 1 - std::exp(-1.0 / 1920), 1e-9);
    e.SetTimeConstant(0.0f, 48000.0f, 2.0f);
    EXPECT_EQ(e.GetCoefficient(), 1.0f);
    EXPECT_EQ(e.Process(5.0f), 5.0f);
    e.SetTimeConstant(-1.0f, 48000.0f, 0.0f);
    EXPECT_EQ(e.Process(3.0f), 3.0f);
    e.SetFallTime(1.0f, 0.9f, 100.0f, 0.0f);
    EXPECT_NEAR(e.GetCoefficient(), 1 - std::exp(-1.0 / (1.0 / -std::log(0.1) * 100)), 1e-6);

    DSP::RMSLevelMeter meter(2);
    meter.SetIntegrationTime(48000.0f, 0.05f);
    std::vector<float> sine(48000);
    for (std::size_t i = 0; i < sine.size(); ++i) {
        sine[i] = std::sin(2 * 3.14159265f * 1000.0f * static_cast<float>(i) / 48000.0f);
    }
    const float* ch[2] = {sine.data(), sine.data()};
    EXPECT_NEAR(DSP::MeasureRMSLevel(meter, 48000, ch), 1.0f, 0.01f);
    std::vector<float> silence(1000, 0.0f);
    DSP::RMSLevelMeter quiet(2);
    const float* s[2] = {silence.data(), silence.data()};
    EXPECT_EQ(DSP::MeasureRMSLevel(quiet, 1000, s), 0.0f);
    EXPECT_EQ(DSP::MeasureRMSLevel(quiet, 0, s), 0.0f);
    DSP::RMSLevelMeterMono mono;
    std::vector<float> copy(sine.begin(), sine.begin() + 100);
    EXPECT_NEAR(mono.ProcessBuffer(100, copy.data()), std::abs(sine[99]) * std::sqrt(2.0f), 1e-5f);

    EXPECT_EQ(DSP::AmpToDB(0.0), -400.0);
    EXPECT_EQ(DSP::AmpToDB(9.9e-21), -400.0);
    EXPECT_EQ(DSP::AmpToDB(-1.0), -400.0);
    EXPECT_EQ(DSP::AmpToDB(1.0), 0.0);
    EXPECT_NEAR(DSP::AmpToDB(0.5), -6.0206, 1e-4);
    EXPECT_EQ(DSP::AmpToDB(0.0f), -400.0f);
    EXPECT_EQ(DSP::AmpToDB(1.0f), 0.0f);
}

} // namespace
