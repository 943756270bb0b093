// The palette quantiser (k-means++ and diffusion) and the animated GIF writer on one 600x400
// frame, beside Pillow's quantize and GIF save of the same frame; the peer is timed by Python
// itself and reported as manual time.
#include "bench/PeerCommand.h"
#include "canvas/draw/Bitmap.h"
#include "canvas/image_files/GifAnimation.h"
#include "canvas/image_files/GifPalette.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr std::uint32_t kW = 600, kH = 400;

// Red rises from 0 to 255 across and green from 0 to 255 downwards, while blue wraps diagonally: x
// = 100, y = 50 gives 1350 % 256 = 70. The many distinct colours exceed what one palette can hold.
// Channels are floats on a 0 to 255 scale.
UI::Bmp::Bitmap Frame()
{
    UI::Bmp::Bitmap b;
    b.Resize(kW, kH, false);
    for (std::uint32_t y = 0; y < kH; ++y)
        for (std::uint32_t x = 0; x < kW; ++x) {
            const std::size_t i = y * kW + x;
            b.R[i] = float((x * 255) / (kW - 1));
            b.G[i] = float((y * 255) / (kH - 1));
            b.B[i] = float((x * 7 + y * 13) % 256);
        }
    return b;
}

double PeerMilliseconds(const char* kind, int runs)
{
    const std::string command = std::string("/usr/bin/python3 ") + XQ_BENCH_SOURCE_DIR + "/bench/gif_peer.py " + kind +
                                " " + std::to_string(runs);
    // Output that is not a number becomes 0, which Peer treats as a failed run.
    return std::atof(RunPeerCommand(command).c_str());
}

// The repetitions happen inside the Python process; the loop only hands over the time it printed.
void Peer(benchmark::State& state, const char* kind, int runs)
{
    const double ms = PeerMilliseconds(kind, runs);
    if (ms <= 0.0) {
        state.SkipWithError("the Pillow peer did not run");
        return;
    }
    for (auto _ : state)
        state.SetIterationTime(ms / 1000.0);
}

void BM_Quantise(benchmark::State& state)
{
    const UI::Bmp::Bitmap source = Frame();
    // 768 bytes are 256 entries of three bytes; the indices take one byte per pixel.
    std::vector<std::uint8_t> palette(768), indices(kW * kH);
    int length = 0;
    for (auto _ : state) {
        // A fresh copy each time, so changes made to the image while quantising cannot reach the
        // next run. The copy is included in the time.
        UI::Bmp::Bitmap image = source;
        UI::Gif::BuildPalette(image, 8.0f, palette.data(), indices.data(), &length, 1, nullptr, nullptr);
        benchmark::DoNotOptimize(indices.data());
    }
}

void BM_WriteGif(benchmark::State& state)
{
    UI::Bmp::Bitmap image = Frame();
    std::vector<std::uint8_t> palette(768), indices(kW * kH);
    int length = 0;
    // The palette is built once, before the loop, so only the writer is timed.
    UI::Gif::BuildPalette(image, 8.0f, palette.data(), indices.data(), &length, 1, nullptr, nullptr);
    const std::string path = (std::filesystem::temp_directory_path() / "xq_bench_gif.gif").string();
    // Every iteration writes the same path again, so file system cost is included and one file
    // remains to remove.
    for (auto _ : state)
        UI::Gif::WriteAnimation(path, indices.data(), kW, kH, 1, palette.data(), length, 10, 10, 10);
    std::filesystem::remove(path);
}

} // namespace

BENCHMARK(BM_Quantise)->Unit(benchmark::kMillisecond);
// One iteration is enough for a time that does not vary, and keeps the library from starting
// Python repeatedly.
BENCHMARK_CAPTURE(Peer, PillowQuantize, "quantize", 10)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteGif)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Peer, PillowSaveGif, "save", 20)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
