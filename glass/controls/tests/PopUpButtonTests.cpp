/*
 * Exercises PopUpButton in test windows and checks what reaches the ComboBox that it makes on its
 * first attachment. Each test builds its own PopUpScene, changes the button through SetProperty
 * or, in the last test, also through a PropertySerializer, and reads the result back from the
 * combo box. User choices are simulated with ChooseItem; the choice callback and the interaction
 * report write to one log, so their order can be compared. A controller is either a custom list
 * with a reporter or an enumeration parameter, and the tests swap them on one button to show that
 * a replaced binding no longer acts.
 */
#include "glass/controls/PopUpButton.h"

#include "XqBase/Util/ResourceManager.h"
#include "canvas/draw/Image.h"
#include "controller/FloatParam.h"
#include "controller/KeyValueCoding.h"
#include "controller/ParamMemory.h"
#include "controller/ParamMemoryStorage.h"
#include "controller/Properties/PropertySerializer.h"
#include "controller/SettableValueReporter.h"
#include "glass/controls/ComboBox.h"
#include "glass/core/HostingView.h"

#include "ControlsTestSupport.h"

#include "glass/core/tests/GlassScene.h"
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Glass;
using Controller::KVCAny;
using Controller::KVCObject;
using GlassTest::R;
using XqCore::Private::checked_value;
using XqCore::Private::String;
namespace PBP = PopUpButtonProperties;
using IndexReporter = Controller::ValueReporter_detail::SettableValueReporter<std::optional<int>>;

// The iterator-range constructor converts each literal to a String, so expected lists can be
// compared with box.items directly.
std::vector<String> Texts(std::initializer_list<const char*> texts)
{
    return std::vector<String>(texts.begin(), texts.end());
}

// A pop-up button at (100, 50), 120 by 20, whose reports and custom choices go to one log.
struct PopUpScene {
    // Members are destroyed in reverse order, so the fixture drops its own reference to the button
    // before the scene goes.
    GlassTest::Scene scene;
    std::shared_ptr<PopUpButton> button = View::Make<PopUpButton>(R(100, 50, 120, 20));
    std::vector<std::string> log;

    PopUpScene()
    {
        // The resource manager is one instance shared by the whole process, so only a scene that
        // finds it unloaded loads the module.
        if (!Util::ResourceManager::Instance().IsLoaded())
            Util::ResourceManager::Instance().LoadModuleResources("XqResEmbed");
        // With flex layout off, the button keeps the frame it was given, which the width checks of
        // 120 and 200 depend on.
        scene.window->GetRootView()->SetFlexEnabled(false);
        // This name is the prefix of each report: choosing C logs "report Shape : C".
        button->SetInteractionName("Shape");
        // The callback captures this, so the scene must stay at its address for as long as the
        // button can report.
        button->SetInteractionFinishedWithDesc([this](const std::string& text) { log.push_back("report " + text); });
    }
    // Kept out of the constructor so that a test can set properties before the combo box exists
    // and see them applied on attachment.
    void Attach() { scene.window->GetRootView()->AddChild(button); }
    // Valid only after the first Attach(); before that GetComboBox() is null and this would
    // dereference it.
    Vuzizi::ComboBox& box() { return *button->GetComboBox(); }
    // Returns the result of SetProperty. As a member template it can also be named per tag as a
    // member pointer, which the styling tables below rely on.
    template <class Tag> bool Set(typename Tag::ValueType value) { return SetProperty<Tag>(*button, std::move(value)); }
    // Items A, B and C, the selection from `index`, each choice logged as "select i".
    CustomPopUpButtonController Custom(std::shared_ptr<IndexReporter> index)
    {
        CustomPopUpButtonController c;
        // May be null: the serializer test passes nullptr to get a list that no reporter drives.
        c.selectedIndex = std::move(index);
        // Only logs and leaves the reporter as it was, so a selection seen after a choice comes
        // from the combo box and not from an echo of the reporter.
        c.selectIndex = [this](int i) { log.push_back("select " + std::to_string(i)); };
        c.placeholder = "Pick";
        c.items = {"A", "B", "C"};
        return c;
    }
    // Empties the log while returning it, so each check sees just the entries made since the
    // previous one.
    std::vector<std::string> TakeLog() { return std::exchange(log, {}); }
};

TEST(PopUpButton, TheComboBoxIsMadeOnceOnTheFirstAttachmentAndCoversTheButton)
{
    {
        // This scene is never attached, which shows that asking for the box, the focus target or
        // the children does not create the combo box.
        PopUpScene s;
        EXPECT_EQ(s.button->GetComboBox(), nullptr);
        EXPECT_EQ(std::get<CanFocus*>(s.button->FocusTargetForDirection(0)), nullptr);
        EXPECT_TRUE(s.button->GetChildren().empty());
    }

    PopUpScene s;
    s.Attach();
    Vuzizi::ComboBox* made = s.button->GetComboBox();
    ASSERT_NE(made, nullptr);
    const std::shared_ptr<View> view = s.button->GetComboView();
    EXPECT_EQ(s.button->GetChildren(), (std::vector<std::shared_ptr<View>>{view}));
    // The link is checked on both levels: the combo view is the button's child, and the combo box
    // sits in the button's backing view.
    EXPECT_EQ(made->GetParent(), s.button->GetBackingView());
    EXPECT_EQ(std::get<CanFocus*>(s.button->FocusTargetForDirection(0)), dynamic_cast<CanFocus*>(view.get()));
    // The frame's layout pass before painting.
    s.scene.frame.LayoutGlassViewsIfNeeded();
    // The frame is relative to the button, hence the origin 0, 0 and not 100, 50.
    EXPECT_EQ(view->GetFrame(), R(0, 0, 120, 20));
    EXPECT_EQ(made->Width(), 120);
    s.button->SetFrame(R(100, 50, 200, 30));
    // The new size is checked after another layout pass, since that pass carries the button's
    // frame on to the view and the box.
    s.scene.frame.LayoutGlassViewsIfNeeded();
    EXPECT_EQ(view->GetFrame(), R(0, 0, 200, 30));
    EXPECT_EQ(made->Width(), 200);

    // Detached, attached again and moved into another window: still the one combo box.
    s.button->RemoveFromParent();
    s.Attach();
    GlassTest::Scene other;
    // The button is still a child of the first window here, so AddChild has to do the move by
    // itself.
    other.window->GetRootView()->AddChild(s.button);
    EXPECT_EQ(s.button->GetComboBox(), made);
    // A second combo box made on reattachment would show up as a second child.
    EXPECT_EQ(s.button->GetChildren().size(), 1u);
    EXPECT_EQ(made->GetFrame(), &other.frame);
}

// Unset, the button gives its box 8, 15, 8 and 5, the border and no select-on-hover, and leaves
// the colours and the name as the box has them; a "nullopt" before the box exists sends nothing,
// later it keeps a margin or a colour and switches the border on.
TEST(PopUpButton, StylingReachesTheComboBoxOnlyFromPropertiesThatHoldAValue)
{
    {
        PopUpScene unset;
        // An explicit nullopt is not the same as unset: it replaces the button's default of 5, so
        // the box keeps its own 6.
        ASSERT_TRUE(unset.Set<PBP::ImageTextMargin>(std::nullopt));
        ASSERT_TRUE(unset.Set<PBP::DrawButtonBorder>(std::nullopt));
        unset.Attach();
        EXPECT_EQ(unset.box().GetImageTextMargin(), 6) << "left as the box has it";
        EXPECT_TRUE(unset.box().GetDrawButtonBorder());
    }
    PopUpScene s;
    // As 0xAARRGGBB this becomes 0xFFFF8000: alpha 1.0 gives FF, red 1.0 gives FF, green 0.5 is
    // 127.5 rounded up to 80 hex, and blue 0 gives 00.
    const Color orange{1.0f, 0.5f, 0.0f, 1.0f};
    ASSERT_TRUE(s.Set<PBP::PopUpHighlightColor>(orange));
    ASSERT_TRUE(s.Set<PBP::TextRightMargin>(11));
    s.Attach();
    Vuzizi::ComboBox& box = s.box();
    EXPECT_EQ(box.GetValue<int>("Left Margin").value, 8);
    EXPECT_EQ(box.textMargin, 8);
    EXPECT_EQ(box.GetRightMargin(), 11) << "a value stored before the box existed";
    EXPECT_EQ(box.GetArrowXPadding(), 8);
    EXPECT_EQ(box.GetImageTextMargin(), 5);
    EXPECT_TRUE(box.GetDrawButtonBorder());
    EXPECT_FALSE(box.GetValue<bool>("Select On Hover").value);
    EXPECT_EQ(box.GetValue<unsigned>("Border Color").value, 0xFF888888u);
    EXPECT_EQ(box.GetValue<unsigned>("Popup Fill Color").value, 0xFF1F1F1Fu);
    EXPECT_EQ(box.GetValue<unsigned>("Popup Highlight Color").value, 0xFFFF8000u);
    // The popup holds its own highlight colour, so the value must arrive there as well as in the
    // box's property.
    EXPECT_EQ(box.GetPopup()->GetHighlightColor(), 0xFFFF8000u);
    EXPECT_EQ(box.GetAccessibilityName(), "");

    struct Colour {
        // One pointer type fits the whole table because the four colour tags share the value type
        // std::optional<Color>.
        bool (PopUpScene::*set)(std::optional<Color>);
        const char* property;
    };
    for (const Colour& c : {Colour{&PopUpScene::Set<PBP::BorderColor>, "Border Color"},
                            Colour{&PopUpScene::Set<PBP::PopUpFillColor>, "Popup Fill Color"},
                            Colour{&PopUpScene::Set<PBP::PopUpTextColor>, "Popup Text Color"},
                            Colour{&PopUpScene::Set<PBP::PopUpHighlightColor>, "Popup Highlight Color"}}) {
        EXPECT_TRUE((s.*c.set)(orange));
        EXPECT_EQ(box.GetValue<unsigned>(c.property).value, 0xFFFF8000u) << c.property;
        // The set succeeds although the box does not change: the property now holds no value, and
        // the box keeps the last colour sent.
        EXPECT_TRUE((s.*c.set)(std::nullopt));
        EXPECT_EQ(box.GetValue<unsigned>(c.property).value, 0xFFFF8000u) << c.property;
    }
    // The border colour set in the loop also went on to the popup.
    EXPECT_EQ(box.GetPopup()->GetBorderColor(), 0xFFFF8000u);

    struct Margin {
        bool (PopUpScene::*set)(std::optional<int>);
        const char* property;
    };
    for (const Margin& m : {Margin{&PopUpScene::Set<PBP::LeftMargin>, "Left Margin"},
                            Margin{&PopUpScene::Set<PBP::TextRightMargin>, "Right Margin"},
                            Margin{&PopUpScene::Set<PBP::ArrowXPadding>, "Arrow X Padding"},
                            Margin{&PopUpScene::Set<PBP::ImageTextMargin>, "Image Text Margin"}}) {
        // 12 differs from the values the four margins hold at this point (8, 11, 8 and 5), so a
        // set that did nothing would be noticed.
        EXPECT_TRUE((s.*m.set)(12));
        EXPECT_EQ(box.GetValue<int>(m.property).value, 12) << m.property;
        EXPECT_TRUE((s.*m.set)(std::nullopt));
        EXPECT_EQ(box.GetValue<int>(m.property).value, 12) << m.property;
    }

    // Switched off first, because the border starts on and the effect of the nullopt below would
    // otherwise not show.
    EXPECT_TRUE(s.Set<PBP::DrawButtonBorder>(false));
    EXPECT_FALSE(box.GetDrawButtonBorder());
    EXPECT_TRUE(s.Set<PBP::DrawButtonBorder>(std::nullopt));
    EXPECT_TRUE(box.GetDrawButtonBorder());
    EXPECT_TRUE(s.Set<PBP::SelectOnHover>(true));
    EXPECT_TRUE(box.GetValue<bool>("Select On Hover").value);
    EXPECT_TRUE(s.Set<AccessibilityProperties::Name>(std::string("Mode")));
    EXPECT_EQ(box.GetAccessibilityName(), "Mode");
    EXPECT_TRUE(s.Set<AccessibilityProperties::Name>(std::nullopt));
    EXPECT_EQ(box.GetAccessibilityName(), "Mode");
    // The tooltip goes to the button's backing view, not to the combo box.
    EXPECT_TRUE(s.Set<ToolTipProperties::ToolTip>("Filter shape"));
    EXPECT_EQ(s.button->GetBackingView()->GetToolTip(), String("Filter shape"));
}

TEST(PopUpButton, ItemImagesWaitForTheComboBoxAndAllAreHandedOn)
{
    PopUpScene s;
    const std::string path = "UI/png/ComboBox/carrot.png";
    // Index 3 is stored with no box and no items present, so images are kept by index,
    // independently of the item list.
    s.button->SetItemImage(3, path);
    s.Attach();
    // The slots below the stored index must stay empty rather than take its image.
    for (unsigned i = 0; i < 3; ++i)
        EXPECT_FALSE(s.box().GetItemImage(i)) << i;
    ASSERT_TRUE(s.box().GetItemImage(3));
    EXPECT_EQ(s.box().GetItemImage(3)->GetPath(), String(path));
    s.button->SetItemImage(0, path);
    EXPECT_TRUE(s.box().GetItemImage(0));
    s.button->SetItemImage(3, "");
    EXPECT_FALSE(s.box().GetItemImage(3));
    EXPECT_TRUE(s.box().GetItemImage(0));
}

// A custom list: the reporter drives the selection (indices beyond the items ignored), a choice
// runs selectIndex before the report, and nothing of a replaced binding runs again.
TEST(PopUpButton, ACustomControllerFollowsItsReporterAndReportsChoices)
{
    PopUpScene s;
    auto index = std::make_shared<IndexReporter>(std::optional<int>(1));
    // Set before attachment, so the binding has to be applied when the combo box is made.
    ASSERT_TRUE(s.Set<PBP::Controller>(PopUpButtonController(s.Custom(index))));
    s.Attach();
    Vuzizi::ComboBox& box = s.box();
    EXPECT_EQ(box.items, Texts({"A", "B", "C"}));
    EXPECT_EQ(box.GetSelectedItemText(), std::optional<String>(String("B")));
    EXPECT_EQ(box.GetItemFlagCount(), 3u);
    box.ChooseItem(2);
    EXPECT_EQ(s.TakeLog(), (std::vector<std::string>{"select 2", "report Shape : C"}));
    // Index 5 is beyond the three items, so the selection stays at 2, where the user's choice left
    // it.
    index->Set(5);
    EXPECT_EQ(box.selection, checked_value<unsigned>(2u));
    // A valid index after the ignored one shows that the reporter is still connected.
    index->Set(0);
    EXPECT_EQ(box.selection, checked_value<unsigned>(0u));
    index->Set(std::nullopt);
    EXPECT_FALSE(box.selection.valid);
    EXPECT_EQ(box.noSelectionText, String("Pick"));
    // A choice the items do not reach leaves nothing selected.
    box.ChooseItem(7);
    // selectIndex is not called for an index outside the items, yet the interaction is still
    // reported.
    EXPECT_EQ(s.TakeLog(), (std::vector<std::string>{"report Shape : No selection"}));

    // The default item is set and selected, then the reporter's value wins.
    CustomPopUpButtonController withDefault = s.Custom(std::make_shared<IndexReporter>(std::optional<int>(0)));
    withDefault.defaultIndex = 2;
    withDefault.items = {"", "B", "C"};
    ASSERT_TRUE(s.Set<PBP::Controller>(PopUpButtonController(withDefault)));
    EXPECT_EQ(box.selection, checked_value<unsigned>(0u));
    EXPECT_EQ(box.defaultValue, checked_value<unsigned>(2u));
    box.ChooseItem(0);
    EXPECT_EQ(s.TakeLog(), (std::vector<std::string>{"select 0", "report Shape"}));
    // The new binding has a reporter of its own, holding 0; had the old one stayed connected, this
    // would select 1.
    index->Set(1);
    EXPECT_EQ(box.selection, checked_value<unsigned>(0u)) << "the first binding's reporter no longer counts";

    // Missing parts are skipped; without a name nothing is reported.
    CustomPopUpButtonController bare;
    // Reporter, callback and placeholder are all left unset here.
    bare.items = {"X"};
    ASSERT_TRUE(s.Set<PBP::Controller>(PopUpButtonController(bare)));
    box.ChooseItem(0);
    EXPECT_EQ(s.TakeLog(), (std::vector<std::string>{"report Shape : X"}));
    s.button->SetInteractionName("");
    box.ChooseItem(0);
    EXPECT_TRUE(s.TakeLog().empty());
    // The name is restored so that the silence checked below comes from the missing controller and
    // not from a missing name.
    s.button->SetInteractionName("Shape");

    ASSERT_TRUE(s.Set<PBP::Controller>(std::nullopt));
    EXPECT_TRUE(box.items.empty());
    EXPECT_EQ(box.noSelectionText, String());
    box.ChooseItem(0);
    EXPECT_TRUE(s.TakeLog().empty());
}

// An enumeration parameter lists its values and takes the user's choice itself (value = index +
// the range minimum); switched to it, the custom list's selectIndex is never called again. A
// parameter that goes leaves the button without a controller.
TEST(PopUpButton, AnEnumerationParameterIsListedAndWrittenByTheComboBox)
{
    PopUpScene s;
    s.Attach();
    Vuzizi::ComboBox& box = s.box();
    auto index = std::make_shared<IndexReporter>(std::optional<int>(1));
    ASSERT_TRUE(s.Set<PBP::Controller>(PopUpButtonController(s.Custom(index))));
    // The range 2 to 5 holds four values, one for each text, and the initial value 3 is index 3 -
    // 2 = 1, "Shelf". Owned by a unique_ptr so that the test can destroy it while it is bound.
    auto shape = std::make_unique<Controller::EnumParamMemory>(3, value_range<unsigned>{2, 5},
                                                               Texts({"Bell", "Shelf", "Notch", "Tilt"}));
    // The controller takes a plain pointer, so the parameter stays owned by the test.
    ASSERT_TRUE(s.Set<PBP::Controller>(PopUpButtonController(shape.get())));
    EXPECT_EQ(box.items, Texts({"Bell", "Shelf", "Notch", "Tilt"}));
    EXPECT_EQ(box.selection, checked_value<unsigned>(1u));
    EXPECT_EQ(box.GetItemFlagCount(), 4u);
    box.ChooseItem(0);
    EXPECT_EQ(shape->GetValue(), 2u);
    // There is no "select 0" entry: the choice went to the parameter and not to the replaced
    // custom list.
    EXPECT_EQ(s.TakeLog(), (std::vector<std::string>{"report Shape : Bell"}));
    index->Set(2);
    EXPECT_EQ(box.selection, checked_value<unsigned>(0u));
    // 5 - 2 = 3, so a change made outside the button moves the selection to "Tilt".
    shape->SetValue(5);
    EXPECT_EQ(box.selection, checked_value<unsigned>(3u));

    // The button must notice the destruction by itself: its property becomes empty and the list is
    // cleared without another Set.
    shape.reset();
    EXPECT_FALSE(s.button->GetPropertyValue<PBP::Controller>());
    EXPECT_TRUE(box.items.empty());
    box.ChooseItem(0);
    EXPECT_TRUE(s.TakeLog().empty());
}

// A reporter of controllers, as a layout's "$react(" key path names one.
class ControllerReporter : public Controller::ValueReporter<std::optional<PopUpButtonController>> {
public:
    ControllerReporter() : ValueReporter("controllers") {}
    Connectable<const std::optional<PopUpButtonController>&>& GetValueChangedSignal() override { return changed; }
    std::optional<PopUpButtonController> GetValue() const override { return value; }
    void Set(std::optional<PopUpButtonController> v)
    {
        // Stored before the signal is emitted, so a listener that calls GetValue() already gets
        // the new value.
        value = std::move(v);
        changed.Emit(value);
    }
    std::optional<PopUpButtonController> value;
    Signal<const std::optional<PopUpButtonController>&> changed;
};

// "nullopt" reads as no value; a key path to an enumeration parameter reads as it and writes back
// as the same text; anything else, or no key-value root, is refused and changes nothing. A
// controller set in code has no text. Both types follow reporters of their value type.
TEST(PopUpButton, TheControllerAndIntegerTypesReadWriteAndFollowReporters)
{
    PopUpScene s;
    s.Attach();
    Util::PropertyHolder& holder = *s.button->GetPropertyHolder();
    Controller::EnumParamMemory shape(0, value_range<unsigned>{0, 2}, Texts({"Bell", "Shelf", "Notch"}));
    Controller::FloatParam gain(std::make_unique<Controller::ParamMemoryStorage<float>>(0.0f));
    ControllerReporter controllers;
    auto margin = std::make_unique<IndexReporter>(std::optional<int>(3));
    Controller::KeyValueCodingMap root;
    // The map holds plain pointers, so these objects must outlive each use of the root. The casts
    // give KVCAny the same static type whatever the derived class.
    root.emplace("bandShape", KVCAny(static_cast<KVCObject*>(&shape)));
    // A float parameter fits neither property type, so it serves as the key that exists but must
    // be refused.
    root.emplace("gain", KVCAny(static_cast<KVCObject*>(&gain)));
    root.emplace("controllers", KVCAny(static_cast<KVCObject*>(&controllers)));
    root.emplace("margin", KVCAny(static_cast<KVCObject*>(margin.get())));
    Util::PropertySerializer serializer;
    // The controls' types are registered first, so that they are among those the next call hands
    // to this serializer.
    RegisterControlsPropertyTypes();
    Private::GlobalPropertyData::RegisterAllTypes(serializer);
    const auto read = [&](const char* name, const char* type, const char* text) {
        return serializer.DeserializeProperty(holder, name, type, text).IsValid();
    };
    const auto written = [&](const char* name) {
        // The entry is dereferenced unchecked below, so the name must be that of a property the
        // holder already has.
        const Util::PropertyHolder::PropertyEntry* p = holder.FindProperty(String(name));
        const auto text = serializer.SerializeValue(p->second.typeName.value, p->second.value, p->second.scratchSpace);
        return text.valid ? text.value.StdString() : std::string("<none>");
    };
    const char* type = "Optional: PopUpButtonController";

    EXPECT_EQ(written("Controller"), "nullopt");
    EXPECT_FALSE(read("Controller", type, "bandShape")) << "no key-value root";
    // Key paths are looked up in this root, so the text refused just above is accepted from here
    // on.
    serializer.SetContext<Controller::KeyValueCoding*>(&root);
    EXPECT_TRUE(read("Controller", type, "bandShape"));
    EXPECT_EQ(s.box().items, Texts({"Bell", "Shelf", "Notch"}));
    EXPECT_EQ(written("Controller"), "bandShape");
    EXPECT_FALSE(read("Controller", type, "gain"));
    EXPECT_FALSE(read("Controller", type, "missing"));
    // Neither refused read disturbed the earlier binding.
    EXPECT_EQ(written("Controller"), "bandShape");
    EXPECT_TRUE(read("Controller", type, "nullopt"));
    EXPECT_FALSE(s.button->GetPropertyValue<PBP::Controller>());
    EXPECT_TRUE(s.box().items.empty());
    ASSERT_TRUE(s.Set<PBP::Controller>(PopUpButtonController(s.Custom(nullptr))));
    EXPECT_EQ(written("Controller"), "<none>");

    // The button's default of 5 is held as a real value and is therefore written as a number.
    EXPECT_EQ(written("ImageTextMargin"), "5");
    EXPECT_TRUE(read("ImageTextMargin", "Optional: Int", "nullopt"));
    EXPECT_EQ(written("ImageTextMargin"), "nullopt");
    EXPECT_TRUE(read("ImageTextMargin", "Optional: Int", "12"));
    EXPECT_EQ(written("ImageTextMargin"), "12");
    // A fraction is refused, not cut to 12, and the "nullopt" keyword is case-sensitive.
    EXPECT_FALSE(read("ImageTextMargin", "Optional: Int", "12.5"));
    EXPECT_FALSE(read("ImageTextMargin", "Optional: Int", "NULLOPT"));

    // Following a reporter applies its present value, 3, at once; the later Set(20) arrives
    // without another read.
    EXPECT_TRUE(read("LeftMargin", "Optional: Int", "$react(margin)"));
    EXPECT_EQ(s.box().textMargin, 3);
    margin->Set(20);
    EXPECT_EQ(s.box().textMargin, 20);
    EXPECT_FALSE(read("LeftMargin", "Optional: Int", "$react(gain)"));
    // The reporter still holds no controller, so the read succeeds with nothing to list until Set
    // supplies one.
    EXPECT_TRUE(read("Controller", type, "$react(controllers)"));
    controllers.Set(PopUpButtonController(&shape));
    EXPECT_EQ(s.box().items, Texts({"Bell", "Shelf", "Notch"}));
    controllers.Set(std::nullopt);
    EXPECT_TRUE(s.box().items.empty());
}

} // namespace
