/*
 * Checks two filter designers against worked numbers and against properties the results must have.
 * The band designers each fill two biquad sections, and the tests compare their coefficients with
 * tables, then measure the cascade's response in decibels. The allpass designer turns a sampled
 * curve into one section per requested count, and its result is compared with a worked table and,
 * for a constant curve, with a closed formula.
 */
#include "dsp/blocks/AllpassDesign.h"
#include "dsp/blocks/FourthOrderBand.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>

namespace {

using namespace DSP;

// Evaluates the cascade on the unit circle. Here z stands for one sample of delay, hence the
// negative angle, so b1 multiplies z and b2 multiplies z squared. Section responses multiply,
// which adds their decibels.
double MagnitudeDb(const BiquadCoefficients* s, int count, double fs, double f)
{
    const std::complex<double> z = std::polar(1.0, -2 * M_PI * f / fs);
    std::complex<double> h = 1.0;
    for (int i = 0; i < count; ++i) {
        h *= (s[i].b0 + s[i].b1 * z + s[i].b2 * z * z) / (s[i].a0 + s[i].a1 * z + s[i].a2 * z * z);
    }
    return 20 * std::log10(std::abs(h));
}

// The table order is b0, b1, b2, a1, a2. The missing a0 must be exactly 1, since sections are
// expected to arrive already normalised.
void ExpectSection(const BiquadCoefficients& s, const double (&v)[5])
{
    EXPECT_NEAR(s.b0, v[0], 5e-8);
    EXPECT_NEAR(s.b1, v[1], 5e-8);
    EXPECT_NEAR(s.b2, v[2], 5e-8);
    EXPECT_DOUBLE_EQ(s.a0, 1.0);
    EXPECT_NEAR(s.a1, v[3], 5e-8);
    EXPECT_NEAR(s.a2, v[4], 5e-8);
}

TEST(FourthOrderBand, WorkedTables)
{
    BiquadCoefficients peak[2], band[2];
    DesignFourthOrderPeak(peak, 48000, 1000, 6, std::sqrt(0.5), 1);
    ExpectSection(peak[0], {1.02814094, -1.86994249, 0.88097350, -1.87457445, 0.90448248});
    ExpectSection(peak[1], {1.00416394, -1.93871974, 0.94147163, -1.93764866, 0.94670665});
    DesignFourthOrderBandPass(band, 48000, 1000, std::sqrt(0.5), 1);
    ExpectSection(band[0], {0.93322983, -1.86645967, 0.93322983, -1.84977362, 0.88314571});
    ExpectSection(band[1], {0.00416214, 0.00832427, 0.00416214, -1.93370399, 0.94170417});
    EXPECT_NEAR(MagnitudeDb(peak, 2, 48000, 1000), 6.0, 1e-9);
    EXPECT_NEAR(MagnitudeDb(peak, 2, 48000, 500), 1.03, 0.01);
    EXPECT_NEAR(MagnitudeDb(peak, 2, 48000, 2000), 1.01, 0.01);
    EXPECT_NEAR(MagnitudeDb(band, 2, 48000, 1000), 0.0, 1e-9);
    EXPECT_NEAR(MagnitudeDb(band, 2, 48000, 500), -7.9, 0.05);
    EXPECT_NEAR(MagnitudeDb(band, 2, 48000, 2000), -7.9, 0.05);
}

TEST(FourthOrderBand, QFloorZeroGainAndInverse)
{
    BiquadCoefficients a[2], b[2], c[2];
    DesignFourthOrderBandPass(a, 44100, 3000, 0.3, 0.7);
    DesignFourthOrderBandPass(b, 44100, 3000, 0.5, 0.7);
    DesignFourthOrderBandPass(c, 44100, 3000, 0.5001, 0.7);
    // The three designs differ only in the fourth argument, and exact equality shows that 0.3, 0.5
    // and 0.5001 all lead to the same coefficients.
    for (int s = 0; s < 2; ++s) {
        for (int i = 0; i < 6; ++i) {
            EXPECT_EQ(a[s].data()[i], c[s].data()[i]);
            EXPECT_EQ(b[s].data()[i], c[s].data()[i]);
        }
    }
    BiquadCoefficients flat[2];
    DesignFourthOrderPeak(flat, 48000, 500, 0, 1, 1);
    for (const auto& s : flat) {
        // With 0 dB gain each numerator equals its denominator, so the section passes the signal
        // unchanged.
        EXPECT_NEAR(s.b0, 1, 1e-15);
        EXPECT_NEAR(s.b1, s.a1, 1e-15);
        EXPECT_NEAR(s.b2, s.a2, 1e-15);
    }
    BiquadCoefficients up[2], down[2];
    DesignFourthOrderPeak(up, 48000, 800, 9, 0.9, 1.3);
    DesignFourthOrderPeak(down, 48000, 800, -9, 0.9, 1.3);
    // Gains of +9 and -9 dB must be exact inverses, so their decibels cancel at each frequency and
    // not just at the 800 Hz centre.
    for (double f : {50.0, 400.0, 800.0, 1500.0, 9000.0}) {
        EXPECT_NEAR(MagnitudeDb(up, 2, 48000, f) + MagnitudeDb(down, 2, 48000, f), 0.0, 1e-9) << f;
    }
    EXPECT_NEAR(MagnitudeDb(up, 2, 48000, 800), 9.0, 1e-9);
    // Section 1 holds the poles above 1 rad/s.
    AnalogBiquad analog[2];
    // A centre of 1 / (2 * pi) Hz is 1 rad/s, which makes d0 directly comparable with 1.
    AnalogFourthOrderPeak(analog, 1 / (2 * M_PI), 9, 0.9, 1.3);
    EXPECT_GT(analog[0].d0, 1.0);
    EXPECT_LT(analog[1].d0, 1.0);
}

TEST(AllpassDesign, WorkedExampleAndConstantCurve)
{
    float v[129];
    for (int k = 0; k < 129; ++k) {
        v[k] = 10.0f + 5.0f * std::sin(k / 20.0f);
    }
    BiquadCoefficients s[4];
    DesignDispersionAllpass(v, 129, 4, s);
    const double b0[4] = {0.089824, 0.128757, 0.062300, 0.009284};
    const double b1[4] = {-0.573601, -0.481548, -0.071177, 0.149041};
    for (int j = 0; j < 4; ++j) {
        EXPECT_NEAR(s[j].b0, b0[j], 2e-6) << j;
        EXPECT_NEAR(s[j].b1, b1[j], 2e-6) << j;
        // An allpass has a numerator that is its denominator reversed: b2 equals a0, b1 equals a1
        // and b0 equals a2.
        EXPECT_EQ(s[j].b2, 1.0);
        EXPECT_EQ(s[j].a1, s[j].b1);
        EXPECT_EQ(s[j].a2, s[j].b0);
    }
    float flat[65];
    for (float& x : flat) {
        x = 3.0f;
    }
    BiquadCoefficients e[4];
    DesignDispersionAllpass(flat, 65, 4, e);
    // Each section takes an area of N bins times the offset curve value.
    const double width = 128.0 / (3.0 + (4 * 128.0 - (65 * 3.0 - 3.0)) / 65.0);
    for (int j = 0; j < 4; ++j) {
        EXPECT_NEAR(e[j].b0, e[0].b0, 1e-6);
        // Section j is centred (j + 0.5) widths up, at 2 * pi / 128 radians per bin, so the first
        // centre lies near 0.397 rad.
        const double t = (2 * j + 1) * width * M_PI / 128.0;
        // A pole pair of radius r at angle t has a2 = r * r and a1 = -2 * r * cos(t). Here b0 is
        // a2 and b1 is a1, so the root of b0 is the radius.
        EXPECT_NEAR(e[j].b1, -2 * std::sqrt(e[j].b0) * std::cos(t), 1e-5) << j;
    }
}

} // namespace
