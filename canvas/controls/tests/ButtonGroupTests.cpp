/*
 * Tests how a button group gives ids to its buttons, keeps an exclusive selection and reports
 * clicks. A shared scene supplies buttons that draw nothing, records each activated id in a list
 * and clicks by calling the press and release handlers directly. The tests then compare that list
 * with the buttons' state, since a click must change both while a selection made by code must
 * change the state only. Radio, on/off and mouse-over buttons get tests of their own because their
 * state hangs on parameters or checks rather than on being pressed.
 */
#include "canvas/controls/ButtonGroup.h"

#include "canvas/controls/MouseOverPixmapButton.h"
#include "canvas/widgets/Button.h"
#include "canvas/widgets/OnOffButton.h"
#include "canvas/widgets/RadioButton.h"
#include "canvas/widgets/tests/HeadlessPlatform.h"
#include "controller/ParamMemory.h"

#include <gtest/gtest.h>

#include <vector>

namespace ButtonGroupTests {

namespace {

using UI::Button;
using UI::ButtonGroup;
using XqCore::Private::String;

// A button with an empty drawing method and a fixed size of 10 by 10, enough to take clicks
// without any artwork or parent window.
class PlainButton : public Button {
public:
    PlainButton(UI::Frame* frame, int x) : Button(frame, nullptr, String("b"))
    {
        SetGeometry(x, 0, 10, 10);
    }
    void Draw(UI::DrawContext&) override {}
};

// The activation list keeps the order and repeats of the signals, so a test can tell one emission
// from two. A scene is declared before the group it watches, and so outlives a group that is a
// local variable.
struct GroupScene : WidgetTest::HeadlessScene {
    std::vector<PlainButton*> buttons;
    std::vector<std::uint32_t> activated;
    Trackable listener;

    void Make(int count)
    {
        // The position depends on how many buttons exist already, which gives 0, 20, 40 and so on,
        // and keeps a second call from placing buttons over the first ones.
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
        // The point (5, 5) is inside the 10 by 10 button. Press and release go straight to the
        // handlers in this order, so the button's place in the frame does not matter.
        b->OnLeftMouseDown({5, 5}, 1);
        b->OnLeftMouseUp({5, 5}, 0);
    }
    // One entry for each button in creation order. It reads all the pointers, so it must not be
    // called after one of the buttons has been deleted.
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
    // The given id 7 leaves 3 to 6 unused. The next automatic id is one above the largest, 7 + 1 =
    // 8, and the second request for 7 leaves its button without an id.
    group.AddButton(s.buttons[3], 7);
    group.AddButton(s.buttons[4]);
    group.AddButton(s.buttons[5], 7);
    EXPECT_EQ(group.GetButtonId(s.buttons[2]), 2u);
    EXPECT_EQ(group.GetButtonId(s.buttons[4]), 8u);
    EXPECT_EQ(group.GetButton(7), s.buttons[3]);
    EXPECT_EQ(group.GetButtonId(s.buttons[5]), std::nullopt);
    EXPECT_EQ(s.buttons[5]->GetMode(), Button::MODE_DEFAULT); // untouched
    EXPECT_EQ(s.buttons[0]->GetMode(), Button::MODE_STICKY);
}

// Clicks: an exclusive group keeps the clicked button pressed, releases the others and emits once;
// a non-exclusive one only emits. Programmatic selection never emits.
TEST(ButtonGroup, ClicksAndSelection)
{
    // The same clicks run through both kinds of group, so the expected values below choose by the
    // flag.
    for (const bool exclusive : {true, false}) {
        GroupScene s;
        s.Make(3);
        ButtonGroup group(String("Group"), exclusive);
        s.Watch(group);
        for (PlainButton* b : s.buttons)
            group.AddButton(b);
        GroupScene::Click(s.buttons[0]);
        GroupScene::Click(s.buttons[2]);
        EXPECT_EQ(s.activated, (std::vector<std::uint32_t>{0, 2}));
        EXPECT_EQ(s.Pressed(), (exclusive ? std::vector<bool>{false, false, true} : std::vector<bool>{true, false, true}));
        GroupScene::Click(s.buttons[2]);
        EXPECT_TRUE(s.buttons[2]->IsPressed()); // sticky
        // With buttons 0 and 2 both pressed in the non-exclusive group, the lowest id is reported,
        // here 0.
        EXPECT_EQ(group.GetSelectedId(), exclusive ? 2u : 0u);

        // Forgets the clicks, so that the empty list below proves that the selection by code
        // emitted nothing.
        s.activated.clear();
        // The exclusive group moves the press from button 2 to button 1. The other one only adds
        // button 1, so all three are pressed.
        group.SetSelectedId(1);
        EXPECT_TRUE(s.activated.empty());
        EXPECT_EQ(s.Pressed(), (exclusive ? std::vector<bool>{false, true, false} : std::vector<bool>{true, true, true}));
        // No button has the id 9. The exclusive group releases everything and ends without a
        // selection, while the other keeps its pressed buttons and still reports 0.
        group.SetSelectedId(9);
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
    // The focus is placed on a button first, because only then can disabling the group show that
    // it is taken away.
    s.frame.SetFocusWindow(s.buttons[1], 0);
    group.SetButtonsEnabled(false);
    EXPECT_FALSE(group.AreAnyButtonsEnabled());
    EXPECT_EQ(s.frame.GetFocusWindow(), nullptr);
    group.SetButtonsVisible(false);
    group.SetButtonsAlpha(90);
    EXPECT_FALSE(s.buttons[0]->IsVisible());
    EXPECT_EQ(s.buttons[1]->GetOwnAlpha(), 90u);

    // One tip for two buttons is applied to none of them, not even the first. Only the list with a
    // tip for each button takes effect.
    group.SetToolTips({String("one")});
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
    // The group is made as a child of this object and on the heap, because deleting the parent
    // below deletes the group too.
    auto* parent = new Object(String("Owner"));
    auto* group = new ButtonGroup(0, parent, String("HSV ButtonGroup"));
    EXPECT_TRUE(group->IsExclusive());
    s.Watch(*group);
    for (PlainButton* b : s.buttons)
        group->AddButton(b);
    // The scene's list still holds this pointer, so from here on the test touches buttons 0 and 2
    // by index only.
    delete s.buttons[1];
    EXPECT_EQ(group->GetButton(1), nullptr);
    GroupScene::Click(s.buttons[0]);
    // After this the group no longer finds the button under id 2, yet the click below still emits
    // 2 and releases button 0.
    group->RemoveButton(s.buttons[2]);
    EXPECT_EQ(group->GetButton(2), nullptr);
    GroupScene::Click(s.buttons[2]);
    EXPECT_EQ(s.activated, (std::vector<std::uint32_t>{0, 2}));
    EXPECT_FALSE(s.buttons[0]->IsPressed()); // released by the removed button's old id
    delete parent; // takes the group with it
    // With the group gone the click reaches no listener, so the count stays at the two earlier
    // activations.
    GroupScene::Click(s.buttons[0]);
    EXPECT_EQ(s.activated.size(), 2u);
}

// Radio buttons: a user click releases the unbound others and notifies; one checked by its
// parameter releases them silently; a bound one is left to its parameter.
TEST(ButtonGroup, RadioButtonsAreReleasedUnlessBound)
{
    GroupScene s;
    // The parameter starts at 0 and ranges from 0 to 2. The bound radio button stands for the
    // value 1, so it begins unchecked.
    Controller::EnumParamMemory mode{0, {0, 2}, std::vector<String>{}};
    std::vector<UI::RadioButton*> radios;
    for (int i = 0; i < 3; ++i) {
        radios.push_back(new UI::RadioButton(&s.frame, nullptr, String("r"), String()));
        radios.back()->SetGeometry(20 * i, 0, 10, 10);
    }
    auto* bound = new UI::RadioButton(&s.frame, nullptr, String("bound"), &mode, 1);
    bound->SetGeometry(60, 0, 10, 10);
    ButtonGroup group(String("Group"), true);
    s.Watch(group);
    for (UI::RadioButton* r : radios)
        group.AddButton(r);
    group.AddButton(bound);
    EXPECT_EQ(radios[0]->GetMode(), Button::MODE_DEFAULT); // left alone
    // Reads the three unbound radio buttons first and the bound one last, which is also the order
    // of their ids 0 to 3.
    auto checked = [&] {
        std::vector<bool> c;
        for (UI::RadioButton* r : radios)
            c.push_back(r->IsChecked());
        c.push_back(bound->IsChecked());
        return c;
    };
    radios[1]->SetChecked(false);
    // Unchecked beforehand, so the click that follows has to check it itself.
    radios[2]->SetChecked(false);
    GroupScene::Click(radios[2]);
    EXPECT_EQ(checked(), (std::vector<bool>{false, false, true, false}));
    EXPECT_EQ(s.activated, (std::vector<std::uint32_t>{2}));
    EXPECT_EQ(group.GetSelectedId(), 2u);

    // Setting the parameter checks the bound button, and radio button 2 is released without a
    // further activation.
    mode.SetValue(1);
    EXPECT_EQ(checked(), (std::vector<bool>{false, false, false, true}));
    EXPECT_EQ(s.activated.size(), 1u);
    // The parameter is still 1, so the bound button stays checked beside radio button 0. The group
    // reports the id 0 and not 3.
    group.SetSelectedId(0);
    EXPECT_EQ(checked(), (std::vector<bool>{true, false, false, true}));
    EXPECT_EQ(group.GetSelectedId(), 0u);
    EXPECT_EQ(s.activated.size(), 1u);
}

// On/off buttons are switched through their parameters; mouse-over pixmap buttons toggle on press
// and count as selected through their inversion.
TEST(ButtonGroup, OnOffAndMouseOverButtonsFollowTheirParameters)
{
    GroupScene s;
    Controller::BoolParamMemory values[3] = {Controller::BoolParamMemory(false), Controller::BoolParamMemory(false),
                                             Controller::BoolParamMemory(false)};
    ButtonGroup group(String("Group"), true);
    s.Watch(group);
    std::vector<UI::OnOffButton*> switches;
    for (int i = 0; i < 3; ++i) {
        switches.push_back(new UI::OnOffButton(&s.frame, nullptr, String("s")));
        switches.back()->SetController(&values[i]);
        switches.back()->SetGeometry(20 * i, 0, 10, 10);
        // Set to sticky on purpose before the button is added, so that the default mode found
        // below must come from the group.
        switches.back()->SetMode(Button::MODE_STICKY);
        group.AddButton(switches.back());
    }
    EXPECT_EQ(switches[0]->GetMode(), Button::MODE_DEFAULT);
    // The first click turns value 0 on. The second turns value 1 on, and the group then writes
    // false to value 0.
    GroupScene::Click(switches[0]);
    GroupScene::Click(switches[1]);
    EXPECT_FALSE(values[0].GetValue());
    EXPECT_TRUE(values[1].GetValue());
    GroupScene::Click(switches[1]); // toggled off, then selected again
    EXPECT_TRUE(values[1].GetValue());
    EXPECT_EQ(s.activated, (std::vector<std::uint32_t>{0, 1, 1}));
    // Selection by code goes through the parameters as well: value 1 is switched off for button 1
    // to be released.
    group.SetSelectedId(2);
    EXPECT_EQ(group.GetSelectedId(), 2u);
    EXPECT_FALSE(values[1].GetValue());

    auto* mouseOver = new UI::MouseOverPixmapButton(&s.frame, nullptr, String("m"));
    group.AddButton(mouseOver, 9);
    EXPECT_EQ(mouseOver->GetMode(), Button::MODE_TOGGLEONMOUSEPRESS);
    EXPECT_FALSE(ButtonGroup::IsButtonSelected(mouseOver));
    // The parameter itself is not touched here. Inversion alone makes the button count as selected
    // while its value is off.
    mouseOver->SetValue(String("Invert UI State (off when controller is on, on when controller is off)"), true);
    EXPECT_TRUE(ButtonGroup::IsButtonSelected(mouseOver));
    // To release the inverted button the group has to write true to its parameter, since for this
    // button true means not selected.
    group.SetSelectedId(2);
    EXPECT_FALSE(ButtonGroup::IsButtonSelected(mouseOver));
    EXPECT_TRUE(mouseOver->GetController()->GetValue());
}

} // namespace

} // namespace ButtonGroupTests
