// The packet path of loopback capture, fed 10 ms stereo fragments from memory: at 48 kHz it maps
// and hands on each fragment; at 44.1 kHz it also converts to 48 kHz in blocks of 1024 frames
// (quality 0.7), on measured transform plans as in the program. Beside it, libsoxr (HQ) converts
// the same interleaved fragments to 48 kHz deinterleaved output. Items are captured frames;
// ns_per_frame is the figure to read.
//
// Then, in real time against a private sound server with a 44.1 kHz null sink, CPU seconds per
// second of audio: our capture (the sink's rate, our converter) beside a stream that asks the
// server for 48 kHz and lets it resample. Each counts the capturing thread and the server process.
#include "BenchSignals.h"
#include "ProcessCpu.h"
#include "standalone/SystemAudioPacketPath.h"

#include "tools/testsupport/PulseServer.h"

#include "platform/vector/Fft.h"

#include <benchmark/benchmark.h>
#include <pulse/simple.h>
#include <soxr.h>

#include <ctime>
#include <fstream>
#include <sstream>

#include <vector>

namespace {

using XqPlatform::AudioCapture::Channel;

constexpr int kFragments = 100;

void Report(benchmark::State& state, std::int64_t frames)
{
    state.SetItemsProcessed(frames);
    // Inverted rate of frames per nanosecond: nanoseconds per frame.
    state.counters["ns_per_frame"] = benchmark::Counter(static_cast<double>(frames) / 1e9,
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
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
    // The program turns measured transform plans on at start; the converter runs on them once the
    // background job has found them.
    XqPlatform::Vector::FftEnableMeasuredPlans(true);
    path.Configure(format);
    (void)XqPlatform::Vector::FftWaitForMeasuredPlans(600000);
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

double ThreadCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

struct CpuPerSecond {
    double client = -1.0;
    double server = -1.0;
    double Total() const { return client + server; }
};

// Captures `seconds` of a fresh 44.1 kHz null sink's monitor and delivers it as 48 kHz blocks:
// through our converter, or from a stream for which the server resamples.
CpuPerSecond MeasureCapture(bool serverResamples, int seconds)
{
    CpuPerSecond result;
    PulseTest::PulseServer server({{"s44", 44100}});
    if (server.Address().empty())
        return result;
    setenv("PULSE_SERVER", server.Address().c_str(), 1);
    std::uint64_t delivered = 0;
    Plumbline::SystemAudioPacketPath path(
        [&delivered](DSP::MultichannelBufferRef<float> block) { delivered += block.frames; }, 8192, 48000);
    XqPlatform::AudioCapture::LoopbackCapture capture;
    pa_simple* simple = nullptr;
    bool open = false;
    if (serverResamples) {
        const pa_sample_spec sampleFormat{PA_SAMPLE_FLOAT32LE, 48000, 2};
        const auto unset = static_cast<std::uint32_t>(-1);
        pa_buffer_attr attributes{unset, unset, unset, unset, 480 * 8};
        simple = pa_simple_new(nullptr, "bench", PA_STREAM_RECORD, "s44.monitor", "bench", &sampleFormat, nullptr,
                               &attributes, nullptr);
        XqPlatform::AudioCapture::Format format;
        format.rate = 48000;
        format.channels = 2;
        format.positions[0] = Channel::FrontLeft;
        format.positions[1] = Channel::FrontRight;
        open = simple != nullptr && path.Configure(format);
    } else {
        open = capture.Open() == XqPlatform::AudioCapture::Status::Open && path.Configure(capture.GetFormat());
    }
    if (open) {
        server.Wake("s44");
        std::vector<float> chunk(480 * 2);
        const double serverStart = Bench::ProcessCpuSeconds(server.Pid());
        const double clientStart = ThreadCpuSeconds();
        const std::uint64_t target = 48000ull * static_cast<std::uint64_t>(seconds);
        while (delivered < target) {
            if (serverResamples) {
                if (pa_simple_read(simple, chunk.data(), chunk.size() * sizeof(float), nullptr) < 0)
                    break;
                path.Deliver(chunk.data(), 480);
            } else {
                if (capture.Wait(10) != XqPlatform::AudioCapture::Status::Open)
                    break;
                XqPlatform::AudioCapture::Fragment fragment;
                while (capture.Peek(fragment) == XqPlatform::AudioCapture::Status::Open && fragment.frames > 0) {
                    path.Deliver(fragment.samples, fragment.frames);
                    capture.Drop();
                }
            }
        }
        result.client = (ThreadCpuSeconds() - clientStart) / seconds;
        result.server = (Bench::ProcessCpuSeconds(server.Pid()) - serverStart) / seconds;
    }
    if (simple != nullptr)
        pa_simple_free(simple);
    capture.Close();
    unsetenv("PULSE_SERVER");
    return result;
}

// Both ways in one run; ratio_vs_peer is our CPU (capture thread and server) over the other's.
void CaptureCpu(benchmark::State& state)
{
    CpuPerSecond ours, peer;
    for (auto _ : state) {
        ours = MeasureCapture(false, 2);
        peer = MeasureCapture(true, 2);
    }
    if (ours.client < 0 || peer.client < 0) {
        state.SkipWithError("pulseaudio could not start a private server or open a stream");
        return;
    }
    state.counters["ours_client_cpu_per_s"] = ours.client;
    state.counters["ours_server_cpu_per_s"] = ours.server;
    state.counters["peer_client_cpu_per_s"] = peer.client;
    state.counters["peer_server_cpu_per_s"] = peer.server;
    state.counters["ratio_vs_peer"] = peer.Total() > 0 ? ours.Total() / peer.Total() : 0.0;
}

BENCHMARK_CAPTURE(PacketPath, 48000/Ours, 48000);
BENCHMARK_CAPTURE(Soxr, 48000/Soxr_HQ, 48000);
BENCHMARK_CAPTURE(PacketPath, 44100/Ours, 44100);
BENCHMARK_CAPTURE(Soxr, 44100/Soxr_HQ, 44100);
BENCHMARK(CaptureCpu)->Name("CaptureCpu/44100")->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace
