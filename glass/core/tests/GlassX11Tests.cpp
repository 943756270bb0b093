/*
 * Shows Glass windows on a real X server and checks what comes back from it: pixels, clicks, focus
 * and window positions. The fixture owns the server and both connections, and each test puts its
 * window into the fixture so that TearDown can release it. X answers arrive as events, so a test
 * changes something and then polls with DispatchUntil, which gives up after ten seconds. Checks
 * that need xdotool or xcompmgr come last, so a skip there leaves the earlier checks done.
 */
#include "canvas/core/Canvas.h"
#include "canvas/core/DpiScaling.h"
#include "canvas/core/Frame.h"
#include "canvas/draw/tests/GoldenImage.h"
#include "canvas/native/PlatformSupportHeadless.h"
#include "canvas/x11/HostWindowX11.h"
#include "canvas/x11/PlatformSupportX11.h"
#include "glass/core/Window.h"
#include "tools/testsupport/XvfbServer.h"

#include "GlassOnX11.h"
#include "PaneScene.h"
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>

namespace {

// Records the presses that reach it.
class ClickPane : public Glass::Pane {
public:
    using Pane::Pane;
    void MouseDown(Glass::Event& e) override
    {
        // The cast throws std::bad_cast for an event that is not a mouse event. The location is
        // kept exactly as the event carries it.
        presses.push_back(dynamic_cast<Glass::MouseEvent&>(e).location);
    }
    std::vector<Glass::Geometry::PointType<float>> presses;
};

using GlassTest::GlassOnX11;

TEST_F(GlassOnX11, AWindowOfPanesMatchesItsGoldenAndTakesClicks)
{
    // The fixture's default of 96 DPI gives scale 1. Sizes and click positions in pixels are
    // logical units times this value.
    const int scale = 1;
    window = std::make_shared<Glass::Window>(Glass::View::Rect(40, 30, 160, 100), canvas, nullptr,
                                             Glass::Window::Options{});
    std::shared_ptr<Glass::Pane> root = GlassTest::PaneScene();
    // Covers x from 106 to 146 and y from 60 to 90, so the click at (120, 70) below falls inside
    // it.
    auto target = Glass::View::Make<ClickPane>(Glass::View::Rect(106, 60, 40, 30));
    root->AddChild(target);
    window->SetRootView(root);
    window->Show();
    auto* host = static_cast<UI::Native::HostWindowX11*>(window->GetHostWindow());
    ASSERT_EQ(window->GetContentBounds(), Glass::View::Rect(0, 0, 160, 100));
    EXPECT_EQ(host->GetScaleFactor(), static_cast<float>(scale));

    // The server's pixels are the pane scene's, the clicked pane aside.
    UI::BaseMemoryDrawContext expected{XqCore::Private::String("expected")};
    expected.Resize({160, 100}, static_cast<float>(scale));
    // Hidden only while the expected image is drawn, then shown again because the click has to
    // land on it.
    target->SetVisible(false);
    UI::DrawWindow(expected, root->GetBackingView());
    target->SetVisible(true);
    const UI::Native::DIBSection& e = *expected.GetBuffer();
    const int w = 160 * scale, h = 100 * scale;
    std::vector<std::uint32_t> want(static_cast<std::size_t>(w * h));
    // Buffer rows lie `stride` pixels apart while `want` is packed at w per row. Alpha is forced
    // to opaque because Screenshot does the same to the server's pixels, and the two vectors are
    // compared whole.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            want[y * w + x] = e.bits[y * e.stride + x] | 0xFF000000u;
    // The clicked pane draws nothing of its own, so the scene's pixels stay.
    const bool same = DispatchUntil([&] { return Screenshot(host->GetWindowId(), w, h) == want; });
    // Saved before the result is checked, so a mismatch also leaves a picture to look at.
    SaveForReview(Screenshot(host->GetWindowId(), w, h), w, h, scale, "glass-panes-x11");
    EXPECT_TRUE(same);
    // The golden is held against the drawing in memory. The comparison above ties that same
    // drawing to the server's pixels.
    XqTest::CompareWithGolden(scale == 1 ? "panes@1x.png" : "panes@2x.png", expected, 1);

    // A click in logical units reaches the pane with the frame's coordinates.
    if (!server->Xdotool("mousemove --window " + std::to_string(host->GetWindowId()) + " " +
                         std::to_string(120 * scale) + " " + std::to_string(70 * scale) + " click 1"))
        GTEST_SKIP() << "xdotool is not available";
    // Must be fatal, since front() on an empty vector is undefined.
    ASSERT_TRUE(DispatchUntil([&] { return !target->presses.empty(); }));
    // The location is relative to the window; relative to the pane it would be (14, 10).
    EXPECT_EQ(target->presses.front(), (Glass::Geometry::PointType<float>{120, 70}));
}

// Started on the test's server, ended with the object; Running() is false when it is missing.
class Compositor {
public:
    explicit Compositor(const std::string& display)
    {
        // A failed fork leaves -1 here, which Started() and the destructor both test for.
        m_pid = fork();
        if (m_pid == 0) {
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, 1);
            dup2(null, 2);
            // Changes the environment of the child alone; the test program keeps its own DISPLAY.
            setenv("DISPLAY", display.c_str(), 1);
            execlp("xcompmgr", "xcompmgr", static_cast<char*>(nullptr));
            // Reached only when execlp fails. _exit skips the exit handlers and stdio buffers that
            // the child copied from the test program.
            _exit(127);
        }
    }
    ~Compositor()
    {
        // The guard matters: kill() with -1 would signal every process the user may signal.
        // waitpid then reaps the child, also when it ended early by itself.
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
    }
    // Tells only that the fork worked. A missing xcompmgr still gives true here, so the test waits
    // for the compositing manager to appear.
    bool Started() const { return m_pid > 0; }

private:
    pid_t m_pid = -1;
};

TEST_F(GlassOnX11, NativeWindowModalsUseAPopupOnlyUnderACompositor)
{
    window = std::make_shared<Glass::Window>(Glass::View::Rect(60, 40, 300, 200), canvas, nullptr,
                                             Glass::Window::Options{});
    window->SetRootView(GlassTest::PaneScene());
    window->Show();
    auto* editor = static_cast<UI::Native::HostWindowX11*>(window->GetHostWindow());
    // The editor must hold the focus first, or its return at the end would prove nothing.
    ASSERT_TRUE(DispatchUntil([&] { return editor->HasFocus(); }));

    // Without a compositor the modal stays in the window.
    ASSERT_FALSE(platform->HasCompositingManager());
    auto inside = Glass::View::Make<Glass::View>(Glass::View::Rect(0, 0, 50, 50));
    const Glass::ModalToken first = window->PresentEscapableModalInNativeWindow(inside, std::nullopt);
    EXPECT_EQ(inside->GetBackingView()->GetFrame(), window->GetFrame());
    window->DismissModal(first);

    // Local to the test body, so xcompmgr is ended before TearDown and while the server still
    // runs.
    Compositor compositor(server->Display());
    ASSERT_TRUE(compositor.Started());
    if (!DispatchUntil([&] { return platform->HasCompositingManager(); }))
        GTEST_SKIP() << "xcompmgr is not available";
    auto content = Glass::View::Make<Glass::View>(Glass::View::Rect(0, 0, 80, 40));
    const Glass::ModalToken token =
        window->PresentEscapableModalInNativeWindow(content, Glass::Color(0, 0, 0, 0.5f));
    UI::Frame* popupFrame = content->GetBackingView()->GetFrame();
    // A frame other than the window's own means that the content sits in a native window of its
    // own.
    ASSERT_NE(popupFrame, window->GetFrame());
    auto* popup = static_cast<UI::Native::HostWindowX11*>(
        dynamic_cast<UI::Native::HostWindow*>(popupFrame->GetHostWindow()));
    ASSERT_NE(popup, nullptr);
    // Over the editor's client area on the screen, with the focus.
    EXPECT_EQ(popup->GetClientOrigin(), editor->GetClientOrigin());
    EXPECT_TRUE(DispatchUntil([&] { return popup->HasFocus(); }));
    // It follows the editor.
    window->SetContentRect(Glass::View::Rect(90, 70, 320, 220));
    // Size and origin may arrive in separate events, so both are awaited together.
    EXPECT_TRUE(DispatchUntil([&] {
        return popupFrame->GetSize() == UI::Size{320, 220} &&
               popup->GetClientOrigin() == editor->GetClientOrigin();
    }));
    // Escape typed into the popup dismisses the modal and hands the focus back.
    if (!server->Xdotool("key --window " + std::to_string(popup->GetWindowId()) + " Escape"))
        GTEST_SKIP() << "xdotool is not available";
    // The test holds only the token's weak reference, so expiry shows that the overlay was
    // destroyed.
    EXPECT_TRUE(DispatchUntil([&] { return token.overlay.expired(); }));
    EXPECT_TRUE(DispatchUntil([&] { return editor->HasFocus(); }));
    EXPECT_EQ(content->GetBackingView()->GetFrame(), nullptr);
}

} // namespace
