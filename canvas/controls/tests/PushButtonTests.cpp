/*
 * Checks the caption button: its default look, the step it names for the undo history, the label
 * window above it, and its caption drawn directly or from a cached bitmap. The Scene puts a button
 * at (20, 40) with a recording font, so tests can read where and how strongly text was drawn
 * without a real face. Undo descriptions arrive by signal and are collected in a vector. Cached
 * captions are made during drawing, so those tests draw before they look. The golden image test
 * swaps in a real font and is skipped if there is none.
 */
#include "canvas/controls/MultiText.h"
#include "canvas/controls/PushButton.h"
#include "canvas/core/WindowFactory.h"
#include "canvas/draw/DIBits.h"
#include "canvas/draw/tests/GoldenImage.h"
#include "canvas/widgets/tests/HeadlessPlatform.h"
#include "canvas/widgets/tests/WidgetFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace PushButtonTests {

namespace {

using UI::Point;
using UI::PushButton;
using XqCore::Private::String;

// Members are set up in order of declaration after the base, so the frame exists before root, and
// root before the button. The font is installed only in the constructor body, when the button
// already exists.
struct Scene : WidgetTest::HeadlessScene {
    std::shared_ptr<WidgetTest::RecordingFont> font = std::make_shared<WidgetTest::RecordingFont>();
    CanvasTest::TestWindow* root = new CanvasTest::TestWindow(&frame, nullptr, "root", {0, 199, 0, 99}, 0xFF000000u);
    PushButton* button = new PushButton(&frame, root, String("Apply"));
    std::vector<std::string> undo;

    Scene()
    {
        canvas.SetFont(0, font);
        button->SetPosition(20, 40);
        // The root window acts as the listener, and it is deleted in the destructor body, before
        // the vector that the handler writes to.
        button->UndoDescriptionSignal().Connect(*root, [this](const String& t) { undo.push_back(t.StdString()); });
    }
    ~Scene() { delete root; }
};

TEST(PushButton, LayoutsMakeABlackButtonWithAWhiteBorder)
{
    Scene s;
    // Made without a parent, so the test deletes it itself.
    UI::Window* made = s.canvas.GetWindowFactory().CreateWindow(String("PushButton"), &s.frame, String("made"));
    auto* button = dynamic_cast<PushButton*>(made);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->GetTypeName().StdString(), "PushButton");
    EXPECT_EQ(button->Width(), 100);
    EXPECT_EQ(button->Height(), 20);
    EXPECT_EQ(button->GetLabelWindow(), nullptr);
    // The grey ground differs from both the border and the fill, so the white and black read below
    // must come from the button.
    const auto dc = WidgetTest::DrawInto(button, {100, 20}, 1.0f, 0xFF808080u);
    const auto pixels = dc->GetBuffer();
    // The alpha bits are forced on so that only the colour is compared. The three points are the
    // top left corner, the bottom right corner at (99, 19) and the middle.
    EXPECT_EQ(pixels->bits[0] | 0xFF000000u, 0xFFFFFFFFu);
    EXPECT_EQ(pixels->bits[99 + 19 * pixels->stride] | 0xFF000000u, 0xFFFFFFFFu);
    EXPECT_EQ(pixels->bits[50 + 10 * pixels->stride] | 0xFF000000u, 0xFF000000u);
    delete made;
}

// Only a mouse press released inside names a step: not one released outside, nor the keyboard.
TEST(PushButton, NamesACompletedClickOnly)
{
    Scene s;
    s.button->OnLeftMouseDown({5, 5}, 0);
    s.button->OnLeftMouseUp({5, 5}, 0);
    EXPECT_TRUE(s.undo.empty()); // no prefix
    s.button->SetValue<String>("UndoPrefix", String("Reset"));
    s.button->SetValue<String>("UndoUnits", String(" all"));
    s.button->OnLeftMouseDown({5, 5}, 0);
    s.button->OnLeftMouseUp({5, 5}, 0);
    s.button->OnLeftMouseDown({5, 5}, 0);
    // The button is 100 wide, so x = 300 is a release outside it.
    s.button->OnLeftMouseUp({300, 5}, 0);
    s.button->OnKeyDown(UI::Button::kKeypadEnter, 0, false);
    s.button->OnKeyUp(UI::Button::kKeypadEnter, 0);
    // The text is prefix, ": ", value and units. A push button has no value, so the separator's
    // space and the one that begins " all" stand side by side.
    EXPECT_EQ(s.undo, (std::vector<std::string>{"Reset:  all"}));
}

TEST(PushButton, ALabelAppearsAboveOnceItHasText)
{
    Scene s;
    s.button->SetValue<String>("Label Text", String("Output"));
    UI::MultiText* label = s.button->GetLabelWindow();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->GetName().StdString(), "Apply Label Text");
    EXPECT_EQ(label->GetParent(), s.root);
    // Without an offset the label starts 1 right of the button's left edge at 20 and its bottom is
    // 4 above the top at 40. The offset {3, -2} is added to that: 21 + 3 = 24 and 36 - 2 = 34.
    EXPECT_EQ(label->GetRect().left, 21);
    EXPECT_EQ(label->GetRect().bottom, 40 - 4);
    s.button->SetValue("Label Offset", Point{3, -2});
    EXPECT_EQ(label->GetRect().left, 24);
    EXPECT_EQ(label->GetRect().bottom, 40 - 6);
    s.button->SetValue("Label Color", 0xFF00FF00u);
    EXPECT_EQ(label->GetColor(), 0xFF00FF00u);
    s.button->SetValue<String>("Label Text", String());
    // Clearing the text empties the label but keeps its window, so the pointer held by the test
    // stays good.
    EXPECT_EQ(s.button->GetLabelWindow(), label);
    EXPECT_TRUE(label->GetText().IsEmpty());
    s.button->SetEnabled(false);
    // A disabled button gives its label an alpha of 150, not the 135 used for its own fade.
    EXPECT_EQ(label->GetOwnAlpha(), 150);
}

// The caption's alpha is its colour's scaled by the button's effective alpha, the disabled alpha
// included (window alphas combine as a + b - 255: 128 and 135 give 8).
TEST(PushButton, CaptionIsCentredAndFadesWithTheButton)
{
    Scene s;
    s.button->SetCaption(String("OK"));
    s.button->SetValue("Caption Offset", Point{1, 2});
    s.button->SetValue("Caption Color", 0x80FFEEDDu);
    struct Case {
        bool enabled;
        unsigned alpha;
        int drawn;
    };
    // The colour's alpha is 0x80 = 128. Disabled at full alpha gives 128 * 135 / 255, rounded to
    // 68; disabled at window alpha 128 leaves an effective 8, and 128 * 8 / 255 gives 4.
    for (const Case& c : {Case{true, 255, 128}, Case{false, 255, 68}, Case{false, 128, 4}}) {
        s.button->SetEnabled(c.enabled);
        s.button->SetAlpha(c.alpha);
        s.font->drawn.clear();
        WidgetTest::DrawInto(s.button, {100, 20});
        ASSERT_EQ(s.font->drawn.size(), 1u);
        EXPECT_EQ(s.font->drawn[0].alpha, c.drawn) << c.enabled << " " << c.alpha;
        // The font measures "OK" as 14 x 12. So x = 20 + 1 + 43 = 64 and y = 40 + 4 + 2 = 46, with
        // the button's own position included.
        EXPECT_EQ(s.font->drawn[0].at, (Point{20 + 1 + (100 - 14) / 2, 40 + (20 - 12) / 2 + 2}));
    }
    EXPECT_EQ(s.button->GetCaptionWidth(), 14);
}

// The cached caption is coverage in the caption colour; a new colour rebuilds it.
TEST(PushButton, PreRenderedCaptionTakesTheCaptionColour)
{
    Scene s;
    s.button->SetCaption(String("Go"));
    s.button->SetValue("Enable Pre-rendered Caption Text", true);
    WidgetTest::DrawInto(s.button, {100, 20});
    ASSERT_NE(s.button->GetPreRenderedCaption(), nullptr);
    EXPECT_EQ(s.button->GetPreRenderedCaption()->size, (UI::Size{14, 12}));
    // Alpha is masked off because it holds the glyph coverage; the colour bits are the caption
    // colour.
    EXPECT_EQ(s.button->GetPreRenderedCaption()->pixels[0] & 0xFFFFFFu, 0xFFFFFFu);
    s.button->SetValue("Caption Color", 0xFF3366CCu);
    // A new colour drops the cached bitmap at once, and the next draw makes the new one.
    EXPECT_EQ(s.button->GetPreRenderedCaption(), nullptr);
    WidgetTest::DrawInto(s.button, {100, 20});
    EXPECT_EQ(s.button->GetPreRenderedCaption()->pixels[0] & 0xFFFFFFu, 0x3366CCu);
    s.button->SetCaption(String());
    WidgetTest::DrawInto(s.button, {100, 20});
    EXPECT_EQ(s.button->GetPreRenderedCaption(), nullptr);
}

// With a real face: captions drawn (offset) and pre-rendered (centred), enabled and disabled, on
// coloured buttons.
TEST(PushButton, CaptionsMatchTheGoldenImage)
{
    Scene s;
    auto face = std::make_shared<UI::Font>(nullptr, UI::FontDescription{String("Arial"), 13.0f});
    // The skip leaves the test before ground is made, so there is nothing to free.
    if (!face->IsRealised())
        GTEST_SKIP() << "no face for Arial (scripts/setup installs Liberation Sans)";
    s.canvas.SetFont(0, face);
    auto* ground = new CanvasTest::TestWindow(&s.frame, nullptr, "ground", {0, 131, 0, 47}, 0xFF303030u);
    for (int i = 0; i < 4; ++i) {
        // Odd buttons get the second pair of colours and a pre-rendered caption, the first two are
        // enabled and the last two disabled. The four thus cover each mix of drawing method and
        // enabled state.
        auto* b = new PushButton(&s.frame, ground, String("b"), String(i < 2 ? "Apply" : "Bypass"), {},
                                 i % 2 ? 0xFF80C0FFu : 0xFFFFFFFFu, i % 2 ? 0xFF204060u : 0xFF000000u);
        b->SetGeometry(2 + 66 * (i % 2), 2 + 24 * (i / 2), 62, 20);
        b->SetValue("Caption Color", 0xFFFFD080u);
        b->SetValue("Caption Offset", Point{-8, 1}); // moves only the captions drawn directly
        b->SetValue("Enable Pre-rendered Caption Text", i == 1 || i == 3);
        b->SetEnabled(i < 2);
    }
    XqTest::CompareWithGolden("push-buttons.png", *WidgetTest::DrawInto(ground, {132, 48}), 24);
    delete ground;
}

} // namespace

} // namespace PushButtonTests
