/*
 * Tests how a button group hands out IDs, reacts to clicks, selects from code and copes with
 * buttons or itself being destroyed. Buttons are clicked through their own mouse handlers; the
 * group hears of it, releases the others if it is exclusive, and emits ButtonActivated with the
 * ID. The scene records those IDs, and the tests compare them with the buttons' pressed states.
 */
#include "canvas/widgets/ButtonGroup.h"

#include "canvas/widgets/Button.h"
#include "canvas/widgets/tests/HeadlessPlatform.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using UI::Button;
using UI::ButtonGroup;
using XqCore::Private::String;

// Draws nothing, as these tests look at state and signals alone. The size of 10 x 10 puts the
// click point 5, 5 inside the button.
class PlainButton : public Button {
public:
    PlainButton(UI::Frame* frame, int x) : Button(frame, nullptr, String("b"))
    {
        SetGeometry(x, 0, 10, 10);
    }
    void Draw(UI::DrawContext&) override {}
};

struct GroupScene : WidgetTest::HeadlessScene {
    std::vector<PlainButton*> buttons;
    std::vector<std::uint32_t> activated;
    Trackable listener;

    void Make(int count)
    {
        // Buttons stand 20 apart and are 10 wide, so they don't overlap. Counting from the list's
        // size lets a second call continue the row.
        for (int i = 0; i < count; ++i)
            buttons.push_back(new PlainButton(&frame, 20 * static_cast<int>(buttons.size())));
    }
    void Watch(ButtonGroup& group)
    {
        group.ButtonActivated.Connect(listener, [this](std::uint32_t id) { activated.push_back(id); });
    }
    // A full click on a button, as the user makes it.
    static void Click(Button* b)
    {
        b->OnLeftMouseDown({5, 5}, 1);
        b->OnLeftMouseUp({5, 5}, 0);
    }
    // The states are in order of creation, which is also the ID order where a test adds the
    // buttons in turn.
    std::vector<bool> Pressed() const
    {
        std::vector<bool> p;
        for (PlainButton* b : buttons)
            p.push_back(b->IsPressed());
        return p;
    }
};

// Ids: automatic from 0, one above the largest, and a taken id ignored.
TEST(ButtonGroup, AssignsIdsAndIgnoresTakenOnes)
{
    GroupScene s;
    s.Make(6);
    ButtonGroup group(String("Group"), true);
    for (int i = 0; i < 3; ++i)
        group.AddButton(s.buttons[i]);
    group.AddButton(s.buttons[3], 7);
    group.AddButton(s.buttons[4]);
    group.AddButton(s.buttons[5], 7);
    // The IDs run 0, 1, 2, then 7 as asked, then 8 as one above the largest.
    EXPECT_EQ(group.GetButtonId(s.buttons[2]), 2u);
    EXPECT_EQ(group.GetButtonId(s.buttons[4]), 8u);
    EXPECT_EQ(group.GetButton(7), s.buttons[3]);
    EXPECT_EQ(group.GetButtonId(s.buttons[5]), std::nullopt);
    EXPECT_EQ(s.buttons[5]->GetMode(), Button::MODE_DEFAULT); // untouched
    // Joining a group makes a button sticky, so it stays down after a click. The refused button
    // above keeps its default mode.
    EXPECT_EQ(s.buttons[0]->GetMode(), Button::MODE_STICKY);
}

// Clicks: an exclusive group keeps the clicked button pressed, releases the others and emits once;
// a non-exclusive one only emits. Programmatic selection never emits.
TEST(ButtonGroup, ClicksAndSelection)
{
    for (const bool exclusive : {true, false}) {
        GroupScene s;
        s.Make(3);
        ButtonGroup group(String("Group"), exclusive);
        s.Watch(group);
        for (PlainButton* b : s.buttons)
            group.AddButton(b);
        GroupScene::Click(s.buttons[0]);
        GroupScene::Click(s.buttons[2]);
        // Releasing button 0 in the exclusive group emits nothing, so two clicks give two IDs in
        // both kinds of group.
        EXPECT_EQ(s.activated, (std::vector<std::uint32_t>{0, 2}));
        EXPECT_EQ(s.Pressed(), (exclusive ? std::vector<bool>{false, false, true} : std::vector<bool>{true, false, true}));
        GroupScene::Click(s.buttons[2]);
        EXPECT_TRUE(s.buttons[2]->IsPressed()); // sticky
        // With 0 and 2 both pressed, the non-exclusive group reports the lowest pressed ID.
        EXPECT_EQ(group.GetSelectedId(), exclusive ? 2u : 0u);

        // Clears whatever the clicks recorded, so that an entry after this could come from the
        // selection alone.
        s.activated.clear();
        group.SetSelectedId(1);
        EXPECT_TRUE(s.activated.empty());
        // Selecting in the exclusive group releases button 2; in the other it just adds button 1
        // to those already pressed.
        EXPECT_EQ(s.Pressed(), (exclusive ? std::vector<bool>{false, true, false} : std::vector<bool>{true, true, true}));
        group.SetSelectedId(9);
        // No button has ID 9. The exclusive group ends up with nothing selected, while the other
        // keeps its pressed buttons and still reports 0.
        EXPECT_EQ(group.GetSelectedId(), exclusive ? std::nullopt : std::optional<std::uint32_t>(0u));
        EXPECT_EQ(group.GetSelectedButton(), exclusive ? nullptr : s.buttons[0]);
    }
}

// Visibility, alpha, enabled state (focus leaves a disabled button) and tool tips for all.
TEST(ButtonGroup, AppliesStateToEveryButton)
{
    GroupScene s;
    s.Make(2);
    ButtonGroup group(String("Group"), true);
    group.AddButton(s.buttons[0]);
    group.AddButton(s.buttons[1]);
    // Focus is given to a button first, so that disabling the group has something to take away.
    s.frame.SetFocusWindow(s.buttons[1], 0);
    group.SetButtonsEnabled(false);
    EXPECT_FALSE(group.AreAnyButtonsEnabled());
    EXPECT_EQ(s.frame.GetFocusWindow(), nullptr);
    group.SetButtonsVisible(false);
    group.SetButtonsAlpha(90);
    EXPECT_FALSE(s.buttons[0]->IsVisible());
    EXPECT_EQ(s.buttons[1]->GetOwnAlpha(), 90u);

    group.SetToolTips({String("one")});
    // One tip for two buttons is refused as a whole: even the first button gets none. The list has
    // to match the number of buttons.
    EXPECT_EQ(s.buttons[0]->GetToolTip(), String());
    group.SetToolTips({String("one"), String("two")});
    EXPECT_EQ(s.buttons[1]->GetToolTip(), String("two"));
    std::vector<Button*> all;
    group.GetButtons(all);
    EXPECT_EQ(all.size(), 2u);
}

// A destroyed button leaves the group; a removed one keeps its connection and still activates.
TEST(ButtonGroup, ForgetsDestroyedButtons)
{
    GroupScene s;
    s.Make(3);
    auto* parent = new Object(String("Owner"));
    auto* group = new ButtonGroup(0, parent, String("HSV ButtonGroup"));
    EXPECT_TRUE(group->IsExclusive());
    s.Watch(*group);
    for (PlainButton* b : s.buttons)
        group->AddButton(b);
    // The button is destroyed without being removed first, and the group must drop its entry by
    // itself.
    delete s.buttons[1];
    EXPECT_EQ(group->GetButton(1), nullptr);
    GroupScene::Click(s.buttons[0]);
    group->RemoveButton(s.buttons[2]);
    EXPECT_EQ(group->GetButton(2), nullptr);
    // RemoveButton ends the lookup by ID but not the click connection, so this still emits 2 and
    // makes the exclusive group release button 0.
    GroupScene::Click(s.buttons[2]);
    EXPECT_EQ(s.activated, (std::vector<std::uint32_t>{0, 2}));
    EXPECT_FALSE(s.buttons[0]->IsPressed()); // released by the removed button's old id
    delete parent; // takes the group with it
    // The button outlives its group, and clicking it must neither reach the destroyed group nor
    // add a third ID.
    GroupScene::Click(s.buttons[0]);
    EXPECT_EQ(s.activated.size(), 2u);
}

} // namespace
