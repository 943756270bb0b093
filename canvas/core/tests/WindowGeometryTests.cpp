/*
 * Pins down the arithmetic and side effects of a window's basic state: placement, fixed sizes,
 * dirty rectangles, focus, alpha, stacking order and colour. Rectangles are written left, right,
 * top, bottom with both edges included, so a window at x 10 that is 20 wide spans 10 to 29.
 * Changes go through a window, and their effects are read from the frame's dirty list and focus
 * window, or from the log and signal of the window itself. Because the dirty list accumulates, the
 * tests clear it right before a step they measure.
 */
#include "canvas/core/tests/WindowFixture.h"

#include <gtest/gtest.h>

namespace {

using namespace CanvasTest;
using UI::Frame;
using UI::Window;

TEST(WindowGeometry, AnchoredPlacementOfA21By10Window)
{
    Scene s;
    auto* w = new TestWindow(&s.frame, nullptr, "w");
    struct Case {
        int anchor;
        Point topLeft;
    };
    // The odd width shows the rounding: half of 21 counts as 10, so the centred anchors 4, 5 and 6
    // give x = 50 - 10 = 40, while 1, 3 and 8 give 50 - 21 = 29. Vertically, 40 becomes 35 when
    // centred and 30 when the bottom edge is anchored. Values outside 0 to 8 leave the window
    // where it was.
    const Case cases[] = {{0, {50, 40}}, {1, {29, 40}}, {2, {50, 30}}, {3, {29, 30}},
                          {4, {40, 35}}, {5, {40, 40}}, {6, {40, 30}}, {7, {50, 35}},
                          {8, {29, 35}}, {9, {7, 7}},   {-1, {7, 7}}};
    for (const Case& c : cases) {
        // Moves the window back to 7, 7, so an ignored anchor cannot pass with the position left
        // by the case before it.
        w->SetGeometry(7, 7, 21, 10);
        w->SetAnchoredPosition(50, 40, c.anchor);
        EXPECT_EQ((Point{w->GetRect().left, w->GetRect().top}), c.topLeft) << "anchor " << c.anchor;
        EXPECT_EQ(w->Width(), 21);
        EXPECT_EQ(w->Height(), 10);
    }
}

TEST(WindowGeometry, FixedSizesSurviveLaterGeometry)
{
    Scene s;
    auto* w = new TestWindow(&s.frame, nullptr, "w");
    struct Case {
        const char* what;
        void (*fix)(Window&);
        Rect after;
    };
    // The expected edges come from the later request for 300 by 40 at 10, 20. With the width fixed
    // at 100, right is 10 + 100 - 1 = 109 and bottom is 20 + 40 - 1 = 59. The last case fixes the
    // 5 by 5 size set in the loop, giving 14 and 24.
    const Case cases[] = {
        {"width", [](Window& x) { x.SetFixedWidth(100); }, {10, 109, 20, 59}},
        {"height", [](Window& x) { x.SetFixedHeight(15); }, {10, 309, 20, 34}},
        {"both", [](Window& x) { x.SetFixedSize(8, 9); }, {10, 17, 20, 28}},
        {"current size", [](Window& x) { x.SetFixedSize(x.Width(), x.Height()); }, {10, 14, 20, 24}},
    };
    for (const Case& c : cases) {
        // Both flags have to be cleared before the size is reset, or the size fixed by the
        // previous case would hold against the 5 by 5 request.
        w->SetFixedWidthFlag(false);
        w->SetFixedHeightFlag(false);
        w->SetGeometry(0, 0, 5, 5);
        c.fix(*w);
        w->SetGeometry(10, 20, 300, 40);
        EXPECT_EQ(w->GetRect(), c.after) << c.what;
    }
}

TEST(WindowGeometry, GeometryChangesNotifyAndInvalidate)
{
    Scene s;
    std::vector<std::string> log;
    auto* parent = new TestWindow(&s.frame, nullptr, "parent");
    parent->SetGeometry(0, 0, 200, 200);
    auto* w = new TestWindow(&s.frame, parent, "w", &log);
    w->SetGeometry(10, 10, 20, 20);
    int changes = 0;
    w->GeometryChangedSignal().Connect(*w, [&] { ++changes; });
    log.clear();
    s.frame.ClearDirtyRects();

    // Setting the geometry it already has is a no-op: no signal, no hook and no dirt.
    w->SetGeometry(10, 10, 20, 20);
    EXPECT_EQ(changes, 0);
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(s.frame.GetDirtyRects().empty());

    // A pure move also reaches OnResized. Old columns 10 to 29 and new ones 15 to 34 overlap, so
    // they are merged into a single dirty rectangle from 10 to 34.
    w->SetPosition(15, 10);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(log, std::vector<std::string>{"resized"});
    EXPECT_EQ(s.frame.GetDirtyRects(), (std::vector<Rect>{{10, 34, 10, 29}}));

    s.frame.ClearDirtyRects();
    // Old and new place are now disjoint and stay two separate rectangles, the old one first.
    w->SetPosition(150, 150);
    EXPECT_EQ(s.frame.GetDirtyRects(), (std::vector<Rect>{{15, 34, 10, 29}, {150, 169, 150, 169}}));

    s.frame.ClearDirtyRects();
    parent->Hide();
    s.frame.ClearDirtyRects();
    // Under a hidden parent the move causes no dirt, yet the signal still fires, which brings the
    // count to 3.
    w->SetPosition(0, 0);
    EXPECT_TRUE(s.frame.GetDirtyRects().empty());
    EXPECT_EQ(changes, 3);

    // Local rectangles are clipped to the window, frame ones are taken as they are.
    parent->Show();
    w->SetGeometry(20, 30, 100, 50);
    s.frame.ClearDirtyRects();
    // Clipping the local request to 100 by 50 and shifting it by 20, 30 gives 20 to 119 and 30 to
    // 79.
    w->InvalidateRect(Rect{-10, 500, -10, 500});
    w->InvalidateRect(Rect{1, 2, 3, 4}, true);
    EXPECT_EQ(s.frame.GetDirtyRects(), (std::vector<Rect>{{20, 119, 30, 79}, {1, 2, 3, 4}}));
    s.frame.ClearDirtyRects();
    w->Hide();
    s.frame.ClearDirtyRects();
    w->InvalidateRect();
    EXPECT_TRUE(s.frame.GetDirtyRects().empty());
    // The third argument marks the window's area although the window is hidden.
    w->InvalidateRect(std::nullopt, false, true);
    EXPECT_EQ(s.frame.GetDirtyRects(), (std::vector<Rect>{{20, 119, 30, 79}}));
}

TEST(WindowGeometry, HidingAndDisablingMoveFocus)
{
    Scene s;
    auto* outer = new TestWindow(&s.frame, nullptr, "outer");
    auto* inner = new TestWindow(&s.frame, outer, "inner");
    auto* other = new TestWindow(&s.frame, nullptr, "other");

    inner->RequestFocus();
    EXPECT_TRUE(inner->HasFocus());
    EXPECT_TRUE(outer->ContainsFocus());
    // Disabling an ancestor leaves the focus with the inner window, whereas hiding that ancestor
    // further down takes it away.
    outer->SetEnabled(false);
    EXPECT_EQ(s.frame.GetFocusWindow(), inner);
    outer->SetEnabled(true);
    outer->Hide();
    EXPECT_EQ(s.frame.GetFocusWindow(), nullptr);
    EXPECT_FALSE(inner->HasFocus());
    EXPECT_FALSE(outer->ContainsFocus());

    other->RequestFocus();
    inner->SetEnabled(false);
    EXPECT_EQ(s.frame.GetFocusWindow(), other);
    other->SetEnabled(false);
    EXPECT_EQ(s.frame.GetFocusWindow(), nullptr);
    // A hidden or disabled window cannot take focus.
    other->RequestFocus();
    EXPECT_EQ(s.frame.GetFocusWindow(), nullptr);
}

TEST(WindowGeometry, AlphasCombine)
{
    Scene s;
    auto* parent = new TestWindow(&s.frame, nullptr, "parent");
    auto* child = new TestWindow(&s.frame, parent, "child");
    auto* grandchild = new TestWindow(&s.frame, child, "grandchild");

    // Alphas combine as a + b - 255, held at zero: 128 + 128 - 255 = 1 here, and 100 + 100 - 255 =
    // -55 becomes 0 below. The subtree alpha also applies to the window it is set on, as the
    // parent's own 128 shows.
    parent->SetSubtreeAlpha(128);
    child->SetAlpha(128);
    EXPECT_EQ(child->GetInheritedAlpha(), 128);
    EXPECT_EQ(child->GetEffectiveAlpha(), 1);
    EXPECT_EQ(parent->GetEffectiveAlpha(), 128);

    parent->SetSubtreeAlpha(100);
    child->SetAlpha(100);
    EXPECT_EQ(child->GetEffectiveAlpha(), 0);

    // The subtree alpha is recombined with the parent's inherited alpha, however clamped.
    child->SetSubtreeAlpha(90);
    EXPECT_EQ(child->GetInheritedAlpha(), 0);
    child->SetSubtreeAlpha(255);
    EXPECT_EQ(child->GetInheritedAlpha(), 100);
    EXPECT_EQ(grandchild->GetInheritedAlpha(), 100);

    parent->SetSubtreeAlpha(255);
    child->SetSubtreeAlpha(90);
    child->SetSubtreeAlpha(255);
    EXPECT_EQ(child->GetInheritedAlpha(), 255);
    EXPECT_EQ(grandchild->GetInheritedAlpha(), 255);
    EXPECT_EQ(grandchild->GetEffectiveAlpha(), 255);

    // "Alpha" stores eight bits.
    child->Util::PropertyHolder::SetValue<unsigned int>("Alpha", 300u);
    // 300 wraps to 44 and is not limited to 255.
    EXPECT_EQ(child->GetOwnAlpha(), 300 & 0xFF);
}

TEST(WindowGeometry, ZOrder)
{
    Scene s;
    auto* parent = new TestWindow(&s.frame, nullptr, "parent");
    auto* a = new TestWindow(&s.frame, parent, "a");
    auto* b = new TestWindow(&s.frame, parent, "b");
    auto* c = new TestWindow(&s.frame, parent, "c");
    // In the child list, null moves a window to the end, SendToBack moves it to the start, and a
    // named sibling puts it directly after that sibling. Top-level windows in the frame's list
    // follow the same rule.
    a->MoveBehindSibling(nullptr);
    EXPECT_EQ(parent->GetChildren(), (std::vector<Window*>{b, c, a}));
    a->SendToBack();
    EXPECT_EQ(parent->GetChildren(), (std::vector<Window*>{a, b, c}));
    a->MoveBehindSibling(b);
    EXPECT_EQ(parent->GetChildren(), (std::vector<Window*>{b, a, c}));

    auto* top2 = new TestWindow(&s.frame, nullptr, "top2");
    auto* top3 = new TestWindow(&s.frame, nullptr, "top3");
    top3->SendToBack();
    EXPECT_EQ(s.frame.GetTopLevelWindows(), (std::vector<Window*>{top3, parent, top2}));
    top3->MoveBehindSibling(parent);
    EXPECT_EQ(s.frame.GetTopLevelWindows(), (std::vector<Window*>{parent, top3, top2}));
}

TEST(WindowGeometry, ColourAndPalette)
{
    Scene s;
    auto palette = std::make_unique<UI::Palette>();
    palette->SetColor("Accent", 0xFF336699u);
    s.canvas.SetPalette(std::move(palette));
    auto* w = new TestWindow(&s.frame, nullptr, "w");
    EXPECT_EQ(w->ResolvePaletteColor(XqCore::Private::String("Accent")), 0xFF336699u);
    EXPECT_EQ(w->ResolvePaletteColor(XqCore::Private::String("None")), std::nullopt);
    EXPECT_EQ(w->ResolvePaletteColor(std::nullopt), std::nullopt);

    s.frame.ClearDirtyRects();
    w->SetGeometry(0, 0, 4, 4);
    s.frame.ClearDirtyRects();
    w->SetColor(0xFF00FF00u);
    EXPECT_EQ(w->GetStoredColor(), 0xFF00FF00u);
    EXPECT_EQ(s.frame.GetDirtyRects().size(), 1u);
    // This window has no frame, and so no canvas or palette to ask, but GetColor must still return
    // its default.
    auto loose = std::make_unique<TestWindow>(nullptr, nullptr, "loose");
    EXPECT_EQ(loose->GetColor(), 0x010101u);
}

} // namespace
