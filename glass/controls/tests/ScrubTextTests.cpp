/*
 * Drives the scrub-text control without a window or frame: synthetic mouse, wheel and key events
 * go straight to the view's handlers, and the tests read back the parameter, the readout text, the
 * display state and the reports. ScrubScene supplies the view, a serializer that sets properties
 * from text, and a list that collects interaction reports. Most cases build a scene, bind a
 * parameter that lives in the test, then act and compare. Drag arithmetic is checked against numpy
 * and drawn pixels against cairo, both run as Python scripts.
 */
#include "glass/controls/ScrubText.h"

#include "canvas/draw/BaseMemoryDrawContext.h"
#include "canvas/draw/DIBSection.h"
#include "controller/KeyValueCoding.h"
#include "controller/ParamMemory.h"
#include "controller/Properties/PropertySerializer.h"
#include "glass/controls/ImagePropertyType.h"
#include "glass/core/PropertyTypeData.h"

#include "ControlsTestSupport.h"
#include "PropertyTypeTestSupport.h"
#include "tools/testsupport/NumpyOracle.h"
#include "tools/testsupport/Python.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

namespace ScrubTextTests {

using namespace Glass;
using XqCore::Private::String;
namespace P = ScrubTextProperties;

// A parameter with a unit, for the readout and for typed values such as "1.5 kHz". The range is
// set in the constructor body, once the base has its storage.
class UnitParam : public Controller::FloatParam {
public:
    UnitParam(float value, value_range<float> range, std::string unit)
        : FloatParam(Controller::MakeParamMemoryStorage(value), String(std::move(unit)))
    {
        SetValueRange(range);
    }
};

using ScrubMouse = CompositeEvent<MouseEvent, ModifierEvent>;

// A press at x 10 with button bit 1 down. A click count of 2 makes it the second press of a double
// click, and y is the point the next move is measured from.
ScrubMouse ScrubPress(float y, std::uint32_t modifiers = 0, std::int32_t clicks = 1)
{
    return ScrubMouse(MouseEvent{{10, y}, 1u, 0, clicks}, ModifierEvent{modifiers});
}
// Also serves releases and border crossings with no buttons, and drags with another button by
// passing 2. The click count is 0, as no press is involved.
ScrubMouse ScrubDrag(float y, std::uint32_t buttons = 1u)
{
    return ScrubMouse(MouseEvent{{10, y}, buttons, 0, 0}, ModifierEvent{});
}
CompositeEvent<ScrollEvent, ModifierEvent> ScrubWheel(float dy, std::uint32_t modifiers = 0)
{
    return CompositeEvent<ScrollEvent, ModifierEvent>(ScrollEvent{0, dy}, ModifierEvent{modifiers});
}
CompositeEvent<KeyboardEvent, ModifierEvent> ScrubKey(std::int32_t code)
{
    return CompositeEvent<KeyboardEvent, ModifierEvent>(KeyboardEvent{code}, ModifierEvent{});
}

// The report callback captures this scene's address, so a scene must stay where it was built and
// not be copied or moved.
struct ScrubScene {
    Util::PropertySerializer serializer;
    std::shared_ptr<View> root = View::Make<View>(View::Rect(0, 0, 200, 60));
    std::shared_ptr<ScrubText> view;
    std::vector<std::string> reports;

    ScrubScene()
    {
        // The control types must be in the global table before the next line hands that table to
        // the serializer; Set looks types such as "FloatScale" up there by name. Each scene
        // repeats this, which does no harm because a second registration of a type leaves the
        // first in place.
        RegisterControlsPropertyTypes();
        Private::GlobalPropertyData::RegisterAllTypes(serializer);
        view = View::Make<ScrubText>(View::Rect(0, 0, 40, 20));
        root->AddChild(view);
        view->SetInteractionName("Gain");
        view->SetInteractionFinishedWithDesc([this](const std::string& text) { reports.push_back(text); });
    }
    // Each answers whether the view declined the event.
    bool Down(float y, std::uint32_t modifiers = 0, std::int32_t clicks = 1)
    {
        // The event needs a name because the handler answers by writing its ignored flag, which is
        // read after the call.
        ScrubMouse e = ScrubPress(y, modifiers, clicks);
        view->MouseDown(e);
        return e.ignored;
    }
    void Move(float y, std::uint32_t buttons = 1u)
    {
        ScrubMouse e = ScrubDrag(y, buttons);
        view->MouseMoved(e);
    }
    void Up()
    {
        // The release sits at y 0 wherever the drag ended. That is no scrub: the press at y 10 in
        // the states test is released here and its value stays 25.
        ScrubMouse e = ScrubDrag(0, 0u);
        view->MouseUp(e);
    }
    void Enter(bool inside)
    {
        ScrubMouse e = ScrubDrag(0, 0u);
        inside ? view->MouseEntered(e) : view->MouseExited(e);
    }
    bool Wheel(float dy, std::uint32_t modifiers = 0)
    {
        auto e = ScrubWheel(dy, modifiers);
        view->ScrollWheel(e);
        return e.ignored;
    }
    // Returns the handler's own answer: 1 when the key was taken, 0 when it was declined.
    std::int32_t KeyDown(std::int32_t code)
    {
        auto e = ScrubKey(code);
        return view->KeyDown(e);
    }
    std::int32_t KeyUp(std::int32_t code)
    {
        auto e = ScrubKey(code);
        return view->KeyUp(e);
    }
    // The view gets a bare pointer and does not own the parameter. Parameters declared after the
    // scene are destroyed before it, and the view then answers a null controller. ASSERT_TRUE
    // needs a function that returns void.
    void Bind(Controller::FloatParam& param) { ASSERT_TRUE(SetProperty<P::Controller>(*view, &param)); }
    // Sets a property from its text form, by property name and type name. False means the text was
    // refused, as with "range(5,1)", and the property keeps its value.
    bool Set(const std::string& name, const std::string& type, const std::string& text)
    {
        return serializer.DeserializeProperty(*view->GetPropertyHolder(), String(name), String(type), String(text))
            .IsValid();
    }
};

TEST(ScrubText, StartsWithAParameterOfItsOwnAndFortyOneProperties)
{
    ScrubScene s;
    // A second scene exists just to show that two views do not share their built-in parameter.
    ScrubScene t;
    Controller::FloatParam* own = s.view->GetController();
    ASSERT_NE(own, nullptr);
    EXPECT_NE(own, t.view->GetController()) << "each view reads its own range";
    EXPECT_EQ(own->GetValueRange().min, 0.0f);
    EXPECT_EQ(own->GetValueRange().max, 100.0f);
    EXPECT_EQ(s.view->GetText(), "0.00");
    EXPECT_EQ(s.view->GetTextColor().ToARGB(), 0xFFEBEBEBu);
    EXPECT_EQ(s.view->GetFont().size, 12.0f);
    EXPECT_EQ(s.view->GetEditTrigger(), 1) << "edits on a double click";
    // 17 own, 19 flex-item, 2 interaction, 1 tool-tip and 2 accessibility properties, and "Class".
    EXPECT_EQ(s.view->GetPropertyHolder()->GetProperties().size(), 42u);
    // The first 17 names are the view's own, followed by the interaction, tool-tip and
    // accessibility ones. The last two stand in for the nineteen flex-item properties.
    for (const char* name : {"Sensitivity", "Label Text Color", "Label Font", "Readout Decimal Places", "Show Units",
                             "Controller", "Scale", "Border Color", "Border Color Hover", "Border Color Active",
                             "Background Color", "Background Color Hover", "Background Color Active",
                             "Display Leading Plus", "Enable Scrub", "Inline Edit Decimal Places", "Corner Radius",
                             "InteractionName", "InteractionFinishedWithDesc", "ToolTip", "AX Name",
                             "AX Should Ignore Override", "flex-position", "aspect-ratio"})
        EXPECT_NE(s.view->GetPropertyHolder()->FindProperty(String(name)), nullptr) << name;
    // Serializes a property's current value back to text. The entry is dereferenced unchecked, so
    // the name has to be one the view has.
    const auto text = [&](const char* name) {
        const auto* entry = s.view->GetPropertyHolder()->FindProperty(String(name));
        return s.serializer.SerializeValue(entry->second.typeName.value, entry->second.value, entry->second.scratchSpace)
            .value.StdString();
    };
    EXPECT_EQ(text("Controller"), "range(0,100)");
    EXPECT_EQ(text("Scale"), "linear");
    EXPECT_EQ(text("Sensitivity"), "0.4");
    EXPECT_EQ(text("Readout Decimal Places"), "2");
    EXPECT_EQ(text("Corner Radius"), "0");
}

TEST(ScrubText, ReadoutFollowsTheParameterAndItsProperties)
{
    ScrubScene s;
    UnitParam gain(3.14159f, {-12.0f, 12.0f}, "dB");
    s.Bind(gain);
    EXPECT_EQ(s.view->GetText(), "3.14 dB");
    // Position is the value's distance from the minimum over the width of the range: 15.14159 /
    // 24, about 0.631.
    EXPECT_FLOAT_EQ(s.view->GetNormalizedPosition(), (3.14159f + 12.0f) / 24.0f);
    ASSERT_TRUE(s.Set("Display Leading Plus", "Bool", "true"));
    EXPECT_EQ(s.view->GetText(), "+3.14 dB");
    ASSERT_TRUE(s.Set("Readout Decimal Places", "Int", "0"));
    EXPECT_EQ(s.view->GetText(), "+3 dB");
    // The property accepts -1 and the clamp comes when the readout is formatted, so the text is
    // the same as with 0 decimals.
    ASSERT_TRUE(s.Set("Readout Decimal Places", "Int", "-1"));
    EXPECT_EQ(s.view->GetText(), "+3 dB") << "decimals clamped, not thrown on";
    ASSERT_TRUE(s.Set("Show Units", "Bool", "false"));
    EXPECT_EQ(s.view->GetText(), "+3");
    gain.SetValue(-6.0f);
    EXPECT_EQ(s.view->GetText(), "-6");
    ASSERT_TRUE(s.Set("Scale", "FloatScale", "power_2"));
    // -6 lies 6 / 24 = 0.25 of the way along the range, and the power-2 scale takes the square
    // root, so the position is 0.5.
    EXPECT_FLOAT_EQ(s.view->GetNormalizedPosition(), std::sqrt(0.25f));
    // A custom formatter supplies the whole readout, so plus sign, decimals and unit no longer
    // apply. Passing nullopt brings the built-in format back.
    s.view->SetReadoutFormatter([](float v, const std::string&, std::int32_t) { return fmt::format("<{}>", v); });
    EXPECT_EQ(s.view->GetText(), "<-6>");
    s.view->SetReadoutFormatter(std::nullopt);
    EXPECT_EQ(s.view->GetText(), "-6");

    // A parameter that goes leaves the view showing what it showed, and nothing acts on it.
    {
        // The inner block ends this parameter's life while it is still bound. Its text is "+1"
        // because the leading plus and the zero decimals set earlier are still in force.
        UnitParam brief(1.0f, {0.0f, 2.0f}, "");
        s.Bind(brief);
        EXPECT_EQ(s.view->GetText(), "+1");
    }
    // The view learns that the parameter is gone and reports none, so the events below must
    // neither crash nor be taken: the key press answers 0.
    EXPECT_EQ(s.view->GetController(), nullptr);
    s.Down(10);
    s.Move(0);
    s.Up();
    s.Wheel(120);
    EXPECT_EQ(s.KeyDown(38), 0);
}

// Drag and wheel positions as numpy computes them in float32.
TEST(ScrubText, DragsAndWheelStepsMoveThePositionAsFloat32Arithmetic)
{
    // Smaller y is higher and raises the position. At sensitivity 1 the moves give 0.1, 0.075, 0.4
    // and 0.8, then 1.3 clamped to 1, then 0.95 on the first step back, so both directions and the
    // clamp are covered.
    const std::vector<float> ys{50, 40, 42.5f, 10, -30, -80, -75, 20, 19};
    const struct {
        float sensitivity;
        // The sensitivity the view is expected to work with, which is what numpy receives. Zero
        // and negative settings act as the default 0.4.
        const char* text;
    } sensitivities[] = {{1.0f, "1"}, {0.4f, "0.4"}, {0.0f, "0.4"}, {-2.0f, "0.4"}, {2.5f, "2.5"}};
    std::ostringstream args;
    std::vector<float> got;
    for (const auto& c : sensitivities) {
        // Each sensitivity gets a new scene and parameter, as the script also restarts from
        // position 0.
        ScrubScene s;
        Controller::FloatParamMemory param(0.0f, {0.0f, 100.0f});
        s.Bind(param);
        ASSERT_TRUE(SetProperty<P::Sensitivity>(*s.view, c.sensitivity));
        s.Down(ys[0]);
        for (std::size_t i = 1; i < ys.size(); ++i) {
            s.Move(ys[i]);
            got.push_back(s.view->GetNormalizedPosition());
        }
        s.Up();
        EXPECT_EQ(s.reports.size(), 1u) << "one report per scrub";
        args << c.text << " ";
    }
    // Each operand is float32 and the grouping matters, since the results are compared for exact
    // equality: the distance is multiplied by 0.01 first, then by the sensitivity. The anchor a
    // moves to y after each step, clamped or not. repr prints enough digits to get the same float
    // back.
    std::string script =
        "import sys, numpy as np\nf = np.float32\nys = [f(v) for v in sys.argv[2].split()]\n"
        "for t in sys.argv[1].split():\n"
        "    s = f(t); p = f(0); a = ys[0]\n"
        "    for y in ys[1:]:\n"
        "        p = np.clip(p + s * ((a - y) * f(0.01)), f(0), f(1)); a = y\n"
        "        print(repr(float(p)))\n";
    std::ostringstream yText;
    for (const float y : ys)
        yText << y << " ";
    const XqTest::PythonResult r = XqTest::RunPython(script, {args.str(), yText.str()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::istringstream in(r.out);
    // Five sensitivities with eight moves each give 40 numbers, printed by the script in the order
    // they were collected here.
    for (std::size_t i = 0; i < got.size(); ++i) {
        double want = 0;
        ASSERT_TRUE(in >> want);
        EXPECT_EQ(got[i], static_cast<float>(want)) << "move " << i;
    }

    // 100 units at Sensitivity 1 sweep the range; 250 at the default.
    for (const auto& [sensitivity, units] : {std::pair{1.0f, 100.0f}, std::pair{0.4f, 250.0f}}) {
        ScrubScene s;
        Controller::FloatParamMemory param(0.0f, {0.0f, 100.0f});
        s.Bind(param);
        ASSERT_TRUE(SetProperty<P::Sensitivity>(*s.view, sensitivity));
        s.Down(units);
        s.Move(0);
        EXPECT_FLOAT_EQ(param.GetValue(), 100.0f) << sensitivity;
        // The extra 50 units are lost to the clamp, but the anchor still moves to -50. The next
        // move back by 10 units therefore lowers the value at once: to 90 at sensitivity 1, to 96
        // at 0.4.
        s.Move(-50) /* past the end */;
        s.Move(-40);
        EXPECT_LT(param.GetValue(), 100.0f) << "no dead zone back from the end";
        s.Up();
    }

    // Wheel: 120 at Sensitivity 0.4 moves by 0.15, SHIFT ten times that, CONTROL a tenth.
    const struct {
        std::uint32_t modifiers;
        float from, to;
    } wheels[] = {
        {0, 0.5f, 0.65f},
        {KeyModifierBit(KeyModifier::SHIFT), 0.0f, 1.0f},
        {KeyModifierBit(KeyModifier::CONTROL), 0.5f, 0.515f},
        {KeyModifierBit(KeyModifier::COMMAND), 0.5f, 0.515f},
    };
    // SHIFT would move by 1.5, so from 0 it stops at the clamp, 1. CONTROL and COMMAND both move
    // by 0.015, from 0.5 to 0.515.
    for (const auto& w : wheels) {
        ScrubScene s;
        Controller::FloatParamMemory param(w.from * 100.0f, {0.0f, 100.0f});
        s.Bind(param);
        s.Wheel(120, w.modifiers);
        EXPECT_NEAR(param.GetValue() / 100.0f, w.to, 1e-5) << w.modifiers;
        EXPECT_EQ(s.reports, (std::vector<std::string>{"Gain : " + s.view->GetText()}));
        // NaN can pass through a clamp built on comparisons and would then stay in the position.
        // An infinite delta would run to the end of the range; the SHIFT row is already there, so
        // the other rows are the ones that would reveal it.
        s.Wheel(NAN);
        s.Wheel(INFINITY);
        EXPECT_NEAR(param.GetValue() / 100.0f, w.to, 1e-5) << "non-finite deltas are ignored";
    }
}

TEST(ScrubText, PressesResetsStatesAndDisabledScrubbing)
{
    ScrubScene s;
    Controller::FloatParamMemory param(40.0f, {0.0f, 100.0f});
    // The default differs from the starting 40, so a reset is visible in the value.
    param.SetDefaultValue(25.0f);
    s.Bind(param);
    using State = ScrubText::DisplayState;

    s.Enter(true);
    EXPECT_EQ(s.view->GetDisplayState(), State::Hover);
    // OPTION makes the press a reset instead of a scrub. The release that follows leaves the state
    // at Hover, as the pointer is still inside.
    s.Down(10, KeyModifierBit(KeyModifier::OPTION));
    s.Up();
    EXPECT_EQ(param.GetValue(), 25.0f);
    EXPECT_EQ(s.view->GetDisplayState(), State::Hover);
    EXPECT_TRUE(s.reports.empty()) << "a reset reports nothing";

    // A press that does not move still reports; entering and leaving leave Active alone.
    s.Down(10);
    EXPECT_EQ(s.view->GetDisplayState(), State::Active);
    s.Enter(false);
    s.Enter(true);
    EXPECT_EQ(s.view->GetDisplayState(), State::Active);
    s.Up();
    // The end of a scrub goes to Normal even though the pointer's last crossing was inward; Hover
    // needs a new entry.
    EXPECT_EQ(s.view->GetDisplayState(), State::Normal);
    EXPECT_EQ(s.reports, (std::vector<std::string>{"Gain : 25.00"}));

    // Moves without a scrub, or without the primary button, do nothing.
    s.Move(-100);
    s.Down(10);
    // Button value 2 lacks the primary bit. The scrub has begun, yet this move of 110 units must
    // not change the value.
    s.Move(-100, 2u);
    EXPECT_EQ(param.GetValue(), 25.0f);
    s.Up();

    ASSERT_TRUE(s.Set("Enable Scrub", "Bool", "false"));
    // With scrubbing off, the press and the wheel are declined, so true here means the view left
    // the event to others.
    EXPECT_TRUE(s.Down(10));
    EXPECT_EQ(s.view->GetDisplayState(), State::Normal);
    EXPECT_TRUE(s.Wheel(120));
    EXPECT_EQ(param.GetValue(), 25.0f);
    // Keys and double clicks still work.
    EXPECT_EQ(s.KeyDown(36), 1);
    // Key 36 goes to the maximum of the range, not the minimum.
    EXPECT_EQ(param.GetValue(), 100.0f);
    EXPECT_EQ(s.KeyUp(36), 1);
    // The default edit trigger is a double click, so a press with click count 2 is still accepted
    // while single presses are declined.
    EXPECT_FALSE(s.Down(10, 0, 2));
}

TEST(ScrubText, InlineEditsStartRoundedAndCommitOnlyChangedValues)
{
    ScrubScene s;
    Controller::FloatParamMemory param(3.14159f, {-100.0f, 100.0f});
    s.Bind(param);
    EXPECT_EQ(s.view->InlineEditText(), "3.14");
    // The rows run in order on one view, so value and report count carry over from row to row.
    // Text equal to the rounded start text keeps 3.14159 instead of storing 3.14, unreadable text
    // changes nothing, and "2.5k" reads as 2500 and is clamped to 100.
    const struct {
        const char* typed;
        float value;
        std::size_t reports;
    } commits[] = {
        {"3.14", 3.14159f, 0}, {"3 .14", 3.14159f, 0}, {" 3.14 ", 3.14159f, 0}, {"abc", 3.14159f, 0},
        {"nan", 3.14159f, 0},  {"3.2", 3.2f, 1},       {"2.5k", 100.0f, 2},
    };
    for (const auto& c : commits) {
        s.view->CommitInlineEdit(c.typed);
        EXPECT_FLOAT_EQ(param.GetValue(), c.value) << c.typed;
        EXPECT_EQ(s.reports.size(), c.reports) << c.typed;
    }
    EXPECT_EQ(s.reports[0], "Gain : 3.20");

    ASSERT_TRUE(s.Set("Inline Edit Decimal Places", "Int", "0"));
    EXPECT_EQ(s.view->GetText(), "100.00") << "the readout keeps its decimals";
    param.SetValue(2.7f);
    EXPECT_EQ(s.view->InlineEditText(), "3");
    ASSERT_TRUE(s.Set("Inline Edit Decimal Places", "Int", "12"));
    // The setting of 12 is cut to nine decimals, enough to show that the float nearest 2.7 is
    // slightly larger.
    EXPECT_EQ(s.view->InlineEditText(), "2.700000048") << "nine decimals at most";

    std::vector<int> handed;
    // The formatter takes an int, so the value is cut toward zero (999.9 gives 999, -2.7 gives
    // -2), and values beyond int stop at its limits instead of overflowing in the conversion.
    s.view->SetInlineEditFormatter([&handed](int v) {
        handed.push_back(v);
        return std::to_string(v);
    });
    for (const float v : {999.9f, -2.7f, 1e30f, -1e30f}) {
        // The range is widened before the value is set, so that 1e30 and -1e30 lie inside it.
        param.SetValueRange({-1e31f, 1e31f});
        param.SetValue(v);
        s.view->InlineEditText();
    }
    EXPECT_EQ(handed, (std::vector<int>{999, -2, INT_MAX, INT_MIN}));

    // A custom interpreter, and the default back for an empty one.
    s.view->SetInlineEditInterpreter([](const std::string&) { return std::optional<float>(7.0f); });
    s.view->CommitInlineEdit("anything");
    EXPECT_EQ(param.GetValue(), 7.0f);
    // An empty function restores the built-in interpreter, which cannot read the next text, so the
    // 7 stays.
    s.view->SetInlineEditInterpreter({});
    s.view->CommitInlineEdit("anything else");
    EXPECT_EQ(param.GetValue(), 7.0f);

    // Blanks do not count when the typed text is compared with the start text.
    s.view->SetInlineEditInterpreter([](std::string text) {
        // std::stof stops at the first inner blank, so "1.2 4" would read as 1.2 without this
        // step.
        text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
        return std::optional<float>(std::stof(text));
    });
    // The int formatter and the 12 decimals from above are still set; both must be undone to get
    // "1.23" as the start text.
    s.view->SetInlineEditFormatter({});
    ASSERT_TRUE(s.Set("Inline Edit Decimal Places", "Int", "2"));
    param.SetValue(1.23456f);
    ASSERT_EQ(s.view->InlineEditText(), "1.23");
    // Without its blanks this equals the start text "1.23", so the value keeps its unrounded
    // 1.23456. The next commit differs and is stored.
    s.view->CommitInlineEdit(" 1.2 3 ");
    EXPECT_EQ(param.GetValue(), 1.23456f);
    s.view->CommitInlineEdit("1.2 4");
    EXPECT_EQ(param.GetValue(), 1.24f);
    s.view->SetInlineEditInterpreter({});

    // Hz units: a kilo form of them reads.
    UnitParam frequency(100.0f, {20.0f, 20000.0f}, "Hz");
    s.Bind(frequency);
    s.view->CommitInlineEdit("1.5 kHz");
    EXPECT_EQ(frequency.GetValue(), 1500.0f);
}

TEST(ScrubText, KeysAndAccessibilityStepAndOpenTheEditor)
{
    ScrubScene s;
    Controller::FloatParamMemory param(50.0f, {0.0f, 100.0f});
    s.Bind(param);
    int starts = 0;
    // The formatter runs when the editor's start text is made, so the counter tells how often the
    // editor was opened.
    s.view->SetInlineEditFormatter([&starts](int v) {
        ++starts;
        return std::to_string(v);
    });
    EXPECT_EQ(s.KeyDown(38), 1);
    EXPECT_FLOAT_EQ(param.GetValue(), 51.0f) << "2.5 x 0.4 percent";
    EXPECT_EQ(s.KeyUp(38), 1);
    EXPECT_EQ(s.KeyDown(113), 1);
    // The release of F2 opens the editor but answers 0, unlike the release of the arrow key, which
    // answers 1.
    EXPECT_EQ(s.KeyUp(113), 0);
    EXPECT_EQ(starts, 1) << "F2's release opens the editor";
    EXPECT_EQ(s.KeyDown(13), 0);
    EXPECT_TRUE(s.reports.empty()) << "keys are not reported";

    EXPECT_EQ(s.view->GetAccessibilityRole(), 7u);
    // std::get throws if the accessibility value holds another kind than a float range, which
    // would fail the test.
    const auto range = std::get<UI::AccessibleFloatRange>(*s.view->GetAccessibilityValue());
    EXPECT_FLOAT_EQ(range.value, 51.0f);
    EXPECT_EQ(range.maximum, 100.0f);
    // Accessibility steps have the size of an arrow-key step, one percent of the range here, and
    // at the maximum an increment stays put.
    s.view->PerformAccessibilityAction(ScrubText::AccessibilityAction::Decrement);
    EXPECT_FLOAT_EQ(param.GetValue(), 50.0f);
    param.SetValue(100.0f);
    s.view->PerformAccessibilityAction(ScrubText::AccessibilityAction::Increment);
    EXPECT_EQ(param.GetValue(), 100.0f);
    // Called without an argument, the action is the press.
    s.view->PerformAccessibilityAction();
    EXPECT_EQ(starts, 2) << "the press opens the editor";
    EXPECT_TRUE(s.reports.empty());
}

// Which colours and radii each state draws with.
TEST(ScrubText, StatesChooseTheirColoursWithNormalAsTheFallback)
{
    // Logs just the two rounded-rectangle calls, with the colour and width set at that moment, so
    // the readout's text never shows up in the lists. boost::get<float> expects a single radius
    // for all corners and throws on any other form.
    struct Calls : ControlsTest::Recording {
        std::vector<std::string> log;
        void FillRoundedRect(const Rect& r, const Float4Dim& radii) override
        {
            log.push_back(fmt::format("fill {} {} r{}", fillColor.ToString(), ControlsTest::Box(r), boost::get<float>(radii)));
        }
        void StrokeRoundedRect(const Rect& r, const Float4Dim& radii) override
        {
            log.push_back(fmt::format("stroke {} {} r{} w{}", strokeColor.ToString(), ControlsTest::Box(r),
                                      boost::get<float>(radii), strokeWidth));
        }
    };
    ScrubScene s;
    s.view->SetFrame(View::Rect(0, 0, 40, 20));
    // A new recorder for each draw keeps earlier calls out of the next comparison.
    const auto draw = [&] {
        Calls calls;
        s.view->Draw(s.view->GetBounds(), calls);
        return calls.log;
    };
    using State = ScrubText::DisplayState;
    EXPECT_TRUE(draw().empty());
    ASSERT_TRUE(SetProperty<P::BackgroundColorHover>(*s.view, ColorOrGradient(Color::FromRGB(0x00FF00, 1))));
    EXPECT_TRUE(draw().empty()) << "hover only while hovered";
    ASSERT_TRUE(SetProperty<P::CornerRadius>(*s.view, Float4Dim(100.0f)));
    ASSERT_TRUE(SetProperty<P::BackgroundColor>(*s.view, ColorOrGradient(Color::FromRGB(0xFF0000, 1))));
    ASSERT_TRUE(SetProperty<P::BorderColorActive>(*s.view, Color::FromRGB(0x0000FF, 1)));
    // The radius 100 is cut to half the shorter side, 20 / 2 = 10.
    EXPECT_EQ(draw(), (std::vector<std::string>{"fill ff0000 0,0 40x20 r10"}));
    s.view->SetDisplayState(State::Hover);
    EXPECT_EQ(draw(), (std::vector<std::string>{"fill 00ff00 0,0 40x20 r10"}));
    s.view->SetDisplayState(State::Active);
    // Active has no background of its own and falls back to the Normal red. The border comes after
    // the fill and is inset by half its width of 1, which gives 39x19 and radius 9.5.
    EXPECT_EQ(draw(), (std::vector<std::string>{"fill ff0000 0,0 40x20 r10", "stroke 0000ff 0.5,0.5 39x19 r9.5 w1"}));
    // Clearing the hover colour makes Hover fall back to the Normal background as well.
    ASSERT_TRUE(SetProperty<P::BackgroundColorHover>(*s.view, std::nullopt));
    s.view->SetDisplayState(State::Hover);
    EXPECT_EQ(draw(), (std::vector<std::string>{"fill ff0000 0,0 40x20 r10"}));
}

// A 40 x 20 field at radius 100 in each state against cairo's rounded rectangles of radius 10
// (fill) and 9.5 (the border, half a unit inside, through the kit's stroke gamma). The kit's corner
// curves and cairo's arcs part by up to 15 levels where a curve grazes a pixel.
TEST(ScrubText, StatePixelsMatchCairosRoundedRectangles)
{
    ScrubScene s;
    s.view->SetFrame(View::Rect(0, 0, 40, 20));
    SetProperty<P::ShowUnits>(*s.view, false);
    // A fully transparent text colour keeps the readout out of the pixels, since the cairo side
    // draws shapes alone.
    SetProperty<P::TextColor>(*s.view, Color(0, 0, 0, 0));
    SetProperty<P::CornerRadius>(*s.view, Float4Dim(100.0f));
    SetProperty<P::BackgroundColor>(*s.view, ColorOrGradient(Color::FromRGB(0x204060, 1)));
    SetProperty<P::BackgroundColorHover>(*s.view, ColorOrGradient(Color::FromRGB(0x406080, 1)));
    SetProperty<P::BackgroundColorActive>(*s.view, ColorOrGradient(Color::FromRGB(0x6080A0, 1)));
    SetProperty<P::BorderColor>(*s.view, Color::FromRGB(0xFFFFFF, 1));
    // No hover border is set, so the Hover row below expects the Normal white.
    SetProperty<P::BorderColorActive>(*s.view, Color::FromRGB(0xFFC000, 1));
    using State = ScrubText::DisplayState;
    std::ostringstream input;
    for (const auto& [state, fill, line] : {std::tuple{State::Normal, "204060", "ffffff"},
                                            std::tuple{State::Hover, "406080", "ffffff"},
                                            std::tuple{State::Active, "6080a0", "ffc000"}}) {
        s.view->SetDisplayState(state);
        UI::BaseMemoryDrawContext target{String("scrub")};
        target.Resize({40, 20}, 1.0f);
        {
            // The inner scope ends the drawing context before the buffer is read.
            Vuzizi::DrawContext dc(target);
            s.view->Draw(s.view->GetBounds(), dc);
        }
        const auto& buffer = *target.GetBuffer();
        // One line per state: fill colour, border colour, then 800 pixels row by row. The stride
        // is used because a buffer row may be longer than 40 pixels.
        input << fill << " " << line;
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 40; ++x)
                input << " " << buffer.bits[y * buffer.stride + x];
        input << "\n";
    }
    // The border is stroked into a coverage mask first, so that the gamma can act on coverage
    // alone: 128 becomes 163 with exponent 0.65. The mask then lays the line colour over the fill.
    // For each state the script prints the largest difference found in any channel of any pixel.
    const std::vector<double> worst = XqTest::RunNumberOracle(
        "import sys, math, cairo, numpy as np\n"
        "def rr(c, x, y, w, h, r):\n"
        "    c.new_sub_path(); c.arc(x + w - r, y + r, r, -math.pi / 2, 0); c.arc(x + w - r, y + h - r, r, 0, math.pi / 2)\n"
        "    c.arc(x + r, y + h - r, r, math.pi / 2, math.pi); c.arc(x + r, y + r, r, math.pi, 3 * math.pi / 2); c.close_path()\n"
        "def rgb(t):\n    v = int(t, 16)\n    return ((v >> 16) & 255) / 255, ((v >> 8) & 255) / 255, (v & 255) / 255\n"
        "for row in sys.stdin.read().splitlines():\n"
        "    f = row.split()\n"
        "    s = cairo.ImageSurface(cairo.FORMAT_ARGB32, 40, 20); c = cairo.Context(s)\n"
        "    c.set_source_rgb(*rgb(f[0])); rr(c, 0, 0, 40, 20, 10); c.fill()\n"
        "    m = cairo.ImageSurface(cairo.FORMAT_A8, 40, 20); mc = cairo.Context(m)\n"
        "    mc.set_line_width(1); rr(mc, 0.5, 0.5, 39, 19, 9.5); mc.stroke(); m.flush()\n"
        "    md = m.get_data()\n"
        "    for i in range(len(md)):\n        md[i] = round(255 * (md[i] / 255) ** 0.65)\n"
        "    m.mark_dirty(); c.set_source_rgb(*rgb(f[1])); c.mask_surface(m); s.flush()\n"
        "    want = np.frombuffer(bytes(s.get_data()), np.uint32).reshape(20, s.get_stride() // 4)[:, :40]\n"
        "    got = np.array([int(v) for v in f[2:]], np.uint32).reshape(20, 40)\n"
        "    d = np.max([np.abs((got >> k & 255).astype(int) - (want >> k & 255).astype(int)) for k in (0, 8, 16, 24)], axis=0)\n"
        "    print(int(d.max()))\n",
        input.str());
    ASSERT_EQ(worst.size(), 3u);
    for (std::size_t i = 0; i < worst.size(); ++i)
        EXPECT_LE(worst[i], 16.0) << "state " << i;
}

TEST(ScrubText, IntReadsDecimalOrHexadecimalWithinInt)
{
    // An empty value means the text is refused. Outer blanks are dropped and blank text reads as
    // 0. Digits alone are decimal, while hex letters or a 0x prefix make it hexadecimal, where no
    // sign is allowed. The whole text must be used up and fit in an int: "7fffffff" is the largest
    // hexadecimal accepted, and "ffffffff" is refused rather than wrapped to -1.
    const struct {
        const char* text;
        std::optional<int> value;
    } cases[] = {
        {"42", 42},          {"-1", -1},          {"+7", 7},          {" 12 ", 12},      {"ff", 255},
        {"0x1A", 26},        {"0XfF", 255},       {"", 0},            {"   ", 0},        {"12px", {}},
        {"120x5", {}},       {"0x", {}},          {"0x-1", {}},       {"-ff", {}},       {"1 2", {}},
        {"2147483647", 2147483647}, {"-2147483648", INT_MIN}, {"2147483648", {}}, {"ffffffff", {}},
        {"7fffffff", INT_MAX}, {"1.5", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IntPropertyType::deserialize(c.text), c.value) << '"' << c.text << '"';
    RegisterControlsPropertyTypes();
    EXPECT_EQ(Private::GlobalPropertyData::AddPropertyTypeData<IntPropertyType>(), nullptr) << "the first one stays";
}

TEST(ScrubText, TypesBindToReportersUntilTheyGo)
{
    RegisterControlsPropertyTypes();
    Controller::FloatParamMemory a(0.0f, {0.0f, 1.0f}), b(0.5f, {0.0f, 1.0f}), c(1.0f, {0.0f, 1.0f});
    // "FloatController" and "Int" bindings on the view itself, below.
    PropertyTypeTest::CheckBinding<FloatScale>("FloatScale", FloatScale(), FloatScale::PowerScale(2.0f),
                                               FloatScale::LogScale(3.0f), "linear",
                                               [](const FloatScale& x, const FloatScale& y) {
                                                   // The scales are compared by name.
                                                   return x.GetName() == y.GetName();
                                               });

    // The Controller property follows a reporter of parameters and keeps the last one after it.
    ScrubScene s;
    Controller::KeyValueCodingMap root;
    // Held by pointer so that the test can destroy the reporter while the view is still bound to
    // it.
    auto reporter = std::make_unique<PropertyTypeTest::Reporter<Controller::FloatParam*>>(&b);
    PropertyTypeTest::Reporter<int> decimals(1);
    root.emplace("p", Controller::KVCAny(static_cast<Controller::KVCObject*>(reporter.get())));
    // The serializer resolves "$react(p)" by looking "p" up in this map, so the context must be
    // set before the first such text is parsed.
    s.serializer.SetContext<Controller::KeyValueCoding*>(&root);
    ASSERT_TRUE(s.Set("Controller", "FloatController", "$react(p)"));
    EXPECT_EQ(s.view->GetController(), &b);
    EXPECT_EQ(s.view->GetText(), "0.50");
    reporter->Announce(&c);
    EXPECT_EQ(s.view->GetText(), "1.00");
    // The map holds a bare pointer to the reporter, so its entry goes first.
    root.clear();
    reporter.reset();
    EXPECT_EQ(s.view->GetController(), &c);
    // The view still follows the parameter itself after the reporter has gone, so a new value
    // reaches the readout.
    c.SetValue(0.25f);
    EXPECT_EQ(s.view->GetText(), "0.25");
    EXPECT_FALSE(s.Set("Controller", "FloatController", "range(5,1)"));
    EXPECT_EQ(s.view->GetController(), &c);
    root.emplace("d", Controller::KVCAny(static_cast<Controller::KVCObject*>(&decimals)));
    ASSERT_TRUE(s.Set("Readout Decimal Places", "Int", "$react(d)"));
    // 0.25 is exact in binary and lies halfway between 0.2 and 0.3; formatting rounds such a tie
    // to the even digit.
    EXPECT_EQ(s.view->GetText(), "0.2");
    decimals.Announce(3);
    EXPECT_EQ(s.view->GetText(), "0.250");
}

} // namespace ScrubTextTests
