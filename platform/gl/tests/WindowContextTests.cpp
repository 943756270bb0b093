/*
 * Runs a WindowContext against an Xvfb server: makes a parent window, puts a 64 by 48 child in it,
 * shrinks the child to 32 by 24 and clears it to blue on a second thread. The picture is then read
 * back from the parent, so the test covers window placement, resizing and presentation together.
 * It is skipped if the server does not start.
 */
#include "platform/gl/SystemGl.h"
#include "platform/gl/WindowContext.h"
#include "tools/testsupport/XvfbServer.h"

#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

namespace {

using namespace XqPlatform::Gl;

TEST(WindowContextThreaded, DrawsIntoAChildOfTheParentWindow)
{
    X11Test::XvfbServer server;
    if (server.Display().empty())
        GTEST_SKIP() << "Xvfb does not start";
    int screenNumber = 0;
    xcb_connection_t* connection = xcb_connect(server.Display().c_str(), &screenNumber);
    ASSERT_EQ(xcb_connection_has_error(connection), 0);
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const xcb_window_t parent = xcb_generate_id(connection);
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, parent, screen->root, 0, 0, 64, 48, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
    xcb_map_window(connection, parent);
    xcb_flush(connection);

    std::string whyNot;
    auto context = WindowContext::Create(connection, screenNumber, parent, 64, 48, whyNot);
    ASSERT_TRUE(context) << whyNot;
    const double rate = context->RefreshRate();
    EXPECT_GE(rate, 2.0);
    context->Resize(32, 24);

    std::thread render([&] {
        SystemGl gl;
        // The resize reaches the surface by the frame after it.
        for (int frame = 0; frame < 2; ++frame) {
            ASSERT_TRUE(context->MakeCurrent());
            gl.Viewport(0, 0, 32, 24);
            gl.ClearColor(0.0f, 0.0f, 1.0f, 1.0f);
            gl.Clear(kColorBufferBit);
            EXPECT_TRUE(context->SwapAndRelease());
        }
    });
    render.join();
    // Reading the parent includes its mapped children, so the child's pixels show up here.
    xcb_get_image_reply_t* image = xcb_get_image_reply(
        connection, xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, parent, 0, 0, 64, 48, ~0u), nullptr);
    ASSERT_NE(image, nullptr);
    const auto* pixels = reinterpret_cast<const std::uint32_t*>(xcb_get_image_data(image));
    // The mask drops the top byte, which carries no colour at depth 24.
    EXPECT_EQ(pixels[0] & 0xFFFFFFu, 0x0000FFu) << "inside the child";
    // Column 31 of row 23 is the last pixel inside the 32 by 24 child; the next check looks one
    // step further on both axes.
    EXPECT_EQ(pixels[23 * 64 + 31] & 0xFFFFFFu, 0x0000FFu);
    EXPECT_NE(pixels[24 * 64 + 32] & 0xFFFFFFu, 0x0000FFu) << "the parent beyond the resized child";
    std::free(image);
    // Goes before the disconnect because its destructor uses the connection.
    context.reset();
    xcb_disconnect(connection);
}

} // namespace
