/*
 * Checks the biquad, first-order and analog filter designs, the bilinear transform, the conversion
 * and root helpers, and the FilterResponse evaluator. Digital designs are compared with the same
 * formulas written out in Python, then probed with hand-worked values and edge cases such as a
 * corner above the Nyquist frequency. MagnitudeDb evaluates a section straight from its
 * coefficients and serves as the common yardstick for the designs, the transform, the roots and
 * FilterResponse.
 */
#include "dsp/blocks/FilterDesign.h"
#include "dsp/blocks/FilterResponse.h"
#include "tools/testsupport/Python.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace DSP;

double MagnitudeDb(const BiquadCoefficients& s, double fs, double f)
{
    // The negative angle makes z stand for one sample of delay, so b1 and a1 multiply z and b2 and
    // a2 multiply z squared.
    const std::complex<double> z = std::polar(1.0, -2 * M_PI * f / fs);
    return 20 * std::log10(std::abs((s.b0 + s.b1 * z + s.b2 * z * z) / (s.a0 + s.a1 * z + s.a2 * z * z)));
}

// One row of the design table. Low-, high- and band-pass rows ignore the gain, and for "ls" and
// "hs" the q field carries the shelf slope.
struct Design {
    const char* type;
    double fs, f, gain, q;
};

// Maps the type names shared with the Python script to the design functions. A name outside this
// list leaves the coefficients as they were constructed.
BiquadCoefficients DesignOf(const Design& d)
{
    BiquadCoefficients c;
    const std::string t = d.type;
    if (t == "lp") {
        DesignLowPassBiquad(c, d.fs, d.f, d.q);
    } else if (t == "hp") {
        DesignHighPassBiquad(c, d.fs, d.f, d.q);
    } else if (t == "bp") {
        DesignBandPassBiquad(c, d.fs, d.f, d.q);
    } else if (t == "peak") {
        DesignPeakingBiquad(c, d.fs, d.f, d.gain, d.q);
    } else if (t == "ppeak") {
        DesignProportionalPeakingBiquad(c, d.fs, d.f, d.gain, d.q);
    } else if (t == "ls") {
        DesignLowShelfBiquad(c, d.fs, d.f, d.gain, d.q);
    } else if (t == "hs") {
        DesignHighShelfBiquad(c, d.fs, d.f, d.gain, d.q);
    } else if (t == "lsq") {
        DesignLowShelfBiquadQ(c, d.fs, d.f, d.gain, d.q);
    } else if (t == "hsq") {
        DesignHighShelfBiquadQ(c, d.fs, d.f, d.gain, d.q);
    }
    return c;
}

// The cookbook formulas written out independently; the shelves take the gain at the corner
// (A = 10^(gain/20)), and scipy's freqz measures the designed responses.
const char* kCookbook = R"(
import sys, numpy as np
from scipy.signal import freqz
for line in sys.stdin.read().splitlines():
    t, fs, f, g, q = line.split(); fs, f, g, q = map(float, (fs, f, g, q))
    w = 2*np.pi*f/fs; cw, sw = np.cos(w), np.sin(w); al = sw/(2*q)
    if t == 'lp': b = [(1-cw)/2, 1-cw, (1-cw)/2]; a = [1+al, -2*cw, 1-al]
    elif t == 'hp': b = [(1+cw)/2, -(1+cw), (1+cw)/2]; a = [1+al, -2*cw, 1-al]
    elif t == 'bp': b = [al, 0, -al]; a = [1+al, -2*cw, 1-al]
    elif t in ('peak', 'ppeak'):
        if t == 'ppeak': q = q * 10**(abs(g)/40); al = sw/(2*q)
        A = 10**(g/40); b = [1+al*A, -2*cw, 1-al*A]; a = [1+al/A, -2*cw, 1-al/A]
    else:
        A = 10**(g/20)
        k = sw*np.sqrt((A*A+1)/q-(A-1)**2) if t in ('ls', 'hs') else sw*np.sqrt(A)/q
        if t in ('ls', 'lsq'):
            b = [A*((A+1)-(A-1)*cw+k), 2*A*((A-1)-(A+1)*cw), A*((A+1)-(A-1)*cw-k)]
            a = [(A+1)+(A-1)*cw+k, -2*((A-1)+(A+1)*cw), (A+1)+(A-1)*cw-k]
        else:
            b = [A*((A+1)+(A-1)*cw+k), -2*A*((A-1)+(A+1)*cw), A*((A+1)+(A-1)*cw-k)]
            a = [(A+1)-(A-1)*cw+k, 2*((A-1)-(A+1)*cw), (A+1)-(A-1)*cw-k]
    b = np.array(b)/a[0]; a = np.array(a)/a[0]
    _, h = freqz(b, a, worN=[w, 1e-4, np.pi*0.999])
    m = 20*np.log10(np.abs(h))
    print(' '.join(repr(float(x)) for x in list(b) + list(a[1:]) + list(m)))
)";

TEST(FilterDesign, CookbookAgainstNumpy)
{
    const std::vector<Design> designs = {
        {"lp", 48000, 1000, 0, 0.707},
        {"lp", 44100, 15000, 0, 3},
        {"hp", 48000, 38, 0, 0.5},
        {"hp", 96000, 5000, 0, 1.2},
        {"bp", 48000, 200, 0, 3},
        {"bp", 32000, 9000, 0, 0.4},
        {"peak", 48000, 1000, 6, std::sqrt(0.5)},
        {"peak", 44100, 300, -12, 2},
        {"ppeak", 48000, 2000, 6, 1},
        {"ppeak", 48000, 2000, -6, 1},
        {"ls", 48000, 200, 6, 1},
        {"ls", 48000, 500, -9, 0.7},
        {"hs", 48000, 4000, 6, 1},
        {"hs", 44100, 8000, -4, 0.5},
        {"lsq", 48000, 150, 5, 0.7},
        {"hsq", 48000, 6000, -7, 1.4},
    };
    std::ostringstream in;
    // Seventeen digits carry a double over unchanged, which the 1e-12 tolerance below depends on.
    in.precision(17);
    for (const Design& d : designs) {
        in << d.type << " " << d.fs << " " << d.f << " " << d.gain << " " << d.q << "\n";
    }
    const XqTest::PythonResult r = XqTest::RunPython(kCookbook, {}, in.str());
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::istringstream out(r.out);
    // The script prints one line per input line, so walking the same list again pairs each design
    // with its own result.
    for (const Design& d : designs) {
        // The order is b0, b1, b2, a1, a2, then the level in dB at the corner, near 0 Hz and near
        // the Nyquist frequency. The script divides by a0, so a0 is not sent and is checked
        // separately.
        double v[8];
        for (double& x : v) {
            ASSERT_TRUE(out >> x);
        }
        const BiquadCoefficients c = DesignOf(d);
        const double mine[5] = {c.b0, c.b1, c.b2, c.a1, c.a2};
        for (int i = 0; i < 5; ++i) {
            // The tolerance grows with the size of the coefficient but never falls below 1e-12, so
            // coefficients near zero can pass too.
            EXPECT_NEAR(mine[i], v[i], 1e-12 * (1 + std::abs(v[i])))
                << d.type << " " << d.f << " coefficient " << i;
        }
        EXPECT_EQ(c.a0, 1.0);
        EXPECT_NEAR(MagnitudeDb(c, d.fs, d.f), v[5], 1e-9) << d.type;
        const std::string t = d.type;
        if (t == "ls" || t == "hs" || t == "lsq" || t == "hsq") {
            // Gain at the corner, twice the gain on the plateau.
            EXPECT_NEAR(v[5], d.gain, 1e-9) << t;
            // A low shelf is read near 0 Hz and a high shelf near the Nyquist frequency. For
            // example, the 6 dB low shelf at 200 Hz has 6 dB at 200 Hz and about 12 dB at the
            // bottom.
            EXPECT_NEAR(t[0] == 'l' ? v[6] : v[7], 2 * d.gain, 0.05) << t;
        }
    }
}

TEST(FilterDesign, WorkedValuesAndGuards)
{
    BiquadCoefficients c;
    DesignHighPassBiquad(c, 48000, 38, 0.5);
    // With Q 0.5 alpha equals sin(w) = 0.004974, so b0 = 0.999994 / 1.004974 = 0.995044 and a2 =
    // 0.995026 / 1.004974 = 0.990101.
    EXPECT_NEAR(c.b0, 0.995044, 1e-6);
    EXPECT_NEAR(c.b1, -1.990089, 1e-6);
    EXPECT_NEAR(c.a1, -1.990076, 1e-6);
    EXPECT_NEAR(c.a2, 0.990101, 1e-6);
    DesignPeakingBiquad(c, 48000, 1000, 6, std::sqrt(0.5));
    // Here A = 10^(6/40) = 1.41254 and alpha = 0.092296, so b0 = (1 + 0.130371) / (1 + 0.065340) =
    // 1.061042.
    EXPECT_NEAR(c.b0, 1.0610424253, 1e-9);
    EXPECT_NEAR(c.b1, -1.8612731440, 1e-9);
    EXPECT_NEAR(c.b2, 0.8162915713, 1e-9);
    EXPECT_NEAR(c.a2, 0.8773339966, 1e-9);

    // Just past half of 48000. Beyond that limit a high-pass has nothing left to let through and
    // becomes silence, while the other types turn into an exact pass-through.
    const double above = 24000.001;
    auto isPass = [](const BiquadCoefficients& s) {
        return s.b0 == 1 && s.b1 == 0 && s.b2 == 0 && s.a0 == 1 && s.a1 == 0 && s.a2 == 0;
    };
    DesignHighPassBiquad(c, 48000, above, 1);
    EXPECT_TRUE(c.b0 == 0 && c.b1 == 0 && c.b2 == 0 && c.a0 == 1);
    for (const char* t : {"lp", "bp", "peak", "ppeak", "ls", "hs", "lsq", "hsq"}) {
        EXPECT_TRUE(isPass(DesignOf({t, 48000, above, 3, 1}))) << t;
        EXPECT_FALSE(isPass(DesignOf({t, 48000, 24000, 3, 1})))
            << t; // the Nyquist frequency itself is designed
    }
    // At 0 dB the general formula gives b1 and a1 that are equal but not zero. The exact identity
    // therefore needs its own case, which must not catch even a gain of 1e-9 dB.
    DesignPeakingBiquad(c, 48000, 1000, 0, 1);
    EXPECT_TRUE(isPass(c));
    DesignPeakingBiquad(c, 48000, 1000, 1e-9, 1);
    EXPECT_FALSE(isPass(c));

    // The layout is b0, b1, a0, a1, as the response formula below uses it. A low-pass at 0 Hz is
    // silent and a high-pass at 0 Hz passes everything; above the Nyquist frequency the two swap
    // roles.
    double first[4];
    DesignFirstOrderLowPass(first, 48000, 0, false);
    EXPECT_EQ(first[0], 0);
    EXPECT_EQ(first[2], 1);
    DesignFirstOrderHighPass(first, 48000, 0, false);
    EXPECT_EQ(first[0], 1);
    EXPECT_EQ(first[1], 0);
    DesignFirstOrderLowPass(first, 48000, 30000, true);
    EXPECT_EQ(first[0], 1);
    DesignFirstOrderHighPass(first, 48000, 30000, true);
    EXPECT_EQ(first[0], 0);
    // Prewarped first-order corner lands at -3.01 dB.
    DesignFirstOrderLowPass(first, 48000, 10000, true);
    const std::complex<double> z = std::polar(1.0, -2 * M_PI * 10000 / 48000);
    EXPECT_NEAR(20 * std::log10(std::abs((first[0] + first[1] * z) / (first[2] + first[3] * z))),
                10 * std::log10(0.5), 1e-9);
}

TEST(FilterDesign, AnalogShelvesAndBilinearTransform)
{
    AnalogBiquad a;
    // Both signs are tried, since boost and cut must meet the same rule: the given gain at the
    // corner and twice that on the plateau. With no Nyquist limit in the analog domain, the
    // plateaus are read far out, at 0.01 Hz and 10 MHz.
    for (double g : {6.0, -8.0}) {
        AnalogLowShelf(a, 300, g, 0.8);
        EXPECT_NEAR(20 * std::log10(AnalogMagnitude(a, 300)), g, 1e-9);
        EXPECT_NEAR(20 * std::log10(AnalogMagnitude(a, 0.01)), 2 * g, 1e-3);
        AnalogHighShelf(a, 300, g, 0.8);
        EXPECT_NEAR(20 * std::log10(AnalogMagnitude(a, 300)), g, 1e-9);
        EXPECT_NEAR(20 * std::log10(AnalogMagnitude(a, 1e7)), 2 * g, 1e-3);
        AnalogLowShelfSlope(a, 300, g, 1);
        EXPECT_NEAR(20 * std::log10(AnalogMagnitude(a, 300)), g, 1e-5);
        AnalogHighShelfSlope(a, 300, g, 1);
        EXPECT_NEAR(20 * std::log10(AnalogMagnitude(a, 300)), g, 1e-5);
    }
    // With no gain a shelf must reduce to a constant 1.
    AnalogLowShelf(a, 300, 0, 0.8);
    EXPECT_EQ(a.n0, 1);
    EXPECT_EQ(a.d1, 0);
    AnalogPeaking(a, 1000, 6, 2);
    EXPECT_NEAR(20 * std::log10(AnalogMagnitude(a, 1000)), 6, 1e-9);

    // A 1 rad/s prototype lands exactly on the prewarp frequency.
    AnalogBiquad proto{1, 0, 0, 1, std::sqrt(2.0), 1};
    BiquadCoefficients d;
    BilinearTransform(d, proto, 48000, OptionalFrequency(5000), OptionalFrequency(1.0));
    // 1 / (2 pi) Hz is 1 rad/s. There the outer terms of the denominator cancel and sqrt(2)
    // remains, so both sides come to -3.01 dB.
    EXPECT_NEAR(MagnitudeDb(d, 48000, 5000), 20 * std::log10(AnalogMagnitude(proto, 1 / (2 * M_PI))), 1e-9);
    AnalogLowPass(a, 100, std::sqrt(0.5));
    BilinearTransform(d, a, 48000);
    EXPECT_NEAR(MagnitudeDb(d, 48000, 100), 10 * std::log10(0.5), 0.01); // K = 2 fs: barely warped at 100 Hz
    // Input and output are the same array, so the transform must read all its inputs before it
    // overwrites them. Numerator terms come first, then the denominator, which puts a2 at index 5.
    double same[6] = {a.n0, a.n1, a.n2, a.d0, a.d1, a.d2};
    BilinearTransform(same, same, 2, 48000, {}, {});
    EXPECT_DOUBLE_EQ(same[0], d.b0);
    EXPECT_DOUBLE_EQ(same[5], d.a2);
}

TEST(FilterDesign, ConversionsAndRoots)
{
    // The sign of the gain is dropped: both calls give 2 * 10^(6/40) = 2.825, the same widening of
    // Q that the script applies for "ppeak".
    EXPECT_NEAR(DBToGain40(2, 6), 2 * std::pow(10, 0.15), 1e-12);
    EXPECT_NEAR(DBToGain40(2, -6), 2 * std::pow(10, 0.15), 1e-12);
    EXPECT_NEAR(QToBandwidthOctaves(std::sqrt(2.0)), 1.0, 1e-9);
    // Below -400 dB the amplitude is exactly zero rather than a tiny number.
    EXPECT_EQ(DBToAmp(-401), 0.0);
    EXPECT_NEAR(DBToAmp(-6), 0.501187, 1e-6);
    EXPECT_NEAR(ShelfSlopeToQ(1, 0), std::sqrt(0.5), 1e-12);
    EXPECT_GE(GainWeightedRatio(0.5, 6), 0.0);
    EXPECT_LE(GainWeightedRatio(5, 6), 1.0);

    std::vector<std::complex<double>> poles, zeros;
    // The denominator z^2 - z + 0.25 is (z - 0.5)^2 and the numerator is (z - 1)^2.
    BiquadRoots(BiquadCoefficients{1, -2, 1, 1, -1, 0.25}, poles, zeros);
    ASSERT_EQ(poles.size(), 2u);
    EXPECT_EQ(poles[0], poles[1]); // D = 0: the repeated real root twice
    EXPECT_DOUBLE_EQ(poles[0].real(), 0.5);
    EXPECT_DOUBLE_EQ(zeros[0].real(), 1.0);
    BiquadCoefficients peak;
    DesignPeakingBiquad(peak, 48000, 1000, 6, 1);
    // The vectors still hold the earlier roots. They have to be replaced, not extended, or the
    // magnitude below would include the old ones.
    BiquadRoots(peak, poles, zeros);
    EXPECT_EQ(poles[1], std::conj(poles[0]));
    // Roots are points in the z plane, so the angle is positive here, unlike in MagnitudeDb.
    const std::complex<double> z = std::polar(1.0, 2 * M_PI * 3000 / 48000);
    // The roots carry no gain factor: b0 is the rest.
    EXPECT_NEAR(20 * std::log10(peak.b0 * MagnitudeFromRoots(z, poles, zeros)),
                MagnitudeDb(peak, 48000, 3000), 1e-9);
    double q[3];
    // The root and its conjugate give z^2 - 0.6 z + 0.25, stored from the constant term upwards:
    // 0.3^2 + 0.4^2 = 0.25, then -2 * 0.3.
    QuadraticFromRoot(q, {0.3, 0.4});
    EXPECT_NEAR(q[0], 0.25, 1e-15);
    EXPECT_NEAR(q[1], -0.6, 1e-15);
    EXPECT_EQ(q[2], 1);
    // Filled with 9 so that an entry left unwritten is noticed. A count of 0 must write nothing;
    // order 2 must set both leading terms to 1 and clear the rest.
    double id[6] = {9, 9, 9, 9, 9, 9};
    SetIdentitySection(id, 0);
    EXPECT_EQ(id[0], 9);
    SetIdentitySection(id, 2);
    EXPECT_EQ(id[0], 1);
    EXPECT_EQ(id[3], 1);
    EXPECT_EQ(id[1] + id[2] + id[4] + id[5], 0);
}

TEST(FilterResponse, SectionsTapsAndBothInSeries)
{
    FilterResponse r(48000);
    r.SetFrequencies({0, 100, 1000, 5000, 13000, 20000});
    // Evaluate sizes `mag` itself, while the other three outputs are plain pointers into buffers
    // the caller must size beforehand.
    std::vector<float> mag, phase(6), pd(6), gd(6);
    FilterResponse::Outputs out{{phase.data(), 6, true}, {pd.data(), 6, true}, {gd.data(), 6, true}};
    // The last field selects what is evaluated: 0 the sections, 1 the taps, 2 both in series. A
    // section is six numbers: b0, b1, b2, a0, a1, a2.
    FilterResponse::Filter identity{{1, 0, 0, 1, 0, 0}, {}, 0};
    r.Evaluate(identity, mag, &out);
    for (int i = 0; i < 6; ++i) {
        EXPECT_NEAR(mag[i], 0.0f, 1e-6);
        EXPECT_NEAR(phase[i], 0.0f, 1e-6);
        EXPECT_NEAR(gd[i], 0.0f, 1e-9);
    }
    BiquadCoefficients peak;
    DesignPeakingBiquad(peak, 48000, 1000, 6, 1);
    FilterResponse::Filter sections{{peak.b0, peak.b1, peak.b2, 1, peak.a1, peak.a2}, {}, 0};
    r.Evaluate(sections, mag, &out);
    const float freqs[6] = {0, 100, 1000, 5000, 13000, 20000};
    for (int i = 0; i < 6; ++i) {
        EXPECT_NEAR(mag[i], MagnitudeDb(peak, 48000, freqs[i]), 1e-3) << freqs[i];
        // Phase delay divides by frequency, so the 0 Hz entry is the one at risk of becoming
        // infinite or NaN.
        EXPECT_TRUE(std::isfinite(pd[i]));
    }
    FilterResponse::Filter one{{}, {1.0f}, 1}, zero{{}, {0.0f}, 1};
    r.Evaluate(one, mag, &out);
    for (int i = 0; i < 6; ++i) {
        EXPECT_NEAR(mag[i], 0.0f, 1e-5);
    }
    EXPECT_EQ(pd[0], 0.0f);
    r.Evaluate(zero, mag);
    for (float m : mag) {
        // Silence is reported as a floor of -400 dB instead of minus infinity.
        EXPECT_EQ(m, -400.0f);
    }
    // A pure delay of 3 samples as taps: 0 dB, group delay 3 samples.
    FilterResponse::Filter delay{{}, {0, 0, 0, 1}, 1};
    r.Evaluate(delay, mag, &out);
    for (int i = 1; i < 6; ++i) {
        EXPECT_NEAR(mag[i], 0.0f, 1e-4);
        // Group delay comes in seconds, so the rate turns it back into samples: 3 / 48000 s = 62.5
        // microseconds.
        EXPECT_NEAR(gd[i] * 48000, 3.0f, 1e-3);
    }
    FilterResponse::Filter both{sections.sections, {0.5f}, 2};
    r.Evaluate(both, mag);
    for (int i = 0; i < 6; ++i) {
        // In series the levels add in dB; the single tap of 0.5 lowers every point by 6.02 dB.
        EXPECT_NEAR(mag[i], MagnitudeDb(peak, 48000, freqs[i]) + 20 * std::log10(0.5), 1e-3);
    }
    r.SetFrequencies({});
    r.Evaluate(both, mag, &out);
    EXPECT_TRUE(mag.empty());
    // Three numbers do not fill a section of six, and the result must then be a flat 0 dB.
    FilterResponse::Filter odd{{1, 0, 0}, {}, 0};
    r.SetFrequencies({100});
    r.Evaluate(odd, mag);
    EXPECT_EQ(mag[0], 0.0f);
}

} // namespace
