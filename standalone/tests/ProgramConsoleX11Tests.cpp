/*
 * Runs the whole gesture against a real X server: held keys and a click open the entry, typed text
 * goes into it, and xclip reads the result back. The test thread dispatches the program's events
 * while a second thread plays the user, waiting for the focus to move before it types. The same
 * drive runs at scale 1 and 2, with positions and sizes multiplied by the scale.
 */
#include "canvas/x11/HostWindowX11.h"
#include "canvas/x11/tests/DispatchingCommand.h"
#include "console/ConsoleCommand.h"
#include "glass/core/tests/GlassOnX11.h"
#include "platform/sysinfo/SystemInfo.h"
#include "standalone/ProgramConsole.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>

namespace ProgramConsoleX11Tests {

namespace {

// A user holds Shift, Control and Alt, clicks the program window's corner, types "cv" into the
// entry and presses Return; another program then pastes the version text.
class ProgramConsoleOnX11Threaded : public GlassTest::GlassOnX11 {
protected:
    void SetUp() override
    {
        GlassOnX11::SetUp();
        // A skip or fatal failure in the base SetUp only returns from that function, so it has to
        // be asked for here before anything is built on it.
        if (IsSkipped() || HasFatalFailure())
            return;
        if (std::system("command -v xclip >/dev/null 2>&1") != 0)
            GTEST_SKIP() << "xclip is not available";
        window = std::make_shared<Glass::Window>(Glass::View::Rect(30, 40, 400, 300), canvas, nullptr,
                                                 Glass::Window::Options{});
        delegate = std::make_unique<Plumbline::MainWindowConsoleCommandDelegate>(window->GetFrame(), nullptr,
                                                                                 nullptr);
        manager = std::make_shared<ConsoleCommand::Manager>(delegate.get());
        strip = Glass::View::Make<Plumbline::SneakyConsoleView>(Glass::View::Rect(0, 0, 100, 10));
        strip->SetConsole(window->GetFrame(), manager);
        window->GetRootView()->SetFlexEnabled(false);
        window->GetRootView()->AddChild(strip);
        window->Show();
        // Not owned, and the cast is unchecked: it holds only while the window's host is the X11
        // one.
        host = static_cast<UI::Native::HostWindowX11*>(window->GetHostWindow());
    }
    void TearDown() override
    {
        // The manager goes before the delegate whose raw pointer it was given, and both go before
        // the base class tears down.
        strip.reset();
        manager.reset();
        delegate.reset();
        GlassOnX11::TearDown();
    }

    struct Geometry {
        int x = 0, y = 0, width = 0, height = 0;
    };
    // A window's rectangle on the screen.
    static Geometry ScreenGeometry(xcb_connection_t* connection, std::uint32_t id)
    {
        Geometry g;
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
        xcb_get_geometry_reply_t* size = xcb_get_geometry_reply(connection, xcb_get_geometry(connection, id), nullptr);
        // A window's own geometry is relative to its parent, so its corner (0, 0) is translated to
        // the root to get a place on the screen.
        xcb_translate_coordinates_reply_t* at =
            xcb_translate_coordinates_reply(connection, xcb_translate_coordinates(connection, id, root, 0, 0), nullptr);
        // A missing reply, as for a window that is gone, leaves the rectangle all zero.
        if (size && at)
            g = {at->dst_x, at->dst_y, size->width, size->height};
        // Replies are allocated by xcb and belong to the caller; freeing null does nothing.
        std::free(size);
        std::free(at);
        return g;
    }

    void DriveTheGesture(int scale)
    {
        const std::uint32_t owner = host->GetWindowId();
        ASSERT_TRUE(DispatchUntil([&] { return FocusedWindow(peer) == owner || ScreenGeometry(peer, owner).width > 0; }));
        const Geometry frame = ScreenGeometry(peer, owner);
        Geometry entry;
        // The flag ends the dispatching below. `entry` is a plain struct, so it is read only after
        // the join.
        std::atomic<bool> typed{false};
        std::thread user([&] {
            // A connection of its own, so this thread does not share `peer` with the test thread.
            xcb_connection_t* own = xcb_connect(server->Display().c_str(), nullptr);
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            std::uint32_t focus = 0;
            while (std::chrono::steady_clock::now() < end) {
                focus = FocusedWindow(own);
                // Focus values 0 and 1 mean no window and the pointer's root in X11; a larger one
                // that is not the program's window is taken as the entry. After ten seconds the
                // thread goes on regardless, so `typed` is still set.
                if (focus > 1 && focus != owner)
                    break;
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            // Measured before Return, which ends the entry.
            entry = ScreenGeometry(own, focus);
            // The held keys are let go first, or "cv" would arrive as key combinations instead of
            // text.
            server->Xdotool("keyup alt keyup ctrl keyup shift type cv");
            server->Xdotool("key Return");
            xcb_disconnect(own);
            typed = true;
        });
        // The keys stay down until the entry is up.
        const bool clicked = server->Xdotool("mousemove --window " + std::to_string(owner) + " " +
                                             std::to_string(20 * scale) + " " + std::to_string(5 * scale) +
                                             " keydown shift keydown ctrl keydown alt click 1");
        const bool done = DispatchUntil([&] { return typed.load(); });
        // Joined before any assertion can return, since destroying a joinable thread terminates
        // the program.
        user.join();
        DispatchUntil([&] { return true; });
        ASSERT_TRUE(clicked && done);

        // The entry is centred on the strip's corner, 150 points wide (within the platform's
        // rounding to whole pixels and its edge).
        EXPECT_NEAR(entry.width, 150 * scale, 2);
        // At scale 2 the entry is about 300 pixels wide, its centre 200 right of and 20 below the
        // window's corner.
        EXPECT_NEAR(entry.x + entry.width / 2, frame.x + 100 * scale, 2);
        EXPECT_NEAR(entry.y + entry.height / 2, frame.y + 10 * scale, 2);

        // X11 clipboard text is fetched from the program that owns it, so this one must keep
        // dispatching while xclip waits for the answer.
        const std::optional<std::string> pasted = X11Test::RunWhileDispatching(
            *platform, "DISPLAY=" + server->Display() + " xclip -selection clipboard -o");
        ASSERT_TRUE(pasted);
        EXPECT_EQ(*pasted, "VLT3 v3.0.0.886.LINUX64\r\n" + XqPlatform::SysInfo::OsVersionName(true) + "\r\n");
    }

    std::unique_ptr<Plumbline::MainWindowConsoleCommandDelegate> delegate;
    std::shared_ptr<ConsoleCommand::Manager> manager;
    std::shared_ptr<Plumbline::SneakyConsoleView> strip;
    UI::Native::HostWindowX11* host = nullptr;
};

class ProgramConsoleOnX11AtScale2Threaded : public ProgramConsoleOnX11Threaded {
protected:
    // Set in the constructor, because SetUp, which runs after it, creates the window.
    ProgramConsoleOnX11AtScale2Threaded() { ServeAtScale(2); }
};

TEST_F(ProgramConsoleOnX11Threaded, TheGestureOpensTheEntryAndCvPutsTheVersionOnTheClipboard)
{
    DriveTheGesture(1);
}

TEST_F(ProgramConsoleOnX11AtScale2Threaded, TheGestureOpensTheEntryAndCvPutsTheVersionOnTheClipboard)
{
    DriveTheGesture(2);
}

} // namespace

} // namespace ProgramConsoleX11Tests
