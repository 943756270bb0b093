// Emission through the controller's signal template beside Boost.Signals2 (with its default mutex
// and with a dummy mutex, the fair single-thread peer), and a parameter's set and notify beside a
// plain value with a clamp and a Boost.Signals2 announcement.
#include "controller/ParamMemory.h"
#include "controller/Signal.h"

#include <benchmark/benchmark.h>
#include <boost/signals2.hpp>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// Passing the running sum to DoNotOptimize keeps the compiler from dropping the slot's work. The
// emission benchmarks share this slot body, so their differences come from the signal libraries.
int g_sink = 0;
void Slot(int v)
{
    benchmark::DoNotOptimize(g_sink += v);
}

void BM_Emit_Controller(benchmark::State& state)
{
    Signal<int> signal;
    Trackable tracker;
    // Connecting happens before the timed loop; one tracker serves as owner for the whole set of
    // connections.
    for (int i = 0; i < state.range(0); ++i)
        signal.Connect(tracker, [](int v) { Slot(v); });
    for (auto _ : state)
        signal.Emit(1);
    // Items are slot calls, not emissions: 1000 iterations with 100 slots count as 100000 items,
    // so rates compare across slot counts.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_Emit_Signals2(benchmark::State& state)
{
    // The default mutex type locks for real, even though one thread uses the signal.
    boost::signals2::signal<void(int)> signal;
    for (int i = 0; i < state.range(0); ++i)
        signal.connect([](int v) { Slot(v); });
    for (auto _ : state)
        signal(1);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

using UnlockedSignal =
    boost::signals2::signal_type<void(int),
                                 boost::signals2::keywords::mutex_type<boost::signals2::dummy_mutex>>::type;

void BM_Emit_Signals2DummyMutex(benchmark::State& state)
{
    // The dummy mutex does nothing, so a signal of this type must stay on one thread.
    UnlockedSignal signal;
    for (int i = 0; i < state.range(0); ++i)
        signal.connect([](int v) { Slot(v); });
    for (auto _ : state)
        signal(1);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// Tracked slots on both sides: the peer tracks a shared pointer per connection.
void BM_EmitTracked_Signals2(benchmark::State& state)
{
    boost::signals2::signal<void(int)> signal;
    // The slots track this pointer weakly. It has to outlive the loop, or they would count as
    // expired and emission would skip them.
    auto owner = std::make_shared<int>(0);
    for (int i = 0; i < state.range(0); ++i)
        signal.connect(
            boost::signals2::signal<void(int)>::slot_type([](int v) { Slot(v); }).track_foreign(owner));
    for (auto _ : state)
        signal(1);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

BENCHMARK(BM_Emit_Controller)->Arg(1)->Arg(10)->Arg(100);
BENCHMARK(BM_Emit_Signals2)->Arg(1)->Arg(10)->Arg(100);
BENCHMARK(BM_Emit_Signals2DummyMutex)->Arg(1)->Arg(10)->Arg(100);
BENCHMARK(BM_EmitTracked_Signals2)->Arg(1)->Arg(10)->Arg(100);

void BM_ParamSet_Controller(benchmark::State& state)
{
    Controller::FloatParamMemory param(0.0f, {0.0f, 1.0f});
    Trackable tracker;
    param.GetValueChangedSignal().Connect(tracker, [](const float& v) { benchmark::DoNotOptimize(v); });
    float value = 0.25f;
    for (auto _ : state) {
        // Alternating two values makes each call a real change, the first included, as 0.75
        // differs from the initial 0. Both are exact in binary, so the equality test is reliable.
        value = value == 0.25f ? 0.75f : 0.25f;
        param.SetValue(value);
    }
}

// The peer: a value, a clamp through std::function, an equality test and a Boost.Signals2 emission.
struct PlainParam {
    float value = 0.0f;
    // The result says whether the value was already in range. Set ignores it, but the indirect
    // call stays part of the cost.
    std::function<bool(float&)> clamp = [](float& v) {
        const bool inside = v >= 0.0f && v <= 1.0f;
        v = std::clamp(v, 0.0f, 1.0f);
        return inside;
    };
    UnlockedSignal changed;
    void Set(float v)
    {
        // Clamping precedes the comparison: with value at 1, Set(1.5) is clamped to 1, found equal
        // and announces nothing.
        clamp(v);
        if (v == value)
            return;
        // Stored before the announcement, so a slot that reads the value finds the new one.
        value = v;
        // The slots receive a constant 1, not the new value.
        changed(1);
    }
};

void BM_ParamSet_PlainSignals2(benchmark::State& state)
{
    PlainParam param;
    param.changed.connect([](int v) { benchmark::DoNotOptimize(v); });
    float value = 0.25f;
    for (auto _ : state) {
        value = value == 0.25f ? 0.75f : 0.25f;
        param.Set(value);
    }
}

void BM_ParamSetUnchanged_Controller(benchmark::State& state)
{
    // The parameter starts at the very value the loop sets, so this times a set that changes
    // nothing.
    Controller::FloatParamMemory param(0.5f, {0.0f, 1.0f});
    Trackable tracker;
    param.GetValueChangedSignal().Connect(tracker, [](const float& v) { benchmark::DoNotOptimize(v); });
    for (auto _ : state)
        param.SetValue(0.5f);
}

// Announcing without a set leaves out the clamp and the comparison and isolates the notification.
void BM_ParamNotify_Controller(benchmark::State& state)
{
    Controller::FloatParamMemory param(0.5f, {0.0f, 1.0f});
    Trackable tracker;
    param.GetValueChangedSignal().Connect(tracker, [](const float& v) { benchmark::DoNotOptimize(v); });
    for (auto _ : state)
        param.NotifyValueChanged();
}

void BM_ParamNotify_PlainSignals2(benchmark::State& state)
{
    PlainParam param;
    param.changed.connect([](int v) { benchmark::DoNotOptimize(v); });
    // The signal is emitted directly, past Set, to match the controller's bare notification.
    for (auto _ : state)
        param.changed(1);
}

BENCHMARK(BM_ParamSet_Controller);
BENCHMARK(BM_ParamSet_PlainSignals2);
BENCHMARK(BM_ParamSetUnchanged_Controller);
BENCHMARK(BM_ParamNotify_Controller);
BENCHMARK(BM_ParamNotify_PlainSignals2);

} // namespace
