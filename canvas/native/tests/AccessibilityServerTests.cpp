/*
 * Checks what the accessibility servers report about a window tree and what they do to it when
 * asked to act. A test creates windows in the fixture's frame, finds a server through Root or
 * ServerOf, and queries it with Role, State or Ask, or calls it directly when the result code
 * matters. Queries are compared with the fields the test set; actions and value changes are
 * verified by reading those fields back. Child ids run through all of it: 0 is the object itself
 * and 1 its first child or item, so item index i has id i + 1.
 */
#include "canvas/native/tests/AccessibilityFixture.h"

#include <gtest/gtest.h>

#include <functional>

using namespace NativeTest;
using UI::AccessibilityRole;
using UI::Native::AccessibilityServer;
using Kind = AccessibleWidgetKind;
namespace N = UI::Native;

namespace {

// The check inside does not stop the test: after a failure the value left in out is still
// returned, and the caller's comparison runs as well.
std::int32_t Role(AccessibilityServer* s, AccessibleVariant child = AccessibleVariant::Id(0))
{
    AccessibleVariant out;
    EXPECT_EQ(s->get_accRole(child, out), AccessibleResult::Ok);
    return out.value;
}

std::int32_t State(AccessibilityServer* s, AccessibleVariant child = AccessibleVariant::Id(0))
{
    AccessibleVariant out;
    EXPECT_EQ(s->get_accState(child, out), AccessibleResult::Ok);
    return out.value;
}

// Text answers with their result: "text" for S_OK, "text?" for S_FALSE, "!" for failures.
using TextQuery = AccessibleResult (AccessibilityServer::*)(const AccessibleVariant&, AccessibleText&);
// Taking the query as a member pointer lets one helper serve names, values, descriptions, actions
// and shortcuts. A null text with S_FALSE reads "<null>?", while an empty text with S_OK reads "",
// so expectations can tell no answer from an empty one.
std::string Ask(AccessibilityServer* s, TextQuery query, std::int32_t child = 0)
{
    AccessibleText out;
    const AccessibleResult r = (s->*query)(AccessibleVariant::Id(child), out);
    if (r != AccessibleResult::Ok && r != AccessibleResult::False)
        return "!";
    return (out ? out->StdString() : "<null>") + (r == AccessibleResult::False ? "?" : "");
}

} // namespace

// The table pins how a server derives its answers from a widget's kind and fields. One trailing
// kind word is dropped from the window name, whatever its case: "Mute button" gives "Mute", but
// "Name Edit Text" gives "Name Edit". For some kinds the widget's own text replaces the name, as
// with "Left" and "Output gain". A file view's value loses its folder and last extension, so
// "/music/Mix 3.final.wav" becomes "Mix 3.final". A disabled widget is unavailable instead of
// focusable, while a hidden one keeps the focusable bit.
TEST_F(AccessibilityTest, WidgetsAnswerByTheirKind)
{
    // name is also the key by which the second loop finds the widget again, so it must be unique
    // in the table. setup may be left empty. In "Mode2 ComboBox" the selection points past the
    // single item, and the value must come back empty rather than reach the item list.
    struct Case {
        const char* name;
        Kind kind;
        std::function<void(Widget&)> setup;
        std::int32_t role;
        const char* accName;
        const char* value;
        std::int32_t state;
        const char* action;
        const char* shortcut;
    } cases[] = {
        {"Ok PushButton", Kind::PushButton, [](Widget& w) { w.text = String("Go"); }, N::RolePushButton, "Ok", "Go",
         N::StateFocusable, "Press", "Enter"},
        {"Big Button", Kind::Button, [](Widget& w) { w.mode = N::ModeSticky; }, N::RolePushButton, "Big", "<null>?",
         N::StatePressed | N::StateFocusable, "Press", "<null>?"},
        {"toggle", Kind::Button, [](Widget& w) { w.mode = N::ModeToggleOnMousePress; w.pressed = true; },
         N::RolePushButton, "toggle", "<null>?", N::StatePressed | N::StateFocusable, "Press", "<null>?"},
        {"radio", Kind::RadioButton, [](Widget& w) { w.text = String("Left"); }, N::RolePushButton, "Left", "<null>?",
         N::StateFocusable, "Press", "<null>?"},
        {"Bypass Button", Kind::CheckBox, [](Widget& w) { w.checked = true; w.mode = N::ModeSticky; },
         N::RoleCheckButton, "Bypass", "1", N::StateChecked | N::StateFocusable, "Press", "Enter"},
        {"Mute button", Kind::CheckBox, {}, N::RoleCheckButton, "Mute", "0", N::StateFocusable, "Press", "Enter"},
        {"Name Edit Text", Kind::Edit, [](Widget& w) { w.text = String("Lead"); }, N::RoleText, "Name Edit", "Lead",
         N::StateFocusable, "Edit", "Enter"},
        {"Gain SliderGroup", Kind::SliderGroup, [](Widget& w) { w.value = 0.5f; }, N::RoleSlider, "Gain", "0.5",
         N::StateFocusable, "Edit", "Enter"},
        {"Gain Slider", Kind::SliderGroup, [](Widget& w) { w.text = String("Output gain"); }, N::RoleSlider,
         "Output gain", "0.0", N::StateFocusable, "Edit", "Enter"},
        {"Pan Slider", Kind::Slider, [](Widget& w) { w.position = 42; }, N::RoleSlider, "Pan", "42",
         N::StateFocusable, "Edit", "Enter"},
        {"Files ListBox", Kind::ListBox, {}, N::RoleList, "Files", "No selection", N::StateFocusable, "<null>?",
         "<null>?"},
        {"Mode ComboBox", Kind::ComboBox, [](Widget& w) { w.items = {"A", "B"}; w.selected = {1}; }, N::RoleComboBox,
         "Mode", "B", N::StateFocusable, "Expand", "Enter"},
        {"Mode2 ComboBox", Kind::ComboBox, [](Widget& w) { w.items = {"A"}; w.selected = {3}; }, N::RoleComboBox,
         "Mode2", "", N::StateFocusable, "Expand", "Enter"},
        {"Level Label", Kind::Text, [](Widget& w) { w.text = String("-3 dB"); }, N::RoleStaticText, "Level", "-3 dB",
         N::StateFocusable, "<null>?", "<null>?"},
        {"Drive Knob", Kind::Knob, {}, N::RoleClient, "Drive", "<null>?", N::StateFocusable, "<null>?", "<null>?"},
        {"explorer", Kind::FileExplorerView, [](Widget& w) { w.lastPath = String("/music/Mix 3.final.wav"); },
         N::RoleList, "explorer", "Mix 3.final", N::StateFocusable, "<null>?", "<null>?"},
        {"disabled", Kind::Edit, [](Widget& w) { w.SetEnabled(false); }, N::RoleText, "disabled", "",
         N::StateUnavailable, "Edit", "Enter"},
        {"hidden", Kind::Edit, [](Widget& w) { w.Hide(); }, N::RoleText, "hidden", "",
         N::StateInvisible | N::StateFocusable, "Edit", "Enter"},
    };
    // All the widgets are made and configured before the tree is built, so one rebuild covers the
    // whole table.
    for (const Case& c : cases) {
        auto* w = new Widget(frame, nullptr, c.name, c.kind);
        if (c.setup)
            c.setup(*w);
    }
    // Brings the tree up to date with the new windows and their final state, hidden and disabled
    // ones included.
    Root()->Rebuild();
    for (const Case& c : cases) {
        Widget* w = nullptr;
        // The cast to Widget holds because this test puts no other type at the top level of the
        // frame.
        for (UI::Window* t : frame->GetTopLevelWindows())
            if (t->GetName().StdString() == c.name)
                w = static_cast<Widget*>(t);
        AccessibilityServer* s = ServerOf(w);
        // Stops the test here, since the queries below would go through a null pointer.
        ASSERT_NE(s, nullptr) << c.name;
        EXPECT_EQ(Role(s), c.role) << c.name;
        EXPECT_EQ(Ask(s, &AccessibilityServer::get_accName), c.accName) << c.name;
        EXPECT_EQ(Ask(s, &AccessibilityServer::get_accValue), c.value) << c.name;
        EXPECT_EQ(State(s), c.state) << c.name;
        EXPECT_EQ(Ask(s, &AccessibilityServer::get_accDefaultAction), c.action) << c.name;
        EXPECT_EQ(Ask(s, &AccessibilityServer::get_accKeyboardShortcut), c.shortcut) << c.name;
    }
}

// A window that offers the accessibility interface is described by what that interface says, not
// by its window name. The tooltip property still supplies the description.
TEST_F(AccessibilityTest, InterfaceAnswersComeFirst)
{
    auto* b = new Bridge(frame, nullptr, "bridge");
    b->Util::PropertyHolder::SetValue<String>("ToolTip", String("Help text"));
    auto* s = ServerOf(b);
    ASSERT_NE(s, nullptr);
    // The interface's name for any child id, even one no server has.
    EXPECT_EQ(Ask(s, &AccessibilityServer::get_accName, 12345), "Bridge name");
    EXPECT_EQ(Ask(s, &AccessibilityServer::get_accDescription), "Help text");

    // Expected texts for the value itself and for its minimum and maximum, with "?" for no answer.
    // Floats get two decimals, so 0.5 reads "0.50"; an enum answers with its label and gives its
    // bounds as whole numbers. An empty string counts as no value at all.
    struct Case {
        std::optional<UI::AccessibilityValue> value;
        const char *self, *minimum, *maximum;
    } cases[] = {
        {UI::AccessibleFloatRange{0.5f, -1.0f, 2.25f}, "0.50", "-1.00", "2.25"},
        {true, "True", "?", "?"},
        {false, "False", "?", "?"},
        {String("fast"), "fast", "?", "?"},
        {String(""), "?", "?", "?"},
        {UI::AccessibleEnumValue{2, 1, 7, String("Wide")}, "Wide", "1", "7"},
        {std::nullopt, "?", "?", "?"},
    };
    // The role is fixed before the loop because it takes part in the value: under the Pane role,
    // tested below, the name is returned instead.
    b->role = AccessibilityRole::ScrubField;
    for (const Case& c : cases) {
        b->value = c.value;
        // Shortens the "<null>?" of Ask to keep the table readable. An S_OK answer with empty text
        // would stay "" and so fail against "?".
        const auto ask = [&](std::int32_t id) {
            const std::string t = Ask(s, &AccessibilityServer::get_accValue, id);
            return t == "<null>?" ? std::string("?") : t;
        };
        EXPECT_EQ(ask(0), c.self) << c.self;
        // The bounds are asked for through two reserved child ids of the same value query.
        EXPECT_EQ(ask(N::kMinimumId), c.minimum) << c.self;
        EXPECT_EQ(ask(N::kMaximumId), c.maximum) << c.self;
    }
    // A pane's value is its name.
    b->role = AccessibilityRole::Pane;
    EXPECT_EQ(Ask(s, &AccessibilityServer::get_accValue), "Bridge name");

    // Roles are given as raw numbers to pin the numbering of the enum along with its mapping.
    // Several of them share one result, such as 4 to 7 with the slider, and a missing role falls
    // back to the client role.
    const std::pair<std::optional<std::uint32_t>, std::int32_t> roles[] = {
        {0, N::RolePane}, {1, N::RoleRadioButton}, {2, N::RolePushButton}, {3, N::RoleCheckButton},
        {4, N::RoleSlider}, {5, N::RoleSlider}, {6, N::RoleSlider}, {7, N::RoleSlider},
        {8, N::RoleStaticText}, {9, N::RoleComboBox}, {10, N::RoleList}, {11, N::RoleClient},
        {std::nullopt, N::RoleClient}};
    for (const auto& [code, role] : roles) {
        b->role = code ? std::optional(static_cast<AccessibilityRole>(*code)) : std::nullopt;
        EXPECT_EQ(Role(s), role) << code.value_or(99);
    }
    // Checked radio and check boxes; the default action goes to the interface.
    b->role = AccessibilityRole::CheckBox;
    b->value = true;
    // Masks the other bits, so this holds whatever else the state reports.
    EXPECT_EQ(State(s) & N::StateChecked, N::StateChecked);
    EXPECT_EQ(s->accDoDefaultAction(Self()), AccessibleResult::Ok);
    b->role = AccessibilityRole::StaticText;
    // The refusal depends on the role: the value is still true from the check box case.
    EXPECT_EQ(s->accDoDefaultAction(Self()), AccessibleResult::MemberNotFound);
    b->role = std::nullopt;
    EXPECT_EQ(s->accDoDefaultAction(Self()), AccessibleResult::MemberNotFound);
    // A single entry proves that the two refused calls never reached the interface.
    EXPECT_EQ(b->actions, std::vector<int>{0});
}

// Text written through the server is parsed according to the widget's kind. The rows run in order
// on shared widgets, so a refused text is checked against the value that the accepted row before
// it left behind: after "0.25", the texts "nan", "inf" and "1x" must all leave 0.25 in place.
TEST_F(AccessibilityTest, ValuesSetAsTextReachTheWidgets)
{
    auto* check = new Widget(frame, nullptr, "check", Kind::CheckBox);
    auto* combo = new Widget(frame, nullptr, "combo", Kind::ComboBox);
    combo->items = {"Low", "High"};
    auto* group = new Widget(frame, nullptr, "group", Kind::SliderGroup);
    auto* slider = new Widget(frame, nullptr, "slider", Kind::Slider);
    auto* edit = new Widget(frame, nullptr, "edit", Kind::Edit);
    auto* label = new Widget(frame, nullptr, "label", Kind::Text);
    // took reads the widget's field after the call. Check boxes accept "TRUE" and "False" in any
    // of these cases, but "high" does not select "High", because Widget::SelectItemByText compares
    // exactly. Comparing floats with == is sound here, as 0.25 has an exact binary form. The edit
    // row also wants userEdits at 1, which shows that the text arrived through SetTextFromUser.
    struct Case {
        Widget* w;
        const char* text;
        AccessibleResult result;
        std::function<bool()> took;
    } cases[] = {
        {check, "TRUE", AccessibleResult::Ok, [&] { return check->checked; }},
        {check, "yes", AccessibleResult::InvalidArg, [&] { return check->checked; }},
        {check, "False", AccessibleResult::Ok, [&] { return !check->checked; }},
        {combo, "High", AccessibleResult::Ok, [&] { return combo->selected == std::vector<unsigned>{1}; }},
        {combo, "high", AccessibleResult::InvalidArg, [&] { return combo->selected == std::vector<unsigned>{1}; }},
        {group, "0.25", AccessibleResult::Ok, [&] { return group->value == 0.25f; }},
        {group, "nan", AccessibleResult::InvalidArg, [&] { return group->value == 0.25f; }},
        {group, "inf", AccessibleResult::InvalidArg, [&] { return group->value == 0.25f; }},
        {group, "1x", AccessibleResult::InvalidArg, [&] { return group->value == 0.25f; }},
        {slider, "7", AccessibleResult::Ok, [&] { return slider->position == 7u; }},
        {slider, "seven", AccessibleResult::InvalidArg, [&] { return slider->position == 7u; }},
        {edit, "typed", AccessibleResult::Ok, [&] { return edit->text == "typed" && edit->userEdits == 1; }},
        {label, "x", AccessibleResult::InvalidArg, [&] { return label->text.Length() == 0; }},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ServerOf(c.w)->put_accValue(Self(), String(c.text)), c.result) << c.text;
        EXPECT_TRUE(c.took()) << c.text;
    }
    // The root has no value to set, and names cannot be written even on a widget whose value can.
    EXPECT_EQ(Root()->put_accValue(Self(), String("1")), AccessibleResult::InvalidArg);
    EXPECT_EQ(ServerOf(edit)->put_accName(Self(), String("x")), AccessibleResult::NotImplemented);
    // Buttons are clicked by the default action.
    auto* button = new Widget(frame, nullptr, "button", Kind::PushButton);
    // The button is created after servers have already been looked up, so the tree is rebuilt
    // before its server is asked for.
    Root()->Rebuild();
    EXPECT_EQ(ServerOf(button)->accDoDefaultAction(Self()), AccessibleResult::Ok);
    EXPECT_EQ(button->clicks, 1);
    // An edit names "Edit" as its default action, as the table of kinds shows, yet performing it
    // is refused.
    EXPECT_EQ(ServerOf(edit)->accDoDefaultAction(Self()), AccessibleResult::MemberNotFound);
    EXPECT_EQ(Root()->accDoDefaultAction(Self()), AccessibleResult::MemberNotFound);
}

// A positive id picks a child by its position, while an id from GetChildId reaches a window at any
// depth. That is how the root can answer for a and b, which are children of the panel and not its
// own.
TEST_F(AccessibilityTest, ChildIdsNameChildrenOrAnyServerOfTheTree)
{
    auto* panel = new Pane(frame, nullptr, "panel");
    auto* a = new Widget(frame, panel, "A Button", Kind::PushButton);
    auto* b = new Widget(frame, panel, "B Button", Kind::PushButton);
    b->Util::PropertyHolder::SetValue<String>("ToolTip", String("tip"));
    auto* root = Root();
    AccessibilityServer* panelServer = ServerOf(panel);
    EXPECT_EQ(Ask(panelServer, &AccessibilityServer::get_accName, 2), "B");
    EXPECT_EQ(Ask(root, &AccessibilityServer::get_accName, root->GetChildId(a)), "A");
    EXPECT_EQ(Ask(root, &AccessibilityServer::get_accDescription, root->GetChildId(b)), "tip");
    // The panel has two children, so 3 is one past the last; like an id that belongs to no server,
    // it fails rather than giving an empty text.
    EXPECT_EQ(Ask(panelServer, &AccessibilityServer::get_accName, 3), "!");
    EXPECT_EQ(Ask(root, &AccessibilityServer::get_accName, -99999), "!");
    AccessibleText text;
    EXPECT_EQ(panelServer->get_accName(AccessibleVariant::OtherType(), text), AccessibleResult::InvalidArg);
    EXPECT_EQ(panelServer->get_accName(AccessibleVariant{}, text), AccessibleResult::InvalidArg);
    // The root is the host's client area and names itself after the host.
    EXPECT_EQ(Role(root), N::RoleWindow);
    EXPECT_EQ(Ask(root, &AccessibilityServer::get_accName), "Title");
    // The name follows the host's title without a rebuild of the tree.
    host->SetTitle(String("Renamed"), true);
    EXPECT_EQ(Ask(root, &AccessibilityServer::get_accName), "Renamed");
    EXPECT_EQ(State(root), 0);
    EXPECT_EQ(Ask(root, &AccessibilityServer::get_accKeyboardShortcut), "!");

    AccessibleVariant out;
    EXPECT_EQ(panelServer->get_accChild(AccessibleVariant::Id(1), out), AccessibleResult::Ok);
    EXPECT_EQ(out.object.get(), ServerOf(a));
    // Id 0 gives back the server that was asked.
    EXPECT_EQ(panelServer->get_accChild(AccessibleVariant::Id(0), out), AccessibleResult::Ok);
    EXPECT_EQ(out.object.get(), panelServer);
    EXPECT_EQ(panelServer->get_accParent(out), AccessibleResult::Ok);
    EXPECT_EQ(out.object.get(), root);
    // The root is the top of this tree and has no parent to give.
    EXPECT_EQ(root->get_accParent(out), AccessibleResult::Fail);
    // Starts at a nonzero value so that the check below proves the call resets it.
    std::int32_t topic = 7;
    EXPECT_EQ(root->get_accHelpTopic(text, Self(), topic), AccessibleResult::False);
    EXPECT_EQ(topic, 0);
    EXPECT_EQ(root->accNavigate(1, Self(), out), AccessibleResult::MemberNotFound);
}

// Focus on a slider inside a slider group is reported as focus on the group. The answer depends on
// who is asked: the focused server itself gives id 0, its ancestors give the group's server, and a
// server off that path gives an empty result with S_OK.
TEST_F(AccessibilityTest, FocusSelectionAndTheFocusedSliderAsItsParent)
{
    auto* panel = new Pane(frame, nullptr, "panel");
    auto* group = new Widget(frame, panel, "group", Kind::SliderGroup);
    auto* slider = new Widget(frame, group, "slider", Kind::Slider);
    auto* edit = new Widget(frame, panel, "edit", Kind::Edit);
    auto* root = Root();
    AccessibleVariant focus;
    // With nothing focused the query still succeeds and leaves the result empty.
    EXPECT_EQ(root->get_accFocus(focus), AccessibleResult::Ok);
    EXPECT_EQ(focus.type, AccessibleVariant::Type::Empty);

    frame->SetFocusWindow(slider, 0);
    EXPECT_EQ(root->get_accFocus(focus), AccessibleResult::Ok);
    EXPECT_EQ(focus.object.get(), ServerOf(group));
    EXPECT_EQ(ServerOf(group)->get_accFocus(focus), AccessibleResult::Ok);
    EXPECT_TRUE(focus.IsId(0));
    EXPECT_EQ(ServerOf(panel)->get_accFocus(focus), AccessibleResult::Ok);
    EXPECT_EQ(focus.object.get(), ServerOf(group));
    EXPECT_EQ(ServerOf(edit)->get_accFocus(focus), AccessibleResult::Ok);
    EXPECT_EQ(focus.type, AccessibleVariant::Type::Empty);
    EXPECT_EQ(State(ServerOf(group)) & N::StateFocused, N::StateFocused);

    // Selecting through the server moves the frame's real focus, here from the slider to the edit.
    EXPECT_EQ(ServerOf(edit)->accSelect(2, Self()), AccessibleResult::Ok);
    EXPECT_EQ(frame->GetFocusWindow(), edit);
    // Hidden or disabled: nothing moves, still S_OK.
    group->SetEnabled(false);
    EXPECT_EQ(ServerOf(group)->accSelect(2, Self()), AccessibleResult::Ok);
    EXPECT_EQ(frame->GetFocusWindow(), edit);
}

// Locations come out as left, top, width and height on the screen, while the window rects are
// relative to their parent with inclusive ends. A hit test goes one level down per call, so the
// caller repeats it on the server it got.
TEST_F(AccessibilityTest, LocationsAndHitsInScreenCoordinates)
{
    // The host's client area starts at (100, 50) on the screen.
    auto* panel = new Pane(frame, nullptr, "panel", {10, 109, 20, 79});
    auto* button = new Widget(frame, panel, "b", Kind::PushButton, {5, 24, 5, 14});
    new Widget(frame, panel, "e", Kind::Edit, {30, 69, 5, 14});
    auto* root = Root();
    N::AccessibleLocation l;
    EXPECT_EQ(root->accLocation(l, Self()), AccessibleResult::Ok);
    EXPECT_EQ(l, (N::AccessibleLocation{100, 50, 200, 200}));
    EXPECT_EQ(ServerOf(button)->accLocation(l, Self()), AccessibleResult::Ok);
    // Left is 100 + 10 + 5 = 115 and top 50 + 20 + 5 = 75; the width is 24 - 5 + 1 = 20 and the
    // height 14 - 5 + 1 = 10.
    EXPECT_EQ(l, (N::AccessibleLocation{115, 75, 20, 10}));
    // A hit rect replaces the window's area and is relative to the button: 115 + 2 = 117, 75 + 1 =
    // 76, and 10 by 4 pixels.
    button->hitRect = Rect{2, 11, 1, 4};
    EXPECT_EQ(ServerOf(button)->accLocation(l, Self()), AccessibleResult::Ok);
    EXPECT_EQ(l, (N::AccessibleLocation{117, 76, 10, 4}));

    AccessibleVariant hit;
    // The point lies on the button as well, but the root answers with its direct child, the panel.
    EXPECT_EQ(root->accHitTest(115, 75, hit), AccessibleResult::Ok);
    EXPECT_EQ(hit.object.get(), ServerOf(panel));
    EXPECT_EQ(ServerOf(panel)->accHitTest(117, 76, hit), AccessibleResult::Ok);
    EXPECT_EQ(hit.object.get(), ServerOf(button));
    // Inside the panel but on no child; outside the panel.
    EXPECT_EQ(ServerOf(panel)->accHitTest(200, 120, hit), AccessibleResult::Ok);
    EXPECT_TRUE(hit.IsId(0));
    EXPECT_EQ(ServerOf(panel)->accHitTest(99, 49, hit), AccessibleResult::False);
    EXPECT_EQ(hit.type, AccessibleVariant::Type::Empty);
    // The last pixel of the 200 by 200 client area, which still belongs to the root.
    EXPECT_EQ(root->accHitTest(299, 249, hit), AccessibleResult::Ok);
    EXPECT_TRUE(hit.IsId(0));
}

// List items have ids but no accessibility objects of their own, even where an item has a window.
TEST_F(AccessibilityTest, ListBoxItemsAreSimpleChildren)
{
    auto* list = new Widget(frame, nullptr, "list", Kind::ListBox, {0, 49, 0, 99});
    list->items = {"Kick", "Snare", "Hat"};
    // Two windows for three items: the count and the names must come from the items, while
    // locations and hits depend on the windows.
    for (int i = 0; i < 2; ++i)
        list->itemWindows.push_back(new Pane(frame, list, "item", {0, 49, i * 10, i * 10 + 9}));
    list->selected = {0};
    AccessibilityServer* s = ServerOf(list);
    std::int32_t count = 0;
    EXPECT_EQ(s->get_accChildCount(count), AccessibleResult::Ok);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(Ask(s, &AccessibilityServer::get_accName, 2), "Snare");
    EXPECT_EQ(Ask(s, &AccessibilityServer::get_accValue, 2), "Snare");
    // Ids outside the list give an empty name with S_OK here, unlike a popup, where they fail.
    EXPECT_EQ(Ask(s, &AccessibilityServer::get_accName, 9), "");
    EXPECT_EQ(Ask(s, &AccessibilityServer::get_accName, -20), "");
    EXPECT_EQ(Ask(s, &AccessibilityServer::get_accValue), "Kick");
    EXPECT_EQ(Ask(s, &AccessibilityServer::get_accDescription, 1), "<null>?");
    EXPECT_EQ(Role(s, AccessibleVariant::Id(1)), N::RoleListItem);
    EXPECT_EQ(Role(s), N::RoleList);
    EXPECT_EQ(State(s, AccessibleVariant::Id(1)), N::StateSelectable | N::StateSelected);
    EXPECT_EQ(State(s, AccessibleVariant::Id(2)), N::StateSelectable);
    // The state is equally lenient: an id with no item is selectable and not selected.
    EXPECT_EQ(State(s, AccessibleVariant::Id(9)), N::StateSelectable);

    AccessibleVariant out;
    EXPECT_EQ(s->get_accSelection(out), AccessibleResult::Ok);
    // The selected index 0 is reported as child id 1.
    EXPECT_TRUE(out.IsId(1));
    // One result cannot name two items, so a multiple selection is refused and the result cleared.
    list->selected = {0, 2};
    EXPECT_EQ(s->get_accSelection(out), AccessibleResult::MemberNotFound);
    EXPECT_EQ(out.type, AccessibleVariant::Type::Empty);
    list->selected = {};
    EXPECT_EQ(s->get_accSelection(out), AccessibleResult::Ok);
    EXPECT_EQ(out.type, AccessibleVariant::Type::Empty);
    // S_FALSE tells the caller that the id is valid but has no object, so it must keep asking the
    // list.
    EXPECT_EQ(s->get_accChild(AccessibleVariant::Id(1), out), AccessibleResult::False);

    N::AccessibleLocation l;
    EXPECT_EQ(s->accLocation(l, AccessibleVariant::Id(2)), AccessibleResult::Ok);
    // The second item window starts at y 10 in the list, so 50 + 10 = 60 on the screen.
    EXPECT_EQ(l, (N::AccessibleLocation{100, 60, 50, 10}));
    EXPECT_EQ(s->accLocation(l, AccessibleVariant::Id(4)), AccessibleResult::InvalidArg);
    // Item 3 has no window; below the items the list itself is hit.
    EXPECT_EQ(s->accHitTest(110, 65, out), AccessibleResult::Ok);
    EXPECT_TRUE(out.IsId(2));
    EXPECT_EQ(s->accHitTest(110, 120, out), AccessibleResult::Ok);
    EXPECT_TRUE(out.IsId(0));
    EXPECT_EQ(s->accDoDefaultAction(Self()), AccessibleResult::MemberNotFound);
}

// In a popup the highlighted item plays the part of the selection; the selected field stays empty
// throughout. Item areas come from GetItemRect, so no item needs a window.
TEST_F(AccessibilityTest, PopupItemsFollowTheHighlight)
{
    auto* popup = new Widget(frame, nullptr, "popup", Kind::ComboBoxPopup, {20, 69, 30, 59});
    popup->items = {"Low", "Mid", "High"};
    AccessibilityServer* s = ServerOf(popup);
    EXPECT_EQ(Ask(s, &AccessibilityServer::get_accValue), "<null>?");
    AccessibleVariant out;
    EXPECT_EQ(s->get_accSelection(out), AccessibleResult::Ok);
    EXPECT_EQ(out.type, AccessibleVariant::Type::Empty);
    // With no highlight there is nothing for the default action to commit.
    EXPECT_EQ(s->accDoDefaultAction(Self()), AccessibleResult::MemberNotFound);

    popup->highlighted = 1;
    EXPECT_EQ(Ask(s, &AccessibilityServer::get_accValue), "Mid");
    EXPECT_EQ(Ask(s, &AccessibilityServer::get_accName, 3), "High");
    EXPECT_EQ(Ask(s, &AccessibilityServer::get_accName, 4), "!");
    EXPECT_EQ(Ask(s, &AccessibilityServer::get_accDefaultAction, 1), "Select");
    EXPECT_EQ(State(s, AccessibleVariant::Id(2)), N::StateSelectable | N::StateSelected);
    EXPECT_EQ(s->get_accSelection(out), AccessibleResult::Ok);
    EXPECT_TRUE(out.IsId(2));
    N::AccessibleLocation l;
    EXPECT_EQ(s->accLocation(l, AccessibleVariant::Id(3)), AccessibleResult::Ok);
    // Item index 2 starts at y 20 in the popup: 50 + 30 + 20 = 100 on the screen, and 100 + 20 =
    // 120 across.
    EXPECT_EQ(l, (N::AccessibleLocation{120, 100, 50, 10}));
    EXPECT_EQ(s->accHitTest(125, 101, out), AccessibleResult::Ok);
    EXPECT_TRUE(out.IsId(3));

    // Acting on an item highlights it first and then commits it. Acting on the popup itself
    // commits the current highlight.
    EXPECT_EQ(s->accDoDefaultAction(AccessibleVariant::Id(3)), AccessibleResult::Ok);
    EXPECT_EQ(s->accDoDefaultAction(Self()), AccessibleResult::Ok);
    EXPECT_EQ(s->accDoDefaultAction(AccessibleVariant::Id(5)), AccessibleResult::InvalidArg);
    // The highlight was 1 before the first action, so the leading 2 proves that the item was
    // selected before the commit. The second 2 comes from the popup's own action, and the refused
    // id 5 adds no entry.
    EXPECT_EQ(popup->committed, (std::vector<unsigned>{2, 2}));
}
