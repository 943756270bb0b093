/*
 * Times redraws of a laid-out equalizer view, recomputation of its curves, and two peers that work
 * on the same bands. One Display, built on first use, serves all four benchmarks, so a band change
 * made by one carries into those that run later. Each fetches it before its timed loop, which
 * keeps construction out of the figures. The scipy peer goes through temporary files and a child
 * process and gets back one number, while the Cairo peer copies the curve points and draws them
 * into its own pixel buffer.
 */
#include "XqBase/Util/ResourceManager.h"
#include "canvas/core/Canvas.h"
#include "canvas/core/Frame.h"
#include "canvas/core/Window.h"
#include "canvas/draw/BaseMemoryDrawContext.h"
#include "canvas/widgets/audio/FreqScale.h"
#include "dsp/filters/IIRDesign.h"
#include "editor/eq/EQControls.h"
#include "editor/eq/EqualizerView.h"
#include "editor/eqcontrol/tests/BuiltInEqualizerFixture.h"
#include "editor/rodedo/EQBandController.h"
#include "glass/core/Window.h"
#include "glass/plot/CurveView.h"
#include "glass/plot/EQCurveView.h"

#include "PeerCommand.h"

#include <benchmark/benchmark.h>
#include <cairo.h>
#include <fmt/format.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

// One frame of the EQ display at 1000 x 400 with eight bands of the built-in equalizer and the
// pre-spectrum (no stream: its grid and rulers): drawn again as it is, after one band moved, or
// after every band changed; and the curve evaluation of the eight bands alone. The peers: scipy's
// sosfreqz of the same sections on the same 1000 frequencies (timed by Python itself), and Cairo
// stroking and filling the same polylines. A frame at 60 per second has 16.7 ms.
namespace {

constexpr int kWidth = 1000, kHeight = 400;
constexpr double kFrameBudgetMs = 1000.0 / 60.0;

struct Display {
    Display()
    {
        if (!Util::ResourceManager::Instance().IsLoaded())
            Util::ResourceManager::Instance().LoadModuleResources("XqResEmbed");
        Rodedo::EQController& eq = *instance.controller->GetFirstEQController();
        // Indexed by band, so the equalizer may have at most eight bands.
        const unsigned int shapes[] = {0, 4, 7, 12, 10, 14, 15, 0};
        for (int i = 0; i < eq.GetNumBands(); ++i) {
            Rodedo::EQBandController& b = *eq.GetBand(i);
            b.GetOptions().shape->SetValue(shapes[i]);
            // Equal ratios spread the bands evenly on a logarithmic axis: 30, 66, 145, 319 Hz and
            // so on up to about 7483 Hz for band 7.
            b.SetFrequency(30.0f * static_cast<float>(std::pow(2.2, i)));
            b.SetGain(i % 2 ? -6.0f : 6.0f);
            b.SetQ(1.2f);
            b.SetEnabled(true);
            b.SetVisible(true);
        }
        window = std::make_shared<Glass::Window>(Glass::View::Rect(0, 0, kWidth, kHeight), canvas, nullptr,
                                                 Glass::Window::Options{});
        window->Show();
        view = Glass::View::Make<UI::EqualizerView>(Glass::View::Rect(0, 0, kWidth, kHeight));
        window->GetRootView()->SetFlexEnabled(false);
        window->GetRootView()->AddChild(view);
        view->SetupSpectrum({});
        view->SetController(instance.controller);
        // The first layout happens here, outside the timed loops.
        window->GetFrame()->LayoutGlassViewsIfNeeded();
    }
    Glass::EQCurveView& Curves() const { return *view->GetControls(0).mainCurveView; }

    // Members are destroyed in reverse order, so the view and window references go before the
    // canvas and the controller they were given.
    EqControlTest::BuiltInEqualizer instance;
    std::shared_ptr<UI::Canvas> canvas = std::make_shared<UI::Canvas>();
    std::shared_ptr<Glass::Window> window;
    std::shared_ptr<UI::EqualizerView> view;
};

Display& TheDisplay()
{
    static Display display;
    return display;
}

// Argument 0: the scale; argument 1: 0 draws as it is, 1 after one band's gain moved, 2 after every
// band changed.
void BM_EqualizerViewFrame(benchmark::State& state)
{
    Display& d = TheDisplay();
    const auto scale = static_cast<float>(state.range(0));
    const int change = static_cast<int>(state.range(1));
    UI::BaseMemoryDrawContext target{XqCore::Private::String("eq display")};
    target.Resize({kWidth, kHeight}, scale);
    Rodedo::EQBandController& band = *d.instance.controller->GetFirstEQController()->GetBand(3);
    float gain = band.GetGain();
    for (auto _ : state) {
        // Flipping the sign makes each pass a real change: band 3 starts at -6 dB, then goes to 6,
        // -6 and so on. The last value stays in the shared display. Case 2 leaves the parameters
        // alone and only emits the signal.
        if (change == 1)
            band.SetGain(gain = -gain);
        else if (change == 2)
            d.instance.controller->BandsChanged.Emit();
        // Layout is timed together with drawing, so work that a change defers to layout counts
        // towards the frame.
        d.window->GetFrame()->LayoutGlassViewsIfNeeded();
        UI::DrawWindow(target, d.view->GetBackingView());
    }
    state.counters["frame_budget_ms"] = kFrameBudgetMs;
}

void BM_EqualizerCurveEvaluation(benchmark::State& state)
{
    Display& d = TheDisplay();
    for (auto _ : state)
        d.Curves().UpdateAllCurves();
}

// scipy: every band's response and the composite on the same grid, timed inside Python.
void BM_ScipySosfreqz(benchmark::State& state)
{
    Display& d = TheDisplay();
    // Line one holds the frequencies, each further line one band's sections. Seventeen significant
    // digits carry a double through text unchanged, and the inner scope closes the file before
    // Python reads it.
    const std::filesystem::path input = std::filesystem::temp_directory_path() / "xq_bench_eqview.txt";
    {
        std::ofstream out(input);
        for (int x = 0; x < kWidth; ++x)
            out << fmt::format("{:.17g} ", d.view->GetFreqScale()->PixelToHz(0, x, false));
        out << "\n";
        DSP::IIRDesign design(d.instance.rate);
        const Rodedo::EQController& eq = *d.instance.controller->GetFirstEQController();
        for (int i = 0; i < eq.GetNumBands(); ++i) {
            const Rodedo::EQBandController& b = *eq.GetBand(i);
            const DSP::FilterResponse::Filter f = Glass::ToResponseFilter(
                d.instance.controller->GetFirstChannelBandCoefficients(i, b.GetGain(), b.GetFrequency(), &design));
            for (const double c : f.sections)
                out << fmt::format("{:.17g} ", c);
            out << "\n";
        }
    }
    // The two placeholders take the input path and the sample rate; any other brace added to the
    // script must be doubled for fmt. Each band line is reshaped to rows of six, so its count must
    // be a multiple of six. The script prints the mean of 50 runs in milliseconds.
    const std::string script = fmt::format(R"(
import sys, time, numpy as np
from scipy.signal import sosfreqz
lines = open('{}').read().splitlines()
f = np.array([float(x) for x in lines[0].split()]); w = 2 * np.pi * f / {}
bands = [np.array([float(x) for x in l.split()]).reshape(-1, 6) for l in lines[1:] if l.strip()]
runs = 50
t = time.perf_counter()
for _ in range(runs):
    total = np.zeros(len(w))
    for sos in bands:
        total += 20 * np.log10(np.abs(sosfreqz(sos, worN=w)[1]))
print((time.perf_counter() - t) / runs * 1000.0)
)", input.string(), d.instance.rate);
    const std::filesystem::path file = std::filesystem::temp_directory_path() / "xq_bench_eqview.py";
    // The temporary stream closes at the end of this statement, so the script is complete on disk
    // before it is started.
    std::ofstream(file) << script;
    double ms = 0.0;
    // Output that doesn't start with a number leaves ms at zero, which the check below turns into
    // a skipped row.
    std::istringstream(RunPeerCommand("/usr/bin/python3 " + file.string())) >> ms;
    std::filesystem::remove(file);
    std::filesystem::remove(input);
    if (ms <= 0.0) {
        state.SkipWithError("the scipy peer did not run");
        return;
    }
    for (auto _ : state)
        state.SetIterationTime(ms / 1000.0);
}

// With no current point, Cairo treats the first line_to as a move_to, so no separate start is
// needed. The path is left open for the caller to close or stroke.
void Path(cairo_t* cr, const std::vector<Glass::CurveView::Point>& points)
{
    cairo_new_path(cr);
    for (const auto& p : points)
        cairo_line_to(cr, p.x, p.y);
}

// The display's band fills and the composite's stroke with Cairo directly, at the scale.
void BM_CairoSamePolylines(benchmark::State& state)
{
    Display& d = TheDisplay();
    const int scale = static_cast<int>(state.range(0));
    std::vector<std::vector<Glass::CurveView::Point>> filters;
    for (int i = 0; i < 8; ++i)
        filters.push_back(d.Curves().GetFilterCurve(i)->GetPoints());
    const auto composite = d.Curves().GetCompositeCurve()->GetPoints();
    const double y0 = kHeight / 2.0;
    const int w = kWidth * scale, h = kHeight * scale;
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(w) * h);
    // Cairo draws straight into the vector without owning it, so pixels must outlive the surface.
    // At scale 2 the image is 2000 x 800 with a stride of 8000 bytes.
    cairo_surface_t* surface =
        cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(pixels.data()), CAIRO_FORMAT_ARGB32, w, h, w * 4);
    cairo_t* cr = cairo_create(surface);
    // Points and line width stay in view units; at scale 2 the 2-unit stroke covers 4 pixels.
    cairo_scale(cr, scale, scale);
    for (auto _ : state) {
        cairo_set_source_rgb(cr, 0.075, 0.086, 0.1);
        cairo_paint(cr);
        for (const auto& f : filters) {
            Path(cr, f);
            // Runs down to mid-height (y = 200) and back under the first point, making the open
            // curve a closed area. The curve must not be empty, as front and back are read.
            cairo_line_to(cr, f.back().x, y0);
            cairo_line_to(cr, f.front().x, y0);
            cairo_close_path(cr);
            cairo_set_source_rgba(cr, 0.9, 0.6, 0.2, 0.2);
            cairo_fill(cr);
        }
        Path(cr, composite);
        cairo_set_line_width(cr, 2.0);
        cairo_set_source_rgba(cr, 0.75, 0.75, 0.75, 1);
        cairo_stroke(cr);
        cairo_surface_flush(surface);
        benchmark::DoNotOptimize(pixels.data());
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    state.counters["frame_budget_ms"] = kFrameBudgetMs;
}

} // namespace

BENCHMARK(BM_EqualizerViewFrame)->ArgsProduct({{1, 2}, {0, 1, 2}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EqualizerCurveEvaluation)->Unit(benchmark::kMillisecond);
// Python has already averaged its runs, so one iteration reports that mean as manual time.
BENCHMARK(BM_ScipySosfreqz)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CairoSamePolylines)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
