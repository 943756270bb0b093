/*
 * Checks the antialiasing of the draw context against a second rasteriser. AggCoverage renders a
 * shape given in pixels to a grey buffer, WorstAgainstAgg draws the same shape in points through
 * the context, and the largest difference between the two must stay within kAgainstAgg.
 */
#include "glass/draw/DrawContext.h"

#include "canvas/draw/BaseMemoryDrawContext.h"
#include "canvas/draw/DIBSection.h"

#include <agg_conv_stroke.h>
#include <agg_ellipse.h>
#include <agg_pixfmt_gray.h>
#include <agg_rasterizer_scanline_aa.h>
#include <agg_renderer_base.h>
#include <agg_renderer_scanline.h>
#include <agg_rendering_buffer.h>
#include <agg_rounded_rect.h>
#include <agg_scanline_u.h>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

using Rect = Glass::DrawContext::Rect;

// The buffer size in pixels at either scale. The largest shape reaches 57 × 42.5 pixels at scale
// 2, so none is cut off.
constexpr int kW = 64;
constexpr int kH = 48;

// The coverage that the canvas framework's rasteriser (Anti-Grain Geometry) gives a shape.
template <class Shape> std::vector<std::uint8_t> AggCoverage(Shape& shape)
{
    // One byte per pixel with rows of exactly kW bytes, so pixel (x, y) is at y * kW + x, the
    // index WorstAgainstAgg uses.
    std::vector<std::uint8_t> gray(kW * kH, 0);
    agg::rendering_buffer buffer(gray.data(), kW, kH, kW);
    agg::pixfmt_gray8 format(buffer);
    agg::renderer_base<agg::pixfmt_gray8> base(format);
    agg::rasterizer_scanline_aa<> rasterizer;
    agg::scanline_u8 scanline;
    rasterizer.add_path(shape);
    agg::render_scanlines_aa_solid(rasterizer, scanline, base, agg::gray8(255));
    return gray;
}

// Both rasterisers approximate the exact coverage (the numpy oracle of the kit's own tests holds
// ours within 3 levels), so the two may differ by one level more.
constexpr int kAgainstAgg = 4;

int WorstAgainstAgg(const std::function<void(Glass::DrawContext&)>& draw, const std::vector<std::uint8_t>& agg,
                    float scale)
{
    UI::BaseMemoryDrawContext canvas{XqCore::Private::String("agg")};
    // The canvas is sized in points: at scale 2 it is 32 × 24, which again gives 64 × 48 pixels.
    canvas.Resize({static_cast<int>(kW / scale), static_cast<int>(kH / scale)}, scale);
    {
        Vuzizi::DrawContext dc(canvas);
        dc.antiAlias = true;
        // With opaque white the alpha byte of a pixel is its coverage, directly comparable to the
        // grey value.
        dc.fillColor = {1, 1, 1, 1};
        draw(dc);
    }
    const auto& b = *canvas.GetBuffer();
    int worst = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            worst = std::max(worst, std::abs(static_cast<int>(b.bits[y * b.stride + x] >> 24) - agg[y * kW + x]));
    return worst;
}

TEST(GlassDrawAgainstAgg, RoundedRectsAndEllipsesAtScaleOneAndTwo)
{
    for (const float scale : {1.0f, 2.0f}) {
        const double s = scale;
        {
            // AGG takes two corners in pixels, not a size: the right edge is 3.5 + 25 = 28.5, or
            // 57 at scale 2.
            agg::rounded_rect shape(3.5 * s, 4.25 * s, (3.5 + 25) * s, (4.25 + 17) * s, 6 * s);
            shape.approximation_scale(8);
            EXPECT_LE(WorstAgainstAgg([](auto& dc) { dc.FillRoundedRect(Rect(3.5f, 4.25f, 25, 17), Glass::Float4Dim(6.0f)); },
                                      AggCoverage(shape), scale),
                      kAgainstAgg)
                << "rounded rect at " << scale;
        }
        {
            // AGG wants centre and radii: 4.3 + 24 / 2 = 16.3 and 3.6 + 17 / 2 = 12.1. The 400
            // segments keep the polygon close to the true curve.
            agg::ellipse shape(16.3 * s, 12.1 * s, 12 * s, 8.5 * s, 400);
            EXPECT_LE(WorstAgainstAgg([](auto& dc) { dc.FillEllipse(Rect(4.3f, 3.6f, 24, 17)); }, AggCoverage(shape),
                                      scale),
                      kAgainstAgg)
                << "ellipse at " << scale;
        }
        {
            // A stroke of width 2.5 through the context's canvas, without the context's gamma.
            agg::ellipse outline(16 * s, 12 * s, 10 * s, 7 * s, 400);
            agg::conv_stroke<agg::ellipse> shape(outline);
            shape.width(2.5 * s);
            const int worst = WorstAgainstAgg(
                [](auto& dc) {
                    Draw2D::Paint paint;
                    paint.colour = 0xFFFFFFFFu;
                    paint.antiAlias = true;
                    paint.stroke = true;
                    paint.strokeWidth = 2.5f;
                    // The same oval as the outline above: centre 6 + 20 / 2 = 16 and 5 + 14 / 2 =
                    // 12, radii 10 and 7.
                    dc.GetSkiaCanvas()->DrawOval(Draw2D::Rect::FromXYWH(6, 5, 20, 14), paint);
                },
                AggCoverage(shape), scale);
            EXPECT_LE(worst, kAgainstAgg) << "stroked ellipse at " << scale;
        }
    }
}

} // namespace
