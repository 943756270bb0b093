#include "editor/eq/EqualizerView.h"

#include "canvas/draw/BaseMemoryDrawContext.h"
#include "canvas/draw/tests/GoldenImage.h"
#include "dsp/filters/IIRDesign.h"
#include "editor/eq/EQCurveViewReporterImpl.h"
#include "editor/eq/EqualizerViewDelegate.h"
#include "editor/rodedo/EQNode.h"
#include "glass/controls/Button.h"
#include "glass/controls/Label.h"
#include "glass/plot/CurveView.h"
#include "glass/plot/EQCurveView.h"
#include "glass/plot/NodeView.h"
#include "glass/plot/RulerView.h"
#include "glass/plot/SpectrumView.h"
#include "glass/plot/SpectrumViewServices.h"
#include "glass/plot/tests/PlotTestSupport.h"
#include "tools/testsupport/Python.h"
#include "tools/testsupport/TempFolder.h"

#include "EQDisplayScene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace EqualizerViewTest {

using namespace EQDisplayTest;
using Glass::Color;
using XqCore::Private::String;
namespace EP = Glass::EQCurveViewProperties;
namespace SP = Glass::SpectrumProperties;
namespace EVP = UI::EqualizerViewProperties;

// Colours without blue, so that no mixture of the bands' fills is a bright neutral grey like the
// composite curve.
Color Saturated(int band)
{
    static const Color colours[] = {{1, 0, 0, 1},    {0, 1, 0, 1},    {1, 1, 0, 1},  {1, 0.5f, 0, 1},
                                    {0.5f, 1, 0, 1}, {1, 0, 0.0f, 1}, {0, 0.6f, 0, 1}, {0.8f, 0.8f, 0, 1}};
    return colours[band % 8];
}

using PlotTest::Line;

// Input: the frequencies of columns 0 .. width, then per band one line of its second-order
// sections. Output per band (composite last): magnitude (dB), unwrapped phase (degrees) and group
// delay (seconds) at those frequencies; then, with a pixel file, per column the centre of the
// bright neutral stroke (-1 where there is none).
const char* const kOracle = R"(
import sys, numpy as np
from scipy.signal import sosfreqz, group_delay
lines = sys.stdin.read().splitlines()
fs = float(sys.argv[1])
f = np.array([float(x) for x in lines[0].split()[1:]])
w = 2 * np.pi * f / fs
bands = [np.array([float(x) for x in l.split()[1:]]).reshape(-1, 6) for l in lines[1:]]
for sos in bands + [np.vstack(bands)]:
    _, h = sosfreqz(sos, worN=w)
    phase = sum(np.unwrap(np.angle(sosfreqz(s.reshape(1, 6), worN=w)[1])) for s in sos)
    gd = sum(group_delay((s[:3], s[3:]), w=w)[1] for s in sos) / fs
    for v in (20 * np.log10(np.abs(h)), np.degrees(phase), gd):
        print('L', ' '.join(repr(float(x)) for x in v))
if len(sys.argv) > 2:
    width, height, bottom = int(sys.argv[3]), int(sys.argv[4]), int(sys.argv[5])
    px = np.fromfile(sys.argv[2], dtype=np.uint32).reshape(height, width)
    r, g, b = (px >> 16) & 255, (px >> 8) & 255, px & 255
    weight = np.clip(np.minimum(np.minimum(r, g), b).astype(float) - 70.0, 0, None)
    weight[bottom:, :] = 0
    rows = np.arange(height)[:, None] + 0.5
    total = weight.sum(axis=0)
    centre = np.where(total > 0, (weight * rows).sum(axis=0) / np.maximum(total, 1e-9), -1.0)
    print('L', ' '.join(repr(float(x)) for x in centre))
)";

struct Oracle {
    std::vector<std::vector<double>> magnitude, phase, delay;
    std::vector<double> centres;
};

// The oracle's responses of the bands shown, from the coefficients the controller gives for them.
Oracle Evaluate(Display& d, const std::vector<int>& bands, const std::vector<std::uint32_t>* pixels = nullptr,
                int bottom = 0)
{
    const int width = static_cast<int>(d.view->GetFrame().Width());
    const int height = static_cast<int>(d.view->GetFrame().Height());
    std::vector<double> f;
    for (int x = 0; x <= width; ++x)
        f.push_back(d.view->GetFreqScale()->PixelToHz(0, x, false));
    std::string input = Line(f);
    DSP::IIRDesign design(d.instance.rate);
    for (const int i : bands) {
        const Rodedo::EQBandController& b = *d.Bands().GetBand(i);
        const DSP::FilterResponse::Filter filter = Glass::ToResponseFilter(
            d.instance.controller->GetFirstChannelBandCoefficients(i, b.GetGain(), b.GetFrequency(), &design));
        EXPECT_FALSE(filter.sections.empty()) << "band " << i;
        input += Line(filter.sections);
    }
    std::vector<std::string> args{fmt::format("{}", d.instance.rate)};
    // A folder of its own: the rates run as separate processes at the same time.
    const XqTest::TempFolder folder;
    const std::string path = folder.Join("eq-display-pixels.raw");
    if (pixels) {
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(pixels->data()), static_cast<std::streamsize>(pixels->size() * 4));
        for (const int v : {width, height, bottom})
            args.push_back(std::to_string(v));
        args.insert(args.begin() + 1, path);
    }
    const auto rows = PlotTest::NumberRows(kOracle, input, args);
    Oracle o;
    const std::size_t curves = bands.size() + 1;
    if (rows.size() < 3 * curves + (pixels ? 1 : 0)) {
        ADD_FAILURE() << "the oracle gave " << rows.size() << " rows";
        return o;
    }
    for (std::size_t k = 0; k < curves; ++k) {
        o.magnitude.push_back(rows[3 * k]);
        o.phase.push_back(rows[3 * k + 1]);
        o.delay.push_back(rows[3 * k + 2]);
    }
    if (pixels)
        o.centres = rows[3 * curves];
    return o;
}

using PlotTest::Pixels;

class Rates : public testing::TestWithParam<float> {};

// The built-in equalizer's bells, shelves, passes and Baxandall shapes drawn at 1000 x 400: in
// every column where the composite curve is on screen, the centre of its stroke in the pixels lies
// within a pixel of where the oracle's magnitude of the controller's own coefficients puts it
// between that column's two ends; each band's curve follows its own response likewise.
TEST_P(Rates, CurvesLieOnTheOraclesResponseOfTheControllersCoefficients)
{
    Display d(GetParam(), false, {}, Rect(0, 0, 1000, 400), false);
    Configure(d.Bands(), SeveralShapes());
    d.view->SetBandColorFunction(&Saturated);
    d.Bind();
    // The nodes, drawn over the curve, are not under test.
    d.Set(0).nodeView->SetVisible(false);
    const std::vector<std::uint32_t> pixels = Pixels(*d.view, 1.0f);
    // The frequency ruler's labels share the bottom rows.
    const int bottom = 400 - 24;
    const Oracle o = Evaluate(d, {0, 1, 2, 3, 4, 5, 6, 7}, &pixels, bottom);
    ASSERT_EQ(o.centres.size(), 1000u);
    const UI::MagScale& mag = *d.view->GetCurveMagScale();
    const auto y = [&](double dB) { return mag.DbToPixel(dB, false); };

    int tested = 0;
    const std::vector<double>& composite = o.magnitude.back();
    for (int x = 0; x < 1000; ++x) {
        const double a = y(composite[x]), b = y(composite[x + 1]);
        if (std::min(a, b) < 3.0 || std::max(a, b) > bottom - 3)
            continue;
        ++tested;
        ASSERT_GE(o.centres[x], 0.0) << "no stroke in column " << x;
        EXPECT_GE(o.centres[x], std::min(a, b) - 1.0) << "column " << x;
        EXPECT_LE(o.centres[x], std::max(a, b) + 1.0) << "column " << x;
    }
    EXPECT_GT(tested, 600);

    for (int band = 0; band < 8; ++band) {
        const std::shared_ptr<Glass::CurveView> curve = d.Set(0).mainCurveView->GetFilterCurve(band);
        ASSERT_TRUE(curve);
        int on = 0;
        for (const auto& p : curve->GetPoints()) {
            const auto column = static_cast<std::size_t>(p.x);
            if (p.x != static_cast<float>(column) || column > 1000 || p.y < 0.0f || p.y > 400.0f)
                continue;
            ++on;
            EXPECT_NEAR(p.y, y(o.magnitude[static_cast<std::size_t>(band)][column]), 1.0)
                << "band " << band << " column " << column;
        }
        EXPECT_GT(on, 100) << "band " << band;
    }
}

INSTANTIATE_TEST_SUITE_P(EqualizerViewThreaded, Rates, testing::Values(44100.0f, 48000.0f, 96000.0f));

// With the extra curves offered and shown, the main curve view draws the composite's phase and
// group delay where the display's phase and delay scales put the oracle's values.
TEST(EqualizerViewThreaded, PhaseAndGroupDelayCurvesFollowTheirScales)
{
    Display d(48000.0f, true, [](FeaturedEqualizer& c) {
        c.extraSwitch = c.showPhase = c.showGroupDelay = true;
        c.extraCurves.SetValue(true);
        c.phase.SetValue(true);
        c.groupDelay.SetValue(true);
        // ±180 degrees and ±10 ms over the view's height.
        c.phaseZoom = MakeZoom({0.4375f, 0.5625f});
        c.delayZoom = MakeZoom({0.5f - 10.0f / 30000.0f, 0.5f + 10.0f / 30000.0f});
    });
    Configure(d.Bands(), {{0, 1000.0f, 9.0f, 2.0f}, {4, 150.0f, 6.0f, 0.7f}, {10, 12000.0f, 0.0f, 0.7f}});
    d.Bind();
    EXPECT_EQ(d.view->GetPhaseScale()->GetRange(), (std::pair<float, float>{-180.0f, 180.0f}));
    const Oracle o = Evaluate(d, {0, 1, 2});
    Glass::EQCurveView& curves = *d.Set(0).mainCurveView;
    ASSERT_TRUE(curves.GetPhaseResponseCurve() && curves.GetGroupDelayCurve());
    const UI::MagScale& phase = *d.view->GetPhaseScale();
    const UI::MagScale& delay = *d.view->GetDelayScale();
    struct Case {
        const char* what;
        std::shared_ptr<Glass::CurveView> curve;
        std::function<double(std::size_t)> want;
    };
    const Case cases[] = {
        {"phase", curves.GetPhaseResponseCurve(), [&](std::size_t c) { return phase.DbToPixel(o.phase.back()[c], true); }},
        {"group delay", curves.GetGroupDelayCurve(),
         [&](std::size_t c) { return delay.DbToPixel(o.delay.back()[c] * 1000.0, true); }},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(c.curve->IsVisible()) << c.what;
        int on = 0;
        for (const auto& p : c.curve->GetPoints()) {
            const auto column = static_cast<std::size_t>(p.x);
            if (p.x != static_cast<float>(column) || column >= 1000 || p.y < 1.0f || p.y > 398.0f)
                continue;
            ++on;
            EXPECT_NEAR(p.y, c.want(column), 1.0) << c.what << " column " << column;
        }
        EXPECT_GT(on, 20) << c.what;
    }
    EXPECT_FALSE(curves.GetPhaseDelayCurve()->IsVisible());
}

// Without zoom parameters the constructor ranges stay; each zoom interval maps onto its scale,
// now and at every change; a view narrower than a pixel keeps the frequency scale's width.
TEST(EqualizerViewThreaded, ScalesFollowTheZoomIntervals)
{
    using Range = std::pair<float, float>;
    {
        Display d(48000.0f, true, [](FeaturedEqualizer& c) { c.noZoom = true; });
        d.Bind();
        EXPECT_EQ(d.view->GetCurveMagScale()->GetRange(), (Range{-30.0f, 15.0f}));
        EXPECT_EQ(d.view->GetPhaseScale()->GetRange(), (Range{-1440.0f, 1440.0f}));
        EXPECT_EQ(d.view->GetDelayScale()->GetRange(), (Range{-15000.0f, 15000.0f}));
        EXPECT_EQ(d.view->GetSpectrumMagScale()->GetRange(), (Range{-90.0f, 0.0f}));
        EXPECT_EQ(d.view->GetFreqScale()->GetRange(), (Range{1.0f, 22050.0f}));
        EXPECT_EQ(d.view->GetFreqScale()->GetScaleType(), UI::FREQ_SCALE_LOG_PLUS_20);
        EXPECT_EQ(d.view->GetPhaseScale()->GetScaleType(), UI::MagScaleLinear);
        EXPECT_FALSE(d.Set(0).magnitudeRuler->GetVisibleIntervalController());
    }
    std::shared_ptr<Zoom> phase = MakeZoom(), delay = MakeZoom();
    Display d(48000.0f, true, [&](FeaturedEqualizer& c) {
        c.phaseZoom = phase;
        c.delayZoom = delay;
    });
    d.Bind();
    std::shared_ptr<Zoom> magnitude = d.instance.controller->GetIntervalController();
    ASSERT_TRUE(magnitude);
    for (int set = 0; set < 2; ++set) {
        EXPECT_EQ(d.Set(set).magnitudeRuler->GetVisibleIntervalController(), magnitude);
        EXPECT_EQ(d.Set(set).phaseRuler->GetVisibleIntervalController(), phase);
        EXPECT_EQ(d.Set(set).delayRuler->GetVisibleIntervalController(), delay);
    }
    struct Case {
        Zoom* zoom;
        value_range<float> interval;
        UI::MagScale* scale;
        Range want;
    };
    const Case cases[] = {
        {magnitude.get(), {0.0f, 1.0f}, d.view->GetCurveMagScale().get(), {-30.0f, 15.0f}},
        {magnitude.get(), {0.5f, 1.0f}, d.view->GetCurveMagScale().get(), {-7.5f, 15.0f}},
        {magnitude.get(), {0.25f, 0.75f}, d.view->GetCurveMagScale().get(), {-18.75f, 3.75f}},
        {phase.get(), {0.0f, 1.0f}, d.view->GetPhaseScale().get(), {-1440.0f, 1440.0f}},
        {phase.get(), {0.5f, 0.75f}, d.view->GetPhaseScale().get(), {0.0f, 720.0f}},
        {delay.get(), {0.0f, 1.0f}, d.view->GetDelayScale().get(), {-15000.0f, 15000.0f}},
        {delay.get(), {0.25f, 0.5f}, d.view->GetDelayScale().get(), {-7500.0f, 0.0f}},
    };
    for (const Case& c : cases) {
        c.zoom->SetValue(c.interval);
        EXPECT_EQ(c.scale->GetRange(), c.want) << c.interval.min << " " << c.interval.max;
    }

    // The view's own step, without the spectrum's renderer (a canvas window is a pixel wide at
    // least, and sets its width too).
    Display bare;
    bare.view->SetController(bare.ViewController());
    bare.Layout();
    EXPECT_EQ(bare.view->GetFreqScale()->GetPixelExtent(), 1000);
    bare.view->SetFrame(Rect(0, 0, 0.5f, 300.0f));
    bare.Layout();
    EXPECT_EQ(bare.view->GetFreqScale()->GetPixelExtent(), 1000);
    for (const auto* scale : {bare.view->GetCurveMagScale().get(), bare.view->GetSpectrumMagScale().get(),
                              bare.view->GetPhaseScale().get(), bare.view->GetDelayScale().get()})
        EXPECT_EQ(scale->GetPixelExtent(), 300);
}

// Channel mode by edited channel: which set shows, the label and the spectrum's channel; mode 0
// ignores the edited channel.
TEST(EqualizerViewThreaded, ChannelModeAndEditedChannelChooseTheSetLabelAndSpectrum)
{
    Display d(48000.0f, true);
    d.Bind();
    using PM = DSP::SmoothSpectrumCalculatorConstants::ProcessingMethod;
    struct Case {
        unsigned int mode, channel;
        bool firstShown;
        const char* label;
        PM method;
    };
    const Case cases[] = {
        {0, 0, true, "", PM::MidOrSum},   {0, 1, true, "", PM::MidOrSum},      {1, 0, true, "MID", PM::MidOrSum},
        {1, 1, false, "SIDE", PM::Side},  {2, 0, true, "LEFT", PM::Left},      {2, 1, false, "RIGHT", PM::Right},
        {0, 1, true, "", PM::MidOrSum},
    };
    for (const Case& c : cases) {
        d.featured->channelMode.SetValue(c.mode);
        d.featured->editedChannel.SetValue(c.channel);
        const std::string at = fmt::format("mode {} channel {}", c.mode, c.channel);
        EXPECT_EQ(d.Set(0).mainCurveView->IsVisible(), c.firstShown) << at;
        EXPECT_EQ(d.Set(0).nodeView->IsVisible(), c.firstShown) << at;
        EXPECT_EQ(d.Set(1).mainCurveView->IsVisible(), !c.firstShown) << at;
        EXPECT_EQ(d.Set(1).nodeView->IsVisible(), !c.firstShown) << at;
        EXPECT_EQ(d.view->GetChannelLabel()->IsVisible(), c.mode != 0) << at;
        EXPECT_EQ(d.view->GetChannelLabel()->GetText(), c.label) << at;
        EXPECT_EQ(d.view->GetSpectrumView()->GetPropertyValue<SP::ProcessingMethod>(), c.method) << at;
    }
}

// The visibility rule of the extra curves over both sets, and the selector's buttons.
TEST(EqualizerViewThreaded, ExtraCurvesFollowTheSwitchAndTheShowParameters)
{
    struct Case {
        bool offerPhase, offerPhaseDelay, offerGroupDelay;
        bool on, phase, phaseDelay, groupDelay;
        bool phaseRuler, delayRuler;
        float delayRight;
        int buttons;
    };
    const Case cases[] = {
        // Switch off: nothing, whatever the show values.
        {true, true, true, false, true, true, true, false, false, 25.0f, 3},
        {true, true, true, true, false, false, true, false, true, 25.0f, 3},
        {true, true, true, true, true, true, false, true, true, 70.0f, 3},
        {true, true, true, true, true, false, false, true, false, 70.0f, 3},
        {false, false, true, true, false, false, true, false, true, 25.0f, 1},
    };
    for (const Case& c : cases) {
        Display d(48000.0f, true, [&](FeaturedEqualizer& e) {
            e.extraSwitch = true;
            e.showPhase = c.offerPhase;
            e.showPhaseDelay = c.offerPhaseDelay;
            e.showGroupDelay = c.offerGroupDelay;
            e.extraCurves.SetValue(c.on);
            e.phase.SetValue(c.phase);
            e.phaseDelay.SetValue(c.phaseDelay);
            e.groupDelay.SetValue(c.groupDelay);
        });
        d.Bind();
        const std::string at = fmt::format("on {} shows {} {} {}", c.on, c.phase, c.phaseDelay, c.groupDelay);
        for (int set = 0; set < 2; ++set) {
            EQControls& s = d.Set(set);
            EXPECT_EQ(s.phaseRuler->IsVisible(), c.phaseRuler) << at;
            EXPECT_EQ(s.delayRuler->IsVisible(), c.delayRuler) << at;
            EXPECT_EQ(s.extraCurveSelector->IsVisible(), c.on) << at;
            EXPECT_EQ(s.extraCurveSelector->GetParent().lock(), s.addNodeButton) << at;
            Glass::EQCurveView& v = *s.mainCurveView;
            EXPECT_EQ(v.GetPropertyValue<EP::DisplayPhaseResponse>(), c.on && c.phase) << at;
            EXPECT_EQ(v.GetPropertyValue<EP::DisplayPhaseDelay>(), c.on && c.phaseDelay) << at;
            EXPECT_EQ(v.GetPropertyValue<EP::DisplayGroupDelay>(), c.on && c.groupDelay) << at;
            // The row holds the background image, then one button per offered parameter.
            EXPECT_EQ(static_cast<int>(s.extraCurveRow->GetChildren().size()), 1 + c.buttons) << at;
        }
        d.Layout();
        const Glass::View::Rect node = d.Set(0).nodeView->GetFrame();
        const Glass::View::Rect delay = d.Set(0).delayRuler->GetFrame();
        EXPECT_FLOAT_EQ(node.Width() - (delay.X() + delay.Width()), c.delayRight) << at;
        EXPECT_FLOAT_EQ(delay.Width(), 45.0f) << at;
        if (c.phaseRuler) {
            const Glass::View::Rect phase = d.Set(0).phaseRuler->GetFrame();
            EXPECT_FLOAT_EQ(node.Width() - (phase.X() + phase.Width()), 25.0f) << at;
        }
    }

    // The product's controllers offer none: no selector content, no extra curve.
    Display plain;
    plain.Bind();
    EXPECT_TRUE(plain.Set(0).extraCurveSelector->GetChildren().empty());
    EXPECT_FALSE(plain.Set(0).extraCurveSelector->IsVisible());
    EXPECT_FALSE(plain.Set(0).phaseRuler->IsVisible());
    EXPECT_FALSE(plain.Set(0).delayRuler->IsVisible());

    // A toggle writes its show parameter and the curves follow.
    Display live(48000.0f, true, [](FeaturedEqualizer& e) {
        e.extraSwitch = e.showGroupDelay = true;
        e.extraCurves.SetValue(true);
    });
    live.Bind();
    const std::shared_ptr<Glass::Button> toggle = live.Set(0).extraCurveButtons[2];
    ASSERT_EQ(toggle->GetParent().lock(), live.Set(0).extraCurveRow);
    EXPECT_EQ(toggle->GetPropertyValue<Glass::ButtonProperties::Text>(), std::optional<std::string>("Group Delay"));
    live.featured->groupDelay.SetValue(true);
    EXPECT_TRUE(live.Set(0).mainCurveView->GetPropertyValue<EP::DisplayGroupDelay>());
    EXPECT_TRUE(live.Set(1).delayRuler->IsVisible());
    live.featured->extraCurves.SetValue(false);
    EXPECT_FALSE(live.Set(1).mainCurveView->GetPropertyValue<EP::DisplayGroupDelay>());
}

// Four bands, the third selected, on the built-in equalizer: spectrum grid and rulers, fills, the
// composite, the selected band's stroke and the nodes, against images kept beside the tests
// (scripts/regen-canvas-goldens).
TEST(EqualizerViewThreaded, FourBandsMatchTheGoldenAtScaleOneAndTwo)
{
    Display d(48000.0f, false, {}, Rect(0, 0, 600, 260));
    Configure(d.Bands(), {{4, 90.0f, 5.0f, 0.7f}, {0, 500.0f, -6.0f, 1.5f}, {0, 2500.0f, 4.0f, 2.0f},
                          {7, 9000.0f, -4.0f, 0.7f}});
    d.view->SetBandColorFunction([](int band) {
        static const Color colours[] = {{0.97f, 0.65f, 0.16f, 1}, {0.11f, 0.68f, 0.85f, 1}, {0.55f, 0.8f, 0.25f, 1},
                                        {0.9f, 0.35f, 0.6f, 1}};
        return colours[band % 4];
    });
    d.Bind();
    d.Set(0).nodeView->SelectOnlyNode(*d.Set(0).nodeView->GetNode(2));
    d.Layout();
    for (const float scale : {1.0f, 2.0f}) {
        UI::BaseMemoryDrawContext target{String("eq display")};
        target.Resize({600, 260}, scale);
        UI::DrawWindow(target, d.view->GetBackingView());
        XqTest::CompareWithGolden(scale == 1.0f ? "eq-display@1x.png" : "eq-display@2x.png", target, 24);
    }
}

} // namespace EqualizerViewTest
