/*
 * Drives a Slider through mouse, wheel, key, accessibility and inline-edit input and checks the
 * bound parameter, the label and readout, the layout and the reports of finished interactions.
 * SliderScene builds the slider, sends events to it or to the primitive inside it, and collects
 * the reports; its fake clock steps through the hover and linger delays exactly. Pointer tests
 * need Layout before Down or Move, since both compute their points from the primitive's frame. A
 * drag is reported when it ends, while a change made on the parameter itself only updates what is
 * shown.
 */
#include "glass/controls/Slider.h"

#include "canvas/core/Window.h"
#include "canvas/draw/BaseMemoryDrawContext.h"
#include "canvas/draw/tests/GoldenImage.h"
#include "controller/ParamMemory.h"
#include "controller/ParamMemoryStorage.h"
#include "controller/Properties/PropertySerializer.h"
#include "glass/controls/ImagePropertyType.h"
#include "glass/core/Pane.h"
#include "glass/core/PropertyTypeData.h"

#include "ControlsTestSupport.h"
#include "ValueControlTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <set>
#include <string>
#include <vector>

namespace SliderTests {

using namespace Glass;
using namespace ValueControlTest;
using XqCore::Private::String;
namespace P = SliderProperties;
using State = Slider::InteractionState;
using Mode = SliderProperties::LabelAndReadoutDisplayMode;

constexpr std::uint32_t kShift = KeyModifierBit(KeyModifier::SHIFT);
constexpr std::uint32_t kControl = KeyModifierBit(KeyModifier::CONTROL);
constexpr std::uint32_t kOption = KeyModifierBit(KeyModifier::OPTION);
constexpr float kPi = std::numbers::pi_v<float>;

Typeface Sans(float size)
{
    return Typeface(FontName{"Liberation Sans"}, size);
}

struct SliderScene {
    // Declared first, so the clock is there before the slider is made and goes after it.
    FakeClock clock;
    Util::PropertySerializer serializer;
    std::shared_ptr<View> root = View::Make<View>(View::Rect(0, 0, 400, 300));
    std::shared_ptr<Slider> slider;
    std::vector<std::string> reports;

    explicit SliderScene(View::Rect frame = {0, 0, 216, 60})
    {
        RegisterControlsPropertyTypes();
        Private::GlobalPropertyData::RegisterAllTypes(serializer);
        root->SetFlexEnabled(false);
        slider = View::Make<Slider>(frame);
        root->AddChild(slider);
        slider->SetFrame(frame);
        SetProperty<P::LabelFont>(*slider, Sans(12));
        slider->SetInteractionName("Mix");
        // The callback holds this, so a scene cannot be copied or moved once built.
        slider->SetInteractionFinishedWithDesc([this](const std::string& text) { reports.push_back(text); });
    }
    Primitive::Slider& Track() { return *slider->GetPrimitive(); }
    // The outer layout gives the primitive its frame, the second call lays out the primitive
    // within it; the order matters.
    void Layout()
    {
        slider->LayoutIfNeeded();
        slider->GetPrimitive()->LayoutIfNeeded();
    }
    // Presses at a track position of the laid-out horizontal slider (16-point handle).
    void Down(float t, std::uint32_t modifiers = 0, std::int32_t clicks = 1)
    {
        // The handle's centre travels from 8 points inside one end to 8 inside the other. On a
        // track 216 wide that is 200 points, so t = 0.5 lands at x 108 from its origin.
        const View::Rect f = Track().GetFrame();
        MouseParts e = Press({f.origin.x + 8.0f + t * (f.size.width - 16.0f), f.origin.y + f.size.height / 2.0f},
                        modifiers, clicks);
        Track().MouseDown(e);
    }
    void Move(float t)
    {
        const View::Rect f = Track().GetFrame();
        MouseParts e = Drag({f.origin.x + 8.0f + t * (f.size.width - 16.0f), f.origin.y + f.size.height / 2.0f});
        Track().MouseMoved(e);
    }
    void Up()
    {
        MouseParts e = Hover();
        Track().MouseUp(e);
    }
    void Enter()
    {
        MouseParts e = Hover();
        slider->MouseEntered(e);
    }
    void Exit()
    {
        MouseParts e = Hover();
        slider->MouseExited(e);
    }
    void Turn(float dy)
    {
        auto e = Wheel(dy);
        Track().ScrollWheel(e);
    }
    // Sends press and release and adds up the two answers: 2 when both were handled, 0 when
    // neither was.
    std::int32_t Stroke(std::int32_t code, std::uint32_t modifiers = 0)
    {
        auto down = Key(code, modifiers);
        auto up = Key(code, modifiers);
        const std::int32_t handled = slider->KeyDown(down);
        return handled + slider->KeyUp(up);
    }
    // The assertion returns from this helper alone; a failed bind marks the test failed but the
    // caller runs on.
    void Bind(EnumOrFloatController controller) { ASSERT_TRUE(SetProperty<P::Controller>(*slider, controller)); }
    // Serializes an entry under its own type name and with its scratch, which a range controller
    // needs to give its text. The name must be one the holder has, as the entry is used without a
    // check.
    std::string Text(const std::string& name)
    {
        const auto* entry = slider->GetPropertyHolder()->FindProperty(String(name));
        return serializer.SerializeValue(entry->second.typeName.value, entry->second.value, entry->second.scratchSpace)
            .value.StdString();
    }
    // Not the opposite of ShowsLabel: when both or neither are visible, both functions return
    // false.
    bool ShowsReadout() const { return slider->GetReadout()->IsVisible() && !slider->GetLabel()->IsVisible(); }
    bool ShowsLabel() const { return slider->GetLabel()->IsVisible() && !slider->GetReadout()->IsVisible(); }
};

TEST(Slider, StartsWithTheDefaultsOfItsTwentyFiveProperties)
{
    SliderScene s;
    const auto other = View::Make<Slider>(View::Rect(0, 0, 100, 30));
    const auto own = boost::get<Controller::FloatParam*>(s.slider->GetController());
    ASSERT_NE(own, nullptr);
    EXPECT_NE(own, boost::get<Controller::FloatParam*>(other->GetController())) << "each slider reads its own range";
    EXPECT_EQ(own->GetValueRange().max, 100.0f);
    // 25 own, 2 interaction, 1 tool-tip, 2 accessibility and 19 flex-item properties, and "Class".
    EXPECT_EQ(s.slider->GetPropertyHolder()->GetProperties().size(), 50u);
    const struct {
        const char* name;
        const char* text;
    } defaults[] = {
        {"Text Image Spacing", "5"},       {"Sensitivity", "0.4"},
        {"Use Sensitivity for Drag", "false"}, {"Orientation", "horizontal"},
        {"Handle (Normal)", "ebebeb"},     {"Handle (Active)", "nullopt"},
        {"Drawn Handle Diameter", "16"},   {"Track (Normal)", "nullopt"},
        {"Track (Active)", "nullopt"},     {"Track Stroke Width", "8"},
        {"Readout Precision", "nullopt"},  {"Readout Decimal Places", "2"},
        {"Show Units", "true"},            {"Controller", "range(0,100)"},
        {"Display Leading Plus", "false"}, {"Scale", "linear"},
        {"Inline Edit Decimal Places", "2"}, {"Fill Direction", "0"},
        {"Control Direction", "Standard"}, {"Label and readout display mode", "Dynamic"},
        {"Space Before Units", "true"},    {"Label And Readout Position", "0"},
    };
    for (const auto& d : defaults)
        EXPECT_EQ(s.Text(d.name), d.text) << d.name;
    const auto children = s.slider->GetChildren();
    ASSERT_EQ(children.size(), 3u);
    EXPECT_EQ(children[0], s.slider->GetPrimitive());
    EXPECT_EQ(children[1], s.slider->GetReadout());
    EXPECT_EQ(children[2], s.slider->GetLabel());
    EXPECT_EQ(s.slider->GetReadout()->GetText(), "0.00");
    EXPECT_EQ(s.slider->GetReadout()->GetEditTrigger(), 1);
    EXPECT_TRUE(s.ShowsLabel());
    EXPECT_EQ(s.Track().GetAngle(), 0.0f);
    EXPECT_EQ(s.Track().GetTrackStrokeWidth(), 8.0f) << "the property's value reaches the primitive at Init";
    // The role follows the orientation: 4 while horizontal, 5 once vertical.
    EXPECT_EQ(s.slider->GetAccessibilityRole(), 4u);
    SetProperty<P::Orientation>(*s.slider, Orientation::vertical);
    EXPECT_EQ(s.slider->GetAccessibilityRole(), 5u);
}

TEST(Slider, DynamicModeShowsTheReadoutAfterRestingAndForASecondAfterAnInteraction)
{
    SliderScene s;
    ASSERT_NE(s.clock.platform, nullptr);
    s.Layout();
    // Entering starts a delay of 250 ms before the hover state, leaving one of 100 ms before the
    // label returns. Each is checked one millisecond early and then on time.
    s.Enter();
    s.clock.Advance(249);
    EXPECT_TRUE(s.ShowsLabel());
    s.clock.Advance(1);
    EXPECT_EQ(s.slider->GetInteractionState(), State::Hover);
    EXPECT_TRUE(s.ShowsReadout());
    s.Exit();
    s.clock.Advance(99);
    EXPECT_TRUE(s.ShowsReadout());
    s.clock.Advance(1);
    EXPECT_TRUE(s.ShowsLabel());

    // Leaving first destroys the enter delay; early ticks are ignored.
    s.Enter();
    s.clock.Advance(100);
    s.Exit();
    s.clock.Advance(1000);
    EXPECT_EQ(s.slider->GetInteractionState(), State::Normal);
    s.Enter();
    s.clock.Skewed(250, 124);
    EXPECT_TRUE(s.ShowsLabel());
    s.clock.Skewed(250, 1);
    EXPECT_TRUE(s.ShowsReadout());
    s.Exit();
    s.clock.Advance(100);

    // A drag that ends outside keeps the readout for a second.
    s.Down(0.5f);
    EXPECT_EQ(s.slider->GetInteractionState(), State::Active);
    EXPECT_TRUE(s.ShowsReadout());
    // The release starts the linger: Active holds for 999 ms and ends at 1000.
    s.Up();
    s.clock.Advance(999);
    EXPECT_EQ(s.slider->GetInteractionState(), State::Active);
    s.clock.Advance(1);
    EXPECT_EQ(s.slider->GetInteractionState(), State::Normal);
    EXPECT_TRUE(s.ShowsLabel());
    // No delay that has run or been dropped may leave a ticker behind.
    EXPECT_EQ(s.clock.ticks.CountTickers(), 0u);
}

TEST(Slider, PositionsKeysAndAccessibilityMoveTheParameter)
{
    // An enumeration 0..3: position 0.5 is index 2, 0.49 index 1.
    for (const auto& [t, index] : {std::pair{0.5f, 2u}, std::pair{0.49f, 1u}}) {
        // A new scene for each position, so that the second press does not start from the value or
        // the linger of the first.
        SliderScene s;
        Controller::EnumParamMemory list(0, {0, 3}, std::vector<String>{});
        s.Bind(&list);
        s.Layout();
        s.Down(t);
        s.Up();
        EXPECT_EQ(list.GetValue(), index) << t;
    }
    SliderScene s;
    Controller::FloatParamMemory param(50.0f, {0.0f, 100.0f});
    s.Bind(&param);
    // The steps follow each other from 50: 51, 50, 60, 50 and 49.9. Shift multiplies the step of 1
    // by ten and Control divides it by ten.
    const struct {
        std::int32_t code;
        std::uint32_t modifiers;
        float change;
    } keys[] = {{38, 0, 1.0f}, {37, 0, -1.0f}, {39, kShift, 10.0f}, {34, 0, -10.0f}, {40, kControl, -0.1f}};
    for (const auto& k : keys) {
        const float before = param.GetValue();
        EXPECT_EQ(s.Stroke(k.code, k.modifiers), 2);
        EXPECT_NEAR(param.GetValue() - before, k.change, 1e-4) << k.code;
    }
    EXPECT_EQ(s.reports.size(), 5u) << "each key release reports";
    EXPECT_EQ(s.reports.back(), "Mix : " + s.slider->GetReadout()->GetText());
    EXPECT_EQ(s.Stroke(13), 0) << "the main Return key is not the slider's";

    // Increment is Right when horizontal, Up when vertical; both a step and a report.
    s.slider->PerformAccessibilityAction(Slider::AccessibilityAction::Increment);
    // 49.9 from the keys plus a step of 1; the decrement below takes it back.
    EXPECT_NEAR(param.GetValue(), 50.9f, 1e-4);
    SetProperty<P::Orientation>(*s.slider, Orientation::vertical);
    s.slider->PerformAccessibilityAction(Slider::AccessibilityAction::Decrement);
    EXPECT_NEAR(param.GetValue(), 49.9f, 1e-4);
    EXPECT_EQ(s.reports.size(), 7u);
    const auto range = std::get<UI::AccessibleFloatRange>(*s.slider->GetAccessibilityValue());
    EXPECT_NEAR(range.value, 49.9f, 1e-4);
    EXPECT_EQ(range.maximum, 100.0f);

    // Enumeration keys: one index per arrow, two per page key, clamped; Home the last.
    Controller::EnumParamMemory list(0, {0, 3}, std::vector<String>{});
    // Starting at 0, the first key cannot go lower, the second adds two and the third jumps to 3.
    s.Bind(&list);
    s.Stroke(37);
    EXPECT_EQ(list.GetValue(), 0u);
    s.Stroke(33);
    EXPECT_EQ(list.GetValue(), 2u);
    s.Stroke(36);
    EXPECT_EQ(list.GetValue(), 3u);
    EXPECT_EQ(std::get<UI::AccessibleFloatRange>(*s.slider->GetAccessibilityValue()).value, 3.0f);
}

TEST(Slider, InlineEditsCompareWithTheTwoDecimalStartTextAndReportNothing)
{
    SliderScene s;
    Controller::FloatParamMemory param(0.503f, {0.0f, 10.0f}, String("Hz"));
    s.Bind(&param);
    // Set to 5 to show that the start text does not follow this property.
    SetProperty<P::InlineEditDecimalPlaces>(*s.slider, 5);
    EXPECT_EQ(s.slider->InlineEditText(), "0.50") << "always two decimals";
    EXPECT_EQ(s.slider->GetInteractionState(), State::Active);
    // A commit whose text equals the start text changes nothing, which keeps 0.503 from being cut
    // to the 0.50 shown. 0.500 is the same number as the start text but another string, so it is
    // applied. The texts abc and nan are ignored, and k multiplies by 1000: 0.002k gives 2.
    const struct {
        const char* typed;
        float value;
    } floats[] = {{"0.50", 0.503f}, {"abc", 0.503f}, {"nan", 0.503f}, {"0.500", 0.5f}, {"0.002k", 2.0f}};
    for (const auto& c : floats) {
        s.slider->InlineEditText();
        s.slider->CommitInlineEdit(c.typed);
        EXPECT_FLOAT_EQ(param.GetValue(), c.value) << c.typed;
    }
    EXPECT_TRUE(s.reports.empty());
    s.clock.Advance(1000);
    EXPECT_EQ(s.slider->GetInteractionState(), State::Normal) << "a commit starts the linger";
    s.slider->InlineEditText();
    s.slider->CancelInlineEdit();
    s.clock.Advance(1000);
    EXPECT_EQ(s.slider->GetInteractionState(), State::Normal) << "so does a cancelled edit";

    const char* names[] = {"A", "B", "C", "D"};
    Controller::EnumParamMemory list(1, {0, 3}, names);
    s.Bind(&list);
    EXPECT_EQ(s.slider->InlineEditText(), "B");
    const struct {
        const char* typed;
        unsigned index;
    } indices[] = {{"2", 2}, {"2.9", 2}, {"-1", 0}, {"1e10", 3}, {"nan", 3}, {"abc", 3}};
    // An enumeration takes the typed number as an index: 2.9 loses its fraction, -1 and 1e10 are
    // clamped to 0 and 3. The rows build on each other, so nan and abc are expected to find the 3
    // that 1e10 left.
    for (const auto& c : indices) {
        s.slider->CommitInlineEdit(c.typed);
        EXPECT_EQ(list.GetValue(), c.index) << c.typed;
    }
    EXPECT_TRUE(s.reports.empty());
}

TEST(Slider, ReportsAtGestureEndsResetsAtOnceAndPendingChangesLater)
{
    SliderScene s;
    Controller::FloatParamMemory param(50.0f, {0.0f, 100.0f});
    param.SetDefaultValue(20.0f);
    s.Bind(&param);
    s.Layout();
    // Half of the track is 50, the value already set, so this press changes nothing and no report
    // may follow.
    s.Down(0.5f);
    s.Up();
    EXPECT_TRUE(s.reports.empty()) << "a press on the handle without movement";
    s.Down(0.5f);
    s.Move(0.6f);
    s.Move(0.7f);
    EXPECT_TRUE(s.reports.empty());
    s.Up();
    EXPECT_NEAR(param.GetValue(), 70.0f, 1e-3);
    // Two moves make one report, with the value at the release.
    EXPECT_EQ(s.reports, (std::vector<std::string>{"Mix : 70.00"}));
    // Still active: a wheel step waits for the next gesture's end.
    s.Turn(120);
    EXPECT_EQ(s.reports.size(), 1u);
    // An Option press restores the default of 20 and reports by itself; the earlier wheel step
    // stays pending until the release, which makes three reports.
    s.Down(0.2f, kOption);
    EXPECT_EQ(param.GetValue(), 20.0f);
    EXPECT_EQ(s.reports.back(), "Mix : 20.00") << "a reset reports at once";
    s.Up();
    EXPECT_EQ(s.reports.size(), 3u) << "the pending wheel step";
    s.clock.Advance(1000);
    s.Turn(120);
    EXPECT_EQ(s.reports.size(), 4u) << "a change outside a gesture reports at once";
    // A change from outside goes the other way: readout and track follow, 30 of 100 being 0.3, and
    // no report is made.
    param.SetValue(30.0f);
    EXPECT_EQ(s.reports.size(), 4u);
    EXPECT_EQ(s.slider->GetReadout()->GetText(), "30.00");
    EXPECT_FLOAT_EQ(s.Track().GetValue(), 0.3f);
    // With an empty interaction name, a change that would otherwise report at once makes no
    // report.
    s.slider->SetInteractionName("");
    s.Turn(120);
    EXPECT_EQ(s.reports.size(), 4u);
}

TEST(Slider, ReadoutFormatFollowsItsProperties)
{
    SliderScene s;
    Controller::FloatParamMemory gain(12.345f, {-60.0f, 60.0f}, String("dB"));
    s.Bind(&gain);
    // Precision counts significant digits, so 12.345 becomes 12.3. It takes the place of the
    // decimal places while set; after nullopt below, one decimal place gives the same text.
    SetProperty<P::ReadoutPrecision>(*s.slider, 3);
    EXPECT_EQ(s.slider->GetReadout()->GetText(), "12.3 dB");
    SetProperty<P::SpaceBeforeUnits>(*s.slider, false);
    EXPECT_EQ(s.slider->GetReadout()->GetText(), "12.3dB");
    SetProperty<P::DisplayLeadingPlus>(*s.slider, true);
    EXPECT_EQ(s.slider->GetReadout()->GetText(), "+12.3dB");
    SetProperty<P::ShowUnits>(*s.slider, false);
    EXPECT_EQ(s.slider->GetReadout()->GetText(), "+12.3");
    SetProperty<P::ReadoutPrecision>(*s.slider, std::nullopt);
    SetProperty<P::ReadoutDecimalPlaces>(*s.slider, 1);
    EXPECT_EQ(s.slider->GetReadout()->GetText(), "+12.3");
    // -0.06 at one decimal rounds to -0.1, and the leading plus is left off for a negative value.
    gain.SetValue(-0.06f);
    EXPECT_EQ(s.slider->GetReadout()->GetText(), "-0.1");
    // ShowUnits is still false here, yet the readout is expected to carry dB as part of the -Inf
    // text.
    MinusInfinityParam level(-90.0f, {-90.0f, 0.0f}, "dB");
    s.Bind(&level);
    EXPECT_EQ(s.slider->GetReadout()->GetText(), "-Inf dB");
    s.slider->SetReadoutFormatter([](float, const std::string&, std::int32_t) { return std::string("x"); });
    EXPECT_EQ(s.slider->GetReadout()->GetText(), "-Inf dB") << "the stored formatter is not read";
}

// Frames of the laid-out children against the margins of the placement table, on the real flex
// layout: the label lies over the readout's place (3 points off when vertical, or beside). The
// layout rounds frames to whole points, hence a point of slack, two where two rounded heights meet.
TEST(Slider, LabelAndReadoutPlacesByPositionAndOrientation)
{
    // 7 is no place of its own and has to behave like 0, below the track; both reach the default
    // branch.
    for (const Orientation orientation : {Orientation::horizontal, Orientation::vertical})
        for (const int position : {0, 1, 2, 3, 7}) {
            const bool vertical = orientation == Orientation::vertical;
            SliderScene s(vertical ? View::Rect(0, 0, 160, 200) : View::Rect(0, 0, 260, 80));
            Controller::FloatParamMemory param(5.0f, {0.0f, 10.0f});
            s.Bind(&param);
            SetProperty<P::LabelText>(*s.slider, std::string("Mix"));
            SetProperty<P::Orientation>(*s.slider, orientation);
            SetProperty<P::LabelAndReadoutPosition>(*s.slider, position);
            // 7 rather than the default of 5, so the gaps measured below prove that the property
            // is used.
            SetProperty<P::TextImageSpacing>(*s.slider, 7.0f);
            s.Layout();
            const View::Rect primitive = s.Track().GetFrame();
            const View::Rect readout = s.slider->GetReadout()->GetFrame();
            const View::Rect label = s.slider->GetLabel()->GetFrame();
            const std::string where = fmt::format("{} at {}", vertical ? "vertical" : "horizontal", position);
            ASSERT_NEAR(readout.size.height, label.size.height, 1.0f) << "one font for both: " << where;
            const float w = std::max(label.size.width, s.slider->GetReadout()->GetIntrinsicSize().width);
            const float shift = vertical ? 3.0f : 0.0f;
            // Position 1 is left of the primitive, 2 right, 3 above, and the rest below. The gap
            // is measured between facing edges, so the readout's size is added on the side where
            // it comes first.
            switch (position) {
            case 1:
                EXPECT_NEAR(readout.origin.x + readout.size.width + 7.0f, primitive.origin.x, 1.0f) << where;
                EXPECT_NEAR(label.origin.x, readout.origin.x + 3.0f, 2.0f) << where;
                EXPECT_NEAR(readout.size.width, w, 1.0f) << where;
                EXPECT_NEAR(label.size.width, w, 1.0f) << where;
                EXPECT_EQ(s.slider->GetReadout()->GetAlignment(), Alignment::RIGHT) << where;
                break;
            case 2:
                EXPECT_NEAR(primitive.origin.x + primitive.size.width + 7.0f, readout.origin.x, 1.0f) << where;
                EXPECT_NEAR(label.origin.x, readout.origin.x - 3.0f, 2.0f) << where;
                EXPECT_FLOAT_EQ(label.origin.x + label.size.width, vertical ? 160.0f : 260.0f)
                    << "packed at the end: " << where;
                break;
            case 3:
                EXPECT_NEAR(readout.origin.y + readout.size.height + 7.0f, primitive.origin.y, 1.0f) << where;
                EXPECT_NEAR(label.origin.y, readout.origin.y - shift, 2.0f) << where;
                EXPECT_EQ(s.slider->GetReadout()->GetAlignment(), Alignment::CENTER) << where;
                break;
            default:
                EXPECT_NEAR(primitive.origin.y + primitive.size.height + 7.0f, readout.origin.y, 1.0f) << where;
                EXPECT_NEAR(label.origin.y, readout.origin.y + shift, 2.0f) << where;
                EXPECT_EQ(s.slider->GetReadout()->GetAlignment(), Alignment::CENTER) << where;
                break;
            }
            if (!vertical && (position == 0 || position == 3 || position == 7)) {
                EXPECT_NEAR(primitive.size.width, 260.0f, 1.0f) << "the full width: " << where;
            }
            if (vertical) {
                // The default handle diameter of 16 is the primitive's width once it stands
                // upright.
                EXPECT_NEAR(primitive.size.width, 16.0f, 1.0f) << "the handle's width: " << where;
            }
        }
}

TEST(Slider, OrientationAndDirectionGiveTheAngle)
{
    // Vertical adds a quarter turn and Inverted a half turn: together pi/2 + pi = 3 pi/2.
    const struct {
        Orientation orientation;
        Primitive::SliderControlDirection direction;
        float angle;
    } cases[] = {
        {Orientation::vertical, Primitive::SliderControlDirection::Standard, kPi / 2},
        {Orientation::vertical, Primitive::SliderControlDirection::Inverted, 3 * kPi / 2},
        {Orientation::horizontal, Primitive::SliderControlDirection::Standard, 0},
        {Orientation::horizontal, Primitive::SliderControlDirection::Inverted, kPi},
    };
    for (const auto& c : cases) {
        // Two sliders get the same two properties in opposite order, as either setter has to work
        // out the angle from both.
        SliderScene s;
        SetProperty<P::ControlDirection>(*s.slider, c.direction);
        SetProperty<P::Orientation>(*s.slider, c.orientation);
        EXPECT_FLOAT_EQ(s.Track().GetAngle(), c.angle);
        // The direction set last turns the primitive just the same.
        SliderScene t;
        SetProperty<P::Orientation>(*t.slider, c.orientation);
        SetProperty<P::ControlDirection>(*t.slider, c.direction);
        EXPECT_FLOAT_EQ(t.Track().GetAngle(), c.angle);
    }
}

TEST(Slider, DisplayModesArrangeLabelAndReadout)
{
    SliderScene s;
    SetProperty<P::DisplayMode>(*s.slider, Mode::Hidden);
    EXPECT_FALSE(s.slider->GetLabel()->IsVisible());
    EXPECT_FALSE(s.slider->GetReadout()->IsVisible());
    // Long enough to reach the hover state, which in Dynamic mode would bring up the readout.
    s.Enter();
    s.clock.Advance(250);
    EXPECT_FALSE(s.slider->GetReadout()->IsVisible()) << "the state does not show them";
    SetProperty<P::DisplayMode>(*s.slider, Mode::OnlyReadout);
    EXPECT_TRUE(s.slider->GetReadout()->IsVisible());
    EXPECT_FALSE(s.slider->GetLabel()->IsVisible());
    s.Exit();
    s.clock.Advance(100);
    EXPECT_TRUE(s.slider->GetReadout()->IsVisible());

    // Both: the two side by side in the row container, added once however often it is set.
    for (int i = 0; i < 2; ++i)
        SetProperty<P::DisplayMode>(*s.slider, Mode::Both);
    const auto row = s.slider->GetRowContainer();
    EXPECT_EQ(row->GetParent().lock(), s.slider);
    // Label and readout have moved into the row, which leaves the primitive and the row as the
    // slider's children.
    EXPECT_EQ(s.slider->GetChildren().size(), 2u);
    EXPECT_EQ(row->GetChildren(), (std::vector<std::shared_ptr<View>>{s.slider->GetLabel(), s.slider->GetReadout()}));
    EXPECT_TRUE(s.slider->GetLabel()->IsVisible());
    EXPECT_TRUE(s.slider->GetReadout()->IsVisible());
    SetProperty<P::LabelAndReadoutPosition>(*s.slider, 2);
    EXPECT_EQ(s.slider->GetLabel()->GetFlex().GetMargin(FlexEdge::Left), 6.0f)
        << "a side position in Both lays nothing out";
    // Back to Dynamic: label and readout are the slider's children again.
    SetProperty<P::DisplayMode>(*s.slider, Mode::Dynamic);
    EXPECT_EQ(s.slider->GetChildren().size(), 3u);
    EXPECT_FALSE(row->GetParent().lock());
    EXPECT_TRUE(s.ShowsLabel());

    // In Both a vertical slider leaves the visibility as it was.
    SetProperty<P::LabelAndReadoutPosition>(*s.slider, 0);
    SetProperty<P::Orientation>(*s.slider, Orientation::vertical);
    SetProperty<P::DisplayMode>(*s.slider, Mode::Both);
    EXPECT_TRUE(s.ShowsLabel());
    EXPECT_FALSE(row->GetParent().lock());
}

// An enumeration whose texts it counts: the slider measures those of min..max, at most 256.
class CountingList : public Controller::EnumParam {
public:
    CountingList(unsigned value, value_range<unsigned int> range)
        : EnumParam(Controller::MakeParamMemoryStorage(value))
    {
        SetValueRange(range);
    }
    // Records every value asked for and how often names were asked in total, which tells repeated
    // measuring from a long range. The members are mutable because the override is const. Value 6
    // gets 12 letters, the others 2.
    XqCore::Private::String GetValueName(unsigned int value) const override
    {
        asked.insert(value);
        ++count;
        return XqCore::Private::String(std::string(value == 6 ? 12 : 2, 'x'));
    }
    mutable std::set<unsigned> asked;
    mutable std::size_t count = 0;
};

TEST(Slider, MeasuresTheTextsOfTheEnumerationsRangeAtMostTwoHundredFiftySix)
{
    SliderScene s;
    // The widest text belongs to 6, in the middle of 5 to 7, so a slider that measured only the
    // ends would come out too narrow.
    CountingList list(5, {5, 7});
    s.Bind(&list);
    EXPECT_EQ(list.asked, (std::set<unsigned>{5, 6, 7}));
    // Beside the track, the readout's width comes from the measured texts and not from the track.
    SetProperty<P::LabelAndReadoutPosition>(*s.slider, 1);
    s.Layout();
    // A label in the same font measures the 12 letters, so no width in points is written into the
    // test.
    const auto probe = View::Make<Primitive::Label>(View::Rect(0, 0, 100, 20));
    s.root->AddChild(probe);
    probe->SetFont(Sans(12));
    probe->SetText(std::string(12, 'x'));
    EXPECT_FLOAT_EQ(s.slider->GetReadout()->GetFrame().size.width, probe->GetIntrinsicSize().width)
        << "sized for the widest text";
    EXPECT_EQ(s.slider->GetReadout()->GetText(), "xx") << "the shown text is put back";

    CountingList huge(0, {0, 4'000'000'000u});
    s.Bind(&huge);
    // 780 calls leave room for three passes over 256 texts, which are 768, and a few single reads.
    EXPECT_LE(huge.count, 3u * 260u) << "bounded however large the range";
    EXPECT_EQ(*huge.asked.rbegin(), 255u);
}

TEST(Slider, LetsGoOfAParameterThatGoes)
{
    SliderScene s;
    s.Layout();
    Controller::FloatParamMemory kept(10.0f, {0.0f, 100.0f});
    {
        // Goes out of scope in the middle of a drag, while the slider is still bound to it.
        Controller::FloatParamMemory brief(30.0f, {0.0f, 100.0f});
        s.Bind(&brief);
        s.Down(0.5f);
    }
    // The controller still holds the float alternative, now with a null pointer. The input that
    // follows runs through drag, wheel, keys and inline edit to show that each copes with it.
    EXPECT_EQ(boost::get<Controller::FloatParam*>(s.slider->GetController()), nullptr);
    s.Move(0.8f);
    s.Up();
    s.Turn(120);
    s.Stroke(38);
    s.slider->InlineEditText();
    s.slider->CommitInlineEdit("5");
    const auto zeros = std::get<UI::AccessibleFloatRange>(*s.slider->GetAccessibilityValue());
    EXPECT_EQ(zeros.maximum, 0.0f);
    Controller::FloatParamMemory other(20.0f, {0.0f, 100.0f});
    s.Bind(&other);
    s.Bind(&kept);
    // other was bound and then replaced, so its change must not reach the readout, which shows the
    // 10 of kept.
    other.SetValue(70.0f);
    EXPECT_EQ(s.slider->GetReadout()->GetText(), "10.00");
    // A slider that goes first leaves the parameter with nothing connected.
    s.slider->RemoveFromParent();
    s.slider.reset();
    // Either call would run a callback into the destroyed slider if a connection had stayed
    // behind.
    kept.SetValue(16.0f);
    kept.SetValueRange({0.0f, 50.0f});
}

// Horizontal and vertical sliders at 0, 0.5 and 1 with their readouts, on a dark pane.
TEST(Slider, SlidersMatchTheirGoldenAtScaleOneAndTwo)
{
    auto root = View::Make<Pane>(View::Rect(0, 0, 240, 150));
    root->SetFlexEnabled(false);
    SetProperty<PaneProperties::BackgroundColor>(*root, ColorOrGradient(Color(0.12f, 0.14f, 0.18f, 1)));
    SetProperty<PaneProperties::CornerRadius>(*root, Float4Dim(0.0f));
    // The sliders get raw pointers, so each parameter is allocated by itself: its address stays
    // the same when the vector grows.
    std::vector<std::unique_ptr<Controller::FloatParamMemory>> params;
    // Sliders 0 to 2 lie horizontally in rows 48 points apart, 3 to 5 stand in columns 36 apart,
    // and i % 3 gives both groups 0, 0.5 and 1. The last column ends at 130 + 72 + 34 = 236,
    // inside the width of 240.
    for (int i = 0; i < 6; ++i) {
        const bool vertical = i >= 3;
        const float value = static_cast<float>(i % 3) * 0.5f;
        const View::Rect frame = vertical ? View::Rect(130.0f + 36.0f * static_cast<float>(i - 3), 6, 34, 138)
                                          : View::Rect(6, 6.0f + 48.0f * static_cast<float>(i), 116, 44);
        auto slider = View::Make<Slider>(frame);
        root->AddChild(slider);
        slider->SetFrame(frame);
        params.push_back(std::make_unique<Controller::FloatParamMemory>(value, value_range<float>{0.0f, 1.0f}));
        SetProperty<P::Controller>(*slider, params.back().get());
        SetProperty<P::LabelFont>(*slider, Sans(11));
        SetProperty<P::ReadoutDecimalPlaces>(*slider, 1);
        SetProperty<P::DisplayMode>(*slider, Mode::OnlyReadout);
        SetProperty<P::NormalTrack>(*slider, Primitive::Slider::ImageOrColor(Color(0.35f, 0.38f, 0.45f, 1)));
        SetProperty<P::ActiveTrack>(*slider, Primitive::Slider::ImageOrColor(Color(0.2f, 0.6f, 1.0f, 1)));
        SetProperty<P::TrackStrokeWidth>(*slider, 4.0f);
        SetProperty<P::DrawnHandleDiameter>(*slider, 12.0f);
        if (vertical)
            SetProperty<P::Orientation>(*slider, Orientation::vertical);
        slider->LayoutIfNeeded();
        slider->GetPrimitive()->LayoutIfNeeded();
    }
    // One layout is drawn at both scales, each time into a new target, so the two images differ in
    // resolution only.
    for (const float scale : {1.0f, 2.0f}) {
        UI::BaseMemoryDrawContext target{String("sliders")};
        target.Resize({240, 150}, scale);
        UI::DrawWindow(target, root->GetBackingView());
        XqTest::CompareWithGolden(scale == 1.0f ? "sliders@1x.png" : "sliders@2x.png", target, 24);
    }
}

} // namespace SliderTests
