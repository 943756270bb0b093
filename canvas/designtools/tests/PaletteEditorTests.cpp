#include "canvas/designtools/PaletteEditor.h"

#include "XqBase/common/ConfigFileImpl.h"
#include "canvas/composite/ColorPicker.h"
#include "canvas/controls/Box.h"
#include "canvas/controls/SimplePushButton.h"
#include "canvas/core/PalettePersistence.h"
#include "canvas/core/SimpleTimer.h"
#include "canvas/native/HostWindow.h"
#include "canvas/widgets/CheckBox.h"
#include "canvas/widgets/Edit.h"
#include "canvas/widgets/ListBox.h"
#include "canvas/widgets/ScrubText.h"
#include "canvas/widgets/SimpleEdit.h"
#include "canvas/widgets/Text.h"
#include "canvas/widgets/tests/HeadlessPlatform.h"
#include "canvas/widgets/tests/WidgetFixture.h"
#include "platform/clipboard/Clipboard.h"
#include "tools/testsupport/IsolatedRegistry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace PaletteEditorTests {

namespace {

using UI::PaletteEditor;
using UI::Point;
using XqCore::Private::ConfigFileImpl;
using XqCore::Private::String;
using Kind = PaletteEditor::Entry::Kind;

// An editor over the canvas palette the test fills, headless platform services, the timers on a
// clock the test moves and a settings store of the test's own.
struct EditorScene : WidgetTest::WidgetScene, WidgetTest::HeadlessServices {
    UI::ManualTimerTickSource ticks;
    UI::TimerTickSource* previousTicks = UI::GetTimerTickSource();
    std::unique_ptr<ConfigFileImpl> store;
    std::vector<std::string> log;
    CanvasTest::TestWindow* watcher = new CanvasTest::TestWindow(&frame, nullptr, "watcher", &log);
    PaletteEditor* editor = nullptr;

    EditorScene()
    {
        UI::SetTimerTickSource(&ticks);
        XqTest::IsolatedRegistryRoots();
        store = std::make_unique<ConfigFileImpl>(
            String("SOFTWARE/Korvane/PaletteEditorTest/") +
            String(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        canvas.SetFont(2, font);
    }
    ~EditorScene()
    {
        delete editor;
        delete watcher;
        UI::SetTimerTickSource(previousTicks);
    }
    UI::Palette& Live() { return *canvas.GetPalette(); }
    void Open()
    {
        editor = new PaletteEditor(&frame, nullptr, store.get(), {}, {});
        editor->SetGeometry(0, 0, 520, 480);
    }
    UI::ListBox& List() { return *editor->GetListBox(); }
    std::vector<std::string> Items()
    {
        std::vector<std::string> texts;
        for (const String& text : List().GetItemTexts())
            texts.push_back(text.StdString());
        return texts;
    }
    // Selects as a Ctrl-click adds to the selection: the list announces it.
    void Select(const char* name, bool selected = true)
    {
        const auto index = List().FindItem(String(name));
        ASSERT_TRUE(index.valid) << name;
        List().SetItemSelected(index.value, selected, false, true);
    }
    std::vector<std::string> Selected()
    {
        std::vector<std::string> names;
        for (const auto& entry : editor->GetEntries())
            if (editor->isEntrySelected(entry.name))
                names.push_back(entry.name.StdString());
        return names;
    }
    const PaletteEditor::Entry& EntryNamed(const char* name)
    {
        for (const auto& entry : editor->GetEntries())
            if (entry.name == String(name))
                return entry;
        throw std::runtime_error(name);
    }
    UI::SimplePushButton& Button(const char* name) { return *editor->GetButton(name); }
    void Press(const char* name)
    {
        const UI::Rect r = Button(name).GetFrameRect();
        frame.HandleMouseMessage(UI::LeftMouseDown, {r.left + 5, r.top + 5}, UI::LeftButtonModifier, 0, 0);
    }
    void MoveTo(Point screen)
    {
        platform->SetCursorPosition(screen);
        frame.HandleMouseMessage(UI::MouseMove, {600, 600}, UI::LeftButtonModifier, 0, 0);
    }
    void Release() { frame.HandleMouseMessage(UI::LeftMouseUp, {600, 600}, 0, 0, 0); }
    // The screen: one colour per point, grey elsewhere.
    void SetScreen(std::map<std::pair<int, int>, std::uint32_t> pixels)
    {
        platform->SetScreenPixels([pixels](Point p) -> std::optional<std::uint32_t> {
            const auto it = pixels.find({p.x, p.y});
            return it == pixels.end() ? 0x00808080u : it->second;
        });
    }
    std::string Text(UI::Text* text) { return text->GetText().StdString(); }
    int PaletteNotices() { return static_cast<int>(std::count(log.begin(), log.end(), "palette watcher")); }
};

// The four tables as one list sorted by byte order, one entry per name (the colour wins), each
// with its control, and a filter that ignores ASCII case.
TEST(PaletteEditor, ListsEveryEntryOnceSortedAndFiltered)
{
    EditorScene s;
    s.Live().SetColor(String("accentColor"), 0xFF102030u);
    s.Live().SetColor(String("AccentColor"), 0x80A0B0C0u);
    s.Live().SetColor(String("Knob/Ring"), 0xFF000000u);
    s.Live().SetInt(String("accentColor"), 5);
    s.Live().SetAlpha(String("Zed"), 200);
    s.Live().SetBool(String("Flag"), true);
    s.Live().SetInt(String("Gap"), -12);
    s.Open();

    const std::vector<std::string> all{"AccentColor", "Flag", "Gap", "Knob/Ring", "Zed", "accentColor"};
    EXPECT_EQ(s.Items(), all);
    ASSERT_EQ(s.editor->GetEntries().size(), 6u);
    EXPECT_EQ(s.EntryNamed("accentColor").kind, Kind::Color);
    EXPECT_EQ(s.EntryNamed("accentColor").color.value, 0xFF102030u);
    EXPECT_EQ(s.EntryNamed("Zed").floatParam->GetValue(), 200.0f);
    EXPECT_EQ(s.EntryNamed("Gap").floatParam->GetValueRange().max, 8388607.0f);
    EXPECT_EQ(s.EntryNamed("Gap").floatParam->GetDefaultValue(), -12.0f);
    EXPECT_TRUE(s.EntryNamed("Flag").boolParam->GetValue());

    // Colours show their value, alphas and integers a readout, switches a check box.
    UI::ListBox& list = s.List();
    EXPECT_EQ(list.GetItem(0)->GetShownText().StdString(), "AccentColor: 0xA0B0C0 (alpha: 0x80)");
    EXPECT_EQ(list.GetItem(5)->GetShownText().StdString(), "accentColor: 0x102030");
    EXPECT_TRUE(list.GetItem(1)->GetCheckBox());
    EXPECT_TRUE(list.GetItem(2)->GetScrubText());
    EXPECT_TRUE(list.GetItem(4)->GetScrubText());

    struct Case {
        const char* pattern;
        std::vector<std::string> items;
    };
    const Case cases[] = {
        {"acc", {"AccentColor", "accentColor"}},
        {"COLOR", {"AccentColor", "accentColor"}},
        {"/", {"Knob/Ring"}},
        {"zz", {}},
        {"", all},
    };
    for (const Case& c : cases) {
        s.editor->GetSearchEdit()->SetText(String(c.pattern));
        EXPECT_EQ(s.Items(), c.items) << c.pattern;
    }
}

// Auto-select takes in every colour of the same 32 bits, and the buttons follow what is selected.
TEST(PaletteEditor, SelectionDrivesAutoSelectButtonsAndCount)
{
    EditorScene s;
    s.Live().SetColor(String("A"), 0xFF112233u);
    s.Live().SetColor(String("B"), 0xFF112233u);
    s.Live().SetColor(String("C"), 0x80112233u);
    s.Live().SetColor(String("D"), 0xFF112233u);
    s.Live().SetColor(String("E"), 0xFF445566u);
    s.Live().SetAlpha(String("Fade"), 3);
    s.Open();
    const auto enabled = [&](const char* name) { return s.Button(name).IsEnabled(); };
    EXPECT_FALSE(enabled("Color Set PushButton"));
    EXPECT_FALSE(enabled("Color Grab PushButton"));
    EXPECT_FALSE(enabled("Color Reset PushButton"));

    s.Select("A");
    EXPECT_EQ(s.Selected(), (std::vector<std::string>{"A", "B", "D"}));
    EXPECT_EQ(s.Text(s.editor->GetCountLabel()), "3 colors selected");
    EXPECT_TRUE(enabled("Color Set PushButton"));
    EXPECT_TRUE(enabled("Color Grab PushButton"));
    EXPECT_TRUE(enabled("Color Reset PushButton"));

    // Off, one colour counts as none in the label; only the alpha leaves Reset item alone enabled.
    s.editor->GetAutoSelectCheckBox()->SetValue(false);
    s.List().ClearSelection();
    for (const char* name : {"A", "B", "D"})
        s.Select(name, false);
    s.Select("E");
    EXPECT_EQ(s.Selected(), (std::vector<std::string>{"E"}));
    EXPECT_EQ(s.Text(s.editor->GetCountLabel()), "");
    s.Select("E", false);
    s.Select("Fade");
    EXPECT_FALSE(enabled("Color Set PushButton"));
    EXPECT_FALSE(enabled("Color Grab PushButton"));
    EXPECT_TRUE(enabled("Color Reset PushButton"));
}

// The picker follows the selection without writing it; its own edits write every selected colour
// into the live palette, Cancel puts back what the selection held, Accept keeps the edit.
TEST(PaletteEditor, ColourPickerEditsCancelAndAccept)
{
    EditorScene s;
    s.Live().SetColor(String("Red"), 0xFFFF0000u);
    s.Live().SetColor(String("Blue"), 0xFF0000FFu);
    s.Open();
    UI::ColorPicker* picker = s.editor->GetColorPicker();
    ASSERT_TRUE(picker);
    ASSERT_TRUE(s.editor->GetColorPickerHost());
    EXPECT_FALSE(s.editor->GetColorPickerHost()->IsVisible());
    s.Select("Red");
    s.Select("Blue");
    EXPECT_EQ(s.Live().GetColor(String("Red")).value, 0xFFFF0000u);
    EXPECT_EQ(s.Live().GetColor(String("Blue")).value, 0xFF0000FFu);
    EXPECT_EQ(picker->GetPickedColor(), 0xFFFF0000u); // the last selected colour in list order
    EXPECT_FALSE(s.editor->IsPaletteChanged());

    s.Button("Color Set PushButton").Click();
    EXPECT_TRUE(s.editor->GetColorPickerHost()->IsVisible());
    EXPECT_EQ(picker->GetPickedColor(), 0xFF0000FFu); // the first selected in list order

    picker->GetAlphaEdit()->SetText(String("FF"));
    picker->GetColorEdit()->SetTextFromUser(String("00FF00"));
    EXPECT_EQ(s.Live().GetColor(String("Red")).value, 0xFF00FF00u);
    EXPECT_EQ(s.Live().GetColor(String("Blue")).value, 0xFF00FF00u);
    EXPECT_EQ(s.List().GetItem(1)->GetShownText().StdString(), "Red: 0x00FF00");
    EXPECT_TRUE(s.editor->IsPaletteChanged());

    picker->GetRejectButton()->Click();
    EXPECT_EQ(s.Live().GetColor(String("Red")).value, 0xFFFF0000u);
    EXPECT_EQ(s.Live().GetColor(String("Blue")).value, 0xFF0000FFu);
    EXPECT_EQ(s.EntryNamed("Blue").color.value, 0xFF0000FFu);

    s.Button("Color Set PushButton").Click();
    picker->GetColorEdit()->SetTextFromUser(String("123456"));
    picker->GetAcceptButton()->Click();
    picker->GetRejectButton()->Click(); // nothing left to restore
    EXPECT_EQ(s.Live().GetColor(String("Red")).value, 0xFF123456u);
}

// Values edited in the list reach the palette rounded half away from zero; Reset item returns the
// selected entries to the values the editor opened with, Reset all every entry and clears the
// saved palette.
TEST(PaletteEditor, EntryValuesAndResets)
{
    EditorScene s;
    s.Live().SetAlpha(String("Fade"), 10);
    s.Live().SetInt(String("Gap"), 2);
    s.Live().SetBool(String("Lit"), false);
    s.Live().SetColor(String("Back"), 0xFF010101u);
    s.Open();
    s.EntryNamed("Fade").floatParam->SetValue(100.5f);
    s.EntryNamed("Gap").floatParam->SetValue(-3.5f);
    s.EntryNamed("Lit").boolParam->SetValue(true);
    EXPECT_EQ(s.Live().GetAlpha(String("Fade")).value, 101);
    EXPECT_EQ(s.Live().GetInt(String("Gap")).value, -4);
    EXPECT_TRUE(s.Live().GetBool(String("Lit")).value);
    EXPECT_EQ(s.EntryNamed("Gap").intValue.value, -4);
    s.EntryNamed("Gap").floatParam->SetValue(2e9f); // clamped to the float-exact range
    EXPECT_EQ(s.Live().GetInt(String("Gap")).value, 8388607);

    s.Select("Fade");
    s.Select("Back");
    s.editor->GetColorPicker()->GetColorEdit()->SetTextFromUser(String("FFFFFF"));
    EXPECT_EQ(s.Live().GetColor(String("Back")).value, 0xFFFFFFFFu);
    s.Button("Color Reset PushButton").Click();
    EXPECT_EQ(s.Live().GetAlpha(String("Fade")).value, 10);
    EXPECT_EQ(s.Live().GetColor(String("Back")).value, 0xFF010101u);
    EXPECT_EQ(s.Live().GetInt(String("Gap")).value, 8388607); // not selected
    EXPECT_TRUE(s.Live().GetBool(String("Lit")).value);

    s.canvas.SaveCustomPalette(*s.store, String("Palette/CustomPaletteEnable"), String("Palette"));
    s.Button("Reset PushButton").Click();
    EXPECT_EQ(s.Live().GetInt(String("Gap")).value, 2);
    EXPECT_FALSE(s.Live().GetBool(String("Lit")).value);
    EXPECT_FALSE(s.store->GetBool(String("Palette/CustomPaletteEnable"), true));
    EXPECT_EQ(s.store->GetString(String("Palette/Int.Gap"), String("gone")).StdString(), "gone");
}

// Changes reach every window of the canvas on the next 250 ms tick, once.
TEST(PaletteEditor, WindowsHearOfChangesOnTheNextTick)
{
    EditorScene s;
    s.Live().SetAlpha(String("Fade"), 10);
    s.Open();
    s.ticks.Advance(250);
    EXPECT_EQ(s.PaletteNotices(), 0); // nothing changed yet
    s.ticks.Advance(100);
    s.EntryNamed("Fade").floatParam->SetValue(20.0f);
    s.ticks.Advance(149);
    EXPECT_EQ(s.PaletteNotices(), 0);
    s.ticks.Advance(1);
    EXPECT_EQ(s.PaletteNotices(), 1);
    EXPECT_FALSE(s.editor->IsPaletteChanged());
    s.ticks.Advance(500);
    EXPECT_EQ(s.PaletteNotices(), 1);
}

// Find selects the entries of the colour under the pointer, of a neighbour when the centre matches
// nothing, never an entry the search hides, and nothing when no colour matches.
TEST(PaletteEditor, FindSelectsEntriesOfTheColourUnderThePointer)
{
    EditorScene s;
    s.Live().SetColor(String("Orange"), 0xFFFF8000u);
    s.Live().SetColor(String("Orange Faded"), 0x40FF8000u); // matches once made opaque
    s.Live().SetColor(String("Teal"), 0xFF008080u);
    s.Live().SetColor(String("Hidden Teal"), 0xFF008080u);
    s.Live().SetAlpha(String("Orange Alpha"), 5);
    s.Open();
    s.SetScreen({{{10, 10}, 0xFF8000u}, {{51, 49}, 0x008080u}});
    s.Select("Orange Alpha");

    s.Press("Color Find PushButton");
    EXPECT_EQ(s.editor->GetEyedropperMode(), PaletteEditor::FindColor);
    EXPECT_EQ(s.frame.GetCaptureWindow(), s.editor);
    EXPECT_TRUE(s.Button("Color Find PushButton").IsPressed());
    EXPECT_EQ(s.editor->GetCursor().GetShape(), UI::Cursor::Cross);
    s.MoveTo({10, 10});
    EXPECT_EQ(s.Selected(), (std::vector<std::string>{"Orange", "Orange Faded"}));
    EXPECT_EQ(s.Text(s.editor->GetColorText()), "0xFF8000");
    EXPECT_TRUE(s.editor->GetSwatch()->IsVisible());
    EXPECT_EQ(s.editor->GetSwatch()->GetStoredColor(), 0xFFFF8000u);

    s.Release();
    s.editor->GetSearchEdit()->SetText(String("o"));
    EXPECT_EQ(s.Items(), (std::vector<std::string>{"Orange", "Orange Alpha", "Orange Faded"}));
    s.Select("Orange");
    s.Press("Color Find PushButton");
    s.MoveTo({50, 50}); // the teal pixel is a neighbour, and no listed entry has it
    EXPECT_TRUE(s.Selected().empty());
    EXPECT_EQ(s.Text(s.editor->GetColorText()), "0x008080");

    s.editor->GetSearchEdit()->SetText(String());
    s.MoveTo({50, 50});
    EXPECT_EQ(s.Selected(), (std::vector<std::string>{"Hidden Teal", "Teal"}));
    s.MoveTo({300, 300});
    EXPECT_TRUE(s.Selected().empty());
    EXPECT_EQ(s.Text(s.editor->GetColorText()), "0x808080");

    // The release ends the drag wherever the pointer is.
    s.Release();
    EXPECT_EQ(s.editor->GetEyedropperMode(), PaletteEditor::NoEyedropper);
    EXPECT_EQ(s.frame.GetCaptureWindow(), nullptr);
    EXPECT_FALSE(s.Button("Color Find PushButton").IsPressed());
    EXPECT_FALSE(s.editor->GetSwatch()->IsVisible());
    EXPECT_EQ(s.Text(s.editor->GetColorText()), "");
    EXPECT_EQ(s.editor->GetCursor().GetShape(), UI::Cursor::Arrow);
}

// Grab writes the pixel into the selected colours (Cancel in the picker puts them back); with
// nothing selected it only shows the colour; a pixel that cannot be read changes nothing.
TEST(PaletteEditor, GrabSetsSelectedColoursFromTheScreen)
{
    EditorScene s;
    s.Live().SetColor(String("One"), 0xFF000001u);
    s.Live().SetColor(String("Two"), 0xFF000002u);
    s.Open();
    s.SetScreen({{{5, 5}, 0xFF8000u}});

    // Disabled without a selection: a press passes it by.
    s.Press("Color Grab PushButton");
    EXPECT_EQ(s.editor->GetEyedropperMode(), PaletteEditor::NoEyedropper);

    s.Select("One");
    s.Press("Color Grab PushButton");
    EXPECT_EQ(s.editor->GetEyedropperMode(), PaletteEditor::GrabColor);
    s.MoveTo({5, 5});
    EXPECT_EQ(s.Live().GetColor(String("One")).value, 0xFFFF8000u);
    EXPECT_EQ(s.Live().GetColor(String("Two")).value, 0xFF000002u);
    EXPECT_EQ(s.Text(s.editor->GetColorText()), "0xFF8000");
    s.platform->SetScreenPixels(nullptr);
    s.MoveTo({6, 6});
    EXPECT_EQ(s.Live().GetColor(String("One")).value, 0xFFFF8000u);
    s.Release();
    s.editor->GetColorPicker()->GetRejectButton()->Click();
    EXPECT_EQ(s.Live().GetColor(String("One")).value, 0xFF000001u);

    // A find drag deselects everything; a grab that then starts changes nothing but the swatch.
    s.SetScreen({{{5, 5}, 0xFF8000u}});
    s.Press("Color Find PushButton");
    s.MoveTo({5, 5});
    s.Release();
    ASSERT_TRUE(s.Selected().empty());
    s.Press("Color Grab PushButton");
    s.MoveTo({5, 5});
    EXPECT_EQ(s.Live().GetColor(String("One")).value, 0xFF000001u);
    EXPECT_EQ(s.Live().GetColor(String("Two")).value, 0xFF000002u);
    EXPECT_EQ(s.Text(s.editor->GetColorText()), "0xFF8000");
    s.Release();
}

// Save and Load go through the settings store; a right click on Save copies the palette as code,
// only with Ctrl, Shift and Alt held.
TEST(PaletteEditor, SaveLoadAndCodeExport)
{
    EditorScene s;
    s.Live().SetColor(String("Back"), 0xFF010203u);
    s.Live().SetInt(String("Gap"), 4);
    s.Open();
    s.Button("Save PushButton").Click();
    EXPECT_EQ(s.store->GetString(String("Palette/Color.Back"), String()).StdString(), "#010203");

    s.store->SetString(String("Palette/Color.Back"), String("#0A0B0C"));
    s.Button("Load PushButton").Click();
    EXPECT_EQ(s.Live().GetColor(String("Back")).value, 0xFF0A0B0Cu);
    EXPECT_EQ(s.EntryNamed("Back").color.value, 0xFF0A0B0Cu);
    EXPECT_EQ(s.List().GetItem(0)->GetShownText().StdString(), "Back: 0x0A0B0C");
    EXPECT_EQ(s.PaletteNotices(), 1); // at once, not on the tick

    UI::SimplePushButton& save = s.Button("Save PushButton");
    const UI::Rect r = save.GetFrameRect();
    const auto rightClick = [&] {
        s.frame.HandleMouseMessage(UI::RightMouseDown, {r.left + 3, r.top + 3}, UI::RightButtonModifier, 0, 0);
        s.frame.HandleMouseMessage(UI::RightMouseUp, {r.left + 3, r.top + 3}, 0, 0, 0);
    };
    Platform::Clipboard::Replace({});
    UI::Native::PlatformSupportFactoryHeadless::Keys keys;
    keys.control = keys.shift = true;
    s.platform->SetKeys(keys);
    rightClick();
    EXPECT_FALSE(Platform::Clipboard::IsFormatAvailable(Platform::Clipboard::kTextFormat));
    keys.alt = true;
    s.platform->SetKeys(keys);
    rightClick();
    const std::string code = UI::PalettePersistence::MakePaletteCode(s.Live()).StdString();
    std::vector<std::uint8_t> expected(code.begin(), code.end());
    expected.push_back(0);
    EXPECT_EQ(Platform::Clipboard::GetData(Platform::Clipboard::kTextFormat), expected);
    EXPECT_NE(code.find("SetInt( \"Gap\", 4 );"), std::string::npos);
}

// The canvas opens one editor in its own host window and shows that one again on later requests.
TEST(PaletteEditor, CanvasOpensOneEditorWindow)
{
    WidgetTest::HeadlessServices services;
    UI::ManualTimerTickSource ticks;
    UI::TimerTickSource* previous = UI::GetTimerTickSource();
    UI::SetTimerTickSource(&ticks);
    {
        UI::Canvas canvas;
        canvas.GetPalette()->SetColor(String("Back"), 0xFF000000u);
        UI::Canvas::SetPaletteEditorOpener(nullptr);
        canvas.ShowPaletteEditor(nullptr);
        EXPECT_EQ(canvas.GetPaletteEditorHost(), nullptr);

        PaletteEditor::Show(canvas, nullptr);
        auto* host = dynamic_cast<UI::Native::HostWindow*>(canvas.GetPaletteEditorHost());
        ASSERT_TRUE(host);
        EXPECT_EQ(host->GetTitle().StdString(), "Palette Editor");
        EXPECT_EQ(host->GetMinimumWidth(), 410);
        EXPECT_EQ(host->GetMinimumHeight(), 250);
        EXPECT_TRUE(host->IsVisible());
        auto* editor = dynamic_cast<PaletteEditor*>(host->GetFrame()->GetRootWindow());
        ASSERT_TRUE(editor);
        EXPECT_EQ(editor->GetEntries().size(), 1u);
        EXPECT_EQ(editor->GetEnableKey().StdString(), "Palette/CustomPaletteEnable");
        EXPECT_EQ(editor->GetPaletteKey().StdString(), "Palette");

        host->RequestClose();
        EXPECT_FALSE(host->IsVisible());
        canvas.ShowPaletteEditor(nullptr);
        EXPECT_EQ(canvas.GetPaletteEditorHost(), host);
        EXPECT_TRUE(host->IsVisible());
    }
    UI::SetTimerTickSource(previous);
}

} // namespace

} // namespace PaletteEditorTests
