// Page faults on the audio thread while both recorders record: the one-shot recorder takes 60 s
// of stereo audio into a fresh cache and the ring of the last 5 s fills and keeps turning. The
// audio thread is paced at four times real time (60 s of audio in 15 s), the UI thread services
// the recorders' commands every 8 ms, as an editor's timer does. Faults are counted with
// getrusage(RUSAGE_THREAD) around the recorders' processing only, after a short unmeasured
// course that maps the program's code.
// The peer is the same audio thread appending the same blocks to caches of the same sizes with
// no write-ahead: what the recorders' writes cost before.
//
//   faults_per_s       our audio thread's minor faults per second of audio
//   peer_faults_per_s  the peer's
//   faults             our total over the measured course
#include "dsp/chain/AudioRecorder.h"
#include "dsp/chain/CircularAudioRecorder.h"
#include "tools/testsupport/AudioThreadFaults.h"

#include "bench/BenchSignals.h"
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace {

constexpr std::uint32_t kBlock = 512;
constexpr double kSpeed = 4.0;

using XqTest::MinorFaultsOfThisThread;
using XqTest::PlayingHost;

// Plays `seconds` of noise in paced blocks on a new thread, calling `process(left, right)` for each
// block, while this thread calls `service()` every 8 ms. Returns the audio thread's minor faults
// inside `process`, and the wall time.
template <typename Process, typename Service>
std::pair<long, double> Play(float rate, double seconds, Process&& process, Service&& service)
{
    // One second of noise, touched before the count starts.
    const auto frames = static_cast<std::size_t>(rate);
    const std::vector<float> left = Bench::Noise(frames, 1, 0.3f), right = Bench::Noise(frames, 2, 0.3f);
    std::atomic<bool> done{false};
    std::atomic<long> faults{0};
    const auto start = std::chrono::steady_clock::now();
    std::thread audio([&] {
        std::vector<float> a(kBlock), b(kBlock);
        const auto blocks = static_cast<std::int64_t>(seconds * rate / kBlock);
        const std::chrono::duration<double> period(kBlock / rate / kSpeed);
        long count = 0;
        for (std::int64_t k = 0; k < blocks; ++k) {
            std::this_thread::sleep_until(start + std::chrono::duration_cast<std::chrono::nanoseconds>(period * k));
            const std::size_t at = static_cast<std::size_t>(k * kBlock) % (frames - kBlock);
            std::copy_n(left.begin() + static_cast<std::ptrdiff_t>(at), kBlock, a.begin());
            std::copy_n(right.begin() + static_cast<std::ptrdiff_t>(at), kBlock, b.begin());
            const long before = MinorFaultsOfThisThread();
            process(a.data(), b.data());
            count += MinorFaultsOfThisThread() - before;
        }
        faults = count;
        done = true;
    });
    while (!done.load()) {
        service();
        std::this_thread::sleep_for(std::chrono::milliseconds(8));
    }
    audio.join();
    service();
    return {faults.load(), std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count()};
}

// Both recorders at `rate`, recording from the first block: the one-shot recorder for `seconds`.
std::pair<long, double> RunRecorders(float rate, double seconds)
{
    PlayingHost host;
    auto recorder = std::make_shared<Tavi::AudioRecorder>(&host, rate, DSP::kConfigStereo, "System Audio Recorder",
                                                          Tavi::AudioRecorder::Options{210.0f, -40.0f});
    recorder->SetRecordingLength(static_cast<float>(seconds));
    auto ring = std::make_shared<Tavi::CircularAudioRecorder>(&host, rate, DSP::kConfigStereo,
                                                              "Analysis Circular Audio Recorder",
                                                              Tavi::CircularAudioRecorder::Options{5.0f, -40.0f});
    int recordings = 0;
    const auto token = recorder->RequestRecording([] {}, [&](const std::shared_ptr<Tavi::AudioCache>&) { ++recordings; });
    // The request is published before the first block.
    recorder->ServiceCommandQueues();
    return Play(
        rate, seconds,
        [&](float* left, float* right) {
            float* channels[2] = {left, right};
            recorder->ProcessInPlace(kBlock, channels);
            ring->ProcessInPlace(kBlock, channels);
        },
        [&] {
            recorder->ServiceCommandQueues();
            ring->ServiceCommandQueues();
        });
}

std::pair<long, double> RunPeer(float rate, double seconds)
{
    const auto frames = static_cast<std::int64_t>(seconds * rate) + kBlock;
    Tavi::AudioCache recording(rate, DSP::kConfigStereo, frames);
    const std::int64_t ringFrames = Tavi::SecondsToFrames(5.0f, rate);
    Tavi::AudioCache ring(rate, DSP::kConfigStereo, ringFrames);
    std::int64_t at = 0;
    return Play(
        rate, seconds,
        [&](float* left, float* right) {
            const float* channels[2] = {left, right};
            const DSP::MultichannelBufferView<const float> block(2, kBlock, channels);
            recording.Append(block, at);
            ring.Append(block, at % ringFrames);
            at += kBlock;
        },
        [] {});
}

void BM_RecordingPageFaults(benchmark::State& state)
{
    const auto rate = static_cast<float>(state.range(0));
    constexpr double kSeconds = 60.0;
    RunRecorders(rate, 3.0);
    std::pair<long, double> ours;
    for (auto _ : state) {
        ours = RunRecorders(rate, kSeconds);
        state.SetIterationTime(ours.second);
    }
    const std::pair<long, double> peer = RunPeer(rate, kSeconds);
    state.counters["faults"] = static_cast<double>(ours.first);
    state.counters["faults_per_s"] = static_cast<double>(ours.first) / kSeconds;
    state.counters["peer_faults_per_s"] = static_cast<double>(peer.first) / kSeconds;
}

} // namespace

BENCHMARK(BM_RecordingPageFaults)->Arg(48000)->Arg(192000)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
