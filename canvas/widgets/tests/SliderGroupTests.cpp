/*
 * Tests the slider group that sits between a float parameter and a slider. A drag, a key, a wheel
 * notch, typed text or a paste is turned into a value through the scale type, end values and
 * clamping, and written to the parameter; changes of the parameter come back as slider position
 * and readout text. GroupScene records two trails beside the value: the begin and end calls the
 * parameter sees, and the undo descriptions the group emits. Descriptions appear only while an
 * undo prefix is set, so tests that count them set it first.
 */
#include "canvas/widgets/SliderGroup.h"

#include "canvas/widgets/Slider.h"
#include "canvas/widgets/Text.h"
#include "canvas/widgets/tests/GestureParam.h"
#include "canvas/widgets/tests/HeadlessPlatform.h"
#include "canvas/widgets/tests/WidgetFixture.h"
#include "canvas/native/NativeMenu.h"
#include "controller/ParamMemory.h"
#include "platform/clipboard/Clipboard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace SliderGroupTests {

namespace {

using UI::SliderGroup;
using UI::SliderScaleType;
using WidgetTest::checked_value;
using WidgetTest::String;

// The least subclass: a label and a unit label beside the group, a horizontal slider of 115 pixels
// (positions 0 to 100) inside it.
class TestGroup : public SliderGroup {
public:
    // Captions hang on the same parent as the group, the slider on the group itself. ConnectSlider
    // comes after the slider is stored, and initDerivedParamView last, once all the windows are in
    // place.
    TestGroup(UI::Frame* frame, UI::Window* parent, Controller::FloatParam* param)
        : SliderGroup(frame, parent, String("group"), String(), UI::Horizontal, param)
    {
        StoreCaption(label, new UI::Text(frame, parent, String("label"), String("Gain")));
        StoreCaption(unitLabel, new UI::Text(frame, parent, String("unit"), String("dB")));
        slider = new UI::Slider(frame, this, String("slider"), UI::Horizontal);
        slider->SetGeometry(0, 0, 115, 10);
        ConnectSlider();
        initDerivedParamView();
    }
    String GetLabelText() override { return GetLabel()->GetText(); }
    using SliderGroup::GetUnitLabel;
};

struct GroupScene : WidgetTest::WidgetScene {
    WidgetTest::HeadlessServices services;
    std::vector<std::string> gestures;
    // Must stay below gestures, which its constructor is handed: members are built in the order
    // they are declared.
    WidgetTest::GestureParam param;
    CanvasTest::TestWindow* root;
    TestGroup* group;
    std::vector<std::string> undo;

    explicit GroupScene(float value = 0.0f, value_range<float> range = {-24.0f, 24.0f})
        : param("p", value, range, gestures)
    {
        root = new CanvasTest::TestWindow(&frame, nullptr, "root");
        root->SetGeometry(0, 0, 400, 200);
        group = new TestGroup(&frame, root, &param);
        group->UndoDescriptionSignal().Connect(*group, [this](const String& t) { undo.push_back(t.StdString()); });
    }
    // Deletes the windows while param, undo and gestures are still alive, as members outlast the
    // destructor's body.
    ~GroupScene() { delete root; }
    std::string Readout() const { return group->GetSlider()->GetReadoutText().StdString(); }
    void Set(float v) { param.SetValue(v); }
};

} // namespace

// Positions to values and back, against the closed forms of the scales.
TEST(SliderGroup, PositionsMapThroughTheScaleTypeAndBack)
{
    struct Case {
        SliderScaleType type;
        value_range<float> range;
        bool inverted;
        unsigned position;
        double expected;
    };
    // A position is a fraction of 100: linear 25 gives -24 + 0.25 * 48 = -12, and 12 when
    // inverted. On the log scale 50 is the geometric middle, 20 * sqrt(1000), about 632.
    const Case cases[] = {
        {SliderScaleType::Linear, {-24.0f, 24.0f}, false, 0, -24.0},
        {SliderScaleType::Linear, {-24.0f, 24.0f}, false, 25, -12.0},
        {SliderScaleType::Linear, {-24.0f, 24.0f}, false, 100, 24.0},
        {SliderScaleType::Linear, {-24.0f, 24.0f}, true, 25, 12.0},
        {SliderScaleType::Log, {20.0f, 20000.0f}, false, 0, 20.0},
        {SliderScaleType::Log, {20.0f, 20000.0f}, false, 50, 20.0 * std::pow(1000.0, 0.5)},
        {SliderScaleType::Log, {20.0f, 20000.0f}, false, 100, 20000.0},
        {SliderScaleType::Log, {20.0f, 20000.0f}, true, 100, 20.0},
    };
    for (const Case& c : cases) {
        GroupScene s(c.range.min, c.range);
        s.group->SetScaleType(c.type);
        s.group->SetInverted(c.inverted);
        const float v = s.group->PositionToValue(c.position);
        // The tolerance is relative, which works because no expected value is 0. The way back has
        // to hit the same position exactly.
        EXPECT_NEAR(v, c.expected, std::fabs(c.expected) * 1e-5) << int(c.type) << " " << c.position;
        EXPECT_EQ(s.group->ValueToPosition(v), c.position) << int(c.type) << " " << c.position;
    }
}

TEST(SliderGroup, EndValuesCustomMapsAndQuantisingOverrideTheScale)
{
    GroupScene s(0.0f, {-60.0f, 0.0f});
    // An end value replaces what the scale gives at its end position and may lie outside the
    // range, as -1000 does below -60.
    s.group->SetBottomValue(-1000.0f, String("-Inf"));
    EXPECT_EQ(s.group->PositionToValue(0), -1000.0f);
    EXPECT_EQ(s.group->ValueToPosition(-1000.0f), 0u);
    s.group->SetTopValue(99.0f, String());
    EXPECT_EQ(s.group->PositionToValue(100), 99.0f);
    // Inverting carries the end values along: the bottom one now answers for position 100, the top
    // one for 0.
    s.group->SetInverted(true);
    EXPECT_EQ(s.group->PositionToValue(100), -1000.0f);
    EXPECT_EQ(s.group->ValueToPosition(99.0f), 0u);

    GroupScene m;
    // A square map on the fraction: position 50 is a quarter of the way up.
    m.group->SetCustomMapping([](float f) { return f * f; }, [](float f) { return std::sqrt(f); });
    EXPECT_FLOAT_EQ(m.group->PositionToValue(50), -24.0f + 0.25f * 48.0f);
    EXPECT_EQ(m.group->ValueToPosition(-12.0f), 50u);
    // Null functions bring the scale type back, so position 51 is -24 + 0.51 * 48 = 0.48 again
    // before snapping.
    m.group->SetCustomMapping(nullptr, nullptr);
    m.group->SetValue<bool>(String("Snap To Integer"), true);
    EXPECT_EQ(m.group->PositionToValue(51), 0.0f); // 0.48 snaps to 0
    m.group->SetValue<bool>(String("Snap To Integer"), false);
    // Rounds to the nearest multiple: 0.4 / 0.25 = 1.6 goes to 2 steps, -0.12 / 0.25 = -0.48 to
    // none.
    m.group->SetQuantum(0.25);
    EXPECT_EQ(m.group->Quantize(0.4f), 0.5f);
    EXPECT_EQ(m.group->Quantize(-0.12f), 0.0f);
}

TEST(SliderGroup, ReadoutsFollowTheValueWithTheirDecimalsAndSigns)
{
    struct Case {
        SliderScaleType type;
        float value;
        int decimals;
        bool plus;
        float scale;
        const char* expected;
    };
    // A value that rounds to zero loses its minus sign. The ratio scale shows values below one as
    // the reciprocal in parentheses: 0.25 reads (4.0).
    const Case cases[] = {
        {SliderScaleType::Linear, -0.04f, 1, false, 1.0f, "0.0"},
        {SliderScaleType::Linear, 0.5f, 1, true, 1.0f, "+0.5"},
        {SliderScaleType::Linear, -6.0f, 2, false, 1.0f, "-6.00"},
        {SliderScaleType::Linear, 0.5f, 0, false, 100.0f, "50"},
        {SliderScaleType::RatioLinear, 0.25f, 1, false, 1.0f, "(4.0)"},
        {SliderScaleType::RatioLinear, 2.0f, 1, false, 1.0f, "2.0"},
    };
    for (const Case& c : cases) {
        GroupScene s(0.0f, {-24.0f, 24.0f});
        // Reciprocals need a range above zero, so the ratio rows change it before the scale type
        // is set and the value written.
        if (c.type != SliderScaleType::Linear)
            s.param.SetValueRange({0.1f, 10.0f});
        s.group->SetScaleType(c.type);
        s.group->SetValue<unsigned int>(String("Num Readout Decimals"), static_cast<unsigned int>(c.decimals));
        s.group->SetShowPlusSign(c.plus);
        s.group->SetValue<float>(String("Readout Scale Amount"), c.scale);
        s.Set(c.value);
        EXPECT_EQ(s.Readout(), c.expected) << c.value;
        EXPECT_EQ(s.group->GetSlider()->GetPosition(), s.group->ValueToPosition(c.value));
    }
    // The parameter clamps what it stores; this one reaches the end value.
    GroupScene s(0.0f, {-1000.0f, 0.0f});
    s.group->SetBottomValue(-1000.0f, String("-Inf"));
    s.Set(-1000.0f);
    EXPECT_EQ(s.Readout(), "-Inf");
}

// Auto-adjusted decimals grow as the value shrinks against the range, up to the maximum; total
// digits and the cut-off take decimals away again.
TEST(SliderGroup, AutoDecimalsFollowTheMagnitude)
{
    struct Case {
        float value;
        checked_value<int> maxTotal;
        checked_value<int> cutoff;
        int expected;
    };
    // Against a range of 1000, 500 shows no decimals, 50 one and 5 two, where the growth stops.
    // 0.000001 would show only zeros and gets none. A total of 3 digits leaves 50 its one decimal;
    // a total of 2 cuts 5 from two decimals to one.
    const Case cases[] = {
        {500.0f, {}, {}, 0}, {50.0f, {}, {}, 1}, {5.0f, {}, {}, 2}, {0.5f, {}, {}, 2},
        {0.000001f, {}, {}, 0}, {50.0f, 3, {}, 1}, {500.0f, {}, 2, 0}, {5.0f, 2, {}, 1},
    };
    for (const Case& c : cases) {
        GroupScene s(0.0f, {0.0f, 1000.0f});
        s.group->SetValue<unsigned int>(String("Num Readout Decimals"), 0u);
        s.group->SetValue<bool>(String("Auto-adjust Readout Decimals"), true);
        s.group->SetMaxTotalDigits(c.maxTotal);
        s.group->SetDecimalsCutoffDigits(c.cutoff);
        s.Set(c.value);
        EXPECT_EQ(s.group->ComputeDisplayDecimals(c.value), c.expected) << c.value;
    }
}

TEST(SliderGroup, EditTextDropsTheZerosTheReadoutDoesNotShow)
{
    struct Case {
        float value;
        int decimals;
        const char* expected;
    };
    // The edit text keeps digits the readout rounds away: 1.25 at one decimal is edited as 1.25,
    // and -6.5 at none as -6.5. The zero of 1.0 stays at one decimal, but 600000 comes without
    // one.
    const Case cases[] = {{1.0f, 1, "1.0"}, {1.0f, 0, "1"}, {1.25f, 1, "1.25"}, {600000.0f, 1, "600000"},
                          {-6.5f, 0, "-6.5"}};
    for (const Case& c : cases) {
        GroupScene s(0.0f, {-1e6f, 1e6f});
        s.group->SetValue<unsigned int>(String("Num Readout Decimals"), static_cast<unsigned int>(c.decimals));
        s.Set(c.value);
        // What the slider's inline editor starts from.
        EXPECT_EQ(s.group->GetSlider()->GetReadoutEditText().value.StdString(), c.expected) << c.value;
    }
}

// Typed text, with the clamped results; what does not read as a finite number changes nothing.
TEST(SliderGroup, TypedTextSetsClampedValuesAndRecordsUndo)
{
    struct Case {
        SliderScaleType type;
        value_range<float> range;
        const char* text;
        float expected; // NaN: unchanged
    };
    const float unchanged = std::nanf("");
    // On the ratio scale both (4) and -4 mean one to four, 0.25. In a range without positive
    // values a bare 6 is read as -6. A comma serves as decimal point and blanks around the number
    // are dropped, but trailing units make the text unreadable. -1e40 is finite and so clamped,
    // whereas -inf is refused as long as no end value carries that text.
    const Case cases[] = {
        {SliderScaleType::RatioLinear, {0.1f, 10.0f}, "(4)", 0.25f},
        {SliderScaleType::RatioLinear, {0.1f, 10.0f}, "-4", 0.25f},
        {SliderScaleType::RatioLinear, {0.1f, 10.0f}, "2", 2.0f},
        {SliderScaleType::Linear, {-60.0f, 0.0f}, "6", -6.0f},
        {SliderScaleType::Linear, {-60.0f, 0.0f}, " -12,5 ", -12.5f},
        {SliderScaleType::Linear, {-60.0f, 0.0f}, "6dB", unchanged},
        {SliderScaleType::Linear, {-60.0f, 0.0f}, "", unchanged},
        {SliderScaleType::Linear, {-60.0f, 0.0f}, "nan", unchanged},
        {SliderScaleType::Linear, {-60.0f, 0.0f}, "-inf", unchanged},
        {SliderScaleType::Linear, {-60.0f, 0.0f}, "-1e40", -60.0f},
        {SliderScaleType::Linear, {-24.0f, 24.0f}, "1e40", 24.0f},
    };
    for (const Case& c : cases) {
        // -3 lies inside the range of each row marked unchanged, so it is still there to compare
        // with afterwards.
        GroupScene s(-3.0f, c.range);
        s.group->SetScaleType(c.type);
        s.group->SetValue<String>(String("UndoPrefix"), String("Gain"));
        s.group->SetValue<String>(String("UndoUnits"), String(" dB"));
        s.group->SetValueFromText(String(c.text));
        if (std::isnan(c.expected)) {
            EXPECT_EQ(s.param.GetValue(), -3.0f) << c.text;
            EXPECT_TRUE(s.undo.empty()) << c.text;
        } else {
            EXPECT_FLOAT_EQ(s.param.GetValue(), c.expected) << c.text;
            ASSERT_EQ(s.undo.size(), 1u) << c.text;
            // Prefix, colon, the readout as now shown, then the units: typing 6 gives Gain: -6.0
            // dB.
            EXPECT_EQ(s.undo[0], "Gain: " + s.Readout() + " dB") << c.text;
        }
    }
    GroupScene s(-3.0f, {-1000.0f, 0.0f});
    s.group->SetBottomValue(-1000.0f, String("-Inf"));
    // Now that the bottom end value has a text, typing that text selects it, whatever the letter
    // case; the range reaches down to -1000, so the parameter keeps it.
    s.group->SetValueFromText(String("-INF"));
    EXPECT_EQ(s.param.GetValue(), -1000.0f);
    EXPECT_EQ(s.Readout(), "-Inf");
}

TEST(SliderGroup, UndoTextUsesThePlainValueWhileTheReadoutIsHidden)
{
    GroupScene s(0.0f, {-60.0f, 0.0f});
    s.group->SetValue<String>(String("UndoPrefix"), String("Threshold"));
    s.group->SetValue<unsigned int>(String("Num Readout Decimals"), 2u);
    // With no visible readout to borrow from, the description formats the value itself, still with
    // the two decimals set above.
    s.group->SetReadoutVisible(false);
    s.group->SetValueFromText(String("-20"));
    EXPECT_EQ(s.undo, (std::vector<std::string>{"Threshold: -20.00"}));
    s.group->SetValue<String>(String("UndoPrefix"), String());
    // Without a prefix nothing is announced, but the value is written all the same.
    s.group->SetValueFromText(String("-10"));
    EXPECT_EQ(s.undo.size(), 1u);
    EXPECT_EQ(s.param.GetValue(), -10.0f);
}

TEST(SliderGroup, EnumerationReadoutShowsAndReadsTheNames)
{
    GroupScene s(1.0f, {0.0f, 2.0f});
    // Held by unique_ptr so that the test can destroy it while the group is still using its names.
    auto mode = std::make_unique<Controller::EnumParamMemory>(
        0u, value_range<unsigned int>{0u, 2u}, std::vector<String>{String("Off"), String("Soft"), String("Hard")});
    s.frame[String("mode")] = Controller::KVCAny(static_cast<Controller::KVCObject*>(mode.get()));
    s.group->SetValue<String>(String("Readout Enum Controller"), String("mode"));
    EXPECT_EQ(s.Readout(), "Soft");
    // Names match after trimming and without regard to case, and the matched index is the value:
    // Hard is 2.
    s.group->SetValueFromText(String(" hARD "));
    EXPECT_EQ(s.param.GetValue(), 2.0f);
    EXPECT_EQ(s.Readout(), "Hard");
    s.group->SetValueFromText(String("1"));
    EXPECT_EQ(s.param.GetValue(), 2.0f);
    // The enumeration going away leaves plain numbers, not a dangling pointer.
    s.frame.erase(String("mode"));
    // The frame's entry goes first, so it never points at a destroyed parameter.
    mode.reset();
    EXPECT_EQ(s.group->GetReadoutEnumController(), nullptr);
    EXPECT_EQ(s.Readout(), "2.0");
}

TEST(SliderGroup, LabelsFollowTheGroupsColourOffsetsAndEnabledState)
{
    GroupScene s;
    s.group->SetGeometry(10, 20, 115, 10);
    UI::Text* unit = s.group->GetUnitLabel();
    s.group->SetUnitLabelXOffset(5);
    // Offsets count from the group's lower right corner: left 10 + 115 + 5 = 130, top 20 + 10 =
    // 30.
    EXPECT_EQ(unit->GetRect().left, 10 + 115 + 5);
    EXPECT_EQ(unit->GetRect().top, 20 + 10);
    s.group->SetValue<int>(String("Unit Label Y Offset"), 3);
    EXPECT_EQ(unit->GetRect().top, 33);
    // This call also puts the y offset back to 0, so the order of the two settings matters.
    s.group->SetUnitLabelXOffset(5);
    EXPECT_EQ(s.group->GetValue<int>(String("Unit Label Y Offset")).ValueOr(-1), 0);

    s.group->SetValue<unsigned int>(String("Label Color"), 0xFF112233u);
    EXPECT_EQ(s.group->GetLabel()->GetColor(), 0xFF112233u);
    // Recolours the label only; the unit label has a property of its own below.
    s.group->SetColor(0xFF445566u);
    EXPECT_EQ(s.group->GetLabel()->GetColor(), 0xFF445566u);
    EXPECT_NE(unit->GetColor(), 0xFF445566u);
    s.group->SetValue<unsigned int>(String("Unit Label Color"), 0xFF778899u);
    EXPECT_EQ(unit->GetColor(), 0xFF778899u);

    // Disabled: labels at 90; the slider dims itself, once.
    s.group->SetEnabled(false);
    EXPECT_EQ(s.group->GetLabel()->GetSubtreeAlpha(), 90);
    EXPECT_FALSE(s.group->GetSlider()->IsEnabled());
    // The effective alpha takes in the parents' share, so 120 also shows that the group adds no
    // dimming of its own.
    EXPECT_EQ(s.group->GetSlider()->GetEffectiveAlpha(), 120);
    s.group->SetEnabled(true);
    EXPECT_EQ(s.group->GetLabel()->GetSubtreeAlpha(), 255);
    EXPECT_EQ(s.group->GetSlider()->GetEffectiveAlpha(), 255);
    EXPECT_EQ(s.group->GetFocusDelegate(), s.group->GetSlider());
    EXPECT_EQ(s.group->GetTypeName().StdString(), "SliderGroup");
}

TEST(SliderGroup, OrientationChangeTakesTheSlidersFixedHeight)
{
    GroupScene s;
    // Given before the switch, because the group takes over the slider's fixed height at that
    // moment; its width stays free.
    s.group->GetSlider()->SetFixedHeight(12);
    s.group->SetValue<UI::Orientation>(String("Orientation"), UI::Vertical);
    EXPECT_EQ(s.group->GetOrientation(), UI::Vertical);
    EXPECT_EQ(s.group->Height(), 12);
    EXPECT_TRUE(s.group->IsFixedHeight());
    EXPECT_FALSE(s.group->IsFixedWidth());
}

namespace {

constexpr int kCtrl = 0x08;
constexpr int kShift = 0x10;

// The handle's left edge sits at its position; a press 14 pixels in grabs it without an offset.
void Drag(GroupScene& s, int travel, int modifiers)
{
    UI::Slider* slider = s.group->GetSlider();
    const int x = static_cast<int>(slider->GetPosition()) + 14;
    // In a helper ASSERT_TRUE leaves only the helper: after a refused press the calling test goes
    // on and fails at its own checks.
    ASSERT_TRUE(slider->OnLeftMouseDown({x, 5}, 0));
    slider->OnMouseMove({x + travel, 5}, modifiers | 0x01);
    slider->OnLeftMouseUp({x + travel, 5}, 0);
}

// Equal fractions multiply by equal ratios: 0.75 between 20 and 20000 is 20 * 1000^0.75, about
// 3557.
double LogValue(double lo, double hi, double fraction) { return lo * std::pow(hi / lo, fraction); }

} // namespace

// Pointer travel in, parameter values out: plain drags follow the scale, Control and a drag
// sensitivity nudge from the exact value at the press by a tenth of the local step's decade.
TEST(SliderGroup, DragsMovePositionsAndFineDragsNudgeTheValue)
{
    struct Case {
        const char* name;
        SliderScaleType type;
        value_range<float> range;
        float start;
        int modifiers;
        float sensitivity; // 0: none
        bool inverted;
        int travel;
        double expected;
    };
    const double logMiddle = LogValue(20.0, 20000.0, 0.5);
    // One position is 48 / 100 = 0.48 on the linear rows, so ten make 4.8. A fine pixel is a tenth
    // of that step's decade: 0.48 lies in the 0.1 decade, giving 0.01, and 7 pixels make 0.07. At
    // 632 on the log scale a position is worth between 40 and 50, decade 10, so 5 pixels add 5.
    // Sensitivity scales the travel first: 20 * 0.5 = 10 steps make 0.1, while 1 * 0.5 is less
    // than a whole step and leaves the value alone.
    const Case cases[] = {
        {"linear", SliderScaleType::Linear, {-24.0f, 24.0f}, 0.0f, 0, 0.0f, false, 10, 4.8},
        {"linear past the end", SliderScaleType::Linear, {-24.0f, 24.0f}, 0.0f, 0, 0.0f, false, -80, -24.0},
        {"log", SliderScaleType::Log, {20.0f, 20000.0f}, float(logMiddle), 0, 0.0f, false, 25,
         LogValue(20.0, 20000.0, 0.75)},
        {"still", SliderScaleType::Linear, {-24.0f, 24.0f}, 0.123f, 0, 0.0f, false, 0, 0.123f},
        {"fine", SliderScaleType::Linear, {-24.0f, 24.0f}, 0.0f, kCtrl, 0.0f, false, 7, 0.07},
        {"fine still", SliderScaleType::Linear, {-24.0f, 24.0f}, 0.123f, kCtrl, 0.0f, false, 0, 0.123f},
        {"fine off the grid", SliderScaleType::Linear, {-24.0f, 24.0f}, 0.123f, kCtrl, 0.0f, false, -3, 0.093},
        {"fine log", SliderScaleType::Log, {20.0f, 20000.0f}, float(logMiddle), kCtrl, 0.0f, false, 5,
         double(float(logMiddle)) + 5.0},
        {"fine inverted", SliderScaleType::Linear, {-24.0f, 24.0f}, 0.0f, kCtrl, 0.0f, true, 5, -0.05},
        {"sensitivity", SliderScaleType::Linear, {-24.0f, 24.0f}, 0.0f, 0, 0.5f, false, 20, 0.1},
        {"sensitivity still", SliderScaleType::Linear, {-24.0f, 24.0f}, 0.123f, 0, 0.5f, false, 1, 0.123f},
    };
    for (const Case& c : cases) {
        GroupScene s(c.start, c.range);
        s.group->SetScaleType(c.type);
        s.group->SetInverted(c.inverted);
        s.group->SetValue<String>(String("UndoPrefix"), String("Gain"));
        if (c.sensitivity != 0.0f)
            s.group->GetSlider()->SetValue<checked_value<float>>(String("Sensitivity"),
                                                                 checked_value<float>(c.sensitivity));
        s.param.SetValue(c.start);
        // Drops whatever the set-up logged, leaving only the drag's own begin and end.
        s.gestures.clear();
        Drag(s, c.travel, c.modifiers);
        EXPECT_NEAR(s.param.GetValue(), c.expected, std::fabs(c.expected) * 2e-6 + 1e-6) << c.name;
        // The pair is expected even for a drag that ends where it began.
        EXPECT_EQ(s.gestures, (std::vector<std::string>{"p begin", "p end"})) << c.name;
        // A drag that changed nothing is no undo point; one that did is one.
        EXPECT_EQ(s.undo.size(), s.param.GetValue() == c.start ? 0u : 1u) << c.name;
    }
}

TEST(SliderGroup, KeysStepByTheShownDecimalsInOneGesture)
{
    struct Case {
        const char* name;
        int key;
        int modifiers;
        float start;
        double expected;
        bool inverted = false;
        SliderScaleType type = SliderScaleType::Linear;
    };
    // A plain step is ten times the smallest shown digit, 1.0 at one decimal; Control makes it a
    // tenth, Shift ten times as large. Ratio rows step in the shown ratio: 0.5 reads (2.0), one
    // step up is 1, and one step down from 1 is 1 / 2.
    const Case cases[] = {
        {"up", 38, 0, 0.0f, 1.0},
        {"up with Control", 38, kCtrl, 0.0f, 0.1},
        {"up with Shift", 38, kShift, 0.0f, 10.0},
        {"left", 37, 0, 0.0f, -1.0},
        {"page up", 33, 0, 0.0f, 10.0},
        {"end", 35, 0, 0.0f, 24.0},
        {"home", 36, 0, 0.0f, -24.0},
        {"up inverted", 38, 0, 0.0f, -1.0, true},
        {"ratio up below one", 38, 0, 0.5f, 1.0, false, SliderScaleType::RatioLinear},
        {"ratio down to below one", 40, 0, 1.0f, 0.5, false, SliderScaleType::RatioLinear},
    };
    for (const Case& c : cases) {
        GroupScene s(c.start, c.type == SliderScaleType::Linear ? value_range<float>{-24.0f, 24.0f}
                                                                   : value_range<float>{0.1f, 10.0f});
        s.group->SetScaleType(c.type);
        s.group->SetInverted(c.inverted);
        s.group->SetValue<String>(String("UndoPrefix"), String("Gain"));
        UI::Slider* slider = s.group->GetSlider();
        ASSERT_TRUE(slider->OnKeyDown(c.key, c.modifiers, false)) << c.name;
        EXPECT_NEAR(s.param.GetValue(), c.expected, 1e-6) << c.name;
        // The gesture stays open while the key is down; the release closes it, and one undo entry
        // stands for the whole press.
        EXPECT_EQ(s.gestures, (std::vector<std::string>{"p begin"})) << c.name;
        slider->OnKeyUp(c.key, 0);
        EXPECT_EQ(s.gestures, (std::vector<std::string>{"p begin", "p end"})) << c.name;
        EXPECT_EQ(s.undo.size(), 1u) << c.name;
    }

    // Two steps, one gesture; a fixed delta replaces the decimals' step.
    GroupScene s;
    s.group->SetValue<checked_value<float>>(String("Fixed Key Adjust Delta"), checked_value<float>(0.25f));
    s.group->GetSlider()->OnKeyDown(38, 0, false);
    // A held key's repeat joins the gesture already open: 2 * 0.25 = 0.5.
    s.group->GetSlider()->OnKeyDown(38, 0, true);
    s.group->GetSlider()->OnKeyUp(38, 0);
    EXPECT_EQ(s.param.GetValue(), 0.5f);
    EXPECT_EQ(s.gestures, (std::vector<std::string>{"p begin", "p end"}));

    // At the top end with a top value, End does nothing and Home goes to the minimum.
    GroupScene t(24.0f, {-24.0f, 24.0f});
    t.group->SetTopValue(24.0f, String("Max"));
    // No parameter change follows SetTopValue here, so the position is synced by hand.
    t.group->SyncSliderPosition();
    t.group->GetSlider()->OnKeyDown(35, 0, false);
    EXPECT_EQ(t.param.GetValue(), 24.0f);
    t.group->GetSlider()->OnKeyDown(36, 0, false);
    EXPECT_EQ(t.param.GetValue(), -24.0f);
    // No key was released here, so neither End at the top nor Home may leave the parameter
    // grabbed.
    EXPECT_FALSE(t.group->IsControllerGrabbed());
}

TEST(SliderGroup, WheelNotchesStepByTheShownDecimals)
{
    struct Case {
        const char* name;
        int delta;
        int modifiers;
        unsigned decimals;
        double expected;
        bool inverted = false;
        bool byPosition = false;
    };
    // 120 is one notch and moves by ten of the smallest shown digit: at two decimals 10 * 0.01 =
    // 0.1. -240 at one decimal is two notches of 1.0. By position a notch is ten positions of
    // 0.48, or 4.8, and 100 notches stop at the range's end.
    const Case cases[] = {
        {"notch", 120, 0, 2, 0.1},
        {"notch with Control", 120, kCtrl, 2, 0.01},
        {"notch with Shift", 120, kShift, 2, 1.0},
        {"down", -240, 0, 1, -2.0},
        {"inverted", 120, 0, 2, -0.1, true},
        {"ten positions", 120, 0, 0, 4.8, false, true},
        {"past the end", 120 * 100, 0, 0, 24.0},
    };
    for (const Case& c : cases) {
        GroupScene s;
        s.group->SetValue<unsigned int>(String("Num Readout Decimals"), c.decimals);
        s.group->SetInverted(c.inverted);
        s.group->SetWheelByPosition(c.byPosition);
        s.group->SetValue<String>(String("UndoPrefix"), String("Gain"));
        EXPECT_TRUE(s.group->OnMouseWheelSteps({5, 5}, c.delta, c.modifiers)) << c.name;
        EXPECT_NEAR(s.param.GetValue(), c.expected, 1e-6) << c.name;
        EXPECT_EQ(s.undo.size(), 1u) << c.name;
        // The write is a change of its own, not part of a held gesture.
        EXPECT_EQ(s.gestures, (std::vector<std::string>{"p begin", "p end"})) << c.name;
        EXPECT_FALSE(s.group->IsControllerGrabbed()) << c.name;
    }
    GroupScene s(-23.0f, {-24.0f, 24.0f});
    s.group->SetBottomValue(-1000.0f, String("-Inf"));
    s.group->OnMouseWheelSteps({5, 5}, -120 * 10, 0);
    EXPECT_EQ(s.param.GetValue(), -24.0f); // the parameter keeps its range; the end value was asked for
}

// What each completed change announces, with the readout's text.
TEST(SliderGroup, EveryCompletedChangeRecordsOneUndoDescription)
{
    struct Case {
        const char* name;
        std::function<void(GroupScene&)> act;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"drag", [](GroupScene& s) { Drag(s, 10, 0); }, {"Gain: 4.8 dB"}},
        {"key", [](GroupScene& s) {
             // Two key-downs, the second a repeat, and a single release make one description with
             // the final value.
             s.group->GetSlider()->OnKeyDown(38, 0, false);
             s.group->GetSlider()->OnKeyDown(38, 0, true);
             s.group->GetSlider()->OnKeyUp(38, 0);
         }, {"Gain: 2.0 dB"}},
        {"wheel", [](GroupScene& s) { s.group->OnMouseWheelSteps({5, 5}, -120, 0); }, {"Gain: -1.0 dB"}},
        {"text", [](GroupScene& s) { s.group->SetValueFromText(String("-6")); }, {"Gain: -6.0 dB"}},
        {"reset", [](GroupScene& s) {
             s.param.SetDefaultValue(3.0f);
             s.group->GetSlider()->OnLeftMouseDoubleClick({90, 5}, 0);
         }, {"Gain: 3.0 dB"}},
        {"shift-click recall", [](GroupScene& s) {
             // Shift-click swaps the current value with the one before: 4.8 goes back to 0.0, and
             // a second click returns to 4.8.
             Drag(s, 10, 0);
             s.group->OnLeftMouseDown({5, 5}, kShift);
             s.group->OnLeftMouseDown({5, 5}, kShift);
         }, {"Gain: 4.8 dB", "Gain: 0.0 dB", "Gain: 4.8 dB"}},
        {"unchanged wheel at the end", [](GroupScene& s) {
             s.param.SetValue(24.0f);
             s.group->OnMouseWheelSteps({5, 5}, 120, 0);
         }, {}},
    };
    for (const Case& c : cases) {
        GroupScene s;
        s.group->SetValue<String>(String("UndoPrefix"), String("Gain"));
        s.group->SetValue<String>(String("UndoUnits"), String(" dB"));
        c.act(s);
        EXPECT_EQ(s.undo, c.expected) << c.name;
    }
    // Reset also tells its listeners which group it was.
    GroupScene s;
    UI::SliderGroup* reset = nullptr;
    s.group->resetToDefault.Connect(*s.group, [&](UI::SliderGroup* g) { reset = g; });
    s.param.SetValue(5.0f);
    s.group->ResetToDefault();
    EXPECT_EQ(reset, s.group);
    EXPECT_EQ(s.param.GetValue(), 0.0f);
}

namespace {

std::string ClipboardText()
{
    // Reads up to the first zero byte, so the stored data must end in one, as PutText sees to.
    // Missing or empty data comes back as an empty string.
    const auto bytes = Platform::Clipboard::GetData(Platform::Clipboard::kTextFormat);
    return bytes && !bytes->empty() ? std::string(reinterpret_cast<const char*>(bytes->data())) : std::string();
}

void PutText(const std::string& text)
{
    std::vector<std::uint8_t> bytes(text.begin(), text.end());
    bytes.push_back(0);
    const std::vector<std::pair<std::uint32_t, std::vector<std::uint8_t>>> items{
        {Platform::Clipboard::kTextFormat, bytes}};
    // Replaces the whole clipboard, so no exact float from an earlier copy is left for a paste to
    // prefer over this text.
    ASSERT_TRUE(Platform::Clipboard::Replace(items));
}

} // namespace

// The process's own clipboard stands in for the system's here; the X11 test does the real one.
TEST(SliderGroup, CopyAndPasteKeepTheExactFloatAndRefuseWhatIsNoNumber)
{
    // One third has no short decimal form, so the text 0.33333 and the stored float differ;
    // getting the exact value back proves the private format was used.
    GroupScene s(1.0f / 3.0f, {-24.0f, 24.0f});
    s.group->SetValue<String>(String("UndoPrefix"), String("Gain"));
    s.group->OnMenuItem(UI::SliderGroup::ITEM_COPY);
    EXPECT_EQ(ClipboardText(), "0.33333");
    const std::uint32_t format = Platform::Clipboard::RegisterFormat(u"Korvane_Audio_SliderValue");
    const auto bytes = Platform::Clipboard::GetData(format);
    ASSERT_TRUE(bytes);
    ASSERT_EQ(bytes->size(), 4u);
    float copied = 0.0f;
    // Copied bytewise, since the byte buffer is not a float object and need not be aligned for
    // one.
    std::memcpy(&copied, bytes->data(), 4);
    EXPECT_EQ(copied, 1.0f / 3.0f);
    s.param.SetValue(-6.0f);
    s.group->OnMenuItem(UI::SliderGroup::ITEM_PASTE);
    EXPECT_EQ(s.param.GetValue(), 1.0f / 3.0f);
    EXPECT_EQ(s.undo, (std::vector<std::string>{"Gain: 0.3"}));
    s.group->OnMenuItem(UI::SliderGroup::ITEM_COPY);
    s.param.SetValue(-6.0f);
    s.group->OnMenuItem(UI::SliderGroup::ITEM_COPY);
    EXPECT_EQ(ClipboardText(), "-6.00000");

    struct Case {
        const char* text;
        float expected; // NaN: unchanged
    };
    const float unchanged = std::nanf("");
    // 1e39 is beyond the largest float yet finite as text, so it clamps to 24.
    const Case cases[] = {{"12.5", 12.5f}, {" 12,5 ", 12.5f}, {"12.5 dB", unchanged}, {"nan", unchanged},
                          {"inf", unchanged}, {"", unchanged}, {"1e39", 24.0f}, {"-100", -24.0f}};
    for (const Case& c : cases) {
        PutText(c.text);
        s.param.SetValue(-3.0f);
        s.undo.clear();
        // CanPaste and pasting part ways on inf: it is offered as a number, but pasting it leaves
        // -3.
        EXPECT_EQ(s.group->CanPaste(), !std::isnan(c.expected) || std::string(c.text) == "inf") << c.text;
        s.group->OnMenuItem(UI::SliderGroup::ITEM_PASTE);
        EXPECT_EQ(s.param.GetValue(), std::isnan(c.expected) ? -3.0f : c.expected) << c.text;
        EXPECT_EQ(s.undo.size(), std::isnan(c.expected) ? 0u : 1u) << c.text;
    }
    // Private data that is short or not finite changes nothing.
    const float nan = std::nanf("");
    std::vector<std::uint8_t> nanBytes(4);
    std::memcpy(nanBytes.data(), &nan, 4);
    // Three bytes are too few for a float; the second entry has the right size but holds NaN.
    for (const std::vector<std::uint8_t>& data : {std::vector<std::uint8_t>{1, 2, 3}, nanBytes}) {
        const std::vector<std::pair<std::uint32_t, std::vector<std::uint8_t>>> items{{format, data}};
        ASSERT_TRUE(Platform::Clipboard::Replace(items));
        s.param.SetValue(-3.0f);
        s.group->OnMenuItem(UI::SliderGroup::ITEM_PASTE);
        EXPECT_EQ(s.param.GetValue(), -3.0f) << data.size();
    }
}

TEST(SliderGroup, RightClickOffersCopyPasteAndEditThroughThePopUpMenu)
{
    GroupScene s(2.0f, {-24.0f, 24.0f});
    // Text that is no number keeps Paste out of the first menu; the copy made there brings it into
    // the second.
    PutText("no number");
    std::vector<std::vector<std::string>> shown;
    std::string choose;
    // Plays the user: notes each menu's texts and returns the id of the item whose text equals
    // choose, or nothing when none does. It captures by reference, so a later change of choose
    // steers the next menu.
    s.services.platform->SetPopupMenuAnswerer([&](const UI::Native::PopupMenu& menu, UI::Point) {
        std::vector<std::string> texts;
        std::optional<std::uint32_t> chosen;
        for (const auto& item : menu.GetItems()) {
            texts.push_back(item.text.StdString());
            if (item.text.StdString() == choose)
                chosen = static_cast<std::uint32_t>(item.id);
        }
        shown.push_back(texts);
        return chosen;
    });
    choose = "Copy";
    EXPECT_TRUE(s.group->OnRightMouseDown({20, 5}, 0));
    s.param.SetValue(-7.0f);
    choose = "Paste";
    EXPECT_TRUE(s.group->OnRightMouseDown({20, 5}, 0));
    EXPECT_EQ(s.param.GetValue(), 2.0f);
    EXPECT_EQ(shown, (std::vector<std::vector<std::string>>{{"Copy", "Edit"}, {"Copy", "Paste", "Edit"}}));

    // Outside the track, readout and label nothing opens; with nothing to offer it is handled.
    shown.clear();
    EXPECT_FALSE(s.group->OnRightMouseDown({20, 150}, 0));
    s.group->SetCopyPasteEnabled(false);
    s.group->SetEditEnabled(false);
    EXPECT_TRUE(s.group->OnRightMouseDown({20, 5}, 0));
    EXPECT_TRUE(shown.empty());

    // "Edit" asks the slider for its inline editor.
    s.group->SetEditEnabled(true);
    int edits = 0;
    // The signal is enough to check here: choosing Edit in the menu must raise it exactly once.
    s.group->editRequested.Connect(*s.group, [&] { ++edits; });
    choose = "Edit";
    s.group->OnRightMouseDown({20, 5}, 0);
    EXPECT_EQ(edits, 1);
}

} // namespace SliderGroupTests
