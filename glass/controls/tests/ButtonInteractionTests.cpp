/*
 * Checks how a button interaction is read from text, bound to handlers and run. A text such as
 * "toggle: a.bypass" is looked up in a key-value tree and gives an interaction plus a scratch that
 * keeps the key path; binding turns the interaction into press, release and click handlers, which
 * the tests call by hand. The fixture owns the parameters, the tree, the view and the tracker, and
 * several tests destroy one of these early to see what stops. The last two tests cover the
 * interaction time's names and the binding of properties to value reporters through a serializer.
 */
#include "controller/KeyValueCoding.h"
#include "controller/ParamMemory.h"
#include "controller/SettableValueReporter.h"
#include "controller/Properties/PropertyHolder.h"
#include "controller/Properties/PropertySerializer.h"
#include "glass/controls/ButtonInteraction.h"
#include "glass/controls/ButtonProperties.h"
#include "glass/core/PropertyTypeData.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace Glass;
using Controller::KVCAny;
using Controller::KVCObject;
using XqCore::Private::String;

// Parameters that count their gestures.
class CountingBool : public Controller::BoolParamMemory {
public:
    // The base constructor takes the starting value, and binding a toggle shows that value at
    // once, so it decides the first entry in a test's list of shown states.
    explicit CountingBool(bool initial) : BoolParamMemory(initial) {}
    int gestures = 0;

protected:
    // Counts only the start of a gesture. Two toggle clicks give 2, and so does one momentary
    // press with its release, because each write opens its own gesture.
    void BeginGesture() override { ++gestures; }
};

class CountingEnum : public Controller::EnumParamMemory {
public:
    CountingEnum() : EnumParamMemory(0, value_range<unsigned int>{0, 9}, std::vector<String>{}) {}
    int gestures = 0;

protected:
    void BeginGesture() override { ++gestures; }
};

// The tree stores a plain function pointer, which cannot capture the fixture, so the count has to
// be global. The fixture's constructor sets it back to 0 for each test.
int g_pushes = 0;
void Push()
{
    ++g_pushes;
}

// A key-value tree with a boolean, an enumeration and a function, as the instance's tree lists them.
class InteractionTest : public ::testing::Test {
protected:
    // Fills the tree with raw pointers, so the tree owns nothing. Each pointer is cast to
    // KVCObject* or void (*)() first, because a lookup goes by the exact type stored in the
    // KVCAny.
    InteractionTest()
    {
        g_pushes = 0;
        auto& node = *child;
        node.emplace("bypass", KVCAny(static_cast<KVCObject*>(bypass.get())));
        node.emplace("mode", KVCAny(static_cast<KVCObject*>(mode.get())));
        node.emplace("go", KVCAny(static_cast<void (*)()>(&Push)));
        // The key exists but its function is null, which lets "push: a.null" be refused for its
        // missing target and not for an unknown name.
        node.emplace("null", KVCAny(static_cast<void (*)()>(nullptr)));
        // A second name for the mode parameter, with an '@' in it, to show that a radio text is
        // split at its first '@' only.
        node.emplace("a@b", KVCAny(static_cast<KVCObject*>(mode.get())));
        root.emplace("a", KVCAny(static_cast<KVCObject*>(child.get())));
        // An empty key is legal here. It makes "push: " a valid text whose key path is the empty
        // string.
        root.emplace("", KVCAny(static_cast<void (*)()>(&Push)));
        // The key itself begins like a toggle text, so "toggle: toggle: x" must lose one prefix
        // only and look up "toggle: x".
        root.emplace("toggle: x", KVCAny(static_cast<KVCObject*>(bypass.get())));
    }

    std::optional<ScratchSpaceAndValue<ButtonInteractionPropertyType::scratch_type, ButtonInteraction>>
    Read(const std::string& text)
    {
        // The reader takes a pointer to the root pointer, so the context can be absent in two
        // ways: no outer pointer, or an outer pointer to a null root. The text test tries both.
        Controller::KeyValueCoding* tree = &root;
        return ButtonInteractionPropertyType::deserialize(text, &tree);
    }

    // The interaction bound with a recording target; shown states and reports are kept.
    ButtonInteractionBinding Bind(const ButtonInteraction& interaction, ButtonInteractionTime time,
                                  std::vector<bool>* shown = nullptr)
    {
        // The callback keeps the raw vector pointer while the connection belongs to the fixture's
        // tracker, which outlives the test body. A parameter must therefore not change once the
        // test's vector is gone.
        return BindButtonInteraction(interaction, time, tracker,
                                     {view, [shown](bool on) {
                                          // Without a vector the shown states are dropped, but
                                          // reports are still collected in the fixture.
                                          if (shown)
                                              shown->push_back(on);
                                      },
                                      [this](const std::string& d) { reports.push_back(d); }});
    }

    // Member order matters: members are destroyed in reverse, so the tracker and both maps go
    // before the parameters they are connected to or point at.
    std::unique_ptr<CountingBool> bypass = std::make_unique<CountingBool>(false);
    std::unique_ptr<CountingEnum> mode = std::make_unique<CountingEnum>();
    std::unique_ptr<Controller::KeyValueCodingMap> child = std::make_unique<Controller::KeyValueCodingMap>();
    Controller::KeyValueCodingMap root;
    // Only the lifetime of this object counts; its int is never read here. Resetting it plays the
    // part of the view being destroyed while bindings remain.
    std::shared_ptr<int> view = std::make_shared<int>(0);
    Trackable tracker;
    std::vector<std::string> reports;
};

TEST_F(InteractionTest, TextsReadInTheirFourFormsAndWriteBackTheSame)
{
    // The kind is the index of the interaction's variant: 0 toggle, 1 momentary, 2 radio, 3 push.
    // Refused rows give only the text and -1, which leaves their other members null or empty.
    struct Case {
        const char* text;
        int kind; // -1: no value
        const char* keyPath;
        std::optional<std::uint32_t> radio;
        const char* written;
    };
    // The radio rows mark the limits of a 32-bit unsigned number: 4294967295 is read, 4294967296
    // is one too many. Signs and a missing number are refused, while leading zeros are allowed and
    // lost, so 007 is written back as 7.
    const Case cases[] = {
        {"toggle: a.bypass", 0, "a.bypass", std::nullopt, "toggle: a.bypass"},
        {"momentary: a.bypass", 1, "a.bypass", std::nullopt, "momentary: a.bypass"},
        {"radio: 007@a.mode", 2, "a.mode", 7u, "radio: 7@a.mode"},
        {"radio: 4294967295@a.mode", 2, "a.mode", 4294967295u, "radio: 4294967295@a.mode"},
        {"radio: 3@a.a@b", 2, "a.a@b", 3u, "radio: 3@a.a@b"}, // the second '@' stays in the key path
        {"push: a.go", 3, "a.go", std::nullopt, "push: a.go"},
        {"push: ", 3, "", std::nullopt, "push: "}, // the empty key path is looked up
        {"toggle: toggle: x", 0, "toggle: x", std::nullopt, "toggle: toggle: x"},
        {"Toggle: a.bypass", -1},
        {" toggle: a.bypass", -1},
        {"toggle:a.bypass", -1},
        {"toggle: a.bypass ", -1}, // the blank belongs to the key path, which names nothing
        {"toggle: a.mode", -1},    // not a boolean
        {"momentary: a.nothing", -1},
        {"radio: 4294967296@a.mode", -1},
        {"radio: -1@a.mode", -1},
        {"radio: +1@a.mode", -1},
        {"radio: @a.mode", -1},
        {"radio: 1a.mode", -1},
        {"radio: 2@a.bypass", -1}, // not an enumeration
        {"push: a.null", -1},      // a function entry without a target
        {"push: a.bypass", -1},
        {"nullopt", -1},
        {"", -1},
    };
    for (const Case& c : cases) {
        const auto read = Read(c.text);
        ASSERT_EQ(read.has_value(), c.kind >= 0) << c.text;
        // Must come before the checks below, since a refused row has a null key path and a null
        // written text, and there is no scratch to look at.
        if (!read)
            continue;
        EXPECT_EQ(static_cast<int>(read->value.index()), c.kind) << c.text;
        ASSERT_TRUE(read->scratch);
        EXPECT_EQ(read->scratch->keyPath, c.keyPath) << c.text;
        EXPECT_EQ(read->scratch->radioValue, c.radio) << c.text;
        // Writing needs the value and the scratch together: the scratch supplies the key path,
        // which the pointer inside the interaction cannot give back.
        EXPECT_EQ(ButtonInteractionPropertyType::serialize(read->value, read->scratch), std::string(c.written));
    }
    const auto radio = Read("radio: 007@a.mode");
    ASSERT_TRUE(radio);
    // The interaction points at the very parameter in the tree, not at a copy, so a click on the
    // bound button changes the object that others watch.
    EXPECT_EQ(std::get<ButtonInteraction::Radio>(radio->value).source, mode.get());

    EXPECT_FALSE(ButtonInteractionPropertyType::deserialize("toggle: a.bypass", nullptr));
    Controller::KeyValueCoding* none = nullptr;
    EXPECT_FALSE(ButtonInteractionPropertyType::deserialize("push: a.go", &none));
    // Made in code, or a radio scratch without its value: no text.
    const ButtonInteraction code = ButtonInteraction::Toggle{bypass.get(), nullptr};
    // An interaction built from a pointer has no key path, and none is searched for in the tree.
    EXPECT_FALSE(ButtonInteractionPropertyType::serialize(code, std::nullopt));
    // The interaction does hold the number 1, but it is not used to fill the gap in the scratch;
    // the key path alone is not enough for a radio text.
    EXPECT_FALSE(ButtonInteractionPropertyType::serialize(ButtonInteraction::MakeRadio(*mode, 1),
                                                          ButtonInteractionPropertyType::scratch_type{"a.mode", {}}));
}

TEST_F(InteractionTest, TheSerializerReadsWithItsKeyValueRootAndKeepsTheScratch)
{
    // The types are first added to the shared registry and then handed to this serializer. Several
    // tests in one process make the same two calls, so registering again has to be harmless.
    Util::PropertySerializer serializer;
    RegisterControlsPropertyTypes();
    Private::GlobalPropertyData::RegisterAllTypes(serializer);
    const String type("Optional: Glass::ButtonInteraction");
    // A key path cannot be resolved without a root, but "nullopt" needs no lookup and is read even
    // now. Its result has two layers: the read succeeded, and the value it holds is an empty
    // optional.
    EXPECT_FALSE(serializer.Deserialize(type, "toggle: a.bypass")) << "no root yet";
    const auto empty = serializer.Deserialize(type, "nullopt");
    ASSERT_TRUE(empty);
    EXPECT_FALSE(boost::any_cast<std::optional<ButtonInteraction>>(empty->value));
    serializer.SetContext<Controller::KeyValueCoding*>(&root);

    Util::PropertyHolder holder;
    holder.AddProperty<std::optional<ButtonInteraction>>("Interaction", type, std::nullopt);
    EXPECT_EQ(serializer.SerializeValue(type, boost::any(std::optional<ButtonInteraction>())).value,
              String("nullopt"));
    {
        // The result object is dropped at the end of this block before the holder is read, so the
        // value has to live in the holder itself.
        auto applied = serializer.DeserializeProperty(holder, "Interaction", type, "radio: 02@a.mode");
        EXPECT_TRUE(applied.IsValid());
    }
    const auto stored = holder.GetValue<std::optional<ButtonInteraction>>("Interaction");
    ASSERT_TRUE(stored.valid && stored.value);
    EXPECT_EQ(stored.value->index(), 2u);
    const auto written = serializer.SerializePropertyByName(holder, "Interaction");
    ASSERT_TRUE(written);
    // The text went in as "02" and comes out as "2". That any text comes out shows that the holder
    // kept the scratch beside the value.
    EXPECT_EQ(std::get<2>(*written), String("radio: 2@a.mode"));
    EXPECT_FALSE(serializer.DeserializeProperty(holder, "Interaction", type, "radio: x@a.mode").IsValid());
    EXPECT_EQ(holder.GetValue<std::optional<ButtonInteraction>>("Interaction").value->index(), 2u)
        << "a refused text leaves the value";
    // The same type name serializes an empty optional without a scratch, but a toggle made in code
    // has no key path to write, so the result is marked invalid.
    EXPECT_FALSE(serializer.SerializeValue(type, boost::any(std::optional<ButtonInteraction>(
                                                     ButtonInteraction::Toggle{bypass.get(), nullptr})))
                     .valid);
}

TEST_F(InteractionTest, AToggleFlipsOnceAGestureAtItsTimeAndShowsTheParameter)
{
    const ButtonInteraction toggle = ButtonInteraction::Toggle{bypass.get(), nullptr};
    std::vector<bool> shown;
    {
        // With MouseUp the toggle acts on the click handler alone. Press and release leave the
        // parameter as it is, which is how a release outside the button cancels the gesture.
        const ButtonInteractionBinding up = Bind(toggle, ButtonInteractionTime::MouseUp, &shown);
        EXPECT_EQ(up.accessibilityRole, 3);
        EXPECT_EQ(shown, std::vector<bool>{false}) << "the current value at once";
        up.handlers.onPress();
        up.handlers.onRelease(); // a release outside the button: no click
        EXPECT_FALSE(bypass->GetValue());
        up.handlers.onClick();
        EXPECT_TRUE(bypass->GetValue());
        up.handlers.onClick();
        EXPECT_FALSE(bypass->GetValue());
        // Two clicks, two gestures: the press and release before them opened none. Each report
        // names the state just reached, so false to true gives "On" and back gives "Off".
        EXPECT_EQ(bypass->gestures, 2);
        EXPECT_EQ(reports, (std::vector<std::string>{"On", "Off"}));
        EXPECT_EQ(shown, (std::vector<bool>{false, true, false}));
    }
    Trackable other;
    // Both callbacks are empty here, so the binding has to work without anyone to show a state to
    // or report to. With MouseDown the roles swap: the click does nothing and the press flips.
    const ButtonInteractionBinding down =
        BindButtonInteraction(toggle, ButtonInteractionTime::MouseDown, other, {view, {}, {}});
    down.handlers.onClick();
    EXPECT_FALSE(bypass->GetValue());
    down.handlers.onPress();
    EXPECT_TRUE(bypass->GetValue());

    // The value 7 names no interaction time. Neither handler acts, so the parameter keeps the true
    // that the press above left behind.
    const ButtonInteractionBinding neither =
        BindButtonInteraction(toggle, static_cast<ButtonInteractionTime>(7), other, {view, {}, {}});
    neither.handlers.onPress();
    neither.handlers.onClick();
    EXPECT_TRUE(bypass->GetValue());
}

TEST_F(InteractionTest, AMomentaryHoldsTrueWhilePressedWhateverTheTime)
{
    const ButtonInteraction momentary = ButtonInteraction::Momentary{bypass.get(), nullptr};
    for (const ButtonInteractionTime time : {ButtonInteractionTime::MouseDown, ButtonInteractionTime::MouseUp}) {
        // The parameter is shared by both rounds, so the count restarts. Each round then expects
        // 2: one gesture for the press to true, one for the release to false.
        bypass->gestures = 0;
        const ButtonInteractionBinding binding = Bind(momentary, time);
        EXPECT_EQ(binding.accessibilityRole, 3);
        binding.handlers.onPress();
        EXPECT_TRUE(bypass->GetValue());
        binding.handlers.onRelease(); // also released outside: no click first
        EXPECT_FALSE(bypass->GetValue());
        // A click that follows the release must change nothing; if it flipped the value as a
        // toggle does, the parameter would be left at true.
        binding.handlers.onClick();
        EXPECT_FALSE(bypass->GetValue());
        EXPECT_EQ(bypass->gestures, 2);
    }
    // Checked after both rounds: a momentary sends no report, unlike a toggle, which reports "On"
    // or "Off".
    EXPECT_TRUE(reports.empty());
}

TEST_F(InteractionTest, RadioButtonsOverOneParameterAreExclusiveAndFollowChangesMadeElsewhere)
{
    // The last state each button was shown, as its primitive keeps it.
    std::vector<bool> shown[3];
    // Builds one character per button from the last state it was shown, '1' or '0', with '?' for a
    // button that was shown nothing. "010" means only the second button is active.
    auto active = [&shown] {
        std::string states;
        for (const auto& s : shown)
            states += s.empty() ? '?' : s.back() ? '1' : '0';
        return states;
    };
    std::vector<ButtonInteractionBinding> buttons;
    for (int i = 0; i < 3; ++i) {
        const auto read = Read("radio: " + std::to_string(i + 1) + "@a.mode");
        ASSERT_TRUE(read);
        // The read result dies at the end of each round, so the binding may not depend on it. The
        // shown vectors sit in a fixed array, so their addresses stay valid while the list of
        // buttons grows.
        buttons.push_back(Bind(read->value, ButtonInteractionTime::MouseUp, &shown[i]));
        EXPECT_EQ(buttons.back().accessibilityRole, 1);
    }
    // The parameter is still 0 and the buttons stand for 1, 2 and 3, so each was shown false at
    // once.
    EXPECT_EQ(active(), "000");
    buttons[1].handlers.onClick();
    EXPECT_EQ(mode->GetValue(), 2u);
    EXPECT_EQ(mode->gestures, 1);
    EXPECT_EQ(active(), "010");
    buttons[0].handlers.onClick();
    EXPECT_EQ(active(), "100");
    // Written straight to the parameter, without a button. The third button still lights up
    // because each button follows the parameter, not the clicks.
    mode->SetValue(3);
    EXPECT_EQ(active(), "001");
    // No button stands for 7, so all go dark; a radio group may have no active member.
    mode->SetValue(7);
    EXPECT_EQ(active(), "000");
    // One empty report for each of the two clicks. The two direct writes add none.
    EXPECT_EQ(reports, (std::vector<std::string>{"", ""}));
}

TEST_F(InteractionTest, APushCallsItsActionOnceAndFollowsNoParameter)
{
    const auto read = Read("push: a.go");
    ASSERT_TRUE(read);
    std::vector<bool> shown;
    // A push has no parameter, so binding shows no first state, while a toggle would have shown
    // one by now.
    const ButtonInteractionBinding binding = Bind(read->value, ButtonInteractionTime::MouseUp, &shown);
    EXPECT_EQ(binding.accessibilityRole, 2);
    binding.handlers.onPress();
    binding.handlers.onClick();
    binding.handlers.onRelease();
    // Press and release add no call at MouseUp; only the click runs the action.
    EXPECT_EQ(g_pushes, 1);
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(reports, std::vector<std::string>{""});
}

TEST_F(InteractionTest, NothingActsOnceTheViewOrTheParameterHasGone)
{
    const auto radio = Read("radio: 4@a.mode");
    ASSERT_TRUE(radio);
    std::vector<bool> shown;
    const ButtonInteractionBinding toggle = Bind(ButtonInteraction::Toggle{bypass.get(), nullptr},
                                                 ButtonInteractionTime::MouseUp, &shown);
    const ButtonInteractionBinding momentary = Bind(ButtonInteraction::Momentary{bypass.get(), nullptr},
                                                    ButtonInteractionTime::MouseUp);
    const ButtonInteractionBinding choice = Bind(radio->value, ButtonInteractionTime::MouseDown);
    // The read result is a temporary that ends with this statement, yet the binding is used until
    // the end of the test, so it must hold its own interaction.
    const ButtonInteractionBinding push = Bind(Read("push: a.go")->value, ButtonInteractionTime::MouseDown);

    // Gone after binding, with the handlers still in hand. The bindings do not keep the view
    // alive, and the three handlers called next find it missing and leave everything alone;
    // otherwise mode would now be 4.
    view.reset();
    toggle.handlers.onClick();
    choice.handlers.onPress();
    push.handlers.onPress();
    EXPECT_FALSE(bypass->GetValue());
    EXPECT_EQ(mode->GetValue(), 0u);
    EXPECT_EQ(g_pushes, 0);
    momentary.handlers.onPress(); // holds only the parameter
    EXPECT_TRUE(bypass->GetValue());
    momentary.handlers.onRelease();

    // The tree still lists both pointers, so no text may be looked up from here on.
    bypass.reset();
    mode.reset();
    // The watch tells whether the parameter still exists. A push depends on no parameter and so
    // has no watch at all.
    EXPECT_FALSE(toggle.interaction.GetWatch()->IsAlive());
    EXPECT_FALSE(choice.interaction.GetWatch()->IsAlive());
    EXPECT_FALSE(push.interaction.GetWatch());
    momentary.handlers.onPress();
    momentary.handlers.onRelease();
    choice.handlers.onPress();
    // Bound again, an interaction whose parameter has gone connects nothing and does nothing.
    const ButtonInteractionBinding again = Bind(toggle.interaction, ButtonInteractionTime::MouseDown, &shown);
    again.handlers.onPress();
    // Still the single state from the first binding. The momentary moved the parameter to true and
    // back after the view had gone, and neither change was shown.
    EXPECT_EQ(shown, (std::vector<bool>{false}));
}

TEST_F(InteractionTest, ReplacingTheTrackerEndsTheOldParametersHoldOnTheLook)
{
    CountingBool other(true);
    std::vector<bool> shown;
    // Declared after the parameter and the vector, so it is destroyed before them and its
    // connections end first.
    auto first = std::make_unique<Trackable>();
    const auto old = BindButtonInteraction(ButtonInteraction::Toggle{bypass.get(), nullptr},
                                           ButtonInteractionTime::MouseUp, *first,
                                           {view, [&shown](bool on) { shown.push_back(on); }, {}});
    // The old binding object stays alive on purpose: replacing the tracker, not dropping the
    // binding, is what ends the old connection.
    first = std::make_unique<Trackable>();
    const auto now = BindButtonInteraction(ButtonInteraction::Toggle{&other, nullptr}, ButtonInteractionTime::MouseUp,
                                           *first, {view, [&shown](bool on) { shown.push_back(on); }, {}});
    bypass->SetValue(true);
    other.SetValue(false);
    // The first false is the old parameter at binding, then true is the new one at binding. The
    // old parameter's change to true adds nothing, and the new one's change adds the last false.
    EXPECT_EQ(shown, (std::vector<bool>{false, true, false}));
}

// The time's names fold ASCII letters only and must match in length; nothing is trimmed.
TEST(ButtonInteractionTime, TextsReadByFoldedNameAndWriteInTableCase)
{
    Util::PropertySerializer serializer;
    RegisterControlsPropertyTypes();
    Private::GlobalPropertyData::RegisterAllTypes(serializer);
    const String type("Enum: ButtonInteractionTime");
    // The text with a zero byte is built with an explicit length of 8, since a plain literal would
    // stop at the zero and equal "MouseUp". Bytes outside ASCII are not folded, and digits are not
    // taken as names.
    const struct {
        std::string text;
        int value; // -1: refused
    } cases[] = {
        {"MouseDown", 0}, {"mousedown", 0}, {"MOUSEDOWN", 0}, {"MouseUp", 1}, {"mouseup", 1}, {"MOUSEUP", 1},
        {"mOuSeUp", 1},   {" MouseUp", -1}, {"MouseUp ", -1}, {"Mouse Up", -1}, {"MouseUpx", -1}, {"Mouse", -1},
        {"", -1},         {"\xC0ouseUp", -1}, {"MouseUp\xC0", -1}, {std::string("MouseUp\0", 8), -1}, {"0", -1},
        {"1", -1},
    };
    for (const auto& c : cases) {
        const auto read = serializer.Deserialize(type, String(c.text));
        ASSERT_EQ(read.has_value(), c.value >= 0) << c.text;
        if (!read)
            continue;
        // No scratch is kept, so the spelling that was read is forgotten: "MOUSEUP" is later
        // written as "MouseUp".
        EXPECT_TRUE(read->scratchSpace.empty()) << c.text;
        EXPECT_EQ(static_cast<int>(boost::any_cast<ButtonInteractionTime>(read->value)), c.value) << c.text;
    }
    EXPECT_EQ(serializer.GetEnumValueNames(type), (std::vector<String>{String("MouseDown"), String("MouseUp")}));
    EXPECT_EQ(serializer.SerializeValue(type, boost::any(ButtonInteractionTime::MouseDown)).value, String("MouseDown"));
    EXPECT_EQ(serializer.SerializeValue(type, boost::any(ButtonInteractionTime::MouseUp)).value, String("MouseUp"));
    // The Interaction's empty text, for the record.
    EXPECT_EQ(serializer.SerializeValue(String("Optional: Glass::ButtonInteraction"),
                                        boost::any(std::optional<ButtonInteraction>()))
                  .value,
              String("nullopt"));
}

// Each type binds to reporters of exactly its value type, found as a tree object or a direct
// pointer; the connection writes the reporter's value into the property at once and on changes.
TEST(ButtonInteractionTime, EachTypeBindsOnlyToReportersOfItsOwnValue)
{
    Util::PropertySerializer serializer;
    RegisterControlsPropertyTypes();
    Private::GlobalPropertyData::RegisterAllTypes(serializer);
    const String timeType("Enum: ButtonInteractionTime");
    const String interactionType("Optional: Glass::ButtonInteraction");
    using Controller::ValueReporter_detail::SettableValueReporter;
    SettableValueReporter<ButtonInteractionTime> time(ButtonInteractionTime::MouseDown);
    SettableValueReporter<int> number(1);
    Controller::BoolParamMemory flag(false);
    // Only the type of this reporter matters: it has no value to give and its signal is never
    // raised here. The signal is returned by reference and so must be a member that lives as long
    // as the reporter.
    class Interactions : public Controller::ValueReporter<std::optional<ButtonInteraction>> {
    public:
        Interactions() : ValueReporter("interactions") {}
        Connectable<const std::optional<ButtonInteraction>&>& GetValueChangedSignal() override { return changed; }
        std::optional<ButtonInteraction> GetValue() const override { return std::nullopt; }
        Signal<const std::optional<ButtonInteraction>&> changed;
    } interactions;

    // Each source is offered to both property types. A pointer to the derived reporter is refused
    // although the same object passes as a tree object, because the KVCAny is matched by the
    // pointer type it was made with.
    const struct {
        KVCAny value;
        bool time;
        bool interaction;
        const char* what;
    } cases[] = {
        {KVCAny(static_cast<KVCObject*>(&time)), true, false, "time, tree object"},
        {KVCAny(static_cast<Controller::ValueReporter<ButtonInteractionTime>*>(&time)), true, false, "time, pointer"},
        {KVCAny(static_cast<KVCObject*>(&interactions)), false, true, "interaction, tree object"},
        {KVCAny(static_cast<Controller::ValueReporter<std::optional<ButtonInteraction>>*>(&interactions)), false, true,
         "interaction, pointer"},
        {KVCAny(&time), false, false, "pointer of the derived type"},
        {KVCAny(static_cast<KVCObject*>(&number)), false, false, "a reporter of another type"},
        {KVCAny(static_cast<KVCObject*>(&flag)), false, false, "a parameter of another type"},
        {KVCAny(static_cast<KVCObject*>(nullptr)), false, false, "a null object"},
        {KVCAny(), false, false, "nothing"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(serializer.AcceptsValueReporter(timeType, c.value), c.time) << c.what;
        EXPECT_EQ(serializer.AcceptsValueReporter(interactionType, c.value), c.interaction) << c.what;
    }

    Controller::KeyValueCodingMap root;
    root.emplace("time", KVCAny(static_cast<KVCObject*>(&time)));
    root.emplace("interactions", KVCAny(static_cast<KVCObject*>(&interactions)));
    serializer.SetContext<Controller::KeyValueCoding*>(&root);
    Util::PropertyHolder holder;
    // Starts at MouseUp while the reporter holds MouseDown, so the value copied at binding can be
    // told from the initial one.
    holder.AddProperty<ButtonInteractionTime>("Interaction Time", timeType, ButtonInteractionTime::MouseUp);
    // The key is found, but its reporter carries an optional interaction and not a time, so the
    // binding is refused.
    EXPECT_FALSE(serializer.DeserializeProperty(holder, "Interaction Time", timeType, "$react(interactions)").IsValid());
    {
        auto bound = serializer.DeserializeProperty(holder, "Interaction Time", timeType, "$react(time)");
        EXPECT_TRUE(bound.IsValid());
    }
    EXPECT_EQ(holder.GetValue<ButtonInteractionTime>("Interaction Time").value, ButtonInteractionTime::MouseDown);
    // The result of the binding is already destroyed, yet the change still arrives: the connection
    // does not hang on that result.
    time.Set(ButtonInteractionTime::MouseUp);
    EXPECT_EQ(holder.GetValue<ButtonInteractionTime>("Interaction Time").value, ButtonInteractionTime::MouseUp);
}

} // namespace
