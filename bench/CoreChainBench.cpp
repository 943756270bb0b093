// The plug-in's whole chain per 512-frame stereo block at 48 kHz through the core library's
// exported entry, as a host drives it, at defaults and with all eight equalizer bands on and
// dynamic. Each block's thread CPU time is taken on its own, so the figures show bursts:
//
//   median_us, p99_us, max_us  per-block thread CPU time over 10,000 blocks
//   core_pct                   median_us over the block's duration (10.67 ms), in percent
//   p99_over_median            p99_us / median_us
//   allocs_per_block           heap allocations on the processing thread per block
//   steady_median_us, steady_p99_over_median
//                              the same over each block's least time in three runs of the same
//                              blocks on fresh instances: what the chain itself costs per block,
//                              without the machine's bursts (interrupts, other work on the core),
//                              which do not fall on the same blocks from run to run
//
// XQ_BENCH_CORE_LIBRARY names another build of the core library, for before-and-after runs.
#include "tools/corehost/CoreHost.h"
#include "tools/testsupport/AllocationCounter.h"

#include "bench/BenchSignals.h"
#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <cstdlib>
#include <ostream>
#include <streambuf>
#include <string>
#include <vector>

namespace {

constexpr float kRate = 48000.0f;
constexpr std::uint32_t kBlock = 512;
constexpr std::size_t kBlocks = 10000;
constexpr std::size_t kWarmUpBlocks = 200;
// Fresh input per block from a second of noise, copied in outside the timed call.
constexpr std::size_t kSourceFrames = 48000;

class NullBuffer : public std::streambuf {
protected:
    int overflow(int c) override { return c; }
};

std::string CoreLibrary()
{
    const char* other = std::getenv("XQ_BENCH_CORE_LIBRARY");
    return other != nullptr && *other != '\0' ? other : XQ_DEFAULT_CORE_LIBRARY;
}

double ThreadSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// Every band on and dynamic, spread over the spectrum, as the equalizer benchmark sets them.
bool MakeDynamic(CoreHost::Instance& instance, std::string& missing)
{
    const std::vector<std::string> names = instance.AuxParameterNames();
    auto set = [&](const std::string& name, float value) {
        const auto at = std::find(names.begin(), names.end(), name);
        if (at == names.end()) {
            missing = name;
            return false;
        }
        instance.SetAuxParameter(static_cast<std::uint32_t>(at - names.begin()), value);
        return true;
    };
    for (unsigned b = 0; b < 8; ++b) {
        const std::string band = "EQ Band " + std::to_string(b) + " ";
        if (!set(band + "Enable", 1.0f) || !set(band + "IsStatic", 0.0f) ||
            !set(band + "Gain", b % 2 ? 4.0f : -6.0f) || !set(band + "Threshold", -30.0f) ||
            !set(band + "Q", 1.5f) || !set(band + "Frequency", 60.0f * static_cast<float>(1u << b)))
            return false;
    }
    return true;
}

// One run of the timed blocks on a fresh instance: each block's thread CPU time into seconds,
// the allocations the blocks make as the result. Throws CoreHost::Error; false with the name of a
// missing parameter.
bool RunBlocks(bool dynamic, std::vector<double>& seconds, std::size_t& allocations, std::string& missing)
{
    NullBuffer nothing;
    std::ostream log(&nothing);
    CoreHost host(CoreLibrary(), log);
    CoreHost::Instance instance(host, kRate, 2u);
    if (dynamic && !MakeDynamic(instance, missing)) {
        return false;
    }
    const std::vector<float> sourceL = Bench::Noise(kSourceFrames, 1, 0.3f);
    const std::vector<float> sourceR = Bench::Noise(kSourceFrames, 2, 0.3f);
    std::vector<float> l(kBlock), r(kBlock);
    float* channels[2] = {l.data(), r.data()};
    std::size_t position = 0;
    auto fill = [&] {
        if (position % kSourceFrames + kBlock > kSourceFrames)
            position += kSourceFrames - position % kSourceFrames;
        const std::size_t at = position % kSourceFrames;
        std::copy_n(sourceL.begin() + static_cast<std::ptrdiff_t>(at), kBlock, l.begin());
        std::copy_n(sourceR.begin() + static_cast<std::ptrdiff_t>(at), kBlock, r.begin());
    };
    for (std::size_t i = 0; i < kWarmUpBlocks; ++i, position += kBlock) {
        fill();
        instance.ProcessBlock(channels, kBlock, static_cast<double>(position));
    }
    allocations = 0;
    for (std::size_t i = 0; i < kBlocks; ++i, position += kBlock) {
        fill();
        const double start = ThreadSeconds();
        {
            XqTest::AllocationCounter counter;
            instance.ProcessBlock(channels, kBlock, static_cast<double>(position));
            allocations += counter.Count();
        }
        seconds[i] = ThreadSeconds() - start;
    }
    return true;
}

void PerBlock(benchmark::State& state, bool dynamic)
{
    std::vector<double> seconds(kBlocks);
    std::vector<double> least;
    std::size_t allocations = 0;
    try {
        std::string missing;
        for (auto _ : state) {
            if (!RunBlocks(dynamic, seconds, allocations, missing)) {
                state.SkipWithError(("no parameter \"" + missing + "\"").c_str());
                return;
            }
            double total = 0.0;
            for (double t : seconds)
                total += t;
            state.SetIterationTime(total);
        }
        // The same blocks again, for each block's least time.
        least = seconds;
        std::vector<double> again(kBlocks);
        std::size_t ignored = 0;
        for (int run = 1; run < 3; ++run) {
            if (!RunBlocks(dynamic, again, ignored, missing))
                return;
            for (std::size_t i = 0; i < kBlocks; ++i)
                least[i] = std::min(least[i], again[i]);
        }
    } catch (const CoreHost::Error& error) {
        state.SkipWithError(error.message.c_str());
        return;
    }
    std::sort(seconds.begin(), seconds.end());
    std::sort(least.begin(), least.end());
    const double median = seconds[kBlocks / 2];
    const double p99 = seconds[kBlocks * 99 / 100];
    state.counters["median_us"] = 1e6 * median;
    state.counters["p99_us"] = 1e6 * p99;
    state.counters["max_us"] = 1e6 * seconds.back();
    state.counters["core_pct"] = 100.0 * median * kRate / kBlock;
    state.counters["p99_over_median"] = p99 / median;
    state.counters["allocs_per_block"] = static_cast<double>(allocations) / kBlocks;
    state.counters["steady_median_us"] = 1e6 * least[kBlocks / 2];
    state.counters["steady_p99_over_median"] = least[kBlocks * 99 / 100] / least[kBlocks / 2];
}

void BM_CoreChainPerBlockDefaults(benchmark::State& state)
{
    PerBlock(state, false);
}

void BM_CoreChainPerBlockAllBandsDynamic(benchmark::State& state)
{
    PerBlock(state, true);
}

} // namespace

BENCHMARK(BM_CoreChainPerBlockDefaults)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CoreChainPerBlockAllBandsDynamic)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
