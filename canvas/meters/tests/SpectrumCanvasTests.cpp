#include "canvas/draw/AGGRenderHelper.h"
#include "canvas/meters/SpectrumCanvas.h"

#include <agg_path_storage.h>
#include <agg_scanline_u.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace {

using UI::PointF;
using UI::SpectrumPaint;

constexpr int kWidth = 160, kHeight = 90;

// The colour of a paint at a point, step by step: the first stop at or after the position, mixed
// with the one before, each channel rounded half away from zero.
std::uint32_t PlainColour(const SpectrumPaint& paint, PointF p)
{
    if (!paint.gradient)
        return paint.colour;
    const std::size_t n = std::min(paint.colours.size(), paint.stops.size());
    if (n == 0)
        return 0;
    const float dx = paint.to.x - paint.from.x, dy = paint.to.y - paint.from.y;
    const float length2 = dx * dx + dy * dy;
    float t = length2 > 0.0f ? ((p.x - paint.from.x) * dx + (p.y - paint.from.y) * dy) / length2 : 0.0f;
    t = std::clamp(t, 0.0f, 1.0f);
    if (t <= paint.stops[0])
        return paint.colours[0];
    for (std::size_t i = 1; i < n; ++i) {
        if (!(t <= paint.stops[i]))
            continue;
        const float span = paint.stops[i] - paint.stops[i - 1];
        if (!(span > 0.0f))
            return paint.colours[i];
        const float w = (t - paint.stops[i - 1]) / span;
        std::uint32_t out = 0;
        for (int shift = 0; shift < 32; shift += 8) {
            const float a = static_cast<float>((paint.colours[i - 1] >> shift) & 0xFF);
            const float b = static_cast<float>((paint.colours[i] >> shift) & 0xFF);
            out |= static_cast<std::uint32_t>(std::lround(a + (b - a) * w)) << shift;
        }
        return out;
    }
    return paint.colours[n - 1];
}

// The same fill pixel by pixel: AGG's coverage of the closed path in device space, the plain colour
// at each pixel's centre and the one-pixel blend.
void PlainFill(std::vector<std::uint32_t>& pixels, const UI::SpectrumPath& path, const SpectrumPaint& paint,
               float scale, UI::Point offset, UI::Rect clip)
{
    agg::path_storage device;
    for (const std::vector<PointF>& points : path.SubPaths()) {
        for (std::size_t i = 0; i < points.size(); ++i) {
            const double x = (points[i].x + offset.x) * scale, y = (points[i].y + offset.y) * scale;
            i == 0 ? device.move_to(x, y) : device.line_to(x, y);
        }
        device.close_polygon();
    }
    agg::rasterizer_scanline_aa<> ras;
    ras.clip_box(clip.left, clip.top, clip.right + 1, clip.bottom + 1);
    ras.filling_rule(agg::fill_non_zero);
    ras.add_path(device);
    agg::scanline_u8 sl;
    if (!ras.rewind_scanlines())
        return;
    sl.reset(ras.min_x(), ras.max_x());
    while (ras.sweep_scanline(sl)) {
        const int y = sl.y();
        unsigned spans = sl.num_spans();
        for (auto span = sl.begin(); spans != 0; --spans, ++span)
            for (int i = 0; i < span->len; ++i) {
                const int x = span->x + i;
                const std::uint32_t c =
                    PlainColour(paint, {(static_cast<float>(x) + 0.5f) / scale - offset.x,
                                        (static_cast<float>(y) + 0.5f) / scale - offset.y});
                const int alpha = static_cast<int>((c >> 24) * span->covers[i] + 127) / 255;
                if (alpha != 0)
                    UI::BlendStraightOver(reinterpret_cast<std::uint8_t*>(&pixels[y * kWidth + x]),
                                          static_cast<std::uint8_t>(c >> 16),
                                          static_cast<std::uint8_t>(c >> 8), static_cast<std::uint8_t>(c),
                                          alpha);
            }
    }
}

// A spectrum-like fill: a wavy top edge closed along the bottom.
UI::SpectrumPath Wave(float width, float height)
{
    UI::SpectrumPath path;
    path.MoveTo({-2.0f, height * 0.6f});
    for (float x = 0.0f; x <= width + 2.0f; x += 3.7f)
        path.LineTo({x, height * (0.45f + 0.3f * std::sin(x * 0.11f) * std::cos(x * 0.037f))});
    path.LineTo({width + 2.0f, height + 3.0f});
    path.LineTo({-2.0f, height + 3.0f});
    path.Close();
    return path;
}

std::vector<std::uint32_t> Background()
{
    std::vector<std::uint32_t> pixels(kWidth * kHeight);
    std::uint32_t seed = 11;
    for (std::uint32_t& p : pixels) {
        seed = seed * 1664525u + 1013904223u;
        // Transparent, opaque and in between, as layers hold.
        p = (seed % 3 == 0   ? 0u
             : seed % 3 == 1 ? 0xFF000000u
                             : (seed & 0xFF000000u)) |
            (seed >> 8 & 0xFFFFFFu);
    }
    return pixels;
}

// Fills over a busy background, solid and with gradients down, across (with many stops, ascending,
// repeated or out of order), diagonally and without length, at both scales with an offset and a
// clip, give the pixels of the plain per-pixel fill.
TEST(SpectrumCanvas, FillsGiveThePixelsOfThePlainPerPixelFill)
{
    std::vector<std::uint32_t> many;
    std::vector<float> manyStops;
    for (int i = 0; i < 300; ++i) {
        many.push_back(static_cast<std::uint32_t>((i * 37 % 256) << 24 | (i * 53 % 256) << 16 |
                                                  (i * 91 % 256) << 8 | i % 256));
        // Runs of equal stops, as a tint's forward clamp leaves them.
        manyStops.push_back(static_cast<float>(i / 3 * 3) / 300.0f);
    }
    std::vector<float> shuffled = manyStops;
    std::reverse(shuffled.begin() + 100, shuffled.begin() + 200);
    std::vector<float> withNaN = manyStops;
    withNaN[150] = std::numeric_limits<float>::quiet_NaN();
    const std::vector<std::uint32_t> three = {0xFF80C0FFu, 0x80FF8000u, 0x10FFFFFFu};
    const std::vector<float> threeStops = {0.1f, 0.5f, 0.9f};
    const struct {
        std::string name;
        SpectrumPaint paint;
    } cases[] = {
        {"solid", SpectrumPaint::Solid(0xB45070A0u)},
        {"down", SpectrumPaint::Linear({40.0f, 10.0f}, {40.0f, 80.0f}, three, threeStops)},
        {"across", SpectrumPaint::Linear({0.0f, 50.0f}, {kWidth, 50.0f}, many, manyStops)},
        {"back across", SpectrumPaint::Linear({kWidth, 5.0f}, {10.0f, 5.0f}, many, manyStops)},
        {"out of order", SpectrumPaint::Linear({0.0f, 50.0f}, {kWidth, 50.0f}, many, shuffled)},
        {"not a number", SpectrumPaint::Linear({0.0f, 50.0f}, {kWidth, 50.0f}, many, withNaN)},
        {"diagonal", SpectrumPaint::Linear({10.0f, 0.0f}, {120.0f, 90.0f}, many, manyStops)},
        {"no length", SpectrumPaint::Linear({30.0f, 30.0f}, {30.0f, 30.0f}, three, threeStops)},
    };
    const UI::Rect clip{3, kWidth - 5, 2, kHeight - 4};
    for (const auto& c : cases) {
        for (const float scale : {1.0f, 2.0f}) {
            SCOPED_TRACE(c.name + " at " + std::to_string(scale));
            const UI::Point offset{3, -2};
            const UI::SpectrumPath path = Wave(kWidth / scale, kHeight / scale);
            std::vector<std::uint32_t> expected = Background(), drawn = expected;
            PlainFill(expected, path, c.paint, scale, offset, clip);
            UI::SpectrumCanvas canvas(drawn.data(), {kWidth, kHeight}, kWidth, scale, offset, clip);
            canvas.Fill(path, c.paint);
            // The second fill of the same canvas starts from its own colours, not the first one's.
            canvas.Fill(path, SpectrumPaint::Linear({0.0f, 0.0f}, {kWidth, 0.0f}, three, threeStops));
            PlainFill(expected, path, SpectrumPaint::Linear({0.0f, 0.0f}, {kWidth, 0.0f}, three, threeStops),
                      scale, offset, clip);
            int differing = 0;
            for (std::size_t i = 0; i < drawn.size(); ++i)
                differing += drawn[i] != expected[i];
            EXPECT_EQ(differing, 0);
            EXPECT_NE(drawn, Background());
        }
    }
}

} // namespace
