/*
 * Checks the matching curve, the gain in dB per FFT bin that turns a measured spectrum into a
 * reference one, against a separate numpy version and against cases with a known answer. Test
 * spectra are built as dB over frequency and take two routes: Compute runs the C++ code, Oracle
 * sends the same data to the script. Both must agree on band levels, energy matching, the limit of
 * 30 dB either way, the frequency range and the smoothing. Values that follow from simple
 * arithmetic are checked directly, so an error shared by both versions can still be noticed.
 */
#include "dsp/eq/FIRMatchingCurve.h"
#include "tools/testsupport/NumpyOracle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace FIRMatchingCurveTests {

namespace {

namespace Fq = DSP::Shared::EqualizerFIR;

constexpr float kRate = 48000.0f;
// Bins are 48000 / 1024 = 46.875 Hz apart, and a curve has 1024 / 2 + 1 = 513 points, from 0 Hz to
// half the rate.
constexpr std::uint32_t kN = 1024;

// An independent port of the curve: band levels, energy matching, clamp, range, smoothing.
const char* const kCurveOracle = R"(
rate, n, smoothing, lo, hi, on = [float(v) for v in sys.argv[1:7]]
n = int(n)
mf, ma, rf, ra = L[0], L[1], L[2], L[3]
def level(F, Y, low, high):
    m = len(F)
    if m != len(Y) or m == 0: return 1.0
    i = next((k for k in range(m) if F[k] > low), m)
    j = next((k for k in range(i, m) if F[k] > high), m)
    d = min(max(i - 1, 0), m - 1); g = min(max(j - 1, 0), m - 1)
    if d < g: return float(np.sqrt(np.mean(Y[d:g + 1] ** 2)))
    if d == m - 1: d = m - 2
    c = (low + high) / 2; f0, f1 = F[d], F[d + 1]
    if f1 <= f0: return float(Y[d + 1])
    return float(((f1 - c) * Y[d] + (c - f0) * Y[d + 1]) / (f1 - f0))
half = n // 2
w = rate / n
u = np.array([level(mf, ma, (k - .5) * w, (k + .5) * w) for k in range(half + 1)])
v = np.array([level(rf, ra, (k - .5) * w, (k + .5) * w) for k in range(half + 1)])
u = u * (np.sqrt(np.sum(v ** 2) / np.sum(u ** 2)) if np.sum(u ** 2) > 0 else 1e6)
x = np.zeros(half + 1)
for k in range(half + 1):
    f = k * w
    if on and (f < lo or f > hi): continue
    if u[k] > 0: x[k] = -400 if v[k] / u[k] < 1e-20 else 20 * np.log10(v[k] / u[k])
    else: x[k] = 120 if v[k] > 0 else 0
x = np.clip(x, -30, 30)
c = smoothing * 0.99
a = np.zeros(half + 1)
if c != 0:
    for m in range(half + 1):
        b = 0 if m == 0 else 1 - 1 / np.sqrt(m * w * 0.001)
        gm = 1 - (1 - np.sqrt(c)) * (1 - b)
        a[m] = np.clip(gm, 0, 0.99) ** (w * 0.023219954)
for m in range(1, half + 1): x[m] = x[m] + (x[m - 1] - x[m]) * a[m]
for m in range(half - 1, -1, -1): x[m] = x[m] + (x[m + 1] - x[m]) * a[m]
out(x)
)";

// The two lists run in parallel, one level per frequency, with frequencies rising.
struct Spectrum {
    std::vector<float> frequencies;
    std::vector<float> levels; // dB
};

// A log-spaced spectrum of 200 points with a level per frequency.
template <class F> Spectrum MakeSpectrum(F level)
{
    Spectrum s;
    for (int i = 0; i < 200; ++i) {
        // Goes from 10 Hz at i = 0 to 10 * 2200 = 22000 Hz at i = 199 in equal ratios, so low bins
        // can fall between two points while high bins contain several.
        const float f = 10.0f * std::pow(2200.0f, static_cast<float>(i) / 199.0f);
        s.frequencies.push_back(f);
        s.levels.push_back(level(f));
    }
    return s;
}

// Falls by 3 dB per octave and passes 0 dB at 1 kHz: 2000 Hz gives -3 dB, 500 Hz gives +3 dB.
float Tilt(float f)
{
    return -3.0f * std::log2(f / 1000.0f);
}

Fq::MatchingCurve Compute(const Spectrum& measured, const Spectrum& reference, float smoothing,
                          Fq::FrequencyRange range = {})
{
    const Fq::MatchingSpectra spectra = Fq::MakeMatchingSpectra(measured.frequencies, measured.levels,
                                                                reference.frequencies, reference.levels, range);
    Fq::MatchingCurve curve;
    Fq::ComputeMatchingCurve(spectra, curve, kRate, kN, smoothing);
    return curve;
}

// The script scales the measured levels to the reference's energy, takes the ratio in dB, clips
// it, then smooths once upwards and once downwards over the bins.
std::vector<double> Oracle(const Spectrum& measured, const Spectrum& reference, float smoothing,
                           Fq::FrequencyRange range = {})
{
    // The script works on linear amplitudes, so levels are converted here with the same
    // LevelToAmplitude the C++ side offers. An error in it would not show in the comparison, which
    // is why a later test checks it by value.
    auto amplitudes = [](const std::vector<float>& dB) {
        std::vector<double> a;
        for (float x : dB)
            a.push_back(Fq::LevelToAmplitude(x));
        return a;
    };
    // The order of these four lines matters: the script reads them as measured frequencies and
    // amplitudes, then reference frequencies and amplitudes.
    const std::string input = XqTest::NumberLines(
        {std::vector<double>(measured.frequencies.begin(), measured.frequencies.end()), amplitudes(measured.levels),
         std::vector<double>(reference.frequencies.begin(), reference.frequencies.end()),
         amplitudes(reference.levels)});
    const std::string script = std::string(XqTest::kNumpyPrelude) + kCurveOracle;
    // The arguments are read by position: rate, size, smoothing, low, high, and 1 or 0 for the
    // range switch.
    return XqTest::RunNumberOracle(script, input,
                                   {std::to_string(kRate), std::to_string(kN), std::to_string(smoothing),
                                    std::to_string(range.low), std::to_string(range.high),
                                    range.enabled ? "1" : "0"});
}

TEST(FIRMatchingCurve, EqualSpectraAndAConstantOffsetGiveZeroDecibels)
{
    const Spectrum measured = MakeSpectrum(Tilt);
    // Twice as loud everywhere: energy matching removes the offset.
    const Spectrum louder = MakeSpectrum([](float f) { return Tilt(f) + 6.0206f; });
    for (const Spectrum* reference : {&measured, &louder}) {
        const Fq::MatchingCurve curve = Compute(measured, *reference, 0.5f);
        ASSERT_EQ(curve.curve.size(), kN / 2 + 1);
        for (float x : curve.curve)
            EXPECT_NEAR(x, 0.0f, 1e-3f);
        // The port has to give zero as well, which shows that the reference itself removes a
        // constant offset before it is trusted with shaped spectra.
        const std::vector<double> oracle = Oracle(measured, *reference, 0.5f);
        ASSERT_EQ(oracle.size(), curve.curve.size());
        for (double x : oracle)
            EXPECT_NEAR(x, 0.0, 1e-3);
    }
}

TEST(FIRMatchingCurve, FollowsTheNumpyPortForShapedReferences)
{
    const Spectrum measured = MakeSpectrum(Tilt);
    const Spectrum raised = MakeSpectrum([](float f) { return Tilt(f) + (f > 2000.0f && f < 6000.0f ? 9.0f : 0.0f); });
    struct Case {
        float smoothing;
        Fq::FrequencyRange range;
    };
    // The first three cases cover medium, no and full smoothing over all bins; the last two limit
    // the range, once without smoothing and once with it, where the curve can spread past the
    // limits.
    const Case cases[] = {{0.5f, {}}, {0.0f, {}}, {1.0f, {}}, {0.0f, {100.0f, 1000.0f, true}}, {0.7f, {1500.0f, 9000.0f, true}}};
    for (const Case& c : cases) {
        const Fq::MatchingCurve curve = Compute(measured, raised, c.smoothing, c.range);
        const std::vector<double> oracle = Oracle(measured, raised, c.smoothing, c.range);
        ASSERT_EQ(oracle.size(), curve.curve.size());
        // Keeps only the largest deviation, so a failure reports one figure per case instead of up
        // to 513.
        double worst = 0.0;
        for (std::size_t k = 0; k < oracle.size(); ++k)
            worst = std::max(worst, std::abs(oracle[k] - curve.curve[k]));
        EXPECT_LT(worst, 2e-3) << "smoothing " << c.smoothing << " range " << c.range.enabled;
    }
    // The raised region matches upwards, the rest downwards (energy matching).
    const Fq::MatchingCurve curve = Compute(measured, raised, 0.0f);
    const float w = kRate / kN;
    // 4000 / 46.875 is 85.3, so bin 85 lies inside the raised region; the next check uses bin 10,
    // at about 469 Hz, well below it.
    EXPECT_GT(curve.curve[static_cast<std::size_t>(4000.0f / w)], 3.0f);
    EXPECT_LT(curve.curve[static_cast<std::size_t>(500.0f / w)], 0.0f);
    // Unsmoothed and out of range: exactly 0.
    const Fq::MatchingCurve ranged = Compute(measured, raised, 0.0f, {100.0f, 1000.0f, true});
    // Bins 0 to 2 lie below 100 Hz and bins from 22 on above 1000 Hz. The exact zero holds only
    // with smoothing 0, since smoothing would pull in values from neighbours inside the range.
    for (std::size_t k = 0; k < ranged.curve.size(); ++k) {
        if (k * w < 100.0f || k * w > 1000.0f) {
            EXPECT_EQ(ranged.curve[k], 0.0f) << k;
        }
    }
}

TEST(FIRMatchingCurve, BandLevelInterpolatesBetweenPointsAndHandlesDegenerateLists)
{
    const std::vector<float> f = {100.0f, 200.0f, 400.0f};
    const std::vector<float> y = {1.0f, 3.0f, 5.0f};
    // Between 100 and 200 with no point inside: linear at the centre 125.
    EXPECT_NEAR(Fq::BandLevel(f, y, 120.0f, 130.0f), 1.5f, 1e-6f);
    // Points inside: the RMS from the point below the interval to the last point inside.
    EXPECT_NEAR(Fq::BandLevel(f, y, 50.0f, 250.0f), std::sqrt((1.0f + 9.0f) / 2.0f), 1e-6f);
    // The point below 150 is 100 Hz, so all three levels count: the root of (1 + 9 + 25) / 3,
    // about 3.42.
    EXPECT_NEAR(Fq::BandLevel(f, y, 150.0f, 450.0f), std::sqrt((1.0f + 9.0f + 25.0f) / 3.0f), 1e-6f);
    // Lists of different length or without points give the level 1, a neutral factor; a single
    // point gives its own level wherever the interval lies.
    EXPECT_EQ(Fq::BandLevel(f, std::vector<float>{1.0f}, 0.0f, 10.0f), 1.0f);
    EXPECT_EQ(Fq::BandLevel({}, {}, 0.0f, 10.0f), 1.0f);
    EXPECT_EQ(Fq::BandLevel({100.0f}, {0.25f}, 300.0f, 310.0f), 0.25f);
}

TEST(FIRMatchingCurve, EmptyOrSilentSpectraAndBadLevels)
{
    Fq::MatchingCurve curve;
    // Without points both sides get level 1 in every bin, so the ratio is 1 and the curve 0 dB at
    // its full length.
    Fq::ComputeMatchingCurve(Fq::MatchingSpectra{}, curve, kRate, kN, 0.5f);
    ASSERT_EQ(curve.curve.size(), kN / 2 + 1);
    for (float x : curve.curve)
        EXPECT_EQ(x, 0.0f);
    EXPECT_EQ(Fq::LevelToAmplitude(-401.0f), 0.0f);
    // A level that is not finite counts as silence, so it cannot spread through the energy sums
    // into the whole curve.
    EXPECT_EQ(Fq::LevelToAmplitude(std::nanf("")), 0.0f);
    EXPECT_EQ(Fq::LevelToAmplitude(INFINITY), 0.0f);
    EXPECT_NEAR(Fq::LevelToAmplitude(-6.0206f), 0.5f, 1e-5f);
    // A silent measurement against a real reference asks for the most boost.
    const Spectrum silent = MakeSpectrum([](float) { return -500.0f; });
    // Levels of -500 dB become amplitude 0, so there is no ratio to take; a reference above zero
    // then asks for more than the limit and is clipped to 30 dB.
    const Fq::MatchingCurve boost = Compute(silent, MakeSpectrum(Tilt), 0.0f);
    for (std::size_t k = 1; k < boost.curve.size(); ++k)
        EXPECT_EQ(boost.curve[k], 30.0f);
    // A silent reference scales the measurement to nothing: no matching rather than a full cut.
    const Fq::MatchingCurve none = Compute(MakeSpectrum(Tilt), silent, 0.0f);
    // The energy factor is 0 here, which makes both levels 0 in every bin, and 0 against 0 is
    // defined as 0 dB.
    for (float x : none.curve)
        EXPECT_EQ(x, 0.0f);
}

} // namespace

} // namespace FIRMatchingCurveTests
