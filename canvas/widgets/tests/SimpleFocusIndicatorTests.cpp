/*
 * Checks the frame's focus indicator by two routes: keyboard focus changes, which place and show
 * it around the focused window, and direct MoveTo calls, whose key and immediate flag decide
 * between a jump and a glide. The first test also paints the indicator and compares its ring
 * pattern pixel by pixel; the second reads the animator's list to tell a pending glide from a
 * finished placement. Both install the standard widgets before building the scene, whose frame
 * must already own the indicator when asked for it.
 */
#include "canvas/widgets/SimpleFocusIndicator.h"

#include "canvas/draw/DIBSection.h"
#include "canvas/widgets/StandardWidgets.h"
#include "canvas/widgets/tests/WidgetFixture.h"

#include <gtest/gtest.h>

namespace {

using namespace WidgetTest;

TEST(SimpleFocusIndicator, IsTheCanvasDefaultAndRingsTheFocusRectangle)
{
    UI::InstallStandardWidgets();
    WidgetScene s;
    auto* indicator = dynamic_cast<Canvas::SimpleFocusIndicator*>(s.frame.GetFocusIndicatorWindow());
    ASSERT_NE(indicator, nullptr);
    EXPECT_EQ(indicator->GetName().StdString(), "FocusIndicator");
    EXPECT_EQ(indicator->GetDynamicLayout(), 4);
    EXPECT_FALSE(indicator->IsVisible());

    auto* a = new CanvasTest::TestWindow(&s.frame, nullptr, "a", Rect{20, 29, 30, 39}, 0xff000000u);
    auto* b = new CanvasTest::TestWindow(&s.frame, nullptr, "b", Rect{60, 79, 10, 14}, 0xff000000u);
    // A hidden indicator is placed before it shows.
    std::vector<Rect> shownAt;
    // The rectangle is read inside the signal, at the moment of showing; a check after the focus
    // call could not tell placing first from placing last. Rectangles are left, right, top, bottom
    // with inclusive ends, so 20..29 grown by 4 gives 16..33.
    indicator->VisibilityChangedSignal().Connect(*a, [&](bool shown) {
        if (shown)
            shownAt.push_back(indicator->GetRect());
    });
    s.frame.SetFocusWindowFromKeyboard(a);
    EXPECT_TRUE(indicator->IsVisible());
    EXPECT_EQ(shownAt, (std::vector<Rect>{{16, 33, 26, 43}}));
    // Moving focus places it over the next window in one step.
    s.frame.SetFocusWindowFromKeyboard(b);
    EXPECT_EQ(indicator->GetRect(), (Rect{56, 83, 6, 18}));
    EXPECT_TRUE(s.frame.GetWindowAnimator().GetAnimations().empty());

    // Two dark rings outside, two white ones next to the window; 18 x 18 round a 10 x 10 one.
    s.frame.SetFocusWindowFromKeyboard(a);
    auto dc = DrawInto(indicator, {50, 50}, 1.0f, 0xff808080u);
    const auto& px = *dc->GetBuffer();
    auto at = [&](int x, int y) { return px.bits[y * px.stride + x] & 0xffffffu; };
    for (int x = 16; x <= 33; ++x)
        for (int y = 26; y <= 43; ++y) {
            // Distance to the nearest edge, 0 on the outermost pixels: at (18, 30) it is min(2,
            // 15, 4, 13) = 2, the first white ring.
            const int ring = std::min({x - 16, 33 - x, y - 26, 43 - y});
            const std::uint32_t expected = ring < 2 ? 0x193146u : ring < 4 ? 0xffffffu : 0x808080u;
            ASSERT_EQ(at(x, y), expected) << x << "," << y;
        }
    EXPECT_EQ(at(15, 30), 0x808080u);
}

TEST(SimpleFocusIndicator, OnlyTheSameKeyWithoutImmediateGlides)
{
    UI::InstallStandardWidgets();
    WidgetScene s;
    auto* indicator = dynamic_cast<Canvas::SimpleFocusIndicator*>(s.frame.GetFocusIndicatorWindow());
    ASSERT_NE(indicator, nullptr);
    indicator->Show();
    UI::WindowAnimator& animator = s.frame.GetWindowAnimator();
    animator.SetAnimationsEnabled(true);
    indicator->MoveTo({0, 9, 0, 9}, 5, false); // a new key never glides
    EXPECT_EQ(indicator->GetRect(), (Rect{0, 9, 0, 9}));
    EXPECT_EQ(indicator->GetLastKey(), 5);
    EXPECT_FALSE(indicator->IsAnimating());
    indicator->MoveTo({20, 29, 0, 9}, 5, true);
    EXPECT_EQ(indicator->GetRect(), (Rect{20, 29, 0, 9}));
    // The glide is only queued here: no frame has run, so the rectangle still reads the old
    // 20..29.
    indicator->MoveTo({40, 49, 0, 9}, 5, false);
    EXPECT_TRUE(indicator->IsAnimating());
    EXPECT_EQ(animator.GetAnimations().size(), 1u);
    EXPECT_EQ(indicator->GetRect(), (Rect{20, 29, 0, 9}));
    indicator->StopMove();
    EXPECT_FALSE(indicator->IsAnimating());
    EXPECT_TRUE(animator.GetAnimations().empty());
    // With animations off, the same key places at once.
    animator.SetAnimationsEnabled(false);
    indicator->MoveTo({60, 69, 0, 9}, 5, false);
    EXPECT_EQ(indicator->GetRect(), (Rect{60, 69, 0, 9}));
    EXPECT_FALSE(indicator->IsAnimating());
}

} // namespace
