#include "canvas/core/WindowFactory.h"
#include "canvas/core/tests/WindowFixture.h"
#include "canvas/meters/LevelIndicator.h"
#include "canvas/meters/MeterWindowClasses.h"
#include "canvas/draw/DIBSection.h"
#include "canvas/draw/MemoryDrawContext.h"
#include "canvas/widgets/audio/ColorRamp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

using UI::LevelIndicator;
using XqCore::Private::String;

struct LevelIndicatorTest : ::testing::Test {
    CanvasTest::Scene scene;
    LevelIndicator* indicator = new LevelIndicator(&scene.frame, scene.frame.GetRootWindow(), String("Level"));
};

// Ramp entries worked out by hand from the zone colours: entry i of a ramp from a to b is
// a + (b - a) * i / 9 per channel, rounded, alpha 0xFF.
TEST_F(LevelIndicatorTest, DefaultZonesGiveTheirColours)
{
    const struct {
        float level;
        std::uint32_t colour;
    } cases[] = {
        {-6.0f, 0x0000FF00},  // inside the green band: the zone colour itself
        {-2.0f, 0xFFFFFF77},  // last entry of green to yellow
        {-4.0f, 0xFF71FF35},  // entry 4 of green to yellow: (113, 255, 53)
        {0.0f, 0xFFFF0000},   // last entry of yellow to red
        {0.1f, 0x00FF0000},   // above the top: red
        {-14.0f, 0xFF00FF00}, // first entry of green to yellow, below the band
        {-20.0f, 0xFFFFFF77}, // first entry of yellow to red
        {-28.0f, 0x00FF0000},
        {-39.95f, 0x00FF0000},
        {-40.0f, 0x00637069},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(indicator->ColorForLevel(c.level).has_value()) << c.level;
        EXPECT_EQ(*indicator->ColorForLevel(c.level), c.colour) << c.level;
    }
}

TEST_F(LevelIndicatorTest, FallIntoARampStepsThroughItAndEnds)
{
    const std::vector<std::uint32_t> ramp = UI::MakeColorRamp(0x00FFFF77, 0x00FF0000);
    indicator->SetLevel(1.0f);
    EXPECT_EQ(indicator->GetCurrentColor(), 0x00FF0000u);
    indicator->SetLevel(-1.0f);
    EXPECT_EQ(indicator->GetCurrentColor(), ramp[9]);
    for (int i = 8; i >= 1; --i) {
        indicator->SetLevel(-30.0f + static_cast<float>(i)); // levels do not matter meanwhile
        EXPECT_EQ(indicator->GetCurrentColor(), ramp[static_cast<std::size_t>(i)]) << i;
    }
    indicator->SetLevel(-21.0f);
    EXPECT_EQ(indicator->GetCurrentColor(), ramp[1]);
    EXPECT_FALSE(indicator->IsAnimating());
    indicator->SetLevel(-6.0f); // a rise: the direct path again
    EXPECT_EQ(indicator->GetCurrentColor(), 0x0000FF00u);
}

TEST_F(LevelIndicatorTest, FallIntoGreenHoldsTheColourWhileTheIndexRuns)
{
    indicator->SetLevel(-1.0f);
    indicator->SetLevel(-8.0f);
    EXPECT_EQ(indicator->GetCurrentColor(), 0x0000FF00u);
    for (int i = 0; i < 8; ++i) {
        indicator->SetLevel(0.5f);
        EXPECT_EQ(indicator->GetCurrentColor(), 0x0000FF00u) << i;
    }
    indicator->SetLevel(0.5f);
    EXPECT_FALSE(indicator->IsAnimating());
    indicator->SetLevel(0.5f);
    EXPECT_EQ(indicator->GetCurrentColor(), 0x00FF0000u);
}

TEST_F(LevelIndicatorTest, PropertiesMoveZonesAndRebuildRamps)
{
    ASSERT_TRUE(indicator->SetValue<float>(String("Upper Red Limit"), 3.0f));
    EXPECT_EQ(*indicator->ColorForLevel(0.1f), UI::MakeColorRamp(0x00FFFF77, 0x00FF0000)[3]); // 9 x 2.1 / 5
    ASSERT_TRUE(indicator->SetValue<std::uint32_t>(String("Green Color"), 0x000000FFu));
    EXPECT_EQ(*indicator->ColorForLevel(-2.0f), 0xFFFFFF77u);
    EXPECT_EQ(*indicator->ColorForLevel(-5.0f), UI::MakeColorRamp(0x000000FF, 0x00FFFF77)[2]);
    // Equal colours keep their alpha byte in all ten entries.
    ASSERT_TRUE(indicator->SetValue<std::uint32_t>(String("Yellow Color"), 0x000000FFu));
    EXPECT_EQ(*indicator->ColorForLevel(-4.0f), 0x000000FFu);

    // The zones chain from the lower red to the upper red limit, so only a NaN finds none.
    EXPECT_FALSE(indicator->ColorForLevel(std::nanf("")).has_value());
}

TEST_F(LevelIndicatorTest, LayoutsCreateItByClassNameAndItFillsWithItsColour)
{
    UI::WindowFactory factory;
    UI::RegisterMeterWindowClasses(factory);
    UI::Window* made = factory.CreateWindow(String("LevelIndicator"), &scene.frame, scene.frame.GetRootWindow(),
                                            String("From Layout"));
    ASSERT_NE(dynamic_cast<LevelIndicator*>(made), nullptr);

    indicator->SetGeometry(0, 0, 4, 3);
    indicator->SetLevel(-6.0f);
    UI::OffscreenMemoryDrawContext dc(String("test"));
    dc.Resize({4, 3}, 1.0f);
    dc.FillRect({0, 3, 0, 2}, UI::DrawContext::DrawMode::Fill, 0x000000, 255);
    UI::DrawWindow(dc, indicator);
    const auto buffer = dc.GetBuffer();
    // Green at alpha 205 over black.
    EXPECT_EQ(buffer->bits[1 * buffer->stride + 2] & 0xFFFFFFu, 0x00CD00u);
}

} // namespace
