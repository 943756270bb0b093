/*
 * Tests the UI half of the animation system: what it queues for the render side, when it asks the
 * client for frames and when it reports lag. A fake scheduler hands the tick callback to the
 * fixture, and the clock, view size and scale are plain fields, so time moves just when a test
 * calls TickAt. Results are read by draining the command queue, by applying it to the render side,
 * or from what the client recorded. The last test runs the render side on a real thread.
 */
#include "glass/animation/VeruzorAruzovImpl.h"
#include "glass/animation/tests/SceneFixtures.h"
#include "tasks/ExecutorMap.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

using namespace VeruzorAruzov;
using namespace VeruzorAruzov::Internal;
using VeruzorAruzov::Internal::Testing::MakeImage;

// Records what it is asked for and returns no layers, so the frames that reach the queue are empty
// but can still be counted.
class CountingRenderer : public Interface::AnimationRenderer {
public:
    std::map<unsigned, Interface::AnimationFrame> RenderFrame(float dt) override
    {
        steps.push_back(dt);
        return {};
    }
    void ReportTimerLag(float ratio) override { lags.push_back(ratio); }

    std::vector<float> steps;
    std::vector<float> lags;
};

// A fake scheduler that keeps the tick, a settable clock and view size.
class Renderer : public testing::Test {
protected:
    // Each call stores the new renderer's callback over the previous one, so TickAt drives the
    // renderer made last. Ticking before the first call would invoke an empty function.
    std::unique_ptr<VeruzorAruzovImpl> Make(bool withScale = true)
    {
        auto renderer = std::make_unique<VeruzorAruzovImpl>(
            [this](std::function<void()> callback, float period) {
                tick = std::move(callback);
                tickPeriod = period;
                return boost::any(std::make_shared<int>(0));
            },
            [this] { return now; }, [this] { return size; }, 60.0f,
            withScale ? UIThreadImpl::ScaleFunction([this] { return scale; }) : UIThreadImpl::ScaleFunction());
        renderer->SetAnimationRenderer(&client);
        return renderer;
    }

    // Takes everything queued so far.
    std::vector<RenderCommand> Drain(VeruzorAruzovImpl& renderer)
    {
        std::vector<RenderCommand> commands;
        RenderCommand command;
        // Draining takes the commands away, so a second call shows what was sent since the first.
        while (renderer.UISide().queue->try_dequeue(command))
            commands.push_back(std::move(command));
        return commands;
    }
    // The kind is the index of the command's alternative in the variant.
    static std::vector<std::size_t> Kinds(const std::vector<RenderCommand>& commands)
    {
        std::vector<std::size_t> kinds;
        for (const auto& c : commands)
            kinds.push_back(c.index());
        return kinds;
    }
    void TickAt(double time)
    {
        // The clock has to be set first, because the tick reads it while it runs.
        now = time;
        tick();
    }

    CountingRenderer client;
    std::function<void()> tick;
    float tickPeriod = 0;
    double now = 100.0;
    PixelSize<int> size{800, 600};
    float scale = 1.0f;
};

// Positions of the alternatives in RenderCommand. They have to be changed together with the
// variant, or the tests compare the wrong kinds.
constexpr std::size_t kCreateOverlay = 2, kUpdateOverlay = 3, kDeleteOverlay = 7, kCreateAnimation = 8,
                      kDeleteAnimation = 9, kQueueFrame = 10, kViewSize = 11;

TEST_F(Renderer, HandlesNumberOverlaysAndAnimationsApartAndQueueInOrder)
{
    auto renderer = Make();
    EXPECT_FLOAT_EQ(tickPeriod, 0.01f);
    EXPECT_TRUE(renderer->IsHardwareAccelerated());
    auto overlay = renderer->CreateOverlay();
    auto animation = renderer->CreateAnimation();
    // The id is 0 although an overlay came first, since each kind of layer counts on its own.
    EXPECT_EQ(animation->GetId(), 0u);
    auto second = renderer->CreateOverlay();
    overlay->Update({});
    // Dropping the handle is what queues the delete command.
    overlay.reset();
    EXPECT_EQ(Kinds(Drain(*renderer)),
              (std::vector<std::size_t>{kCreateOverlay, kCreateAnimation, kCreateOverlay, kUpdateOverlay, kDeleteOverlay}));

    renderer->SetFrameRate(30.0f);
    EXPECT_EQ(renderer->GetFrameRate(), 30.0f);
    EXPECT_EQ(renderer->GetPlaybackRate(), 60.0f) << "the render side keeps its rate";
    EXPECT_TRUE(Drain(*renderer).empty());

    renderer->SetDebugDrawOptions({true, false, true});
    EXPECT_EQ(renderer->GetDebugDrawOptions(), (DebugDrawOptions{true, false, true}));

    // Handles that outlive their renderer do nothing.
    renderer.reset();
    animation->Update({});
    second->PartialUpdate({});
    animation.reset();
    second.reset();
}

TEST_F(Renderer, ManyCommandsBetweenTwoFramesAllArriveInOrder)
{
    auto renderer = Make();
    Testing::RecordingGl gl;
    auto& scene = renderer->RenderSide();
    scene.SetGl(&gl);
    auto animation = renderer->CreateAnimation();
    // 1200 updates pile up before a single apply. The layer must show the last pair, so the queue
    // may not lose or reorder any of them.
    for (int i = 0; i < 600; ++i) {
        Interface::LayerUpdate update;
        update.position = PixelPosition<float>{static_cast<float>(i), 0};
        animation->Update(std::move(update));
        Interface::PartialLayerUpdate partial;
        partial.viewOrigin = PixelPosition<int>{i, i};
        animation->PartialUpdate(std::move(partial));
    }
    scene.ApplyPendingCommands();
    const Layer& layer = scene.Animations().at(0);
    EXPECT_EQ(layer.position.x, 599.0f);
    EXPECT_EQ(layer.viewOrigin, (PixelPosition<int>{599, 599}));
}

TEST_F(Renderer, ViewSizeIsSentOnlyWhenItChanges)
{
    auto renderer = Make();
    // The first size reaches the render side during construction and not through the queue, which
    // is why the first tick has nothing to send.
    EXPECT_EQ(renderer->RenderSide().ViewSize(), (PixelSize<int>{800, 600}));
    TickAt(100.01);
    EXPECT_TRUE(Drain(*renderer).empty());

    scale = 2.0f;
    TickAt(100.02);
    EXPECT_TRUE(Drain(*renderer).empty()) << "a scale change alone waits for the next size change";

    size.width = 801;
    TickAt(100.03);
    auto commands = Drain(*renderer);
    ASSERT_EQ(Kinds(commands), (std::vector<std::size_t>{kViewSize}));
    const auto& command = std::get<UpdateViewSizeCommand>(commands[0]);
    EXPECT_EQ(command.size, (PixelSize<int>{801, 600}));
    EXPECT_EQ(command.scale, 2.0f);

    // The new renderer takes over the tick, so the size change shows up in its queue and not in
    // the old one.
    auto unscaled = Make(false);
    size.height = 10;
    TickAt(100.04);
    commands = Drain(*unscaled);
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_FALSE(std::get<UpdateViewSizeCommand>(commands[0]).scale);
}

TEST_F(Renderer, FramesFollowElapsedTimeAtThePlaybackRate)
{
    auto renderer = Make();
    TickAt(100.0);
    auto animation = renderer->CreateAnimation();
    TickAt(100.01);
    EXPECT_TRUE(client.steps.empty()) << "the first tick after the first animation only starts the clock";

    // 1.04 s of 10 ms ticks at 60 frames per second: the fractions carry over.
    for (int i = 2; i <= 105; ++i)
        TickAt(100.0 + i * 0.01);
    // The clock started at 100.01 and has reached 101.05: 1.04 s at 60 per second is 62.4, so 62
    // frames are out and 0.4 is carried.
    EXPECT_EQ(client.steps.size(), 62u);
    // The step is the playback interval, not the 10 ms between ticks.
    EXPECT_FLOAT_EQ(client.steps.front(), 1.0f / 60.0f);
    const auto kinds = Kinds(Drain(*renderer));
    EXPECT_EQ(std::count(kinds.begin(), kinds.end(), kQueueFrame), 62) << "empty frames are queued too";

    // A second animation does not restart the clock; losing the last one stops frames.
    auto second = renderer->CreateAnimation();
    // 0.04 s adds 2.4 to the carried 0.4, and 2.8 gives two more frames. A clock restarted by the
    // second animation would give none.
    TickAt(101.05 + 0.04);
    EXPECT_EQ(client.steps.size(), 64u);
    animation.reset();
    second.reset();
    TickAt(105.0);
    EXPECT_EQ(client.steps.size(), 64u);
    EXPECT_EQ(Kinds(Drain(*renderer)).back(), kDeleteAnimation);

    // A new first animation after a pause starts without a burst.
    auto third = renderer->CreateAnimation();
    // Ids are not reused, even after every earlier animation is gone.
    EXPECT_EQ(third->GetId(), 2u);
    // The first tick starts the clock afresh, and 0.01 s later just 0.6 of a frame is due.
    TickAt(200.0);
    TickAt(200.01);
    EXPECT_EQ(client.steps.size(), 64u);
}

TEST_F(Renderer, AStalledTickProducesNoMoreThanTheRenderSideKeeps)
{
    auto renderer = Make();
    auto animation = renderer->CreateAnimation();
    TickAt(100.0);
    TickAt(110.0);
    // Ten seconds would be 600 frames. The cap leaves 13, one more than the render side's target
    // depth of 12 at this rate.
    EXPECT_EQ(client.steps.size(), 13u);
    TickAt(110.01);
    EXPECT_EQ(client.steps.size(), 13u) << "the stalled time is dropped, not carried";
    // 0.02 s after the stall 1.2 frames are due, so one is made. Carried time would have produced
    // one at the previous tick already.
    TickAt(110.02);
    EXPECT_EQ(client.steps.size(), 14u);
}

TEST_F(Renderer, SustainedLateTicksAreReportedAsLag)
{
    auto renderer = Make();
    // Three seconds of ticks exactly on the 10 ms period must not count as lag.
    for (int i = 0; i < 300; ++i)
        TickAt(100.0 + i * 0.01);
    EXPECT_TRUE(client.lags.empty());
    // Ticks now come 20 ms apart, twice the period, so the reported ratio has to settle near 2
    // without ever falling on the way.
    for (int i = 1; i <= 1500; ++i)
        TickAt(103.0 + i * 0.02);
    ASSERT_FALSE(client.lags.empty());
    EXPECT_GT(client.lags.front(), 1.5f);
    EXPECT_NEAR(client.lags.back(), 2.0f, 0.02f);
    for (std::size_t i = 1; i < client.lags.size(); ++i)
        ASSERT_GE(client.lags[i], client.lags[i - 1]);
}

TEST_F(Renderer, TicksRunTheUIChannelsWork)
{
    auto renderer = Make();
    int ran = 0;
    auto executor = renderer->UISide().executors->Find({1, 0}, OperationChain::IMMEDIATE);
    ASSERT_TRUE(executor);
    // Even on an immediate chain the work waits for the tick, which is where the UI channel is
    // run.
    executor->Execute([&] { ++ran; });
    EXPECT_EQ(ran, 0);
    TickAt(100.01);
    EXPECT_EQ(ran, 1);
    renderer->UpdateBackground(MakeImage(2, 2));
    EXPECT_EQ(Kinds(Drain(*renderer)), (std::vector<std::size_t>{0}));
}

// The UI thread produces while the render thread drains: every frame arrives once, in order.
TEST(RendererThreaded, CommandsCrossToTheRenderThreadInOrder)
{
    std::function<void()> tick;
    double now = 0.0;
    VeruzorAruzovImpl renderer([&](std::function<void()> callback, float) { return tick = callback, boost::any(); },
                               [&] { return now; }, [] { return PixelSize<int>{10, 10}; }, 60.0f, nullptr);
    auto& scene = renderer.RenderSide();
    Testing::RecordingGl gl;
    scene.SetGl(&gl);
    std::atomic<bool> done{false};
    std::vector<float> seen;
    std::thread render([&] {
        while (true) {
            // The flag is read before draining. Whatever was queued before it was set is then
            // picked up by the final pass. Reading it afterwards could miss commands that arrived
            // between the drain and the check.
            const bool last = done.load();
            scene.ApplyPendingCommands();
            while (!scene.FrameQueue().empty()) {
                // The front frame is noted before it is consumed. The singular
                // AdvanceAnimationFrame takes one frame at a time, while the plural form may take
                // several at once to get down to the target depth.
                seen.push_back(scene.FrameQueue().front().at(0).position->x);
                scene.AdvanceAnimationFrame();
            }
            if (last)
                break;
        }
    });
    // Created after the render thread has started, so the create command crosses threads too. The
    // handle lives to the end of the test, which keeps the layer in place for the last check.
    auto animation = renderer.CreateAnimation();
    for (int i = 0; i < 5000; ++i) {
        Interface::LayerUpdate update;
        update.position = PixelPosition<float>{static_cast<float>(i), 0};
        animation->Update(std::move(update));
        Interface::AnimationFrame frame;
        frame.position = PixelPosition<float>{static_cast<float>(i), 0};
        (void)renderer.UISide().queue->enqueue(QueueAnimationFrameCommand{{{0u, std::move(frame)}}});
    }
    done = true;
    // Joining first makes it legal to read seen and the scene's layers here, as the render thread
    // was using both until then.
    render.join();
    ASSERT_EQ(seen.size(), 5000u);
    for (int i = 0; i < 5000; ++i)
        ASSERT_EQ(seen[i], static_cast<float>(i));
    EXPECT_EQ(scene.Animations().at(0).position.x, 4999.0f);
}

} // namespace
