// Resident memory of plug-in instances made through the core library's exported entry, as a host
// makes them, beside the peer: a process that has only loaded the library. Every figure comes from
// a fresh child process, so memory freed by an earlier measurement cannot hide or add to it.
//
//   rss_MB           resident set of the child with its instances (from /proc/self/statm)
//   peer_MB          resident set of a child that only loaded the library
//   per_instance_MB  (rss_MB - peer_MB) / instances
//   ratio_vs_peer    rss_MB / peer_MB
#include "platform/memory/ZeroedPages.h"
#include "tools/corehost/CoreHost.h"

#include "bench/BenchSignals.h"
#include <benchmark/benchmark.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <ostream>
#include <streambuf>
#include <vector>

namespace {

struct Measurement {
    double rssBytes = -1.0;
    double seconds = 0.0;
};

double ResidentBytes()
{
    const std::size_t bytes = XqPlatform::Memory::ResidentBytesOfProcess();
    return bytes == 0 ? -1.0 : static_cast<double>(bytes);
}

class NullBuffer : public std::streambuf {
protected:
    int overflow(int c) override { return c; }
};

// `instances` instances at `rate`, stereo; `playSeconds` of noise through each when above 0.
Measurement MeasureChild(int instances, float rate, double playSeconds)
{
    int fds[2];
    if (pipe(fds) != 0)
        return {};
    const pid_t pid = fork();
    if (pid < 0) {
        close(fds[0]);
        close(fds[1]);
        return {};
    }
    if (pid == 0) {
        close(fds[0]);
        Measurement m;
        try {
            NullBuffer nothing;
            std::ostream log(&nothing);
            CoreHost host(XQ_DEFAULT_CORE_LIBRARY, log);
            const auto start = std::chrono::steady_clock::now();
            std::vector<std::unique_ptr<CoreHost::Instance>> made;
            for (int i = 0; i < instances; ++i)
                made.push_back(std::make_unique<CoreHost::Instance>(host, rate, 2u));
            m.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            if (playSeconds > 0.0) {
                const auto frames = static_cast<std::size_t>(playSeconds * rate);
                for (std::size_t i = 0; i < made.size(); ++i) {
                    std::vector<std::vector<float>> audio{Bench::Noise(frames, 2 * static_cast<unsigned>(i) + 1, 0.3f),
                                                          Bench::Noise(frames, 2 * static_cast<unsigned>(i) + 2, 0.3f)};
                    made[i]->Process(audio, 512);
                }
            }
            m.rssBytes = ResidentBytes();
        } catch (...) {
            m.rssBytes = -1.0;
        }
        const ssize_t written = write(fds[1], &m, sizeof m);
        _exit(written == static_cast<ssize_t>(sizeof m) ? 0 : 1);
    }
    close(fds[1]);
    Measurement m;
    if (read(fds[0], &m, sizeof m) != static_cast<ssize_t>(sizeof m))
        m = {};
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        m = {};
    return m;
}

void Report(benchmark::State& state, int instances, const Measurement& ours, const Measurement& peer)
{
    constexpr double kMB = 1024.0 * 1024.0;
    state.counters["rss_MB"] = ours.rssBytes / kMB;
    state.counters["peer_MB"] = peer.rssBytes / kMB;
    state.counters["per_instance_MB"] = (ours.rssBytes - peer.rssBytes) / kMB / instances;
    state.counters["ratio_vs_peer"] = ours.rssBytes / peer.rssBytes;
}

// Args: instances, rate; `playSeconds` of noise through each instance before the figure is taken.
void MeasureInstances(benchmark::State& state, double playSeconds)
{
    const auto instances = static_cast<int>(state.range(0));
    const auto rate = static_cast<float>(state.range(1));
    Measurement ours;
    for (auto _ : state) {
        ours = MeasureChild(instances, rate, playSeconds);
        state.SetIterationTime(ours.seconds);
    }
    const Measurement peer = MeasureChild(0, rate, 0.0);
    if (ours.rssBytes < 0.0 || peer.rssBytes < 0.0) {
        state.SkipWithError("the measuring child failed");
        return;
    }
    Report(state, instances, ours, peer);
}

// Instances that were made and activated but have processed nothing.
void BM_IdleInstances(benchmark::State& state)
{
    MeasureInstances(state, 0.0);
}

// The same after 6 s of noise through each instance with the transport playing: the ring of the
// last seconds is filled, no recording was requested.
void BM_PlayedInstances(benchmark::State& state)
{
    MeasureInstances(state, 6.0);
}

} // namespace

BENCHMARK(BM_IdleInstances)
    ->Args({1, 48000})
    ->Args({4, 48000})
    ->Args({16, 48000})
    ->Args({1, 96000})
    ->Args({1, 192000})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlayedInstances)
    ->Args({1, 48000})
    ->Args({4, 48000})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
