/*
 * Tests how a tree of windows is painted into a 48 x 32 memory surface: clipping, transparency,
 * drawing order, skipped windows, recovery after an exception and separate overlay layers. Tests
 * build small trees of solid-coloured windows, trigger painting through RepaintNow, ProcessUpdate
 * or DrawWindow, and then compare golden images, draw counters or the state of the draw context.
 * Child rectangles are relative to the parent. Pending dirty areas are cleared before many of the
 * repaints, so that what was invalidated during setup does not blur the result.
 */
#include "canvas/core/tests/WindowFixture.h"
#include "canvas/draw/DIBSection.h"
#include "canvas/draw/MemoryDrawContext.h"
#include "canvas/draw/tests/GoldenImage.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using namespace CanvasTest;
using UI::Frame;
using UI::Window;

struct DrawScene : CanvasTest::Scene {
    UI::OffscreenMemoryDrawContext dc{"frame"};

    DrawScene()
    {
        dc.Resize({48, 32}, 1.0f);
        AttachFrame(frame, host, &dc, {0, 47, 0, 31});
        frame.EnablePainting();
        // The first update repaints everything (the scale becomes known).
        frame.InvalidateRect(nullptr, {0, 0, 0, 0}, false);
        frame.ProcessUpdate(true);
    }
};

// Nested clipping (the red child overflows its panel), own and subtree alphas, a hidden and a
// disabled child, and a change of drawing order among siblings.
TEST(WindowDraw, TreeMatchesGoldenImages)
{
    DrawScene s;
    auto* root = new TestWindow(&s.frame, nullptr, "root", {0, 47, 0, 31}, 0xFF202020u);
    auto* blue = new TestWindow(&s.frame, root, "blue", {4, 27, 4, 23}, 0xFF2040C0u);
    // In root coordinates red spans x 20 to 39 and y 14 to 29, but blue ends at 27 and 23, so the
    // rest is cut off.
    auto* red = new TestWindow(&s.frame, blue, "red", {16, 35, 10, 25}, 0xFFD02020u);
    new TestWindow(&s.frame, red, "white", {2, 5, 2, 5}, 0xFFFFFFFFu);
    // Overlaps blue at x 22 to 27 and y 8 to 23, which is where the change of order becomes
    // visible.
    auto* green = new TestWindow(&s.frame, root, "green", {22, 43, 8, 27}, 0xFF20C040u);
    green->SetAlpha(160);
    auto* dimmed = new TestWindow(&s.frame, green, "dimmed", {2, 9, 2, 9}, 0xFFFFFF00u);
    dimmed->SetSubtreeAlpha(200);
    auto* hidden = new TestWindow(&s.frame, green, "hidden", {12, 19, 2, 9}, 0xFFFF00FFu);
    hidden->Hide();
    auto* disabled = new TestWindow(&s.frame, green, "disabled", {12, 19, 11, 18}, 0xFF00FFFFu);
    disabled->SetEnabled(false);

    s.frame.ClearDirtyRects();
    root->RepaintNow();
    XqTest::CompareWithGolden("window-tree.png", s.dc);
    EXPECT_EQ(hidden->draws, 0);
    EXPECT_EQ(disabled->draws, 1);

    blue->MoveBehindSibling(green);
    // No explicit repaint here: the move itself must have marked the area that this update paints.
    s.frame.ProcessUpdate(true);
    XqTest::CompareWithGolden("window-tree-reordered.png", s.dc);
    EXPECT_TRUE(s.canvas.GetDrawingStack().empty());
}

TEST(WindowDraw, ChildrenThatCannotShowAreNotVisited)
{
    DrawScene s;
    auto* root = new TestWindow(&s.frame, nullptr, "root", {0, 47, 0, 31}, 0xFF000000u);
    // Each window but the last has its own reason to be skipped: zero alpha, a parent with zero
    // alpha, a place beyond the frame, a right edge left of its left edge, and a place outside the
    // repainted area.
    auto* transparent = new TestWindow(&s.frame, root, "transparent", {0, 9, 0, 9}, 0xFFFFFFFFu);
    transparent->SetAlpha(0);
    auto* underTransparent = new TestWindow(&s.frame, transparent, "under", {0, 4, 0, 4}, 0xFFFFFFFFu);
    auto* outside = new TestWindow(&s.frame, root, "outside", {60, 69, 0, 9}, 0xFFFFFFFFu);
    auto* empty = new TestWindow(&s.frame, root, "empty", {5, 4, 5, 9}, 0xFFFFFFFFu);
    auto* clipped = new TestWindow(&s.frame, root, "clipped", {30, 39, 20, 29}, 0xFFFFFFFFu);
    auto* drawn = new TestWindow(&s.frame, root, "drawn", {2, 5, 2, 5}, 0xFFFFFFFFu);

    s.frame.ClearDirtyRects();
    root->RepaintNow(Rect{0, 9, 0, 9});
    for (TestWindow* w : {transparent, underTransparent, outside, empty, clipped})
        EXPECT_EQ(w->draws, 0) << w->GetName().StdString();
    EXPECT_EQ(drawn->draws, 1);
    EXPECT_EQ(root->GetVisibleClipRect(s.dc), (Rect{0, 9, 0, 9}));
}

TEST(WindowDraw, DrawWindowRestoresClipOffsetAndStackWhenDrawThrows)
{
    DrawScene s;
    auto* root = new TestWindow(&s.frame, nullptr, "root", {0, 47, 0, 31}, 0xFF000000u);
    auto* parent = new TestWindow(&s.frame, root, "parent", {10, 29, 10, 29}, 0xFF000000u);
    auto* bad = new TestWindow(&s.frame, parent, "bad", {5, 9, 5, 9}, 0xFFFFFFFFu);
    bad->throwInDraw = true;
    // A clip that differs from the full surface, so that a reset to the default could not pass for
    // a proper restore.
    s.dc.SetClipRect({0, 40, 0, 30});
    s.dc.SetOffset({0, 0});
    EXPECT_THROW(UI::DrawWindow(s.dc, root), std::runtime_error);
    EXPECT_EQ(s.dc.GetClipRect(), (Rect{0, 40, 0, 30}));
    EXPECT_EQ(s.dc.GetOffset(), (Point{0, 0}));
    EXPECT_TRUE(s.canvas.GetDrawingStack().empty());
    // Confirms that painting got down to the throwing window, below two ancestors whose state had
    // to be unwound as well.
    EXPECT_EQ(bad->draws, 1);

    // On the way down each window draws in its own coordinates inside its parent's clip.
    struct Probe : TestWindow {
        using TestWindow::TestWindow;
        // Records the context during drawing, because clip, offset and stack are put back once
        // DrawWindow returns.
        void Draw(UI::DrawContext& dc) override
        {
            clip = dc.GetClipRect();
            offset = dc.GetOffset();
            stackDepth = GetFrame()->GetCanvas()->GetDrawingStack().size();
        }
        Rect clip;
        Point offset;
        std::size_t stackDepth = 0;
    };
    bad->throwInDraw = false;
    auto* probe = new Probe(&s.frame, bad, "probe", {3, 12, 1, 2}, 0xFFFFFFFFu);
    s.frame.SetPaintOffset({-10, -10});
    UI::DrawWindow(s.dc, root);
    // The origins 10, 5 and 3 add up to 18 across and 10, 5 and 1 to 16 down; the paint offset
    // takes 10 from each.
    EXPECT_EQ(probe->offset, (Point{8, 6}));
    // The probe would reach x 17, but its parent, 5 pixels wide and starting at 5, ends at 9. The
    // clip is in surface coordinates.
    EXPECT_EQ(probe->clip, (Rect{8, 9, 6, 7}));
    // Root, parent, bad and the probe itself: a window is on the stack while it draws.
    EXPECT_EQ(probe->stackDepth, 4u);
}

TEST(WindowDraw, PaletteNotificationRunsChildrenFirst)
{
    Scene s;
    std::vector<std::string> log;
    auto* root = new TestWindow(&s.frame, nullptr, "root", &log);
    auto* a = new TestWindow(&s.frame, root, "a", &log);
    new TestWindow(&s.frame, a, "a1", &log);
    new TestWindow(&s.frame, root, "b", &log);
    // Removes anything logged while the tree was built, leaving only the notifications.
    log.clear();
    root->NotifyPaletteChanged();
    EXPECT_EQ(log, (std::vector<std::string>{"palette a1", "palette a", "palette b", "palette root"}));
}

} // namespace

namespace {

// Invalidations inside an overlay window mark its layer when it has one and ask the host for
// nothing when it has none; RepaintNow paints even a hidden window's area.
TEST(WindowDraw, OverlayLayersAndHiddenRepaints)
{
    struct Layered : TestWindow {
        using TestWindow::TestWindow;
        // Naming itself as the overlay makes invalidations from its descendants count against this
        // layer.
        UI::Window* GetOwningOverlay() override { return this; }
    };
    DrawScene s;
    auto* root = new TestWindow(&s.frame, nullptr, "root", {0, 47, 0, 31}, 0xFF000000u);
    auto* layer = new Layered(&s.frame, root, "layer", {10, 19, 10, 19}, 0xFFFFFFFFu);
    auto* inside = new TestWindow(&s.frame, layer, "inside", {1, 2, 1, 2}, 0xFFFF0000u);
    s.frame.ClearDirtyRects();
    // Later checks compare with this count, since setup may already have asked for updates.
    const int requests = s.host.updateRequests;
    inside->Invalidate();
    EXPECT_EQ(s.host.updateRequests, requests);
    EXPECT_FALSE(s.frame.IsOverlayLayerDirty(layer));
    s.frame.RegisterOverlayWindow(layer);
    // Works off what registering left pending, so the dirty flag seen below comes from the next
    // Invalidate alone.
    s.frame.ProcessUpdate(true);
    EXPECT_FALSE(s.frame.IsOverlayLayerDirty(layer));
    inside->Invalidate();
    EXPECT_TRUE(s.frame.IsOverlayLayerDirty(layer));
    EXPECT_EQ(s.host.updateRequests, requests + 1);
    // The layer repaints only the invalidated area, into its own context.
    s.frame.ProcessUpdate(true);
    const auto surface = s.frame.GetOverlayDrawContext(layer)->GetTarget();
    ASSERT_TRUE(surface);
    // Pixels are indexed as row times stride plus column. (1, 1) lies in the red child and the
    // mask ignores the top byte; (5, 5) is still 0, so the layer's own white was not painted
    // there.
    EXPECT_EQ(surface->bits[1 * surface->stride + 1] & 0xFFFFFFu, 0xFF0000u);
    EXPECT_EQ(surface->bits[5 * surface->stride + 5], 0u);
    EXPECT_FALSE(s.frame.IsOverlayLayerDirty(layer));

    s.frame.ClearDirtyRects();
    root->Hide();
    // Hiding marks the area again, so the list is cleared a second time before the repaint under
    // test.
    s.frame.ClearDirtyRects();
    const int before = root->draws;
    root->RepaintNow(Rect{0, 3, 0, 3});
    EXPECT_TRUE(s.frame.GetDirtyRects().empty());
    // The frame skips hidden top-level windows while painting the area.
    EXPECT_EQ(root->draws, before);
    root->Show();
    root->RepaintNow(Rect{0, 3, 0, 3});
    // Exactly one more draw: it comes from RepaintNow, as Show by itself does not paint at once.
    EXPECT_EQ(root->draws, before + 1);
}

} // namespace
