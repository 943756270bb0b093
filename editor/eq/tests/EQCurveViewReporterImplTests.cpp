/*
 * Tests the curve reporter in three settings: alone with a hand-made resolution parameter, over a
 * real equalizer's band coefficients, and beside it a node drag whose gestures are counted at the
 * host. The first two build the reporter directly and leave out the collaborators they do not
 * need. The drag test uses no reporter; it connects a node view, its delegate and the equalizer's
 * bands by hand and sends mouse messages through a scene.
 */
#include "controller/KeyValueCoding.h"
#include "controller/ParamMemory.h"
#include "dsp/chain/DSPSet.h"
#include "dsp/filters/IIRDesign.h"
#include "dsp/host/PluginElementHost.h"
#include "editor/eq/EQCurveViewReporterImpl.h"
#include "editor/eqcontrol/tests/BuiltInEqualizerFixture.h"
#include "editor/eqcontrol/BuiltInEqualizerViewController.h"
#include "editor/rodedo/EQBandController.h"
#include "editor/rodedo/tests/EQTestScales.h"
#include "editor/rodedo/EQNodeViewDelegate.h"
#include "editor/rodedo/SelectedBandsController.h"
#include "glass/core/tests/GlassScene.h"
#include "glass/plot/Node.h"
#include "glass/plot/NodeView.h"

#include "GestureHost.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace DisplayReporterTest {

using XqCore::Private::String;

using Instance = EqControlTest::BasicBuiltInEqualizer<EQDisplayTest::GestureHost>;

// The range allows 0 to 9, wider than the values 0 to 4 that give a resolution, so the test can
// also try values that yield none.
Controller::EnumParamMemory Resolution(unsigned int value)
{
    return Controller::EnumParamMemory(value, value_range<unsigned int>{0, 9}, std::vector<String>{});
}

TEST(PellmarEQCurveViewReporterThreaded, ResponseResolutionFromTheParameterAndTheRate)
{
    // The reporter is given a pointer to this parameter, so the parameter is declared first and
    // outlives it.
    Controller::EnumParamMemory resolution = Resolution(0);
    Pellmar::EQCurveViewReporterImpl reporter({}, nullptr, nullptr, {}, {}, &resolution);
    EXPECT_EQ(reporter.GetResponseResolution(), 0.0f) << "no rate yet";
    struct Case {
        unsigned int value;
        float rate;
        float resolution;
    };
    const float inf = std::numeric_limits<float>::infinity();
    // Each nonzero result is one less than a power of two. At 48000 Hz value 0 gives 512 - 1 and
    // each step doubles the power, up to 8192 - 1 for value 4; at 96000 Hz value 4 gives 16384 -
    // 1. Values 5 and 9 give 0. A zero, infinite or NaN rate ends at the smallest result, 3. The
    // last literal does not fit a float's 24 bits and is stored as 2^30.
    const Case cases[] = {{0, 48000.0f, 511.0f},   {1, 48000.0f, 1023.0f}, {2, 48000.0f, 2047.0f},
                          {3, 48000.0f, 4095.0f},  {4, 48000.0f, 8191.0f}, {0, 44100.0f, 511.0f},
                          {4, 96000.0f, 16383.0f}, {0, 8000.0f, 63.0f},    {0, 0.0f, 3.0f},
                          {5, 48000.0f, 0.0f},     {9, 48000.0f, 0.0f},    {0, inf, 3.0f},
                          {0, std::numeric_limits<float>::quiet_NaN(), 3.0f},
                          // The doubling stops at 2^31.
                          {4, 1e10f, 1073741823.0f}};
    // One reporter runs through all the cases, so a result must depend on the current value and
    // rate, not on those before.
    for (const Case& c : cases) {
        resolution.SetValue(c.value);
        reporter.SetSamplingRate(c.rate);
        EXPECT_EQ(reporter.GetDelaySamples(), c.resolution) << c.value << " at " << c.rate;
    }
    // Without a parameter the result stays 0 even after a valid rate is set.
    Pellmar::EQCurveViewReporterImpl without({}, nullptr, nullptr, {}, {}, nullptr);
    without.SetSamplingRate(48000.0f);
    EXPECT_EQ(without.GetResponseResolution(), 0.0f);

    // Each change of the parameter is announced once; a new rate is not.
    int heard = 0;
    Trackable token;
    (void)reporter.DelayChanged().Connect(token, [&] { ++heard; });
    // The last case left the value at 4, so 1 and 2 are both real changes. With the new rate
    // adding nothing, the count ends at 2.
    resolution.SetValue(1);
    resolution.SetValue(2);
    reporter.SetSamplingRate(96000.0f);
    EXPECT_EQ(heard, 2);
}

// The curves of the display are the controller's own band coefficients, for the band's values as
// set and as they act; once the controller has gone, or without a designer, there are none.
TEST(PellmarEQCurveViewReporterThreaded, CoefficientsAreTheControllersForTheBand)
{
    // Held by pointer so that the instance can be destroyed halfway through the test while the
    // designer lives on.
    auto instance = std::make_unique<Instance>();
    std::shared_ptr<Rodedo::EQController> bands = instance->controller->GetFirstEQController();
    ASSERT_TRUE(bands);
    Rodedo::EQBandController& band = *bands->GetBand(2);
    band.SetEnabled(true);
    band.SetFrequency(2500.0f);
    band.SetGain(-7.5f);
    std::vector<std::string> asked;
    // The designer is made from a weak pointer, so holding it does not keep the controller alive
    // and the check after the reset can work.
    const Pellmar::EQCurveViewReporterImpl::BandDesigner designer =
        Pellmar::MakeBandDesigner(std::weak_ptr<Controller::EqualizerViewControllerBase>(instance->controller), 0);
    Pellmar::EQCurveViewReporterImpl reporter(
        {}, bands.get(), nullptr,
        [&](int i, double gain, double frequency, DSP::IIRDesign* design) {
            // Writes down the arguments before passing them on, which shows the values the
            // reporter read from the band. Gain comes before frequency.
            asked.push_back(fmt::format("{} {} {}", i, gain, frequency));
            return designer(i, gain, frequency, design);
        },
        [] { return false; }, nullptr);
    DSP::IIRDesign design(48000.0f);
    const DSP::FilterResponse::Filter got = reporter.GetFilterCoefficients(2, &design);
    const DSP::FilterResponse::Filter want =
        Glass::ToResponseFilter(instance->controller->GetFirstChannelBandCoefficients(2, -7.5f, 2500.0f, &design));
    // Two empty lists would compare equal, so the expected sections must be shown to exist first.
    ASSERT_FALSE(want.sections.empty());
    EXPECT_EQ(got.sections, want.sections);
    (void)reporter.GetDynamicFilterCoefficients(2, &design);
    // The static and the dynamic request each ask once, and both with the band's set values, since
    // nothing moves the band away from them here.
    EXPECT_EQ(asked, (std::vector<std::string>{"2 -7.5 2500", "2 -7.5 2500"}));

    instance.reset();
    // With the controller gone the designer returns an empty result instead of failing.
    EXPECT_TRUE(designer(2, -7.5, 2500.0, &design).GetCoefficients().empty());
    Pellmar::EQCurveViewReporterImpl empty({}, nullptr, nullptr, {}, {}, nullptr);
    EXPECT_TRUE(empty.GetFilterCoefficients(0, &design).sections.empty());
}

// A drag of one band in a node view over the real equalizer opens one gesture on its gain and one
// on its frequency, which the element hands its host once each for the whole drag.
TEST(PellmarEQCurveViewReporterThreaded, ANodeDragIsOneGesturePerParameterOnTheElementsHost)
{
    Instance instance;
    std::shared_ptr<Rodedo::EQController> bands = instance.controller->GetFirstEQController();
    bands->GetBand(0)->SetEnabled(true);
    bands->GetBand(0)->SetVisible(true);
    // The scales are 400 and 300 long to match the view's size, so node positions and mouse pixels
    // use the same measure.
    auto freq = EQTest::MakeFrequencyScale(400);
    auto mag = EQTest::MakeMagnitudeScale(300, {-30.0f, 30.0f});
    auto delegate = std::make_shared<Rodedo::EQNodeViewDelegate>(bands, Rodedo::DisplayOptions{});
    delegate->InitScales(mag, freq);
    GlassTest::Scene scene;
    auto view = Glass::View::Make<Glass::NodeView>(Glass::View::Rect(0, 0, 400, 300));
    scene.window->GetRootView()->SetFlexEnabled(false);
    scene.window->GetRootView()->AddChild(view);
    view->SetDelegate(delegate);
    view->LayoutIfNeeded();
    // The drag below fetches node 0 from the view, which is right only if band 0 has that index.
    // An empty optional would fail here too.
    ASSERT_EQ(delegate->NodeIndexOfBand(0), 0u);
    // Enabling and showing the band came earlier, so the counts from here on are those of the
    // drag.
    instance.host.begun.clear();
    instance.host.ended.clear();

    const Glass::View::Rect frame = view->GetNode(0)->GetFrame();
    // The view sits at (0, 0) in the root view, so the centre of the node's frame serves directly
    // as a window position.
    const int x = static_cast<int>(frame.X() + frame.Width() / 2), y = static_cast<int>(frame.Y() + frame.Height() / 2);
    ASSERT_TRUE(scene.frame.HandleMouseMessage(UI::LeftMouseDown, {x, y}, UI::LeftButtonModifier, 0.0f, 0.0f));
    // Twelve moves of 6 right and 4 up end at (72, -48) from the start, the point where the button
    // is released.
    for (int step = 1; step <= 12; ++step)
        scene.frame.HandleMouseMessage(UI::MouseMove, {x + 6 * step, y - 4 * step}, UI::LeftButtonModifier, 0.0f, 0.0f);
    scene.frame.HandleMouseMessage(UI::LeftMouseUp, {x + 72, y - 48}, 0, 0.0f, 0.0f);

    const std::map<std::string, int> once{{"Band 0 Frequency", 1}, {"Band 0 Gain", 1}};
    EXPECT_EQ(instance.host.begun, once);
    EXPECT_EQ(instance.host.ended, once);
    // Window y grows downwards, so the upward drag must leave the band with a positive gain.
    EXPECT_GT(bands->GetBand(0)->GetGain(), 0.0f);
}

} // namespace DisplayReporterTest
