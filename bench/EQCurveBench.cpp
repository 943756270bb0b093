/*
 * Builds a ready-to-draw curve view from fixed bands and times frames of it, next to a Cairo loop
 * fed with points taken from the same kind of view. Reporter supplies the bands, and Pane joins it
 * to the scales, the services, the view and a memory target, computing the curves once. Both
 * benchmarks build their Pane outside the timed loop, so setup stays out of the results. The
 * argument lists at the end pass plain integers whose positions must match the state.range calls.
 */
#include "canvas/core/Window.h"
#include "canvas/draw/BaseMemoryDrawContext.h"
#include "canvas/widgets/audio/FreqScale.h"
#include "canvas/widgets/audio/MagScale.h"
#include "dsp/eq/BandDesign.h"
#include "dsp/filters/IIRDesign.h"
#include "glass/plot/CurveView.h"
#include "glass/plot/EQCurveView.h"
#include "glass/plot/SpectrumViewServices.h"
#include "tools/testsupport/AllocationCounter.h"

#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cmath>
#include <memory>
#include <vector>

// One frame of the EQ curve view with 8 or 24 bands over 1,000 or 2,000 columns, phase and both
// delays off or on: every filter re-evaluated and the view drawn, or the cached curves drawn
// again. The peer strokes and fills the same points with Cairo directly. A frame at 60 per
// second has 16.7 ms.
namespace {

namespace Eq = DSP::Shared::EqualizerIIR;
constexpr float kRate = 48000.0f;
constexpr int kHeight = 400;
constexpr double kFrameBudgetMs = 1000.0 / 60.0;

class Reporter : public Glass::EQCurveViewReporter {
public:
    // Shapes repeat every eight bands, so 24 bands go through the list three times. Frequencies
    // rise by a factor of 1.3 a band: band 0 is at 30 Hz, band 7 near 188 Hz and band 23 near 12.5
    // kHz, inside the range Pane shows. Even bands boost by 6 and odd bands cut by 6.
    explicit Reporter(int count)
    {
        const std::uint32_t shapes[] = {Eq::kBell, Eq::kLowShelf, Eq::kHighShelf, Eq::kBell, Eq::kHighPass,
                                        Eq::kLowPass, Eq::kBell, Eq::kHighPass24};
        for (int i = 0; i < count; ++i) {
            Eq::BandDesignParams p;
            p.shape = shapes[i % 8];
            p.frequency = 30.0f * std::pow(1.3f, static_cast<float>(i));
            p.gain = i % 2 ? -6.0f : 6.0f;
            p.q = 1.2f;
            bands.push_back(p);
        }
    }
    int GetFilterCount() override { return static_cast<int>(bands.size()); }
    const std::vector<int>& GetSelectedFilterIndices() override { return selected; }
    bool IsFilterFlat(int) override { return false; }
    float GetFilterFrequency(int i) override { return bands[i].frequency; }
    float GetFilterGain(int i) override { return bands[i].gain; }
    // Designs the band anew on every call with the design object the caller lends, which must not
    // be null.
    DSP::FilterResponse::Filter GetFilterCoefficients(int i, DSP::IIRDesign* design) override
    {
        DSP::FilterResponse::Filter f;
        Eq::DesignBand(f.sections, bands[i], *design, {0.2f, 12.0f}, {-30.0f, 15.0f}, {20.0f, 20000.0f}, 1);
        return f;
    }
    bool IsFilterVisible(int) override { return true; }
    bool IsFilterEnabled(int) override { return true; }

    std::vector<Eq::BandDesignParams> bands;
    // The braces pick the initializer-list constructor, giving one element of value 0, so the
    // first band is selected.
    std::vector<int> selected{0};
};

// Owns what one benchmark run needs. The services receive the addresses of the scales, so the
// scales are declared first and are destroyed after the view and the services. A Pane must stay
// where it was built.
struct Pane {
    Pane(int bands, int columns, bool delays) : width(columns)
    {
        freq.SetLimits({0.0f, 48000.0f});
        freq.SetScaleType(UI::FREQ_SCALE_LOG);
        freq.SetPixelExtent(columns);
        freq.SetLaneCount(1);
        freq.SetRange({20.0f, 20000.0f});
        for (UI::MagScale* s : {&mag, &phase, &delay})
            s->SetPixelExtent(kHeight);
        mag.SetRange({-30.0f, 30.0f});
        phase.SetRange({-720.0f, 720.0f});
        delay.SetRange({-5.0f, 5.0f});
        services = std::make_shared<Glass::SpectrumViewServices>(&freq, &mag, kRate);
        services->SetPhaseScale(&phase);
        services->SetDelayScale(&delay);
        view = Glass::View::Make<Glass::EQCurveView>(Glass::View::Rect(0, 0, static_cast<float>(columns), kHeight));
        namespace E = Glass::EQCurveViewProperties;
        (void)Glass::SetProperty<E::DisplayPhaseResponse>(*view, delays);
        (void)Glass::SetProperty<E::DisplayPhaseDelay>(*view, delays);
        (void)Glass::SetProperty<E::DisplayGroupDelay>(*view, delays);
        (void)Glass::SetProperty<E::DrawCenterline>(*view, true);
        view->Initialize(services, std::make_shared<Reporter>(bands));
        view->LayoutIfNeeded();
        // Fills the curves before the first frame: runs without updates need cached curves to
        // draw, and the Cairo peer copies its points from them.
        view->UpdateAllCurves();
        target.Resize({columns, kHeight}, 1.0f);
    }
    int width;
    UI::FreqScale freq{"f"};
    UI::MagScale mag{"m"}, phase{"p"}, delay{"d"};
    std::shared_ptr<Glass::SpectrumViewServices> services;
    std::shared_ptr<Glass::EQCurveView> view;
    UI::BaseMemoryDrawContext target{XqCore::Private::String("eq")};
};

// Argument 3: 1 re-evaluates every filter before drawing, 0 draws the cached curves.
void BM_EQCurveViewFrame(benchmark::State& state)
{
    const int bands = static_cast<int>(state.range(0)), columns = static_cast<int>(state.range(1));
    const bool update = state.range(3) != 0;
    Pane pane(bands, columns, state.range(2) != 0);
    // One untimed draw first, so that work done only on a first draw stays out of the timing and
    // the allocation count.
    UI::DrawWindow(pane.target, pane.view->GetBackingView());
    std::size_t allocations = 0;
    for (auto _ : state) {
        XqTest::AllocationCounter counter;
        if (update)
            pane.view->UpdateAllCurves();
        UI::DrawWindow(pane.target, pane.view->GetBackingView());
        allocations += counter.Count();
    }
    state.counters["allocs_per_frame"] = static_cast<double>(allocations) / static_cast<double>(state.iterations());
    state.counters["frame_budget_ms"] = kFrameBudgetMs;
}

// Clears the current path, so the first cairo_line_to finds no current point and acts as a move.
// An empty list leaves an empty path.
void Path(cairo_t* cr, const std::vector<Glass::CurveView::Point>& points)
{
    cairo_new_path(cr);
    for (const auto& p : points)
        cairo_line_to(cr, p.x, p.y);
}

// The same curves as the view's children hold, filled to the 0 dB line and stroked.
void BM_CairoEQCurves(benchmark::State& state)
{
    const int bands = static_cast<int>(state.range(0)), columns = static_cast<int>(state.range(1));
    const bool delays = state.range(2) != 0;
    Pane pane(bands, columns, delays);
    const float y0 = pane.services->MagToPixel(0.0f);
    std::vector<std::vector<Glass::CurveView::Point>> filters;
    for (int i = 0; i < bands; ++i)
        filters.push_back(pane.view->GetFilterCurve(i)->GetPoints());
    const auto composite = pane.view->GetCompositeCurve()->GetPoints();
    std::vector<std::vector<Glass::CurveView::Point>> dashed;
    if (delays)
        for (const auto& c : {pane.view->GetPhaseResponseCurve(), pane.view->GetPhaseDelayCurve(),
                              pane.view->GetGroupDelayCurve()})
            dashed.push_back(c->GetPoints());
    // Cairo draws straight into this buffer without owning it, so it must outlive the surface. A
    // row is columns * 4 bytes, for example 4,000 for 1,000 columns.
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(columns) * kHeight);
    cairo_surface_t* surface = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(pixels.data()),
                                                                   CAIRO_FORMAT_ARGB32, columns, kHeight, columns * 4);
    cairo_t* cr = cairo_create(surface);
    const double dashes[] = {2.0, 2.0};
    for (auto _ : state) {
        // Wipes the previous frame to transparent; without this the 0.25 alpha fills would build
        // up from frame to frame. The operator persists in the context, so OVER must be set again
        // before drawing.
        cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
        cairo_paint(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
        cairo_set_line_width(cr, 1.5);
        for (const auto& f : filters) {
            Path(cr, f);
            // Goes from the last point to the 0 dB row, along it to the first point's column, and
            // closes there. Both calls need at least one point.
            cairo_line_to(cr, f.back().x, y0);
            cairo_line_to(cr, f.front().x, y0);
            cairo_close_path(cr);
            cairo_set_source_rgba(cr, 1, 1, 1, 0.25);
            cairo_fill(cr);
            // cairo_fill consumed the path, so it is built again, this time without the edges
            // along the 0 dB row, which keeps them out of the stroke.
            Path(cr, f);
            cairo_set_source_rgba(cr, 0.75, 0.75, 0.75, 1);
            cairo_stroke(cr);
        }
        Path(cr, composite);
        cairo_set_source_rgba(cr, 1, 1, 1, 1);
        cairo_stroke(cr);
        cairo_set_dash(cr, dashes, 2, 0);
        for (const auto& d : dashed) {
            Path(cr, d);
            cairo_stroke(cr);
        }
        // The dash setting outlasts the stroke; left on, it would break up the centre line and the
        // next frame's solid curves.
        cairo_set_dash(cr, nullptr, 0, 0);
        cairo_move_to(cr, 0, y0);
        cairo_line_to(cr, columns, y0);
        cairo_stroke(cr);
        cairo_surface_flush(surface);
        benchmark::DoNotOptimize(pixels.data());
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    state.counters["frame_budget_ms"] = kFrameBudgetMs;
}

// Gives 16 runs, with update varying fastest so that the re-evaluated and cached runs of one size
// are neighbours.
void FrameArgs(benchmark::internal::Benchmark* b)
{
    for (const int bands : {8, 24})
        for (const int columns : {1000, 2000})
            for (const int delays : {0, 1})
                for (const int update : {1, 0})
                    b->Args({bands, columns, delays, update});
}

void CairoArgs(benchmark::internal::Benchmark* b)
{
    for (const int bands : {8, 24})
        for (const int columns : {1000, 2000})
            for (const int delays : {0, 1})
                b->Args({bands, columns, delays});
}

BENCHMARK(BM_EQCurveViewFrame)->Apply(FrameArgs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CairoEQCurves)->Apply(CairoArgs)->Unit(benchmark::kMillisecond);

} // namespace
