/*
 * Times fills, copies, blends and stretches on 32-bit pixels in memory, each beside cairo.
 * Buffers, surfaces and cairo contexts are set up before the timed loop, so an iteration holds
 * only the drawing. Random source pixels come from one generator; cairo gets them premultiplied,
 * while our functions take them as generated. The cairo loops flush the target surface in each
 * iteration, so that pending drawing is finished inside the measured time. Rates count destination
 * pixels, also where the source has another size.
 */
#include "canvas/draw/Blit.h"
#include "canvas/draw/PixelShapes.h"

#include <benchmark/benchmark.h>
#include <cairo.h>

#include <random>
#include <vector>

// Items are pixels: items_per_second / 1e6 is megapixels per second. Each of ours is followed by
// cairo's image surface doing the same operation on a surface of the same size.
namespace {

// One pass over a square of this side is 512 * 512 = 262,144 pixels, or 1 MiB at four bytes each.
constexpr int kSize = 512;

std::vector<std::uint32_t> Translucent(int w, int h)
{
    // The fixed seed gives both sides of a comparison the same content. All 32 bits are random, so
    // alpha varies from pixel to pixel and colour may exceed alpha, which premultiplied data does
    // not allow.
    std::mt19937 rng(3);
    std::vector<std::uint32_t> px(static_cast<std::size_t>(w) * h);
    for (auto& p : px)
        p = rng();
    return px;
}

// The same content premultiplied, as cairo's ARGB32 surfaces hold it.
cairo_surface_t* CairoCopy(const std::vector<std::uint32_t>& px, int w, int h)
{
    // The caller owns the returned surface and must destroy it.
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    auto* data = reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(s));
    // Cairo gives the stride in bytes; the index below counts 32-bit pixels.
    const int stride = cairo_image_surface_get_stride(s) / 4;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::uint32_t p = px[static_cast<std::size_t>(y) * w + x];
            const std::uint32_t a = p >> 24;
            // Alpha is kept and each colour byte becomes colour * alpha / 255, rounded down. For
            // 0x80FF4000, alpha is 128, so 255 becomes 128, 64 becomes 32 and 0 stays 0, giving
            // 0x80802000.
            std::uint32_t q = a << 24;
            for (int c = 0; c < 24; c += 8)
                q |= (((p >> c) & 0xFFu) * a / 255u) << c;
            data[y * stride + x] = q;
        }
    // Cairo must be told that the pixels were written directly, or it may go on using what it
    // cached earlier.
    cairo_surface_mark_dirty(s);
    return s;
}

void Pixels(benchmark::State& state, int w, int h)
{
    // The product is formed in 64 bits: 10,000 iterations of 262,144 pixels already exceed a
    // 32-bit int.
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * w * h);
}

void BM_FillOpaque(benchmark::State& state)
{
    std::vector<std::uint32_t> px(kSize * kSize, 0xFF000000u);
    // The rectangle ends at the last pixel index, 511, not at the size.
    const UI::Rect all{0, kSize - 1, 0, kSize - 1};
    for (auto _ : state) {
        UI::FillRectPixels(px.data(), kSize, all, all, 0xFF336699u, 255);
        benchmark::DoNotOptimize(px.data());
    }
    Pixels(state, kSize, kSize);
}
BENCHMARK(BM_FillOpaque);

void BM_FillOpaque_Cairo(benchmark::State& state)
{
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kSize, kSize);
    cairo_t* cr = cairo_create(s);
    // SOURCE replaces the destination pixels without blending, matching an opaque fill.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    // These are the channels of 0xFF336699 as fractions: 51, 102 and 153 over 255.
    cairo_set_source_rgb(cr, 0.2, 0.4, 0.6);
    for (auto _ : state) {
        cairo_rectangle(cr, 0, 0, kSize, kSize);
        cairo_fill(cr);
        cairo_surface_flush(s);
    }
    cairo_destroy(cr);
    cairo_surface_destroy(s);
    Pixels(state, kSize, kSize);
}
BENCHMARK(BM_FillOpaque_Cairo);

void BM_FillTranslucent(benchmark::State& state)
{
    std::vector<std::uint32_t> px = Translucent(kSize, kSize);
    const UI::Rect all{0, kSize - 1, 0, kSize - 1};
    for (auto _ : state) {
        // The buffer is not restored between iterations, so later passes blend over earlier
        // results, as they do in the cairo counterpart. The opacity 128 of 255 is about 0.502,
        // close to cairo's 0.5.
        UI::FillRectPixels(px.data(), kSize, all, all, 0xFF336699u, 128);
        benchmark::DoNotOptimize(px.data());
    }
    Pixels(state, kSize, kSize);
}
BENCHMARK(BM_FillTranslucent);

void BM_FillTranslucent_Cairo(benchmark::State& state)
{
    cairo_surface_t* s = CairoCopy(Translucent(kSize, kSize), kSize, kSize);
    cairo_t* cr = cairo_create(s);
    // No operator is set, so cairo's default OVER applies and the alpha of 0.5 blends with the
    // surface.
    cairo_set_source_rgba(cr, 0.2, 0.4, 0.6, 0.5);
    for (auto _ : state) {
        cairo_rectangle(cr, 0, 0, kSize, kSize);
        cairo_fill(cr);
        cairo_surface_flush(s);
    }
    cairo_destroy(cr);
    cairo_surface_destroy(s);
    Pixels(state, kSize, kSize);
}
BENCHMARK(BM_FillTranslucent_Cairo);

void BM_BlitCopy(benchmark::State& state)
{
    const std::vector<std::uint32_t> src = Translucent(kSize, kSize);
    std::vector<std::uint32_t> dst(kSize * kSize, 0xFF000000u);
    const UI::Rect all{0, kSize - 1, 0, kSize - 1};
    for (auto _ : state) {
        // The leading false selects a plain copy; BM_BlitBlend makes the same call with true.
        UI::BlitPixels(false, src.data(), kSize, all, dst.data(), kSize, {0, 0}, 255);
        benchmark::DoNotOptimize(dst.data());
    }
    Pixels(state, kSize, kSize);
}
BENCHMARK(BM_BlitCopy);

// Shared body of both cairo blits. Only the operator differs: SOURCE overwrites the destination,
// OVER blends by the source's alpha.
void BlitCairo(benchmark::State& state, cairo_operator_t op)
{
    cairo_surface_t* src = CairoCopy(Translucent(kSize, kSize), kSize, kSize);
    cairo_surface_t* dst = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kSize, kSize);
    cairo_t* cr = cairo_create(dst);
    cairo_set_operator(cr, op);
    cairo_set_source_surface(cr, src, 0, 0);
    for (auto _ : state) {
        cairo_paint(cr);
        cairo_surface_flush(dst);
    }
    cairo_destroy(cr);
    cairo_surface_destroy(dst);
    cairo_surface_destroy(src);
    Pixels(state, kSize, kSize);
}

void BM_BlitCopy_Cairo(benchmark::State& state)
{
    BlitCairo(state, CAIRO_OPERATOR_SOURCE);
}
BENCHMARK(BM_BlitCopy_Cairo);

void BM_BlitBlend(benchmark::State& state)
{
    const std::vector<std::uint32_t> src = Translucent(kSize, kSize);
    std::vector<std::uint32_t> dst(kSize * kSize, 0xFF000000u);
    const UI::Rect all{0, kSize - 1, 0, kSize - 1};
    for (auto _ : state) {
        UI::BlitPixels(true, src.data(), kSize, all, dst.data(), kSize, {0, 0}, 255);
        benchmark::DoNotOptimize(dst.data());
    }
    Pixels(state, kSize, kSize);
}
BENCHMARK(BM_BlitBlend);

void BM_BlitBlend_Cairo(benchmark::State& state)
{
    BlitCairo(state, CAIRO_OPERATOR_OVER);
}
BENCHMARK(BM_BlitBlend_Cairo);

void BM_StretchBilinear(benchmark::State& state)
{
    std::vector<std::uint32_t> src = Translucent(kSize / 2, kSize / 2);
    std::vector<std::uint32_t> dst(kSize * kSize, 0u);
    for (auto _ : state) {
        // Doubles a 256 by 256 source to 512 by 512. Apart from the sizes, only the last argument
        // differs from the halving benchmark: 1 here, 0 there.
        UI::StretchBlitPixels({src.data(), kSize / 2, {kSize / 2, kSize / 2}}, {0, kSize / 2 - 1, 0, kSize / 2 - 1},
                              {dst.data(), kSize, {kSize, kSize}}, {0, kSize - 1, 0, kSize - 1}, {}, false, 255, 1);
        benchmark::DoNotOptimize(dst.data());
    }
    Pixels(state, kSize, kSize);
}
BENCHMARK(BM_StretchBilinear);

void BM_StretchBilinear_Cairo(benchmark::State& state)
{
    cairo_surface_t* src = CairoCopy(Translucent(kSize / 2, kSize / 2), kSize / 2, kSize / 2);
    cairo_surface_t* dst = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kSize, kSize);
    cairo_t* cr = cairo_create(dst);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    // The scale must come before the source is set, since cairo fixes the source to the user space
    // in effect at that moment. Set later, it would leave the image at its original size.
    cairo_scale(cr, 2.0, 2.0);
    cairo_set_source_surface(cr, src, 0, 0);
    // The filter belongs to the current source pattern, and setting a source surface makes a new
    // pattern, so this has to follow it.
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BILINEAR);
    for (auto _ : state) {
        cairo_paint(cr);
        cairo_surface_flush(dst);
    }
    cairo_destroy(cr);
    cairo_surface_destroy(dst);
    cairo_surface_destroy(src);
    Pixels(state, kSize, kSize);
}
BENCHMARK(BM_StretchBilinear_Cairo);

} // namespace

namespace {

void BM_StretchBoxHalving(benchmark::State& state)
{
    // The source is 1024 by 1024, so four source pixels are read for each one written. The
    // reported rate counts only the written ones.
    std::vector<std::uint32_t> src = Translucent(kSize * 2, kSize * 2);
    std::vector<std::uint32_t> dst(kSize * kSize, 0u);
    for (auto _ : state) {
        UI::StretchBlitPixels({src.data(), kSize * 2, {kSize * 2, kSize * 2}}, {0, kSize * 2 - 1, 0, kSize * 2 - 1},
                              {dst.data(), kSize, {kSize, kSize}}, {0, kSize - 1, 0, kSize - 1}, {}, false, 255, 0);
        benchmark::DoNotOptimize(dst.data());
    }
    Pixels(state, kSize, kSize);
}
BENCHMARK(BM_StretchBoxHalving);

// cairo's GOOD filter averages the covered pixels when it shrinks an image.
void BM_StretchBoxHalving_Cairo(benchmark::State& state)
{
    cairo_surface_t* src = CairoCopy(Translucent(kSize * 2, kSize * 2), kSize * 2, kSize * 2);
    cairo_surface_t* dst = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kSize, kSize);
    cairo_t* cr = cairo_create(dst);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    // Halves the image, and as in the doubling case has to precede the source.
    cairo_scale(cr, 0.5, 0.5);
    cairo_set_source_surface(cr, src, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    for (auto _ : state) {
        cairo_paint(cr);
        cairo_surface_flush(dst);
    }
    cairo_destroy(cr);
    cairo_surface_destroy(dst);
    cairo_surface_destroy(src);
    Pixels(state, kSize, kSize);
}
BENCHMARK(BM_StretchBoxHalving_Cairo);

} // namespace
