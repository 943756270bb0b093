/*
 * Compares the equalizer's shape mappings and band designs with hand-worked values, analog
 * prototypes and scipy's filters. Key packs a band's settings, Design turns them into a flat list
 * of six-number sections, and CascadeDB reads that list's level at a frequency; AnalogDB does the
 * same for prototype sections in s. The designers run at kFs, the rate CascadeDB assumes by
 * default, and the two have to agree or the curves shift in frequency. The scipy comparisons run
 * Python scripts, so they need Python with numpy and scipy.
 */
#include "dsp/blocks/FilterDesign.h"
#include "dsp/eq/BandDesign.h"
#include "dsp/eq/BandShelfDesign.h"
#include "dsp/eq/ShapeMappings.h"
#include "dsp/eq/tests/EqualizerTestHost.h"
#include "dsp/filters/AnalogShelfDesign.h"
#include "dsp/filters/IIRDesign.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>

namespace BandDesignTests {

namespace {

namespace Eq = DSP::Shared::EqualizerIIR;

constexpr double kFs = 48000.0;
constexpr Eq::QRange kQ{0.2f, 12.0f};
// The limits differ in size, so the scaler cases show which one was hit: 24 dB stops at 15, -40 dB
// at -30.
constexpr value_range<float> kGain{-30.0f, 15.0f};
constexpr value_range<float> kFreq{20.0f, 20000.0f};

// Multiplies the responses of the sections, each stored as b0 b1 b2 a0 a1 a2 in powers of z^-1. An
// empty list gives 0 dB; a trailing piece shorter than six numbers is ignored.
double CascadeDB(const std::vector<double>& c, double f, double fs = kFs)
{
    const std::complex<double> z1 = std::polar(1.0, -2.0 * M_PI * f / fs);
    std::complex<double> h = 1.0;
    for (std::size_t s = 0; s + 6 <= c.size(); s += 6) {
        const auto num = c[s] + c[s + 1] * z1 + c[s + 2] * z1 * z1;
        const auto den = c[s + 3] + c[s + 4] * z1 + c[s + 5] * z1 * z1;
        h *= num / den;
    }
    return 20.0 * std::log10(std::abs(h));
}

// The same six-number layout in ascending powers of s, evaluated at s = j 2 pi f: the constant
// term comes first, so a first-order section has zeros at positions 2 and 5.
double AnalogDB(const double* sections, int count, double f)
{
    const std::complex<double> s(0.0, 2.0 * M_PI * f);
    std::complex<double> h = 1.0;
    for (int i = 0; i < count; ++i) {
        const double* p = sections + 6 * i;
        h *= (p[0] + p[1] * s + p[2] * s * s) / (p[3] + p[4] * s + p[5] * s * s);
    }
    return 20.0 * std::log10(std::abs(h));
}

std::vector<double> Design(Eq::BandDesignParams key, DSP::IIRDesign& designer)
{
    std::vector<double> out;
    Eq::DesignBand(out, key, designer, kQ, kGain, kFreq, 1);
    return out;
}

// Boost and widen are percentages, and 100 leaves a band's frequency, gain and Q as given. They
// come last here to have defaults but first in BandDesignParams, so the order of the initialiser
// matters.
Eq::BandDesignParams Key(std::uint32_t shape, float f, float g, float q, float boost = 100.0f,
                         float widen = 100.0f)
{
    return Eq::BandDesignParams{boost, widen, shape, f, g, q};
}

// Spaced evenly on a logarithmic axis with both ends included; n has to be at least 2, because n -
// 1 is the divisor.
std::vector<double> LogFrequencies(double lo, double hi, int n)
{
    std::vector<double> f(n);
    for (int i = 0; i < n; ++i)
        f[i] = lo * std::pow(hi / lo, double(i) / (n - 1));
    return f;
}

TEST(EqualizerShapeMappings, FamiliesRangesAndShownValues)
{
    EXPECT_EQ(Eq::ShapeCategory(Eq::kBrickwallLowPass), Eq::ShapeFamily::LowPass);
    EXPECT_EQ(Eq::ShapeCategory(Eq::kHighPass24), Eq::ShapeFamily::HighPass);
    EXPECT_EQ(Eq::ShapeCategory(Eq::kResonantLowShelf), Eq::ShapeFamily::LowShelf);
    EXPECT_EQ(Eq::ShapeCategory(Eq::kVintageHighShelf), Eq::ShapeFamily::HighShelf);
    EXPECT_EQ(Eq::ShapeCategory(Eq::kBandShelf), Eq::ShapeFamily::Bell);
    EXPECT_EQ(Eq::ShapeCategory(Eq::kBaxandallTreble), Eq::ShapeFamily::Baxandall);
    EXPECT_EQ(Eq::ShapeCategory(20), Eq::ShapeFamily::Invalid);
    EXPECT_STREQ(Eq::GetShapeLabels()[18], "Bell (Proportional Q)");
    EXPECT_STREQ(Eq::GetShapeLabels()[19], "Band Shelf");

    // The ends of the Q range land on the ends of the shown range, for example Q 12 on 24 for a
    // shelf and on 48 for a flat pass. A bell and the unknown shape 20 show Q unchanged.
    struct Case {
        std::uint32_t shape;
        float q;
        float shown;
    } cases[] = {
        {Eq::kLowShelf, 0.2f, 1.0f},
        {Eq::kLowShelf, 12.0f, 24.0f},
        {Eq::kFlatLowPass, 0.2f, 6.0f},
        {Eq::kFlatHighPass, 12.0f, 48.0f},
        {Eq::kVintageLowShelf, 12.0f, 1.0f},
        {Eq::kResonantHighShelf, 12.0f, 2.5f},
        {Eq::kBell, 3.0f, 3.0f},
        {20, 5.0f, 5.0f},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(Eq::QToShapeControl(c.shape, c.q, kQ), c.shown) << c.shape << " " << c.q;

    // A range without width has no position to compute, so each control falls to its minimum: step
    // 1, slope 6, position 0, resonance 0.2.
    const Eq::QRange degenerate{2.0f, 2.0f};
    EXPECT_EQ(Eq::QToShapeControl(Eq::kLowShelf, 2.0f, degenerate), 1.0f);
    EXPECT_EQ(Eq::QToShapeControl(Eq::kFlatLowPass, 2.0f, degenerate), 6.0f);
    EXPECT_EQ(Eq::QToShapeControl(Eq::kVintageLowShelf, 2.0f, degenerate), 0.0f);
    EXPECT_EQ(Eq::QToShapeControl(Eq::kResonantLowShelf, 2.0f, degenerate), 0.2f);

    EXPECT_EQ(Eq::ShapeControlRange(Eq::kResonantLowShelf, kQ), kQ);
    EXPECT_EQ(Eq::ShapeControlRange(Eq::kHighShelf, kQ), (Eq::QRange{1.0f, 24.0f}));
    EXPECT_EQ(Eq::ShapeControlRange(Eq::kFlatLowPass, kQ), (Eq::QRange{6.0f, 48.0f}));
}

TEST(EqualizerShapeMappings, SlopeStepsAndNeighbours)
{
    // Exactly at 9, 18 and 36 the slope rounds up.
    const Eq::QRange r{0.0f, 42.0f};
    // The range is 42 wide, like 6..48, so the slope before rounding is 6 + Q: 2.999 gives 8.999
    // and steps down to 6, while 3, 12 and 30 land on 9, 18 and 36.
    EXPECT_EQ(Eq::QToSlope(2.999f, r), 6u);
    EXPECT_EQ(Eq::QToSlope(3.0f, r), 12u);
    EXPECT_EQ(Eq::QToSlope(12.0f, r), 24u);
    EXPECT_EQ(Eq::QToSlope(30.0f, r), 48u);
    EXPECT_EQ(Eq::QToSlope(NAN, r), 48u);
    EXPECT_EQ(Eq::NextSlope(48), 6u);
    EXPECT_EQ(Eq::NextSlope(12), 24u);
    EXPECT_EQ(Eq::PreviousSlope(6), 48u);
    EXPECT_EQ(Eq::PreviousSlope(7), 6u);
    EXPECT_DOUBLE_EQ(Eq::ProportionalQFactor(-9.0, 1.0), 3.0);
    EXPECT_DOUBLE_EQ(Eq::ProportionalQFactor(9.0, 1.0), 1.0);
    EXPECT_FLOAT_EQ(Eq::SlopeToQ(12.0f, kQ), 0.2f + 11.8f * 6.0f / 42.0f);
}

TEST(EqualizerBandDesign, ScalerTable)
{
    // Boost moves a pass filter's frequency on a log scale from the open end of the range, 20000
    // Hz for low pass and 20 Hz for high pass, towards the set one, and stops there above 100. For
    // a bell it scales the gain: 12 x 0.5 = 6, 12 x 2 = 24 limited to 15, -20 x 2 = -40 limited to
    // -30. Widen 0 takes Q to the top of its range, 12.
    struct Case {
        Eq::BandDesignParams key;
        float frequency, gain, q;
    } cases[] = {
        {Key(Eq::kLowPass, 1000, 0, 0.707f, 50),
         std::exp(0.5f * (std::log(1000.0f) - std::log(20000.0f)) + std::log(20000.0f)), 0, 0.707f},
        {Key(Eq::kLowPass, 1000, 0, 0.707f, 0), 20000, 0, 0.707f},
        {Key(Eq::kLowPass, 1000, 0, 0.707f, 150), 1000, 0, 0.707f},
        {Key(Eq::kHighPass, 1000, 0, 0.707f, 0), 20, 0, 0.707f},
        {Key(Eq::kBell, 1000, 12, 0.707f, 50), 1000, 6, 0.707f},
        {Key(Eq::kBell, 1000, 12, 0.707f, 200), 1000, 15, 0.707f},
        {Key(Eq::kBell, 1000, -20, 0.707f, 200), 1000, -30, 0.707f},
        {Key(Eq::kBell, 1000, 12, 0.707f, 100, 0), 1000, 12, 12},
        {Key(Eq::kBell, 1000, 12, 3.0f, 100, 100), 1000, 12, 3},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(Eq::ScaleFrequency(c.key, kFreq), c.frequency, 1e-3f * c.frequency);
        EXPECT_FLOAT_EQ(Eq::ScaleGain(c.key, kGain), c.gain);
        EXPECT_FLOAT_EQ(Eq::ScaleQ(c.key, kQ), c.q);
    }
    EXPECT_NEAR(Eq::ScaleFrequency(Key(Eq::kLowPass, 1000, 0, 1, 50), kFreq), 4472.0f, 1.0f);
    // Wider above 100 %: Q falls as a power of itself.
    EXPECT_LT(Eq::ScaleQ(Key(Eq::kBell, 1000, 0, 2.0f, 100, 150), kQ), 2.0f);
}

TEST(EqualizerBandDesign, SectionCountsNeutralityAndPredicates)
{
    for (std::uint32_t shape = 0; shape < Eq::kShapeCount; ++shape) {
        // The bare numbers are Shape values: 5 and 6 are kLowPass24 and kHighPass24, 19 the band
        // shelf, 7 and 8 the flat passes, 9 and 10 the brick walls, whose order 12 takes six
        // second-order sections.
        const std::uint32_t expected = shape == 5 || shape == 6 || shape == 19 ? 2
                                       : shape == 7 || shape == 8              ? 4
                                       : shape == 9 || shape == 10             ? 6
                                                                               : 1;
        EXPECT_EQ(Eq::GetSectionCount(shape), expected) << shape;
    }
    // A pass filter still filters at 0 dB, so zero gain does not make it neutral, but a false
    // first argument does. A band shelf is neutral at zero gain, negative zero included.
    EXPECT_FALSE(Eq::IsNeutral(true, Eq::kLowPass, 0.0f));
    EXPECT_TRUE(Eq::IsNeutral(true, Eq::kBandShelf, -0.0f));
    EXPECT_TRUE(Eq::IsNeutral(false, Eq::kLowPass, 3.0f));
    EXPECT_FALSE(Eq::IsNeutral(true, Eq::kBell, 6.0f));
    EXPECT_TRUE(Eq::IgnoresGain(Eq::kBrickwallHighPass));
    EXPECT_FALSE(Eq::IgnoresGain(Eq::kVintageLowShelf));
    EXPECT_TRUE(Eq::IgnoresQ(Eq::kBaxandallBass));
    EXPECT_TRUE(Eq::UsesSlope(Eq::kFlatHighPass));
}

TEST(EqualizerBandDesign, EveryShapeIsStableAndSized)
{
    DSP::IIRDesign designer(static_cast<float>(kFs));
    for (std::uint32_t shape = 0; shape < Eq::kShapeCount; ++shape) {
        for (float f : {40.0f, 1000.0f, 15000.0f}) {
            const auto c = Design(Key(shape, f, 6.0f, 2.0f), designer);
            ASSERT_EQ(c.size(), 6 * Eq::GetSectionCount(shape)) << shape;
            for (std::size_t s = 0; s < c.size(); s += 6) {
                // Poles inside the unit circle: |a2| < 1 and |a1| < 1 + a2 (a0 = 1).
                EXPECT_NEAR(c[s + 3], 1.0, 1e-12) << shape;
                EXPECT_LT(std::abs(c[s + 5]), 1.0) << shape << " f " << f;
                // The poles of a 40 Hz pair lie close to z = 1, where 1 + a1 + a2 is about (2 pi
                // 40 / 48000)^2 = 2.7e-5; the slack of 1e-12 is far smaller and covers rounding
                // only.
                EXPECT_LT(std::abs(c[s + 4]), 1.0 + c[s + 5] + 1e-12) << shape << " f " << f;
            }
        }
    }
}

TEST(EqualizerBandDesign, FlatLowPassSlopesAndUnityDC)
{
    DSP::IIRDesign designer(static_cast<float>(kFs));
    // Q sets the slope as 6 + 42 (Q - 0.2) / 11.8, rounded to a step: 0.2 gives 6, 2 gives 12.4
    // and so 12, 4 gives 19.5 and so 24, 12 gives 48. A section provides up to 12 dB per octave,
    // hence 1, 1, 2 and 4 used sections; the rest are pass-throughs.
    struct Case {
        float q;
        int usedSections;
    } cases[] = {{0.2f, 1}, {2.0f, 1}, {4.0f, 2}, {12.0f, 4}};
    for (const Case& c : cases) {
        const auto coefficients = Design(Key(Eq::kFlatLowPass, 1000, 0, c.q), designer);
        ASSERT_EQ(coefficients.size(), 24u);
        for (int s = c.usedSections; s < 4; ++s) {
            const double* p = coefficients.data() + 6 * s;
            EXPECT_EQ(p[0], 1.0);
            EXPECT_EQ(p[1] + p[2] + p[4] + p[5], 0.0);
        }
        double dc = 1.0;
        for (int s = 0; s < 4; ++s) {
            const double* p = coefficients.data() + 6 * s;
            dc *= (p[0] + p[1] + p[2]) / (p[3] + p[4] + p[5]);
        }
        EXPECT_NEAR(dc, 1.0, 1e-12) << c.q;
    }
}

// The matched Butterworth designs follow scipy's analog Butterworth response below 0.4 fs.
TEST(EqualizerBandDesign, FlatPassesFollowAnalogButterworth)
{
    DSP::IIRDesign designer(static_cast<float>(kFs));
    const auto freqs = LogFrequencies(20.0, 0.4 * kFs, 60);
    // Order, cutoff in Hz and kind arrive as arguments, the frequencies on standard input, and one
    // dB value per frequency comes back. scipy's analog functions take angular frequencies, hence
    // the factors 2 pi.
    const char* script = R"(
import sys, numpy as np
from scipy import signal
n = int(sys.argv[1]); fc = float(sys.argv[2]); kind = sys.argv[3]
f = np.array([float(x) for x in sys.stdin.read().split()])
b, a = signal.butter(n, 2*np.pi*fc, btype=kind, analog=True)
w, h = signal.freqs(b, a, worN=2*np.pi*f)
print(' '.join(repr(float(v)) for v in 20*np.log10(np.abs(h))))
)";
    struct Case {
        std::uint32_t shape;
        float q;
        int order;
        const char* kind;
        float fc;
    } cases[] = {
        {Eq::kFlatLowPass, 0.2f, 1, "low", 1000},  {Eq::kFlatLowPass, 2.0f, 2, "low", 2000},
        {Eq::kFlatLowPass, 4.0f, 4, "low", 500},   {Eq::kFlatLowPass, 12.0f, 8, "low", 3000},
        {Eq::kFlatHighPass, 2.0f, 2, "high", 200}, {Eq::kFlatHighPass, 12.0f, 8, "high", 1000},
    };
    for (const Case& c : cases) {
        const auto coefficients = Design(Key(c.shape, c.fc, 0, c.q), designer);
        const auto reference = EqTest::Scipy(script, {std::to_string(c.order), std::to_string(c.fc), c.kind},
                                             EqTest::Join(freqs));
        // Stops here if the script returned too few values, since the loop indexes both lists
        // together.
        ASSERT_EQ(reference.size(), freqs.size());
        for (std::size_t i = 0; i < freqs.size(); ++i) {
            // Deep in the stop band a tiny absolute error is a large one in dB, so points below
            // -60 dB are left out.
            if (reference[i] < -60.0)
                continue;
            EXPECT_NEAR(CascadeDB(coefficients, freqs[i]), reference[i], 0.5)
                << "order " << c.order << " " << c.kind << " at " << freqs[i] << " Hz";
        }
    }
}

// The brick-wall bands keep the elliptic design: 0.025 dB ripple, 90 dB stop band, and
// match scipy's order-12 elliptic design.
TEST(EqualizerBandDesign, BrickwallMatchesEllipticSpecification)
{
    DSP::IIRDesign designer(static_cast<float>(kFs));
    // The 1e-30 keeps the logarithm finite where an elliptic stop band has an exact zero.
    const char* script = R"(
import sys, numpy as np
from scipy import signal
fp = float(sys.argv[1]); kind = sys.argv[2]; fs = 48000.0
f = np.array([float(x) for x in sys.stdin.read().split()])
sos = signal.ellip(12, 0.025, 90, fp, btype=kind, fs=fs, output='sos')
w, h = signal.sosfreqz(sos, worN=f, fs=fs)
print(' '.join(repr(float(v)) for v in 20*np.log10(np.abs(h) + 1e-30)))
)";
    for (const auto& [shape, kind, fp] : {std::tuple{Eq::kBrickwallLowPass, "lowpass", 2000.0f},
                                          std::tuple{Eq::kBrickwallHighPass, "highpass", 5000.0f}}) {
        const auto coefficients = Design(Key(shape, fp, 0, 1), designer);
        ASSERT_EQ(coefficients.size(), 36u);
        const auto freqs = LogFrequencies(20.0, 23000.0, 200);
        const auto reference = EqTest::Scipy(script, {std::to_string(fp), kind}, EqTest::Join(freqs));
        ASSERT_EQ(reference.size(), freqs.size());
        double lowest = 0.0, highest = -1000.0;
        for (std::size_t i = 0; i < freqs.size(); ++i) {
            const double ours = CascadeDB(coefficients, freqs[i]);
            const bool pass = shape == Eq::kBrickwallLowPass ? freqs[i] <= fp : freqs[i] >= fp;
            if (pass) {
                lowest = std::min(lowest, ours);
                highest = std::max(highest, ours);
            }
            // Three zones: where scipy is at or below -90 dB only the limit counts; between -90
            // and -80, on the steep edge, nothing is compared; above that the tolerance grows with
            // the attenuation, 0.05 dB at 0 dB and 0.65 dB at -60.
            if (reference[i] <= -90.0) {
                EXPECT_LE(ours, -89.9) << freqs[i];
            } else if (reference[i] > -80.0) {
                EXPECT_NEAR(ours, reference[i], 0.05 + 0.01 * std::abs(reference[i])) << freqs[i];
            }
        }
        // The pass band stays inside one ripple width.
        EXPECT_LE(highest - lowest, 0.0251) << kind;
        EXPECT_LE(std::abs(highest), 0.0251) << kind;
        EXPECT_LE(std::abs(lowest), 0.0251) << kind;
    }
}

// Bells and shelves follow their analog prototypes below 0.4 fs.
TEST(EqualizerBandDesign, BellsAndShelvesFollowPrototypes)
{
    DSP::IIRDesign designer(static_cast<float>(kFs));
    const auto freqs = LogFrequencies(20.0, 0.4 * kFs, 80);
    struct Case {
        std::uint32_t shape;
        float f, g, q;
        double tolerance;
    } cases[] = {
        {Eq::kBell, 1000, 9, 2, 0.25},           {Eq::kBell, 8000, -12, 0.7f, 0.5},
        {Eq::kBell, 100, 6, 0.5f, 0.25},         {Eq::kProportionalBell, 3000, -9, 1, 0.25},
        {Eq::kLowShelf, 200, 6, 0.8f, 0.25},     {Eq::kHighShelf, 5000, -6, 0.5f, 0.25},
        {Eq::kResonantLowShelf, 300, 6, 6, 0.5}, {Eq::kBandShelf, 1000, 8, 1.0f, 0.5},
    };
    for (const Case& c : cases) {
        const auto coefficients = Design(Key(c.shape, c.f, c.g, c.q), designer);
        // Room for two sections; only the band shelf fills both, and count tells AnalogDB how many
        // to multiply.
        double analog[12] = {};
        int count = 1;
        switch (c.shape) {
        case Eq::kBell:
        case Eq::kProportionalBell: {
            DSP::AnalogBiquad a;
            DSP::AnalogPeaking(a, c.f, c.g, c.shape == Eq::kBell ? c.q : DSP::DBToGain40(c.q, c.g));
            std::copy_n(a.data(), 6, analog);
            break;
        }
        case Eq::kLowShelf:
        case Eq::kHighShelf: {
            DSP::AnalogBiquad a;
            if (c.shape == Eq::kLowShelf)
                DSP::AnalogLowShelfSlope(a, c.f, c.g, c.q);
            else
                DSP::AnalogHighShelfSlope(a, c.f, c.g, c.q);
            std::copy_n(a.data(), 6, analog);
            break;
        }
        case Eq::kResonantLowShelf: {
            DSP::AnalogBiquad a;
            // The prototype takes the resonance, within 0.2..2.5, that the stored Q of 6 maps to,
            // not the Q itself.
            DSP::AnalogLowShelf(a, c.f, c.g, Eq::QToResonance(c.q, kQ));
            std::copy_n(a.data(), 6, analog);
            break;
        }
        default:
            DSP::BandShelfSections(analog, c.f, c.g, std::sqrt(0.5), DSP::QToBandwidthOctaves(c.q));
            count = 2;
            break;
        }
        for (double f : freqs)
            EXPECT_NEAR(CascadeDB(coefficients, f), AnalogDB(analog, count, f), c.tolerance)
                << "shape " << c.shape << " at " << f << " Hz";
    }
}

// The component-modelled shapes follow the analog sections they are fitted to.
TEST(EqualizerBandDesign, ModelledShapesFollowTheirAnalogSections)
{
    DSP::IIRDesign designer(static_cast<float>(kFs));
    const auto freqs = LogFrequencies(20.0, 0.4 * kFs, 80);
    struct Case {
        std::uint32_t shape;
        float f, g, q;
    } cases[] = {
        {Eq::kVintageLowShelf, 100, 6, 4}, {Eq::kVintageHighShelf, 6000, -6, 8},
        {Eq::kBaxandallBass, 150, 5, 1},   {Eq::kBaxandallTreble, 4000, -6, 1},
        {Eq::kVintageBell, 1200, -9, 1},
    };
    for (const Case& c : cases) {
        const auto coefficients = Design(Key(c.shape, c.f, c.g, c.q), designer);
        double analog[6] = {1, 0, 0, 1, 0, 0};
        switch (c.shape) {
        case Eq::kVintageLowShelf:
            // The passive shelves take the position of Q within its range, 0..1, instead of Q.
            DSP::Filter::DesignPassiveLowShelfAnalog(analog, c.f, c.g, Eq::NormaliseQ(c.q, kQ));
            break;
        case Eq::kVintageHighShelf:
            DSP::Filter::DesignPassiveHighShelfAnalog(analog, c.f, c.g, Eq::NormaliseQ(c.q, kQ));
            break;
        case Eq::kBaxandallBass:
            DSP::Filter::DesignToneBassShelfAnalog(analog, c.f, c.g, kGain.min, kGain.max);
            break;
        case Eq::kBaxandallTreble: {
            double first[4];
            DSP::Filter::DesignToneTrebleShelfAnalog(first, c.f, c.g);
            // The treble shelf is first order, with two numerator and two denominator terms, so
            // zero s^2 terms pad it to AnalogDB's layout.
            const double section[6] = {first[0], first[1], 0.0, first[2], first[3], 0.0};
            std::copy_n(section, 6, analog);
            break;
        }
        default: {
            // Cuts are widened by sqrt(-g): Q 3 at -9 dB.
            DSP::AnalogBiquad a;
            DSP::AnalogPeaking(a, c.f, c.g, 3.0);
            std::copy_n(a.data(), 6, analog);
            break;
        }
        }
        for (double f : freqs)
            EXPECT_NEAR(CascadeDB(coefficients, f), AnalogDB(analog, 1, f), 0.5)
                << "shape " << c.shape << " at " << f << " Hz";
    }
}

TEST(EqualizerBandDesign, BandShelfPrototypeReachesItsGainAtTheCentre)
{
    double sections[12];
    DSP::BandShelfSections(sections, 1000.0, 6.0, std::sqrt(0.5), 1.0);
    EXPECT_NEAR(AnalogDB(sections, 2, 1000.0), 6.0, 1e-9);
    // Two decades from the centre on either side the gain has to be gone; unlike a single shelf,
    // the shape returns to 0 dB at both ends.
    EXPECT_NEAR(AnalogDB(sections, 2, 10.0), 0.0, 0.01);
    EXPECT_NEAR(AnalogDB(sections, 2, 100000.0), 0.0, 0.01);
    // Half the gain at the band edges, half an octave either side.
    EXPECT_NEAR(AnalogDB(sections, 2, 1000.0 * std::sqrt(2.0)), 3.0, 0.2);
    EXPECT_NEAR(AnalogDB(sections, 2, 1000.0 / std::sqrt(2.0)), 3.0, 0.2);
    // At 0 dB both sections have to be exact pass-throughs, 1 0 0 1 0 0, not merely have equal
    // numerators and denominators.
    DSP::BandShelfSections(sections, 1000.0, 0.0, std::sqrt(0.5), 1.0);
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(sections[i], (i % 6 == 0 || i % 6 == 3) ? 1.0 : 0.0);
}

} // namespace

} // namespace BandDesignTests
