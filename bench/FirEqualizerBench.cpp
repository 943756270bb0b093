// The FIR equalizer element (stereo, four bands, linear phase) at 4096 and 16384 taps for host
// blocks of 128 to 8192 frames ("Buffer Size" equal to the block), beside zita-convolver running
// the same kernel with the same quantum. Figures are real-time factors (audio time over process CPU
// time, so zita's worker threads count too) and the ratio of ours to the peer's.
#include "XqBase/Util/ChannelConfig.h"
#include "dsp/eq/EqualizerFIR.h"
#include "dsp/host/PluginElementHost.h"

#include "bench/BenchSignals.h"
#include <benchmark/benchmark.h>
#include <zita-convolver.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <vector>

namespace {

namespace Fq = DSP::Shared::EqualizerFIR;
using Fq::EqualizerFIR;

// Sample rate for both the element and the real-time arithmetic, so the two cannot drift apart.
constexpr float kRate = 48000.0f;

// Counts up to the smallest k with 2^k >= x, so 4096 gives 12 and 0 or 1 gives 0. A value that is
// not a power of two is rounded up: 100 gives 7.
unsigned Log2(unsigned x)
{
    unsigned k = 0;
    while ((1u << k) < x)
        ++k;
    return k;
}

// 4096 taps: "12 Hz"; 16384 taps: "3 Hz" (at 48 kHz).
unsigned ResolutionFor(unsigned taps)
{
    // Every length above 4096 takes the second choice. BM_EqualizerFIR checks the length that was
    // really installed.
    return taps <= 4096 ? 2u : 4u;
}

// The host is declared before the element that receives its address, so the element is destroyed
// first. The channel pointers aim into the buffers, which must not be resized afterwards.
struct Rig {
    DSP::PluginElementHost host;
    std::unique_ptr<EqualizerFIR> eq;
    std::vector<std::vector<float>> buffers;
    float* channels[2] = {nullptr, nullptr};
    unsigned block = 0;

    Rig(unsigned taps, unsigned frames) : block(frames)
    {
        buffers = {Bench::Noise(frames, 1, 0.5f), Bench::Noise(frames, 2, 0.5f)};
        channels[0] = buffers[0].data();
        channels[1] = buffers[1].data();
        // 8192 is the largest block registered at the end of the file; a larger one needs this
        // limit raised too.
        host.SetMaxBlockSize(8192);
        eq = std::make_unique<EqualizerFIR>(&host, kRate, DSP::kConfigStereo, 4u);
        host.SetInSetupState(false);
        Set<bool>(EqualizerFIR::kBypass, false);
        Set<unsigned int>(EqualizerFIR::kResolution, ResolutionFor(taps));
        // The parameter is an index counted from 128 frames: 128 gives 7 - 7 = 0 and 8192 gives 13
        // - 7 = 6. Fewer than 65 frames would wrap below zero.
        Set<unsigned int>(EqualizerFIR::kBufferSize, Log2(frames) - 7);
        const unsigned shapes[] = {Fq::kBell, Fq::kLowShelf, Fq::kHighShelf, Fq::kSurgicalBell};
        const float frequencies[] = {1000.0f, 120.0f, 9000.0f, 3000.0f};
        for (std::uint32_t b = 0; b < 4; ++b) {
            Set<unsigned int>(eq->GetParamIndex(EqualizerFIR::kShape, b), shapes[b]);
            Set<float>(eq->GetParamIndex(EqualizerFIR::kFrequency, b), frequencies[b]);
            Set<float>(eq->GetParamIndex(EqualizerFIR::kGain, b), b % 2 == 0 ? 4.0f : -3.0f);
            Set<bool>(eq->GetParamIndex(EqualizerFIR::kEnable, b), true);
        }
        for (int i = 0; i < 4; ++i)
            Process();
    }
    // Each change is queued, taken over by the element and followed by one processed block before
    // the next change is made. T is written out at each call so that it is not deduced from the
    // literal.
    template <class T> void Set(std::uint32_t index, T value)
    {
        (void)eq->SetParamValueOnThread<T>(DSP::UIThread, index, value);
        eq->ServiceCommandQueues();
        Process();
    }
    void Process()
    {
        DSP::ProcessCallScope call(host, nullptr);
        eq->ProcessInPlace(block, channels);
    }
};

// One started convolver per configuration for the whole run, with the element's kernel.
Convproc* ZitaFor(unsigned taps, unsigned block, const std::vector<float>& kernel)
{
    static std::map<std::pair<unsigned, unsigned>, std::unique_ptr<Convproc>> convolvers;
    auto& slot = convolvers[{taps, block}];
    if (!slot) {
        auto conv = std::make_unique<Convproc>();
        // A failed configuration leaves the slot empty, so the next call tries again and the
        // caller just omits the zita counters.
        if (conv->configure(2, 2, taps, block, block, Convproc::MAXPART, 0.0f) != 0)
            return nullptr;
        // The same kernel sits on left-to-left and right-to-right only; there are no cross paths.
        // It is read only when the slot is first filled, so a later kernel for the same key is
        // ignored.
        for (unsigned c = 0; c < 2; ++c)
            conv->impdata_create(c, c, 1, const_cast<float*>(kernel.data()), 0, static_cast<int>(kernel.size()));
        conv->start_process(0, 0);
        slot = std::move(conv);
    }
    return slot.get();
}

// One pair of clock readings spans all calls, which spreads the coarse step of clock() over them.
template <typename F> double CpuSecondsPerCall(F process, int calls)
{
    const std::clock_t start = std::clock();
    for (int i = 0; i < calls; ++i)
        process();
    return static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC / calls;
}

void BM_EqualizerFIR(benchmark::State& state)
{
    const auto taps = static_cast<unsigned>(state.range(0));
    const auto block = static_cast<unsigned>(state.range(1));
    Rig rig(taps, block);
    if (rig.eq->GetLoadedResponseLength() != taps) {
        state.SkipWithError("the element did not install a response of the asked length");
        return;
    }
    for (auto _ : state) {
        rig.Process();
        benchmark::DoNotOptimize(rig.buffers[0].data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * block);
    // About 400,000 frames per measurement, but at least 20 calls: 128 frames give 3125 calls,
    // 8192 give 48.
    const int calls = static_cast<int>(std::max(20u, 400000u / block));
    const double audio = block / static_cast<double>(kRate);
    const double ours = CpuSecondsPerCall([&] { rig.Process(); }, calls);
    // A block of 8192 frames lasts 0.171 s, so 1 ms of CPU time per call would give a factor of
    // about 171.
    state.counters["rtf"] = audio / ours;
    state.counters["latency"] = rig.eq->GetLatency(DSP::DSPThread);
    if (Convproc* zita = ZitaFor(taps, block, rig.eq->GetProcessingResponse())) {
        const double peer = CpuSecondsPerCall(
            [&] {
                // The input pointers are fetched on every call because zita moves its write
                // position after each quantum.
                std::memcpy(zita->inpdata(0), rig.buffers[0].data(), sizeof(float) * block);
                std::memcpy(zita->inpdata(1), rig.buffers[1].data(), sizeof(float) * block);
                zita->process(true);
            },
            calls);
        state.counters["zita_rtf"] = audio / peer;
        // Above 1 means that the element needs less CPU time than zita.
        state.counters["ratio_vs_zita"] = peer / ours;
    }
}

BENCHMARK(BM_EqualizerFIR)
    ->ArgsProduct({{4096, 16384}, {128, 512, 2048, 8192}})
    ->Unit(benchmark::kMicrosecond);

} // namespace
