/*
 * Draws into memory contexts at several scales and reads the result back as 32-bit words from
 * their surface. Coordinates passed to the contexts are logical, while those read back are device
 * pixels, so the expectations carry the scale. Rectangles are left, right, top, bottom with both
 * ends included, which makes a right end one below the left an empty one. A context has no surface
 * until its first Resize, so the tests size it before they look at pixels. Window output and text
 * painting go to recorders that keep the arguments they were given.
 */
#include "canvas/draw/DIBSection.h"
#include "canvas/draw/DIBits.h"
#include "canvas/draw/Image.h"
#include "canvas/draw/MemoryDrawContext.h"
#include "canvas/draw/TextPainter.h"
#include "canvas/draw/WindowPresenter.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>

namespace {

using UI::DrawContext;

// Takes device pixels, not logical ones, and needs a Resize before it, as there is no buffer until
// then. The stride counts words, not bytes.
std::uint32_t At(const UI::BaseMemoryDrawContext& dc, int x, int y)
{
    const auto b = dc.GetBuffer();
    return b->bits[y * b->stride + x];
}

// The device pixels that differ from the cleared value.
std::set<std::pair<int, int>> Painted(const UI::BaseMemoryDrawContext& dc)
{
    std::set<std::pair<int, int>> lit;
    const auto b = dc.GetBuffer();
    // The whole word is compared, so opaque black (0xFF000000) counts as painted.
    for (int y = 0; y < b->size.height; ++y)
        for (int x = 0; x < b->size.width; ++x)
            if (b->bits[y * b->stride + x] != 0u)
                lit.insert({x, y});
    return lit;
}

TEST(MemoryDrawContext, ResizeReusesTheSurfaceUntilItsDeviceSizeOrScaleChanges)
{
    UI::OffscreenMemoryDrawContext dc("test");
    EXPECT_EQ(dc.GetScaleFactor(), 1.0f);
    EXPECT_EQ(dc.GetBuffer(), nullptr);
    // Drawing before the first resize does nothing (and does not crash).
    dc.FillRect({0, 9, 0, 9}, DrawContext::DrawMode::Fill, 0xFFFFFF, 255);
    dc.DrawPoint({1, 1}, 0xFFFFFF, 255);
    dc.Clear();

    dc.Resize({100, 50}, 1.5f);
    const auto first = dc.GetBuffer();
    EXPECT_EQ(first->size, (UI::Size{150, 75}));
    // The cache value marks the surface: it outlives a Resize that keeps the buffer and is gone
    // after one that replaces it.
    dc.SetRendererCache(42);
    dc.SetClipRect({10, 20, 10, 20});
    dc.Resize({100, 50}, 1.5f);
    EXPECT_EQ(dc.GetBuffer(), first);
    EXPECT_TRUE(dc.GetRendererCache().has_value());
    // Even a Resize that keeps the surface sets the clip back to the full logical area.
    EXPECT_EQ(dc.GetClipRect(), (UI::Rect{0, 99, 0, 49}));
    dc.SetClearToAlphaOne();
    dc.Resize({100, 50}, 2.0f);
    EXPECT_NE(dc.GetBuffer(), first);
    EXPECT_FALSE(dc.GetRendererCache().has_value());
    // The new surface starts out filled with the chosen clear value, up to its last device pixel:
    // 100 x 50 at 2.0 ends at (199, 99).
    EXPECT_EQ(At(dc, 0, 0), 0x01000000u);
    EXPECT_EQ(At(dc, 199, 99), 0x01000000u);
}

TEST(MemoryDrawContext, ClipIsClampedAndAnEmptyClipDrawsNothing)
{
    UI::OffscreenMemoryDrawContext dc("test");
    dc.Resize({100, 50}, 1.0f);
    dc.SetClipRect({-10, 500, 5, 2});
    // Left and right are clamped to the surface. The inverted 5 to 2 becomes 5 to 4, a height of
    // zero, rather than staying negative.
    EXPECT_EQ(dc.GetClipRect(), (UI::Rect{0, 99, 5, 4}));
    dc.SetClipRect({-30, -20, 0, 10});
    // A clip wholly to the left of the surface collapses to 0 to -1 and does not move onto the
    // first column.
    EXPECT_EQ(dc.GetClipRect(), (UI::Rect{0, -1, 0, 10}));
    dc.FillRect({0, 99, 0, 49}, DrawContext::DrawMode::Fill, 0xFFFFFF, 255);
    EXPECT_TRUE(Painted(dc).empty());
}

TEST(MemoryDrawContext, OutlinesAndPointsAreOneLogicalPixelAtEveryScale)
{
    struct Case {
        float scale;
        // Thickness is the scale rounded to whole device pixels; 2.5 gives 3, so halves do not go
        // to the even number.
        int thickness;
    } cases[] = {{1.0f, 1}, {1.5f, 2}, {2.0f, 2}, {2.5f, 3}, {3.0f, 3}};
    for (const Case& c : cases) {
        UI::OffscreenMemoryDrawContext dc("test");
        dc.Resize({20, 20}, c.scale);
        dc.FillRect({2, 11, 2, 11}, DrawContext::DrawMode::Outline, 0xFFFFFF, 255);
        const UI::Rect r = UI::Rect{2, 11, 2, 11}.Scale(c.scale);
        for (int i = 0; i < r.Width(); ++i) {
            // The middle row crosses only the left and right sides, so the columns between the two
            // bands must stay clear.
            const int y = r.top + r.Height() / 2;
            const bool band = i < c.thickness || i >= r.Width() - c.thickness;
            EXPECT_EQ(At(dc, r.left + i, y) != 0, band) << c.scale << " column " << i;
        }
        // The outline has to go first, as the count below takes in the whole surface.
        dc.Clear();
        dc.DrawPoint({5, 5}, 0xFFFFFF, 255);
        EXPECT_EQ(Painted(dc).size(), static_cast<std::size_t>(c.thickness * c.thickness)) << c.scale;
        // An unknown mode draws nothing.
        dc.Clear();
        dc.FillRect({2, 11, 2, 11}, static_cast<DrawContext::DrawMode>(2), 0xFFFFFF, 255);
        EXPECT_TRUE(Painted(dc).empty());
    }
}

TEST(MemoryDrawContext, DottedLinesKeepTheirParityWhenClipped)
{
    struct Case {
        int from, to, clipLeft;
        // Dots count from the line's own start, not from the clip: 3 to 8 clipped at 4 goes on at
        // 5, where counting from the clip would light 4 and 6.
        std::set<int> xs;
    } cases[] = {
        {3, 8, 0, {3, 5, 7}},
        {3, 8, 4, {5, 7}},
        {3, 20, 10, {11, 13, 15, 17, 19}},
        {9, 8, 0, {}},
    };
    for (const Case& c : cases) {
        UI::OffscreenMemoryDrawContext dc("test");
        dc.Resize({30, 10}, 1.0f);
        dc.SetClipRect({c.clipLeft, 29, 0, 9});
        dc.DrawDottedLine(0, 4, c.from, c.to, 0xFFFFFF, 255);
        std::set<std::pair<int, int>> expected;
        for (int x : c.xs)
            expected.insert({x, 4});
        EXPECT_EQ(Painted(dc), expected) << c.from << "-" << c.to << " clip " << c.clipLeft;
    }
    // The offset moves the line, and a fixed coordinate outside the clip drops it.
    UI::OffscreenMemoryDrawContext dc("test");
    dc.Resize({30, 10}, 1.0f);
    dc.SetOffset({2, 1});
    // A first argument of 1 makes the line vertical with 3 as its fixed x. The offset {2, 1} moves
    // x to 5 and the ends 0 and 2, both included, to 1 and 3.
    dc.DrawDottedLine(1, 3, 0, 2, 0xFFFFFF, 255);
    EXPECT_EQ(Painted(dc), (std::set<std::pair<int, int>>{{5, 1}, {5, 3}}));
    dc.Clear();
    // The clip is held against the moved line: x is 5 after the offset, just past the right end of
    // 4, though the 3 passed in would fit.
    dc.SetClipRect({0, 4, 0, 9});
    dc.DrawDottedLine(1, 3, 0, 2, 0xFFFFFF, 255);
    EXPECT_TRUE(Painted(dc).empty());
}

TEST(MemoryDrawContext, BitmapsBlendByTheirAlphaAndOneXFallsBackDoubled)
{
    auto bitmap = UI::DIBits::Create({2, 2}, 0x80FFFFFFu);
    bitmap->hasAlpha = true;
    UI::Image image(bitmap);
    UI::OffscreenMemoryDrawContext dc("test");
    dc.Resize({10, 10}, 2.0f);
    dc.FillRect({0, 9, 0, 9}, DrawContext::DrawMode::Fill, 0x000000, 255);
    dc.DrawImage(image, {1, 1}, 255);
    // The 1.0 bitmap lands resampled at 2 x its size, blended at its own alpha.
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) {
            // Logical (1, 1) is device (2, 2) at 2.0, and two doubled pixels cover 2 to 5. White
            // at alpha 0x80 over black leaves 0x80 in each colour channel.
            const bool inside = x >= 2 && x <= 5 && y >= 2 && y <= 5;
            EXPECT_EQ(At(dc, x, y), inside ? 0xFF808080u : 0xFF000000u) << x << "," << y;
        }
    // Same scale: one to one, offset applied, and an exact snapshot of the surface.
    UI::OffscreenMemoryDrawContext one("one");
    one.Resize({4, 4}, 1.0f);
    one.SetOffset({1, 2});
    // Without the alpha flag the word is copied as it is, its 0x80 alpha byte included.
    bitmap->hasAlpha = false;
    one.DrawBitmap(*bitmap, {0, 0, 0, 0}, {0, 0}, 255);
    EXPECT_EQ(At(one, 1, 2), 0x80FFFFFFu);
    const auto snapshot = one.CreateBitmap();
    EXPECT_EQ(snapshot->pixels[2 * 4 + 1], 0x80FFFFFFu);
    EXPECT_EQ(snapshot->pixels[0], 0u);
}

TEST(MemoryDrawContext, LayersCopyOrMergeBetweenContexts)
{
    UI::OffscreenMemoryDrawContext layer("layer"), target("target");
    layer.Resize({4, 4}, 1.0f);
    target.Resize({4, 4}, 1.0f);
    layer.FillRect({0, 3, 0, 3}, DrawContext::DrawMode::Fill, 0x336699, 255);
    layer.ClearRect({1, 1, 1, 1});
    // Source (0, 0) lands on (2, 2) and the cleared (1, 1) on (3, 3).
    target.DrawLayer(layer, {0, 1, 0, 1}, {2, 2}, false, 255);
    EXPECT_EQ(At(target, 2, 2), 0xFF336699u);
    EXPECT_EQ(At(target, 3, 3), 0u);  // the cleared pixel was copied as it is
    EXPECT_EQ(At(target, 0, 0), 0u);
    // Blending skips the transparent pixel.
    target.FillRect({0, 3, 0, 3}, DrawContext::DrawMode::Fill, 0xFFFFFF, 255);
    target.CopyLayerPixels(layer, {0, 1, 0, 1}, {0, 0}, true, 255);
    EXPECT_EQ(At(target, 0, 0), 0xFF336699u);
    // The target was white before, so a plain copy would have left 0 here.
    EXPECT_EQ(At(target, 1, 1), 0xFFFFFFFFu);
}

// Counts the calls and keeps the rectangles, and hands out its own address so that the device
// context is not null.
struct RecordingPresenter final : UI::Native::WindowPresenter {
    std::vector<std::pair<UI::Rect, UI::Point>> copies;
    int acquired = 0, released = 0;
    UI::Native::DeviceContext Acquire(UI::Native::WindowHandle) override
    {
        ++acquired;
        return this;
    }
    void Release(UI::Native::WindowHandle, UI::Native::DeviceContext) override { ++released; }
    void CopyPixels(UI::Native::DeviceContext, const UI::Native::DIBSection&, const UI::Rect& source,
                    const UI::Point& at) override
    {
        copies.emplace_back(source, at);
    }
};

TEST(MemoryDrawContext, PresentCopiesEachRectangleAndForgetsTheRequestedSize)
{
    auto presenter = std::make_shared<RecordingPresenter>();
    UI::MemoryDrawContext dc("window");
    dc.SetPresenter(presenter);
    dc.Resize({10, 10}, 1.0f);
    dc.SetWindowOrigin({100, 200});
    dc.Present({{0, 1, 0, 1}, {5, 6, 3, 4}}, nullptr, nullptr);
    // One acquire and one release serve both rectangles.
    EXPECT_EQ(presenter->acquired, 1);
    EXPECT_EQ(presenter->released, 1);
    ASSERT_EQ(presenter->copies.size(), 2u);
    // The target is the window origin plus the rectangle's corner: 100 + 5 and 200 + 3.
    EXPECT_EQ(presenter->copies[1].second, (UI::Point{105, 203}));
    EXPECT_EQ(dc.GetRequestedSize(), (UI::Size{-1, -1}));
    // Off-screen contexts present nothing and keep their size.
    UI::OffscreenMemoryDrawContext off("off");
    off.Resize({10, 10}, 1.0f);
    off.Present({{0, 1, 0, 1}}, nullptr, nullptr);
    EXPECT_EQ(off.GetRequestedSize(), (UI::Size{10, 10}));
}

} // namespace

namespace {

struct RecordingPainter final : UI::TextPainter {
    UI::Point start;
    UI::Rect box, clip;
    std::uint32_t colour = 0;
    // An empty rectangle by default, which tells the context that nothing was painted.
    UI::Rect answer{0, -1, 0, -1};
    UI::Rect PaintText(const UI::Point& s, const XqCore::Private::String&, std::uint32_t c, std::uint8_t,
                       const UI::Rect& cl, const std::shared_ptr<UI::Native::DIBSection>&, int, int,
                       const UI::Rect& b) override
    {
        start = s;
        box = b;
        clip = cl;
        colour = c;
        return answer;
    }
};

struct TextRecorder final : UI::OffscreenMemoryDrawContext {
    TextRecorder() : UI::OffscreenMemoryDrawContext("text") {}
    std::vector<UI::Rect> drawn;
    std::vector<UI::Point> points;
    void DidDrawText(const XqCore::Private::String&, const UI::Rect& area) override { drawn.push_back(area); }
    // Replaces the drawing of points, so that the base class's dotted line can be followed without
    // a surface.
    void DrawPoint(const UI::Point& p, std::uint32_t, std::uint8_t) override { points.push_back(p); }
};

TEST(MemoryDrawContext, TextGoesToThePainterWithTheOffsetPerAlignment)
{
    TextRecorder dc;
    RecordingPainter font;
    dc.DrawText(font, {1, 1}, "x", 0x123456, 255);  // no surface yet: nothing
    // A painted colour arrives with its alpha byte set, so a zero shows that the painter was not
    // called.
    EXPECT_EQ(font.colour, 0u);
    dc.Resize({40, 20}, 2.0f);
    dc.SetOffset({10, 5});
    struct Case {
        int h, v;
        // The offset {10, 5} joins the start only on an axis whose alignment is 0: x is 3 + 10 =
        // 13 there and stays 3 otherwise. The box is moved on both axes in every case.
        UI::Point start;
    } cases[] = {{0, 0, {13, 9}}, {1, 0, {3, 9}}, {0, 1, {13, 4}}, {1, 1, {3, 4}}};
    for (const Case& c : cases) {
        dc.DrawText(font, {0, 9, 0, 4}, {3, 4}, "x", 0x123456, 200, c.h, c.v);
        EXPECT_EQ(font.start, c.start) << c.h << c.v;
        EXPECT_EQ(font.box, (UI::Rect{10, 19, 5, 9}));
        // The colour is made opaque; the 200 passed as opacity does not show in it.
        EXPECT_EQ(font.colour, 0xFF123456u);
    }
    EXPECT_TRUE(dc.drawn.empty());  // nothing painted, nothing reported
    font.answer = {1, 2, 3, 4};
    dc.DrawText(font, {0, 0}, "x", 0, 255);
    // The overload without a box passes an empty one, and the offset is not added to it.
    EXPECT_EQ(font.box, (UI::Rect{0, -1, 0, -1}));
    ASSERT_EQ(dc.drawn.size(), 1u);
    // The painter answers in logical units, and the report is in device pixels.
    EXPECT_EQ(dc.drawn[0], (UI::Rect{1, 2, 3, 4}.Scale(2.0f)));
}

TEST(DrawContext, BaseDottedLineIsEverySecondPointAlongTheLine)
{
    TextRecorder dc;
    // The qualified call runs the base class's version instead of an override, yet its points
    // still reach the recorder through the virtual DrawPoint.
    dc.DrawContext::DrawDottedLine(1, 4, 3, 8, 0xFFFFFF, 255);
    dc.DrawContext::DrawDottedLine(0, 2, 9, 8, 0xFFFFFF, 255);
    dc.DrawContext::DrawDottedLine(0, 2, 0, 2, 0xFFFFFF, 255);
    // The vector also fixes the order of the points. The line from 9 to 8 adds none, and the one
    // from 0 to 2 includes its end.
    EXPECT_EQ(dc.points, (std::vector<UI::Point>{{4, 3}, {4, 5}, {4, 7}, {0, 2}, {2, 2}}));
}

} // namespace
