// The PNG writer on two 600x400 frames, one of many colours (RGB) and one of 40 (a palette),
// written once with the default settings and once with the settings search, beside Pillow's PNG
// save of the same frames; the peer is timed by Python itself and reported as manual time. The
// "bytes" counter is the file size.
#include "bench/PeerCommand.h"
#include "canvas/draw/Bitmap.h"
#include "canvas/image_files/PngFile.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

namespace {

constexpr std::uint32_t kW = 600, kH = 400;

UI::Bmp::Bitmap Frame(bool rich)
{
    UI::Bmp::Bitmap b(kW, kH);
    for (std::uint32_t y = 0; y < kH; ++y)
        for (std::uint32_t x = 0; x < kW; ++x) {
            const std::size_t i = y * kW + x;
            if (rich) {
                b.R[i] = float((x * 255) / (kW - 1));
                b.G[i] = float((y * 255) / (kH - 1));
                b.B[i] = float((x * 7 + y * 13) % 256);
            } else {
                const std::uint32_t c = ((x / 15) + (y / 10) * 3) % 40;
                b.R[i] = float(c * 6);
                b.G[i] = float(255 - c * 5);
                b.B[i] = float((c * 37) % 256);
            }
        }
    return b;
}

void BM_WritePng(benchmark::State& state, bool rich, bool optimise)
{
    UI::Bmp::Bitmap image = Frame(rich);
    const std::string path = (std::filesystem::temp_directory_path() / "xq_bench_png.png").string();
    for (auto _ : state)
        if (UI::Png::WriteFile(path, image, false, optimise, {}) != 0)
            state.SkipWithError("the PNG writer failed");
    state.counters["bytes"] = double(std::filesystem::file_size(path));
    std::filesystem::remove(path);
}

void Peer(benchmark::State& state, const char* frame, const char* mode, int runs)
{
    const std::string command = std::string("/usr/bin/python3 ") + XQ_BENCH_SOURCE_DIR + "/bench/png_peer.py " +
                                frame + " " + mode + " " + std::to_string(runs);
    double ms = 0.0, bytes = 0.0;
    std::istringstream(RunPeerCommand(command)) >> ms >> bytes;
    if (ms <= 0.0) {
        state.SkipWithError("the Pillow peer did not run");
        return;
    }
    for (auto _ : state)
        state.SetIterationTime(ms / 1000.0);
    state.counters["bytes"] = bytes;
}

} // namespace

BENCHMARK_CAPTURE(BM_WritePng, RichPlain, true, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Peer, PillowRichPlain, "rich", "plain", 10)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WritePng, RichSearch, true, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Peer, PillowRichOptimize, "rich", "optimize", 5)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WritePng, FewPlain, false, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Peer, PillowFewPlain, "few", "plain", 10)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WritePng, FewSearch, false, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Peer, PillowFewOptimize, "few", "optimize", 10)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
