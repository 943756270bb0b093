// The band meter per animation frame. Analysis: ProcessStreamData on one 800-frame block at
// 48 kHz (a frame of 4096 points, the averager, smoothing and the resampled curve of a 2049-point
// target) beside numpy doing the frame's rfft and smoothing. Drawing: DrawMeter at 800x300 at
// scale 1 and 2 beside cairo stroking the same 2049-point curve with a two-colour gradient on a
// surface of the same pixel size. Our rows report heap allocations per frame (expected 0).
#include "canvas/core/tests/WindowFixture.h"
#include "canvas/draw/DIBSection.h"
#include "canvas/draw/MemoryDrawContext.h"
#include "canvas/widgets/audio/FreqScale.h"
#include "editor/screens/VeltraneMeter.h"
#include "editor/screens/tests/SyntheticTarget.h"
#include "tools/testsupport/AllocationCounter.h"

#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

namespace {

using XqCore::Private::String;

// A sixtieth of a second at 48 kHz, one animation frame's worth of audio.
constexpr std::size_t kBlock = 800;

// An 80 Hz sine of amplitude 0.5 with a little noise on top, the same on each run because the seed
// is fixed.
std::vector<float> Noise(std::size_t n)
{
    std::vector<float> x(n);
    std::uint32_t seed = 99;
    for (std::size_t i = 0; i < n; ++i) {
        // The multiplication is meant to wrap, which is well defined for unsigned values.
        seed = seed * 1664525u + 1013904223u;
        // The top 24 bits divided by 2^23 lie in 0 to 2, and subtracting 1 centres them. A top
        // part of 12,582,912 gives 1.5 - 1 = 0.5, so 0.025 after scaling.
        x[i] = 0.05f * (static_cast<float>(seed >> 8) / 8388608.0f - 1.0f) +
               0.5f * static_cast<float>(std::sin(2.0 * std::numbers::pi * 80.0 * static_cast<double>(i) / 48000.0));
    }
    return x;
}

// Sets up a window scene with one configured meter that has already been fed. freq is declared
// before the meter pointer and is passed to the meter's constructor, so it must be ready by then.
struct Bench {
    CanvasTest::Scene scene;
    UI::FreqScale freq{String("Freq Scale")};
    Veltrane::Meter* meter = nullptr;
    std::vector<float> signal = Noise(48000);

    Bench(float scale, int width, int height)
    {
        // Set before any window is created, so that the root window and the meter start out with
        // it.
        scene.host.scale = scale;
        freq.SetLaneCount(1);
        freq.SetRange({20.0f, 20000.0f}, true);
        freq.SetScaleType(UI::FREQ_SCALE_LOG_PLUS_20);
        // Has to exist before the meter, which takes it as its parent.
        scene.frame.SetRootWindow(new CanvasTest::TestWindow(&scene.frame, nullptr, "root"));
        meter = new Veltrane::Meter(&scene.frame, scene.frame.GetRootWindow(), String("Target Curve UI"), freq, 48000.0f, 1);
        meter->SetGeometry(0, 0, width, height);
        meter->SetAverageWindowSize(3);
        meter->SetTarget(BandMeterTest::SyntheticTarget());
        // Twenty blocks are 16,000 samples, well over one 4096-point frame, so measurement starts
        // with a filled history.
        for (std::size_t i = 0; i < 20; ++i)
            Feed(i);
    }
    void Feed(std::size_t block)
    {
        // The remainder is taken by 47,200, which is 59 blocks, so the offset stays a multiple of
        // 800 and a read never passes the end. Block 58 starts at 46,400 and block 59 wraps to 0.
        const float* p = signal.data() + (block * kBlock) % (signal.size() - kBlock);
        meter->ProcessStreamData(DSP::MultichannelBufferView<const float>(1, kBlock, &p));
    }
};

void BM_ProcessStreamData(benchmark::State& state)
{
    Bench b(1.0f, 800, 300);
    // Starts at 20 because the constructor fed blocks 0 to 19, so the signal continues without a
    // jump.
    std::size_t block = 20, allocations = 0, frames = 0;
    for (auto _ : state) {
        // A new counter per iteration, read right after Feed, leaves the benchmark's own setup out
        // of the count.
        XqTest::AllocationCounter counter;
        b.Feed(block++);
        allocations += counter.Count();
        ++frames;
    }
    state.counters["allocs_per_frame"] = static_cast<double>(allocations) / static_cast<double>(frames);
}
BENCHMARK(BM_ProcessStreamData)->Unit(benchmark::kMicrosecond);

void BM_NumpyAnalysisPeer(benchmark::State& state)
{
    // Being static, the script runs once however often the library calls this function. Its one
    // line of output is taken as microseconds per frame.
    static const double us = [] {
        // One OpenBLAS thread keeps numpy from spreading its work over several cores.
        const std::string command =
            "OPENBLAS_NUM_THREADS=1 /usr/bin/python3 " + std::string(XQ_BENCH_SOURCE_DIR) + "/bench/band_meter_peer.py 200";
        std::FILE* pipe = popen(command.c_str(), "r");
        if (pipe == nullptr)
            return 0.0;
        char line[64] = {};
        const bool read = std::fgets(line, sizeof line, pipe) != nullptr;
        pclose(pipe);
        // Missing or non-numeric output yields 0, as does a failed popen, and the check below
        // turns that into a skipped benchmark.
        return read ? std::atof(line) : 0.0;
    }();
    if (us <= 0.0) {
        state.SkipWithError("numpy peer did not run");
        return;
    }
    // The loop does no work and reports the measured time in seconds: 150 microseconds becomes
    // 0.00015.
    for (auto _ : state)
        state.SetIterationTime(us / 1e6);
}
// Manual time is needed for the reported value to be used at all. The iteration count is fixed
// because repeating the same stored number adds nothing.
BENCHMARK(BM_NumpyAnalysisPeer)->UseManualTime()->Iterations(10)->Unit(benchmark::kMicrosecond);

void BM_DrawMeter(benchmark::State& state)
{
    const float scale = static_cast<float>(state.range(0));
    Bench b(scale, 800, 300);
    b.meter->OnScaleFactorChanged();
    UI::OffscreenMemoryDrawContext dc(String("animation"));
    dc.Resize({800, 300}, scale);
    // An untimed first draw keeps one-off setup and its allocations out of the per-frame figures.
    b.meter->DrawMeter(dc);
    std::size_t allocations = 0, frames = 0;
    for (auto _ : state) {
        // Clearing is timed, as it is for cairo below, but it happens before the counter exists,
        // so its allocations are not counted.
        dc.Clear();
        XqTest::AllocationCounter counter;
        b.meter->DrawMeter(dc);
        allocations += counter.Count();
        ++frames;
        benchmark::DoNotOptimize(dc.GetBuffer()->bits);
    }
    state.counters["allocs_per_frame"] = static_cast<double>(allocations) / static_cast<double>(frames);
}
BENCHMARK(BM_DrawMeter)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

void BM_CairoGradientCurvePeer(benchmark::State& state)
{
    const int scale = static_cast<int>(state.range(0));
    // Serves to supply the curve's points and stays at scale 1, because cairo_scale does the
    // enlarging: at scale 2 the point x = 400 lands on pixel 800.
    Bench b(1.0f, 800, 300);
    const std::vector<float>& xs = b.meter->GetTargetX();
    const std::vector<float>& ys = b.meter->GetTargetY();
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 800 * scale, 300 * scale);
    cairo_t* cr = cairo_create(s);
    cairo_scale(cr, scale, scale);
    // In logical units, so the line is 4 pixels wide at scale 2. The gradient's ends are logical
    // too and span the full width at both scales.
    cairo_set_line_width(cr, 2.0);
    cairo_pattern_t* gradient = cairo_pattern_create_linear(0, 0, 800, 0);
    cairo_pattern_add_color_stop_rgba(gradient, 0, 235 / 255.0, 235 / 255.0, 235 / 255.0, 1);
    cairo_pattern_add_color_stop_rgba(gradient, 1, 176 / 255.0, 176 / 255.0, 176 / 255.0, 1);
    for (auto _ : state) {
        // Limits the clear operator to this paint. Without the restore the stroke below would
        // erase instead of drawing.
        cairo_save(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
        cairo_paint(cr);
        cairo_restore(cr);
        cairo_new_path(cr);
        cairo_move_to(cr, xs[0], ys[0]);
        for (std::size_t i = 1; i < xs.size(); ++i)
            cairo_line_to(cr, xs[i], ys[i]);
        cairo_set_source(cr, gradient);
        cairo_stroke(cr);
        cairo_surface_flush(s);
        benchmark::DoNotOptimize(cairo_image_surface_get_data(s));
    }
    cairo_pattern_destroy(gradient);
    cairo_destroy(cr);
    cairo_surface_destroy(s);
}
BENCHMARK(BM_CairoGradientCurvePeer)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

} // namespace
