/*
 * Checks in-place text entry in three parts: the rectangle of the control, the session that
 * decides when an entry ends, and the edit control. A session works on the NativeTextEntry it was
 * given and writes captured keys or the final text into it, so the entry must outlive the session.
 * Key and focus calls answer with an end code, or with nothing while the entry goes on. In Finish,
 * code 0 keeps the old text and 2 commits the new one.
 */
#include "canvas/native/NativeTextEntry.h"

#include "canvas/core/Canvas.h"
#include "canvas/core/Frame.h"
#include "canvas/native/tests/HeadlessFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using UI::Native::DeviceRect;
using UI::Native::NativeTextEntry;
using UI::Native::NativeTextEntrySession;
using XqCore::Private::String;

namespace {

class NativeTextEntryTest : public NativeTest::HeadlessTest {};

TEST_F(NativeTextEntryTest, ControlIsEighteenUnitsHighAndCentredOnThePoint)
{
    struct Case {
        std::optional<int> width;
        float scale;
        DeviceRect expected;
    };
    // The point is scaled and rounded, while sizes lose their fraction. At 1.25 the point becomes
    // 125, 63 (from 62.5), width 80 becomes 100 and height 18 becomes 22 (from 22.5). Half sizes
    // are whole numbers too: a width of 43 puts the left edge 21 before the point. Without a width
    // the control is 29 units wide.
    const Case cases[] = {
        {std::nullopt, 1.0f, {100 - 14, 50 - 9, 100 - 14 + 29, 50 - 9 + 18}},
        // 150 %: 27 pixels high, the default width 43 pixels.
        {std::nullopt, 1.5f, {150 - 21, 75 - 13, 150 - 21 + 43, 75 - 13 + 27}},
        {80, 1.25f, {125 - 50, 63 - 11, 125 - 50 + 100, 63 - 11 + 22}},
    };
    for (const Case& c : cases) {
        NativeTextEntry entry;
        entry.position = {100, 50};
        entry.width = c.width;
        EXPECT_EQ(UI::Native::GetNativeTextEntryRect(entry, c.scale), c.expected) << c.scale;
    }
}

TEST_F(NativeTextEntryTest, KeysEndATextEntryAsTheyShould)
{
    struct Case {
        int key;
        bool alt;
        std::optional<unsigned> result;
    };
    // Enter (13) ends with 1, Tab (9) with 2 and Escape (27) with 0. An empty result leaves the
    // key to the edit control. Alt itself (18) and F10 (121) count as system keys even without the
    // alt flag.
    const Case cases[] = {
        {13, false, 1u},   {4096, false, 1u}, {9, false, 2u},          {27, false, 0u},
        {'A', false, {}},  {8, false, {}},    {37, false, {}},         {16, false, {}},
        // System keys leave the entry, except Alt+Backspace.
        {'F', true, 0u},   {18, false, 0u},   {121, false, 0u},        {8, true, {}},
    };
    for (const Case& c : cases) {
        NativeTextEntry entry;
        NativeTextEntrySession session(entry);
        EXPECT_EQ(session.KeyDown(c.key, c.alt), c.result) << c.key << (c.alt ? " with Alt" : "");
        EXPECT_FALSE(entry.captured);
    }
    NativeTextEntry entry;
    NativeTextEntrySession session(entry);
    // Without key capture, clicking elsewhere or losing the focus gives the same code as Tab, so
    // the typed text is committed.
    EXPECT_EQ(session.PressedElsewhere(), 2u);
    EXPECT_EQ(session.FocusLost(), 2u);
}

TEST_F(NativeTextEntryTest, CaptureTakesTheFirstKeyThatIsNotAModifierWithTheHeldModifiers)
{
    NativeTextEntry entry;
    entry.keyCapture = true;
    NativeTextEntrySession session(entry);
    // KeyDown is told about Alt alone, so the session has to take the other modifiers from the
    // platform's key state. That state must be set before the keys arrive.
    platform->SetKeys({.control = true, .shift = true, .rightSuper = true});
    // Shift, Control, Alt and Caps Lock. If one of them ended the capture, a combination could not
    // be entered. Alt gives nothing here, though it ends a plain entry.
    for (int modifier : {16, 17, 18, 20})
        EXPECT_EQ(session.KeyDown(modifier, false), std::nullopt) << modifier;
    EXPECT_FALSE(entry.captured);
    EXPECT_EQ(session.KeyDown(116, false), 2u);
    EXPECT_TRUE(entry.captured);
    EXPECT_EQ(entry.key, 116);
    EXPECT_TRUE(entry.control.down && entry.control.captured);
    EXPECT_TRUE(entry.shift.down);
    EXPECT_FALSE(entry.alt.down);
    // captured says that the modifier was recorded and down what its state was, so a released Alt
    // is captured with down false.
    EXPECT_TRUE(entry.alt.captured);
    EXPECT_TRUE(entry.windowsKey.down);
    // Clicking elsewhere or leaving cancels a capture.
    EXPECT_EQ(session.PressedElsewhere(), 0u);
    EXPECT_EQ(session.FocusLost(), 0u);
}

TEST_F(NativeTextEntryTest, CommitReplacesForbiddenCharactersAndCancelKeepsTheText)
{
    NativeTextEntry entry;
    entry.text = String("old");
    entry.forbiddenCharacters = {'/', ':'};
    NativeTextEntrySession session(entry);
    session.Finish(0, String("a/b"));
    EXPECT_EQ(entry.text.StdString(), "old");
    // Each forbidden character becomes one hyphen, including the last one, so the text keeps its
    // length.
    session.Finish(2, String("a/b:c/"));
    EXPECT_EQ(entry.text.StdString(), "a-b-c-");
}

TEST_F(NativeTextEntryTest, EditControlStartsSelectedAndEditsByCharacter)
{
    UI::Canvas canvas;
    UI::Frame frame(&canvas);
    auto* edit = new UI::Native::InPlaceEditControl(&frame, String("12.5"), 0, nullptr);
    // Typing replaces the whole text first.
    edit->InsertText(String("7"));
    EXPECT_EQ(edit->GetText().StdString(), "7");
    // The first insert has used up the selection, so this text goes in after the 7. The result is
    // four bytes long, with the caret at 4.
    edit->InsertText(String("\xC3\xA9x"));
    EXPECT_EQ(edit->GetText().StdString(), "7\xC3\xA9x");

    struct Step {
        int key;
        int modifiers;
        const char* text;
        std::size_t caret, anchor;
    };
    // Caret and anchor are byte offsets: é takes two.
    const Step steps[] = {
        {37, 0, "7\xC3\xA9x", 3, 3},                    // left over x
        {8, 0, "7x", 1, 1},                              // Backspace takes all of é
        {36, UI::ShiftModifier, "7x", 0, 1},             // Shift+Home selects 7
        {46, 0, "x", 0, 0},                              // Delete erases the selection
        {35, 0, "x", 1, 1},                              // End
        {'A', UI::ControlModifier, "x", 1, 0},           // Ctrl+A
        {39, 0, "x", 1, 1},                              // Right collapses to the end
        {8, 0, "", 0, 0},
        {8, 0, "", 0, 0},                                // nothing left to erase
    };
    for (const Step& s : steps) {
        // True for the last Backspace too: a key counts as handled even when there is nothing to
        // change.
        EXPECT_TRUE(edit->OnKeyDown(s.key, s.modifiers, false));
        EXPECT_EQ(edit->GetText().StdString(), s.text) << s.key;
        EXPECT_EQ(edit->GetCaret(), s.caret) << s.key;
        EXPECT_EQ(edit->GetAnchor(), s.anchor) << s.key;
    }

    // The filter sees keys first; what it takes does not edit.
    std::vector<int> seen;
    // Returning true takes the key. Enter stops here, while Backspace is seen, passed on, and
    // erases the b. InsertText does not go through the filter, so seen holds the two keys alone.
    edit->SetKeyFilter([&](int key, int) {
        seen.push_back(key);
        return key == 13;
    });
    edit->InsertText(String("ab"));
    EXPECT_TRUE(edit->OnKeyDown(13, 0, false));
    EXPECT_TRUE(edit->OnKeyDown(8, 0, false));
    EXPECT_EQ(seen, (std::vector<int>{13, 8}));
    EXPECT_EQ(edit->GetText().StdString(), "a");
    // A capture control takes no text.
    edit->SetAcceptsText(false);
    edit->InsertText(String("z"));
    EXPECT_EQ(edit->GetText().StdString(), "a");
}

} // namespace
