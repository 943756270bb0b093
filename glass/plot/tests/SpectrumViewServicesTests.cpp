/*
 * Checks the service that turns a filter into one response value per pixel column, and the
 * mappings between values and pixels around it. The references come from outside the service:
 * scipy for magnitude, phase and delays, a separate one-frequency evaluation for the peak
 * correction, and the scales themselves for the mappings. Each test builds a Pane, whose scales
 * the service reaches through pointers, so a scale changed by a test acts on the next call. The
 * frequency grid belongs to the last computation, which is why the tests compute first and read
 * the grid afterwards.
 */
#include "canvas/widgets/audio/FreqScale.h"
#include "canvas/widgets/audio/MagScale.h"
#include "dsp/blocks/FilterDesign.h"
#include "dsp/filters/IIRDesign.h"
#include "glass/plot/CurveView.h"
#include "glass/plot/SpectrumViewServices.h"

#include "PlotTestSupport.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace SpectrumViewServicesTest {

using Glass::SpectrumViewServices;
using Filter = DSP::FilterResponse::Filter;

constexpr float kRate = 48000.0f;

// The service receives the addresses of both scales, so they are declared before it: members are
// destroyed in reverse order, and the service goes first.
struct Pane {
    explicit Pane(int columns, int type = UI::FREQ_SCALE_LOG, std::pair<float, float> range = {20.0f, 20000.0f})
    {
        freq.SetLimits({0.0f, 48000.0f});
        freq.SetScaleType(type);
        freq.SetPixelExtent(columns);
        freq.SetLaneCount(1);
        freq.SetRange(range);
        mag.SetPixelExtent(300);
        mag.SetRange({-30.0f, 30.0f});
        services = std::make_shared<SpectrumViewServices>(&freq, &mag, kRate);
    }
    UI::FreqScale freq{"f"};
    UI::MagScale mag{"m"};
    std::shared_ptr<SpectrumViewServices> services;
};

Filter Sections(const std::vector<DSP::BiquadCoefficients>& biquads)
{
    // Each biquad appends its six coefficients to one flat list in cascade order, so three
    // sections give 18 values.
    Filter f;
    for (const auto& b : biquads)
        f.sections.insert(f.sections.end(), b.data(), b.data() + 6);
    return f;
}


TEST(SpectrumViewServices, ResponsesOnThePixelGridAgreeWithScipy)
{
    Pane pane(400);
    DSP::BiquadCoefficients peak, shelf, low, cut, band;
    DSP::DesignPeakingBiquad(peak, kRate, 1000, 9, 2);
    DSP::DesignHighShelfBiquad(shelf, kRate, 5000, -6, 1);
    DSP::DesignLowShelfBiquadQ(low, kRate, 120, 4, 0.7);
    DSP::DesignHighPassBiquad(cut, kRate, 60, 0.7);
    DSP::DesignBandPassBiquad(band, kRate, 2500, 4);
    const std::vector<Filter> filters = {Sections({peak}), Sections({shelf}), Sections({low}), Sections({cut}),
                                         Sections({band}), Sections({peak, shelf, cut})};
    std::string input;
    std::vector<double> grid;
    std::vector<std::vector<float>> curves, phases, delays, phaseDelays;
    for (const Filter& f : filters) {
        // The curve starts with three entries, so the size check after the call shows that the
        // service resizes it. The other outputs are handed over with one entry per column already
        // in place.
        std::vector<float> curve(3, 0.0f), phase(400), phaseDelay(400), groupDelay(400);
        SpectrumViewServices::ResponseOutputs outputs{phase, phaseDelay, groupDelay};
        pane.services->ComputeFilterResponse(f, curve, &outputs, 0.0f);
        ASSERT_EQ(curve.size(), 400u);
        // scipy is given the frequencies the service used, not recomputed ones, so a difference in
        // the rows comes from the responses alone.
        grid.assign(pane.services->GetGrid().begin(), pane.services->GetGrid().end());
        input += PlotTest::Line({f.sections.begin(), f.sections.end()}) + PlotTest::Line(grid);
        curves.push_back(curve);
        phases.push_back(phase);
        delays.push_back(groupDelay);
        phaseDelays.push_back(phaseDelay);
    }
    ASSERT_EQ(grid.size(), 400u);
    for (std::size_t i = 0; i < grid.size(); ++i)
        EXPECT_FLOAT_EQ(grid[i], static_cast<float>(pane.freq.LocalPixelToHz(static_cast<double>(i), false)));
    const auto rows = PlotTest::NumberRows(PlotTest::kSosResponses, input);
    ASSERT_EQ(rows.size(), 4 * filters.size());
    // Filter n owns four rows from 4n on: magnitude in dB, phase, group delay and phase delay in
    // seconds. The delay tolerance of 1e-7 s is about 0.005 of a sample at 48 kHz.
    for (std::size_t n = 0; n < filters.size(); ++n) {
        for (std::size_t i = 0; i < grid.size(); ++i) {
            EXPECT_NEAR(curves[n][i], rows[4 * n][i], 0.01) << n << " at " << grid[i];
            EXPECT_NEAR(phases[n][i], rows[4 * n + 1][i], 1e-3) << n << " at " << grid[i];
            EXPECT_NEAR(delays[n][i], rows[4 * n + 2][i], 1e-7) << n << " at " << grid[i];
            EXPECT_NEAR(phaseDelays[n][i], rows[4 * n + 3][i], 1e-7) << n << " at " << grid[i];
        }
    }

    // A curve view fed one point per column keeps vertices on scipy's curve as the scale maps it.
    auto view = Glass::View::Make<Glass::CurveView>(Glass::View::Rect(0, 0, 400, 300));
    std::vector<Glass::CurveView::Point> points;
    for (std::size_t i = 0; i < grid.size(); ++i)
        points.push_back({static_cast<float>(i), pane.services->MagToPixel(curves.back()[i])});
    view->SetPoints(points);
    // The view must thin the 400 points to fewer than 200, yet keep more than 10 so that the loop
    // below has something to compare.
    ASSERT_GT(view->GetPoints().size(), 10u);
    ASSERT_LT(view->GetPoints().size(), 200u);
    for (const auto& p : view->GetPoints()) {
        // A vertex's x is the column it was made from, so it indexes scipy's row directly. With
        // six filters the cascade's magnitudes are row 4 * 5 = 20.
        const auto column = static_cast<std::size_t>(p.x);
        EXPECT_NEAR(p.y, pane.services->MagToPixel(static_cast<float>(rows[4 * (filters.size() - 1)][column])), 0.75)
            << column;
    }
}

// A sharp resonance can fall between two columns. The corrected curve then holds the response at
// the peak frequency itself in the nearer column, but just when that value lies above both
// neighbours or below both; at equal distance the upper column takes it.
TEST(SpectrumViewServices, PeakCorrectionWritesTheNearerNeighbourOnlyOutsideBoth)
{
    // A linear scale spaces the 25 columns evenly, roughly 1 kHz apart, so a point halfway between
    // two of them can be formed.
    Pane pane(25, UI::FREQ_SCALE_LINEAR, {0.0f, 24000.0f});
    std::vector<float> probe;
    // An empty filter is enough to have the grid built; the probe curve itself is not read.
    pane.services->ComputeFilterResponse(Filter{}, probe, 0.0f);
    const std::vector<float> g = pane.services->GetGrid();
    ASSERT_EQ(g.size(), 25u);
    const float middle = g[1] + (g[2] - g[1]) / 2;
    // Compared without a tolerance: the case of equal distance exists just when both float
    // differences come out the same.
    ASSERT_EQ(g[2] - middle, middle - g[1]);
    // The first lies 30% of the way from g[2] to g[3], so index 2 is nearer; the second lies 40%
    // of the way from g[1] to g[2], so index 1 is.
    const float nearLower = g[2] + 0.3f * (g[3] - g[2]), alsoNearLower = g[1] + 0.4f * (g[2] - g[1]);
    const auto exact = [](const Filter& f, float hz) {
        DSP::FilterResponse r(kRate);
        r.SetFrequencies({hz});
        std::vector<float> m;
        r.Evaluate(f, m);
        return m[0];
    };
    DSP::BiquadCoefficients narrow, dip, slope;
    DSP::DesignPeakingBiquad(narrow, kRate, middle, 12, 40);
    DSP::DesignPeakingBiquad(dip, kRate, nearLower, -12, 40);
    // The corner lies far above the points used, where the high-pass still rises steadily. Its
    // value at the middle therefore falls between both neighbours and must not be written.
    DSP::DesignHighPassBiquad(slope, kRate, 3 * g[2], 0.7);
    const struct {
        const char* what;
        Filter filter;
        float peak;
        int written; // -1: none
    } cases[] = {
        {"a peak at equal distance writes the upper point", Sections({narrow}), middle, 2},
        {"a dip nearer the lower point", Sections({dip}), nearLower, 2},
        {"a peak nearer the lower point", Sections({narrow}), alsoNearLower, 1},
        {"between its neighbours", Sections({slope}), middle, -1},
        {"no peak", Sections({narrow}), 0, -1},
        {"negative", Sections({narrow}), -middle, -1},
        {"on a grid frequency", Sections({narrow}), g[2], -1},
        {"beyond the last", Sections({narrow}), g.back() + 100, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<float> plain, corrected;
        pane.services->ComputeFilterResponse(c.filter, plain, 0.0f);
        pane.services->ComputeFilterResponse(c.filter, corrected, c.peak);
        // With written at -1 no index matches, so the whole curve must equal the uncorrected one.
        // The plain run passes 0 as its peak, which asks for no correction.
        for (std::size_t i = 0; i < plain.size(); ++i) {
            if (static_cast<int>(i) == c.written)
                EXPECT_EQ(corrected[i], exact(c.filter, c.peak));
            else
                EXPECT_EQ(corrected[i], plain[i]) << i;
        }
    }
}

TEST(SpectrumViewServices, TheGridFollowsTheScaleLengthWithoutANotice)
{
    Pane pane(100);
    std::vector<float> curve;
    pane.services->ComputeFilterResponse(Filter{}, curve, 0.0f);
    EXPECT_EQ(curve.size(), 100u);
    // Nothing but the scale is told of the new length; the service has to find it when it computes
    // next.
    pane.freq.SetPixelExtent(250);
    pane.services->ComputeFilterResponse(Filter{}, curve, 0.0f);
    EXPECT_EQ(curve.size(), 250u);
    EXPECT_FLOAT_EQ(pane.services->GetGrid().back(), static_cast<float>(pane.freq.LocalPixelToHz(249, false)));
    // A range change rebuilds it at the next computation.
    pane.freq.SetRange({100.0f, 1000.0f});
    pane.services->ComputeFilterResponse(Filter{}, curve, 0.0f);
    EXPECT_FLOAT_EQ(pane.services->GetGrid().front(), static_cast<float>(pane.freq.LocalPixelToHz(0, false)));
    // Ties the grid to the number 100 itself, since the check before it relies on the scale's own
    // mapping.
    EXPECT_NEAR(pane.services->GetGrid().front(), 100.0f, 1.0f);
}

TEST(SpectrumViewServices, MappingsScalesAndSignals)
{
    Pane pane(200);
    SpectrumViewServices& s = *pane.services;
    EXPECT_EQ(s.GetSampleRate(), kRate);
    EXPECT_EQ(s.FreqToPixel(1000.0f), static_cast<float>(pane.freq.HzToLocalPixelInt(1000.0, false).first));
    // 5 Hz lies below the pane's 20 Hz lower bound and still has to give the pixel the scale
    // reports.
    EXPECT_EQ(s.FreqToPixel(5.0f), static_cast<float>(pane.freq.HzToLocalPixelInt(5.0, false).first));
    EXPECT_FLOAT_EQ(s.PixelToFreq(10.5f), static_cast<float>(pane.freq.LocalPixelToHz(10.5, false)));
    EXPECT_FLOAT_EQ(s.MagToPixel(50.0f), static_cast<float>(pane.mag.DbToPixel(50.0, false)));
    // With no delay or phase scale set, both directions of both mappings give 0 whatever the
    // input.
    for (const float pixel : {0.0f, 33.0f, 1000.0f}) {
        EXPECT_EQ(s.PhaseToPixel(1.0f), 0.0f);
        EXPECT_EQ(s.PixelToPhase(pixel), 0.0f);
        EXPECT_EQ(s.DelayToPixel(0.005f), 0.0f);
        EXPECT_EQ(s.PixelToDelay(pixel), 0.0f);
    }

    int changes = 0;
    Trackable tracker;
    (void)s.Changed.Connect(tracker, [&] { ++changes; });
    UI::MagScale delay("d"), phase("p");
    delay.SetPixelExtent(101);
    delay.SetRange({0.0f, 10.0f});
    phase.SetPixelExtent(101);
    phase.SetRange({-4.0f, 4.0f});
    // Set twice on purpose of the count below: a second connection would make one range change
    // count as two.
    s.SetDelayScale(&delay);
    s.SetDelayScale(&delay);
    s.SetPhaseScale(&phase);
    EXPECT_EQ(changes, 0); // setting emits nothing
    // DelayToPixel takes seconds but the scale runs in milliseconds, so 0.005 is looked up as 5.
    // PixelToDelay returns the scale's unit, hence 5 and not 0.005.
    EXPECT_FLOAT_EQ(s.DelayToPixel(0.005f), static_cast<float>(delay.DbToPixel(5.0, true)));
    EXPECT_FLOAT_EQ(s.PixelToDelay(s.DelayToPixel(0.005f)), 5.0f);
    EXPECT_FLOAT_EQ(s.DelayToPixel(1.0f), static_cast<float>(delay.DbToPixel(10.0, true))); // clamped
    EXPECT_FLOAT_EQ(s.PhaseToPixel(100.0f), static_cast<float>(phase.DbToPixel(4.0, true)));
    delay.SetRange({0.0f, 20.0f});
    EXPECT_EQ(changes, 1); // one connection, however often set
    phase.SetRange({-3.0f, 3.0f});
    pane.freq.SetRange({30.0f, 18000.0f});
    pane.mag.SetRange({-20.0f, 20.0f});
    // One change from the delay scale, then one each from the phase, frequency and magnitude
    // scales.
    EXPECT_EQ(changes, 4);
    s.SetDelayScale(nullptr);
    EXPECT_EQ(s.GetDelayScale(), nullptr);
    EXPECT_EQ(s.DelayToPixel(0.005f), 0.0f);
    // A scale that has been taken out must no longer raise the signal, so the count stays at 4.
    delay.SetRange({0.0f, 30.0f});
    EXPECT_EQ(changes, 4);
    {
        // This scale is destroyed while it is still set. The service has to drop its pointer by
        // then, so the getter gives null and the phase mapping falls back to 0.
        UI::MagScale gone("g");
        s.SetPhaseScale(&gone);
        EXPECT_EQ(s.GetPhaseScale(), &gone);
    }
    EXPECT_EQ(s.GetPhaseScale(), nullptr);
    EXPECT_EQ(s.PhaseToPixel(1.0f), 0.0f);

    DSP::IIRDesign* design = s.GetIIRDesign();
    ASSERT_NE(design, nullptr);
    EXPECT_EQ(s.GetIIRDesign(), design);
    EXPECT_EQ(design->GetSampleRate(), static_cast<double>(kRate));
}

TEST(SpectrumViewServices, TheFirLatencyReachesTheCalculatorMadeLater)
{
    Pane pane(64);
    // Three samples of pure delay, taken out again.
    const Filter delay{{}, {0.0f, 0.0f, 0.0f, 1.0f}, 1};
    // The one FIR tap that is not zero sits at index 3, a delay of three samples at unit gain, or
    // 0 dB. Taking out a latency of 3 leaves phase and both delays at zero.
    pane.services->SetFIRLatency(3.0f);
    EXPECT_EQ(pane.services->GetFIRLatency(), 3.0f);
    std::vector<float> curve, phase(64), phaseDelay(64), groupDelay(64);
    SpectrumViewServices::ResponseOutputs outputs{phase, phaseDelay, groupDelay};
    pane.services->ComputeFilterResponse(delay, curve, &outputs, 0.0f);
    for (std::size_t i = 0; i < 64; ++i) {
        EXPECT_NEAR(curve[i], 0.0f, 1e-4);
        EXPECT_NEAR(groupDelay[i], 0.0f, 1e-7) << i;
        EXPECT_NEAR(phaseDelay[i], 0.0f, 1e-7) << i;
        EXPECT_NEAR(phase[i], 0.0f, 1e-3) << i;
    }
    // Set afterwards, it reaches the calculator at once: one sample left.
    pane.services->SetFIRLatency(2.0f);
    pane.services->ComputeFilterResponse(delay, curve, &outputs, 0.0f);
    for (std::size_t i = 0; i < 64; ++i)
        EXPECT_NEAR(groupDelay[i], 1.0f / kRate, 1e-7) << i;
}

} // namespace SpectrumViewServicesTest
