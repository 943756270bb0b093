/*
 * Checks gain-controlled band and shelf kernels, the response sections used to display them, and a
 * peak follower with hold and release. SineGain measures a running kernel, and SectionGain and
 * FirstOrderGain evaluate the display coefficients, so that sound and picture can be compared in
 * dB. Other tests compare block forms with per-sample calls, and cover limits such as unity gain,
 * silence and a vanishing denominator. Kernel states carry filter memory from sample to sample, so
 * a comparison needs a separate, equally fresh state for each side.
 */
#include "dsp/filters/DynamicBandKernels.h"
#include "dsp/filters/IIRDesign.h"
#include "dsp/filters/PeakHoldFollower.h"
#include "dsp/filters/tests/FilterOracle.h"
#include "tools/testsupport/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <vector>

namespace DynamicBandKernelsTests {

namespace {

namespace K = DSP::DynamicBand;
constexpr double kPi = std::numbers::pi;
constexpr float kRate = 48000.0f;

// Steady-state gain of a per-sample kernel for a sine of frequency f.
double SineGain(const std::function<double(double)>& kernel, double f)
{
    // One second at kRate. Only the second half counts towards the peak, which gives the start-up
    // transient time to die away.
    const int n = 48000;
    double peak = 0.0;
    for (int i = 0; i < n; ++i) {
        const double y = kernel(std::sin(2.0 * kPi * f * i / kRate));
        if (i > n / 2) {
            peak = std::max(peak, std::abs(y));
        }
    }
    return peak;
}

double SectionGain(const double* s, double f)
{
    return DSP::IIRDesign::BiquadMagnitudeAt(s, 2.0 * kPi * f / kRate);
}

// Evaluates a section stored as b0, b1, a0, a1. Here z stands for one sample of delay, exp(-jw),
// so it multiplies the second coefficient of each pair.
double FirstOrderGain(const double* s, double f)
{
    const std::complex<double> z = std::polar(1.0, -2.0 * kPi * f / kRate);
    return std::abs((s[0] + s[1] * z) / (s[2] + s[3] * z));
}

TEST(DynamicBandKernels, PrewarpApproximatesTheTangent)
{
    // The ratio is checked because the tangent grows without bound towards pi/2; an absolute
    // tolerance would mean little there. Zero is tested separately, where the ratio would be 0/0.
    for (double a = 0.01; a < 0.495 * kPi; a += 0.01) {
        ASSERT_NEAR(K::TanPrewarp(a) / std::tan(a), 1.0, 2.5e-5) << a;
    }
    EXPECT_EQ(K::TanPrewarp(0.0), 0.0);
}

TEST(DynamicBandKernels, UnityGainPassesTheInput)
{
    K::SvfKernelState a(kRate, 2);
    K::OnePoleKernelState b(kRate, 2);
    const std::vector<double> x = FilterTest::Noise(500, 4);
    for (double v : x) {
        // Channel 1 of a two-channel state is used, so the channel index has to select the right
        // memory.
        ASSERT_NEAR(K::AnalogShelfKernel(a, 1, v, 200.0, 1.0, 0.25, 4.0), v, 1e-12);
        ASSERT_NEAR(K::FirstOrderShelfKernel(b, 1, v, 3000.0, 1.0), v, 1e-12);
        // The clamped gain decides: below the range end it is the range end.
    }
    // The gain of 0.5 lies below the range 1 to 4 and counts as 1, which gives the flat section.
    const K::AnalogShelfLinear flat = K::DesignAnalogShelfLinear(100.0, 0.5, 1.0, 4.0);
    EXPECT_EQ(flat.ml, 1.0);
    EXPECT_EQ(flat.kd, 2.0);
    const K::AnalogShelfLinear end = K::DesignAnalogShelfLinear(100.0, 4.0, 0.25, 4.0);
    EXPECT_GT(end.ml, 1.0);
    EXPECT_TRUE(std::isfinite(end.m));
}

TEST(DynamicBandKernels, DegenerateAnalogDenominatorGivesTheFlatSection)
{
    // The last denominator coefficient, 1e-16, is too close to zero to divide by. In a
    // state-variable filter high + k * band + low equals the input, so k = 2 with weights 1, 2, 1
    // passes the signal unchanged. The g expected here is about 1.043e-5.
    const double analog[6] = {1.0, 2.0, 3.0, 0.0, 1.0, 1e-16};
    const DSP::SVFIIRFilter::SvfCoefficients c = K::AnalogToSvf(analog, 1000.0, kPi / kRate);
    EXPECT_EQ(c.k, 2.0);
    EXPECT_EQ(c.m0, 1.0);
    EXPECT_EQ(c.m1, 2.0);
    EXPECT_EQ(c.m2, 1.0);
    EXPECT_NEAR(c.g, std::tan(kPi * 1000.0 / kRate) / (2.0 * kPi * 1000.0), 1e-9);
}

// Sound and display use the same design: the kernels' sine gains equal their companions'.
TEST(DynamicBandKernels, KernelsMatchTheirDisplayCompanions)
{
    // The peak is read at sample instants, which limits the accuracy. At 600 Hz a cycle has 80
    // samples, so the nearest one is at most 2.25 degrees from the crest and reads at most 0.007
    // dB low, inside the 0.01 dB tolerance.
    for (double f : {40.0, 150.0, 600.0, 2500.0}) {
        SCOPED_TRACE(f);
        {
            const double gain = 1.8;
            double s[6];
            K::AnalogShelfResponseSection(s, kRate, 150.0, gain, 0.25, 4.0);
            K::SvfKernelState st(kRate, 1);
            const double got =
                SineGain([&](double x) { return K::AnalogShelfKernel(st, x, 150.0, gain, 0.25, 4.0); }, f);
            EXPECT_NEAR(20 * std::log10(got / SectionGain(s, f)), 0.0, 0.01);
        }
        {
            const double gain = 0.6;
            double s[4];
            K::FirstOrderShelfResponseSection(s, kRate, 1500.0, gain);
            K::OnePoleKernelState st(kRate, 1);
            const double got =
                SineGain([&](double x) { return K::FirstOrderShelfKernel(st, x, 1500.0, gain); }, f);
            EXPECT_NEAR(20 * std::log10(got / FirstOrderGain(s, f)), 0.0, 0.01);
        }
        for (bool scaled : {false, true}) {
            const double gain = 1.6;
            const double p = 0.4;
            // At 3000 Hz the prewarped value tan(0.1963) = 0.1989 is 1.3 percent above its
            // argument, while at 100 Hz the two nearly agree. That is why the scaled form gets the
            // wider tolerance.
            const double band = scaled ? 3000.0 : 100.0;
            double s[6];
            // The display section takes the square of the kernel's gain: 1.6 for the kernel
            // becomes 2.56 here.
            scaled ? K::ScaledCircuitBandResponseSection(s, kRate, band, gain * gain, p)
                   : K::CircuitBandResponseSection(s, kRate, band, gain * gain, p);
            K::SvfKernelState st(kRate, 1);
            const double got = SineGain(
                [&](double x) {
                    return scaled ? K::ScaledCircuitBandKernel(st, x, band, gain, p)
                                  : K::CircuitBandKernel(st, x, band, gain, p);
                },
                f);
            // The kernel prewarps at the band frequency, the display maps without prewarping.
            EXPECT_NEAR(20 * std::log10(got / SectionGain(s, f)), 0.0, scaled ? 0.1 : 0.02) << scaled;
        }
    }
}

TEST(DynamicBandKernels, BlockFormsEqualThePerSampleKernel)
{
    const std::vector<double> noise = FilterTest::Noise(2 * 300, 9);
    std::vector<float> gains(300);
    std::vector<float> settings(300);
    for (int i = 0; i < 300; ++i) {
        // Gains run from 0.5 to 1.5 and settings from 0.1 to 0.9, one of each per frame; both
        // interleaved channels share them.
        gains[static_cast<std::size_t>(i)] = static_cast<float>(1.0 + 0.5 * std::sin(i * 0.05));
        settings[static_cast<std::size_t>(i)] = static_cast<float>(0.5 + 0.4 * std::cos(i * 0.03));
    }
    std::vector<float> mono(noise.begin(), noise.begin() + 300);
    std::vector<float> interleaved(noise.begin(), noise.end());
    K::SvfKernelState a(kRate, 1);
    K::SvfKernelState b(kRate, 1);
    K::SvfKernelState c(kRate, 2);
    K::SvfKernelState d(kRate, 2);
    std::vector<float> expectedMono(300);
    std::vector<float> expectedInterleaved(600);
    // The expected values must be computed first, because the block forms below overwrite mono and
    // interleaved in place.
    for (int i = 0; i < 300; ++i) {
        const std::size_t k = static_cast<std::size_t>(i);
        expectedMono[k] = static_cast<float>(K::CircuitBandKernel(a, mono[k], 250.0, gains[k], settings[k]));
        for (int ch = 0; ch < 2; ++ch) {
            expectedInterleaved[2 * k + static_cast<std::size_t>(ch)] =
                static_cast<float>(K::ScaledCircuitBandKernel(
                    c, ch, interleaved[2 * k + static_cast<std::size_t>(ch)], 4000.0, gains[k], settings[k]));
        }
    }
    XqTest::AllocationCounter counter;
    K::CircuitBandKernel(b, 300, mono.data(), 250.0, gains.data(), settings.data());
    K::ScaledCircuitBandKernelInterleaved(d, 300, interleaved.data(), 4000.0, gains.data(), settings.data());
    // A call with zero frames must leave the already processed samples alone. The comparison is
    // exact, so block and per-sample forms have to do the same arithmetic.
    K::CircuitBandKernel(b, 0, mono.data(), 250.0, gains.data(), settings.data());
    EXPECT_EQ(counter.Count(), 0u);
    EXPECT_EQ(mono, expectedMono);
    EXPECT_EQ(interleaved, expectedInterleaved);
}

TEST(DynamicBandKernels, CoupledKernelIsSilentForSilenceAndStaysBounded)
{
    K::CoupledKernelState st(kRate, 1);
    for (int i = 0; i < 100; ++i) {
        // Silence must give exactly zero, not merely something small, so the kernel may add no
        // offset of its own.
        ASSERT_EQ(K::CoupledKernel(st, 0, 0.0, 1000.0, 0.7, 1.5, 0.8), 0.0);
    }
    double peak = 0.0;
    for (double v : FilterTest::Noise(20000, 6)) {
        peak = std::max(peak, std::abs(K::CoupledKernel(st, 0, v, 1000.0, 0.7, 1.5, 0.8)));
    }
    EXPECT_TRUE(std::isfinite(peak));
    EXPECT_LT(peak, 100.0);
    K::CoupledKernelState copy(st);
    copy.Reset();
    EXPECT_EQ(copy.s1[0], 0.0);
    K::CoupledKernelState moved(std::move(copy));
    EXPECT_EQ(moved.s1.size(), 1u);
}

TEST(PeakHoldFollower, CapturesHoldsAndReleasesWithoutPassingTheInput)
{
    // Rest 0, hold 1 ms (48 samples), release 10 ms, tolerance 1e-4.
    DSP::PeakHoldFollower f(48000.0f, 1.0f, 10.0f, 0.0f, false, false, 1e-4f);
    EXPECT_EQ(f.Process(0.8f), 0.8f);
    // The captured sample and these 47 calls make up the 48 samples of hold. The next call takes
    // the first release step, with c about 0.00208, and lands near 0.7983.
    for (int i = 0; i < 47; ++i) {
        ASSERT_EQ(f.Process(0.1f), 0.8f) << i;
    }
    const float released = f.Process(0.0f);
    const float c = 1.0f - std::exp(-1.0f / (10.0f * 0.001f * 48000.0f));
    EXPECT_FLOAT_EQ(released, 0.8f + (0.0f - 0.8f) * c);
    // Not below an input that is still above the rest value.
    float v = released;
    // Towards the rest value alone, 5000 samples would decay to almost nothing. The release
    // reaches 0.3 after roughly 470 samples and then has to stay there.
    for (int i = 0; i < 5000; ++i) {
        v = f.Process(0.3f);
    }
    EXPECT_EQ(v, 0.3f);
    // Downward captures mirror the upward ones; the tolerance snaps to rest.
    EXPECT_EQ(f.Process(-0.5f), -0.5f);
    // An exponential only approaches zero, so the exact comparison below depends on the tolerance.
    // From -0.5 it takes about 4100 samples, hold included, to come within 1e-4.
    for (int i = 0; i < 20000; ++i) {
        v = f.Process(0.0f);
    }
    EXPECT_EQ(v, 0.0f);
    DSP::PeakHoldFollower up(48000.0f, 0.0f, 0.0f, 1.0f, true, false, 0.0f);
    EXPECT_EQ(up.Process(0.2f), 1.0f); // no downward capture; zero release snaps back at once
    EXPECT_EQ(up.Process(3.0f), 3.0f);
    // Reset goes back to the rest value, which is 1 here, not to zero.
    up.Reset();
    EXPECT_EQ(up.GetValue(), 1.0f);
}

} // namespace

} // namespace DynamicBandKernelsTests
