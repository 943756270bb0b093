/*
 * Checks two simple drawn widgets, a line and a pair of brackets with a caption, by drawing them
 * into memory and reading the pixels. The line tests compare lists of lit points and follow a
 * colour from the palette into the drawing. The bracket tests switch window animations off first,
 * so the end state of a timed open, close or fade can be read right after the call.
 */
#include "canvas/widgets/BracketSet.h"
#include "canvas/widgets/Line.h"

#include "canvas/draw/DIBSection.h"
#include "canvas/widgets/Text.h"
#include "canvas/widgets/tests/WidgetFixture.h"

#include <gtest/gtest.h>

namespace LineTests {

namespace {

using namespace WidgetTest;

// Which pixels of the context differ from its black background.
std::vector<Point> Lit(const UI::OffscreenMemoryDrawContext& dc)
{
    // Alpha is masked out, so opaque black counts as unlit. Points come row by row from the top
    // and left to right within a row; an expected list must have the same order.
    std::vector<Point> lit;
    const auto& px = *dc.GetBuffer();
    for (int y = 0; y < px.size.height; ++y)
        for (int x = 0; x < px.size.width; ++x)
            if (px.bits[y * px.stride + x] & 0xffffffu)
                lit.push_back({x, y});
    return lit;
}

TEST(Line, DrawsItsDiagonalInThePaletteColourOrItsOwn)
{
    WidgetScene s;
    // The lines have no parent and live on the stack. They are declared after the scene, so they
    // are destroyed before the frame they refer to.
    UI::Line bare(&s.frame, nullptr, String("bare"));
    EXPECT_EQ(bare.GetRect(), (Rect{0, 99, 0, 99}));
    EXPECT_FALSE(bare.IsEnabled());
    EXPECT_EQ(bare.GetDynamicLayout(), 4);

    UI::Line rule(&s.frame, nullptr, String("rule"), Rect{3, 52, 2, 2}, 0xff40c0ffu);
    // The line runs from the left top corner to the right bottom one, both included. A rectangle
    // one pixel high therefore gives a horizontal rule, here 50 pixels from x 3 to 52.
    std::vector<Point> expected;
    for (int x = 3; x <= 52; ++x)
        expected.push_back({x, 2});
    EXPECT_EQ(Lit(*DrawInto(&rule, {60, 6})), expected);

    UI::Line diagonal(&s.frame, nullptr, String("diagonal"), Rect{0, 3, 0, 3}, 0xffffffffu);
    EXPECT_EQ(Lit(*DrawInto(&diagonal, {6, 6})), (std::vector<Point>{{0, 0}, {1, 1}, {2, 2}, {3, 3}}));

    // A key the palette lacks makes it transparent until a palette change supplies it.
    UI::Line keyed(&s.frame, nullptr, String("keyed"), Rect{0, 9, 0, 0}, 0xffffffffu, String("Separator"));
    // The white passed to the constructor is not a fallback: with a key given, a failed lookup
    // yields 0.
    EXPECT_EQ(keyed.GetColor(), 0u);
    EXPECT_EQ(keyed.GetOwnAlpha(), 0);
    EXPECT_TRUE(Lit(*DrawInto(&keyed, {12, 2})).empty());
    s.canvas.SetPaletteColor(String("Separator"), 0x80ff0000u);
    // The line takes up the new colour on this notice. It hangs under no window, so the test
    // notifies it directly.
    keyed.NotifyPaletteChanged();
    EXPECT_EQ(keyed.GetColor(), 0x80ff0000u);
    EXPECT_EQ(keyed.GetOwnAlpha(), 0x80);
    const auto dc = DrawInto(&keyed, {12, 2});
    // The pixel at x 4 in the top row. Full red at alpha 0x80 over black gives about 128; applying
    // the alpha twice would give about 64. One step of rounding is allowed.
    EXPECT_NEAR(static_cast<int>((dc->GetBuffer()->bits[4] >> 16) & 0xff), 128, 1);
}

// The parent is declared before the set because members are initialised in that order and the
// set's constructor takes it.
struct BracketScene : WidgetScene {
    CanvasTest::TestWindow* parent = new CanvasTest::TestWindow(&frame, nullptr, "panel", Rect{0, 199, 0, 199}, 0);
    UI::BracketSet* set = new UI::BracketSet(&frame, parent, String("Range"), String("Lows"));

    BracketScene()
    {
        parent->fill = false;
        frame.GetWindowAnimator().SetAnimationsEnabled(false);
    }
};

TEST(BracketSet, BarsAndTicksWithTheCaptionCentredOnTheTopEdge)
{
    BracketScene s;
    s.set->SetGeometry(40, 30, 100, 100);
    UI::Text* caption = s.set->GetCaptionText();
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(caption->GetParent(), s.parent);
    EXPECT_EQ(caption->GetName().StdString(), "BracketSet Range Caption Text");
    EXPECT_EQ(caption->GetFontId(), checked_value<unsigned int>(1u));
    EXPECT_EQ(caption->GetColor(), 0xff808080u);
    // Four characters of font 1 (3 pixels each), 12 high: centred at x 90, on y 30.
    EXPECT_EQ(caption->GetRect(), (Rect{84, 95, 24, 35}));
    s.set->SetCaption(String("Low mids"));
    // Eight characters are 24 wide, so the new text is centred again: 90 - 12 = 78.
    EXPECT_EQ(caption->GetRect(), (Rect{78, 101, 24, 35}));

    auto dc = DrawInto(s.set, {200, 200});
    const auto& px = *dc->GetBuffer();
    // Takes coordinates within the set and adds its origin, 40 and 30, to reach the drawing.
    auto lit = [&](int x, int y) { return (px.bits[(30 + y) * px.stride + 40 + x] & 0xffffffu) == 0x808080u; };
    // Each bar is 6 columns wide, 0 to 5 on the left and 94 to 99 on the right. The inner edge is
    // tested in the middle row because the ticks continue the bars in the top and bottom rows.
    for (int y : {0, 50, 99}) {
        for (int x = 0; x <= 5; ++x)
            EXPECT_TRUE(lit(x, y) && lit(94 + x, y)) << x << "," << y;
        EXPECT_FALSE(lit(6, 50) || lit(93, 50));
    }
    // The ticks add 14 pixels to each bar, 6 to 19 on the left and 74 + 6 = 80 to 93 on the right.
    for (int y : {0, 99}) {
        for (int x = 6; x <= 19; ++x)
            EXPECT_TRUE(lit(x, y) && lit(74 + x, y)) << x;
        EXPECT_FALSE(lit(20, y) || lit(79, y));
    }
    // The row below the top tick is empty, so a tick is one pixel thick.
    EXPECT_FALSE(lit(10, 1));
}

TEST(BracketSet, ClosingLeavesAHairAtTheCentreAndOpeningRestoresThem)
{
    BracketScene s;
    s.set->SetGeometry(0, 0, 100, 100);
    UI::BracketSetWindow* brackets = s.set->GetBracketWindow();
    EXPECT_FALSE(brackets->IsVisible());
    s.set->CloseBrackets({}, 200, {});
    // Closed, the window keeps its full height and shrinks to the single column 50, with alpha 0,
    // so nothing is drawn.
    EXPECT_EQ(brackets->GetRect(), (Rect{50, 50, 0, 99}));
    EXPECT_EQ(brackets->GetEffectiveAlpha(), 0);
    EXPECT_TRUE(Lit(*DrawInto(s.set, {100, 100})).empty());
    s.set->OpenBrackets({}, 200, {});
    EXPECT_EQ(brackets->GetRect(), (Rect{0, 99, 0, 99}));
    EXPECT_EQ(brackets->GetEffectiveAlpha(), 255);
    EXPECT_FALSE(Lit(*DrawInto(s.set, {100, 100})).empty());

    // The set's own alpha dims the brackets; the caption follows the set's visibility and fades.
    s.set->SetAlpha(100);
    EXPECT_EQ(brackets->GetSubtreeAlpha(), 100);
    s.set->Hide();
    EXPECT_FALSE(s.set->GetCaptionText()->IsVisible());
    s.set->Show();
    EXPECT_TRUE(s.set->GetCaptionText()->IsVisible());
    s.set->HideCaptionAnimated({}, 100, {});
    // The fade works on the caption's own alpha. The set's alpha is still 100 here, yet the
    // caption returns to 255.
    EXPECT_EQ(s.set->GetCaptionText()->GetOwnAlpha(), 0);
    s.set->ShowCaptionAnimated({}, 100, {});
    EXPECT_EQ(s.set->GetCaptionText()->GetOwnAlpha(), 255);
}

} // namespace

} // namespace LineTests
