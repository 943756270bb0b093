/*
 * Drives a ScrubText through a real X server and checks the parameter behind it after each key
 * press. The fixture binds the control to a parameter it owns and shows the window; the test sends
 * input with xdotool and then pumps events through DispatchUntil until the expected value appears.
 * Each step starts from the value the one before left, so their order matters. The typed entry
 * needs a second thread, because the main one has to go on dispatching while the text is typed.
 */
#include "canvas/x11/HostWindowX11.h"
#include "controller/ParamMemory.h"
#include "glass/controls/ImagePropertyType.h"
#include "glass/controls/ScrubText.h"
#include "glass/core/Window.h"

#include "glass/core/tests/GlassOnX11.h"

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <thread>

namespace ScrubTextX11Tests {

using namespace Glass;

// Returns 0 when the server gives no reply, the same number X uses for no focus. The reply is
// allocated by xcb and belongs to the caller, hence the free, which also accepts null.
std::uint32_t InputFocus(xcb_connection_t* connection)
{
    xcb_get_input_focus_reply_t* r = xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr);
    const std::uint32_t focus = r ? r->focus : 0;
    std::free(r);
    return focus;
}

// A scrub text in a Glass window on a real X server: a click gives it the keyboard, the arrow
// keys step its parameter and F2 opens the platform's entry for a typed value.
class ScrubTextOnX11Threaded : public GlassTest::GlassOnX11 {
protected:
    void SetUp() override
    {
        GlassOnX11::SetUp();
        // A skip or a fatal failure in the base only returns from the base's own SetUp, so it has
        // to be asked for here before the window is built.
        if (IsSkipped() || HasFatalFailure())
            return;
        RegisterControlsPropertyTypes();
        window = std::make_shared<Glass::Window>(View::Rect(40, 30, 200, 80), canvas, nullptr, Glass::Window::Options{});
        scrub = View::Make<ScrubText>(View::Rect(20, 20, 120, 24));
        window->GetRootView()->SetFlexEnabled(false);
        window->GetRootView()->AddChild(scrub);
        ASSERT_TRUE(SetProperty<ScrubTextProperties::Controller>(*scrub, &gain));
        window->Show();
        host = static_cast<UI::Native::HostWindowX11*>(window->GetHostWindow());
    }
    void TearDown() override
    {
        scrub.reset();
        GlassOnX11::TearDown();
    }

    Controller::FloatParamMemory gain{50.0f, {0.0f, 100.0f}};
    std::shared_ptr<ScrubText> scrub;
    UI::Native::HostWindowX11* host = nullptr;
};

TEST_F(ScrubTextOnX11Threaded, AClickFocusesItArrowsStepAndF2EditsTheValue)
{
    const std::string owner = std::to_string(host->GetWindowId());
    // The middle of the scrub text: 20 + 120 / 2 = 80 and 20 + 24 / 2 = 32.
    if (!server->Xdotool("mousemove --window " + owner + " 80 32 click 1"))
        GTEST_SKIP() << "xdotool is not available";
    ASSERT_TRUE(DispatchUntil([&] { return scrub->HasFocus(); }));
    EXPECT_EQ(gain.GetValue(), 50.0f) << "a click without movement changes nothing";

    ASSERT_TRUE(server->Xdotool("key Up"));
    EXPECT_TRUE(DispatchUntil([&] { return std::fabs(gain.GetValue() - 51.0f) < 1e-3f; })) << gain.GetValue();
    ASSERT_TRUE(server->Xdotool("key Down Down"));
    EXPECT_TRUE(DispatchUntil([&] { return std::fabs(gain.GetValue() - 49.0f) < 1e-3f; })) << gain.GetValue();
    ASSERT_TRUE(server->Xdotool("key Home"));
    EXPECT_TRUE(DispatchUntil([&] { return gain.GetValue() == 100.0f; })) << gain.GetValue();
    EXPECT_TRUE(DispatchUntil([&] { return scrub->GetText() == "100.00"; })) << scrub->GetText();

    // F2 opens the entry on its release; the user types once the entry holds the keyboard.
    const std::uint32_t ownerId = host->GetWindowId();
    std::atomic<bool> typed{false};
    std::thread user([&] {
        xcb_connection_t* own = xcb_connect(server->Display().c_str(), nullptr);
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < end) {
            const std::uint32_t focus = InputFocus(own);
            // X reports 0 for no focus and 1 for the pointer root; a window other than the owner
            // is taken for the entry.
            if (focus > 1 && focus != ownerId)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        server->Xdotool("key ctrl+a BackSpace");
        server->Xdotool("type 0.0375k");
        server->Xdotool("key Return");
        xcb_disconnect(own);
        typed = true;
    });
    ASSERT_TRUE(server->Xdotool("key F2"));
    const bool done = DispatchUntil([&] { return typed.load(); });
    // Joined before the assertion below can return from the test, as the thread uses locals by
    // reference and a joinable std::thread must not be destroyed.
    user.join();
    DispatchUntil([&] { return true; });
    ASSERT_TRUE(done);
    EXPECT_TRUE(DispatchUntil([&] { return std::fabs(gain.GetValue() - 37.5f) < 1e-3f; })) << gain.GetValue();
    EXPECT_TRUE(DispatchUntil([&] { return scrub->GetText() == "37.50"; })) << scrub->GetText();
    SaveForReview(Screenshot(host->GetWindowId(), 200, 80), 200, 80, 1, "scrub-text-after-edit");
}

} // namespace ScrubTextX11Tests
