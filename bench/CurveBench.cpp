/*
 * Times two stages of drawing a filter plot, computing the response and painting the curve, each
 * next to a direct loop doing comparable work. The response pair shares Sections and Pane, and the
 * direct loop takes its frequencies from the pane's grid, so both evaluate the same points. The
 * painting pair shares the polyline from CurvePoints. The runs through the view and the services
 * make one call before timing starts and count allocations in each iteration; the direct loops
 * report time only.
 */
#include "canvas/draw/BaseMemoryDrawContext.h"
#include "canvas/core/Window.h"
#include "canvas/draw/DIBSection.h"
#include "canvas/widgets/audio/FreqScale.h"
#include "canvas/widgets/audio/MagScale.h"
#include "dsp/blocks/FilterDesign.h"
#include "glass/plot/CurveView.h"
#include "glass/plot/SpectrumViewServices.h"
#include "tools/testsupport/AllocationCounter.h"

#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cmath>
#include <complex>
#include <memory>
#include <numbers>
#include <vector>

// Responses: 1 or 24 peaking sections over 1,000 or 2,000 pixel columns of a log frequency axis,
// magnitude only or with phase, phase delay and group delay. The peer evaluates the same
// sections at the same frequencies with std::complex, one section and one frequency at a time.
// Curve: 2,000 points filled against a line and stroked into 1000 × 400 through the view; the peer
// lays the same path down with Cairo directly (no anti-aliasing mask, no caches of ours).
namespace {

constexpr float kRate = 48000.0f;

std::vector<DSP::BiquadCoefficients> Sections(int count)
{
    std::vector<DSP::BiquadCoefficients> s(static_cast<std::size_t>(count));
    // Centres rise by a factor of 1.3 from 40 Hz, with gains alternating between +6 and -6. The
    // largest count used, 24, ends at 40 * 1.3^23, about 16.7 kHz. A 26th section would land near
    // 28 kHz, above half the sampling rate.
    for (int i = 0; i < count; ++i)
        DSP::DesignPeakingBiquad(s[static_cast<std::size_t>(i)], kRate, 40.0 * std::pow(1.3, i), i % 2 ? -6 : 6, 1.5);
    return s;
}

// The services object is given the addresses of both scales, so it is declared after them: members
// are destroyed in reverse order, and it goes first.
struct Pane {
    explicit Pane(int columns)
    {
        freq.SetLimits({0.0f, 48000.0f});
        freq.SetScaleType(UI::FREQ_SCALE_LOG);
        freq.SetPixelExtent(columns);
        freq.SetLaneCount(1);
        freq.SetRange({20.0f, 20000.0f});
        services = std::make_unique<Glass::SpectrumViewServices>(&freq, &mag, kRate);
    }
    UI::FreqScale freq{"f"};
    UI::MagScale mag{"m"};
    std::unique_ptr<Glass::SpectrumViewServices> services;
};

void BM_ServicesResponse(benchmark::State& state)
{
    const int sections = static_cast<int>(state.range(0)), columns = static_cast<int>(state.range(1));
    const bool delays = state.range(2) != 0;
    Pane pane(columns);
    DSP::FilterResponse::Filter filter;
    for (const auto& b : Sections(sections))
        filter.sections.insert(filter.sections.end(), b.data(), b.data() + 6);
    // pd and gd take their size from phase, which works because declarators in one statement are
    // initialised from left to right.
    std::vector<float> curve, phase(static_cast<std::size_t>(columns)), pd(phase.size()), gd(phase.size());
    Glass::SpectrumViewServices::ResponseOutputs outputs{phase, pd, gd};
    // This call stays outside the loop so that what it allocates, such as the first growth of
    // curve, is left out of the allocation figure.
    pane.services->ComputeFilterResponse(filter, curve, delays ? &outputs : nullptr, 0.0f);
    std::size_t allocations = 0;
    for (auto _ : state) {
        // A fresh counter in each iteration is read right after the call. The sum is later divided
        // by the iterations, so 3 allocations in every call report as 3.
        XqTest::AllocationCounter counter;
        pane.services->ComputeFilterResponse(filter, curve, delays ? &outputs : nullptr, 0.0f);
        allocations += counter.Count();
        benchmark::DoNotOptimize(curve.data());
    }
    state.counters["allocs_per_call"] = static_cast<double>(allocations) / static_cast<double>(state.iterations());
}

void BM_ComplexBiquadLoop(benchmark::State& state)
{
    const int sections = static_cast<int>(state.range(0)), columns = static_cast<int>(state.range(1));
    const bool delays = state.range(2) != 0;
    Pane pane(columns);
    std::vector<float> curve;
    // The call with an empty filter comes before the grid is read. The grid is then copied, and
    // the loop below works on the pane's own frequencies.
    pane.services->ComputeFilterResponse({}, curve, nullptr, 0.0f);
    const std::vector<float> grid = pane.services->GetGrid();
    const std::vector<DSP::BiquadCoefficients> biquads = Sections(sections);
    std::vector<float> magnitude(grid.size()), phase(grid.size()), pd(grid.size()), gd(grid.size());
    for (auto _ : state) {
        for (std::size_t i = 0; i < grid.size(); ++i) {
            // Angular frequency in radians per sample. At 12 kHz it is pi / 2, which makes z1
            // equal to -j and z2 equal to -1.
            const double w = 2 * std::numbers::pi * grid[i] / kRate;
            const std::complex<double> z1 = std::polar(1.0, -w), z2 = std::polar(1.0, -2 * w);
            double power = 1, angle = 0, delay = 0;
            for (const auto& b : biquads) {
                const std::complex<double> num = b.b0 + b.b1 * z1 + b.b2 * z2, den = 1.0 + b.a1 * z1 + b.a2 * z2;
                // Squared magnitudes are multiplied across the sections, so a single logarithm per
                // frequency is enough, with factor 10 rather than 20. Two sections of power 4 give
                // 16, about 12 dB.
                power *= std::norm(num) / std::norm(den);
                if (delays) {
                    // Angles are added section by section, so the total can go beyond pi. Taking
                    // the angle of the whole product would wrap it into one turn.
                    angle += std::arg(num / den);
                    // Group delay in samples: each coefficient is weighted by its delay, divided
                    // by the polynomial, and the denominator's share is subtracted. A pure
                    // one-sample delay (b1 = 1, the rest 0) gives z1 / z1 = 1, which becomes about
                    // 20.8 microseconds after division by the rate.
                    delay += ((b.b1 * z1 + 2.0 * b.b2 * z2) / num).real() - ((b.a1 * z1 + 2.0 * b.a2 * z2) / den).real();
                }
            }
            magnitude[i] = static_cast<float>(10 * std::log10(power));
            if (delays) {
                phase[i] = static_cast<float>(angle);
                // Phase delay in seconds; an angle of -pi / 2 at 1 kHz gives 0.25 ms. The division
                // needs a frequency above zero, which the pane's range starting at 20 Hz provides.
                pd[i] = static_cast<float>(-angle / (2 * std::numbers::pi * grid[i]));
                gd[i] = static_cast<float>(delay / kRate);
            }
        }
        benchmark::DoNotOptimize(magnitude.data());
        benchmark::DoNotOptimize(gd.data());
    }
}

// Gives both response benchmarks the same eight argument sets, so each row has a direct
// counterpart. The order must match the range(0), range(1) and range(2) reads.
void ResponseArgs(benchmark::internal::Benchmark* b)
{
    for (const int sections : {1, 24})
        for (const int columns : {1000, 2000})
            for (const int delays : {0, 1})
                b->Args({sections, columns, delays});
}

BENCHMARK(BM_ServicesResponse)->Apply(ResponseArgs)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ComplexBiquadLoop)->Apply(ResponseArgs)->Unit(benchmark::kMicrosecond);

constexpr int kWidth = 1000, kHeight = 400, kPoints = 2000;

// Points are half a pixel apart (1000 / 2000), the last at x = 999.5, so about two fall in each
// column. The height stays within 200 ± 157, inside the 400 rows.
std::vector<Glass::CurveView::Point> CurvePoints()
{
    std::vector<Glass::CurveView::Point> p;
    for (int i = 0; i < kPoints; ++i) {
        const float x = static_cast<float>(i) * kWidth / kPoints;
        p.push_back({x, 200.0f + 150.0f * std::sin(x / 37.0f) * std::cos(x / 211.0f) + 7.0f * std::sin(x * 1.7f)});
    }
    return p;
}

// Argument 1: new points every frame (both paths rebuilt); 0: the cached paths drawn again.
void BM_CurveViewFillAndStroke(benchmark::State& state)
{
    const bool rebuild = state.range(0) != 0;
    auto view = Glass::View::Make<Glass::CurveView>(Glass::View::Rect(0, 0, kWidth, kHeight));
    Glass::SetProperty<Glass::CurveViewProperties::FillCurve>(*view, true);
    Glass::SetProperty<Glass::CurveViewProperties::FillLineHeight>(*view, 200.0f);
    Glass::SetProperty<Glass::CurveViewProperties::GradientMode>(*view, Glass::CurveViewGradientMode::Proportional);
    const auto points = CurvePoints();
    UI::BaseMemoryDrawContext target{XqCore::Private::String("curve")};
    target.Resize({kWidth, kHeight}, 1.0f);
    view->SetPoints(points);
    // Draws once before the loop, so the first paint is not measured and the run without new
    // points starts from a view already drawn.
    UI::DrawWindow(target, view->GetBackingView());
    std::size_t allocations = 0;
    for (auto _ : state) {
        XqTest::AllocationCounter counter;
        if (rebuild)
            view->SetPoints(points);
        UI::DrawWindow(target, view->GetBackingView());
        allocations += counter.Count();
    }
    state.counters["allocs_per_frame"] = static_cast<double>(allocations) / static_cast<double>(state.iterations());
    state.counters["vertices"] = static_cast<double>(view->GetPoints().size());
}

void BM_CairoFillAndStroke(benchmark::State& state)
{
    const auto points = CurvePoints();
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(kWidth) * kHeight);
    // The surface draws straight into the vector's memory with 4,000 bytes per row, so pixels must
    // outlive it. The explicit destroy calls at the end run before the vector is released.
    cairo_surface_t* surface = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(pixels.data()),
                                                                   CAIRO_FORMAT_ARGB32, kWidth, kHeight, kWidth * 4);
    cairo_t* cr = cairo_create(surface);
    for (auto _ : state) {
        // The surface is reused, so it is cleared first. Otherwise the translucent fill would
        // build up from one iteration to the next.
        cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
        cairo_paint(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
        cairo_new_path(cr);
        // The outline starts and ends at y = 200, the same level as the view's fill line, so the
        // area is closed against that line and not between the curve's end points.
        cairo_move_to(cr, points.front().x, 200);
        for (const auto& p : points)
            cairo_line_to(cr, p.x, p.y);
        cairo_line_to(cr, points.back().x, 200);
        cairo_close_path(cr);
        // Opacity runs from 0.5 at y = 200 to 0.25 at y = 50, so y = 125 gets 0.375. Cairo extends
        // the end colours of a gradient by default, which leaves everything below the line at 0.5.
        cairo_pattern_t* g = cairo_pattern_create_linear(0, 200, 0, 50);
        cairo_pattern_add_color_stop_rgba(g, 0, 1, 1, 1, 0.5);
        cairo_pattern_add_color_stop_rgba(g, 1, 1, 1, 1, 0.25);
        cairo_set_source(cr, g);
        cairo_fill(cr);
        // The context holds its own reference to the pattern, so this drops only the local one.
        // Without it each iteration would leak a gradient.
        cairo_pattern_destroy(g);
        cairo_new_path(cr);
        cairo_move_to(cr, points.front().x, points.front().y);
        for (const auto& p : points)
            cairo_line_to(cr, p.x, p.y);
        cairo_set_source_rgba(cr, 1, 1, 1, 1);
        cairo_set_line_width(cr, 1.5);
        cairo_stroke(cr);
        // Completes any pending drawing, so that the pixels are written within the measured
        // iteration.
        cairo_surface_flush(surface);
        benchmark::DoNotOptimize(pixels.data());
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}

BENCHMARK(BM_CurveViewFillAndStroke)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CairoFillAndStroke)->Unit(benchmark::kMillisecond);

} // namespace
