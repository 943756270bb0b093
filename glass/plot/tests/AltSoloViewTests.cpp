/*
 * Checks a view that auditions a band filter at the pointer, without a window. Tests build a
 * fixture of scales, services, four parameters, a controller and the view, then send it hand-made
 * events or change the controller directly. Results are read back from three places: the
 * controller's values, the points and properties of the child curve, and the texts recorded while
 * drawing. The fixture leaves Initialize to the test, because the view ignores events and draws
 * nothing until that call, and some tests look at that state. Reference numbers for the response
 * and the label text come from Python scripts.
 */
#include "glass/plot/AltSoloView.h"

#include "XqBase/common/ConfigFileImpl.h"
#include "canvas/widgets/audio/FreqScale.h"
#include "canvas/widgets/audio/MagScale.h"
#include "controller/ParamMemory.h"
#include "dsp/filters/IIRDesign.h"
#include "glass/plot/AltSoloController.h"
#include "glass/plot/CurveView.h"
#include "glass/plot/SpectrumViewServices.h"
#include "glass/plot/tests/PlotTestSupport.h"
#include "tools/testsupport/IsolatedRegistry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace AltSoloViewTest {

using Glass::AltSoloController;
using Glass::AltSoloView;
using Glass::CurveView;
using Glass::SpectrumViewServices;
using Glass::View;
namespace ASP = Glass::AltSoloViewProperties;
namespace CVP = Glass::CurveViewProperties;

// The view, the frequency scale and the magnitude scale share these sizes, so a coordinate in the
// view is also a pixel on the scales. The scipy script writes the rate out as 48000.0, so a change
// of kRate has to be made there too.
constexpr int kWidth = 1000;
constexpr int kHeight = 300;
constexpr float kRate = 48000.0f;
// Down holds kAlt unless told otherwise, as Alt starts an audition when no setting names another
// modifier.
const std::uint32_t kAlt = Glass::KeyModifierBit(Glass::KeyModifier::OPTION);
const std::uint32_t kShift = Glass::KeyModifierBit(Glass::KeyModifier::SHIFT);

using Press = Glass::CompositeEvent<Glass::MouseEvent, Glass::ModifierEvent>;
using Wheel = Glass::CompositeEvent<Glass::ScrollEvent>;

// One view with all it depends on. An event helper returns true when the view kept the event,
// false when it passed it on.
struct Fixture {
    Fixture()
    {
        PlotTest::SetUpFrequencyScale(freqScale, kWidth, kRate);
        // The scale goes up to 30 dB while the gain parameter stops at 15, so a pointer near the
        // top edge shows whether the gain is cut to the parameter's range.
        PlotTest::SetUpMagScale(magScale, kHeight, -30.0f, 30.0f);
        services = std::make_shared<SpectrumViewServices>(&freqScale, &magScale, kRate);
        controller = std::make_shared<AltSoloController>(
            AltSoloController::Options{&freq, &gain, &q, &active});
        view = View::Make<AltSoloView>(View::Rect(0, 0, kWidth, kHeight));
    }
    // Expected values are read off the same scales that the services use, so a comparison checks
    // the pointer handling and not the scale's own arithmetic.
    float Hz(float x) const { return static_cast<float>(freqScale.PixelToHz(0, x, false)); }
    float Db(float y) const { return static_cast<float>(magScale.PixelToDb(y, false)); }
    // Handled or not, for a left press with the modifiers at (x, y).
    bool Down(float x, float y, std::uint32_t modifiers = kAlt)
    {
        // A new event counts as handled: ignored starts out false, and the view sets it to pass
        // the event on.
        Press e{Glass::MouseEvent{{x, y}, 1, 0, 1}, Glass::ModifierEvent{modifiers}};
        view->MouseDown(e);
        return !e.ignored;
    }
    bool Move(float x, float y)
    {
        // Alt is held in moves and releases as well, so when one of them is passed on the reason
        // is that no audition is running, not a missing modifier.
        Press e{Glass::MouseEvent{{x, y}, 1, 0, 0}, Glass::ModifierEvent{kAlt}};
        view->MouseMoved(e);
        return !e.ignored;
    }
    bool Up()
    {
        // The release is sent at the origin, wherever the press was. The tests look at whether it
        // ended the audition, not at its position.
        Press e{Glass::MouseEvent{{0, 0}, 0, 0, 0}, Glass::ModifierEvent{kAlt}};
        view->MouseUp(e);
        return !e.ignored;
    }
    bool Scroll(float dx, float dy)
    {
        Wheel e{Glass::ScrollEvent{dx, dy}};
        view->ScrollWheel(e);
        return !e.ignored;
    }

    // Declaration order matters: the services and the controller hold plain addresses of the
    // scales and parameters, and members are destroyed in reverse, so the view, controller and
    // services go before what they point to.
    UI::FreqScale freqScale{"f"};
    UI::MagScale magScale{"m"};
    // A start value, then the allowed range. The gain's range is not symmetric, so its two ends
    // are told apart by the clamping checks.
    Controller::FloatParamMemory freq{200.0f, {20.0f, 20000.0f}};
    Controller::FloatParamMemory gain{0.0f, {-30.0f, 15.0f}};
    Controller::FloatParamMemory q{3.0f, {0.2f, 12.0f}};
    Controller::BoolParamMemory active{false};
    std::shared_ptr<SpectrumViewServices> services;
    std::shared_ptr<AltSoloController> controller;
    std::shared_ptr<AltSoloView> view;
};

// Records the texts drawn, with their point, alignment and paint colour.
struct TextRecorder : PlotTest::SilentDrawContext {
    struct Text {
        std::string text;
        Point at;
        int alignment;
        Glass::Color colour;
    };
    void DrawText(const Glass::Typeface&, const std::string& text, Point point, int alignment) override
    {
        // fillColor is the context's fill at the moment of the call, so the stored colour is the
        // one the view chose before drawing this text.
        texts.push_back({text, point, alignment, fillColor});
    }
    std::vector<Text> texts;
};

// Follows the curve through its states: empty and hidden after Initialize, still empty while the
// values change, computed on activation, hidden again afterwards. The computed points are compared
// with scipy's response for the same filter sections.
TEST(AltSoloView, CurveIsTheBandResponseOfTheControllerAsScipyComputesIt)
{
    Fixture fx;
    fx.view->Initialize(fx.services, fx.controller);
    const CurveView& curve = *fx.view->GetCurve();
    EXPECT_FALSE(curve.IsVisible());
    EXPECT_EQ(curve.GetPropertyValue<CVP::FillDirection>(), Glass::CurveViewFillDirection::Below);
    EXPECT_EQ(curve.GetPropertyValue<CVP::FillLineHeight>(), 0.0f);
    EXPECT_TRUE(curve.GetPoints().empty()) << "initialisation computes no curve";

    // The values are set while inactive, so the curve that appears on activation must come from
    // the controller's current state and not from a change signal that follows it.
    fx.controller->SetFrequency(1000.0f);
    fx.controller->SetGain(6.0f);
    fx.controller->SetQ(2.0f);
    EXPECT_TRUE(curve.GetPoints().empty()) << "inactive: no curve";
    fx.controller->SetActive(true);
    EXPECT_TRUE(curve.IsVisible());
    // The fill line was 0 after Initialize. Once active it lies at the pixel of 30 dB, which is
    // the top of the magnitude scale set up in the fixture.
    EXPECT_EQ(curve.GetPropertyValue<CVP::FillLineHeight>(), fx.services->MagToPixel(30.0f));

    DSP::IIRDesign design(kRate);
    const DSP::FilterResponse::Filter band = fx.controller->MakeBandFilterAlways(design);
    // Six coefficients make one second-order section, the row length that the script's reshape(-1,
    // 6) expects.
    ASSERT_EQ(band.sections.size(), 6u);
    // The services' grid holds one frequency per pixel column, so a point's x can serve as an
    // index into the scipy row. It is widened to double for the script.
    const std::vector<double> grid(fx.services->GetGrid().begin(), fx.services->GetGrid().end());
    ASSERT_EQ(grid.size(), static_cast<std::size_t>(kWidth));
    // The script reads two lines and skips the first word of each, which is a tag. It prints the
    // level in dB at every grid frequency, then the level at exactly 1000 Hz, which need not fall
    // on a grid column.
    const char* script = R"(
import sys, numpy as np
from scipy.signal import sosfreqz
lines = sys.stdin.read().splitlines()
sos = np.array([float(x) for x in lines[0].split()[1:]]).reshape(-1, 6)
f = np.array([float(x) for x in lines[1].split()[1:]])
_, h = sosfreqz(sos, worN=f, fs=48000.0)
print('D', ' '.join('%.9g' % v for v in 20 * np.log10(np.abs(h))))
_, p = sosfreqz(sos, worN=[1000.0], fs=48000.0)
print('P', '%.9g' % (20 * np.log10(abs(p[0]))))
)";
    const auto rows = PlotTest::NumberRows(
        script, PlotTest::Line({band.sections.begin(), band.sections.end()}) + PlotTest::Line(grid));
    ASSERT_EQ(rows.size(), 2u);
    ASSERT_EQ(rows[0].size(), grid.size());
    // Frequency 1000 and gain 6 were set above, so the response at the centre has to be 6 dB
    // whatever the Q.
    EXPECT_NEAR(rows[1][0], 6.0, 0.01) << "the band-pass peaks at the band's gain";
    ASSERT_GT(curve.GetPoints().size(), 10u);
    // The points may skip columns, so the loop visits those that exist and looks up the reference
    // by column. The two asserts come before the lookup: x must be a whole number and within the
    // grid, or the index would be wrong or out of bounds. The tolerance is half a pixel, not a
    // number of dB.
    for (const auto& p : curve.GetPoints()) {
        const auto column = static_cast<std::size_t>(p.x);
        ASSERT_EQ(p.x, static_cast<float>(column));
        ASSERT_LT(column, grid.size());
        EXPECT_NEAR(p.y, fx.services->MagToPixel(static_cast<float>(rows[0][column])), 0.5f) << column;
    }
    // The first and last column must be there even if columns between them were left out.
    EXPECT_EQ(curve.GetPoints().front().x, 0.0f);
    EXPECT_EQ(curve.GetPoints().back().x, static_cast<float>(kWidth - 1));

    fx.controller->SetActive(false);
    EXPECT_FALSE(curve.IsVisible());
}

// Walks one audition through press, second press, moves and release, with the refused variants
// before and after it.
TEST(AltSoloView, AltPressAuditionsAtThePointerUntilTheRelease)
{
    Fixture fx;
    fx.view->Initialize(fx.services, fx.controller);
    // Compares the three values that an audition writes. Q is left out, since the pointer does not
    // set it.
    const auto expectBand = [&](float hz, float dB, bool on, const char* what) {
        EXPECT_FLOAT_EQ(fx.controller->GetFrequency(), hz) << what;
        EXPECT_FLOAT_EQ(fx.controller->GetGain(), dB) << what;
        EXPECT_EQ(fx.controller->IsActive(), on) << what;
    };

    // The press without Alt starts nothing, so the move and the release after it are passed on
    // too, although both carry Alt.
    EXPECT_FALSE(fx.Down(250, 100, 0)) << "no Alt: passes on";
    EXPECT_FALSE(fx.Move(250, 100));
    EXPECT_FALSE(fx.Up());
    expectBand(200.0f, 0.0f, false, "idle events change nothing");

    ASSERT_TRUE(fx.Down(250, 100));
    expectBand(fx.Hz(250), fx.Db(100), true, "press");
    // The second press is aimed at another point, so a restart would show up as a changed
    // frequency and gain.
    EXPECT_FALSE(fx.Down(600, 200)) << "a press during an audition passes on";
    expectBand(fx.Hz(250), fx.Db(100), true, "second press");
    EXPECT_TRUE(fx.Move(700, 250));
    expectBand(fx.Hz(700), fx.Db(250), true, "move");
    // Beyond the edges: the nearest edge, then the parameters' ranges (the scale reaches 30 dB).
    EXPECT_TRUE(fx.Move(-50, -40));
    // The pointer at (-50, -40) is first moved to (0, 0). Row 0 reads 30 dB on the scale, and the
    // parameter's range then cuts that to 15.
    expectBand(std::clamp(fx.Hz(0), 20.0f, 20000.0f), std::min(fx.Db(0), 15.0f), true, "top left");
    EXPECT_TRUE(fx.Move(1200, 400));
    // Here (1200, 400) becomes (1000, 300). The far edge is kWidth itself, one past the last
    // column 999.
    expectBand(std::clamp(fx.Hz(kWidth), 20.0f, 20000.0f), std::max(fx.Db(kHeight), -30.0f), true, "bottom right");
    EXPECT_TRUE(fx.Up());
    EXPECT_FALSE(fx.controller->IsActive());
    EXPECT_FALSE(fx.Up()) << "no audition to end";

    // Active already on before the press is still switched off by the release.
    fx.controller->SetActive(true);
    ASSERT_TRUE(fx.Down(500, 150, kAlt | kShift)) << "Alt with Shift still starts";
    expectBand(fx.Hz(500), fx.Db(150), true, "Alt+Shift");
    EXPECT_TRUE(fx.Up());
    EXPECT_FALSE(fx.controller->IsActive());

    // The predicate receives the press point: x = 500 fails the test p.x < 100 and the press is
    // passed on, x = 50 meets it.
    fx.view->SetHitTest([](const Glass::View::Point& p) { return p.x < 100; });
    EXPECT_FALSE(fx.Down(500, 150)) << "refused by the hit test";
    EXPECT_TRUE(fx.Down(50, 150));
    EXPECT_TRUE(fx.Up());
    fx.view->SetHitTest({});
    EXPECT_TRUE(fx.Down(900, 150)) << "an empty hit test accepts every point";
}

// The setting read at Initialize chooses the modifier; Shift on top keeps it, a text that names
// none of the three keeps Alt.
TEST(AltSoloView, TheOptionModifierSettingChoosesWhatStartsAnAudition)
{
    // Called before the settings are opened, so the values written below do not mix with those of
    // the machine running the test.
    XqTest::IsolatedRegistryRoots();
    const XqCore::Private::ConfigFileImpl settings(XqCore::Private::String("SOFTWARE/Korvane"));
    const std::uint32_t kSuper = Glass::KeyModifierBit(Glass::KeyModifier::COMMAND);
    const std::uint32_t kControl = Glass::KeyModifierBit(Glass::KeyModifier::CONTROL);
    // Text of the setting, modifiers held, and whether a press starts an audition; a null text
    // means the value is absent. Case does not matter, but the rest must match exactly: " Super"
    // with its leading space names nothing and falls back to Alt. "Ctrl+Alt" needs both keys, so
    // either one alone is refused.
    const struct {
        const char* setting;
        std::uint32_t held;
        bool starts;
    } cases[] = {
        {nullptr, kAlt, true},           {nullptr, kSuper, false},           {"Super", kSuper, true},
        {"super", kSuper | kShift, true}, {"Super", kAlt, false},            {"Ctrl+Alt", kControl | kAlt, true},
        {"CTRL+ALT", kAlt, false},       {"Ctrl+Alt", kControl, false},      {"Meta", kAlt, true},
        {"Meta", kSuper, false},         {" Super", kSuper, false},
    };
    for (const auto& c : cases) {
        // The setting has to be in place before Initialize, which reads it. The result of the
        // delete is dropped because the value may not exist yet, as in the first case.
        if (c.setting)
            ASSERT_TRUE(settings.SetString(XqCore::Private::String("EQ Option Modifier"), XqCore::Private::String(c.setting)));
        else
            (void)settings.DeleteValue(XqCore::Private::String("EQ Option Modifier"));
        // A new view for every case, as a second Initialize on the same view would change nothing.
        Fixture fx;
        fx.view->Initialize(fx.services, fx.controller);
        EXPECT_EQ(fx.Down(250, 100, c.held), c.starts) << (c.setting ? c.setting : "unset") << " " << c.held;
        EXPECT_EQ(fx.controller->IsActive(), c.starts);
    }
    (void)settings.DeleteValue(XqCore::Private::String("EQ Option Modifier"));
}

// The cases run in order on one controller, so each starts from the Q that the one before it left.
TEST(AltSoloView, WheelChangesQWhileActiveWithinItsRange)
{
    Fixture fx;
    fx.view->Initialize(fx.services, fx.controller);
    EXPECT_FALSE(fx.Scroll(0, 120)) << "inactive: passes on";
    EXPECT_FLOAT_EQ(fx.controller->GetQ(), 3.0f);
    fx.controller->SetActive(true);
    // A vertical step of 120 adds 0.6, which is 0.005 per unit: 3.0 becomes 3.6, and -240 takes
    // 1.2 off to give 2.4. Horizontal travel leaves Q alone. The huge steps stop at 12 and 0.2,
    // and a further step at a limit is still handled, not passed on.
    const struct {
        float dx, dy, q;
    } cases[] = {{0, 120, 3.6f}, {240, 0, 3.6f}, {0, -240, 2.4f}, {0, 1e5f, 12.0f}, {0, 120, 12.0f},
                 {0, -1e5f, 0.2f}, {0, -120, 0.2f}};
    for (const auto& c : cases) {
        EXPECT_TRUE(fx.Scroll(c.dx, c.dy));
        EXPECT_NEAR(fx.controller->GetQ(), c.q, 1e-5f) << c.dx << " " << c.dy;
    }
    // A plain event is not the composite that carries scroll deltas, so the view finds none in it.
    Glass::Event bare;
    fx.view->ScrollWheel(bare);
    EXPECT_FALSE(bare.ignored) << "a wheel event without deltas stays handled";
}

TEST(AltSoloView, LabelsTheFrequencyInWholeHertzCentredOnItsPixel)
{
    Fixture fx;
    fx.view->Initialize(fx.services, fx.controller);
    TextRecorder off;
    fx.view->Draw(fx.view->GetBounds(), off);
    EXPECT_TRUE(off.texts.empty()) << "inactive: no label";

    fx.controller->SetActive(true);
    // Different from the default white, as 14 is from the default margin of 10, so the checks
    // below fail if the properties are not used.
    const Glass::Color colour{0.2f, 0.4f, 0.6f, 1.0f};
    (void)Glass::SetProperty<ASP::FrequencyLabelColor>(*fx.view, colour);
    (void)Glass::SetProperty<ASP::FrequencyLabelMargin>(*fx.view, 14.0f);
    // Chosen for rounding: 999.6 goes up to 1000 and 20.4 down to 20. The last two are exact ties,
    // which Python's format rounds to the even neighbour, so 440.5 gives 440 and 441.5 gives 442.
    // Rounding halves up would give 441 for the first.
    const std::vector<float> frequencies{999.6f, 20.4f, 15000.0f, 440.5f, 441.5f};
    std::string input = "L";
    for (const float f : frequencies)
        input += " " + std::to_string(f);
    // The leading "L" is a tag that the script skips, as in the other scripts' input.
    const XqTest::PythonResult py = XqTest::RunPython(
        "import sys\nfor v in sys.stdin.read().split()[1:]: print('%.0f Hz' % float(v))\n", {}, input + "\n");
    ASSERT_EQ(py.exitCode, 0) << py.err;
    const std::vector<std::string> expected = XqTest::OutputLines(py.out);
    ASSERT_EQ(expected.size(), frequencies.size());
    EXPECT_EQ(expected[0], "1000 Hz");
    EXPECT_EQ(expected[1], "20 Hz");
    for (std::size_t i = 0; i < frequencies.size(); ++i) {
        fx.controller->SetFrequency(frequencies[i]);
        // A fresh recorder for each drawing, so a count of one means one label per Draw.
        TextRecorder r;
        fx.view->Draw(fx.view->GetBounds(), r);
        ASSERT_EQ(r.texts.size(), 1u);
        EXPECT_EQ(r.texts[0].text, expected[i]);
        EXPECT_EQ(r.texts[0].at.x, fx.services->FreqToPixel(frequencies[i]));
        // The margin is measured up from the bottom edge: 300 - 14 = 286.
        EXPECT_EQ(r.texts[0].at.y, kHeight - 14.0f);
        EXPECT_EQ(r.texts[0].alignment, 1);
        EXPECT_EQ(r.texts[0].colour, colour);
    }
}

// The view is not initialised here, so the values read are the declared defaults.
TEST(AltSoloView, PropertiesRegisterInReverseWithTheirDefaults)
{
    Fixture fx;
    const auto definitions = Glass::HasProperties<AltSoloView, ASP::List>::MakeDefinitions(fx.view.get());
    std::vector<std::string> names;
    for (const auto& d : definitions)
        names.push_back(d->GetName());
    // The whole list is compared in order, from the last entry of ASP::List to the first. A
    // property added to that list needs its name here at the mirrored position.
    EXPECT_EQ(names, (std::vector<std::string>{"Frequency Label Margin", "Frequency Label Font",
                                               "Frequency Label Color", "Stroke Width", "Fill Curve", "Draw Curve",
                                               "Gradient Mode", "Gradient Color", "Fill Color", "Line Color",
                                               "Antialias"}));
    const AltSoloView& v = *fx.view;
    EXPECT_TRUE(v.GetPropertyValue<ASP::AntiAlias>());
    EXPECT_EQ(v.GetPropertyValue<ASP::LineColor>(), (Glass::Color{1, 1, 1, 1}));
    EXPECT_EQ(v.GetPropertyValue<ASP::FillColor>(), (Glass::Color{0, 0, 0, 0.4f}));
    EXPECT_EQ(v.GetPropertyValue<ASP::GradientColor>(), (Glass::Color{1, 1, 1, 0.25f}));
    EXPECT_EQ(v.GetPropertyValue<ASP::GradientMode>(), Glass::CurveViewGradientMode::Off);
    EXPECT_TRUE(v.GetPropertyValue<ASP::DrawCurve>());
    EXPECT_FALSE(v.GetPropertyValue<ASP::FillCurve>());
    EXPECT_EQ(v.GetPropertyValue<ASP::StrokeWidth>(), 1.5f);
    EXPECT_EQ(v.GetPropertyValue<ASP::FrequencyLabelColor>(), (Glass::Color{1, 1, 1, 1}));
    EXPECT_EQ(v.GetPropertyValue<ASP::FrequencyLabelFont>(), Glass::Typeface{});
    EXPECT_EQ(v.GetPropertyValue<ASP::FrequencyLabelMargin>(), 10.0f);
}

// The view copies its curve properties into the child at Initialize, then passes on single
// changes. The child's change signals are logged to count the writes, which its final values could
// not show.
TEST(AltSoloView, CurvePropertiesReachTheChildOnlyWhenTheyDiffer)
{
    Fixture fx;
    // Not yet initialised: the child keeps its own value.
    (void)Glass::SetProperty<ASP::FillCurve>(*fx.view, true);
    EXPECT_FALSE(fx.view->GetCurve()->GetPropertyValue<CVP::FillCurve>());
    fx.view->Initialize(fx.services, fx.controller);
    CurveView& curve = *fx.view->GetCurve();
    EXPECT_TRUE(curve.GetPropertyValue<CVP::FillCurve>());
    // The test did not set the fill colour, so this is the view's default: Initialize copies
    // untouched properties as well.
    EXPECT_EQ(curve.GetPropertyValue<CVP::FillColor>(), (Glass::Color{0, 0, 0, 0.4f})) << "copied at initialisation";

    std::string writes;
    Trackable tracker;
    // The name is captured by value, because the loop variable is gone by the time a signal fires.
    for (const char* name : {"Line Color", "Stroke Width", "Gradient Mode", "Antialias"})
        (void)curve.GetPropertyHolder()
            ->GetPropertyChangedSignal(XqCore::Private::String(name))
            .Connect(tracker, [&writes, name] { writes += std::string(name) + ";"; });

    (void)Glass::SetProperty<ASP::LineColor>(*fx.view, Glass::Color{1, 1, 1, 1});
    (void)Glass::SetProperty<ASP::AntiAlias>(*fx.view, true);
    (void)Glass::SetProperty<ASP::FrequencyLabelFont>(*fx.view, [] { Glass::Typeface t; t.size = 20.0f; return t; }());
    // White and true are what the child already holds, and the label font has no counterpart in
    // the curve.
    EXPECT_EQ(writes, "") << "unchanged values and label properties write nothing into the child";

    (void)Glass::SetProperty<ASP::LineColor>(*fx.view, Glass::Color{1, 0, 0, 1});
    (void)Glass::SetProperty<ASP::GradientMode>(*fx.view, Glass::CurveViewGradientMode::Mask);
    // The log also fixes the count and order: one write per change, and none for properties that
    // were left alone.
    EXPECT_EQ(writes, "Line Color;Gradient Mode;");
    EXPECT_EQ(curve.GetPropertyValue<CVP::LineColor>(), (Glass::Color{1, 0, 0, 1}));
    EXPECT_EQ(curve.GetPropertyValue<CVP::GradientMode>(), Glass::CurveViewGradientMode::Mask);

    writes.clear();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    (void)Glass::SetProperty<ASP::StrokeWidth>(*fx.view, nan);
    (void)Glass::SetProperty<ASP::StrokeWidth>(*fx.view, nan);
    // After the first write the child holds NaN too, but NaN == NaN is false, so the second write
    // goes through as well.
    EXPECT_EQ(writes, "Stroke Width;Stroke Width;") << "a NaN never equals the child's value";
}

TEST(AltSoloView, DoesNothingBeforeInitializeAndASecondCallChangesNothing)
{
    Fixture fx;
    EXPECT_FALSE(fx.Down(250, 100)) << "before Initialize";
    // Activated on the controller itself, since the view cannot start an audition yet. The view
    // has no link to the controller and must not react.
    fx.controller->SetActive(true);
    EXPECT_FALSE(fx.Scroll(0, 120));
    TextRecorder r;
    fx.view->Draw(fx.view->GetBounds(), r);
    EXPECT_TRUE(r.texts.empty());
    EXPECT_FALSE(fx.controller->GetFrequency() != 200.0f || fx.controller->GetQ() != 3.0f);
    EXPECT_TRUE(fx.view->GetChildren().empty());

    // A call with an empty pointer does not use up the one effective Initialize: the complete call
    // below still works.
    fx.view->Initialize(nullptr, fx.controller);
    EXPECT_TRUE(fx.view->GetChildren().empty()) << "an empty pointer initialises nothing";

    fx.view->Initialize(fx.services, fx.controller);
    // The second controller starts with the same values as the first, so a write that went to it
    // by mistake would move its frequency away from 200.
    Controller::FloatParamMemory f2{200.0f, {20.0f, 20000.0f}}, g2{0.0f, {-30.0f, 15.0f}}, q2{3.0f, {0.2f, 12.0f}};
    Controller::BoolParamMemory a2{false};
    auto other = std::make_shared<AltSoloController>(AltSoloController::Options{&f2, &g2, &q2, &a2});
    fx.view->Initialize(fx.services, other);
    // A repeated setup would have added a second curve as a child.
    EXPECT_EQ(fx.view->GetChildren().size(), 1u);
    // The controller is still active from above, which does not stop a press from starting an
    // audition.
    EXPECT_TRUE(fx.Down(250, 100));
    EXPECT_FLOAT_EQ(fx.controller->GetFrequency(), fx.Hz(250)) << "the first controller stays";
    EXPECT_FLOAT_EQ(other->GetFrequency(), 200.0f);
}

TEST(AltSoloView, LayoutRecomputesTheCurveOnlyForNewBoundsWhileActive)
{
    Fixture fx;
    fx.view->Initialize(fx.services, fx.controller);
    const CurveView& curve = *fx.view->GetCurve();
    // LayoutIfNeeded runs the layout at once, so the points can be read right after the call.
    const auto relayout = [&](float width) {
        fx.view->SetFrame(View::Rect(0, 0, width, kHeight));
        fx.view->SetNeedsLayout();
        fx.view->LayoutIfNeeded();
    };
    relayout(500);
    EXPECT_TRUE(curve.GetPoints().empty()) << "inactive: bounds recorded only";
    fx.controller->SetActive(true);
    ASSERT_FALSE(curve.GetPoints().empty());
    // A width of 500 gives columns 0 to 499.
    EXPECT_EQ(curve.GetPoints().back().x, 499.0f) << "one point per pixel of the view";
    // The grid has one value per pixel of the frequency scale; a wider view takes what exists.
    relayout(1200);
    EXPECT_EQ(curve.GetPoints().back().x, static_cast<float>(kWidth - 1));
    relayout(0.4f);
    // A width of 0.4 rounds to no columns, and the points of the previous layout must be cleared,
    // not kept.
    EXPECT_TRUE(curve.GetPoints().empty()) << "narrower than half a pixel";
}

} // namespace AltSoloViewTest
