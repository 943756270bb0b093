// Executors and the move-only function beside their peers: the raw lock-free queue and
// std::function.
#include "XqBase/common/MoveOnlyFunction.h"
#include "tasks/ExecutionChannel.h"
#include "tasks/ExecutorMap.h"
#include "tasks/LockFreeQueueExecutor.h"
#include "tasks/OperationChain.h"
#include "tasks/ReaderWriterQueue.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace {

constexpr int P = static_cast<int>(ExecutionChannel::Processing);
constexpr int U = static_cast<int>(ExecutionChannel::UI);
constexpr int kBatch = 1000;

// The start of every audio block: draining an idle Processing channel.
void BM_ConsumeWorkEmptyProcessing(benchmark::State& state)
{
    OperationChain::ExecutorMap map({P, U});
    for (auto _ : state) {
        map.ConsumeWork(P);
    }
}
BENCHMARK(BM_ConsumeWorkEmptyProcessing);

// Post a batch of small items into the Processing to UI queue, then drain it.
void BM_PostAndDrain_Executor(benchmark::State& state)
{
    auto executor = std::make_shared<OperationChain::LockFreeQueueExecutor>(1024);
    std::uint64_t sum = 0;
    for (auto _ : state) {
        for (int i = 0; i < kBatch; ++i) {
            executor->Execute([&sum, i] { sum += static_cast<std::uint64_t>(i); });
        }
        executor->ConsumeAll();
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_PostAndDrain_Executor);

// Peer: the same queue used directly with a plain function pointer and argument per item.
struct RawItem {
    void (*call)(std::uint64_t*, int);
    std::uint64_t* sum;
    int value;
};
void BM_PostAndDrain_RawReaderWriterQueue(benchmark::State& state)
{
    moodycamel::ReaderWriterQueue<RawItem, 512> queue(1024);
    std::uint64_t sum = 0;
    for (auto _ : state) {
        for (int i = 0; i < kBatch; ++i) {
            queue.try_enqueue(
                RawItem{[](std::uint64_t* s, int v) { *s += static_cast<std::uint64_t>(v); }, &sum, i});
        }
        RawItem item;
        while (queue.try_dequeue(item)) {
            item.call(item.sum, item.value);
        }
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_PostAndDrain_RawReaderWriterQueue);

// Peer with the executor's own slot type: separates the cost of 544-byte work items from the
// executor's dispatch.
void BM_PostAndDrain_RawReaderWriterQueueOfWorkItems(benchmark::State& state)
{
    moodycamel::ReaderWriterQueue<OperationChain::WorkItem, 512> queue(1024);
    std::uint64_t sum = 0;
    for (auto _ : state) {
        for (int i = 0; i < kBatch; ++i) {
            queue.try_enqueue(OperationChain::WorkItem([&sum, i] { sum += static_cast<std::uint64_t>(i); }));
        }
        OperationChain::WorkItem item;
        while (queue.try_dequeue(item)) {
            item();
        }
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_PostAndDrain_RawReaderWriterQueueOfWorkItems);

// A two-step chain hopping UI -> Processing -> UI, started and run to its end.
void BM_ChainRoundTrip(benchmark::State& state)
{
    auto map = std::make_shared<OperationChain::ExecutorMap>(std::vector<std::int32_t>{P, U});
    std::weak_ptr<OperationChain::ExecutorMap> weak = map;
    int value = 0;
    for (auto _ : state) {
        auto chain = OperationChain::MakeChain(OperationChain::ContinueOn(weak, P), [&value] {
                         return value + 1;
                     }).Then(OperationChain::ContinueOn(weak, U), [&value](int v) { value = v; });
        OperationChain::Execute(OperationChain::ExecutionContext(weak, U), std::move(chain));
        map->ConsumeWork(P);
        map->ConsumeWork(U);
    }
    benchmark::DoNotOptimize(value);
}
BENCHMARK(BM_ChainRoundTrip);

// Make, move twice, call and destroy a callable: small (one pointer) and larger (six words).
template <class Function> void MakeMoveCall(benchmark::State& state, bool large)
{
    std::uint64_t sum = 0;
    std::uint64_t a = 1, b = 2, c = 3, d = 4, e = 5;
    for (auto _ : state) {
        Function f;
        if (large) {
            f = Function([&sum, a, b, c, d, e] { sum += a + b + c + d + e; });
        } else {
            f = Function([&sum] { ++sum; });
        }
        Function g(std::move(f));
        Function h(std::move(g));
        h();
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(sum);
}
void BM_MoveOnlyFunction_Small(benchmark::State& state)
{
    MakeMoveCall<OperationChain::MoveOnlyFunction<512, void()>>(state, false);
}
void BM_StdFunction_Small(benchmark::State& state)
{
    MakeMoveCall<std::function<void()>>(state, false);
}
void BM_MoveOnlyFunction_Large(benchmark::State& state)
{
    MakeMoveCall<OperationChain::MoveOnlyFunction<512, void()>>(state, true);
}
void BM_StdFunction_Large(benchmark::State& state)
{
    MakeMoveCall<std::function<void()>>(state, true);
}
BENCHMARK(BM_MoveOnlyFunction_Small);
BENCHMARK(BM_StdFunction_Small);
BENCHMARK(BM_MoveOnlyFunction_Large);
BENCHMARK(BM_StdFunction_Large);

} // namespace
