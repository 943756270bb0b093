/*
 * Drives the X11 renderer without a canvas. The fixture opens a connection, maps a plain white
 * parent window and passes both to X11Impl::Create together with callbacks. Drawing happens on the
 * renderer's own thread, while the callback it registers is kept in tick and run by AwaitFrames on
 * the test thread. A typical test sets up layers, waits for the frame counters to advance and then
 * reads pixels or geometry back from the server. Two tests create the renderer in a fresh process,
 * because what the graphics driver loads or reads stays for the life of a process.
 */
#include "glass/animation/X11Impl.h"
#include "glass/animation/tests/SceneFixtures.h"
#include "tools/testsupport/Python.h"
#include "tools/testsupport/TempFolder.h"
#include "tools/testsupport/XvfbServer.h"

#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

// The renderer in a child of an X11 window under the test's own Xvfb, drawn by llvmpipe.
namespace {

using namespace VeruzorAruzov;
using VeruzorAruzov::Internal::Testing::RandomImage;

// Delivers one image a single time and answers later calls with an empty map. The compositing test
// takes its shot many frames later, so it relies on the layer keeping its last content when no new
// frame is given.
class StepRenderer : public VeruzorAruzovInterface::AnimationRenderer {
public:
    std::map<unsigned, VeruzorAruzovInterface::AnimationFrame> RenderFrame(float) override
    {
        std::map<unsigned, VeruzorAruzovInterface::AnimationFrame> frames;
        if (image) {
            frames[id].content = std::move(*image);
            frames[id].position = PixelPosition<float>{100.0f, 70.0f};
            // Moving from the optional's value leaves the optional engaged. Without the reset the
            // next call would send the moved-from buffer as a new frame.
            image.reset();
        }
        return frames;
    }
    unsigned id = 0;
    std::optional<PixelBuffer> image;
};

class X11RendererThreaded : public testing::Test {
protected:
    static void SetUpTestSuite() { server = new X11Test::XvfbServer(); }
    static void TearDownTestSuite()
    {
        delete server;
        server = nullptr;
    }
    void SetUp() override
    {
        if (server->Display().empty())
            GTEST_SKIP() << "Xvfb does not start";
        connection = xcb_connect(server->Display().c_str(), &screen);
        ASSERT_EQ(xcb_connection_has_error(connection), 0);
        xcb_screen_t* root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
        parent = xcb_generate_id(connection);
        // The server fills uncovered parts of the parent with this pixel by itself, and the resize
        // test reads it back where the child has shrunk away.
        const std::uint32_t white[] = {root->white_pixel};
        xcb_create_window(connection, XCB_COPY_FROM_PARENT, parent, root->root, 0, 0, 200, 150, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, root->root_visual, XCB_CW_BACK_PIXEL, white);
        xcb_map_window(connection, parent);
        // xcb keeps requests in a client-side buffer. Until they are sent, no other connection,
        // such as the renderer's own, can find this window.
        xcb_flush(connection);
    }
    void TearDown() override
    {
        if (connection)
            xcb_disconnect(connection);
    }

    // Returns null with a reason in whyNot when creation fails. The callbacks capture this, so the
    // renderer must not be used beyond the fixture. Its size comes from the size member, so a test
    // resizes the host by assigning to that.
    std::unique_ptr<X11Impl> Make(std::string& whyNot, bool allowSoftware = true)
    {
        X11Impl::HostWindow host{connection, screen, parent, [this] { return size; }, [] { return 1.0f; },
                                 server->Display()};
        // The comma expression stores the callback in tick and then returns 0 as the registration
        // handle. Each Make overwrites tick, so AwaitFrames serves only the renderer made last.
        return X11Impl::Create(
            host, [this](std::function<void()> callback, float) { return tick = std::move(callback), 0; },
            {allowSoftware, "testhost"}, whyNot);
    }

    // Ticks the UI side until the render thread has drawn `count` more frames.
    void AwaitFrames(X11Impl& renderer, std::uint64_t count)
    {
        // The target is relative to the count at the time of the call, so frames drawn earlier do
        // not satisfy it: with 7 drawn and 3 asked for, it waits for 10.
        const std::uint64_t target = renderer.FramesDrawn() + count;
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (renderer.FramesDrawn() < target && std::chrono::steady_clock::now() < give_up) {
            // Ticks must go on while waiting: changes to the host's size or mapping are noticed
            // here, not by the render thread alone.
            tick();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ASSERT_GE(renderer.FramesDrawn(), target);
    }

    // Reads the parent, with the renderer's child included where it is visible. The top byte stays
    // as the server sent it, so callers mask it or leave it out of the comparison. A failed
    // request gives an empty vector.
    std::vector<std::uint32_t> Screenshot(int width, int height)
    {
        xcb_get_image_reply_t* image = xcb_get_image_reply(
            connection,
            xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, parent, 0, 0, std::uint16_t(width),
                          std::uint16_t(height), ~0u),
            nullptr);
        std::vector<std::uint32_t> pixels;
        if (image) {
            const auto* data = reinterpret_cast<const std::uint32_t*>(xcb_get_image_data(image));
            pixels.assign(data, data + width * height);
            std::free(image);
        }
        return pixels;
    }

    std::string Save(const std::string& name, const std::uint32_t* pixels, std::size_t count)
    {
        return VeruzorAruzov::Internal::Testing::SaveRaw(folder.Join(name), pixels, count);
    }

    static X11Test::XvfbServer* server;
    xcb_connection_t* connection = nullptr;
    int screen = 0;
    xcb_window_t parent = 0;
    // What the renderer is told, apart from the parent's real size. The resize test changes only
    // this and leaves the parent at 200 by 150, which uncovers a strip of it.
    PixelSize<int> size{200, 150};
    std::function<void()> tick;
    XqTest::TempFolder folder;
};

X11Test::XvfbServer* X11RendererThreaded::server = nullptr;

TEST_F(X11RendererThreaded, ShowsBackgroundOverlayAndAnimationComposited)
{
    std::string whyNot;
    auto renderer = Make(whyNot);
    ASSERT_TRUE(renderer) << whyNot;
    PixelBuffer background = RandomImage(200, 150, true, 11);
    PixelBuffer overlayImage = RandomImage(60, 40, false, 12);
    PixelBuffer animationImage = RandomImage(50, 50, false, 13);
    // The files are written before the buffers are moved into the renderer, because the test can
    // no longer read the pixels afterwards.
    const std::vector<std::string> paths{
        Save("bg.raw", background.pixels, 200 * 150), Save("ov.raw", overlayImage.pixels, 60 * 40),
        Save("an.raw", animationImage.pixels, 50 * 50)};

    StepRenderer client;
    renderer->SetAnimationRenderer(&client);
    renderer->UpdateBackground(std::move(background));
    auto overlay = renderer->CreateOverlay();
    VeruzorAruzovInterface::LayerUpdate update;
    update.content = std::move(overlayImage);
    update.position = PixelPosition<float>{30.0f, 20.0f};
    update.z = 1.0f;
    overlay->Update(std::move(update));
    auto animation = renderer->CreateAnimation();
    // The id is set before the image, since RenderFrame files the image under whatever id holds at
    // the moment it finds one.
    client.id = animation->GetId();
    client.image = std::move(animationImage);
    AwaitFrames(*renderer, 30);

    const std::vector<std::uint32_t> shot = Screenshot(200, 150);
    ASSERT_EQ(shot.size(), 200u * 150u);
    // Rebuilds the picture with premultiplied blending, source plus destination times one minus
    // alpha. A source value of 100 with alpha 128 over 200 gives 100 + 200 * 0.498, which rounds
    // to 200. Read as little-endian bytes the alpha is the fourth channel, and the comparison
    // takes only the first three. The largest difference is printed for the test to parse.
    const std::string script = "import sys, numpy as np\n"
                               "def load(p, w, h):\n"
                               "    return np.fromfile(p, dtype='<u4').view(np.uint8).reshape(h, w, 4).astype(float)\n"
                               "def over(dst, src, x, y):\n"
                               "    h, w = src.shape[:2]\n"
                               "    dst[y:y + h, x:x + w] = src + dst[y:y + h, x:x + w] * (1 - src[..., 3:4] / 255)\n"
                               "got = load(sys.argv[1], 200, 150)[..., :3]\n"
                               "want = load(sys.argv[2], 200, 150)\n"
                               "over(want, load(sys.argv[4], 50, 50), 100, 70)\n"
                               "over(want, load(sys.argv[3], 60, 40), 30, 20)\n"
                               "print(np.abs(got - np.round(want[..., :3])).max())\n";
    const XqTest::PythonResult result =
        XqTest::RunPython(script, {Save("shot.raw", shot.data(), shot.size()), paths[0], paths[1], paths[2]});
    // Must come before the number is parsed: a script that failed prints nothing, which atof would
    // turn into 0 and so into a perfect match.
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_LE(std::atof(result.out.c_str()), 1.0) << "the overlay above the animation, both over the background";
}

TEST_F(X11RendererThreaded, TheChildFollowsTheHostsSizeAndTheLoopIsPaced)
{
    std::string whyNot;
    auto renderer = Make(whyNot);
    ASSERT_TRUE(renderer) << whyNot;
    renderer->UpdateBackground(RandomImage(200, 150, true, 3));
    AwaitFrames(*renderer, 3);
    size = {120, 90};
    AwaitFrames(*renderer, 3);
    xcb_get_geometry_reply_t* geometry =
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, renderer->ChildWindow()), nullptr);
    ASSERT_NE(geometry, nullptr);
    EXPECT_EQ(geometry->width, 120);
    EXPECT_EQ(geometry->height, 90);
    std::free(geometry);
    const std::vector<std::uint32_t> shot = Screenshot(200, 150);
    // Row 100, column 150 lies outside the new 120 by 90 child but inside the parent, so it must
    // show the parent's white.
    EXPECT_EQ(shot[100 * 200 + 150] & 0xFFFFFFu, 0xFFFFFFu) << "the host shows again where the child was";

    // The swap under Xvfb returns at once: without pacing the loop would draw hundreds of frames.
    // Over the time measured, which a loaded machine may stretch past the sleep.
    const auto start = std::chrono::steady_clock::now();
    const std::uint64_t before = renderer->FramesDrawn();
    // No tick runs during this sleep, so the frames counted are those the render thread draws on
    // its own.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const double drawn = double(renderer->FramesDrawn() - before);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The clock starts before the first count and stops after the second, so the measured time
    // covers the whole counted span. At 60 Hz over 0.5 s the limit is 60 * 0.5 * 1.2 + 2, or 38
    // frames.
    EXPECT_LE(drawn, renderer->RefreshRate() * seconds * 1.2 + 2.0) << "in " << seconds << " s";
}

TEST_F(X11RendererThreaded, AnUnmappedWindowIsDrawnButNotPresented)
{
    std::string whyNot;
    auto renderer = Make(whyNot);
    ASSERT_TRUE(renderer) << whyNot;
    AwaitFrames(*renderer, 2);
    xcb_unmap_window(connection, parent);
    xcb_flush(connection);
    AwaitFrames(*renderer, 2); // a tick has seen the window unmapped
    // Taken only after further frames, so that a frame presented before the unmapping was noticed
    // is already in the count. The next frames must raise FramesDrawn and leave this number alone.
    const std::uint64_t presented = renderer->FramesPresented();
    AwaitFrames(*renderer, 5);
    EXPECT_EQ(renderer->FramesPresented(), presented);
    xcb_map_window(connection, parent);
    xcb_flush(connection);
    AwaitFrames(*renderer, 5);
    EXPECT_GT(renderer->FramesPresented(), presented);
}

// Whether every thread of this process named `name` (as the kernel keeps it) has ended by `until`.
bool AwaitNoThreadNamed(const std::string& name, std::chrono::steady_clock::time_point until)
{
    // The threads are scanned before the deadline is tested, so even a deadline already past gets
    // one look. The kernel keeps at most 15 characters of a thread name, and a longer one would
    // never match.
    for (;;) {
        bool found = false;
        for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
            std::ifstream comm(task.path() / "comm");
            std::string line;
            // A thread may end between the listing and the read. Its file then yields no line and
            // it counts as gone.
            if (std::getline(comm, line) && line == name)
                found = true;
        }
        if (!found)
            return true;
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

TEST_F(X11RendererThreaded, TeardownWaitsForTheFrameBeingDrawnButNotForEver)
{
    struct Case {
        int drawMilliseconds;
        bool waitsForIt;
    } cases[] = {{300, true}, {2600, false}};
    // The long case has to stay last: it closes the fixture's connection, and no renderer could be
    // made from it afterwards.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.drawMilliseconds);
        std::string whyNot;
        auto renderer = Make(whyNot);
        ASSERT_TRUE(renderer) << whyNot;
        // The flags are shared and the lambda copies them, because in the long case the render
        // thread goes on using them after the renderer has been destroyed.
        auto armed = std::make_shared<std::atomic<bool>>(false);
        auto inside = std::make_shared<std::atomic<bool>>(false);
        auto ended = std::make_shared<std::atomic<bool>>(false);
        // Watches the flag without keeping it alive, so it expires once both the test and the
        // render thread have let go.
        std::weak_ptr<std::atomic<bool>> stateAlive = ended;
        auto overlay = renderer->CreateOverlay();
        VeruzorAruzovInterface::LayerUpdate update;
        update.content = VeruzorAruzovInterface::CustomOpenGLFrame{[=] {
                                                                       // The exchange lets exactly one frame through to the
                                                                       // sleep. It stays unarmed for the first frames, so
                                                                       // the wait for those is not slowed.
                                                                       if (!armed->exchange(false))
                                                                           return;
                                                                       inside->store(true);
                                                                       std::this_thread::sleep_for(std::chrono::milliseconds(
                                                                           c.drawMilliseconds));
                                                                       ended->store(true);
                                                                   },
                                                                   10.0f, 10.0f};
        overlay->Update(std::move(update));
        AwaitFrames(*renderer, 2);
        armed->store(true);
        // Teardown must start in the middle of the slow frame; otherwise the renderer could stop
        // between frames and the test would prove nothing.
        while (!inside->load())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        overlay.reset();
        const auto start = std::chrono::steady_clock::now();
        renderer.reset();
        const double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // Read straight after the destruction: true means that it blocked until the 300 ms frame
        // was done, false that it returned while the 2600 ms frame was still asleep.
        EXPECT_EQ(ended->load(), c.waitsForIt);
        if (!c.waitsForIt) {
            EXPECT_LT(waited, 3.5) << "gave up after the time-out";
            // The host closes its connection while the thread still draws: the thread draws
            // through its own, so nothing it does afterwards may reach the closed one.
            xcb_disconnect(connection);
            // Keeps TearDown from disconnecting the same connection a second time.
            connection = nullptr;
            // Drops the test's own references, so that the copies held by the frame's callback are
            // the last ones.
            ended.reset();
            armed.reset();
            inside.reset();
            // The thread frees what it still holds when its frame ends.
            const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (!stateAlive.expired() && std::chrono::steady_clock::now() < give_up)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            EXPECT_TRUE(stateAlive.expired());
            // Its context is destroyed after the frame's content, with its own connection.
            EXPECT_TRUE(AwaitNoThreadNamed("SmoothAnimation", give_up));
        }
    }
}

TEST_F(X11RendererThreaded, CreationFailsWhereTheRendererMayNotRun)
{
    std::string whyNot;
    EXPECT_FALSE(Make(whyNot, false)) << "llvmpipe without the developer setting";
    EXPECT_NE(whyNot.find("software"), std::string::npos) << whyNot;

    // Software rendering is allowed here, so the refusal has to come from the missing connection.
    X11Impl::HostWindow nowhere{nullptr, 0, 0, [] { return PixelSize<int>{10, 10}; }, nullptr};
    EXPECT_FALSE(X11Impl::Create(nowhere, [](std::function<void()>, float) { return boost::any(); }, {true, {}},
                                 whyNot));
}

TEST_F(X11RendererThreaded, ARefusedSoftwareRasterizerIsNeverLoaded)
{
    // Only a process that has not drawn yet shows whether a driver was loaded.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The threadsafe style starts the test binary again for the child, so its memory map holds
    // only what this one creation loaded. Exit code 0 needs both a refusal and no driver or LLVM
    // library in the map, and the reason on stderr must match the pattern. _Exit ends the child
    // without running destructors.
    EXPECT_EXIT(
        {
            std::string why;
            const bool made = Make(why, false) != nullptr;
            std::ifstream maps("/proc/self/maps");
            std::stringstream text;
            text << maps.rdbuf();
            const bool loaded =
                text.str().find("_dri.so") != std::string::npos || text.str().find("libLLVM") != std::string::npos;
            std::fprintf(stderr, "%s%s\n", why.c_str(), loaded ? "; a driver was loaded" : "");
            std::_Exit(!made && !loaded ? 0 : 1);
        },
        testing::ExitedWithCode(0), "software rasterizer")
        << "a display without direct rendering";
}

TEST_F(X11RendererThreaded, AContextBelowTwoIsRefused)
{
    // Mesa reads the override once per process, when it first loads its driver: a fresh process
    // that has not drawn yet.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The variable is set inside the child, so the parent process and the other tests keep their
    // normal version. Software is allowed, so the version is what must cause the refusal.
    EXPECT_EXIT(
        {
            setenv("MESA_GL_VERSION_OVERRIDE", "1.5", 1);
            std::string why;
            const bool made = Make(why) != nullptr;
            std::fprintf(stderr, "%s\n", why.c_str());
            std::_Exit(!made && why.find("below 2.0") != std::string::npos ? 0 : 1);
        },
        testing::ExitedWithCode(0), "below 2.0")
        << "a context below 2.0";
}

TEST(X11RendererText, RecognisesSoftwareRasterizersAndVersions)
{
    EXPECT_TRUE(IsSoftwareRasterizer("llvmpipe (LLVM 15.0.6, 256 bits)"));
    EXPECT_TRUE(IsSoftwareRasterizer("Mesa SoftPipe"));
    EXPECT_TRUE(IsSoftwareRasterizer("Software Rasterizer swrast"));
    // LLVM also appears in the name of a hardware driver, so that word alone must not mark a
    // renderer as software.
    EXPECT_FALSE(IsSoftwareRasterizer("AMD Radeon RX 6600 (radeonsi, navi23, LLVM 15.0.6, DRM 3.49)"));
    EXPECT_EQ(GlVersionNumber("4.5 (Compatibility Profile) Mesa 22.3.6"), 4.5);
    EXPECT_EQ(GlVersionNumber("1.4 Mesa"), 1.4);
    // Text without a number gives 0 and not an error.
    EXPECT_EQ(GlVersionNumber(""), 0.0);

    // Both conditions must hold: an NVIDIA renderer and a matching program. The program is judged
    // by the last part of its path, so a folder called live does not match, while a folder with
    // spaces does no harm.
    struct Case {
        const char* renderer;
        const char* executable;
        bool scaled;
    } cases[] = {
        {"NVIDIA GeForce RTX 3060/PCIe/SSE2", "/opt/Ableton Live 12/Live", true},
        {"NVIDIA GeForce RTX 3060/PCIe/SSE2", "/usr/bin/TesselHost", true},
        {"NVIDIA GeForce RTX 3060/PCIe/SSE2", "/home/live/bin/reaper", false}, // the folder does not count
        {"AMD Radeon RX 6600", "/opt/Live", false},
        {"NVIDIA GeForce RTX 3060/PCIe/SSE2", "bitwig", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NeedsScaledProjectionFor(c.renderer, c.executable), c.scaled) << c.renderer << " in " << c.executable;
}

} // namespace
