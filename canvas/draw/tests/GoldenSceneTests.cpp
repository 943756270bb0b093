/*
 * Draws fixed scenes into offscreen draw contexts and compares each finished surface with its
 * stored PNG image. Each scene sizes its context first, paints from back to front, and ends in
 * CompareWithGolden, so the order of the calls is part of the expected picture. Rectangles are
 * given as left, right, top, bottom with inclusive ends: {0, 63, 0, 47} fills a context of 64 by
 * 48.
 */
#include "canvas/draw/AGGInlineRenderer.h"
#include "canvas/draw/DIBSection.h"
#include "canvas/draw/DIBits.h"
#include "canvas/draw/MemoryDrawContext.h"
#include "canvas/draw/PNGDecoder.h"
#include "canvas/draw/SVGDocument.h"

#include "canvas/draw/tests/GoldenImage.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using XqTest::CompareWithGolden;

using UI::DrawContext;

// A bitmap with a ramp in each channel and an alpha that falls off to the right.
std::shared_ptr<UI::DIBits> Ramp(int w, int h)
{
    // Taking at least 1 as the divisor lets a bitmap one pixel wide or high through without a
    // division by zero. With w = 12, alpha runs from 255 at x = 0 to 255 - 200 = 55 at x = 11,
    // while red climbs from 0 to 255; green does the same from top to bottom.
    auto bits = UI::DIBits::Create({w, h});
    bits->hasAlpha = true;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::uint32_t a = 255u - static_cast<std::uint32_t>(x * 200 / std::max(w - 1, 1));
            bits->Row(y)[x] = (a << 24) | (static_cast<std::uint32_t>(x * 255 / std::max(w - 1, 1)) << 16) |
                              (static_cast<std::uint32_t>(y * 255 / std::max(h - 1, 1)) << 8) | 0x40u;
        }
    return bits;
}

TEST(GoldenScene, ShapesAtScaleOne)
{
    UI::OffscreenMemoryDrawContext dc("shapes");
    dc.Resize({64, 48}, 1.0f);
    // The opaque background comes first because several later shapes are translucent and blend
    // with what is already there.
    dc.FillRect({0, 63, 0, 47}, DrawContext::DrawMode::Fill, 0x202830, 255);
    dc.FillRoundRect({2, 22, 2, 16}, 5, DrawContext::DrawMode::Fill, 0xE0A020, 255);
    dc.FillRoundRect({26, 46, 2, 16}, 5, DrawContext::DrawMode::Outline, 0x40C0FF, 200);
    dc.FrameRect({2, 30, 20, 44}, 6, 2, 0xFFFFFF, 255);
    dc.FrameRect({34, 60, 20, 44}, 4, 1, 0x101010, 180);
    dc.DrawLine({50, 2}, {62, 16}, 0xFF4040, false, 255, 1.0f);
    dc.DrawLine({36, 40}, {58, 24}, 0x80FF80, false, 160, 1.0f);
    dc.DrawDottedLine(0, 18, 1, 62, 0xFFFFFF, 128);
    dc.DrawDottedLine(1, 48, 18, 46, 0xFFFF00, 255);
    dc.FillRect({8, 20, 26, 38}, DrawContext::DrawMode::Fill, 0x3060FF, 96);
    CompareWithGolden("shapes.png", dc);
}

TEST(GoldenScene, BlitsAndResampling)
{
    UI::OffscreenMemoryDrawContext dc("blits");
    dc.Resize({48, 32}, 2.0f);
    dc.FillRect({0, 47, 0, 31}, DrawContext::DrawMode::Fill, 0x305030, 255);
    const auto ramp = Ramp(12, 10);
    // A 1.0 bitmap on a 2.0 target is resampled; a 2.0 one is blended one to one.
    dc.DrawBitmap(*ramp, ramp->GetRect(), {1, 1}, 255);
    // 24 by 20 pixels at scale 2 cover 12 by 10 logical units, which is why the source rectangle
    // below is {0, 11, 0, 9}.
    auto sharp = Ramp(24, 20);
    sharp->scale = 2.0f;
    dc.DrawBitmap(*sharp, {0, 11, 0, 9}, {15, 1}, 160);
    dc.DrawBitmapStretched(*ramp, ramp->GetRect(), {29, 46, 1, 14}, 255, 1);
    dc.DrawBitmapStretched(*sharp, sharp->GetRect(), {1, 8, 17, 22}, 255, 0);
    // Unscaled: device pixels, and the logical clip taken as device pixels too (cuts it here).
    dc.DrawBitmapDithered(*sharp, sharp->GetRect(), {34, 20}, 0);
    UI::OffscreenMemoryDrawContext layer("layer");
    layer.Resize({10, 10}, 2.0f);
    layer.FillRect({0, 9, 0, 9}, DrawContext::DrawMode::Fill, 0xFF00FF, 255);
    // Clears a block of 4 by 4 inside the magenta, so that the layer has both filled and cleared
    // parts when it is drawn onto the scene.
    layer.ClearRect({3, 6, 3, 6});
    dc.DrawLayer(layer, {0, 9, 0, 9}, {12, 18}, true, 128);
    CompareWithGolden("blits.png", dc);
}

TEST(GoldenScene, AntialiasedShapes)
{
    UI::OffscreenMemoryDrawContext dc("antialiased");
    dc.Resize({64, 48}, 1.5f);
    dc.FillRect({0, 63, 0, 47}, DrawContext::DrawMode::Fill, 0x202830, 255);
    // Set after the background fill, which is therefore not shifted by it.
    dc.SetOffset({1, 1});
    UI::AGGInlineRenderer r("Golden Renderer", &dc);
    // The first row holds the x values and the second the y values, so the points are (2,14),
    // (12,3), (20,12) and (30,4). The dash array further down is laid out the same way. Colours
    // passed to the renderer carry their alpha in the top byte, unlike the separate alpha argument
    // of the context's own calls.
    const float zig[2][4] = {{2, 12, 20, 30}, {14, 3, 12, 4}};
    r.DrawPolyline(zig[0], zig[1], 4, 1.5f, 0xFFE0A020u, 1.0f);
    r.DrawPolygon(zig[0], zig[1], 4, 1.0f, 0xC040C0FFu, 1.6f);
    r.FillCircle(44, 9, 7, 0xFFFF4040u);
    r.StrokeCircle(44, 9, 1.2f, 7, 0xFFFFFFFFu, 1.0f);
    r.FillPie(10, 28, 8, 0.3f, 2.2f, 0xA080FF80u);
    r.StrokeArc(10, 28, 2, 6, 2.6f, 0.1f, 0xFFFFFF00u, 1.0f);
    r.FillRoundedRect(UI::Rect{22, 38, 18, 28}, 6, 2, 0xFF3060FFu);
    r.StrokeRoundedRect(UI::Rect{42, 58, 18, 28}, 4, 1, 0xFFFFFFFFu, 1.0f);
    const float dash[2][2] = {{2, 58}, {40, 33}};
    r.DrawDashedLine(dash[0], dash[1], 0xFF80FFFFu, 1.5f, 4, 2, 1, 1.0f);
    r.StrokeRect(1, UI::Rect{20, 40, 31, 38}, 0x80FFFFFFu);
    dc.FillRoundRect({44, 60, 31, 38}, 4, DrawContext::DrawMode::Outline, 0xFF8000, 255);
    CompareWithGolden("antialiased.png", dc);
}

// Curves, groups with transforms, opacity, joins and caps of a small picture.
TEST(GoldenScene, SVGPicture)
{
    UI::OffscreenMemoryDrawContext dc("svg");
    dc.Resize({64, 76}, 1.0f);
    UI::SVGDocument doc(XqCore::Private::String(std::string(XqTest::TestDir()) + "/svg/shapes.svg"));
    // Stops before the comparison, so that a picture that failed to load cannot be written out as
    // a blank image when the stored ones are regenerated.
    ASSERT_FALSE(doc.IsEmpty());
    EXPECT_EQ(doc.GetTitle(), "Shapes");
    doc.Render(&dc);
    CompareWithGolden("svg.png", dc);
}

} // namespace
