/*
 * Exercises pop-up menus and the menu bar without a screen: identifiers, tracking, texts and
 * states, accelerators and command routing. AddItem returns a signal to connect to. Track numbers
 * the tree, lets the headless answerer choose an identifier, emits the signal of the item that has
 * it and returns the item's place. A bar instead keeps one numbering over its shown pop-ups and
 * hands their accelerators to the application; adding an item to such a pop-up or emptying it
 * updates the bar at once.
 */
#include "canvas/native/NativeMenu.h"
#include "canvas/core/Application.h"
#include "canvas/native/tests/HeadlessFixture.h"
#include "tools/testsupport/IsolatedRegistry.h"

#include <gtest/gtest.h>

namespace {

using UI::Native::Accelerator;
using UI::Native::Menu;
using UI::Native::PopupMenu;
using XqCore::Private::String;

class NativeMenuTest : public NativeTest::HeadlessTest {
protected:
    // The headless user chooses `answer` and notes what it was shown.
    void Answer(std::optional<std::uint32_t> answer)
    {
        // Clearing first means that shownIds describes the latest Track alone. It lists the items
        // of the tracked menu itself, not those of its sub-menus.
        platform->SetPopupMenuAnswerer([this, answer](const PopupMenu& menu, UI::Point point) {
            shownIds.clear();
            for (const PopupMenu::Item& item : menu.GetItems())
                shownIds.push_back(item.id);
            shownAt = point;
            return answer;
        });
    }
    std::vector<std::int32_t> shownIds;
    UI::Point shownAt;
    Trackable listener;
};

// Accelerator text and the accelerator entries the numbering collects.
TEST_F(NativeMenuTest, AcceleratorTextsAndEntries)
{
    struct Case {
        unsigned key, modifiers;
        const char* label;
        std::uint8_t flags;
    };
    // Modifier bit 8 is Control and 16 is Shift, so 24 sets both. Label and accelerator entry are
    // expected separately: key 46 with Control shows plain Del while its entry carries the Control
    // flag, and key 112 shows ? but still gets an entry.
    const Case cases[] = {
        {'O', 24, "Open\tCtrl+Shift+O", Accelerator::VirtualKey | Accelerator::Control | Accelerator::Shift},
        {46, 8, "Open\tDel", Accelerator::VirtualKey | Accelerator::Control},
        {8, 0, "Open\tBackspace", Accelerator::VirtualKey},
        {112, 0, "Open\t?", Accelerator::VirtualKey},
        {44, 16, "Open\tShift+,", Accelerator::VirtualKey | Accelerator::Shift},
        {'7', 8, "Open\tCtrl+7", Accelerator::VirtualKey | Accelerator::Control},
    };
    for (const Case& c : cases) {
        PopupMenu menu(nullptr);
        PopupMenu::ItemOptions options;
        options.key = c.key;
        options.modifiers = c.modifiers;
        menu.AddItem(String("Open"), options);
        EXPECT_EQ(menu.GetItems()[0].text.StdString(), c.label);
        // AssignCommandIds starts at the value in next and leaves it one past the last identifier
        // used. The single item takes 5, which is also the command in its accelerator entry, and
        // next becomes 6.
        std::int32_t next = 5;
        std::vector<Accelerator> accelerators;
        menu.AssignCommandIds(next, accelerators);
        EXPECT_EQ(next, 6);
        ASSERT_EQ(accelerators.size(), 1u);
        EXPECT_EQ(accelerators[0], (Accelerator{c.flags, static_cast<std::uint16_t>(c.key), 5})) << c.label;
    }
}

// Track numbers the tree depth first (separators count), emits the chosen item's signal once and
// answers its place; closing without a choice or an unknown answer emits nothing.
TEST_F(NativeMenuTest, TrackNumbersDepthFirstAndEmitsTheChoice)
{
    auto sub = std::make_shared<PopupMenu>(nullptr);
    std::vector<std::string> fired;
    sub->AddItem(String("Sub 1"))->Connect(listener, [&] { fired.push_back("Sub 1"); });
    sub->AddItem(String("Sub 2"))->Connect(listener, [&] { fired.push_back("Sub 2"); });
    PopupMenu menu(nullptr);
    PopupMenu::ItemOptions holder;
    holder.subMenu = sub;
    menu.AddItem(String("Holder"), holder);
    // The first argument makes this a separator. It has no signal to connect to, so the answer is
    // null.
    EXPECT_EQ(menu.AppendItem(true, String(), false, 0, 0, nullptr, std::nullopt, std::nullopt, nullptr), nullptr);
    menu.AddItem(String("Last"))->Connect(listener, [&] { fired.push_back("Last"); });
    EXPECT_EQ(sub->GetParentMenu(), &menu);

    struct Case {
        std::optional<std::uint32_t> answer;
        std::optional<std::int32_t> result;
        std::vector<std::string> fired;
    };
    // Numbered depth first, Holder is 1, Sub 1 is 2, Sub 2 is 3, the separator takes 4 and Last is
    // 5. The place returned is the identifier minus one, so choosing 2 answers 1. The separator
    // uses up its number but keeps id 0, as the shown ids 1, 0, 5 confirm, so 4 finds no item.
    const Case cases[] = {
        {2, 1, {"Sub 1"}},
        {5, 4, {"Last"}},
        {std::nullopt, std::nullopt, {}},
        {99, std::nullopt, {}},
        {4, std::nullopt, {}}, // the separator
    };
    for (const Case& c : cases) {
        fired.clear();
        Answer(c.answer);
        EXPECT_EQ(menu.Track(nullptr, {30, 40}), c.result);
        EXPECT_EQ(fired, c.fired);
        EXPECT_EQ(shownIds, (std::vector<std::int32_t>{1, 0, 5}));
        EXPECT_EQ(shownAt, (UI::Point{30, 40}));
    }
    // Tracking the parent has numbered the sub-menu's items too, although the sub-menu was not
    // tracked itself.
    EXPECT_EQ(sub->GetItemId(0), 2);
    EXPECT_EQ(sub->GetItemId(1), 3);

    // One default item: identifier 1, answer 0.
    PopupMenu single(nullptr);
    int chosen = 0;
    single.AddItem(String("Only"))->Connect(listener, [&] { ++chosen; });
    // The identifier is there right after AddItem, before Track has run.
    EXPECT_EQ(single.GetItemId(0), 1);
    Answer(1);
    EXPECT_EQ(single.Track(nullptr, {0, 0}), 0);
    EXPECT_EQ(chosen, 1);
}

// A slot may drop the menu it was chosen from.
TEST_F(NativeMenuTest, ASlotMayDropItsMenu)
{
    auto menu = std::make_shared<PopupMenu>(nullptr);
    menu->AddItem(String("Close"))->Connect(listener, [&] { menu.reset(); });
    Answer(1);
    PopupMenu* raw = menu.get();
    // The slot resets the one shared pointer the test holds while Track is still running. Track
    // must therefore keep the pop-up alive or touch none of its members after emitting, and still
    // return the right place.
    EXPECT_EQ(raw->Track(nullptr, {0, 0}), 0);
    EXPECT_EQ(menu, nullptr);
}

// Labels, shortcut texts, enable and check states, values and out-of-range indexes.
TEST_F(NativeMenuTest, ItemStates)
{
    PopupMenu menu(nullptr);
    PopupMenu::ItemOptions options;
    options.key = 'S';
    options.modifiers = 8;
    options.enabled = false;
    options.checked = true;
    options.value = 7;
    options.id = 40;
    menu.AddItem(String("Save"), options);
    // Refers to the item inside the menu, so the setters below show through it. It must not be
    // read after RemoveAllItems.
    const PopupMenu::Item& item = menu.GetItems()[0];
    // The stored identifier is the given id plus one, in line with Track, which subtracts one for
    // the place.
    EXPECT_EQ(item.id, 41);
    EXPECT_FALSE(item.enabled);
    EXPECT_TRUE(item.checked);
    EXPECT_EQ(menu.GetItemValue(0), 7);
    // The shortcut text is kept apart from the label and appended for display, here after the
    // Ctrl+S that came from the key. SetItemText replaces the label together with its Ctrl+S but
    // leaves F5, and ClearItemShortcut then removes F5.
    menu.SetItemShortcut(0, true, false, false, false, 116, String("F5"));
    EXPECT_EQ(item.shownText.StdString(), "Save\tCtrl+S\tF5");
    menu.SetItemText(0, String("Keep"));
    EXPECT_EQ(item.shownText.StdString(), "Keep\tF5");
    menu.ClearItemShortcut(0);
    EXPECT_EQ(item.shownText.StdString(), "Keep");
    menu.SetItemChecked(0, false);
    menu.SetItemEnabled(0, true);
    EXPECT_FALSE(item.checked);
    EXPECT_TRUE(item.enabled);
    // Past the end: nothing.
    menu.SetItemChecked(5, true);
    menu.SetItemText(5, String("x"));
    EXPECT_EQ(menu.GetItemId(5), 0);
    EXPECT_EQ(menu.GetItemSubMenu(5), nullptr);
    EXPECT_EQ(menu.GetItems().size(), 1u);
    menu.RemoveAllItems();
    EXPECT_TRUE(menu.GetItems().empty());
}

// A menu bar numbers its shown pop-ups with one running identifier, keeps their accelerators as
// the application's table, and routes commands to command signals first, then to items.
TEST_F(NativeMenuTest, MenuBarNumbersRoutesAndCollectsAccelerators)
{
    XqTest::IsolatedRegistryRoots();
    Application application(String("Korvane"), String("MenuTest"), {});
    // The bar replaces this table and does not add to it: once File has been added, the Ctrl+O
    // entry for command 1 is all that is left.
    application.SetAcceleratorTable(UI::AcceleratorTable{{Accelerator::VirtualKey, 'Q', 9}});
    Menu bar(nullptr);
    auto file = std::make_shared<PopupMenu>(nullptr);
    auto edit = std::make_shared<PopupMenu>(nullptr);
    auto hidden = std::make_shared<PopupMenu>(nullptr);
    std::vector<std::string> fired;
    PopupMenu::ItemOptions ctrlO;
    ctrlO.key = 'O';
    ctrlO.modifiers = 8;
    file->AddItem(String("Open"), ctrlO)->Connect(listener, [&] { fired.push_back("Open"); });
    file->AddItem(String("Quit"))->Connect(listener, [&] { fired.push_back("Quit"); });
    bar.AddPopup(String("File"), file, true);
    EXPECT_EQ(application.GetAcceleratorTable(),
              (UI::AcceleratorTable{{Accelerator::VirtualKey | Accelerator::Control, 'O', 1}}));
    // Added as not shown, so it has no title and does not count as being in the bar.
    bar.AddPopup(String("Hidden"), hidden, false);
    bar.AddPopup(String("Edit"), edit, true);
    edit->AddItem(String("Undo"))->Connect(listener, [&] { fired.push_back("Undo"); });
    EXPECT_EQ(edit->GetItemId(0), 3); // items added later renumber the bar
    EXPECT_EQ(bar.GetTitles(), (std::vector<String>{String("File"), String("Edit")}));
    EXPECT_FALSE(hidden->IsInMenuBar());

    // The running numbers are Open 1, Quit 2 and Undo 3. Nothing has 9, so that command is
    // reported as not handled.
    EXPECT_TRUE(bar.HandleCommand(3));
    EXPECT_TRUE(bar.HandleCommand(2));
    EXPECT_FALSE(bar.HandleCommand(9));
    // Command 2 has reached Quit until now. With a slot on its command signal it goes there
    // instead, which is why Quit is in the list just once.
    auto own = bar.GetCommandSignal(2);
    own->Connect(listener, [&] { fired.push_back("command 2"); });
    EXPECT_TRUE(bar.HandleCommand(2));
    EXPECT_EQ(fired, (std::vector<std::string>{"Undo", "Quit", "command 2"}));

    // Without accelerator keys the application holds no table.
    file->RemoveAllItems();
    EXPECT_EQ(application.GetAcceleratorTable(), std::nullopt);
}

} // namespace
