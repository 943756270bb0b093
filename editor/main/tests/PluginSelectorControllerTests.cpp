/*
 * Drives the footer's plug-in selector through a whole footer scene and checks both directions of
 * its link to the context. A choice in the pop-up sets the context's selected equalizer and
 * mothership ids, and a selection made in the context moves the pop-up. The list's first entry,
 * "None", has empty ids and counts as no selection, so the combo box shows it as placeholder text
 * instead of a selected item. The scene's published IPC entry supplies the third item, and
 * withdrawing it rebuilds the controller.
 */
#include "editor/main/PluginSelectorController.h"
#include "editor/main/tests/FooterScene.h"

#include "glass/controls/ComboBox.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace FooterTest {

namespace {

using Glass::PluginSelectorController;

std::vector<std::string> Items(const Glass::CustomPopUpButtonController& controller)
{
    return {controller.items.begin(), controller.items.end()};
}

// Find's result is dereferenced unchecked, so the scene must be open before this is called.
Vuzizi::ComboBox& Combo(const FooterScene& s)
{
    return *s.Find<Glass::PopUpButton>("Plugin Selector Button")->GetComboBox();
}

TEST(PluginSelectorControllerThreaded, TheItemsAreTheNamesAndTheSelectionFollowsTheContext)
{
    FooterScene s;
    s.Open();
    const Glass::CustomPopUpButtonController controller = s.Selector();
    EXPECT_EQ(Items(controller), (std::vector<std::string>{"None", "Built-in Equalizer", "Peer EQ"}));
    EXPECT_EQ(controller.placeholder, "None");
    EXPECT_FALSE(controller.defaultIndex);
    // "__builtin__" is the second item.
    ASSERT_EQ(s.context->GetSelectedEQ().GetValue(), "__builtin__");
    EXPECT_EQ(controller.selectedIndex->GetValue(), std::optional<int>(1));
    EXPECT_EQ(Combo(s).GetSelectedIndex(), 1u);
    EXPECT_EQ(Combo(s).GetItemCount(), 3u);

    // Chosen elsewhere (the context re-resolving, another view): the pop-up follows.
    s.context->ApplySelection(Util::UuidToString(s.ipc->id), String());
    EXPECT_EQ(Combo(s).GetSelectedIndex(), 2u);
    // The call above passed an empty second text, yet the context reports a mothership: it fills
    // that id in itself.
    EXPECT_EQ(s.context->GetSelectedMothership(), Util::UuidToString(ContextTest::UuidOf(99)));
}

TEST(PluginSelectorControllerThreaded, ChoosingNoneSelectsTwoEmptyTextsAndAnyOtherEntryItsIds)
{
    FooterScene s;
    s.Open();
    s.Choose(2);
    EXPECT_EQ(s.context->GetSelectedEQ().GetValue(), Util::UuidToString(s.ipc->id));
    EXPECT_EQ(s.context->GetSelectedMothership(), Util::UuidToString(ContextTest::UuidOf(99)));
    EXPECT_TRUE(s.Shown("Gain Label"));
    s.Choose(0);
    EXPECT_EQ(s.context->GetSelectedEQ().GetValue(), "");
    EXPECT_EQ(s.context->GetSelectedMothership(), "");
    // Item 0 exists in the list, but its empty id maps to no index, so the combo box has no valid
    // selection after it is chosen.
    EXPECT_FALSE(Combo(s).GetSelectedIndex().IsValid());
    for (const char* id : {"Gain Scrub Text", "Gain Label", "Show Spectrum Button", "Show EQ Button"})
        EXPECT_FALSE(s.Shown(id)) << id;
}

TEST(PluginSelectorControllerThreaded, AnIndexOutsideTheListDoesNothing)
{
    FooterScene s;
    s.Open();
    Trackable tracker;
    int changes = 0;
    s.context->ConnectionChanged().Connect(tracker, [&](const Context::ConnectionInfo&) { ++changes; });
    // With three items the valid indices are 0 to 2, so 3 is the first one past the end.
    for (const int index : {3, -1, 1000})
        s.Choose(index);
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(s.context->GetSelectedEQ().GetValue(), "__builtin__");
    EXPECT_TRUE(s.Shown("Gain Label"));
}

TEST(PluginSelectorControllerThreaded, TheFirstEntryOfAnIdIsItsItem)
{
    const std::vector<Context::ConnectionSelection> list = {
        {"", "None", "", ""}, {"__builtin__", "Built-in Equalizer", "", "eq"}, {"a", "A", "", "eq"}, {"a", "A again", "", "eq"}};
    // The empty id gives no index although it stands at position 0. "a" occurs at 2 and 3 and
    // gives 2, and "A" gives none because names are not searched.
    const struct {
        const char* id;
        std::optional<int> item;
    } cases[] = {{"", std::nullopt}, {"__builtin__", 1}, {"a", 2}, {"A", std::nullopt}, {"b", std::nullopt}};
    for (const auto& c : cases)
        EXPECT_EQ(PluginSelectorController::IndexOf(list, String(c.id)), c.item) << c.id;
}

TEST(PluginSelectorControllerThreaded, AnEmptyListGivesNoItemsAndTheTextNone)
{
    FooterScene s;
    s.Open();
    const auto controller = PluginSelectorController::MakeController(
        s.footer, std::make_shared<const std::vector<Context::ConnectionSelection>>(), *s.context);
    EXPECT_TRUE(controller.items.empty());
    EXPECT_EQ(controller.placeholder, "None");
    EXPECT_FALSE(controller.selectedIndex->GetValue());
    // Index 0 is already outside an empty list, so the earlier selection must survive the call.
    controller.selectIndex(0);
    EXPECT_EQ(s.context->GetSelectedEQ().GetValue(), "__builtin__");
}

// Each new list replaces the pop-up's whole controller; a selection the
// context drops with its entry shows "None" and hides the equalizer's controls.
TEST(PluginSelectorControllerThreaded, EveryNewListRebuildsThePopUpUntilTheFooterHasGone)
{
    FooterScene s;
    s.Open();
    s.Choose(2);
    const auto first = s.Selector().selectedIndex;
    EXPECT_EQ(Combo(s).GetSelectedIndex(), 2u);

    // The entry is withdrawn first and the change announced after it, because the context reads
    // the list again during the emit.
    s.ipc->published = false;
    s.ipc->changed.Emit();
    EXPECT_NE(s.Selector().selectedIndex, first);
    EXPECT_EQ(Items(s.Selector()), (std::vector<std::string>{"None", "Built-in Equalizer"}));
    EXPECT_EQ(s.context->GetSelectedEQ().GetValue(), "");
    EXPECT_FALSE(Combo(s).GetSelectedIndex().IsValid());
    EXPECT_FALSE(s.Shown("Gain Scrub Text"));

    // The parent's reference and the scene's are both dropped. Expiry then proves that no callback
    // keeps the footer alive, and the emit below runs with only the context left to update.
    const std::weak_ptr<Glass::PluginFooterView> gone = s.footer;
    s.footer->RemoveFromParent();
    s.footer.reset();
    ASSERT_TRUE(gone.expired());
    s.ipc->published = true;
    s.ipc->changed.Emit();
    EXPECT_EQ(s.context->GetConnectionList().GetValue().size(), 3u);
}

} // namespace

} // namespace FooterTest
