#include "glass/draw/DrawContext.h"

#include "canvas/draw/tests/GoldenImage.h"

#include <gtest/gtest.h>

namespace {

using Rect = Glass::DrawContext::Rect;

// Every kind of drawing of the context in one scene over an opaque background: gradient and
// rounded fills, strokes with their gamma, ellipses, lines, points, a tinted nine-part image
// and text with a CJK fallback.
void DrawScene(Glass::DrawContext& dc)
{
    dc.fillColor = {0.12f, 0.14f, 0.18f, 1};
    dc.FillRect(Rect(0, 0, 200, 120));
    dc.antiAlias = true;

    Glass::LinearGradient gradient;
    gradient.angle = 90;
    gradient.stops = {{{0.06f, 0.35f, 0.4f, 1}, std::nullopt}, {{0.9f, 0.5f, 0.1f, 1}, std::nullopt}};
    dc.FillGradient(gradient, Rect(8, 8, 84, 30), Glass::Float4Dim(8.0f));
    dc.strokeColor = {1, 1, 1, 0.8f};
    dc.StrokeRoundedRect(Rect(8.5f, 8.5f, 83, 29), Glass::Float4Dim(std::array<float, 4>{8, 0, 8, 0}));

    dc.fillColor = {0.3f, 0.8f, 0.4f, 1};
    dc.FillEllipse(Rect(104, 8, 40, 30));
    dc.strokeWidth = 2.5f;
    dc.strokeColor = {0.9f, 0.9f, 0.2f, 1};
    dc.StrokeEllipse(Rect(150, 8, 40, 30));

    dc.strokeWidth = 1;
    dc.lightenThinStrokes = true;
    dc.strokeColor = {0.6f, 0.7f, 1, 1};
    dc.DrawLines({{{8, 50}, {92, 62}}, {{8, 62}, {92, 50}}});
    dc.lightenThinStrokes = false;
    dc.strokeWidth = 3;
    dc.DrawPoint({100, 56});

    std::vector<std::uint32_t> pixels(12 * 12);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 12; ++x)
            pixels[y * 12 + x] = (x < 3 || x >= 9 || y < 3 || y >= 9) ? 0xFFFFFFFFu : 0xFF808080u;
    Glass::Image frame(std::span<const std::uint32_t>(pixels), {12, 12}, 1);
    frame.insets = Glass::Image::ImageInsets{3, 3, 3, 3};
    frame.tint = Glass::Color{0.4f, 0.8f, 1.0f, 1.0f};
    dc.opacity = 0.9f;
    dc.DrawImage(frame, Rect(0, 0, 12, 12), Rect(110, 46, 80, 20));
    dc.opacity = 1;

    dc.strokeColor = {1, 1, 1, 1};
    dc.DrawText(Glass::Typeface(Glass::FontName{"Arial"}, 14), "Gain \xE4\xB8\xAD 0.5 dB", {8, 92}, 0);
    dc.DrawText(Glass::FontSpec{12, 1, 1, Glass::FontType::Serif}, "Serif", {192, 92}, 2);
    dc.DrawText(Glass::Typeface(Glass::FontType::Monospace, 11), "-12.0", {100, 112}, 1);
}

TEST(GlassGoldenScene, CompositeSceneAtScaleOneAndTwo)
{
    for (const float scale : {1.0f, 2.0f}) {
        UI::BaseMemoryDrawContext canvas{XqCore::Private::String("scene")};
        canvas.Resize({200, 120}, scale);
        {
            Vuzizi::DrawContext dc(canvas);
            DrawScene(dc);
        }
        // Text is drawn with the pinned fonts; a few levels of anti-aliasing differences allowed.
        XqTest::CompareWithGolden(scale == 1.0f ? "scene@1x.png" : "scene@2x.png", canvas, 3);
    }
}

} // namespace
