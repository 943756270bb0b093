#include "canvas/draw/MemoryDrawContext.h"
#include "canvas/meters/SmoothMultiSpectrumUI.h"
#include "canvas/widgets/audio/FreqScale.h"
#include "canvas/widgets/audio/MagScale.h"
#include "dsp/chain/tests/StreamedSignal.h"
#include "glass/core/tests/GlassScene.h"
#include "glass/plot/PlotPropertyTypes.h"
#include "glass/plot/SpectrumView.h"
#include "tools/testsupport/ConfiguredPaths.h"
#include "tools/testsupport/Python.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

namespace SpectrumViewStreamTest {
namespace {

using namespace Glass;
namespace SP = SpectrumProperties;
namespace SSC = DSP::SmoothSpectrumCalculatorConstants;
using XqCore::Private::String;

constexpr int kWidth = 400;
constexpr int kHeight = 160;
constexpr int kFFT = 4096;
// Two tones on bins of the 4096-point analysis, so one period is every frame's whole content.
constexpr int kBins[] = {85, 427};
constexpr double kAmplitudes[] = {0.25, 0.0625};

std::vector<float> TwoTones()
{
    std::vector<float> x(kFFT);
    for (std::size_t i = 0; i < x.size(); ++i) {
        double v = 0;
        for (int t = 0; t < 2; ++t)
            v += kAmplitudes[t] * std::sin(2.0 * std::numbers::pi * kBins[t] * static_cast<double>(i) / kFFT);
        x[i] = static_cast<float>(v);
    }
    return x;
}

// numpy's Hann-windowed rfft of one period, as amplitudes per bin.
std::vector<double> NumpySpectrum(const std::vector<float>& frame)
{
    std::ostringstream in;
    in.precision(9);
    for (const float v : frame)
        in << v << ' ';
    in << '\n';
    const XqTest::PythonResult r =
        XqTest::RunPythonFile(std::string(XqTest::SourceDir()) + "/dsp/meters/tests/spectrum_oracle.py",
                              {"hann", std::to_string(frame.size()), "48000", "infinite", "60", "linear"}, in.str());
    EXPECT_EQ(r.exitCode, 0) << r.err;
    std::istringstream out(r.out);
    std::vector<double> s;
    for (double v = 0; out >> v;)
        s.push_back(v);
    return s;
}

// The plug-in's chain processes the tones block by block; the view, attached to a window whose
// value tree holds the chain's meters, reads the equalizer's stream through its key path. Each
// tone's peak lies at the frequency scale's column for it and within a pixel of numpy's level.
TEST(SpectrumViewStream, TonesOfTheChainPeakWhereNumpyPutsThem)
{
    ChainTest::StreamingChain chain;
    GlassTest::Scene scene;
    scene.frame.emplace(String("meter"), chain.MeterNode());

    auto freq = std::make_shared<UI::FreqScale>(String("f"));
    freq->SetLimits({0.0f, 20000.0f});
    freq->SetRange({20.0f, 20000.0f}, true);
    freq->SetScaleType(UI::FREQ_SCALE_LOG);
    freq->SetLaneCount(1);
    auto mag = std::make_shared<UI::MagScale>(String("m"));
    mag->SetScaleType(UI::MagScaleDecibel);
    mag->SetRange({-120.0f, 0.0f}, true);
    auto gridMag = std::make_shared<UI::MagScale>(String("g"));

    RegisterPlotPropertyTypes();
    auto view = View::Make<SpectrumView>(View::Rect(0, 0, kWidth, kHeight));
    (void)SetProperty<SP::SamplingRate>(*view, 48000.0f);
    (void)SetProperty<SP::AverageWindowSize>(*view, SSC::AverageWindowSize::SIZE_INFINITE);
    (void)SetProperty<SP::DelegateKeyPath>(*view, std::string("meter.EQ"));
    view->Initialize(nullptr, freq, mag, gridMag, {String("SmoothAudioDataStream")});
    auto root = scene.window->GetRootView();
    root->SetFlexEnabled(false);
    root->AddChild(view);
    view->SetFrame(View::Rect(0, 0, kWidth, kHeight));
    scene.frame.LayoutGlassViewsIfNeeded();
    UI::SmoothMultiSpectrumUI& window = *view->GetRendererWindow();
    ASSERT_EQ(window.Width(), kWidth);
    ASSERT_EQ(freq->GetPixelExtent(), kWidth);
    // The renderer keeps its own size until the property is written after Initialize.
    (void)SetProperty<SP::FFTSize>(*view, SSC::FFTSize::SIZE_4096);
    EXPECT_EQ(window.GetFFTSize(), SSC::FFTSize::SIZE_4096);

    UI::OffscreenMemoryDrawContext dc{String("animation")};
    dc.Resize({kWidth, kHeight}, 1.0f);
    const std::vector<float> tones = TwoTones();
    int drawn = 0;
    ChainTest::StreamBlocks(chain, tones, 512, 160, [&] {
        drawn += window.DrawAnimationFrame(dc, 1.0f / 60.0f, UI::SmoothAnimationWindow::DontSkip).layerOrigin.has_value();
    });
    ASSERT_GT(drawn, 10);

    const std::vector<double> expected = NumpySpectrum(tones);
    ASSERT_EQ(expected.size(), static_cast<std::size_t>(kFFT / 2 + 1));
    const std::vector<UI::PointF>& points = window.GetRenderer().GetCurvePoints();
    ASSERT_GT(points.size(), 100u);
    for (int t = 0; t < 2; ++t) {
        SCOPED_TRACE(kBins[t]);
        const double hz = kBins[t] * 24000.0 / (kFFT / 2 + 1);
        const double column = freq->HzToLocalPixel(hz);
        // The curve's highest point near the tone.
        const UI::PointF* peak = nullptr;
        for (const UI::PointF& p : points)
            if (std::abs(p.x - column) < 6 && (!peak || p.y < peak->y))
                peak = &p;
        ASSERT_TRUE(peak);
        EXPECT_NEAR(peak->x, column, 1.0);
        const double level = 20.0 * std::log10(expected[static_cast<std::size_t>(kBins[t])]);
        // A Hann window scaled to unit power passes a bin-centred tone at 0.5 sqrt(8/3).
        EXPECT_NEAR(level, 20.0 * std::log10(kAmplitudes[t] * 0.5 * std::sqrt(8.0 / 3.0)), 0.05);
        EXPECT_NEAR(peak->y, mag->DbToPixel(level, false) + 0.5, 1.0);
    }

    // An empty key path leaves the renderer without a stream.
    const auto bound = [&window] {
        int n = 0;
        for (const auto* provider : window.GetDataStreamUI().GetMeterUI().GetResultProviders())
            n += provider != nullptr;
        return n;
    };
    EXPECT_EQ(bound(), 1);
    (void)SetProperty<SP::DelegateKeyPath>(*view, std::string());
    EXPECT_EQ(bound(), 0);
    view->RemoveFromParent();
}

} // namespace
} // namespace SpectrumViewStreamTest
