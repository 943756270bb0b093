/*
 * Checks the picture a spectrum view draws, from samples to pixels. The first test runs a
 * processing chain and lets the attached view find its stream through a key path; the others hand
 * sample buffers to the renderer directly through Drawn, with no chain. Results are compared with
 * numpy or with stored golden images. The view has to be initialised, attached to a window and
 * laid out before drawing, since layout gives the scales their pixel sizes.
 */
#include "canvas/draw/MemoryDrawContext.h"
#include "canvas/draw/tests/GoldenImage.h"
#include "canvas/meters/SmoothMultiSpectrumUI.h"
#include "canvas/widgets/audio/FreqScale.h"
#include "canvas/widgets/audio/MagScale.h"
#include "dsp/chain/tests/StreamedSignal.h"
#include "glass/core/tests/GlassScene.h"
#include "glass/plot/Grid.h"
#include "glass/plot/PlotPropertyTypes.h"
#include "glass/plot/RulerView.h"
#include "glass/plot/SpectrumView.h"
#include "glass/plot/tests/SpectrumScales.h"
#include "glass/plot/tests/TwoToneSpectrum.h"
#include "tools/testsupport/ConfiguredPaths.h"
#include "tools/testsupport/Python.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace SpectrumViewStreamTest {
namespace {

using namespace Glass;
namespace SP = SpectrumProperties;
namespace SSC = DSP::SmoothSpectrumCalculatorConstants;
using XqCore::Private::String;

constexpr int kWidth = PlotTest::kToneViewWidth;
constexpr int kHeight = PlotTest::kToneViewHeight;

// The plug-in's chain processes the tones block by block; the view, attached to a window whose
// value tree holds the chain's meters, reads the equalizer's stream through its key path. Each
// tone's peak lies at the frequency scale's column for it and within a pixel of numpy's level.
TEST(SpectrumViewStreamThreaded, TonesOfTheChainPeakWhereNumpyPutsThem)
{
    ChainTest::StreamingChain chain;
    GlassTest::Scene scene;
    // The meters go into the window's value tree before the view is given the path "meter.EQ", so
    // the path can be resolved.
    scene.frame.emplace(String("meter"), chain.MeterNode());

    const PlotTest::SpectrumScales scales(UI::FREQ_SCALE_LOG, {-120.0f, 0.0f});
    auto view = PlotTest::MakeToneView(scene, scales, "meter.EQ");
    UI::SmoothMultiSpectrumUI& window = *view->GetRendererWindow();
    ASSERT_EQ(window.Width(), kWidth);
    ASSERT_EQ(scales.freq->GetPixelExtent(), kWidth);
    EXPECT_EQ(window.GetFFTSize(), SSC::FFTSize::SIZE_4096);

    UI::OffscreenMemoryDrawContext dc{String("animation")};
    dc.Resize({kWidth, kHeight}, 1.0f);
    int drawn = 0;
    ChainTest::StreamBlocks(chain, PlotTest::TwoTones(), 512, 160, [&] {
        // Counts the frames that come back with a layer origin. More than ten are required, so the
        // peaks are not read from a display that never ran.
        drawn += window.DrawAnimationFrame(dc, 1.0f / 60.0f, UI::SmoothAnimationWindow::DontSkip)
                     .layerOrigin.has_value();
    });
    ASSERT_GT(drawn, 10);
    PlotTest::ExpectPeaksAtTheTones(window, *scales.freq, *scales.mag);

    // An empty key path leaves the renderer without a stream.
    EXPECT_EQ(PlotTest::BoundStreams(window), 1);
    (void)SetProperty<SP::DelegateKeyPath>(*view, std::string());
    EXPECT_EQ(PlotTest::BoundStreams(window), 0);
    view->RemoveFromParent();
}

// A spectrum view alone in a window, with streams "pre" and "post" fed by hand.
struct Drawn : PlotTest::SpectrumScales {
    // Declared before the view so that it is destroyed after it; the destructor takes the view out
    // of the window while both still exist.
    GlassTest::Scene scene;
    std::shared_ptr<SpectrumView> view;

    explicit Drawn(const std::function<void(SpectrumView&)>& configure)
        : SpectrumScales(UI::FREQ_SCALE_LOG_PLUS_20)
    {
        RegisterPlotPropertyTypes();
        view = View::Make<SpectrumView>(View::Rect(0, 0, kWidth, kHeight));
        (void)SetProperty<SP::SamplingRate>(*view, 48000.0f);
        (void)SetProperty<SP::ChannelCount>(*view, 1);
        (void)SetProperty<SP::GridMagnitudeTicks>(*view, std::vector<float>{-12, 0, 12});
        (void)SetProperty<SP::SpectraLineColors>(
            *view, std::vector<Color>{{0.45f, 0.7f, 1.0f, 1.0f}, {1.0f, 0.75f, 0.3f, 1.0f}});
        (void)SetProperty<SP::SpectraFillColors>(
            *view, std::vector<Color>{{0.45f, 0.7f, 1.0f, 0.25f}, {1.0f, 0.75f, 0.3f, 0.2f}});
        // The FFT size and averaging are written after this call because the renderer keeps its
        // own values for settings like these when they are stored earlier.
        view->Initialize(nullptr, freq, mag, gridMag, {String("pre"), String("post")});
        (void)SetProperty<SP::FFTSize>(*view, SSC::FFTSize::SIZE_2048);
        (void)SetProperty<SP::AverageWindowSize>(*view, SSC::AverageWindowSize::SIZE_INFINITE);
        // Runs once the renderer and child views exist, so each property it writes can reach them,
        // and before the view joins the window.
        configure(*view);
        auto root = scene.window->GetRootView();
        // The frame is set by hand below, so the root's flex layout is switched off first. The
        // layout pass then passes the view's size on to the scales.
        root->SetFlexEnabled(false);
        root->AddChild(view);
        view->SetFrame(View::Rect(0, 0, kWidth, kHeight));
        scene.frame.LayoutGlassViewsIfNeeded();
    }
    ~Drawn() { view->RemoveFromParent(); }

    // The grid, the spectra of both signals and the rulers above them, at the scale.
    void Draw(UI::BaseMemoryDrawContext& target, const std::vector<float>& pre,
              const std::vector<float>& post, float scale)
    {
        target.Resize({kWidth, kHeight}, scale);
        UI::DrawWindow(target, view->GetGrid()->GetBackingView());
        // The spectra are drawn into a separate layer of the same size and scale, then blended
        // over the finished grid; the rulers come last so that the curves do not cover them.
        UI::OffscreenMemoryDrawContext layer{String("spectra")};
        layer.Resize({kWidth, kHeight}, scale);
        // A buffer view takes an array of channel pointers. Each stream has one channel, so each
        // slot here serves as a one-entry array, and the array has to live through the draws
        // below.
        const float* pointers[2] = {pre.data(), post.data()};
        UI::StreamViewMap streams;
        streams.emplace(String("pre"), DSP::MultichannelBufferView<const float>(
                                           1, static_cast<std::uint32_t>(pre.size()), &pointers[0]));
        streams.emplace(String("post"), DSP::MultichannelBufferView<const float>(
                                            1, static_cast<std::uint32_t>(post.size()), &pointers[1]));
        UI::SmoothMultiSpectrumUI& window = *view->GetRendererWindow();
        // The same samples are processed four times into one layer, and the state after the last
        // pass is what gets blended.
        for (int i = 0; i < 4; ++i)
            window.ProcessAndDraw(layer, streams);
        target.DrawLayer(layer, {0, kWidth - 1, 0, kHeight - 1}, {0, 0}, true, 255);
        UI::DrawWindow(target, view->GetMagRuler()->GetBackingView());
        UI::DrawWindow(target, view->GetFreqRuler()->GetBackingView());
    }
};

// Pre: the comb; post: the comb through a rough equalizer, louder around 1 kHz and quieter above
// 6 kHz.
std::pair<std::vector<float>, std::vector<float>> PreAndPost()
{
    const std::vector<float> comb = ChainTest::PeriodicComb();
    std::vector<double> bent(comb.size(), 0.0);
    // A fixed seed gives the same phases in each run, which the golden images depend on. The
    // product wraps modulo 2^32, and the top 24 bits divided by 16777216 give a fraction in [0, 1)
    // of a full turn.
    std::uint32_t seed = 7;
    for (int m = 1; m <= 340; ++m) {
        seed = seed * 1664525u + 1013904223u;
        const double phase = 2.0 * std::numbers::pi * static_cast<double>(seed >> 8) / 16777216.0;
        // Harmonic m completes exactly 3m cycles in 2048 samples, so it falls on a bin of a
        // 2048-point FFT. The spacing is 70.3125 Hz, and m = 340 reaches 23906.25 Hz, just under
        // half the sample rate.
        const double hz = 3.0 * m * 48000.0 / 2048.0;
        // The boost is 9 dB at 1 kHz and fades with the square of the distance in octaves: at 2
        // kHz it is 9 * exp(-2), about 1.2 dB. Above 6 kHz, 12 dB are taken off.
        const double dB =
            9.0 * std::exp(-std::pow(std::log2(hz / 1000.0), 2) * 2.0) - (hz > 6000 ? 12.0 : 0.0);
        for (std::size_t i = 0; i < bent.size(); ++i)
            bent[i] += std::pow(10.0, dB / 20.0) *
                       std::sin(2.0 * std::numbers::pi * 3.0 * m * static_cast<double>(i) / 2048.0 + phase) /
                       std::sqrt(static_cast<double>(m));
    }
    // Scaling the largest sample to 0.5 moves all harmonics by the same number of dB, so the shape
    // set above is kept.
    double peak = 0.0;
    for (const double v : bent)
        peak = std::max(peak, std::abs(v));
    std::vector<float> post(bent.size());
    for (std::size_t i = 0; i < bent.size(); ++i)
        post[i] = static_cast<float>(0.5 * bent[i] / peak);
    return {comb, post};
}

TEST(SpectrumViewStreamThreaded, PrePostDifferenceAndMirroredMatchTheirGoldens)
{
    const auto [pre, post] = PreAndPost();
    const std::vector<std::pair<std::string, std::function<void(SpectrumView&)>>> looks = {
        {"spectrum-view-prepost", [](SpectrumView&) {}},
        {"spectrum-view-difference",
         [](SpectrumView& v) {
             (void)SetProperty<SP::SpectrumViewSpectra>(v, SpectrumViewSpectraType::Difference);
             (void)SetProperty<SP::DifferenceCurveView>(v, DifferenceCurveViewType::ShowCurve);
             (void)SetProperty<SP::DiffSpectrumColor>(v, Color{1.0f, 0.6f, 0.2f, 0.8f});
             (void)SetProperty<SP::DifferenceCurveLineColor>(v, Color{1.0f, 1.0f, 1.0f, 0.9f});
         }},
        {"spectrum-view-mirrored",
         [](SpectrumView& v) {
             (void)SetProperty<SP::DrawMirroredSpectrum>(v, true);
             (void)SetProperty<SP::FreqRulerPosition>(v, FreqRulerPositionType::Top);
         }},
    };
    // Each look gets a fresh view, and that view is drawn at both scales, so three looks need six
    // golden images.
    for (const auto& [name, configure] : looks) {
        Drawn drawn(configure);
        for (const float scale : {1.0f, 2.0f}) {
            UI::BaseMemoryDrawContext target{String("spectrum view")};
            drawn.Draw(target, pre, post, scale);
            XqTest::CompareWithGolden(name + (scale == 1.0f ? "@1x.png" : "@2x.png"), target, 24);
        }
    }
}

// A tilt of 3 dB per octave lifts 2 kHz by 3 dB and lowers 500 Hz by 3 dB about 1 kHz: numpy finds
// the top of the drawn curve in each pixel column of both pictures.
TEST(SpectrumViewStreamThreaded, TiltMovesTheDrawnCurveAboutOneKilohertz)
{
    const std::vector<float> comb = ChainTest::PeriodicComb();
    std::vector<std::string> columns;
    // Both views receive the same samples and differ just in the tilt, so the distance between
    // their curves is the effect of the slope.
    Drawn flat([](SpectrumView&) {});
    Drawn tilted([](SpectrumView& v) { (void)SetProperty<SP::TiltSlopeDbOctave>(v, 3.0f); });
    std::string input;
    for (Drawn* d : {&flat, &tilted}) {
        // Only the first spectrum is drawn.
        (void)SetProperty<SP::SpectraLineColors>(*d->view, std::vector<Color>{{1, 1, 1, 1}, {0, 0, 0, 0}});
        (void)SetProperty<SP::SpectraFillColors>(*d->view, std::vector<Color>{{0, 0, 0, 0}});
        UI::BaseMemoryDrawContext target{String("tilt")};
        target.Resize({kWidth, kHeight}, 1.0f);
        UI::OffscreenMemoryDrawContext layer{String("spectra")};
        layer.Resize({kWidth, kHeight}, 1.0f);
        const float* pointer = comb.data();
        UI::StreamViewMap streams;
        for (const char* n : {"pre", "post"})
            streams.emplace(String(n), DSP::MultichannelBufferView<const float>(
                                           1, static_cast<std::uint32_t>(comb.size()), &pointer));
        for (int i = 0; i < 4; ++i)
            d->view->GetRendererWindow()->ProcessAndDraw(layer, streams);
        const auto b = layer.GetBuffer();
        // Writes one text line per picture: a leading "A", which the script drops, then the alpha
        // of each pixel row by row. Rows start at multiples of the stride, which need not equal
        // the width.
        input += "A";
        for (int y = 0; y < b->size.height; ++y)
            for (int x = 0; x < b->size.width; ++x)
                input += ' ' + std::to_string(b->bits[y * b->stride + x] >> 24);
        input += '\n';
    }
    const double at500 = flat.freq->HzToLocalPixel(500.0), at2000 = flat.freq->HzToLocalPixel(2000.0);
    // For each column the script reports the first row whose alpha exceeds 128, which is the top
    // of the curve, or -1 if there is none. The checks that the flat rows are not negative catch
    // an empty column.
    const std::string script =
        fmt::format(R"(
import sys, numpy as np
rows = [np.array(l.split()[1:], dtype=float).reshape({1}, {0}) for l in sys.stdin.read().splitlines()]
def top(a, c):
    lit = np.nonzero(a[:, c] > 128)[0]
    return lit[0] if len(lit) else -1
for c in ({2}, {3}):
    print('R', top(rows[0], c), top(rows[1], c))
)",
                    kWidth, kHeight, static_cast<int>(at500), static_cast<int>(at2000));
    const XqTest::PythonResult r = XqTest::RunPython(script, {}, input);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::istringstream out(r.out);
    std::string word;
    double flat500 = 0, tilt500 = 0, flat2000 = 0, tilt2000 = 0;
    out >> word >> flat500 >> tilt500 >> word >> flat2000 >> tilt2000;
    ASSERT_GE(flat500, 0);
    ASSERT_GE(flat2000, 0);
    // Rows count downwards, so -3 dB has the larger pixel number and this distance is positive.
    // 500 Hz and 2 kHz are each one octave from 1 kHz, hence one such step down and one up.
    const double threeDb = flat.mag->DbToPixel(-3.0, false) - flat.mag->DbToPixel(0.0, false);
    EXPECT_NEAR(tilt500 - flat500, threeDb, 1.0);    // lower on the screen
    EXPECT_NEAR(tilt2000 - flat2000, -threeDb, 1.0); // higher
}

} // namespace
} // namespace SpectrumViewStreamTest
