/*
 * Times a stereo processing chain and, for comparison, its equalizer alone, each with default
 * parameters and with eight bands made dynamic. Chain and EqualizerAlone follow the same order:
 * construct with the block size already set, leave the setup state, apply parameters, run 100
 * unmeasured blocks, then process one block per iteration. In the measured loop the process call
 * scope closes before the command queues are serviced. Both report throughput through SetCounters,
 * and Chain also keeps a time for each block to show the spread.
 */
#include "XqBase/Util/ResourceManager.h"
#include "XqBase/common/ConfigFileImpl.h"
#include "XqBase/common/Profiler.h"
#include "XqBase/Util/ChannelConfig.h"
#include "dsp/chain/DSPSet.h"
#include "dsp/chain/Transform.h"
#include "dsp/eq/EQElement.h"
#include "dsp/host/PluginElementHost.h"

#include "bench/BenchSignals.h"
#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

// "rtf" is seconds of audio processed per second of CPU: the share of one core is 1 / rtf.
namespace {

constexpr float kRate = 48000.0f;
constexpr std::uint32_t kBlock = 512;

std::vector<float> Noise(std::size_t n, unsigned seed)
{
    return Bench::Noise(n, seed, 0.3f);
}

class BenchPlugin : public DSP::TransformOwner {
public:
    // Sets the block size and loads the resources here, so both are in place before Chain
    // constructs the Transform on this object.
    BenchPlugin() : settings("SOFTWARE/VeltraneBench/Chain"), profiler(settings)
    {
        host.SetMaxBlockSize(kBlock);
        Util::ResourceManager::Instance().LoadModuleResources("XqResEmbed");
    }
    const XqCore::Private::ConfigFileImpl& GetSettings() const override { return settings; }
    float GetSamplingRate() const override { return kRate; }
    DSP::ChannelConfig GetChannelConfig() const override { return DSP::kConfigStereo; }
    std::uint32_t GetNumChannels() const override { return 2; }
    DSP::ElementHost* GetElementHost() override { return &host; }
    Util::Profiler& GetProfilerRegistry() override { return profiler; }

    // Must stay declared before profiler, which is constructed from it; members are initialised in
    // declaration order, whatever the initialiser list says.
    XqCore::Private::ConfigFileImpl settings;
    Util::Profiler profiler;
    DSP::PluginElementHost host;
};

void MakeDynamic(DSP::Element& eq)
{
    for (unsigned b = 0; b < 8; ++b) {
        const std::string band = "Band " + std::to_string(b) + " ";
        eq.SetParamValueByID(DSP::UIThread, band + "Enable", DSP::ParamValue(true));
        eq.SetParamValueByID(DSP::UIThread, band + "IsStatic", DSP::ParamValue(false));
        eq.SetParamValueByID(DSP::UIThread, band + "Gain", DSP::ParamValue(b % 2 ? 4.0f : -6.0f));
        eq.SetParamValueByID(DSP::UIThread, band + "Threshold", DSP::ParamValue(-30.0f));
        eq.SetParamValueByID(DSP::UIThread, band + "Q", DSP::ParamValue(1.5f));
        // One octave per band: band 0 sits at 60 Hz and band 7 at 60 * 128 = 7,680 Hz.
        eq.SetParamValueByID(DSP::UIThread, band + "Frequency",
                             DSP::ParamValue(60.0f * std::pow(2.0f, static_cast<float>(b))));
    }
}

// A rate counter is divided by CPU time, and an inverted one is then turned upside down. 10,000
// blocks are about 106.7 s of audio; if they take 2 s of CPU, rtf is about 53.3 and core_pct about
// 1.9.
void SetCounters(benchmark::State& state)
{
    const double frames = static_cast<double>(state.iterations()) * kBlock;
    state.counters["rtf"] = benchmark::Counter(frames / kRate, benchmark::Counter::kIsRate);
    state.counters["core_pct"] =
        benchmark::Counter(frames / kRate / 100.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Counts only the time the calling thread spends on a processor, so being preempted does not
// inflate a block. Work done on other threads would not show up here.
double ThreadCpuMicroseconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) * 1e-3;
}

// Per-block figures of the blocks' thread CPU times: median_us, p99_us, p99_over_median and
// median_core_pct (the median block's share of one core in real time).
void SetBlockCounters(benchmark::State& state, std::vector<double>& blocks)
{
    // Without samples there is no median, and size() - 1 below would wrap around.
    if (blocks.empty())
        return;
    // Sorts the caller's vector in place, so the order in time is lost. With 10,000 blocks the
    // median is read at index 5000 and the 99th percentile at index 9900.
    std::sort(blocks.begin(), blocks.end());
    const double median = blocks[blocks.size() / 2];
    const double p99 = blocks[std::min(blocks.size() - 1, blocks.size() * 99 / 100)];
    state.counters["median_us"] = median;
    state.counters["p99_us"] = p99;
    state.counters["p99_over_median"] = median > 0.0 ? p99 / median : 0.0;
    // A block lasts 1e6 * 512 / 48000, about 10,667 microseconds, so a median of 100 microseconds
    // is about 0.94 percent of a core.
    state.counters["median_core_pct"] = median / (1e6 * kBlock / kRate) * 100.0;
}

// The whole chain through the transform's sub-block entry, as the plug-in object runs it; each
// block's processing is also timed on its own (thread CPU time) for the median and the 99th
// percentile.
void Chain(benchmark::State& state, bool dynamic)
{
    // Declared before the transform, which holds on to its address, so that it is destroyed last.
    BenchPlugin plugin;
    auto transform = std::make_unique<DSP::Transform>(&plugin);
    plugin.host.SetInSetupState(false);
    if (dynamic)
        MakeDynamic(*transform->GetDSPSet()->GetElementPtr("EQ"));
    auto l = Noise(kBlock, 1), r = Noise(kBlock, 2);
    float* ch[2] = {l.data(), r.data()};
    // 100 blocks are 51,200 frames, a little over one second of audio, so parameter changes and
    // start-up are over before measuring. The two buffers are filled once and passed again on each
    // call.
    for (int i = 0; i < 100; ++i) {
        DSP::ProcessCallScope call(plugin.host, nullptr);
        transform->ProcessSubBlock(kBlock, ch);
    }
    std::vector<double> blocks;
    // Reserves room for every iteration, so push_back does not reallocate inside the measured
    // loop.
    blocks.reserve(static_cast<std::size_t>(state.max_iterations));
    for (auto _ : state) {
        {
            const double start = ThreadCpuMicroseconds();
            DSP::ProcessCallScope call(plugin.host, nullptr);
            transform->ProcessSubBlock(kBlock, ch);
            // Runs while the call scope is still open: the block time includes opening the scope
            // but not closing it, nor the queue servicing below. The rtf figure covers all of
            // these.
            blocks.push_back(ThreadCpuMicroseconds() - start);
        }
        transform->GetDSPSet()->ServiceCommandQueues();
        benchmark::ClobberMemory();
    }
    SetCounters(state);
    SetBlockCounters(state, blocks);
}

// The peer: the chain's equalizer alone, on the same host and signal.
void EqualizerAlone(benchmark::State& state, bool dynamic)
{
    DSP::PluginElementHost host;
    host.SetMaxBlockSize(kBlock);
    auto eq = std::make_unique<PlumblineDSP::EQElement>(&host, kRate, DSP::kConfigStereo);
    // The size is known only once the element exists, and the memory is reserved before the host
    // leaves the setup state.
    host.ReserveProcessingMemory(eq->GetTotalMemoryRequirement());
    host.SetInSetupState(false);
    if (dynamic)
        MakeDynamic(*eq);
    auto l = Noise(kBlock, 1), r = Noise(kBlock, 2);
    float* ch[2] = {l.data(), r.data()};
    for (int i = 0; i < 100; ++i) {
        DSP::ProcessCallScope call(host, nullptr);
        eq->ProcessInPlace(kBlock, ch);
    }
    for (auto _ : state) {
        {
            DSP::ProcessCallScope call(host, nullptr);
            eq->ProcessInPlace(kBlock, ch);
        }
        eq->ServiceCommandQueues();
        benchmark::ClobberMemory();
    }
    SetCounters(state);
}

void ChainDefaults(benchmark::State& state)
{
    Chain(state, false);
}
void EqualizerAloneDefaults(benchmark::State& state)
{
    EqualizerAlone(state, false);
}
void ChainAllBandsDynamic(benchmark::State& state)
{
    Chain(state, true);
}
void EqualizerAloneAllBandsDynamic(benchmark::State& state)
{
    EqualizerAlone(state, true);
}

} // namespace

// The fixed count gives the percentile a firm base: with 10,000 blocks, about 100 lie at or above
// it. The equalizer runs have no percentile and leave the count to the library.
BENCHMARK(ChainDefaults)->Iterations(10000);
BENCHMARK(EqualizerAloneDefaults);
BENCHMARK(ChainAllBandsDynamic)->Iterations(10000);
BENCHMARK(EqualizerAloneAllBandsDynamic);
