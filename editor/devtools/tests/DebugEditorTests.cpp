/*
 * Checks which view the debug editor builds for a value, what that view shows or does, and how the
 * selection delegate feeds the editor from a key-value tree. The tests set the editor's Value
 * property to a wrapped pointer and then ask for the editor view afresh, since a set replaces the
 * view. Some go on to change or destroy the object behind the value, to see whether the view
 * follows it or has its own copy. The delegate is tested on a fixture that records each change of
 * selection together with the text the editor shows at that moment.
 */
#include "editor/devtools/DebugEditor.h"
#include "editor/devtools/KVCHierarchyProvider.h"
#include "editor/devtools/KVCSelectionDelegate.h"

#include "XqBase/Util/ResourceManager.h"
#include "canvas/core/Window.h"
#include "canvas/draw/BaseMemoryDrawContext.h"
#include "canvas/draw/tests/GoldenImage.h"
#include "controller/BoolParam.h"
#include "controller/EnumParam.h"
#include "controller/FloatParam.h"
#include "controller/ParamMemoryStorage.h"
#include "glass/controls/Button.h"
#include "glass/controls/ButtonProperties.h"
#include "glass/controls/ImagePropertyType.h"
#include "glass/controls/Knob.h"
#include "glass/controls/Label.h"
#include "glass/controls/PopUpButton.h"
#include "glass/core/Flex.h"
#include "messaging/LiteMutation.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace DebugEditorTests {

namespace {

using Controller::KVCAny;
using GlassAudio::DebugEditor;
using Glass::View;
namespace BP = Glass::ButtonProperties;

// Each call makes a storage of its own, so two parameters in a test never share a value.
template <class T> std::unique_ptr<Controller::ParamStorage<T>> Memory(T value)
{
    return Controller::MakeParamMemoryStorage<T>(value);
}

// Taking the base reference makes the KVCAny hold a KVCObject pointer whatever the concrete type
// is. Only the address goes in; the object stays the test's own.
KVCAny Object(Controller::KVCObject& object)
{
    return KVCAny(&object);
}

// Property types and resources are set up before the view is made. Each test comes through here,
// so both calls must bear being repeated in one process.
std::shared_ptr<DebugEditor> MakeEditor()
{
    Glass::RegisterControlsPropertyTypes();
    Util::ResourceManager::Instance().LoadModuleResources("XqResEmbed");
    return View::Make<DebugEditor>(View::Rect(0, 0, 200, 200));
}

// A failed ASSERT returns from this helper only; the test that called it runs on.
void SetValue(DebugEditor& editor, KVCAny value)
{
    ASSERT_TRUE(Glass::SetProperty<GlassAudio::DebugEditorProperties::Value>(editor, std::move(value)));
}

// The parent goes before its children, because its layout gives them the frames their own layout
// starts from.
void LayOut(const std::shared_ptr<View>& view)
{
    view->LayoutIfNeeded();
    for (const auto& child : view->GetChildren())
        LayOut(child);
}

// Both a missing view and a view of another kind give the marker text, so a comparison fails with
// a readable message instead of a null dereference.
std::string ShownText(const DebugEditor& editor)
{
    auto* label = dynamic_cast<Glass::Primitive::Label*>(editor.GetEditorView().get());
    return label ? label->GetText() : std::string("<no label>");
}

// One editor goes through all the values in turn, so every step also shows that the view of the
// step before has been replaced.
TEST(DebugEditor, ParametersGetControlsOtherReportersReadOutsAndUnknownValuesNothing)
{
    auto editor = MakeEditor();
    EXPECT_TRUE(editor->GetChildren().empty());

    Controller::BoolParam toggle(Memory(true));
    SetValue(*editor, Object(toggle));
    auto* button = dynamic_cast<Glass::Button*>(editor->GetEditorView().get());
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(editor->GetChildren(), std::vector<std::shared_ptr<View>>{editor->GetEditorView()});
    const auto interaction = button->GetPropertyValue<BP::Interaction>();
    ASSERT_TRUE(interaction);
    // Alternative 0 carries a pointer to the parameter, so the button works on the test's own
    // object and not on a copy of its value.
    ASSERT_EQ(interaction->index(), 0u);
    EXPECT_EQ(std::get<0>(*interaction).param, &toggle);

    // The same value type as above, but the reporter is a plain Param and not a BoolParam, so it
    // gets a label that shows 1 or 0 and follows later changes.
    Controller::Param<bool> plain(Memory(true));
    SetValue(*editor, Object(plain));
    EXPECT_EQ(ShownText(*editor), "1");
    plain.SetValue(false);
    EXPECT_EQ(ShownText(*editor), "0");

    Controller::FloatParam gain(Memory(0.5f));
    SetValue(*editor, Object(gain));
    auto* knob = dynamic_cast<Glass::Knob*>(editor->GetEditorView().get());
    ASSERT_NE(knob, nullptr);
    const auto sheet = knob->GetPropertyValue<Glass::KnobProperties::SpriteSheet>();
    ASSERT_TRUE(sheet);
    // The sheet holds 473 / 43 = 11 columns and 516 / 43 = 12 rows, which makes 132 cells for 129
    // frames; 3 cells are left over.
    EXPECT_EQ(sheet->frameCount, 129);
    EXPECT_EQ(sheet->frameWidth, 43);
    EXPECT_EQ(sheet->frameHeight, 43);
    EXPECT_EQ(sheet->image.size.width, 473.0f);
    EXPECT_EQ(sheet->image.size.height, 516.0f);
    EXPECT_EQ(boost::get<Controller::FloatParam*>(knob->GetPropertyValue<Glass::KnobProperties::Controller>()), &gain);

    Controller::EnumParam choice(Memory(1u));
    SetValue(*editor, Object(choice));
    auto* popUp = dynamic_cast<Glass::PopUpButton*>(editor->GetEditorView().get());
    ASSERT_NE(popUp, nullptr);
    EXPECT_EQ(popUp->GetFlex().GetHeight(), 20.0f);

    // A bare string has no signal to follow, so its text is read once, when the value is set, and
    // the label keeps it.
    std::string text = "fixed";
    SetValue(*editor, KVCAny(&text));
    text = "changed";
    EXPECT_EQ(ShownText(*editor), "fixed");

    // Nothing for an empty value, a type no creator knows, a null pointer of a known type or an
    // object of no listed type; the previous view goes each time.
    int number = 3;
    Controller::KeyValueCodingMap node;
    const KVCAny nothing[] = {KVCAny(), KVCAny(&number), KVCAny(static_cast<std::function<void()>*>(nullptr)),
                              KVCAny(static_cast<Controller::KVCObject*>(nullptr)), Object(node)};
    for (const KVCAny& value : nothing) {
        // The toggle is put back in every round, so there is a view for the value under test to
        // remove. Without this, the second round would start from an empty editor and prove
        // nothing.
        SetValue(*editor, Object(toggle));
        ASSERT_NE(editor->GetEditorView(), nullptr);
        SetValue(*editor, value);
        EXPECT_EQ(editor->GetEditorView(), nullptr);
        EXPECT_TRUE(editor->GetChildren().empty());
    }
}

TEST(DebugEditor, EverySetBuildsANewViewAndALaterCreatorWins)
{
    auto editor = MakeEditor();
    Controller::FloatParam gain(Memory(0.25f));
    SetValue(*editor, Object(gain));
    // Holding the first view keeps its address from being used again, so the comparison of
    // pointers below can be relied on.
    const std::shared_ptr<View> first = editor->GetEditorView();
    SetValue(*editor, Object(gain));
    ASSERT_NE(editor->GetEditorView(), nullptr);
    EXPECT_NE(editor->GetEditorView(), first);
    // The replaced view is detached as well: its weak parent pointer no longer leads to the
    // editor.
    EXPECT_EQ(first->GetParent().lock(), nullptr);

    // A creator that takes nothing still rebuilds; one that takes float parameters replaces the knob.
    const std::shared_ptr<View> second = editor->GetEditorView();
    // A null view means that the creator declines, so the editor goes on to the next one and a
    // knob comes out again, though a new one.
    editor->AddEditorViewCreator([](const KVCAny&) { return std::shared_ptr<View>(); });
    EXPECT_NE(editor->GetEditorView(), second);
    EXPECT_NE(dynamic_cast<Glass::Knob*>(editor->GetEditorView().get()), nullptr);
    auto mine = View::Make<View>(View::Rect(0, 0, 10, 10));
    // Added last and so asked first, ahead of the editor's own creator for float parameters. It
    // hands out the same view at each call, which lets the test compare pointers.
    editor->AddEditorViewCreator([mine](const KVCAny& value) {
        return value.GetAs<Controller::FloatParam>() ? mine : std::shared_ptr<View>();
    });
    EXPECT_EQ(editor->GetEditorView(), mine);
}

TEST(DebugEditor, ReadOutsFormatTheirValuesAndKeepTheLastTextWhenTheReporterGoes)
{
    auto editor = MakeEditor();
    const auto shows = [&](Controller::KVCObject& reporter, const char* expected) {
        SetValue(*editor, Object(reporter));
        EXPECT_EQ(ShownText(*editor), expected);
    };
    Controller::Param<float> half(Memory(0.5f)), negative(Memory(-1.25f));
    Controller::Param<int> minus(Memory(-3));
    // This is above 2147483647, the largest 32-bit signed value, so a read-out that went through
    // int would not show it as it is.
    Controller::Param<unsigned int> large(Memory(4000000000u));
    Controller::Param<std::string> text(Memory(std::string("a b")));
    // The two bytes after the x are one character in UTF-8; they must reach the label unchanged.
    Controller::Param<XqCore::Private::String> string(Memory(XqCore::Private::String("x\xC3\xA9")));
    shows(half, "0.500000");
    shows(negative, "-1.250000");
    shows(minus, "-3");
    shows(large, "4000000000");
    shows(text, "a b");
    shows(string, "x\xC3\xA9");

    // The reporter goes while the editor still shows it. The label first follows it from 7 to 8,
    // then has to keep that last text without reading the destroyed object.
    auto dying = std::make_unique<Controller::Param<int>>(Memory(7));
    SetValue(*editor, Object(*dying));
    dying->SetValue(8);
    EXPECT_EQ(ShownText(*editor), "8");
    dying.reset();
    EXPECT_EQ(ShownText(*editor), "8");
}

// Presses a button as its interaction does.
void Push(View* view)
{
    auto* button = dynamic_cast<Glass::Button*>(view);
    ASSERT_NE(button, nullptr);
    const auto interaction = button->GetPropertyValue<BP::Interaction>();
    ASSERT_TRUE(interaction);
    // Alternative 3 carries the action. The index is checked first because std::get throws on any
    // other alternative.
    ASSERT_EQ(interaction->index(), 3u);
    std::get<3>(*interaction).action();
}

TEST(DebugEditor, ActionButtonsCallTheirOwnCopies)
{
    auto editor = MakeEditor();
    int engaged = 0;
    auto action = std::make_unique<std::function<void()>>([&] { ++engaged; });
    SetValue(*editor, KVCAny(action.get()));
    ASSERT_NE(editor->GetEditorView(), nullptr);
    EXPECT_EQ(dynamic_cast<Glass::Button*>(editor->GetEditorView().get())->GetPropertyValue<BP::Text>(),
              std::optional<std::string>("Engage"));
    // The original goes before the press, so a button that had kept only the pointer would call a
    // destroyed function. The copy still counts into the local, which it captured by reference.
    action.reset();
    Push(editor->GetEditorView().get());
    EXPECT_EQ(engaged, 1);

    // An empty action does nothing rather than throw.
    std::function<void()> empty;
    // The pointer is valid and only the function behind it is empty, so a button is built, unlike
    // for the null function pointer in the first test, which gets no view.
    SetValue(*editor, KVCAny(&empty));
    Push(editor->GetEditorView().get());

    std::vector<std::size_t> sizes;
    // Records how many bytes each call receives. One press with no arguments must leave exactly
    // one entry, and that entry must be 0.
    SetValue(*editor, RKVCLite::WrapAsMutation([&](array_ref<char> bytes) -> std::optional<std::vector<char>> {
        sizes.push_back(bytes.size());
        return std::vector<char>{'x'};
    }));
    ASSERT_NE(editor->GetEditorView(), nullptr);
    EXPECT_EQ(dynamic_cast<Glass::Button*>(editor->GetEditorView().get())->GetPropertyValue<BP::Text>(),
              std::optional<std::string>("Attempt to Execute with No Args"));
    Push(editor->GetEditorView().get());
    EXPECT_EQ(sizes, std::vector<std::size_t>{0u});
}

// The knob at the lowest, middle and highest value shows frames 0, 64 and 128 of the strip
// (scripts/regen-glass-goldens writes the images afresh).
TEST(DebugEditor, TheKnobMatchesItsGoldensAtThreeValues)
{
    auto editor = MakeEditor();
    Controller::FloatParam value(Memory(0.0f));
    // The range is fixed before the editor builds the knob, so 0.5 is its middle.
    value.SetValueRange({0.0f, 1.0f});
    SetValue(*editor, Object(value));
    editor->SetFrame(View::Rect(0, 0, 60, 60));
    LayOut(editor);
    for (const float v : {0.0f, 0.5f, 1.0f}) {
        // The editor is not given the value again; the knob built above has to follow the
        // parameter by itself.
        value.SetValue(v);
        for (const float scale : {1.0f, 2.0f}) {
            // A new target for each scale, so nothing drawn at 1x can remain under the picture at
            // 2x.
            UI::BaseMemoryDrawContext target{XqCore::Private::String("knob")};
            target.Resize({60, 60}, scale);
            // The bounds are inclusive, so 0 to 59 covers all 60 points. The opaque ground gives
            // soft edges a fixed colour to blend with.
            target.FillRect({0, 59, 0, 59}, UI::DrawContext::DrawMode::Fill, 0xFF1E2127u, 255);
            UI::DrawWindow(target, editor->GetBackingView());
            XqTest::CompareWithGolden(fmt::format("knob-{}@{}x.png", static_cast<int>(v * 128), static_cast<int>(scale)),
                                      target, 24);
        }
    }
}

// The tool's delegate: the editor takes the value before the selection changes.
struct DelegateFixture {
    // Builds a tree in which the key path "d.a.b" can be read in two ways: as the leaf "a.b" in d,
    // or as the leaf b in the node a under d. The two strings differ, so a test can see which one
    // was found.
    DelegateFixture()
    {
        d.emplace("a.b", KVCAny(&leafInD));
        // With the cast the entry is stored as a KVCObject pointer, the form in which a lookup can
        // step into it as a node.
        d.emplace("a", KVCAny(static_cast<Controller::KVCObject*>(&a)));
        a.emplace("b", KVCAny(&dotted));
        root.emplace("d", KVCAny(static_cast<Controller::KVCObject*>(&d)));
        root.emplace("top", KVCAny(&top));
        editor = MakeEditor();
        delegate = std::make_unique<GlassAudio::KVCSelectionDelegate>(
            &root, editor, std::make_unique<GlassAudio::KVCHierarchyProvider>(&root));
        (void)delegate->GetSelection().GetValueChangedSignal().Connect(tracker, [this](const auto& selection) {
            // Runs during the change of selection, so the text noted next to it shows whether the
            // editor already had the new value by then.
            notified.push_back(selection);
            // No view gives an empty string, which keeps it apart from the marker ShownText
            // returns for a view of another kind.
            shownWhenNotified.push_back(editor->GetEditorView() ? ShownText(*editor) : std::string());
        });
    }
    // Members are destroyed in reverse order, so the delegate and the editor go before the maps
    // and strings. The delegate holds the root only as a plain pointer and relies on this.
    Controller::KeyValueCodingMap root, d, a;
    std::string leafInD = "leaf in d", dotted = "d.a.b", top = "top";
    std::shared_ptr<DebugEditor> editor;
    std::unique_ptr<GlassAudio::KVCSelectionDelegate> delegate;
    Trackable tracker;
    std::vector<std::optional<XqBase::Hierarchy::LeafPath>> notified;
    std::vector<std::string> shownWhenNotified;
};

TEST(KVCSelectionDelegate, SelectsByKeyPathAndTellsTheEditorFirst)
{
    DelegateFixture f;
    const XqBase::Hierarchy::LeafPath top{{}, "top"};
    f.delegate->Select(top);
    EXPECT_EQ(ShownText(*f.editor), "top");
    const std::shared_ptr<View> firstView = f.editor->GetEditorView();
    // Selecting the same leaf again sets the editor's value anew, hence the new view, but the
    // selection is equal to the old one and no second notification follows.
    f.delegate->Select(top);
    EXPECT_NE(f.editor->GetEditorView(), firstView);
    EXPECT_EQ(f.notified.size(), 1u);
    EXPECT_EQ(f.shownWhenNotified, std::vector<std::string>{"top"});

    // Names are joined with '.' and nothing escaped: "a.b" in "d" is "d.a.b".
    const XqBase::Hierarchy::LeafPath dotted{{"d"}, "a.b"};
    f.delegate->Select(dotted);
    EXPECT_EQ(ShownText(*f.editor), "d.a.b");
    EXPECT_EQ(f.delegate->GetSelection().GetValue(), dotted);

    // A path that finds nothing clears the selection and leaves the editor alone.
    f.delegate->Select(XqBase::Hierarchy::LeafPath{{"d"}, "missing"});
    EXPECT_EQ(f.delegate->GetSelection().GetValue(), std::nullopt);
    EXPECT_EQ(ShownText(*f.editor), "d.a.b");
    // Three in all: top, the dotted leaf and the clearing. The repeated selection of top added
    // none.
    ASSERT_EQ(f.notified.size(), 3u);
    EXPECT_EQ(f.notified[2], std::nullopt);
}

} // namespace

} // namespace DebugEditorTests
