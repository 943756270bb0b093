/*
 * Renders the meter windows into an off-screen canvas, at silence, half amplitude and full scale
 * or with different target bands, and compares the pixels with stored PNG images. A test prepares
 * a canvas, builds one window per cell of a grid, hands it a value, draws it at its cell and
 * compares the finished canvas. The value has to arrive before the draw, since the canvas keeps
 * only what was painted at that moment. The dot read-outs are also compared at double scale,
 * against images of their own.
 */
#include "FakeProvider.h"
#include "canvas/core/tests/WindowFixture.h"
#include "canvas/draw/MemoryDrawContext.h"
#include "canvas/draw/tests/GoldenImage.h"
#include "canvas/meters/ExtendedSingleValueMeterUI.h"
#include "canvas/meters/LevelIndicator.h"
#include "canvas/meters/SingleValueMeter.h"
#include "canvas/meters/SingleValueMeterUI.h"
#include "canvas/meters/SingleValueReadout.h"
#include "canvas/widgets/Text.h"
#include "canvas/widgets/tests/RealFontScene.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <optional>

namespace {

using XqCore::Private::String;

// Each meter at silence, at a steady tone 6 dB below full scale and at full scale, side by side.
constexpr std::array<float, 3> kAmplitudes = {0.0f, 0.5f, 1.0f};

// gtest builds a new fixture, and so a new scene with its frame and root window, for each test; no
// meter carries over from one image to another.
struct MeterGoldens : ::testing::Test {
    CanvasTest::Scene scene;

    static std::unique_ptr<UI::OffscreenMemoryDrawContext> Canvas(int width, int height, float scale = 1.0f)
    {
        auto dc = std::make_unique<UI::OffscreenMemoryDrawContext>(String("golden"));
        dc->Resize({width, height}, scale);
        // The rectangle is left, right, top, bottom with both ends included, hence the minus ones:
        // a 72 by 64 canvas is filled with {0, 71, 0, 63}. The opaque fill gives translucent meter
        // parts a fixed background to blend with.
        dc->FillRect({0, width - 1, 0, height - 1}, UI::DrawContext::DrawMode::Fill, 0x101010, 255);
        return dc;
    }
    // Windows draw at their place in the frame.
    static void DrawAt(UI::DrawContext& dc, UI::Window* window, int x, int y = 0)
    {
        // This replaces the position given to SetGeometry and leaves the size alone, which is why
        // the tests pass 0, 0 there.
        window->SetPosition(x, y);
        UI::DrawWindow(dc, window);
    }
};

TEST_F(MeterGoldens, SingleValueBarsAndTicks)
{
    auto dc = Canvas(3 * 24, 64);
    // The first pass draws bars at x = 0, 24 and 48, the second draws ticks 12 pixels to the right
    // of each. Meters are 10 wide, so 2 pixels of background separate neighbours.
    for (int bar = 0; bar < 2; ++bar) {
        for (std::size_t i = 0; i < kAmplitudes.size(); ++i) {
            auto* meter = new UI::SingleValueMeter(&scene.frame, String("Gain"));
            meter->SetParent(scene.frame.GetRootWindow());
            // Properties are set through the base class because the meter's own SetValue takes a
            // reading, as the call further down does.
            Util::PropertyHolder& p = *meter;
            p.SetValue<bool>(String("Convert result to dB"), true);
            p.SetValue<float>(String("Start Value"), -60.0f);
            p.SetValue<std::uint32_t>(String("Track Color"), 0xFF30343Au);
            p.SetValue<std::uint32_t>(String("Tick Color"), bar == 0 ? 0xFF3FC060u : 0xFFE0C020u);
            meter->SetGeometry(0, 0, 10, 64);
            meter->SetRange({-60.0f, 6.0f});
            meter->SetIsBarNotTick(bar == 0);
            // The meter gets the linear amplitude and converts it itself: 0.5 becomes about -6.02
            // dB, which is 53.98 of the range's 66 dB, or 82 percent of the way up.
            meter->SetValue(kAmplitudes[i]);
            DrawAt(*dc, meter, static_cast<int>(i) * 24 + bar * 12);
        }
    }
    XqTest::CompareWithGolden("single-value-meters.png", *dc, 1);
}

TEST_F(MeterGoldens, LevelIndicatorColours)
{
    auto dc = Canvas(3 * 12, 12);
    for (std::size_t i = 0; i < kAmplitudes.size(); ++i) {
        auto* indicator = new UI::LevelIndicator(&scene.frame, scene.frame.GetRootWindow(), String("Level"));
        indicator->SetGeometry(0, 0, 10, 12);
        // The indicator takes decibels, so the conversion happens here. The floor of 1e-20 keeps
        // log10 away from zero: silence becomes a finite -400 dB instead of minus infinity.
        indicator->SetLevel(20.0f * std::log10(std::max(kAmplitudes[i], 1e-20f)));
        DrawAt(*dc, indicator, static_cast<int>(i) * 12);
    }
    XqTest::CompareWithGolden("level-indicators.png", *dc, 1);
}

TEST_F(MeterGoldens, MarkerWindowWithBand)
{
    auto dc = Canvas(120, 3 * 20);
    for (std::size_t i = 0; i < kAmplitudes.size(); ++i) {
        UI::ExtendedSingleValueMeterUI::Config config;
        config.displayRange = {-30.0f, 6.0f};
        config.showTargetRange = true;
        // The tone's -6.02 dB falls inside this band and full scale's 0 dB falls above it, so the
        // image holds a marker in both places.
        config.targetRange = {-12.0f, -3.0f};
        auto* meter = new UI::ExtendedSingleValueMeterUI(&scene.frame, scene.frame.GetRootWindow(),
                                                         String("Balance"), config);
        meter->SetGeometry(0, 0, 120, 18);
        Plumbline::ExtendedSingleValueResult r;
        // Only the silent row is marked invalid; the other two differ in value alone.
        r.isValid = kAmplitudes[i] > 0.0f;
        r.fValue = 20.0f * std::log10(std::max(kAmplitudes[i], 1e-20f));
        for (int update = 0; update < 12; ++update) // silence dims after the hold
            meter->onResults({&r});
        DrawAt(*dc, meter, 0, static_cast<int>(i) * 20);
    }
    XqTest::CompareWithGolden("marker-meters.png", *dc, 1);
}

// The dot read-outs in their rows: with the current target's range, with no target (the band at
// the configured range) and with the band turned off.
enum class Band { Target, NoTarget, Off };
constexpr std::array<Band, 3> kBands = {Band::Target, Band::NoTarget, Band::Off};

// A template because the two read-out classes have separate Config types that share these two
// fields. The flag alone turns the band off; the provider is still set then, and returns no range.
template <class Config> void ApplyBand(Config& config, Band band, value_range<float> target)
{
    config.showTargetRange = band != Band::Off;
    // The range is captured by value since the meter may call the provider after this function has
    // returned.
    if (band == Band::Target)
        config.targetRangeProvider = [target] { return std::optional<value_range<float>>(target); };
    else
        config.targetRangeProvider = [] { return std::optional<value_range<float>>(); };
}

TEST_F(MeterGoldens, CrestFactorReadout)
{
    for (float scale : {1.0f, 2.0f}) {
        auto dc = Canvas(138, 3 * 16, scale);
        for (std::size_t row = 0; row < kBands.size(); ++row) {
            UI::SingleValueMeterUI::Config config = UI::SingleValueMeterUI::CrestFactorConfig(nullptr);
            ApplyBand(config, kBands[row], {2.0f, 6.0f});
            auto* meter = new UI::SingleValueMeterUI(&scene.frame, scene.frame.GetRootWindow(),
                                                     String("Crest Factor Meter"), config);
            meter->SetGeometry(0, 0, 138, 12);
            DSP::Meter::SingleValueResult r;
            // A reading of 8 lies above the target of 2 to 6, so the dot and the target band do
            // not cover each other's centre.
            r.fValue = 8.0f;
            meter->onResults({&r});
            DrawAt(*dc, meter, 0, static_cast<int>(row) * 16);
        }
        XqTest::CompareWithGolden(scale == 1.0f ? "crest-readout.png" : "crest-readout@2x.png", *dc, 1);
    }
}

// The tray's vocal, loudness and correlation meters side by side.
TEST_F(MeterGoldens, TrayReadouts)
{
    using Config = UI::ExtendedSingleValueMeterUI::Config;
    // Builds a config from the values in which the three meters differ. The target given here is
    // the configured range, which the band falls back to when there is no current target.
    auto make = [](const char* name, value_range<float> display, value_range<float> target, std::uint32_t centre,
                   std::uint32_t edge, std::uint32_t line, bool invert, float factor, bool perceptual) {
        Config c;
        c.resultName = String(name);
        c.displayRange = display;
        c.targetRange = target;
        c.bandCentreColor = centre;
        c.bandEdgeColor = edge;
        c.bandLineColor = line;
        c.invertDirection = invert;
        // ApplyBand overwrites this for each row, so it does not decide what the image shows.
        c.showTargetRange = true;
        c.smoothValues = true;
        c.smoothingFactor = factor;
        c.perceptualCurve = perceptual;
        return c;
    };
    // The current targets differ from the configured ranges on purpose of the comparison: Loudness
    // has 7 to 14 against 5.5 to 12.5, so the first two rows would look alike if the provider were
    // ignored.
    const struct {
        Config config;
        value_range<float> currentTarget;
        float value;
    } meters[] = {
        {make("Vocal Balance", {-14.75f, 8.25f}, {-7.85f, 1.2f}, 0x2F2A5B, 0x2E324B, 0x6C47DF, false, 0.015f, false),
         {-10.0f, -2.0f}, -3.0f},
        {make("Loudness", {0.0f, 18.0f}, {5.5f, 12.5f}, 0x7B5728, 0x433F35, 0xB36E1B, true, 0.05f, false),
         {7.0f, 14.0f}, 9.0f},
        {make("Correlation", {0.3f, 1.0f}, {0.59f, 0.88f}, 0x18818B, 0x23454D, 0x09B2DE, true, 0.015f, true),
         {0.5f, 0.75f}, 0.8f},
    };
    for (float scale : {1.0f, 2.0f}) {
        auto dc = Canvas(3 * 160, 3 * 18, scale);
        for (std::size_t row = 0; row < kBands.size(); ++row) {
            for (std::size_t col = 0; col < std::size(meters); ++col) {
                // Each row works on a copy, as ApplyBand changes the config and the table is used
                // again for the next row and scale.
                Config config = meters[col].config;
                ApplyBand(config, kBands[row], meters[col].currentTarget);
                auto* meter = new UI::ExtendedSingleValueMeterUI(&scene.frame, scene.frame.GetRootWindow(),
                                                                 config.resultName, config);
                meter->SetGeometry(0, 0, 150, 14);
                Plumbline::ExtendedSingleValueResult r;
                r.fValue = meters[col].value;
                meter->onResults({&r});
                DrawAt(*dc, meter, static_cast<int>(col) * 160, static_cast<int>(row) * 18);
            }
        }
        XqTest::CompareWithGolden(scale == 1.0f ? "tray-readouts.png" : "tray-readouts@2x.png", *dc, 1);
    }
}

// Readouts in a real face: "-Inf", "-6.0 dB" and "0.0 dB".
using ReadoutGolden = WidgetTest::RealFontScene;

TEST_F(ReadoutGolden, ReadoutsAtSilenceToneAndFullScale)
{
    MeterViewTest::FakeProvider<DSP::Meter::SingleValueResult> provider;
    // The root covers 70 by 60 pixels, again with inclusive edges, which is room for three
    // readouts of 20 rows each.
    auto* root = new CanvasTest::TestWindow(&s.frame, nullptr, "root", UI::Rect{0, 69, 0, 59}, 0xff283038u);
    for (std::size_t i = 0; i < kAmplitudes.size(); ++i) {
        auto* readout = new UI::SingleValueReadout(&s.frame, nullptr, String("Level"));
        readout->SetParent(root);
        readout->SetGeometry(0, static_cast<int>(i) * 20, 70, 20);
        readout->GetTextChild()->SetHeight(18);
        readout->SetValue<std::uint32_t>(String("Text Color"), 0xFFE0E8F0u);
        readout->BindOnly(&provider, String("Single Value"));
        DSP::Meter::SingleValueResult r;
        r.fValue = kAmplitudes[i];
        provider.Post({&r});
        // All three readouts share one provider, so each is unbound after its result. Otherwise
        // the next Post would also reach the earlier readouts, and all would end up showing full
        // scale.
        readout->BindOnly(nullptr, String("Single Value"));
    }
    auto dc = WidgetTest::DrawInto(root, {70, 60});
    XqTest::CompareWithGolden("readouts.png", *dc, 24);
    delete root;
}

} // namespace
