/*
 * Checks pop-up menus from layout to dismissal without a real font or screen. MenuScene supplies
 * labels of predictable size and fixed font metrics, so positions can be worked out by hand, and
 * its log collects the texts of chosen items. Tests send mouse messages through the frame, where
 * the open menu holds the capture, or call the menu's handlers directly with menu coordinates.
 * Items must be added before a menu opens, because opening seals the list.
 */
#include "canvas/core/Font.h"
#include "canvas/core/Menu.h"
#include "canvas/core/tests/WindowFixture.h"
#include "canvas/draw/DIBits.h"
#include "canvas/draw/MemoryDrawContext.h"
#include "canvas/draw/tests/GoldenImage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace CanvasTest;
using UI::Frame;
using UI::Menu;
using UI::Window;
using String = XqCore::Private::String;

// A text label stand-in: 10 pixels per byte of text, 12 high, filled with its "Color", with the
// label's "Font" property.
class Label : public Window {
public:
    Label(Frame* f, Window* parent, String name, const String& text) : Window(f, parent, std::move(name))
    {
        SetGeometry(0, 0, 10 * static_cast<int>(text.size()), 12);
        // Starts at 0, so the 9 read back later from a disabled item's label must have been set by
        // the menu.
        AddProperty("Font", "UInt", 0u);
    }
    void Draw(UI::DrawContext& dc) override
    {
        dc.FillRect(GetLocalRect(), UI::DrawContext::DrawMode::Fill, GetColor(), GetEffectiveAlpha());
    }
};

struct MenuScene : Scene {
    std::vector<std::string> log;
    // The text creator has to be in place before Make runs, since AddTextItem builds its labels
    // through it. The frame's edges are inclusive: 0 to 199 and 0 to 149 make it 200 by 150.
    MenuScene()
    {
        canvas.GetControlCreators().SetTextCreator([](Frame* f, Window* parent, String name, String text) -> Window* {
            return new Label(f, parent, std::move(name), text);
        });
        canvas.SetFont(0, std::make_shared<UI::Font>(&canvas, UI::FontDescription{}, UI::Font::Metrics{14, 3, 11}));
        frame.SetFrameRect({0, 199, 0, 149});
    }
    Menu* Make(UI::MenuStyle style, std::vector<const char*> texts)
    {
        auto* m = new Menu(&frame, nullptr, String("menu"), style);
        for (const char* t : texts) {
            const std::string text = t;
            // The handler outlives this loop, so the text is captured by value; the log is reached
            // through this, so the scene must still exist when an item is chosen.
            m->AddTextItem(String(t)).Connect(*m, [this, text] { log.push_back(text); });
        }
        return m;
    }
    bool Mouse(UI::MouseMessage message, Point p) { return frame.HandleMouseMessage(message, p, 0, 0.0f, 0.0f); }
};

TEST(Menu, SizesAndItemRectanglesByStyle)
{
    struct Case {
        UI::MenuStyle style;
        int height;
        Rect first, third;
        int textY;
    };
    // Texts 50, 70 and 30 pixels wide: width 86 with the margin of 8 on both sides.
    const Case cases[] = {
        {UI::Framed, 67, {0, 85, 0, 21}, {0, 85, 44, 65}, 4},
        {UI::Plain, 61, {1, 84, 1, 18}, {1, 84, 41, 58}, 3},
    };
    // Framed rows are 22 apart, and a closing border line makes the height 3 * 22 + 1 = 67. Plain
    // rows are 20 apart but 18 high and inset by 1, giving 3 * 20 + 1 = 61 and a third item at 1 +
    // 2 * 20 = 41. The text offsets are (22 - 14) / 2 = 4 and (18 - 14) / 2 + 1 = 3.
    for (const Case& c : cases) {
        MenuScene s;
        Menu* m = s.Make(c.style, {"aaaaa", "bbbbbbb", "ccc"});
        EXPECT_EQ(m->Width(), 86);
        EXPECT_EQ(m->Height(), c.height);
        EXPECT_TRUE(m->IsFixedWidth() && m->IsFixedHeight());
        EXPECT_EQ(m->GetItems()[0].rect, c.first);
        EXPECT_EQ(m->GetItems()[2].rect, c.third);
        EXPECT_EQ(m->GetItems()[0].text->GetName(), String("Text Item 0"));
        // Centred: (86 - 50) / 2; y = (item height - 14) / 2 + margin.
        EXPECT_EQ(m->GetItems()[0].text->GetRect().left, 18);
        EXPECT_EQ(m->GetItems()[0].text->GetRect().top, c.textY);
        EXPECT_EQ(m->GetItems()[2].text->GetRect().top, 2 * m->GetPitch() + c.textY);
        EXPECT_FALSE(m->IsVisible());
        m->SetMinimumWidth(100);
        EXPECT_EQ(m->Width(), 100);
    }
}

TEST(Menu, TextAlignment)
{
    MenuScene s;
    Menu* m = s.Make(UI::Framed, {"aaaaa", "bbbbbbb"});
    const struct {
        int alignment;
        int x;
    } cases[] = {{0, 8}, {1, 18}, {2, 28}};
    // The item is 86 wide and its text 50: left keeps the margin of 8, centre gives 36 / 2 = 18,
    // right gives 86 - 50 - 8 = 28.
    for (const auto& c : cases) {
        m->SetTextAlignment(c.alignment);
        EXPECT_EQ(m->GetItems()[0].text->GetRect().left, c.x) << c.alignment;
    }
}

TEST(Menu, HitTestStopsAtBorderRow)
{
    MenuScene s;
    Menu* m = s.Make(UI::Framed, {"a", "b", "c"});
    // With a pitch of 22 the last item ends at y = 65; y = 66 is the closing border row, inside
    // the menu but part of no item.
    const int pitch = m->GetPitch();
    EXPECT_EQ(m->HitTest({5, 0}), 0u);
    EXPECT_EQ(m->HitTest({5, pitch}), 1u);
    EXPECT_EQ(m->HitTest({5, 3 * pitch - 1}), 2u);
    EXPECT_EQ(m->HitTest({5, 3 * pitch}), std::nullopt);
    EXPECT_EQ(m->HitTest({-1, 5}), std::nullopt);
    EXPECT_EQ(m->HitTest({m->Width(), 5}), std::nullopt);
}

TEST(Menu, PopupAtClampsIntoFrameAndSwallowsOpeningRelease)
{
    MenuScene s;
    Menu* m = s.Make(UI::Framed, {"aaaaa", "bbbbbbb"});
    auto* anchor = new TestWindow(&s.frame, nullptr, "anchor", Rect{0, 9, 0, 9}, 0xFF000000u);
    m->PopupAt(anchor, Point{-20, 5});
    EXPECT_TRUE(m->IsVisible());
    EXPECT_EQ(m->GetFramePosition(), (Point{0, 5}));
    // The offset is the requested point minus the place the menu ended up at: -20 - 0 across, 5 -
    // 5 down.
    EXPECT_EQ(m->GetOpeningOffset(), (Point{-20, 0}));
    EXPECT_EQ(s.frame.GetCaptureWindow(), m);
    EXPECT_EQ(s.frame.GetTopLevelWindows().back(), m);

    // Measured from the opening point (-20, 0), this release is 2 and 3 pixels away and counts as
    // the end of the opening click. The next one is 10 pixels away and outside the menu, so it
    // dismisses and gives up the capture.
    EXPECT_TRUE(m->OnRightMouseUp({-18, 3}, 0));
    EXPECT_TRUE(m->IsVisible());
    EXPECT_TRUE(m->OnRightMouseUp({-10, 3}, 0));
    EXPECT_FALSE(m->IsVisible());
    EXPECT_EQ(s.frame.GetCaptureWindow(), nullptr);

    // Far right and below: kept inside the 200 x 150 frame.
    m->PopupAt(anchor, Point{190, 140});
    EXPECT_EQ(m->GetFramePosition(), (Point{200 - 86, 150 - 45}));
    EXPECT_EQ(m->GetOpeningOffset(), (Point{190 - 114, 140 - 105}));
}

TEST(Menu, SealedAfterOpeningUntilCleared)
{
    MenuScene s;
    Menu* m = s.Make(UI::Framed, {"a", "b"});
    m->Popup();
    // A sealed menu still has to return a signal, so callers get one apart from the first item's
    // and can connect to it although no item is added.
    Signal<>& spare = m->AddTextItem(String("late"));
    EXPECT_NE(&spare, m->GetItems()[0].chosen.get());
    m->AddDisabledItem(String("late"));
    EXPECT_EQ(m->GetItems().size(), 2u);
    m->Dismiss();
    // Closing does not lift the seal; ClearItems does, and it also restarts the item numbering.
    EXPECT_TRUE(m->IsSealed());
    m->ClearItems();
    EXPECT_EQ(m->GetChildren().size(), 0u);
    m->AddTextItem(String("x"));
    EXPECT_EQ(m->GetItems()[0].text->GetName(), String("Text Item 0"));

    Menu* empty = s.Make(UI::Framed, {});
    // With nothing to show, Popup neither opens the menu nor seals it, so items can still be
    // added.
    empty->Popup();
    EXPECT_FALSE(empty->IsVisible());
    EXPECT_FALSE(empty->IsSealed());
}

TEST(Menu, ClicksChooseAndDismiss)
{
    struct Case {
        UI::MouseMessage message;
        Point at; // frame coordinates; the menu opens at (20, 10)
        std::vector<std::string> chosen;
        bool closed;
    };
    const Case cases[] = {
        {UI::LeftMouseDown, {30, 15}, {"a"}, true},
        {UI::LeftMouseDown, {30, 40}, {"b"}, true},
        {UI::LeftMouseDown, {190, 140}, {}, true},
        {UI::RightMouseDown, {30, 40}, {"b"}, true},
        {UI::RightMouseDown, {190, 140}, {}, true},
        {UI::RightMouseUp, {30, 40}, {"b"}, true},
        {UI::RightMouseUp, {22, 12}, {}, false},
    };
    // A one-letter label makes the menu 10 + 16 = 26 wide and 2 * 22 + 1 = 45 high. Point (30, 40)
    // falls in row (40 - 10) / 22 = 1, item b; (190, 140) lies outside and closes without a
    // choice. The release at (22, 12) is 2 pixels from the opening point, so the menu stays open.
    for (const Case& c : cases) {
        MenuScene s;
        Menu* m = s.Make(UI::Framed, {"a", "b"});
        int closed = 0;
        m->ClosedSignal().Connect(*m, [&closed] { ++closed; });
        m->PopupAt(nullptr, Point{20, 10});
        EXPECT_TRUE(s.Mouse(c.message, c.at)) << c.message;
        EXPECT_EQ(s.log, c.chosen) << c.message << " " << c.at.x;
        EXPECT_EQ(closed, c.closed ? 1 : 0) << c.message;
        EXPECT_EQ(m->IsVisible(), !c.closed);
    }
}

TEST(Menu, RightClickOnDisabledItemEmits)
{
    MenuScene s;
    Menu* m = s.Make(UI::Framed, {"a"});
    m->AddDisabledItem(String("off"));
    EXPECT_TRUE(m->GetItems()[1].disabled);
    EXPECT_EQ(m->GetItems()[1].text->GetValue<unsigned int>(String("Font")).value, 9u);
    bool emitted = false;
    m->GetItems()[1].chosen->Connect(*m, [&emitted] { emitted = true; });
    m->Popup();
    EXPECT_TRUE(m->OnRightMouseDown({5, 30}, 0));
    EXPECT_TRUE(emitted);
}

TEST(Menu, SubmenuFollowsHighlight)
{
    MenuScene s;
    Menu* m = s.Make(UI::Framed, {"aaaaa"});
    auto* sub = new Menu(&s.frame, nullptr, String("sub"), UI::Framed);
    sub->AddTextItem(String("s1")).Connect(*sub, [&s] { s.log.push_back("s1"); });
    sub->AddTextItem(String("s2"));
    m->AddItem(new Label(&s.frame, m, String("with sub"), String("sub")), sub);
    EXPECT_FALSE(sub->IsTopLevel());
    // The parent is 5 * 10 + 16 = 66 wide, so its right edge is at 10 + 65 = 75 and the sub-menu
    // starts at x = 77, level with the second row at y = 32.
    m->PopupAt(nullptr, Point{10, 10});

    // Over the second item: the sub-menu opens 2 pixels beyond the item's right edge.
    EXPECT_TRUE(s.Mouse(UI::MouseMove, {15, 10 + 22 + 5}));
    EXPECT_EQ(m->GetHighlight(), 1u);
    EXPECT_EQ(m->GetOpenSubmenu(), sub);
    EXPECT_TRUE(sub->IsVisible());
    EXPECT_EQ(sub->GetFramePosition(), (Point{10 + 65 + 2, 10 + 22}));
    EXPECT_EQ(s.frame.GetCaptureWindow(), m);
    EXPECT_EQ(m->GetCascadeWidth(), 66 + sub->Width());

    // The pointer in the sub-menu highlights there; the click chooses through the parent.
    EXPECT_TRUE(s.Mouse(UI::MouseMove, {80, 10 + 22 + 5}));
    // The sub-menu starts at (77, 32), so the pointer at (80, 37) is at (3, 5) inside it, in its
    // first row. The parent keeps its own highlight, and with it the open sub-menu.
    EXPECT_EQ(sub->GetHighlight(), 0u);
    EXPECT_EQ(m->GetHighlight(), 1u);

    EXPECT_TRUE(s.Mouse(UI::MouseMove, {15, 15}));
    EXPECT_EQ(m->GetHighlight(), 0u);
    EXPECT_FALSE(sub->IsVisible());

    s.Mouse(UI::MouseMove, {15, 10 + 22 + 5});
    EXPECT_TRUE(s.Mouse(UI::LeftMouseDown, {80, 10 + 22 + 5}));
    EXPECT_EQ(s.log, (std::vector<std::string>{"s1"}));
    EXPECT_FALSE(m->IsVisible());
    EXPECT_FALSE(sub->IsVisible());
    EXPECT_EQ(s.frame.GetCaptureWindow(), nullptr);
}

TEST(Menu, HighlightIgnoresIndicesPastTheItems)
{
    MenuScene s;
    Menu* m = s.Make(UI::Framed, {"a", "b"});
    m->SetHighlight(1u);
    m->SetHighlight(2u);
    EXPECT_EQ(m->GetHighlight(), 1u);
    m->SetHighlight(std::nullopt);
    EXPECT_EQ(m->GetHighlight(), std::nullopt);
}

// Counts the points the separators put down.
class PointCounter : public UI::OffscreenMemoryDrawContext {
public:
    PointCounter() : OffscreenMemoryDrawContext("points") { Resize({64, 64}, 1.0f); }
    void DrawPoint(const Point& p, std::uint32_t c, std::uint8_t a) override
    {
        xs.push_back(p.x);
        OffscreenMemoryDrawContext::DrawPoint(p, c, a);
    }
    std::vector<int> xs;
};

TEST(Menu, DottedSeparatorPoints)
{
    const struct {
        int width;
        std::vector<int> xs;
    } cases[] = {{10, {2, 4, 6}}, {4, {}}, {5, {2}}};
    for (const auto& c : cases) {
        MenuScene s;
        // Empty texts and no side margin leave the minimum width to set the length of the one
        // separator between the rows. The expected points start at 2, step by 2 and stay below
        // width - 2, which leaves out 8 at width 10 and leaves nothing at width 4.
        Menu* m = s.Make(UI::Framed, {"", ""});
        m->SetHorizontalMargin(0);
        m->SetMinimumWidth(c.width);
        PointCounter dc;
        m->Draw(dc);
        EXPECT_EQ(dc.xs, c.xs) << c.width;
    }
}

// A framed menu with a highlighted item that opens a sub-menu, a disabled item and a double
// separator, drawn with arrows.
TEST(Menu, OpenMenuMatchesGoldenImage)
{
    MenuScene s;
    UI::OffscreenMemoryDrawContext dc{"frame"};
    dc.Resize({120, 80}, 1.0f);
    AttachFrame(s.frame, s.host, &dc, {0, 119, 0, 79});
    s.frame.EnablePainting();
    s.canvas.SetPaletteColor(String("MenuFrameColor"), 0xFFE0E0E0u);
    s.canvas.SetPaletteColor(String("MenuUnselectedColor"), 0xFF303030u);
    s.canvas.SetPaletteColor(String("MenuSelectedColor"), 0xFF2060C0u);
    s.canvas.SetPaletteColor(String("MenuTextSelectedColor"), 0xFFFFFFFFu);
    s.canvas.SetPaletteColor(String("MenuTextUnselectedColor"), 0xFFA0A0A0u);
    auto* background = new TestWindow(&s.frame, nullptr, "bg", Rect{0, 119, 0, 79}, 0xFF000000u);
    s.frame.SetRootWindow(background);
    Menu* m = s.Make(UI::Framed, {"aaaa"});
    auto* sub = new Menu(&s.frame, nullptr, String("sub"), UI::Framed);
    sub->AddTextItem(String("ss"));
    sub->AddDisabledItem(String("dd"));
    m->AddItem(new Label(&s.frame, m, String("x"), String("bb")), sub);
    m->AddDisabledItem(String("ccc"));
    m->SetDoubleSeparator(1u);
    // The two arrows differ in colour, so mixing them up would change the image; the highlighted
    // one is passed first.
    auto arrow = UI::DIBits::Create({3, 5}, 0xFFFFFF00u);
    auto arrowHighlighted = UI::DIBits::Create({3, 5}, 0xFFFF0000u);
    m->SetArrowBitmaps(arrowHighlighted, arrow);
    m->PopupAt(nullptr, Point{4, 4});
    // Highlighting the row opens its sub-menu, so this comes before the repaint that puts both
    // menus into the image.
    m->SetHighlight(1u);
    s.frame.InvalidateRect(nullptr, {0, 119, 0, 79}, false);
    s.frame.ProcessUpdate(true);
    XqTest::CompareWithGolden("menu-open.png", dc);
}

} // namespace
