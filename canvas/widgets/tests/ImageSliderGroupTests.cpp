/*
 * Checks a slider that carries a caption and a unit text, through its window tree, the rectangles
 * it computes and a golden image. A scene builds a root window with one group in it; a test sets
 * named properties and geometry, then reads back the windows the group made. Both captions hang
 * under the group's parent rather than under the group, so their rectangles are in the parent's
 * coordinates while the slider's are in the group's. Deleting the root ends a test and takes the
 * groups with it.
 */
#include "canvas/widgets/ImageSliderGroup.h"

#include "canvas/draw/tests/ImageFolder.h"
#include "canvas/core/WindowFactory.h"
#include "canvas/draw/tests/GoldenImage.h"
#include "canvas/widgets/ImageSlider.h"
#include "canvas/widgets/Text.h"
#include "canvas/widgets/tests/WidgetFixture.h"
#include "controller/ParamMemory.h"

#include <gtest/gtest.h>

namespace ImageSliderGroupTests {

namespace {

using UI::ImageSliderGroup;
using WidgetTest::Rect;
using WidgetTest::String;

const char* const kImages = "handle.png 20 20 f0f0f0ff\n"
                            "track.png 200 20 204060ff\n"
                            "track-tall.png 20 200 204060ff\n";

// The base scene supplies the frame and canvas and is built before the windows that use them. The
// destructor body deletes the root first, so the images and the frame are still there while the
// windows go.
struct ImageGroupScene : WidgetTest::WidgetScene {
    ControlTest::ImageFolder images{kImages};
    CanvasTest::TestWindow* root;
    ImageSliderGroup* group;

    ImageGroupScene()
    {
        root = new CanvasTest::TestWindow(&frame, nullptr, "root", Rect{0, 399, 0, 299}, 0xFF000000u);
        group = new ImageSliderGroup(&frame, root, String("Gain"));
    }
    ~ImageGroupScene() { delete root; }
};

} // namespace

TEST(ImageSliderGroup, CaptionsAreSiblingsAndTheSliderIsItsChild)
{
    ImageGroupScene s;
    EXPECT_EQ(s.root->FindChild(String("Gain Label")), s.group->GetLabel());
    EXPECT_NE(s.root->FindChild(String("Gain Unit Label")), nullptr);
    EXPECT_NE(dynamic_cast<UI::ImageSlider*>(s.group->FindChild(String("Gain Slider"))), nullptr);
    EXPECT_EQ(s.group->GetControlWindow(), s.group->GetSlider());
    EXPECT_EQ(s.group->GetTypeName().StdString(), "SliderGroup");

    s.group->SetValue<String>(String("Label Text"), String("Gain"));
    s.group->SetValue<String>(String("Unit Label Text"), String("dB"));
    EXPECT_EQ(s.group->GetLabelText().StdString(), "Gain");
    auto* unit = static_cast<UI::Text*>(s.root->FindChild(String("Gain Unit Label")));
    EXPECT_EQ(unit->GetText().StdString(), "dB");
    // The label is enabled because it takes mouse presses, as the press below shows; the unit text
    // stays disabled.
    EXPECT_TRUE(s.group->GetLabel()->IsEnabled());
    EXPECT_FALSE(unit->IsEnabled());
    EXPECT_EQ(s.group->GetLabel()->GetToolTipSource(), s.group);

    // A press on the caption gives the slider the keyboard focus.
    EXPECT_TRUE(s.group->GetLabel()->OnLeftMouseDown({1, 1}, 0));
    EXPECT_EQ(s.frame.GetFocusWindow(), s.group->GetSlider());
}

TEST(ImageSliderGroup, CaptionsArePlacedFromTheGroupsMiddle)
{
    // Rectangles are left, right, top, bottom with both ends included. Horizontal: both captions
    // start at the middle, x 100 + 200 / 2 = 200, and are centred in the height, 50 + (20 - 12) /
    // 2 = 54. Vertical: both are centred on x 110, so the label starts at 110 - 14 = 96 and the
    // unit at 110 - 7 = 103; the label sits at the group's top and the unit just below its bottom
    // row, 249. The offset of 5 moves the label but not the unit.
    struct Case {
        UI::Orientation orientation;
        Rect group;
        int labelY; // "Label Y Offset"
        Rect label, unit;
    };
    // The recording font: 7 pixels a character, 12 high; "Gain" is 28 wide, "dB" 14.
    const Case cases[] = {
        {UI::Horizontal, {100, 299, 50, 69}, 0, {200, 227, 54, 65}, {200, 213, 54, 65}},
        {UI::Vertical, {100, 119, 50, 249}, 0, {96, 123, 50, 61}, {103, 116, 250, 261}},
        {UI::Vertical, {100, 119, 50, 249}, 5, {96, 123, 55, 66}, {103, 116, 250, 261}},
    };
    for (const Case& c : cases) {
        ImageGroupScene s;
        auto* unit = static_cast<UI::Text*>(s.root->FindChild(String("Gain Unit Label")));
        s.group->SetValue<String>(String("Label Text"), String("Gain"));
        s.group->SetValue<String>(String("Unit Label Text"), String("dB"));
        s.group->SetValue<UI::Orientation>(String("Orientation"), c.orientation);
        s.group->SetValue<int>(String("Label Y Offset"), c.labelY);
        s.group->SetGeometry(c.group.left, c.group.top, c.group.Width(), c.group.Height());
        EXPECT_EQ(s.group->GetLabel()->GetRect(), c.label) << c.orientation << " " << c.labelY;
        EXPECT_EQ(unit->GetRect(), c.unit) << c.orientation << " " << c.labelY;
        // The slider fills the group and is placed in the group's own coordinates, hence the zero
        // origin.
        EXPECT_EQ(s.group->GetSlider()->GetRect(), (Rect{0, c.group.Width() - 1, 0, c.group.Height() - 1}));
    }
    // A new caption text is centred again with its new width.
    ImageGroupScene s;
    s.group->SetValue<UI::Orientation>(String("Orientation"), UI::Vertical);
    s.group->SetGeometry(100, 50, 20, 200);
    s.group->SetValue<String>(String("Label Text"), String("Frequency"));
    // Nine characters of 7 pixels are 63 wide, so the left edge is 110 - 31 = 79. The geometry is
    // set before the text here, so a label that kept its old place would fail.
    const Rect label = s.group->GetLabel()->GetRect();
    EXPECT_EQ(label.left, 110 - label.Width() / 2);
}

TEST(ImageSliderGroup, LayoutsMakeItByNameAndItOutlivesItsParentsCaptions)
{
    ImageGroupScene s;
    // The window made by name becomes a child of the root and goes with it, so the test does not
    // delete it.
    UI::Window* made = s.canvas.GetWindowFactory().CreateWindow(String("ImageSliderGroup"), &s.frame, s.root,
                                                                String("Made"));
    ASSERT_NE(dynamic_cast<ImageSliderGroup*>(made), nullptr);
    // The parent goes first: it leaves the captions to the groups, which delete them (the
    // sanitizer build sees a leak or a double delete otherwise).
    auto* parent = new CanvasTest::TestWindow(&s.frame, nullptr, "parent");
    auto* group = new ImageSliderGroup(&s.frame, parent, String("Orphan"));
    UI::Text* label = group->GetLabel();
    EXPECT_EQ(label->GetParent(), parent);
    delete parent;
}

TEST(ImageSliderGroup, DrawingMatchesTheGoldenImage)
{
    // Declared before the scene so that it outlives the groups that are connected to it. The value
    // 6 lies (6 + 24) / 48 = 0.625 of the way through the range.
    Controller::FloatParamMemory param(6.0f, {-24.0f, 24.0f});
    ImageGroupScene s;
    auto setUp = [&](ImageSliderGroup* g, UI::Orientation o, Rect r, const char* track) {
        g->SetValue<UI::Orientation>(String("Orientation"), o);
        g->SetGeometry(r.left, r.top, r.Width(), r.Height());
        g->SetController(&param);
        auto* slider = g->GetSlider();
        slider->SetValue<String>(String("Track Image"), String(track));
        slider->SetValue<String>(String("Handle Image"), String("handle.png"));
        slider->GetReadout()->Hide();
        // The handle image shortens the slider's range of positions, so the position is taken from
        // the parameter again once the images are set.
        g->SyncSliderPosition();
    };
    setUp(s.group, UI::Horizontal, {10, 209, 20, 39}, "track.png");
    auto* up = new ImageSliderGroup(&s.frame, s.root, String("Up"));
    setUp(up, UI::Vertical, {250, 269, 10, 209}, "track-tall.png");
    XqTest::CompareWithGolden("image-slider-groups.png", *WidgetTest::DrawInto(s.root, {300, 230}));
}

} // namespace ImageSliderGroupTests
