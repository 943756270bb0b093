/*
 * Times one animation frame of a spectrum view, and the same picture drawn straight with Cairo and
 * HarfBuzz. Scene owns the window, the view, two memory targets and two looping test signals; a
 * call to its Frame moves the shared read position on, then analyses and draws. Both benchmarks
 * run 30 frames untimed first, so that analysis and drawing are under way. The peer then takes the
 * spectra from that scene once, converts them to pixel points with Curve and lays out its labels,
 * and its timed loop just redraws this frozen picture.
 */
#include "canvas/core/Canvas.h"
#include "canvas/core/Frame.h"
#include "canvas/core/Window.h"
#include "canvas/draw/BaseMemoryDrawContext.h"
#include "canvas/draw/MemoryDrawContext.h"
#include "canvas/meters/SmoothMultiSpectrumUI.h"
#include "canvas/native/PlatformSupportHeadless.h"
#include "canvas/widgets/audio/FreqScale.h"
#include "canvas/widgets/audio/MagScale.h"
#include "glass/core/Window.h"
#include "glass/plot/Grid.h"
#include "glass/plot/PlotPropertyTypes.h"
#include "glass/plot/RulerView.h"
#include "glass/plot/SpectrumView.h"
#include "glass/plot/tests/SpectrumScales.h"
#include "tools/testsupport/AllocationCounter.h"

#include "bench/PeerFace.h"
#include <benchmark/benchmark.h>
#include <cairo-ft.h>
#include <cairo.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

// One frame of a 1200 x 600 spectrum view at 60 frames per second: 800 new samples (1/60 s at
// 48 kHz) of each of two streams analysed with 4096-point FFTs, both spectra, the difference
// spectrum and the difference curve drawn, over the grid and under both rulers. The peer draws
// the same background, grid lines, curves (as the view last placed them) and ruler texts with
// Cairo and HarfBuzz directly; it analyses nothing.
namespace {

using namespace Glass;
namespace SP = SpectrumProperties;
namespace SSC = DSP::SmoothSpectrumCalculatorConstants;
using XqCore::Private::String;

constexpr int kWidth = 1200, kHeight = 600;
// At 48000 samples per second and 60 frames per second, 48000 / 60 = 800.
constexpr int kFramesPerTick = 800;
constexpr double kFrameBudgetMs = 1000.0 / 60.0;
// The peer opens the font by path, while the view asks for it by family name, so both draw
// Liberation Sans at size 12.
constexpr const char* kFile = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";

// Two tones with a little noise; the second stream a little louder at the upper tone.
std::vector<float> Signal(double gain, std::uint32_t seed)
{
    std::vector<float> x(48000);
    for (std::size_t i = 0; i < x.size(); ++i) {
        // The generator relies on unsigned 32-bit wrap-around. Its upper 24 bits, divided by 2^24,
        // give a value from 0 up to but not including 1, which becomes noise between -0.005 and
        // 0.005.
        seed = seed * 1664525u + 1013904223u;
        const double t = static_cast<double>(i) / 48000.0;
        // The gain acts on the 3000 Hz tone alone: gains of 1 and 2 give amplitudes of 0.1 and
        // 0.2, about 6 dB apart, which the difference spectrum has to show.
        x[i] = static_cast<float>(0.3 * std::sin(2 * std::numbers::pi * 440 * t) +
                                  gain * 0.1 * std::sin(2 * std::numbers::pi * 3000 * t) +
                                  0.01 * (static_cast<double>(seed >> 8) / 16777216.0 - 0.5));
    }
    return x;
}

// The base class supplies the frequency, magnitude and grid magnitude scales, which the peer reads
// later so that both pictures use the same mapping.
struct Scene : PlotTest::SpectrumScales {
    Scene() : SpectrumScales(UI::FREQ_SCALE_LOG_PLUS_20)
    {
        // Platform support and property types are registered before the window and view exist and
        // before properties are set; keep this order.
        UI::Native::SetPlatformSupport(std::make_unique<UI::Native::PlatformSupportFactoryHeadless>());
        RegisterPlotPropertyTypes();
        window = std::make_shared<Glass::Window>(View::Rect(0, 0, kWidth, kHeight), canvas, nullptr,
                                                 Glass::Window::Options{});
        view = View::Make<SpectrumView>(View::Rect(0, 0, kWidth, kHeight));
        (void)SetProperty<SP::SamplingRate>(*view, 48000.0f);
        (void)SetProperty<SP::ChannelCount>(*view, 1);
        (void)SetProperty<SP::GridMagnitudeTicks>(*view, std::vector<float>{-12, 0, 12});
        (void)SetProperty<SP::SpectrumViewSpectra>(*view, SpectrumViewSpectraType::Difference);
        (void)SetProperty<SP::DifferenceCurveView>(*view, DifferenceCurveViewType::ShowCurve);
        (void)SetProperty<SP::RulerFont>(*view, Typeface(FontName{"Liberation Sans"}, 12.0f));
        // These names match the names member, which Frame uses as keys for the streams.
        view->Initialize(nullptr, freq, mag, gridMag, {String("pre"), String("post")});
        (void)SetProperty<SP::FFTSize>(*view, SSC::FFTSize::SIZE_4096);
        auto root = window->GetRootView();
        // Flex layout is turned off on the root, and the view gets its frame by hand.
        root->SetFlexEnabled(false);
        root->AddChild(view);
        view->SetFrame(View::Rect(0, 0, kWidth, kHeight));
        // Layout is done here so that it does not fall into a timed frame.
        window->GetFrame()->LayoutGlassViewsIfNeeded();
        // Both targets have the view's size at scale 1, so the layer lands on the frame pixel for
        // pixel.
        target.Resize({kWidth, kHeight}, 1.0f);
        layer.Resize({kWidth, kHeight}, 1.0f);
    }
    // The view is detached while the window still exists, before the members are destroyed.
    ~Scene() { view->RemoveFromParent(); }

    // One animation frame: the next samples of both streams, then the whole picture.
    void Frame()
    {
        // The streams are mono, so the address of one entry serves as a channel array of length
        // one. The views refer to this local array, which must last until the draw call returns.
        const float* pointers[2] = {pre.data() + position, post.data() + position};
        UI::StreamViewMap streams;
        streams.emplace(names[0], DSP::MultichannelBufferView<const float>(1, kFramesPerTick, &pointers[0]));
        streams.emplace(names[1], DSP::MultichannelBufferView<const float>(1, kFramesPerTick, &pointers[1]));
        // The modulus of 47200 keeps the next 800 samples inside the 48000. Positions run from 0
        // to 46400 and return to 0 after 59 frames.
        position = (position + kFramesPerTick) % (pre.size() - kFramesPerTick);
        // Order decides what covers what: grid at the bottom, then the spectra, then the rulers.
        UI::DrawWindow(target, view->GetGrid()->GetBackingView());
        view->GetRendererWindow()->ProcessAndDraw(layer, std::move(streams));
        // The box covers columns 0 to 1199 and rows 0 to 599, the whole layer, placed at the
        // origin.
        target.DrawLayer(layer, {0, kWidth - 1, 0, kHeight - 1}, {0, 0}, true, 255);
        UI::DrawWindow(target, view->GetMagRuler()->GetBackingView());
        UI::DrawWindow(target, view->GetFreqRuler()->GetBackingView());
    }

    // The canvas is created by its member initialiser, before the constructor body hands it to the
    // window.
    std::shared_ptr<UI::Canvas> canvas = std::make_shared<UI::Canvas>();
    std::shared_ptr<Glass::Window> window;
    std::shared_ptr<SpectrumView> view;
    UI::BaseMemoryDrawContext target{String("frame")};
    UI::OffscreenMemoryDrawContext layer{String("spectra")};
    const String names[2] = {String("pre"), String("post")};
    std::vector<float> pre = Signal(1.0, 1), post = Signal(2.0, 2);
    std::size_t position = 0;
};

void BM_SpectrumViewFrame(benchmark::State& state)
{
    Scene scene;
    // Thirty frames bring 24000 samples per stream, well over the 4096 of one transform, so the
    // timed frames start with full analysis windows.
    for (int i = 0; i < 30; ++i)
        scene.Frame();
    std::size_t allocations = 0;
    for (auto _ : state) {
        // A fresh counter surrounds a single frame, which leaves out allocations made by the
        // scene's set-up and the warm-up.
        XqTest::AllocationCounter counter;
        scene.Frame();
        allocations += counter.Count();
    }
    state.counters["allocs_per_frame"] =
        static_cast<double>(allocations) / static_cast<double>(state.iterations());
    state.counters["frame_budget_ms"] = kFrameBudgetMs;
}

// The curves as the view placed them: one point per pixel column of each spectrum and of the
// difference curve, read off the scales from the calculators' current spectra.
std::vector<std::pair<double, double>> Curve(const std::vector<float>& values, const UI::FreqScale& freq,
                                             const UI::MagScale& mag, bool ratio)
{
    std::vector<std::pair<double, double>> points;
    const std::size_t n = values.size();
    // Bin 0 is skipped because 0 Hz has no place on a logarithmic axis.
    for (std::size_t k = 1; k < n; ++k) {
        // Bins are spread over 0 to 24000 Hz, half the sampling rate. With 2049 values, bin 1 lies
        // at 11.7 Hz and is dropped by the next test, while bin 2 at 23.4 Hz is kept.
        const double hz = static_cast<double>(k) / static_cast<double>(n) * 24000.0;
        if (hz < 20.0 || hz > 20000.0)
            continue;
        const double x = freq.HzToLocalPixel(hz);
        // The floor of 1e-9 turns a zero magnitude into -180 dB instead of minus infinity.
        const double dB = 20.0 * std::log10(std::max(static_cast<double>(values[k]), 1e-9));
        const double y = ratio ? mag.DbToPixel(dB, true) : mag.DbToPixel(dB, true);
        // The first bin in each pixel column wins: x values of 100.2, 100.9 and 101.1 leave points
        // at 100.2 and 101.1. The empty test comes first, since back() needs an element.
        if (points.empty() || std::floor(x) != std::floor(points.back().first))
            points.emplace_back(x, y);
    }
    return points;
}

void BM_CairoAndHarfBuzzSpectrumFrame(benchmark::State& state)
{
    PeerFace peer(kFile, 12.0f);
    if (!peer) {
        state.SkipWithError("no Liberation Sans");
        return;
    }
    // The peer needs a live scene for its scales and its analysed spectra; none of the scene's
    // work is timed here.
    Scene scene;
    for (int i = 0; i < 30; ++i)
        scene.Frame();
    const UI::SmoothMultiSpectrumUI& window = *scene.view->GetRendererWindow();
    // The two spectra come first and are read on the magnitude scale; the difference ratios come
    // last and use the grid scale. The drawing loop depends on this order.
    std::vector<std::vector<std::pair<double, double>>> curves = {
        Curve(window.GetCalculator(0).GetSpectrum(), *scene.freq, *scene.mag, false),
        Curve(window.GetCalculator(1).GetSpectrum(), *scene.freq, *scene.mag, false),
        Curve(window.GetDifferenceCurveRatios(), *scene.freq, *scene.gridMag, true)};
    const std::vector<float> ticks = SP::DefaultFrequencyTicks();
    // Labels and positions are parallel lists: an entry added to one needs its partner in the
    // other, because the drawing loop uses one index for both.
    std::vector<std::string> labels;
    std::vector<std::pair<double, double>> at;
    for (const float hz : SP::DefaultFrequencyTicksLabels()) {
        // From 1000 Hz on the label counts whole thousands, so 2000 becomes 2k, while 500 stays
        // 500.
        labels.push_back(hz >= 1000 ? std::to_string(static_cast<int>(hz / 1000)) + "k"
                                    : std::to_string(static_cast<int>(hz)));
        // Text starts 5 pixels right of its frequency, with its baseline 8 pixels above the bottom
        // edge.
        at.emplace_back(scene.freq->HzToLocalPixel(hz) + 5, kHeight - 8.0);
    }
    for (const float dB : SP::DefaultSpectrumMagnitudeTicks()) {
        labels.push_back(std::to_string(static_cast<int>(dB)));
        at.emplace_back(5.0, scene.mag->DbToPixel(dB, false) - 5);
    }
    labels.push_back("dB");
    at.emplace_back(5.0, 15.0);
    labels.push_back("Hz");
    at.emplace_back(kWidth - 20.0, kHeight - 8.0);

    // The Cairo face refers to the FreeType face held by peer, so it has to be released first;
    // that happens at the end of this function, before peer is destroyed.
    cairo_font_face_t* cairoFace = cairo_ft_font_face_create_for_ft_face(peer.face, 0);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
    // Kept outside the loop so that its capacity is reused from label to label.
    std::vector<cairo_glyph_t> glyphs;
    for (auto _ : state) {
        cairo_t* c = cairo_create(surface);
        // The paint is opaque and covers the whole surface, so nothing of the previous iteration's
        // picture shows through.
        cairo_set_source_rgba(c, 19 / 255.0, 22 / 255.0, 26 / 255.0, 1.0);
        cairo_paint(c);
        cairo_set_line_width(c, 1.0);
        cairo_set_source_rgba(c, 49 / 255.0, 58 / 255.0, 66 / 255.0, 1.0);
        for (const float hz : ticks) {
            // A line one pixel wide is sharp when centred on a pixel: x = 300.7 becomes 300.5,
            // which covers column 300 exactly.
            const double x = std::floor(scene.freq->HzToLocalPixel(hz)) + 0.5;
            cairo_move_to(c, x, 0);
            cairo_line_to(c, x, kHeight);
        }
        for (const float dB : {-12.0f, 0.0f, 12.0f}) {
            const double y = std::floor(scene.gridMag->DbToPixel(dB, false)) + 0.5;
            cairo_move_to(c, 0, y);
            cairo_line_to(c, kWidth, y);
        }
        // The grid lines were gathered into one path and are stroked together, which also clears
        // the path.
        cairo_stroke(c);
        for (std::size_t i = 0; i < curves.size(); ++i) {
            const auto& curve = curves[i];
            // With the path empty, Cairo treats the first line_to as a move, so the curve needs no
            // separate start.
            cairo_new_path(c);
            for (const auto& [x, y] : curve)
                cairo_line_to(c, x, y);
            // The two spectra are closed along the bottom edge and filled, while the difference
            // curve is just stroked. Filling with preserve keeps the path for the stroke below.
            // The front and back points require a curve that is not empty.
            if (i < 2) {
                cairo_line_to(c, curve.back().first, kHeight);
                cairo_line_to(c, curve.front().first, kHeight);
                cairo_close_path(c);
                cairo_set_source_rgba(c, 0.34, 0.38, 0.41, 0.3);
                cairo_fill_preserve(c);
            }
            cairo_set_source_rgba(c, 0.34, 0.38, 0.41, 1.0);
            cairo_stroke(c);
        }
        cairo_set_font_face(c, cairoFace);
        cairo_set_font_size(c, 12.0);
        cairo_set_source_rgba(c, 116 / 255.0, 130 / 255.0, 140 / 255.0, 1.0);
        for (std::size_t l = 0; l < labels.size(); ++l) {
            // Clearing also drops the direction, script and language of the last label, so they
            // are guessed again before shaping.
            hb_buffer_clear_contents(peer.buffer);
            hb_buffer_add_utf8(peer.buffer, labels[l].data(), static_cast<int>(labels[l].size()), 0, -1);
            hb_buffer_guess_segment_properties(peer.buffer);
            hb_shape(peer.font, peer.buffer, nullptr, 0);
            unsigned count = 0;
            // After shaping, codepoint holds a glyph index of the font, which is what Cairo
            // expects, and no longer a character. Both arrays belong to the buffer and last until
            // it is changed.
            const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(peer.buffer, &count);
            const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(peer.buffer, &count);
            double pen = at[l].first;
            glyphs.clear();
            for (unsigned i = 0; i < count; ++i) {
                // HarfBuzz positions are taken as 1/64 pixel: an advance of 448 moves the pen by 7
                // pixels. The baseline stays fixed for the whole label.
                glyphs.push_back({info[i].codepoint, pen + pos[i].x_offset / 64.0, at[l].second});
                pen += pos[i].x_advance / 64.0;
            }
            cairo_show_glyphs(c, glyphs.data(), static_cast<int>(glyphs.size()));
        }
        cairo_destroy(c);
        // Flushing completes pending drawing before the pixels are read, so its cost is inside the
        // timed loop.
        cairo_surface_flush(surface);
        benchmark::DoNotOptimize(cairo_image_surface_get_data(surface));
    }
    state.counters["frame_budget_ms"] = kFrameBudgetMs;
    cairo_surface_destroy(surface);
    cairo_font_face_destroy(cairoFace);
}

BENCHMARK(BM_SpectrumViewFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CairoAndHarfBuzzSpectrumFrame)->Unit(benchmark::kMillisecond);

} // namespace
