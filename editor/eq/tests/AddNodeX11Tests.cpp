/*
 * Drives the add-node button with real pointer input and checks the resulting band. The scene
 * stacks a node view, a flat curve and the button at one size, all sharing the same delegate and
 * scales. The pointer then hovers, presses, drags and releases, with a wait after hover and press
 * so that each state is reached before the next input. Expected values come from the same scales
 * at the release point.
 */
#include "canvas/x11/HostWindowX11.h"
#include "controller/FloatParam.h"
#include "editor/eqcontrol/tests/BuiltInEqualizerFixture.h"
#include "editor/rodedo/AddNodeButton.h"
#include "editor/rodedo/EQBandController.h"
#include "editor/rodedo/tests/EQTestScales.h"
#include "editor/rodedo/EQNodeViewDelegate.h"
#include "glass/core/Pane.h"
#include "glass/core/tests/GlassOnX11.h"
#include "glass/plot/CurveView.h"
#include "glass/plot/NodeView.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace AddNodeOnX11Test {

using Rect = Glass::View::Rect;

// Adds nothing to its base, which supplies the server, canvas and window used below.
class AddNodeOnX11Threaded : public GlassTest::GlassOnX11 {};

// The built-in equalizer's bands on a node view in a real host window, the add-node button over
// it and a flat composite curve on the 0 dB row: a drag from the circle makes a band that lands
// where the pointer is released, as the element's own parameters read.
TEST_F(AddNodeOnX11Threaded, ADragFromTheCircleCreatesABandAtTheReleasePoint)
{
    EqControlTest::BuiltInEqualizer instance;
    std::shared_ptr<Rodedo::EQController> bands = instance.controller->GetFirstEQController();
    // With all bands hidden, the drag has to bring up a band itself, and the single node counted
    // at the end can only be the new one.
    for (int i = 0; i < bands->GetNumBands(); ++i)
        bands->GetBand(i)->SetVisible(false);
    auto freq = EQTest::MakeFrequencyScale(400);
    auto mag = EQTest::MakeMagnitudeScale(300, {-30.0f, 30.0f});
    auto delegate = std::make_shared<Rodedo::EQNodeViewDelegate>(bands, Rodedo::DisplayOptions{});
    delegate->InitScales(mag, freq);

    window = std::make_shared<Glass::Window>(Rect(40, 30, 440, 340), canvas, nullptr,
                                             Glass::Window::Options{});
    auto root = Glass::View::Make<Glass::Pane>(Rect(0, 0, 440, 340));
    root->SetFlexEnabled(false);
    Glass::SetProperty<Glass::PaneProperties::BackgroundColor>(
        *root, Glass::ColorOrGradient(Glass::Color{0.1f, 0.12f, 0.16f, 1.0f}));
    // The origin of this frame is the 20-pixel offset that the pointer helper adds; change both
    // together.
    auto view = Glass::View::Make<Glass::NodeView>(Rect(20, 20, 400, 300));
    root->AddChild(view);
    view->SetDelegate(delegate);
    auto curve = Glass::View::Make<Glass::CurveView>(Rect(0, 0, 400, 300));
    // Asks the scale for the 0 dB row, so the curve stays right if the range or height changes.
    const auto row = static_cast<float>(mag->DbToPixel(0.0, false));
    curve->SetPoints({{0.0f, row}, {400.0f, row}});
    view->AddChild(curve);
    auto button = Glass::View::Make<Rodedo::AddNodeButton>(Rect(0, 0, 400, 300));
    button->SetNodeView(view);
    button->SetNodeViewDelegate(delegate);
    button->SetCurveView(curve);
    view->AddChild(button);
    window->SetRootView(root);
    window->Show();
    auto* host = static_cast<UI::Native::HostWindowX11*>(window->GetHostWindow());
    const std::string id = std::to_string(host->GetWindowId());
    // Takes view coordinates and returns window ones: the release at (300, 100) is sent as (320,
    // 120).
    const auto at = [&id](int x, int y) {
        return "mousemove --window " + id + " " + std::to_string(x + 20) + " " + std::to_string(y + 20);
    };
    // Waits for a first picture, so that no input is sent to a window that is not yet drawn.
    ASSERT_TRUE(DispatchUntil([&] { return !Screenshot(host->GetWindowId(), 440, 340).empty(); }));

    // Four pixels below the curve: near enough to call up the circle without sitting exactly on
    // the line.
    const int y0 = static_cast<int>(row) + 4;
    // The first command also shows whether the tool can be used, so only this one skips the test;
    // later failures count as errors.
    if (!server->Xdotool(at(200, y0)))
        GTEST_SKIP() << "xdotool is not available";
    ASSERT_TRUE(DispatchUntil([&] { return button->IsShown(); }));
    ASSERT_TRUE(server->Xdotool("mousedown 1"));
    ASSERT_TRUE(DispatchUntil([&] { return button->IsPressed(); }));
    // One command carries three moves and the release, so the drag passes through points between
    // press and end.
    ASSERT_TRUE(server->Xdotool(at(212, y0) + " " + at(260, 120) + " " + at(300, 100) + " mouseup 1"));
    Controller::FloatParam* frequency = instance.Band<Controller::FloatParam>(0, "Frequency");
    Controller::FloatParam* gain = instance.Band<Controller::FloatParam>(0, "Gain");
    // Checked before the lambda and the failure message dereference them.
    ASSERT_TRUE(frequency && gain);
    const float wantHz = static_cast<float>(freq->PixelToHz(0, 300.0, false));
    const float wantDb = static_cast<float>(mag->PixelToDb(100.0, false));
    ASSERT_TRUE(DispatchUntil([&] {
        // The frequency tolerance is relative, 10 Hz at 1000 Hz, while the gain's is a fixed 0.25
        // dB.
        return std::abs(frequency->GetValue() - wantHz) < 0.01f * wantHz && std::abs(gain->GetValue() - wantDb) < 0.25f;
    })) << frequency->GetValue() << " Hz, " << gain->GetValue() << " dB";
    EXPECT_TRUE(bands->GetBand(0)->GetVisibleValue()->GetValue());
    EXPECT_EQ(view->GetNodes().size(), 1u);
    // Only keeps a picture for a person to look at; no check depends on it.
    GlassOnX11::SaveForReview(Screenshot(host->GetWindowId(), 440, 340), 440, 340, 1, "add-node-drag");
}

} // namespace AddNodeOnX11Test
