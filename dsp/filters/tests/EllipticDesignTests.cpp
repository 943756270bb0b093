/*
 * Checks an elliptic filter design from the elliptic functions up to finished filter sections. K,
 * Sn, Cd and InverseSn are tested first, then the order and selectivity formulas, then the
 * designed sections. Reference values come from SciPy: FilterTest::Oracle gets a script together
 * with number lists, and the script returns a flat list. Sections are rows of six coefficients, b0
 * b1 b2 a0 a1 a2, as in SciPy's sos layout.
 */
#include "dsp/filters/EllipticDesign.h"
#include "dsp/filters/tests/FilterOracle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace EllipticDesignTests {

namespace {

namespace E = DSP::Filter::Elliptic;
using Complex = std::complex<double>;

TEST(EllipticDesign, CompleteIntegralSnAndCdMatchScipy)
{
    // Five Landen steps are exact to rounding up to k = 0.99; nearer 1 they lose digits.
    const std::vector<double> moduli = {0.0, 0.1, 0.5, 0.8796918727, 0.99, 0.999999, 1.0 - 1e-14};
    const std::vector<double> us = {0.0, 0.1, 0.37, 0.5, 0.9, 1.0, 1.5};
    // Values are stored per modulus as K followed by seven pairs of sn and cd, 15 in a row. The
    // script must produce the same order, since the two lists are compared by index.
    std::vector<double> got;
    for (double k : moduli) {
        got.push_back(E::K(k));
        for (double u : us) {
            got.push_back(E::Sn(Complex(u, 0.0), k).real());
            got.push_back(E::Cd(Complex(u, 0.0), k).real());
        }
    }
    // Arguments u are in units of the quarter period, so the script multiplies by K. SciPy takes
    // the parameter m = k * k rather than the modulus, and cd is formed as cn / dn.
    const std::vector<double> expected =
        FilterTest::Oracle("r = []\n"
                           "for k in L[0]:\n"
                           "    K = sp.ellipk(k * k)\n"
                           "    r.append(K)\n"
                           "    for u in L[1]:\n"
                           "        sn, cn, dn, ph = sp.ellipj(u * K, k * k)\n"
                           "        r += [sn, cn / dn]\n"
                           "out(r)\n",
                           {moduli, us});
    ASSERT_EQ(expected.size(), got.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        // The last modulus sits in the asymptotic branch of K, good to about 1e-9 there.
        const double tolerance = i < 5 * 15 ? 1e-12 : 1e-4;
        EXPECT_NEAR(got[i], expected[i], tolerance * std::max(1.0, std::abs(expected[i]))) << i;
    }
    EXPECT_DOUBLE_EQ(E::K(0.0), std::numbers::pi / 2.0);
}

TEST(EllipticDesign, InverseSnAndDegreeEquation)
{
    for (double k : {0.2, 0.7, 0.95}) {
        for (double u : {0.0, 0.25, 0.6, 0.99}) {
            const Complex back = E::InverseSn(E::Sn(Complex(u, 0.0), k), k);
            EXPECT_NEAR(back.real(), u, 1e-9) << k << " " << u;
            EXPECT_NEAR(back.imag(), 0.0, 1e-9);
        }
        // One quarter period is u = 1, where sn peaks at 1; cd starts from that same value at u =
        // 0.
        EXPECT_NEAR(E::Sn(Complex(1.0, 0.0), k).real(), 1.0, 1e-12);
        EXPECT_NEAR(E::Cd(Complex(0.0, 0.0), k).real(), 1.0, 1e-12);
    }
    // Follows from 0.025 dB ripple and 90 dB attenuation: sqrt((10^0.0025 - 1) / (10^9 - 1)) =
    // 0.07598 / 31622.8 = 2.4027e-6.
    EXPECT_NEAR(E::EqualizerDiscrimination(), 2.40272e-06, 1e-10);
    EXPECT_NEAR(E::EqualizerSelectivity(), 0.8796615720, 1e-9); // scipy: nome with ellipk, ellipkm1
    EXPECT_NEAR(E::ExactOrder(1.0, -0.025, 1.0 / E::EqualizerSelectivity(), -90.0), 12.0, 1e-4);
    EXPECT_NEAR(E::DiscriminationFromSelectivity(12, E::EqualizerSelectivity()) /
                    E::EqualizerDiscrimination(),
                1.0, 2e-3);
    // An edge at 1150 Hz is wider than order 12 needs, so the exact order lies below 12 and is
    // rounded up. The returned stopband edge is the one order 12 reaches, about 1136.8 Hz.
    const E::OrderEstimate estimate = E::MinimumOrder(1000.0, -0.025, 1150.0, -90.0);
    EXPECT_EQ(estimate.order, 12);
    EXPECT_NEAR(estimate.stopbandEdge, 1000.0 / E::EqualizerSelectivity(), 1e-6);
}

// Same response as scipy.signal.ellip(12, 0.025, 90, fp, fs=fs, output='sos'), whose even orders
// start the passband at -0.025 dB where these start at unity gain: one constant factor apart.
TEST(EllipticDesign, OrderTwelveMatchesScipyEllip)
{
    for (auto [type, fp] : {std::pair{E::kLowPass, 1000.0}, std::pair{E::kHighPass, 3000.0},
                            std::pair{E::kLowPass, 15000.0}, std::pair{E::kHighPass, 60.0}}) {
        SCOPED_TRACE(fp);
        // Order 12 makes six second-order sections of six coefficients, 36 values.
        std::vector<double> sections(36);
        E::DesignEqualizerSections(type, sections, 48000.0, fp);
        // Compares both responses at 800 geometrically spaced frequencies up to 23900 Hz, just
        // under Nyquist. The reference is first raised by 0.025 dB to remove the constant factor.
        // Four numbers come back: largest passband difference in dB, largest linear difference,
        // highest level outside the passband, and largest pole radius of the first section.
        const std::vector<double> r = FilterTest::Oracle(
            "s, fp, hp = L[0].reshape(-1, 6), L[1][0], L[1][1] > 0\n"
            "ref = sg.ellip(12, 0.025, 90, fp, btype='highpass' if hp else 'lowpass', fs=48000, "
            "output='sos')\n"
            "f = np.geomspace(10, 23900, 800)\n"
            "w, h = sg.sosfreqz(s, worN=f, fs=48000)\n"
            "w, g = sg.sosfreqz(ref, worN=f, fs=48000)\n"
            "g = g * 10 ** (0.025 / 20)\n"
            "pas = (f <= fp) if not hp else (f >= fp)\n"
            "db = lambda x: 20 * np.log10(np.maximum(np.abs(x), 1e-12))\n"
            "out([np.abs(db(h) - db(g))[pas].max(), np.abs(np.abs(h) - np.abs(g)).max(),\n"
            "     db(h)[~pas].max() if (~pas).any() else 0, np.abs(np.roots(s[0, 3:])).max()])\n",
            {sections, {fp, type == E::kHighPass ? 1.0 : 0.0}});
        ASSERT_EQ(r.size(), 4u);
        EXPECT_LT(r[0], 1e-4); // passband, dB
        EXPECT_LT(r[1], 3e-4); // everywhere, linear
        EXPECT_LT(r[2], 0.03); // never above the passband ripple
        EXPECT_LT(r[3], 1.0);
    }
}

TEST(EllipticDesign, OddOrderEndsWithAFirstOrderSectionAndWrongViewIsUntouched)
{
    std::vector<double> sections;
    // The vector form sizes its output: order 5 needs two second-order sections and one
    // first-order section, 18 values. The last section starts at index 12, so 14 is b2, 16 is a1
    // and 17 is a2.
    E::DesignSections(E::kLowPass, sections, 5, 48000.0, 2000.0, -0.5, 2600.0, -60.0);
    ASSERT_EQ(sections.size(), 18u);
    // The real pole's section is a true first-order section.
    EXPECT_EQ(sections[14], 0.0);
    EXPECT_EQ(sections[17], 0.0);
    EXPECT_LT(std::abs(sections[16]), 1.0);
    // Order 12 needs 36 values and this view has 30. The explicit span selects the form that
    // cannot resize, and the 7.0 fill shows that nothing was written.
    std::vector<double> wrong(30, 7.0);
    E::DesignSections(E::kLowPass, std::span<double>(wrong), 12, 48000.0, 2000.0, -0.025, 2300.0, -90.0);
    EXPECT_EQ(wrong, std::vector<double>(30, 7.0));
}

} // namespace

} // namespace EllipticDesignTests
