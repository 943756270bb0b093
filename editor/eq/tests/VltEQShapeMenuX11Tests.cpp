#include "editor/eq/VltEQShapeMenu.h"

#include "XqBase/Util/ResourceManager.h"
#include "canvas/core/Frame.h"
#include "canvas/x11/HostWindowX11.h"
#include "controller/ParamMemory.h"
#include "glass/core/Window.h"

#include "glass/core/tests/GlassOnX11.h"
#include "glass/core/tests/GlassScene.h"

#include "ShapeMenuPlacement.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using GlassTest::R;
using XqCore::Private::String;

// The product's shape menu bound to a band's shape parameter, three levels below the view that
// hosts its canvas menu, in a Glass window whose client area is at screen (40, 30): the root
// itself, or a view inside it as in the whole editor; the menu at (10, 10) of that host.
class ShapeMenuOnX11 : public GlassTest::GlassOnX11, public ::testing::WithParamInterface<UI::Point> {
protected:
    void SetUp() override
    {
        GlassOnX11::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        if (!Util::ResourceManager::Instance().IsLoaded())
            Util::ResourceManager::Instance().LoadModuleResources("XqResEmbed");
        window = std::make_shared<Glass::Window>(Glass::View::Rect(40, 30, 420, 320), canvas, nullptr,
                                                 Glass::Window::Options{});
        menu = Glass::View::Make<UI::VltEQShapeMenu>(R(10, 10, 127, 20));
        EQTest::PlaceShapeMenu(window->GetRootView(), menu,
                               Glass::View::Point(static_cast<float>(GetParam().x), static_cast<float>(GetParam().y)));
        ASSERT_TRUE(Glass::SetProperty<Rodedo::EQShapeMenuProperties::ShapeController>(*menu, &shape));
        window->Show();
        host = static_cast<UI::Native::HostWindowX11*>(window->GetHostWindow());
    }
    void TearDown() override
    {
        menu.reset();
        GlassOnX11::TearDown();
    }

    Controller::EnumParamMemory shape{0, {0, 22}, std::vector<String>(23, String("shape"))};
    std::shared_ptr<UI::VltEQShapeMenu> menu;
    UI::Native::HostWindowX11* host = nullptr;
};

// A click opens the menu below the face and the frame grabs the pointer; over "Low Shelf" its
// sub-menu opens beside it; a click on "Resonant" writes shape 5 and the menu closes.
TEST_P(ShapeMenuOnX11, PickingResonantUnderLowShelfWritesTheShapeAndClosesTheMenu)
{
    const UI::Point at = GetParam();
    const auto move = [&](int x, int y) {
        return "mousemove --window " + std::to_string(host->GetWindowId()) + " " + std::to_string(at.x + x) + " " +
               std::to_string(at.y + y);
    };
    ASSERT_TRUE(DispatchUntil([&] { return host->IsVisible() && menu->GetMenuButton()->GetFrame().size.height == 20; }));
    if (!server->Xdotool(move(20, 20) + " click 1"))
        GTEST_SKIP() << "xdotool is not available";
    ASSERT_TRUE(DispatchUntil([&] { return menu->GetMenuOpenFlag().GetValue(); }));
    Rodedo::Private::MultiLevelMenu& top = menu->GetCanvasMenu()->GetHostedWindow();
    EXPECT_EQ(top.GetFramePosition(), (UI::Point{at.x + 10, at.y + 30}));
    ASSERT_TRUE(DispatchUntil([&] { return host->GetFrame()->GetCaptureWindow() == &top; }));
    // The "Low Shelf" row at y 30 + 30 .. 89 of the window, then "Resonant", the second row of
    // its sub-menu at x 137.
    ASSERT_TRUE(server->Xdotool(move(60, 75)));
    ASSERT_TRUE(DispatchUntil([&] { return top.GetOpenSubmenu() != nullptr; }));
    ASSERT_TRUE(server->Xdotool(move(180, 75) + " " + move(180, 105) + " click 1"));
    ASSERT_TRUE(DispatchUntil([&] { return shape.GetValue() == 5u && !menu->GetMenuOpenFlag().GetValue(); }));
    EXPECT_FALSE(top.IsVisible());
}

INSTANTIATE_TEST_SUITE_P(Hosts, ShapeMenuOnX11, ::testing::Values(UI::Point{0, 0}, UI::Point{90, 40}),
                         [](const ::testing::TestParamInfo<UI::Point>& host) {
                             return host.param.x == 0 ? std::string("AtTheRoot") : std::string("InsideTheWindow");
                         });

} // namespace
