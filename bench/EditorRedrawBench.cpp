#include "PluginCore/Context/PlumblineContextBase.h"
#include "PluginCore/Plugin/Plugin.h"
#include "canvas/core/Canvas.h"
#include "canvas/core/Frame.h"
#include "canvas/core/SimpleTimer.h"
#include "canvas/draw/DIBSection.h"
#include "canvas/draw/DrawContext.h"
#include "canvas/native/PlatformSupportHeadless.h"
#include "editor/MainPluginWindow.h"
#include "editor/main/MainWindow.h"
#include "tools/corehost/CoreHost.h"

#include <benchmark/benchmark.h>
#include <cairo.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <random>
#include <sstream>
#include <thread>
#include <vector>

extern "C" std::int32_t PluginCoreCallback(std::uint32_t version, std::uint32_t selector, std::uint32_t thread,
                                           PluginCoreInstance* instance, void* data);

// One item is one frame of the whole product editor at 60 frames per second while audio plays: the
// audio of one frame (800 samples at 48 kHz of pink noise and a 1 kHz tone) goes through the
// instance untimed at the frame's time, then the timed part, as the host's loop runs it: the timers
// that fall due in the frame's 16.667 ms (the instance's idle work, which hands the meters their
// results; the canvas's master update; the animation layers' frames, the spectrum's among them),
// each invalidating what changed, then the frame's layout, the drawing of every dirty view and
// presenting to the (headless) window. The editor is 1370 x 675 units with the
// extra meters shown, at scale 1 and 2 (a 192 DPI window), and in a 100 DPI window, as hosts under
// Xvfb often give: the back buffer is drawn at scale 2 and resampled to the window's 1.04 on its
// way there. Reported: mean, median and 99th percentile of the frame's time and the dirty share,
// against the 16.7 ms budget. The peer composites, with Cairo, the same frame's dirty rectangles
// of the editor's own back buffer into a surface of the window's size (scaled with a box filter
// for the 100 DPI window): the cost of presenting those pixels without drawing them. The tree has
// no recording draw context, so the frame's draw list itself cannot be replayed.
namespace {

constexpr int kWidth = 1370, kHeight = 675;
constexpr double kRate = 48000.0;
constexpr int kFrameSamples = 800;
constexpr double kBudgetMs = 1000.0 / 60.0;

// The headless platform has no event loop: its timers tick on a clock the benchmark moves, as
// the host's loop would at each frame. Installed before the instance, whose idle timer (which
// delivers the meters' results to the editor) starts at its creation.
struct TickClock {
    TickClock() { UI::SetTimerTickSource(&ticks); }
    ~TickClock() { UI::SetTimerTickSource(nullptr); }
    UI::ManualTimerTickSource ticks;
};

struct Editor {
    explicit Editor(int dpi)
    {
        headless->SetNewWindowDpi(dpi);
        UI::Native::SwapPlatformSupport(previous);
        UI::InstallMainWindow();
        PluginEditorPlacement placement;
        placement.parentWindow = reinterpret_cast<void*>(std::uintptr_t{0x2001});
        placement.width = kWidth;
        placement.height = kHeight;
        window = UI::CreateMainPluginWindow(*plugin, placement);
        if (!window)
            return;
        // The extra meters shown, as the footer's button shows them.
        auto* ui = dynamic_cast<Context::PlumblineContextBase*>(plugin->GetContext());
        if (ui)
            if (auto* show = Controller::GetParam<Controller::BoolParam>(*ui->GetUIStateHolder(), "Show Extra Meters Tray"))
                show->SetValue(true);
        // The animation layers' skip pattern is first set by their first, cold, draw and kept for
        // 300 animation frames (10 s at 30 per second): the editor runs past its first renewal,
        // as an editor open for a while does, so that the layers draw as often as their cost allows.
        for (int i = 0; i < 2 * 310 + 20; ++i)
            Frame(false, nullptr);
    }
    ~Editor()
    {
        window.reset();
        instance.reset();
        UI::Native::SwapPlatformSupport(previous);
        delete previous;
    }
    // Waits for the next frame's time (the editor's timers are due by the clock), then the audio.
    void Audio()
    {
        next += std::chrono::microseconds(16667);
        std::this_thread::sleep_until(next);
        for (int k = 0; k < kFrameSamples; ++k) {
            ++counter;
            rows[__builtin_ctz(counter) & 7] = uniform(random);
            float pink = 0.0f;
            for (const float r : rows)
                pink += r;
            const double t = double(position + k) / kRate;
            left[k] = right[k] = 0.02f * pink + static_cast<float>(0.1 * std::sin(2.0 * M_PI * 1000.0 * t));
        }
        float* channels[2] = {left.data(), right.data()};
        instance->ProcessBlock(channels, kFrameSamples, static_cast<double>(position));
        position += kFrameSamples;
    }
    // The timed part of one frame; the dirty rectangles it drew (in the frame's units) when asked.
    // `everything` marks the whole frame dirty first.
    void Redraw(bool everything, std::vector<UI::Rect>* dirty)
    {
        UI::Frame* frame = window->GetFrame();
        // 16.667 ms a frame on a millisecond clock: two of 17 ms for each one of 16.
        clock.ticks.Advance(++frames % 3 == 0 ? 16 : 17);
        clock.ticks.RunPosted();
        if (everything)
            frame->InvalidateRect(nullptr, UI::Rect{0, 1 << 20, 0, 1 << 20}, false);
        frame->LayoutGlassViewsIfNeeded();
        if (dirty) {
            *dirty = frame->GetDirtyRects();
            const std::vector<UI::Rect>& layers = frame->GetLayerDirtyRects();
            dirty->insert(dirty->end(), layers.begin(), layers.end());
        }
        frame->Update();
    }
    void Frame(bool everything, std::vector<UI::Rect>* dirty)
    {
        Audio();
        Redraw(everything, dirty);
    }

    UI::Native::PlatformSupportFactoryHeadless* headless = new UI::Native::PlatformSupportFactoryHeadless;
    UI::Native::PlatformSupportFactoryImpl* previous = headless;
    TickClock clock;
    long frames = 0;
    std::ostringstream log;
    CoreHost host{&PluginCoreCallback, "/opt/bench/libVeltraneCore.so", log};
    std::unique_ptr<CoreHost::Instance> instance = std::make_unique<CoreHost::Instance>(host, 48000.0f, 2);
    Plugin* plugin = dynamic_cast<Plugin*>(FromCoreInstance(instance->Handle()));
    std::unique_ptr<UI::MainPluginWindow> window;
    std::mt19937 random{7};
    std::uniform_real_distribution<float> uniform{-1.0f, 1.0f};
    float rows[8] = {};
    std::uint32_t counter = 0;
    long position = 0;
    std::chrono::steady_clock::time_point next = std::chrono::steady_clock::now();
    std::vector<float> left = std::vector<float>(kFrameSamples), right = std::vector<float>(kFrameSamples);
};

double Percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, static_cast<std::size_t>(std::ceil(p * values.size())) - 1)];
}

// The frames' mean, median and 99th percentile beside the frame's budget.
void Report(benchmark::State& state, const std::vector<double>& ms)
{
    double sum = 0;
    for (const double m : ms)
        sum += m;
    state.counters["mean_ms"] = ms.empty() ? 0.0 : sum / ms.size();
    state.counters["median_ms"] = Percentile(ms, 0.5);
    state.counters["p99_ms"] = Percentile(ms, 0.99);
    state.counters["budget_ms"] = kBudgetMs;
}

double Area(const std::vector<UI::Rect>& rects)
{
    double area = 0;
    for (const UI::Rect& r : rects)
        area += double(r.Width()) * r.Height();
    return area;
}

// The first argument: a scale of 1 or 2, or a window's DPI above 2.
int DpiOf(std::int64_t argument)
{
    return argument <= 2 ? 96 * static_cast<int>(argument) : static_cast<int>(argument);
}

void BM_EditorFrame(benchmark::State& state)
{
    const bool everything = state.range(1) != 0;
    Editor editor(DpiOf(state.range(0)));
    if (!editor.plugin || !editor.window) {
        state.SkipWithError("no editor");
        return;
    }
    std::vector<double> ms;
    double dirty = 0;
    std::vector<UI::Rect> rects;
    for (auto _ : state) {
        state.PauseTiming();
        editor.Audio();
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        editor.Redraw(everything, &rects);
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        dirty += std::min(1.0, Area(rects) / (double(kWidth) * kHeight));
    }
    Report(state, ms);
    state.counters["dirty_share"] = ms.empty() ? 0.0 : dirty / ms.size();
    // The animation layers draw one frame in this many, by their measured cost.
    UI::Frame::SmoothAnimationRenderer& animations = editor.window->GetFrame()->GetSmoothAnimationRenderer();
    state.counters["anim_every"] = static_cast<double>(animations.GetSkipPattern().size());
    state.counters["anim_ms"] = 1000.0 * animations.GetSmoothedRenderTime();
}

// The same frames' dirty rectangles of the editor's back buffer composited with Cairo into a
// surface of the back buffer's size.
void BM_CairoCompositeSameDirtyRects(benchmark::State& state)
{
    const int dpi = DpiOf(state.range(0));
    const bool everything = state.range(1) != 0;
    Editor editor(dpi);
    UI::DrawContext* back = editor.window ? editor.window->GetFrame()->GetBackBuffer() : nullptr;
    std::shared_ptr<UI::Native::DIBSection> pixels = back ? back->GetPixelBuffer() : nullptr;
    if (!pixels || !pixels->bits) {
        state.SkipWithError("no back buffer");
        return;
    }
    const int w = static_cast<int>(pixels->size.width), h = static_cast<int>(pixels->size.height);
    cairo_surface_t* source = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(pixels->bits),
                                                                  CAIRO_FORMAT_ARGB32, w, h, pixels->stride * 4);
    // The back buffer's scale (units to its pixels) and the window's (units to the window's pixels).
    const double scale = pixels->scale;
    const double window = dpi / 96.0;
    const int tw = static_cast<int>(std::ceil(kWidth * window)), th = static_cast<int>(std::ceil(kHeight * window));
    std::vector<std::uint32_t> target(static_cast<std::size_t>(tw) * th);
    cairo_surface_t* surface = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(target.data()),
                                                                   CAIRO_FORMAT_ARGB32, tw, th, tw * 4);
    cairo_t* cr = cairo_create(surface);
    std::vector<double> ms;
    std::vector<UI::Rect> rects;
    for (auto _ : state) {
        state.PauseTiming();
        editor.Frame(everything, &rects);
        cairo_surface_mark_dirty(source);
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        cairo_save(cr);
        for (const UI::Rect& r : rects)
            cairo_rectangle(cr, r.left * window, r.top * window, r.Width() * window, r.Height() * window);
        cairo_clip(cr);
        cairo_scale(cr, window / scale, window / scale);
        cairo_set_source_surface(cr, source, 0, 0);
        if (window != scale)
            cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
        cairo_paint(cr);
        cairo_restore(cr);
        cairo_surface_flush(surface);
        benchmark::DoNotOptimize(target.data());
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    cairo_surface_destroy(source);
    Report(state, ms);
}

} // namespace

// Arguments: the scale (or the window's DPI); 0 draws what the frame's own invalidations marked,
// 1 the whole frame.
BENCHMARK(BM_EditorFrame)->ArgsProduct({{1, 2, 100}, {0, 1}})->Iterations(300)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CairoCompositeSameDirtyRects)->ArgsProduct({{1, 2, 100}, {0, 1}})->Iterations(300)->Unit(benchmark::kMillisecond);
