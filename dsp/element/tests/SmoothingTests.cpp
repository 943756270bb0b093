/*
 * Compares the smoothing filters with references computed in Python from the same samples, and
 * with short cases that can be worked by hand. The IIR filter takes a new coefficient set between
 * Process calls and crossfades to it, so its tests follow the order old set, request, transition,
 * new set. RunningHann is held against a directly computed weighted average.
 */
#include "dsp/element/RunningHann.h"
#include "dsp/element/SmoothIIRFilter.h"
#include "tools/testsupport/AllocationCounter.h"
#include "tools/testsupport/Python.h"
#include "tools/testsupport/ConfiguredPaths.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace SmoothingTests {

namespace {

std::vector<double> ParseDoubles(const std::string& text)
{
    std::istringstream in(text);
    std::vector<double> v;
    double d;
    // Stops at the first text that is not a number. Callers compare the count afterwards, which
    // catches cut-off or garbled output.
    while (in >> d)
        v.push_back(d);
    return v;
}

// Low-pass and high-pass biquads at 48 kHz (not normalised: a0 = 2 exercises the division).
const std::vector<double> kLowPass = {0.0200833656, 0.0401667312, 0.0200833656,
                                      2.0,          -3.1124766,   1.1928100624};
// Six values make one section: the three feed-forward ones, then a0, a1, a2.
const std::vector<double> kHighPass = {0.9149758348, -1.8299516696, 0.9149758348,
                                       1.0,          -1.8226949252, 0.8372084141};

struct KernelCase {
    const char* name;
    std::uint32_t sections;
    // Null leaves the filter with the kernel it chose itself.
    void (*kernel)(DSP::SmoothIIRFilter&, std::uint32_t, double*);
};

// Printed by name: gtest would print the case's bytes (pointers, padding) into the test names.
void PrintTo(const KernelCase& c, std::ostream* os)
{
    *os << c.name;
}

class SmoothIIR : public ::testing::TestWithParam<KernelCase> {};

TEST_P(SmoothIIR, OldAloneThenCrossfadeThenNewAgainstLfilter)
{
    const KernelCase& k = GetParam();
    std::vector<double> oldSet, newSet;
    for (std::uint32_t s = 0; s < k.sections; ++s) {
        oldSet.insert(oldSet.end(), kLowPass.begin(), kLowPass.end());
        newSet.insert(newSet.end(), kHighPass.begin(), kHighPass.end());
    }
    DSP::SmoothIIRFilter filter(48000.0f, 2, oldSet.data(), k.sections);
    if (k.kernel)
        filter.SetKernel(k.kernel);
    // The construction set fades in from silence over the first 1920 samples; the change comes after.
    const std::uint32_t n = 4800, change = 2400;
    std::vector<double> x(n);
    for (std::uint32_t i = 0; i < n; ++i)
        x[i] = std::sin(0.05 * i) + 0.5 * std::sin(1.3 * i) + ((i * 7919) % 13) / 13.0 - 0.5;
    // Process works in place, so x is kept apart as input for the reference.
    std::vector<double> y = x;
    filter.Process(change, y.data());
    filter.SetCoefficients(newSet.data());
    {
        XqTest::AllocationCounter counter;
        // Twelve blocks of 200, so filter state and crossfade position must carry over from call
        // to call.
        for (std::uint32_t at = change; at < n; at += 200)
            filter.Process(200, y.data() + at);
        EXPECT_EQ(counter.Count(), 0u);
    }
    std::ostringstream input;
    // 17 digits bring a double back exactly, so the reference filters the very same samples.
    input.precision(17);
    for (double v : x)
        input << v << ' ';
    for (double v : oldSet)
        input << v << ' ';
    for (double v : newSet)
        input << v << ' ';
    const XqTest::PythonResult r = XqTest::RunPythonFile(
        std::string(XqTest::TestDir()) + "/smooth_iir_reference.py",
        {std::to_string(change), "0.00104166666666666667", std::to_string(k.sections)}, input.str());
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::vector<double> expected = ParseDoubles(r.out);
    ASSERT_EQ(expected.size(), y.size());
    // The limit is relative for large values, with 1e-9 as a floor near zero.
    for (std::uint32_t i = 0; i < n; ++i)
        ASSERT_NEAR(y[i], expected[i], 1e-9 * (1.0 + std::fabs(expected[i]))) << k.name << " at " << i;
    EXPECT_EQ(filter.GetCrossfadePosition(), 1.0);
}

// The last two cases use the same three sections, once with the filter's own kernel and once with
// the scalar one. Both must match the same reference.
INSTANTIATE_TEST_SUITE_P(
    Kernels, SmoothIIR,
    ::testing::Values(KernelCase{"OneSection", 1, nullptr}, KernelCase{"VectorCascade", 3, nullptr},
                      KernelCase{"ScalarCascade", 3, &DSP::SmoothIIRFilter::ProcessCascadeScalar}),
    [](const ::testing::TestParamInfo<KernelCase>& c) { return std::string(c.param.name); });

TEST(SmoothIIRFilter, IdentityLatestRequestAndReset)
{
    // Null coefficients give sections that pass the input through exactly, from the first sample
    // on.
    DSP::SmoothIIRFilter identity(48000.0f, 2, nullptr, 2);
    std::vector<double> x = {1.0, -2.0, 3.5, 0.25};
    std::vector<double> y = x;
    identity.Process(4, y.data());
    EXPECT_EQ(y, x);

    // Two requests during one transition: only the second is ever used.
    DSP::SmoothIIRFilter f(48000.0f, 2, kLowPass.data(), 1);
    std::vector<double> buffer(4000, 1.0);
    f.Process(10, buffer.data());
    // Only b0 is set, so each set is a plain gain and the output for an input of ones shows which
    // set is in use.
    const double gainHalf[6] = {0.5, 0, 0, 1, 0, 0};
    const double gainTwo[6] = {2, 0, 0, 1, 0, 0};
    const double gainThree[6] = {3, 0, 0, 1, 0, 0};
    f.SetCoefficients(gainHalf);
    f.Process(1, buffer.data());
    f.SetCoefficients(gainTwo);
    f.SetCoefficients(gainThree);
    // The buffer holds earlier output by now and must be ones again for the final 3.0 to hold.
    std::fill(buffer.begin(), buffer.end(), 1.0);
    f.Process(4000, buffer.data());
    EXPECT_NEAR(buffer.back(), 3.0, 1e-12);
    // Reset during a transition: the set being faded in, from silence, without crossfade.
    f.SetCoefficients(gainHalf);
    f.Process(100, buffer.data());
    f.Reset();
    std::vector<double> one(3, 1.0);
    f.Process(3, one.data());
    EXPECT_EQ(one, std::vector<double>(3, 0.5)); // two equal sets: no audible transition

    // The limit itself is kept, only smaller magnitudes become zero, and the sign makes no
    // difference.
    double tiny = 1e-101, small = 1e-100, negative = -1e-101;
    DSP::SmoothIIRFilter::FlushTinyValue(tiny);
    DSP::SmoothIIRFilter::FlushTinyValue(small);
    DSP::SmoothIIRFilter::FlushTinyValue(negative);
    EXPECT_EQ(tiny, 0.0);
    EXPECT_EQ(small, 1e-100);
    EXPECT_EQ(negative, 0.0);
}

TEST(RunningHann, MatchesTheHannWeightedAverage)
{
    // The window is 2 * 5 + 1 = 11 samples long. The history starts filled with v, which the
    // script imitates by putting 10 copies in front.
    const std::uint32_t a = 5;
    const float v = 0.3f;
    DSP::RunningHann<float> smoother;
    smoother.Setup(a, v);
    std::vector<float> x(200), y(200);
    for (std::size_t i = 0; i < x.size(); ++i)
        x[i] = std::sin(0.21f * float(i)) + 0.1f * float(i % 7);
    for (std::size_t i = 0; i < x.size(); ++i)
        y[i] = smoother.Process(x[i]);
    std::ostringstream input;
    input.precision(9);
    for (float f : x)
        input << f << ' ';
    const char* script = R"(
import sys, numpy as np
a, v = int(sys.argv[1]), float(sys.argv[2])
x = np.array(sys.stdin.read().split(), dtype=np.float64)
n = 2 * a + 1
k = np.arange(n)
w = 1 - np.cos(np.pi * (2 * k + 1) / n)
padded = np.concatenate([np.full(n - 1, v), x])
y = [np.dot(w, padded[t + n - 1 - k]) / n for t in range(len(x))]
print(' '.join(repr(float(e)) for e in y))
)";
    const XqTest::PythonResult r = XqTest::RunPython(script, {std::to_string(a), "0.3"}, input.str());
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::vector<double> expected = ParseDoubles(r.out);
    ASSERT_EQ(expected.size(), y.size());
    // The class works in float and the script in double, hence the wider limit.
    for (std::size_t i = 0; i < y.size(); ++i)
        ASSERT_NEAR(y[i], expected[i], 2e-5) << "at " << i;

    DSP::RunningHann<float> pass;
    // Width 0 is a case of its own and returns the sample. The script's formula would give it the
    // weight 1 - cos(pi) = 2.
    pass.Setup(0, 0.0f);
    EXPECT_EQ(pass.Process(0.75f), 0.75f);

    DSP::RunningHanns<float> bank;
    bank.Setup(3, 2, 0.0f);
    DSP::RunningHann<float> alone;
    alone.Setup(2, 0.0f);
    const float in[3] = {0.5f, 1.0f, -1.0f};
    float out[3];
    bank.Process(in, out);
    // Channel 0 of the bank must equal a single smoother with the same width and start value, bit
    // for bit.
    EXPECT_EQ(out[0], alone.Process(0.5f));
}

TEST(SmoothingCoefficients, TimeConstantsAndFallTimes)
{
    // 0.04 s at 48 kHz is 1920 samples. A time of zero or less gives 1 instead of a division by
    // zero.
    EXPECT_NEAR(DSP::TimeConstantToCoefficient(0.04f, 48000.0f), 1.0 - std::exp(-1.0 / 1920.0), 1e-9);
    EXPECT_EQ(DSP::TimeConstantToCoefficient(0.0f, 48000.0f), 1.0f);
    EXPECT_EQ(DSP::TimeConstantToCoefficient(-1.0f, 48000.0f), 1.0f);
    // A zero second argument gives 0, while a first argument of zero or less gives 1.
    EXPECT_EQ(DSP::FallTimeToCoefficient(0.5f, 0.0f, 48000.0f), 0.0f);
    EXPECT_EQ(DSP::FallTimeToCoefficient(0.0f, 0.5f, 48000.0f), 1.0f);
    EXPECT_EQ(DSP::FallTimeToCoefficient(-1.0f, 0.5f, 48000.0f), 1.0f);
}

} // namespace

} // namespace SmoothingTests
