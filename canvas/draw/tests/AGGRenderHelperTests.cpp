#include "canvas/draw/AGGInlineRenderer.h"
#include "canvas/draw/AGGMaskRenderer.h"
#include "canvas/draw/AGGRenderHelper.h"
#include "canvas/draw/DIBSection.h"
#include "canvas/draw/DIBits.h"
#include "canvas/draw/MemoryDrawContext.h"
#include "tools/testsupport/Python.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// A transparent BGRA block with a helper over it.
struct Canvas {
    explicit Canvas(int w, int h, float scale = 1.0f)
        : width(w), height(h), pixels(static_cast<std::size_t>(w) * h, 0u),
          helper(pixels.data(), UI::Size{w, h}, static_cast<unsigned>(w), scale, nullptr)
    {
    }
    std::uint8_t Alpha(int x, int y) const { return static_cast<std::uint8_t>(pixels[y * width + x] >> 24); }
    int width, height;
    std::vector<std::uint32_t> pixels;
    UI::AGGRenderHelperRGBA helper;
};

// Cairo draws the same path in device pixels; its coverage is the oracle.
std::vector<std::uint8_t> CairoAlpha(int w, int h, const std::function<void(cairo_t*)>& draw)
{
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgba(cr, 1, 1, 1, 1);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    cairo_set_miter_limit(cr, 4.0);
    draw(cr);
    cairo_surface_flush(surface);
    std::vector<std::uint8_t> alpha(static_cast<std::size_t>(w) * h);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            alpha[y * w + x] = static_cast<std::uint8_t>(reinterpret_cast<const std::uint32_t*>(data + y * stride)[x] >> 24);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    return alpha;
}

struct CoverageCase {
    std::string name;
    float scale;
    std::function<void(UI::AGGRenderHelperRGBA&)> agg;
    std::function<void(cairo_t*)> cairo;
};

// Coverage of filled and stroked paths, joins, arcs and dashes matches cairo's within a few levels
// on average and one partly covered edge pixel at worst (the two rasterisers sample differently).
TEST(AGGRenderHelper, CoverageMatchesCairo)
{
    const float star[2][5] = {{30, 42, 10, 50, 18}, {4, 52, 22, 22, 52}};
    const float zig[2][4] = {{6, 26, 40, 56}, {50, 10, 46, 12}};
    const float quad[2][4] = {{8, 52, 46, 12}, {8, 14, 50, 40}};
    const agg::rgba8 white(255, 255, 255, 255);
    const std::vector<CoverageCase> cases = {
        {"star non-zero", 1.0f, [&](auto& h) { h.FillPolygon(star[0], star[1], 5, white); },
         [&](cairo_t* cr) {
             cairo_move_to(cr, star[0][0], star[1][0]);
             for (int i = 1; i < 5; ++i)
                 cairo_line_to(cr, star[0][i], star[1][i]);
             cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
             cairo_fill(cr);
         }},
        {"polyline bevel joins at scale 1.5", 1.5f, [&](auto& h) { h.DrawPolyline(zig[0], zig[1], 4, 3.0f, 1.0f, white); },
         [&](cairo_t* cr) {
             cairo_scale(cr, 1.5, 1.5);
             cairo_move_to(cr, zig[0][0], zig[1][0]);
             for (int i = 1; i < 4; ++i)
                 cairo_line_to(cr, zig[0][i], zig[1][i]);
             cairo_set_line_join(cr, CAIRO_LINE_JOIN_BEVEL);
             cairo_set_line_width(cr, 3.0);
             cairo_stroke(cr);
         }},
        {"closed polygon miter joins", 1.0f, [&](auto& h) { h.DrawPolygon(quad[0], quad[1], 4, 2.5f, 1.0f, white); },
         [&](cairo_t* cr) {
             cairo_move_to(cr, quad[0][0], quad[1][0]);
             for (int i = 1; i < 4; ++i)
                 cairo_line_to(cr, quad[0][i], quad[1][i]);
             cairo_close_path(cr);
             cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
             cairo_set_line_width(cr, 2.5);
             cairo_stroke(cr);
         }},
        {"circle", 2.0f, [&](auto& h) { h.FillCircle(15.3f, 14.6f, 11.0f, white); },
         [&](cairo_t* cr) {
             cairo_arc(cr, 30.6, 29.2, 22.0, 0, 2 * M_PI);
             cairo_fill(cr);
         }},
        {"stroked circle", 1.0f, [&](auto& h) { h.StrokeCircle(30.0f, 30.0f, 2.0f, 20.0f, 1.0f, white); },
         [&](cairo_t* cr) {
             // Circles are polygons of 32 + round(sqrt(r)) corners.
             for (int i = 0; i < 36; ++i)
                 cairo_line_to(cr, 30 + 20 * std::cos(2 * M_PI * i / 36), 30 + 20 * std::sin(2 * M_PI * i / 36));
             cairo_close_path(cr);
             cairo_set_line_width(cr, 2.0);
             cairo_stroke(cr);
         }},
        {"arc counter-clockwise on screen", 1.0f,
         [&](auto& h) { h.StrokeArc(30.0f, 30.0f, 3.0f, 18.0f, 0.25f, 2.5f, white, 1.0f); },
         [&](cairo_t* cr) {
             // Arcs step by 2 acos(r / (r + 1/8)).
             const double step = 2 * std::acos(18.0 / 18.125);
             for (double a = -0.25; a > -2.5; a -= step)
                 cairo_line_to(cr, 30 + 18 * std::cos(a), 30 + 18 * std::sin(a));
             cairo_line_to(cr, 30 + 18 * std::cos(-2.5), 30 + 18 * std::sin(-2.5));
             cairo_set_line_width(cr, 3.0);
             cairo_stroke(cr);
         }},
        {"pie", 1.0f,
         [&](auto& h) { h.FillPie(30.0f, 30.0f, 22.0f, -0.5f, 2.0f, {}, {}, white); },
         [&](cairo_t* cr) {
             cairo_move_to(cr, 30, 30);
             cairo_arc_negative(cr, 30, 30, 22, 0.5, -2.0);
             cairo_close_path(cr);
             cairo_fill(cr);
         }},
        {"rounded rectangle, two radii", 1.0f,
         [&](auto& h) { h.FillRoundedRect(4.0f, 6.0f, 56.0f, 50.0f, 14.0f, 5.0f, white); },
         [&](cairo_t* cr) {
             cairo_new_sub_path(cr);
             cairo_arc(cr, 18, 20, 14, M_PI, 1.5 * M_PI);
             cairo_arc(cr, 51, 11, 5, 1.5 * M_PI, 2 * M_PI);
             cairo_arc(cr, 51, 45, 5, 0, 0.5 * M_PI);
             cairo_arc(cr, 18, 36, 14, 0.5 * M_PI, M_PI);
             cairo_close_path(cr);
             cairo_fill(cr);
         }},
        {"dashed line", 1.0f,
         [&](auto& h) {
             const float xs[2] = {4, 57}, ys[2] = {8, 49};
             h.DrawDashedLine(xs, ys, 2.0f, 6.0f, 3.0f, 2.0f, 1.0f, white);
         },
         [&](cairo_t* cr) {
             const double dashes[2] = {6, 3};
             cairo_set_dash(cr, dashes, 2, 2.0);
             cairo_move_to(cr, 4, 8);
             cairo_line_to(cr, 57, 49);
             cairo_set_line_width(cr, 2.0);
             cairo_stroke(cr);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Canvas canvas(60, 60, c.scale);
        c.agg(canvas.helper);
        const auto expected = CairoAlpha(60, 60, c.cairo);
        double sum = 0;
        int worst = 0, covered = 0;
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 60; ++x) {
                const int d = std::abs(canvas.Alpha(x, y) - expected[y * 60 + x]);
                sum += d;
                worst = std::max(worst, d);
                covered += expected[y * 60 + x] > 0;
            }
        EXPECT_GT(covered, 50);
        EXPECT_LT(sum / covered, 2.0);
        EXPECT_LE(worst, 72);
    }
}

TEST(AGGRenderHelper, PixelAlignedShapes)
{
    // The rectangle form fills the outer edge of the inclusive pixels: exactly 10 x 10.
    Canvas fill(14, 14);
    fill.helper.FillRoundedRect(UI::Rect{2, 11, 2, 11}, 0.0f, 0.0f, agg::rgba8(255, 255, 255, 255));
    for (int y = 0; y < 14; ++y)
        for (int x = 0; x < 14; ++x)
            EXPECT_EQ(fill.Alpha(x, y), (x >= 2 && x <= 11 && y >= 2 && y <= 11) ? 255 : 0) << x << "," << y;

    // A one-wide outline through the border pixels' centres covers exactly those pixels.
    UI::MemoryDrawContext dc("rect");
    dc.Resize({12, 12}, 1.0f);
    UI::AGGInlineRenderer renderer({}, &dc);
    renderer.StrokeRect(1.0f, UI::Rect{0, 9, 0, 9}, 0xFFFFFFFFu);
    const auto surface = dc.GetBuffer();
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 12; ++x) {
            const bool border = x <= 9 && y <= 9 && (x == 0 || x == 9 || y == 0 || y == 9);
            EXPECT_EQ(surface->bits[y * surface->stride + x] >> 24, border ? 255u : 0u) << x << "," << y;
        }
}

TEST(AGGRenderHelper, ArcsRunCounterClockwiseOnScreen)
{
    const agg::rgba8 white(255, 255, 255, 255);
    // 0 to pi/2 is the upper-right quarter; pi/2 to 0 the other three.
    Canvas quarter(40, 40), rest(40, 40);
    quarter.helper.StrokeArc(20, 20, 2, 15, 0, kPi / 2, white, 1.0f);
    rest.helper.StrokeArc(20, 20, 2, 15, kPi / 2, 0, white, 1.0f);
    EXPECT_EQ(quarter.Alpha(30, 9), 255);  // upper right
    EXPECT_EQ(quarter.Alpha(9, 9), 0);
    EXPECT_EQ(quarter.Alpha(30, 30), 0);
    EXPECT_EQ(rest.Alpha(30, 9), 0);
    EXPECT_EQ(rest.Alpha(9, 9), 255);
    EXPECT_EQ(rest.Alpha(30, 30), 255);
    EXPECT_EQ(rest.Alpha(9, 30), 255);

    // A pie closes to the centre unless another point is given.
    Canvas pie(40, 40), chord(40, 40);
    pie.helper.FillPie(20, 20, 15, 0, kPi, {}, {}, white);
    chord.helper.FillPie(20, 20, 15, 0, kPi / 2, 35.0f, 20.0f, white);
    EXPECT_EQ(pie.Alpha(20, 15), 255);
    EXPECT_EQ(pie.Alpha(20, 25), 0);
    EXPECT_EQ(chord.Alpha(22, 18), 0);   // inside the slice, outside the chord's segment
    EXPECT_EQ(chord.Alpha(30, 10), 255);
}

TEST(AGGRenderHelper, DashFittingAndBoundedClip)
{
    const agg::rgba8 white(255, 255, 255, 255);
    // 25 units with dash 6 and gap 4 become three periods of 8.333: the last gap ends at x = 27.
    Canvas fitted(30, 4);
    fitted.helper.DrawDashedPolylines({2, 27}, {2, 2}, {}, 2.0f, UI::Rect{0, 29, 0, 3}, 6, 4, 0, 1.0f, true, white);
    const float period = 25.0f / 3.0f, dash = period * 0.6f;
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(fitted.Alpha(static_cast<int>(2 + k * period + dash / 2), 2), 255) << k;
        EXPECT_EQ(fitted.Alpha(static_cast<int>(2 + k * period + dash + 1.2f), 2), 0) << k;
    }
    // Further shapes of unequal length are skipped; bounds outside the clip draw nothing.
    Canvas polys(30, 30);
    polys.helper.FillPolygons({2, 12, 12, 2}, {2, 2, 12, 12}, {{{15, 25, 25, 15}, {15, 15, 25, 25}}, {{1, 2}, {3}}},
                              UI::Rect{0, 29, 0, 29}, white);
    EXPECT_EQ(polys.Alpha(7, 7), 255);
    EXPECT_EQ(polys.Alpha(20, 20), 255);
    EXPECT_EQ(polys.Alpha(13, 7), 0);
    Canvas outside(30, 30);
    outside.helper.FillPolygons({2, 12, 12}, {2, 2, 12}, {}, UI::Rect{40, 50, 40, 50}, white);
    outside.helper.FillPolygons({2, 12, 12}, {2, 2}, {}, UI::Rect{0, 29, 0, 29}, white);
    for (std::uint32_t p : outside.pixels)
        ASSERT_EQ(p, 0u);
}

// The coverage table is (i / 255)^g; a repeated gamma keeps it, and a later operation without one
// renders through it.
TEST(AGGRenderHelper, GammaShapesCoverage)
{
    const float xs[3] = {3.3f, 27.1f, 14.6f}, ys[3] = {2.7f, 9.4f, 26.2f};
    const agg::rgba8 white(255, 255, 255, 255);
    Canvas linear(30, 30), curved(30, 30), later(30, 30);
    linear.helper.DrawPolyline(xs, ys, 3, 1.3f, 1.0f, white);
    curved.helper.DrawPolyline(xs, ys, 3, 1.3f, 2.2f, white);
    later.helper.DrawPolyline(xs, ys, 3, 1.3f, 2.2f, white);
    later.helper.FillTriangle(xs, ys, white);
    int partial = 0;
    for (int i = 0; i < 900; ++i) {
        const int a = linear.pixels[i] >> 24;
        const int expected = static_cast<int>(std::pow(a / 255.0, 2.2) * 255.0 + 0.5);
        EXPECT_NEAR(curved.pixels[i] >> 24, expected, 1) << i;
        partial += a > 0 && a < 255;
    }
    EXPECT_GT(partial, 20);
    EXPECT_EQ(later.helper.GetGamma(), 2.2f);
}

TEST(AGGRenderHelper, BlendModes)
{
    struct Case {
        unsigned mode;
        std::uint32_t before;
        agg::rgba8 colour;
        std::uint32_t after;
    };
    // Full coverage, so s is the colour's alpha. Pixels are 0xAARRGGBB.
    const Case cases[] = {
        {3, 0x00000000u, {255, 0, 0, 128}, 0x80800000u},   // premultiplied source over
        {1, 0xFF00FF00u, {0, 0, 255, 255}, 0xFF0000FFu},   // src: opaque colours stay exact
        {0, 0xFF123456u, {0, 0, 255, 255}, 0x00000000u},   // clear
        {26, 0x00000000u, {200, 100, 50, 0}, 0x00C86432u}, // transparent pixel takes the colour at s = 0
        {26, 0x80000000u, {255, 255, 255, 0}, 0x80000000u},
        {26, 0xFF000000u, {255, 255, 255, 255}, 0xFFFFFFFFu},
        {26, 0xFF000000u, {255, 255, 255, 128}, 0xFF808080u},
        {27, 0x40000000u, {255, 255, 255, 128}, 0x80FEFEFEu}, // w = 3 x 128 - 64 clamps to 255
        {27, 0xFF000000u, {255, 255, 255, 64}, 0xFF404040u},  // w = 3 x 64 - 255 < s, so w = s
        {13, 0xFF808080u, {64, 0, 0, 255}, 0xFF408080u},    // minus, not in the dependency
        {28, 0xFF123456u, {255, 255, 255, 255}, 0xFF123456u},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        Canvas canvas(8, 8);
        std::fill(canvas.pixels.begin(), canvas.pixels.end(), c.before);
        canvas.helper.SetBlendMode(c.mode);
        const float xs[4] = {0, 8, 8, 0}, ys[4] = {0, 0, 8, 8};
        canvas.helper.AddPolygon(xs, ys, 4);
        canvas.helper.RenderWithColor(c.colour);
        EXPECT_EQ(canvas.pixels[27], c.after) << std::hex << canvas.pixels[27];
    }
}

// A translucent antialiased stroke over pixels that are neither clear nor opaque: every pixel is
// numpy's premultiplied source over at the stroke's coverage (read from the same stroke in opaque
// white over clear pixels), in 8-bit arithmetic with rounding.
TEST(AGGRenderHelper, TranslucentStrokeIsPremultipliedSourceOverAtItsCoverage)
{
    const float xs[5] = {3.0f, 17.5f, 24.2f, 36.0f, 44.7f}, ys[5] = {30.0f, 4.3f, 40.6f, 12.0f, 33.3f};
    Canvas coverage(48, 44);
    coverage.helper.DrawPolyline(xs, ys, 5, 2.0f, 1.0f, agg::rgba8(255, 255, 255, 255));
    Canvas canvas(48, 44);
    for (int y = 0; y < canvas.height; ++y)
        for (int x = 0; x < canvas.width; ++x) {
            const std::uint32_t a = static_cast<std::uint32_t>(x * 5 + y * 3) & 0xFFu;
            canvas.pixels[y * canvas.width + x] = a << 24 | (a * 3 / 4) << 16 | (a / 2) << 8 | (a / 5);
        }
    const std::vector<std::uint32_t> before = canvas.pixels;
    canvas.helper.DrawPolyline(xs, ys, 5, 2.0f, 1.0f, agg::rgba8(200, 120, 40, 140));
    std::ostringstream in;
    const std::vector<std::uint32_t>* const lists[2] = {&before, &coverage.pixels};
    for (const std::vector<std::uint32_t>* words : lists)
        for (std::size_t i = 0; i < words->size(); ++i)
            in << (*words)[i] << (i + 1 < words->size() ? ' ' : '\n');
    const XqTest::PythonResult r = XqTest::RunPython(R"PY(
import sys
import numpy as np
lines = sys.stdin.read().splitlines()
d = np.array(lines[0].split(), dtype=np.int64)
cover = np.array(lines[1].split(), dtype=np.int64) >> 24
def mul(a, b):
    t = a * b + 128
    return ((t >> 8) + t) >> 8
colour = {16: 200, 8: 120, 0: 40}
sa = mul(140, cover)
out = np.zeros_like(d)
for shift in (16, 8, 0, 24):
    dc = (d >> shift) & 0xFF
    sc = sa if shift == 24 else mul(mul(colour[shift], 140), cover)
    out |= ((dc + sc - mul(dc, sa)) & 0xFF) << shift
print(' '.join(str(v) for v in out))
)PY", {}, in.str());
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::istringstream out(r.out);
    int partly = 0, wrong = 0;
    for (std::size_t i = 0; i < canvas.pixels.size(); ++i) {
        std::uint32_t expected = 0;
        ASSERT_TRUE(out >> expected);
        const unsigned cover = coverage.pixels[i] >> 24;
        partly += cover > 0 && cover < 255;
        wrong += canvas.pixels[i] != expected;
    }
    EXPECT_GT(partly, 100);
    EXPECT_EQ(wrong, 0);
}

TEST(AGGRenderHelper, FillRectAndClearArePixelExact)
{
    Canvas canvas(40, 50, 2.0f);
    canvas.helper.SetOffsetProvider([] { return UI::Point{3, 4}; });
    canvas.helper.SetClipProvider([] { return UI::Rect{0, 10, 0, 39}; });
    canvas.helper.FillRect(4, 2, 1, 5, agg::rgba8(10, 20, 30, 255));
    // Logical 1..4 x 2..5 at scale 2 is pixels 2..9 x 4..11, moved by (3, 4) and cut at x = 10.
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 40; ++x)
            EXPECT_EQ(canvas.pixels[y * 40 + x], (x >= 5 && x <= 10 && y >= 8 && y <= 15) ? 0xFF0A141Eu : 0u)
                << x << "," << y;
    canvas.helper.Clear(UI::Rect{38, 45, 48, 60});
    EXPECT_EQ(canvas.pixels[49 * 40 + 39], 0xFF000000u);
    EXPECT_EQ(canvas.pixels[47 * 40 + 39], 0u);
    canvas.helper.Clear(UI::Rect{});
    EXPECT_EQ(canvas.pixels[0], 0xFF000000u);

    UI::AGGRenderHelperGrey8 grey(UI::Size{6, 4}, 1.0f, nullptr);
    grey.Clear(UI::Rect{});
    const float xs[3] = {0, 6, 0}, ys[3] = {0, 0, 4};
    grey.FillPolygon(xs, ys, 3, agg::gray8(200, 255));
    EXPECT_EQ(grey.GetPixels()[0], 200);
    EXPECT_EQ(grey.GetPixels()[3 * 6 + 5], 0);
}

TEST(AGGInlineRenderer, SharesTheContextsHelperUntilItsSurfaceChanges)
{
    UI::MemoryDrawContext dc("cache");
    dc.Resize({20, 10}, 1.0f);
    UI::AGGInlineRenderer first({}, &dc);
    UI::AGGInlineRenderer second({}, &dc);
    ASSERT_NE(first.GetHelper(), nullptr);
    EXPECT_EQ(first.GetHelper(), second.GetHelper());
    dc.Resize({30, 12}, 2.0f);
    UI::AGGInlineRenderer third({}, &dc);
    EXPECT_NE(third.GetHelper(), first.GetHelper());
    EXPECT_EQ(third.GetHelper()->GetSize(), (UI::Size{60, 24}));
    // The old helper still owns its surface: drawing after the resize is safe (and invisible).
    first.FillCircle(5, 5, 4, 0xFFFFFFFFu);

    // Offset (10, 20) at scale 2 puts logical (0, 0) at pixel (20, 40).
    UI::MemoryDrawContext big("offset");
    big.Resize({40, 40}, 2.0f);
    big.SetOffset({10, 20});
    UI::AGGInlineRenderer placed({}, &big);
    placed.FillRect(0, 0, 0, 0, 0xFFFF0000u);
    const auto s = big.GetBuffer();
    EXPECT_EQ(s->bits[40 * s->stride + 20], 0xFFFF0000u);
    EXPECT_EQ(s->bits[41 * s->stride + 21], 0xFFFF0000u);
    EXPECT_EQ(s->bits[39 * s->stride + 20] >> 24, 0u);
    // A transparent dashed polyline returns at once.
    placed.DrawDashedPolylines({0, 30}, {5, 5}, {}, 3, UI::Rect{0, 39, 0, 39}, 0x00FFFFFFu, 2, 2, 0, 1.0f, false);
    EXPECT_EQ(s->bits[50 * s->stride + 26], 0u);
}

// Over a rectangle of bits, (0, 0) is the rectangle's corner and the helper ends with the bits.
TEST(AGGInlineRenderer, OverPartOfBits)
{
    auto bits = UI::DIBits::Create({20, 20}, XqCore::Private::checked_value<std::uint32_t>(0u));
    UI::AGGInlineRenderer inner(*bits, UI::Rect{5, 14, 6, 15});
    ASSERT_NE(inner.GetHelper(), nullptr);
    EXPECT_EQ(inner.GetSize(), (UI::Size{10, 10}));
    inner.FillRect(0, 0, 0, 0, 0xFFFF0000u);
    EXPECT_EQ(bits->Row(6)[5], 0xFFFF0000u);
    UI::AGGInlineRenderer edge(*bits, UI::Rect{15, 30, 12, 40});
    EXPECT_EQ(edge.GetSize(), (UI::Size{5, 8}));
    edge.FillRect(0, 0, 40, 40, 0xFF00FF00u);
    EXPECT_EQ(bits->Row(19)[19], 0xFF00FF00u);
    EXPECT_EQ(bits->Row(11)[15], 0u);
    UI::AGGInlineRenderer whole(*bits, {});
    EXPECT_EQ(whole.GetSize(), (UI::Size{20, 20}));
}

// A private renderer re-renders an unchanged path without stroking it again: a new width is not
// seen until the points, the clip or the scale change.
TEST(AGGInlineRenderer, PrivatePathCache)
{
    UI::MemoryDrawContext dc("private");
    dc.Resize({30, 30}, 1.0f);
    UI::AGGInlineRenderer renderer(false);
    renderer.SetDrawContext(&dc);
    const float xs[2] = {2, 28}, ys[2] = {15, 15};
    const auto s = dc.GetBuffer();
    const auto at = [&](int x, int y) { return s->bits[y * s->stride + x]; };
    renderer.DrawPolyline(xs, ys, 2, 2.0f, 0xFF0000FFu, 1.0f);
    renderer.DrawPolyline(xs, ys, 2, 8.0f, 0xFF00FF00u, 1.0f);
    EXPECT_EQ(at(10, 15), 0xFF00FF00u);
    EXPECT_EQ(at(10, 18), 0u);
    const float moved[2] = {2, 28.5f};
    renderer.DrawPolyline(moved, ys, 2, 8.0f, 0xFFFF0000u, 1.0f);
    EXPECT_EQ(at(10, 18), 0xFFFF0000u);

    // A scale change makes the next polygon new even with equal points.
    UI::MemoryDrawContext other("other");
    other.Resize({30, 30}, 2.0f);
    renderer.DrawPolygon(xs, ys, 2, 1.0f, 0xFFFFFFFFu, 1.0f);
    renderer.SetDrawContext(&other);
    renderer.DrawPolygon(xs, ys, 2, 1.0f, 0xFFFFFFFFu, 1.0f);
    const auto o = other.GetBuffer();
    EXPECT_EQ(o->bits[30 * o->stride + 20], 0xFFFFFFFFu);
}

// The memory contexts' anti-aliased shapes now reach the pixels.
TEST(AGGInlineRenderer, MemoryContextAntialiasedShapes)
{
    UI::MemoryDrawContext dc("aa");
    dc.Resize({40, 40}, 2.0f);
    dc.FillRoundRect({2, 17, 2, 17}, 8, UI::DrawContext::DrawMode::Fill, 0xFFFFFF, 255);
    dc.DrawLine({2, 30}, {37, 30}, 0xFF0000, true, 255, 1.0f);
    const auto s = dc.GetBuffer();
    EXPECT_EQ(s->bits[20 * s->stride + 20], 0xFFFFFFFFu);
    EXPECT_EQ(s->bits[5 * s->stride + 5] >> 24, 0u);
    int partial = 0;
    for (int y = 4; y < 12; ++y)
        for (int x = 4; x < 12; ++x) {
            const std::uint32_t a = s->bits[y * s->stride + x] >> 24;
            partial += a > 0 && a < 255;
        }
    EXPECT_GT(partial, 4);
    EXPECT_EQ(s->bits[61 * s->stride + 30] & 0xFFFFFFu, 0xFF0000u);
}

} // namespace

namespace {

std::uint8_t Red(const Canvas& c, int x, int y)
{
    return static_cast<std::uint8_t>(c.pixels[y * c.width + x] >> 16);
}

TEST(AGGGradient, LinearRampAlongTheAxis)
{
    const agg::rgba8 black(0, 0, 0, 255), white(255, 255, 255, 255);
    // Range 0..100 at offset 0: the pixel centred at 50.5 takes entry 129, weight 129 / 256.
    Canvas canvas(110, 4);
    const float xs[4] = {0, 110, 110, 0}, ys[4] = {0, 0, 4, 4};
    canvas.helper.AddPolygon(xs, ys, 4);
    const double range[2] = {0, 100};
    canvas.helper.RenderGradient(black, white, UI::GradientMode::Horizontal, range, UI::LinearGradientProfile);
    EXPECT_EQ(Red(canvas, 50, 1), 128);
    EXPECT_EQ(Red(canvas, 0, 1), 0);
    EXPECT_EQ(Red(canvas, 100, 1), 255);
    EXPECT_EQ(Red(canvas, 109, 1), 255);
    for (int x = 1; x < 110; ++x)
        EXPECT_GE(Red(canvas, x, 1), Red(canvas, x - 1, 1)) << x;

    // A line's range is its end points' centre lines, whatever its width.
    Canvas line(100, 20);
    const float lx[2] = {10, 90}, ly[2] = {10, 10};
    line.helper.DrawLineWithGradient(lx, ly, 8.0f, 1.0f, agg::rgba8(255, 0, 0, 255), agg::rgba8(0, 0, 255, 255));
    // The end pixels' centres lie half a pixel inside the range: one entry from either end.
    EXPECT_GE(Red(line, 10, 10), 252);
    EXPECT_LE(Red(line, 89, 10), 3);
    EXPECT_GE(line.pixels[10 * 100 + 89] & 0xFF, 252u);
    EXPECT_EQ(line.pixels[10 * 100 + 9], 0u);  // butt end

    // Any mode but the two axes draws nothing; an empty profile throws before drawing.
    Canvas none(10, 10);
    const float tx[3] = {0, 10, 0}, ty[3] = {0, 0, 10};
    none.helper.AddPolygon(tx, ty, 3);
    none.helper.RenderGradient(black, white, static_cast<UI::GradientMode>(2), range, UI::LinearGradientProfile);
    EXPECT_THROW(none.helper.RenderGradient(black, white, UI::GradientMode::Vertical, range, {}),
                 std::bad_function_call);
    for (std::uint32_t p : none.pixels)
        ASSERT_EQ(p, 0u);
}

// One helper strokes gradients in turn with pairs that differ in one channel each, and one pair
// again after more pairs than it keeps tables for: each row is what a fresh helper draws.
TEST(AGGGradient, EachColourPairTakesItsOwnRamp)
{
    const agg::rgba8 red(255, 0, 0, 255), blue(0, 0, 255, 255);
    const std::pair<agg::rgba8, agg::rgba8> pairs[] = {
        {red, blue}, {blue, red}, {red, agg::rgba8(0, 0, 255, 128)}, {agg::rgba8(255, 40, 0, 255), blue},
        {red, blue}, {red, agg::rgba8(0, 0, 254, 255)}, {agg::rgba8(255, 0, 1, 255), blue},
        {agg::rgba8(255, 0, 0, 200), blue}, {red, agg::rgba8(0, 40, 255, 255)}, {red, blue}};
    const int rows = static_cast<int>(std::size(pairs)) * 6;
    Canvas shared(100, rows);
    for (std::size_t i = 0; i < std::size(pairs); ++i) {
        const float y = static_cast<float>(i * 6 + 3);
        const float xs[2] = {10, 90}, ys[2] = {y, y};
        shared.helper.DrawLineWithGradient(xs, ys, 4.0f, 1.0f, pairs[i].first, pairs[i].second);
        Canvas alone(100, rows);
        alone.helper.DrawLineWithGradient(xs, ys, 4.0f, 1.0f, pairs[i].first, pairs[i].second);
        for (int row = static_cast<int>(i) * 6; row < static_cast<int>(i) * 6 + 6; ++row)
            for (int x = 0; x < 100; ++x)
                ASSERT_EQ(shared.pixels[row * 100 + x], alone.pixels[row * 100 + x]) << "pair " << i << " at " << x;
    }
}

TEST(AGGGradient, WeightArrayAndVerticalQuad)
{
    const agg::rgba8 from(200, 10, 10, 255), to(10, 10, 200, 255);
    const float xs[4] = {2, 30, 30, 2}, ys[4] = {4, 4, 36, 36};
    std::vector<float> zeros(256, 0.0f), ones(256, 1.0f), step(256, 0.0f);
    std::fill(step.begin() + 128, step.end(), 1.0f);
    Canvas first(32, 40), second(32, 40), stepped(32, 40);
    first.helper.FillPolyWithGradientArray(xs, ys, 4, from, to, zeros.data(), UI::GradientMode::Horizontal);
    second.helper.FillPolyWithGradientArray(xs, ys, 4, from, to, ones.data(), UI::GradientMode::Horizontal);
    stepped.helper.FillPolyWithGradientArray(xs, ys, 4, from, to, step.data(), UI::GradientMode::Vertical);
    for (int y = 4; y < 36; ++y)
        for (int x = 2; x < 30; ++x) {
            ASSERT_EQ(first.pixels[y * 32 + x], 0xFFC80A0Au) << x << "," << y;
            ASSERT_EQ(second.pixels[y * 32 + x], 0xFF0A0AC8u) << x << "," << y;
            // The step falls at the middle of the polygon's height.
            ASSERT_EQ(stepped.pixels[y * 32 + x], y < 20 ? 0xFFC80A0Au : 0xFF0A0AC8u) << x << "," << y;
        }

    UI::MemoryDrawContext dc("quad");
    dc.Resize({20, 20}, 2.0f);
    UI::AGGInlineRenderer renderer({}, &dc);
    const float qx[4] = {0, 20, 20, 0}, qy[4] = {0, 0, 20, 20};
    renderer.FillQuadWithVerticalGradient(qx, qy, 0xFF000000u, 0xFF00FF00u);
    const auto s = dc.GetBuffer();
    const auto green = [&](int y) { return static_cast<int>((s->bits[y * s->stride + 5] >> 8) & 0xFF); };
    EXPECT_LE(green(0), 4);
    EXPECT_GE(green(39), 250);
    for (int y = 1; y < 40; ++y)
        EXPECT_GT(green(y), green(y - 1)) << y;
}

} // namespace

namespace {

TEST(AGGMaskRenderer, MaskToColouredBits)
{
    UI::AGGMaskRenderer mask("mask", {24, 20});
    auto empty = mask.ToColoredBits(0x80FF0000u, {}, nullptr);
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(empty->hasAlpha);
    EXPECT_EQ(empty->Row(7)[9], 0x00FF0000u);

    mask.FillCircle(10, 10, 6);
    mask.DrawLine(0, 18.5f, 24, 18.5f, 1.0f, 0x180u);  // low byte: 128
    // Only the area is written; the new bits start transparent black around it.
    const auto bits = mask.ToColoredBits(0xFF00FF00u, UI::Rect{0, 17, -5, 40}, nullptr);
    EXPECT_EQ(bits->Row(10)[10], 0xFF00FF00u);
    EXPECT_EQ(bits->Row(18)[5], 0x8000FF00u);
    EXPECT_EQ(bits->Row(18)[20], 0u);
    int rim = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 18; ++x) {
            const std::uint32_t a = bits->Row(y)[x] >> 24;
            rim += a > 0 && a < 255 && y < 17;
        }
    EXPECT_GT(rim, 10);
    // Bits of the right size are reused; an empty area touches nothing.
    EXPECT_EQ(mask.ToColoredBits(0xFF0000FFu, UI::Rect{5, 2, 0, 19}, bits), bits);
    EXPECT_EQ(bits->Row(10)[10], 0xFF00FF00u);
}

TEST(AGGMaskRenderer, Compositing)
{
    UI::AGGMaskRenderer mask("mask", {8, 8});
    mask.FillRect(0, 0, 3, 7);  // left half full
    mask.DrawLine(4, 4.5f, 8, 4.5f, 1.0f, 64);  // row 4, right half at 64
    auto target = UI::DIBits::Create({8, 8}, XqCore::Private::checked_value<std::uint32_t>(0xFF204060u));
    target->Row(4)[7] = 0u;
    mask.CompositeOntoBits(0xFFFFFFFFu, target, {});
    EXPECT_EQ(target->Row(0)[0], 0xFFFFFFFFu);  // replaced
    EXPECT_EQ(target->Row(0)[6], 0xFF204060u);  // mask 0: unchanged
    EXPECT_EQ(target->Row(4)[7], 0x40FFFFFFu);  // transparent pixel: the colour at alpha s
    EXPECT_EQ(target->Row(4)[5] >> 24, 0xFFu);

    // A target smaller than the mask is only written where it exists.
    auto small = UI::DIBits::Create({3, 3}, XqCore::Private::checked_value<std::uint32_t>(0u));
    mask.CompositeOntoBits(0xFF0000FFu, small, {});
    EXPECT_EQ(small->Row(2)[2], 0xFF0000FFu);

    // Placed at the context's offset; a negative offset or a mask past the surface is clipped.
    UI::MemoryDrawContext dc("glow");
    dc.Resize({6, 6}, 1.0f);
    dc.SetOffset({-2, 1});
    mask.GlowOntoDrawContext(&dc, 0x00FF0000u);
    const auto s = dc.GetBuffer();
    EXPECT_EQ(s->bits[1 * s->stride + 0], 0xFFFF0000u);      // mask (2, 0)
    EXPECT_EQ(s->bits[1 * s->stride + 2], 0u);               // mask (4, 0) is empty
    EXPECT_EQ(s->bits[5 * s->stride + 3], 0x40800000u);      // mask (5, 4) at 64: half colour
    dc.SetOffset({0, 0});
    mask.CompositeOntoDrawContext(&dc, 0x80000000u);
    EXPECT_EQ(s->bits[0] >> 24, 128u);
}

} // namespace
