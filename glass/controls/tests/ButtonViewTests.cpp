/*
 * Drives a button view from outside, through its properties, mouse and keyboard messages and bound
 * parameters, and reads the outcome from the primitive child that draws it. A property write runs
 * a handler that passes the value on to the primitive; an interaction ties the button to a
 * parameter, so clicks write the parameter and its changes come back as the active look. The
 * interaction tests parse their bindings from text, which needs the property types registered and
 * a key-path tree set as the serializer's context first. The drawing tests skip the window, set
 * mode and state by hand, lay out where needed and then compare pixels or golden images.
 */
#include "canvas/draw/BaseMemoryDrawContext.h"
#include "canvas/draw/DIBSection.h"
#include "canvas/draw/tests/GoldenImage.h"
#include "canvas/core/Canvas.h"
#include "controller/KeyValueCoding.h"
#include "controller/ParamMemory.h"
#include "controller/ParamMemoryStorage.h"
#include "controller/Properties/PropertySerializer.h"
#include "dsp/element/ElementDispatcherControllerSet.h"
#include "glass/controls/Button.h"
#include "glass/core/Pane.h"
#include "glass/core/PropertyTypeData.h"

#include "ControlsTestSupport.h"

#include "glass/core/tests/GlassScene.h"
#include <boost/variant/get.hpp>
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace Glass;
using Controller::KVCAny;
using Controller::KVCObject;
using GlassTest::R;
using GlassTest::Rect;
using XqCore::Private::String;
namespace BP = ButtonProperties;
using Mode = Primitive::Button::Mode;
using State = Primitive::Button::State;

// The colour a background cell holds; none for an empty cell or a gradient.
std::optional<Color> Fill(const std::optional<ColorOrGradient>& cell)
{
    if (!cell || !std::holds_alternative<Color>(*cell))
        return std::nullopt;
    return std::get<Color>(*cell);
}

// The button's own properties (flex-item ones and "Class" left out): name -> (type, default text).
std::map<std::string, std::pair<std::string, std::string>> OwnProperties(const HasPropertiesBase& view)
{
    // The names come from the flex-item definitions themselves, so a property added there drops
    // out of the button's count without a change here.
    std::set<std::string> flexNames;
    for (const auto& d : HasProperties<FlexItemView, FlexItemProperties::List>::MakeDefinitions(nullptr))
        flexNames.insert(d->GetName());
    std::map<std::string, std::pair<std::string, std::string>> own;
    const Util::PropertyHolder& holder = *view.GetPropertyHolder();
    // Each excluded name must really be registered on the view; otherwise leaving it out below
    // would hide a missing flex-item property.
    for (const auto& d : HasProperties<FlexItemView, FlexItemProperties::List>::MakeDefinitions(nullptr))
        EXPECT_TRUE(holder.FindProperty(String(d->GetName()))) << d->GetName();
    for (const auto& [name, record] : holder.GetProperties()) {
        if (name == String("Class") || flexNames.count(name.StdString()))
            continue;
        const auto text = ControlsTest::TableSerializer().SerializeValue(record.typeName.value, record.value, record.scratchSpace);
        own[name.StdString()] = {record.typeName.value.StdString(), text.valid ? text.value.StdString() : "<none>"};
    }
    return own;
}

// A Glass button at (100, 50), 80 by 30, in a headless window.
template <class B = Button> struct ButtonScene {
    GlassTest::Scene scene;
    // In window coordinates the button covers x 100 to 180 and y 50 to 80. The mouse positions in
    // the tests rely on this.
    std::shared_ptr<B> button = View::Make<B>(R(100, 50, 80, 30));
    ButtonScene()
    {
        // The tests aim at fixed window coordinates, so the root must not lay the button out anew
        // with flex rules.
        scene.window->GetRootView()->SetFlexEnabled(false);
        scene.window->GetRootView()->AddChild(button);
        // Layout gives the primitive its frame inside the button. Until it has run, the primitive
        // need not fill the view, and the first test compares that frame with (0, 0, 80, 30).
        button->LayoutIfNeeded();
    }
    Primitive::Button& primitive() { return *button->GetPrimitive(); }
    // Takes window coordinates and enters at the host frame, so the message goes through hit
    // testing as real input would: (120, 60) lands at (20, 10) inside the button.
    bool Mouse(UI::MouseMessage message, int x, int y)
    {
        return scene.frame.HandleMouseMessage(message, {x, y}, 0, 0.0f, 0.0f);
    }
    // The release has its own x, so that a press can start inside and end outside: with upX at 300
    // the release lies 120 beyond the right edge at 180. A click on another button must pass all
    // three values, as upX does not follow x.
    void Click(int x = 120, int y = 60, int upX = 120)
    {
        Mouse(UI::LeftMouseDown, x, y);
        Mouse(UI::LeftMouseUp, upX, y);
    }
    // Returns whether the property took the value, which the tests check separately from what
    // reached the primitive.
    template <class Tag> bool Set(typename Tag::ValueType value) { return SetProperty<Tag>(*button, std::move(value)); }
};

TEST(ButtonView, ANewButtonHasIts48PropertiesWithTheirTypesAndDefaults)
{
    ButtonScene<> s;
    const auto own = OwnProperties(*s.button);
    // These seven properties come from outside BP::List and are spelled out by hand; the loop
    // below supplies the other 41 of the 48.
    std::map<std::string, std::pair<std::string, std::string>> want = {
        {"InteractionName", {"std::string", ""}},
        {"InteractionFinishedWithDesc", {"InteractionFinishedWithDescProperty", "<none>"}},
        {"ToolTip", {"std::string", ""}},
        {"AX Should Ignore Override", {"Optional: Bool", "nullopt"}},
        {"AX Name", {"Optional: std::string", "nullopt"}},
        {"Interaction", {"Optional: Glass::ButtonInteraction", "nullopt"}},
        {"Interaction Time", {"Enum: ButtonInteractionTime", "MouseUp"}},
    };
    // Expected types and defaults are read from the definitions, so this part proves that each one
    // is registered unchanged, not that its default is a particular value. The three literal
    // checks further down pin a few of those defaults.
    for (const auto& d : HasProperties<ButtonBase, BP::List>::MakeDefinitions(nullptr))
        want[d->GetName()] = {d->GetTypeName(),
                              ControlsTest::TableSerializer().SerializeValue(d->GetTypeName(), d->GetDefaultValue().value).value.StdString()};
    EXPECT_EQ(own.size(), 48u);
    EXPECT_EQ(own, want);
    EXPECT_EQ(own.at("Corner Radius").second, "5");
    EXPECT_EQ(own.at("Font").second, "12pt sans-serif");
    EXPECT_EQ(own.at("Normal Active Background Color").second, "1baed8");

    // A styled button has no interaction; the primitive fills the view.
    const auto base = View::Make<ButtonBase>(R(0, 0, 50, 20));
    const auto baseOwn = OwnProperties(*base);
    // Two fewer than the full button: 48 less "Interaction" and "Interaction Time".
    EXPECT_EQ(baseOwn.size(), 46u);
    EXPECT_FALSE(baseOwn.count("Interaction"));
    EXPECT_FALSE(baseOwn.count("Interaction Time"));
    EXPECT_EQ(base->GetChildren(), (std::vector<std::shared_ptr<View>>{base->GetPrimitive()}));
    EXPECT_EQ(s.primitive().GetFrame(), R(0, 0, 80, 30));
}

TEST(ButtonView, RegistrationRunsNoHandlerSoTheBorderColourAloneShowsTheBorderOfThePrimitive)
{
    ButtonScene<> s;
    // The primitive keeps its own 3 although the property's default reads "5". Defaults are stored
    // at registration without being pushed down, so the two sides differ until the first write.
    EXPECT_EQ(boost::get<float>(s.primitive().GetCornerRadius()), 3.0f);
    EXPECT_EQ(s.primitive().GetBorderWidth(), 1.0f);
    EXPECT_EQ(s.primitive().GetTextPosition(), Primitive::ButtonTextPosition::Left);
    // The same gap for the text position: the property says Bottom while the primitive still lays
    // out Left.
    EXPECT_EQ(s.button->GetPropertyValue<BP::TextPosition>(), Primitive::ButtonTextPosition::Bottom);
    EXPECT_FALSE(s.primitive().GetBorderColor(Mode::Normal{}, State::Inactive{}));
    const Color green{0, 1, 0, 1};
    // Only the colour is written. The border becomes visible because the primitive still has its
    // own width of 1; had registration pushed the property's width of 0, a colour alone would show
    // nothing.
    EXPECT_TRUE((s.Set<BP::BorderColor<Mode::Normal, State::Inactive>>(green)));
    EXPECT_EQ(s.primitive().GetBorderColor(Mode::Normal{}, State::Inactive{}), green);
    EXPECT_EQ(s.primitive().GetBorderWidth(), 1.0f);
}

TEST(ButtonView, EveryWrittenPropertyReachesThePrimitive)
{
    ButtonScene<> s;
    Primitive::Button& p = s.primitive();
    // A radius can be four separate corners or one number, and the primitive keeps whichever form
    // was written, so each is read back as its own variant alternative.
    EXPECT_TRUE(s.Set<BP::CornerRadius>(Float4Dim(std::array<float, 4>{1, 2, 3, 4})));
    EXPECT_EQ((boost::get<std::array<float, 4>>(p.GetCornerRadius())), (std::array<float, 4>{1, 2, 3, 4}));
    EXPECT_TRUE(s.Set<BP::CornerRadius>(Float4Dim(6.0f)));
    EXPECT_EQ(boost::get<float>(p.GetCornerRadius()), 6.0f);
    // The value the property already holds still runs its handler.
    p.SetBorderWidth(7.0f);
    // The primitive was moved to 7 behind the property's back. Writing the 0 that the property
    // already holds must bring it back to 0, which would fail if equal values were skipped.
    EXPECT_TRUE(s.Set<BP::BorderWidth>(0.0f));
    EXPECT_EQ(p.GetBorderWidth(), 0.0f);
    EXPECT_TRUE(s.Set<BP::TextImageSpacing>(2.0f));
    EXPECT_EQ(p.GetTextImageSpacing(), 2.0f);
    EXPECT_TRUE(s.Set<BP::TextPosition>(Primitive::ButtonTextPosition::Top));
    EXPECT_EQ(p.GetTextPosition(), Primitive::ButtonTextPosition::Top);
    EXPECT_TRUE(s.Set<BP::Text>(std::string("Solo")));
    EXPECT_EQ(p.GetText(), std::optional<std::string>("Solo"));
    EXPECT_EQ(p.GetLabel()->GetText(), "Solo");
    EXPECT_TRUE(s.Set<BP::TextTruncation>(TextTruncationMode::EllipsizeEnd));
    EXPECT_EQ(p.GetTextTruncation(), std::optional<TextTruncationMode>(TextTruncationMode::EllipsizeEnd));
    const Typeface bold(FontType::Serif, 20.0f, FontWeight::Bold);
    EXPECT_TRUE(s.Set<BP::Font>(bold));
    EXPECT_EQ(p.GetFont(), bold);
    EXPECT_TRUE(s.Set<BP::Justification>(JustifyContent::FlexEnd));
    EXPECT_TRUE(s.Set<BP::Padding>(3.0f));
    // Two layouts are needed, outer first: the button places the primitive, then the primitive
    // places its label. Reading the label's frame after only the first could give an old position.
    s.button->LayoutIfNeeded();
    p.LayoutIfNeeded();
    const Rect label = p.GetLabel()->GetFrame();
    // With the content justified to the end, the label's right edge is the button's width less the
    // padding, 80 - 3 = 77. The border width was set to 0 above and takes no part.
    EXPECT_EQ(label.origin.x + label.size.width, 77.0f) << label.origin.x << " " << label.origin.y << " " << label.size.width << " " << label.size.height
        << "the text ends the padding before the right edge";

    const Color red{1, 0, 0, 1};
    EXPECT_TRUE((s.Set<BP::TextColor<Mode::Hover, State::Active>>(red)));
    EXPECT_EQ(p.GetTextColor(Mode::Hover{}, State::Active{}), red);
    EXPECT_TRUE((s.Set<BP::BackgroundColor<Mode::Pressed, State::Inactive>>(ColorOrGradient(red))));
    EXPECT_EQ(Fill(p.GetBackgroundColor(Mode::Pressed{}, State::Inactive{})), red);
    // Writing nullopt empties the cell itself. The getter reports the bare cell and not the colour
    // the button would fall back to when drawing.
    EXPECT_TRUE((s.Set<BP::BackgroundColor<Mode::Normal, State::Inactive>>(std::nullopt)));
    EXPECT_FALSE(p.GetBackgroundColor(Mode::Normal{}, State::Inactive{}));
    // Refused: the plain colour type on a background member changes neither side.
    EXPECT_FALSE(s.button->GetPropertyHolder()->SetValue(String("Pressed Inactive Background Color"), red));
    EXPECT_EQ(Fill(p.GetBackgroundColor(Mode::Pressed{}, State::Inactive{})), red);

    EXPECT_TRUE(s.Set<ToolTipProperties::ToolTip>("Solo the band"));
    // The tooltip is read from the backing view of the button, not from that of the primitive,
    // unlike the other properties here.
    EXPECT_EQ(s.button->GetBackingView()->GetToolTip(), String("Solo the band"));
}

TEST(ButtonView, TheAccessibleNameIsTheAXNameElseTheTextElseEmpty)
{
    ButtonScene<> s;
    EXPECT_EQ(s.primitive().GetAccessibilityName(), "");
    s.Set<BP::Text>(std::string("Solo"));
    EXPECT_EQ(s.primitive().GetAccessibilityName(), "Solo");
    s.Set<AccessibilityProperties::Name>(std::string("Solo band"));
    EXPECT_EQ(s.primitive().GetAccessibilityName(), "Solo band");
    // An empty optional counts as no name, so the text is used again; the override leaves nothing
    // behind.
    s.Set<AccessibilityProperties::Name>(std::nullopt);
    EXPECT_EQ(s.primitive().GetAccessibilityName(), "Solo");
    s.Set<BP::Text>(std::nullopt);
    EXPECT_EQ(s.primitive().GetAccessibilityName(), "");
    // Without text the label is gone from the primitive altogether, rather than staying as an
    // empty child.
    EXPECT_TRUE(s.primitive().GetChildren().empty());
}

TEST(ButtonView, DisablingClearsTheHoverAndPressedLooksAndFocusGoesToThePrimitive)
{
    ButtonScene<> s;
    // Both views get the enter message, since the button and the primitive inside it each have a
    // backing view. The press that follows then gives the primitive a hover and a pressed look to
    // lose.
    s.button->GetBackingView()->HandleMouseEnter({5, 5}, 0);
    s.primitive().GetBackingView()->HandleMouseEnter({5, 5}, 0);
    s.Mouse(UI::LeftMouseDown, 120, 60);
    EXPECT_TRUE(s.primitive().IsPressed());
    // Disabled in the middle of a press, with no release sent. Both looks must go at once, because
    // a disabled button cannot count on a later mouse message to clear them.
    s.button->SetEnabled(false);
    EXPECT_FALSE(s.primitive().IsPressed());
    EXPECT_FALSE(s.primitive().IsHover());
    // What draws the button, its image among it, is drawn at the disabled alpha.
    EXPECT_EQ(s.primitive().GetBackingView()->GetEffectiveAlpha(), 135);
    for (const auto& child : s.primitive().GetChildren())
        EXPECT_EQ(child->GetBackingView()->GetEffectiveAlpha(), 135);
    // Enabling restores full alpha but not the press: the mouse button was never released, yet the
    // old press must not come back to life.
    s.button->SetEnabled(true);
    EXPECT_EQ(s.primitive().GetBackingView()->GetEffectiveAlpha(), 255);
    EXPECT_FALSE(s.primitive().IsPressed());
    // The button hands focus on to its primitive, so keyboard focus is looked for there. The
    // std::get also demands that the answer is a focus target, as it throws on another
    // alternative.
    EXPECT_EQ(std::get<CanFocus*>(s.button->FocusTargetForDirection(0)), static_cast<CanFocus*>(&s.primitive()));
    s.scene.frame.handleKeyboardMessage(UI::KeyDown, 9, "", 0, true);
    EXPECT_TRUE(s.primitive().HasFocus()) << s.button->HasFocus();
}

// A boolean parameter that stands for an element's parameter, as the instance's controllers do.
class ElementBool : public Controller::BoolParamMemory {
public:
    ElementBool() : BoolParamMemory(false) {}
    // The name in this identity becomes the button's accessible name when neither an AX name nor a
    // text is set. A plain BoolParamMemory has no such name, and a button bound to one reports an
    // empty name.
    boost::any GetBinding() const override
    {
        return Controller::ElementParamIdentity(nullptr, String("Bypass"));
    }
};

// Buttons bound through their "Interaction" text, read with the tree as the serializer's root.
struct BoundScene : ButtonScene<> {
    // Held by pointer so that a test can destroy the parameter while the button is still bound to
    // it.
    std::unique_ptr<ElementBool> bypass = std::make_unique<ElementBool>();
    // Starts true, the opposite of bypass, so binding to it shows at once whether the button reads
    // the current value or waits for a change.
    Controller::BoolParamMemory other{true};
    // The range goes up to 3 while the radio buttons use only 1 and 2, which leaves values that
    // match neither button.
    Controller::EnumParamMemory mode{0, value_range<unsigned int>{0, 3}, std::vector<String>{}};
    // Holds plain pointers to the parameters and owns none of them. These members are destroyed
    // before the base part that holds the button, so at the end of a test the parameters go while
    // the button may still be bound.
    Controller::KeyValueCodingMap root;
    Util::PropertySerializer serializer;
    std::vector<std::string> reports;

    BoundScene()
    {
        root.emplace("bypass", KVCAny(static_cast<KVCObject*>(bypass.get())));
        root.emplace("other", KVCAny(static_cast<KVCObject*>(&other)));
        root.emplace("mode", KVCAny(static_cast<KVCObject*>(&mode)));
        // The controls' types are registered before the global set is handed to the serializer; in
        // the other order this serializer could lack the interaction types and refuse the texts
        // below.
        RegisterControlsPropertyTypes();
        Private::GlobalPropertyData::RegisterAllTypes(serializer);
        // Key paths in property texts, such as "bypass" in "toggle: bypass", are looked up from
        // this root. The explicit template argument makes the stored context a pointer to the base
        // type and not to the map.
        serializer.SetContext<Controller::KeyValueCoding*>(&root);
        button->SetInteractionFinishedWithDesc([this](const std::string& text) { reports.push_back(text); });
    }
    // Returns false when the text is refused, for instance for a reporter of the wrong value type.
    // The type name has to be given, since it selects the parser.
    bool Write(const char* name, const char* type, const char* text)
    {
        return serializer.DeserializeProperty(*button->GetPropertyHolder(), name, type, text).IsValid();
    }
    bool Bind(const char* text) { return Write("Interaction", "Optional: Glass::ButtonInteraction", text); }
};

TEST(ButtonView, AToggleFlipsItsParameterOnClickAndShowsItInTheActiveState)
{
    BoundScene s;
    ASSERT_TRUE(s.Bind("toggle: bypass"));
    // The role follows the kind of interaction: 3 for a toggle here, 1 for a radio button and 2
    // once nothing is bound.
    EXPECT_EQ(s.primitive().GetAccessibilityRole(), 3u);
    EXPECT_EQ(s.primitive().GetAccessibilityName(), "Bypass") << "the element parameter's name";
    EXPECT_FALSE(s.primitive().IsActive());
    s.Click();
    EXPECT_TRUE(s.bypass->GetValue());
    EXPECT_TRUE(s.primitive().IsActive());
    // While the button is active, its state variant holds alternative 0.
    EXPECT_EQ(s.primitive().GetState().index(), 0u);
    // Released outside: no flip.
    s.Click(120, 60, 300);
    EXPECT_TRUE(s.bypass->GetValue());
    // The parameter is changed directly, without a click. The look must follow the parameter's own
    // change signal, not just the button's input.
    s.bypass->SetValue(false);
    EXPECT_FALSE(s.primitive().IsActive());
    EXPECT_TRUE(s.reports.empty()) << "no InteractionName";

    s.button->SetInteractionName("Bypass");
    s.Click();
    s.Click();
    // Each flip is reported after the fact with the new value. The parameter was false, so two
    // clicks give On and then Off, leaving it false for the next step.
    EXPECT_EQ(s.reports, (std::vector<std::string>{"Bypass : On", "Bypass : Off"}));

    // "Interaction Time" re-binds: MouseDown flips on the press.
    ASSERT_TRUE(s.Write("Interaction Time", "Enum: ButtonInteractionTime", "MouseDown"));
    s.Mouse(UI::LeftMouseDown, 120, 60);
    EXPECT_TRUE(s.bypass->GetValue());
    // The release adds no second flip: the press took the value from false to true, and it has to
    // stay there.
    s.Mouse(UI::LeftMouseUp, 120, 60);
    EXPECT_TRUE(s.bypass->GetValue());

    // Bound elsewhere, the old parameter no longer moves the look.
    ASSERT_TRUE(s.Bind("toggle: other"));
    // Active straight after binding, because the new parameter is already true and no change
    // signal has been sent.
    EXPECT_TRUE(s.primitive().IsActive());
    s.bypass->SetValue(false);
    EXPECT_TRUE(s.primitive().IsActive());
    s.other.SetValue(false);
    EXPECT_FALSE(s.primitive().IsActive());
    // The name taken from the earlier element parameter must not linger; this parameter offers
    // none, and no text or AX name is set.
    EXPECT_EQ(s.primitive().GetAccessibilityName(), "");

    // Cleared, it controls nothing and follows nothing.
    ASSERT_TRUE(s.Bind("nullopt"));
    EXPECT_FALSE(s.button->GetAppliedInteraction());
    EXPECT_EQ(s.primitive().GetAccessibilityRole(), 2u);
    // Set back to true after the false above. The look stays inactive, and the click that follows
    // must leave the value true, so both directions of the binding are cut.
    s.other.SetValue(true);
    EXPECT_FALSE(s.primitive().IsActive());
    s.Click();
    EXPECT_TRUE(s.other.GetValue());
}

TEST(ButtonView, RadioButtonsOfOneParameterAreExclusiveAndAPushBoundButtonHasNoParameterName)
{
    BoundScene s;
    // Covers x 300 to 380, clear of the first button, so each click can hit only one of the two.
    auto second = View::Make<Button>(R(300, 50, 80, 30));
    s.scene.window->GetRootView()->AddChild(second);
    second->LayoutIfNeeded();
    // The text gives the button's own value before the @ and the parameter's key path after it. A
    // click writes that value, and the button is active while the parameter equals it.
    ASSERT_TRUE(s.Bind("radio: 1@mode"));
    ASSERT_TRUE(s.serializer
                    .DeserializeProperty(*second->GetPropertyHolder(), "Interaction",
                                         "Optional: Glass::ButtonInteraction", "radio: 2@mode")
                    .IsValid());
    EXPECT_EQ(s.primitive().GetAccessibilityRole(), 1u);
    // The release position is passed too, as the default of 120 would let go over the first button
    // and cancel the click.
    s.Click(320, 60, 320);
    EXPECT_EQ(s.mode.GetValue(), 2u);
    EXPECT_FALSE(s.primitive().IsActive());
    EXPECT_TRUE(second->GetPrimitive()->IsActive());
    s.Click();
    EXPECT_EQ(s.mode.GetValue(), 1u);
    EXPECT_TRUE(s.primitive().IsActive());
    EXPECT_FALSE(second->GetPrimitive()->IsActive());
    // A value that belongs to neither button clears both. Exclusive means at most one active
    // button, not exactly one.
    s.mode.SetValue(3);
    EXPECT_FALSE(s.primitive().IsActive());
    EXPECT_FALSE(second->GetPrimitive()->IsActive());
}

// A reporter of interactions, as a layout's "$react(" key path may name one.
class InteractionReporter : public Controller::ValueReporter<std::optional<ButtonInteraction>> {
public:
    InteractionReporter() : ValueReporter("interactions") {}
    Connectable<const std::optional<ButtonInteraction>&>& GetValueChangedSignal() override { return changed; }
    std::optional<ButtonInteraction> GetValue() const override { return value; }
    // The value is stored before the signal goes out, so a listener that calls GetValue while
    // being notified sees the new one.
    void Set(std::optional<ButtonInteraction> v)
    {
        value = std::move(v);
        changed.Emit(value);
    }
    std::optional<ButtonInteraction> value;
    Signal<const std::optional<ButtonInteraction>&> changed;
};

TEST(ButtonView, BothInteractionPropertiesFollowReportersNamedByKeyPath)
{
    BoundScene s;
    InteractionReporter interactions;
    Controller::Param<ButtonInteractionTime> time(
        std::make_unique<Controller::ParamMemoryStorage<ButtonInteractionTime>>(ButtonInteractionTime::MouseUp));
    s.root.emplace("interactions", KVCAny(static_cast<KVCObject*>(&interactions)));
    s.root.emplace("time", KVCAny(static_cast<KVCObject*>(&time)));
    // A $react text binds the property to a reporter found by key path, so each later value of
    // that reporter is applied as if it had been written.
    ASSERT_TRUE(s.Bind("$react(interactions)"));
    ASSERT_TRUE(s.Write("Interaction Time", "Enum: ButtonInteractionTime", "$react(time)"));
    // Refused because this reporter's values are interactions, not times. The earlier binding to
    // "time" survives the refusal, as the change to MouseDown further down still takes effect.
    EXPECT_FALSE(s.Write("Interaction Time", "Enum: ButtonInteractionTime", "$react(interactions)"));

    // The toggle arrives through the reporter with its parameter already true, so the button is
    // active at once, and the click below takes the parameter to false.
    interactions.Set(ButtonInteraction::Toggle{&s.other});
    EXPECT_EQ(s.primitive().GetAccessibilityRole(), 3u);
    EXPECT_TRUE(s.primitive().IsActive());
    s.Click();
    EXPECT_FALSE(s.other.GetValue());
    // Changing only the time must re-bind the current interaction: the next press alone takes the
    // parameter from false back to true.
    time.SetValue(ButtonInteractionTime::MouseDown);
    s.Mouse(UI::LeftMouseDown, 120, 60);
    EXPECT_TRUE(s.other.GetValue()) << "re-bound to act on the press";
    s.Mouse(UI::LeftMouseUp, 120, 60);
    interactions.Set(std::nullopt);
    EXPECT_EQ(s.primitive().GetAccessibilityRole(), 2u);
    s.Click();
    EXPECT_TRUE(s.other.GetValue());
}

TEST(ButtonView, NothingIsTouchedOnceTheBoundParameterHasGone)
{
    BoundScene s;
    // A momentary button is on while held, so the release would normally write to the parameter
    // again. That makes the time between press and release the interesting moment to destroy it.
    ASSERT_TRUE(s.Bind("momentary: bypass"));
    s.Mouse(UI::LeftMouseDown, 120, 60);
    EXPECT_TRUE(s.primitive().IsActive());
    // From here on each step could reach the destroyed parameter: the pending release, a new
    // click, the lookup of the name and the re-binding. Most have no expectation of their own and
    // need only run without touching it.
    s.bypass.reset();
    s.Mouse(UI::LeftMouseUp, 120, 60);
    s.Click();
    s.button->updateAccessibleName();
    EXPECT_EQ(s.primitive().GetAccessibilityName(), "");
    // Writing the time applies the held interaction anew, a path separate from the click, and it
    // must cope with the missing parameter as well.
    ASSERT_TRUE(s.Write("Interaction Time", "Enum: ButtonInteractionTime", "MouseDown"));
    s.Click();
}

// The primitive drawn alone, at a scale, as 0xAARRGGBB pixels of its 20 x 10 points.
struct Drawn {
    std::vector<std::uint32_t> pixels;
    int width = 0;
    // Takes pixels, not points: at scale 2 the row is 40 wide, and the centre point (10, 5) is
    // pixel (20, 10).
    std::uint32_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y * width + x)]; }
};

Drawn Draw(Primitive::Button& primitive, float scale)
{
    UI::BaseMemoryDrawContext target{String("button")};
    target.Resize({20, 10}, scale);
    {
        // The inner scope ends the drawing context before the buffer is read, so whatever it
        // completes on destruction is already in the pixels.
        Vuzizi::DrawContext dc(target);
        primitive.Draw(primitive.GetBounds(), dc);
    }
    const auto& buffer = *target.GetBuffer();
    Drawn drawn{{}, buffer.size.width};
    // Rows in the buffer lie stride pixels apart, which can be more than the width. Copying just
    // the visible part packs them, so that At can index with the width alone.
    for (int y = 0; y < buffer.size.height; ++y)
        for (int x = 0; x < buffer.size.width; ++x)
            drawn.pixels.push_back(buffer.bits[y * buffer.stride + x]);
    return drawn;
}

// Eight digits with alpha first and leading zeros kept, so an untouched pixel reads "00000000" and
// a failed comparison shows colours rather than decimal numbers.
std::string Hex(std::uint32_t pixel)
{
    return fmt::format("{:08x}", pixel);
}

// Which fill and border a button shows in each mode of each state, with only some members set:
// the cell of the mode, else along its chain within the state, never from the other state.
TEST(ButtonView, FamilyMembersFallBackAlongTheModeChainWithinTheirStateOnly)
{
    const Color c{1, 0, 0, 1};     // ff0000
    const Color edge{0, 0, 1, 1};  // 0000ff
    const std::string blue = "ff1baed8", grey = "ff566068", red = "ffff0000", none = "00000000";
    struct Case {
        const char* what;
        std::function<void(Button&)> set;
        // Fill at the centre, then the top edge, in the order Normal, Hover, Pressed, HoverPressed.
        std::string active[4][2];
        std::string inactive[4][2];
    };
    // HoverPressed falls back to Hover in the second row and to Pressed in the third, while Hover
    // and Pressed both fall back to Normal. Without a border colour the fill reaches the edge, so
    // both samples agree. In the last row no cell is left to fall back to, and the button draws
    // nothing at all.
    const Case cases[] = {
        {"nothing set", [](Button&) {},
         {{blue, blue}, {blue, blue}, {blue, blue}, {blue, blue}},
         {{grey, grey}, {grey, grey}, {grey, grey}, {grey, grey}}},
        {"Hover Active only",
         [c](Button& b) { SetProperty<BP::BackgroundColor<Mode::Hover, State::Active>>(b, ColorOrGradient(c)); },
         {{blue, blue}, {red, red}, {blue, blue}, {red, red}},
         {{grey, grey}, {grey, grey}, {grey, grey}, {grey, grey}}},
        {"Pressed Inactive border",
         [edge](Button& b) { SetProperty<BP::BorderColor<Mode::Pressed, State::Inactive>>(b, edge); },
         {{blue, blue}, {blue, blue}, {blue, blue}, {blue, blue}},
         {{grey, grey}, {grey, grey}, {grey, "ff0000ff"}, {grey, "ff0000ff"}}},
        {"Pressed Inactive border emptied again",
         [edge](Button& b) {
             // Set and then emptied, the cell must fall back again exactly as if it had never been
             // set, so this row expects the same as "nothing set".
             SetProperty<BP::BorderColor<Mode::Pressed, State::Inactive>>(b, edge);
             SetProperty<BP::BorderColor<Mode::Pressed, State::Inactive>>(b, std::nullopt);
         },
         {{blue, blue}, {blue, blue}, {blue, blue}, {blue, blue}},
         {{grey, grey}, {grey, grey}, {grey, grey}, {grey, grey}}},
        {"no Normal fill",
         [](Button& b) { BP::SetFamily<BP::BackgroundColor>(b, std::nullopt); },
         {{none, none}, {none, none}, {none, none}, {none, none}},
         {{none, none}, {none, none}, {none, none}, {none, none}}},
    };
    // The order has to match the columns of the tables above, since the same index picks both the
    // mode and its expected colours.
    const Mode modes[] = {Mode::Normal{}, Mode::Hover{}, Mode::Pressed{}, Mode::HoverPressed{}};
    for (const float scale : {1.0f, 2.0f}) {
        for (const Case& row : cases) {
            // A new button for each row, so that colours set by one case cannot leak into the
            // next.
            auto button = View::Make<Button>(R(0, 0, 20, 10));
            Primitive::Button& p = *button->GetPrimitive();
            // No window or parent lays this button out, so the primitive gets its frame by hand;
            // the picture is drawn from its bounds.
            p.SetFrame(R(0, 0, 20, 10));
            SetProperty<BP::CornerRadius>(*button, Float4Dim(0.0f));
            // Two points of border put pixel row 0 well inside the border at either scale, while
            // the centre at 5 points down stays clear of it.
            SetProperty<BP::BorderWidth>(*button, 2.0f);
            row.set(*button);
            for (int active = 0; active < 2; ++active)
                for (int m = 0; m < 4; ++m) {
                    // Mode and state are set directly, which reaches all eight combinations
                    // without mouse messages or a bound parameter.
                    p.SetActive(active == 1);
                    p.SetMode(modes[m]);
                    const Drawn drawn = Draw(p, scale);
                    const auto& want = active ? row.active[m] : row.inactive[m];
                    const int k = static_cast<int>(scale);
                    EXPECT_EQ(Hex(drawn.At(10 * k, 5 * k)), want[0])
                        << row.what << " scale " << scale << " active " << active << " mode " << m;
                    EXPECT_EQ(Hex(drawn.At(10 * k, 0)), want[1])
                        << row.what << " scale " << scale << " active " << active << " mode " << m;
                }
        }
    }
}

TEST(ButtonView, AnEmptiedNormalTextColourMakesTheLabelWhiteNotGrey)
{
    auto button = View::Make<Button>(R(0, 0, 60, 20));
    Primitive::Button& p = *button->GetPrimitive();
    SetProperty<BP::Text>(*button, std::string("Solo"));
    EXPECT_EQ(p.GetLabel()->GetTextColor(), Color::FromRGB(0xEBEBEB, 1.0f));
    const Color red{1, 0, 0, 1};
    SetProperty<BP::TextColor<Mode::Hover, State::Active>>(*button, red);
    // Normal is the end of the fallback chain, so emptying it leaves the Active state without a
    // text colour for Normal mode. The label then turns white rather than taking the Inactive
    // grey.
    SetProperty<BP::TextColor<Mode::Normal, State::Active>>(*button, std::nullopt);
    p.SetActive(true);
    EXPECT_EQ(p.GetLabel()->GetTextColor(), (Color{1, 1, 1, 1}));
    // HoverPressed has no colour of its own but finds the red of Hover, so the white is used only
    // when the whole chain is empty.
    p.SetMode(Mode::HoverPressed{});
    EXPECT_EQ(p.GetLabel()->GetTextColor(), red);
    p.SetActive(false);
    EXPECT_EQ(p.GetLabel()->GetTextColor(), Color::FromRGB(0xEBEBEB, 1.0f));
}

// Image and text in the four text positions, Inactive and Active, set only through properties.
TEST(ButtonView, ImageAndTextInTheFourPositionsMatchTheirGolden)
{
    auto root = View::Make<Pane>(View::Rect(0, 0, 200, 100));
    root->SetFlexEnabled(false);
    SetProperty<PaneProperties::BackgroundColor>(*root, ColorOrGradient(Color{0.12f, 0.14f, 0.18f, 1}));
    SetProperty<PaneProperties::CornerRadius>(*root, Float4Dim(0.0f));
    const Primitive::ButtonTextPosition positions[] = {
        Primitive::ButtonTextPosition::Left, Primitive::ButtonTextPosition::Right,
        Primitive::ButtonTextPosition::Top, Primitive::ButtonTextPosition::Bottom};
    const Image icon = ControlsTest::SolidImage(8, 8);
    for (int i = 0; i < 4; ++i) {
        // A two by two grid with gaps of 4 all round: button 3 starts at (4 + 98, 4 + 48) = (102,
        // 52) and ends at (196, 96) in the 200 by 100 pane.
        const View::Rect frame(4.0f + 98.0f * static_cast<float>(i % 2), 4.0f + 48.0f * static_cast<float>(i / 2),
                               94.0f, 44.0f);
        auto button = View::Make<Button>(frame);
        root->AddChild(button);
        button->SetFrame(frame);
        SetProperty<BP::Text>(*button, std::string("Solo"));
        // Names a font family instead of keeping the generic default, whose glyphs depend on what
        // the machine maps it to and would alter the picture.
        SetProperty<BP::Font>(*button, Typeface(FontName{"Liberation Sans"}, 12.0f));
        SetProperty<BP::TextPosition>(*button, positions[i]);
        SetProperty<BP::Padding>(*button, 4.0f);
        SetProperty<BP::BorderWidth>(*button, 1.0f);
        BP::SetFamily<BP::BorderColor>(*button, Color{0.9f, 0.9f, 0.9f, 1});
        BP::SetFamily<BP::Image>(*button, std::optional<Image>(icon));
        // Buttons 0 and 3 are active, so the Left and Bottom positions show the Active colours,
        // and Right and Top the Inactive ones.
        button->GetPrimitive()->SetActive(i % 3 == 0);
        // Layout is run by hand, button first and then primitive, because the text, font and
        // padding set above move the image and label and no window is there to do it before
        // drawing.
        button->LayoutIfNeeded();
        button->GetPrimitive()->LayoutIfNeeded();
    }
    // The same laid-out tree is drawn at both scales, each against its own image, so a fault in
    // scaling shows apart from one in layout.
    for (const float scale : {1.0f, 2.0f}) {
        UI::BaseMemoryDrawContext target{String("buttons")};
        target.Resize({200, 100}, scale);
        UI::DrawWindow(target, root->GetBackingView());
        XqTest::CompareWithGolden(scale == 1.0f ? "buttons@1x.png" : "buttons@2x.png", target, 24);
    }
}

} // namespace
