/*
 * Tests the equalizer view that turns a reporter's bands into child curves for each filter, the
 * composite, phase and delays. A fixture wires scales, services, reporter and view together, and
 * each test calls Initialize itself, because some need properties or a selection in place
 * beforehand. Curve values are compared with an outside calculation from the same coefficients,
 * and the reporter's design counters show how much each change recomputed. The remaining tests
 * follow styling into the children, the area marked for redrawing, and the final image.
 */
#include "canvas/draw/tests/GoldenImage.h"
#include "canvas/widgets/audio/FreqScale.h"
#include "canvas/widgets/audio/MagScale.h"
#include "dsp/eq/BandDesign.h"
#include "dsp/filters/IIRDesign.h"
#include "glass/plot/CurveView.h"
#include "glass/plot/EQCurveView.h"
#include "glass/plot/SpectrumViewServices.h"
#include "glass/core/tests/GlassScene.h"

#include "EQBandReporter.h"
#include "PlotTestSupport.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace EQCurveViewTest {

using EQCurveTest::Band;
using EQCurveTest::BandReporter;
using EQCurveTest::Make;

using Glass::Color;
using Glass::CurveView;
using Glass::CurveViewGradientMode;
using Glass::EQCurveColorPalette;
using Glass::EQCurveView;
using Glass::EQCurveViewReporter;
using Glass::SetProperty;
using Glass::SpectrumViewServices;
using Glass::View;
namespace Eq = DSP::Shared::EqualizerIIR;
namespace C = Glass::CurveViewProperties;
namespace E = Glass::EQCurveViewProperties;
using Rect = View::Rect;

constexpr float kRate = 48000.0f;
// The services' grid has one frequency per pixel column, so this is also the number of values in a
// computed response.
constexpr int kWidth = 400;

// The services are given the addresses of the scales, so the scales are declared first and
// destroyed last. For the same reason a fixture has to stay where it was built; a copy's services
// would still point at the original's scales.
struct Fixture {
    explicit Fixture(std::vector<Band> bands, int width = kWidth)
    {
        PlotTest::SetUpFrequencyScale(freq, width, kRate);
        PlotTest::SetUpMagScale(mag, 300, -30.0f, 30.0f);
        phase.SetPixelExtent(300);
        // Phase is in degrees here, while the responses it is compared with are in radians.
        phase.SetRange({-720.0f, 720.0f});
        delay.SetPixelExtent(300);
        delay.SetRange({0.0f, 20.0f});
        services = std::make_shared<SpectrumViewServices>(&freq, &mag, kRate);
        services->SetPhaseScale(&phase);
        services->SetDelayScale(&delay);
        reporter = std::make_shared<BandReporter>(std::move(bands));
        // Created but not initialized, which leaves a test free to set properties or the selection
        // first.
        view = View::Make<EQCurveView>(Rect(0, 0, static_cast<float>(width), 300));
    }
    // Totals over all filters show that nothing else was designed; single counters show which
    // filter was.
    int StaticDesigns() const
    {
        int sum = 0;
        for (const int n : reporter->staticDesigns)
            sum += n;
        return sum;
    }
    int DynamicDesigns() const
    {
        int sum = 0;
        for (const int n : reporter->dynamicDesigns)
            sum += n;
        return sum;
    }
    UI::FreqScale freq{"f"};
    UI::MagScale mag{"m"}, phase{"p"}, delay{"d"};
    std::shared_ptr<SpectrumViewServices> services;
    std::shared_ptr<BandReporter> reporter;
    std::shared_ptr<EQCurveView> view;
};

// Tests refer to these by position: index 2 is a shelf that gets changed, 3 a high-pass that is
// made flat, and 5 a bell that is given a dynamic gain.
std::vector<Band> EightBands()
{
    return {Make(Eq::kBell, 1000, 9, 2),       Make(Eq::kLowShelf, 120, 4, 0.7),
            Make(Eq::kHighShelf, 6000, -6, 1), Make(Eq::kHighPass, 40, 0, 0.7),
            Make(Eq::kLowPass, 15000, 0, 0.7), Make(Eq::kBell, 3000, -12, 6),
            Make(Eq::kHighPass24, 25, 0, 0.7), Make(Eq::kLowPass24, 18000, 0, 0.7)};
}


// Every vertex the curve kept lies within half a pixel of the oracle's value at its column.
void ExpectOnCurve(const CurveView& curve, const std::vector<double>& values, auto&& toPixel, const char* what)
{
    // A fatal check ends only this helper, so the caller goes on to its next curve; the label says
    // which one failed. More than two points are required, since a flat line would otherwise have
    // too few vertices to prove anything.
    ASSERT_GT(curve.GetPoints().size(), 2u) << what;
    for (const auto& p : curve.GetPoints()) {
        // A vertex's x doubles as the index into the expected values, so it has to be a whole
        // column. Only kept vertices are compared; the columns dropped by simplification are not.
        const auto column = static_cast<std::size_t>(p.x);
        ASSERT_EQ(p.x, static_cast<float>(column)) << what;
        ASSERT_LT(column, values.size()) << what;
        EXPECT_NEAR(p.y, toPixel(static_cast<float>(values[column])), 0.5f) << what << " at column " << column;
    }
}

TEST(EQCurveView, FilterCompositePhaseAndDelayCurvesAgreeWithScipy)
{
    Fixture fx(EightBands());
    (void)SetProperty<E::DisplayPhaseResponse>(*fx.view, true);
    (void)SetProperty<E::DisplayGroupDelay>(*fx.view, true);
    fx.delay.SetRange({-10.0f, 10.0f}); // the high-pass bands lead: negative phase delay
    // The display properties were written before this call, so the phase and group delay curves
    // are wanted from the start.
    fx.view->Initialize(fx.services, fx.reporter);
    fx.view->UpdateAllCurves();

    const std::vector<double> grid(fx.services->GetGrid().begin(), fx.services->GetGrid().end());
    ASSERT_EQ(grid.size(), static_cast<std::size_t>(kWidth));
    DSP::IIRDesign design(kRate);
    std::string input;
    DSP::FilterResponse::Filter all;
    for (const Band& b : fx.reporter->bands) {
        // Designs the band again with the reporter's own function, so the view and the outside
        // calculation work from identical coefficients and only the response evaluation is under
        // test.
        const auto f = BandReporter::Design(b.params, design);
        input += PlotTest::Line({f.sections.begin(), f.sections.end()}) + PlotTest::Line(grid);
        // Filters in series multiply their responses, so one filter with all sections joined gives
        // the expected composite.
        all.sections.insert(all.sections.end(), f.sections.begin(), f.sections.end());
    }
    input += PlotTest::Line({all.sections.begin(), all.sections.end()}) + PlotTest::Line(grid);
    const auto rows = PlotTest::NumberRows(PlotTest::kSosResponses, input);
    const std::size_t n = fx.reporter->bands.size();
    // Each filter yields four rows: magnitude in dB, phase in radians, group delay and phase
    // delay. With eight bands and the joined filter that makes 36, the joined one starting at row
    // 4 * n.
    ASSERT_EQ(rows.size(), 4 * (n + 1));

    const auto mag = [&](float dB) { return fx.services->MagToPixel(dB); };
    for (std::size_t i = 0; i < n; ++i)
        ExpectOnCurve(*fx.view->GetFilterCurve(static_cast<int>(i)), rows[4 * i], mag, "filter");
    ExpectOnCurve(*fx.view->GetCompositeCurve(), rows[4 * n], mag, "composite");
    // The factor converts radians to the degrees the phase scale expects.
    ExpectOnCurve(*fx.view->GetPhaseResponseCurve(), rows[4 * n + 1],
                  [&](float rad) { return fx.services->PhaseToPixel(rad * 57.295776f); }, "phase");
    ExpectOnCurve(*fx.view->GetGroupDelayCurve(), rows[4 * n + 2],
                  [&](float s) { return fx.services->DelayToPixel(s); }, "group delay");
    // Hidden quantities are neither computed nor drawn.
    EXPECT_TRUE(fx.view->GetPhaseDelayCurve()->GetPoints().empty());
    EXPECT_FALSE(fx.view->GetPhaseDelayCurve()->IsVisible());
    EXPECT_TRUE(fx.view->GetGroupDelayCurve()->IsVisible());

    // Shown, the phase delay is computed: seconds by the same delay scale.
    (void)SetProperty<E::DisplayPhaseDelay>(*fx.view, true);
    // No update is requested here: writing the display property must itself compute the curve.
    ExpectOnCurve(*fx.view->GetPhaseDelayCurve(), rows[4 * n + 3],
                  [&](float s) { return fx.services->DelayToPixel(s); }, "phase delay");
}

TEST(EQCurveView, UpdatesEvaluateOnlyWhatChanged)
{
    std::vector<Band> bands = EightBands();
    bands[3].flat = true;
    Fixture fx(bands);
    fx.view->Initialize(fx.services, fx.reporter);
    // Eight bands less the flat one. Initialize designs each of the others exactly once.
    EXPECT_EQ(fx.StaticDesigns(), 7); // the flat one is not designed
    // Initialize alone leaves the composite without points; further down the test finds it filled
    // after a dynamic change.
    EXPECT_TRUE(fx.view->GetCompositeCurve()->GetPoints().empty());

    // A flat filter is a two-point line at 0 dB across the width.
    const auto& flat = fx.view->GetFilterCurve(3)->GetPoints();
    ASSERT_EQ(flat.size(), 2u);
    EXPECT_EQ(flat[0].x, 0.0f);
    EXPECT_EQ(flat[1].x, static_cast<float>(kWidth));
    EXPECT_EQ(flat[0].y, fx.services->MagToPixel(0.0f));
    EXPECT_EQ(flat[1].y, flat[0].y);

    // Only the named filter may be designed again, so its own counter goes to 2 and the total from
    // 7 to 8.
    fx.reporter->FilterChanged.Emit(2);
    EXPECT_EQ(fx.reporter->staticDesigns[2], 2);
    EXPECT_EQ(fx.StaticDesigns(), 8);
    fx.reporter->FilterChanged.Emit(99); // past the count fixed at Initialize
    EXPECT_EQ(fx.StaticDesigns(), 8);

    // The band is edited before the signal goes out, because the view reads the reporter's state
    // when it is notified.
    fx.reporter->bands[5].sameAsStatic = false;
    fx.reporter->bands[5].dynamic.gain = 6.0f;
    fx.reporter->DynamicFilterChanged.Emit(5);
    // A dynamic change must not cost a static design: the static total stays at 8 and the one new
    // design is counted for filter 5.
    EXPECT_EQ(fx.StaticDesigns(), 8);
    EXPECT_EQ(fx.DynamicDesigns(), 1);
    EXPECT_EQ(fx.reporter->dynamicDesigns[5], 1);
    EXPECT_FALSE(fx.view->GetCompositeCurve()->GetPoints().empty());

    // Unchanged bounds compute nothing; a resize recomputes every filter once.
    fx.view->SetNeedsLayout();
    // A layout pass with the same bounds has to reuse the curves, so the count does not move.
    fx.view->LayoutIfNeeded();
    EXPECT_EQ(fx.StaticDesigns(), 8);
    // The frequency scale is widened before the frame, so that the layout below finds scale and
    // view at the same width.
    fx.freq.SetPixelExtent(kWidth + 100);
    const int before = fx.StaticDesigns();
    fx.view->SetFrame(Rect(0, 0, kWidth + 100, 300));
    fx.view->LayoutIfNeeded();
    // The flat filter is again skipped, leaving seven static designs. The one dynamic filter is
    // designed once more, from 1 to 2, and the flat line stretches to the new right edge without a
    // design.
    EXPECT_EQ(fx.StaticDesigns() - before, 7);
    EXPECT_EQ(fx.DynamicDesigns(), 2);
    EXPECT_EQ(fx.view->GetFilterCurve(3)->GetPoints()[1].x, static_cast<float>(kWidth + 100));
}

TEST(EQCurveView, PaletteByStateIndexAndOpacity)
{
    // Five identical bells, so differences in style can only come from index, selection and
    // enabled state.
    std::vector<Band> bands(5, Make(Eq::kBell, 1000, 6, 1));
    bands[2].enabled = false;
    bands[3].enabled = false;
    Fixture fx(bands);
    // The selection is in place before Initialize, which has to pick it up without any signal.
    fx.reporter->selected = {1, 3};
    fx.view->Initialize(fx.services, fx.reporter);

    // Built-in greys by state while the palette is empty.
    const float greys[5] = {0.75f, 1.0f, 0.25f, 0.5f, 0.75f};
    // Filters 0 and 4 share a state and so a grey; the selected ones are lighter than the
    // unselected ones with the same enabled flag.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(fx.view->GetFilterCurve(i)->GetPropertyValue<C::LineColor>(), (Color{greys[i], greys[i], greys[i], 1}))
            << i;

    std::vector<EQCurveColorPalette> palette(2);
    for (int e = 0; e < 2; ++e)
        for (int s = 0; s < 4; ++s) {
            // Runs from 0.1 to 0.8 without repeats, so a colour taken from the wrong entry or
            // state cannot pass. The three colour kinds also use different channels and alphas.
            const float v = 0.1f * static_cast<float>(4 * e + s + 1);
            palette[e].lineColors[s] = {v, 0, 0, 0.8f};
            palette[e].fillColors[s] = {0, v, 0, 0.6f};
            palette[e].gradientColors[s] = {0, 0, v, 0.4f};
            palette[e].strokeWidths[s] = 1.0f + static_cast<float>(s);
            palette[e].gradientModes[s] = s % 2 ? CurveViewGradientMode::Mask : CurveViewGradientMode::Proportional;
        }
    palette[0].strokeWidths[0] = 0.0f; // filters 0 and 4, enabled and not selected
    (void)SetProperty<E::FilterCurvesColorPalette>(*fx.view, palette);
    // The state is 1 for selected plus 2 for disabled: filter 1 is selected, 2 disabled, and 3
    // both.
    const int states[5] = {0, 1, 2, 3, 0};
    for (int i = 0; i < 5; ++i) {
        const CurveView& c = *fx.view->GetFilterCurve(i);
        // Filters take palette entries in turn, so with two entries filter 4 is back at entry 0.
        const EQCurveColorPalette& entry = palette[i % 2];
        const int s = states[i];
        EXPECT_EQ(c.GetPropertyValue<C::LineColor>(), entry.lineColors[s]) << i;
        EXPECT_EQ(c.GetPropertyValue<C::FillColor>(), entry.fillColors[s]) << i;
        EXPECT_EQ(c.GetPropertyValue<C::GradientColor>(), entry.gradientColors[s]) << i;
        EXPECT_EQ(c.GetPropertyValue<C::GradientMode>(), entry.gradientModes[s]) << i;
        EXPECT_EQ(c.GetPropertyValue<C::StrokeWidth>(), entry.strokeWidths[s]) << i;
        // A stroke width of 0 turns the curve's drawing off, which affects the two filters in
        // state 0 of entry 0.
        EXPECT_EQ(c.GetPropertyValue<C::DrawCurve>(), i != 0 && i != 4) << i;
    }

    // Selection moves filter 4 to state 1; a repeated value changes nothing.
    fx.reporter->FilterSelectionChanged.Emit(4, true);
    // State 1 of entry 0 has a width of 2, so the filter that was hidden in state 0 is drawn
    // again.
    EXPECT_EQ(fx.view->GetFilterCurve(4)->GetPropertyValue<C::LineColor>(), palette[0].lineColors[1]);
    EXPECT_TRUE(fx.view->GetFilterCurve(4)->GetPropertyValue<C::DrawCurve>());
    fx.reporter->FilterEnabledChanged.Emit(2, true);
    // Enabling moves filter 2 from state 2 to state 0, where the width is 0, so this time the
    // change hides the curve.
    EXPECT_EQ(fx.view->GetFilterCurve(2)->GetPropertyValue<C::LineColor>(), palette[0].lineColors[0]);
    EXPECT_FALSE(fx.view->GetFilterCurve(2)->GetPropertyValue<C::DrawCurve>());

    // "Draw Filter Curves" written again draws every curve, width 0 or not.
    (void)SetProperty<E::DrawFilterCurves>(*fx.view, false);
    (void)SetProperty<E::DrawFilterCurves>(*fx.view, true);
    // The property writes the flag to the curves directly and overrides what the palette's width
    // had decided.
    EXPECT_TRUE(fx.view->GetFilterCurve(0)->GetPropertyValue<C::DrawCurve>());

    fx.view->SetOpacity(0.5f);
    EXPECT_FLOAT_EQ(fx.view->GetCompositeCurve()->GetPropertyValue<C::LineColor>().alpha, 0.5f);
    EXPECT_FLOAT_EQ(fx.view->GetPhaseDelayCurve()->GetPropertyValue<C::LineColor>().alpha, 0.5f);
    // Opacity multiplies the alpha of each colour: for filter 1 the line goes from 0.8 to 0.4, the
    // fill from 0.6 to 0.3 and the gradient from 0.4 to 0.2.
    EXPECT_FLOAT_EQ(fx.view->GetFilterCurve(1)->GetPropertyValue<C::LineColor>().alpha, 0.4f);
    EXPECT_FLOAT_EQ(fx.view->GetFilterCurve(1)->GetPropertyValue<C::FillColor>().alpha, 0.3f);
    EXPECT_FLOAT_EQ(fx.view->GetFilterCurve(1)->GetPropertyValue<C::GradientColor>().alpha, 0.2f);
    // A filter restyled while faded (selected, then deselected) keeps the fade.
    fx.reporter->FilterSelectionChanged.Emit(1, false);
    EXPECT_FLOAT_EQ(fx.view->GetFilterCurve(1)->GetPropertyValue<C::LineColor>().alpha,
                    palette[1].lineColors[0].alpha * 0.5f);
    fx.reporter->FilterSelectionChanged.Emit(1, true);
    EXPECT_FLOAT_EQ(fx.view->GetFilterCurve(1)->GetPropertyValue<C::FillColor>().alpha, 0.3f);
    fx.view->SetOpacity(1.0f);
    // Full opacity has to give back the palette's colour exactly, so fading must not wear down the
    // stored value.
    EXPECT_EQ(fx.view->GetFilterCurve(1)->GetPropertyValue<C::LineColor>(), palette[1].lineColors[1]);
    EXPECT_EQ(fx.view->GetCompositeCurve()->GetPropertyValue<C::LineColor>(), (Color{1, 1, 1, 1}));
}

TEST(EQCurveView, PropertiesReachTheChildren)
{
    Fixture fx({Make(Eq::kBell, 1000, 6, 1), Make(Eq::kLowShelf, 200, 3, 0.7)});
    // Before Initialize the handlers have no children to write.
    (void)SetProperty<E::CompositeCurveStrokeWidth>(*fx.view, 3.0f);
    fx.view->Initialize(fx.services, fx.reporter);
    auto composite = fx.view->GetCompositeCurve();
    // The width written before Initialize was remembered and reaches the composite when the
    // children are made.
    EXPECT_EQ(composite->GetPropertyValue<C::StrokeWidth>(), 3.0f);
    // The phase curve takes its width from the composite property too, but only at creation, as
    // the next write shows.
    EXPECT_EQ(fx.view->GetPhaseResponseCurve()->GetPropertyValue<C::StrokeWidth>(), 3.0f);
    EXPECT_EQ(fx.view->GetPhaseResponseCurve()->GetPropertyValue<C::DashIntervals>(), (std::vector<float>{2, 2}));
    EXPECT_TRUE(fx.view->GetFilterCurve(0)->GetPropertyValue<C::FillCurve>());
    EXPECT_FALSE(composite->GetPropertyValue<C::FillCurve>());

    // The composite's width alone follows; the dashed curves keep the width they were made with.
    (void)SetProperty<E::CompositeCurveStrokeWidth>(*fx.view, 2.0f);
    EXPECT_EQ(composite->GetPropertyValue<C::StrokeWidth>(), 2.0f);
    EXPECT_EQ(fx.view->GetGroupDelayCurve()->GetPropertyValue<C::StrokeWidth>(), 3.0f);
    (void)SetProperty<E::CompositeCurveStrokeWidth>(*fx.view, NAN);
    // The value is passed on as it is. It has to be tested with isnan, because NaN never compares
    // equal, not even to itself.
    EXPECT_TRUE(std::isnan(composite->GetPropertyValue<C::StrokeWidth>()));

    (void)SetProperty<E::CompositeCurveDashIntervals>(*fx.view, std::vector<float>{4, 1});
    EXPECT_EQ(composite->GetPropertyValue<C::DashIntervals>(), (std::vector<float>{4, 1}));
    (void)SetProperty<E::CompositeCurveDashIntervals>(*fx.view, std::nullopt);
    // An empty optional must reach the child as well, or the old dashes would remain.
    EXPECT_EQ(composite->GetPropertyValue<C::DashIntervals>(), std::nullopt);

    (void)SetProperty<E::AntiAlias>(*fx.view, false);
    // Checking a filter and a delay curve shows that one write reaches both kinds of children.
    EXPECT_FALSE(fx.view->GetFilterCurve(1)->GetPropertyValue<C::AntiAlias>());
    EXPECT_FALSE(fx.view->GetGroupDelayCurve()->GetPropertyValue<C::AntiAlias>());
    (void)SetProperty<E::FillFilterCurves>(*fx.view, false);
    EXPECT_FALSE(fx.view->GetFilterCurve(1)->GetPropertyValue<C::FillCurve>());
    (void)SetProperty<E::CompositeCurveGradientMode>(*fx.view, CurveViewGradientMode::Mask);
    EXPECT_EQ(composite->GetPropertyValue<C::GradientMode>(), CurveViewGradientMode::Mask);
    (void)SetProperty<E::PhaseDelayCurveLineColor>(*fx.view, Color{1, 0, 0, 1});
    EXPECT_EQ(fx.view->GetPhaseDelayCurve()->GetPropertyValue<C::LineColor>(), (Color{1, 0, 0, 1}));

    // Showing a delay curve recomputes with the delay; hiding it stops summing it.
    (void)SetProperty<E::DisplayPhaseDelay>(*fx.view, true);
    EXPECT_TRUE(fx.view->GetPhaseDelayCurve()->IsVisible());
    EXPECT_FALSE(fx.view->GetPhaseDelayCurve()->GetPoints().empty());
    // The composite had no points after Initialize, so finding some here shows that it is computed
    // in the same pass as the delay.
    EXPECT_FALSE(fx.view->GetCompositeCurve()->GetPoints().empty());
    (void)SetProperty<E::DisplayPhaseDelay>(*fx.view, false);
    EXPECT_FALSE(fx.view->GetPhaseDelayCurve()->IsVisible());
}

TEST(EQCurveView, EveryPropertyChangeRedrawsTheView)
{
    GlassTest::Scene scene;
    Fixture fx({Make(Eq::kBell, 1000, 6, 1), Make(Eq::kLowShelf, 200, 3, 0.7)});
    auto root = scene.window->GetRootView();
    // Keeps the root's own layout from replacing the frame set below, on which the expected
    // rectangle depends.
    root->SetFlexEnabled(false);
    root->AddChild(fx.view);
    fx.view->SetFrame(Rect(0, 0, kWidth, 300));
    fx.view->Initialize(fx.services, fx.reporter);
    // Layout runs first because it may mark areas itself; clearing afterwards leaves only what the
    // next write causes.
    const auto settle = [&scene] {
        scene.frame.LayoutGlassViewsIfNeeded();
        scene.frame.ClearDirtyRects();
    };
    const Color red{1, 0, 0, 1};
    // The writes build on each other, since the view is not reset between them. Each entry is
    // judged only by the area marked after the preceding settle.
    const std::vector<std::pair<const char*, std::function<void(EQCurveView&)>>> writes = {
        {"AntiAlias", [](auto& v) { SetProperty<E::AntiAlias>(v, false); }},
        {"DrawCenterline", [](auto& v) { SetProperty<E::DrawCenterline>(v, true); }},
        {"CenterlineColor", [&](auto& v) { SetProperty<E::CenterlineColor>(v, red); }},
        {"CenterlineStrokeWidth", [](auto& v) { SetProperty<E::CenterlineStrokeWidth>(v, 3.0f); }},
        {"DrawCompositeCurve", [](auto& v) { SetProperty<E::DrawCompositeCurve>(v, false); }},
        {"FillCompositeCurve", [](auto& v) { SetProperty<E::FillCompositeCurve>(v, true); }},
        {"CompositeCurveLineColor", [&](auto& v) { SetProperty<E::CompositeCurveLineColor>(v, red); }},
        {"CompositeCurveFillColor", [&](auto& v) { SetProperty<E::CompositeCurveFillColor>(v, red); }},
        {"CompositeCurveGradientColor", [&](auto& v) { SetProperty<E::CompositeCurveGradientColor>(v, red); }},
        {"CompositeCurveGradientMode",
         [](auto& v) { SetProperty<E::CompositeCurveGradientMode>(v, CurveViewGradientMode::Mask); }},
        {"CompositeCurveStrokeWidth", [](auto& v) { SetProperty<E::CompositeCurveStrokeWidth>(v, 4.0f); }},
        {"DrawFilterCurves", [](auto& v) { SetProperty<E::DrawFilterCurves>(v, false); }},
        {"FillFilterCurves", [](auto& v) { SetProperty<E::FillFilterCurves>(v, false); }},
        {"FilterCurvesColorPalette",
         [](auto& v) { SetProperty<E::FilterCurvesColorPalette>(v, std::vector<EQCurveColorPalette>(1)); }},
        {"CompositeCurveDashIntervals",
         [](auto& v) { SetProperty<E::CompositeCurveDashIntervals>(v, std::vector<float>{3, 1}); }},
        {"DisplayPhaseResponse", [](auto& v) { SetProperty<E::DisplayPhaseResponse>(v, true); }},
        {"DisplayPhaseDelay", [](auto& v) { SetProperty<E::DisplayPhaseDelay>(v, true); }},
        {"DisplayGroupDelay", [](auto& v) { SetProperty<E::DisplayGroupDelay>(v, true); }},
        {"PhaseResponseCurveLineColor", [&](auto& v) { SetProperty<E::PhaseResponseCurveLineColor>(v, red); }},
        {"PhaseDelayCurveLineColor", [&](auto& v) { SetProperty<E::PhaseDelayCurveLineColor>(v, red); }},
        {"GroupDelayCurveLineColor", [&](auto& v) { SetProperty<E::GroupDelayCurveLineColor>(v, red); }},
    };
    // Pins the number of entries, so a row cannot be dropped unnoticed; whoever adds a property
    // adds a row and raises this.
    EXPECT_EQ(writes.size(), 21u);
    for (const auto& [name, write] : writes) {
        settle();
        write(*fx.view);
        const auto& dirty = scene.frame.GetDirtyRects();
        ASSERT_EQ(dirty.size(), 1u) << name;
        // One rectangle has to cover the whole view. Its bounds are inclusive and ordered left,
        // right, top, bottom, hence 399 and 299 for a view of 400 by 300.
        EXPECT_EQ(dirty.front(), (decltype(dirty.front()){0, kWidth - 1, 0, 299})) << name;
    }
}

// Four bands in a two-entry palette with the second selected, a filled composite, the 0 dB line
// and the dashed phase delay.
TEST(EQCurveView, FourBandsMatchTheirGoldenAtScaleOneAndTwo)
{
    // With two palette entries, bands 0 and 2 are blue and bands 1 and 3 orange.
    Fixture fx({Make(Eq::kBell, 1000, 9, 2), Make(Eq::kLowShelf, 120, 4, 0.7), Make(Eq::kHighShelf, 6000, -6, 1),
                Make(Eq::kHighPass, 40, 0, 0.7)},
               240);
    fx.reporter->selected = {1};
    (void)SetProperty<E::FilterCurvesColorPalette>(*fx.view, EQCurveTest::TwoHuePalette());
    (void)SetProperty<E::DrawCenterline>(*fx.view, true);
    (void)SetProperty<E::CenterlineColor>(*fx.view, Color{0.5f, 0.5f, 0.5f, 1.0f});
    (void)SetProperty<E::CenterlineStrokeWidth>(*fx.view, 1.0f);
    (void)SetProperty<E::FillCompositeCurve>(*fx.view, true);
    (void)SetProperty<E::CompositeCurveFillColor>(*fx.view, Color{1.0f, 1.0f, 1.0f, 0.15f});
    (void)SetProperty<E::CompositeCurveStrokeWidth>(*fx.view, 2.0f);
    (void)SetProperty<E::DisplayPhaseDelay>(*fx.view, true);
    (void)SetProperty<E::PhaseDelayCurveLineColor>(*fx.view, Color{0.3f, 1.0f, 0.4f, 1.0f});
    // A range on both sides of zero leaves room for negative phase delay, which the high-pass band
    // can cause.
    fx.delay.SetRange({-5.0f, 5.0f});
    fx.view->Initialize(fx.services, fx.reporter);
    fx.view->LayoutIfNeeded();
    // Initialize does not fill the composite, so the curves are computed explicitly before
    // drawing.
    fx.view->UpdateAllCurves();
    for (const float scale : {1.0f, 2.0f}) {
        UI::BaseMemoryDrawContext target{XqCore::Private::String("eq")};
        // The size is in view units and the scale multiplies the pixels, so the second image has
        // twice the detail of the same scene. Each scale has its own reference file.
        target.Resize({240, 300}, scale);
        UI::DrawWindow(target, fx.view->GetBackingView());
        XqTest::CompareWithGolden(scale == 1.0f ? "eq-curve@1x.png" : "eq-curve@2x.png", target, 24);
    }
}

TEST(EQCurveView, CentrelineAtZeroDecibelsOnlyWhenAskedFor)
{
    // With no bands there are no filter curves to cross the sampled column.
    Fixture fx({});
    fx.view->Initialize(fx.services, fx.reporter);
    const auto row = [&fx](int y) {
        const std::vector<std::uint32_t> pixels = PlotTest::Pixels(*fx.view, 1.0f);
        return pixels[static_cast<std::size_t>(y * kWidth + kWidth / 2)];
    };
    // The row comes from the same scale the view uses, so the test follows the mapping and does
    // not assume the middle of the view.
    const int y = static_cast<int>(fx.services->MagToPixel(0.0f));
    EXPECT_EQ(row(y), 0u);
    (void)SetProperty<E::DrawCenterline>(*fx.view, true);
    (void)SetProperty<E::CenterlineStrokeWidth>(*fx.view, 3.0f);
    // The top byte is alpha. A stroke 3 wide covers this row fully even though the position was
    // truncated to a whole pixel, and 20 rows further down nothing may be drawn.
    EXPECT_EQ(row(y) >> 24, 0xffu);
    EXPECT_EQ(row(y + 20), 0u);
}

TEST(EQCurveView, PaletteTextCarriesNoEntries)
{
    using PT = Glass::EQCurveViewProperties::Palette;
    EXPECT_EQ(PT::TypeName(), "vector<EQCurveColorPalette>");
    // The text records only the number of entries: three empty ones are separated by two commas.
    EXPECT_EQ(PT::serialize(std::vector<EQCurveColorPalette>(3)), "vector(, , )");
    EXPECT_EQ(PT::serialize({}), "vector()");
    ASSERT_TRUE(PT::deserialize("vector()").has_value());
    EXPECT_TRUE(PT::deserialize("vector()")->empty());
    // Only the empty form can be read back. Text with separators is refused, so a palette with
    // entries does not survive being written and read.
    EXPECT_FALSE(PT::deserialize("vector(, )").has_value());
}

} // namespace EQCurveViewTest
