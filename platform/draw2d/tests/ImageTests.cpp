/*
 * Draws images through a canvas wrapped around a plain vector of 32-bit pixels, then checks that
 * vector. The lattice and tint tests send source and result as lines of hexadecimal to a Pillow
 * script, which computes the expected picture itself and prints only the numbers to assert on. The
 * remaining test needs no oracle and compares pixels and sizes directly.
 */
#include "platform/draw2d/Canvas.h"
#include "platform/draw2d/Image.h"

#include "tools/testsupport/NumpyOracle.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using Draw2D::Canvas;
using Draw2D::Image;
using Draw2D::Rect;

// The pixels' bytes in memory order (B, G, R, A) as hexadecimal, for an oracle's stdin.
std::string Hex(const std::vector<std::uint32_t>& pixels)
{
    std::string out;
    // Eight hexadecimal digits and the terminator. Taking the low byte first gives memory order:
    // 0xFF102030 becomes "302010ff".
    char b[9];
    for (std::uint32_t v : pixels) {
        std::snprintf(b, sizeof b, "%02x%02x%02x%02x", v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF, v >> 24);
        out += b;
    }
    return out;
}

// An opaque test picture with a different colour in every pixel.
Image Picture(int w, int h)
{
    // Rows are appended from the top, so pixel (x, y) is at y * w + x; (1, 2) gets red 59, green
    // 113 and blue 10, or 0xFF3B710A. Full alpha lets the scripts compare colours without undoing
    // any premultiplication.
    std::vector<std::uint32_t> p;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            p.push_back(0xFF000000u | static_cast<std::uint32_t>((x * 37 + y * 11) % 256) << 16 |
                        static_cast<std::uint32_t>((y * 53 + 7) % 256) << 8 | static_cast<std::uint32_t>((x * y * 5) % 256));
    return Image::Adopt(std::move(p), w, h);
}

// Prelude: BGRA hex lines to RGBA Pillow images.
constexpr const char* kPillowPrelude = "import sys, numpy as np\n"
                                       "from PIL import Image, ImageChops\n"
                                       "lines = sys.stdin.read().split()\n"
                                       "def img(hexline, w, h):\n"
                                       "    a = np.frombuffer(bytes.fromhex(hexline), np.uint8).reshape(h, w, 4)\n"
                                       "    return Image.fromarray(a[:, :, [2, 1, 0, 3]].copy(), 'RGBA')\n";

TEST(Draw2DImage, NinePartLatticeMatchesAPillowNineSlice)
{
    const Image picture = Picture(12, 10);
    std::vector<std::uint32_t> out(40 * 24, 0u);
    auto canvas = Canvas::Wrap(out.data(), 40, 24, 160);
    Draw2D::Paint paint;
    // The cuts at x = 4, 8 and y = 3, 7 leave corners that keep their size, so the 4 × 4 centre
    // stretches to 40 - 4 - 4 = 32 by 24 - 3 - 3 = 18.
    canvas->DrawImageLattice(picture, {4, 8}, {3, 7}, Rect::FromXYWH(0, 0, 40, 24), paint);
    // Builds the same nine parts separately, each cropped before it is resized so that no part
    // blends with its neighbour. It prints the largest channel difference over the whole picture,
    // then over the top left corner alone.
    const std::string script = std::string(kPillowPrelude) +
                               "src = img(lines[0], 12, 10)\n"
                               "got = np.asarray(img(lines[1], 40, 24)).astype(int)\n"
                               "xs = [(0, 4, 0, 4), (4, 8, 4, 36), (8, 12, 36, 40)]\n"
                               "ys = [(0, 3, 0, 3), (3, 7, 3, 21), (7, 10, 21, 24)]\n"
                               "want = Image.new('RGBA', (40, 24))\n"
                               "for (sy0, sy1, dy0, dy1) in ys:\n"
                               "    for (sx0, sx1, dx0, dx1) in xs:\n"
                               "        part = src.crop((sx0, sy0, sx1, sy1)).resize((dx1 - dx0, dy1 - dy0), Image.BILINEAR)\n"
                               "        want.paste(part, (dx0, dy0))\n"
                               "want = np.asarray(want).astype(int)\n"
                               "fixed = np.ones((24, 40), bool)\n"
                               "print(int(np.abs(got - want).max()), int(np.abs(got - want)[:3, :4].max()))\n";
    const std::vector<double> worst =
        XqTest::RunNumberOracle(script, Hex(std::vector<std::uint32_t>(picture.Pixels(), picture.Pixels() + 120)) +
                                            "\n" + Hex(out) + "\n");
    ASSERT_EQ(worst.size(), 2u);
    // The stretched parts may differ from Pillow's bilinear filter by up to three levels of 255.
    EXPECT_LE(worst[0], 3);
    EXPECT_EQ(worst[1], 0); // a fixed corner is copied exactly
}

TEST(Draw2DImage, TintMultipliesLikePillowAndIsKeptForTheNextDraw)
{
    const Image picture = Picture(16, 9);
    // Each factor is a byte over 255, so the script can multiply by the exact colour (128, 64,
    // 255); blue stays unchanged.
    const std::array<float, 3> factors{128.0f / 255.0f, 64.0f / 255.0f, 1.0f};
    std::vector<std::uint32_t> out(16 * 9, 0u);
    auto canvas = Canvas::Wrap(out.data(), 16, 9, 64);
    Draw2D::Paint paint;
    paint.tint = factors;
    canvas->DrawImageRect(picture, {0, 0, 16, 9}, {0, 0, 16, 9}, paint);
    const std::string script =
        std::string(kPillowPrelude) +
        "src = img(lines[0], 16, 9)\n"
        "got = np.asarray(img(lines[1], 16, 9)).astype(int)\n"
        "want = np.asarray(ImageChops.multiply(src.convert('RGB'), Image.new('RGB', (16, 9), (128, 64, 255)))).astype(int)\n"
        "print(int(np.abs(got[:, :, :3] - want).max()), int(got[:, :, 3].min()))\n";
    const std::vector<double> r = XqTest::RunNumberOracle(
        script, Hex(std::vector<std::uint32_t>(picture.Pixels(), picture.Pixels() + 144)) + "\n" + Hex(out) + "\n");
    ASSERT_EQ(r.size(), 2u);
    // One level is left for rounding; the smallest alpha must still be 255, as a tint leaves
    // opacity alone.
    EXPECT_LE(r[0], 1);
    EXPECT_EQ(r[1], 255);

    // The same tint again is the kept copy; another one replaces it.
    const Image first = picture.Tinted(factors);
    // These compare addresses, not colours: equal pointers show that the storage is shared.
    EXPECT_EQ(picture.Tinted(factors).Pixels(), first.Pixels());
    EXPECT_NE(picture.Tinted({1, 1, 1}).Pixels(), first.Pixels());
}

TEST(Draw2DImage, SubsetsScaledCopiesAndOpacity)
{
    const Image picture = Picture(10, 6);
    const Image sub = picture.Subset(8, 4, 5, 5); // clipped to 2 × 2
    ASSERT_FALSE(sub.IsEmpty());
    EXPECT_EQ(sub.Width(), 2);
    EXPECT_EQ(sub.Height(), 2);
    // Index 3 is (1, 1) of the 2 × 2 subset, which is (9, 5) of the source, its last pixel.
    EXPECT_EQ(sub.Pixels()[3], picture.Pixels()[5 * 10 + 9]);
    // Column 10 is just past the right edge, so clipping leaves nothing.
    EXPECT_TRUE(picture.Subset(10, 0, 3, 3).IsEmpty());
    EXPECT_TRUE(picture.Subset(0, 0, 0, 3).IsEmpty());
    // Five pixels cannot fill 2 × 3, and the result is an empty image.
    EXPECT_TRUE(Image::Adopt(std::vector<std::uint32_t>(5), 2, 3).IsEmpty());

    const Image half = picture.Scaled(5, 3);
    EXPECT_EQ(half.Width(), 5);
    EXPECT_EQ(half.Height(), 3);
    EXPECT_TRUE(picture.Scaled(0, 3).IsEmpty());

    // One pixel per pixel at 1:1 is an exact copy; the paint's alpha scales it.
    std::vector<std::uint32_t> out(10 * 6, 0u);
    auto canvas = Canvas::Wrap(out.data(), 10, 6, 40);
    Draw2D::Paint paint;
    canvas->DrawImageRect(picture, {0, 0, 10, 6}, {0, 0, 10, 6}, paint);
    EXPECT_TRUE(std::equal(out.begin(), out.end(), picture.Pixels()));
    const std::uint32_t white = 0xFFFFFFFFu;
    // Cleared first, since a translucent draw would otherwise blend with the earlier picture.
    std::fill(out.begin(), out.end(), 0u);
    paint.colour = 0x80000000u;
    canvas->DrawImageRect(Image::CopyPixels(&white, 1, 1, 4), {0, 0, 1, 1}, {0, 0, 10, 6}, paint);
    // Alpha 0x80 scales all four channels of white, as pixels are premultiplied; the paint's black
    // does not darken the image.
    EXPECT_EQ(out[0], 0x80808080u);
}

} // namespace
