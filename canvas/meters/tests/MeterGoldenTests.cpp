#include "FakeProvider.h"
#include "canvas/core/tests/WindowFixture.h"
#include "canvas/draw/MemoryDrawContext.h"
#include "canvas/draw/tests/GoldenImage.h"
#include "canvas/meters/ExtendedSingleValueMeterUI.h"
#include "canvas/meters/LevelIndicator.h"
#include "canvas/meters/SingleValueMeter.h"
#include "canvas/meters/SingleValueReadout.h"
#include "canvas/widgets/Text.h"
#include "canvas/widgets/tests/RealFontScene.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

namespace {

using XqCore::Private::String;

// Each meter at silence, at a steady tone 6 dB below full scale and at full scale, side by side.
constexpr std::array<float, 3> kAmplitudes = {0.0f, 0.5f, 1.0f};

struct MeterGoldens : ::testing::Test {
    CanvasTest::Scene scene;

    static std::unique_ptr<UI::OffscreenMemoryDrawContext> Canvas(int width, int height)
    {
        auto dc = std::make_unique<UI::OffscreenMemoryDrawContext>(String("golden"));
        dc->Resize({width, height}, 1.0f);
        dc->FillRect({0, width - 1, 0, height - 1}, UI::DrawContext::DrawMode::Fill, 0x101010, 255);
        return dc;
    }
    // Windows draw at their place in the frame.
    static void DrawAt(UI::DrawContext& dc, UI::Window* window, int x, int y = 0)
    {
        window->SetPosition(x, y);
        UI::DrawWindow(dc, window);
    }
};

TEST_F(MeterGoldens, SingleValueBarsAndTicks)
{
    auto dc = Canvas(3 * 24, 64);
    for (int bar = 0; bar < 2; ++bar) {
        for (std::size_t i = 0; i < kAmplitudes.size(); ++i) {
            auto* meter = new UI::SingleValueMeter(&scene.frame, String("Gain"));
            meter->SetParent(scene.frame.GetRootWindow());
            Util::PropertyHolder& p = *meter;
            p.SetValue<bool>(String("Convert result to dB"), true);
            p.SetValue<float>(String("Start Value"), -60.0f);
            p.SetValue<std::uint32_t>(String("Track Color"), 0xFF30343Au);
            p.SetValue<std::uint32_t>(String("Tick Color"), bar == 0 ? 0xFF3FC060u : 0xFFE0C020u);
            meter->SetGeometry(0, 0, 10, 64);
            meter->SetRange({-60.0f, 6.0f});
            meter->SetIsBarNotTick(bar == 0);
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
        config.targetRange = {-12.0f, -3.0f};
        auto* meter = new UI::ExtendedSingleValueMeterUI(&scene.frame, scene.frame.GetRootWindow(),
                                                         String("Balance"), config);
        meter->SetGeometry(0, 0, 120, 18);
        Plumbline::ExtendedSingleValueResult r;
        r.isValid = kAmplitudes[i] > 0.0f;
        r.fValue = 20.0f * std::log10(std::max(kAmplitudes[i], 1e-20f));
        for (int update = 0; update < 12; ++update) // silence dims after the hold
            meter->onResults({&r});
        DrawAt(*dc, meter, 0, static_cast<int>(i) * 20);
    }
    XqTest::CompareWithGolden("marker-meters.png", *dc, 1);
}

// Readouts in a real face: "-Inf", "-6.0 dB" and "0.0 dB".
using ReadoutGolden = WidgetTest::RealFontScene;

TEST_F(ReadoutGolden, ReadoutsAtSilenceToneAndFullScale)
{
    MeterViewTest::FakeProvider<DSP::Meter::SingleValueResult> provider;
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
        readout->BindOnly(nullptr, String("Single Value"));
    }
    auto dc = WidgetTest::DrawInto(root, {70, 60});
    XqTest::CompareWithGolden("readouts.png", *dc, 24);
    delete root;
}

} // namespace
