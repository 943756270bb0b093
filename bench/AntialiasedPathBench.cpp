/*
 * Times antialiased filling and stroking by the AGG helper against cairo, both on 512 x 512
 * surfaces with 32-bit pixels. The star feeds the two fill benchmarks and the curve the two stroke
 * benchmarks, and each path is built before the timed loop. The helper reads the coordinate arrays
 * directly, while cairo's path is rebuilt by CairoPath in each iteration, because a fill or stroke
 * consumes it; that rebuilding is part of cairo's time. Iterations draw over the previous result
 * without clearing.
 */
#include "canvas/draw/AGGRenderHelper.h"

#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cmath>
#include <vector>

// Items are paths: each of ours is followed by cairo's image surface filling or stroking the same
// path on a surface of the same size, source over, opaque colour.
namespace {

// Star and Curve use fixed coordinates centred on 256, so a change here needs matching changes
// there.
constexpr int kSize = 512;

// Point i is (xs[i], ys[i]), so both vectors must have the same length. They are separate because
// the helper takes two arrays.
struct Path {
    std::vector<float> xs, ys;
};

// A 64-point star across most of the surface (self-intersecting edges, long spans).
Path Star()
{
    Path p;
    for (int i = 0; i < 64; ++i) {
        // Each point lies 27/64 of a turn, or 151.875 degrees, after the last. As 27 and 64 share
        // no factor, all 64 points are distinct and the edges keep crossing.
        const double a = i * 2 * M_PI / 64 * 27;
        p.xs.push_back(static_cast<float>(256 + 230 * std::cos(a)));
        p.ys.push_back(static_cast<float>(256 + 230 * std::sin(a)));
    }
    return p;
}

// A 400-point curve across the surface, the shape of a response curve.
Path Curve()
{
    Path p;
    for (int i = 0; i < 400; ++i) {
        // Runs from x = 6 to 6 + 399 * 1.25 = 504.75, just inside the surface.
        p.xs.push_back(static_cast<float>(6 + i * 1.25));
        p.ys.push_back(static_cast<float>(256 + 180 * std::sin(i * 0.05) * std::cos(i * 0.013)));
    }
    return p;
}

// Needs at least one point. The fill passes close as true; the stroke leaves the curve open so no
// line joins its ends.
void CairoPath(cairo_t* cr, const Path& p, bool close)
{
    cairo_new_path(cr);
    cairo_move_to(cr, p.xs[0], p.ys[0]);
    for (std::size_t i = 1; i < p.xs.size(); ++i)
        cairo_line_to(cr, p.xs[i], p.ys[i]);
    if (close)
        cairo_close_path(cr);
}

void BM_FillPolygon(benchmark::State& state)
{
    std::vector<std::uint32_t> pixels(kSize * kSize, 0xFF000000u);
    UI::AGGRenderHelperRGBA helper(pixels.data(), UI::Size{kSize, kSize}, kSize, 1.0f, nullptr);
    const Path star = Star();
    for (auto _ : state) {
        helper.FillPolygon(star.xs.data(), star.ys.data(), static_cast<unsigned>(star.xs.size()),
                           agg::rgba8(200, 120, 40, 255));
        benchmark::DoNotOptimize(pixels.data());
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_CairoFillPolygon(benchmark::State& state)
{
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kSize, kSize);
    cairo_t* cr = cairo_create(s);
    // The star crosses itself, so the fill rule decides which inner regions are painted and how
    // much work there is.
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    cairo_set_source_rgb(cr, 200 / 255.0, 120 / 255.0, 40 / 255.0);
    const Path star = Star();
    for (auto _ : state) {
        CairoPath(cr, star, true);
        cairo_fill(cr);
        // Completes any pending drawing to the image memory within the timed iteration.
        cairo_surface_flush(s);
    }
    state.SetItemsProcessed(state.iterations());
    cairo_destroy(cr);
    cairo_surface_destroy(s);
}

void BM_StrokePolyline(benchmark::State& state)
{
    std::vector<std::uint32_t> pixels(kSize * kSize, 0xFF000000u);
    UI::AGGRenderHelperRGBA helper(pixels.data(), UI::Size{kSize, kSize}, kSize, 1.0f, nullptr);
    const Path curve = Curve();
    // Half steps let an integer argument give a fractional width: 3 becomes 1.5.
    const float width = static_cast<float>(state.range(0)) / 2.0f;
    for (auto _ : state) {
        helper.DrawPolyline(curve.xs.data(), curve.ys.data(), static_cast<unsigned>(curve.xs.size()), width, 1.0f,
                            agg::rgba8(40, 200, 255, 255));
        benchmark::DoNotOptimize(pixels.data());
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_CairoStrokePolyline(benchmark::State& state)
{
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kSize, kSize);
    cairo_t* cr = cairo_create(s);
    cairo_set_source_rgb(cr, 40 / 255.0, 200 / 255.0, 1.0);
    cairo_set_line_width(cr, static_cast<double>(state.range(0)) / 2.0);
    // Set explicitly because cairo's default is a miter join, which would give a different outline
    // at each of the curve's points.
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_BEVEL);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    const Path curve = Curve();
    for (auto _ : state) {
        CairoPath(cr, curve, false);
        cairo_stroke(cr);
        cairo_surface_flush(s);
    }
    state.SetItemsProcessed(state.iterations());
    cairo_destroy(cr);
    cairo_surface_destroy(s);
}

} // namespace

BENCHMARK(BM_FillPolygon);
BENCHMARK(BM_CairoFillPolygon);
// Widths 1.5 and 6 logical pixels (argument / 2).
BENCHMARK(BM_StrokePolyline)->Arg(3)->Arg(12);
BENCHMARK(BM_CairoStrokePolyline)->Arg(3)->Arg(12);
