#include "canvas/native/PlatformSupport.h"
#include "canvas/x11/PlatformSupportX11.h"
#include "canvas/x11/tests/XvfbServer.h"

#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <thread>

namespace {

// A window of the test's own filled with two colours, read back through the services: what the
// eyedropper sees of another program's window.
TEST(ScreenPixelX11, ReadsThePixelsAnotherWindowDrew)
{
    X11Test::XvfbServer server;
    if (server.Display().empty())
        GTEST_SKIP() << "Xvfb is not available or did not start; screen pixels are not read";
    auto platform = UI::Native::PlatformSupportFactoryX11::Connect(server.Display().c_str());
    ASSERT_TRUE(platform);

    // The test's own connection stands for another program.
    xcb_connection_t* c = xcb_connect(server.Display().c_str(), nullptr);
    ASSERT_FALSE(xcb_connection_has_error(c));
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_window_t window = xcb_generate_id(c);
    const std::uint32_t attributes[] = {screen->black_pixel, 1};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 100, 50, 40, 30, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                      XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, attributes);
    xcb_map_window(c, window);
    const xcb_gcontext_t gc = xcb_generate_id(c);
    // TrueColor at depth 24: the pixel value is 0xRRGGBB.
    std::uint32_t orange = 0xFF8000;
    xcb_create_gc(c, gc, window, XCB_GC_FOREGROUND, &orange);
    const xcb_rectangle_t left{0, 0, 20, 30};
    std::optional<std::uint32_t> seen;
    // Without a window manager the window shows at once; drawing again until it does keeps the
    // test free of a fixed wait.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < end) {
        xcb_poly_fill_rectangle(c, window, gc, 1, &left);
        free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
        seen = platform->GetScreenPixel({105, 60});
        if (seen && (*seen & 0xFFFFFFu) == 0xFF8000u)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_TRUE(seen);
    EXPECT_EQ(*seen & 0xFFFFFFu, 0xFF8000u);
    // The window's right half keeps its black background, the desktop around it is not the orange.
    EXPECT_EQ(platform->GetScreenPixel({130, 60}).value_or(1) & 0xFFFFFFu, 0u);
    EXPECT_NE(platform->GetScreenPixel({99, 60}).value_or(0xFF8000u) & 0xFFFFFFu, 0xFF8000u);
    // The edges of the window are exact.
    EXPECT_EQ(platform->GetScreenPixel({100, 50}).value_or(0) & 0xFFFFFFu, 0xFF8000u);
    EXPECT_EQ(platform->GetScreenPixel({119, 79}).value_or(0) & 0xFFFFFFu, 0xFF8000u);
    EXPECT_EQ(platform->GetScreenPixel({120, 79}).value_or(1) & 0xFFFFFFu, 0u);

    // Off the 800 x 600 screen nothing is read.
    EXPECT_EQ(platform->GetScreenPixel({-1, 10}), std::nullopt);
    EXPECT_EQ(platform->GetScreenPixel({800, 10}), std::nullopt);
    EXPECT_EQ(platform->GetScreenPixel({10, 600}), std::nullopt);
    xcb_disconnect(c);
}

} // namespace
