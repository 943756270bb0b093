/*
 * Checks a labelled channel slider end to end: its layout, its channel letter, and the link
 * between slider position and float parameter. Each test builds a scene that holds a parameter
 * ranged 0 to 255 and a group placed at (30, 72) under a root window. It then acts on the slider,
 * the parameter or the letter and reads the effect on the others.
 */
#include "canvas/composite/RGBASliderGroup.h"

#include "canvas/widgets/Text.h"
#include "canvas/widgets/audio/RGBASlider.h"
#include "canvas/widgets/tests/WidgetFixture.h"
#include "controller/ParamMemory.h"

#include <gtest/gtest.h>

namespace {

using UI::Rect;
using XqCore::Private::String;

struct GroupScene : WidgetTest::WidgetScene {
    Controller::FloatParamMemory param;
    CanvasTest::TestWindow* root = new CanvasTest::TestWindow(&frame, nullptr, "root", Rect{0, 299, 0, 199}, 0xFF000000u);
    UI::RGBASliderGroup* group;

    explicit GroupScene(float value, int channel = 3) : param(value, {0.0f, 255.0f})
    {
        group = new UI::RGBASliderGroup(&frame, root, String("RGBASliderGroup 3"), channel, &param);
        group->SetGeometry(30, 72, 256, 25);
    }
    // Runs before the members are destroyed, so param still exists while the window tree is torn
    // down.
    ~GroupScene() { delete root; }
};

TEST(RGBASliderGroup, LetterStandsLeftOfTheSliderThatFillsTheGroup)
{
    GroupScene s(127.6f);
    UI::RGBASlider* slider = s.group->GetRGBASlider();
    EXPECT_EQ(slider->GetName().StdString(), "RGBASliderGroup 3 Slider");
    // Edges are inclusive and ordered left, right, top, bottom: 256 x 25 pixels give 0..255 and
    // 0..24.
    EXPECT_EQ(slider->GetRect(), (Rect{0, 255, 0, 24}));
    EXPECT_EQ(slider->GetChannel(), 3);
    UI::Text* letter = s.group->GetLabel();
    ASSERT_NE(letter, nullptr);
    EXPECT_EQ(letter->GetName().StdString(), "RGBASliderGroup 3 Label");
    EXPECT_EQ(letter->GetText().StdString(), "A");
    // The letter is a child of the root, so its place is in root coordinates, 15 pixels left of
    // the group's 30.
    EXPECT_EQ(letter->GetParent(), s.root);
    EXPECT_EQ(letter->GetRect().left, 15);
    EXPECT_EQ(letter->GetRect().top, 72 + (25 - letter->Height()) / 2);
    EXPECT_TRUE(s.group->GetLabelText().IsEmpty());
    // Whole numbers in the readout, and the handle at the value's column.
    EXPECT_EQ(slider->GetReadoutText().StdString(), "128");
    EXPECT_EQ(slider->GetPosition(), 128u);
}

TEST(RGBASliderGroup, LettersByChannel)
{
    // An unknown channel such as 7 still gets a label, with empty text.
    for (const auto& [channel, letter] : std::vector<std::pair<int, const char*>>{{0, "R"}, {1, "G"}, {2, "B"}, {7, ""}}) {
        GroupScene s(0.0f, channel);
        EXPECT_EQ(s.group->GetLabel()->GetText().StdString(), letter);
    }
}

TEST(RGBASliderGroup, SliderWritesTheParameterAndTheLetterFocusesIt)
{
    GroupScene s(10.0f);
    UI::RGBASlider* slider = s.group->GetRGBASlider();
    slider->SetPosition(200);
    EXPECT_FLOAT_EQ(s.param.GetValue(), 200.0f * 255.0f / 255.0f);
    // A parameter change moves the slider without writing back.
    s.param.SetValue(51.0f);
    EXPECT_EQ(slider->GetPosition(), 51u);
    EXPECT_FLOAT_EQ(s.param.GetValue(), 51.0f);
    EXPECT_TRUE(s.group->GetLabel()->OnLeftMouseDown({1, 1}, 0));
    EXPECT_TRUE(slider->HasFocus());
    EXPECT_FLOAT_EQ(s.param.GetValue(), 51.0f);
    s.group->SetBaseColor(0xFF102030u);
    EXPECT_EQ(slider->GetBaseColor(), 0xFF102030u);
}

} // namespace
