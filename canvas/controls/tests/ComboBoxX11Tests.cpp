#include "canvas/controls/ComboBox.h"
#include "canvas/controls/ComboBoxPopup.h"

#include "canvas/core/tests/WindowFixture.h"
#include "canvas/native/PlatformSupportHeadless.h"
#include "canvas/x11/tests/X11OwnerFixture.h"

#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace ComboBoxX11Tests {

namespace {

using UI::Rect;
using XqCore::Private::String;

// The owner at (100, 100) with a combo box at (50, 40) of its frame, so at screen (150, 140).
class X11ComboBoxTest : public X11Test::OwnerWindowTest {
protected:
    Rect OwnerRect() const override { return {100, 499, 100, 399}; }
    void PopulateOwner(UI::Frame* frame) override
    {
        root = new CanvasTest::TestWindow(frame, nullptr, "root", Rect{0, 399, 0, 299}, 0xFF000000u);
        box = new UI::ComboBox(frame, root, String("Band"), String(), static_cast<Controller::EnumParam*>(nullptr));
        box->SetPosition(50, 40);
        box->SetItems({String("Low"), String("Mid"), String("High")});
        box->itemChosenIndex.Connect(*root, [this](unsigned i) { chosen.push_back(i); });
    }
    void TearDown() override
    {
        if (owner)
            delete root;
        OwnerWindowTest::TearDown();
        // The other tests of this program expect the headless services that are the default.
        UI::Native::SetPlatformSupport(std::make_unique<UI::Native::PlatformSupportFactoryHeadless>());
    }

    bool Shown() const { return box->popup && box->popup->IsShown.GetValue(); }
    std::uint32_t PopupWindow() const
    {
        return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(box->popupHostWindow->GetHandle()));
    }

    CanvasTest::TestWindow* root = nullptr;
    UI::ComboBox* box = nullptr;
    std::vector<unsigned> chosen;
};

// A click opens the list in an override-redirect window one pixel below the box that takes the
// keyboard; a click on its second row chooses it and the window goes; the box opens again at the
// next click, and a click elsewhere in the owner closes the list unchosen; the keys work in it.
TEST_F(X11ComboBoxTest, OpenChooseAndDismissByPointerAndKeys)
{
    ASSERT_TRUE(server->Xdotool("mousemove 160 150 click 1"));
    ASSERT_TRUE(DispatchUntil([&] { return Shown() && box->popupHostWindow->HasFocus(); }));
    xcb_connection_t* c = platform->GetConnection();
    xcb_get_window_attributes_reply_t* attributes =
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, PopupWindow()), nullptr);
    ASSERT_NE(attributes, nullptr);
    EXPECT_TRUE(attributes->override_redirect);
    std::free(attributes);
    EXPECT_EQ(Geometry(c, PopupWindow()), (Rect{150, 249, 161, 220}));

    ASSERT_TRUE(server->Xdotool("mousemove 170 190 click 1"));
    ASSERT_TRUE(DispatchUntil([&] { return !chosen.empty() && box->popupHostWindow->GetHandle() == nullptr; }));
    EXPECT_EQ(chosen, (std::vector<unsigned>{1}));
    EXPECT_EQ(box->selection, XqCore::Private::checked_value<unsigned>(1u));
    EXPECT_FALSE(Shown());

    ASSERT_TRUE(server->Xdotool("mousemove 160 150 click 1"));
    ASSERT_TRUE(DispatchUntil([&] { return Shown() && box->popupHostWindow->HasFocus(); }));
    ASSERT_TRUE(server->Xdotool("mousemove 400 350 click 1"));
    ASSERT_TRUE(DispatchUntil([&] { return !Shown() && box->popupHostWindow->GetHandle() == nullptr; }));
    EXPECT_EQ(chosen, (std::vector<unsigned>{1}));

    // The keys reach the open list: Down moves the highlight from the selection, Return chooses.
    ASSERT_TRUE(server->Xdotool("mousemove 160 150 click 1"));
    ASSERT_TRUE(DispatchUntil([&] { return Shown() && box->popupHostWindow->HasFocus(); }));
    ASSERT_TRUE(server->Xdotool("key Down Return"));
    ASSERT_TRUE(DispatchUntil([&] { return chosen.size() == 2 && box->popupHostWindow->GetHandle() == nullptr; }));
    EXPECT_EQ(chosen, (std::vector<unsigned>{1, 2}));
}

} // namespace

} // namespace ComboBoxX11Tests
