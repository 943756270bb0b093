/*
 * Drives a list box with keys, clicks, wheel turns, renames, insertions and removals, and checks
 * what it announces and what stays selected. ListScene turns each connected signal into a line of
 * text, and TakeLog hands over the lines and empties the log, so each check sees only what
 * happened since the last. Play runs a table of steps against the list's own handlers and compares
 * log, current item and selected ranges after every one. Renaming is answered by a scripted entry,
 * which also supplies the held Control and Shift keys. Later tests cover item lifetime, layout
 * files and the accessibility interface.
 */
#include "canvas/widgets/ListBox.h"

#include "canvas/draw/Image.h"
#include "canvas/layout/tests/LayoutTestSupport.h"
#include "canvas/widgets/Borders.h"
#include "canvas/widgets/SimpleEdit.h"
#include "canvas/widgets/ScrollView.h"
#include "canvas/widgets/tests/InPlaceEntryScript.h"
#include "canvas/widgets/tests/WidgetFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace ListBoxTests {

namespace {

using UI::ListBox;
using UI::ListBoxItem;
using WidgetTest::checked_value;
using WidgetTest::String;

using Ranges = std::vector<std::pair<unsigned, unsigned>>;
using Log = std::vector<std::string>;

// Bits of the modifiers argument. Play combines them with 1, so a click with both keys held passes
// 0x19.
constexpr int kControl = 0x8;
constexpr int kShift = 0x10;

// A list box at (10, 20) in a panel, 200 by 250 with 18-pixel rows, logging every signal.
struct ListScene : WidgetTest::WidgetScene {
    WidgetTest::InPlaceEntryScript entry;
    CanvasTest::TestWindow* panel = new CanvasTest::TestWindow(&frame, nullptr, "panel", UI::Rect{0, 399, 0, 399}, 0);
    ListBox* list = new ListBox(&frame, panel, String("List"));
    Log log;

    // Rows are added before the signals are connected, so filling the list can leave nothing in
    // the log.
    explicit ListScene(unsigned items = 0)
    {
        list->SetPosition(10, 20);
        for (unsigned i = 0; i < items; ++i)
            list->AddItem(String("Item %1").Arg(i));
        // The panel serves as the receiver the connections are tied to; the lambdas reach the log
        // through the captured scene pointer.
        const Trackable& self = *panel;
        list->selectionChanged.Connect(self, [this](const checked_value<unsigned>& s) {
            log.push_back(s.valid ? "sel " + std::to_string(s.value) : "sel none");
        });
        list->keyboardStep.Connect(self, [this](int step) { log.push_back("step " + std::to_string(step)); });
        list->itemActivated.Connect(self, [this](unsigned i) { log.push_back("activated " + std::to_string(i)); });
        list->iconClicked.Connect(self, [this](unsigned i) { log.push_back("icon " + std::to_string(i)); });
        list->itemTextEdited.Connect(self, [this](unsigned i, const String& old) {
            log.push_back("edited " + std::to_string(i) + " " + old.StdString());
        });
        // std::to_string writes a float with six decimals, so expected entries are built with the
        // same call and not typed as "1".
        list->itemWheel.Connect(self, [this](unsigned i, float d) {
            log.push_back("wheel " + std::to_string(i) + " " + std::to_string(d));
        });
    }
    // Only the panel is deleted here. One test deletes the list itself, so deleting it here as
    // well would free it twice. The log and the entry script are members and outlive this body.
    ~ListScene() { delete panel; }

    // The centre of a row in list-box coordinates.
    UI::Point Centre(unsigned index) const
    {
        // The row's rectangle is in frame coordinates while the list's handlers expect its own,
        // hence the subtraction. In an unscrolled list row 3 gives y = 3 * 18 + 9 = 63.
        const UI::Rect r = list->GetItem(index)->GetFrameRect();
        return {r.left + r.Width() / 2 - list->GetFramePosition().x, r.top + r.Height() / 2 - list->GetFramePosition().y};
    }
    // Folds selected rows into inclusive ranges: rows 2, 4 and 5 become {2, 2} and {4, 5}. Rows
    // are visited in ascending order, so only the last range can grow.
    Ranges Selected() const
    {
        Ranges ranges;
        for (unsigned i = 0; i < list->GetItemCount(); ++i) {
            if (!list->IsItemSelected(i))
                continue;
            if (!ranges.empty() && ranges.back().second + 1 == i)
                ranges.back().second = i;
            else
                ranges.push_back({i, i});
        }
        return ranges;
    }
    Log TakeLog() { return std::exchange(log, {}); }
};

// One user action of a scripted sequence and what must follow from it.
struct Step {
    enum Kind { Key, Click, DoubleClick } kind;
    int value; // key code, or item index
    bool control = false, shift = false;
    // Signals in the order they must arrive. For a key that moves the selection, the new selection
    // comes before the step.
    Log log;
    // The current item, which need not be selected: a Control click that switches row 3 off still
    // makes it current.
    unsigned selection;
    Ranges selected;
};

// Every step must be reported as handled, even one that changes nothing, and must leave a current
// item that is scrolled into view. State carries over from step to step, so the order of a table
// matters.
void Play(ListScene& s, const std::vector<Step>& steps)
{
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const Step& step = steps[i];
        SCOPED_TRACE("step " + std::to_string(i));
        // The key handler gets no modifier bits from this call, so Control and Shift can reach it
        // only as held keys. Clicks get both forms, kept in agreement.
        s.entry.HoldKeys(step.control, step.shift);
        const int modifiers = 1 | (step.control ? kControl : 0) | (step.shift ? kShift : 0);
        bool handled = false;
        if (step.kind == Step::Key) {
            handled = s.list->OnKeyDown(step.value, 0, false);
        } else {
            const unsigned index = static_cast<unsigned>(step.value);
            // The centre of a row that is scrolled away would lie outside the view and hit
            // something else or nothing. This assertion leaves Play only, not the calling test.
            ASSERT_TRUE(s.list->GetItem(index)->IsVisible()) << "row " << index << " is scrolled away";
            handled = step.kind == Step::Click ? s.list->OnLeftMouseDown(s.Centre(index), modifiers)
                                               : s.list->OnLeftMouseDoubleClick(s.Centre(index), modifiers);
        }
        EXPECT_TRUE(handled);
        EXPECT_EQ(s.TakeLog(), step.log);
        // Stops before the value of an empty selection is read.
        ASSERT_TRUE(s.list->GetSelection().valid);
        EXPECT_EQ(s.list->GetSelection().value, step.selection);
        EXPECT_EQ(s.Selected(), step.selected);
        EXPECT_TRUE(s.list->GetItem(step.selection)->IsVisible()) << "the selection is scrolled into view";
    }
    // Releases the keys so that later calls in the same test start without modifiers.
    s.entry.HoldKeys(false, false);
}

TEST(ListBox, KeysAndClicksMoveTheSingleSelectionThroughThreeThousandItems)
{
    ListScene s(3000);
    const unsigned last = 2999;
    // 0x27 and 0x28 go one row forward, 0x25 and 0x26 one back, 0x22 and 0x21 a page, 0x23 and
    // 0x24 to the last and first row. A page is 250 / 18 = 13 whole rows. At either end the key is
    // still handled but nothing is announced, and a double click activates row 3 while row 0 stays
    // selected.
    Play(s, {
                {Step::Key, 0x28, false, false, {"sel 0", "step 1"}, 0, {{0, 0}}},
                {Step::Key, 0x22, false, false, {"sel 13", "step 13"}, 13, {{13, 13}}}, // 250 / 18
                {Step::Key, 0x21, false, false, {"sel 0", "step -13"}, 0, {{0, 0}}},
                {Step::Key, 0x21, false, false, {}, 0, {{0, 0}}},
                {Step::Key, 0x23, false, false, {"sel 2999", "step 2999"}, last, {{last, last}}},
                {Step::Key, 0x28, false, false, {}, last, {{last, last}}},
                {Step::Click, 2990, false, false, {"sel 2990"}, 2990, {{2990, 2990}}},
                {Step::Click, 2990, false, false, {}, 2990, {{2990, 2990}}},
                {Step::Key, 0x26, false, false, {"sel 2989", "step -1"}, 2989, {{2989, 2989}}},
                {Step::Key, 0x27, false, false, {"sel 2990", "step 1"}, 2990, {{2990, 2990}}},
                {Step::Key, 0x24, false, false, {"sel 0", "step -2990"}, 0, {{0, 0}}},
                {Step::Key, 0x25, false, false, {}, 0, {{0, 0}}},
                {Step::DoubleClick, 3, false, false, {"activated 3"}, 0, {{0, 0}}},
            });
    // A key the list has no use for is reported as unhandled.
    EXPECT_FALSE(s.list->OnKeyDown('A', 0, false));
    EXPECT_EQ(s.frame.GetFocusWindow(), s.list);
}

TEST(ListBox, ControlTogglesAndShiftExtendsInMultipleSelection)
{
    ListScene s(3000);
    s.list->EnableMultipleSelection();
    // The anchor moves with plain and Control clicks but not with Shift. Clicking 2 and then 5
    // with Shift gives 2 to 5; Control on 3 removes it and Control on 8 adds it, which makes 8 the
    // anchor for the Shift click on 6. A Control double click toggles like a single one and
    // activates nothing. The last step is -2995 because row 2995 is still current although it was
    // toggled off.
    Play(s, {
                {Step::Click, 2, false, false, {"sel 2"}, 2, {{2, 2}}},
                {Step::Click, 5, false, true, {"sel 5"}, 5, {{2, 5}}},
                {Step::Click, 3, true, false, {"sel 3"}, 3, {{2, 2}, {4, 5}}},
                {Step::Click, 8, true, false, {"sel 8"}, 8, {{2, 2}, {4, 5}, {8, 8}}},
                // Shift extends from the anchor, the last item toggled, and clears the rest.
                {Step::Click, 6, false, true, {"sel 6"}, 6, {{6, 8}}},
                {Step::Key, 0x28, false, true, {"sel 7", "step 1"}, 7, {{7, 8}}},
                {Step::Key, 0x26, false, true, {"sel 6", "step -1"}, 6, {{6, 8}}},
                // A plain click on the current item changes nothing; on another it keeps only that.
                {Step::Click, 6, false, false, {}, 6, {{6, 8}}},
                {Step::Click, 7, false, false, {"sel 7"}, 7, {{7, 7}}},
                {Step::Key, 0x23, false, true, {"sel 2999", "step 2992"}, 2999, {{7, 2999}}},
                {Step::DoubleClick, 2995, true, false, {"sel 2995"}, 2995, {{7, 2994}, {2996, 2999}}},
                {Step::DoubleClick, 2990, false, false, {"activated 2990"}, 2995, {{7, 2994}, {2996, 2999}}},
                {Step::Key, 0x24, false, false, {"sel 0", "step -2995"}, 0, {{0, 0}}},
            });
    std::vector<unsigned> indices;
    s.list->GetSelectedIndices(indices);
    EXPECT_EQ(indices, std::vector<unsigned>{0});
}

TEST(ListBox, WithoutASelectionAnyHandledKeySelectsTheFirstItem)
{
    ListScene s(3000);
    // Steps from a list scrolled 100 rows down; End and Home count from the scroll position.
    const std::pair<int, int> keys[] = {{0x21, -13}, {0x22, 13},  {0x23, 2900}, {0x24, -100},
                                        {0x25, -1},  {0x26, -1},  {0x27, 1},    {0x28, 1}};
    // For 0x23 the step is 3000 - 100 = 2900 and for 0x24 it is 0 - 100, yet the row selected is
    // the first in every case.
    for (const auto& [key, step] : keys) {
        // Clearing the selection adds nothing to the log, as the expected entries below are the
        // key's alone.
        s.list->ClearSelection();
        // Has to be repeated for each key, because the key before it scrolled the list back to row
        // 0.
        s.list->GetScrollView()->SetScrollPosition(0, 18 * 100);
        EXPECT_TRUE(s.list->OnKeyDown(key, 0, false));
        EXPECT_EQ(s.TakeLog(), (Log{"sel 0", "step " + std::to_string(step)})) << key;
        EXPECT_TRUE(s.list->GetItem(0)->IsVisible()) << key;
    }
}

TEST(ListBox, AnEmptyListAndClicksOffTheRowsChangeNothing)
{
    // With no rows the list declines both the mouse and the key, so the caller may offer them
    // elsewhere. ClickItem(0) is already out of range and is ignored.
    ListScene empty;
    EXPECT_FALSE(empty.list->OnLeftMouseDown({50, 50}, 1));
    EXPECT_FALSE(empty.list->OnKeyDown(0x28, 0, false));
    empty.list->ClickItem(0);
    EXPECT_TRUE(empty.TakeLog().empty());

    ListScene s(3);
    // Three rows end at 54 pixels, so y = 200 is inside the list but below them: the click is
    // consumed without selecting anything.
    EXPECT_TRUE(s.list->OnLeftMouseDown({50, 200}, 1));
    EXPECT_TRUE(s.list->OnLeftMouseDoubleClick({50, 200}, 1));
    EXPECT_TRUE(s.TakeLog().empty());
    EXPECT_FALSE(s.list->GetSelection().valid);
    s.list->ClickItem(2);
    EXPECT_EQ(s.TakeLog(), Log{"sel 2"});
    // Index 3 is one past the last row.
    s.list->ClickItem(3);
    EXPECT_TRUE(s.TakeLog().empty());
}

TEST(ListBox, PageStepsFollowTheCellHeightAndSurviveAZeroHeight)
{
    ListScene s(5);
    s.list->SetSelection(0, false);
    EXPECT_TRUE(s.list->OnKeyDown(0x22, 0, false));
    // The selection stops at the last row, but the step reports the full page of 13 and not the 4
    // rows actually moved.
    EXPECT_EQ(s.TakeLog(), (Log{"sel 4", "step 13"}));

    // A page is the list's height divided by the cell height, which has no result at zero. The
    // page key must still move the selection to the first row.
    s.list->SetValue<int>(String("Cell Height"), 0);
    EXPECT_EQ(s.list->GetItem(2)->Height(), 0);
    EXPECT_TRUE(s.list->OnKeyDown(0x21, 0, false));
    EXPECT_EQ(s.list->GetSelection().value, 0u);
    // Without a selection the first key counts from the scroll position, which again involves the
    // row height. It selects row 0, so the second key starts from a normal selection.
    s.list->ClearSelection();
    EXPECT_TRUE(s.list->OnKeyDown(0x24, 0, false));
    EXPECT_TRUE(s.list->OnKeyDown(0x23, 0, false));
    EXPECT_EQ(s.list->GetSelection().value, 4u);
}

TEST(ListBox, InsertingAndRemovingKeepTheSelectionAndAnchorOnTheirItems)
{
    ListScene s(5);
    s.list->SetSelection(3, false);
    // The selected item moves from 3 to 4 with this insertion and back to 3 when row 1 goes.
    // Removing the selected row itself leaves no selection instead of passing it to a neighbour.
    s.list->InsertItem(String("First"), nullptr, 0u);
    EXPECT_EQ(s.list->GetSelection().value, 4u);
    EXPECT_EQ(s.list->GetItemText(4).StdString(), "Item 3");
    s.list->RemoveItem(1);
    EXPECT_EQ(s.list->GetSelection().value, 3u);
    s.list->RemoveItem(3);
    EXPECT_FALSE(s.list->GetSelection().valid);
    // An index out of range is ignored: 5 rows, one added and two removed, leave 4.
    s.list->RemoveItem(99);
    EXPECT_EQ(s.list->GetItemTexts().size(), 4u);
    // The index changed three times, but none of it was a user's choice, so nothing is announced.
    EXPECT_TRUE(s.TakeLog().empty());

    // Names count the items present at insertion, so they can repeat.
    ListScene named(3);
    // Two rows remain, named 1 and 2, so the new one is also named 2. A name therefore cannot
    // serve as a unique key for a row.
    named.list->RemoveItem(0);
    EXPECT_EQ(named.list->AddItem(String("x"))->GetName().StdString(), "ListBoxItem 2");
    EXPECT_EQ(named.list->GetItem(1)->GetName().StdString(), "ListBoxItem 2");

    // A Shift range after a removal still starts at the item clicked before it.
    ListScene multi(10);
    multi.list->EnableMultipleSelection();
    multi.list->ClickItem(5);
    multi.list->RemoveItem(2);
    // The anchor follows its item from 5 to 4, as the selection does.
    EXPECT_EQ(multi.list->GetAnchor(), 4u);
    multi.entry.HoldKeys(false, true);
    // The modifiers argument has no Shift bit here, so the range comes from the held key alone.
    multi.list->OnLeftMouseDown(multi.Centre(6), 1);
    EXPECT_EQ(multi.Selected(), (Ranges{{4, 6}}));
    EXPECT_EQ(multi.list->GetItemText(4).StdString(), "Item 5");
    multi.list->Clear();
    // Clearing must also reset the anchor, or a later Shift range would start at a row that is
    // gone.
    EXPECT_EQ(multi.list->GetAnchor(), 0u);
    EXPECT_FALSE(multi.list->GetSelection().valid);
    EXPECT_TRUE(multi.list->GetScrollView()->GetItems().empty());
}

TEST(ListBox, RenamingGoesThroughTheInPlaceEntryOverTheRow)
{
    ListScene s(3000);
    // The character goes to the entry as forbidden and is also replaced in the text that comes
    // back, so "a/b" is stored as "a-b".
    s.list->SetRenameReplacedCharacters({'/'});
    s.list->SetSelection(1500, true);
    s.entry.Type("a/b");
    // With no index given, the selected row is the one edited.
    s.list->EditItemText({});
    ASSERT_EQ(s.entry.asked.size(), 1u);
    const UI::Native::NativeTextEntry& asked = s.entry.asked[0];
    const ListBoxItem* item = s.list->GetItem(1500);
    const UI::Point origin = UI::Native::PlatformSupport::GetFrameScreenOrigin(s.frame);
    const UI::Rect r = item->GetFrameRect();
    // The entry is placed by the centre of the row in screen coordinates: the frame's screen
    // origin plus the row's position in the frame.
    EXPECT_EQ(asked.position, (UI::Point{origin.x + r.left + r.Width() / 2, origin.y + r.top + r.Height() / 2}));
    EXPECT_EQ(asked.width, item->Width());
    EXPECT_EQ(asked.text.StdString(), "Item 1500");
    EXPECT_EQ(asked.forbiddenCharacters, std::vector<char>{'/'});
    // The signal carries the old text; the new one is read from the item, which already holds it.
    EXPECT_EQ(s.TakeLog(), Log{"edited 1500 Item 1500"});
    EXPECT_EQ(item->GetText().StdString(), "a-b");
    EXPECT_EQ(s.frame.GetFocusWindow(), s.list);

    // Cancelled, or given back unchanged: nothing happens. Out of range: nothing is asked.
    s.entry.Cancel();
    s.list->EditItemText(7u);
    s.entry.Type("Item 8");
    s.list->EditItemText(8u);
    s.list->EditItemText(3000u);
    // Three requests: rows 1500, 7 and 8. Row 3000 is past the end and never reaches the entry.
    EXPECT_EQ(s.entry.asked.size(), 3u);
    EXPECT_TRUE(s.TakeLog().empty());
    EXPECT_EQ(s.list->GetItemText(7).StdString(), "Item 7");
}

TEST(ListBox, RenamingFindsItsItemAgainAfterTheEntryLoop)
{
    {
        // A row above it went meanwhile: the item is announced at its new place.
        ListScene s(3000);
        // The answerer runs while EditItemText is still waiting, so whatever it does to the list
        // happens in the middle of the edit. An index remembered from before the wait may be stale
        // afterwards.
        s.entry.answerer = [&](UI::Native::NativeTextEntry& e) {
            s.list->RemoveItem(0);
            e.text = String("Sub");
            return static_cast<unsigned>(UI::Native::TextEntryCommittedWithEnter);
        };
        s.list->EditItemText(2000u);
        EXPECT_EQ(s.TakeLog(), Log{"edited 1999 Item 2000"});
        EXPECT_EQ(s.list->GetItemText(1999).StdString(), "Sub");
    }
    {
        // The row itself went: nothing to announce.
        ListScene s(3000);
        s.entry.answerer = [&](UI::Native::NativeTextEntry& e) {
            s.list->RemoveItem(2000);
            e.text = String("Sub");
            return static_cast<unsigned>(UI::Native::TextEntryCommittedWithEnter);
        };
        s.list->EditItemText(2000u);
        EXPECT_TRUE(s.TakeLog().empty());
        // The row that moved up into place 2000 must not receive the text meant for the removed
        // one.
        EXPECT_EQ(s.list->GetItemText(2000).StdString(), "Item 2001");
    }
    {
        // The list box went.
        ListScene s(20);
        s.entry.answerer = [&](UI::Native::NativeTextEntry& e) {
            // EditItemText must not touch its own list box once the entry returns. The pointer in
            // the scene dangles from here on, so only the log is checked, and the scene later
            // deletes just the panel.
            delete s.list;
            e.text = String("Sub");
            return static_cast<unsigned>(UI::Native::TextEntryCommittedWithEnter);
        };
        s.list->EditItemText(4u);
        EXPECT_TRUE(s.TakeLog().empty());
    }
}

TEST(ListBox, TheControlShiftWheelOverAnItemIsAnnouncedOnceEnabled)
{
    ListScene s(5);
    // Until the signal is enabled, even Control and Shift together leave the wheel unhandled.
    EXPECT_FALSE(s.list->OnMouseWheelSteps(s.Centre(0), 120, kControl | kShift));
    s.list->EnableItemWheelSignal();
    // The scroll view has to decline this combination, otherwise it would scroll and the list
    // would never see the turn.
    EXPECT_FALSE(s.list->GetScrollView()->OnMouseWheel(s.Centre(0), 0.0f, 120.0f, kControl | kShift));
    EXPECT_FALSE(s.list->OnMouseWheelSteps(s.Centre(0), 120, kControl));
    EXPECT_TRUE(s.list->OnMouseWheelSteps(s.Centre(0), 120, kControl | kShift));
    // 120 units make one step, so -240 is announced as -2.
    EXPECT_TRUE(s.list->OnMouseWheelSteps(s.Centre(2), -240, kControl | kShift));
    // Five rows end at 90 pixels. Below them the turn is still consumed, but there is no row to
    // announce.
    EXPECT_TRUE(s.list->OnMouseWheelSteps({50, 240}, 120, kControl | kShift));
    EXPECT_EQ(s.TakeLog(), (Log{"wheel 0 " + std::to_string(1.0f), "wheel 2 " + std::to_string(-2.0f)}));
}

TEST(ListBox, PointerInputThroughTheFrameReachesTheListPastItsRows)
{
    ListScene s(100);
    s.list->EnableItemWheelSignal();
    // In frame coordinates: the list's position (10, 20) plus a point 50 across and in the middle
    // of row 3, giving (60, 83).
    const UI::Point overRow3{10 + 50, 20 + 3 * 18 + 9};
    EXPECT_TRUE(s.frame.HandleMouseMessage(UI::MouseWheel, overRow3, kControl | kShift, 0.0f, 120.0f));
    EXPECT_EQ(s.TakeLog(), Log{"wheel 3 " + std::to_string(1.0f)});
    // The announced turn must not scroll the rows as well.
    EXPECT_EQ(s.list->GetScrollView()->GetScrollPosition().y, 0);
    // A plain wheel scrolls the rows instead.
    s.frame.HandleMouseMessage(UI::MouseWheel, overRow3, 0, 0.0f, -120.0f);
    EXPECT_TRUE(s.TakeLog().empty());
    const int scrolled = s.list->GetScrollView()->GetScrollPosition().y;
    EXPECT_GT(scrolled, 0);
    EXPECT_TRUE(s.frame.HandleMouseMessage(UI::LeftMouseDown, overRow3, 1, 0.0f, 0.0f));
    s.frame.HandleMouseMessage(UI::LeftMouseUp, overRow3, 0, 0.0f, 0.0f);
    // The pointer has not moved but the rows have, so the row hit depends on the scroll distance:
    // scrolled by 54, for example, it would be (63 + 54) / 18 = 6.
    EXPECT_EQ(s.TakeLog(), Log{"sel " + std::to_string((3 * 18 + 9 + scrolled) / 18)});
}

TEST(ListBox, IconClicksAndAccessoryDoubleClicksLeaveTheSelectionAlone)
{
    ListScene s;
    auto icon = std::make_shared<UI::Image>(16, 16, checked_value<std::uint32_t>(0xFF00FF00u));
    s.list->InsertItem(String("Kick"), icon, {});
    s.list->InsertItem(String("Snare"), icon, {});
    // Set after the rows were inserted, so the value has to reach existing rows too.
    s.list->SetValue<bool>(String("Icon On Left"), true);
    // The icon area is 16 + 8 = 24 pixels wide, so 23 is its last column and 24 the first that
    // selects the row.
    EXPECT_TRUE(s.list->OnLeftMouseDown({23, s.Centre(1).y}, 1));
    EXPECT_EQ(s.TakeLog(), Log{"icon 1"});
    EXPECT_FALSE(s.list->GetSelection().valid);
    EXPECT_TRUE(s.list->OnLeftMouseDown({24, s.Centre(1).y}, 1));
    EXPECT_EQ(s.TakeLog(), Log{"sel 1"});

    auto* accessory = new CanvasTest::TestWindow(&s.frame, nullptr, "accessory");
    s.list->GetItem(0)->SetAccessoryWindow(accessory);
    const UI::Rect a = accessory->GetFrameRect();
    // Edges are inclusive, so right and bottom name the accessory's last pixel, still inside it.
    // The list must leave a double click there unhandled and activate nothing.
    const UI::Point onAccessory{a.right - s.list->GetFramePosition().x, a.bottom - s.list->GetFramePosition().y};
    EXPECT_FALSE(s.list->OnLeftMouseDoubleClick(onAccessory, 1));
    EXPECT_TRUE(s.TakeLog().empty());
}

TEST(ListBox, DimmingAndDisabledAlphaReachTheItems)
{
    ListScene s(4);
    s.list->SetDimItemsAfterSelection(true);
    s.list->SetSelection(1, false);
    EXPECT_EQ(s.list->GetItem(0)->GetEffectiveAlpha(), 255);
    EXPECT_EQ(s.list->GetItem(1)->GetEffectiveAlpha(), 255);
    // Only rows after the selected one are dimmed; the selected row and those before it stay
    // opaque.
    EXPECT_EQ(s.list->GetItem(2)->GetEffectiveAlpha(), 125);
    // A new alpha applies at once to rows already dimmed and leaves the others at 255.
    s.list->SetValue<unsigned int>(String("Disabled Item Alpha"), 60u);
    EXPECT_EQ(s.list->GetItem(3)->GetEffectiveAlpha(), 60);
    EXPECT_EQ(s.list->GetItem(1)->GetEffectiveAlpha(), 255);

    ListScene disabled;
    // A row added to a disabled list starts out disabled, with the alpha of 125 that dimmed rows
    // have by default.
    disabled.list->SetEnabled(false);
    auto item = disabled.list->AddItem(String("off"));
    EXPECT_FALSE(item->IsEnabled());
    EXPECT_EQ(item->GetEffectiveAlpha(), 125);
}

TEST(ListBox, NewColoursReachLaterItemsWithTheirHoverTextColour)
{
    ListScene s(1);
    s.list->SetColors(0xFF111111u, 0xFF222222u, 0xFF333333u, 0xFF444444u, 0xFF555555u, 0xFF666666u);
    s.list->AddItem(String("later"));
    for (unsigned i : {0u, 1u})
        s.list->SetItemHovered(i, true);
    // Drops anything recorded earlier, so the two entries below are the two rows in order.
    s.font->drawn.clear();
    WidgetTest::DrawInto(s.panel, {400, 400});
    ASSERT_EQ(s.font->drawn.size(), 2u);
    // Both rows are hovered, but the one made before SetColors draws in the first colour and only
    // the later one in the sixth. The mask drops the alpha byte.
    EXPECT_EQ(s.font->drawn[0].colour & 0xFFFFFFu, 0x111111u);
    EXPECT_EQ(s.font->drawn[1].colour & 0xFFFFFFu, 0x666666u);
}

TEST(ListBox, ItemsHeldByTheOwnerOutliveTheirRemovalAndTheirList)
{
    ListScene s(3);
    // The list shares ownership of its rows with whoever keeps the returned pointer.
    std::shared_ptr<ListBoxItem> kept = s.list->InsertItem(String("kept"), nullptr, 1u);
    s.list->RemoveItem(1);
    EXPECT_EQ(s.list->FindItem(String("kept")).valid, false);
    // Removal takes the row off the list but not out of the scroll view: it remains a child there
    // until the last owner lets go, which is why the count falls from 4 to 3 only after the reset.
    EXPECT_EQ(kept->GetParent(), s.list->GetScrollView());
    EXPECT_EQ(s.list->GetScrollView()->GetItems().size(), 4u);
    kept.reset();
    EXPECT_EQ(s.list->GetScrollView()->GetItems().size(), 3u);

    kept = s.list->GetItem(0) ? s.list->InsertItem(String("again"), nullptr, {}) : nullptr;
    // Here the row outlives its list and scroll view, so releasing it afterwards must not reach
    // back into a parent that is gone.
    delete s.list;
    kept.reset();
}

// A list whose frame goes takes its rows along without laying out the ones already gone.
TEST(ListBox, GoesWithItsFrame)
{
    WidgetTest::WidgetScene s;
    // A frame of its own, made on the heap so that the test can delete it while the scene's canvas
    // is still there. The list has no parent window and is not deleted separately; it goes with
    // the frame.
    auto* frame = new UI::Frame(&s.canvas);
    auto* list = new ListBox(frame, nullptr, String("List"));
    list->SetGeometry(0, 0, 100, 40);
    for (const char* text : {"a", "b", "c", "d"})
        list->AddItem(String(text));
    EXPECT_EQ(list->GetScrollView()->GetItems().size(), 4u);
    delete frame;
}

TEST(ListBox, LayoutsMakeListBoxesAndEditFieldsWithNamedValues)
{
    LayoutTest::LayoutScene s;
    s.InArchive("Lists", R"(<XqCanvasLayout-1 X="0" Y="0" Width="300" Height="300">
    <NewChild Name="Tracks" Type="ListBox" X="5" Y="6" Width="120" Height="90">
        <Property Name="Cell Height" Type="Int" Value="22"/>
        <Property Name="Font" Type="Font" Value="DEFAULTFONT_SMALL"/>
    </NewChild>
    <NewChild Name="Search Edit" Type="SimpleEdit" X="5" Y="100" Width="120" Height="20">
        <Property Name="Border Type" Type="Border Style" Value="Shadow From Top"/>
    </NewChild>
</XqCanvasLayout-1>)");
    auto* root = new CanvasTest::TestWindow(&s.frame, nullptr, "Root");
    UI::LayoutFile::Diagnostics notes;
    ASSERT_TRUE(s.Load("Lists", root->GetDesignInterface(), &notes));
    // A note does not make loading fail, so each is reported as a failure here; otherwise a
    // property that was not understood could pass unnoticed.
    for (const String& note : notes)
        ADD_FAILURE() << note.StdString();
    // The cast also checks that the type name in the layout produced the right class.
    auto* list = dynamic_cast<ListBox*>(root->FindChild(String("Tracks")));
    ASSERT_NE(list, nullptr);
    // Position and size become inclusive edges: 5 + 120 - 1 = 124 and 6 + 90 - 1 = 95.
    EXPECT_EQ(list->GetRect(), (UI::Rect{5, 124, 6, 95}));
    EXPECT_EQ(list->GetCellHeight(), 22);
    // The font from the layout has to reach rows added after loading.
    EXPECT_EQ(list->AddItem(String("Kick"))->GetFont(), UI::DEFAULTFONT_SMALL);
    EXPECT_EQ(list->GetItem(0)->Height(), 22);
    auto* edit = dynamic_cast<UI::SimpleEdit*>(root->FindChild(String("Search Edit")));
    ASSERT_NE(edit, nullptr);
    EXPECT_TRUE(edit->GetText().IsEmpty());
    EXPECT_EQ(edit->GetBorders()->GetStyle(), UI::Borders::ShadowFromTop);
    EXPECT_EQ(edit->GetBorderInset(), 2);
    delete root;
}

TEST(ListBox, AccessibilityReadsTheRowsAndTheUsersSelection)
{
    ListScene s(4);
    s.list->EnableMultipleSelection();
    int announced = 0;
    s.list->AccessibleValueChangedSignal.Connect(*s.panel, [&] { ++announced; });
    // The calls below go through the interface an accessibility client would use, not through the
    // list's own type.
    UI::Native::AccessibleWidget* widget = s.list;
    EXPECT_EQ(widget->GetAccessibleWidgetKind(), UI::Native::AccessibleWidgetKind::ListBox);
    EXPECT_EQ(widget->GetItemCount(), 4u);
    EXPECT_EQ(widget->GetItemText(2).StdString(), "Item 2");
    // Index 4 is one past the end and gives an empty text, a null window and, further down, no
    // selection, without failing.
    EXPECT_EQ(widget->GetItemText(4).StdString(), "");
    EXPECT_EQ(widget->GetItemWindow(3), s.list->GetItem(3));
    EXPECT_EQ(widget->GetItemWindow(4), nullptr);
    EXPECT_EQ(widget->GetItemWindow(0)->GetTypeName().StdString(), "ListBox");
    s.list->ClickItem(1);
    // With Control held the second click adds row 3 to row 1. The single index reports the row
    // clicked last.
    s.entry.HoldKeys(true, false);
    s.list->ClickItem(3);
    EXPECT_EQ(announced, 2);
    EXPECT_EQ(widget->GetSelectedIndex(), checked_value<unsigned>(3u));
    EXPECT_EQ(widget->GetSelectedIndices(), (std::vector<unsigned>{1, 3}));
    EXPECT_TRUE(widget->IsItemSelected(1));
    EXPECT_FALSE(widget->IsItemSelected(2));
    EXPECT_FALSE(widget->IsItemSelected(9));
    // Selections made in code are not the user's.
    s.list->SetSelection(0, false);
    EXPECT_EQ(announced, 2);
}

} // namespace

} // namespace ListBoxTests
