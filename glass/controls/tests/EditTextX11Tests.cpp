#include "canvas/core/Canvas.h"
#include "canvas/core/DpiScaling.h"
#include "canvas/native/PlatformSupportHeadless.h"
#include "canvas/x11/HostWindowX11.h"
#include "canvas/x11/PlatformSupportX11.h"
#include "glass/controls/EditText.h"
#include "glass/core/Window.h"
#include "tools/testsupport/XvfbServer.h"

#include "glass/core/tests/GlassOnX11.h"

#include <gtest/gtest.h>
#include <xcb/xcb.h>
#include <xkbcommon/xkbcommon.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

namespace {

using namespace Glass;

// A user clicks an edit text on a real X server, types into the platform's entry and presses
// Return or Escape.
class EditTextOnX11Threaded : public GlassTest::GlassOnX11 {
protected:
    void SetUp() override
    {
        GlassOnX11::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        window = std::make_shared<Glass::Window>(View::Rect(40, 30, 200, 80), canvas, nullptr, Glass::Window::Options{});
        edit = View::Make<Primitive::EditText>(View::Rect(20, 20, 120, 20));
        window->GetRootView()->SetFlexEnabled(false);
        window->GetRootView()->AddChild(edit);
        edit->SetText("start");
        window->Show();
        host = static_cast<UI::Native::HostWindowX11*>(window->GetHostWindow());
    }
    void TearDown() override
    {
        edit.reset();
        GlassOnX11::TearDown();
    }
    bool Viewable(std::uint32_t id)
    {
        xcb_get_window_attributes_reply_t* r =
            xcb_get_window_attributes_reply(peer, xcb_get_window_attributes(peer, id), nullptr);
        const bool viewable = r && r->map_state == XCB_MAP_STATE_VIEWABLE;
        std::free(r);
        return viewable;
    }
    // Clicks the label's middle and types once the entry holds the keyboard.
    bool ClickAndType(const std::vector<std::string>& keys)
    {
        const View::Point at = edit->GetOriginInWindow();
        const View::Rect bounds = edit->GetBounds();
        return GlassOnX11::ClickAndType(host->GetWindowId(), static_cast<int>(at.x + bounds.size.width / 2),
                                        static_cast<int>(at.y + bounds.size.height / 2), keys);
    }

    std::shared_ptr<Primitive::EditText> edit;
    UI::Native::HostWindowX11* host = nullptr;
};

TEST_F(EditTextOnX11Threaded, TypedTextIsCommittedWithReturnAndDroppedWithEscape)
{
    ASSERT_TRUE(DispatchUntil([&] { return Viewable(host->GetWindowId()); }));
    // The accented letter gets a key of its own first: for a letter the keyboard lacks, xdotool
    // maps a key just before it types, and a loaded loop may read the key before the new map.
    const xcb_keycode_t spare = xcb_get_setup(peer)->max_keycode;
    const xcb_keysym_t letters[] = {XKB_KEY_eacute, XKB_KEY_Eacute};
    xcb_change_keyboard_mapping(peer, 1, spare, 2, letters);
    xcb_flush(peer);
    ASSERT_TRUE(DispatchUntil([&] {
        const xkb_keysym_t* syms = nullptr;
        return platform->GetKeymap() &&
               xkb_keymap_key_get_syms_by_level(platform->GetKeymap(), spare, 0, 0, &syms) > 0 &&
               syms[0] == XKB_KEY_eacute;
    }));
    if (!ClickAndType({"key ctrl+a BackSpace", "type \xC3\xA9", "key Escape"}))
        GTEST_SKIP() << "xdotool is not available";
    EXPECT_EQ(edit->GetText(), "start");
    // Apart by more than the double-click time, which would not open a single-click editor.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    ASSERT_TRUE(ClickAndType({"key ctrl+a BackSpace", "type \xC3\xA9", "key Return"}));
    EXPECT_TRUE(DispatchUntil([&] { return edit->GetText() == "\xC3\xA9"; })) << edit->GetText();
}

} // namespace
