/*
 * Checks that two target curves, their energy bands and their meter ranges blend linearly, where a
 * weight of x gives the first argument 1 - x and the second x. Small hand-made curves go through
 * the compatibility check and the blend, and much of the arithmetic is repeated by numpy in
 * float32, so those results can be compared bit for bit instead of within a tolerance. The last
 * test sets a curve parameter repeatedly and counts its signals, so each of its steps depends on
 * the value left by the step before.
 */
#include "targets/TargetBlend.h"
#include "targets/TargetCurveStorage.h"
#include "tools/testsupport/NumpyOracle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace Plumbline;

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// The frequencies are 100, 200, 300 and so on, one for each entry of low. The other vectors are
// stored with whatever length they have, which lets a test build a curve whose parts disagree in
// size.
TargetCurve Curve(std::vector<float> low, std::vector<float> high, std::vector<float> smoothed = {},
                  std::vector<float> raw = {})
{
    TargetCurve c;
    for (std::size_t i = 0; i < low.size(); ++i)
        c.frequencies.push_back(100.0f * static_cast<float>(i + 1));
    c.magnitudesLow = std::move(low);
    c.magnitudesHigh = std::move(high);
    c.magnitudesSmoothed = std::move(smoothed);
    c.magnitudesRaw = std::move(raw);
    return c;
}

// Widening float to double is exact, so the script gets the same values back when it narrows them
// to float32.
std::vector<double> Doubles(const std::vector<float>& values)
{
    return std::vector<double>(values.begin(), values.end());
}

} // namespace

// The magnitudes against numpy in float32; a curve without smoothed values stands in with the
// middle of its bounds, and raw values fall back to the smoothed ones.
TEST(TargetBlend, MagnitudesMatchAFloat32Oracle)
{
    // Each curve lacks one optional part, so both fallbacks are used. At the first frequency a's
    // smoothed value becomes (-10 + 2) / 2 = -4, blending to 0.7 * -4 + 0.3 * -2.5 = -3.55, while
    // b's raw value is its smoothed -2.5, giving 0.7 * -3 + 0.3 * -2.5 = -2.85.
    const TargetCurve a = Curve({-10.0f, -4.5f, -1.0f}, {2.0f, 3.25f, 7.0f}, {}, {-3.0f, 0.5f, 1.5f});
    const TargetCurve b = Curve({-6.0f, -2.0f, 0.0f}, {1.0f, 5.0f, 9.5f}, {-2.5f, 1.0f, 4.0f});
    ASSERT_TRUE(AreTargetCurvesCompatible(a, b));
    // 0.3 has no exact binary form, so the script must also round it to float32 before using it; a
    // double weight could change the last bit.
    const float x = 0.3f;
    const TargetCurve blended = BlendTargetCurves(a, b, x);

    const std::string script = std::string(XqTest::kNumpyPrelude) +
                               "f = np.float32\n"
                               "x = f(0.3)\n"
                               "aL, aH, aR, bL, bH, bS = [v.astype(f) for v in L]\n"
                               "mix = lambda p, q: (f(1) - x) * p + x * q\n"
                               "aS = (aL + aH) / f(2)\n"
                               "out(mix(aL, bL)); out(mix(aH, bH)); out(mix(aS, bS)); out(mix(aR, bS))\n";
    // The rows are unpacked by position in the script, so their order must stay aL, aH, aR, bL,
    // bH, bS.
    const auto lines = XqTest::RunNumberOracleLines(
        script, XqTest::NumberLines({Doubles(a.magnitudesLow), Doubles(a.magnitudesHigh),
                                     Doubles(a.magnitudesRaw), Doubles(b.magnitudesLow),
                                     Doubles(b.magnitudesHigh), Doubles(b.magnitudesSmoothed)}));
    ASSERT_EQ(lines.size(), 4u);
    // Same order as the four out() calls in the script.
    const std::vector<float>* got[] = {&blended.magnitudesLow, &blended.magnitudesHigh,
                                       &blended.magnitudesSmoothed, &blended.magnitudesRaw};
    for (std::size_t k = 0; k < 4; ++k) {
        ASSERT_EQ(got[k]->size(), lines[k].size()) << k;
        for (std::size_t i = 0; i < lines[k].size(); ++i)
            EXPECT_EQ((*got[k])[i], static_cast<float>(lines[k][i])) << k << "," << i;
    }
    EXPECT_EQ(blended.frequencies, a.frequencies);

    // Neither side with raw values: none are made.
    EXPECT_TRUE(BlendTargetCurves(b, b, 0.5f).magnitudesRaw.empty());
}

TEST(TargetBlend, Compatibility)
{
    const TargetCurve base = Curve({0, 0}, {1, 1}, {0.5f, 0.5f});
    struct Case {
        const char* what;
        TargetCurve secondary;
        bool compatible;
    };
    TargetCurve moreFrequencies = Curve({0, 0, 0}, {1, 1, 1});
    TargetCurve shortSmoothed = Curve({0, 0}, {1, 1}, {0.5f});
    TargetCurve noSmoothed = Curve({0, 0}, {1, 1});
    TargetCurve bands = base;
    bands.energyBounds = {{{0, 100}, {0, 1}}};
    const Case cases[] = {
        {"same shape", base, true},
        {"another number of frequencies", moreFrequencies, false},
        {"smoothed of another length", shortSmoothed, false},
        {"no smoothed values", noSmoothed, true},
        {"bands on one side only", bands, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AreTargetCurvesCompatible(base, c.secondary), c.compatible) << c.what;

    // Bounds that do not cover every frequency are refused, so the blend never reads past them.
    TargetCurve ragged = base;
    // Three frequencies against two magnitudes. The curve is compared with itself, so the refusal
    // can only come from its own inconsistent sizes, not from a difference between two curves.
    ragged.frequencies.push_back(300.0f);
    EXPECT_FALSE(AreTargetCurvesCompatible(ragged, ragged));
    TargetCurve twoBands = base;
    twoBands.energyBounds = {{{0, 100}, {0, 1}}, {{100, 200}, {0, 1}}};
    // Bands may be missing on one side, but when both sides have them their number must agree.
    EXPECT_FALSE(AreTargetCurvesCompatible(bands, twoBands));
}

TEST(TargetBlend, EnergyBounds)
{
    // With a weight of 0.25 the first band gives 0.75 * 0 + 0.25 * 1 = 0.25 and 0.75 * 1 + 0.25 *
    // 3 = 1.5. These values are exact in binary, so plain equality is enough.
    const std::vector<EnergyBound> p = {{{0, 100}, {0.0f, 1.0f}}, {{100, 200}, {2.0f, 4.0f}}};
    std::vector<EnergyBound> s = {{{0, 100}, {1.0f, 3.0f}}, {{100, 200}, {4.0f, 8.0f}}};
    const auto mixed = BlendEnergyBounds(p, s, 0.25f);
    ASSERT_TRUE(mixed);
    EXPECT_EQ((*mixed)[0].energyRange, (std::array<float, 2>{0.25f, 1.5f}));
    EXPECT_EQ((*mixed)[1].energyRange, (std::array<float, 2>{2.5f, 5.0f}));
    // An empty side hands over the other side's bands unweighted, whatever the blend factor.
    EXPECT_EQ(BlendEnergyBounds({}, s, 0.5f), s);
    EXPECT_EQ(BlendEnergyBounds(p, {}, 0.5f), p);

    // This changes s for good, so the checks that need matching bands have to come first.
    s[1].freqRange = {100, 250};
    EXPECT_FALSE(BlendEnergyBounds(p, s, 0.5f)) << "a differing band refuses the blend";
    // Empty frequency ranges match whatever their bounds.
    std::vector<EnergyBound> emptyA = {{{5, 1}, {0, 1}}};
    // A range counts as empty when its lower end is not below its upper end, which includes a NaN
    // end because comparisons with NaN are false.
    std::vector<EnergyBound> emptyB = {{{kNaN, 3}, {1, 3}}};
    EXPECT_TRUE(BlendEnergyBounds(emptyA, emptyB, 0.5f));
}

TEST(TargetBlend, MeterRangesUseDefaultsForAbsentOnes)
{
    ExtraMeterRanges primary;
    primary.vocalBalance = MeterRange{-6.0f, 0.0f};
    const ExtraMeterRanges mixed = BlendMeterRanges(primary, {}, 0.5f);
    // Each pair is a primary and a secondary value: first the given vocal balance against its
    // default, then the vocal balance and correlation defaults against themselves. For example,
    // 0.5 * -6 + 0.5 * -7.85 = -6.925.
    const auto oracle = XqTest::RunNumberOracle(
        "import numpy as np\nf = np.float32\nx = f(0.5)\n"
        "for p, s in [(-6, -7.85), (0, 1.2), (-7.85, -7.85), (1.2, 1.2), (0.59, 0.59), (0.88, 0.88)]:\n"
        "    print(repr(float((f(1) - x) * f(p) + x * f(s))))\n",
        "");
    ASSERT_EQ(oracle.size(), 6u);
    ASSERT_TRUE(mixed.vocalBalance && mixed.loudnessPSR && mixed.correlation);
    EXPECT_EQ(mixed.vocalBalance->min, static_cast<float>(oracle[0]));
    EXPECT_EQ(mixed.vocalBalance->max, static_cast<float>(oracle[1]));
    EXPECT_FLOAT_EQ(mixed.vocalBalance->min, -6.925f);
    EXPECT_FLOAT_EQ(mixed.vocalBalance->max, 0.6f);
    EXPECT_EQ(BlendMeterRanges({}, {}, 0.5f).vocalBalance,
              (MeterRange{static_cast<float>(oracle[2]), static_cast<float>(oracle[3])}));
    EXPECT_EQ(mixed.correlation, (MeterRange{static_cast<float>(oracle[4]), static_cast<float>(oracle[5])}));
    EXPECT_EQ(mixed.loudnessPSR, kDefaultLoudnessPSRRange);
}

TEST(TargetBlend, RangesFromARecord)
{
    Referencing::ReferenceData record;
    record.loudnessPSRRange = LoudnessRange{6.0f, 9.5f};
    record.correlationProfile = CorrelationProfile{0.25f, 0.75f};
    const ExtraMeterRanges ranges = ExtraMeterRanges::FromRecord(record);
    // A range missing from the record stays absent here; defaults are filled in only when ranges
    // are blended.
    EXPECT_FALSE(ranges.vocalBalance);
    EXPECT_EQ(ranges.loudnessPSR, (MeterRange{6.0f, 9.5f}));
    EXPECT_EQ(ranges.correlation, (MeterRange{0.25f, 0.75f}));
}

// The curve parameter's change rule: NaN always changes, empty ranges compare equal.
TEST(TargetCurveStorage, ChangeRule)
{
    Controller::Param<std::optional<TargetCurve>> param(std::make_unique<TargetCurveStorage>());
    Trackable tracker;
    int announced = 0;
    param.GetValueChangedSignal().Connect(tracker, [&](const std::optional<TargetCurve>&) { ++announced; });

    param.SetValue(std::nullopt);
    EXPECT_EQ(announced, 0) << "empty to empty";

    TargetCurve curve = Curve({0, 1}, {2, 3}, {1, 2});
    curve.energyBounds = {{{100, 50}, {0, 1}}};
    param.SetValue(curve);
    EXPECT_EQ(announced, 1);
    TargetCurve otherEmptyRange = curve;
    otherEmptyRange.energyBounds[0].freqRange = {kNaN, 7};
    param.SetValue(otherEmptyRange);
    EXPECT_EQ(announced, 1) << "ranges empty on both sides are equal";
    // -0.0f equals 0.0f as a float though its bits differ, so a bytewise comparison would announce
    // a change here.
    TargetCurve negativeZero = curve;
    negativeZero.magnitudesLow[0] = -0.0f;
    param.SetValue(negativeZero);
    EXPECT_EQ(announced, 1);

    TargetCurve withNaN = curve;
    withNaN.magnitudesSmoothed[1] = kNaN;
    param.SetValue(withNaN);
    param.SetValue(withNaN);
    EXPECT_EQ(announced, 3) << "a NaN is never equal, not even to itself";

    // Clearing the curve is one change, and the second call is empty to empty again, so the count
    // rises only from 3 to 4.
    param.SetValue(std::nullopt);
    param.SetValue(std::nullopt);
    EXPECT_EQ(announced, 4);
    EXPECT_FALSE(param.GetValue());
}
