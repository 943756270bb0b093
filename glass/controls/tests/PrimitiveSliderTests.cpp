/*
 * Checks the geometry, gestures, layout and drawing of Glass::Primitive::Slider. The tests rest on
 * one relation: the track is inset by half the handle width at both ends, so a slider 200 long
 * with a handle of 16 has a track from 8 to 192, and positions convert to values over 184.
 * Gestures come through the frame of a headless window or by direct calls, and the handlers record
 * what the slider asks for. A slider with a value handler asks and keeps its value; without one it
 * stores the value itself. The drawing tests sample single pixels along the track.
 */
#include "canvas/draw/BaseMemoryDrawContext.h"
#include "canvas/draw/DIBSection.h"
#include "glass/controls/PrimitiveSlider.h"
#include "glass/core/Flex.h"
#include "glass/core/UIControl.h"

#include "ControlsTestSupport.h"
#include "glass/core/tests/GlassScene.h"
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace PrimitiveSliderTests {

namespace {

using Glass::Primitive::Slider;
using GlassTest::R;
constexpr float kPi = std::numbers::pi_v<float>;

// What the slider asked its owner for.
struct Requests {
    // Gestures and values go into separate lists, so their order relative to each other is not
    // recorded.
    std::vector<std::string> gestures;
    std::vector<float> values;

    // The closures hold this, so the object has to outlive their use and stay at its address;
    // assigning a new value to it is fine.
    Slider::Handlers Handlers()
    {
        return Slider::Handlers{[this] { gestures.push_back("begin"); }, [this](float v) { values.push_back(v); },
                                [this] { gestures.push_back("reset"); }, [this] { gestures.push_back("end"); }};
    }
};

// The handle is a fully transparent colour, so it hides no track pixels, while its diameter still
// sets the inset of the track and the area that counts as the handle.
std::shared_ptr<Slider> MakeSlider(Glass::View::Rect frame, float diameter = 16.0f)
{
    auto slider = Glass::View::Make<Slider>(frame);
    slider->SetDrawnHandleDiameter(diameter);
    slider->SetNormalHandle(Slider::ImageOrColor(Glass::Color{0, 0, 0, 0}));
    return slider;
}

TEST(PrimitiveSlider, TrackPointsAtEveryAngleClass)
{
    // A 200 x 100 view with a 16-point handle: horizontal tracks are 184 long, the others 84.
    auto slider = MakeSlider(R(0, 0, 200, 100));
    // A slanted track is 84 long, the shorter side less the handle, and its box starts at (8, 8).
    // At pi / 6 it runs from (8, 50) up to about (80.7, 8).
    const float c30 = std::cos(kPi / 6), s30 = std::sin(kPi / 6);
    // Angles turn counterclockwise on the screen while y grows downward, so pi / 2 starts at the
    // bottom, y = 92, and ends at the top, y = 8.
    const struct {
        float angle;
        Glass::View::Point p0, p1;
    } cases[] = {
        {0.0f, {8, 8}, {192, 8}},
        {kPi / 2, {8, 92}, {8, 8}},
        {kPi, {192, 8}, {8, 8}},
        {3 * kPi / 2, {8, 8}, {8, 92}},
        {2 * kPi, {8, 8}, {192, 8}},
        {kPi / 6, {8, 8 + 84 * s30}, {8 + 84 * c30, 8}},
        {kPi - kPi / 6, {8 + 84 * c30, 8 + 84 * s30}, {8, 8}},
        {kPi + kPi / 6, {8 + 84 * c30, 8}, {8, 8 + 84 * s30}},
        {2 * kPi - kPi / 6, {8, 8}, {8 + 84 * c30, 8 + 84 * s30}},
    };
    for (const auto& c : cases) {
        slider->SetAngle(c.angle);
        for (const auto& [t, want] : {std::pair{0.0f, c.p0}, std::pair{1.0f, c.p1}}) {
            const Glass::View::Point got = slider->PointForValue(t);
            EXPECT_NEAR(got.x, want.x, 1e-4) << c.angle << " t " << t;
            EXPECT_NEAR(got.y, want.y, 1e-4) << c.angle << " t " << t;
        }
        // A quarter of the way is not symmetric, so swapped ends would give 0.75. The offset (3
        // sin, 3 cos) used below is perpendicular to the track direction (cos, -sin), so the
        // projection must give the same value.
        const Glass::View::Point mid = slider->PointForValue(0.25f);
        EXPECT_NEAR(*slider->ValueForPoint(mid), 0.25f, 1e-5) << c.angle;
        // A point beside the line projects onto it.
        EXPECT_NEAR(*slider->ValueForPoint({mid.x + 3 * std::sin(c.angle), mid.y + 3 * std::cos(c.angle)}), 0.25f,
                    1e-5)
            << c.angle;
    }
    // Angles are limited to 0 up to 2 pi and not wrapped around: 9 becomes 2 pi, and NaN becomes
    // 0.
    slider->SetAngle(-1.0f);
    EXPECT_EQ(slider->GetAngle(), 0.0f);
    slider->SetAngle(9.0f);
    EXPECT_EQ(slider->GetAngle(), 2 * kPi);
    slider->SetAngle(NAN);
    EXPECT_EQ(slider->GetAngle(), 0.0f);

    // Orientation with the control direction; the direction alone changes nothing.
    slider->SetControlDirection(Glass::Primitive::SliderControlDirection::Inverted);
    EXPECT_EQ(slider->GetAngle(), 0.0f);
    // The control direction is read when the orientation is set: horizontal gives 0 or, inverted,
    // pi, and vertical gives pi / 2 or 3 pi / 2. That is why the orientation is set again after
    // the direction changes back.
    slider->SetOrientation(Glass::Orientation::horizontal);
    EXPECT_FLOAT_EQ(slider->GetAngle(), kPi);
    slider->SetOrientation(Glass::Orientation::vertical);
    EXPECT_FLOAT_EQ(slider->GetAngle(), 3 * kPi / 2);
    slider->SetControlDirection(Glass::Primitive::SliderControlDirection::Standard);
    slider->SetOrientation(Glass::Orientation::vertical);
    EXPECT_FLOAT_EQ(slider->GetAngle(), kPi / 2);
}

// A horizontal slider at frame (100, 50), 200 by 16, in a headless window.
struct SliderBridge {
    GlassTest::Scene scene;
    std::shared_ptr<Slider> slider = MakeSlider(R(100, 50, 200, 16));
    // Not connected by the constructor; a test decides which of these handlers the slider gets.
    Requests requests;

    SliderBridge()
    {
        // Without flex layout the slider keeps its frame, which the Mouse helper relies on when it
        // adds the origin.
        scene.window->GetRootView()->SetFlexEnabled(false);
        scene.window->GetRootView()->AddChild(slider);
    }
    // Takes positions local to the slider and adds its origin (100, 50). Moves meant as drags must
    // pass the left button in the last argument.
    bool Mouse(UI::MouseMessage message, int localX, int localY = 8, unsigned buttons = 0)
    {
        return scene.frame.HandleMouseMessage(message, {100 + localX, 50 + localY},
                                              buttons, 0.0f, 0.0f);
    }
};

TEST(PrimitiveSlider, PressesJumpOffTheHandleAndDragRelativelyOnIt)
{
    SliderBridge b;
    // The slider stores what it is asked for itself.
    Slider::Handlers own = b.requests.Handlers();
    // With the value handler left empty the slider stores new values, while begin and end are
    // still reported.
    own.onValueChange = nullptr;
    b.slider->SetHandlers(own);
    b.slider->SetValue(0.5f);
    // Only points within the handle's half width of the track line hit.
    EXPECT_FALSE(b.slider->HitTest({150, 16.5f}));
    EXPECT_TRUE(b.slider->HitTest({150, 0}));
    // At 0.5 the handle covers x from 92 to 108, so 146 is beside it and the value jumps to (146 -
    // 8) / 184 = 0.75.
    EXPECT_TRUE(b.Mouse(UI::LeftMouseDown, 146, 15));
    EXPECT_FLOAT_EQ(b.slider->GetValue(), 0.75f);
    // The move is 18 points along the track. The change of y from 15 to 3 is across it and must
    // not count.
    EXPECT_TRUE(b.Mouse(UI::MouseMove, 164, 3, UI::LeftButtonModifier));
    EXPECT_NEAR(b.slider->GetValue(), 0.75f + 18.0f / 184.0f, 1e-6);
    b.Mouse(UI::LeftMouseUp, 164, 3);
    EXPECT_EQ(b.requests.gestures, (std::vector<std::string>{"begin", "end"}));

    // On the handle (its edges included) the press does not move the value; the drag is measured
    // from the press, and beyond the end it clamps.
    b.slider->SetValue(0.5f);
    // 108 is the right edge of the handle. If it counted as beside the handle, the value would
    // jump to 100 / 184.
    EXPECT_TRUE(b.Mouse(UI::LeftMouseDown, 108, 8));
    EXPECT_FLOAT_EQ(b.slider->GetValue(), 0.5f);
    b.Mouse(UI::MouseMove, 126, 8, UI::LeftButtonModifier);
    EXPECT_NEAR(b.slider->GetValue(), 0.5f + 18.0f / 184.0f, 1e-6);
    b.Mouse(UI::MouseMove, 500, 8, UI::LeftButtonModifier);
    EXPECT_EQ(b.slider->GetValue(), 1.0f);
    b.Mouse(UI::LeftMouseUp, 500, 8);
    // Moves after the release are not drags.
    b.Mouse(UI::MouseMove, 20, 8, UI::LeftButtonModifier);
    EXPECT_EQ(b.slider->GetValue(), 1.0f);

    // With the sensitivity for drags, 100 points move 0.4 of that.
    b.slider->SetUseSensitivityForDrag(true);
    // At value 0 the handle is centred on x = 8, so the press there does not move it. The drag of
    // 92 is half of the track, and times the sensitivity of 0.4 that makes 0.2.
    b.slider->SetValue(0.0f);
    b.Mouse(UI::LeftMouseDown, 8, 8);
    b.Mouse(UI::MouseMove, 8 + 92, 8, UI::LeftButtonModifier);
    EXPECT_NEAR(b.slider->GetValue(), 0.2f, 1e-6);
    b.Mouse(UI::LeftMouseUp, 100, 8);
}

TEST(PrimitiveSlider, DefaultHandlersOnlyAskResetsDoNotStartGestures)
{
    SliderBridge b;
    b.slider->SetHandlers(b.requests.Handlers());
    b.Mouse(UI::LeftMouseDown, 146);
    b.Mouse(UI::MouseMove, 156, 8, UI::LeftButtonModifier);
    b.Mouse(UI::LeftMouseUp, 156);
    // The value handler merely records, so the slider stays at 0 through the press and the drag.
    EXPECT_EQ(b.slider->GetValue(), 0.0f);
    // Two requests are needed before the list is indexed below: one from the jump and one from the
    // drag.
    ASSERT_EQ(b.requests.values.size(), 2u);
    EXPECT_FLOAT_EQ(b.requests.values[0], 0.75f);
    // Measured from the value the slider held when the press ended, not from the request.
    EXPECT_FLOAT_EQ(b.requests.values[1], 10.0f / 184.0f);

    // Assigning to the same object keeps the pointers in the handlers valid while both lists
    // become empty.
    b.requests = {};
    b.slider->SetValue(0.5f);
    b.Mouse(UI::LeftMouseDown, 146);
    b.Mouse(UI::LeftMouseUp, 146);
    // The double click asks for a reset and starts no drag, so the following move asks for
    // nothing. The release still reports an end, which therefore has no begin of its own.
    b.Mouse(UI::LeftMouseDoubleClick, 146);
    b.Mouse(UI::MouseMove, 160, 8, UI::LeftButtonModifier);
    b.Mouse(UI::LeftMouseUp, 160);
    EXPECT_EQ(b.requests.gestures, (std::vector<std::string>{"begin", "end", "reset", "end"}));
    EXPECT_EQ(b.requests.values, std::vector<float>{0.75f});

    Slider::Handlers own = b.requests.Handlers();
    // Without a reset handler the slider performs the reset itself, even though the value handler
    // is still set.
    own.onReset = nullptr;
    b.slider->SetHandlers(own);
    // This event goes directly to MouseDown in window coordinates: 246 is 146 within the slider,
    // beside the handle, where a plain press would have asked for 0.75.
    Glass::CompositeEvent<Glass::MouseEvent, Glass::ModifierEvent> option(
        Glass::MouseEvent{{246, 58}, 1, 0, 1}, Glass::ModifierEvent{Glass::KeyModifierBit(Glass::KeyModifier::OPTION)});
    b.slider->MouseDown(option);
    EXPECT_EQ(b.slider->GetValue(), 0.0f);
}

TEST(PrimitiveSlider, WheelStepsWithModifierFactors)
{
    auto slider = MakeSlider(R(0, 0, 200, 16));
    Requests requests;
    slider->SetHandlers(requests.Handlers());
    slider->SetValue(0.5f);
    using Glass::KeyModifier;
    using Glass::KeyModifierBit;
    // Control and Command both give a tenth, and Shift doubles, so Shift with Control gives 0.015
    // * 2 / 10 = 0.003. When both axes move, Shift selects the horizontal delta and its absence
    // the vertical one, as the last two rows show.
    const struct {
        float dx, dy;
        std::uint32_t modifiers;
        float step;
    } cases[] = {
        {0, 120, 0, 0.015f},
        {0, 120, KeyModifierBit(KeyModifier::SHIFT), 0.03f},
        {0, 120, KeyModifierBit(KeyModifier::CONTROL), 0.0015f},
        {0, 120, KeyModifierBit(KeyModifier::COMMAND), 0.0015f},
        {0, 120, KeyModifierBit(KeyModifier::SHIFT) | KeyModifierBit(KeyModifier::CONTROL), 0.003f},
        {0, -30, 0, -0.0375f},
        {-120, 30, KeyModifierBit(KeyModifier::SHIFT), -0.03f},
        {-120, 30, 0, 0.0375f},
    };
    for (const auto& c : cases) {
        // The handlers do not store anything, so the slider stays at 0.5 and each step is measured
        // from there.
        requests.values.clear();
        Glass::CompositeEvent<Glass::ScrollEvent, Glass::ModifierEvent> wheel(Glass::ScrollEvent{c.dx, c.dy},
                                                                              Glass::ModifierEvent{c.modifiers});
        slider->ScrollWheel(wheel);
        ASSERT_EQ(requests.values.size(), 1u);
        EXPECT_NEAR(requests.values[0] - 0.5f, c.step, 1e-6) << c.dx << " " << c.dy << " " << c.modifiers;
    }
    // The wheel asks for values without reporting a begin or an end.
    EXPECT_TRUE(requests.gestures.empty());

    // A zero sensitivity, a value that is not a number and a track without length ask nothing.
    requests.values.clear();
    Glass::CompositeEvent<Glass::ScrollEvent> notch(Glass::ScrollEvent{0, 120});
    slider->SetSensitivity(0.0f);
    Glass::CompositeEvent<Glass::ScrollEvent> still(Glass::ScrollEvent{0, 0});
    slider->ScrollWheel(notch);
    slider->ScrollWheel(still);
    // Putting the sensitivity back leaves NaN as the one reason for the next notch to ask for
    // nothing.
    slider->SetSensitivity(0.4f);
    slider->SetValue(NAN);
    slider->ScrollWheel(notch);
    EXPECT_TRUE(requests.values.empty());

    // The width equals the handle, so the track has length 0 and a position cannot be divided by
    // it. The view can still be hit, but a press and a move ask for nothing, and ValueForPoint
    // returns an empty optional.
    auto stub = MakeSlider(R(0, 0, 16, 16));
    stub->SetHandlers(requests.Handlers());
    Glass::CompositeEvent<Glass::MouseEvent> press(Glass::MouseEvent{{15, 8}, 1, 0, 1});
    EXPECT_TRUE(stub->HitTest({15, 8}));
    stub->MouseDown(press);
    stub->MouseMoved(press);
    EXPECT_TRUE(requests.values.empty());
    EXPECT_FALSE(stub->ValueForPoint({15, 8}));
}

TEST(PrimitiveSlider, ReleasesHandTheFocusBackToAFocusableParent)
{
    // Deriving from CanFocus as well is what makes this view a parent that gets the focus back; a
    // plain view serves as the counterexample at the end.
    struct Focusable : Glass::View, Glass::CanFocus {
        Focusable(MVTag tag, const Rect& frame) : View(tag, frame) {}
    };
    SliderBridge b;
    auto parent = Glass::View::Make<Focusable>(R(0, 0, 400, 200));
    parent->SetFlexEnabled(false);
    b.scene.window->GetRootView()->AddChild(parent);
    // This moves the slider under the new parent. As that parent sits at the origin, the positions
    // computed by Mouse still land on the slider.
    parent->AddChild(b.slider);
    EXPECT_TRUE(b.Mouse(UI::LeftMouseDown, 100));
    EXPECT_FALSE(parent->HasFocus());
    b.Mouse(UI::LeftMouseUp, 100);
    EXPECT_TRUE(parent->HasFocus());

    // A plain superview is not remembered.
    b.scene.window->GetRootView()->AddChild(b.slider);
    // Takes the focus away from the earlier parent first; otherwise it would still have it and the
    // last check would prove nothing.
    b.scene.window->GetRootView()->RequestFocus();
    b.Mouse(UI::LeftMouseDown, 100);
    b.Mouse(UI::LeftMouseUp, 100);
    EXPECT_FALSE(parent->HasFocus());
}

TEST(PrimitiveSlider, CrossAxisSizeComesFromTheHandleWidth)
{
    auto slider = MakeSlider(R(0, 0, 200, 50));
    EXPECT_EQ(slider->GetFlex().GetHeight(), 16.0f);
    // The image is 20 wide and 12 high. A horizontal slider still takes its height from the width,
    // 20, since the same handle has to fit when the slider turns.
    slider->SetNormalHandle(Slider::ImageOrColor(ControlsTest::SolidImage(20, 12)));
    EXPECT_EQ(slider->GetFlex().GetHeight(), 20.0f);
    slider->SetOrientation(Glass::Orientation::vertical);
    EXPECT_EQ(slider->GetFlex().GetWidth(), 20.0f);
    // Turning to vertical sets the width and leaves the height from the horizontal layout in
    // place.
    EXPECT_EQ(slider->GetFlex().GetHeight(), 20.0f);
    slider->SetAngle(1.0f);
    slider->SetDrawnHandleDiameter(30.0f);
    EXPECT_EQ(slider->GetFlex().GetWidth(), 20.0f);
}

// Red where the active colour track is drawn along a horizontal track at y = 8 (a transparent
// handle gives the half sizes).
std::string ActivePixels(std::int32_t fill, float value)
{
    // The handle of 16 puts the track line at y = 8, the row that is sampled below.
    auto slider = MakeSlider(R(0, 0, 200, 16));
    slider->SetActiveTrack(Slider::ImageOrColor(Glass::Color{1, 0, 0, 1}));
    slider->SetFillDirection(fill);
    slider->SetValue(value);
    UI::BaseMemoryDrawContext target{XqCore::Private::String("slider")};
    target.Resize({200, 16}, 1.0f);
    {
        Vuzizi::DrawContext dc(target);
        slider->Draw(slider->GetBounds(), dc);
    }
    const auto& buffer = *target.GetBuffer();
    std::string row;
    // Takes every tenth pixel, so character i stands for x = 10 * i. The comparison is with exact
    // opaque red, so a partly covered pixel at an edge counts as not drawn.
    for (int x = 0; x < 200; x += 10)
        row += buffer.bits[8 * buffer.stride + x] == 0xFFFF0000u ? 'X' : '.';
    return row;
}

TEST(PrimitiveSlider, ColourTracksFillFromTheStartOrTheCentre)
{
    // Value 0.75 is at x = 146 and the centre at x = 100; the round caps reach 2.5 further.
    EXPECT_EQ(ActivePixels(0, 0.75f), ".XXXXXXXXXXXXXX.....");
    // Fill direction 1 starts at the centre and runs to the value on whichever side it lies: x
    // from 100 to 146 here, and from 54 to 100 for the value 0.25.
    EXPECT_EQ(ActivePixels(1, 0.75f), "..........XXXXX.....");
    EXPECT_EQ(ActivePixels(1, 0.25f), "......XXXXX.........");
    // With fill direction 2 no sampled pixel is coloured, although the value is 0.75.
    EXPECT_EQ(ActivePixels(2, 0.75f), "....................");
}

} // namespace

namespace {

// Which colour shows at x = 85 and x = 115 of a 200 x 4 slider with a 40 x 4 image track, red on
// its left half and blue on its right, at angle 0 or pi.
std::string ImageTrackPixels(float angle, bool active)
{
    // Built once and kept, so the span passed to the image stays valid for both tracks and both
    // angles.
    static std::vector<std::uint32_t> pixels = [] {
        std::vector<std::uint32_t> p(160);
        for (int i = 0; i < 160; ++i)
            p[i] = i % 40 < 20 ? 0xFFFF0000u : 0xFF0000FFu;
        return p;
    }();
    auto slider = MakeSlider(R(0, 0, 200, 4), 4.0f);
    const Slider::ImageOrColor image(Glass::Image(std::span<const std::uint32_t>(pixels), {40, 4}, 1));
    if (active)
        slider->SetActiveTrack(image);
    else
        slider->SetNormalTrack(image);
    // With a handle of 4 the track runs from 2 to 198, so 0.5 lies at x = 100, between the two
    // sampled points.
    slider->SetValue(0.5f);
    slider->SetAngle(angle);
    UI::BaseMemoryDrawContext target{XqCore::Private::String("slider")};
    target.Resize({200, 4}, 1.0f);
    {
        Vuzizi::DrawContext dc(target);
        slider->Draw(slider->GetBounds(), dc);
    }
    const auto& buffer = *target.GetBuffer();
    std::string seen;
    // Each point is 15 away from the middle. A question mark stands for any colour other than the
    // two of the image, such as a blend, and a dot for a pixel left untouched.
    for (int x : {85, 115}) {
        const std::uint32_t v = buffer.bits[2 * buffer.stride + x];
        seen += v == 0xFFFF0000u ? 'R' : v == 0xFF0000FFu ? 'B' : v == 0 ? '.' : '?';
    }
    return seen;
}

TEST(PrimitiveSlider, ImageTracksTurnWithTheAngleAndClipToTheFill)
{
    // At pi the image is turned around together with the track, so its red half, which belongs to
    // the start, appears on the right.
    EXPECT_EQ(ImageTrackPixels(0.0f, false), "RB");
    EXPECT_EQ(ImageTrackPixels(kPi, false), "BR");
    // Filled from the start to the value: the left half at angle 0, the right half at pi.
    EXPECT_EQ(ImageTrackPixels(0.0f, true), "R.");
    EXPECT_EQ(ImageTrackPixels(kPi, true), ".R");
}

} // namespace

} // namespace PrimitiveSliderTests
