/*
 * Renders small scenes into an off-screen GL context and checks the finished pixels. In the tests
 * built on the fixture, SetUpFrame comes first, Send queues commands, and DrawAndRead draws one
 * frame on the calling thread and copies the pixels before the context is released. Compare then
 * writes the frame to a temporary folder and lets a Python script compute the expected picture,
 * which comes back as a worst difference and a pixel count. The loupe and statistics tests check
 * pixels in C++ instead, and the loupe test builds the complete renderer and plays the UI thread
 * by hand.
 */
#include "glass/animation/RenderThreadImpl.h"
#include "glass/animation/VeruzorAruzovImpl.h"
#include "glass/animation/tests/SceneFixtures.h"
#include "platform/gl/OffscreenContext.h"
#include "platform/gl/SystemGl.h"
#include "tools/testsupport/Python.h"
#include "tools/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>

// Frames drawn by Mesa's software rasteriser into an off-screen pbuffer, read back with
// glReadPixels and compared with numpy's own compositing of the same images.
namespace {

using namespace VeruzorAruzov;
using namespace VeruzorAruzov::Internal;
using VeruzorAruzov::Internal::Testing::MakeImage;
using VeruzorAruzov::Internal::Testing::RandomImage;

// Lends the context to the scene for one frame: current from BeginFrame until EndFrame, where a
// hook may still use it before it is released.
class OffscreenDelegate : public DrawingDelegate {
public:
    explicit OffscreenDelegate(XqPlatform::Gl::OffscreenContext& context) : m_context(context) {}
    void BeginFrame() override { ASSERT_TRUE(m_context.MakeCurrent()); }
    void EndFrame() override
    {
        // The hook must run before Release, because glReadPixels needs a current context.
        if (beforeRelease)
            beforeRelease();
        m_context.Release();
    }
    std::function<void()> beforeRelease;

private:
    // Not owned, so the context has to outlive the delegate.
    XqPlatform::Gl::OffscreenContext& m_context;
};

class OffscreenFrame : public testing::Test {
protected:
    void SetUpFrame(int width, int height)
    {
        std::string whyNot;
        context = XqPlatform::Gl::OffscreenContext::Create(width, height, whyNot);
        if (!context)
            GTEST_SKIP() << "no off-screen OpenGL: " << whyNot;
        delegate = std::make_unique<OffscreenDelegate>(*context);
        scene.SetGl(&gl);
        // The scene is given the address of the fixture's `rate`, and the frame size here has to
        // match the pbuffer's, since DrawAndRead reads the whole pbuffer.
        scene.Initialise(queue, 60.0f, &rate, executors, {width, height}, std::nullopt);
    }

    void Send(RenderCommand command) { ASSERT_TRUE(queue->enqueue(std::move(command))); }

    // The pbuffer as glReadPixels gives it: bottom row first.
    std::vector<std::uint32_t> DrawAndRead()
    {
        // Sized before the frame is drawn, as ReadPixels writes straight into this memory. On a
        // little-endian machine BGRA bytes make each word 0xAARRGGBB.
        std::vector<std::uint32_t> pixels(std::size_t(context->Width()) * std::size_t(context->Height()));
        delegate->beforeRelease = [&] {
            gl.ReadPixels(0, 0, context->Width(), context->Height(), XqPlatform::Gl::kBgra,
                          XqPlatform::Gl::kUnsignedByte, pixels.data());
        };
        scene.RenderFrame(*delegate);
        // The hook holds references to this function's locals, so it is cleared before they go out
        // of scope; a later frame would otherwise write through a dangling reference.
        delegate->beforeRelease = nullptr;
        return pixels;
    }

    std::string Save(const std::string& name, const std::uint32_t* pixels, std::size_t count)
    {
        return VeruzorAruzov::Internal::Testing::SaveRaw(folder.Join(name), pixels, count);
    }
    std::string Save(const std::string& name, const PixelBuffer& image)
    {
        // Writes width x height words in one run and ignores rowLength, so the image must have no
        // padding between its rows.
        return Save(name, image.pixels, std::size_t(image.size.width) * std::size_t(image.size.height));
    }

    // Runs `script` after a prelude that loads the frame read back (top row first, as `got`, an
    // array of height x width x 4 BGRA bytes) and defines load(path, w, h) for the inputs. The
    // script prints the largest channel difference and the number of pixels compared.
    std::pair<double, double> Compare(const std::vector<std::uint32_t>& frame, const std::string& script,
                                      std::vector<std::string> args)
    {
        // Each little-endian word is viewed as four bytes, and flipud turns GL's bottom-first rows
        // into top-first ones. The conversion to float matters: subtracting unsigned bytes would
        // wrap, giving 255 for 3 - 4 instead of -1.
        const std::string prelude = "import sys, numpy as np\n"
                                    "def load(path, w, h):\n"
                                    "    return np.fromfile(path, dtype='<u4').view(np.uint8)"
                                    ".reshape(int(h), int(w), 4).astype(float)\n"
                                    "W, H = int(sys.argv[2]), int(sys.argv[3])\n"
                                    "got = np.flipud(load(sys.argv[1], W, H))\n"
                                    "A = sys.argv[4:]\n";
        // Inserted in front, so the script's own arguments start at sys.argv[4] and are A[0], A[1]
        // and so on.
        args.insert(args.begin(), {Save("frame.raw", frame.data(), frame.size()), std::to_string(context->Width()),
                                   std::to_string(context->Height())});
        const XqTest::PythonResult result = XqTest::RunPython(prelude + script, args);
        EXPECT_EQ(result.exitCode, 0) << result.err;
        std::istringstream out(result.out);
        // A script that prints nothing leaves -1 and 0 here. The -1 would pass an upper bound on
        // the difference, so callers also check the pixel count, which then fails.
        std::pair<double, double> values{-1.0, 0.0};
        out >> values.first >> values.second;
        return values;
    }

    std::unique_ptr<XqPlatform::Gl::OffscreenContext> context;
    std::unique_ptr<OffscreenDelegate> delegate;
    XqPlatform::Gl::SystemGl gl;
    XqTest::TempFolder folder;
    std::shared_ptr<CommandQueue> queue = MakeCommandQueue();
    std::shared_ptr<OperationChain::ExecutorMap> executors =
        std::make_shared<OperationChain::ExecutorMap>(std::vector<std::int32_t>{0, 1});
    std::atomic<float> rate{0.0f};
    // Declared last and so destroyed first, while the queue, executors, rate and GL layer it was
    // given still exist.
    RenderThreadImpl scene;
};

TEST_F(OffscreenFrame, RingOriginShowsTheRolledContent)
{
    SetUpFrame(96, 64);
    const int w = 40, h = 30;
    // No wrap, a wrap inside the layer on both axes, and the last pixel as origin. With origin
    // (13, 7) the layer's top-left shows content pixel (13, 7), and offset (27, 23) is where both
    // axes wrap to content pixel (0, 0).
    struct Case {
        PixelPosition<int> origin;
    } cases[] = {{{0, 0}}, {{13, 7}}, {{39, 29}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "origin " << c.origin.x << ", " << c.origin.y);
        // The same seed gives each case the same content; a new image is needed because the create
        // command takes the last one away.
        PixelBuffer image = RandomImage(w, h, true, 7);
        const std::string path = Save("layer.raw", image);
        Interface::LayerUpdate update;
        update.viewOrigin = c.origin;
        Send(CreateOverlayCommand{0, std::move(image), {11.0f, 9.0f}, true});
        Send(UpdateOverlayCommand{0, std::move(update)});
        const auto frame = DrawAndRead();
        // Content pixel ((ox + i) mod w, (oy + j) mod h) at offset (i, j); black around it.
        const auto [difference, compared] = Compare(frame,
                                                    "lay = load(A[0], 40, 30)\n"
                                                    "ox, oy = int(A[1]), int(A[2])\n"
                                                    "want = np.zeros((H, W, 4))\n"
                                                    "want[9:39, 11:51] = np.roll(lay, (-oy, -ox), axis=(0, 1))\n"
                                                    "print(np.abs(got - want).max(), want.shape[0] * want.shape[1])\n",
                                                    {path, std::to_string(c.origin.x), std::to_string(c.origin.y)});
        EXPECT_LE(difference, 1.0);
        EXPECT_EQ(compared, 96.0 * 64.0);
        // Queued ahead of the next case's create, so overlay id 0 is free again when that command
        // is handled.
        Send(DeleteOverlayCommand{0});
    }
}

TEST_F(OffscreenFrame, PremultipliedLayersBlendOverTheOpaqueBackground)
{
    SetUpFrame(80, 60);
    PixelBuffer background = RandomImage(80, 60, true, 1);
    PixelBuffer lower = RandomImage(50, 30, false, 2);
    PixelBuffer upper = RandomImage(30, 40, false, 3);
    // Saved before the images are moved into commands; the order here is the script's A[0], A[1],
    // A[2].
    const std::vector<std::string> paths{Save("bg.raw", background), Save("lower.raw", lower),
                                         Save("upper.raw", upper)};
    Send(UpdateBackgroundCommand{std::move(background)});
    // Created first but drawn last: its z is higher.
    Send(CreateOverlayCommand{0, std::move(upper), {35.0f, 12.0f}, true});
    // The two layers overlap at x 35 to 55 and y 20 to 50, and that area shows whether z or
    // creation order decided which is on top.
    Interface::LayerUpdate raise;
    raise.z = 1.0f;
    Send(UpdateOverlayCommand{0, std::move(raise)});
    Send(CreateOverlayCommand{1, std::move(lower), {5.0f, 20.0f}, true});
    // A custom frame draws its own red square with its bottom-left corner at its origin.
    Interface::LayerUpdate custom;
    custom.content = Interface::CustomOpenGLFrame{[this] {
                                                      // Opaque red, which the script expects as the BGRA
                                                      // bytes 0, 0, 255, 255. At (70, 50) and 6 x 4 in
                                                      // size it fills columns 70 to 75 and rows 50 to 53.
                                                      gl.Color4f(1.0f, 0.0f, 0.0f, 1.0f);
                                                      gl.Begin(XqPlatform::Gl::kQuads);
                                                      gl.Vertex3f(0.0f, 0.0f, 0.0f);
                                                      gl.Vertex3f(6.0f, 0.0f, 0.0f);
                                                      gl.Vertex3f(6.0f, 4.0f, 0.0f);
                                                      gl.Vertex3f(0.0f, 4.0f, 0.0f);
                                                      gl.End();
                                                  },
                                                  6.0f, 4.0f};
    custom.z = 2.0f;
    Send(CreateOverlayCommand{2, std::nullopt, {70.0f, 50.0f}, true});
    Send(UpdateOverlayCommand{2, std::move(custom)});

    const auto frame = DrawAndRead();
    // The colours already contain their alpha, so the source is added unscaled: 64 with alpha 128
    // over 200 gives 64 + 200 x 127 / 255 = 163.6. The script rounds once at the end while the
    // framebuffer may round after each blend, hence the tolerance of one level.
    const auto [difference, compared] =
        Compare(frame,
                "def over(dst, src, x, y):\n"
                "    h, w = src.shape[:2]\n"
                "    d = dst[y:y + h, x:x + w]\n"
                "    dst[y:y + h, x:x + w] = src + d * (1 - src[..., 3:4] / 255)\n"
                "want = load(A[0], 80, 60)\n"
                "over(want, load(A[1], 50, 30), 5, 20)\n"
                "over(want, load(A[2], 30, 40), 35, 12)\n"
                "want[50:54, 70:76] = [0, 0, 255, 255]\n"
                "print(np.abs(got - np.round(want)).max(), want.shape[0] * want.shape[1])\n",
                paths);
    EXPECT_LE(difference, 1.0);
    EXPECT_EQ(compared, 80.0 * 60.0);
}

TEST_F(OffscreenFrame, ASmallFrameIsStretchedOverTheWholeWindow)
{
    // Each frame pixel covers 2 x 2 window pixels, filtered bilinearly; the outermost window
    // pixels also sample outside the content and are left out.
    SetUpFrame(256, 192);
    PixelBuffer background = RandomImage(128, 96, true, 4);
    const std::string path = Save("bg.raw", background);
    Send(UpdateBackgroundCommand{std::move(background)});
    const auto frame = DrawAndRead();
    // taps maps window pixel centres to frame pixels: window pixel 1 lies at 1.5 / 2 - 0.5 = 0.25,
    // so it takes 0.75 of frame pixel 0 and 0.25 of pixel 1. Window pixel 0 lies at -0.25, outside
    // the first centre, which is why `inner` drops one pixel on each side and 254 x 190 remain.
    const auto [difference, compared] =
        Compare(frame,
                "img = load(A[0], 128, 96)\n"
                "def taps(n):\n"
                "    t = (np.arange(n) + 0.5) / 2 - 0.5\n"
                "    i = np.floor(t).astype(int)\n"
                "    return np.clip(i, 0, None), np.clip(i + 1, None, n // 2 - 1), (t - i)\n"
                "y0, y1, fy = taps(H)\n"
                "x0, x1, fx = taps(W)\n"
                "rows = img[y0] * (1 - fy)[:, None, None] + img[y1] * fy[:, None, None]\n"
                "want = rows[:, x0] * (1 - fx)[None, :, None] + rows[:, x1] * fx[None, :, None]\n"
                "inner = (slice(1, H - 1), slice(1, W - 1))\n"
                "print(np.abs(got[inner] - np.round(want[inner])).max(), (H - 2) * (W - 2))\n",
                {path});
    EXPECT_LE(difference, 2.0) << "sub-texel weights of the rasteriser";
    EXPECT_EQ(compared, 254.0 * 190.0);
}

TEST_F(OffscreenFrame, LoupeReadsTheFinishedFrameTopRowFirstWithZerosOutside)
{
    std::string whyNot;
    context = XqPlatform::Gl::OffscreenContext::Create(64, 48, whyNot);
    if (!context)
        GTEST_SKIP() << "no off-screen OpenGL: " << whyNot;
    OffscreenDelegate offscreen(*context);
    std::function<void()> tick;
    // The scheduler stores the callback instead of timing it, so the test decides when the UI
    // thread's tick happens; the clock stands still at 0.
    VeruzorAruzovImpl renderer([&](std::function<void()> callback, float) { return tick = std::move(callback), 0; },
                               [] { return 0.0; }, [] { return PixelSize<int>{64, 48}; }, 60.0f, nullptr);
    renderer.RenderSide().SetGl(&gl);

    PixelBuffer background = RandomImage(64, 48, true, 5);
    // Copied now because the buffer is moved into the renderer on the next line.
    const std::vector<std::uint32_t> bytes(background.pixels, background.pixels + 64 * 48);
    renderer.UpdateBackground(std::move(background));
    std::vector<PixelBuffer> delivered;
    // Overhangs the 64 x 48 frame at the right and bottom: only the first 4 columns and 4 rows
    // have pixels, the rest must be zero. The second request lies wholly inside.
    renderer.GetLoupePixels({60, 44}, {8, 6}, [&](PixelBuffer b) { delivered.push_back(std::move(b)); });
    renderer.GetLoupePixels({2, 3}, {5, 4}, [&](PixelBuffer b) { delivered.push_back(std::move(b)); });
    tick();
    EXPECT_TRUE(delivered.empty()) << "the read waits for a frame";
    // The render side does the read while this frame's context is current, and the result stays
    // there until the next tick.
    renderer.RenderSide().RenderFrame(offscreen);
    EXPECT_TRUE(delivered.empty()) << "the callback runs on the UI thread's tick";
    tick();

    ASSERT_EQ(delivered.size(), 2u);
    const auto expectAt = [&](const PixelBuffer& got, PixelPosition<int> at) {
        for (int j = 0; j < got.size.height; ++j)
            for (int i = 0; i < got.size.width; ++i) {
                // The wanted pixel is found in frame coordinates, top row first, while the
                // delivered buffer is walked by its own rowLength.
                const int x = at.x + i, y = at.y + j;
                const std::uint32_t want = x < 64 && y < 48 ? bytes[std::size_t(y * 64 + x)] : 0u;
                ASSERT_EQ(got.pixels[j * got.rowLength + i], want) << "pixel " << i << ", " << j;
            }
    };
    EXPECT_EQ(delivered[0].size, (PixelSize<int>{8, 6}));
    expectAt(delivered[0], {60, 44});
    EXPECT_EQ(delivered[1].size, (PixelSize<int>{5, 4}));
    expectAt(delivered[1], {2, 3});
}

TEST_F(OffscreenFrame, StatisticsPointsLieWhereTheirValuesSay)
{
    SetUpFrame(440, 240);
    scene.showStatistics.exchange(true);
    const auto frame = DrawAndRead();
    // The published rate, 60, is drawn at x 410 and 15 / 105 x 200 = 28.57 pixels above the
    // panel's bottom (GL y 30); the queue depth, 0, on the bottom itself.
    const auto at = [&](int x, int glY) { return frame[std::size_t(glY * 440 + x)] & 0xFFFFFFu; };
    const int panelBottom = 240 - 210;
    // The value's height of 28.57 falls in the pixel row that spans 28 to 29 above the panel's
    // bottom.
    EXPECT_EQ(at(410, panelBottom + 28), 0xE5334Cu);
    EXPECT_EQ(at(410, panelBottom), 0x33E5E5u);
    EXPECT_EQ(at(300, panelBottom + 100), 0x1A3366u) << "the panel";
    EXPECT_EQ(at(420, panelBottom + 28), 0u) << "outside the panel";
}

} // namespace
