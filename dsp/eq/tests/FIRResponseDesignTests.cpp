/*
 * Turns equaliser band settings into FIR impulse responses and checks their length, symmetry,
 * phase behaviour and magnitude. Design fixes the sampling rate and returns the taps, MagnitudesDB
 * converts taps to dB spectra through numpy, and AnalogDB evaluates the analog sections on the
 * same frequency grid. The two spectra are compared index by index, so both sides must use an FFT
 * of four times the tap count. The remaining tests call the gain, Q, slope and shape helpers
 * directly, without designing a filter.
 */
#include "dsp/eq/FIRResponseDesign.h"
#include "dsp/fft/Fir.h"
#include "tools/testsupport/NumpyOracle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

namespace FIRResponseDesignTests {

namespace {

namespace Fq = DSP::Shared::EqualizerFIR;

constexpr float kRate = 48000.0f;

class FIRResponseDesignTest : public ::testing::Test {
protected:
    FIRResponseDesignTest()
    {
        // The first list covers the lengths that resolutions 0 to 4 give at 48 kHz. The second
        // holds four times the entry at the same position, so 1024 pairs with 4096 and 16384 with
        // 65536.
        const std::vector<unsigned> lengths = {1024, 2048, 4096, 8192, 16384};
        engine = std::make_unique<Fir>(lengths, std::vector<unsigned>{4096, 8192, 16384, 32768, 65536});
    }

    // The parameters come in by value, so a test can change one field and design again without
    // seeing the rate set here. The member work is passed to each design of a test, so results
    // must not depend on what an earlier design left in it.
    std::vector<float> Design(Fq::DesignParams p, const Fq::DesignBands& bands)
    {
        // Replaces whatever rate the caller had, because Bin and AnalogDB both compute with kRate.
        p.samplingRate = kRate;
        std::vector<float> out;
        Fq::DesignFIR(out, nullptr, *engine, work, p, bands);
        return out;
    }

    // Fills band 0 and leaves the others at their defaults. The arguments take frequency before
    // gain, while DesignBand stores gain before frequency, so the initialiser below swaps them.
    static Fq::DesignBands One(std::uint32_t shape, float frequency, float gain, float q, float phase = 0.0f)
    {
        Fq::DesignBands bands{};
        bands[0] = Fq::DesignBand{true, shape, gain, frequency, q, phase};
        return bands;
    }

    std::unique_ptr<Fir> engine;
    Fq::DesignWork work;
};

// |FFT| in dB of each impulse on its own line, over 4x its length.
std::vector<std::vector<double>> MagnitudesDB(const std::vector<std::vector<float>>& impulses)
{
    std::vector<std::vector<double>> in;
    for (const auto& h : impulses)
        in.emplace_back(h.begin(), h.end());
    // Padding to four times the length samples the spectrum more finely: 4096 taps become a
    // 16384-point FFT with 8193 values about 2.93 Hz apart. The floor of 1e-12 turns an exact zero
    // into -240 dB instead of minus infinity.
    const std::string script = std::string(XqTest::kNumpyPrelude) +
                               "for h in L:\n"
                               "    out(20*np.log10(np.maximum(np.abs(np.fft.rfft(h, 4*len(h))), 1e-12)))\n";
    return XqTest::RunNumberOracleLines(script, XqTest::NumberLines(in));
}

// The analog sections' magnitude in dB at the bin frequencies of a 4N FFT, by numpy.
std::vector<double> AnalogDB(const double* sections, std::uint32_t count, std::uint32_t bins)
{
    // A section is six doubles, numerator b0 b1 b2 then denominator a0 a1 a2, in rising powers of
    // s. The count is in sections, hence the factor of 6.
    std::vector<double> flat(sections, sections + 6 * count);
    // Evaluates the cascade at s = j times the angular frequency of each bin, so no bilinear
    // warping enters the reference. The argument called bins is the full FFT length n, and n / 2 +
    // 1 values come back.
    const std::string script = std::string(XqTest::kNumpyPrelude) +
                               "s = L[0].reshape(-1, 6)\n"
                               "rate, n = float(sys.argv[1]), int(sys.argv[2])\n"
                               "x = 1j * 2 * np.pi * np.arange(n // 2 + 1) * rate / n\n"
                               "h = np.ones_like(x)\n"
                               "for b0, b1, b2, a0, a1, a2 in s:\n"
                               "    h = h * (b0 + b1 * x + b2 * x * x) / (a0 + a1 * x + a2 * x * x)\n"
                               "out(20*np.log10(np.maximum(np.abs(h), 1e-12)))\n";
    return XqTest::RunNumberOracle(script, XqTest::NumberLines({flat}), {std::to_string(kRate), std::to_string(bins)});
}

// Gives the nearest bin, where bins is again the full FFT length. For 1000 Hz and 4096 the
// quotient is 85.33, so bin 85 is read.
std::size_t Bin(float f, std::size_t bins)
{
    return static_cast<std::size_t>(std::lround(f * static_cast<float>(bins) / kRate));
}

TEST_F(FIRResponseDesignTest, FFTLengthsFollowTheResolution)
{
    // Each resolution step doubles the length at 48 kHz. The length also grows with the rate: step
    // 4 gives 16384 here and four times that, 65536, at 192 kHz.
    const std::uint32_t expected[] = {1024, 2048, 4096, 8192, 16384};
    for (std::uint32_t r = 0; r < 5; ++r)
        EXPECT_EQ(Fq::FFTLengthForResolution(48000.0f, r), expected[r]);
    EXPECT_EQ(Fq::FFTLengthForResolution(44100.0f, 2), 4096u);
    EXPECT_EQ(Fq::FFTLengthForResolution(192000.0f, 4), 65536u);
    // Above that the convolvers' longest response is the limit.
    EXPECT_EQ(Fq::FFTLengthForResolution(384000.0f, 4), 65536u);
    // FFTLength has no such limit. 384000 / 131072 is about 2.93, just under the 3.0 passed in.
    EXPECT_EQ(Fq::FFTLength(384000.0f, 3.0f), 131072u);
}

TEST_F(FIRResponseDesignTest, NoBandLinearIsAUnitImpulseAtTheCentre)
{
    Fq::DesignParams p;
    const std::vector<float> h = Design(p, Fq::DesignBands{});
    ASSERT_EQ(h.size(), 4096u);
    // The centre of an even length N is tap N / 2 - 1, so 4096 taps have their impulse at 2047,
    // not 2048.
    for (std::size_t i = 0; i < h.size(); ++i)
        EXPECT_NEAR(h[i], i == 2047 ? 1.0f : 0.0f, 1e-5f) << i;
    // A bell of 0 dB is exactly flat as well.
    EXPECT_EQ(Design(p, One(Fq::kBell, 1000.0f, 0.0f, 1.0f)), h);
}

TEST_F(FIRResponseDesignTest, LinearPhaseImpulsesAreSymmetricAndFollowTheAnalogBands)
{
    struct Case {
        std::uint32_t shape;
        float frequency, gain, q;
    };
    const Case cases[] = {{Fq::kBell, 1000.0f, 6.0f, 1.0f},        {Fq::kLowShelf, 200.0f, -4.0f, 3.0f},
                          {Fq::kHighShelf, 5000.0f, 3.0f, 6.0f},  {Fq::kHighPass, 100.0f, 0.0f, 0.707f},
                          {Fq::kVintageBell, 2000.0f, -9.0f, 2.0f}, {Fq::kBandShelf, 800.0f, 5.0f, 1.5f},
                          {Fq::kFlatLowPass, 6000.0f, 0.0f, 6.0f}, {Fq::kResonantLowShelf, 300.0f, 4.0f, 4.0f},
                          {Fq::kBaxandallTreble, 3000.0f, 6.0f, 1.0f}};
    Fq::DesignParams p;
    p.resolution = 3; // 8192
    std::vector<std::vector<float>> impulses;
    for (const Case& c : cases) {
        const std::vector<float> h = Design(p, One(c.shape, c.frequency, c.gain, c.q));
        ASSERT_EQ(h.size(), 8192u);
        // Symmetry about tap 4095 pairs tap 0 with tap 8190, which leaves tap 8191 without a
        // partner. It has to be exactly zero for the phase to stay linear.
        EXPECT_EQ(h.back(), 0.0f);
        // Mirrored taps are compared for exact equality, from 4094 and 4096 outwards to 1 and
        // 8189.
        for (std::size_t k = 1; k < 4095; ++k)
            ASSERT_EQ(h[4095 - k], h[4095 + k]) << "shape " << c.shape << " tap " << k;
        impulses.push_back(h);
    }
    // One numpy run handles the whole batch and keeps the order, so measured[i] belongs to
    // cases[i].
    const auto measured = MagnitudesDB(impulses);
    ASSERT_EQ(measured.size(), impulses.size());
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        // Room for four sections of six coefficients.
        double sections[24];
        const std::uint32_t count =
            Fq::DesignBandSections(c.shape, c.frequency, c.gain, c.q, p.gainRange, p.qRange, kRate, sections);
        ASSERT_GT(count, 0u);
        const std::vector<double> expected = AnalogDB(sections, count, 4 * 8192);
        ASSERT_EQ(expected.size(), measured[i].size());
        for (float f : {60.0f, 150.0f, 400.0f, 1000.0f, 2500.0f, 6000.0f, 12000.0f, 18000.0f}) {
            const std::size_t k = Bin(f, 4 * 8192);
            // At -40 dB a tolerance of 0.1 dB is only about 0.0001 in linear amplitude, so deeper
            // stop-band points are left out of the comparison.
            if (expected[k] < -40.0)
                continue;
            EXPECT_NEAR(measured[i][k], expected[k], 0.1) << "shape " << c.shape << " at " << f << " Hz";
        }
    }
}

TEST_F(FIRResponseDesignTest, MinimumAndMixedPhaseKeepTheLinearMagnitude)
{
    // The last field of each band is its phase. The values -1, 0.5 and 1 differ on purpose between
    // the bands: the magnitude must come out the same whichever phase a band asks for.
    Fq::DesignBands bands{};
    bands[0] = Fq::DesignBand{true, Fq::kBell, 6.0f, 1000.0f, 1.0f, -1.0f};
    bands[1] = Fq::DesignBand{true, Fq::kHighShelf, -3.0f, 6000.0f, 2.0f, 0.5f};
    bands[2] = Fq::DesignBand{true, Fq::kSurgicalBell, -6.0f, 300.0f, 3.0f, 1.0f};
    Fq::DesignParams p;
    // Designed before phaseMode is touched, so the default linear mode supplies the reference for
    // the other two.
    const std::vector<float> linear = Design(p, bands);
    p.phaseMode = 0;
    const std::vector<float> minimum = Design(p, bands);
    p.phaseMode = 2;
    const std::vector<float> mixed = Design(p, bands);
    // The minimum-phase response starts at once; the linear one waits for its centre.
    std::size_t peak = 0;
    // Finds the largest tap by absolute value. A linear-phase design of this length has its centre
    // at tap 2047, far beyond the limit of 64 tested below.
    for (std::size_t i = 0; i < minimum.size(); ++i)
        if (std::abs(minimum[i]) > std::abs(minimum[peak]))
            peak = i;
    EXPECT_LT(peak, 64u);
    const auto m = MagnitudesDB({linear, minimum, mixed});
    ASSERT_EQ(m.size(), 3u);
    // size * 2 - 2 recovers the FFT length from the number of bins, 8193 giving 16384. The loop
    // runs from bin 10, near 30 Hz, and stops 171 bins, about 500 Hz, short of the upper end.
    for (std::size_t k = Bin(30.0f, m[0].size() * 2 - 2); k < m[0].size() - Bin(500.0f, m[0].size() * 2 - 2); ++k) {
        ASSERT_NEAR(m[1][k], m[0][k], 0.1) << "minimum, bin " << k;
        // Three windowed parts multiplied: a little looser.
        ASSERT_NEAR(m[2][k], m[0][k], 0.25) << "mixed, bin " << k;
    }
}

TEST_F(FIRResponseDesignTest, ModuleAmountScalesGainShapesAndQ)
{
    Fq::DesignParams p;
    // With amountConfig 0 the percentage multiplies the gain, so 6 dB becomes 0 at 0% and 12 at
    // 200%. The low-pass keeps its stored 6 throughout.
    p.amountConfig = 0;
    p.amountPercent = 0.0f;
    const Fq::DesignBand bell{true, Fq::kBell, 6.0f, 1000.0f, 1.0f, 0.0f};
    const Fq::DesignBand pass{true, Fq::kLowPass, 6.0f, 1000.0f, 1.0f, 0.0f};
    EXPECT_EQ(Fq::EffectiveGain(p, bell), 0.0f);
    EXPECT_EQ(Fq::EffectiveGain(p, pass), 6.0f);
    p.amountPercent = 200.0f;
    EXPECT_EQ(Fq::EffectiveGain(p, bell), 12.0f);
    // The scaled gain is then limited to the range: 6 dB at 0% would be 0, but the lower end lifts
    // it to 3.
    p.gainRange = {3.0f, 15.0f};
    p.amountPercent = 0.0f;
    EXPECT_EQ(Fq::EffectiveGain(p, bell), 3.0f);

    // With amountConfig 1 the percentage acts on Q, and in the opposite direction: 100% leaves 1.0
    // alone, 0% raises it to 12 and 200% lowers it.
    p.amountConfig = 1;
    p.amountPercent = 100.0f;
    EXPECT_NEAR(Fq::EffectiveQ(p, bell), 1.0f, 1e-5f);
    p.amountPercent = 0.0f;
    EXPECT_EQ(Fq::EffectiveQ(p, bell), 12.0f);
    p.amountPercent = 200.0f;
    EXPECT_LT(Fq::EffectiveQ(p, bell), 1.0f);

    // Flattened to 0 dB the gain shapes vanish from the design; pass shapes stay.
    p = Fq::DesignParams();
    // The fresh parameters also drop the lower gain limit of 3 dB set above, which would have kept
    // the bell from reaching 0 dB.
    p.amountPercent = 0.0f;
    const std::vector<float> flat = Design(p, Fq::DesignBands{});
    EXPECT_EQ(Design(p, One(Fq::kBell, 1000.0f, 6.0f, 1.0f)), flat);
    EXPECT_NE(Design(p, One(Fq::kLowPass, 1000.0f, 6.0f, 1.0f)), flat);
}

TEST_F(FIRResponseDesignTest, MatchingCurveScalesTheMagnitude)
{
    Fq::DesignParams p;
    p.resolution = 0; // 1024
    // One dB value per bin from DC to Nyquist, so 1024 taps need 1024 / 2 + 1 = 513 entries.
    const std::vector<float> curve(513, 12.0f);
    // Only a pointer is stored, so the vector has to outlive the designs that use it.
    p.matchingCurve = &curve;
    struct Case {
        float matchingAmount;
        std::uint32_t withAmount;
        float amountPercent;
        double expectedDB;
    };
    // 12 dB x amount%; without amount on the bands, Boost/Flatten's percentage scales the curve.
    const Case cases[] = {{0.0f, 1, 100.0f, 0.0}, {50.0f, 1, 100.0f, 6.0}, {100.0f, 0, 50.0f, 6.0},
                          {100.0f, 1, 50.0f, 12.0}};
    std::vector<std::vector<float>> impulses;
    // The third case works out as 12 dB x 100% x 50% = 6 dB. The fourth differs only in
    // withAmount, which keeps the 50% away from the curve and leaves 12 dB.
    for (const Case& c : cases) {
        p.matchingAmount = c.matchingAmount;
        p.withAmount = c.withAmount;
        p.amountPercent = c.amountPercent;
        impulses.push_back(Design(p, Fq::DesignBands{}));
    }
    const auto m = MagnitudesDB(impulses);
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_NEAR(m[i][Bin(1000.0f, 4096)], cases[i].expectedDB, 0.01) << i;
    // A curve of another FFT length is not applied.
    const std::vector<float> other(1025, 12.0f);
    p.matchingCurve = &other;
    p.withAmount = 1;
    p.matchingAmount = 100.0f;
    EXPECT_EQ(Design(p, Fq::DesignBands{}), Design(Fq::DesignParams{0.0f, 1, 1, 1, 0}, Fq::DesignBands{}));
}

TEST_F(FIRResponseDesignTest, ShapeTablesAndMappings)
{
    EXPECT_STREQ(Fq::GetShapeLabels()[9], "Vintage Low Shelf");
    EXPECT_STREQ(Fq::GetShapeLabels()[11], "Vintage Bell");
    EXPECT_STREQ(Fq::GetShapeLabels()[18], "Surgical Bell");
    EXPECT_STREQ(Fq::GetShapeLabels()[23], "Brickwall Low-Pass");
    for (std::uint32_t s : {0u, 16u, 1u, 2u, 9u, 10u, 14u, 15u, 17u})
        EXPECT_TRUE(Fq::IsFlatAtZeroDB(s)) << s;
    // Shape 12 is listed here although it counts as a low shelf below, so the family of a shape
    // does not tell whether it is flat at 0 dB.
    for (std::uint32_t s : {3u, 11u, 12u, 13u, 18u, 24u})
        EXPECT_FALSE(Fq::IsFlatAtZeroDB(s)) << s;
    EXPECT_EQ(Fq::ShapeCategory(12), Fq::ShapeFamily::LowShelf);
    EXPECT_EQ(Fq::ShapeCategory(23), Fq::ShapeFamily::LowPass);
    EXPECT_EQ(Fq::ShapeCategory(25), Fq::ShapeFamily::None);
    EXPECT_EQ(Fq::SlopeFromQ(0.2f), 6u);
    EXPECT_EQ(Fq::SlopeFromQ(12.0f), 48u);
    EXPECT_EQ(Fq::SlopeFromQ(Fq::QFromSlope(24)), 24u);
    // A Q range of zero width gives no span to map across, and the result is then the lowest
    // slope.
    EXPECT_EQ(Fq::SlopeFromQ(5.0f, {1.0f, 1.0f}), 6u);
    // Stepping wraps around at both ends of the slope list.
    EXPECT_EQ(Fq::NextSlope(48), 6u);
    EXPECT_EQ(Fq::PreviousSlope(6), 48u);
    EXPECT_NEAR(Fq::QFromShelfControl(Fq::ShelfControlFromQ(3.0f)), 3.0f, 1e-4f);
    EXPECT_NEAR(Fq::QFromResonance(Fq::ResonanceFromQ(7.0f)), 7.0f, 1e-4f);
    double s[24];
    // Q 12 is the top of the range and means slope 48. At 6 dB per octave for each order that is
    // order 8, hence four second-order sections.
    EXPECT_EQ(Fq::DesignBandSections(Fq::kFlatHighPass, 100.0f, 0.0f, 12.0f, {-30, 15}, {0.2f, 12.0f}, kRate, s), 4u);
    // A count of zero is a regular result, so callers must cope with a band that contributes no
    // section.
    EXPECT_EQ(Fq::DesignBandSections(Fq::kSurgicalBell, 100.0f, 0.0f, 1.0f, {-30, 15}, {0.2f, 12.0f}, kRate, s), 0u);
}

TEST_F(FIRResponseDesignTest, ADesignMultiplierKeepsTheLengthAndTheMagnitude)
{
    Fq::DesignBands bands = One(Fq::kBell, 1000.0f, 6.0f, 1.0f);
    bands[1] = Fq::DesignBand{true, Fq::kSurgicalHighShelf, 3.0f, 6000.0f, 1.0f, 0.0f};
    Fq::DesignParams p;
    const std::vector<float> single = Design(p, bands);
    // The multiplier may change how the taps are computed, but not their number or the centre at
    // tap 2047, which the checks below rely on.
    p.designMultiplier = 2;
    const std::vector<float> doubled = Design(p, bands);
    ASSERT_EQ(doubled.size(), single.size());
    for (std::size_t k = 1; k < 2047; ++k)
        ASSERT_EQ(doubled[2047 - k], doubled[2047 + k]) << k;
    const auto m = MagnitudesDB({single, doubled});
    for (float f : {100.0f, 1000.0f, 3000.0f, 10000.0f})
        EXPECT_NEAR(m[1][Bin(f, 16384)], m[0][Bin(f, 16384)], 0.3) << f;
}

} // namespace

} // namespace FIRResponseDesignTests
