#include "canvas/widgets/SliderGroup.h"

#include "canvas/widgets/Slider.h"
#include "canvas/widgets/Text.h"
#include "canvas/widgets/tests/WidgetFixture.h"
#include "controller/ParamMemory.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using UI::SliderGroup;
using UI::SliderScaleType;
using WidgetTest::checked_value;
using WidgetTest::String;

// The least subclass: a label and a unit label beside the group, a horizontal slider of 115 pixels
// (positions 0 to 100) inside it.
class TestGroup : public SliderGroup {
public:
    TestGroup(UI::Frame* frame, UI::Window* parent, Controller::FloatParam* param)
        : SliderGroup(frame, parent, String("group"), String(), UI::Horizontal, param)
    {
        auto* labelWindow = new UI::Text(frame, parent, String("label"), String("Gain"));
        auto* unitWindow = new UI::Text(frame, parent, String("unit"), String("dB"));
        auto* sliderWindow = new UI::Slider(frame, this, String("slider"), UI::Horizontal);
        sliderWindow->SetGeometry(0, 0, 115, 10);
        SetChildren(labelWindow, nullptr, unitWindow, sliderWindow);
        initDerivedParamView();
    }
    String GetLabelText() override { return GetLabel()->GetText(); }
    using SliderGroup::GetUnitLabel;
};

struct GroupScene : WidgetTest::WidgetScene {
    Controller::FloatParamMemory param;
    CanvasTest::TestWindow* root;
    TestGroup* group;
    std::vector<std::string> undo;

    explicit GroupScene(float value = 0.0f, value_range<float> range = {-24.0f, 24.0f}) : param(value, range)
    {
        root = new CanvasTest::TestWindow(&frame, nullptr, "root");
        root->SetGeometry(0, 0, 400, 200);
        group = new TestGroup(&frame, root, &param);
        group->UndoDescriptionSignal().Connect(*group, [this](const String& t) { undo.push_back(t.StdString()); });
    }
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
        EXPECT_NEAR(v, c.expected, std::fabs(c.expected) * 1e-5) << int(c.type) << " " << c.position;
        EXPECT_EQ(s.group->ValueToPosition(v), c.position) << int(c.type) << " " << c.position;
    }
}

TEST(SliderGroup, EndValuesCustomMapsAndQuantisingOverrideTheScale)
{
    GroupScene s(0.0f, {-60.0f, 0.0f});
    s.group->SetBottomValue(-1000.0f, String("-Inf"));
    EXPECT_EQ(s.group->PositionToValue(0), -1000.0f);
    EXPECT_EQ(s.group->ValueToPosition(-1000.0f), 0u);
    s.group->SetTopValue(99.0f, String());
    EXPECT_EQ(s.group->PositionToValue(100), 99.0f);
    s.group->SetInverted(true);
    EXPECT_EQ(s.group->PositionToValue(100), -1000.0f);
    EXPECT_EQ(s.group->ValueToPosition(99.0f), 0u);

    GroupScene m;
    // A square map on the fraction: position 50 is a quarter of the way up.
    m.group->SetCustomMapping([](float f) { return f * f; }, [](float f) { return std::sqrt(f); });
    EXPECT_FLOAT_EQ(m.group->PositionToValue(50), -24.0f + 0.25f * 48.0f);
    EXPECT_EQ(m.group->ValueToPosition(-12.0f), 50u);
    m.group->SetCustomMapping(nullptr, nullptr);
    m.group->SetValue<bool>(String("Snap To Integer"), true);
    EXPECT_EQ(m.group->PositionToValue(51), 0.0f); // 0.48 snaps to 0
    m.group->SetValue<bool>(String("Snap To Integer"), false);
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
            EXPECT_EQ(s.undo[0], "Gain: " + s.Readout() + " dB") << c.text;
        }
    }
    GroupScene s(-3.0f, {-1000.0f, 0.0f});
    s.group->SetBottomValue(-1000.0f, String("-Inf"));
    s.group->SetValueFromText(String("-INF"));
    EXPECT_EQ(s.param.GetValue(), -1000.0f);
    EXPECT_EQ(s.Readout(), "-Inf");
}

TEST(SliderGroup, UndoTextUsesThePlainValueWhileTheReadoutIsHidden)
{
    GroupScene s(0.0f, {-60.0f, 0.0f});
    s.group->SetValue<String>(String("UndoPrefix"), String("Threshold"));
    s.group->SetValue<unsigned int>(String("Num Readout Decimals"), 2u);
    s.group->SetReadoutVisible(false);
    s.group->SetValueFromText(String("-20"));
    EXPECT_EQ(s.undo, (std::vector<std::string>{"Threshold: -20.00"}));
    s.group->SetValue<String>(String("UndoPrefix"), String());
    s.group->SetValueFromText(String("-10"));
    EXPECT_EQ(s.undo.size(), 1u);
    EXPECT_EQ(s.param.GetValue(), -10.0f);
}

TEST(SliderGroup, EnumerationReadoutShowsAndReadsTheNames)
{
    GroupScene s(1.0f, {0.0f, 2.0f});
    auto mode = std::make_unique<Controller::EnumParamMemory>(
        0u, value_range<unsigned int>{0u, 2u}, std::vector<String>{String("Off"), String("Soft"), String("Hard")});
    s.frame[String("mode")] = Controller::KVCAny(static_cast<Controller::KVCObject*>(mode.get()));
    s.group->SetValue<String>(String("Readout Enum Controller"), String("mode"));
    EXPECT_EQ(s.Readout(), "Soft");
    s.group->SetValueFromText(String(" hARD "));
    EXPECT_EQ(s.param.GetValue(), 2.0f);
    EXPECT_EQ(s.Readout(), "Hard");
    s.group->SetValueFromText(String("1"));
    EXPECT_EQ(s.param.GetValue(), 2.0f);
    // The enumeration going away leaves plain numbers, not a dangling pointer.
    s.frame.erase(String("mode"));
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
    EXPECT_EQ(unit->GetRect().left, 10 + 115 + 5);
    EXPECT_EQ(unit->GetRect().top, 20 + 10);
    s.group->SetValue<int>(String("Unit Label Y Offset"), 3);
    EXPECT_EQ(unit->GetRect().top, 33);
    s.group->SetUnitLabelXOffset(5);
    EXPECT_EQ(s.group->GetValue<int>(String("Unit Label Y Offset")).ValueOr(-1), 0);

    s.group->SetValue<unsigned int>(String("Label Color"), 0xFF112233u);
    EXPECT_EQ(s.group->GetLabel()->GetColor(), 0xFF112233u);
    s.group->SetColor(0xFF445566u);
    EXPECT_EQ(s.group->GetLabel()->GetColor(), 0xFF445566u);
    EXPECT_NE(unit->GetColor(), 0xFF445566u);
    s.group->SetValue<unsigned int>(String("Unit Label Color"), 0xFF778899u);
    EXPECT_EQ(unit->GetColor(), 0xFF778899u);

    // Disabled: labels at 90; the slider dims itself, once.
    s.group->SetEnabled(false);
    EXPECT_EQ(s.group->GetLabel()->GetSubtreeAlpha(), 90);
    EXPECT_FALSE(s.group->GetSlider()->IsEnabled());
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
    s.group->GetSlider()->SetFixedHeight(12);
    s.group->SetValue<UI::Orientation>(String("Orientation"), UI::Vertical);
    EXPECT_EQ(s.group->GetOrientation(), UI::Vertical);
    EXPECT_EQ(s.group->Height(), 12);
    EXPECT_TRUE(s.group->IsFixedHeight());
    EXPECT_FALSE(s.group->IsFixedWidth());
}
