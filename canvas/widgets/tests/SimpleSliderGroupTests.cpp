/*
 * Tests a slider group whose captions are separate windows beside it: up to two label lines and a
 * unit label, siblings of the group under one root. Text, geometry and colours set on the group
 * flow out to those captions, while values pass between the bound parameter and the inner slider's
 * position and readout. SimpleScene wires one group to one parameter and collects the undo
 * descriptions; the layout numbers rest on a font with fixed metrics, and the last test compares
 * rendered pixels with a stored image.
 */
#include "canvas/widgets/SimpleSliderGroup.h"

#include "canvas/core/WindowFactory.h"
#include "canvas/draw/tests/GoldenImage.h"
#include "canvas/widgets/Slider.h"
#include "canvas/widgets/Text.h"
#include "canvas/widgets/tests/RealFontScene.h"
#include "canvas/widgets/tests/WidgetFixture.h"
#include "controller/ParamMemory.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using UI::SimpleSliderGroup;
using WidgetTest::Rect;
using WidgetTest::String;

// A parameter whose range minimum stands for minus infinity.
class FloorParam : public Controller::FloatParamMemory {
public:
    using FloatParamMemory::FloatParamMemory;
    // This flag makes the group read the range minimum as -Inf; the scene's plain parameter shows
    // its own minimum as a number.
    bool GetFlag() const override { return true; }
};

struct SimpleScene : WidgetTest::WidgetScene {
    Controller::FloatParamMemory param{0.0f, {-24.0f, 24.0f}};
    CanvasTest::TestWindow* root;
    SimpleSliderGroup* group;
    std::vector<std::string> undo;

    explicit SimpleScene(UI::Orientation o = UI::Horizontal, const char* label = "Gain")
    {
        root = new CanvasTest::TestWindow(&frame, nullptr, "root", Rect{0, 399, 0, 299}, 0xFFFFFFFFu);
        group = new SimpleSliderGroup(&frame, root, String("Gain"), String(label), o, &param);
        group->UndoDescriptionSignal().Connect(*group, [this](const String& t) { undo.push_back(t.StdString()); });
    }
    // Root goes first, taking the group and its captions along, while param and undo still exist:
    // members are destroyed only after this body has run.
    ~SimpleScene() { delete root; }
    // Captions are looked up from root because they are not children of the group. The cast is
    // unchecked, so the name has to be that of a Text; an unknown name gives null.
    UI::Text* Child(const char* name) const { return static_cast<UI::Text*>(root->FindChild(String(name))); }
};

} // namespace

TEST(SimpleSliderGroup, ALineBreakInTheLabelMakesASecondLabel)
{
    struct Case {
        const char* label;
        const char* first;
        const char* second; // null: no second label
    };
    // Only the first break splits: A\nB\nC leaves B\nC in the second label. A leading break still
    // makes two labels, the first of them empty.
    const Case cases[] = {
        {"Gain\n(dB)", "Gain", "(dB)"}, {"A\nB\nC", "A", "B\nC"}, {"\nX", "", "X"}, {"", "", nullptr},
        {"Gain", "Gain", nullptr},
    };
    for (const Case& c : cases) {
        SimpleScene s(UI::Horizontal, c.label);
        EXPECT_EQ(s.group->GetLabel()->GetText().StdString(), c.first) << c.label;
        UI::Text* second = s.Child("Gain Second Label");
        ASSERT_EQ(second != nullptr, c.second != nullptr) << c.label;
        if (second) {
            EXPECT_EQ(second->GetText().StdString(), c.second) << c.label;
        }
        EXPECT_EQ(s.group->GetLabelText().StdString(), c.label);
    }
    SimpleScene s(UI::Horizontal, "Gain\n(dB)");
    EXPECT_NE(s.Child("Gain Unit Label"), nullptr);
    EXPECT_NE(s.group->FindChild(String("Gain Slider")), nullptr);
    s.group->SetLabel(String("Gain"));
    EXPECT_EQ(s.Child("Gain Second Label"), nullptr);
}

TEST(SimpleSliderGroup, LayoutsMakeBothOrientationsWithTheirDefaultSizes)
{
    struct Case {
        const char* type;
        int width, height;
        UI::Orientation orientation;
    };
    const Case cases[] = {{"SimpleSliderGroup Horizontal", 100, 21, UI::Horizontal},
                          {"SimpleSliderGroup Vertical", 41, 100, UI::Vertical}};
    for (const Case& c : cases) {
        SimpleScene s;
        UI::Window* made = s.canvas.GetWindowFactory().CreateWindow(String(c.type), &s.frame, s.root, String("Made"));
        auto* group = dynamic_cast<SimpleSliderGroup*>(made);
        ASSERT_NE(group, nullptr) << c.type;
        EXPECT_EQ(group->Width(), c.width) << c.type;
        EXPECT_EQ(group->Height(), c.height) << c.type;
        EXPECT_EQ(group->GetOrientation(), c.orientation) << c.type;
        EXPECT_EQ(group->GetLabelText().StdString(), "SimpleSliderGroup");
        const int h = group->GetLabel()->Height();
        // 99 would mean the property is missing, as neither form expects it: with a label 12 high
        // the horizontal offset is -(12 + 2) = -14, the vertical one 0.
        EXPECT_EQ(group->GetValue<int>(String("Label Y Offset")).ValueOr(99),
                  c.orientation == UI::Horizontal ? -(h + 2) : 0)
            << c.type;
        // These forms recolour their captions with the group.
        group->SetColor(0xFF102030u);
        EXPECT_EQ(group->GetLabel()->GetColor(), 0xFF102030u) << c.type;
    }
    // A group made directly recolours only its slider.
    SimpleScene s;
    s.group->SetColor(0xFF102030u);
    EXPECT_NE(s.group->GetLabel()->GetColor(), 0xFF102030u);
    EXPECT_EQ(s.group->GetSlider()->GetColor(), 0xFF102030u);
}

TEST(SimpleSliderGroup, CaptionsAreLaidOutAroundTheSlider)
{
    struct Case {
        UI::Orientation orientation;
        bool second;
        // Traced for a group at (100, 50): horizontally a 12-high text is centred at 50 + (21 -
        // 12) / 2 = 54, so the label starts at 54 - 14 = 40 and the unit at x 200, just past the
        // group. A second line lifts the label by 4 and starts 10 below its top, centred on it:
        // 114 - 7 = 107. Vertically the captions centre on the width, 100 + (41 - 28) / 2 = 106,
        // and the unit starts below the group at 150.
        Rect label, unit, secondLabel;
    };
    // The recording font: 7 pixels a character, 12 high; "Gain" is 28 wide, "dB" 14. A horizontal
    // group's label sits 14 above the middle (its height and 2, from construction).
    const Case cases[] = {
        {UI::Horizontal, false, {100, 127, 40, 51}, {200, 213, 54, 65}, {}},
        {UI::Horizontal, true, {100, 127, 36, 47}, {200, 213, 54, 65}, {107, 120, 46, 57}},
        {UI::Vertical, false, {106, 133, 50, 61}, {113, 126, 150, 161}, {}},
        {UI::Vertical, true, {106, 133, 50, 61}, {113, 126, 150, 161}, {113, 126, 59, 70}},
    };
    for (const Case& c : cases) {
        SimpleScene s(c.orientation, c.second ? "Gain\ndB" : "Gain");
        s.group->SetUnitLabelText(String("dB"));
        const bool vertical = c.orientation == UI::Vertical;
        s.group->SetGeometry(100, 50, vertical ? 41 : 100, vertical ? 100 : 21);
        EXPECT_EQ(s.group->GetLabel()->GetRect(), c.label) << c.orientation << c.second;
        EXPECT_EQ(s.Child("Gain Unit Label")->GetRect(), c.unit) << c.orientation << c.second;
        if (c.second) {
            EXPECT_EQ(s.Child("Gain Second Label")->GetRect(), c.secondLabel) << c.orientation;
        }
    }
}

TEST(SimpleSliderGroup, AMinusInfinityMinimumReadsInfAndFollowsRebinding)
{
    FloorParam floor(-96.0f, {-96.0f, 12.0f});
    SimpleScene s;
    s.group->SetController(&floor);
    EXPECT_EQ(s.group->GetSlider()->GetReadoutText().StdString(), "-Inf");
    EXPECT_EQ(s.group->PositionToValue(0), -96.0f);
    floor.SetValue(0.0f);
    s.group->SetValueFromText(String("-inf"));
    EXPECT_EQ(floor.GetValue(), -96.0f);
    s.group->SetController(&s.param);
    // The new parameter sits at its own minimum too, yet shows digits: the -Inf text left with the
    // old one.
    s.param.SetValue(-24.0f);
    EXPECT_EQ(s.group->GetSlider()->GetReadoutText().StdString(), "-24.0");
    s.group->SetController(nullptr);
}

TEST(SimpleSliderGroup, ValuesFromCodeGoThroughTextEntry)
{
    SimpleScene s;
    s.group->SetValue<String>(String("UndoPrefix"), String("Gain"));
    s.group->SetValue<float>(String("Readout Scale Amount"), 100.0f);
    // The number is taken as if typed into the readout, which shows values times 100, so 0.25 is
    // stored as 0.25 / 100 = 0.0025, with one undo entry.
    s.group->SetControllerValue(0.25f);
    EXPECT_FLOAT_EQ(s.param.GetValue(), 0.0025f);
    EXPECT_EQ(s.undo.size(), 1u);
    // A range override bounds what the text may reach; a fixed readout text stands in for the value.
    s.group->SetValue<float>(String("Readout Scale Amount"), 1.0f);
    s.group->SetRangeOverride(-6.0f, 6.0f);
    // The parameter itself would take 20, its range ending at 24; the override stops it at 6.
    s.group->SetControllerValue(20.0f);
    EXPECT_EQ(s.param.GetValue(), 6.0f);
    s.group->SetFixedReadoutText(String("Bypassed"));
    EXPECT_EQ(s.group->GetSlider()->GetReadoutText().StdString(), "Bypassed");
    s.param.SetValue(1.0f);
    EXPECT_EQ(s.group->GetSlider()->GetReadoutText().StdString(), "Bypassed");
    s.group->SetFixedReadoutText(String());
    EXPECT_EQ(s.group->GetSlider()->GetReadoutText().StdString(), "1.0");
}

TEST(SimpleSliderGroup, PaletteBlackensCaptionsAndTheLabelFocusesTheSlider)
{
    SimpleScene s(UI::Horizontal, "Gain\ndB");
    UI::Text* second = s.Child("Gain Second Label");
    UI::Text* unit = s.Child("Gain Unit Label");
    s.group->SetValue<unsigned int>(String("Label Color"), 0xFFFFFFFFu);
    s.group->OnPaletteChanged();
    for (UI::Text* t : {s.group->GetLabel(), second, unit})
        EXPECT_EQ(t->GetColor(), 0xFF000000u);
    // The property colours both label lines but not the unit, which keeps the black from the
    // palette change.
    s.group->SetValue<unsigned int>(String("Label Color"), 0xFFFFFFFFu);
    EXPECT_EQ(s.group->GetLabel()->GetColor(), 0xFFFFFFFFu);
    EXPECT_EQ(second->GetColor(), 0xFFFFFFFFu);
    EXPECT_EQ(unit->GetColor(), 0xFF000000u);

    int clicks = 0;
    s.group->labelClicked.Connect(*s.group, [&] { ++clicks; });
    // The press goes to the label window itself; the group turns it into labelClicked and moves
    // the focus to its slider.
    EXPECT_TRUE(s.group->GetLabel()->OnLeftMouseDown({1, 1}, 0));
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(s.frame.GetFocusWindow(), s.group->GetSlider());
    EXPECT_FALSE(second->IsEnabled());
    EXPECT_FALSE(unit->IsEnabled());
    EXPECT_EQ(second->GetToolTipSource(), s.group);
    EXPECT_TRUE(s.group->GetSlider()->GetReadout()->IsEnabled());
}

namespace {
using RealFontSimpleSliderGroup = WidgetTest::RealFontScene;
}

TEST_F(RealFontSimpleSliderGroup, GroupsMatchTheGoldenImage)
{
    auto* root = new CanvasTest::TestWindow(&s.frame, nullptr, "root", Rect{0, 279, 0, 149}, 0xFFE0E0E0u);
    Controller::FloatParamMemory gain(-6.0f, {-24.0f, 24.0f});
    // At its minimum, so that the vertical group is rendered with the -Inf readout.
    FloorParam floor(-96.0f, {-96.0f, 12.0f});
    auto* h = new SimpleSliderGroup(&s.frame, root, String("Gain"), String("Gain\n(dB)"), UI::Horizontal, &gain);
    h->SetGeometry(40, 30, 100, 21);
    h->SetUnitLabelText(String("dB"));
    h->SetUnitLabelXOffset(40);
    auto* v = new SimpleSliderGroup(&s.frame, root, String("Level"), String("Level"), UI::Vertical, &floor);
    v->SetGeometry(220, 20, 41, 100);
    XqTest::CompareWithGolden("simple-slider-groups.png", *WidgetTest::DrawInto(root, {280, 150}), 40);
    // The frame belongs to the fixture and outlives this body, so the groups must go before gain
    // and floor, which they are bound to, leave scope.
    delete root;
}
