// The packet path of loopback capture, fed 10 ms stereo fragments from memory: at 48 kHz it maps
// and hands on each fragment; at 44.1 kHz it also converts to 48 kHz in blocks of 1024 frames
// (quality 0.7). Beside it, libsoxr (HQ) converts the same interleaved fragments to 48 kHz
// deinterleaved output. Items are captured frames; ns_per_frame is the figure to read.
#include "BenchSignals.h"
#include "standalone/SystemAudioPacketPath.h"

#include <benchmark/benchmark.h>
#include <soxr.h>

#include <vector>

namespace {

using XqPlatform::AudioCapture::Channel;

constexpr int kFragments = 100;

void Report(benchmark::State& state, std::int64_t frames)
{
    state.SetItemsProcessed(frames);
    state.counters["ns_per_frame"] =
        benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["ns_per_frame"].value *= 1e9;
}

void PacketPath(benchmark::State& state, std::uint32_t rate)
{
    std::uint64_t delivered = 0;
    Plumbline::SystemAudioPacketPath path(
        [&delivered](DSP::MultichannelBufferRef<float> block) {
            benchmark::DoNotOptimize(block.ChannelPointers()[1][block.frames - 1]);
            delivered += block.frames;
        },
        8192, 48000);
    XqPlatform::AudioCapture::Format format;
    format.rate = rate;
    format.channels = 2;
    format.positions[0] = Channel::FrontLeft;
    format.positions[1] = Channel::FrontRight;
    path.Configure(format);
    const std::uint32_t fragment = rate / 100;
    const std::vector<float> input = Bench::Noise(2 * fragment * kFragments, 3, 0.5f);
    std::int64_t frames = 0;
    for (auto _ : state) {
        for (int i = 0; i < kFragments; ++i)
            path.Deliver(input.data() + 2 * fragment * i, fragment);
        frames += static_cast<std::int64_t>(fragment) * kFragments;
    }
    benchmark::DoNotOptimize(delivered);
    Report(state, frames);
}

void Soxr(benchmark::State& state, std::uint32_t rate)
{
    const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_S);
    const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
    soxr_error_t error = nullptr;
    soxr_t s = soxr_create(rate, 48000, 2, &error, &io, &quality, nullptr);
    const std::uint32_t fragment = rate / 100;
    const std::vector<float> input = Bench::Noise(2 * fragment * kFragments, 3, 0.5f);
    std::vector<float> left(4 * fragment), right(4 * fragment);
    float* outputs[2] = {left.data(), right.data()};
    std::int64_t frames = 0;
    for (auto _ : state) {
        for (int i = 0; i < kFragments; ++i) {
            std::size_t used = 0;
            std::size_t done = 0;
            soxr_process(s, input.data() + 2 * fragment * i, fragment, &used, outputs, left.size(), &done);
            benchmark::DoNotOptimize(left.data());
        }
        frames += static_cast<std::int64_t>(fragment) * kFragments;
    }
    Report(state, frames);
    soxr_delete(s);
}

BENCHMARK_CAPTURE(PacketPath, 48000/Ours, 48000);
BENCHMARK_CAPTURE(Soxr, 48000/Soxr_HQ, 48000);
BENCHMARK_CAPTURE(PacketPath, 44100/Ours, 44100);
BENCHMARK_CAPTURE(Soxr, 44100/Soxr_HQ, 44100);

} // namespace
