/*
 * Checks clipping, blitting, stretching, section and bitmap handling, and the drawn-span search on
 * small in-memory buffers of 32-bit 0xAARRGGBB words. Clipping and per-pixel blending are compared
 * with literal results in case tables. Scaling runs through Stretch, and its output is mostly held
 * against a Python script reached through Pillow, with MaxChannelDifference reducing two images to
 * one number for a tolerance check. Smooth supplies slow-changing input, so small differences in
 * sampling position stay small in value. Rectangles are written left, right, top, bottom with
 * inclusive ends, so {0, 7, 0, 7} is 8 x 8.
 */
#include "canvas/draw/Blit.h"
#include "canvas/draw/DIBSection.h"
#include "canvas/draw/DIBits.h"

#include "canvas/draw/tests/OracleWords.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iostream>
#include <random>
#include <vector>

namespace {

using CanvasTest::Words;

// Source and destination must stay pixel for pixel aligned, so a cut on either one has to shift
// the same edge of the other. In the first case the source loses 2 columns on the left and 1 row
// on top, which moves the destination from (5, 5) to (7, 6).
TEST(ClipBlitRects, CutsOnOneSideMoveTheOther)
{
    struct Case {
        UI::Rect s, d;
        XqCore::Private::checked_value<UI::Rect> clip;
        UI::Rect sOut, dOut;
    } cases[] = {
        // Source hangs off its buffer on the left and top.
        {{-2, 3, -1, 2}, {5, 10, 5, 8}, {}, {0, 3, 0, 2}, {7, 10, 6, 8}},
        // Destination off the right and bottom of a 16 x 16 buffer.
        {{0, 7, 0, 7}, {12, 19, 14, 21}, {}, {0, 3, 0, 1}, {12, 15, 14, 15}},
        // The clip belongs to the destination.
        {{0, 7, 0, 7}, {0, 7, 0, 7}, UI::Rect{2, 5, 3, 3}, {2, 5, 3, 3}, {2, 5, 3, 3}},
        // Nothing left.
        {{0, 3, 0, 3}, {20, 23, 0, 3}, {}, {0, -1, 0, 3}, {20, 15, 0, 3}},
    };
    // The source buffer is 8 x 8 and the destination 16 x 16 in each case. In the second case the
    // destination's right edge drops from 19 to 15, so the source's drops by the same 4, from 7 to
    // 3.
    for (const Case& c : cases) {
        UI::Rect s = c.s, d = c.d;
        UI::ClipBlitRects(s, d, {8, 8}, {16, 16}, c.clip);
        EXPECT_EQ(s.Width(), d.Width());
        EXPECT_EQ(s.Height(), d.Height());
        // For a case with nothing left only emptiness and equal sizes are required; the exact
        // edges listed in the table are not compared.
        if (c.sOut.IsEmpty()) {
            EXPECT_TRUE(s.IsEmpty() && d.IsEmpty());
            continue;
        }
        EXPECT_EQ(s, c.sOut);
        EXPECT_EQ(d, c.dOut);
    }
}

// Each row blends one source pixel onto one destination pixel, so rounding shows up exactly. In
// "premultiplied", the source's 0x40 is added to 128 x 127 / 255 = 63.75 cut to 63, giving 127, or
// 0x7F.
TEST(Blit, FlavoursTable)
{
    const std::uint32_t black = 0xFF000000u;
    struct Case {
        const char* name;
        // The blitters in the table share this signature, which lets one loop drive them all:
        // blend flag, source words, stride and rectangle, then destination words, stride and
        // top-left point, then the constant alpha.
        void (*blit)(bool, const std::uint32_t*, int, const UI::Rect&, std::uint32_t*, int, const UI::Point&,
                     std::uint8_t);
        // The premultiplied and "over" rows pass false and 0 here and still expect a composited
        // pixel, so neither argument may switch those blitters off.
        bool blend;
        std::uint8_t alpha;
        std::uint32_t src, dst, out;
    } cases[] = {
        {"copy keeps alpha", UI::BlitPixels, false, 255, 0x12345678u, black, 0x12345678u},
        {"transparent source", UI::BlitPixels, true, 255, 0x00FFFFFFu, black, black},
        {"opaque source", UI::BlitPixels, true, 255, 0xFF123456u, 0x00000000u, 0xFF123456u},
        {"alpha 128", UI::BlitPixels, true, 128, 0xFFFFFFFFu, black, 0xFF808080u},
        {"alpha 128 ignores flag", UI::BlitPixels, false, 128, 0xFFFFFFFFu, black, 0xFF808080u},
        {"max alpha weight 200", UI::BlitPixelsMaxAlpha, true, 255, 0x64FFFFFFu, 0x80000000u, 0x80C7C7C7u},
        {"max alpha opaque half", UI::BlitPixelsMaxAlpha, true, 255, 0x80102030u, 0x40000000u, 0x80102030u},
        {"premultiplied", UI::BlitPremultipliedPixels, false, 0, 0x80404040u, 0xFF808080u, 0xFF7F7F7Fu},
        {"premultiplied clear", UI::BlitPremultipliedPixels, false, 0, 0x00000000u, 0x80102030u, 0x80102030u},
        {"premultiplied opaque", UI::BlitPremultipliedPixels, false, 0, 0xFF405060u, 0x80102030u, 0xFF405060u},
        {"over", UI::BlitPixelsOver, false, 0, 0xFF0000FFu, 0x00FFFFFFu, 0xFF0000FFu},
    };
    for (const Case& c : cases) {
        std::uint32_t d = c.dst;
        c.blit(c.blend, &c.src, 1, {0, 0, 0, 0}, &d, 1, {0, 0}, c.alpha);
        EXPECT_EQ(d, c.out) << c.name;
    }
}

// The source is grey with alpha rising from 0 to 255, so each alpha value is blended once. Two
// identical calls must match word for word, which fails if dither state carries over from one call
// to the next.
TEST(Blit, DitherRestartsEveryCallAndOnlyDithersAtAlphaZero)
{
    Words src(256), first(256, 0xFF000000u), second(256, 0xFF000000u), plain(256, 0xFF000000u);
    for (int i = 0; i < 256; ++i)
        src[i] = (static_cast<std::uint32_t>(i) << 24) | 0x00808080u;
    const UI::Rect all{0, 255, 0, 0};
    UI::BlitPixelsDithered(true, src.data(), 256, all, first.data(), 256, {0, 0}, 0);
    UI::BlitPixelsDithered(true, src.data(), 256, all, second.data(), 256, {0, 0}, 0);
    EXPECT_EQ(first, second);
    UI::BlitPixels(true, src.data(), 256, all, plain.data(), 256, {0, 0}, 255);
    // Dithering may move a value by one level at most, yet must move more than 20 of the 256, or
    // it would be no different from the plain blend. Only the lowest channel is compared.
    int differing = 0;
    for (int i = 0; i < 256; ++i) {
        const int delta = static_cast<int>(first[i] & 0xFF) - static_cast<int>(plain[i] & 0xFF);
        EXPECT_LE(std::abs(delta), 1) << i;
        differing += delta != 0;
    }
    EXPECT_GT(differing, 20);
    // Any other alpha is the plain scaled-alpha blend.
    Words other(256, 0xFF000000u), reference(256, 0xFF000000u);
    UI::BlitPixelsDithered(true, src.data(), 256, all, other.data(), 256, {0, 0}, 255);
    EXPECT_EQ(other, plain);
    // With blending off, alpha 0 is a straight copy: the words arrive with their own alpha, and
    // nothing of the opaque black underneath remains.
    UI::BlitPixelsDithered(false, src.data(), 256, all, reference.data(), 256, {0, 0}, 0);
    EXPECT_EQ(reference, src);
}

// Runs the resize script on the same words and returns its pixels as the reference. The sizes go
// in as source width and height, then target width and height, followed by the filter's name.
Words Pillow(const Words& src, int sw, int sh, int tw, int th, const char* filter)
{
    return CanvasTest::RunWordOracle(
        "resize_oracle.py", {std::to_string(sw), std::to_string(sh), std::to_string(tw), std::to_string(th), filter},
        CanvasTest::WordLine(src));
}

// Returns the largest difference over the four 8-bit channels, alpha included. A size mismatch is
// reported but does not stop the function, so the loop is bounded by the shorter list.
int MaxChannelDifference(const Words& a, const Words& b)
{
    EXPECT_EQ(a.size(), b.size());
    int worst = 0;
    std::size_t where = 0;
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        for (int s = 0; s < 32; s += 8) {
            const int d = std::abs(static_cast<int>((a[i] >> s) & 0xFF) - static_cast<int>((b[i] >> s) & 0xFF));
            if (d > worst) {
                worst = d;
                where = i;
            }
        }
    // The tolerance check shows only a number, so the first pixel with the worst difference is
    // printed to help find the cause.
    if (worst > 0)
        std::cout << "largest difference at pixel " << where << ": " << std::hex << a[where] << " vs " << b[where]
                  << std::dec << "\n";
    return worst;
}

// Smooth content: one slow wave per channel. The box filter takes whole source pixels, so at a
// ratio such as 2.5 its spans sit up to a pixel off the exact fractional ones: the tolerance is
// about one pixel of the steepest gradient here (under 10 levels).
Words Smooth(int w, int h)
{
    Words px(static_cast<std::size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint32_t p = 0;
            for (int c = 0; c < 4; ++c) {
                // The wave stays between 7.5 and 247.5, so the rounded value fits in a byte and
                // cannot spill into the next channel. The channel number changes both frequency
                // and phase, so swapped channels would show.
                const double v = 127.5 + 120 * std::sin(0.02 * x * (c + 1) + 0.03 * y + c);
                p |= static_cast<std::uint32_t>(std::lround(v)) << (8 * c);
            }
            px[static_cast<std::size_t>(y) * w + x] = p;
        }
    return px;
}

// Scales the whole source onto the whole target with no clip, no blending and full alpha, so the
// result is the filter's output alone. The tests pair filter 0 with Pillow's "box" and 1 with
// "bilinear".
Words Stretch(const Words& src, int sw, int sh, int tw, int th, int filter)
{
    Words dst(static_cast<std::size_t>(tw) * th, 0u);
    UI::StretchBlitPixels({const_cast<std::uint32_t*>(src.data()), sw, {sw, sh}}, {0, sw - 1, 0, sh - 1},
                          {dst.data(), tw, {tw, th}}, {0, tw - 1, 0, th - 1}, {}, false, 255, filter);
    return dst;
}

TEST(StretchBlit, BoxHalvingAveragesBlocksLikePillow)
{
    // The fixed seed gives the same noise on each run. Noise is usable here because an exact
    // halving puts whole 2 x 2 blocks under each target pixel.
    std::mt19937 rng(9);
    Words src(16 * 12);
    for (auto& p : src)
        p = rng();
    const Words ours = Stretch(src, 16, 12, 8, 6, 0);
    EXPECT_LE(MaxChannelDifference(ours, Pillow(src, 16, 12, 8, 6, "box")), 1);
    // A 4 x 4 source halves into the means of its 2 x 2 blocks.
    const Words four{0, 4, 8, 8, 2, 6, 8, 8, 1, 1, 3, 3, 1, 1, 5, 5};
    // The first block is (0 + 4 + 2 + 6) / 4 = 3 and the last (3 + 3 + 5 + 5) / 4 = 4. The means
    // are whole numbers, so this holds under any rounding.
    EXPECT_EQ(Stretch(four, 4, 4, 2, 2, 0), (Words{3, 8, 1, 4}));
}

TEST(StretchBlit, SmoothScalingCloseToPillow)
{
    // Box tolerances: about one source pixel of gradient on both axes at these ratios.
    struct Case {
        int sw, sh, tw, th, filter;
        const char* pillow;
        int tolerance;
    } cases[] = {
        {30, 20, 12, 9, 0, "box", 8},
        {10, 8, 25, 19, 1, "bilinear", 2},
        {12, 12, 24, 24, 1, "bilinear", 2},
        // Wider than one chunk of column mappings.
        {700, 4, 300, 3, 0, "box", 13},
        {200, 3, 520, 5, 1, "bilinear", 2},
    };
    for (const Case& c : cases) {
        const Words src = Smooth(c.sw, c.sh);
        const Words ours = Stretch(src, c.sw, c.sh, c.tw, c.th, c.filter);
        EXPECT_LE(MaxChannelDifference(ours, Pillow(src, c.sw, c.sh, c.tw, c.th, c.pillow)), c.tolerance)
            << c.sw << "x" << c.sh << " -> " << c.tw << "x" << c.th;
        // Computing only the right part (other chunk boundaries) gives the same pixels.
        Words part(ours.size(), 0u);
        // The target rectangle stays the full one and only the clip starts at a third of the
        // width, for instance column 100 of 300. A mapping computed relative to the clip would
        // shift the pixels.
        UI::StretchBlitPixels({const_cast<std::uint32_t*>(src.data()), c.sw, {c.sw, c.sh}}, {0, c.sw - 1, 0, c.sh - 1},
                              {part.data(), c.tw, {c.tw, c.th}}, {0, c.tw - 1, 0, c.th - 1},
                              UI::Rect{c.tw / 3, c.tw - 1, 0, c.th - 1}, false, 255, c.filter);
        for (int y = 0; y < c.th; ++y)
            for (int x = c.tw / 3; x < c.tw; ++x)
                ASSERT_EQ(part[y * c.tw + x], ours[y * c.tw + x]) << x << "," << y;
    }
}

TEST(StretchBlit, ClipLimitsPixelsButKeepsTheMapping)
{
    const Words src = Smooth(16, 16);
    const Words whole = Stretch(src, 16, 16, 8, 8, 0);
    Words clipped(64, 0u);
    UI::StretchBlitPixels({const_cast<std::uint32_t*>(src.data()), 16, {16, 16}}, {0, 15, 0, 15}, {clipped.data(), 8, {8, 8}},
                          {0, 7, 0, 7}, UI::Rect{2, 4, 1, 6}, false, 255, 0);
    // Inside the clip the pixels must equal those of the unclipped stretch, not a picture squeezed
    // into the clip; outside it the initial zeros must survive.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(clipped[y * 8 + x], (x >= 2 && x <= 4 && y >= 1 && y <= 6) ? whole[y * 8 + x] : 0u);
    // Equal sizes are a blit, here blended at 128.
    std::uint32_t white = 0xFFFFFFFFu, dst = 0xFF000000u;
    UI::StretchBlitPixels({&white, 1, {1, 1}}, {0, 0, 0, 0}, {&dst, 1, {1, 1}}, {0, 0, 0, 0}, {}, true, 128, 0);
    EXPECT_EQ(dst, 0xFF808080u);
}

TEST(DIBSection, CopiesAreIndependentAndMovesReleaseOnce)
{
    UI::Native::DIBSection a({3, 2}, 1.5f);
    ASSERT_NE(a.bits, nullptr);
    EXPECT_EQ(a.stride, 3);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(a.bits[i], 0u);
    a.bits[4] = 0xDEADBEEFu;
    UI::Native::DIBSection b(a);
    EXPECT_EQ(b.bits[4], 0xDEADBEEFu);
    b.bits[4] = 1;
    EXPECT_EQ(a.bits[4], 0xDEADBEEFu);
    UI::Native::DIBSection c({1, 1}, 1.0f);
    // Moves onto a section that already holds a 1 x 1 bitmap, so the target must take over the
    // pixels and the scale in place of its own.
    c = std::move(a);
    // Reading the moved-from section is deliberate: its handle must be null, so that the bitmap is
    // not held by two objects.
    EXPECT_EQ(a.bitmap, nullptr);
    EXPECT_EQ(c.bits[4], 0xDEADBEEFu);
    EXPECT_EQ(c.scale, 1.5f);
}

TEST(DIBits, CropOverlayAndLogicalRect)
{
    auto bits = UI::DIBits::Create({4, 4});
    for (int i = 0; i < 16; ++i)
        bits->pixels[i] = static_cast<std::uint32_t>(i);
    // The rectangle is first cut to the bits, leaving columns 0 to 2 and rows 0 to 1. The crop's
    // rows are packed 3 wide, so index 3 is source pixel (0, 1), value 4.
    const UI::DIBits crop = bits->Crop({-5, 2, -5, 1});
    EXPECT_EQ(crop.size, (UI::Size{3, 2}));
    EXPECT_EQ(crop.pixels[3], 4u);
    EXPECT_EQ(crop.pixels[5], 6u);
    // A crop wholly outside gives size (-1, -1), as does creating bits with a negative height, so
    // callers can test one value for both.
    EXPECT_EQ(bits->Crop({10, 12, 0, 1}).size, (UI::Size{-1, -1}));
    EXPECT_EQ(UI::DIBits::Create({3, -2})->size, (UI::Size{-1, -1}));

    auto px = UI::DIBits::Create({2, 1});
    px->pixels[0] = 0xFF123456u;
    px->pixels[1] = 0x40123456u;
    // With true the two alphas are multiplied: 0x40 x 0x80 / 255 is 32, or 0x20. With false,
    // below, the pixel ends at alpha 0xFF although the overlay's is 0x80.
    px->ApplyColorOverlay(0x80FF0000u, true);
    EXPECT_EQ(px->pixels[0], 0x80FF0000u);
    EXPECT_EQ(px->pixels[1], 0x20FF0000u);
    px->pixels[0] = 0xFF123456u;
    px->ApplyColorOverlay(0x80FF0000u, false);
    EXPECT_EQ(px->pixels[0], 0xFFFF0000u);

    auto big = UI::DIBits::Create({200, 100});
    big->scale = 2.0f;
    EXPECT_EQ(big->GetLogicalRect(), (UI::Rect{0, 99, 0, 49}));
    auto odd = UI::DIBits::Create({100, 10});
    odd->scale = 1.5f;
    // 100 / 1.5 is 66.67 logical units; a last column of 66 means 67 columns, so the partly
    // covered one is counted.
    EXPECT_EQ(odd->GetLogicalRect().right, 66);
}

} // namespace

// The drawn span of a row: every width up to three groups of four, with the drawn pixels at
// each place a group boundary can put them (alone, in pairs, at both ends), and rows that are
// clear throughout.
TEST(Blit, DrawnSpanFindsTheFirstAndLastPixelThatIsNotClear)
{
    // Here a is the first drawn pixel and b the last, while a = -1 stands for a clear row. Width 0
    // is included, where the row has no element to read.
    for (int width = 0; width <= 13; ++width)
        for (int a = -1; a < width; ++a)
            for (int b = a; b < width; ++b) {
                std::vector<std::uint32_t> row(static_cast<std::size_t>(width), 0u);
                if (a >= 0) {
                    // One end has only alpha bits set and the other only a colour bit, so a pixel
                    // counts as drawn if any bit is set. When a equals b the second write wins,
                    // leaving a pixel with zero alpha that must still be found.
                    row[static_cast<std::size_t>(a)] = 0x01000000u;
                    row[static_cast<std::size_t>(b)] = 0x00000001u;
                }
                // -7 can never be a right answer, so a result that is left unwritten fails the
                // checks.
                int first = -7, last = -7;
                UI::FindDrawnSpan(row.data(), width, first, last);
                if (a < 0) {
                    EXPECT_EQ(first, width) << width;
                    EXPECT_EQ(last, width) << width;
                } else {
                    EXPECT_EQ(first, a) << width << " " << a << " " << b;
                    // The span is half-open: last is one past the final drawn pixel, so last -
                    // first is its length. A clear row gives width for both, hence length 0.
                    EXPECT_EQ(last, b + 1) << width << " " << a << " " << b;
                }
                // b has no meaning in a clear row, so one pass is enough before a moves on to 0.
                if (a < 0)
                    break;
            }
}
