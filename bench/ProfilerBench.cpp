// What the buffer profiler costs a processing block: switched off, measuring for dropout alerts,
// and measuring with its log, beside a bare pair of monotonic clock reads (what a measurement
// cannot do without).
#include "XqBase/common/BufferProfiler.h"
#include "XqBase/common/ConfigFileImpl.h"
#include "XqBase/common/Profiler.h"
#include "platform/threads/ThreadSupport.h"

#include <benchmark/benchmark.h>

#include <cstdint>

namespace {

using XqCore::Private::String;

// Logging as the test says, without reading or writing the user's settings.
class Settings : public XqCore::Private::ConfigFileImpl {
public:
    explicit Settings(bool logging) : ConfigFileImpl(String("SOFTWARE/ProfilerBench")), m_logging(logging) {}
    bool GetBool(const String& key, bool fallback) const override
    {
        return key == String("EnablePerfLogging") ? m_logging : fallback;
    }
    float GetFloat(const String&, float fallback) const override { return fallback; }

private:
    bool m_logging;
};

void ProfiledBlocks(benchmark::State& state, bool logging, bool alerts)
{
    Util::Profiler registry{Settings(logging)};
    DSP::BufferProfiler profiler(registry, String("Bench"), std::nullopt, 48000.0f);
    profiler.SetAlertsEnabled(alerts);
    std::uint32_t blocks = 0;
    for (auto _ : state) {
        profiler.BeginBlock(64);
        profiler.MeasureBlock();
        // Keeps the log appending rather than full (the clear lands at the next block's end).
        if (++blocks == DSP::BufferProfiler::kLogCapacity) {
            blocks = 0;
            profiler.RequestLogClear();
        }
    }
    state.counters["active"] = profiler.IsActive() ? 1 : 0;
}

void BM_ProfiledBlock_Off(benchmark::State& state)
{
    ProfiledBlocks(state, false, false);
}
void BM_ProfiledBlock_AlertsOnly(benchmark::State& state)
{
    ProfiledBlocks(state, false, true);
}
void BM_ProfiledBlock_Logging(benchmark::State& state)
{
    ProfiledBlocks(state, true, false);
}

// Peer: the two clock reads around a block, nothing else.
void BM_ClockReadPair(benchmark::State& state)
{
    for (auto _ : state) {
        const std::int64_t start = XqPlatform::Threads::MonotonicNanoseconds();
        const std::int64_t end = XqPlatform::Threads::MonotonicNanoseconds();
        benchmark::DoNotOptimize(end - start);
    }
}

BENCHMARK(BM_ProfiledBlock_Off);
BENCHMARK(BM_ProfiledBlock_AlertsOnly);
BENCHMARK(BM_ProfiledBlock_Logging);
BENCHMARK(BM_ClockReadPair);

} // namespace
