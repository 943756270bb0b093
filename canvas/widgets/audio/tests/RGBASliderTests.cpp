/*
 * Tests the colour slider's track colours, alpha checkerboard, handle, resizing and readout entry.
 * A slider's range is its width minus one, so a position is also a pixel column, and ColorAt gives
 * the track colour for a column. The drawing tests set the base colour or position, paint the root
 * and compare pixels with ColorAt or with a blend worked out by hand. The others call the slider's
 * handlers directly.
 */
#include "canvas/widgets/audio/RGBASlider.h"

#include "canvas/widgets/Text.h"
#include "canvas/widgets/tests/DrawScene.h"
#include "canvas/widgets/tests/InPlaceEntryScript.h"
#include "canvas/widgets/tests/WidgetFixture.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using UI::RGBASlider;
using XqCore::Private::String;

constexpr std::uint32_t kBackground = 0xFF000000u;

// A slider in the top left corner of a 300 x 40 black root. The readout is hidden so that its text
// can't cover the pixels the tests probe; a test that needs it shows it again. Deleting the root
// is the scene's only cleanup.
struct SliderScene : WidgetTest::DrawScene {
    CanvasTest::TestWindow* root = new CanvasTest::TestWindow(&frame, nullptr, "root", {0, 299, 0, 39}, kBackground);
    RGBASlider* slider;

    SliderScene(int channel, int width, int height) : DrawScene(300, 40)
    {
        slider = new RGBASlider(&frame, root, String("channel"), channel);
        slider->SetGeometry(0, 0, width, height);
        slider->GetReadout()->Hide();
    }
    ~SliderScene() { delete root; }
};

int Channel(std::uint32_t c, int shift)
{
    return static_cast<int>((c >> shift) & 0xFFu);
}

// Compares red, green and blue and ignores alpha, so the expected value's top byte has no effect.
void ExpectNear(std::uint32_t actual, std::uint32_t expected, int tolerance, const char* where)
{
    for (int shift : {16, 8, 0})
        EXPECT_LE(std::abs(Channel(actual, shift) - Channel(expected, shift)), tolerance)
            << where << std::hex << " 0x" << actual << " vs 0x" << expected;
}

TEST(RGBASlider, TrackColoursKeepTheBaseColoursOtherChannels)
{
    struct Case {
        int channel;
        int column;
        std::uint32_t expected;
    } cases[] = {
        // Level round(column x 255 / 256): 127.5 rounds up, 254.0039 down.
        {0, 0, 0xFF002030u}, {0, 128, 0xFF802030u}, {0, 255, 0xFFFE2030u},
        {1, 128, 0xFF108030u}, {2, 255, 0xFF1020FEu}, {3, 0, 0x00102030u}, {3, 128, 0x80102030u},
        {7, 128, 0xFF102030u},
    };
    for (const Case& c : cases) {
        SliderScene s(c.channel, 256, 20);
        s.slider->SetBaseColor(0xFF102030u);
        EXPECT_EQ(s.slider->ColorAt(c.column), c.expected) << c.channel << " at " << c.column;
    }

    SliderScene red(0, 256, 20);
    red.slider->SetBaseColor(0xFF102030u);
    // Keeps the handle, which reaches into the track's top rows, away from probed columns 0, 128
    // and 255.
    red.slider->SetPosition(200);
    red.Paint(*red.root);
    for (int x : {0, 128, 255}) {
        // The track spans rows 3 to 17 of the 20. Alpha is forced to opaque on the expected side
        // because the painted surface is opaque.
        EXPECT_EQ(red.Pixel(x, 3), red.slider->ColorAt(x) | 0xFF000000u) << x;
        EXPECT_EQ(red.Pixel(x, 17), red.slider->ColorAt(x) | 0xFF000000u) << x;
        EXPECT_EQ(red.Pixel(x, 18), kBackground) << "lines end at height - 3";
    }
    EXPECT_EQ(red.Pixel(128, 2), kBackground);
}

TEST(RGBASlider, AlphaTrackFadesOverARegularCheckerboard)
{
    SliderScene s(3, 40, 25);
    s.slider->SetBaseColor(0xFFFF0000u);
    s.slider->SetPosition(39);
    s.Paint(*s.root);
    // Rows 3, 8, 13, 18 of 5 x 5 cells; the columns alternate.
    for (int x = 0; x < 25; ++x) {
        for (int y = 8; y <= 22; ++y) {
            // A cell is dark when its column and row numbers add up to an even number: x 7, y 8 is
            // column 1, row 1, so dark.
            const bool dark = ((x / 5) + (y - 3) / 5) % 2 == 0;
            const std::uint32_t grey = dark ? 0x646464u : 0x969696u;
            // The column's alpha, rounded to a whole level first as the track does. At x 20 it is
            // 127.5, so 128 / 255; over a dark cell red becomes 100 + 155 x 0.502 = 178.
            const double a = std::round(static_cast<float>(x) * 255.0f / 40.0f) / 255.0;
            const auto mix = [&](int shift) {
                const double g = Channel(grey, shift);
                const double r = Channel(0xFF0000u, shift);
                return static_cast<std::uint32_t>(std::lround(g + (r - g) * a)) << shift;
            };
            ExpectNear(s.Pixel(x, y), 0xFF000000u | mix(16) | mix(8) | mix(0), 2,
                       ("x " + std::to_string(x) + " y " + std::to_string(y)).c_str());
        }
    }
    EXPECT_EQ(s.Pixel(0, 3), 0xFF646464u) << "column 0 is fully transparent";
    EXPECT_EQ(s.Pixel(0, 23), kBackground);
    EXPECT_EQ(s.Pixel(0, 2), kBackground);
    // Column 39 has level 39 x 255 / 40 = 248.6, so 249, which leaves a trace of grey. Row 20 lies
    // below the handle that stands at the same column.
    EXPECT_GT(Channel(s.Pixel(39, 20), 16), 240) << "the last column nearly opaque red";
}

TEST(RGBASlider, HandleIsATriangleDownFromTheTopAtThePosition)
{
    SliderScene s(2, 200, 20);
    s.slider->SetPosition(100);
    s.Paint(*s.root);
    EXPECT_EQ(s.Pixel(100, 0), 0xFF000000u) << "the outline's top edge";
    EXPECT_EQ(s.Pixel(100, 2), 0xFFFFFFFFu);
    EXPECT_EQ(s.Pixel(100, 3), 0xFFFFFFFFu) << "over the track";
    EXPECT_EQ(s.Pixel(98, 2), 0xFFFFFFFFu);
    // Four columns from the centre is inside the triangle near its top edge but outside it by row
    // 5, so the track shows again.
    EXPECT_EQ(s.Pixel(96, 5), s.slider->ColorAt(96) | 0xFF000000u) << "narrowing to the tip";
    EXPECT_EQ(s.Pixel(92, 2), kBackground) << "6 pixels either side at the top edge only";
    EXPECT_EQ(s.Pixel(109, 2), kBackground);
    EXPECT_EQ(s.Pixel(100, 8), s.slider->ColorAt(100) | 0xFF000000u);
}

TEST(RGBASlider, ResizingRescalesThePositionOverTheFullWidth)
{
    SliderScene s(0, 101, 20);
    EXPECT_EQ(s.slider->GetRange(), 100u);
    s.slider->SetPosition(30);
    s.slider->SetGeometry(0, 0, 201, 20);
    EXPECT_EQ(s.slider->GetRange(), 200u);
    // The position keeps its share of the range: 30 of 100 becomes 60 of 200.
    EXPECT_EQ(s.slider->GetPosition(), 60u);
    s.slider->SetGeometry(0, 0, 2, 20);
    EXPECT_EQ(s.slider->GetPosition(), 60u) << "narrower than 3 pixels keeps the track";
    // Coming back from the narrow width must not rescale either, so the press below starts from an
    // intact range of 200.
    s.slider->SetGeometry(0, 0, 201, 20);

    // A press lands the position under the pointer.
    s.slider->OnLeftMouseDown({57, 10}, 0);
    s.slider->OnLeftMouseUp({57, 10}, 0);
    EXPECT_EQ(s.slider->GetPosition(), 57u);
}

TEST(RGBASlider, DoubleClickOnTheReadoutOpensTheEntryCentredOnIt)
{
    WidgetTest::InPlaceEntryScript script;
    SliderScene s(1, 120, 20);
    s.slider->GetReadout()->Show();
    s.slider->SetReadoutText(String("128"));
    s.slider->OnResized();
    EXPECT_EQ(s.slider->GetReadout()->GetColor(), 0xFFFFFFFFu);
    EXPECT_TRUE(s.slider->GetReadout()->IsEnabled());

    // Emitting the label's signal stands in for a real double click, and the script records the
    // entry request that follows.
    s.slider->GetReadout()->DoubleClicked.Emit();
    ASSERT_EQ(script.asked.size(), 1u);
    const UI::Rect r = s.slider->GetHorizontalReadoutRect();
    // The rectangle's edges are inclusive, hence the + 1 in both extents. The centre is in the
    // slider's coordinates; adding GetFramePosition turns it into the frame's, in which the entry
    // is placed.
    const UI::Point centre{r.left + (r.right - r.left + 1) / 2, r.top + (r.bottom - r.top + 1) / 2};
    EXPECT_EQ(script.asked[0].width, 50);
    EXPECT_EQ(script.asked[0].position, centre + s.slider->GetFramePosition());

    // An explicit readout width replaces the 50 used before, and the next entry takes it over.
    s.slider->SetReadoutWidth(XqCore::Private::checked_value<int>(36));
    s.slider->GetReadout()->DoubleClicked.Emit();
    ASSERT_EQ(script.asked.size(), 2u);
    EXPECT_EQ(script.asked[1].width, 36);
}

} // namespace
