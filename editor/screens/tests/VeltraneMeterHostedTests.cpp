#include "canvas/core/tests/WindowFixture.h"
#include "canvas/draw/MemoryDrawContext.h"
#include "canvas/widgets/audio/FreqScale.h"
#include "canvas/widgets/audio/MagScale.h"
#include "dsp/chain/tests/ChainFixture.h"
#include "dsp/chain/tests/StreamedSignal.h"
#include "editor/screens/PlumblineSpectrumView.h"
#include "editor/screens/VeltraneMeter.h"
#include "tools/testsupport/Python.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <sstream>

namespace VeltraneMeterHostedTests {

using XqCore::Private::String;

constexpr int kWidth = 600;
constexpr int kHeight = 175;

// numpy's meter curve of one analysis frame: Hann window scaled to unit power, rfft, 2/n,
// normalised to its peak, the critical-band smoother run up and down, in dB.
std::vector<double> NumpyCurve(const std::vector<float>& period, double fs, int n)
{
    std::ostringstream in;
    in.precision(9);
    for (int i = 0; i < n; ++i)
        in << period[static_cast<std::size_t>(i) % period.size()] << ' ';
    const XqTest::PythonResult r = XqTest::RunPython(R"PY(
import sys
import numpy as np
fs, n = float(sys.argv[1]), int(sys.argv[2])
x = np.array(sys.stdin.read().split(), dtype=np.float32).astype(np.float64)
k = np.arange(n)
w = 0.5 - 0.5 * np.cos(2 * np.pi * k / (n - 1))
w *= np.sqrt(n / np.sum(w * w))
s = np.abs(np.fft.rfft(x * w)) * 2 / n
s /= s.max()
width = fs / n
c = 1 - np.exp(-1 / ((np.arange(len(s)) * width * 0.00437 + 1) * 24.7 / width))
for i in range(1, len(s)):
    s[i] = s[i - 1] + (s[i] - s[i - 1]) * c[i]
for i in range(len(s) - 2, -1, -1):
    s[i] = s[i + 1] + (s[i] - s[i + 1]) * c[i]
print(' '.join(repr(float(v)) for v in 20 * np.log10(s)))
)PY", {std::to_string(fs), std::to_string(n)}, in.str());
    EXPECT_EQ(r.exitCode, 0) << r.err;
    std::istringstream out(r.out);
    std::vector<double> v;
    for (double d = 0; out >> d;)
        v.push_back(d);
    return v;
}

// The plug-in chain streams the comb block by block to the smooth audio streamer; the meter takes
// it from "meter.Smooth Audio Streamer.SmoothAudioDataStream" once per animation frame, and its
// drawn curve lies within a pixel of numpy's curve of the same samples.
TEST(BandMeterHostedThreaded, StreamedSignalIsDrawnWhereNumpyPutsIt)
{
    CanvasTest::Scene scene;
    scene.frame.SetRootWindow(new CanvasTest::TestWindow(&scene.frame, nullptr, "root"));
    ChainTest::StreamingChain chain;
    scene.frame.emplace(String("meter"), chain.MeterNode());

    UI::FreqScale freq(String("Freq Scale"));
    freq.SetLaneCount(1);
    freq.SetRange({20.0f, 20000.0f}, true);
    freq.SetScaleType(UI::FREQ_SCALE_LOG_PLUS_20);
    const float fs = 48000.0f;
    auto* meter = new Veltrane::Meter(&scene.frame, scene.frame.GetRootWindow(), String("Target Curve UI"), freq, fs, 2);
    meter->SetGeometry(0, 0, kWidth, kHeight);
    meter->SetAverageWindowSize(0);
    (void)meter->SetValue<bool>(String("Display spectrum in continuous mode even when target is missing"), true);
    (void)meter->SetValue<unsigned int>(String("Source Curve Color"), 0xFFFFFFFFu);
    (void)meter->SetValue<bool>(String("Ignore source curve color alpha channel"), false);
    (void)meter->SetValue(String("Meter Data Stream Result Delegate"), String(UI::PlumblineSpectrumView::kStreamKeyPath));

    UI::OffscreenMemoryDrawContext dc(String("animation"));
    dc.Resize({kWidth, kHeight}, 1.0f);
    const std::vector<float> comb = ChainTest::PeriodicComb();
    int drawn = 0;
    ChainTest::StreamBlocks(chain, comb, 800, 90, [&] {
        drawn += meter->DrawAnimationFrame(dc, 1.0f / 60.0f, UI::SmoothAnimationWindow::DontSkip).layerOrigin.has_value();
    });
    ASSERT_GT(drawn, 10);
    ASSERT_FALSE(meter->HasNoSignal());

    const std::vector<double> expected = NumpyCurve(comb, fs, 4096);
    ASSERT_EQ(meter->GetMeasuredY().size(), expected.size());
    const auto buffer = dc.GetBuffer();
    int compared = 0;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const float x = meter->GetMeasuredX()[i];
        const double y = meter->GetMagScale().DbToPixel(expected[i], false);
        if (x < 1.0f || x >= kWidth - 1 || y < 1.0 || y >= kHeight - 1)
            continue;
        EXPECT_NEAR(x, freq.HzToPixel(0, static_cast<double>(i) / 2049.0 * 24000.0).first, 1e-3);
        ASSERT_NEAR(meter->GetMeasuredY()[i], y, 1.0) << "bin " << i;
        // The stroke passes there.
        bool lit = false;
        const int column = static_cast<int>(x), row = static_cast<int>(y);
        for (int r = row - 1; r <= row + 1; ++r)
            lit = lit || (buffer->bits[r * buffer->stride + column] >> 24) > 0x40;
        EXPECT_TRUE(lit) << "bin " << i;
        ++compared;
    }
    EXPECT_GT(compared, 300);
}

} // namespace VeltraneMeterHostedTests
