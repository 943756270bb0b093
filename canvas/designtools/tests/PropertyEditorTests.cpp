/*
 * Drives the property editor headlessly and checks what its controls show and what they write.
 * EditorScene holds the target windows, a design aid and the editor; a test selects windows
 * through the aid, finds a row by property name, then types, clicks or chooses, with scripted
 * answers in place of text entries, menus and file dialogs. Results are read from the windows,
 * which keep a layout value (defaultValue, with an overridden flag) apart from a live value. Rows
 * are reused from one selection to the next, so helpers look them up again by label.
 */
#include "canvas/designtools/PropertyEditor.h"

#include "XqBase/Util/ResourceManager.h"
#include "canvas/composite/ColorPicker.h"
#include "canvas/controls/ComboBox.h"
#include "canvas/controls/PushButton.h"
#include "canvas/controls/SimplePushButton.h"
#include "canvas/core/tests/WindowFixture.h"
#include "canvas/design/Design.h"
#include "canvas/design/tests/QuietAidLink.h"
#include "canvas/designtools/DesignAid.h"
#include "canvas/layout/LayoutFileLoader.h"
#include "canvas/native/HostWindow.h"
#include "canvas/native/NativeMenu.h"
#include "canvas/native/PlatformSupport.h"
#include "canvas/widgets/ScrollView.h"
#include "canvas/widgets/SimpleEdit.h"
#include "canvas/widgets/Text.h"
#include "canvas/widgets/tests/InPlaceEntryScript.h"
#include "controller/ParamConfigFile.h"
#include "controller/ParamMemory.h"
#include "controller/Properties/StyleSheet.h"
#include "tools/testsupport/IsolatedRegistry.h"
#include "tools/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace PropertyEditorTests {

namespace {

using CanvasTest::TestWindow;
using UI::PropertyEditor;
using XqCore::Private::String;

// The UTF-8 bytes of an ellipsis in brackets, the text an edit or a variable box shows when the
// edited windows disagree.
const std::string kMixed = "[\xE2\x80\xA6]";

// A canvas with a style sheet, a frame of target windows, the design aid and the editor in a
// headless host window of its own. The in-place entry is scripted.
struct EditorScene {
    // Settings (the override folder, host geometry) go to a registry of the tests' own.
    struct Isolated {
        // As the first member it is constructed before the canvas and the host window, which take
        // settings, so those already see the tests' registry.
        Isolated() { (void)XqTest::IsolatedRegistryRoots(); }
    } isolated;
    WidgetTest::InPlaceEntryScript entry;
    UI::Canvas canvas;
    CanvasTest::FakeHost aidHost;
    UI::Frame aidFrame{&canvas};
    CanvasTest::FakeHost hostA;
    UI::Frame frameA{&canvas};
    UI::DesignAid* aid = nullptr;
    // Declared after the canvas and both frames, so it is destroyed before them, and the editor
    // inside it goes while they still exist.
    std::unique_ptr<UI::Native::HostWindow> editorHost;
    PropertyEditor* editor = nullptr;
    int edits = 0;

    explicit EditorScene(const char* styleSheet = nullptr)
    {
        if (styleSheet) {
            auto sheet = std::make_shared<Util::StyleSheet>(&canvas.GetPropertySerializer());
            EXPECT_TRUE(sheet->AddPropertiesFromJSONString(styleSheet, &canvas.GetPropertySerializer()));
            canvas.SetStyleSheet(sheet);
        }
        CanvasTest::AttachFrame(aidFrame, aidHost);
        CanvasTest::AttachFrame(frameA, hostA);
        aid = new UI::DesignAid(&aidFrame);
        // Counts signals, not commits: one commit on three windows adds 3.
        aid->PropertiesEditedSignal().Connect(*aid, [this] { ++edits; });
        editorHost = UI::Native::PlatformSupport::CreateHostWindow(&canvas, String("Property Editor Host Window"),
                                                                  nullptr, canvas.GetSettings().get());
        editor = new PropertyEditor(editorHost->GetFrame(), aid);
        editorHost->GetFrame()->SetFrameRect({0, 799, 0, 599});
    }

    TestWindow* Make(const char* name, UI::Window* parent = nullptr)
    {
        return new TestWindow(&frameA, parent, name);
    }
    // Hands the aid each window's design interface in the order given, which is also the order the
    // windows combo box lists them in.
    void Select(const std::vector<UI::Window*>& windows)
    {
        UI::DesignAid::Selection selection;
        for (UI::Window* w : windows)
            selection.push_back(w->GetDesignInterface());
        aid->SetSelection(selection);
    }

    // Looks among the editor's children first and then inside the scroll view that holds the rows.
    // Returns null both for an unknown name and for a window that is not a T, since dynamic_cast
    // covers the two cases.
    template <class T = UI::Window> T* Child(const char* name) const
    {
        UI::Window* found = editor->FindChild(String(name));
        if (!found)
            found = editor->FindChild(String("PropertiesScrollView"))->FindChild(String(name));
        return dynamic_cast<T*>(found);
    }
    template <class T = UI::Window> T* RowWindow(const char* pattern, unsigned row) const
    {
        const std::string name = String(pattern).Arg(String::NumberUInt(row, 10)).StdString();
        return Child<T>(name.c_str());
    }
    // A window the scroll view lists as an item is judged by that item's included flag; IsVisible
    // is asked only for windows outside the list.
    bool Shown(UI::Window* window) const
    {
        for (const UI::ScrollView::Item& item : Child<UI::ScrollView>("PropertiesScrollView")->GetItems())
            if (item.window == window)
                return item.included;
        return window->IsVisible();
    }
    // The row whose label names the property; -1 when no row shows it.
    int RowOf(const char* property) const
    {
        for (unsigned row = 0; row < PropertyEditor::kRowCount; ++row) {
            auto* label = RowWindow<UI::SimpleEdit>("Property Edit Label %1", row);
            // The prefix runs up to " (", so asking for "Color" matches "Color (Color)" but not a
            // longer name that merely begins with Color. Rows not shown are passed over whatever
            // their label says.
            if (Shown(label) && label->GetText().StdString().rfind(std::string(property) + " (", 0) == 0)
                return static_cast<int>(row);
        }
        return -1;
    }
    // Null when no shown row has the property. The pointer names a row slot rather than a
    // property, so it may serve another property after the selection changes.
    UI::SimpleEdit* Edit(const char* property, bool live = false) const
    {
        const int row = RowOf(property);
        return row < 0 ? nullptr
                       : RowWindow<UI::SimpleEdit>(live ? "Live Property Edit %1" : "Property Edit %1",
                                                   static_cast<unsigned>(row));
    }
    // Commits `text` in the property's edit as if typed.
    void Type(const char* property, const char* text, bool live = false)
    {
        UI::SimpleEdit* edit = Edit(property, live);
        ASSERT_NE(edit, nullptr) << property;
        // The answer is scripted first because BeginEdit asks for it. The ASSERT above leaves only
        // this helper, so a test goes on after a missing row.
        entry.Type(text);
        edit->BeginEdit();
    }
};

unsigned DefaultColor(UI::Window* w)
{
    // The window must have a Color property, since the entry is used unchecked. A stored value of
    // another type gives 0, because any_cast on a pointer returns null instead of throwing.
    const Util::PropertyHolder::PropertyEntry* entry = w->FindProperty(String("Color"));
    const unsigned* value = boost::any_cast<unsigned>(&entry->second.defaultValue);
    return value ? *value : 0u;
}
// True once a value has been set over the style sheet, as an edit in the layout column does; live
// edits leave it false.
bool Overridden(UI::Window* w, const char* property)
{
    return w->FindProperty(String(property))->second.styleSheetOverridden;
}

TEST(PropertyEditor, ThreeWindowsShowMixedValuesAndOneEditWritesAllThree)
{
    EditorScene scene;
    UI::Window* a = scene.Make("a");
    UI::Window* b = scene.Make("b");
    UI::Window* c = scene.Make("c");
    // Layout values differ for the serialized column, current values for the live one.
    Util::PropertySerializer& serializer = scene.canvas.GetPropertySerializer();
    // Only a gets a layout colour, which is enough to make that column mixed. It comes before the
    // SetColor calls so that they have the last word on the current values.
    serializer.DeserializeProperty(*a, String("Color"), String("Color"), String("102030")).Release();
    a->SetColor(0xFF010101u);
    b->SetColor(0xFF020202u);
    c->SetColor(0xFF030303u);
    scene.Select({a, b, c});

    auto* combo = scene.Child<UI::ComboBox>("Selected Windows ComboBox");
    // One entry for the whole selection plus one for each of the three windows, so window n,
    // counted from 0, sits at index n + 1.
    ASSERT_EQ(combo->items.size(), 4u);
    EXPECT_EQ(combo->items[0].StdString(), "All selected windows (3)");
    EXPECT_EQ(combo->items[3].StdString(), "c");
    EXPECT_TRUE(combo->IsVisible());
    EXPECT_EQ(scene.Edit("Color")->GetText().StdString(), kMixed);
    EXPECT_EQ(scene.Edit("Color", true)->GetText().StdString(), kMixed);
    EXPECT_EQ(scene.Edit("Alpha")->GetText().StdString(), "255");

    // Committing the mixed text unchanged applies nothing.
    scene.Type("Color", kMixed.c_str());
    EXPECT_EQ(scene.edits, 0);
    EXPECT_FALSE(Overridden(b, "Color"));

    scene.Type("Color", "C0FFEE");
    EXPECT_EQ(scene.edits, 3);
    for (UI::Window* w : {a, b, c}) {
        // Six digits leave the alpha at FF, so "C0FFEE" is stored as 0xFFC0FFEE.
        EXPECT_EQ(DefaultColor(w), 0xFFC0FFEEu) << w->GetName().StdString();
        EXPECT_TRUE(Overridden(w, "Color"));
    }
    EXPECT_EQ(scene.Edit("Color")->GetText().StdString(), "C0FFEE");
    EXPECT_TRUE(scene.Shown(scene.RowWindow<UI::Window>("Clear Property Button %1", scene.RowOf("Color"))));

    // The live column sets the value only.
    scene.Type("Alpha", "77", true);
    for (UI::Window* w : {a, b, c}) {
        EXPECT_EQ(w->GetValue<unsigned int>(String("Alpha")).ValueOr(0u), 77u);
        EXPECT_FALSE(Overridden(w, "Alpha"));
    }
    EXPECT_EQ(scene.Edit("Alpha", true)->GetText().StdString(), "77");
}

TEST(PropertyEditor, TheWindowsComboBoxNarrowsTheEditToOneWindow)
{
    EditorScene scene;
    UI::Window* a = scene.Make("a");
    UI::Window* b = scene.Make("b");
    scene.Select({a, b});
    auto* combo = scene.Child<UI::ComboBox>("Selected Windows ComboBox");

    // Index 0 is the whole selection, 1 is a and 2 is b, so the next edit reaches b alone although
    // both stay selected.
    combo->ChooseItem(2);
    scene.Type("Alpha", "10", true);
    EXPECT_EQ(a->GetValue<unsigned int>(String("Alpha")).ValueOr(0u), 255u);
    EXPECT_EQ(b->GetValue<unsigned int>(String("Alpha")).ValueOr(0u), 10u);

    combo->ChooseItem(0);
    EXPECT_EQ(scene.Edit("Alpha", true)->GetText().StdString(), kMixed);
    scene.Type("Alpha", "20", true);
    EXPECT_EQ(a->GetValue<unsigned int>(String("Alpha")).ValueOr(0u), 20u);
    EXPECT_EQ(b->GetValue<unsigned int>(String("Alpha")).ValueOr(0u), 20u);
}

TEST(PropertyEditor, ACommitAfterTheSelectionMovedIsDropped)
{
    EditorScene scene;
    UI::Window* a = scene.Make("a");
    UI::Window* b = scene.Make("b");
    scene.Select({a});
    UI::SimpleEdit* edit = scene.Edit("Alpha", true);
    ASSERT_NE(edit, nullptr);
    // Runs inside BeginEdit, while the entry is still open. It moves the selection from a to b and
    // then commits "5", so the editor has to notice that the text was meant for a window no longer
    // shown.
    scene.entry.answerer = [&](UI::Native::NativeTextEntry& typed) {
        scene.Select({b});
        typed.text = String("5");
        return static_cast<unsigned>(UI::Native::TextEntryCommittedWithEnter);
    };
    edit->BeginEdit();
    EXPECT_EQ(a->GetValue<unsigned int>(String("Alpha")).ValueOr(0u), 255u);
    EXPECT_EQ(b->GetValue<unsigned int>(String("Alpha")).ValueOr(0u), 255u);
    // The same edit now shows b, whose untouched Alpha is also 255; the typed 5 is neither written
    // nor left on display.
    EXPECT_EQ(edit->GetText().StdString(), "255");
    EXPECT_EQ(scene.edits, 0);
}

// A designable object without properties, such as a view of another framework.
class WithoutProperties : public TestWindow {
public:
    struct Design : UI::Window::DesignInterface {
        using UI::Window::DesignInterface::DesignInterface;
        Util::PropertyHolder* GetPropertyHolder() override { return nullptr; }
    };
    WithoutProperties(UI::Frame* frame, const char* name) : TestWindow(frame, nullptr, name)
    {
        ReplaceDesignInterface(std::make_unique<Design>(this));
    }
};

TEST(PropertyEditor, SelectionTextsAndTheEmptyState)
{
    EditorScene scene;
    auto* text = scene.Child<UI::Text>("Selected Window Text");
    EXPECT_EQ(text->GetText().StdString(), "No windows selected");
    EXPECT_TRUE(text->IsVisible());
    EXPECT_FALSE(scene.Child("Selected Windows ComboBox")->IsVisible());
    EXPECT_FALSE(scene.Child("No Editable Properties Text")->IsVisible());
    EXPECT_TRUE(scene.Child("PropertiesScrollView")->IsVisible());
    EXPECT_EQ(scene.RowOf("Color"), -1);

    UI::Window* a = scene.Make("knob");
    scene.Select({a});
    EXPECT_EQ(text->GetText().StdString(), "knob  (Type: CanvasTest::TestWindow)");
    // Rows come in byte order of the names.
    EXPECT_LT(scene.RowOf("Alpha"), scene.RowOf("Color"));
    EXPECT_LT(scene.RowOf("Class"), scene.RowOf("Color"));
    EXPECT_EQ(scene.RowWindow<UI::SimpleEdit>("Property Edit Label %1", scene.RowOf("Alpha"))->GetText().StdString(),
              "Alpha (UInt)");

    // Nothing common to show: the note stands in for the rows.
    auto* opaque = new WithoutProperties(&scene.frameA, "view");
    // A row needs a property that every selected window has. The second window offers none, so
    // even the properties of the first disappear.
    scene.Select({a, opaque});
    EXPECT_EQ(scene.RowOf("Alpha"), -1);
    EXPECT_TRUE(scene.Child("No Editable Properties Text")->IsVisible());
    EXPECT_FALSE(scene.Child("PropertiesScrollView")->IsVisible());
    scene.Select({a});
    EXPECT_FALSE(scene.Child("No Editable Properties Text")->IsVisible());
    EXPECT_TRUE(scene.Child("PropertiesScrollView")->IsVisible());
}

TEST(PropertyEditor, OnlyTheFirstRowsInByteOrderAreShown)
{
    EditorScene scene;
    UI::Window* a = scene.Make("a");
    // The suffix runs from 100 to 199, always three digits, so byte order and number order agree
    // for these names. With the window's own properties they outnumber the rows.
    for (int i = 0; i < 100; ++i)
        a->AddProperty(String("p%1").Arg(String::NumberUInt(100u + static_cast<unsigned>(i), 10)), String("Int"), i);
    std::vector<std::string> names;
    for (const auto& entry : a->GetProperties())
        names.push_back(entry.first.StdString());
    std::sort(names.begin(), names.end());
    ASSERT_GT(names.size(), PropertyEditor::kRowCount);
    scene.Select({a});
    auto label = [&](unsigned row) {
        return scene.RowWindow<UI::SimpleEdit>("Property Edit Label %1", row)->GetText().StdString();
    };
    EXPECT_EQ(label(0).rfind(names[0] + " (", 0), 0u);
    // 95 and 96 are the last row and the first name left out, which fixes kRowCount at 96; another
    // row count means changing both numbers here.
    EXPECT_EQ(label(95).rfind(names[95] + " (", 0), 0u);
    EXPECT_EQ(scene.RowOf(names[96].c_str()), -1);
}

// Tab walks every row's layout edit top to bottom, then every live edit.
TEST(PropertyEditor, TabWalksTheLayoutColumnThenTheLiveColumn)
{
    EditorScene scene;
    std::vector<UI::Window*> expected;
    // The pattern is the outer loop, which puts all layout edits before the first live edit. No
    // window is selected, so rows count in the tab order even while they show no property.
    for (const char* pattern : {"Property Edit %1", "Live Property Edit %1"})
        for (unsigned row = 0; row < PropertyEditor::kRowCount; ++row) {
            UI::Window* edit = scene.RowWindow(pattern, row);
            ASSERT_NE(edit, nullptr) << pattern << row;
            // Where an edit passes its focus to a delegate, the tab order is expected to list the
            // delegate instead.
            expected.push_back(edit->GetFocusDelegate() ? edit->GetFocusDelegate() : edit);
        }
    // Whole lists are compared, so a button or combo box that entered the tab order would fail the
    // test too.
    EXPECT_EQ(scene.editor->GetFrame()->GetTabOrder(), expected);
}

// Tinted reaches its colour through the variable warm, so a window of that class gets 0xFFAA5500.
// Nothing in the sheet uses accent, which leaves it for the test to choose.
constexpr const char* kSheet = R"json({
  "Variables": {"accent": "112233", "warm": "AA5500"},
  "Classes": [{"ClassName": "Tinted", "Properties": [
    {"PropertyName": "Color", "PropertyType": "Color", "Value": "var(warm)"}]}]
})json";

TEST(PropertyEditor, AVariableKeepsItsReferenceAndNoneRemovesIt)
{
    EditorScene scene(kSheet);
    UI::Window* a = scene.Make("a");
    UI::Window* b = scene.Make("b");
    scene.Select({a, b});
    // a and b have the same properties, so the Color row keeps this number whether one or both are
    // selected, and the controls fetched by it serve the whole test.
    const unsigned row = static_cast<unsigned>(scene.RowOf("Color"));
    auto* variables = scene.RowWindow<UI::ComboBox>("Variable ComboBox %1", row);
    // "[NONE]" comes first, then the sheet's two variables: 1 is accent and 2 is warm.
    ASSERT_EQ(variables->items.size(), 3u);
    EXPECT_EQ(variables->items[0].StdString(), "[NONE]");
    EXPECT_EQ(variables->items[1].StdString(), "accent");

    variables->ChooseItem(1);
    for (UI::Window* w : {a, b}) {
        EXPECT_EQ(DefaultColor(w), 0xFF112233u);
        EXPECT_EQ(w->FindProperty(String("Color"))->second.styleSheetVariable.value.StdString(), "var(accent)");
    }
    // The layout keeps the reference; the editor shows its value and locks the text.
    auto serialized = scene.canvas.GetPropertySerializer().SerializePropertyByName(*a, String("Color"));
    ASSERT_TRUE(serialized);
    EXPECT_EQ(std::get<2>(*serialized).StdString(), "var(accent)");
    EXPECT_EQ(scene.Edit("Color")->GetText().StdString(), "112233");
    EXPECT_FALSE(scene.Edit("Color")->IsEnabled());
    EXPECT_FALSE(scene.RowWindow<UI::Window>("Clear Property Button %1", row)->IsEnabled());
    EXPECT_EQ(variables->selection.value, 1u);
    // Each of these is a way to put in another value, so they disappear while a variable supplies
    // it.
    for (const char* hidden : {"Color Swatch %1", "Value Reporter Button %1", "KVC Menu Button %1"})
        EXPECT_FALSE(scene.Shown(scene.RowWindow<UI::Window>(hidden, row))) << hidden;

    // One window with another variable: the variable column reads mixed.
    scene.Select({a});
    scene.RowWindow<UI::ComboBox>("Variable ComboBox %1", row)->ChooseItem(2);
    scene.Select({a, b});
    EXPECT_EQ(variables->noSelectionText.StdString(), kMixed);
    EXPECT_FALSE(variables->selection.valid);

    // Removing the reference keeps the colour it last resolved to: a stays at AA5500 from warm and
    // b at 112233 from accent. That is why the pair reads as mixed below and a alone shows AA5500.
    variables->ChooseItem(0);
    for (UI::Window* w : {a, b})
        EXPECT_FALSE(w->FindProperty(String("Color"))->second.styleSheetVariable.valid);
    EXPECT_TRUE(scene.Edit("Color")->IsEnabled());
    // Mixed colours give the swatch nothing to show.
    EXPECT_FALSE(scene.Shown(scene.RowWindow<UI::Window>("Color Swatch %1", row)));
    scene.Select({a});
    EXPECT_EQ(scene.Edit("Color")->GetText().StdString(), "AA5500");
    EXPECT_TRUE(scene.Shown(scene.RowWindow<UI::Window>("Color Swatch %1", row)));
}

TEST(PropertyEditor, ClearingGivesTheStyleBackOnlyWhereTheSheetStylesTheProperty)
{
    EditorScene scene(kSheet);
    UI::Window* styled = scene.Make("styled");
    styled->AddClass(String("Tinted"));
    UI::Window* plain = scene.Make("plain");
    for (UI::Window* w : {styled, plain}) {
        scene.Select({w});
        scene.Type("Color", "010203");
        ASSERT_TRUE(Overridden(w, "Color"));
        // Both windows take the same steps. Clearing drops 010203 from styled and brings back
        // 0xFFAA5500 from var(warm), while plain has no style to go back to, so the button leaves
        // its value and flag as they were.
        scene.RowWindow<UI::SimplePushButton>("Clear Property Button %1", scene.RowOf("Color"))->Clicked.Emit();
    }
    EXPECT_FALSE(Overridden(styled, "Color"));
    EXPECT_EQ(DefaultColor(styled), 0xFFAA5500u);
    EXPECT_TRUE(Overridden(plain, "Color"));
    EXPECT_EQ(DefaultColor(plain), 0xFF010203u);
}

TEST(PropertyEditor, ANewClassTakesItsStylesAtOnce)
{
    EditorScene scene(kSheet);
    UI::Window* a = scene.Make("a");
    scene.Select({a});
    scene.Type("Class", "Tinted");
    EXPECT_EQ(DefaultColor(a), 0xFFAA5500u);
    EXPECT_EQ(scene.Edit("Color")->GetText().StdString(), "AA5500");
    EXPECT_EQ(scene.Edit("Class")->GetText().StdString(), "Tinted");
}

TEST(PropertyEditor, CancellingThePickerRestoresTheOldColour)
{
    EditorScene scene;
    UI::Window* a = scene.Make("a");
    // A colour the layout has not set: opening the picker alone must not set it.
    a->SetDefaultValue(String("Color"), 0xFF204060u);
    scene.Select({a});
    const unsigned row = static_cast<unsigned>(scene.RowOf("Color"));
    auto* swatch = scene.RowWindow<UI::PushButton>("Color Swatch %1", row);
    ASSERT_TRUE(scene.Shown(swatch));
    EXPECT_EQ(swatch->GetValue<unsigned int>(String("Fill Color")).ValueOr(0u), 0xFF204060u);

    UI::ColorPicker* picker = scene.editor->GetColorPicker();
    ASSERT_NE(picker, nullptr);
    ASSERT_FALSE(Overridden(a, "Color"));
    swatch->Clicked.Emit();
    EXPECT_TRUE(scene.editor->GetColorPickerHost()->IsVisible());
    // Opening loads the colour into the picker. If that load counted as a pick, the property would
    // become overridden without a choice having been made.
    EXPECT_FALSE(Overridden(a, "Color"));
    EXPECT_EQ(picker->GetPickedColor(), 0xFF204060u);

    picker->SetPickedColor(0x80FF0000u);
    EXPECT_EQ(DefaultColor(a), 0x80FF0000u);
    // The text is RRGGBB followed by a dot and the alpha, and the alpha is left out when it is FF:
    // 0x80FF0000 reads "FF0000.80", 0xFF204060 reads "204060".
    EXPECT_EQ(scene.Edit("Color")->GetText().StdString(), "FF0000.80");
    EXPECT_EQ(swatch->GetValue<unsigned int>(String("Fill Color")).ValueOr(0u), 0x80FF0000u);

    // Picks are written as they are made, so rejecting has to put the earlier colour back in the
    // property, the text and the swatch.
    picker->rejected.Emit();
    EXPECT_EQ(DefaultColor(a), 0xFF204060u);
    EXPECT_EQ(scene.Edit("Color")->GetText().StdString(), "204060");
    EXPECT_EQ(swatch->GetValue<unsigned int>(String("Fill Color")).ValueOr(0u), 0xFF204060u);
    // Once closed the picker no longer drives the row.
    picker->SetPickedColor(0xFF00FF00u);
    EXPECT_EQ(DefaultColor(a), 0xFF204060u);
}

TEST(PropertyEditor, AcceptingThePickerKeepsTheChosenColour)
{
    EditorScene scene;
    UI::Window* a = scene.Make("a");
    scene.Select({a});
    scene.Type("Color", "204060");
    scene.RowWindow<UI::PushButton>("Color Swatch %1", scene.RowOf("Color"))->Clicked.Emit();
    UI::ColorPicker* picker = scene.editor->GetColorPicker();
    picker->SetPickedColor(0xFF0A0B0Cu);
    picker->accepted.Emit();
    picker->SetPickedColor(0xFF00FF00u);
    EXPECT_EQ(DefaultColor(a), 0xFF0A0B0Cu);
}

TEST(PropertyEditor, ResourceAndLayoutPathsBecomeKeys)
{
    const std::vector<String> folders{String("/home/dev/Override"), String("/opt/second")};
    // Each path goes through both functions. image is the path with the folder and resource folder
    // taken off; layoutKey also loses "UI/Layout/" below an override folder and a final ".layout".
    // So "/home/dev/Override/UI/Layout/Sub/Main.layout" gives "UI/Layout/Sub/Main.layout" and then
    // "Sub/Main".
    struct Case {
        const char* path;
        const char* resourceFolder;
        const char* image;
        const char* layoutKey;
    };
    const Case cases[] = {
        {"/home/dev/Override/UI/Layout/Sub/Main.layout", "", "UI/Layout/Sub/Main.layout", "Sub/Main"},
        // The folder matches without regard to case, the resource folder follows it.
        {"/HOME/dev/override/Res/UI/Layout/Main.layout", "Res", "UI/Layout/Main.layout", "Main"},
        {"/opt/second/Res/Images/knob.png", "Res", "Images/knob.png", "Images/knob.png"},
        // Elsewhere: what follows the resource folder.
        {"/elsewhere/Res/UI/Layout/Panel.layout", "Res", "UI/Layout/Panel.layout", "UI/Layout/Panel"},
        {"/elsewhere/knob.png", "Res", "/elsewhere/knob.png", "/elsewhere/knob.png"},
        // ".layout" goes only in that case.
        {"/home/dev/Override/UI/Layout/Main.LAYOUT", "", "UI/Layout/Main.LAYOUT", "Main.LAYOUT"},
    };
    // In the path outside both folders that contains Res, only the part up to Res is cut and the
    // key keeps "UI/Layout/". Without Res in it, such a path comes back unchanged.
    for (const Case& c : cases) {
        EXPECT_EQ(PropertyEditor::ShortenResourcePath(String(c.path), folders, String(c.resourceFolder)).StdString(),
                  c.image)
            << c.path;
        EXPECT_EQ(PropertyEditor::LayoutKeyForPath(String(c.path), folders, String(c.resourceFolder),
                                                   String("UI/Layout"))
                      .StdString(),
                  c.layoutKey)
            << c.path;
    }
}

// The override folder for layout files, set through the canvas's setting and put back after.
struct OverrideFolder {
    // The destructor body resets the setting before this member is destroyed, so the canvas is not
    // left pointing at a folder on its way out. The canvas is held by reference: declare an
    // OverrideFolder after the scene that owns it.
    XqTest::TempFolder folder;
    UI::Canvas& canvas;
    explicit OverrideFolder(UI::Canvas& c) : canvas(c) { canvas.GetOverridePathSetting()->SetValue(String(folder.Path())); }
    ~OverrideFolder() { canvas.GetOverridePathSetting()->SetValue(String()); }
    // Binary mode keeps the bytes as written. A file that cannot be opened gives an empty string,
    // which callers have to test for.
    std::string Read(const std::string& relative) const
    {
        std::ifstream in(folder.Path() + "/" + relative, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
};

TEST(PropertyEditor, LayoutKeyControlsFollowTheWindowAndItsSaveMode)
{
    EditorScene scene;
    auto* keyEdit = scene.Child<UI::SimpleEdit>("Layout Key Edit");
    auto* load = scene.Child("Load Layout Button");
    auto* save = scene.Child("Save Layout Button");
    auto* mode = scene.Child<UI::Text>("Dynamic Layout Text");
    auto toolTip = [](UI::Window* w) { return w->GetValue<String>(String("ToolTip")).ValueOr(String()).StdString(); };
    // The tip names the first thing missing for a save: the override folder here, then the layout
    // key, and finally nothing.
    EXPECT_EQ(toolTip(save), "Set Resource Override Folder to specify where to save layout files");
    EXPECT_FALSE(scene.Child("Reparent Button")->IsVisible());

    UI::Window* panel = scene.Make("panel");
    scene.Select({panel});
    EXPECT_EQ(keyEdit->GetText().StdString(), "");
    EXPECT_FALSE(load->IsEnabled());
    EXPECT_FALSE(save->IsEnabled());
    EXPECT_EQ(mode->GetText().StdString(), "Dynamic layout: Save children only");
    EXPECT_EQ(toolTip(mode), "This window serializes its children's geometries, but not its own.");
    EXPECT_EQ(scene.Child<UI::SimplePushButton>("Parent Text")->GetCaptionText().StdString(), "Select Parent: none");

    OverrideFolder override(scene.canvas);
    EXPECT_EQ(toolTip(save), "Set Layout Key to save layout file");
    scene.entry.Type("Panel");
    keyEdit->BeginEdit();
    EXPECT_EQ(panel->GetLayoutKey().StdString(), "Panel");
    // Entering a key also sets the mode to SaveChildrenSeparately, and clearing the key below sets
    // it to Save; nothing here sets the mode directly.
    EXPECT_EQ(panel->GetDynamicLayout(), PropertyEditor::SaveChildrenSeparately);
    EXPECT_TRUE(load->IsEnabled());
    EXPECT_TRUE(save->IsEnabled());
    EXPECT_EQ(toolTip(save), "Save Layout File");

    scene.entry.Type("");
    keyEdit->BeginEdit();
    EXPECT_EQ(panel->GetLayoutKey().StdString(), "");
    EXPECT_EQ(panel->GetDynamicLayout(), PropertyEditor::Save);
    EXPECT_FALSE(save->IsEnabled());

    // A file chosen below the override folder names the key.
    scene.editor->SetFileChooser([&](const String& start, const String& title, const String& filter,
                                     const String& pattern) {
        EXPECT_EQ(start.StdString(), override.folder.Path() + "/");
        EXPECT_EQ(title.StdString(), "Select a layout file");
        EXPECT_EQ(filter.StdString(), "Layout Files");
        EXPECT_EQ(pattern.StdString(), "*.layout");
        // No such file is created here: the key comes from the path's text alone, which loses the
        // override folder, "UI/Layout/" and ".layout".
        return String(override.folder.Path() + "/UI/Layout/Sub/Main.layout");
    });
    scene.Child<UI::SimplePushButton>("Layout Browse Button")->Clicked.Emit();
    EXPECT_EQ(panel->GetLayoutKey().StdString(), "Sub/Main");
}

TEST(PropertyEditor, AnImageChosenBelowTheOverrideFolderBecomesAResourcePath)
{
    EditorScene scene;
    OverrideFolder override(scene.canvas);
    UI::Window* a = scene.Make("a");
    UI::Window* b = scene.Make("b");
    for (UI::Window* w : {a, b})
        w->AddProperty(String("Background"), String("Image"), String());
    scene.Select({a, b});
    const unsigned row = static_cast<unsigned>(scene.RowOf("Background"));
    auto* browse = scene.RowWindow<UI::SimplePushButton>("Resource Browse Button %1", row);
    ASSERT_TRUE(scene.Shown(browse));
    EXPECT_FALSE(scene.Shown(scene.RowWindow<UI::Window>("Resource Browse Button %1", scene.RowOf("Alpha"))));

    // The chooser below captures this by reference, so clearing it later makes the same chooser
    // return an empty path, which stands for a cancelled dialog.
    std::string answer = override.folder.Path() + "/Images/Knobs/big.png";
    scene.editor->SetFileChooser([&](const String& start, const String& title, const String& filter,
                                     const String& pattern) {
        EXPECT_EQ(start.StdString(), override.folder.Path() + "/");
        EXPECT_EQ(title.StdString(), "Select an image file");
        EXPECT_EQ(filter.StdString(), "Images");
        EXPECT_EQ(pattern.StdString(), "*.png");
        return String(answer);
    });
    browse->Clicked.Emit();
    for (UI::Window* w : {a, b}) {
        EXPECT_EQ(w->GetValue<String>(String("Background")).ValueOr(String()).StdString(), "Images/Knobs/big.png");
        EXPECT_TRUE(Overridden(w, "Background"));
    }
    // A cancelled dialog changes nothing.
    answer.clear();
    browse->Clicked.Emit();
    EXPECT_EQ(scene.Edit("Background")->GetText().StdString(), "Images/Knobs/big.png");
}

TEST(PropertyEditor, SeveralWindowsShowWhatTheyShare)
{
    EditorScene scene;
    UI::Window* root = scene.Make("root");
    UI::Window* a = scene.Make("a", root);
    UI::Window* b = scene.Make("b", root);
    UI::Window* other = scene.Make("other");
    auto* parentText = scene.Child<UI::SimplePushButton>("Parent Text");
    auto* mode = scene.Child<UI::Text>("Dynamic Layout Text");
    auto* reparent = scene.Child("Reparent Button");

    // a lies in root and other has no parent, so the parent button has no single window to select
    // and is disabled, as is the key edit.
    scene.Select({a, other});
    EXPECT_EQ(parentText->GetCaptionText().StdString(), "Multiple parents");
    EXPECT_FALSE(parentText->IsEnabled());
    EXPECT_FALSE(scene.Child("Layout Key Edit")->IsEnabled());
    EXPECT_EQ(scene.Child("Save Layout Button")->GetValue<String>(String("ToolTip")).ValueOr(String()).StdString(),
              "Set Resource Override Folder to specify where to save layout files");

    // b's mode now differs from a's, so the text names neither. Reparenting is offered but stays
    // disabled until the windows are marked as created by a layout, a few lines down.
    b->SetDynamicLayout(PropertyEditor::NoSave);
    scene.Select({a, b});
    EXPECT_EQ(parentText->GetCaptionText().StdString(), "Select Parent: root");
    EXPECT_EQ(mode->GetText().StdString(), "Multiple dynamic layouts");
    EXPECT_TRUE(reparent->IsVisible());
    EXPECT_FALSE(reparent->IsEnabled());

    a->SetCreatedByLayout(true);
    b->SetCreatedByLayout(true);
    b->SetDynamicLayout(a->GetDynamicLayout());
    // The changes above were made without the editor; selecting the same two windows again has to
    // make it read them afresh.
    scene.Select({a, b});
    EXPECT_EQ(mode->GetText().StdString(), "Dynamic layout: Save children only : Created From Layout");
    EXPECT_TRUE(reparent->IsEnabled());
}

// Design mode of the target frame hears the parent and reparent buttons; its selection goes to the
// design aid as the aid's own link would pass it.
struct AidLink : QuietAidLink {
    // Filled in once the scene exists, because the link is created first. SelectionChanged uses it
    // unchecked, so design mode must not select anything before then.
    UI::DesignAid* aid = nullptr;
    void SelectionChanged(const Selection& selection) override { aid->SetSelection(selection); }
    bool HasBeenShown() const override { return true; }
    bool IsHostShown() const override { return true; }
};

TEST(PropertyEditor, TheParentButtonSelectsThroughDesignModeAndReparentArmsIt)
{
    (void)XqTest::IsolatedRegistryRoots();
    const XqCore::Private::ConfigFileImpl store(String("SOFTWARE/Korvane"));
    store.SetBool(String("RuntimeDesignEnable"), true);
    auto link = std::make_shared<AidLink>();
    UI::Design::SetDesignAidProvider([link](UI::Canvas*) { return link; });
    // The setting, the provider and Install all come before the scene, because the frames made by
    // the scene must already have a Design as their observer.
    UI::Design::Install();
    {
        // The inner block destroys the scene, with its frames, before the maker and provider are
        // taken away below.
        EditorScene scene;
        link->aid = scene.aid;
        auto* design = dynamic_cast<UI::Design*>(scene.frameA.GetDesignObserver());
        ASSERT_NE(design, nullptr);
        // The editor's own frame never enters design mode.
        auto* own = dynamic_cast<UI::Design*>(scene.editorHost->GetFrame()->GetDesignObserver());
        ASSERT_NE(own, nullptr);
        EXPECT_TRUE(own->IsNever());

        scene.canvas.SetDesignSwitch(true);
        design->UpdateActive();
        ASSERT_TRUE(design->IsActive());
        UI::Window* root = scene.Make("root");
        UI::Window* child = scene.Make("child", root);
        child->SetCreatedByLayout(true);
        scene.Select({child});
        // The click does not go straight to the aid: design mode selects root, its link reports
        // the selection and AidLink passes it to the aid, which refreshes the editor.
        scene.Child<UI::SimplePushButton>("Parent Text")->Clicked.Emit();
        ASSERT_EQ(scene.aid->GetSelection().size(), 1u);
        EXPECT_EQ(scene.aid->GetSelection()[0], root->GetDesignInterface());
        EXPECT_EQ(scene.Child<UI::Text>("Selected Window Text")->GetText().StdString().rfind("root  (Type: ", 0), 0u);

        scene.Select({child});
        scene.Child<UI::SimplePushButton>("Reparent Button")->Clicked.Emit();
        EXPECT_TRUE(design->IsPromptActive());
        EXPECT_EQ(design->GetPromptKind(), UI::Design::PickNewParent);
    }
    // Maker, provider and setting outlive the scene, so later tests would inherit them if they
    // stayed.
    UI::Frame::SetDesignMaker(nullptr);
    UI::Design::SetDesignAidProvider(nullptr);
    store.SetBool(String("RuntimeDesignEnable"), false);
}

// Two copies of one small tree: a keyed panel with a knob inside.
struct PanelTree {
    UI::Window* panel;
    UI::Window* knob;
    // The knob has Save, so its own geometry goes into the file of the panel above it. Both trees
    // use the same names and sizes and differ only in the key, which names the file, so the two
    // files can be compared byte for byte.
    PanelTree(EditorScene& scene, const char* key)
    {
        panel = scene.Make("panel");
        panel->SetLayoutKey(String(key));
        panel->SetDynamicLayout(PropertyEditor::SaveChildrenSeparately);
        panel->SetGeometry(0, 0, 300, 200);
        knob = scene.Make("knob", panel);
        knob->SetGeometry(12, 34, 40, 40);
        knob->SetDynamicLayout(PropertyEditor::Save);
    }
};

TEST(PropertyEditor, ALayoutSavedFromTheControlsEqualsTheSameEditsMadeByCode)
{
    UI::LayoutFileLoader::Install();
    EditorScene scene;
    OverrideFolder override(scene.canvas);
    PanelTree byEditor(scene, "Edited");
    PanelTree byCode(scene, "Coded");

    scene.Select({byEditor.knob});
    scene.Type("Color", "336699.80");
    scene.Type("ToolTip", "Gain");
    // Only the knob is selected and it was given no key; the button saves the keyed panel around
    // it, into Edited.layout.
    scene.Child<UI::SimplePushButton>("Save Layout Button")->Clicked.Emit();

    Util::PropertySerializer& serializer = scene.canvas.GetPropertySerializer();
    serializer.DeserializeProperty(*byCode.knob, String("Color"), String("Color"), String("336699.80")).Release();
    serializer.DeserializeProperty(*byCode.knob, String("ToolTip"), String("String"), String("Gain")).Release();
    ASSERT_TRUE(byCode.panel->SaveLayout(false));

    const std::string edited = override.Read("UI/Layout/Edited.layout");
    const std::string coded = override.Read("UI/Layout/Coded.layout");
    ASSERT_FALSE(edited.empty());
    // Two files that both lacked the edits would also be equal, so the typed text is looked for
    // first.
    EXPECT_NE(edited.find("Gain"), std::string::npos) << edited;
    EXPECT_EQ(edited, coded);

    // Loading the panel's layout again puts the knob back where the file has it.
    int reloads = 0;
    scene.aid->LayoutReloadedSignal().Connect(*scene.aid, [&] { ++reloads; });
    byEditor.knob->SetGeometry(50, 60, 40, 40);
    scene.Select({byEditor.panel});
    scene.Child<UI::SimplePushButton>("Load Layout Button")->Clicked.Emit();
    EXPECT_EQ(byEditor.knob->GetRect().left, 12);
    EXPECT_EQ(byEditor.knob->GetRect().top, 34);
    EXPECT_EQ(reloads, 1);
}

TEST(PropertyEditor, EnumerationsUseTheComboBoxes)
{
    EditorScene scene;
    UI::Window* a = scene.Make("a");
    UI::Window* b = scene.Make("b");
    scene.Select({a, b});
    const int row = scene.RowOf("Cursor");
    ASSERT_GE(row, 0);
    auto* combo = scene.RowWindow<UI::ComboBox>("Property ComboBox %1", static_cast<unsigned>(row));
    auto* live = scene.RowWindow<UI::ComboBox>("Live Property ComboBox %1", static_cast<unsigned>(row));
    EXPECT_TRUE(scene.Shown(combo));
    EXPECT_FALSE(scene.Shown(scene.RowWindow<UI::Window>("Property Edit %1", static_cast<unsigned>(row))));
    ASSERT_GT(live->items.size(), 2u);
    ASSERT_TRUE(live->selection.valid);

    // Picks an index that differs from the present one: 2 when it is 1, otherwise 1, so 0 or 5
    // both give 1. The size check above makes index 2 exist.
    const unsigned pick = live->selection.value == 1 ? 2u : 1u;
    const String chosen = live->items[pick];
    live->ChooseItem(pick);
    for (UI::Window* w : {a, b}) {
        const auto text = scene.canvas.GetPropertySerializer().SerializeValue(
            String("Cursor"), w->FindProperty(String("Cursor"))->second.value);
        EXPECT_EQ(text.value, chosen);
        EXPECT_FALSE(Overridden(w, "Cursor"));
    }
    EXPECT_EQ(live->selection.value, pick);
}

// The row's ">" and "$" buttons open the key-value menus; the chosen entry becomes the layout
// value of every edited window.
TEST(PropertyEditor, KeyPathAndBindingMenusWriteTheChosenTextToEveryWindow)
{
    EditorScene scene;
    Controller::EnumParamMemory level(value_range<unsigned int>{0, 255});
    level.SetValue(200);
    Controller::BoolParamMemory power(false);
    scene.canvas.AddChild("level", Controller::KVCAny(static_cast<Controller::KVCObject*>(&level)));
    scene.canvas.AddChild("power", Controller::KVCAny(static_cast<Controller::KVCObject*>(&power)));
    std::string choose;
    std::vector<std::string> offered;
    // Stands in for the user: notes the texts offered and returns the id of the one equal to
    // choose, or nothing when there is none. It reads choose by reference, so setting it before
    // each click is enough.
    scene.entry.headless->SetPopupMenuAnswerer(
        [&](const UI::Native::PopupMenu& menu, UI::Point) -> std::optional<std::uint32_t> {
            offered.clear();
            std::optional<std::uint32_t> id;
            for (const UI::Native::PopupMenu::Item& item : menu.GetItems()) {
                offered.push_back(item.text.StdString());
                if (item.text.StdString() == choose)
                    id = static_cast<std::uint32_t>(item.id);
            }
            return id;
        });

    UI::Window* a = scene.Make("a");
    UI::Window* b = scene.Make("b");
    // A required type on the property brings out the key path button in its row and limits the
    // menu to matching entries, which is why only power is offered for it.
    for (UI::Window* w : {a, b})
        w->SetPropertyRequiredValueType<Controller::BoolParam*>(String("Enable/Disable Controller"));
    scene.Select({a, b});

    const unsigned alpha = static_cast<unsigned>(scene.RowOf("Alpha"));
    EXPECT_FALSE(scene.Shown(scene.RowWindow<UI::Window>("KVC Menu Button %1", alpha)));
    choose = "level";
    scene.RowWindow<UI::SimplePushButton>("Value Reporter Button %1", alpha)->Clicked.Emit();
    EXPECT_EQ(offered, (std::vector<std::string>{"level"}));
    for (UI::Window* w : {a, b}) {
        auto text = scene.canvas.GetPropertySerializer().SerializePropertyByName(*w, String("Alpha"));
        ASSERT_TRUE(text);
        // The value reporter button wraps the key in $react(...), so Alpha follows level and reads
        // 200; the key path button below writes the bare "power".
        EXPECT_EQ(std::get<2>(*text).StdString(), "$react(level)");
        EXPECT_EQ(w->GetValue<unsigned int>(String("Alpha")).ValueOr(0u), 200u);
    }
    EXPECT_EQ(scene.Edit("Alpha", true)->GetText().StdString(), "200");

    const unsigned controller = static_cast<unsigned>(scene.RowOf("Enable/Disable Controller"));
    auto* keyPath = scene.RowWindow<UI::SimplePushButton>("KVC Menu Button %1", controller);
    EXPECT_TRUE(scene.Shown(keyPath));
    choose = "power";
    keyPath->Clicked.Emit();
    EXPECT_EQ(offered, (std::vector<std::string>{"power"}));
    for (UI::Window* w : {a, b})
        EXPECT_EQ(std::get<2>(*scene.canvas.GetPropertySerializer().SerializePropertyByName(
                                *w, String("Enable/Disable Controller")))
                      .StdString(),
                  "power");
}

} // namespace

} // namespace PropertyEditorTests
