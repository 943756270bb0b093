/*
 * Runs a canvas host window against a private X server and checks it by pixels and geometry read
 * back over a second client connection. The tests build the same two-colour scene through Make in
 * a chosen renderer mode, then drive the platform's event loop from the test thread until the
 * screen has settled or a deadline passes. Because peer is a client of its own, a screenshot shows
 * what the server holds, not what the renderer believes it drew. The server is shared by the
 * suite; platform support, the renderer factory and the setting are installed by SetUp and undone
 * by TearDown.
 */
#include "XqBase/common/ConfigFileImpl.h"
#include "canvas/core/Canvas.h"
#include "canvas/core/Window.h"
#include "canvas/draw/DrawContext.h"
#include "canvas/x11/HostWindowX11.h"
#include "canvas/x11/PlatformSupportX11.h"
#include "glass/animation/OpenGLRendererFactory.h"
#include "glass/animation/X11Impl.h"
#include "glass/animation/tests/SceneFixtures.h"
#include "tools/testsupport/ConfiguredPaths.h"
#include "tools/testsupport/IsolatedRegistry.h"
#include "tools/testsupport/Python.h"
#include "tools/testsupport/XvfbServer.h"

#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>

// A canvas host window in OpenGL mode against the same window with the software compositor.
namespace {

using UI::Rect;
using UI::Native::HostWindow;
using UI::Native::HostWindowX11;
using UI::Native::PlatformSupportFactoryX11;
using VeruzorAruzov::Internal::Testing::RandomImage;
using XqCore::Private::String;

// A flat rectangle whose pixels can be predicted: drawn at 255 opacity, its colour is compared
// directly with the 24-bit values of a screenshot.
class Fill : public UI::Window {
public:
    Fill(UI::Frame* frame, Rect rect, std::uint32_t color) : UI::Window(frame, nullptr, String("Fill")), m_color(color)
    {
        SetGeometry(rect.left, rect.top, rect.Width(), rect.Height());
    }
    void Draw(UI::DrawContext& dc) override { dc.FillRect(GetLocalRect(), UI::DrawContext::DrawMode::Fill, m_color, 255); }

private:
    std::uint32_t m_color;
};

class X11HostWindowOpenGLThreaded : public testing::Test {
protected:
    static void SetUpTestSuite() { server = new X11Test::XvfbServer(); }
    static void TearDownTestSuite()
    {
        delete server;
        server = nullptr;
    }
    void SetUp() override
    {
        if (server->Display().empty())
            GTEST_SKIP() << "Xvfb does not start";
        XqTest::IsolatedRegistryRoots();
        // OpenGL mode depends on this value under the test server: the refusal test turns it off
        // again and gets the software compositor.
        settings.SetBool(String("UI/AllowSoftwareOpenGL"), true);
        auto x11 = PlatformSupportFactoryX11::Connect(server->Display().c_str());
        ASSERT_TRUE(x11);
        // The pointer is taken before ownership moves into SetPlatformSupport. It is borrowed from
        // then on, until TearDown installs null.
        platform = x11.get();
        UI::Native::SetPlatformSupport(std::move(x11));
        UI::Native::SetDpiScalingEnabled(false);
        VeruzorAruzov::InstallOpenGLRendererFactory();
        peer = xcb_connect(server->Display().c_str(), nullptr);
        // xcb_connect returns a connection object even when it fails, so the error has to be asked
        // for, and TearDown disconnects in either case.
        ASSERT_FALSE(xcb_connection_has_error(peer));
    }
    // Also runs after a skipped or half-finished SetUp, which is why peer and platform are tested
    // before they are undone.
    void TearDown() override
    {
        UI::Native::SetOpenGLRendererFactory(nullptr);
        if (peer)
            xcb_disconnect(peer);
        if (platform)
            UI::Native::SetPlatformSupport(nullptr);
        settings.DeleteValue(String("UI/AllowSoftwareOpenGL"));
    }

    std::unique_ptr<HostWindowX11> Make(int mode)
    {
        auto host = platform->CreateHostWindow(&canvas, String("Host"), nullptr, nullptr);
        auto* x11 = static_cast<HostWindowX11*>(host.release());
        // The mode is chosen and both fills are in place before Create brings the window up, so
        // its first frame can already hold the whole scene.
        x11->SetRendererMode(mode);
        new Fill(x11->GetFrame(), {0, 399, 0, 299}, 0x203040); // beyond any size the tests give
        // A Rect lists left, right, top and bottom with inclusive edges: columns 20 to 99 and rows
        // 10 to 59, so 80 by 50 pixels. It is added second and appears over the large fill. The
        // resize test rebuilds its expected picture from these same numbers.
        new Fill(x11->GetFrame(), {20, 99, 10, 59}, 0xC08010);
        x11->Create(nullptr, nullptr, String("Scene"), {0, 159, 0, 119}, true, {}, false);
        return std::unique_ptr<HostWindowX11>(x11);
    }
    // The condition is tested before the clock, so one that already holds returns true without
    // dispatching. A time-out is only reported by the result, so the caller has to check it.
    bool DispatchUntil(const std::function<bool()>& done, int seconds = 10)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            platform->WaitAndDispatch(10);
        }
        return true;
    }
    void Pump(int milliseconds)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        while (std::chrono::steady_clock::now() < end)
            platform->WaitAndDispatch(10);
    }
    // The server includes visible child windows in the picture, so a shot of the host also shows
    // the renderer's child. A refused request, for instance on an unmapped window, gives a null
    // reply and an empty vector. The top byte is masked off because it is no part of the colour.
    std::vector<std::uint32_t> Screenshot(std::uint32_t window, int width, int height)
    {
        xcb_get_image_reply_t* r = xcb_get_image_reply(
            peer,
            xcb_get_image(peer, XCB_IMAGE_FORMAT_Z_PIXMAP, window, 0, 0, std::uint16_t(width), std::uint16_t(height),
                          ~0u),
            nullptr);
        std::vector<std::uint32_t> pixels;
        if (r) {
            const auto* data = reinterpret_cast<const std::uint32_t*>(xcb_get_image_data(r));
            pixels.assign(data, data + width * height);
            for (auto& p : pixels)
                p &= 0xFFFFFFu;
        }
        // The pixel data lies inside the reply, so it is freed only after the copy. Freeing null
        // does nothing, which covers the failed request.
        std::free(r);
        return pixels;
    }
    static int LargestDifference(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b)
    {
        // 256 is more than two bytes can differ by, so a failed screenshot exceeds any tolerance.
        // Two empty pictures would give 0, so the comparison test asserts the size first.
        if (a.size() != b.size())
            return 256;
        int largest = 0;
        for (std::size_t i = 0; i < a.size(); ++i)
            for (int shift : {0, 8, 16})
                largest = std::max(largest, std::abs(int((a[i] >> shift) & 0xFFu) - int((b[i] >> shift) & 0xFFu)));
        return largest;
    }

    // Shows the scene with an overlay in the given mode and answers its screenshot.
    std::vector<std::uint32_t> ShowScene(int mode, bool expectGl)
    {
        auto host = Make(mode);
        VeruzorAruzov::VeruzorAruzovInterface* renderer = host->GetSmoothAnimationRenderer();
        // A fatal assertion cannot be used in a function that returns a value, hence the
        // expectation followed by an early return.
        EXPECT_NE(renderer, nullptr);
        if (!renderer)
            return {};
        EXPECT_EQ(renderer->IsHardwareAccelerated(), expectGl);
        auto overlay = renderer->CreateOverlay();
        VeruzorAruzov::VeruzorAruzovInterface::LayerUpdate update;
        update.content = RandomImage(50, 40, false, 21);
        // The 50 by 40 overlay covers columns 70 to 119 and rows 40 to 79, so it lies partly over
        // the small fill and partly over the background.
        update.position = VeruzorAruzov::PixelPosition<float>{70.0f, 40.0f};
        overlay->Update(std::move(update));
        host->GetFrame()->InvalidateRect(nullptr, Rect{0, 159, 0, 119}, true);
        // Until the background has arrived and two screenshots agree: a slow machine (or a
        // sanitizer) takes longer than a fixed wait for the first frames.
        Pump(400);
        std::vector<std::uint32_t> shot = Screenshot(host->GetWindowId(), 160, 120);
        for (int i = 0; i < 100; ++i) {
            Pump(100);
            std::vector<std::uint32_t> again = Screenshot(host->GetWindowId(), 160, 120);
            // Pixel (5, 5) lies outside the small fill and the overlay, so it turns from 0 to the
            // background colour once that arrives. Without this test two equal black shots would
            // count as settled. If nothing settles in 100 rounds, the last shot is returned and
            // the caller's checks decide.
            const bool settled = again == shot && !again.empty() && again[5 * 160 + 5] != 0u;
            shot = std::move(again);
            if (settled)
                break;
        }
        // The overlay came from the host's renderer, so it is released before the host is
        // destroyed.
        overlay.reset();
        host->Destroy(true);
        return shot;
    }

    // For a person to look at: a PNG under the build folder, named in the output.
    static void SaveForReview(const std::string& name, const std::vector<std::uint32_t>& pixels, int width, int height)
    {
        const std::string path = std::string(XqTest::ConfiguredPath("XQ_ANIMATION_SCREENSHOTS")) + "/" + name;
        const std::string raw = VeruzorAruzov::Internal::Testing::SaveRaw(path + ".raw", pixels.data(), pixels.size());
        // Each pixel is split by shifts, so 0xC08010 becomes red 192, green 128, blue 16. The
        // array is shaped as height by width, the reverse of the argument order. A failed
        // conversion does not fail the test; the path is just not printed.
        const XqTest::PythonResult result = XqTest::RunPython(
            "import sys, numpy as np\nfrom PIL import Image\n"
            "a = np.fromfile(sys.argv[1], dtype='<u4').reshape(int(sys.argv[3]), int(sys.argv[2]))\n"
            "rgb = np.stack([(a >> 16) & 255, (a >> 8) & 255, a & 255], axis=2).astype(np.uint8)\n"
            "Image.fromarray(rgb).save(sys.argv[4])\n",
            {raw, std::to_string(width), std::to_string(height), path + ".png"});
        std::remove(raw.c_str());
        if (result.exitCode == 0)
            std::printf("screenshot: %s.png\n", path.c_str());
    }

    static X11Test::XvfbServer* server;
    XqCore::Private::ConfigFileImpl settings{String("SOFTWARE/Korvane")};
    PlatformSupportFactoryX11* platform = nullptr;
    xcb_connection_t* peer = nullptr;
    UI::Canvas canvas;
};

X11Test::XvfbServer* X11HostWindowOpenGLThreaded::server = nullptr;

TEST_F(X11HostWindowOpenGLThreaded, ShowsWhatTheSoftwareCompositorShows)
{
    const std::vector<std::uint32_t> software = ShowScene(HostWindow::SoftwareRendererMode, false);
    const std::vector<std::uint32_t> gl = ShowScene(HostWindow::OpenGLRendererMode, true);
    ASSERT_EQ(gl.size(), 160u * 120u);
    EXPECT_NE(gl[5 * 160 + 5], 0u) << "the background arrived";
    // One step per channel is allowed, since the two compositors may round a blended value
    // differently.
    EXPECT_LE(LargestDifference(gl, software), 1);
    SaveForReview("opengl-host-window", gl, 160, 120);
    SaveForReview("software-host-window", software, 160, 120);
}

TEST_F(X11HostWindowOpenGLThreaded, KeepsTheSoftwareCompositorWhenOpenGLIsRefused)
{
    // Has to come before Make, because the host picks its renderer there. The mode still asks for
    // OpenGL, so only the setting can cause the fallback.
    settings.SetBool(String("UI/AllowSoftwareOpenGL"), false);
    auto host = Make(HostWindow::OpenGLRendererMode);
    ASSERT_NE(host->GetSmoothAnimationRenderer(), nullptr);
    EXPECT_FALSE(host->GetSmoothAnimationRenderer()->IsHardwareAccelerated()) << "llvmpipe is not allowed";
    host->Destroy(true);
}

TEST_F(X11HostWindowOpenGLThreaded, TheChildFollowsAResizedHostWithNoStaleFrame)
{
    auto host = Make(HostWindow::OpenGLRendererMode);
    // The cast gives null both for a missing renderer and for one of another type, so the next
    // assertion also catches a fallback to software.
    auto* renderer = dynamic_cast<VeruzorAruzov::X11Impl*>(host->GetSmoothAnimationRenderer());
    ASSERT_NE(renderer, nullptr);
    // Gives the old size time to reach the screen, so that there is a frame that could go stale.
    Pump(200);
    host->SetWindowRect(0, 0, 220, 150);
    std::vector<std::uint32_t> want(220 * 150, 0x203040);
    for (int y = 10; y < 60; ++y)
        for (int x = 20; x < 100; ++x)
            want[std::size_t(y * 220 + x)] = 0xC08010;
    // The host repaints at its new size and the renderer shows that, neither the old frame
    // stretched nor the old frame in a corner.
    EXPECT_TRUE(DispatchUntil(
        [&] { return LargestDifference(Screenshot(host->GetWindowId(), 220, 150), want) <= 1; }));
    SaveForReview("opengl-resized-host-window", Screenshot(host->GetWindowId(), 220, 150), 220, 150);
    // Asks the server for the child's size, since matching pixels alone would not show that the
    // child window itself was resized.
    xcb_get_geometry_reply_t* geometry =
        xcb_get_geometry_reply(peer, xcb_get_geometry(peer, renderer->ChildWindow()), nullptr);
    ASSERT_NE(geometry, nullptr);
    EXPECT_EQ(geometry->width, 220);
    EXPECT_EQ(geometry->height, 150);
    std::free(geometry);
    host->Destroy(true);
}

} // namespace
