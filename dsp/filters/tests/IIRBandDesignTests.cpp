/*
 * Measures the biquad designs of IIRDesign against analog prototypes evaluated by SciPy, then
 * against exact results for special inputs, and last over a grid of extreme parameters. Each
 * section is six doubles, b0 b1 b2 a0 a1 a2, and a cascade stores its sections back to back.
 * Cases() pairs a design call with the polynomials of its prototype; the table test runs the call,
 * samples the digital magnitude and sends both to one oracle script. The later tests call the
 * designer directly and look at the coefficients themselves.
 */
#include "dsp/filters/IIRDesign.h"
#include "dsp/filters/tests/FilterOracle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

namespace IIRBandDesignTests {

namespace {

using DSP::IIRDesign;
constexpr double kPi = std::numbers::pi;
constexpr double kFs = 48000.0;

// One row of the table. The design call and b/a have to describe the same frequency, gain and Q,
// otherwise the measured error compares two different filters.
struct BandCase {
    std::string name;
    // Designs into the sections; returns the section count.
    std::function<int(IIRDesign&, double*)> design;
    // Analog prototype: numerator and denominator in descending powers of s (scipy's order).
    std::vector<double> b;
    std::vector<double> a;
    // Largest error in dB allowed up to fs/4 and up to 20 kHz.
    double lowLimit;
    double highLimit;
};

std::vector<BandCase> Cases()
{
    std::vector<BandCase> cases;
    // Hertz to radians per second, the unit of the analog polynomials: 1000 Hz gives about 6283.2.
    const auto w = [](double f) { return 2.0 * kPi * f; };
    for (auto [f, q] : {std::pair{1000.0, 0.7071}, std::pair{5000.0, 2.0}, std::pair{15000.0, 0.7}}) {
        const double w0 = w(f);
        // The prototype is w0^2 / (s^2 + (w0/q) s + w0^2), with gain 1 at DC and gain q at w0. The
        // lambdas capture by value because they run after Cases() has returned.
        cases.push_back({"LowPass " + std::to_string(int(f)) + " Q" + std::to_string(q),
                         [f, q](IIRDesign& d, double* s) {
                             d.DesignLowPass(s, f, q);
                             return 1;
                         },
                         {w0 * w0},
                         {1.0, w0 / q, w0 * w0},
                         0.05,
                         f > 10000 ? 1.5 : 0.3});
    }
    for (auto [f, q] : {std::pair{100.0, 0.7071}, std::pair{2000.0, 3.0}}) {
        const double w0 = w(f);
        // Same denominator as the low-pass with s^2 on top, so the gain tends to 1 at high
        // frequencies and to 0 at DC.
        cases.push_back({"HighPass " + std::to_string(int(f)) + " Q" + std::to_string(q),
                         [f, q](IIRDesign& d, double* s) {
                             d.DesignHighPass(s, f, q);
                             return 1;
                         },
                         {1.0, 0.0, 0.0},
                         {1.0, w0 / q, w0 * w0},
                         0.05,
                         0.3});
    }
    for (auto [f, g, slope, high] : {std::tuple{200.0, 6.0, 1.0, false}, std::tuple{1000.0, -6.0, 0.5, false},
                                     std::tuple{5000.0, 4.0, 1.0, true}}) {
        const double w0 = w(f);
        // The shelf reaches A^2, not A, at its plateau, so g in dB counts half of the full step: g
        // = 6 gives A = 1.995 and a plateau of A^2 = 3.98, about 12 dB. At w0 the gain is exactly
        // A.
        const double A = std::pow(10.0, g / 20.0);
        // Damping term of the shelf. A slope of 1 cancels the first part and leaves sqrt(2) for
        // every gain; slope 0.5 with g = -6 gives sqrt(2.4965 + 2) = 2.12.
        const double k = std::sqrt((A + 1.0 / A) * (1.0 / slope - 1.0) + 2.0);
        BandCase c;
        c.name = std::string(high ? "HighShelf " : "LowShelf ") + std::to_string(int(f)) + " g" +
                 std::to_string(g);
        c.design = [f, g, slope, high](IIRDesign& d, double* s) {
            high ? d.DesignHighShelf(s, f, g, slope) : d.DesignLowShelf(s, f, g, slope);
            return 1;
        };
        // The high shelf has gain A^2 as s grows and 1 at DC; the low shelf has the two ends
        // swapped.
        if (high) {
            c.b = {A * A, std::pow(A, 1.5) * w0 * k, A * w0 * w0};
            c.a = {1.0, std::sqrt(A) * w0 * k, A * w0 * w0};
        } else {
            c.b = {A, std::pow(A, 1.5) * w0 * k, A * A * w0 * w0};
            c.a = {A, std::sqrt(A) * w0 * k, w0 * w0};
        }
        c.lowLimit = 0.05;
        c.highLimit = 0.5;
        cases.push_back(c);
    }
    for (auto [f, g, q] :
         {std::tuple{1000.0, 6.0, 2.0}, std::tuple{10000.0, -9.0, 4.0}, std::tuple{18000.0, 6.0, 1.0},
          std::tuple{300.0, 6.0, 0.5}, std::tuple{3000.0, -12.0, 0.3}, std::tuple{100.0, 12.0, 20.0}}) {
        const double w0 = w(f);
        // The divisor is 40 because the peak gain is the ratio of the two middle coefficients, (A
        // w0/q) / (w0/(A q)) = A^2. For g = 6, A = 1.4125 and A^2 = 1.995, which is 6 dB.
        const double A = std::pow(10.0, g / 40.0);
        // The limits widen with frequency, and the comparisons are strict: the 10 kHz bell still
        // has to stay within 0.2 dB up to 12 kHz, but is allowed 3 dB up to 20 kHz.
        cases.push_back(
            {"Bell " + std::to_string(int(f)) + " g" + std::to_string(g) + " Q" + std::to_string(q),
             [f, g, q](IIRDesign& d, double* s) {
                 d.DesignBell(s, f, g, q);
                 return 1;
             },
             {1.0, A * w0 / q, w0 * w0},
             {1.0, w0 / (A * q), w0 * w0},
             f > 10000 ? 1.0 : 0.2,
             f > 5000 ? 3.0 : 0.5});
    }
    {
        // Eighth-order Butterworth low-pass at 2 kHz as four analog sections.
        const double w0 = w(2000.0);
        std::vector<double> analog;
        std::vector<double> a = {1.0};
        for (int i = 0; i < 4; ++i) {
            // The angles 9, 11, 13 and 15 times pi/16 lie in the left half-plane, so y is positive
            // and each section is stable: 0.390, 1.111, 1.663 and 1.962.
            const double y = -2.0 * std::cos((2.0 * (i + 1) + 8.0 - 1.0) * kPi / 16.0);
            // FitAnalogCascade takes ascending powers of s, the reverse of the b and a rows:
            // numerator 1, then denominator 1 + (y/w0) s + s^2/w0^2.
            analog.insert(analog.end(), {1.0, 0.0, 0.0, 1.0, y / w0, 1.0 / (w0 * w0)});
            // Descending powers for the oracle: s^2/w0^2 + y s/w0 + 1, scaled by w0^2.
            std::vector<double> next(a.size() + 2, 0.0);
            // Multiplies the polynomial so far by s^2 + y w0 s + w0^2. Each pass adds two
            // coefficients, from 1 to 9 after four sections, and the constant term ends as w0^8,
            // which the numerator below matches for unity gain at DC.
            for (std::size_t j = 0; j < a.size(); ++j) {
                next[j] += a[j];
                next[j + 1] += a[j] * y * w0;
                next[j + 2] += a[j] * w0 * w0;
            }
            a = next;
        }
        cases.push_back({"Cascade Butterworth-8 2000",
                         [analog](IIRDesign& d, double* s) {
                             // The pointer refers to the lambda's own copy of the coefficients,
                             // which stays valid after the enclosing block ends.
                             d.FitAnalogCascade(s, analog.data(), 4, DSP::DesignRateOption(8000.0f));
                             return 4;
                         },
                         {std::pow(w0, 8)},
                         a,
                         0.3,
                         1.0});
    }
    return cases;
}

// Magnitude error against the analog prototype (scipy.signal.freqs) where the prototype is within
// 40 dB of its peak, and the largest pole radius (numpy.roots); one table row per shape.
TEST(IIRBandDesign, MagnitudeMatchesTheAnalogPrototypeAndPolesStayInside)
{
    IIRDesign designer(static_cast<float>(kFs));
    std::vector<double> freqs;
    for (int i = 0; i < 120; ++i) {
        // Logarithmic spacing from 20 Hz at i = 0 to 20 kHz at i = 119, about 6 percent per step.
        freqs.push_back(20.0 * std::pow(20000.0 / 20.0, i / 119.0));
    }
    std::printf("%-34s %12s %12s %12s\n", "shape", "err<12k dB", "err<20k dB", "max |pole|");
    for (const BandCase& c : Cases()) {
        // Room for five sections; the longest case writes four, or 24 doubles.
        double sections[30];
        const int count = c.design(designer, sections);
        std::vector<double> mags;
        for (double f : freqs) {
            double m = 1.0;
            for (int j = 0; j < count; ++j) {
                // Magnitudes of sections in series multiply. The angle is in radians per sample,
                // so 12 kHz becomes pi/2.
                m *= IIRDesign::BiquadMagnitudeAt(sections + 6 * j, 2.0 * kPi * f / kFs);
            }
            mags.push_back(m);
        }
        // The rows are unpacked by position, so their order must stay f, m, b, a, s. Errors where
        // the prototype is below 0.01 of its peak are set to zero, since a dB difference deep in a
        // stopband would swamp the result. x[3:] takes a0 a1 a2 of each section, already in
        // descending powers of z for np.roots.
        const std::vector<double> r =
            FilterTest::Oracle("f, m, b, a, s = L\n"
                               "w, h = sg.freqs(b, a, worN=2 * np.pi * f)\n"
                               "e = np.abs(20 * np.log10(m) - 20 * np.log10(np.abs(h)))\n"
                               "e[np.abs(h) < 0.01 * np.abs(h).max()] = 0\n"
                               "poles = [np.abs(np.roots(x[3:])).max() for x in s.reshape(-1, 6)]\n"
                               "out([e[f <= 12000].max(), e.max(), max(poles)])\n",
                               {freqs, mags, c.b, c.a, std::vector<double>(sections, sections + 6 * count)});
        // Has to stop the test here, because the three results are indexed right below.
        ASSERT_EQ(r.size(), 3u) << c.name;
        std::printf("%-34s %12.4f %12.4f %12.7f\n", c.name.c_str(), r[0], r[1], r[2]);
        EXPECT_LT(r[0], c.lowLimit) << c.name;
        EXPECT_LT(r[1], c.highLimit) << c.name;
        // The pole limit is 0.999999; the extra 1e-12 only absorbs rounding in the root
        // computation.
        EXPECT_LE(r[2], 0.999999 + 1e-12) << c.name;
        for (int j = 0; j < 6 * count; ++j) {
            ASSERT_TRUE(std::isfinite(sections[j])) << c.name;
        }
    }
}

// At DC z is 1, so the gain is the sum of the numerator over the sum of the denominator. The
// bell's Q is raised to at least 1, so the rows 0.3 and 0.7071 both test Q = 1, while a failure
// message prints the unraised q.
TEST(IIRBandDesign, LowPassAndMatchedBellHaveUnityGainAtDC)
{
    IIRDesign designer(static_cast<float>(kFs));
    double s[6];
    for (double f : {30.0, 700.0, 4000.0, 12000.0, 23000.0}) {
        for (double q : {0.3, 0.7071, 2.0, 8.0}) {
            designer.DesignLowPass(s, f, q);
            EXPECT_NEAR((s[0] + s[1] + s[2]) / (s[3] + s[4] + s[5]), 1.0, 1e-9) << f << " " << q;
            designer.DesignMatchedBell(s, f, 9.0, std::max(q, 1.0));
            EXPECT_NEAR((s[0] + s[1] + s[2]) / (s[3] + s[4] + s[5]), 1.0, 1e-9) << f << " " << q;
        }
    }
}

// The section 1 0 0 1 0 0 passes the signal unchanged. It is the expected answer for a bell of
// almost no gain, a high-pass at 0 Hz and an all-zero prototype, and the comparison is exact, so a
// nearly neutral filter would fail.
TEST(IIRBandDesign, BellPathsAndDegenerateInputs)
{
    IIRDesign designer(static_cast<float>(kFs));
    double s[6];
    designer.DesignBell(s, 1000.0, 0.000001, 2.0);
    EXPECT_EQ(std::vector<double>(s, s + 6), (std::vector<double>{1, 0, 0, 1, 0, 0}));
    designer.DesignHighPass(s, 0.0, 0.7);
    EXPECT_EQ(std::vector<double>(s, s + 6), (std::vector<double>{1, 0, 0, 1, 0, 0}));
    const double zero[6] = {};
    designer.FitAnalogBiquad(s, zero);
    EXPECT_EQ(std::vector<double>(s, s + 6), (std::vector<double>{1, 0, 0, 1, 0, 0}));
    const double flat[6] = {1, 0, 0, 1, 0, 0};
    designer.FitAnalogBiquad(s, flat);
    EXPECT_EQ(s[0], 1.0);
    EXPECT_EQ(s[3], 1.0);
    // Q = 1 at Nyquist is the matched path; f above Nyquist is fitted without a blend.
    double matched[6];
    designer.DesignBell(s, 24000.0, 6.0, 1.0);
    designer.DesignMatchedBell(matched, 24000.0, 6.0, 1.0);
    EXPECT_EQ(std::vector<double>(s, s + 6), std::vector<double>(matched, matched + 6));
    designer.DesignBell(s, 30000.0, 6.0, 2.0);
    const double w = 2.0 * kPi * 30000.0;
    const double A = std::pow(10.0, 6.0 / 40.0);
    // The bell prototype written out in ascending powers of s. The fitted result is compared bit
    // for bit, so these products have to round as they do inside DesignBell.
    const double analog[6] = {w * w, A * w / 2.0, 1.0, w * w, w / (A * 2.0), 1.0};
    double fitted[6];
    designer.FitAnalogBiquad(fitted, analog, DSP::DesignRateOption(48000.0f));
    EXPECT_EQ(std::vector<double>(s, s + 6), std::vector<double>(fitted, fitted + 6));
    // A shelf of g gives about 2 g at the plateau and g at the corner.
    designer.DesignLowShelf(s, 300.0, 6.0, 1.0);
    EXPECT_NEAR(20 * std::log10(IIRDesign::BiquadMagnitudeAt(s, 2 * kPi * 10.0 / kFs)), 12.0, 0.1);
    EXPECT_NEAR(20 * std::log10(IIRDesign::BiquadMagnitudeAt(s, 2 * kPi * 300.0 / kFs)), 6.0, 0.1);
}

} // namespace

namespace {

// Every design gives finite sections with poles inside the unit circle, whatever it is asked.
TEST(IIRBandDesign, DegenerateParametersStillGiveFiniteStableSections)
{
    IIRDesign designer(static_cast<float>(kFs));
    // A failed ASSERT leaves only this lambda, so the loops below carry on and may report several
    // combinations.
    const auto check = [](const double* s, const char* what, double f, double g, double q) {
        for (int i = 0; i < 6; ++i) {
            ASSERT_TRUE(std::isfinite(s[i])) << what << " f " << f << " g " << g << " q " << q;
        }
        // The root formula below takes z^2 + a1 z + a2 and is valid only with a0 equal to 1.
        ASSERT_EQ(s[3], 1.0) << what;
        const double a1 = s[4];
        const double a2 = s[5];
        // The complex square root covers both real poles and conjugate pairs. With a1 = -1.2 and
        // a2 = 0.72 the discriminant is -1.44, the poles are 0.6 +- 0.6i and the radius is 0.849.
        const std::complex<double> d = std::sqrt(std::complex<double>(a1 * a1 - 4.0 * a2, 0.0));
        const double radius = std::max(std::abs((-a1 + d) / 2.0), std::abs((-a1 - d) / 2.0));
        ASSERT_LE(radius, 0.999999 + 1e-9) << what << " f " << f << " g " << g << " q " << q;
    };
    // Covers zero, negative and tiny frequencies, Nyquist at 24000, the sample rate itself and a
    // value far above it.
    for (double f : {0.0, -5.0, 1e-3, 5.0, 24000.0, 48000.0, 1e6}) {
        for (double g : {-60.0, -1e-6, 0.0, 24.0}) {
            for (double q : {0.01, 0.999, 1.0, 50.0}) {
                double s[6];
                designer.DesignBell(s, f, g, q);
                check(s, "bell", f, g, q);
                designer.DesignLowPass(s, f, q);
                check(s, "low-pass", f, g, q);
                designer.DesignHighPass(s, f, q);
                check(s, "high-pass", f, g, q);
                // The last argument is a slope here, capped at 1. In the prototype formula above,
                // slope 50 with 24 dB would put about -13.6 under the square root.
                designer.DesignLowShelf(s, f, g, std::min(q, 1.0));
                check(s, "low shelf", f, g, q);
                designer.DesignHighShelf(s, f, g, std::min(q, 1.0));
                check(s, "high shelf", f, g, q);
            }
        }
    }
}

} // namespace

} // namespace IIRBandDesignTests
