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

// Alternates two kinds of command by parity. For i = 4 it gives a view size of {4, 4} at scale 1;
// for i = 5 it gives an update of overlay 5 that moves it to (5, 0).
RenderCommand MakeCommand(int i)
{
    if (i % 2 == 0)
        return UpdateViewSizeCommand{{i, i}, 1.0f};
    // Only the position is set; the other fields of the update keep their defaults.
    Interface::LayerUpdate update;
    update.position = PixelPosition<float>{static_cast<float>(i), 0.0f};
    return UpdateOverlayCommand{static_cast<unsigned>(i), std::move(update)};
}

// Push and pop are callables, so one loop drives both queues. A single thread does the sending and
// the draining, which means the figure is the cost per command without any contention between
// threads.
template <typename Push, typename Pop> void RunCommands(benchmark::State& state, Push&& push, Pop&& pop)
{
    std::size_t taken = 0;
    for (auto _ : state) {
        // Each round sends kPerFrame commands and then drains the queue completely, so no more
        // than 600 are waiting at once.
        for (int sent = 0; sent < kCommands; sent += kPerFrame) {
            for (int i = 0; i < kPerFrame; ++i)
                push(MakeCommand(sent + i));
            // One object receives each command of the round; the drain ends when pop returns false
            // for an empty queue.
            RenderCommand command;
            while (pop(command))
                ++taken;
        }
    }
    // Nothing else reads the count, so this keeps the compiler from discarding it.
    benchmark::DoNotOptimize(taken);
    state.SetItemsProcessed(state.iterations() * kCommands);
}

void BM_CommandQueue_Ours(benchmark::State& state)
{
    // Created before the timed loop, so its construction is not measured and the same queue serves
    // all iterations.
    const std::shared_ptr<CommandQueue> queue = MakeCommandQueue();
    RunCommands(
        state, [&](RenderCommand&& c) { queue->enqueue(std::move(c)); },
        [&](RenderCommand& c) { return queue->try_dequeue(c); });
}
BENCHMARK(BM_CommandQueue_Ours)->Unit(benchmark::kMillisecond);

void BM_CommandQueue_BoostSpsc(benchmark::State& state)
{
    // The capacity must stay at or above kPerFrame. The push below ignores its result, and a full
    // spsc_queue refuses the element, so a round longer than 1024 would lose commands without
    // notice.
    boost::lockfree::spsc_queue<RenderCommand> queue(1024);
    RunCommands(
        state, [&](RenderCommand&& c) { queue.push(std::move(c)); }, [&](RenderCommand& c) { return queue.pop(c); });
}
BENCHMARK(BM_CommandQueue_BoostSpsc)->Unit(benchmark::kMillisecond);

// Answers each request with one frame, for key 0 at a fixed position, and ignores the argument. A
// new map is built on each call, so that allocation is part of the measured tick.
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
    // The clock lambda reads this by reference, so time in the renderer moves only when the loop
    // below adds to it.
    double now = 0.0;
    // Receives the callback that the renderer hands to its timer function. It is declared before
    // the renderer, as is now, because the renderer's lambdas refer to both and must not outlive
    // them.
    std::function<void()> tick;
    // In place of a real timer, the first lambda stores the callback in tick and, through the
    // comma operator, returns 0 as the handle. The benchmark then decides when a tick happens.
    VeruzorAruzovImpl renderer([&](std::function<void()> callback, float) { return tick = std::move(callback), 0; },
                               [&] { return now; }, [] { return PixelSize<int>{800, 600}; }, 60.0f, nullptr);
    StubClient client;
    renderer.SetAnimationRenderer(&client);
    const auto animation = renderer.CreateAnimation();
    // The benchmark reads the UI side's queue itself in place of a render thread.
    CommandQueue& queue = *renderer.UISide().queue;
    RenderCommand command;
    std::size_t taken = 0;
    for (auto _ : state) {
        // The clock advances by a sixtieth of a second per tick, in step with the 60.0f given to
        // the constructor, however long the tick really took.
        now += 1.0 / 60.0;
        tick();
        // Emptying the queue after each tick keeps it from growing over the run. The drain lies
        // inside the timed loop, so it counts towards the tick.
        while (queue.try_dequeue(command))
            ++taken;
    }
    benchmark::DoNotOptimize(taken);
    state.counters["commands_per_tick"] = static_cast<double>(taken) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_UITick);

} // namespace

// Frames drawn off-screen on Mesa beside the software fallback compositing the same layers.
#include "canvas/draw/MemoryDrawContext.h"
#include "canvas/native/VeruzorAruzovFallbackImpl.h"
#include "glass/animation/RenderThreadImpl.h"
#include "glass/animation/tests/SceneFixtures.h"
#include "platform/gl/OffscreenContext.h"
#include "platform/gl/SystemGl.h"


namespace {

// LayerPosition divides by the window size less these two, so each benchmark window must be wider
// than 200 and taller than 150; an equal size would mean a remainder by zero.
constexpr int kLayerWidth = 200;
constexpr int kLayerHeight = 150;

// The GL and fallback benchmarks both ask for layer i with seed 2 + i and the same size, so they
// request matching content.
PixelBuffer Image(int width, int height, bool opaque, std::uint32_t seed)
{
    return Testing::RandomImage(width, height, opaque, seed);
}

// Spreads layers over the window while keeping each one wholly inside it. In an 800 x 600 window
// layer 7 lands at x = 679 % 600 = 79 and y = 427 % 450 = 427.
PixelPosition<float> LayerPosition(int i, int width, int height)
{
    return {static_cast<float>((i * 97) % (width - kLayerWidth)), static_cast<float>((i * 61) % (height - kLayerHeight))};
}

// Brackets each frame of RenderThreadImpl with taking and giving up the context. It holds
// references, so the context and the GL table must outlive it.
class FinishingDelegate : public DrawingDelegate {
public:
    FinishingDelegate(XqPlatform::Gl::OffscreenContext& context, XqPlatform::Gl::Api& gl) : m_context(context), m_gl(gl)
    {
    }
    // GL calls act on the context current on the calling thread, so this has to come before any
    // drawing.
    void BeginFrame() override { m_context.MakeCurrent(); }
    void EndFrame() override
    {
        // GL may queue work and return early; waiting here puts the drawing itself into the
        // frame's time. It must precede Release, since it needs the context to be current.
        m_gl.Finish();
        m_context.Release();
    }

private:
    XqPlatform::Gl::OffscreenContext& m_context;
    XqPlatform::Gl::Api& m_gl;
};

// Arguments: layers, width, height (window pixels; 2740 x 1350 is 1370 x 675 at scale 2).
void BM_GlFrame(benchmark::State& state)
{
    const int layers = static_cast<int>(state.range(0));
    const int width = static_cast<int>(state.range(1));
    const int height = static_cast<int>(state.range(2));
    std::string whyNot;
    auto context = XqPlatform::Gl::OffscreenContext::Create(width, height, whyNot);
    if (!context) {
        state.SkipWithError(whyNot.c_str());
        return;
    }
    XqPlatform::Gl::SystemGl gl;
    FinishingDelegate delegate(*context, gl);
    auto queue = MakeCommandQueue();
    // Passed to the scene by address, so it is declared before the scene and outlives it.
    std::atomic<float> rate{0.0f};
    RenderThreadImpl scene;
    scene.SetGl(&gl);
    scene.Initialise(queue, 60.0f, &rate, nullptr, {width, height}, std::nullopt);
    // The background and overlays travel through the same queue that Initialise was given, as they
    // would from a UI thread.
    queue->enqueue(UpdateBackgroundCommand{Image(width, height, true, 1)});
    for (int i = 0; i < layers; ++i)
        queue->enqueue(CreateOverlayCommand{static_cast<unsigned>(i), Image(kLayerWidth, kLayerHeight, false, 2 + i),
                                            LayerPosition(i, width, height), true});
    // One untimed frame comes first, so the one-off work for the queued background and overlays
    // stays out of the steady frames measured below.
    scene.RenderFrame(delegate);
    for (auto _ : state)
        scene.RenderFrame(delegate);
    // By now the last EndFrame has released the context, so none is current when the scene is
    // destroyed; this call has to come before that point.
    scene.AbandonQuads();
}

// Uses the same layer count, sizes, positions and seeds as BM_GlFrame, but draws in memory and
// without a background image.
void BM_FallbackFrame(benchmark::State& state)
{
    const int layers = static_cast<int>(state.range(0));
    const int width = static_cast<int>(state.range(1));
    const int height = static_cast<int>(state.range(2));
    UI::OffscreenMemoryDrawContext target(XqCore::Private::String("bench"));
    target.Resize({width, height}, 1.0f);
    // Keeps a place after target, whose address it receives, so that it is destroyed first.
    UI::Native::VeruzorAruzovFallbackImpl fallback(0.0f, &target, nullptr);
    std::vector<std::unique_ptr<VeruzorAruzovInterface::OverlayInterface>> overlays;
    for (int i = 0; i < layers; ++i) {
        overlays.push_back(fallback.CreateOverlay());
        VeruzorAruzovInterface::LayerUpdate update;
        update.content = Image(kLayerWidth, kLayerHeight, false, 2 + i);
        update.position = LayerPosition(i, width, height);
        overlays.back()->Update(std::move(update));
    }
    // The empty background update is the only call in the loop, so its cost is the whole figure
    // for a frame.
    for (auto _ : state)
        fallback.UpdateBackground({});
    overlays.clear();
}

// Registers three layer counts with three window sizes, nine runs for each benchmark. The order of
// the values must match range(0), range(1) and range(2) in the functions above.
void FrameArguments(benchmark::internal::Benchmark* b)
{
    for (int layers : {0, 4, 16})
        for (auto [w, h] : {std::pair{800, 600}, std::pair{1370, 675}, std::pair{2740, 1350}})
            b->Args({layers, w, h});
}
BENCHMARK(BM_GlFrame)->Apply(FrameArguments)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FallbackFrame)->Apply(FrameArguments)->Unit(benchmark::kMillisecond);

// Texture uploads of an 800 x 600 content: the whole image, or one 800 x 16 strip of a scroll.
void Upload(benchmark::State& state, int stripHeight)
{
    std::string whyNot;
    // The surface can be tiny because nothing is drawn to it; the upload goes to a texture with
    // its own size.
    auto context = XqPlatform::Gl::OffscreenContext::Create(16, 16, whyNot);
    if (!context) {
        state.SkipWithError(whyNot.c_str());
        return;
    }
    context->MakeCurrent();
    XqPlatform::Gl::SystemGl gl;
    {
        // The inner block destroys the quad before Release below, while the context is still
        // current, as freeing GL objects requires.
        TextureQuad quad(gl, {});
        quad.Resize({800, 600});
        const PixelBuffer image = Image(800, stripHeight, true, 3);
        int y = 0;
        for (auto _ : state) {
            quad.Upload(image, {0, y});
            // Waits for the transfer, so the iteration covers the upload itself and not just
            // handing it over.
            gl.Finish();
            y = (y + stripHeight) % 600;
        }
        // Four bytes per pixel: 1,920,000 bytes for the full image and 51,200 for a strip of 16
        // rows.
        state.SetBytesProcessed(state.iterations() * 800 * stripHeight * 4);
    }
    context->Release();
}
void BM_UploadFull(benchmark::State& state)
{
    Upload(state, 600);
}
void BM_UploadStrip(benchmark::State& state)
{
    Upload(state, 16);
}
BENCHMARK(BM_UploadFull)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UploadStrip)->Unit(benchmark::kMicrosecond);

} // namespace

// The render thread in a child window under Xvfb for one second: frames per second against the
// refresh rate, and the process's processor time per second of wall time.
#include "glass/animation/X11Impl.h"
#include "tools/testsupport/XvfbServer.h"

#include <xcb/xcb.h>

#include <ctime>
#include <thread>

namespace {

// Processor time summed over all threads of the process, so a render thread's work is included.
// With several busy threads it can grow faster than wall time.
double ProcessSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

void BM_X11RenderLoop(benchmark::State& state)
{
    X11Test::XvfbServer server;
    if (server.Display().empty()) {
        state.SkipWithError("Xvfb does not start");
        return;
    }
    int screen = 0;
    xcb_connection_t* connection = xcb_connect(server.Display().c_str(), &screen);
    xcb_screen_t* root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const xcb_window_t parent = xcb_generate_id(connection);
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, parent, root->root, 0, 0, 800, 600, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, root->root_visual, 0, nullptr);
    xcb_map_window(connection, parent);
    // xcb buffers requests, so without the flush the window might not yet exist on the server when
    // the renderer is given its id.
    xcb_flush(connection);
    std::function<void()> tick;
    std::string whyNot;
    X11Impl::HostWindow host{connection, screen, parent, [] { return PixelSize<int>{800, 600}; }, nullptr,
                             server.Display()};
    {
        // The enclosing block destroys the renderer before xcb_disconnect, because host hands it
        // that connection. The timer lambda stores the callback for the loop below to call, as in
        // BM_UITick.
        auto renderer = X11Impl::Create(
            host, [&](std::function<void()> callback, float) { return tick = std::move(callback), 0; },
            {true, "bench"}, whyNot);
        // A failure does not return here, so the connection is still closed at the end.
        if (!renderer) {
            state.SkipWithError(whyNot.c_str());
        } else {
            // Background, four layers, positions and seeds match BM_GlFrame with arguments 4, 800,
            // 600.
            renderer->UpdateBackground(Image(800, 600, true, 1));
            std::vector<std::unique_ptr<VeruzorAruzovInterface::OverlayInterface>> overlays;
            for (int i = 0; i < 4; ++i) {
                overlays.push_back(renderer->CreateOverlay());
                VeruzorAruzovInterface::LayerUpdate update;
                update.content = Image(kLayerWidth, kLayerHeight, false, 2 + i);
                update.position = LayerPosition(i, 800, 600);
                overlays.back()->Update(std::move(update));
            }
            double fps = 0.0, cpu = 0.0;
            for (auto _ : state) {
                // FramesDrawn is read before and after, and the difference gives the frames of
                // this second alone.
                const std::uint64_t frames = renderer->FramesDrawn();
                const double processor = ProcessSeconds();
                const auto start = std::chrono::steady_clock::now();
                // Calls the UI tick about every 10 ms; the sleep leaves the processor idle between
                // ticks, so the measured load is not that of a busy wait.
                while (std::chrono::steady_clock::now() - start < std::chrono::seconds(1)) {
                    tick();
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                }
                // The last sleep overshoots the second, so the rates use the time that really
                // passed: 61 frames in 1.008 s give about 60.5 per second.
                const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
                fps = double(renderer->FramesDrawn() - frames) / wall;
                // A fraction of one core: 0.05 s of processor time in 1 s of wall time gives 0.05.
                // The ticks made here are included.
                cpu = (ProcessSeconds() - processor) / wall;
            }
            state.counters["frames_per_second"] = fps;
            state.counters["refresh_rate"] = renderer->RefreshRate();
            state.counters["core_fraction"] = cpu;
            overlays.clear();
        }
    }
    xcb_disconnect(connection);
}
// One iteration already lasts a second, so the count is fixed instead of being chosen by the
// library.
BENCHMARK(BM_X11RenderLoop)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
