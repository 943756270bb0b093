/*
 * Creates an off-screen context on one thread and draws with it on another, checking that it can
 * move between threads; skipped where none can be made.
 */
#include "platform/gl/OffscreenContext.h"
#include "platform/gl/SystemGl.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

namespace {

using namespace XqPlatform::Gl;

TEST(OffscreenContextThreaded, DrawsOnWhicheverThreadHoldsIt)
{
    std::string whyNot;
    auto context = OffscreenContext::Create(8, 4, whyNot);
    if (!context)
        GTEST_SKIP() << "no off-screen OpenGL: " << whyNot;
    SystemGl gl;
    std::uint32_t pixels[32] = {};
    std::string version;
    std::thread drawer([&] {
        ASSERT_TRUE(context->MakeCurrent());
        version = gl.GetString(kVersion);
        gl.ClearColor(0.0f, 1.0f, 0.0f, 1.0f);
        gl.Clear(kColorBufferBit);
        gl.ReadPixels(0, 0, 8, 4, kBgra, kUnsignedByte, pixels);
        context->Release();
    });
    drawer.join();
    EXPECT_GE(std::atof(version.c_str()), 2.0) << version;
    // Opaque green in BGRA bytes is 00 FF 00 FF, which reads as 0xFF00FF00 on a little-endian
    // machine.
    for (std::uint32_t pixel : pixels)
        ASSERT_EQ(pixel, 0xFF00FF00u);
}

} // namespace
