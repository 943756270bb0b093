#include "canvas/draw/AGGRenderHelper.h"
#include "canvas/draw/Blit.h"
#include "canvas/draw/PixelBlend.h"
#include "canvas/draw/PixelShapes.h"

#include "canvas/draw/tests/OracleWords.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

using CanvasTest::Words;

// Random words with the alpha bytes 0 and 255 over-represented: the blends' special cases.
Words RandomPixels(std::size_t n, std::uint32_t seed)
{
    std::mt19937 rng(seed);
    Words w(n);
    for (std::size_t i = 0; i < n; ++i) {
        std::uint32_t p = rng();
        const unsigned pick = rng() % 4;
        if (pick == 0)
            p &= 0x00FFFFFFu;
        else if (pick == 1)
            p |= 0xFF000000u;
        w[i] = p;
    }
    return w;
}

Words Oracle(const Words& dst, const Words& src, int op, int alpha)
{
    return CanvasTest::RunWordOracle("blend_oracle.py", {},
                                     CanvasTest::WordLine(dst) + CanvasTest::WordLine(src) + std::to_string(op) + " " +
                                         std::to_string(alpha) + "\n");
}

constexpr int kWidth = 64;
constexpr int kHeight = 32;
const UI::Rect kAll{0, kWidth - 1, 0, kHeight - 1};
const int kAlphas[] = {0, 1, 127, 128, 200, 254, 255};

TEST(PixelBlend, BlendPixelMatchesNumpyAtEveryAlpha)
{
    const Words dst = RandomPixels(kWidth * kHeight, 1), src = RandomPixels(kWidth * kHeight, 2);
    for (int a : kAlphas) {
        Words out(dst.size());
        for (std::size_t i = 0; i < dst.size(); ++i)
            out[i] = UI::BlendPixel(dst[i], src[i], static_cast<std::uint8_t>(a));
        EXPECT_EQ(out, Oracle(dst, src, 0, a)) << "alpha " << a;
        Words four = dst;
        for (std::size_t i = 0; i + 4 <= four.size(); i += 4)
            UI::BlendPixels4(&four[i], &src[i], static_cast<std::uint8_t>(a));
        EXPECT_EQ(four, out);
    }
    // Opaque white at 254 over opaque black.
    EXPECT_EQ(UI::BlendPixel(0xFF000000u, 0xFFFFFFFFu, 254), 0xFFFDFDFDu);
}

// The blends' rounding without nearbyint rounds as it does: every float about the first halves and
// at the top of the byte range, every half up to 2^22 and the edge where nearbyint takes over.
TEST(PixelBlend, RoundEvenRoundsAsNearbyint)
{
    int wrong = 0;
    const auto check = [&wrong](float v) {
        wrong += UI::RoundEven(v) != static_cast<int>(std::nearbyint(v));
        wrong += UI::RoundEven(-v) != static_cast<int>(std::nearbyint(-v));
    };
    for (const auto& [from, to] : {std::pair{0.5f, 2.0f}, std::pair{128.0f, 512.0f}})
        for (float v = from; v < to; v = std::nextafter(v, to))
            check(v);
    for (int k = 0; k < (1 << 22); ++k)
        check(static_cast<float>(k) + 0.5f);
    for (float v = 4194300.0f; v <= 4194320.0f; v = std::nextafter(v, 1e7f))
        check(v);
    check(0.0f);
    check(123456789.0f);
    EXPECT_EQ(wrong, 0);
}

// Every destination alpha under every coverage, of one colour at several alphas and of a colour
// per pixel; spans of odd lengths take their last pixels one at a time.
TEST(PixelBlend, StraightOverSpansMatchNumpyAtEveryAlphaAndCoverage)
{
    Words dst = RandomPixels(65536, 3);
    std::vector<std::uint8_t> covers(dst.size());
    for (std::size_t i = 0; i < dst.size(); ++i) {
        dst[i] = (dst[i] & 0x00FFFFFFu) | static_cast<std::uint32_t>(i >> 8) << 24;
        covers[i] = static_cast<std::uint8_t>(i);
    }
    const auto oracle = [&](const Words& colours) {
        Words coverWords(covers.begin(), covers.end());
        return CanvasTest::RunWordOracle("straight_over_oracle.py", {},
                                         CanvasTest::WordLine(dst) + CanvasTest::WordLine(colours) +
                                             CanvasTest::WordLine(coverWords));
    };
    for (const std::uint32_t colour : {0xFF3A7BC4u, 0xC8F01080u, 0x80FFFFFFu, 0x01000000u, 0x00FFFFFFu}) {
        SCOPED_TRACE(colour);
        Words out = dst;
        for (std::size_t at = 0, length = 1; at < out.size(); at += length, length = length % 37 + 3)
            UI::BlendStraightOverSpan(&out[at], &covers[at], static_cast<int>(std::min(length, out.size() - at)),
                                      colour);
        EXPECT_EQ(out, oracle(Words(dst.size(), colour)));
        // The one-pixel blend agrees wherever the source shows.
        Words one = dst;
        for (std::size_t i = 0; i < one.size(); ++i)
            if (const int alpha = static_cast<int>((colour >> 24) * covers[i] + 127) / 255; alpha != 0)
                UI::BlendStraightOver(reinterpret_cast<std::uint8_t*>(&one[i]), static_cast<std::uint8_t>(colour >> 16),
                                      static_cast<std::uint8_t>(colour >> 8), static_cast<std::uint8_t>(colour), alpha);
        EXPECT_EQ(one, out);
    }
    const Words colours = RandomPixels(dst.size(), 4);
    Words out = dst;
    for (std::size_t at = 0, length = 2; at < out.size(); at += length, length = length % 41 + 5)
        UI::BlendStraightOverSpan(&out[at], &covers[at], static_cast<int>(std::min(length, out.size() - at)),
                                  &colours[at]);
    EXPECT_EQ(out, oracle(colours));
}

// A premultiplied colour over premultiplied pixels at their coverages: spans of every length up to
// 40 (two pixels a register and the odd one), at every coverage, opaque and translucent colours.
TEST(PixelBlend, PremultipliedCoveredSpansMatchNumpyAtEveryCoverage)
{
    Words dst = RandomPixels(65536, 5);
    std::vector<std::uint8_t> covers(dst.size());
    for (std::size_t i = 0; i < dst.size(); ++i) {
        // Premultiplied: no colour byte above the alpha.
        const std::uint32_t a = dst[i] >> 24;
        std::uint32_t p = a << 24;
        for (int shift = 0; shift <= 16; shift += 8)
            p |= (((dst[i] >> shift) & 0xFFu) * a / 255u) << shift;
        dst[i] = p;
        covers[i] = static_cast<std::uint8_t>(i * 7 + (i >> 8));
    }
    for (const std::uint32_t colour : {0xFF3A7BC4u, 0xC8B00C70u, 0x80808080u, 0x01010000u, 0x00000000u}) {
        SCOPED_TRACE(colour);
        Words out = dst;
        for (std::size_t at = 0, length = 1; at < out.size(); at += length, length = length % 40 + 1)
            UI::BlendPremultipliedCoveredSpan(reinterpret_cast<std::uint8_t*>(&out[at]), &covers[at],
                                              static_cast<int>(std::min(length, out.size() - at)),
                                              static_cast<std::uint8_t>(colour >> 16),
                                              static_cast<std::uint8_t>(colour >> 8),
                                              static_cast<std::uint8_t>(colour), static_cast<std::uint8_t>(colour >> 24));
        const Words coverWords(covers.begin(), covers.end());
        EXPECT_EQ(out, CanvasTest::RunWordOracle("premultiplied_span_oracle.py", {},
                                                 CanvasTest::WordLine(dst) + CanvasTest::WordLine(Words(dst.size(), colour)) +
                                                     CanvasTest::WordLine(coverWords)));
    }
}

TEST(PixelBlend, FillRectMatchesNumpyAtEveryAlpha)
{
    const Words dst = RandomPixels(kWidth * kHeight, 3);
    for (int a : kAlphas) {
        Words out = dst;
        UI::FillRectPixels(out.data(), kWidth, kAll, kAll, 0xFF20C0F0u, static_cast<std::uint8_t>(a));
        EXPECT_EQ(out, Oracle(dst, {0xFF20C0F0u}, 1, a)) << "alpha " << a;
    }
    // Alpha 0 rounds x * 255 / 256 half to even and keeps alpha.
    Words w{0x80FF0180u, 0x00000081u};
    UI::FillRectPixels(w.data(), 2, {0, 1, 0, 0}, {0, 1, 0, 0}, 0xFFFFFFFFu, 0);
    EXPECT_EQ(w[0], 0x80FE0180u);
    EXPECT_EQ(w[1], 0x00000080u);
}

TEST(PixelBlend, BlendOverMatchesNumpy)
{
    const Words dst = RandomPixels(kWidth * kHeight, 4), src = RandomPixels(kWidth * kHeight, 5);
    Words out(dst.size());
    for (std::size_t i = 0; i < dst.size(); ++i)
        out[i] = UI::BlendOver(dst[i], src[i]);
    const Words expected = Oracle(dst, src, 2, 0);
    ASSERT_EQ(out.size(), expected.size());
    for (std::size_t i = 0; i < out.size(); ++i)
        EXPECT_EQ(out[i], expected[i]) << std::hex << dst[i] << " under " << src[i];
}

TEST(PixelBlend, BlitWithBlendingMatchesNumpyAtEveryAlpha)
{
    const Words dst = RandomPixels(kWidth * kHeight, 6), src = RandomPixels(kWidth * kHeight, 7);
    for (int a : kAlphas) {
        Words out = dst;
        UI::BlitPixels(true, src.data(), kWidth, kAll, out.data(), kWidth, {0, 0}, static_cast<std::uint8_t>(a));
        EXPECT_EQ(out, Oracle(dst, src, 3, a)) << "alpha " << a;
    }
}

// Premultiplied layers as the software compositor blends them: runs of clear pixels (all zero),
// of some clear with colour bits, opaque and translucent ones, some with channels above their
// alpha (the sums saturate), in and across groups of eight, into a sub-rectangle that leaves a
// ragged end on each row; at every vector width this processor runs.
TEST(PixelBlend, PremultipliedBlitMatchesNumpyOverClearRunsAtEveryVectorWidth)
{
    std::mt19937 rng(8);
    Words src(kWidth * kHeight);
    for (std::size_t i = 0; i < src.size();) {
        const std::size_t run = std::min<std::size_t>(1 + rng() % 20, src.size() - i);
        const unsigned kind = rng() % 5;
        for (std::size_t k = 0; k < run; ++k, ++i) {
            const std::uint32_t a = kind == 0 ? 0u : kind == 1 ? 255u : 1u + rng() % 254u;
            const std::uint32_t colour = kind == 0 ? (rng() % 8 == 0 ? rng() & 0x00FFFFFFu : 0u) : rng() & 0x00FFFFFFu;
            // Premultiplied: no channel above alpha, but for the last kind.
            std::uint32_t p = a << 24;
            for (int shift = 0; shift <= 16; shift += 8)
                p |= (kind == 4 ? (colour >> shift) & 0xFFu : std::min((colour >> shift) & 0xFFu, a)) << shift;
            src[i] = kind == 0 ? colour : p;
        }
    }
    const Words dst = RandomPixels(kWidth * kHeight, 9);
    const UI::Rect part{3, kWidth - 6, 1, kHeight - 2};
    Words expected = Oracle(dst, src, 4, 255);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            if (!part.Contains({x, y}))
                expected[static_cast<std::size_t>(y * kWidth + x)] = dst[static_cast<std::size_t>(y * kWidth + x)];
    const UI::BlitSimd supported = UI::SupportedBlitSimd();
    for (int level = 0; level <= static_cast<int>(supported); ++level) {
        const UI::BlitSimd before = UI::UseBlitSimd(static_cast<UI::BlitSimd>(level));
        Words out = dst;
        UI::BlitPremultipliedPixels(true, src.data(), kWidth, part, out.data(), kWidth, {part.left, part.top}, 255);
        UI::UseBlitSimd(before);
        EXPECT_EQ(out, expected) << "vector level " << level;
    }
}

TEST(PixelShapes, FillAndFrameStayInsideTheClip)
{
    Words px(8 * 8, 0xFF000000u);
    const UI::Rect clip{2, 7, 0, 7};
    UI::FillRectPixels(px.data(), 8, clip, {0, 3, 1, 2}, 0xFFFFFFFFu, 255);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(px[y * 8 + x], (x >= 2 && x <= 3 && y >= 1 && y <= 2) ? 0xFFFFFFFFu : 0xFF000000u) << x << "," << y;

    // Left edge clipped away: top, bottom and right edges only; corners blended once.
    Words frame(8 * 8, 0xFF000000u);
    UI::FrameRectPixels(frame.data(), 8, clip, {0, 5, 1, 4}, 0xFFFFFFFFu, 128);
    const std::uint32_t once = 0xFF000000u | 0x808080u;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            const bool edge = x >= 2 && x <= 5 && y >= 1 && y <= 4 && (y == 1 || y == 4 || x == 5);
            EXPECT_EQ(frame[y * 8 + x], edge ? once : 0xFF000000u) << x << "," << y;
        }
}

TEST(PixelShapes, RoundRectCoversEachPixelOnceAndIsSymmetric)
{
    // Half-transparent fill on black: a pixel drawn twice would come out brighter than the body.
    constexpr int W = 21, H = 15;
    Words px(W * H, 0xFF000000u);
    const UI::Rect all{0, W - 1, 0, H - 1};
    UI::FillRoundRectPixels(px.data(), W, all, all, 5, true, 0xFFFFFFFFu, 128);
    const std::uint32_t body = px[(H / 2) * W + W / 2];
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const std::uint32_t p = px[y * W + x];
            EXPECT_LE(p & 0xFF, body & 0xFF) << x << "," << y;
            EXPECT_EQ(p, px[y * W + (W - 1 - x)]) << x << "," << y;
            EXPECT_EQ(p, px[(H - 1 - y) * W + x]) << x << "," << y;
        }
    EXPECT_EQ(px[0], 0xFF000000u);                  // the corner itself lies outside the disc
    EXPECT_EQ(px[(H / 2) * W], body);               // the middle of the left side is full
    // A radius above half the height is limited to it: the fill reaches the middle row's ends.
    Words tall(W * 6, 0xFF000000u);
    UI::FillRoundRectPixels(tall.data(), W, all, {0, W - 1, 0, 5}, 100, true, 0xFFFFFFFFu, 255);
    EXPECT_EQ(tall[3 * W + W / 2], 0xFFFFFFFFu);
    EXPECT_EQ(tall[0], 0xFF000000u);
}

TEST(PixelShapes, LinesTable)
{
    struct Case {
        int x0, y0, x1, y1;
        std::vector<std::pair<int, int>> lit;
    } cases[] = {
        {0, 0, 0, 0, {{0, 0}}},
        {1, 2, 4, 2, {{1, 2}, {2, 2}, {3, 2}, {4, 2}}},
        {0, 0, 3, 3, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
        {0, 0, 4, 2, {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}}},
    };
    for (const Case& c : cases) {
        Words px(6 * 6, 0xFF000000u);
        UI::DrawLinePixels(c.x0, c.y0, c.x1, c.y1, UI::LineMode::Plain, 0xFFFFFFFFu, 255, px.data(), 6,
                           {0, 5, 0, 5});
        Words expected(6 * 6, 0xFF000000u);
        for (auto [x, y] : c.lit)
            expected[y * 6 + x] = 0xFFFFFFFFu;
        EXPECT_EQ(px, expected) << c.x0 << "," << c.y0 << " -> " << c.x1 << "," << c.y1;
    }
    // The anti-aliased mask is 0 on a horizontal line and grows away from it.
    Words mask(8 * 5, 0u);
    UI::DrawLinePixels(1, 2, 6, 2, UI::LineMode::Mask, 0, 255, mask.data(), 8, {0, 7, 0, 4});
    EXPECT_EQ(mask[2 * 8 + 3], 0xFF000000u);
    EXPECT_GT(mask[1 * 8 + 3] & 0xFF, 0u);
    EXPECT_EQ(mask[1 * 8 + 3], mask[3 * 8 + 3]);
    EXPECT_EQ(mask[0 * 8 + 3], 0u);
}

} // namespace
