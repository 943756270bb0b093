#include "canvas/core/Frame.h"
#include "canvas/meters/SmoothMultiSpectrumUI.h"
#include "canvas/x11/HostWindowX11.h"
#include "dsp/chain/tests/StreamedSignal.h"
#include "glass/core/Pane.h"
#include "glass/core/tests/GlassOnX11.h"
#include "glass/plot/PlotPropertyTypes.h"
#include "glass/plot/SpectrumView.h"
#include "glass/plot/tests/SpectrumScales.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace SpectrumViewX11Test {
namespace {

using namespace Glass;
namespace SP = SpectrumProperties;
namespace SSC = DSP::SmoothSpectrumCalculatorConstants;
using XqCore::Private::String;

// At scale 1 or 2.
class SpectrumViewOnX11Threaded : public GlassTest::GlassOnX11, public ::testing::WithParamInterface<int> {
protected:
    SpectrumViewOnX11Threaded() { ServeAtScale(GetParam()); }
};

// The plug-in's chain streams its comb into a spectrum view in a real host window: the window on
// the server shows the spectrum over the grid, with both rulers above the spectrum.
TEST_P(SpectrumViewOnX11Threaded, AHostWindowShowsTheStreamedSpectrumBeneathTheRulers)
{
    constexpr int kWidth = 480, kHeight = 220;
    const int scale = GetParam();
    ChainTest::StreamingChain chain;
    RegisterPlotPropertyTypes();
    // The spectra are an animation layer: the window composites them in software.
    Glass::Window::Options options;
    options.smoothAnimationMode = UI::Native::SmoothAnimationMode::Software;
    window = std::make_shared<Glass::Window>(View::Rect(40, 30, kWidth, kHeight), canvas, nullptr, options);
    window->GetFrame()->emplace(String("meter"), chain.MeterNode());
    auto root = View::Make<Pane>(View::Rect(0, 0, kWidth, kHeight));
    root->SetFlexEnabled(false);

    const PlotTest::SpectrumScales scales(UI::FREQ_SCALE_LOG_PLUS_20);
    auto view = View::Make<SpectrumView>(View::Rect(0, 0, kWidth, kHeight));
    (void)SetProperty<SP::SamplingRate>(*view, 48000.0f);
    (void)SetProperty<SP::DelegateKeyPath>(*view, std::string("meter.EQ"));
    (void)SetProperty<SP::SpectraLineColors>(*view, std::vector<Color>{{1.0f, 0.75f, 0.3f, 1.0f}});
    (void)SetProperty<SP::SpectraFillColors>(*view, std::vector<Color>{{1.0f, 0.75f, 0.3f, 0.25f}});
    // White labels: under the orange fill no channel of theirs would stay near 255.
    (void)SetProperty<SP::TextColor>(*view, Color{1.0f, 1.0f, 1.0f, 1.0f});
    view->Initialize(nullptr, scales.freq, scales.mag, scales.gridMag, {String("SmoothAudioDataStream")});
    root->AddChild(view);
    view->SetFrame(View::Rect(0, 0, kWidth, kHeight));
    window->SetRootView(root);
    window->Show();
    auto* host = static_cast<UI::Native::HostWindowX11*>(window->GetHostWindow());

    const std::vector<float> comb = ChainTest::PeriodicComb();
    ChainTest::StreamBlocks(chain, comb, 512, 200, [&] { platform->WaitAndDispatch(5); });
    // The spectrum's colour shows above the grid's background somewhere in the upper half.
    const auto orange = [](std::uint32_t p) {
        const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
        return r > 150 && g > 100 && b < 120 && r > b + 60;
    };
    const int width = kWidth * scale, height = kHeight * scale;
    std::vector<std::uint32_t> shot;
    const bool shown = DispatchUntil([&] {
        ChainTest::StreamBlocks(chain, comb, 512, 4, [&] { platform->WaitAndDispatch(5); });
        shot = Screenshot(host->GetWindowId(), width, height);
        int lit = 0;
        for (const std::uint32_t p : shot)
            lit += orange(p);
        return lit > 200 * scale * scale;
    });
    SaveForReview(shot, width, height, scale, "spectrum-view-host-window");
    ASSERT_TRUE(shown) << "no spectrum reached the window";

    // The frequency labels along the bottom edge where the fill covers the grid: their white shows
    // untouched only when the rulers lie above the spectra.
    const auto at = [&](int x, int y) { return shot[static_cast<std::size_t>(y * width + x)]; };
    const auto filled = [](std::uint32_t p) {
        const int r = (p >> 16) & 0xFF, b = p & 0xFF;
        return r > 50 && r > b + 25;
    };
    const auto white = [](std::uint32_t p) {
        return ((p >> 16) & 0xFF) > 245 && ((p >> 8) & 0xFF) > 245 && (p & 0xFF) > 245;
    };
    int covered = 0, labelled = 0;
    for (int x = 0; x < width - 40 * scale; ++x) {
        if (!filled(at(x, height - 24 * scale)) || !filled(at(x, height - 1)))
            continue;
        ++covered;
        for (int y = height - 16 * scale; y < height; ++y)
            labelled += white(at(x, y));
    }
    EXPECT_GT(covered, width / 2) << "the fill does not reach the frequency ruler";
    EXPECT_GT(labelled, 10 * scale * scale) << "the frequency labels lie under the spectrum";
    view->RemoveFromParent();
}

INSTANTIATE_TEST_SUITE_P(Scales, SpectrumViewOnX11Threaded, ::testing::Values(1, 2));

} // namespace
} // namespace SpectrumViewX11Test
