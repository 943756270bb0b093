#pragma once

#include "canvas/core/Canvas.h"
#include "canvas/core/DpiScaling.h"
#include "canvas/draw/BaseMemoryDrawContext.h"
#include "canvas/draw/tests/GoldenImage.h"
#include "canvas/native/PlatformSupportHeadless.h"
#include "canvas/x11/PlatformSupportX11.h"
#include "glass/core/Window.h"
#include "tools/testsupport/XvfbServer.h"

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace GlassTest {

// Glass windows on a virtual X server of the test's own (96 DPI, no window manager), with a
// second connection for screenshots. The rest of the test program runs on the headless services.
class GlassOnX11 : public ::testing::Test {
protected:
    void SetUp() override
    {
        server = std::make_unique<X11Test::XvfbServer>(96, serverScreen, serverRandr);
        if (server->Display().empty())
            GTEST_SKIP() << "Xvfb is not available or did not start; Glass windows on X11 are not tested";
        if (serverDpi != 96) {
            ASSERT_TRUE(server->SetDesktopDpi(std::to_string(serverDpi)));
        }
        auto x11 = UI::Native::PlatformSupportFactoryX11::Connect(server->Display().c_str());
        ASSERT_TRUE(x11);
        platform = x11.get();
        UI::Native::SetPlatformSupport(std::move(x11));
        UI::Native::SetDpiScalingEnabled(true);
        peer = xcb_connect(server->Display().c_str(), nullptr);
        ASSERT_FALSE(xcb_connection_has_error(peer));
    }
    void TearDown() override
    {
        window.reset();
        if (peer)
            xcb_disconnect(peer);
        if (platform)
            UI::Native::SetPlatformSupport(std::make_unique<UI::Native::PlatformSupportFactoryHeadless>());
        UI::Native::SetDpiScalingEnabled(false);
    }
    bool DispatchUntil(const std::function<bool()>& done)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            platform->WaitAndDispatch(20);
        }
        return true;
    }
    // The window's pixels as the server holds them, opaque; empty when the server has none.
    std::vector<std::uint32_t> Screenshot(std::uint32_t id, int width, int height)
    {
        xcb_get_image_reply_t* r = xcb_get_image_reply(peer,
                                                       xcb_get_image(peer, XCB_IMAGE_FORMAT_Z_PIXMAP, id, 0,
                                                                     0, static_cast<std::uint16_t>(width),
                                                                     static_cast<std::uint16_t>(height), ~0u),
                                                       nullptr);
        std::vector<std::uint32_t> pixels;
        if (r) {
            const auto* data = reinterpret_cast<const std::uint32_t*>(xcb_get_image_data(r));
            pixels.assign(data, data + width * height);
            for (auto& p : pixels)
                p |= 0xFF000000u;
        }
        std::free(r);
        return pixels;
    }
    // Written beside the test program as "<name>@<scale>x.png", for a person to look at.
    static void SaveForReview(const UI::Native::DIBSection& image, const std::string& name, int scale)
    {
        const std::string path = (std::filesystem::read_symlink("/proc/self/exe").parent_path() /
                                  (name + "@" + std::to_string(scale) + "x.png"))
                                     .string();
        XqTest::WritePNG(path, image);
        std::printf("screenshot: %s\n", path.c_str());
    }
    // A screenshot of width by height pixels at the scale, as an image.
    static void SaveForReview(const std::vector<std::uint32_t>& shot, int width, int height, int scale,
                              const std::string& name)
    {
        UI::BaseMemoryDrawContext saved{XqCore::Private::String("shot")};
        saved.Resize({width / scale, height / scale}, static_cast<float>(scale));
        UI::Native::DIBSection& s = *saved.GetBuffer();
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                s.bits[y * s.stride + x] = shot.empty() ? 0 : shot[y * width + x];
        SaveForReview(s, name, scale);
    }

    // The window that holds the keyboard, as the server sees it.
    static std::uint32_t FocusedWindow(xcb_connection_t* connection)
    {
        xcb_get_input_focus_reply_t* r =
            xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr);
        const std::uint32_t focus = r ? r->focus : 0;
        std::free(r);
        return focus;
    }
    // Clicks at (x, y) in the host window `owner` and, once another window (the platform's entry)
    // holds the keyboard, sends the xdotool commands from a thread of its own while this one
    // dispatches (the entry's loop runs here). True when the click and the keys were sent.
    bool ClickAndType(std::uint32_t owner, int x, int y, const std::vector<std::string>& keys)
    {
        // An entry of an earlier edit may hold the keyboard until its window has gone: the keys
        // must wait for the new one.
        const std::uint32_t earlier = FocusedWindow(peer);
        std::atomic<bool> typed{false};
        std::thread user([&] {
            xcb_connection_t* own = xcb_connect(server->Display().c_str(), nullptr);
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (std::chrono::steady_clock::now() < end) {
                const std::uint32_t focus = FocusedWindow(own);
                if (focus > 1 && focus != owner && focus != earlier)
                    break;
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            for (const std::string& k : keys)
                server->Xdotool(k);
            xcb_disconnect(own);
            typed = true;
        });
        const bool clicked = server->Xdotool("mousemove --window " + std::to_string(owner) + " " +
                                             std::to_string(x) + " " + std::to_string(y) + " click 1");
        const bool done = DispatchUntil([&] { return typed.load(); });
        user.join();
        // Whatever the entry's loop left queued.
        DispatchUntil([&] { return true; });
        return clicked && done;
    }

    // Before SetUp: a server large enough for the tests' windows on which every one of them takes
    // scale 1 or 2.
    void ServeAtScale(int scale)
    {
        serverDpi = 96 * scale;
        serverRandr = scale == 1;
        serverScreen = "1600x1200x24";
    }

    // The server a test gets, set before SetUp: the desktop's scale setting (Xft.dpi; 192 puts
    // every window at scale 2), its screen and whether it has RandR.
    int serverDpi = 96;
    std::string serverScreen = "800x600x24";
    bool serverRandr = true;
    std::unique_ptr<X11Test::XvfbServer> server;
    UI::Native::PlatformSupportFactoryX11* platform = nullptr;
    xcb_connection_t* peer = nullptr;
    std::shared_ptr<UI::Canvas> canvas = std::make_shared<UI::Canvas>();
    std::shared_ptr<Glass::Window> window;
};

} // namespace GlassTest
