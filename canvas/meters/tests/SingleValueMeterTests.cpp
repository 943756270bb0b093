/*
 * Checks the rectangles, alphas and visibility that SingleValueMeter gives its child windows for a
 * value, a range and its named properties. The fixture puts a vertical meter of 10 by 100 pixels
 * under the scene's root window; each test drives it through setters or properties and reads the
 * children back. Rows are numbered from the top, so a bar that grows upwards gets a smaller top
 * along with a larger height.
 */
#include "canvas/controls/Box.h"
#include "canvas/core/tests/WindowFixture.h"
#include "canvas/widgets/audio/MagTicksView.h"
#include "canvas/meters/SingleValueMeter.h"
#include "canvas/widgets/Text.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using UI::Rect;
using UI::SingleValueMeter;
using XqCore::Private::String;

// The meter's SetValue shows a value; properties go through the holder.
template <class T> void Prop(UI::Window* window, const String& name, T value)
{
    // A fatal assertion returns from this helper only, so after a rejected property the calling
    // test still runs on.
    ASSERT_TRUE(static_cast<Util::PropertyHolder*>(window)->SetValue<T>(name, value)) << name.StdString();
}

struct SingleValueMeterTest : ::testing::Test {
    // Declared before the meter, because members are initialised in this order and MakeMeter
    // already uses the frame.
    CanvasTest::Scene scene;
    SingleValueMeter* meter = MakeMeter(10, 100);

    SingleValueMeter* MakeMeter(int width, int height)
    {
        auto* m = new SingleValueMeter(&scene.frame, String("Gain Meter"),
                                       [](float v) { return String(std::to_string(static_cast<int>(std::lround(v * 100)))); });
        m->SetParent(scene.frame.GetRootWindow());
        m->SetGeometry(0, 0, width, height);
        return m;
    }
    static Rect Geometry(UI::Window* w) { return w->GetRect(); }
    static void ExpectRect(UI::Window* w, int x, int y, int width, int height)
    {
        EXPECT_EQ(w->GetRect().left, x);
        EXPECT_EQ(w->GetRect().top, y);
        EXPECT_EQ(w->Width(), width);
        EXPECT_EQ(w->Height(), height);
    }
};

// Expected pixels worked out by hand: pixel = round(value / range x (L - 1)), rounded half away
// from zero, counted from the bottom row of a vertical meter.
TEST_F(SingleValueMeterTest, BarAndTickFollowTheValueAlongTheTrack)
{
    // Position 50 counted up from the bottom row 99 is row 49, and the bar includes that row,
    // hence 51 rows. The width is 10 less one pixel on each side.
    meter->SetValue(0.5f);
    ExpectRect(meter->GetValueFill(), 1, 49, 8, 51); // rows 49..99: 0.5 x 99 = 49.5 -> 50
    EXPECT_EQ(meter->GetValueFill()->GetOwnAlpha(), 255);
    EXPECT_EQ(meter->GetReadoutText()->GetText(), String("50"));

    meter->SetIsBarNotTick(false);
    meter->UpdateValueFill();
    // A tick three rows thick has 98 possible positions in 100 rows, so the factor is 97, not 99.
    // Its top is 97 - 49 = 48.
    ExpectRect(meter->GetValueFill(), 1, 48, 8, 3); // 0.5 x 97 = 48.5 -> 49, three rows from there

    meter->SetRange({-1.0f, 1.0f});
    ExpectRect(meter->GetCenterLine(), 0, 50, 10, 1);
    Prop<bool>(meter, String("Track Is Solid"), false);
    meter->UpdateCenterLine(); // the outline insets the line at the next layout step
    ExpectRect(meter->GetCenterLine(), 1, 50, 8, 1);
}

TEST_F(SingleValueMeterTest, FillsThatCoverNoRowAreInvisible)
{
    // A zero-length vertical bar.
    meter->SetValue(0.0f);
    // A bar includes its end row, so position 0 would still show one row; the alpha of 0 hides it.
    EXPECT_EQ(meter->GetValueFill()->GetOwnAlpha(), 0);

    // A tick thicker than the meter is long: invisible, geometry left alone, in bar mode too.
    meter->SetValue(0.5f);
    const Rect before = meter->GetValueFill()->GetRect();
    // One more than the meter's 100 rows. The rectangle was saved at 0.5, so applying the later
    // 0.8 would show up as a move.
    Prop<std::uint32_t>(meter, String("Meter Tick Thickness (only in tick mode)"), 101u);
    meter->SetValue(0.8f);
    EXPECT_EQ(meter->GetValueFill()->GetOwnAlpha(), 0);
    EXPECT_EQ(meter->GetValueFill()->GetRect(), before);

    // Horizontal: the same bar stays visible as one column.
    SingleValueMeter* flat = MakeMeter(100, 10);
    flat->SetVerticalOrientation(false);
    flat->SetValue(0.0f);
    ExpectRect(flat->GetValueFill(), 0, 1, 1, 8);
    EXPECT_EQ(flat->GetValueFill()->GetOwnAlpha(), 255);
}

TEST_F(SingleValueMeterTest, DecibelConversionClampsSilenceToTheBottom)
{
    meter->SetRange({-30.0f, 0.0f});
    Prop<float>(meter, String("Start Value"), -30.0f);
    Prop<bool>(meter, String("Convert result to dB"), true);
    meter->SetValue(0.0f);
    // GetValue returns the converted level, here the floor of -400 for silence, and not the
    // range's lower end of -30.
    EXPECT_EQ(meter->GetValue(), -400.0f);
    EXPECT_EQ(meter->GetValueFill()->GetOwnAlpha(), 0);
    meter->SetValue(1.0f);
    // 1.0 is 0 dB, and (0 + 30) / 30 x 99 = 99, so the bar covers all 100 rows.
    ExpectRect(meter->GetValueFill(), 1, 0, 8, 100);
}

TEST_F(SingleValueMeterTest, TrackSettings)
{
    Prop<std::uint32_t>(meter, String("Track Border Thickness"), 0u);
    EXPECT_FALSE(meter->GetTrack()->IsVisible());
    meter->SetValue(1.0f);
    ExpectRect(meter->GetValueFill(), 0, 0, 11, 100); // the whole cross size plus one pixel

    Prop<String>(meter, String("Track Color Palette ID"), String("No Such Colour"));
    EXPECT_EQ(meter->GetTrack()->GetStoredColor(), 0u);

    Prop<std::uint32_t>(meter, String("Track Alpha"), 100u);
    EXPECT_EQ(meter->GetTrack()->GetOwnAlpha(), 100);
    // A value too large for a byte is clamped to 255; wrapping would give 44.
    Prop<std::uint32_t>(meter, String("Track Alpha"), 300u);
    EXPECT_EQ(meter->GetTrack()->GetOwnAlpha(), 255);

    Prop<int>(meter, String("Readout Y Offset"), 4);
    EXPECT_EQ(meter->GetReadoutText()->GetRect().top, 104);
}

TEST_F(SingleValueMeterTest, DisabledMeterIgnoresValuesAndTakesTheDisabledAlphas)
{
    meter->SetValue(0.25f);
    Prop<std::uint32_t>(meter, String("Track Alpha Disabled"), 60u);
    meter->SetMeterEnabled(false);
    EXPECT_FALSE(meter->GetValueFill()->IsVisible());
    EXPECT_EQ(meter->GetTrack()->GetOwnAlpha(), 60);
    EXPECT_EQ(meter->GetCenterLine()->GetOwnAlpha(), 60);
    // Dropped, not kept for later: after enabling, the value is still 0.25.
    meter->SetValue(0.75f);
    meter->SetMeterEnabled(true);
    EXPECT_EQ(meter->GetValue(), 0.25f);
    EXPECT_TRUE(meter->GetValueFill()->IsVisible());
    EXPECT_EQ(meter->GetTrack()->GetOwnAlpha(), 255);
}

TEST_F(SingleValueMeterTest, ResizeKeepsChildrenInPlace)
{
    meter->AddMagTicks({0.0f, 0.5f, 1.0f});
    meter->SetValue(1.0f);
    // No value is set after the resize, so the children must follow the new size without one.
    meter->SetGeometry(0, 0, 20, 50);
    ExpectRect(meter->GetTrack(), 0, 0, 20, 50);
    ExpectRect(meter->GetValueFill(), 1, 0, 18, 50);
    ExpectRect(meter->GetMagTicks(), 0, 0, 20, 50);
    EXPECT_EQ(meter->GetReadoutText()->GetRect().top, 50);
    // Children draw readout, track, value fill, centre line, last on top.
    const auto& children = meter->GetChildren();
    ASSERT_GE(children.size(), 4u);
    EXPECT_EQ(children[0], meter->GetReadoutText());
    EXPECT_EQ(children[1], meter->GetTrack());
    EXPECT_EQ(children[2], meter->GetValueFill());
    EXPECT_EQ(children[3], meter->GetCenterLine());
}

} // namespace
