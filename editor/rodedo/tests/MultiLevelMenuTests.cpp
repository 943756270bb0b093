#include "editor/rodedo/MultiLevelMenu.h"

#include "canvas/core/Canvas.h"
#include "canvas/core/Frame.h"
#include "glass/core/tests/GlassScene.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace MultiLevelMenuTests {

namespace {

using Rodedo::Private::MenuButton;
using Rodedo::Private::MultiLevelMenu;
using Rodedo::Private::MultiLevelMenuColorOptions;
using GlassTest::R;
using XqCore::Private::String;

// Exposes the colours the menu draws with.
class LookedAtMenu : public MultiLevelMenu {
public:
    using MultiLevelMenu::MultiLevelMenu;
    Colors Look() const { return GetColors(); }
};

// A parent window of 400 by 300 in a headless frame, for menus and their sub-menus.
struct MenuScene {
    GlassTest::Scene scene{R(0, 0, 400, 300)};
    UI::Window* parent = scene.window->GetRootView()->GetBackingView();

    // A parent only lets go of a menu; the scene deletes its menus first.
    std::vector<std::unique_ptr<MultiLevelMenu>> menus;

    MultiLevelMenu* Menu(int rows, int width = 100, MultiLevelMenuColorOptions colours = {})
    {
        auto* menu = new LookedAtMenu(&scene.frame, String(), width, colours);
        menus.emplace_back(menu);
        menu->SetParent(parent);
        for (int i = 0; i < rows; ++i)
            menu->AddTextItem(String(std::to_string(i)));
        return menu;
    }
};

// Rows at 30i in a menu 1 + 30n high; a sub-menu beside its row: flush right of the rows, left of
// the menu at the parent's right edge, up by whole rows at the bottom, inside the parent when the
// row itself reaches the bottom.
TEST(MultiLevelMenu, RowsAndSubMenusArePlacedAsOneTableSays)
{
    MenuScene s;
    MultiLevelMenu* empty = s.Menu(0);
    EXPECT_EQ(empty->Height(), 1);
    EXPECT_EQ(empty->Width(), 100);

    struct Case {
        const char* what;
        int menuX, menuY, row, subRows;
        int x, y;
    };
    const std::vector<Case> cases = {
        {"right of the rows", 10, 10, 0, 3, 110, 10},
        {"level with its row", 10, 10, 2, 1, 110, 70},
        {"left at the parent's right edge", 250, 10, 0, 3, 170, 10},
        {"up by whole rows", 10, 200, 2, 3, 110, 200},
        {"inside when the row reaches the bottom", 10, 250, 1, 3, 110, 300 - 91},
    };
    for (const Case& c : cases) {
        MultiLevelMenu* menu = s.Menu(3);
        MultiLevelMenu* sub = s.Menu(c.subRows, 80);
        ASSERT_EQ(sub->Height(), 1 + 30 * c.subRows);
        menu->ClearItems();
        for (int i = 0; i < 3; ++i) {
            auto* text = new Vuzizi::PlainWindow(&s.scene.frame, menu, String("row"));
            text->SetGeometry(0, 0, 40, 14);
            menu->AddItem(text, i == c.row ? sub : nullptr);
        }
        menu->SetGeometry(c.menuX, c.menuY, menu->Width(), menu->Height());
        EXPECT_EQ(menu->Height(), 91) << c.what;
        const auto& items = menu->GetItems();
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(items[i].rect, (UI::Rect{0, 99, 30 * i, 30 * i + 29})) << c.what;
            EXPECT_EQ(items[i].text->GetRect().top, 30 * i) << c.what;
            EXPECT_EQ(items[i].text->GetRect().left, 0) << c.what;
        }
        EXPECT_EQ(sub->GetRect().left, c.x) << c.what;
        EXPECT_EQ(sub->GetRect().top, c.y) << c.what;
        EXPECT_EQ(sub->Width(), 80) << c.what;
    }
}

TEST(MultiLevelMenu, ColoursDefaultOrComeFromTheOptionsAndSeparatorsAreInvisible)
{
    MenuScene s;
    auto* plain = static_cast<LookedAtMenu*>(s.Menu(1));
    EXPECT_EQ(plain->Look().frame, 0xFF566068u);
    EXPECT_EQ(plain->Look().selected, 0xFF566068u);
    EXPECT_EQ(plain->Look().unselected, 0xFF13161Au);
    EXPECT_EQ(plain->GetValue<unsigned>(String("Menu Separator Color")).value, 0u);
    EXPECT_EQ(plain->GetItemHeight(), 30);
    EXPECT_FALSE(plain->GetDeleteWithParent());
    EXPECT_TRUE(plain->TracksMouseMoves());

    MultiLevelMenuColorOptions options;
    options.unselectedColor = Glass::Color{1.0f, 0.5f, 0.0f, 1.0f};
    auto* coloured = static_cast<LookedAtMenu*>(s.Menu(1, 100, options));
    EXPECT_EQ(coloured->Look().unselected, 0xFFFF8000u);
    EXPECT_EQ(coloured->Look().frame, 0xFF566068u);
}

// An anchor view of 400 by 300 at `anchor` in a Glass window, holding the menu's view and the
// button (20 high at `button`).
struct ButtonScene {
    GlassTest::Scene scene;
    std::shared_ptr<Glass::View> anchor;
    std::shared_ptr<MenuButton> button;
    std::shared_ptr<MenuButton::MenuView> menuView;
    MultiLevelMenu* menu = nullptr;

    ButtonScene(Glass::View::Rect anchorFrame, Glass::View::Rect buttonFrame)
        : anchor(Glass::View::Make<Glass::View>(anchorFrame)), button(Glass::View::Make<MenuButton>(buttonFrame))
    {
        scene.window->GetRootView()->SetFlexEnabled(false);
        scene.window->GetRootView()->AddChild(anchor);
        anchor->SetFlexEnabled(false);
        anchor->AddChild(button);
        menuView = MakeMenuView();
        button->SetMenu(menuView);
    }
    std::shared_ptr<MenuButton::MenuView> MakeMenuView()
    {
        auto* window = new MultiLevelMenu(scene.canvas.GetDetachedFrame(), String(), 100, {});
        window->SetParent(nullptr, nullptr);
        window->AddTextItem(String("Bell"));
        window->AddTextItem(String("Shelf"));
        auto view = Glass::View::Make<MenuButton::MenuView>(window, R(0, 0, 100, 61));
        anchor->AddChild(view);
        if (!menu)
            menu = window;
        return view;
    }
    void Press(int button, int x, int y)
    {
        const UI::MouseMessage down[] = {UI::LeftMouseDown, UI::RightMouseDown, UI::MiddleMouseDown};
        scene.frame.HandleMouseMessage(down[button], {x, y}, 0, 0.0f, 0.0f);
    }
    bool Open() { return button->GetOpenFlag().GetValue(); }
};

TEST(MenuButton, ThePrimaryButtonOpensTheMenuBelowTheButtonOrAboveIt)
{
    ButtonScene below(R(0, 0, 400, 300), R(0, 0, 100, 20));
    below.Press(1, 10, 10);
    below.Press(2, 10, 10);
    EXPECT_FALSE(below.Open());
    EXPECT_FALSE(below.menu->IsVisible());
    below.Press(0, 10, 10);
    EXPECT_TRUE(below.Open());
    EXPECT_TRUE(below.menu->IsVisible());
    EXPECT_EQ(below.menu->GetFramePosition(), (UI::Point{0, 20}));
    below.scene.frame.HandleMouseMessage(UI::LeftMouseUp, {10, 10}, 0, 0.0f, 0.0f);
    EXPECT_EQ(below.scene.frame.GetCaptureWindow(), below.menu);
    below.menu->Dismiss();
    EXPECT_FALSE(below.Open());

    // 61 high, the menu does not fit under a button at 270 of a 300-high anchor: above it.
    ButtonScene above(R(0, 0, 400, 300), R(0, 270, 100, 20));
    above.Press(0, 10, 275);
    EXPECT_EQ(above.menu->GetFramePosition(), (UI::Point{0, 270 - 61}));

    // An anchor inside the window, off the frame's origin (as the heads-up display's host is):
    // the menu still opens right under the button's own window.
    ButtonScene inside(R(30, 40.5f, 400, 300), R(10, 0, 100, 20));
    inside.Press(0, 45, 50);
    ASSERT_TRUE(inside.Open());
    const UI::Point at = inside.button->GetBackingView()->GetFramePosition();
    EXPECT_EQ(at.x, 40);
    EXPECT_EQ(inside.menu->GetFramePosition(), (UI::Point{at.x, at.y + 20}));
}

// The flag follows the menu's closing and its leaving its frame; a second menu drops the first
// one's connections; no menu, no opening.
TEST(MenuButton, TheOpenFlagFollowsTheCurrentMenuOnly)
{
    ButtonScene s(R(0, 0, 400, 300), R(0, 0, 100, 20));
    s.Press(0, 10, 10);
    ASSERT_TRUE(s.Open());
    s.menu->SetParent(nullptr, nullptr);
    EXPECT_FALSE(s.Open()) << "out of its frame";

    ButtonScene t(R(0, 0, 400, 300), R(0, 0, 100, 20));
    MultiLevelMenu* first = t.menu;
    const auto second = t.MakeMenuView();
    t.button->SetMenu(second);
    t.Press(0, 10, 10);
    ASSERT_TRUE(t.Open());
    EXPECT_TRUE(second->GetHostedWindow().IsVisible());
    first->Dismiss();
    EXPECT_TRUE(t.Open()) << "the first menu no longer counts";
    second->GetHostedWindow().Dismiss();
    EXPECT_FALSE(t.Open());

    ButtonScene none(R(0, 0, 400, 300), R(0, 0, 100, 20));
    none.button->SetMenu({});
    none.Press(0, 10, 10);
    EXPECT_FALSE(none.Open());

    // The menu outlives a button that is gone: its notifications reach nothing.
    std::shared_ptr<MenuButton::MenuView> kept = s.menuView;
    s.button->RemoveFromParent();
    s.button.reset();
    kept->GetHostedWindow().Dismiss();
}

// A face that sends focus to itself in direction 1.
class Face : public Glass::View, public Glass::CanFocus {
public:
    using View::View;
    std::variant<CanFocus*, int> FocusTargetForDirection(int direction) override
    {
        if (direction == 1)
            return static_cast<CanFocus*>(this);
        return 5;
    }
};

TEST(MenuButton, FocusGoesOnFromTheButtonOrWhereTheFaceSendsIt)
{
    ButtonScene s(R(0, 0, 400, 300), R(0, 0, 100, 20));
    EXPECT_EQ(std::get<int>(s.button->FocusTargetForDirection(0)), 0);
    EXPECT_EQ(std::get<Glass::CanFocus*>(s.button->FocusTargetForDirection(1)), nullptr);
    auto face = Glass::View::Make<Face>(R(0, 0, 10, 10));
    s.button->SetFaceView(face);
    EXPECT_EQ(std::get<Glass::CanFocus*>(s.button->FocusTargetForDirection(1)), face.get()) << "the face's own answer";
    face.reset();
    EXPECT_EQ(std::get<Glass::CanFocus*>(s.button->FocusTargetForDirection(1)), nullptr);
    EXPECT_EQ(std::get<Glass::CanFocus*>(s.button->FocusTargetForDirection(2)), nullptr);
}

} // namespace

} // namespace MultiLevelMenuTests
