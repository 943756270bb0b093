// The element framework's cost per 64-frame block (lock, command delivery, sub-blocking) beside a
// bare loop doing the same gain, with 0 and 100 parameter commands waiting; and one processing-side
// parameter change beside a plain std::function call that clamps and stores.
#include "dsp/element/ElementDispatcher.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>
#include <vector>

namespace {

const DSP::ChannelConfig kStereo = static_cast<DSP::ChannelConfig>(1);

// Minimal host: memory comes straight from the heap, so reserving does nothing, and processing
// counts as active at all times. It owns the lock it hands out, so it must outlive the element;
// the benchmarks declare it first, which destroys it last.
class BenchHost : public DSP::ElementHost {
public:
    void ReserveProcessingMemory(std::uint32_t) override {}
    void* AllocateProcessingMemory(std::uint32_t bytes) override { return ::operator new(bytes); }
    void ReleaseProcessingMemory(void* block, std::uint32_t) override { ::operator delete(block); }
    bool IsProcessingActive() override { return true; }
    Atomic::CriticalSection& GetProcessingLock() override { return lock; }
    Atomic::CriticalSection lock{"BenchLock"};
};

class GainElement : public DSP::ElementDispatcher {
public:
    explicit GainElement(DSP::ElementHost* host) : DSP::ElementDispatcher(host, "Gain", 48000.0f, kStereo)
    {
        // Parameter 0 runs from 0 to 2, defaults to 1 and is bound to gain. The callback copies
        // the value into applied, which is what the audio loop reads.
        AddParam<float>(0, "Gain", value_range<float>{0.0f, 2.0f}, 1.0f, &gain,
                        [this](float g) { applied = g; });
        FinishParamRegistration();
    }
    float gain = 0.0f;
    float applied = 0.0f;

protected:
    void ProcessInPlaceInternal(std::uint32_t frames, float** channels) override
    {
        for (std::uint32_t c = 0; c < 2; ++c)
            for (std::uint32_t i = 0; i < frames; ++i)
                channels[c][i] *= applied;
    }
};

void BM_Block64_Element(benchmark::State& state)
{
    BenchHost host;
    GainElement element(&host);
    std::vector<float> l(64, 1.0f), r(64, 1.0f);
    float* ch[] = {l.data(), r.data()};
    const int commands = static_cast<int>(state.range(0));
    for (auto _ : state) {
        // With no commands the timer is not paused, keeping the pause and resume overhead out of
        // the plain block's figure. Otherwise the queues are serviced and refilled untimed, so the
        // commands are already posted when timing resumes.
        if (commands) {
            state.PauseTiming();
            element.ServiceCommandQueues();
            // Alternating 0.999 and 1.0 makes each command a change from the one before. With 100
            // commands the last (i = 99) is 1.0, which also differs from the next batch's first
            // value.
            for (int i = 0; i < commands; ++i)
                element.SetParamValueOnThread<float>(DSP::UIThread, 0, (i & 1) ? 1.0f : 0.999f);
            state.ResumeTiming();
        }
        element.ProcessInPlace(64, ch);
        benchmark::DoNotOptimize(l.data());
    }
    state.SetItemsProcessed(state.iterations());
}

// Peer: the same gain over the same block, and for each waiting change one std::function call
// that clamps and stores, as a hand-written queue of plain callbacks would.
void BM_Block64_BareLoop(benchmark::State& state)
{
    std::vector<float> l(64, 1.0f), r(64, 1.0f);
    float* ch[] = {l.data(), r.data()};
    float gain = 1.0f;
    std::function<void(float)> setter = [&gain](float v) { gain = std::clamp(v, 0.0f, 2.0f); };
    std::vector<float> pending(static_cast<std::size_t>(state.range(0)));
    for (std::size_t i = 0; i < pending.size(); ++i)
        pending[i] = (i & 1) ? 1.0f : 0.999f;
    for (auto _ : state) {
        // The list is replayed whole for every block. All changes land before the gain loop, so
        // only the last, 1.0 for 100 entries, reaches the samples.
        for (float v : pending)
            setter(v);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 64; ++i)
                ch[c][i] *= gain;
        benchmark::DoNotOptimize(l.data());
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_ParamDispatch_Processing(benchmark::State& state)
{
    BenchHost host;
    GainElement element(&host);
    float v = 0.5f;
    for (auto _ : state) {
        // Flips between 0.75 and 0.5, both exact in a float, so the comparison is reliable and
        // every call passes a new value.
        v = v == 0.5f ? 0.75f : 0.5f;
        benchmark::DoNotOptimize(element.SetParamValueOnThread<float>(DSP::DSPThread, 0, v));
    }
    state.SetItemsProcessed(state.iterations());
}

// Clamps, skips an unchanged value, stores and calls back. Since stored starts at 0 and v
// alternates, the early return is never taken here and each call pays for the inner callback.
void BM_ParamDispatch_StdFunction(benchmark::State& state)
{
    float stored = 0.0f, applied = 0.0f;
    std::function<void(float)> callback = [&applied](float g) { applied = g; };
    std::function<bool(float)> set = [&](float value) {
        const float clamped = std::clamp(value, 0.0f, 2.0f);
        if (clamped == stored)
            return false;
        stored = clamped;
        callback(clamped);
        return true;
    };
    float v = 0.5f;
    for (auto _ : state) {
        v = v == 0.5f ? 0.75f : 0.5f;
        benchmark::DoNotOptimize(set(v));
    }
    benchmark::DoNotOptimize(applied);
    state.SetItemsProcessed(state.iterations());
}

} // namespace

BENCHMARK(BM_Block64_Element)->Arg(0)->Arg(100);
BENCHMARK(BM_Block64_BareLoop)->Arg(0)->Arg(100);
BENCHMARK(BM_ParamDispatch_Processing);
BENCHMARK(BM_ParamDispatch_StdFunction);
