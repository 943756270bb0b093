#include "canvas/core/tests/WindowFixture.h"
#include "canvas/draw/DIBSection.h"
#include "canvas/draw/MemoryDrawContext.h"
#include "canvas/meters/ExtendedSingleValueMeterUI.h"
#include "canvas/meters/SingleValueMeterUI.h"
#include "tools/testsupport/NumpyOracle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

namespace {

using Extended = UI::ExtendedSingleValueMeterUI;
using Plain = UI::SingleValueMeterUI;
using Plumbline::ExtendedSingleValueResult;
using XqCore::Private::String;

std::uint32_t Pixel(const UI::OffscreenMemoryDrawContext& dc, int x, int y)
{
    const auto b = dc.GetBuffer();
    return b->bits[y * b->stride + x] & 0xFFFFFFu;
}

struct DotReadoutTest : ::testing::Test {
    CanvasTest::Scene scene;

    Extended* MakeExtended(const Extended::Config& config, int width = 150, int height = 14)
    {
        auto* m = new Extended(&scene.frame, scene.frame.GetRootWindow(), String("Meter"), config);
        m->SetGeometry(0, 0, width, height);
        return m;
    }
    Plain* MakePlain(const Plain::Config& config, int width = 138, int height = 12)
    {
        auto* m = new Plain(&scene.frame, scene.frame.GetRootWindow(), String("Crest Factor Meter"), config);
        m->SetGeometry(0, 0, width, height);
        return m;
    }
    static void Feed(Extended* m, float value, bool valid)
    {
        ExtendedSingleValueResult r;
        r.fValue = value;
        r.isValid = valid;
        m->onResults({&r});
    }
    static std::unique_ptr<UI::OffscreenMemoryDrawContext> Draw(UI::Window* w)
    {
        auto dc = std::make_unique<UI::OffscreenMemoryDrawContext>(String("readout"));
        dc->Resize({w->Width(), w->Height()}, 1.0f);
        UI::DrawWindow(*dc, w);
        return dc;
    }
};

// The dot's centre for a value: both read-outs share one rule.
TEST_F(DotReadoutTest, ValuesMapToDotPositions)
{
    const Plain::Config crest = Plain::CrestFactorConfig(nullptr);
    Extended::Config correlation;
    correlation.displayRange = {0.3f, 1.0f};
    correlation.invertDirection = true;
    correlation.perceptualCurve = true;
    Extended::Config flat;
    flat.displayRange = {3.0f, 3.0f};
    Extended::Config linear;
    linear.displayRange = {-10.0f, 10.0f};
    const struct {
        const char* what;
        float crestValue; // through the crest read-out at 138 pixels
        float crestPosition;
    } crestCases[] = {
        {"top of the range", 14.0f, 6.0f}, {"bottom of the range", -1.0f, 132.0f},
        {"target high", 10.0f, 39.6f},     {"target low", 3.0f, 98.4f},
        {"above the range", 30.0f, 6.0f},  {"below the range", -5.0f, 132.0f},
    };
    Plain* plain = MakePlain(crest);
    for (const auto& c : crestCases)
        EXPECT_NEAR(plain->ValueToPosition(c.crestValue), c.crestPosition, 1e-4) << c.what;
    EXPECT_EQ(UI::RoundTrackPosition(plain->ValueToPosition(10.0f)), 40);
    EXPECT_EQ(UI::RoundTrackPosition(plain->ValueToPosition(3.0f)), 98);
    EXPECT_EQ(plain->TargetBandPixels(), std::make_pair(40, 98));

    const struct {
        const char* what;
        Extended::Config config;
        float value;
        float position;
    } cases[] = {
        {"perceptual inverted, max", correlation, 1.0f, 6.0f},
        {"perceptual inverted, min", correlation, 0.3f, 144.0f},
        // 6 + 138 x (0.35 / 0.7)^0.67
        {"perceptual inverted, middle", correlation, 0.65f, 6.0f + 138.0f * std::pow(0.5f, 0.67f)},
        {"perceptual, beyond the start", correlation, 1.5f, 6.0f},
        {"min equals max", flat, 7.0f, 6.0f},
        {"linear middle", linear, 0.0f, 75.0f},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(MakeExtended(c.config)->ValueToPosition(c.value), c.position, 1e-3) << c.what;
}

TEST_F(DotReadoutTest, ValiditySequenceHoldsGreysWarmsUpAndSmooths)
{
    Extended::Config config;
    config.displayRange = {0.0f, 138.0f}; // one unit per pixel from 6 in a 150-pixel window
    Extended* m = MakeExtended(config);
    EXPECT_FLOAT_EQ(m->GetIndicatorX(), 70.0f);
    Feed(m, 10.0f, true);
    EXPECT_FLOAT_EQ(m->GetIndicatorX(), 16.0f);
    for (int i = 0; i < 10; ++i) {
        Feed(m, 20.0f + static_cast<float>(i), false);
        ASSERT_TRUE(m->IsActive()) << i;
    }
    EXPECT_FLOAT_EQ(m->GetIndicatorX(), 35.0f); // held deliveries still move the dot
    Feed(m, 50.0f, false);
    EXPECT_FALSE(m->IsActive());
    EXPECT_FLOAT_EQ(m->GetIndicatorX(), 35.0f);
    Feed(m, 60.0f, false);
    EXPECT_FLOAT_EQ(m->GetIndicatorX(), 35.0f);

    for (int delivery = 1; delivery <= 30; ++delivery) {
        Feed(m, 100.0f, true);
        ASSERT_TRUE(m->IsActive());
        ASSERT_FLOAT_EQ(m->GetIndicatorX(), 35.0f) << delivery;
    }
    Feed(m, 100.0f, true);
    EXPECT_FLOAT_EQ(m->GetIndicatorX(), 106.0f);
    m->onResults({});
    EXPECT_FLOAT_EQ(m->GetIndicatorX(), 106.0f);

    // The first delivery shows its value; then the weight of the new value applies.
    config.smoothValues = true;
    config.smoothingFactor = 0.007f;
    config.displayRange = {0.0f, 1.38f}; // 100 pixels per unit
    Extended* smooth = MakeExtended(config);
    Feed(smooth, 0.0f, true);
    Feed(smooth, 10.0f, true);
    EXPECT_NEAR(smooth->GetIndicatorX(), 6.0f + 7.0f, 1e-3); // 0.07 shown
}

TEST_F(DotReadoutTest, DotColourFollowsValidity)
{
    Extended::Config config;
    config.displayRange = {0.0f, 138.0f};
    Extended* m = MakeExtended(config);
    EXPECT_EQ(Pixel(*Draw(m), 70, 7), Extended::kActiveDotColor);
    Feed(m, 64.0f, true);
    for (int i = 0; i < 11; ++i)
        Feed(m, 64.0f, false);
    EXPECT_EQ(Pixel(*Draw(m), 70, 7), Extended::kInactiveDotColor);
    Feed(m, 64.0f, true);
    EXPECT_EQ(Pixel(*Draw(m), 70, 7), Extended::kActiveDotColor);
}

// A meter whose results are invalid from the start (its measurement cannot run) shows no dot: the
// track and the target band only, not a grey dot at the starting place inside the band (the vocal
// balance meter's ranges). Once it has shown a value it keeps its grey dot there while inactive.
TEST_F(DotReadoutTest, AMeterThatNeverMeasuredShowsNoDot)
{
    Extended::Config config;
    config.displayRange = {-14.75f, 8.25f};
    config.targetRange = {-7.85f, 1.2f};
    config.bandCentreColor = 0x2F2A5B;
    config.bandEdgeColor = 0x2E324B;
    config.bandLineColor = 0x6C47DF;
    config.showTargetRange = true;
    config.targetRangeProvider = [] { return std::optional<value_range<float>>(); };
    Extended* m = MakeExtended(config);
    const auto [a, b] = m->TargetBandPixels();
    ASSERT_LT(a, 64);
    ASSERT_GT(b, 76); // the starting place lies inside the band
    const auto dotPixels = [&] {
        const auto dc = Draw(m);
        int n = 0;
        for (int y = 0; y < 14; ++y)
            for (int x = 0; x < 150; ++x)
                n += Pixel(*dc, x, y) == Extended::kInactiveDotColor || Pixel(*dc, x, y) == Extended::kActiveDotColor;
        return n;
    };
    EXPECT_GT(dotPixels(), 50); // active before any result
    for (int i = 0; i < 40; ++i)
        Feed(m, 0.0f, false);
    EXPECT_FALSE(m->IsActive());
    EXPECT_EQ(dotPixels(), 0);

    for (int i = 0; i < 31; ++i) // the warm-up, then a value shown
        Feed(m, -3.0f, true);
    for (int i = 0; i < 11; ++i)
        Feed(m, 0.0f, false);
    EXPECT_FALSE(m->IsActive());
    EXPECT_GT(dotPixels(), 50);
}

// The band's columns against numpy's interpolation of the two colours, truncated per channel.
TEST_F(DotReadoutTest, BandShadesColumnsFromCentreToEdgeBetweenTwoLines)
{
    Plain::Config config = Plain::CrestFactorConfig(nullptr);
    config.targetRange = {0.0f, 15.0f}; // wide, so the dot covers few columns
    Plain* m = MakePlain(config, 138, 30);
    const auto [a, b] = m->TargetBandPixels();
    const auto dc = Draw(m);
    const std::string script = std::string(XqTest::kNumpyPrelude) +
                               "a, b = L[0]\n"
                               "centre = np.array([0x5C, 0x65, 0x6B]); edge = np.array([0x34, 0x3F, 0x47])\n"
                               "x = np.arange(a + 1, b)\n"
                               "t = np.minimum(np.abs(x - (a + b) / 2) / ((b - a) / 2), 1)[:, None]\n"
                               "c = np.trunc(centre + (edge - centre) * t).astype(int)\n"
                               "out(c[:, 0] * 65536 + c[:, 1] * 256 + c[:, 2])\n";
    const std::vector<double> expected =
        XqTest::RunNumberOracle(script, XqTest::NumberLines({{static_cast<double>(a), static_cast<double>(b)}}));
    ASSERT_EQ(expected.size(), static_cast<std::size_t>(b - a - 1));
    for (int y : {0, 29}) { // rows the dot leaves free
        for (int x = a + 1; x < b; ++x)
            ASSERT_EQ(Pixel(*dc, x, y), static_cast<std::uint32_t>(expected[x - a - 1])) << x << "," << y;
        EXPECT_EQ(Pixel(*dc, a, y), 0x7F8E98u);
        EXPECT_EQ(Pixel(*dc, b, y), 0x7F8E98u);
    }
}

TEST_F(DotReadoutTest, DotIsATwelvePixelDisc)
{
    Extended::Config config;
    config.displayRange = {0.0f, 138.0f};
    Extended* m = MakeExtended(config, 150, 20);
    Feed(m, 44.0f, true); // centre 50: columns 44..55, rows 4..15, the outermost ones blended
    const auto dc = Draw(m);
    for (int i = 45; i <= 54; ++i) {
        EXPECT_EQ(Pixel(*dc, i, 10), Extended::kActiveDotColor) << i;
        EXPECT_EQ(Pixel(*dc, 50, i - 40), Extended::kActiveDotColor) << i;
    }
    for (int edge : {44, 55}) {
        EXPECT_NE(Pixel(*dc, edge, 10), Extended::kBackgroundColor) << edge;
        EXPECT_NE(Pixel(*dc, 50, edge - 40), Extended::kBackgroundColor) << edge;
    }
    for (int outside : {43, 56}) {
        EXPECT_EQ(Pixel(*dc, outside, 10), Extended::kBackgroundColor) << outside;
        EXPECT_EQ(Pixel(*dc, 50, outside - 40), Extended::kBackgroundColor) << outside;
    }
    EXPECT_EQ(Pixel(*dc, 44, 4), Extended::kBackgroundColor); // a disc, not a square
}

TEST_F(DotReadoutTest, BandBoundsOnOnePixelDrawNothingAndOneApartDrawTwoLines)
{
    Extended::Config config;
    config.displayRange = {0.0f, 138.0f};
    config.showTargetRange = true;
    config.bandLineColor = 0xFF0000;
    config.targetRange = {100.0f, 100.2f}; // both on 106
    Extended* same = MakeExtended(config);
    Feed(same, 0.0f, true); // dot out of the way
    EXPECT_EQ(Pixel(*Draw(same), 106, 0), Extended::kBackgroundColor);
    config.targetRange = {100.0f, 101.0f};
    Extended* apart = MakeExtended(config);
    Feed(apart, 0.0f, true);
    const auto dc = Draw(apart);
    EXPECT_EQ(Pixel(*dc, 106, 0), 0xFF0000u);
    EXPECT_EQ(Pixel(*dc, 107, 13), 0xFF0000u);
    EXPECT_EQ(Pixel(*dc, 105, 0), Extended::kBackgroundColor);
    EXPECT_EQ(Pixel(*dc, 108, 0), Extended::kBackgroundColor);
}

// A target-range function moves the band: the extended read-out rounds its bounds, the plain one
// truncates them; an empty function or an empty answer keeps the configured range.
TEST_F(DotReadoutTest, TargetRangeFunctionMovesTheBand)
{
    Extended::Config config;
    config.displayRange = {0.0f, 138.0f};
    config.showTargetRange = true;
    config.targetRange = {30.0f, 10.0f};
    EXPECT_EQ(MakeExtended(config)->TargetBandPixels(), std::make_pair(16, 36));
    config.targetRangeProvider = [] { return std::optional<value_range<float>>(); };
    EXPECT_EQ(MakeExtended(config)->TargetBandPixels(), std::make_pair(16, 36));
    config.targetRangeProvider = [] { return std::optional<value_range<float>>({50.6f, 60.4f}); };
    EXPECT_EQ(MakeExtended(config)->TargetBandPixels(), std::make_pair(57, 66));

    Plain::Config crest = Plain::CrestFactorConfig(nullptr);
    crest.targetRange = {0.0f, 1.0f};
    crest.targetRangeProvider = [] { return std::optional<value_range<float>>({3.0f, 10.0f}); };
    EXPECT_EQ(MakePlain(crest)->TargetBandPixels(), std::make_pair(39, 98)); // 39.6 and 98.4 truncated
    crest.targetRangeProvider = nullptr;
    Plain* plain = MakePlain(crest);
    EXPECT_EQ(plain->TargetBandPixels(), std::make_pair(115, 124)); // 115.2 and 123.6 rounded
    EXPECT_NO_THROW(Draw(plain));
}

TEST_F(DotReadoutTest, LineColorIsStoredAndRedrawsWithoutChangingThePicture)
{
    Extended* m = MakeExtended({});
    EXPECT_EQ(m->GetLineColor(), 0xFAFAFAu);
    const auto before = Draw(m);
    ASSERT_TRUE(m->SetValue<std::uint32_t>(String("Line Color"), 0x123456u));
    EXPECT_EQ(m->GetLineColor(), 0x123456u);
    const auto after = Draw(m);
    for (int x = 0; x < 150; ++x)
        ASSERT_EQ(Pixel(*before, x, 7), Pixel(*after, x, 7)) << x;
}

} // namespace
