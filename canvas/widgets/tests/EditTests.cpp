/*
 * Checks text fields whose typing happens in a native entry, replaced here by a script that
 * answers at once. A press or key on the field opens the entry, the script's answerer runs inside
 * that same handler call, and its result decides whether the text is committed. This lets tests
 * look at the field, call it again or even delete it while the entry is open. The later tests
 * check what SimpleEdit draws, by single pixels, recorded font calls and a golden image.
 */
#include "canvas/widgets/Edit.h"

#include "canvas/draw/tests/GoldenImage.h"
#include "canvas/native/PlatformSupport.h"
#include "canvas/widgets/Borders.h"
#include "canvas/widgets/SimpleEdit.h"
#include "canvas/widgets/Text.h"
#include "canvas/widgets/tests/InPlaceEntryScript.h"
#include "canvas/widgets/tests/RealFontScene.h"
#include "canvas/widgets/tests/WidgetFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace EditTests {

namespace {

using UI::Edit;
using UI::SimpleEdit;
using WidgetTest::String;

struct EditScene : WidgetTest::WidgetScene {
    WidgetTest::InPlaceEntryScript entry;
    CanvasTest::TestWindow* panel = new CanvasTest::TestWindow(&frame, nullptr, "panel", UI::Rect{0, 299, 0, 99}, 0);
    Edit* edit = new Edit(&frame, panel, String("Name"), String("Kick"), false, {});
    std::vector<std::string> log;

    EditScene()
    {
        edit->SetGeometry(20, 30, 80, 24);
        const Trackable& self = *panel;
        edit->editStarted.Connect(self, [this] { log.push_back("started"); });
        // Reads the text when the signal fires, so "committed Snare" also proves that the field
        // stored the new text before announcing it.
        edit->editCommitted.Connect(self, [this] { log.push_back("committed " + edit->GetText().StdString()); });
        edit->textChanged.Connect(self, [this] { log.push_back("changed " + edit->GetText().StdString()); });
    }
    // The body of a destructor runs before members are destroyed, so the panel goes while the log
    // and the entry script still exist.
    ~EditScene() { delete panel; }
};

TEST(Edit, ClickOpensTheEntryOverTheFieldAndAnAcceptedTextCommits)
{
    struct Case {
        const char* what;
        bool accept;
        const char* typed;
        std::vector<std::string> log;
        const char* text;
    };
    const Case cases[] = {
        {"new text", true, "Snare", {"started", "committed Snare"}, "Snare"},
        {"same text still commits", true, "Kick", {"started", "committed Kick"}, "Kick"},
        {"cancelled", false, "Snare", {"started"}, "Kick"},
    };
    for (const Case& c : cases) {
        EditScene s;
        if (c.accept)
            s.entry.Type(c.typed);
        else
            s.entry.Cancel();
        bool editingDuringEntry = false;
        auto typed = s.entry.answerer;
        // Wraps the scripted answer: the copy in typed still decides the outcome, while the
        // wrapper notes whether the field counts as editing at the only moment it should.
        s.entry.answerer = [&](UI::Native::NativeTextEntry& e) {
            editingDuringEntry = s.edit->IsEditing();
            return typed(e);
        };
        EXPECT_TRUE(s.edit->OnLeftMouseDown({5, 5}, 1)) << c.what;
        ASSERT_EQ(s.entry.asked.size(), 1u) << c.what;
        const UI::Native::NativeTextEntry& asked = s.entry.asked[0];
        EXPECT_EQ(asked.text.StdString(), "Kick") << c.what;
        EXPECT_EQ(asked.width, 80) << c.what;
        EXPECT_EQ(asked.alignment, 0) << c.what;
        EXPECT_TRUE(asked.forbiddenCharacters.empty()) << c.what;
        const UI::Point origin = UI::Native::PlatformSupport::GetFrameScreenOrigin(s.frame);
        // The entry is placed by the centre of the field in screen coordinates: 20 + 80 / 2 = 60
        // across and 30 + 24 / 2 = 42 down from the frame's origin.
        EXPECT_EQ(asked.position, (UI::Point{origin.x + 20 + 40, origin.y + 30 + 12})) << c.what;
        EXPECT_TRUE(editingDuringEntry) << c.what;
        EXPECT_FALSE(s.edit->IsEditing()) << c.what;
        EXPECT_EQ(s.log, c.log) << c.what;
        EXPECT_EQ(s.edit->GetText().StdString(), c.text) << c.what;
        EXPECT_EQ(s.edit->GetTextWindow()->GetText().StdString(), c.text) << c.what;
        EXPECT_EQ(s.frame.GetFocusWindow(), s.edit) << c.what;
    }
}

TEST(Edit, F2AndKeypadEnterOpenTheEntryButReturnDoesNot)
{
    EditScene s;
    s.entry.Cancel();
    EXPECT_FALSE(s.edit->OnKeyDown(13, 0, false));
    EXPECT_FALSE(s.edit->OnKeyDown('A', 0, false));
    EXPECT_TRUE(s.entry.asked.empty());
    EXPECT_TRUE(s.edit->OnKeyDown(113, 0, false));
    EXPECT_TRUE(s.edit->OnKeyDown(4096, 0, false));
    // Two requests also show that a cancelled entry leaves the field ready to open another.
    EXPECT_EQ(s.entry.asked.size(), 2u);
}

TEST(Edit, PressesAndKeysWhileTheEntryIsOpenStartNoSecondEntry)
{
    EditScene s;
    s.entry.answerer = [&](UI::Native::NativeTextEntry& e) {
        // These calls arrive from inside the open entry. They must be claimed but ignored, because
        // opening another entry would run this answerer again, and so on without end.
        EXPECT_TRUE(s.edit->OnLeftMouseDown({5, 5}, 1));
        EXPECT_TRUE(s.edit->OnKeyDown(113, 0, false));
        e.text = String("Tom");
        return static_cast<unsigned>(UI::Native::TextEntryCommitted);
    };
    s.edit->OnLeftMouseDown({5, 5}, 1);
    EXPECT_EQ(s.entry.asked.size(), 1u);
    EXPECT_EQ(s.log, (std::vector<std::string>{"started", "committed Tom"}));
}

TEST(Edit, AFieldDeletedWhileItsEntryIsOpenIsLeftAlone)
{
    EditScene s;
    s.entry.answerer = [&](UI::Native::NativeTextEntry& e) {
        // The handler that opened the entry is still on the stack here. After the answer returns
        // it must notice that the field is gone and neither store the text nor signal a commit.
        delete s.edit;
        e.text = String("gone");
        return static_cast<unsigned>(UI::Native::TextEntryCommittedWithEnter);
    };
    s.edit->OnLeftMouseDown({5, 5}, 1);
    EXPECT_EQ(s.log, std::vector<std::string>{"started"});
}

TEST(Edit, SetTextAnnouncesOnlyARealChange)
{
    EditScene s;
    s.edit->SetText(String("Kick"));
    EXPECT_TRUE(s.log.empty());
    s.edit->SetText(String("A much longer name"));
    EXPECT_EQ(s.log, std::vector<std::string>{"changed A much longer name"});
    // The label follows, three pixels in and centred on the field's height.
    const UI::Text* label = s.edit->GetTextWindow();
    EXPECT_EQ(label->GetText().StdString(), "A much longer name");
    EXPECT_EQ(label->GetRect().left, 3);
    // Each half is rounded down by itself, which matters for odd heights: a label 15 high sits at
    // 12 - 7 = 5, while (24 - 15) / 2 would give 4.
    EXPECT_EQ(label->GetRect().top, 24 / 2 - label->Height() / 2);
}

TEST(Edit, DisabledFieldDrawsAtAlpha120AndColoursReachTheLabel)
{
    EditScene s;
    s.edit->SetEnabled(false);
    EXPECT_EQ(s.edit->GetTextWindow()->GetEffectiveAlpha(), 120);
    s.edit->SetEnabled(true);
    EXPECT_EQ(s.edit->GetTextWindow()->GetEffectiveAlpha(), 255);

    s.edit->SetValue<unsigned int>(String("Text Color"), 0xFF20C040u);
    EXPECT_EQ(s.edit->GetTextWindow()->GetColor(), 0xFF20C040u);
    // The property and SetColor reach the same label colour, so the later call wins.
    s.edit->SetColor(0xFF4060FFu);
    EXPECT_EQ(s.edit->GetTextWindow()->GetColor(), 0xFF4060FFu);
}

TEST(SimpleEdit, DrawsWhiteWithABlackOutlineAndNothingWhileEditing)
{
    EditScene s;
    auto* field = new SimpleEdit(&s.frame, nullptr, String("Search Edit"), String("Bass"));
    EXPECT_EQ(field->GetTypeName().StdString(), "Edit");
    EXPECT_EQ(field->Width(), 100);
    EXPECT_EQ(field->Height(), 20);
    EXPECT_EQ(field->GetTextWindow()->GetColor(), 0xFF000000u);
    // The grey background matches neither the fill nor the outline, so a pixel the field leaves
    // alone can be told apart.
    auto dc = WidgetTest::DrawInto(field, {100, 20}, 1.0f, 0xFF808080u);
    const auto pixel = [&](int x, int y) { return dc->GetBuffer()->bits[y * dc->GetBuffer()->stride + x] | 0xFF000000u; };
    EXPECT_EQ(pixel(0, 0), 0xFF000000u);
    EXPECT_EQ(pixel(99, 19), 0xFF000000u);
    EXPECT_EQ(pixel(50, 10), 0xFFFFFFFFu);
    ASSERT_EQ(s.font->drawn.size(), 1u);
    EXPECT_EQ(s.font->drawn[0].text, "Bass");
    EXPECT_EQ(s.font->drawn[0].at.x, 3);

    // Cleared so that the check after the entry counts only text drawn while it was open. The
    // middle pixel must stay grey then, as the field paints neither fill nor text.
    s.font->drawn.clear();
    s.entry.answerer = [&](UI::Native::NativeTextEntry&) {
        auto covered = WidgetTest::DrawInto(field, {100, 20}, 1.0f, 0xFF808080u);
        EXPECT_EQ(covered->GetBuffer()->bits[10 * covered->GetBuffer()->stride + 50] | 0xFF000000u, 0xFF808080u);
        return static_cast<unsigned>(UI::Native::TextEntryCancelled);
    };
    field->OnKeyDown(113, 0, false);
    EXPECT_TRUE(s.font->drawn.empty());
    // This field has no parent, so deleting the panel in the scene's destructor would not reach
    // it.
    delete field;
}

TEST(SimpleEdit, ShadowFromTopKeepsTheTextTwoPixelsInside)
{
    EditScene s;
    auto* field = new SimpleEdit(&s.frame, nullptr, String("f"), String());
    EXPECT_EQ(field->GetBorderInset(), 0);
    field->SetValue<UI::Borders::BorderStyle>(String("Border Type"), UI::Borders::ShadowFromTop);
    EXPECT_EQ(field->GetBorderInset(), 2);
    EXPECT_EQ(field->GetBorders()->GetStyle(), UI::Borders::ShadowFromTop);
    field->SetValue<UI::Borders::BorderStyle>(String("Border Type"), UI::Borders::RoundedRect);
    EXPECT_EQ(field->GetBorderInset(), 0);
    delete field;
}

// The field's states with a real face: plain, "Shadow From Top" with a text that runs into the
// border, no border, disabled, and a coloured one.
using RealFontEdit = WidgetTest::RealFontScene;

// TEST_F uses the fixture's name as the suite name, so the alias lists this test under
// RealFontEdit while sharing the common scene.
TEST_F(RealFontEdit, StatesMatchTheGoldenImage)
{
    auto* root = new CanvasTest::TestWindow(&s.frame, nullptr, "root", UI::Rect{0, 119, 0, 129}, 0xFF404850u);
    // Fields are 20 high and placed 24 apart, which leaves 4 rows of background between them. The
    // last covers 100 to 119, inside the 130 rows that are drawn.
    const auto add = [&](int y, const char* text) {
        auto* field = new SimpleEdit(&s.frame, root, String("field"), String(text));
        field->SetGeometry(10, y, 100, 20);
        return field;
    };
    add(4, "Lead Vocal");
    add(28, "A name far too long for the field")
        ->SetValue<UI::Borders::BorderStyle>(String("Border Type"), UI::Borders::ShadowFromTop);
    add(52, "No border")->SetValue<UI::Borders::BorderStyle>(String("Border Type"), UI::Borders::None);
    add(76, "Disabled")->SetEnabled(false);
    SimpleEdit* coloured = add(100, "Coloured");
    coloured->SetValue<unsigned int>(String("Background Color"), 0xFF203040u);
    coloured->SetValue<unsigned int>(String("Border Color"), 0xFFE0A020u);
    coloured->SetColor(0xFFE0E0E0u);
    XqTest::CompareWithGolden("simple-edit.png", *WidgetTest::DrawInto(root, {120, 130}), 24);
    delete root;
}

} // namespace

} // namespace EditTests
