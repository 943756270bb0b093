// The animation renderer's UI side: commands through its single-producer single-consumer queue
// beside boost's spsc_queue carrying the same commands, and one UI tick with a stub client.
#include "glass/animation/RenderCommands.h"
#include "glass/animation/VeruzorAruzovImpl.h"

#include <benchmark/benchmark.h>
#include <boost/lockfree/spsc_queue.hpp>

#include <memory>

namespace {

using namespace VeruzorAruzov;
using namespace VeruzorAruzov::Internal;

constexpr int kCommands = 1000000;
// What one busy frame sends: the render side drains the queue once per frame.
constexpr int kPerFrame = 600;

RenderCommand MakeCommand(int i)
{
    if (i % 2 == 0)
        return UpdateViewSizeCommand{{i, i}, 1.0f};
    Interface::LayerUpdate update;
    update.position = PixelPosition<float>{static_cast<float>(i), 0.0f};
    return UpdateOverlayCommand{static_cast<unsigned>(i), std::move(update)};
}

template <typename Push, typename Pop> void RunCommands(benchmark::State& state, Push&& push, Pop&& pop)
{
    std::size_t taken = 0;
    for (auto _ : state) {
        for (int sent = 0; sent < kCommands; sent += kPerFrame) {
            for (int i = 0; i < kPerFrame; ++i)
                push(MakeCommand(sent + i));
            RenderCommand command;
            while (pop(command))
                ++taken;
        }
    }
    benchmark::DoNotOptimize(taken);
    state.SetItemsProcessed(state.iterations() * kCommands);
}

void BM_CommandQueue_Ours(benchmark::State& state)
{
    const std::shared_ptr<CommandQueue> queue = MakeCommandQueue();
    RunCommands(
        state, [&](RenderCommand&& c) { queue->enqueue(std::move(c)); },
        [&](RenderCommand& c) { return queue->try_dequeue(c); });
}
BENCHMARK(BM_CommandQueue_Ours)->Unit(benchmark::kMillisecond);

void BM_CommandQueue_BoostSpsc(benchmark::State& state)
{
    boost::lockfree::spsc_queue<RenderCommand> queue(1024);
    RunCommands(
        state, [&](RenderCommand&& c) { queue.push(std::move(c)); }, [&](RenderCommand& c) { return queue.pop(c); });
}
BENCHMARK(BM_CommandQueue_BoostSpsc)->Unit(benchmark::kMillisecond);

class StubClient : public Interface::AnimationRenderer {
public:
    std::map<unsigned, Interface::AnimationFrame> RenderFrame(float) override
    {
        std::map<unsigned, Interface::AnimationFrame> frames;
        frames[0].position = PixelPosition<float>{1.0f, 2.0f};
        return frames;
    }
};

// One 10 ms tick: size poll, one frame from the client, the UI channel's drain; the render side
// takes the commands after each tick.
void BM_UITick(benchmark::State& state)
{
    double now = 0.0;
    std::function<void()> tick;
    VeruzorAruzovImpl renderer([&](std::function<void()> callback, float) { return tick = std::move(callback), 0; },
                               [&] { return now; }, [] { return PixelSize<int>{800, 600}; }, 60.0f, nullptr);
    StubClient client;
    renderer.SetAnimationRenderer(&client);
    const auto animation = renderer.CreateAnimation();
    CommandQueue& queue = *renderer.UISide().queue;
    RenderCommand command;
    std::size_t taken = 0;
    for (auto _ : state) {
        now += 1.0 / 60.0;
        tick();
        while (queue.try_dequeue(command))
            ++taken;
    }
    benchmark::DoNotOptimize(taken);
    state.counters["commands_per_tick"] = static_cast<double>(taken) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_UITick);

} // namespace
