#include "PluginCore/Context/PlumblineContextBase.h"
#include "PluginCore/Plugin/Plugin.h"
#include "canvas/widgets/audio/FreqScale.h"
#include "canvas/widgets/audio/MagScale.h"
#include "controller/BoolParam.h"
#include "controller/FloatParam.h"
#include "controller/KeyValueCoding.h"
#include "dsp/filters/IIRDesign.h"
#include "glass/core/Event.h"
#include "glass/plot/AltSoloController.h"
#include "glass/plot/AltSoloView.h"
#include "glass/plot/CurveView.h"
#include "glass/plot/SpectrumViewServices.h"
#include "glass/plot/tests/PlotTestSupport.h"
#include "tools/corehost/CoreHost.h"
#include "tools/testsupport/IsolatedRegistry.h"
#include "tools/testsupport/Python.h"
#include "tools/testsupport/TempFolder.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

extern "C" std::int32_t PluginCoreCallback(std::uint32_t version, std::uint32_t selector, std::uint32_t thread,
                                           PluginCoreInstance* instance, void* data);

namespace SoloAuditionTests {

namespace {

constexpr float kRate = 48000.0f;
constexpr int kWidth = 800;
constexpr int kHeight = 300;
constexpr std::uint32_t kBlock = 512;

void WriteFloats(const std::string& path, const std::vector<float>& values)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(values.data()), static_cast<std::streamsize>(values.size() * sizeof(float)));
}

// Per line of output: the band's response in dB at the grid's frequencies as scipy computes it from
// the controller's section; then, from the recorded noise (aligned by the instance's latency), the
// output's averaged power spectrum over the input's in dB at the same frequencies.
const char* const kOracle = R"(
import sys, numpy as np
from scipy.signal import sosfreqz
lines = sys.stdin.read().splitlines()
sos = np.array([float(x) for x in lines[0].split()[1:]]).reshape(-1, 6)
f = np.array([float(x) for x in lines[1].split()[1:]])
fs = 48000.0
_, h = sosfreqz(sos, worN=f, fs=fs)
print('S', ' '.join(repr(float(v)) for v in 20 * np.log10(np.abs(h))))
x = np.fromfile(sys.argv[1], dtype=np.float32).astype(float)
y = np.fromfile(sys.argv[2], dtype=np.float32).astype(float)
n = 8192
lag = int(sys.argv[3])
x = x[:len(x) - lag]; y = y[lag:]
w = np.hanning(n)
segments = range(0, len(x) - n + 1, n // 2)
px = sum(np.abs(np.fft.rfft(w * x[s:s + n])) ** 2 for s in segments)
py = sum(np.abs(np.fft.rfft(w * y[s:s + n])) ** 2 for s in segments)
bins = np.fft.rfftfreq(n, 1 / fs)
print('M', ' '.join(repr(float(v)) for v in np.interp(f, bins, 10 * np.log10(py / px))))
)";

} // namespace

// An instance made through the core's entry as a host makes it; the alt-solo view's controller
// over the value tree's "dsp.Alt Solo". An Alt-press on the view sets the band from the scales and
// switches it on; white noise that the host then plays through the instance comes out as the
// band the view draws.
TEST(SoloAuditionThreaded, AnAltPressAuditionsTheBandThatTheInstanceThenFilters)
{
    XqTest::IsolatedRegistryRoots();
    CoreHost host(&PluginCoreCallback, "/opt/test/libVeltraneCore.so", std::cout);
    CoreHost::Instance instance(host, kRate, 2);
    auto* plugin = dynamic_cast<Plugin*>(FromCoreInstance(instance.Handle()));
    ASSERT_NE(plugin, nullptr);
    auto* context = dynamic_cast<Context::PlumblineContextBase*>(plugin->GetContext());
    ASSERT_NE(context, nullptr);
    const Controller::KeyValueCoding& tree = *context->GetValueTree();
    const Controller::KeyValueCoding* node = Controller::FindKeyValueCoding(tree, "dsp.Alt Solo");
    ASSERT_NE(node, nullptr);
    const std::shared_ptr<Glass::AltSoloController> controller = Glass::AltSoloController::Create(*node);
    ASSERT_NE(controller, nullptr);
    EXPECT_EQ(controller->freq, Controller::GetParam<Controller::FloatParam>(tree, "dsp.Alt Solo.Alt Solo Freq"));
    EXPECT_EQ(controller->gain, Controller::GetParam<Controller::FloatParam>(tree, "dsp.Alt Solo.Alt Solo Gain"));
    EXPECT_EQ(controller->q, Controller::GetParam<Controller::FloatParam>(tree, "dsp.Alt Solo.Alt Solo Q"));
    EXPECT_EQ(controller->active, Controller::GetParam<Controller::BoolParam>(tree, "dsp.Alt Solo.Alt Solo Active"));

    UI::FreqScale freqScale{"f"};
    PlotTest::SetUpFrequencyScale(freqScale, kWidth, kRate);
    UI::MagScale magScale{"m"};
    PlotTest::SetUpMagScale(magScale, kHeight, -30.0f, 30.0f);
    auto services = std::make_shared<Glass::SpectrumViewServices>(&freqScale, &magScale, kRate);
    auto view = Glass::View::Make<Glass::AltSoloView>(Glass::View::Rect(0, 0, kWidth, kHeight));
    view->Initialize(services, controller);

    // The press sets the band: the frequency at x, the gain at y (10 dB up here), Active on.
    const float x = 430.0f, y = 100.0f;
    Glass::CompositeEvent<Glass::MouseEvent, Glass::ModifierEvent> press{
        Glass::MouseEvent{{x, y}, 1, 0, 1}, Glass::ModifierEvent{Glass::KeyModifierBit(Glass::KeyModifier::OPTION)}};
    view->MouseDown(press);
    ASSERT_FALSE(press.ignored);
    EXPECT_FLOAT_EQ(controller->GetFrequency(), services->PixelToFreq(x));
    EXPECT_FLOAT_EQ(controller->GetGain(), services->PixelToMag(y));
    EXPECT_TRUE(controller->IsActive());
    EXPECT_TRUE(controller->active->GetValue());
    const std::vector<Glass::CurveView::Point> points = view->GetCurve()->GetPoints();
    ASSERT_GT(points.size(), 10u);

    // Noise played as the host plays it, the instance given its idle time after every block; the
    // first second lets the band's change settle.
    std::mt19937 random(7);
    std::normal_distribution<float> noise(0.0f, 0.1f);
    std::vector<float> played, heard;
    std::vector<float> left(kBlock), right(kBlock);
    float* channels[2] = {left.data(), right.data()};
    constexpr int kSettle = 94, kRecord = 375;
    for (int b = 0; b < kSettle + kRecord; ++b) {
        for (std::uint32_t i = 0; i < kBlock; ++i)
            left[i] = right[i] = noise(random);
        if (b >= kSettle)
            played.insert(played.end(), left.begin(), left.end());
        instance.ProcessBlock(channels, kBlock, static_cast<double>(b) * kBlock);
        plugin->onIdle();
        if (b >= kSettle)
            heard.insert(heard.end(), left.begin(), left.end());
    }

    XqTest::TempFolder temp;
    WriteFloats(temp.Join("in.f32"), played);
    WriteFloats(temp.Join("out.f32"), heard);
    DSP::IIRDesign design(kRate);
    const DSP::FilterResponse::Filter band = controller->MakeBandFilterAlways(design);
    const std::vector<double> grid(services->GetGrid().begin(), services->GetGrid().end());
    ASSERT_EQ(grid.size(), static_cast<std::size_t>(kWidth));
    const std::vector<std::vector<double>> rows =
        PlotTest::NumberRows(kOracle, PlotTest::Line({band.sections.begin(), band.sections.end()}) + PlotTest::Line(grid),
                             {temp.Join("in.f32"), temp.Join("out.f32"), std::to_string(instance.LatencySamples())});
    ASSERT_EQ(rows.size(), 2u);
    const std::vector<double>& designed = rows[0];
    const std::vector<double>& measured = rows[1];
    ASSERT_EQ(designed.size(), grid.size());
    ASSERT_EQ(measured.size(), grid.size());

    // The curve's vertices are the designed band within half a pixel; across the passband (within
    // 3 dB of the peak) the instance's output is the drawn line within 0.5 dB.
    const double peak = *std::max_element(designed.begin(), designed.end());
    EXPECT_NEAR(peak, controller->GetGain(), 0.05);
    for (const Glass::CurveView::Point& p : points) {
        const auto column = static_cast<std::size_t>(p.x);
        ASSERT_LT(column, grid.size());
        EXPECT_NEAR(p.y, services->MagToPixel(static_cast<float>(designed[column])), 0.5f) << column;
    }
    int inBand = 0;
    for (std::size_t column = 0; column < grid.size(); ++column) {
        if (designed[column] < peak - 3.0)
            continue;
        const float at = static_cast<float>(column);
        const auto next = std::find_if(points.begin(), points.end(), [at](const auto& p) { return p.x >= at; });
        ASSERT_NE(next, points.end());
        float drawn = next->y;
        if (next != points.begin() && next->x > at) {
            const auto& before = *std::prev(next);
            drawn = before.y + (next->y - before.y) * (at - before.x) / (next->x - before.x);
        }
        ++inBand;
        EXPECT_NEAR(measured[column], services->PixelToMag(drawn), 0.5) << "at " << grid[column] << " Hz";
    }
    EXPECT_GT(inBand, 20) << "the passband spans a few dozen columns";

    // The release ends the audition: the instance plays the noise through unchanged again.
    Glass::CompositeEvent<Glass::MouseEvent, Glass::ModifierEvent> release{Glass::MouseEvent{{x, y}, 0, 0, 0},
                                                                            Glass::ModifierEvent{}};
    view->MouseUp(release);
    EXPECT_FALSE(controller->active->GetValue());
    double worst = 0.0;
    for (int b = 0; b < 20; ++b) {
        std::vector<float> in(kBlock);
        for (std::uint32_t i = 0; i < kBlock; ++i)
            in[i] = left[i] = right[i] = noise(random);
        instance.ProcessBlock(channels, kBlock, static_cast<double>(kSettle + kRecord + b) * kBlock);
        plugin->onIdle();
        for (std::uint32_t i = 0; b >= 2 && i < kBlock; ++i)
            worst = std::max(worst, static_cast<double>(std::abs(left[i] - in[i])));
    }
    EXPECT_LT(worst, 1e-6);
}

} // namespace SoloAuditionTests
