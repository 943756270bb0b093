/*
 * Exercises IIRDesign below the level of named filter shapes, together with the sine recurrence
 * and the sharing of designers in IIRDesignSet. The target-driven tests keep one order: fill the
 * 129 values behind GetTarget(), call a fit or ComputeMinimumPhaseSpectrum, then read the sections
 * or GetPhase(). Index i stands for the angle pi i / 128, so 0 is DC and 128 is Nyquist.
 */
#include "dsp/blocks/FilterDesign.h"
#include "dsp/filters/IIRDesign.h"
#include "dsp/filters/IIRDesignSet.h"
#include "dsp/filters/SineGen.h"
#include "dsp/filters/tests/FilterOracle.h"
#include "tools/testsupport/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

namespace IIRDesignTests {

namespace {

using DSP::IIRDesign;
constexpr double kPi = std::numbers::pi;

std::vector<double> Section(const double* s, int count = 1)
{
    return std::vector<double>(s, s + 6 * count);
}

// Next() returns the value at the start phase first and advances afterwards. A start phase of pi/2
// turns the sine into a cosine, and the long runs show that the rounding error of the recurrence
// stays below 1e-12.
TEST(SineGen, RunsSinesAndCosinesByRecurrence)
{
    Utils::SineGen s;
    s.Init(0.0, kPi / 256.0);
    for (int k = 0; k < 300; ++k) {
        ASSERT_NEAR(s.Next(), std::sin(k * kPi / 256.0), 1e-12);
    }
    Utils::SineGen c;
    c.Init(kPi / 2.0, 0.3);
    for (int k = 0; k < 50; ++k) {
        ASSERT_NEAR(c.Next(), std::cos(k * 0.3), 1e-12);
    }
}

TEST(IIRDesign, GridAndFlatTargets)
{
    IIRDesign d(48000.0f);
    EXPECT_EQ(d.GetWarpTable()[0], 0.0f);
    // The last entry corresponds to tan(pi/2) and is expected as a true infinity, not a large
    // finite number.
    EXPECT_TRUE(std::isinf(d.GetWarpTable()[128]));
    // Index 64 is a quarter of the sample rate: tan(pi/4) / 48000 = 2.083e-5.
    EXPECT_NEAR(d.GetWarpTable()[64], std::tan(kPi / 4.0) / 48000.0, 1e-12);
    for (float r : {100.0f, 48000.0f, 96000.0f}) {
        // The top point stays finite at about 150796 rad/s for each of these rates, although its
        // warp entry is infinite.
        EXPECT_DOUBLE_EQ(d.AnalogFrequencyAt(128, r), kPi * 48000.0);
    }
    // 32 * 48000 / 256 is 6000 Hz, or about 37699 rad/s, with a tolerance of 48.
    EXPECT_NEAR(d.AnalogFrequencyAt(32, 48000.0f), 2.0 * kPi * 32.0 * 48000.0 / 256.0, 1e-3 * 48000.0);

    double s[12];
    std::fill_n(d.GetTarget(), 129, 2.0f);
    d.FitBiquad(s, 48000.0f);
    EXPECT_EQ(Section(s), (std::vector<double>{2, 0, 0, 1, 0, 0}));
    std::fill_n(d.GetTarget(), 129, 0.5f);
    // Order 4 fills two sections. The first carries the whole gain of 0.5 and the second is
    // neutral.
    d.FitCascade(s, 4, 48000.0f);
    EXPECT_EQ(Section(s, 2), (std::vector<double>{0.5, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0}));
    // A target of NaN has to end in neutral sections, so no NaN reaches the coefficients.
    std::fill_n(d.GetTarget(), 129, NAN);
    d.FitBiquad(s, 48000.0f);
    EXPECT_EQ(Section(s), (std::vector<double>{1, 0, 0, 1, 0, 0}));
    d.FitCascade(s, 4, 48000.0f);
    EXPECT_EQ(Section(s, 2), (std::vector<double>{1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0}));
}

// Moving a root from radius r to 1/r at the same angle changes the magnitude by one constant
// factor at all frequencies, so the numerator has to be rescaled to compensate. The loop compares
// against the coefficients saved before both reflections.
TEST(IIRDesign, PoleAndZeroReflectionsKeepTheMagnitude)
{
    // Pole pair at radius 1.2 and angle 0.7; zero pair at radius 2.
    const double r = 1.2;
    double s[6] = {1.0, -2.0 * 2.0 * std::cos(0.4), 4.0, 1.0, -2.0 * r * std::cos(0.7), r * r};
    const std::vector<double> before = Section(s);
    IIRDesign::StabilizeBiquadPoles(s);
    // For a conjugate pair a2 is the squared radius: 1.44 becomes 0.694, whose root is 1/1.2.
    EXPECT_NEAR(std::sqrt(s[5]), 1.0 / 1.2, 1e-12);
    IIRDesign::ReflectBiquadZeros(s);
    EXPECT_NEAR(s[2] / s[0], 0.25, 1e-12);
    for (double w = 0.0; w < kPi; w += 0.1) {
        ASSERT_NEAR(IIRDesign::BiquadMagnitudeAt(s, w), IIRDesign::BiquadMagnitudeAt(before.data(), w),
                    1e-9 * IIRDesign::BiquadMagnitudeAt(before.data(), w));
    }
    // Inside the unit circle but beyond the limit of 0.999999, so this pair is pulled in to the
    // limit and not reflected.
    const double q = 0.9999995;
    double t[6] = {1.0, 0.0, 0.0, 1.0, -2.0 * q * std::cos(0.2), q * q};
    IIRDesign::StabilizeBiquadPoles(t);
    EXPECT_NEAR(std::sqrt(t[5]), 0.999999, 1e-12);
    // Real poles beyond the circle are reflected and clamped.
    double u[6] = {1.0, 0.0, 0.0, 1.0, -(3.0 + 0.5), 3.0 * 0.5};
    IIRDesign::StabilizeBiquadPoles(u);
    // Only the pole at 3 moves, to 1/3; the one at 0.5 stays, which gives a1 = -0.8333.
    EXPECT_NEAR(u[4], -(1.0 / 3.0 + 0.5), 1e-12);
}

TEST(IIRDesign, MinimumPhaseOfABiquadMagnitudeIsItsPhase)
{
    IIRDesign d(48000.0f);
    DSP::BiquadCoefficients b;
    DSP::DesignPeakingBiquad(b, 48000.0, 3000.0, 9.0, 1.5);
    for (int i = 0; i < 129; ++i) {
        d.GetTarget()[i] = static_cast<float>(IIRDesign::BiquadMagnitudeAt(b.data(), kPi * i / 128.0));
    }
    d.ComputeMinimumPhaseSpectrum();
    const std::vector<double> phase = FilterTest::Oracle(
        "w, h = sg.freqz(L[0][:3], L[0][3:], worN=np.pi * np.arange(129) / 128)\nout(np.angle(h))\n",
        {Section(b.data())});
    ASSERT_EQ(phase.size(), 129u);
    for (int i = 1; i < 128; ++i) {
        // DC and Nyquist are left out of the loop; the response is real there, so its angle can
        // only be 0 or pi in size.
        EXPECT_NEAR(d.GetPhase()[i], phase[static_cast<std::size_t>(i)], 2e-3) << i;
    }
}

TEST(IIRDesign, FitBiquadRecoversAMinimumPhaseBiquad)
{
    IIRDesign d(48000.0f);
    DSP::BiquadCoefficients b;
    DSP::DesignPeakingBiquad(b, 48000.0, 3000.0, -7.0, 1.5);
    // A separate copy of the target, so the comparison after the fit does not rely on what the fit
    // leaves in the designer's buffer.
    std::vector<float> target(129);
    for (int i = 0; i < 129; ++i) {
        target[static_cast<std::size_t>(i)] =
            static_cast<float>(IIRDesign::BiquadMagnitudeAt(b.data(), kPi * i / 128.0));
        d.GetTarget()[i] = target[static_cast<std::size_t>(i)];
    }
    double s[6];
    d.FitBiquad(s, 48000.0f);
    EXPECT_EQ(s[3], 1.0);
    for (int i = 0; i < 129; ++i) {
        const double got = IIRDesign::BiquadMagnitudeAt(s, kPi * i / 128.0);
        ASSERT_NEAR(20 * std::log10(got / target[static_cast<std::size_t>(i)]), 0.0, 0.05) << i;
    }
}

TEST(IIRDesign, DesignsAllocateNothing)
{
    IIRDesign d(48000.0f);
    double s[30];
    // Five sections in ascending powers of s. The third is a high-pass, s^2 / (s^2 + 1000 s +
    // 1e6), so the cascade mixes shapes.
    const double analog[30] = {1, 0, 0, 1,   1.0 / 3000.0, 1.0 / 9e6, 1, 0, 0, 1, 1.0 / 5000.0, 1.0 / 4e7,
                               0, 0, 1, 1e6, 1000,         1,         1, 0, 0, 1, 1.0 / 800.0,  1.0 / 1e6,
                               1, 0, 0, 1,   1.0 / 2000.0, 1.0 / 2e6};
    // Order 10 writes five sections, exactly the 30 doubles of s, and must run before the counter
    // is created.
    d.FitCascade(s, 10, 48000.0f); // first use of every size outside the counter
    XqTest::AllocationCounter counter;
    d.DesignBell(s, 1000.0, 6.0, 2.0);
    d.DesignBell(s, 1000.0, 6.0, 0.5);
    d.DesignLowPass(s, 500.0, 0.7);
    d.DesignHighShelf(s, 4000.0, 3.0, 1.0);
    for (int count = 1; count <= 5; ++count) {
        d.FitAnalogCascade(s, analog, count);
    }
    EXPECT_EQ(counter.Count(), 0u);
}

// The handles are held by reference while further designers are requested, so adding a rate must
// leave the earlier handles valid.
TEST(IIRDesignSet, SharesOneDesignerPerRateAndMap)
{
    DSP::IIRDesignSet set;
    auto& a = set.GetFirstDesign(48000.0f);
    auto& b = set.GetFirstDesign(48000.0f);
    auto& c = set.GetSecondDesign(48000.0f);
    auto& e = set.GetFirstDesign(44100.0f);
    EXPECT_EQ(a.get(), b.get());
    EXPECT_NE(a.get(), c.get());
    EXPECT_NE(a.get(), e.get());
    EXPECT_EQ(e->GetSampleRate(), 44100.0);
}

} // namespace

} // namespace IIRDesignTests
