/*
 * Drives a knob with mouse, wheel and key events and checks its value, readout, sprite sheet and
 * the report at the end of a gesture. A scene builds the events, binds a parameter and collects
 * the reports, while a fake clock moves the hover and settling delays on. For arithmetic,
 * formatting and pixels the inputs are also written to a Python script, whose lines are matched
 * with the knob's results by position, so both sides must keep one order. The last two tests draw
 * into memory, against Pillow's crops and against golden images.
 */
#include "glass/controls/Knob.h"

#include "canvas/draw/BaseMemoryDrawContext.h"
#include "canvas/draw/DIBSection.h"
#include "canvas/draw/tests/GoldenImage.h"
#include "canvas/core/Window.h"
#include "glass/core/Pane.h"
#include "controller/KeyValueCoding.h"
#include "controller/ParamMemory.h"
#include "controller/Properties/PropertySerializer.h"
#include "glass/controls/ImagePropertyType.h"
#include "glass/core/PropertyTypeData.h"

#include "ControlsTestSupport.h"
#include "PropertyTypeTestSupport.h"
#include "ValueControlTestSupport.h"
#include "tools/testsupport/NumpyOracle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

namespace KnobTests {

using namespace Glass;
using namespace ValueControlTest;
using XqCore::Private::String;
namespace P = KnobProperties;
using State = Knob::DisplayState;

constexpr std::uint32_t kShift = KeyModifierBit(KeyModifier::SHIFT);
constexpr std::uint32_t kControl = KeyModifierBit(KeyModifier::CONTROL);
constexpr std::uint32_t kOption = KeyModifierBit(KeyModifier::OPTION);

// The frame count doubles as the sheet's mark, which SheetFrames reads back: 3 is used for the
// normal sheet, 5 for hover, 7 for active. Frames of 4x4 on a 40x4 image leave room for ten, and
// the counts used here stay below that.
SpriteSheet Sheet(std::int32_t frames)
{
    return SpriteSheet{std::nullopt, frames, 4, 4, ControlsTest::SolidImage(40, 4)};
}

// The clock is declared first, so it is in place before the knob is made and lasts until the
// scene's knob is gone.
struct KnobScene {
    FakeClock clock;
    Util::PropertySerializer serializer;
    std::shared_ptr<View> root = View::Make<View>(View::Rect(0, 0, 200, 200));
    std::shared_ptr<Knob> knob;
    std::vector<std::string> reports;

    KnobScene()
    {
        RegisterControlsPropertyTypes();
        Private::GlobalPropertyData::RegisterAllTypes(serializer);
        knob = View::Make<Knob>(View::Rect(0, 0, 60, 80));
        root->AddChild(knob);
        knob->SetInteractionName("Drive");
        // The callback holds this scene's address, so a scene must stay where it was made and not
        // be copied or moved.
        knob->SetInteractionFinishedWithDesc([this](const std::string& text) { reports.push_back(text); });
    }
    // Presses, drags and wheel turns go to this inner knob; entering, leaving and keys go to the
    // outer one.
    Primitive::Knob& Image() { return *knob->GetPrimitiveKnob(); }
    // The y is a position in points, and moving to a smaller y raises the value. Two clicks make a
    // double click.
    void Down(float y, std::uint32_t modifiers = 0, std::int32_t clicks = 1)
    {
        MouseParts e = Press({30, y}, modifiers, clicks);
        Image().MouseDown(e);
    }
    void Move(float y)
    {
        MouseParts e = Drag({30, y});
        Image().MouseMoved(e);
    }
    void Up()
    {
        MouseParts e = Hover();
        Image().MouseUp(e);
    }
    void Enter()
    {
        MouseParts e = Hover();
        knob->MouseEntered(e);
    }
    void Exit()
    {
        MouseParts e = Hover();
        knob->MouseExited(e);
    }
    void Turn(float dy, std::uint32_t modifiers = 0)
    {
        auto e = Wheel(dy, modifiers);
        Image().ScrollWheel(e);
    }
    // Sends a press and its release and adds up their results, so 2 means that both were handled.
    // The press changes the value and the release reports it.
    std::int32_t Stroke(std::int32_t code, std::uint32_t modifiers = 0)
    {
        auto down = Key(code, modifiers);
        auto up = Key(code, modifiers);
        const std::int32_t handled = knob->KeyDown(down);
        return handled + knob->KeyUp(up);
    }
    // ASSERT needs a function that returns nothing, and a failure leaves this function but not the
    // test that called it.
    void Bind(EnumOrFloatController controller) { ASSERT_TRUE(SetProperty<P::Controller>(*knob, controller)); }
    bool Set(const std::string& name, const std::string& type, const std::string& text)
    {
        return serializer.DeserializeProperty(*knob->GetPropertyHolder(), String(name), String(type), String(text))
            .IsValid();
    }
    // Prints the stored value together with its scratch space, where a text read earlier is kept.
    // The name must be one the knob has, as the entry is used without a check.
    std::string Text(const std::string& name)
    {
        const auto* entry = knob->GetPropertyHolder()->FindProperty(String(name));
        return serializer.SerializeValue(entry->second.typeName.value, entry->second.value, entry->second.scratchSpace)
            .value.StdString();
    }
    // What the second child is: the readout or the label.
    bool ShowsReadout() const
    {
        // The inner knob is the first child. The readout and the label take turns in the second
        // place, so false means that the label is showing.
        const auto children = knob->GetChildren();
        EXPECT_EQ(children.size(), 2u);
        EXPECT_EQ(children[0], knob->GetPrimitiveKnob());
        return children.size() == 2 && children[1] == knob->GetReadout();
    }
    // Zero stands for no sheet at all.
    std::int32_t SheetFrames() const
    {
        const auto& sheet = knob->GetPrimitiveKnob()->GetSpriteSheet();
        return sheet ? sheet->frameCount : 0;
    }
};

TEST(Knob, StartsOnAParameterOfItsOwnWithTwentyPropertiesOverTheFlexItemOnes)
{
    KnobScene s;
    const auto other = View::Make<Knob>(View::Rect(0, 0, 60, 80));
    // boost::get throws when the variant holds another kind, so this also proves that a new knob
    // starts on a float parameter. The second knob shows that the parameter is not shared.
    const auto own = boost::get<Controller::FloatParam*>(s.knob->GetController());
    ASSERT_NE(own, nullptr);
    EXPECT_NE(own, boost::get<Controller::FloatParam*>(other->GetController()));
    EXPECT_EQ(own->GetValueRange().max, 100.0f);
    EXPECT_EQ(s.knob->GetReadout()->GetText(), "0.00");
    EXPECT_FALSE(s.ShowsReadout());
    EXPECT_EQ(s.knob->GetDisplayState(), State::Normal);
    EXPECT_EQ(s.knob->GetReadout()->GetEditTrigger(), 1) << "edits on a double click";
    EXPECT_EQ(s.knob->GetPrimitiveKnob()->GetSensitivity(), 0.4f);
    // Without a sheet the inner knob asks for 10x10. Once a sheet is set it asks for the size of
    // one frame, 4x4 further down.
    EXPECT_EQ(s.knob->GetPrimitiveKnob()->GetIntrinsicSize(), (Geometry::SizeType<float>{10, 10}));
    EXPECT_EQ(s.knob->GetLabel()->GetTextColor().ToARGB(), 0xFFEBEBEBu);
    EXPECT_EQ(s.knob->GetPrimitiveKnob()->GetFlex().GetMargin(FlexEdge::Bottom), 5.0f);
    EXPECT_EQ(s.knob->GetFlex().GetFlexDirection(), FlexDirection::Column);
    // 15 own, 2 interaction, 1 tool-tip, 2 accessibility and 19 flex-item properties, and "Class".
    EXPECT_EQ(s.knob->GetPropertyHolder()->GetProperties().size(), 40u);
    const struct {
        const char* name;
        const char* text;
    } defaults[] = {
        {"Text Image Spacing", "5"},     {"Sensitivity", "0.4"},         {"Sprite Sheet", "nullopt"},
        {"Hover Sprite Sheet", "nullopt"}, {"Active Sprite Sheet", "nullopt"}, {"Label Text", ""},
        {"Readout Precision", "nullopt"}, {"Readout Decimal Places", "2"}, {"Show Units", "true"},
        {"Controller", "range(0,100)"},  {"Display Leading Plus", "false"}, {"Scale", "linear"},
        {"Inline Edit Decimal Places", "2"}, {"InteractionName", "Drive"}, {"ToolTip", ""},
    };
    // Going through the serializer checks the printed form as well as the value, such as
    // range(0,100) for the knob's own parameter. InteractionName reads Drive because the scene set
    // it.
    for (const auto& d : defaults)
        EXPECT_EQ(s.Text(d.name), d.text) << d.name;
    EXPECT_EQ(s.knob->GetAccessibilityRole(), 6u);

    // Sprite sheets read from text with the serializer's loader and print back as they were read.
    ControlsTest::Files files;
    // The brackets in the sheet's name give frame width, height and count, and are left out of the
    // file name asked for. A 40x44 image has 10 columns and 11 rows of 4x4, so 110 places for the
    // 101 frames.
    files.files["knob.png"] = ControlsTest::Png(40, 44);
    s.serializer.SetContext<Image::Loader>(files.Loader());
    ASSERT_TRUE(s.Set("Sprite Sheet", "Optional: Glass::SpriteSheet", "knob[4,4,101].png"));
    EXPECT_EQ(s.SheetFrames(), 101);
    EXPECT_EQ(s.knob->GetPrimitiveKnob()->GetIntrinsicSize(), (Geometry::SizeType<float>{4, 4}));
    EXPECT_EQ(s.Text("Sprite Sheet"), "knob[4,4,101].png");
    EXPECT_FALSE(s.Set("Sprite Sheet", "Optional: Glass::SpriteSheet", "knob[4,4].png"));
    EXPECT_EQ(s.SheetFrames(), 101) << "a refused text changes nothing";
    ASSERT_TRUE(SetProperty<P::HoverSpriteSheet>(*s.knob, Sheet(5)));
    const auto* entry = s.knob->GetPropertyHolder()->FindProperty(String("Hover Sprite Sheet"));
    EXPECT_FALSE(s.serializer.SerializeValue(entry->second.typeName.value, entry->second.value,
                                             entry->second.scratchSpace)
                     .IsValid())
        << "a sheet made in code has no text";
    ASSERT_TRUE(s.Set("Sprite Sheet", "Optional: Glass::SpriteSheet", "nullopt"));
    EXPECT_EQ(s.SheetFrames(), 0);
    // Null means that the name was taken, so the empty entry passed here has not replaced the one
    // the sets above relied on.
    EXPECT_EQ(Private::GlobalPropertyData::detail::AddEntry(Private::GlobalPropertyData::GetPropertyTypeDataMap(),
                                                            "Optional: Glass::SpriteSheet", {}),
              nullptr)
        << "the first registration stays";

    // A reporter of sheets drives "Active Sprite Sheet" until it goes.
    Controller::KeyValueCodingMap root;
    // The map stores a bare pointer and the unique_ptr owns the reporter, so after the reset below
    // nothing may look up "sheet" again.
    auto reporter = std::make_unique<PropertyTypeTest::Reporter<std::optional<SpriteSheet>>>(Sheet(7));
    root.emplace("sheet", Controller::KVCAny(static_cast<Controller::KVCObject*>(reporter.get())));
    s.serializer.SetContext<Controller::KeyValueCoding*>(&root);
    ASSERT_TRUE(s.Set("Active Sprite Sheet", "Optional: Glass::SpriteSheet", "$react(sheet)"));
    // The active sheet shows during a press, so the button stays down while the reporter announces
    // the next one.
    s.Down(50);
    EXPECT_EQ(s.SheetFrames(), 7);
    reporter->Announce(Sheet(9));
    EXPECT_EQ(s.SheetFrames(), 9) << "the did-set re-chooses the sheet";
    reporter.reset();
    // The property keeps the last sheet it was given when its source goes.
    EXPECT_EQ(s.SheetFrames(), 9);
    s.Up();
}

TEST(Knob, DelaysShowTheReadoutAfterRestingAndKeepItWhileSettling)
{
    KnobScene s;
    ASSERT_NE(s.clock.platform, nullptr);
    SetProperty<P::SpriteSheet>(*s.knob, Sheet(3));
    SetProperty<P::HoverSpriteSheet>(*s.knob, Sheet(5));
    SetProperty<P::ActiveSpriteSheet>(*s.knob, Sheet(7));

    // Leaving before 250 ms: the hover sheet came and went at once, the readout never showed.
    s.Enter();
    EXPECT_EQ(s.SheetFrames(), 5);
    EXPECT_TRUE(s.knob->IsHoverVisual());
    s.clock.Advance(200);
    s.Exit();
    EXPECT_EQ(s.SheetFrames(), 3);
    // Far beyond the 250 ms, so a hover delay that Exit had left running would show the readout
    // here.
    s.clock.Advance(2000);
    EXPECT_EQ(s.knob->GetDisplayState(), State::Normal);
    EXPECT_FALSE(s.ShowsReadout());

    // Resting: Hover at 250 ms; Normal 100 ms after leaving.
    s.Enter();
    s.clock.Advance(249);
    EXPECT_EQ(s.knob->GetDisplayState(), State::Normal);
    s.clock.Advance(1);
    EXPECT_EQ(s.knob->GetDisplayState(), State::Hover);
    EXPECT_TRUE(s.ShowsReadout());
    s.Exit();
    s.clock.Advance(99);
    EXPECT_TRUE(s.ShowsReadout());
    s.clock.Advance(1);
    EXPECT_EQ(s.knob->GetDisplayState(), State::Normal);
    EXPECT_FALSE(s.ShowsReadout());

    // A tick that comes before half the delay has passed on the tick count is ignored.
    s.Enter();
    // The first number is the time the timer sees and the second what the tick count moves. 124 is
    // under half of 250, so the tick is dropped; one more makes 125 and the next tick counts. The
    // same holds for 49 and 50 out of 100 below.
    s.clock.Skewed(250, 124);
    EXPECT_EQ(s.knob->GetDisplayState(), State::Normal);
    s.clock.Skewed(250, 1);
    EXPECT_EQ(s.knob->GetDisplayState(), State::Hover);
    s.Exit();
    s.clock.Skewed(100, 49);
    EXPECT_EQ(s.knob->GetDisplayState(), State::Hover);
    s.clock.Skewed(100, 1);
    EXPECT_EQ(s.knob->GetDisplayState(), State::Normal);

    // A gesture: Active from the press, Settling at the release although the pointer has left,
    // for a second; a new press during it cancels the settling.
    s.Enter();
    s.clock.Advance(250);
    s.Down(50);
    EXPECT_EQ(s.knob->GetDisplayState(), State::Active);
    EXPECT_EQ(s.SheetFrames(), 7);
    s.Exit();
    // The 100 ms after which the readout goes are long over, but an open gesture keeps the knob
    // Active.
    s.clock.Advance(500);
    EXPECT_EQ(s.knob->GetDisplayState(), State::Active);
    s.Up();
    EXPECT_EQ(s.knob->GetDisplayState(), State::Settling);
    EXPECT_TRUE(s.ShowsReadout());
    EXPECT_EQ(s.SheetFrames(), 3) << "the pointer has gone";
    s.clock.Advance(999);
    EXPECT_EQ(s.knob->GetDisplayState(), State::Settling);
    s.clock.Advance(1);
    EXPECT_EQ(s.knob->GetDisplayState(), State::Normal);
    s.Down(50);
    s.Up();
    s.clock.Advance(400);
    s.Down(50);
    // The release before the second press had started a second of settling. Had it kept running,
    // it would have ended within these 3000 ms and taken the knob out of Active.
    s.clock.Advance(3000);
    EXPECT_EQ(s.knob->GetDisplayState(), State::Active);
    s.Up();
    s.clock.Advance(1000);
    EXPECT_EQ(s.knob->GetDisplayState(), State::Normal);
    EXPECT_EQ(s.clock.ticks.CountTickers(), 0u) << "every delay ended its timer";
}

TEST(Knob, SpriteSheetsFallBackByState)
{
    enum Sheets { NormalOnly, WithHover, WithActive, None };
    const struct {
        // Which sheet shows in each state when some are missing. A missing hover sheet is replaced
        // by the active one (7 in the third row), and a missing active sheet by the hover one (5
        // in the second). The normal sheet comes last, and with no sheets the count is 0.
        Sheets sheets;
        std::int32_t idle, hovered, active;
    } cases[] = {
        {NormalOnly, 3, 3, 3},
        {WithHover, 3, 5, 5},
        {WithActive, 3, 7, 7},
        {None, 0, 0, 0},
    };
    for (const auto& c : cases) {
        // A sheet set for one row would stay for the next, so each row gets its own scene.
        KnobScene s;
        if (c.sheets != None)
            SetProperty<P::SpriteSheet>(*s.knob, Sheet(3));
        if (c.sheets == WithHover)
            SetProperty<P::HoverSpriteSheet>(*s.knob, Sheet(5));
        if (c.sheets == WithActive)
            SetProperty<P::ActiveSpriteSheet>(*s.knob, Sheet(7));
        EXPECT_EQ(s.SheetFrames(), c.idle) << c.sheets;
        s.Enter();
        EXPECT_EQ(s.SheetFrames(), c.hovered) << c.sheets;
        // The pointer leaves before the press, so the sheet seen during it is the choice for the
        // active state and not a leftover of the hover.
        s.Exit();
        s.Down(50);
        EXPECT_EQ(s.SheetFrames(), c.active) << c.sheets;
        s.Up();
    }
}

// Wheel steps and enumeration positions as numpy computes them in float32; the keys' steps.
TEST(Knob, WheelDragAndKeyArithmetic)
{
    const struct {
        // Worked through for 120: above 60 it is divided by 10, and 12 x 0.0005 / 0.4 = 0.015 of
        // the range. SHIFT doubles that to 0.03 and CONTROL cuts it to 0.0015. A delta of 30 is
        // not divided and gives 0.0375, a larger step than 120.
        float dy;
        std::uint32_t modifiers;
    } wheels[] = {{120, 0}, {120, kShift}, {120, kControl}, {-120, 0}, {30, 0}};
    std::ostringstream input;
    std::vector<float> got;
    for (const auto& w : wheels) {
        // A new scene and parameter put each wheel turn at position 0.5, the start the script
        // assumes, and let the report list hold one entry.
        KnobScene s;
        Controller::FloatParamMemory param(50.0f, {0.0f, 100.0f});
        s.Bind(&param);
        s.Turn(w.dy, w.modifiers);
        got.push_back(s.knob->GetPrimitiveKnob()->GetValue());
        EXPECT_EQ(s.reports, (std::vector<std::string>{"Drive : " + s.knob->GetReadout()->GetText()}))
            << "a wheel step reports at once";
        input << w.dy << " " << ((w.modifiers & kShift) ? 1 : 0) << " " << ((w.modifiers & kControl) ? 1 : 0) << "\n";
    }
    // Repeats the steps in float32 and in this order, because the results are compared for
    // equality and another order could round differently.
    const std::vector<double> want = XqTest::RunNumberOracle(
        "import sys, numpy as np\nf = np.float32\n"
        "for line in sys.stdin.read().splitlines():\n"
        "    d, shift, ctrl = line.split(); d = f(d)\n"
        "    if abs(d) > 60: d = d / f(10)\n"
        "    s = d * f(0.0005) / f(0.4)\n"
        "    if shift == '1': s = s * f(2)\n"
        "    if ctrl == '1': s = s * f(0.1)\n"
        "    print(repr(float(np.clip(f(0.5) + s, f(0), f(1)))))\n",
        input.str());
    ASSERT_EQ(want.size(), got.size());
    // The script prints a float32 widened to double, so the cast back to float loses nothing and
    // exact comparison is possible.
    for (std::size_t i = 0; i < got.size(); ++i)
        EXPECT_EQ(got[i], static_cast<float>(want[i])) << "wheel " << i;
    EXPECT_NEAR(got[0] - 0.5f, 0.015f, 1e-6);
    EXPECT_NEAR(got[1] - 0.5f, 0.03f, 1e-6);

    // A sensitivity that is not above 0 or not finite counts as the default, for wheel and keys.
    for (const float sensitivity : {0.0f, -2.0f, NAN, INFINITY}) {
        KnobScene s;
        Controller::FloatParamMemory param(50.0f, {0.0f, 100.0f});
        s.Bind(&param);
        ASSERT_TRUE(SetProperty<P::Sensitivity>(*s.knob, sensitivity));
        // With the default the wheel moves 0.015 of 100, from 50 to 51.5, and the key adds 1 % to
        // make 52.5.
        s.Turn(120);
        EXPECT_NEAR(param.GetValue(), 51.5f, 1e-3) << sensitivity;
        s.Stroke(38);
        EXPECT_NEAR(param.GetValue(), 52.5f, 1e-3) << sensitivity;
    }

    // Drags at sensitivity 1 to a position, then the index min + t (max - min) rounded half away
    // from zero, both in float32.
    const struct {
        // The highest index. The list starts at 0, so 4 means five entries.
        unsigned last;
        // Points dragged upwards. At sensitivity 1 a point is a hundredth of the range, so 100
        // points reach its end.
        float drag;
    } drags[] = {{4, 37.0f}, {4, 37.5f}, {3, 50.0f}, {3, 49.0f}, {4, 100.0f}, {4, 0.0f}};
    std::ostringstream dragInput;
    std::vector<unsigned> indices;
    for (const auto& d : drags) {
        KnobScene s;
        Controller::EnumParamMemory list(0, {0, d.last}, std::vector<String>{});
        s.Bind(&list);
        SetProperty<P::Sensitivity>(*s.knob, 1.0f);
        s.Down(200);
        s.Move(200 - d.drag);
        s.Up();
        indices.push_back(list.GetValue());
        dragInput << d.last << " " << d.drag << "\n";
    }
    // The script also takes 200 - (200 - d) rather than d, so that it rounds where a drag between
    // two absolute positions does.
    const std::vector<double> wantIndices = XqTest::RunNumberOracle(
        "import sys, numpy as np\nf = np.float32\n"
        "for line in sys.stdin.read().splitlines():\n"
        "    last, d = line.split()\n"
        "    t = np.clip(f(0) + (f(200) - (f(200) - f(d))) * f(0.01) * f(1), f(0), f(1))\n"
        "    c = f(0) + t * (f(last) - f(0))\n"
        "    print(int(c + f(0.5)))\n",
        dragInput.str());
    ASSERT_EQ(wantIndices.size(), indices.size());
    for (std::size_t i = 0; i < indices.size(); ++i)
        EXPECT_EQ(indices[i], static_cast<unsigned>(wantIndices[i])) << "drag " << i;
    // By hand: 37 points on 0 to 4 give 0.37 x 4 = 1.48, and with 0.5 added and the fraction cut
    // that is 1. 37.5 points give 1.5 and so 2. On 0 to 3, 50 points give 1.5 and so 2, while 49
    // give 1.47 and so 1.
    EXPECT_EQ(indices[0], 1u);
    EXPECT_EQ(indices[1], 2u);
    EXPECT_EQ(indices[2], 2u);
    EXPECT_EQ(indices[3], 1u);

    // Keys step by 2.5 x Sensitivity percent: 1 %, 10 % with SHIFT or a page key, 0.1 % with CONTROL;
    // End goes to the minimum, Home to the maximum.
    const struct {
        std::int32_t code;
        std::uint32_t modifiers;
        // Expected value from a start at 100 in a range of 0 to 200, where 1 % is 2. The plain
        // step gives 102, SHIFT 120 and CONTROL 100.2.
        float value;
    } keys[] = {{38, 0, 102.0f},  {40, 0, 98.0f},  {39, kShift, 120.0f}, {33, 0, 120.0f},
                {34, 0, 80.0f},   {38, kControl, 100.2f}, {35, 0, 0.0f},  {36, 0, 200.0f}};
    for (const auto& k : keys) {
        KnobScene s;
        Controller::FloatParamMemory param(100.0f, {0.0f, 200.0f});
        s.Bind(&param);
        EXPECT_EQ(s.Stroke(k.code, k.modifiers), 2);
        EXPECT_NEAR(param.GetValue(), k.value, 1e-3) << k.code << " " << k.modifiers;
        EXPECT_EQ(s.reports.size(), 1u) << "the release reports";
    }
}

// The readout against Python's '%+.*f' over value, decimals, precision and units.
TEST(Knob, ReadoutsMatchPythonFormatting)
{
    KnobScene s;
    const std::vector<float> values{12.345f, -0.5f, 0.0f, 999.99f, -47.125f};
    std::vector<std::string> got;
    for (const char* units : {"", "dB"}) {
        // The range is wide enough that none of the values is clamped.
        Controller::FloatParamMemory param(0.0f, {-1000.0f, 1000.0f}, String(units));
        s.Bind(&param);
        SetProperty<P::DisplayLeadingPlus>(*s.knob, true);
        for (const float v : values)
            for (const int decimals : {0, 2, 12})
                for (const int precision : {-1, 3}) {
                    SetProperty<P::ReadoutDecimalPlaces>(*s.knob, decimals);
                    // In the loops and in the script's input -1 stands for no precision; the
                    // property itself takes nullopt for that.
                    SetProperty<P::ReadoutPrecision>(*s.knob,
                                                     precision < 0 ? std::nullopt : std::optional<int>(precision));
                    param.SetValue(v);
                    got.push_back(s.knob->GetReadout()->GetText());
                }
    }
    // These loops nest like the ones above, since the two lists are matched by position alone.
    // Nine significant digits are enough to restore a float exactly, and "-" stands for no units
    // because split would drop an empty field.
    std::ostringstream lines;
    for (const char* units : {"", "dB"})
        for (const float v : values)
            for (const int decimals : {0, 2, 12})
                for (const int precision : {-1, 3})
                    lines << fmt::format("{:.9g} {} {} {}\n", v, decimals, precision, units[0] ? units : "-");
    // Precision limits all digits, so those before the point are taken from it first. 12.345 with
    // 2 decimals and precision 3 has two digits in front, leaving one place: +12.3. 999.99 uses up
    // all three and rounds to +1000. For -0.5 no digit is counted, so 12 decimals end at three
    // places, -0.500. Without precision 12 decimals count as 9. Zero gets no plus sign.
    const XqTest::PythonResult r = XqTest::RunPython(
        "import sys, math, numpy as np\n"
        "for line in sys.stdin.read().splitlines():\n"
        "    v, d, p, u = line.split(); v = float(np.float32(v)); d = min(int(d), 9); p = int(p)\n"
        "    digits = len(str(int(abs(v)))) if abs(v) >= 1 else 0\n"
        "    if p >= 0: d = min(d, max(p - digits, 0))\n"
        "    t = ('%+.*f' if v > 0 else '%.*f') % (d, v)\n"
        "    print(t + ('' if u == '-' else ' ' + u))\n",
        {}, lines.str());
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::istringstream want(r.out);
    for (std::size_t i = 0; i < got.size(); ++i) {
        std::string line;
        ASSERT_TRUE(std::getline(want, line));
        EXPECT_EQ(got[i], line) << "case " << i;
    }

    {
        Controller::FloatParamMemory gain(12.345f, {-60.0f, 60.0f}, String("dB"));
        s.Bind(&gain);
        SetProperty<P::DisplayLeadingPlus>(*s.knob, false);
        SetProperty<P::ReadoutDecimalPlaces>(*s.knob, 2);
        SetProperty<P::ReadoutPrecision>(*s.knob, 3);
        EXPECT_EQ(s.knob->GetReadout()->GetText(), "12.3 dB");
        SetProperty<P::ShowUnits>(*s.knob, false);
        EXPECT_EQ(s.knob->GetReadout()->GetText(), "12.3 dB") << "Show Units waits for the next refresh";
        // The new value is the refresh that drops the unit. One digit before the point leaves two
        // places of the precision of 3, hence 1.50.
        gain.SetValue(1.5f);
        EXPECT_EQ(s.knob->GetReadout()->GetText(), "1.50");
        MinusInfinityParam level(-60.0f, {-60.0f, 0.0f}, "dB");
        s.Bind(&level);
        // At its minimum this parameter shows -Inf with the unit, although Show Units is off. One
        // step away from it, the number is printed without.
        EXPECT_EQ(s.knob->GetReadout()->GetText(), "-Inf dB");
        level.SetValue(-6.0f);
        EXPECT_EQ(s.knob->GetReadout()->GetText(), "-6.00");
        s.Bind(&gain);
    }
}

TEST(Knob, InlineEditsSetChangedValuesAndEndTheGesture)
{
    KnobScene s;
    Controller::FloatParamMemory param(1.5f, {-10.0f, 10.0f}, String("dB"));
    s.Bind(&param);
    const struct {
        const char* typed;
        float value;
        // A running total over the rows, since they share one scene: the first five add nothing,
        // "2" makes one and "-3 dB" two.
        std::size_t reports;
    } floats[] = {
        {"1.50", 1.5f, 0}, {" 1.5 0", 1.5f, 0}, {"abc", 1.5f, 0}, {"nan", 1.5f, 0},
        {"inf", 1.5f, 0},  {"2", 2.0f, 1},      {"-3 dB", -3.0f, 2},
    };
    for (const auto& c : floats) {
        // Puts the value back from outside the knob, which refreshes the readout but does not
        // report.
        param.SetValue(1.5f);
        // Asking for the start text opens a gesture, so the knob turns Active. A commit or a
        // cancel has to follow to end it, even when the typed text is refused.
        EXPECT_EQ(s.knob->InlineEditText(), "1.50");
        EXPECT_EQ(s.knob->GetDisplayState(), State::Active);
        s.knob->CommitInlineEdit(c.typed);
        EXPECT_EQ(param.GetValue(), c.value) << c.typed;
        EXPECT_EQ(s.reports.size(), c.reports) << c.typed;
        EXPECT_EQ(s.knob->GetDisplayState(), State::Settling) << c.typed;
    }
    EXPECT_EQ(s.reports[0], "Drive : 2.00 dB");
    s.knob->InlineEditText();
    s.knob->CancelInlineEdit();
    EXPECT_EQ(s.knob->GetDisplayState(), State::Settling) << "a cancelled edit ends the gesture";
    SetProperty<P::InlineEditDecimalPlaces>(*s.knob, 0);
    param.SetValue(2.7f);
    EXPECT_EQ(s.knob->InlineEditText(), "3");
    // The lambda takes an int, so 2.7 reaches it cut to 2, whereas the built-in text above rounds
    // to 3.
    s.knob->SetInlineEditFormatter([](int v) { return fmt::format("<{}>", v); });
    EXPECT_EQ(s.knob->InlineEditText(), "<2>");
    s.knob->SetInlineEditInterpreter([](const std::string&) { return std::optional<float>(7.0f); });
    s.knob->CommitInlineEdit("seven");
    EXPECT_EQ(param.GetValue(), 7.0f);
    // An empty function removes the fixed answer of 7, so the entries below are read by the knob
    // itself.
    s.knob->SetInlineEditInterpreter({});

    // Enumeration indices are plain numbers, refused when not finite and clamped before they
    // become unsigned; the start text is the entry's text.
    const char* names[] = {"Off", "Low", "Mid", "High", "Max"};
    Controller::EnumParamMemory list(1, {0, 4}, names);
    s.Bind(&list);
    EXPECT_EQ(s.knob->InlineEditText(), "Low");
    const struct {
        const char* typed;
        // Expected index, which carries over from row to row. 2.9 is cut to 2, -1 is clamped to 0
        // and 1e10 to 4; converting a float outside the range of unsigned would be undefined.
        // "nan" and "1 kHz" are refused and leave that 4 in place.
        unsigned index;
    } indices[] = {{"2.9", 2}, {"-1", 0}, {"1e10", 4}, {"nan", 4}, {"1 kHz", 4}, {"3", 3}};
    for (const auto& c : indices) {
        s.knob->InlineEditText();
        s.knob->CommitInlineEdit(c.typed);
        EXPECT_EQ(list.GetValue(), c.index) << c.typed;
    }
    // Describes the list after the last row, which left it at index 3.
    const auto value = std::get<UI::AccessibleEnumValue>(*s.knob->GetAccessibilityValue());
    EXPECT_EQ(value.value, 3u);
    EXPECT_EQ(value.maximum, 4u);
    EXPECT_EQ(value.text, String("High"));
}

TEST(Knob, ReportsOncePerGestureAtItsEnd)
{
    KnobScene s;
    Controller::FloatParamMemory param(50.0f, {0.0f, 100.0f});
    // A value unlike the others used here, so that a reset can be told from a drag.
    param.SetDefaultValue(25.0f);
    s.Bind(&param);
    s.Down(100);
    s.Move(90);
    s.Move(80);
    s.Move(70);
    EXPECT_TRUE(s.reports.empty());
    s.Up();
    // Thirty points at the default sensitivity give 30 x 0.01 x 0.4 = 0.12 of the range, so 50
    // becomes 62. The three moves end in a single report.
    EXPECT_FLOAT_EQ(param.GetValue(), 62.0f);
    EXPECT_EQ(s.reports, (std::vector<std::string>{"Drive : 62.00"}));
    s.Down(100);
    s.Up();
    EXPECT_EQ(s.reports.size(), 1u) << "a press without movement reports nothing";
    param.SetValue(40.0f);
    EXPECT_EQ(s.knob->GetReadout()->GetText(), "40.00");
    EXPECT_EQ(s.reports.size(), 1u) << "a change from elsewhere only refreshes";
    // A reset reports at once; the release that follows reports nothing more.
    s.Down(100, kOption);
    EXPECT_EQ(param.GetValue(), 25.0f);
    EXPECT_EQ(s.reports.back(), "Drive : 25.00");
    s.Up();
    // The double click brings the third report although the value already stands at its default of
    // 25.
    s.Down(100, 0, 2);
    s.Up();
    EXPECT_EQ(s.reports.size(), 3u);
    EXPECT_EQ(s.knob->GetDisplayState(), State::Settling);

    // An accessibility increment is an Up arrow press: one step and one report.
    s.knob->PerformAccessibilityAction(Knob::AccessibilityAction::Increment);
    EXPECT_FLOAT_EQ(param.GetValue(), 26.0f);
    EXPECT_EQ(s.reports.size(), 4u);
    s.knob->PerformAccessibilityAction();
    EXPECT_EQ(s.reports.size(), 4u);
    // The interaction name is not used as the accessible name. The label text is, and a name set
    // for accessibility goes before the label.
    EXPECT_EQ(s.knob->GetAccessibilityName(), "");
    SetProperty<P::LabelText>(*s.knob, "Drive");
    EXPECT_EQ(s.knob->GetAccessibilityName(), "Drive");
    EXPECT_EQ(s.knob->GetLabel()->GetText(), "Drive");
    EXPECT_TRUE(s.ShowsReadout()) << "the label waits while the readout shows";
    SetProperty<AccessibilityProperties::Name>(*s.knob, std::string("Input drive"));
    EXPECT_EQ(s.knob->GetAccessibilityName(), "Input drive");

    // Without a description the name alone; without a name nothing.
    Controller::EnumParamMemory unnamed(0, {0, 3}, std::vector<String>{});
    s.Bind(&unnamed);
    EXPECT_EQ(s.knob->GetReadout()->GetText(), "");
    // No entry texts exist, so the report has no " : " part.
    s.Turn(120);
    EXPECT_EQ(s.reports.back(), "Drive");
    s.knob->SetInteractionName("");
    s.Turn(-120);
    // Four reports from before and the one from the first turn. With the name emptied, the second
    // turn adds none.
    EXPECT_EQ(s.reports.size(), 5u);
}

TEST(Knob, LetsGoOfAParameterThatGoesAndOfOneItNoLongerShows)
{
    KnobScene s;
    Controller::FloatParamMemory kept(10.0f, {0.0f, 100.0f});
    {
        Controller::FloatParamMemory brief(30.0f, {0.0f, 100.0f});
        s.Bind(&brief);
        EXPECT_EQ(s.knob->GetReadout()->GetText(), "30.00");
        // The press is left open when the parameter's scope ends, so the parameter goes in the
        // middle of a gesture.
        s.Down(100);
    }
    // The variant stays on the float kind and now holds null.
    EXPECT_EQ(boost::get<Controller::FloatParam*>(s.knob->GetController()), nullptr);
    // Each way of changing the value is tried with no parameter behind it. Nothing may be read or
    // written, yet the keys still count as handled.
    s.Move(50);
    s.Up();
    s.Turn(120);
    EXPECT_EQ(s.Stroke(38), 2);
    s.knob->InlineEditText();
    s.knob->CommitInlineEdit("5");
    EXPECT_FALSE(s.knob->GetAccessibilityValue());
    EXPECT_EQ(s.knob->GetReadout()->GetText(), "30.00") << "it keeps what it showed";

    Controller::FloatParamMemory other(20.0f, {0.0f, 100.0f});
    s.Bind(&other);
    s.Bind(&kept);
    // Binding the next parameter has to drop the connection to this one, or the readout would jump
    // to 70.
    other.SetValue(70.0f);
    EXPECT_EQ(s.knob->GetReadout()->GetText(), "10.00");
    kept.SetValue(15.0f);
    EXPECT_EQ(s.knob->GetReadout()->GetText(), "15.00");
    EXPECT_FLOAT_EQ(s.knob->GetPrimitiveKnob()->GetValue(), 0.15f);
    // A knob that goes first leaves the parameter with nothing connected.
    s.root->GetChildren()[0]->RemoveFromParent();
    // The parent and the scene each hold a share of the knob, so both must let go before it is
    // destroyed. The parameter was declared after the scene and would otherwise go first. Setting
    // it afterwards would reach a dead knob if a connection were left.
    s.knob.reset();
    kept.SetValue(16.0f);
}

// A sheet of 101 frames, 10 to a row, each a colour of its own: the frame the knob draws for a
// position is Pillow's crop of the sprite PNG at index round(t x 100).
TEST(Knob, DrawsTheFrameOfItsPositionAsPillowCropsIt)
{
    constexpr int kFrame = 6;
    // With n as the frame's index, red is 2n and green 255 - 2n. Neighbouring frames thus differ
    // by 2, which the tolerance of 1 below cannot hide. Blue grows by 40 per column inside a frame
    // and shows a crop that is shifted sideways. The last of the 110 places gives 218, still
    // within a byte.
    const std::string expression =
        "((x // 6 + (y // 6) * 10) * 2, 255 - (x // 6 + (y // 6) * 10) * 2, (x % 6) * 40, 255)";
    const auto png = XqTest::PillowPng("sprite 101", 10 * kFrame, 11 * kFrame, expression);
    // Answers for the one file it has; another path, such as the @2x variant, gets an empty span.
    const Image::Loader loader = [png](const std::string& path) {
        return path == "strip.png" ? png : std::span<const std::byte>();
    };
    KnobScene s;
    s.serializer.SetContext<Image::Loader>(loader);
    ASSERT_TRUE(s.Set("Sprite Sheet", "Optional: Glass::SpriteSheet", "strip[6,6,101].png"));
    // The range is 0 to 1, so the value set is the position itself.
    Controller::FloatParamMemory param(0.0f, {0.0f, 1.0f});
    s.Bind(&param);
    // Chosen around the rounding limits: 0.004 gives 0.4 and so frame 0, 0.005 gives 0.5 and so
    // frame 1, and 0.995 gives 99.5 and so the last frame, 100.
    const std::vector<float> positions{0.0f, 0.004f, 0.005f, 0.37f, 0.5f, 0.995f, 1.0f};
    std::ostringstream input;
    Primitive::Knob& image = s.Image();
    // The view has the size of one frame and is drawn at scale 1, so pixels can be compared one to
    // one.
    image.SetFrame(View::Rect(0, 0, kFrame, kFrame));
    for (const float t : positions) {
        param.SetValue(t);
        UI::BaseMemoryDrawContext target{String("knob")};
        target.Resize({kFrame, kFrame}, 1.0f);
        {
            // The inner block ends the draw context before the buffer is read.
            Vuzizi::DrawContext dc(target);
            image.Draw(image.GetBounds(), dc);
        }
        // The stride counts whole pixels here, since bits is indexed by pixel. The script takes
        // each one apart as alpha in the top byte, then red, green and blue.
        const auto& buffer = *target.GetBuffer();
        input << fmt::format("{:.9g}", t);
        for (int y = 0; y < kFrame; ++y)
            for (int x = 0; x < kFrame; ++x)
                input << " " << buffer.bits[y * buffer.stride + x];
        input << "\n";
    }
    // Builds the sheet again from the same expression and prints the largest difference of a
    // channel for each position. Position 0.37 is frame 37, column 7 of row 3, so the crop starts
    // at 42,18.
    const std::vector<double> worst = XqTest::RunNumberOracle(
        "import sys, numpy as np\nfrom PIL import Image\n"
        "w, h = 60, 66\nim = Image.new('RGBA', (w, h))\n"
        "im.putdata([(lambda x, y: " + expression + ")(i % w, i // w) for i in range(w * h)])\n"
        "for line in sys.stdin.read().splitlines():\n"
        "    f = line.split(); t = np.float32(f[0])\n"
        "    n = int(t * np.float32(100) + np.float32(0.5))\n"
        "    c, r = n % 10, n // 10\n"
        "    want = np.array(im.crop((c * 6, r * 6, c * 6 + 6, r * 6 + 6))).astype(int)\n"
        "    got = np.array([int(v) for v in f[1:]], np.uint32).reshape(6, 6)\n"
        "    g = np.stack([(got >> 16) & 255, (got >> 8) & 255, got & 255, got >> 24], axis=-1).astype(int)\n"
        "    print(int(np.abs(g - want).max()))\n",
        input.str());
    ASSERT_EQ(worst.size(), positions.size());
    for (std::size_t i = 0; i < worst.size(); ++i)
        EXPECT_LE(worst[i], 1.0) << "position " << positions[i];
}

// Three dials of a Pillow-drawn sheet at 0, 0.5 and 1, the middle one hovered long enough to show
// its readout, on a dark pane.
TEST(Knob, KnobsMatchTheirGoldenAtScaleOneAndTwo)
{
    // Each 24x24 cell holds a disc, a ring and a needle at 225 - 2.7n degrees. The three values
    // drawn use frames 0, 50 and 100, whose needles stand at 225, 90 and -45 degrees: lower left,
    // straight up and lower right. The text has to be a single expression, so math is imported
    // inside it.
    const std::string dial =
        "(lambda m, lx, ly, n: (lambda a, r: ((240, 240, 240, 255) if 2 < lx * m.cos(a) - ly * m.sin(a) < 10 and "
        "abs(lx * m.sin(a) + ly * m.cos(a)) < 1.5 else (90, 100, 120, 255) if 7.5 <= r <= 10.5 else "
        "(50, 55, 65, 255) if r < 7.5 else (0, 0, 0, 0)))(m.radians(225 - 2.7 * n), m.hypot(lx, ly)))"
        "(__import__('math'), x % 24 - 11.5, y % 24 - 11.5, x // 24 + (y // 24) * 10)";
    const auto png = XqTest::PillowPng("dial 101", 240, 264, dial);
    const Image::Loader loader = [png](const std::string& path) {
        return path == "dial.png" ? png : std::span<const std::byte>();
    };
    FakeClock clock;
    Util::PropertySerializer serializer;
    RegisterControlsPropertyTypes();
    Private::GlobalPropertyData::RegisterAllTypes(serializer);
    serializer.SetContext<Image::Loader>(loader);
    auto root = View::Make<Pane>(View::Rect(0, 0, 200, 70));
    // With flex off the root leaves the knobs in the frames given to them.
    root->SetFlexEnabled(false);
    SetProperty<PaneProperties::BackgroundColor>(*root, ColorOrGradient(Color(0.12f, 0.14f, 0.18f, 1)));
    SetProperty<PaneProperties::CornerRadius>(*root, Float4Dim(0.0f));
    // The parameters are held by pointer, so the addresses bound to the knobs stay valid when the
    // vector grows.
    std::vector<std::unique_ptr<Controller::FloatParamMemory>> params;
    std::vector<std::shared_ptr<Knob>> knobs;
    for (int i = 0; i < 3; ++i) {
        // Left edges at 5, 70 and 135, so the last knob ends at 195 of the 200 points.
        const View::Rect frame(5.0f + 65.0f * static_cast<float>(i), 4, 60, 62);
        auto knob = View::Make<Knob>(frame);
        root->AddChild(knob);
        knob->SetFrame(frame);
        params.push_back(std::make_unique<Controller::FloatParamMemory>(0.5f * static_cast<float>(i),
                                                                        value_range<float>{0.0f, 1.0f}));
        SetProperty<P::Controller>(*knob, params.back().get());
        ASSERT_TRUE(serializer
                        .DeserializeProperty(*knob->GetPropertyHolder(), String("Sprite Sheet"),
                                             String("Optional: Glass::SpriteSheet"), String("dial[24,24,101].png"))
                        .IsValid());
        SetProperty<P::LabelFont>(*knob, Typeface(FontName{"Liberation Sans"}, 11.0f));
        SetProperty<P::LabelText>(*knob, std::string("Drive"));
        knobs.push_back(knob);
    }
    ValueControlTest::MouseParts enter = Hover();
    knobs[1]->MouseEntered(enter);
    clock.Advance(250);
    ValueControlTest::MouseParts leave = Hover();
    // The clock does not move after this, so the 100 ms before the readout goes never pass. The
    // middle knob is drawn with its readout and the outer two with their labels.
    knobs[1]->MouseExited(leave);
    // The label texts and the middle knob's second child have changed, so every knob is laid out
    // before drawing.
    for (const auto& knob : knobs)
        knob->LayoutIfNeeded();
    for (const float scale : {1.0f, 2.0f}) {
        UI::BaseMemoryDrawContext target{String("knobs")};
        target.Resize({200, 70}, scale);
        UI::DrawWindow(target, root->GetBackingView());
        XqTest::CompareWithGolden(scale == 1.0f ? "knobs@1x.png" : "knobs@2x.png", target, 24);
    }
}

} // namespace KnobTests
