#include "canvas/x11/HostWindowX11.h"
#include "controller/ParamMemoryStorage.h"
#include "glass/core/Pane.h"
#include "glass/core/tests/GlassOnX11.h"
#include "glass/plot/PlotPropertyTypes.h"
#include "glass/plot/RulerView.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

namespace RulerViewX11Test {
namespace {

using Rect = Glass::View::Rect;
using VisibleInterval = value_range<float>;

class RulerViewOnX11 : public GlassTest::GlassOnX11 {};

// Two rulers share one controller: wheel steps over the first zoom both about the pointer, and a
// double click resets both.
TEST_F(RulerViewOnX11, WheelStepsZoomAboutThePointerAndADoubleClickResets)
{
    Glass::RegisterPlotPropertyTypes();
    window =
        std::make_shared<Glass::Window>(Rect(40, 30, 300, 120), canvas, nullptr, Glass::Window::Options{});
    auto root = Glass::View::Make<Glass::Pane>(Rect(0, 0, 300, 120));
    root->SetFlexEnabled(false);
    // Off the window's origin, so the anchor must be taken in the view.
    auto across = Glass::View::Make<Glass::RulerView>(Rect(40, 80, 200, 30));
    auto other = Glass::View::Make<Glass::RulerView>(Rect(0, 0, 30, 80));
    root->AddChild(across);
    root->AddChild(other);
    Glass::SetProperty<Glass::RulerViewProperties::Orientation>(*across, Glass::RulerViewOrientation::Bottom);
    auto controller = std::make_shared<Glass::Controller::LogicalFloatIntervalController>(
        std::make_unique<::Controller::ParamMemoryStorage<VisibleInterval>>(VisibleInterval{0, 1}));
    controller->SetDefaultValue({0, 1});
    across->SetVisibleIntervalController(controller);
    other->SetVisibleIntervalController(controller);
    window->SetRootView(root);
    window->Show();
    auto* host = static_cast<UI::Native::HostWindowX11*>(window->GetHostWindow());
    const std::string id = std::to_string(host->GetWindowId());

    // The pointer at x 90 of the window is 50 into the 200-unit axis: a quarter of the way. Button 5
    // is a notch towards the user, which zooms in.
    if (!server->Xdotool("mousemove --window " + id + " 90 95 click 5 click 5"))
        GTEST_SKIP() << "xdotool is not available";
    ASSERT_TRUE(
        DispatchUntil([&] { return controller->GetValue().max - controller->GetValue().min < 0.9f; }));
    const VisibleInterval v = controller->GetValue();
    // Two notches inwards: the span is 0.9 ^ 1.2 and the value at a quarter keeps its place.
    EXPECT_NEAR(v.max - v.min, std::pow(0.9, 1.2), 1e-4);
    EXPECT_NEAR(v.min + 0.25f * (v.max - v.min), 0.25f, 1e-4);
    EXPECT_EQ(other->GetVisibleIntervalController(), controller);

    ASSERT_TRUE(server->Xdotool("mousemove --window " + id + " 150 95 click --repeat 2 --delay 50 1"));
    ASSERT_TRUE(
        DispatchUntil([&] { return controller->GetValue().max - controller->GetValue().min > 0.999f; }));
    EXPECT_EQ(controller->GetValue().min, 0.0f);
    EXPECT_EQ(controller->GetValue().max, 1.0f);
}

} // namespace
} // namespace RulerViewX11Test
