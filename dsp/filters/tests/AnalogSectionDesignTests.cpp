/*
 * Checks analog filter sections and the digital sections derived from them, mostly by comparing
 * magnitude responses instead of coefficients. Analog evaluates a six-value section at a frequency
 * in Hz and serves as the reference for the Butterworth, passive shelf and tone shelf designs.
 * Digital sections are measured through IIRDesign::BiquadMagnitudeAt, or in a Python script that
 * builds a scipy reference. Cascades are compared as the product of their sections, each taking
 * six consecutive doubles.
 */
#include "dsp/filters/AnalogShelfDesign.h"
#include "dsp/filters/ButterworthDesign.h"
#include "dsp/filters/IIRDesign.h"
#include "dsp/filters/detail/PassiveShelf.h"
#include "dsp/filters/tests/FilterOracle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdio>
#include <numbers>
#include <vector>

namespace AnalogSectionDesignTests {

namespace {

namespace F = DSP::Filter;
using DSP::IIRDesign;
constexpr double kPi = std::numbers::pi;

// Coefficients run in ascending powers: s[0..2] is the numerator and s[3..5] the denominator, each
// evaluated by Horner's scheme at j*2*pi*f. The section {1, 0, 0, 1, 0, 0} therefore gives 1 at
// every frequency, and s[0] / s[3] is the gain at zero frequency.
std::complex<double> Analog(const double* s, double f)
{
    const std::complex<double> x(0.0, 2.0 * kPi * f);
    return (s[0] + x * (s[1] + x * s[2])) / (s[3] + x * (s[4] + x * s[5]));
}

TEST(ButterworthDesign, PrototypeFactorsAndSectionCounts)
{
    EXPECT_EQ(F::GetSectionCount(1), 1);
    // An odd order needs a section of its own for the single real pole, so order 3 takes two
    // sections, as many as order 4.
    EXPECT_EQ(F::GetSectionCount(3), 2);
    EXPECT_EQ(F::GetSectionCount(4), 2);
    const F::ButterworthFactor first = F::ButterworthSection(0, 3);
    EXPECT_NEAR(first.y, 1.0, 1e-15);
    EXPECT_EQ(first.z, 1.0);
    const F::ButterworthFactor last = F::ButterworthSection(1, 3);
    EXPECT_EQ(last.y, 1.0);
    EXPECT_EQ(last.z, 0.0);
    double one[6];
    F::DesignButterworthHighPassAnalog(1, one, 100.0);
    // A Butterworth filter of any order passes sqrt(0.5), about -3 dB, at its cutoff.
    EXPECT_NEAR(std::abs(Analog(one, 100.0)), std::sqrt(0.5), 1e-12);
}

// Bilinear forms equal scipy.signal.butter (prewarped at the cutoff) in response.
TEST(ButterworthDesign, BilinearFormsMatchScipyButter)
{
    for (int order : {1, 2, 3, 6, 7}) {
        for (bool high : {false, true}) {
            std::vector<double> s(6 * static_cast<std::size_t>(F::GetSectionCount(order)));
            const double fc = high ? 150.0 : 3000.0;
            high ? F::DesignButterworthHighPassBilinear(order, s.data(), 48000.0, fc)
                 : F::DesignButterworthLowPassBilinear(order, s.data(), 48000.0, fc);
            // The sections arrive as L[0] and the parameters as L[1]. Only the largest magnitude
            // difference over 300 points from 10 Hz to 23 kHz comes back, so how poles and gain
            // are shared out among the sections does not matter.
            const std::vector<double> r = FilterTest::Oracle(
                "s, n, fc, hp = L[0].reshape(-1, 6), int(L[1][0]), L[1][1], L[1][2] > 0\n"
                "ref = sg.butter(n, fc, btype='highpass' if hp else 'lowpass', fs=48000, output='sos')\n"
                "f = np.geomspace(10, 23000, 300)\n"
                "out(np.abs(np.abs(sg.sosfreqz(s, worN=f, fs=48000)[1]) - np.abs(sg.sosfreqz(ref, worN=f, "
                "fs=48000)[1])).max())\n",
                {s, {static_cast<double>(order), fc, high ? 1.0 : 0.0}});
            ASSERT_EQ(r.size(), 1u);
            EXPECT_LT(r[0], 1e-9) << order << (high ? " high" : " low");
        }
    }
}

TEST(ButterworthDesign, MatchedFormsFollowTheAnalogResponse)
{
    IIRDesign designer(48000.0f);
    for (int order : {2, 4, 5, 8}) {
        for (bool high : {false, true}) {
            const double fc = high ? 200.0 : 1000.0;
            std::vector<double> s(6 * static_cast<std::size_t>(F::GetSectionCount(order)));
            std::vector<double> analog(s.size());
            if (high) {
                F::DesignButterworthHighPassMatched(designer, order, s.data(), fc);
                F::DesignButterworthHighPassAnalog(order, analog.data(), fc);
            } else {
                F::DesignButterworthLowPassMatched(designer, order, s.data(), fc);
                F::DesignButterworthLowPassAnalog(order, analog.data(), fc);
                // Only the low-pass has a gain to check at zero frequency. The high-pass blocks
                // it, so the product there would be zero.
                double dc = 1.0;
                for (int j = 0; j < F::GetSectionCount(order); ++j) {
                    dc *= IIRDesign::BiquadMagnitudeAt(s.data() + 6 * j, 0.0);
                }
                EXPECT_NEAR(dc, 1.0, 1e-12);
            }
            double worst = 0.0;
            for (double f = 20.0; f < 12000.0; f *= 1.05) {
                double digital = 1.0;
                double prototype = 1.0;
                for (int j = 0; j < F::GetSectionCount(order); ++j) {
                    digital *= IIRDesign::BiquadMagnitudeAt(s.data() + 6 * j, 2.0 * kPi * f / 48000.0);
                    prototype *= std::abs(Analog(analog.data() + 6 * j, f));
                }
                // Below 0.01 (-40 dB) the decibel ratio would be ruled by tiny absolute
                // differences deep in the stop band, so those points are left out.
                if (prototype > 0.01) {
                    worst = std::max(worst, std::abs(20.0 * std::log10(digital / prototype)));
                }
            }
            std::printf("matched Butterworth %s order %d: worst %.4f dB\n", high ? "high" : "low", order,
                        worst);
            EXPECT_LT(worst, 0.2) << order << (high ? " high" : " low");
        }
    }
}

TEST(AnalogShelfDesign, PassiveShelvesIdentityInverseAndPlateaus)
{
    double s[6];
    // A gain of 0.005 dB, of either sign, gives the exact identity section, hence the comparison
    // without a tolerance.
    F::DesignPassiveLowShelfAnalog(s, 100.0, 0.005, 0.5);
    EXPECT_EQ(std::vector<double>(s, s + 6), (std::vector<double>{1, 0, 0, 1, 0, 0}));
    F::DesignPassiveHighShelfAnalog(s, 100.0, -0.005, 0.5);
    EXPECT_EQ(std::vector<double>(s, s + 6), (std::vector<double>{1, 0, 0, 1, 0, 0}));
    for (double g : {3.0, 10.0, 18.0}) {
        for (double q : {0.0, 0.5, 1.0}) {
            double boost[6];
            double cut[6];
            F::DesignPassiveLowShelfAnalog(boost, 120.0, g, q);
            F::DesignPassiveLowShelfAnalog(cut, 120.0, -g, q);
            for (double f = 5.0; f < 20000.0; f *= 1.5) {
                // Boost and cut of equal size undo each other: the product of their responses has
                // magnitude 1 at each test frequency.
                ASSERT_NEAR(std::abs(Analog(boost, f) * Analog(cut, f)), 1.0, 1e-9)
                    << g << " " << q << " " << f;
            }
            EXPECT_GT(boost[0] / boost[3], 1.0);
            EXPECT_NEAR(std::abs(Analog(boost, 1e7)), 1.0, 1e-3); // flat at high frequencies
            double high[6];
            F::DesignPassiveHighShelfAnalog(high, 5000.0, g, q);
            EXPECT_NEAR(std::abs(Analog(high, 1.0)), 1.0, 1e-3);
            // Mirrored about f: the high shelf at f^2 / x is the low shelf at x.
            double low[6];
            F::DesignPassiveLowShelfAnalog(low, 5000.0, g, q);
            // For example, 5000 * 5000 / 700 is about 35714 Hz, as far above 5000 Hz in ratio as
            // 700 Hz lies below it. Only magnitudes are compared.
            EXPECT_NEAR(std::abs(Analog(high, 5000.0 * 5000.0 / 700.0)), std::abs(Analog(low, 700.0)), 1e-9);
        }
    }
    double digital[6];
    F::DesignPassiveLowShelf(digital, 48000.0, 120.0, 6.0, 0.5);
    F::DesignPassiveLowShelfAnalog(s, 120.0, 6.0, 0.5);
    // A prewarped bilinear map is exact at its prewarping frequency and bends the axis elsewhere,
    // so digital and analog shelf are compared at 120 Hz alone.
    EXPECT_NEAR(IIRDesign::BiquadMagnitudeAt(digital, 2.0 * kPi * 120.0 / 48000.0),
                std::abs(Analog(s, 120.0)), 1e-9);
}

// At a level of 13.1 (about 22.35 dB) the pot setting is singular; the section stays finite and
// equal to the limit of its neighbours.
TEST(AnalogShelfDesign, PassiveShelfStaysFiniteAtItsSingularGain)
{
    for (bool cut : {false, true}) {
        double s[6];
        double near[6];
        F::detail::PassiveLowShelfFromLevel(s, 100.0, 13.1, 0.7, cut);
        // The neighbour lies one part in 1e9 below the singular level, close enough for the
        // responses to agree within a relative 1e-6.
        F::detail::PassiveLowShelfFromLevel(near, 100.0, 13.1 * (1.0 - 1e-9), 0.7, cut);
        for (double v : s) {
            ASSERT_TRUE(std::isfinite(v));
        }
        for (double f = 5.0; f < 20000.0; f *= 2.0) {
            EXPECT_NEAR(std::abs(Analog(s, f)), std::abs(Analog(near, f)), 1e-6 * std::abs(Analog(near, f)))
                << f;
        }
    }
}

TEST(AnalogShelfDesign, ToneStackShelves)
{
    double s[6];
    F::DesignToneBassShelfAnalog(s, 100.0, 0.0, -12.0, 12.0);
    // At a setting of 0 the numerator equals the denominator only to rounding, so this compares
    // with a relative tolerance, unlike the exact identities below.
    EXPECT_NEAR(s[0], s[3], 1e-9 * s[3]);
    EXPECT_NEAR(s[1], s[4], 1e-9 * std::abs(s[4]));
    for (double d : {-9.0, -3.0, 4.0, 12.0, 20.0}) {
        F::DesignToneBassShelfAnalog(s, 100.0, d, -12.0, 12.0);
        const double clamped = std::clamp(d, -12.0, 12.0);
        // The gain at zero frequency is twice the clamped setting in decibels: 20 is clamped to 12
        // and gives 24 dB, while -9 gives -18 dB.
        EXPECT_NEAR(20.0 * std::log10(s[0] / s[3]), 2.0 * clamped, 1e-9);
        EXPECT_NEAR(std::abs(Analog(s, 1e7)), 1.0, 1e-3);
    }
    // A setting of -500 is not clamped to -12 but yields the identity section, and so does a range
    // of zero width.
    F::DesignToneBassShelfAnalog(s, 100.0, -500.0, -12.0, 12.0);
    EXPECT_EQ(std::vector<double>(s, s + 6), (std::vector<double>{1, 0, 0, 1, 0, 0}));
    F::DesignToneBassShelfAnalog(s, 100.0, 0.0, 0.0, 0.0);
    EXPECT_EQ(std::vector<double>(s, s + 6), (std::vector<double>{1, 0, 0, 1, 0, 0}));

    double t[4];
    F::DesignToneTrebleShelfAnalog(t, 3000.0, 0.0);
    EXPECT_EQ(std::vector<double>(t, t + 4), (std::vector<double>{1, 1, 1, 1}));
    for (double g : {-10.0, -2.0, 3.0, 12.0}) {
        F::DesignToneTrebleShelfAnalog(t, 3000.0, g);
        // This section is first order, with the numerator in t[0..1] and the denominator in
        // t[2..3]. Equal t[0] and t[2] mean unity gain at zero frequency, and t[1] / t[3] is the
        // limit at high frequencies.
        EXPECT_EQ(t[0], t[2]);
        EXPECT_NEAR(20.0 * std::log10(t[1] / t[3]), g, 1e-9) << g;
    }
}

} // namespace

} // namespace AnalogSectionDesignTests
