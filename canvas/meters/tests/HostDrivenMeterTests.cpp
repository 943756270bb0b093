#include "canvas/controls/Box.h"
#include "canvas/core/tests/WindowFixture.h"
#include "canvas/draw/DIBSection.h"
#include "canvas/draw/MemoryDrawContext.h"
#include "canvas/meters/ExtendedSingleValueMeterUI.h"
#include "canvas/meters/SingleValueMeter.h"
#include "canvas/meters/SingleValueMeterUI.h"
#include "canvas/meters/SingleValueReadout.h"
#include "canvas/widgets/Text.h"
#include "dsp/chain/DSPSet.h"
#include "dsp/chain/OnnxRuntimeLocation.h"
#include "dsp/chain/Transform.h"
#include "dsp/chain/tests/ChainFixture.h"
#include "dsp/host/MeterSet.h"
#include "controller/BoolParam.h"
#include "controller/FloatParam.h"
#include "tools/testsupport/NumpyOracle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <optional>
#include <vector>

namespace {

using XqCore::Private::String;

constexpr std::uint32_t kBlock = 512;

// The plug-in's whole chain driven as a host drives it: the transform processes a generated stereo
// signal block by block and the UI side services the command queues after each block, which is
// when the meter results reach the windows bound to them by key path.
struct HostDrivenMetersThreaded : ::testing::Test {
    HostDrivenMetersThreaded()
    {
        DSP::SetOnnxRuntimeLibraryPath("");
        plugin.host.SetInSetupState(true);
        transform = std::make_unique<DSP::Transform>(&plugin);
        plugin.host.SetInSetupState(false);
        scene.frame.emplace(String("meter"), Controller::KVCAny(static_cast<Controller::KVCObject*>(
                                                 transform->GetDSPSet()->GetMeterSet())));
        scene.frame.emplace(String("dsp"),
                            Controller::KVCAny(static_cast<Controller::KVCObject*>(transform->GetDSPSet())));
    }

    // A sine of `amplitude` (0: silence) through `blocks` host blocks; `afterEach` runs after the
    // UI side has taken each block's results.
    template <class F> void Play(float amplitude, int blocks, F afterEach)
    {
        Play([amplitude](double t) { return amplitude * std::sin(2.0 * std::numbers::pi * 997.0 * t); }, blocks,
             afterEach);
    }
    template <class S, class F> void Play(S signal, int blocks, F afterEach)
    {
        std::vector<float> left(kBlock), right(kBlock);
        for (int b = 0; b < blocks; ++b) {
            for (std::uint32_t i = 0; i < kBlock; ++i) {
                const double t = static_cast<double>(m_position + i) / 48000.0;
                left[i] = right[i] = static_cast<float>(signal(t));
            }
            m_position += kBlock;
            played.insert(played.end(), left.begin(), left.end());
            float* channels[2] = {left.data(), right.data()};
            {
                DSP::ProcessCallScope call(plugin.host, nullptr);
                transform->ProcessSubBlock(kBlock, channels);
            }
            transform->GetDSPSet()->ServiceCommandQueues();
            afterEach();
        }
    }

    template <class R> DSP::Meter::MeterResultProvider<R>* Provider(const char* path)
    {
        return scene.frame.LookupKeyPath(path).GetAs<DSP::Meter::MeterResultProvider<R>>();
    }

    static std::uint32_t Pixel(const UI::OffscreenMemoryDrawContext& dc, int x, int y)
    {
        const auto b = dc.GetBuffer();
        return b->bits[y * b->stride + x] & 0xFFFFFFu;
    }

    CanvasTest::Scene scene;
    ChainTest::FakePlugin plugin;
    std::unique_ptr<DSP::Transform> transform;
    std::uint64_t m_position = 0;
    std::vector<float> played;
};

// Every value the provider delivers, read beside the windows.
template <class R> struct LastValue : Trackable {
    explicit LastValue(DSP::Meter::MeterResultProvider<R>* provider)
    {
        provider->resultsSignal.Connect(*this, [this](boost::any*, const std::vector<R*>& batch) {
            value = batch.back()->fValue;
            if constexpr (std::is_same_v<R, Plumbline::ExtendedSingleValueResult>)
                valid = batch.back()->isValid;
            ++batches;
        });
    }
    std::optional<float> value;
    bool valid = true;
    int batches = 0;
};

TEST_F(HostDrivenMetersThreaded, CrestFactorBarAndReadoutShowTheMetersResult)
{
    const char* path = "meter.Crest Factor Meter.Crest Factor Stream";
    ASSERT_NE(Provider<DSP::Meter::SingleValueResult>(path), nullptr);
    auto* meter = new UI::SingleValueMeter(&scene.frame, String("Crest"));
    meter->SetParent(scene.frame.GetRootWindow());
    meter->SetGeometry(0, 0, 9, 101);
    meter->SetRange({0.0f, 4.0f});
    Util::PropertyHolder& properties = *meter;
    properties.SetValue<std::uint32_t>(String("Track Color"), 0xFF202020u);
    properties.SetValue(String("Single Value Result Delegate"), String(path));
    auto* readout = new UI::SingleValueReadout(&scene.frame, nullptr, String("Crest Readout"));
    readout->SetParent(scene.frame.GetRootWindow());
    readout->SetValue<bool>(String("Convert result to dB"), false);
    readout->SetValue(String("Single Value Result Delegate"), String(path));
    LastValue<DSP::Meter::SingleValueResult> seen(Provider<DSP::Meter::SingleValueResult>(path));

    UI::OffscreenMemoryDrawContext dc(String("meter"));
    dc.Resize({9, 101}, 1.0f);
    int checked = 0;
    // Low enough for the meter's low band, with a peak 1.9 dB over the sine-calibrated RMS, so
    // that the bar grows from 0 while the meter's running median fills.
    const auto tone = [](double t) {
        const double w = 2.0 * std::numbers::pi * 60.0 * t;
        return 0.4 * (std::sin(w) - 0.3 * std::sin(3.0 * w));
    };
    Play(tone, 700, [&] {
        if (!seen.value)
            return;
        ASSERT_FLOAT_EQ(meter->GetValue(), *seen.value);
        EXPECT_EQ(readout->GetTextChild()->GetText(), readout->FormatValue(*seen.value));
        dc.Clear();
        UI::DrawWindow(dc, meter);
        // The bar's top row: value / 4 of 100 rows up from the bottom row, rounded half away.
        const double v = std::clamp(static_cast<double>(*seen.value), 0.0, 4.0);
        const int top = 100 - static_cast<int>(std::floor(v / 4.0 * 100.0 + 0.5));
        if (top == 100)
            return; // a bar of no height is invisible
        EXPECT_EQ(Pixel(dc, 4, top), 0xFFAA00u) << *seen.value;
        EXPECT_EQ(Pixel(dc, 4, top - 1), 0x202020u) << *seen.value;
        ++checked;
    });
    EXPECT_GT(seen.batches, 50);
    EXPECT_GT(checked, 50);
}

TEST_F(HostDrivenMetersThreaded, LoudnessMarkerSitsAtTheMetersResultAndDimsInSilence)
{
    const char* path = "meter.Loudness Meter.Loudness";
    ASSERT_NE(Provider<Plumbline::ExtendedSingleValueResult>(path), nullptr);
    UI::ExtendedSingleValueMeterUI::Config config;
    config.displayRange = {0.0f, 24.0f};
    config.resultName = String("Loudness");
    auto* meter = new UI::ExtendedSingleValueMeterUI(&scene.frame, scene.frame.GetRootWindow(), String("Loudness"), config);
    meter->SetGeometry(0, 0, 200, 20);
    meter->SetValue(String("Loudness Result Delegate"), String(path));
    LastValue<Plumbline::ExtendedSingleValueResult> seen(Provider<Plumbline::ExtendedSingleValueResult>(path));

    UI::OffscreenMemoryDrawContext dc(String("marker"));
    dc.Resize({200, 20}, 1.0f);
    int checked = 0;
    Play(0.5f, 300, [&] {
        if (!seen.value || !seen.valid)
            return;
        // (value - 0) / 24 of the 188 pixels from 6, clamped.
        const double expected = std::clamp(*seen.value / 24.0 * 188.0 + 6.0, 6.0, 194.0);
        ASSERT_NEAR(meter->GetIndicatorX(), expected, 1e-3);
        dc.Clear();
        UI::DrawWindow(dc, meter);
        const int x = static_cast<int>(std::floor(expected + 0.5));
        EXPECT_EQ(Pixel(dc, x, 10), UI::ExtendedSingleValueMeterUI::kActiveDotColor);
        EXPECT_EQ(Pixel(dc, x - 8, 10), UI::ExtendedSingleValueMeterUI::kBackgroundColor);
        EXPECT_EQ(Pixel(dc, x + 7, 10), UI::ExtendedSingleValueMeterUI::kBackgroundColor);
        ++checked;
    });
    EXPECT_GT(checked, 50);
    EXPECT_TRUE(meter->IsActive());
    Play(0.0f, 200, [] {});
    EXPECT_FALSE(seen.valid);
    EXPECT_FALSE(meter->IsActive());
}

// The crest read-out as the spectrum pane binds it, fed by the core's crest-factor meter: after the
// meter's level smoother and running median have settled, the dot sits where the crest factor that
// numpy computes from the same samples puts it, within a pixel.
TEST_F(HostDrivenMetersThreaded, CrestReadoutDotSitsAtNumpysCrestFactor)
{
    auto* readout = new UI::SingleValueMeterUI(&scene.frame, scene.frame.GetRootWindow(), String("Crest Factor Meter"),
                                               UI::SingleValueMeterUI::CrestFactorConfig(nullptr));
    readout->SetGeometry(54, 33, 138, 12);
    readout->SetValue(String("Crest Factor Result Delegate"), String("meter.Crest Factor Meter.Crest Factor Stream"));
    readout->SetValue(String("Crossover Enable Controller"), String("dsp.Crest Factor Meter.Use Crossover"));
    ASSERT_NE(readout->GetCrossoverEnableParam(), nullptr);
    // The whole band is measured, and the peak falls slowly, so the held peak of a tone loses
    // little between its crests.
    readout->GetCrossoverEnableParam()->SetValue(false);
    auto* fall = scene.frame.LookupKeyPath("dsp.Crest Factor Meter.Peak Fall Time").GetAs<Controller::FloatParam>();
    ASSERT_NE(fall, nullptr);
    fall->SetValue(1.0f);

    // Four in-phase harmonics of 150 Hz: a crest factor of about 6 dB over a sine's.
    const auto tone = [](double t) {
        double x = 0.0;
        for (int k = 1; k <= 4; ++k)
            x += 0.2 * std::cos(2.0 * std::numbers::pi * 150.0 * k * t);
        return x;
    };
    std::vector<float> positions;
    const int settle = 6 * 48000 / static_cast<int>(kBlock);
    int block = 0;
    Play(tone, settle + 200, [&] {
        if (++block > settle)
            positions.push_back(readout->GetIndicatorX());
    });
    const std::vector<float> settled(played.begin() + static_cast<std::ptrdiff_t>(settle) * kBlock, played.end());
    const std::string script = std::string(XqTest::kNumpyPrelude) +
                               "x = L[0]\n"
                               "crest = 20 * np.log10(np.max(np.abs(x)) / (np.sqrt(2) * np.sqrt(np.mean(x * x))))\n"
                               "out([crest, 6 + (crest - 14) / (-1 - 14) * (138 - 12)])\n";
    const std::vector<double> oracle =
        XqTest::RunNumberOracle(script, XqTest::NumberLines({std::vector<double>(settled.begin(), settled.end())}));
    ASSERT_EQ(oracle.size(), 2u);
    EXPECT_NEAR(oracle[0], 6.02, 0.1);
    ASSERT_FALSE(positions.empty());
    for (float x : positions)
        ASSERT_NEAR(x, oracle[1], 1.0);

    UI::OffscreenMemoryDrawContext dc(String("crest"));
    dc.Resize({138, 12}, 1.0f);
    readout->SetPosition(0, 0);
    UI::DrawWindow(dc, readout);
    const int x = static_cast<int>(std::floor(oracle[1] + 0.5));
    EXPECT_EQ(Pixel(dc, x, 6), UI::ExtendedSingleValueMeterUI::kActiveDotColor);
    EXPECT_NE(Pixel(dc, x - 8, 6), UI::ExtendedSingleValueMeterUI::kActiveDotColor);
    EXPECT_NE(Pixel(dc, x + 8, 6), UI::ExtendedSingleValueMeterUI::kActiveDotColor);
    delete readout;
}

} // namespace
