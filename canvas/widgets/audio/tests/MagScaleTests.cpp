/*
 * Checks the conversions between decibels, amplitudes, pixels and colours, together with the range
 * handling that feeds them. Scale type, pixel extent and range determine the mapping; the tests
 * change these, then compare results in both directions with separately worked formulas. Counters
 * on the change signals show whether an update is reported, ignored or merged into one. The colour
 * tests first check the colour difference formula, then use it to judge how evenly a table steps.
 * Pixel 0 is the top and stands for the range's maximum, so levels fall as pixels grow.
 */
#include "canvas/widgets/audio/ColorDifference.h"
#include "canvas/widgets/audio/MagScale.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace MagScaleTests {

namespace {

using UI::MagScale;

// Counts signal calls, so a test can tell one notification from two, or from none.
struct Counter : Trackable {
    int count = 0;
    void Hit() { ++count; }
};

// Returns a copy, so a range saved before a change can be compared with the one after it.
std::pair<float, float> Range(const MagScale& s) { return s.GetRange(); }

TEST(MagScale, DecibelEdgesOfAOnePixelAxis)
{
    MagScale s("s");
    ASSERT_EQ(s.GetScaleType(), UI::MagScaleDecibel);
    EXPECT_EQ(Range(s), std::make_pair(-120.0f, 0.0f));
    // The axis runs from 0.4999 above the first pixel to 0.4999 below the last, so even one pixel
    // has a nonzero length to map onto. Clamping then limits results to whole pixels 0 to extent -
    // 1, here just 0.
    EXPECT_DOUBLE_EQ(s.DbToPixel(0, false), -0.4999);
    EXPECT_DOUBLE_EQ(s.DbToPixel(-120, false), 0.4999);
    EXPECT_DOUBLE_EQ(s.DbToPixel(0, true), 0.0);
    EXPECT_DOUBLE_EQ(s.DbToPixel(-120, true), 0.0);
}

TEST(MagScale, DecibelMappingTableAndClamp)
{
    MagScale s("s");
    s.SetPixelExtent(121);
    s.SetRange({-90.0f, 0.0f});
    // Rounding either end still gives a valid pixel, 0 or 120. The level -45, halfway down the
    // range, lands on (-0.4999 + 120.4999) / 2 = 60.
    const double top = -0.4999, bottom = 120.4999;
    for (double v : {0.0, -10.0, -45.0, -89.5, -90.0}) {
        const double expected = bottom + (v + 90.0) / 90.0 * (top - bottom);
        EXPECT_NEAR(s.DbToPixel(v, false), expected, 1e-9) << v;
        EXPECT_NEAR(s.PixelToDb(expected, false), v, 1e-9) << v;
        EXPECT_NEAR(s.PixelToAmplitude(expected, false), std::pow(10.0, v / 20.0), 1e-9) << v;
        EXPECT_NEAR(s.AmplitudeToPixel(std::pow(10.0, v / 20.0), false), expected, 1e-6) << v;
    }
    // Clamped pixels stop at 0 and 120, not at the fractional edges, while clamped levels stop at
    // the ends of the range.
    EXPECT_DOUBLE_EQ(s.DbToPixel(20, true), 0.0);
    EXPECT_DOUBLE_EQ(s.DbToPixel(-200, true), 120.0);
    EXPECT_DOUBLE_EQ(s.PixelToDb(-50, true), 0.0);
    EXPECT_DOUBLE_EQ(s.PixelToDb(500, true), -90.0);
    // Without clamping the line simply continues: 379.5001 pixels past the bottom edge give about
    // -372.3 dB.
    EXPECT_NEAR(s.PixelToDb(500, false), -90.0 - (500 - bottom) / (bottom - top) * 90.0, 1e-9);
}

// The amplitude types put log(amplitude + offset) linearly on the axis; the expected positions
// are computed here from that closed form, not through the scale's coefficients.
TEST(MagScale, AmplitudeTypesFollowTheLogOfOffsetAmplitude)
{
    struct Case {
        int type;
        double offsetDb;
    };
    for (const Case c : {Case{UI::MagScale90DbInf, -90.0}, Case{UI::MagScale120DbInf, -120.0},
                         Case{UI::MagScaleMirrorLog, -40.0}}) {
        MagScale s("s");
        s.SetPixelExtent(200);
        s.SetScaleType(c.type);
        // Choosing one of these types moves the minimum to -400, the level that stands for
        // silence.
        ASSERT_EQ(Range(s), std::make_pair(-400.0f, 0.0f)) << c.type;
        const double top = -0.4999, bottom = 199.4999;
        // The offset keeps the logarithm finite at amplitude 0. For -40 dB it is 0.5 * 0.01 =
        // 0.005.
        const double offset = 0.5 * std::pow(10.0, c.offsetDb / 20.0);
        // The factor is ln(10) / 20, which turns decibels into a natural exponent. The range's
        // maximum of 0 dB gives amplitude 1.
        const double maxLin = std::exp(0.0f * 0.115129255f);
        // Amplitude 0 gives log(1) = 0, the bottom edge, and maxLin gives the top. With offset
        // 0.005, amplitude 0.01 gives log(3) / log(201), about 0.207 of the way up, or pixel
        // 158.07.
        auto expected = [&](double amplitude) {
            return bottom + (top - bottom) * std::log((amplitude + offset) / offset) /
                                std::log((maxLin + offset) / offset);
        };
        for (double v : {0.0, -6.0, -40.0, -80.0, -100.0}) {
            const double amp = std::pow(10.0, v / 20.0);
            const double p = expected(amp);
            EXPECT_NEAR(s.DbToPixel(v, false), p, 1e-6) << c.type << " " << v;
            EXPECT_NEAR(s.PixelToDb(p, false), v, 1e-4) << c.type << " " << v;
            EXPECT_NEAR(s.PixelToAmplitude(p, false), amp, 1e-9) << c.type << " " << v;
        }
        // Silence sits on the bottom edge and maps back to -400.
        EXPECT_NEAR(s.DbToPixel(-400, false), bottom, 1e-6);
        EXPECT_NEAR(s.AmplitudeToPixel(0.0, false), bottom, 1e-9);
        // This has to be exact: the amplitude here is 0, whose logarithm would be minus infinity,
        // so -400 stands in for it.
        EXPECT_DOUBLE_EQ(s.PixelToDb(bottom, false), -400.0);
        EXPECT_DOUBLE_EQ(s.PixelToAmplitude(bottom + 30, true), 0.0);
        EXPECT_DOUBLE_EQ(s.AmplitudeToPixel(10.0, true), 0.0);
    }
}

TEST(MagScale, LinearTypeAndUnknownTypes)
{
    MagScale s("s");
    s.SetPixelExtent(11);
    s.SetScaleType(UI::MagScaleLinear);
    EXPECT_EQ(Range(s), std::make_pair(-1.0f, 0.0f));
    // The edges -0.4999 and 10.4999 have their middle at 5.
    EXPECT_NEAR(s.DbToPixel(-0.5, false), 5.0, 1e-12);
    EXPECT_NEAR(s.DbToPixel(3.0, true), 10.4999 - 4.0 * 10.9998, 1e-9); // never clamps
    // Amplitudes and colours have no meaning for this type, so these calls return 0; for the
    // colour that includes the alpha.
    EXPECT_EQ(s.PixelToAmplitude(3, false), 0.0);
    EXPECT_EQ(s.AmplitudeToPixel(0.5, false), 0.0);
    EXPECT_EQ(s.ColorForDb(-0.5f), 0u);

    // An unknown type is accepted and leaves the range alone, but its conversions return 0.
    s.SetScaleType(7);
    EXPECT_EQ(Range(s), std::make_pair(-1.0f, 0.0f));
    EXPECT_EQ(s.DbToPixel(-0.5, false), 0.0);
    EXPECT_EQ(s.PixelToDb(3, false), 0.0);
}

// The levels of a whole curve at once land where DbToPixel puts each, bit for bit, in every type
// (unknown ones too), on axes of one and of many pixels, and in place.
TEST(MagScale, DbToPixelsIsDbToPixelForEachLevel)
{
    // Several levels lie outside the ranges below, so the unclamped continuation past both edges
    // is compared as well.
    const std::vector<float> levels = {-400.0f, -120.0f, -90.5f, -63.3f, -30.0f, -0.01f, 0.0f, 3.7f, 22.1f};
    for (int type : {int{UI::MagScaleDecibel}, int{UI::MagScale90DbInf}, int{UI::MagScaleLinear}, 7}) {
        for (const auto& [extent, range] : {std::pair{1, std::pair{-120.0f, 0.0f}}, {175, {-100.0f, -20.0f}},
                                            {600, {-30.0f, 22.1f}}}) {
            SCOPED_TRACE(std::to_string(type) + ", " + std::to_string(extent));
            MagScale s("s");
            s.SetScaleType(type);
            s.SetPixelExtent(extent);
            // The first flag applies the range even if it equals the current one; the second asks
            // for the notification.
            s.SetRange(range, true, true);
            std::vector<float> pixels(levels.size()), inPlace = levels;
            s.DbToPixels(levels.data(), pixels.data(), levels.size());
            s.DbToPixels(inPlace.data(), inPlace.data(), inPlace.size());
            for (std::size_t i = 0; i < levels.size(); ++i) {
                // Exact equality requires the batch result to match the double result narrowed to
                // float at the end; rounding earlier could change the last bit.
                EXPECT_EQ(pixels[i], static_cast<float>(s.DbToPixel(levels[i], false))) << levels[i];
                EXPECT_EQ(inPlace[i], pixels[i]);
            }
        }
    }
}

TEST(MagScale, SwitchingTypesMovesTheRange)
{
    struct Case {
        std::pair<float, float> before;
        int type;
        std::pair<float, float> after;
    };
    // Moving to an amplitude type lowers the minimum to -400 and keeps the maximum. Going back to
    // decibels replaces a minimum of -400 with -120 and raises a maximum of -70 to -50, but leaves
    // -180 to -20 alone. The linear type brings its own range of -1 to 0.
    const Case cases[] = {
        {{-120, 0}, UI::MagScale90DbInf, {-400, 0}},
        {{-60, -10}, UI::MagScaleMirrorLog, {-400, -10}},
        {{-400, 0}, UI::MagScaleDecibel, {-120, 0}},
        {{-400, -70}, UI::MagScaleDecibel, {-120, -50}},
        {{-180, -20}, UI::MagScaleDecibel, {-180, -20}},
        {{-120, 0}, UI::MagScaleLinear, {-1, 0}},
    };
    for (const Case& c : cases) {
        MagScale s("s");
        // A new scale is already in decibels, and setting the same type again is ignored, so these
        // rows need another type first.
        if (c.type == UI::MagScaleDecibel)
            s.SetScaleType(UI::MagScale90DbInf);
        s.SetRange(c.before);
        Counter range, type;
        // Connected after the starting range is set, so the counts cover the type switch alone.
        s.RangeChanged().Connect(&Counter::Hit, &range);
        s.ScaleTypeChanged().Connect(&Counter::Hit, &type);
        s.SetScaleType(c.type);
        EXPECT_EQ(Range(s), c.after) << c.type;
        EXPECT_EQ(type.count, 1);
        // At least one call is expected even for the row whose range stays -180 to -20, because
        // the mapping changes with the type.
        EXPECT_GE(range.count, 1);
        s.SetScaleType(c.type);
        EXPECT_EQ(type.count, 1) << "an unchanged type is ignored";
    }
}

TEST(MagScale, SetRangeRulesAndNotifications)
{
    MagScale s("s");
    Counter c;
    s.RangeChanged().Connect(&Counter::Hit, &c);

    s.SetRange({-10.0f, -9.5f});
    EXPECT_EQ(Range(s), std::make_pair(-120.0f, 0.0f)) << "spans under 1 dB are ignored";
    s.SetRange({-120.0f, 0.0f});
    EXPECT_EQ(c.count, 0) << "an unchanged range is ignored";

    s.SetRange({-60.0f, -6.0f});
    EXPECT_EQ(Range(s), std::make_pair(-60.0f, -6.0f));
    EXPECT_EQ(c.count, 1) << "one notification although both parameters changed";
    // The last flag suppresses the signal although the range does change.
    s.SetRange({-50.0f, -5.0f}, false, false);
    EXPECT_EQ(c.count, 1);

    // Inverted pairs are handled apart from the 1 dB rule: they are stored as 1 to 0, whatever
    // their values.
    s.SetRange({0.0f, -10.0f});
    EXPECT_EQ(Range(s), std::make_pair(1.0f, 0.0f)) << "an inverted pair stores the empty range";
    const double before = s.DbToPixel(-20, false);
    s.SetRange({5.0f, -5.0f});
    EXPECT_EQ(c.count, 2) << "inverted onto inverted is ignored";
    // Both inverted pairs become 1 to 0, so the plain call sees no change. Forcing it notifies
    // again but must not move the mapping.
    s.SetRange({5.0f, -5.0f}, true);
    EXPECT_EQ(c.count, 3);
    EXPECT_EQ(s.DbToPixel(-20, false), before);

    // The parameters clamp to their own range.
    s.SetRange({-1000.0f, 500.0f});
    EXPECT_EQ(Range(s), std::make_pair(-400.0f, 100.0f));

    // A change made on a parameter directly ends in one RangeChanged too, with the mapping updated.
    s.SetPixelExtent(100);
    const int n = c.count;
    s.GetMaxParam()->SetValue(-40.0f);
    EXPECT_EQ(c.count, n + 1);
    // The new maximum of -40 has to sit on the top edge, which shows the mapping followed the
    // parameter.
    EXPECT_NEAR(s.DbToPixel(-40, false), -0.4999, 1e-9);
}

TEST(MagScale, ExternalParametersAreUsedNotOwned)
{
    // The test owns both parameters and keeps them alive beyond the scale's scope. Their limits
    // and defaults differ from the scale's own, so the checks can tell which are used.
    auto minP = std::make_unique<Controller::FloatParamMemory>(-80.0f, value_range<float>{-100.0f, 10.0f});
    auto maxP = std::make_unique<Controller::FloatParamMemory>(-20.0f, value_range<float>{-100.0f, 10.0f});
    minP->SetDefaultValue(-70.0f);
    maxP->SetDefaultValue(-30.0f);
    {
        MagScale s("s", minP.get(), maxP.get());
        EXPECT_EQ(Range(s), std::make_pair(-80.0f, -20.0f));
        EXPECT_EQ(s.GetLimits(), std::make_pair(-100.0f, 10.0f));
        // With outside parameters, neither call may alter the limits or defaults their owner
        // chose, so the reset goes to -70 and -30.
        s.SetLimits({-50.0f, 0.0f});
        s.SetDefaultRange({-1.0f, 0.0f});
        EXPECT_EQ(s.GetLimits(), std::make_pair(-100.0f, 10.0f));
        s.ResetRange();
        EXPECT_EQ(Range(s), std::make_pair(-70.0f, -30.0f));
    }
    // The scale is gone: its connection must be too.
    maxP->SetValue(-10.0f);
    EXPECT_EQ(maxP->GetValue(), -10.0f);

    // A scale with its own parameters does accept new defaults and limits.
    MagScale own("own");
    own.SetDefaultRange({-90.0f, 0.0f});
    own.SetRange({-50.0f, -10.0f});
    own.ResetRange();
    EXPECT_EQ(Range(own), std::make_pair(-90.0f, 0.0f));
    own.SetLimits({-200.0f, 20.0f});
    EXPECT_EQ(own.GetLimits(), std::make_pair(-200.0f, 20.0f));
}

TEST(MagScale, ScrollKeepsThePixelSpanAndStopsAtTheLimits)
{
    MagScale s("s");
    s.SetPixelExtent(100);
    s.SetRange({-60.0f, -20.0f});
    // The axis length is 99 + 2 * 0.4999 = 99.9998, so ten pixels move the range up by about 4 dB,
    // to -56 and -16.
    const double dbPerPixel = 40.0 / 99.9998;

    s.ScrollByPixels(10.0f);
    EXPECT_NEAR(Range(s).first, -60.0 + 10 * dbPerPixel, 1e-3);
    EXPECT_NEAR(Range(s).second, -20.0 + 10 * dbPerPixel, 1e-3);

    // This asks for about 400 dB. The maximum stops at 100 and the minimum must stop with it, near
    // 60, or the span would grow or shrink.
    s.ScrollByPixels(1000.0f);
    EXPECT_EQ(Range(s).second, 100.0f);
    EXPECT_NEAR(Range(s).second - Range(s).first, 40.0, 0.5);

    s.ScrollByPixels(-100000.0f);
    EXPECT_EQ(Range(s).first, -400.0f);
    EXPECT_NEAR(Range(s).second - Range(s).first, 40.0, 0.5);

    s.SetScrollLock(true);
    const auto locked = Range(s);
    s.ScrollByPixels(50.0f);
    EXPECT_EQ(Range(s), locked);
    s.SetScrollLock(false);

    // A range that fills the limits has no room to move in either direction.
    s.SetRange({-400.0f, 100.0f});
    s.ScrollByPixels(5.0f);
    EXPECT_EQ(Range(s), std::make_pair(-400.0f, 100.0f));
}

// Published CIEDE2000 test pairs (Sharma, Wu and Dalal).
TEST(MagScaleColor, Ciede2000MatchesPublishedPairs)
{
    struct Case {
        UI::LabColor a, b;
        double expected;
    };
    // The fourth pair includes a neutral grey, whose hue is undefined, so the hue terms must cope
    // with zero chroma.
    const Case cases[] = {
        {{50.0, 2.6772, -79.7751}, {50.0, 0.0, -82.7485}, 2.0425},
        {{50.0, 3.1571, -77.2803}, {50.0, 0.0, -82.7485}, 2.8615},
        {{50.0, 2.8361, -74.0200}, {50.0, 0.0, -82.7485}, 3.4412},
        {{50.0, 0.0, 0.0}, {50.0, -1.0, 2.0}, 2.3669},
        {{50.0, 2.5, 0.0}, {73.0, 25.0, -18.0}, 27.1492},
        {{50.0, 2.5, 0.0}, {61.0, -5.0, 29.0}, 22.8977},
        {{60.2574, -34.0099, 36.2677}, {60.4626, -34.1751, 39.4387}, 1.2644},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(UI::Ciede2000(c.a, c.b), c.expected, 1e-4) << c.expected;
        // The difference must not depend on the order of the two colours.
        EXPECT_NEAR(UI::Ciede2000(c.b, c.a), c.expected, 1e-4) << c.expected;
    }
    const UI::LabColor black = UI::SrgbToLab(0, 0, 0);
    EXPECT_EQ(black.L, 0.0);
    const UI::LabColor grey = UI::SrgbToLab(119, 119, 119);
    EXPECT_NEAR(grey.L, 50.0, 0.5);
}

// Map 3 has weight 0, so its table is the map sampled at 256 even levels.
TEST(MagScaleColor, WeightZeroTableIsTheMapItself)
{
    MagScale s("s");
    Counter c;
    s.ColorMapChanged().Connect(&Counter::Hit, &c);
    s.SetColorMap(3);
    // Neither the repeated map nor the number 16 may notify or replace map 3, so the count stays
    // at one.
    s.SetColorMap(3);
    s.SetColorMap(16);
    EXPECT_EQ(c.count, 1);
    EXPECT_EQ(s.GetColorMap(), 3u);
    for (int i = 0; i < 256; ++i) {
        const double x = i * 120.0 / 255.0 - 120.0;
        // Grey climbs from 0 to 22 over the first 8 dB, then to 255 over the other 112. Entry 17
        // falls exactly on the bend: 17 * 120 / 255 = 8, so x is -112 and the grey is 22.
        const double grey = x <= -112.0 ? 22.0 * (x + 120.0) / 8.0 : 22.0 + 233.0 * (x + 112.0) / 112.0;
        EXPECT_NEAR(s.GetTableColor(i)[0], grey, 1e-3) << i;
        EXPECT_NEAR(s.GetTableColor(i)[2], grey, 1e-3) << i;
    }
}

// Gives the standard deviation of neighbouring colour differences divided by their mean, so tables
// with larger or smaller steps overall can be compared. Steps of 1 and 3 give 1 / 2 = 0.5. It
// needs at least two colours that are not all equal, or the division is 0 / 0.
double SpreadOfSteps(const std::vector<std::array<float, 3>>& colors)
{
    std::vector<double> steps;
    for (std::size_t i = 1; i < colors.size(); ++i)
        steps.push_back(UI::Ciede2000(UI::SrgbToLab(colors[i - 1][0], colors[i - 1][1], colors[i - 1][2]),
                                      UI::SrgbToLab(colors[i][0], colors[i][1], colors[i][2])));
    double mean = 0, sq = 0;
    for (double d : steps)
        mean += d;
    mean /= steps.size();
    for (double d : steps)
        sq += (d - mean) * (d - mean);
    return std::sqrt(sq / steps.size()) / mean;
}

// Map 9 crowds its colours into -75..-40 dB; its table (weight 0.7) spreads them so that the
// perceptual steps between neighbouring entries are far more even than those of the raw map.
TEST(MagScaleColor, WeightedTableEvensOutPerceptualSteps)
{
    struct Point {
        double level, r, g, b;
    };
    const Point map9[] = {{-120, 0, 0, 0},        {-75, 19, 22, 26},     {-65, 14, 41, 77},
                          {-55, 27, 77, 145},     {-50, 109, 98, 215},   {-45, 166, 93, 228},
                          {-40, 235, 235, 235},   {0, 255, 255, 255}};
    std::vector<std::array<float, 3>> raw;
    for (int i = 0; i < 256; ++i) {
        const double x = i * 120.0 / 255.0 - 120.0;
        int k = 0;
        // Stopping at 6 keeps k + 1 inside the eight points. At x = -80 the loop stays at k = 0.
        while (k < 6 && map9[k + 1].level < x)
            ++k;
        const Point& p = map9[k];
        const Point& q = map9[k + 1];
        // For x = -80 the fraction is 40 / 45, giving roughly (16.9, 19.6, 23.1).
        const double f = std::clamp((x - p.level) / (q.level - p.level), 0.0, 1.0);
        raw.push_back({float(p.r + f * (q.r - p.r)), float(p.g + f * (q.g - p.g)), float(p.b + f * (q.b - p.b))});
    }
    MagScale s("s");
    s.SetColorMap(9);
    std::vector<std::array<float, 3>> table;
    for (int i = 0; i < 256; ++i)
        table.push_back(s.GetTableColor(i));
    // Evening out the steps moves the colours between the ends, but the ends themselves must stay
    // black and white.
    EXPECT_EQ(table.front(), raw.front());
    EXPECT_NEAR(table.back()[0], 255.0f, 1e-3);
    const double rawSpread = SpreadOfSteps(raw);
    const double tableSpread = SpreadOfSteps(table);
    // Relative limits avoid fixing the exact spread: the table has to be less than half as uneven
    // as the raw map.
    EXPECT_LT(tableSpread, 0.5 * rawSpread) << rawSpread << " " << tableSpread;
}

TEST(MagScaleColor, ColorForDbEndsAndRounding)
{
    MagScale s("s");
    s.SetColorMap(3);
    EXPECT_EQ(s.ColorForDb(-500.0f), 0xFF000000u);
    // The top of the range reads position 254.99, not entry 255 itself, which leaves a next entry
    // to blend with. The expected colour is therefore 99% of the way from entry 254 to 255, for 0
    // dB and anything above.
    const auto last = [&] {
        const auto a = s.GetTableColor(254), b = s.GetTableColor(255);
        auto ch = [&](int i) { return static_cast<std::uint32_t>(std::lround(a[i] + 0.99 * (b[i] - a[i]))); };
        return 0xFF000000u | ch(0) << 16 | ch(1) << 8 | ch(2);
    }();
    EXPECT_EQ(s.ColorForDb(50.0f), last);
    EXPECT_EQ(s.ColorForDb(0.0f), last);
    // Halfway up the range is table position 127.5.
    const auto a = s.GetTableColor(127), b = s.GetTableColor(128);
    // Map 3 is grey, so one channel serves for all three. The two entries average about 130.18,
    // which rounds to 130.
    const std::uint32_t mid = static_cast<std::uint32_t>(std::lround((a[0] + b[0]) / 2));
    EXPECT_EQ(s.ColorForDb(-60.0f), 0xFF000000u | mid << 16 | mid << 8 | mid);
}

} // namespace

} // namespace MagScaleTests
