/*
 * Checks how a frequency axis maps Hz to pixels and back, and how its visible range reacts to
 * being set, scrolled, zoomed and cloned. MakeScale builds most of the scales with a chosen range
 * and pixel extent and a single lane, and the expected pixels are worked out from the same
 * numbers. Local positions run from -0.4999 to extent - 1 + 0.4999, so both ends of the range
 * still round onto a real pixel. Counters connected to the signals show that an applied change is
 * announced once and a refused one is silent.
 */
#include "canvas/widgets/audio/FreqScale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace FreqScaleTests {

namespace {

using UI::FreqScale;

// Counts how often a signal fires. It derives from Trackable because signals are connected to its
// address, and in the clone test the counter is gone before the scale it listens to.
struct Counter : Trackable {
    int count = 0;
    void Hit() { ++count; }
};

std::unique_ptr<FreqScale> MakeScale(int type, float lo, float hi, int extent, bool reversed = false)
{
    auto s = std::make_unique<FreqScale>("f", reversed);
    s->SetLimits({0.0f, 48000.0f});
    s->SetScaleType(type);
    s->SetPixelExtent(extent);
    s->SetLaneCount(1);
    s->SetRange({lo, hi});
    return s;
}

// Each warp written independently of the scale's own forms (asinh, log1p).
TEST(FreqScale, WarpsPlaceFrequenciesOnTheLane)
{
    struct Case {
        int type;
        std::function<double(double)> warp;
    };
    const Case cases[] = {
        {UI::FREQ_SCALE_LINEAR, [](double f) { return f; }},
        {UI::FREQ_SCALE_MEL, [](double f) { return 1127.01048 * std::log1p(f / 700.0); }},
        {UI::FREQ_SCALE_BARK, [](double f) { return 6.0 * std::asinh(f / 600.0); }},
        {UI::FREQ_SCALE_LOG_PLUS_100, [](double f) { return std::log(f + 100.0); }},
        {UI::FREQ_SCALE_LOG_PLUS_20, [](double f) { return std::log(f + 20.0); }},
        {UI::FREQ_SCALE_LOG, [](double f) { return std::log(f); }},
    };
    for (const Case& c : cases) {
        const auto s = MakeScale(c.type, 20.0f, 20000.0f, 500);
        const double w0 = c.warp(20.0), w1 = c.warp(20000.0);
        for (double f : {20.0, 55.0, 440.0, 1000.0, 7777.0, 20000.0}) {
            // 499.9998 is 499 + 2 x 0.4999, the width from -0.4999 to 499.4999. On the linear
            // scale 1000 Hz gives 980 / 19980 x 499.9998 - 0.4999, about 24.02.
            const double expected = (c.warp(f) - w0) / (w1 - w0) * 499.9998 - 0.4999;
            EXPECT_NEAR(s->HzToLocalPixel(f), expected, 1e-9) << c.type << " " << f;
            EXPECT_NEAR(s->HzToPixel(0, f).first, expected, 1e-9) << c.type << " " << f;
            EXPECT_NEAR(s->PixelToHz(0, expected, false), f, f * 1e-9) << c.type << " " << f;
        }
        // Clamped pixel-to-frequency stays inside the range.
        EXPECT_FLOAT_EQ(s->LocalPixelToHz(-20.0, true), 20.0f);
        EXPECT_FLOAT_EQ(s->LocalPixelToHz(900.0, true), 20000.0f);
    }
}

TEST(FreqScale, IntegerPixelsAndInsideFlag)
{
    const auto s = MakeScale(UI::FREQ_SCALE_LINEAR, 0.0f, 1000.0f, 100);
    EXPECT_DOUBLE_EQ(s->HzToLocalPixel(0), -0.4999);
    EXPECT_DOUBLE_EQ(s->HzToLocalPixel(1000), 99.4999);
    EXPECT_EQ(s->HzToLocalPixelInt(1000, false), std::make_pair(99, true));
    // 1030 Hz lands at about 102.4999 and rounds to 102. Unclamped, that pixel is kept and the
    // flag reports a frequency outside the range; clamped, it becomes 99 and counts as inside.
    EXPECT_EQ(s->HzToLocalPixelInt(1030, false), std::make_pair(102, false));
    EXPECT_EQ(s->HzToLocalPixelInt(1030, true), std::make_pair(99, true));
    EXPECT_EQ(s->HzToLocalPixelInt(-40, true), std::make_pair(0, true));
    EXPECT_EQ(s->HzToLocalPixelInt(-40, false), std::make_pair(-4, false));
    // The true pixel would be about 1e11, which a 32-bit int cannot hold, so the result stops at
    // 1000000000.
    EXPECT_EQ(s->HzToLocalPixelInt(1e12, false), std::make_pair(1000000000, false));
    // 5 Hz lies at local 0.00009: pixel 0; 15 Hz at 1.0000: pixel 1.
    EXPECT_EQ(s->HzToLocalPixelInt(5, false), std::make_pair(0, true));
    EXPECT_EQ(s->HzToLocalPixelInt(15, false), std::make_pair(1, true));
}

TEST(FreqScale, ReversedAxisAndLanes)
{
    const auto r = MakeScale(UI::FREQ_SCALE_LINEAR, 0.0f, 1000.0f, 100, true);
    EXPECT_NEAR(r->HzToPixel(0, 0).first, 99.4999, 1e-12);
    EXPECT_NEAR(r->HzToPixel(0, 1000).first, -0.4999, 1e-12);
    // 250 Hz is local 24.50005, pixel 25, which is absolute 99 - 25.
    EXPECT_EQ(r->HzToPixelInt(0, 250, false).first, 74);
    EXPECT_NEAR(r->PixelToHz(0, 99.0 - 24.50005, false), 250.0, 1e-3);

    for (bool reversed : {false, true}) {
        // 201 pixels less a gap of 1 leave 100 for each of the two lanes: 0 to 99 and 101 to 200,
        // with pixel 100 between them.
        const auto s = MakeScale(UI::FREQ_SCALE_LOG_PLUS_100, 20.0f, 20000.0f, 201, reversed);
        s->SetLaneCount(2);
        EXPECT_EQ(s->GetLaneExtent(0), std::make_pair(0, 99));
        EXPECT_EQ(s->GetLaneExtent(1), std::make_pair(101, 200));
        EXPECT_EQ(s->GetLaneExtent(2), std::make_pair(1, 0));
        for (double f : {20.0, 300.0, 9000.0}) {
            const double p = s->HzToPixel(1, f).first;
            EXPECT_GT(p, 100.0);
            EXPECT_NEAR(s->PixelToHz(1, p, false), f, f * 1e-9) << reversed;
            // The same frequency lies one lane and one gap further on, 100 + 1 pixels. This holds
            // on a reversed axis too, because the mirror works within a lane and does not swap the
            // lanes.
            EXPECT_NEAR(p - s->HzToPixel(0, f).first, 101.0, 1e-9);
        }
    }

    // No lanes: an empty lane-local span, still finite.
    FreqScale none("n");
    none.SetRange({20.0f, 20000.0f});
    EXPECT_TRUE(std::isfinite(none.HzToLocalPixel(500.0)));
    EXPECT_EQ(none.GetLaneExtent(0), std::make_pair(1, 0));
}

TEST(FreqScale, RangeRulesAndSignals)
{
    FreqScale s("f");
    EXPECT_EQ(s.GetRange(), std::make_pair(1.0f, 0.0f)) << "starts without a range";
    Counter range, changed, type;
    s.RangeChanged().Connect(&Counter::Hit, &range);
    s.Changed().Connect(&Counter::Hit, &changed);
    s.ScaleTypeChanged().Connect(&Counter::Hit, &type);

    s.SetRange({5.0f, 1.0f});
    EXPECT_EQ(range.count, 0) << "inverted onto inverted";
    s.SetRange({100.0f, 5000.0f});
    EXPECT_EQ(s.GetRange(), std::make_pair(100.0f, 5000.0f));
    EXPECT_EQ(range.count, 1);
    EXPECT_EQ(changed.count, 1);
    // Half a hertz is too narrow and is refused; the second call then repeats the current range.
    // Had the first been applied, the two calls would have brought the count to 3.
    s.SetRange({50.0f, 50.5f});
    s.SetRange({100.0f, 5000.0f});
    EXPECT_EQ(range.count, 1);
    s.SetRange({5000.0f, 100.0f});
    EXPECT_EQ(s.GetRange(), std::make_pair(1.0f, 0.0f));
    s.SetRange({-50.0f, 90000.0f});
    EXPECT_EQ(s.GetRange(), std::make_pair(0.0f, 20000.0f)) << "the parameters clamp";

    const int n = range.count;
    s.GetMinParam()->SetValue(30.0f);
    EXPECT_EQ(range.count, n + 1);

    s.SetScaleType(6);
    s.SetScaleType(UI::FREQ_SCALE_MEL);
    EXPECT_EQ(type.count, 0);
    s.SetScaleType(UI::FREQ_SCALE_LOG);
    EXPECT_EQ(type.count, 1);
    // A new warp moves frequencies to other pixels though the range itself stays, so a type change
    // raises RangeChanged as well: one count for the minimum above, one for this.
    EXPECT_EQ(range.count, n + 2);

    s.ResetRange();
    EXPECT_EQ(s.GetRange(), std::make_pair(20.0f, 20000.0f));
    EXPECT_EQ(s.GetDefaultRange(), std::make_optional(std::make_pair(20.0f, 20000.0f)));
}

TEST(FreqScale, ScrollStopsAtTheLimitsKeepingTheSpan)
{
    for (bool reversed : {false, true}) {
        const auto s = MakeScale(UI::FREQ_SCALE_LINEAR, 1000.0f, 2000.0f, 100, reversed);
        s->SetLimits({0.0f, 5000.0f});
        // 100 pixels show 1000 Hz, so 10 pixels are 100 Hz. Positive pixels lower the range on a
        // normal axis and raise it on a reversed one.
        s->ScrollByPixels(10.0f);
        const float shift = reversed ? 100.0f : -100.0f;
        EXPECT_NEAR(s->GetRange().first, 1000.0f + shift, 0.01f) << reversed;
        EXPECT_NEAR(s->GetRange().second, 2000.0f + shift, 0.01f) << reversed;

        // 1000 pixels ask for 10000 Hz, far past 0. The shift is cut so that the bottom stops at 0
        // and the span stays 1000; clamping the two ends separately would shrink the view.
        s->ScrollByPixels(reversed ? -1000.0f : 1000.0f);
        EXPECT_EQ(s->GetRange().first, 0.0f) << reversed;
        EXPECT_NEAR(s->GetRange().second, 1000.0f, 0.1f) << reversed;
        s->ScrollByPixels(reversed ? 1000.0f : -1000.0f);
        EXPECT_EQ(s->GetRange().second, 5000.0f) << reversed;
        EXPECT_NEAR(s->GetRange().first, 4000.0f, 0.1f) << reversed;
    }
}

TEST(FreqScale, ZoomKeepsTheAnchorsPlace)
{
    struct Case {
        float span, anchor;
        std::pair<float, float> after;
    };
    // The anchor keeps its relative place in the range. In the first case 1500 is halfway through
    // 1000 to 2000, so a span of 500 puts 250 on each side. In the third, 1500 - 2500 gives -1000
    // and the window slides up to start at 0. In the fourth the place is capped at the top, so the
    // range is 4990 - 900 to 4990.
    const Case cases[] = {
        {500.0f, 1500.0f, {1250.0f, 1750.0f}}, // anchor in the middle stays in the middle
        {500.0f, 1000.0f, {1000.0f, 1500.0f}}, // anchor at the bottom edge
        {5000.0f, 1500.0f, {0.0f, 5000.0f}},   // cut to the limits, runs into 0
        {900.0f, 4990.0f, {4090.0f, 4990.0f}}, // an anchor above the range sits at its top
        {1000.0f, 5000.0f, {4000.0f, 5000.0f}}, // runs into the upper limit
        {-10.0f, 1500.0f, {1000.0f, 2000.0f}}, // becomes 0, then too narrow to apply
    };
    for (const Case& c : cases) {
        const auto s = MakeScale(UI::FREQ_SCALE_LINEAR, 1000.0f, 2000.0f, 100);
        s->SetLimits({0.0f, 5000.0f});
        s->ZoomToSpan(c.span, c.anchor);
        EXPECT_NEAR(s->GetRange().first, c.after.first, 1e-2) << c.span << " " << c.anchor;
        EXPECT_NEAR(s->GetRange().second, c.after.second, 1e-2) << c.span << " " << c.anchor;
    }
    const auto big = MakeScale(UI::FREQ_SCALE_LINEAR, 1000.0f, 2000.0f, 100);
    big->SetLimits({100.0f, 5000.0f});
    big->ZoomToSpan(1e6f, 1500.0f);
    EXPECT_NEAR(big->GetRange().second - big->GetRange().first, 4900.0f, 1e-2);
}

TEST(FreqScale, CloneSharesTheParameters)
{
    std::shared_ptr<FreqScale> copy;
    {
        const auto s = MakeScale(UI::FREQ_SCALE_BARK, 20.0f, 20000.0f, 300, true);
        // The copy below reports a gap of 1 and not this 4: the gap is not carried over, while
        // name, direction, type, extent and lane count are.
        s->SetLaneGap(4);
        copy = s->Clone();
        EXPECT_EQ(copy->GetName().StdString(), "f");
        EXPECT_TRUE(copy->IsReversed());
        EXPECT_EQ(copy->GetScaleType(), UI::FREQ_SCALE_BARK);
        EXPECT_EQ(copy->GetPixelExtent(), 300);
        EXPECT_EQ(copy->GetLaneCount(), 1);
        EXPECT_EQ(copy->GetLaneGap(), 1);
        Counter c;
        copy->RangeChanged().Connect(&Counter::Hit, &c);
        // Written through the original and read through the copy: both use the same range
        // parameters, so the copy's range is new without a signal of its own.
        s->SetRange({100.0f, 8000.0f});
        EXPECT_EQ(copy->GetRange(), std::make_pair(100.0f, 8000.0f));
        EXPECT_EQ(c.count, 0) << "the copy does not listen to the parameters";
        EXPECT_DOUBLE_EQ(copy->HzToPixel(0, 1234.0).first, s->HzToPixel(0, 1234.0).first);
    }
    // The copy keeps the original's own parameters alive.
    copy->SetRange({200.0f, 9000.0f});
    EXPECT_EQ(copy->GetRange(), std::make_pair(200.0f, 9000.0f));
}

} // namespace

} // namespace FreqScaleTests
