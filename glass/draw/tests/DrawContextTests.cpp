/*
 * Draws small scenes into an in-memory canvas and compares the resulting pixels with values worked
 * out by hand, with a second drawing or with a numpy script. Each Target owns one canvas; a test
 * sets its scale, offset and clip first, then makes a draw context on it and reads the buffer
 * back. Sizes given to the context are in points, while At and Count work in device pixels, so
 * expected counts grow with the square of the scale.
 */
#include "glass/draw/DrawContext.h"

#include "canvas/draw/BaseMemoryDrawContext.h"
#include "canvas/draw/DIBSection.h"
#include "tools/testsupport/NumpyOracle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

namespace {

using Glass::Color;
using Rect = Glass::DrawContext::Rect;
using Point = Glass::DrawContext::Point;

struct Target {
    UI::BaseMemoryDrawContext canvas{XqCore::Private::String("glass")};
    // The size is in points: 20 × 20 at scale 2 gives 40 × 40 pixels.
    Target(int w, int h, float scale = 1.0f) { canvas.Resize({w, h}, scale); }
    const UI::Native::DIBSection& Buffer() const { return *canvas.GetBuffer(); }
    std::uint32_t At(int x, int y) const { return Buffer().bits[y * Buffer().stride + x]; }
    int Count(std::uint32_t v) const
    {
        int n = 0;
        const auto& b = Buffer();
        // Walks whole rows by stride, which is counted in pixels, so any padding at the end of a
        // row is included.
        for (int i = 0; i < b.stride * b.size.height; ++i)
            n += b.bits[i] == v;
        return n;
    }
    int NonZero() const { return Buffer().stride * Buffer().size.height - Count(0u); }
};

TEST(GlassDrawContext, DefaultsOpacityAndColourBytes)
{
    {
        // A new context fills invisibly and strokes an opaque white outline.
        Target t(20, 20);
        Vuzizi::DrawContext dc(t.canvas);
        dc.FillRect(Rect(2, 2, 10, 10));
        EXPECT_EQ(t.NonZero(), 0);
        dc.StrokeRect(Rect(2.5f, 2.5f, 10, 10));
        // A one-pixel outline centred on 2.5 and 12.5 fills pixels 2 to 12 in both directions: 11
        // × 11 less the inner 9 × 9 is 40. Half-pixel positions keep it from spreading over two
        // pixels.
        EXPECT_EQ(t.Count(0xFFFFFFFFu), 40);
        EXPECT_EQ(t.At(2, 2), 0xFFFFFFFFu);
        EXPECT_EQ(t.At(5, 5), 0u);
    }
    for (const float scale : {1.0f, 2.0f}) {
        // A point of stroke width 0 is one device pixel, gamma mask or not.
        Target t(20, 20, scale);
        Vuzizi::DrawContext dc(t.canvas);
        dc.strokeWidth = 0;
        dc.DrawPoint({5.2f, 6.7f});
        EXPECT_EQ(t.Count(0xFFFFFFFFu), 1) << scale;
        // The pixel is the one that contains the point: (5, 6) at scale 1, and (10, 13) at scale
        // 2, from 10.4 and 13.4.
        EXPECT_EQ(t.At(static_cast<int>(5.2f * scale), static_cast<int>(6.7f * scale)), 0xFFFFFFFFu) << scale;
        dc.strokeWidth = 2;
        dc.DrawPoint({15, 15});
        // Width 2 makes a square of 2 × 2 points, 4 pixels at scale 1 and 16 at scale 2. The added
        // 1 is the pixel of the first point, which the square does not touch.
        EXPECT_EQ(t.Count(0xFFFFFFFFu), 1 + static_cast<int>(4 * scale * scale)) << scale;
    }
    struct Case {
        Color fill;
        float opacity;
        std::uint32_t pixel; // premultiplied BGRA as one little-endian word
    };
    // Colour alpha and opacity multiply, then scale the colour: 0.5 × 255 rounds to 128 (0x80) and
    // 0.5 × 0.5 × 255 to 64 (0x40), in both alpha and red. A negative component counts as 0.
    const Case cases[] = {
        {{1, 0, 0, 1}, 0.5f, 0x80800000u},
        {{1, 0, 0, 0.5f}, 0.5f, 0x40400000u},
        // Components beyond 1 stay at 255 instead of wrapping to their low 8 bits.
        {{2, 0, 0, 2}, 1.0f, 0xFFFF0000u},
        {{-1, 0.5f, 0, 1}, 1.0f, 0xFF008000u},
    };
    for (const Case& c : cases) {
        Target t(4, 4);
        Vuzizi::DrawContext dc(t.canvas);
        dc.fillColor = c.fill;
        dc.opacity = c.opacity;
        dc.FillRect(Rect(0, 0, 4, 4));
        EXPECT_EQ(t.At(1, 1), c.pixel) << c.fill.red << " " << c.opacity;
    }
}

TEST(GlassDrawContext, SurfaceScaleOffsetAndClip)
{
    {
        // At scale 2 a 10 × 10 rectangle covers 20 × 20 pixels.
        Target t(30, 30, 2.0f);
        Vuzizi::DrawContext dc(t.canvas);
        dc.fillColor = {0, 0, 1, 1};
        dc.FillRect(Rect(0, 0, 10, 10));
        EXPECT_EQ(t.Count(0xFF0000FFu), 400);
        // Equal counts show that no pixel outside the square, or at its edge, took another colour.
        EXPECT_EQ(t.NonZero(), 400);
    }
    {
        // The offset moves what is drawn, not the clip.
        Target t(30, 30, 2.0f);
        t.canvas.SetOffset({5, 5});
        t.canvas.SetClipRect({0, 7, 0, 7}); // 8 × 8 logical, inclusive
        Vuzizi::DrawContext dc(t.canvas);
        dc.fillColor = {1, 1, 1, 1};
        dc.FillRect(Rect(0, 0, 1, 1));
        // The offset is in points as well: 5 at scale 2 moves the origin to pixel 10, and one
        // square point fills 2 × 2 pixels.
        EXPECT_EQ(t.At(10, 10), 0xFFFFFFFFu);
        EXPECT_EQ(t.At(9, 9), 0u);
        EXPECT_EQ(t.Count(0xFFFFFFFFu), 4);
        // With the offset this rectangle starts at the canvas corner and covers all of it, so the
        // clip alone limits the result to 8 × 2 = 16 pixels each way.
        dc.FillRect(Rect(-5, -5, 30, 30));
        EXPECT_EQ(t.Count(0xFFFFFFFFu), 16 * 16);
    }
    {
        // An empty clip draws nothing, and the frame goes on with the next context.
        Target t(10, 10);
        // The order is left, right, top, bottom with inclusive ends; left 3 beyond right 2 makes
        // it empty.
        t.canvas.SetClipRect({3, 2, 0, 9});
        Vuzizi::DrawContext dc(t.canvas);
        dc.fillColor = {1, 1, 1, 1};
        dc.FillRect(Rect(0, 0, 10, 10));
        EXPECT_EQ(t.NonZero(), 0);
    }
    // A buffer without pixels gives an empty surface.
    EXPECT_FALSE(Vuzizi::MakeBitmapSurface({}, nullptr).canvas);
}

TEST(GlassDrawContext, StrokeGammaFollowsScaleWidthAndLightening)
{
    struct Case {
        float scale;
        float width;
        bool lighten;
        float gamma;
    };
    // The values fit 1 - 0.35 / p² for normal and 1 + 0.45 / p² for lightened strokes, where p is
    // scale × width but at least 1. Scale 2 gives 1 - 0.35 / 4 = 0.9125, width 4 gives 1 + 0.45 /
    // 16 = 1.028125, and width 0.5 is treated like 1.
    const Case cases[] = {{1, 1, false, 0.65f}, {2, 1, false, 0.9125f}, {1, 1, true, 1.45f}, {1, 0.5f, false, 0.65f},
                          {1, 4, true, 1.028125f}};
    for (const Case& c : cases) {
        Target t(4, 4, c.scale);
        Vuzizi::DrawContext dc(t.canvas);
        dc.strokeWidth = c.width;
        dc.lightenThinStrokes = c.lighten;
        EXPECT_FLOAT_EQ(dc.StrokeGamma(), c.gamma) << c.scale << " " << c.width;
    }
}

// The drawn colours of row or column `line` as text, for the oracle.
std::string Channels(const Target& t, bool alongX, int line, int count)
{
    std::ostringstream out;
    // Each pixel is written as its whole 32-bit word in decimal. Swapping the arguments of At
    // turns the walk along a row into one down a column.
    for (int i = 0; i < count; ++i)
        out << (alongX ? t.At(i, line) : t.At(line, i)) << ' ';
    return out.str();
}

TEST(GlassDrawContext, GradientAnglesAgainstALinearInterpolation)
{
    Glass::LinearGradient gradient;
    // Positions play no part: the stops are spread evenly.
    gradient.stops = {{{1, 0, 0, 1}, Glass::FlexFloat{}}, {{0, 1, 0, 1}, std::nullopt}, {{0, 0, 1, 1}, std::nullopt}};
    struct Case {
        float angle;
        bool alongX;
        bool reversed; // first stop at the far end
    };
    // Angle 0 runs upwards, so the first stop is at the bottom; 90 runs to the right, 180
    // downwards and -90 to the left. 450 must match 90, a full turn less.
    const Case cases[] = {{0, false, true}, {90, true, false}, {-90, true, true}, {450, true, false}, {180, false, false}};
    for (const Case& c : cases) {
        Target t(60, 60);
        Vuzizi::DrawContext dc(t.canvas);
        gradient.angle = c.angle;
        dc.FillGradient(gradient, Rect(0, 0, 60, 60), Glass::Float4Dim(0.0f));
        const std::string line = Channels(t, c.alongX, 30, 60);
        // The script samples at pixel centres, (i + 0.5) / 60, with red at 0, green at 0.5 and
        // blue at 1. The first pixel has t = 0.0083 and expects red near 250.75, not 255. For
        // reversed cases t is mirrored.
        const std::vector<double> worst = XqTest::RunNumberOracle(
            std::string(XqTest::kNumpyPrelude) + XqTest::kRampOracle +
                "t = (np.arange(60) + 0.5) / 60\n"
                "if sys.argv[1] == '1': t = 1 - t\n"
                "out([ramp_error(L[0], t, [[255, 0, 0], [0, 255, 0], [0, 0, 255]])])\n",
            line + "\n", {c.reversed ? "1" : "0"});
        // The assertion ends the test when the script returns no number, since the next line reads
        // the first element.
        ASSERT_EQ(worst.size(), 1u) << c.angle;
        EXPECT_LE(worst[0], 2.0) << c.angle;
    }
}

TEST(GlassDrawContext, GradientFillsClampTheirRadiiAndTakeTheFillAlpha)
{
    // Radius 50 on 100 × 40 becomes 20 for the gradient; the rounded fill hands 50 on and the
    // kit shrinks the radii together, which on this shape is the same 20.
    Target gradient(100, 40), plain(100, 40);
    {
        Vuzizi::DrawContext dc(gradient.canvas);
        dc.antiAlias = true;
        Glass::LinearGradient g;
        // Two equal stops give a constant colour, so the alpha compared below shows the rounded
        // shape alone.
        g.stops = {{{1, 1, 1, 1}, std::nullopt}, {{1, 1, 1, 1}, std::nullopt}};
        dc.FillGradient(g, Rect(0, 0, 100, 40), Glass::Float4Dim(std::array<float, 4>{50, 50, 50, 50}));
    }
    {
        Vuzizi::DrawContext dc(plain.canvas);
        dc.antiAlias = true;
        dc.fillColor = {1, 1, 1, 1};
        dc.FillRoundedRect(Rect(0, 0, 100, 40), Glass::Float4Dim(20.0f));
    }
    // The assertion stops at the first pixel that differs instead of reporting up to 4000 of them.
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 100; ++x)
            ASSERT_NEAR(static_cast<int>(gradient.At(x, y) >> 24), static_cast<int>(plain.At(x, y) >> 24), 1) << x << "," << y;
    // The centre of pixel (0, 0) lies about 27.6 from the arc's centre at (20, 20), outside radius
    // 20; at x = 20 the straight top edge begins and the pixel is full.
    EXPECT_EQ(gradient.At(0, 0), 0u);
    EXPECT_EQ(gradient.At(20, 0) >> 24, 0xFFu);

    // Between two points: the fill colour's alpha scales the gradient; alpha 0 draws nothing.
    for (float alpha : {0.5f, 0.0f}) {
        Target t(10, 10);
        Vuzizi::DrawContext dc(t.canvas);
        dc.fillColor = {1, 1, 1, alpha};
        dc.FillGradientBetween(Rect(0, 0, 10, 10), {0, 0}, {10, 0}, {{1, 1, 1, 1}, {1, 1, 1, 1}},
                               Glass::Float4Dim(0.0f));
        // White stops times a fill alpha of 0.5 give 127.5, rounded to 128.
        EXPECT_EQ(t.At(5, 5) >> 24, alpha > 0 ? 128u : 0u);
    }
}

TEST(GlassDrawContext, DegenerateCallsDrawNothingAndTheFrameGoesOn)
{
    // Each entry pairs a name for the failure message with one call whose input has no drawable
    // area or is not finite.
    const std::vector<std::pair<const char*, std::function<void(Vuzizi::DrawContext&)>>> cases = {
        {"NaN rectangle", [](auto& dc) { dc.FillRect(Rect(NAN, 0, 5, 5)); }},
        {"NaN rounded", [](auto& dc) { dc.FillRoundedRect(Rect(0, 0, NAN, 5), Glass::Float4Dim(2.0f)); }},
        {"zero-size gradient",
         [](auto& dc) {
             Glass::LinearGradient g;
             g.stops = {{{1, 1, 1, 1}, std::nullopt}};
             dc.FillGradient(g, Rect(0, 0, 0, 0), Glass::Float4Dim(0.0f));
         }},
        {"gradient without stops", [](auto& dc) { dc.FillGradient({}, Rect(0, 0, 5, 5), Glass::Float4Dim(0.0f)); }},
        {"infinite ellipse", [](auto& dc) { dc.StrokeEllipse(Rect(0, 0, INFINITY, 5)); }},
        {"NaN line", [](auto& dc) { dc.DrawLine({NAN, 0}, {3, 3}); }},
        {"zero-size image",
         [](auto& dc) {
             const std::uint32_t px = 0xFFFFFFFFu;
             // One pixel is enough for a 1 × 1 image at scale 1; a shorter buffer would make the
             // constructor throw. The image itself is valid, and it is the empty destination that
             // is tested.
             dc.DrawImage(Glass::Image(std::span(&px, 1), {1, 1}, 1), Rect(0, 0, 1, 1), Rect(0, 0, 0, 0));
         }},
        {"NaN text point", [](auto& dc) { dc.DrawText(Glass::Typeface(), "x", {NAN, 5}, 0); }},
    };
    for (const auto& [name, draw] : cases) {
        Target t(10, 10);
        Vuzizi::DrawContext dc(t.canvas);
        dc.fillColor = {1, 1, 1, 1};
        dc.antiAlias = true;
        draw(dc);
        EXPECT_EQ(t.NonZero(), 0) << name;
        // An ordinary fill through the same context must still reach all 100 pixels, which shows
        // that the call before it left neither a broken state nor a failed canvas.
        dc.FillRect(Rect(0, 0, 10, 10));
        EXPECT_EQ(t.Count(0xFFFFFFFFu), 100) << name;
        EXPECT_FALSE(dc.GetSkiaCanvas()->HasFailed()) << name;
    }
}

} // namespace
