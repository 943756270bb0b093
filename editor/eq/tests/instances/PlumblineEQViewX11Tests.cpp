#include "PluginCore/Context/ContextSubsystems.h"
#include "PluginCore/Context/ProductActions.h"
#include "XqBase/Util/ResourceManager.h"
#include "canvas/widgets/audio/FreqScale.h"
#include "canvas/widgets/audio/MagScale.h"
#include "canvas/x11/HostWindowX11.h"
#include "controller/BoolParam.h"
#include "editor/eq/EQControls.h"
#include "editor/eq/EqualizerView.h"
#include "editor/eq/PlumblineEQView.h"
#include "editor/eqcontrol/BandShapeRules.h"
#include "editor/eqcontrol/BuiltInEqualizerViewController.h"
#include "editor/eqcontrol/EqualizerViewControllerBase.h"
#include "editor/rodedo/AddNodeButton.h"
#include "editor/rodedo/EQBandController.h"
#include "glass/core/tests/GlassOnX11.h"
#include "glass/plot/AltSoloView.h"
#include "glass/plot/NodeView.h"
#include "messaging/tests/CoreInstances.h"

#include "../EQDisplayScene.h"
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

namespace PlumblineEQViewOnX11Test {

using Rect = Glass::View::Rect;
using XqCore::Private::String;

// The instances' fixture inside the window fixture: made, driven and destroyed with the test.
struct Instances : InstanceTest::CoreInstances {
    void TestBody() override {}
    using CoreInstances::Create;
    using CoreInstances::Run;
    using CoreInstances::ServiceAll;
    using CoreInstances::SetUp;
    using CoreInstances::SetUpTestSuite;
    using CoreInstances::TearDown;
};

using EQDisplayTest::MainWindowFreqScale;

// Pink-ish noise from a fixed seed, at a level the spectrum shows well.
void Noise(std::span<float> block, std::int64_t first)
{
    std::uint32_t state = 0x9E3779B9u ^ static_cast<std::uint32_t>(first);
    for (float& sample : block) {
        state = state * 1664525u + 1013904223u;
        sample = 0.25f * (static_cast<float>(state >> 8) / 8388608.0f - 1.0f);
    }
}

// A real instance made through the core entry, its context's built-in equalizer on the EQ pane in a
// host window at scale 1 or 2, noise through the instance: the user adds a low node with the
// pointer, which becomes a static low shelf and is reported once, double-clicks another into
// being and drags it away at once, then auditions a region with Alt held. Screenshots of the
// first and the last are kept for review.
class PlumblineEQViewOnX11Threaded : public GlassTest::GlassOnX11, public testing::WithParamInterface<int> {
protected:
    void SetUp() override
    {
        ServeAtScale(GetParam());
        GlassOnX11::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        Instances::SetUpTestSuite();
        instances.SetUp();
        Controller::RegisterEqualizerViewShapes();
        Context::ContextSubsystems subsystems = Context::GetContextSubsystems();
        subsystems.makeBuiltInEqualizerController = [](Controller::KeyValueCodingMap& tree, auto isProcessing,
                                                       float rate) {
            return Controller::MakeBuiltInEqualizerViewController(&tree, std::move(isProcessing), rate);
        };
        Context::InstallContextSubsystems(std::move(subsystems));
        if (!Util::ResourceManager::Instance().IsLoaded())
            Util::ResourceManager::Instance().LoadModuleResources("XqResEmbed");
    }
    void TearDown() override
    {
        pane.reset();
        window.reset();
        instances.TearDown();
        GlassOnX11::TearDown();
    }

    Instances instances;
    std::shared_ptr<UI::PlumblineEQView> pane;
};

TEST_P(PlumblineEQViewOnX11Threaded, AUserAddsALowNodeAndAuditionsWithAlt)
{
    const int scale = GetParam();
    InstanceTest::Instance& a = instances.Create();
    Context::PlumblineContextBase& context = a.GetContext();
    ASSERT_EQ(context.GetConnectionInfo().mode, 2) << "the built-in equalizer is connected";
    const auto controller = std::dynamic_pointer_cast<Controller::EqualizerViewControllerBase>(
        context.GetConnectionInfo().controller);
    ASSERT_TRUE(controller);
    Rodedo::EQController& bands = *controller->GetFirstEQController();
    for (int i = 0; i < bands.GetNumBands(); ++i) {
        bands.GetBand(i)->SetVisible(i < 2);
        bands.GetBand(i)->SetEnabled(i < 2);
    }
    bands.GetBand(0)->SetFrequency(1000.0f);
    bands.GetBand(0)->SetGain(4.0f);
    bands.GetBand(1)->SetFrequency(6000.0f);
    bands.GetBand(1)->SetGain(-3.0f);
    std::vector<std::string> added;
    context.GetStore()->AddHandler([&added](const boost::any& action, XqBase::State) {
        if (boost::any_cast<Plumbline::Actions::BuiltInEQNodeAdded>(&action))
            added.push_back("node added");
    });
    constexpr int kWidth = 720, kHeight = 320;
    // The spectra are an animation layer, composited in software here.
    Glass::Window::Options options;
    options.smoothAnimationMode = UI::Native::SmoothAnimationMode::Software;
    window = std::make_shared<Glass::Window>(Rect(30, 30, kWidth, kHeight), canvas, nullptr, options);
    // The editor's frame reaches the instance's value tree, as an opened editor's does.
    for (const auto& [key, value] : *context.GetValueTree())
        if (key != "dsp")
            window->GetFrame()->emplace(key, value);
    window->GetRootView()->SetFlexEnabled(false);
    auto freqScale = MainWindowFreqScale();
    pane = Glass::View::Make<UI::PlumblineEQView>(Rect(0, 0, kWidth, kHeight));
    window->GetRootView()->AddChild(pane);
    pane->Initialize(&context, freqScale, canvas.get(), window->GetFrame());
    ASSERT_TRUE(pane->GetEQView());
    Controller::BoolParam* show =
        Controller::GetParam<Controller::BoolParam>(*context.GetValueTree(), "Plumb Line UI.Show Spectrum");
    ASSERT_TRUE(show);
    show->SetValue(true);
    window->Show();
    auto* host = static_cast<UI::Native::HostWindowX11*>(window->GetHostWindow());
    const int w = kWidth * scale, h = kHeight * scale;
    ASSERT_TRUE(DispatchUntil([&] { return !Screenshot(host->GetWindowId(), w, h).empty(); }));
    EQControls& set = pane->GetEQView()->GetControls(0);
    ASSERT_TRUE(DispatchUntil([&] { return set.nodeView->GetNodes().size() == 2 && !pane->NeedsLayout(); }));
    // Noise through the instance while the window runs: the pre-spectrum appears.
    const std::vector<std::uint32_t> silent = Screenshot(host->GetWindowId(), w, h);
    EXPECT_TRUE(DispatchUntil([&] {
        instances.Run(a, 20, &Noise, [&] { platform->WaitAndDispatch(1); });
        return Screenshot(host->GetWindowId(), w, h) != silent;
    })) << "the spectrum of the noise shows";
    GlassOnX11::SaveForReview(Screenshot(host->GetWindowId(), w, h), w, h, scale, "eq-pane");

    // Hover the composite curve at 60 Hz: the add-node circle shows; a click there adds the band.
    const std::string id = std::to_string(host->GetWindowId());
    const auto at = [&id](int x, int y) {
        return "mousemove --window " + id + " " + std::to_string(x) + " " + std::to_string(y);
    };
    const int x60 = static_cast<int>(std::lround(freqScale->HzToPixel(0, 60.0).first));
    const int row =
        static_cast<int>(std::lround(pane->GetEQView()->GetCurveMagScale()->DbToPixel(0.0, false)));
    if (!server->Xdotool(at((x60 - 4) * scale, row * scale)))
        GTEST_SKIP() << "xdotool is not available";
    ASSERT_TRUE(server->Xdotool(at(x60 * scale, row * scale)));
    ASSERT_TRUE(DispatchUntil([&] { return set.addNodeButton->IsShown(); }));
    ASSERT_TRUE(server->Xdotool("mousedown 1"));
    ASSERT_TRUE(DispatchUntil([&] { return set.addNodeButton->IsPressed(); }));
    ASSERT_TRUE(server->Xdotool("mouseup 1"));
    ASSERT_TRUE(DispatchUntil([&] { return set.nodeView->GetNodes().size() == 3; }));
    Rodedo::EQBandController& band = *bands.GetBand(2);
    EXPECT_NEAR(band.GetFrequency(), 60.0f, 6.0f);
    EXPECT_EQ(band.GetShape(), 4u) << "a low shelf";
    EXPECT_FLOAT_EQ(band.GetQ(), std::min(24.0f, band.GetQRange().max));
    EXPECT_TRUE(band.IsStatic());
    EXPECT_EQ(added, std::vector<std::string>{"node added"});

    // A double click on the empty display, held, and a fast drag: the events all wait in the
    // queue before the first is handled, as when the user drags at once. The band made there
    // follows the pointer to its release.
    const int x300 = static_cast<int>(std::lround(freqScale->HzToPixel(0, 300.0).first));
    const int x2k = static_cast<int>(std::lround(freqScale->HzToPixel(0, 2000.0).first));
    const int top = row + 70;
    ASSERT_TRUE(server->Xdotool(at(x300 * scale, top * scale) + " click 1 mousedown 1 " +
                                at((x300 + x2k) / 2 * scale, top * scale) + " " + at(x2k * scale, top * scale) +
                                " mouseup 1"));
    ASSERT_TRUE(DispatchUntil([&] { return set.nodeView->GetNodes().size() == 4; }));
    Rodedo::EQBandController& dragged = *bands.GetBand(3);
    const auto octavesFrom2k = [&] { return std::abs(std::log2(dragged.GetFrequency() / 2000.0f)); };
    EXPECT_TRUE(DispatchUntil([&] { return octavesFrom2k() < 0.1f; }))
        << "the new band followed the drag to 2 kHz, it is at " << dragged.GetFrequency() << " Hz";

    // Alt held: a press over the display auditions the band at the pointer.
    Controller::BoolParam* active =
        Controller::GetParam<Controller::BoolParam>(*context.GetValueTree(), "dsp.Alt Solo.Alt Solo Active");
    ASSERT_TRUE(active);
    const std::vector<std::uint32_t> before = Screenshot(host->GetWindowId(), w, h);
    ASSERT_TRUE(server->Xdotool(at(kWidth / 2 * scale, kHeight / 3 * scale) + " keydown alt mousedown 1"));
    ASSERT_TRUE(DispatchUntil([&] { return active->GetValue(); }));
    EXPECT_TRUE(DispatchUntil([&] { return Screenshot(host->GetWindowId(), w, h) != before; }))
        << "the auditioned band is drawn";
    GlassOnX11::SaveForReview(Screenshot(host->GetWindowId(), w, h), w, h, scale, "eq-pane-alt-solo");
    ASSERT_TRUE(server->Xdotool("mouseup 1 keyup alt"));
    ASSERT_TRUE(DispatchUntil([&] { return !active->GetValue(); }));
}

INSTANTIATE_TEST_SUITE_P(Scales, PlumblineEQViewOnX11Threaded, testing::Values(1, 2));

} // namespace PlumblineEQViewOnX11Test
