#include "canvas/core/tests/WindowFixture.h"
#include "canvas/draw/DIBSection.h"
#include "canvas/draw/MemoryDrawContext.h"
#include "canvas/meters/ExtendedSingleValueMeterUI.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

namespace {

using Meter = UI::ExtendedSingleValueMeterUI;
using Plumbline::ExtendedSingleValueResult;
using XqCore::Private::String;

struct ExtendedMeterTest : ::testing::Test {
    CanvasTest::Scene scene;

    Meter* Make(Meter::Config config)
    {
        auto* m = new Meter(&scene.frame, scene.frame.GetRootWindow(), String("Balance"), std::move(config));
        m->SetGeometry(0, 0, 200, 24); // w = 199 - 5 = 194
        return m;
    }
    static void Feed(Meter* m, float value, bool valid)
    {
        ExtendedSingleValueResult r;
        r.fValue = value;
        r.isValid = valid;
        m->OnResults({&r});
    }
};

TEST_F(ExtendedMeterTest, ValuesMapAlongTheTrack)
{
    Meter::Config plain;
    plain.valueRange = {-10.0f, 10.0f};
    Meter::Config reversed = plain;
    reversed.reversed = true;
    Meter::Config power = plain;
    power.powerCurve = true;
    Meter::Config flat = plain;
    flat.valueRange = {3.0f, 3.0f};
    const struct {
        Meter::Config config;
        float value;
        float position;
    } cases[] = {
        {plain, -20.0f, 6.0f},  {plain, 20.0f, 194.0f}, {plain, 0.0f, 100.0f},
        {reversed, -10.0f, 194.0f}, {reversed, 10.0f, 6.0f},
        // 188 x 0.5^0.67 + 6
        {power, 0.0f, 124.159f}, {power, -30.0f, 6.0f},
        {flat, 7.0f, 6.0f},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(Make(c.config)->ValueToPosition(c.value), c.position, 1e-3) << c.value;
}

TEST_F(ExtendedMeterTest, MarkerHoldsThenDimsAndSettlesBeforeMoving)
{
    Meter::Config config;
    config.valueRange = {0.0f, 188.0f}; // one unit per pixel from 6
    Meter* m = Make(config);
    Feed(m, 10.0f, true);
    EXPECT_TRUE(m->IsActive());
    EXPECT_FLOAT_EQ(m->GetMarkerPosition(), 16.0f);
    for (int i = 0; i < 10; ++i) {
        Feed(m, 20.0f + static_cast<float>(i), false);
        EXPECT_TRUE(m->IsActive()) << i;
    }
    EXPECT_FLOAT_EQ(m->GetMarkerPosition(), 35.0f); // still follows the newest value
    Feed(m, 50.0f, false);
    EXPECT_FALSE(m->IsActive());
    EXPECT_FLOAT_EQ(m->GetMarkerPosition(), 35.0f);

    for (int update = 1; update <= 30; ++update) {
        Feed(m, 100.0f, true);
        EXPECT_TRUE(m->IsActive());
        EXPECT_FLOAT_EQ(m->GetMarkerPosition(), 35.0f) << update;
    }
    Feed(m, 100.0f, true);
    EXPECT_FLOAT_EQ(m->GetMarkerPosition(), 106.0f);
    m->OnResults({});
    EXPECT_FLOAT_EQ(m->GetMarkerPosition(), 106.0f);
}

TEST_F(ExtendedMeterTest, SmoothingBlendsWithThePreviousValue)
{
    Meter::Config config;
    config.valueRange = {0.0f, 188.0f};
    config.smoothing = true;
    config.smoothingCoefficient = 0.25f;
    Meter* m = Make(config);
    Feed(m, 40.0f, true); // no previous value: taken as it is
    Feed(m, 80.0f, true); // 0.75 x 40 + 0.25 x 80 = 50
    EXPECT_FLOAT_EQ(m->GetMarkerPosition(), 56.0f);
}

TEST_F(ExtendedMeterTest, BandComesFromTheProviderOrFallsBackToItsRange)
{
    Meter::Config config;
    config.valueRange = {0.0f, 188.0f};
    config.showBand = true;
    config.bandRange = {30.0f, 10.0f};
    EXPECT_EQ(Make(config)->BandPositions(), std::make_pair(16, 36)); // no provider: the range
    config.bandProvider = [] { return std::optional<std::pair<float, float>>(); };
    EXPECT_EQ(Make(config)->BandPositions(), std::make_pair(16, 36));
    config.bandProvider = [] { return std::optional<std::pair<float, float>>({50.0f, 60.0f}); };
    EXPECT_EQ(Make(config)->BandPositions(), std::make_pair(56, 66));
}

TEST_F(ExtendedMeterTest, GradientBandShadesColumnsBetweenItsEdgeLines)
{
    UI::OffscreenMemoryDrawContext dc(String("band"));
    dc.Resize({12, 3}, 1.0f);
    auto pixel = [&](int x, int y) {
        const auto b = dc.GetBuffer();
        return b->bits[y * b->stride + x] & 0xFFFFFFu;
    };
    UI::DrawGradientBand(dc, 5, 5, 3, 0x808080, 0x000000, 0xFFFFFF); // same pixel: nothing
    EXPECT_EQ(pixel(5, 1), 0u);
    UI::DrawGradientBand(dc, 1, 2, 3, 0x808080, 0x000000, 0xFFFFFF); // one apart: the two lines
    EXPECT_EQ(pixel(1, 0), 0xFFFFFFu);
    EXPECT_EQ(pixel(2, 2), 0xFFFFFFu);
    dc.Clear();
    // Columns 3..9 around the centre 6: t = |x - 6| / 4, each channel 0x80 x (1 - t) truncated.
    UI::DrawGradientBand(dc, 2, 10, 3, 0x808080, 0x000000, 0x0000FF);
    const std::uint32_t expected[] = {0x202020, 0x404040, 0x606060, 0x808080, 0x606060, 0x404040, 0x202020};
    for (int x = 3; x <= 9; ++x)
        EXPECT_EQ(pixel(x, 1), expected[x - 3]) << x;
    EXPECT_EQ(pixel(2, 1), 0x0000FFu);
    EXPECT_EQ(pixel(10, 1), 0x0000FFu);
}

TEST_F(ExtendedMeterTest, LineColourPropertyIsStored)
{
    Meter* m = Make({});
    EXPECT_EQ(m->GetLineColour(), 0xFAFAFAu);
    ASSERT_TRUE(m->SetValue<std::uint32_t>(String("Line Color"), 0x123456u));
    EXPECT_EQ(m->GetLineColour(), 0x123456u);
}

} // namespace
