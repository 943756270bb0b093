/*
 * Drives the render half of the animation system without a real GL context or a second thread.
 * Tests put commands on the queue the scene was initialised with, let ApplyPendingCommands work
 * through them, and step queued animation frames with AdvanceAnimationFrames, so the usual order
 * is send, apply, advance, check. Results are read from the scene's layers and draw list, from the
 * published rate, and from the calls a recording GL has collected. Uploads are told apart by pixel
 * address, because many test images share the same size and fill.
 */
#include "glass/animation/RenderThreadImpl.h"
#include "glass/animation/tests/SceneFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

using namespace VeruzorAruzov;
using namespace VeruzorAruzov::Internal;
using VeruzorAruzov::Internal::Testing::MakeImage;
using VeruzorAruzov::Internal::Testing::RecordingGl;

// The scene keeps working with the GL recorder and the rate it was given by address, so both have
// to exist for as long as it does. It starts with a view of 800 by 600 at 60 frames per second.
class RenderScene : public testing::Test {
protected:
    RenderScene()
    {
        scene.SetGl(&gl);
        scene.Initialise(queue, 60.0f, &rate, nullptr, {800, 600}, std::nullopt);
    }

    // A failed ASSERT in a helper leaves the helper and not the test body, so a rejected command
    // marks the test as failed while its remaining lines still run.
    void Send(RenderCommand command) { ASSERT_TRUE(queue->enqueue(std::move(command))); }

    // Builds an update with exactly one patch. Without an origin the update's viewOrigin stays
    // empty, which is different from asking for an origin of {0, 0}.
    static Interface::PartialLayerUpdate Patch(PixelBuffer pixels, PixelPosition<int> at,
                                               std::optional<PixelPosition<int>> origin = std::nullopt)
    {
        Interface::PartialLayerUpdate update;
        update.patches.push_back({std::move(pixels), at});
        update.viewOrigin = origin;
        return update;
    }
    static Interface::LayerUpdate WithContent(Interface::LayerSource content)
    {
        Interface::LayerUpdate update;
        update.content = std::move(content);
        return update;
    }
    static Interface::LayerUpdate WithZ(float z)
    {
        Interface::LayerUpdate update;
        update.z = z;
        return update;
    }

    // Members are destroyed in reverse order, so the scene, declared last, goes before the
    // recorder, queue and rate it refers to. Keep it last when adding members.
    RecordingGl gl;
    std::shared_ptr<CommandQueue> queue = MakeCommandQueue();
    std::atomic<float> rate{0.0f};
    RenderThreadImpl scene;
};

TEST_F(RenderScene, OnlyTheNewestBackgroundIsUploadedAndPatchesNeedOne)
{
    // A weak pointer watches the first image's memory without prolonging its life, so it expires
    // as soon as the last buffer that owns the pixels is gone.
    std::weak_ptr<std::vector<std::uint32_t>> first;
    auto early = MakeImage(10, 10);
    Send(UpdatePartialBackgroundCommand{{std::move(early), {0, 0}}});
    Send(UpdateBackgroundCommand{MakeImage(300, 200, 0xFF000000u, &first)});
    auto second = MakeImage(300, 200);
    // The address is noted before the move, since the buffer is handed over on the next line. It
    // is used for comparison and never read through.
    const auto* secondPixels = second.pixels;
    Send(UpdateBackgroundCommand{std::move(second)});
    auto late = MakeImage(20, 20);
    const auto* latePixels = late.pixels;
    Send(UpdatePartialBackgroundCommand{{std::move(late), {5, 6}}});

    // Three of the four commands are handled by hand so the state can be checked before anything
    // is uploaded. The late patch stays in the queue for ApplyPendingCommands.
    RenderCommand command;
    ASSERT_TRUE(queue->try_dequeue(command));
    scene.HandleCommand(std::move(command)); // the early patch
    ASSERT_TRUE(queue->try_dequeue(command));
    scene.HandleCommand(std::move(command)); // the first image
    ASSERT_TRUE(queue->try_dequeue(command));
    scene.HandleCommand(std::move(command)); // the second image
    EXPECT_TRUE(first.expired()) << "a replaced pending image is released when the next arrives";

    scene.ApplyPendingCommands();
    // Four commands lead to two uploads: the second image, then the late patch on top of it. The
    // early patch had no background to land on and the first image was replaced while still
    // pending.
    ASSERT_EQ(gl.subImages.size(), 2u);
    EXPECT_EQ(gl.subImages[0].pixels, secondPixels);
    EXPECT_EQ(gl.subImages[1].pixels, latePixels);
    EXPECT_EQ(gl.subImages[1].x, 5);
    EXPECT_EQ(gl.images.size(), 1u);

    // With a background in place, later patches reach it.
    Send(UpdatePartialBackgroundCommand{{MakeImage(4, 4), {1, 1}}});
    scene.ApplyPendingCommands();
    EXPECT_EQ(gl.subImages.size(), 3u);

    // A patch before any background is dropped even when it is the only command.
    RecordingGl fresh;
    // This scene is never initialised with a queue, so the command goes straight to HandleCommand.
    RenderThreadImpl empty;
    empty.SetGl(&fresh);
    empty.HandleCommand(UpdatePartialBackgroundCommand{{MakeImage(4, 4), {0, 0}}});
    empty.ApplyPendingCommands();
    EXPECT_TRUE(fresh.subImages.empty());
    EXPECT_FALSE(empty.Background());
}

TEST_F(RenderScene, NewContentDropsEarlierPartialUpdatesAndKeepsLaterOnes)
{
    // Giving the layer content first matters: the patch sent next would have a texture to land on,
    // so its absence later is due to the newer content and not to an empty layer.
    Send(CreateOverlayCommand{0, std::nullopt, {1, 2}, true});
    Send(UpdateOverlayCommand{0, WithContent(MakeImage(64, 64))});
    scene.ApplyPendingCommands();
    ASSERT_EQ(gl.subImages.size(), 1u);

    auto dropped = MakeImage(8, 8);
    const auto* droppedPixels = dropped.pixels;
    Send(PartialUpdateOverlayCommand{0, Patch(std::move(dropped), {0, 0})});
    auto content = MakeImage(32, 32);
    const auto* contentPixels = content.pixels;
    Send(UpdateOverlayCommand{0, WithContent(std::move(content))});
    auto kept = MakeImage(8, 8);
    const auto* keptPixels = kept.pixels;
    Send(PartialUpdateOverlayCommand{0, Patch(std::move(kept), {4, 4}, PixelPosition<int>{3, 7})});
    scene.ApplyPendingCommands();

    // Three uploads in all: the 64x64 image from the first batch, the 32x32 replacement and the
    // patch sent after it.
    ASSERT_EQ(gl.subImages.size(), 3u);
    EXPECT_EQ(gl.subImages[1].pixels, contentPixels);
    EXPECT_EQ(gl.subImages[2].pixels, keptPixels);
    // Both patches sat in the queue at the same time, so their memory cannot share an address and
    // the comparison is meaningful.
    EXPECT_NE(gl.subImages[2].pixels, droppedPixels);
    const Layer& layer = scene.Overlays().at(0);
    EXPECT_EQ(layer.viewOrigin, (PixelPosition<int>{3, 7}));
    // The position still comes from the create command, as neither content nor patches touch it.
    EXPECT_EQ(layer.position, (PixelPosition<float>{1, 2}));
    EXPECT_TRUE(layer.pendingPartialUpdates.empty());
}

TEST_F(RenderScene, ContentKindsReplaceEachOther)
{
    Send(CreateAnimationCommand{0});
    // A partial update on a layer without content sets the origin and drops the pixels.
    Send(PartialUpdateAnimationCommand{0, Patch(MakeImage(4, 4), {0, 0}, PixelPosition<int>{9, 9})});
    scene.ApplyPendingCommands();
    EXPECT_TRUE(gl.subImages.empty());
    EXPECT_EQ(scene.Animations().at(0).viewOrigin, (PixelPosition<int>{9, 9}));

    Send(UpdateAnimationCommand{0, WithContent(MakeImage(16, 16))});
    scene.ApplyPendingCommands();
    // One quad owns three GL names, so three live names mean the layer holds a single quad.
    EXPECT_EQ(gl.live.size(), 3u);
    EXPECT_EQ(scene.Animations().at(0).viewOrigin, (PixelPosition<int>{9, 9})) << "commands keep the origin";

    bool drawn = false;
    Send(UpdateAnimationCommand{0, WithContent(Interface::CustomOpenGLFrame{[&] { drawn = true; }, 4, 4})});
    scene.ApplyPendingCommands();
    EXPECT_TRUE(gl.live.empty()) << "the quad is released when a custom frame takes its place";
    // Applying the command stores the custom frame. The test calls draw itself to show that the
    // layer holds the very callback that was sent.
    const auto& content = *scene.Animations().at(0).content;
    ASSERT_TRUE(std::holds_alternative<Interface::CustomOpenGLFrame>(content));
    std::get<Interface::CustomOpenGLFrame>(content).draw();
    EXPECT_TRUE(drawn);

    // Update and delete travel in one batch, so nothing may stay allocated for a layer that is
    // gone by the end of it.
    Send(UpdateAnimationCommand{0, WithContent(MakeImage(16, 16))});
    Send(DeleteAnimationCommand{0});
    scene.ApplyPendingCommands();
    EXPECT_TRUE(scene.Animations().empty());
    EXPECT_TRUE(gl.live.empty());
}

TEST_F(RenderScene, DrawOrderIsStableByZAndRebuiltOnlyWhenItCanChange)
{
    // Ids are created in descending order so that a list in creation order would fail the check
    // below. With equal z the expected order is animations before overlays, each by ascending id.
    for (unsigned id : {1u, 0u}) {
        Send(CreateOverlayCommand{id, std::nullopt, {}, true});
        Send(CreateAnimationCommand{id});
    }
    scene.ApplyPendingCommands();
    const auto order = [&] {
        std::vector<const Layer*> layers;
        for (const Layer* layer : scene.DrawList())
            layers.push_back(layer);
        return layers;
    };
    // The addresses identify the layers for the rest of the test, which neither adds nor removes
    // any of these four.
    const Layer* a0 = &scene.Animations().at(0);
    const Layer* a1 = &scene.Animations().at(1);
    const Layer* o0 = &scene.Overlays().at(0);
    const Layer* o1 = &scene.Overlays().at(1);
    EXPECT_EQ(order(), (std::vector<const Layer*>{a0, a1, o0, o1}));

    const unsigned rebuilds = scene.DrawOrderRebuilds();
    Send(UpdateOverlayCommand{0, WithZ(0.0f)});
    Send(UpdateAnimationCommand{7, WithZ(5.0f)});
    Send(DeleteOverlayCommand{7});
    Send(PartialUpdateOverlayCommand{7, Patch(MakeImage(2, 2), {0, 0}, PixelPosition<int>{1, 1})});
    scene.ApplyPendingCommands();
    EXPECT_EQ(scene.DrawOrderRebuilds(), rebuilds) << "same z and unknown ids change nothing";
    EXPECT_EQ(scene.Overlays().size(), 2u);

    Send(UpdateOverlayCommand{0, WithZ(-1.0f)});
    Send(UpdateAnimationCommand{1, WithZ(2.0f)});
    scene.ApplyPendingCommands();
    // By now z is -1 for o0, 0 for a0 and o1, and 2 for a1. The tie at 0 is settled as before,
    // with the animation first.
    EXPECT_EQ(order(), (std::vector<const Layer*>{o0, a0, o1, a1}));

    Send(UpdateOverlayCommand{1, WithZ(std::numeric_limits<float>::quiet_NaN())});
    scene.ApplyPendingCommands();
    // The count goes up per z change and not per batch: two changes in the batch above and this
    // one make three.
    EXPECT_EQ(scene.DrawOrderRebuilds(), rebuilds + 3);
    Send(UpdateOverlayCommand{1, WithZ(std::numeric_limits<float>::quiet_NaN())});
    scene.ApplyPendingCommands();
    EXPECT_EQ(scene.DrawOrderRebuilds(), rebuilds + 4) << "NaN never equals the old z";
}

TEST_F(RenderScene, ViewSizeCommandsReplaceSizeAndScale)
{
    EXPECT_EQ(scene.ViewSize(), (PixelSize<int>{800, 600}));
    Send(UpdateViewSizeCommand{{640, 480}, 2.0f});
    scene.ApplyPendingCommands();
    EXPECT_EQ(scene.ViewSize(), (PixelSize<int>{640, 480}));
    EXPECT_EQ(scene.Scale(), 2.0f);
    // An absent scale is a value of its own: it clears the 2.0 set before instead of leaving it in
    // place.
    Send(UpdateViewSizeCommand{{640, 480}, std::nullopt});
    scene.ApplyPendingCommands();
    EXPECT_FALSE(scene.Scale());
}

TEST_F(RenderScene, FlashFillsLayerImagesButNotTheBackground)
{
    scene.flashUpdates = true;
    auto background = MakeImage(4, 4, 0x11223344u);
    std::vector<std::uint32_t>* backgroundPixels =
        boost::any_cast<std::shared_ptr<std::vector<std::uint32_t>>>(background.owner).get();
    Send(UpdateBackgroundCommand{std::move(background)});
    Send(CreateOverlayCommand{0, std::nullopt, {}, true});
    auto image = MakeImage(3, 2, 0x11223344u);
    image.rowLength = 3;
    // Sharing ownership keeps the pixels readable here after the scene has taken the image and
    // uploaded it.
    auto memory = boost::any_cast<std::shared_ptr<std::vector<std::uint32_t>>>(image.owner);
    Send(UpdateOverlayCommand{0, WithContent(std::move(image))});
    scene.ApplyPendingCommands();
    for (std::uint32_t pixel : *backgroundPixels)
        EXPECT_EQ(pixel, 0x11223344u);
    // The flash writes into the image's own memory. Every pixel gets one value with full alpha,
    // two zero channels and a low byte of at least 50. An untouched 0x11223344 would fail the
    // first check, since masking leaves 0x11223300.
    const std::uint32_t first = (*memory)[0];
    EXPECT_EQ(first & 0xFFFFFF00u, 0xFF000000u);
    EXPECT_GE(first & 0xFFu, 50u);
    for (std::uint32_t pixel : *memory)
        EXPECT_EQ(pixel, first);
}

// The render side keeps at most the target depth queued after a displayed frame.
TEST_F(RenderScene, FrameQueueDropsBeyondTheTargetDepthAndPublishesTheRate)
{
    // The depth covers a fifth of a second: 60 gives 12 and 30 gives 6. 59.94 gives 11.988 and
    // still has to come out as 12, so plain truncation would break it.
    EXPECT_EQ(TargetDepthForRate(60.0f), 12u);
    EXPECT_EQ(TargetDepthForRate(59.94f), 12u);
    EXPECT_EQ(TargetDepthForRate(30.0f), 6u);
    // Initialise has already replaced the 0 that the fixture put there, before any frame was
    // shown.
    EXPECT_EQ(rate.load(), 60.0f);

    Send(CreateAnimationCommand{0});
    // Each frame carries its own index as x, so the layer's position tells which frame was applied
    // last.
    for (int i = 0; i < 20; ++i) {
        AnimationFrames frame;
        frame[0].position = PixelPosition<float>{static_cast<float>(i), 0};
        frame[5].position = PixelPosition<float>{1, 1}; // no such animation
        Send(QueueAnimationFrameCommand{std::move(frame)});
    }
    scene.ApplyPendingCommands();
    ASSERT_EQ(scene.FrameQueue().size(), 20u);
    scene.AdvanceAnimationFrames();
    // One call takes 20 - 12 = 8 frames, numbers 0 to 7, which is why x ends at 7.
    EXPECT_EQ(scene.FrameQueue().size(), 12u);
    EXPECT_EQ(scene.Animations().at(0).position.x, 7.0f) << "eight frames applied, the last one seen";

    while (!scene.FrameQueue().empty())
        scene.AdvanceAnimationFrames();
    const auto stays = scene.Animations().at(0).position;
    // With the queue empty, a further step leaves the layer where the last frame put it.
    scene.AdvanceAnimationFrames();
    EXPECT_EQ(scene.Animations().at(0).position, stays);
}

TEST_F(RenderScene, PublishedRateStaysNominalThroughTheWarmUpOfEachRun)
{
    Send(CreateAnimationCommand{0});
    scene.ApplyPendingCommands();
    // The queue is empty, and so below its target depth, from the first step on, yet the rate must
    // not react during these 61 steps. ASSERT stops at the first step that breaks this.
    for (int frame = 0; frame < 61; ++frame) {
        scene.AdvanceAnimationFrames();
        ASSERT_EQ(rate.load(), 60.0f) << "frame " << frame;
    }
    for (int frame = 0; frame < 400; ++frame)
        scene.AdvanceAnimationFrames();
    EXPECT_GT(rate.load(), 60.0f) << "an empty queue asks for frames faster";

    // A second animation keeps the run going; a new first one restarts it.
    Send(CreateAnimationCommand{1});
    scene.ApplyPendingCommands();
    scene.AdvanceAnimationFrames();
    EXPECT_GT(rate.load(), 60.0f);
    // All three commands go into one batch, so the scene has no animations just between two of
    // them. That moment has to end the run all the same, which brings the rate back to 60.
    Send(DeleteAnimationCommand{0});
    Send(DeleteAnimationCommand{1});
    Send(CreateAnimationCommand{2});
    scene.ApplyPendingCommands();
    scene.AdvanceAnimationFrames();
    EXPECT_EQ(rate.load(), 60.0f);
}

TEST_F(RenderScene, FullImageFramesResetTheViewOriginAndPositionOnlyFramesKeepIt)
{
    Send(CreateAnimationCommand{0});
    Send(UpdateAnimationCommand{0, WithContent(MakeImage(32, 32))});
    scene.ApplyPendingCommands();

    // A scroll by four rows: the patch fills rows 28 to 31 of the 32-row content while the origin
    // moves down to row 4.
    AnimationFrames scroll;
    scroll[0].content = Patch(MakeImage(32, 4), {0, 28}, PixelPosition<int>{0, 4});
    AnimationFrames move;
    move[0].position = PixelPosition<float>{5, 6};
    AnimationFrames full;
    full[0].content = MakeImage(32, 32);
    Send(QueueAnimationFrameCommand{std::move(scroll)});
    Send(QueueAnimationFrameCommand{std::move(move)});
    Send(QueueAnimationFrameCommand{std::move(full)});
    scene.ApplyPendingCommands();
    const Layer& layer = scene.Animations().at(0);

    const auto uploads = gl.subImages.size();
    // Three queued frames are below the target depth of 12, so each call applies a single frame
    // and the states in between can be checked.
    scene.AdvanceAnimationFrames();
    EXPECT_EQ(layer.viewOrigin, (PixelPosition<int>{0, 4}));
    EXPECT_EQ(gl.subImages.size(), uploads + 1);
    scene.AdvanceAnimationFrames();
    EXPECT_EQ(layer.viewOrigin, (PixelPosition<int>{0, 4}));
    EXPECT_EQ(layer.position, (PixelPosition<float>{5, 6}));
    EXPECT_EQ(gl.subImages.size(), uploads + 1);
    // A full image in a frame puts the origin back to {0, 0}, whereas a full image sent by an
    // update command leaves it as it was.
    scene.AdvanceAnimationFrames();
    EXPECT_EQ(layer.viewOrigin, (PixelPosition<int>{0, 0}));
    EXPECT_EQ(gl.images.size(), 1u) << "same size: the storage stays";
}

} // namespace
