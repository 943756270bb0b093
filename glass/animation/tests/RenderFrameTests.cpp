/*
 * Runs whole frames against a recording GL layer and checks the calls, matrices and live names
 * they leave behind, with no real context. The fixture sets up a 400 x 300 scene; Send queues
 * commands and Frame clears the log before rendering, so the calls seen afterwards belong to the
 * latest frame. Tests that need a failing or short-lived scene build their own and pass commands
 * to HandleCommand directly.
 */
#include "glass/animation/RenderThreadImpl.h"
#include "glass/animation/tests/SceneFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>

// Whole frames over the recording GL layer: what each frame asks of GL.
namespace {

using namespace VeruzorAruzov;
using namespace VeruzorAruzov::Internal;
using VeruzorAruzov::Internal::Testing::MakeImage;
using VeruzorAruzov::Internal::Testing::RecordingGl;
namespace Gl = XqPlatform::Gl;

// Only counts, so a test can see that a frame was begun and ended once.
class CountingDelegate : public DrawingDelegate {
public:
    void BeginFrame() override { ++begun; }
    void EndFrame() override { ++ended; }
    int begun = 0;
    int ended = 0;
};

class RenderFrameTest : public testing::Test {
protected:
    RenderFrameTest()
    {
        scene.SetGl(&gl);
        scene.Initialise(queue, 60.0f, &rate, nullptr, {400, 300}, std::nullopt);
    }
    void Send(RenderCommand command) { ASSERT_TRUE(queue->enqueue(std::move(command))); }
    void Frame()
    {
        gl.log.clear();
        scene.RenderFrame(delegate);
    }

    RecordingGl gl;
    CountingDelegate delegate;
    std::shared_ptr<CommandQueue> queue = MakeCommandQueue();
    std::atomic<float> rate{0.0f};
    // Last member, so it is destroyed before the GL layer, queue and rate it points to.
    RenderThreadImpl scene;
};

TEST_F(RenderFrameTest, AFailedProgramIsRebuiltOnTheNextFrameAndQuadsWaitForIt)
{
    struct Case {
        const char* name;
        bool vertex, fragment, link;
    } cases[] = {{"vertex shader", true, false, false},
                 {"fragment shader", false, true, false},
                 {"link", false, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingGl failing;
        RenderThreadImpl fresh;
        fresh.SetGl(&failing);
        fresh.Initialise(MakeCommandQueue(), 60.0f, nullptr, nullptr, {100, 100}, std::nullopt);
        // Set after Initialise and still in time, because the program is built while a frame is
        // rendered.
        failing.failVertexShader = c.vertex;
        failing.failFragmentShader = c.fragment;
        failing.failLink = c.link;
        fresh.HandleCommand(CreateOverlayCommand{0, MakeImage(10, 10), {0.0f, 0.0f}, true});
        for (int frame = 0; frame < 2; ++frame)
            fresh.RenderFrame(delegate);
        EXPECT_EQ(fresh.Program(), 0u);
        // Two shaders in each of two frames: the fragment shader is compiled even when the vertex
        // shader has failed.
        EXPECT_EQ(failing.Calls("CompileShader").size(), 4u) << "built again each frame";
        EXPECT_TRUE(failing.liveShaders.empty()) << "failed shaders are deleted";
        EXPECT_TRUE(failing.livePrograms.empty());
        EXPECT_TRUE(failing.Calls("DrawElements").empty()) << "no quad draws without the program";

        failing.failVertexShader = failing.failFragmentShader = failing.failLink = false;
        fresh.RenderFrame(delegate);
        EXPECT_NE(fresh.Program(), 0u);
        const auto pointers = failing.Calls("VertexAttribPointer");
        // Both calls come from the first frame that has a program, although the overlay was
        // created before it.
        ASSERT_EQ(pointers.size(), 2u);
        EXPECT_EQ(pointers[0].args[0], 0.0) << "the quad made before the program takes its locations";
        EXPECT_EQ(pointers[1].args[0], 1.0);
        fresh.RenderFrame(delegate);
        // A shader failure stops the build before CreateProgram, so only the good frame calls it.
        // A link failure comes after it: two failed frames and the good one make 3. The last frame
        // adds none in either case.
        EXPECT_EQ(failing.Calls("CreateProgram").size(), c.link ? 3u : 1u) << "a built program stays";
    }
}

TEST_F(RenderFrameTest, ProjectionSpansTheFrameAndTheViewportTheWindow)
{
    // Window and frame differ by a factor of two, so mixing up their sizes would show in the
    // projection or the viewport.
    Send(UpdateViewSizeCommand{{1600, 1200}, 2.0f});
    Send(UpdateBackgroundCommand{MakeImage(800, 600)});
    Frame();
    EXPECT_EQ(delegate.begun, 1);
    EXPECT_EQ(delegate.ended, 1);
    ASSERT_FALSE(gl.matrices.empty());
    // Matrices are column-major, so x goes to values[0] * x + values[12]; a span of 0 to 800 gives
    // 800 / 400 - 1 = 1.
    const auto& projection = gl.matrices.front();
    EXPECT_EQ(projection.mode, Gl::kProjection);
    // Frame pixel (800, 600) goes to clip (1, 1): the scale applies only where the platform asks.
    EXPECT_DOUBLE_EQ(projection.values[0] * 800.0 + projection.values[12], 1.0);
    EXPECT_DOUBLE_EQ(projection.values[5] * 600.0 + projection.values[13], 1.0);
    const auto viewport = gl.Calls("Viewport");
    ASSERT_EQ(viewport.size(), 1u);
    EXPECT_EQ(viewport[0].args, (std::vector<double>{0, 0, 1600, 1200}));
    const auto translate = gl.Calls("Translatef");
    ASSERT_EQ(translate.size(), 1u);
    EXPECT_EQ(translate[0].args, (std::vector<double>{0, 600, 0})) << "the background hangs from the top";
}

TEST_F(RenderFrameTest, ExplodedViewSpreadsTheDrawnLayersInDepth)
{
    // Id 2 is created hidden and id 9 below has no content, which leaves three layers to draw.
    for (unsigned id = 0; id < 4; ++id)
        Send(CreateOverlayCommand{id, MakeImage(20, 10), {10.0f, 20.0f}, id != 2});
    Send(CreateOverlayCommand{9, std::nullopt, {0.0f, 0.0f}, true}); // no content: not drawn
    scene.explodedView.exchange(true);
    Frame();

    std::vector<double> depths;
    for (const auto& call : gl.Calls("Translatef"))
        if (call.args[2] != 0.0)
            depths.push_back(call.args[2]);
    // The 500 units of depth are divided by the layers drawn, not by those that exist: 500 / 3 =
    // 166.67 for the first.
    ASSERT_EQ(depths.size(), 3u);
    EXPECT_NEAR(depths[0], 166.67, 0.01);
    EXPECT_NEAR(depths[1], 333.33, 0.01);
    EXPECT_NEAR(depths[2], 500.0, 0.01);
    // Perspective and look-at: the frame's centre lies on the axis of view, in front of the eye.
    ASSERT_EQ(gl.matrices.size(), 2u);
    const auto& p = gl.matrices[0].values;
    const auto& v = gl.matrices[1].values;
    EXPECT_EQ(gl.matrices[1].mode, Gl::kModelView);
    const double centre[4] = {200.0, 150.0, 0.0, 1.0};
    double eye[4] = {};
    // Multiplies the column-major view matrix by the frame's centre; in eye space the view runs
    // along negative z.
    for (int r = 0; r < 4; ++r)
        for (int k = 0; k < 4; ++k)
            eye[r] += v[k * 4 + r] * centre[k];
    EXPECT_NEAR(eye[0], 0.0, 1e-9);
    EXPECT_NEAR(eye[1], 0.0, 1e-9);
    EXPECT_LT(eye[2], 0.0);
    EXPECT_EQ(p[11], -1.0);
    // The cotangent of 30 degrees, 1.732, means a vertical field of view of 60 degrees; the
    // horizontal term is scaled by 300 / 400 to 1.299.
    EXPECT_NEAR(p[5], 1.0 / std::tan(30.0 * 3.14159265358979323846 / 180.0), 1e-12);
    EXPECT_NEAR(p[0], p[5] * 300.0 / 400.0, 1e-12);
    // Each drawn layer carries its outline: x from 10 to 30, GL y from 280 down to 270.
    const auto loops = gl.Calls("Vertex3f");
    // Four corners for each of the three drawn layers. Their z stays 0 because the depth comes
    // from the translation.
    ASSERT_EQ(loops.size(), 12u);
    EXPECT_EQ(loops[1].args, (std::vector<double>{10, 270, 0}));
    EXPECT_EQ(loops[2].args, (std::vector<double>{30, 270, 0}));
}

TEST_F(RenderFrameTest, StatisticsKeepTheLastFourHundredFrames)
{
    scene.showStatistics.exchange(true);
    for (int frame = 0; frame < 500; ++frame)
        Frame();
    EXPECT_EQ(scene.RateHistory().size(), 400u);
    EXPECT_EQ(scene.DepthHistory().size(), 400u);
    EXPECT_TRUE(scene.MeasuredRateHistory().empty()) << "this platform reports no measured rate";
    // Panel, then the measured rates (none), the published rates and the depths.
    const auto vertices = gl.Calls("Vertex3f");
    // The counts are for one frame, since Frame clears the log: four panel corners, then one
    // vertex per kept sample in both histories.
    ASSERT_EQ(vertices.size(), 4u + 400u + 400u);
    // Samples are drawn newest first, each one pixel further left, so sample 399 lies at 410 - 399
    // = 11.
    const auto& newestRate = vertices[4];
    const auto& oldestRate = vertices[4 + 399];
    EXPECT_EQ(newestRate.args[0], 410.0);
    EXPECT_EQ(oldestRate.args[0], 11.0);
    // The panel's bottom is at 300 - 210 = 90, and a rate of 60 lies 28.57 above it, at 118.57.
    EXPECT_NEAR(newestRate.args[1], 300.0 - 210.0 + 200.0 * 15.0 / 105.0, 1e-4);
    EXPECT_EQ(vertices.back().args, (std::vector<double>{11, 90, 0})) << "depth 0 on the panel's bottom";

    scene.showStatistics.exchange(false);
    Frame();
    EXPECT_EQ(scene.RateHistory().size(), 400u) << "kept while off";
    EXPECT_TRUE(gl.Calls("Begin").empty());
}

TEST_F(RenderFrameTest, DestructionMakesNoGlCall)
{
    {
        RenderThreadImpl doomed;
        doomed.SetGl(&gl);
        doomed.Initialise(MakeCommandQueue(), 60.0f, nullptr, nullptr, {100, 100}, std::nullopt);
        doomed.HandleCommand(UpdateBackgroundCommand{MakeImage(10, 10)});
        doomed.HandleCommand(CreateOverlayCommand{0, MakeImage(10, 10), {0.0f, 0.0f}, true});
        doomed.RenderFrame(delegate);
        EXPECT_EQ(gl.live.size(), 6u);
        // Cleared before the scope ends, so whatever is logged afterwards comes from the
        // destructor; the six names stay live.
        gl.log.clear();
    }
    EXPECT_TRUE(gl.log.empty()) << "no context is current when the render state goes";
}

TEST(RenderFrameRead, NothingIsReadBeforeTheFrameHasASize)
{
    RecordingGl gl;
    RenderThreadImpl scene;
    scene.SetGl(&gl);
    EXPECT_EQ(scene.ReadPixels({0, 0}, {4, 4}).size, (PixelSize<int>{0, 0}));
    scene.Initialise(MakeCommandQueue(), 60.0f, nullptr, nullptr, {100, 80}, std::nullopt);
    EXPECT_EQ(scene.ReadPixels({0, 0}, {RenderThreadImpl::kMaxReadExtent + 1, 4}).size, (PixelSize<int>{0, 0}))
        << "bounded before allocation";
    gl.readValue = 0xFF112233u;
    // Clipped to the frame: only the 10 x 5 pixels inside are read, at GL row 80 - 5.
    const PixelBuffer read = scene.ReadPixels({90, -3}, {20, 8});
    EXPECT_EQ(read.size, (PixelSize<int>{20, 8}));
    const auto reads = gl.Calls("ReadPixels");
    // One call in all, so the two refused reads above never reached GL.
    ASSERT_EQ(reads.size(), 1u);
    EXPECT_EQ(reads[0].args, (std::vector<double>{90, 75, 10, 5}));
    EXPECT_EQ(read.pixels[3 * 20 + 9], 0xFF112233u);
    EXPECT_EQ(read.pixels[7 * 20 + 0], 0xFF112233u);
    EXPECT_EQ(read.pixels[2 * 20 + 9], 0u) << "above the frame";
    EXPECT_EQ(read.pixels[3 * 20 + 10], 0u) << "right of the frame";
}

} // namespace
