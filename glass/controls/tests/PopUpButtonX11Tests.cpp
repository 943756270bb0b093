#include "XqBase/Util/ResourceManager.h"
#include "canvas/controls/ComboBoxPopup.h"
#include "canvas/native/HostWindow.h"
#include "canvas/widgets/ScrollView.h"
#include "canvas/x11/HostWindowX11.h"
#include "controller/ParamMemory.h"
#include "glass/controls/ComboBox.h"
#include "glass/controls/PopUpButton.h"
#include "glass/core/Window.h"

#include "glass/core/tests/GlassOnX11.h"

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Glass;
using XqCore::Private::String;

// A pop-up button bound to a shape parameter (values 2 to 5) in a Glass window whose client area
// is at screen (40, 30), the button at (20, 20) of it, so the combo box's top-left is at screen
// (60, 50) and its list opens at y 50 + 19.
class PopUpButtonOnX11 : public GlassTest::GlassOnX11 {
protected:
    void SetUp() override
    {
        GlassOnX11::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The arrow image.
        if (!Util::ResourceManager::Instance().IsLoaded())
            Util::ResourceManager::Instance().LoadModuleResources("XqResEmbed");
        window = std::make_shared<Glass::Window>(View::Rect(40, 30, 200, 80), canvas, nullptr, Glass::Window::Options{});
        window->GetRootView()->SetFlexEnabled(false);
        window->GetRootView()->AddChild(button);
        ASSERT_TRUE(SetProperty<PopUpButtonProperties::Controller>(*button, PopUpButtonController(&shape)));
        window->Show();
        host = static_cast<UI::Native::HostWindowX11*>(window->GetHostWindow());
    }
    void TearDown() override
    {
        button.reset();
        GlassOnX11::TearDown();
    }
    Vuzizi::ComboBox& box() { return *button->GetComboBox(); }
    bool Open() { return box().GetPopup()->IsOpen(); }
    std::uint32_t ListWindow()
    {
        return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(box().popupHostWindow->GetHandle()));
    }
    bool ListGone() { return !Open() && box().popupHostWindow->GetHandle() == nullptr; }

    Controller::EnumParamMemory shape{3, {2, 5}, std::vector<String>{"Bell", "Shelf", "Notch", "Tilt"}};
    std::shared_ptr<PopUpButton> button = View::Make<PopUpButton>(View::Rect(20, 20, 120, 20));
    UI::Native::HostWindowX11* host = nullptr;
};

// A click opens the list in an override-redirect window on the box's last row; a click on a row
// writes the parameter and the list goes; Up opens it again from the keyboard, the box having
// kept the focus; a click outside closes it without a choice.
TEST_F(PopUpButtonOnX11, TheListOpensChoosesAndClosesByPointerAndKeys)
{
    // Laid out and painted before the first click.
    ASSERT_TRUE(DispatchUntil([&] { return host->IsVisible() && box().Width() == 120; }));
    const std::string owner = std::to_string(host->GetWindowId());
    if (!server->Xdotool("mousemove --window " + owner + " 60 30 click 1"))
        GTEST_SKIP() << "xdotool is not available";
    ASSERT_TRUE(DispatchUntil([&] { return Open() && box().popupHostWindow->HasFocus(); }));
    xcb_get_window_attributes_reply_t* attributes =
        xcb_get_window_attributes_reply(peer, xcb_get_window_attributes(peer, ListWindow()), nullptr);
    ASSERT_NE(attributes, nullptr);
    EXPECT_TRUE(attributes->override_redirect);
    std::free(attributes);
    xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(peer, xcb_get_geometry(peer, ListWindow()), nullptr);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->x, 60);
    EXPECT_EQ(g->y, 50 + 19);
    EXPECT_EQ(g->width, 120);
    EXPECT_EQ(g->height, 4 * 20);
    std::free(g);
    std::vector<std::uint32_t> shot;
    EXPECT_TRUE(DispatchUntil([&] {
        shot = Screenshot(ListWindow(), 120, 80);
        return !shot.empty() && shot[50 * 120 + 60] == 0xFF1F1F1Fu;
    })) << "the list's fill";
    SaveForReview(shot, 120, 80, 1, "pop-up-button-list");

    // The third row, "Notch": value 2 + 2.
    ASSERT_TRUE(server->Xdotool("mousemove 100 " + std::to_string(69 + 2 * 20 + 10) + " click 1"));
    ASSERT_TRUE(DispatchUntil([&] { return shape.GetValue() == 4u && ListGone(); }));
    EXPECT_EQ(box().GetSelectedItemText(), std::optional<String>(String("Notch")));
    std::vector<std::uint32_t> closed;
    DispatchUntil([&] {
        closed = Screenshot(host->GetWindowId(), 200, 80);
        // The outline's corner, and the owner painted again where the list was.
        return !closed.empty() && closed[20 * 200 + 20] == 0xFF888888u && closed[60 * 200 + 60] == 0xFF000000u;
    });
    SaveForReview(closed, 200, 80, 1, "pop-up-button-closed");

    ASSERT_TRUE(server->Xdotool("key Up"));
    ASSERT_TRUE(DispatchUntil([&] { return Open() && box().popupHostWindow->HasFocus(); }));
    // In the owner, right of the list.
    ASSERT_TRUE(server->Xdotool("mousemove 220 100 click 1"));
    ASSERT_TRUE(DispatchUntil([&] { return ListGone(); }));
    EXPECT_EQ(shape.GetValue(), 4u);
}

} // namespace
