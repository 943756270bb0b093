/*
 * Checks which areas the selection overlay asks to repaint when its rectangle changes, and which
 * pixels it draws. The first test reads the frame's dirty rectangles; the second renders the
 * overlay alone into memory at scales 1 and 2. Both include rectangles of negative size, as a drag
 * up and left gives.
 */
#include "canvas/draw/BaseMemoryDrawContext.h"
#include "canvas/draw/DIBSection.h"

#include "NodeScene.h"
#include "PlotTestSupport.h"
#include <gtest/gtest.h>

namespace {

using NodeTest::Rect;
using Band = std::optional<Rect>;

// The area grows by one point on each side: 10 to 30 across becomes 9 to 31, which is 9 to 30 in
// inclusive pixels. A negative size covers the same area as its positive twin, and the old and new
// areas are listed apart, not joined.
TEST(SelectionOverlay, RepaintsTheOldAreaThenTheNewOneWithAPointAround)
{
    const struct {
        const char* what;
        Band before, after;
        std::vector<UI::Rect> dirty; // left, right, top, bottom, inclusive
    } cases[] = {
        {"empty over empty", std::nullopt, std::nullopt, {}},
        {"shown", std::nullopt, Rect(10, 10, 20, 30), {{9, 30, 9, 40}}},
        {"negative size", std::nullopt, Rect(30, 40, -20, -30), {{9, 30, 9, 40}}},
        {"moved", Rect(10, 10, 20, 30), Rect(500, 500, -20, -30), {{9, 30, 9, 40}, {479, 500, 469, 500}}},
        {"hidden", Rect(500, 500, -20, -30), std::nullopt, {{479, 500, 469, 500}}},
        {"zero size", std::nullopt, Rect(100, 100, 0, 0), {{99, 100, 99, 100}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        GlassTest::Scene scene;
        scene.window->GetRootView()->SetFlexEnabled(false);
        auto overlay = Glass::View::Make<Glass::SelectionOverlay>(Rect(0, 0, 1000, 1000));
        scene.window->GetRootView()->AddChild(overlay);
        EXPECT_EQ(overlay->GetSelectionRect(), std::nullopt);
        overlay->SetSelectionRect(c.before);
        // Forgets what adding the view and setting the first rectangle marked, so that only the
        // change is measured.
        scene.frame.ClearDirtyRects();
        overlay->SetSelectionRect(c.after);
        EXPECT_EQ(scene.frame.GetDirtyRects(), c.dirty);
        // The rectangle reads back as it was set, with a negative size kept.
        EXPECT_EQ(overlay->GetSelectionRect(), c.after);
    }
}

TEST(SelectionOverlay, DrawsAFaintWhiteAreaInAWhiteOutline)
{
    auto overlay = Glass::View::Make<Glass::SelectionOverlay>(Rect(0, 0, 40, 30));
    for (const float scale : {1.0f, 2.0f}) {
        SCOPED_TRACE(scale);
        const int s = static_cast<int>(scale);
        const int width = 40 * s;
        // The pass at scale 1 leaves a selection behind, so it is removed before the empty picture
        // is checked.
        overlay->SetSelectionRect(std::nullopt);
        for (const std::uint32_t p : PlotTest::Pixels(*overlay, scale))
            EXPECT_EQ(p, 0u);
        overlay->SetSelectionRect(Rect(10, 5, 20, 15));
        const std::vector<std::uint32_t> down = PlotTest::Pixels(*overlay, scale);
        // Dragged up and left from the opposite corner: the same pixels.
        overlay->SetSelectionRect(Rect(30, 20, -20, -15));
        EXPECT_EQ(PlotTest::Pixels(*overlay, scale), down);
        // Pixels returns rows without padding, so the width alone is the row step.
        auto at = [&](int x, int y) { return down[static_cast<std::size_t>(y * width + x)]; };
        // Premultiplied white at a tenth inside and nothing outside; the one-point outline is one
        // opaque pixel just above and left of each edge at scale 1, two straddling it at scale 2.
        const std::uint32_t white = 0xFFFFFFFFu, tenth = 0x1A1A1A1Au;
        const int row = 12 * s;
        struct Expect {
            int x, y;
            std::uint32_t pixel;
        };
        // A tenth of 255 rounds to 26 = 0x1A, in alpha and colour alike. At scale 2 the left edge
        // is at 10 * 2 = 20, so the outline takes 19 and 20 and the faint area starts at 21.
        const std::vector<Expect> expected =
            s == 1
                ? std::vector<Expect>{{8, row, 0},     {9, row, white}, {10, row, tenth}, {29, row, white},
                                      {30, row, 0},    {20, 3, 0},      {20, 4, white},   {20, 5, tenth},
                                      {20, 19, white}, {20, 20, 0}}
                : std::vector<Expect>{{18, row, 0},     {19, row, white}, {20, row, white}, {21, row, tenth},
                                      {59, row, white}, {60, row, white}, {61, row, 0},     {40, 9, white},
                                      {40, 10, white},  {40, 11, tenth},  {40, 40, white},  {40, 41, 0}};
        for (const Expect& e : expected)
            EXPECT_EQ(at(e.x, e.y), e.pixel) << e.x << "," << e.y;
    }
}

} // namespace
