/*
 * Tests the text label: its size, placement, drawing, colours, shortening, hit testing and mouse
 * input. Most tests use fonts of fixed advance that record each draw call, so that widths and
 * positions can be worked out by hand: seven pixels a character for font 0, three for font 1, and
 * a line height of 12. The last two use a real face and compare pixels, once between direct and
 * pre-rendered drawing and once against stored images.
 */
#include "canvas/widgets/Text.h"

#include "canvas/draw/DIBits.h"
#include "canvas/draw/tests/GoldenImage.h"
#include "canvas/widgets/tests/RealFontScene.h"
#include "canvas/widgets/tests/WidgetFixture.h"

#include <gtest/gtest.h>

namespace {

using namespace WidgetTest;
using UI::HAlignment;
using UI::Text;

// Makes a label without a parent. Arguments left out are passed on as unset values, not as zeros,
// so the label picks its own font, position and colour.
Text* MakeLabel(UI::Frame* frame, const char* text, checked_value<unsigned int> font = {},
                checked_value<Point> at = {}, checked_value<unsigned int> colour = {})
{
    return new Text(frame, nullptr, String("label"), String(text), font, 0, at, colour);
}

TEST(Text, StartsDisabledAsATextWindowSizedToTheFontAndRegistersItsAlignment)
{
    WidgetScene s;
    auto* empty = MakeLabel(&s.frame, "", {}, Point{5, 6});
    EXPECT_FALSE(empty->IsEnabled());
    EXPECT_EQ(empty->GetDynamicLayout(), 4);
    EXPECT_EQ(empty->GetClasses().front().StdString(), "CanvasText");
    EXPECT_EQ(empty->GetValue<bool>("SaveWidth").value, false);
    EXPECT_EQ(empty->GetColor(), s.frame.GetStandardColor(6));
    // An empty text takes its height from the font and keeps the width it was made with.
    const int madeWidth = empty->Width();
    // The line height of 12 gives rows 6 to 17, as both ends of a Rect are included.
    EXPECT_EQ(empty->GetRect(), (Rect{5, 5 + madeWidth - 1, 6, 17}));
    empty->SetText(String("abc"));
    // Three characters of seven pixels make 21, so the label runs from 5 to 25.
    EXPECT_EQ(empty->GetRect(), (Rect{5, 25, 6, 17}));
    EXPECT_TRUE(s.serializer.IsTypeRegistered("TextHAlignment"));
    EXPECT_TRUE(empty->SetValue(String("HAlignment"), boost::any(HAlignment::Right)));
}

TEST(Text, AutoSizeKeepsTheEdgeTheAlignmentNames)
{
    // `left` is the expected left edge after the text changes from `from` to `to`, with the label
    // starting at x 50.
    struct Case {
        HAlignment alignment;
        const char* from;
        const char* to;
        int left; // three pixels a character, starting at 50
    };
    const Case cases[] = {
        {HAlignment::Left, "a", "abcd", 50},
        {HAlignment::Right, "a", "abcd", 41},   // right edge 52 kept
        {HAlignment::Right, "abcd", "a", 59},   // right edge 61 kept
        {HAlignment::Center, "a", "ab", 49},    // grows by 3: moves left by 1
        {HAlignment::Center, "ab", "a", 51},    // shrinks by 3: moves right by 1
    };
    for (const Case& c : cases) {
        WidgetScene s;
        // Font 1 is three pixels wide a character. A step from one to two characters is therefore
        // odd, which shows how centring rounds: half of 3 moves the label by 1, in either
        // direction.
        Text* label = MakeLabel(&s.frame, c.from, 1u, Point{50, 0});
        // The alignment is set while the old text is in place. It must not move the label by
        // itself; it only decides which edge stays put when SetText resizes it.
        label->SetValue<HAlignment>("HAlignment", c.alignment);
        label->SetText(String(c.to));
        EXPECT_EQ(label->GetRect().left, c.left) << c.from << " to " << c.to;
        // strlen counts bytes, which equals characters here only because the cases are plain
        // ASCII.
        EXPECT_EQ(label->Width(), 3 * static_cast<int>(std::strlen(c.to)));
        EXPECT_TRUE(label->IsFixedWidth() && label->IsFixedHeight());
    }
}

TEST(Text, ShadowWidensTheWindowAndKeepsTextAndShadowInside)
{
    struct Case {
        const char* what;
        bool enabled;
        checked_value<unsigned int> colour;
        Point offset;
        Rect rect;         // the label at (10, 20)
        Point text;        // drawn at, window coordinates
        bool shadowDrawn;
        Point shadow;
    };
    // "abc" measures 21 by 12. An offset of 2 and 1 in either direction widens the label to 23 by
    // 13, so it spans 10 to 32 and 20 to 32 with its top left corner unmoved. A negative offset
    // moves the text in by (2, 1) and leaves the shadow at the corner; a positive one does the
    // reverse.
    const Case cases[] = {
        {"up-left", true, 0xff102030u, {-2, -1}, {10, 32, 20, 32}, {2, 1}, true, {0, 0}},
        {"down-right", true, 0xff102030u, {2, 1}, {10, 32, 20, 32}, {0, 0}, true, {2, 1}},
        {"disabled", false, 0xff102030u, {-2, -1}, {10, 30, 20, 31}, {0, 0}, false, {}},
        {"no colour", true, {}, {-2, -1}, {10, 30, 20, 31}, {0, 0}, false, {}},
    };
    for (const Case& c : cases) {
        WidgetScene s;
        Text* label = MakeLabel(&s.frame, "abc", {}, Point{10, 20});
        label->SetValue<bool>("Drop Shadow Enabled", c.enabled);
        label->SetDropShadow(c.colour, c.offset);
        EXPECT_EQ(label->GetRect(), c.rect) << c.what;
        // While the shadow is disabled the getter must not give back the colour that was set. In
        // the last case both sides are unset, so they compare equal.
        EXPECT_EQ(label->GetDropShadowColor() == c.colour, c.enabled) << c.what;
        DrawInto(label, {60, 40});
        // The shadow is drawn first so that the text lies over it: front() is the shadow and
        // back() the text. Without a shadow there is a single entry.
        ASSERT_EQ(s.font->drawn.size(), c.shadowDrawn ? 2u : 1u) << c.what;
        const auto& text = s.font->drawn.back();
        // The font records positions in the context's coordinates, so the label's own origin of
        // (10, 20) is added to the expected window position.
        EXPECT_EQ(text.at, (Point{10 + c.text.x, 20 + c.text.y})) << c.what;
        EXPECT_EQ(text.alpha, 255);
        if (c.shadowDrawn) {
            const auto& shadow = s.font->drawn.front();
            EXPECT_EQ(shadow.at, (Point{10 + c.shadow.x, 20 + c.shadow.y})) << c.what;
            EXPECT_EQ(shadow.colour & 0xffffffu, 0x102030u);
            // An opaque shadow colour arrives at the font with about three quarters of full alpha:
            // 255 becomes 191.
            EXPECT_EQ(shadow.alpha, 191);
        }
    }
}

TEST(Text, TheColourArgumentGivesTheAlphaAndTheBackgroundKeepsItsOwn)
{
    WidgetScene s;
    Text* label = MakeLabel(&s.frame, "ab", {}, Point{0, 0}, 0x80ffffffu);
    // The top byte of the colour argument becomes the label's own alpha, which the font later
    // receives apart from the colour.
    EXPECT_EQ(label->GetOwnAlpha(), 0x80);
    label->SetBackgroundColor(0x80000000u);
    auto dc = DrawInto(label, {20, 12}, 1.0f, 0xffffffffu);
    ASSERT_EQ(s.font->drawn.size(), 1u);
    EXPECT_EQ(s.font->drawn[0].alpha, 0x80);
    EXPECT_EQ(s.font->drawn[0].colour & 0xffffffu, 0xffffffu);
    // Black at half over white, whatever the label's own alpha.
    const std::uint32_t p = dc->GetBuffer()->bits[5 * dc->GetBuffer()->stride + 3];
    EXPECT_NEAR(static_cast<int>(p & 0xff), 127, 1);
    // An unset background is cleared directly.
    label->SetBackgroundColor({});
    dc = DrawInto(label, {20, 12}, 1.0f, 0xffffffffu);
    EXPECT_EQ(dc->GetBuffer()->bits[5 * dc->GetBuffer()->stride + 3] & 0xffffffu, 0xffffffu);
}

TEST(Text, ProgrammaticChangesOnlyRedrawWhenSomethingChanged)
{
    WidgetScene s;
    Text* label = MakeLabel(&s.frame, "abc", {}, Point{0, 0});
    int fontChanges = 0;
    label->FontChanged.Connect(*label, [&] { ++fontChanges; });
    // Making the label may already have marked areas dirty, so the list is emptied before the
    // calls that must leave it empty.
    s.frame.ClearDirtyRects();
    label->SetText(String("abc"));
    // The label was made with an unset font, so an unset font is no change and must not fire
    // FontChanged.
    label->SetFont({});
    EXPECT_TRUE(s.frame.GetDirtyRects().empty());
    EXPECT_EQ(fontChanges, 0);
    // Three characters at three pixels give a width of 9; back on font 0 they give 21.
    label->SetFont(1u);
    EXPECT_EQ(fontChanges, 1);
    EXPECT_EQ(label->Width(), 9);
    // Setting the property by name has to take the same path as SetFont, with the notification and
    // the new width.
    label->SetValue<unsigned int>("Font", 0u);
    EXPECT_EQ(fontChanges, 2);
    EXPECT_EQ(label->Width(), 21);
    EXPECT_FALSE(s.frame.GetDirtyRects().empty());
    // A colour name wins over the colour and follows palette changes; unknown, it hides the text.
    auto* named = new Text(&s.frame, nullptr, String("named"), String("x"), {}, 0, {}, 0xff00ff00u,
                           String("Caption"));
    // "Caption" is not in the palette yet. The explicit green is ignored and the colour becomes 0,
    // whose alpha of 0 hides the text.
    EXPECT_EQ(named->GetColor(), 0u);
    EXPECT_EQ(named->GetOwnAlpha(), 0);
    s.canvas.SetPaletteColor(String("Caption"), 0xc0123456u);
    named->NotifyPaletteChanged();
    EXPECT_EQ(named->GetColor(), 0xc0123456u);
    EXPECT_EQ(named->GetOwnAlpha(), 0xc0);
}

TEST(Text, ShortenWithEllipsisKeepsWholeCharactersThatFit)
{
    WidgetScene s; // seven pixels a character; the ellipsis is one character
    Text* label = MakeLabel(&s.frame, "");
    struct Case {
        const char* text;
        int max;
        const char* expected;
    };
    // Ten characters measure 70, and the text must be narrower than the limit to stay whole. At 70
    // it becomes nine characters plus the ellipsis, which is 70 again and fits. The last two cases
    // use characters of two and three bytes, to show that the cut never lands inside one: at 15,
    // one character and the ellipsis take 14, while a second character would make 21.
    const Case cases[] = {
        {"abcdefghij", 71, "abcdefghij"},                 // narrower: unchanged
        {"abcdefghij", 70, "abcdefghi\xE2\x80\xA6"},      // exactly as wide: the last character goes
        {"abcdefghij", 63, "abcdefgh\xE2\x80\xA6"},
        {"abcdefghij", 7, "\xE2\x80\xA6"},
        {"abcdefghij", 6, ""},                            // not even the ellipsis fits
        {"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", 28, "\xC3\xA9\xC3\xA9\xC3\xA9\xE2\x80\xA6"},
        {"\xE4\xB8\xAD\xE6\x96\x87\xE5\xAD\x97", 15, "\xE4\xB8\xAD\xE2\x80\xA6"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(label->ShortenWithEllipsis(String(c.text), c.max).StdString(), c.expected)
            << c.text << " " << c.max;
}

TEST(Text, CharacterIndexAtSplitsEachCharacterInTheMiddle)
{
    WidgetScene s;
    Text* label = MakeLabel(&s.frame, "abc");
    // The result is a gap between characters, from 0 before the first to 3 after the last. With
    // seven pixels a character the switch comes 3 pixels in, at 3, 10 and 17. Positions outside
    // the text go to the nearest end.
    const std::pair<int, unsigned> cases[] = {{-5, 0}, {2, 0}, {3, 1}, {9, 1}, {10, 2}, {16, 2}, {17, 3}, {99, 3}};
    for (auto [x, index] : cases) {
        const auto at = label->CharacterIndexAt(x);
        EXPECT_TRUE(at.valid);
        EXPECT_EQ(at.value, index) << x;
    }
    label->SetText(String());
    EXPECT_FALSE(label->CharacterIndexAt(3).valid);
    // Without a frame the label has no font to measure with, so the width is 0 and the index
    // invalid.
    Text orphan(nullptr, nullptr, String("orphan"), String("abc"));
    EXPECT_FALSE(orphan.CharacterIndexAt(3).valid);
    EXPECT_EQ(orphan.GetTextWidth(String("abc")), 0);
}

TEST(Text, OnlyAnEnabledLabelTakesPresses)
{
    WidgetScene s;
    auto* parent = new CanvasTest::TestWindow(&s.frame, nullptr, "parent", Rect{0, 99, 0, 99}, 0xff000000u);
    auto* label = new Text(&s.frame, parent, String("label"), String("abc"), {}, 0, Point{10, 20});
    int left = 0, doubles = 0;
    std::vector<std::pair<Point, unsigned>> rights;
    label->LeftButtonDown.Connect(*label, [&] { ++left; });
    label->DoubleClicked.Connect(*label, [&] { ++doubles; });
    label->RightButtonDown.Connect(*label, [&](Point p, unsigned m) { rights.emplace_back(p, m); });
    // The frame takes the point in its own coordinates. (12, 22) is (2, 2) inside the label, which
    // is still disabled and must not report the press.
    s.frame.HandleMouseMessage(UI::LeftMouseDown, {12, 22}, 0, 0, 0);
    EXPECT_EQ(left, 0);
    label->SetEnabled(true);
    EXPECT_TRUE(s.frame.HandleMouseMessage(UI::LeftMouseDown, {12, 22}, 1, 0, 0));
    // These handlers are called directly, so their points are relative to the label. The double
    // click must not count as another LeftButtonDown: `left` stays at 1.
    EXPECT_FALSE(label->OnLeftMouseUp({2, 2}, 0));
    EXPECT_TRUE(label->OnLeftMouseDoubleClick({2, 2}, 0));
    EXPECT_TRUE(label->OnRightMouseDown({3, 4}, 0x18));
    EXPECT_EQ(left, 1);
    EXPECT_EQ(doubles, 1);
    ASSERT_EQ(rights.size(), 1u);
    // The signal carries the point shifted by the label's origin, (3, 4) + (10, 20), and the
    // modifiers unchanged.
    EXPECT_EQ(rights[0].first, (Point{13, 24}));
    EXPECT_EQ(rights[0].second, 0x18u);
}

// A real face: the label is as wide as the font measures, and pre-rendered text looks as drawn.
using RealFontText = WidgetTest::RealFontScene;

TEST_F(RealFontText, PreRenderedTextMatchesDirectDrawing)
{
    for (float scale : {1.0f, 2.0f}) {
        for (bool shadow : {false, true}) {
            Text* label = MakeLabel(&s.frame, "Output -3.5 dB", {}, Point{0, 0}, 0xffe0c080u);
            if (shadow)
                label->SetDropShadow(0xff2060ffu, {1, 2});
            label->SetValue<HAlignment>("HAlignment", HAlignment::Center);
            const UI::Size size{label->Width(), label->Height()};
            auto direct = DrawInto(label, size, scale, 0xff303030u);
            label->SetPreRendered(true);
            auto cached = DrawInto(label, size, scale, 0xff303030u);
            ASSERT_NE(label->GetRenderedBitmap(), nullptr);
            // The bitmap is kept in device pixels, so at scale 2 it is twice as wide as the label.
            EXPECT_EQ(label->GetRenderedBitmap()->Width(), UI::RoundHalfAway(static_cast<float>(size.width) * scale));
            const auto& a = *direct->GetBuffer();
            const auto& b = *cached->GetBuffer();
            // Largest difference in one colour channel. The shifts 0, 8 and 16 visit the three low
            // bytes, and the top byte is left out. A small difference is allowed because the
            // cached text is blended in two stages, first into the bitmap and then onto the
            // window.
            int worst = 0;
            for (int y = 0; y < a.size.height; ++y)
                for (int x = 0; x < a.size.width; ++x)
                    for (int c = 0; c < 24; c += 8)
                        worst = std::max(worst, std::abs(static_cast<int>((a.bits[y * a.stride + x] >> c) & 0xff) -
                                                         static_cast<int>((b.bits[y * b.stride + x] >> c) & 0xff)));
            EXPECT_LE(worst, 6) << "scale " << scale << " shadow " << shadow;
            // An empty text drops the bitmap and leaves only the background.
            label->SetText(String());
            DrawInto(label, size, scale);
            EXPECT_EQ(label->GetRenderedBitmap(), nullptr);
            delete label;
        }
    }
}

TEST_F(RealFontText, LabelsMatchGoldenImages)
{
    for (float scale : {1.0f, 2.0f}) {
        auto* root = new CanvasTest::TestWindow(&s.frame, nullptr, "root", Rect{0, 119, 0, 59}, 0xff283038u);
        new Text(&s.frame, root, String("plain"), String("Gain"), {}, 0, Point{4, 2});
        auto* shadowed = new Text(&s.frame, root, String("shadow"), String("Mix 50%"), {}, 0, Point{4, 20},
                                  0xffffd080u);
        shadowed->SetDropShadow(0xff000000u, {-1, 1});
        // The hex escape ends at the W because W is not a hex digit. A text that went on with a
        // letter from A to F would be read as part of the escape.
        auto* boxed = new Text(&s.frame, root, String("boxed"), String("\xE2\x80\xA6Wide"), {}, 0, Point{60, 2});
        boxed->SetBackgroundColor(0xc0a02020u);
        auto* faded = new Text(&s.frame, root, String("faded"), String("Faded"), {}, 0, Point{60, 38});
        faded->SetAlpha(100);
        auto dc = DrawInto(root, {120, 60}, scale);
        // Each scale has an image of its own, as glyphs rasterised at double size are not a plain
        // enlargement.
        XqTest::CompareWithGolden(scale == 1.0f ? "text-labels.png" : "text-labels@2x.png", *dc, 24);
        delete root;
    }
}

} // namespace
