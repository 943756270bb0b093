/*
 * Runs the console against a real X server started for the test, with a second program or
 * connection acting as the user. One test has xclip read the text that "cv" put on the clipboard;
 * the other lets a driver thread find, photograph and dismiss each message box at two display
 * scales. In both, the main thread must keep dispatching X events while the other side waits for
 * an answer. Each test swaps the X11 platform in, keeps its windows in an inner scope, and swaps
 * the earlier platform back after they are gone.
 */
#include "XqBase/common/BufferProfiler.h"
#include "XqBase/common/ConfigFileImpl.h"
#include "XqBase/common/Profiler.h"
#include "canvas/core/Canvas.h"
#include "canvas/core/DpiScaling.h"
#include "canvas/core/Frame.h"
#include "canvas/draw/tests/GoldenImage.h"
#include "canvas/native/PlatformSupport.h"
#include "canvas/x11/HostWindowX11.h"
#include "canvas/x11/PlatformSupportX11.h"
#include "tools/testsupport/IsolatedRegistry.h"
#include "tools/testsupport/XvfbServer.h"

#include "console/ConsoleCommand.h"
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using XqCore::Private::String;

// Minimal console owner: it supplies a frame, a fixed version text and optionally a profiler
// registry, and ignores the other requests.
struct VersionOwner : ConsoleCommand::Delegate {
    explicit VersionOwner(UI::Frame* frame) : frame(frame) {}
    UI::Frame* GetFrame() override { return frame; }
    XqCore::Private::ConfigFileImpl* GetConfigFile() override { return nullptr; }
    void HandleUnrecognisedLine(const String&) override {}
    void ShowPaletteEditor() override {}
    void SetPathSetting(const std::optional<FilePath>&) override {}
    String GetVersionText() override { return String("Veltrane 3 v3.0.0.886.LINUX64\r\nLinux 6\r\n"); }
    DSP::DSPSetBase* GetDSPSet() override { return nullptr; }
    void ParamsChanged() override {}
    void HandlePresetRequest(const ConsoleCommand::ConsoleCommandPresetMessage&, bool) override {}
    Util::Profiler& GetProfilerRegistry() override
    {
        return profilers ? *profilers : Delegate::GetProfilerRegistry();
    }
    UI::Frame* frame;
    Util::Profiler* profilers = nullptr;
};

// "cv" puts the version text on the display's CLIPBOARD, where another program reads it.
TEST(ConsoleX11Threaded, VersionReachesOtherProgramsThroughTheClipboard)
{
    X11Test::XvfbServer server;
    if (server.Display().empty())
        GTEST_SKIP() << "Xvfb is not available or did not start; the X11 clipboard is not tested";
    // The shell's "command -v" exits with a nonzero status when the program is not found.
    if (std::system("command -v xclip >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "xclip is not installed (scripts/setup installs it)";
    auto x11 = UI::Native::PlatformSupportFactoryX11::Connect(server.Display().c_str());
    ASSERT_TRUE(x11);
    UI::Native::PlatformSupportFactoryX11* platform = x11.get();
    UI::Native::PlatformSupportFactoryImpl* previous = x11.release();
    // The swap installs the X11 platform and leaves the earlier one in `previous`, which is why
    // the pointer is released from its unique_ptr first. The second swap at the end reverses this,
    // so the delete there frees the X11 platform.
    UI::Native::SwapPlatformSupport(previous);
    {
        // The inner scope destroys the console, frame and canvas while the X11 platform is still
        // installed.
        UI::Canvas canvas;
        UI::Frame frame(&canvas);
        VersionOwner owner(&frame);
        ConsoleCommand::Manager console(&owner);
        console.Execute(String("cv"));

        std::string output;
        // Only this flag is shared while both threads run; `output` belongs to the reader thread
        // until join.
        std::atomic<bool> done{false};
        // xclip has to run on a thread of its own: it blocks until the clipboard's owner answers,
        // and the owner is this process's main thread.
        std::thread run([&] {
            const std::string command = "DISPLAY=" + server.Display() + " xclip -selection clipboard -o";
            if (FILE* pipe = ::popen(command.c_str(), "r")) {
                char buffer[256];
                std::size_t n;
                while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
                    output.append(buffer, n);
                ::pclose(pipe);
            }
            done = true;
        });
        // This side answers the selection request while xclip waits for it.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // Each pass dispatches for up to 20 ms before `done` is looked at again; the ten seconds
        // bound the loop if xclip gets no answer.
        while (!done && std::chrono::steady_clock::now() < end)
            platform->WaitAndDispatch(20);
        run.join();
        // The comparison is exact, so the carriage returns in the version text have to survive the
        // transfer as well.
        EXPECT_EQ(output, owner.GetVersionText().StdString());
    }
    UI::Native::SwapPlatformSupport(previous);
    delete previous;
}

// A box as a user saw it: its size and the file its picture went to.
struct SeenBox {
    int width = 0, height = 0;
    std::string picture;
};

// While `run` shows boxes here, another connection waits for each new box to have the keyboard and
// be painted, saves its picture under the build folder and presses Return on it.
std::vector<SeenBox> AnswerEveryBox(const std::string& display, std::uint32_t ownerId,
                                    const std::string& name, const std::function<void()>& run,
                                    UI::Native::PlatformSupportFactoryX11* platform)
{
    std::vector<SeenBox> seen;
    std::atomic<bool> stop{false};
    std::thread driver([&] {
        // The driver has its own connection and so sees the boxes as a separate client, while the
        // main thread is busy inside `run`.
        xcb_connection_t* peer = xcb_connect(display.c_str(), nullptr);
        // Window that last got Return. It may keep the focus for a few polls while it closes, and
        // must not be answered twice.
        std::uint32_t answered = 0;
        // Pixels from the previous poll, empty when the next box has not been seen yet.
        std::vector<std::uint32_t> last;
        while (!stop) {
            std::this_thread::sleep_for(std::chrono::milliseconds(40));
            xcb_get_input_focus_reply_t* f =
                xcb_get_input_focus_reply(peer, xcb_get_input_focus(peer), nullptr);
            const std::uint32_t focus = f ? f->focus : 0;
            std::free(f);
            // In the X protocol focus 0 is None and 1 is PointerRoot, so neither is a window; a
            // failed reply also counts as 0. The owner's window having the focus means that no box
            // is up.
            if (focus <= 1 || focus == ownerId || focus == answered)
                continue;
            xcb_get_geometry_reply_t* g =
                xcb_get_geometry_reply(peer, xcb_get_geometry(peer, focus), nullptr);
            // The box can close between the focus query and this one, so a missing reply just
            // leads to another poll.
            if (!g)
                continue;
            const int width = g->width, height = g->height;
            std::free(g);
            xcb_get_image_reply_t* image = xcb_get_image_reply(
                peer,
                xcb_get_image(peer, XCB_IMAGE_FORMAT_Z_PIXMAP, focus, 0, 0, static_cast<std::uint16_t>(width),
                              static_cast<std::uint16_t>(height), ~0u),
                nullptr);
            if (!image)
                continue;
            const auto* data = reinterpret_cast<const std::uint32_t*>(xcb_get_image_data(image));
            // Copied out before the reply is freed. This reads one 32-bit word per pixel, which
            // fits the 24-bit-deep screens the test asks for.
            std::vector<std::uint32_t> pixels(data, data + width * height);
            std::free(image);
            // A first pixel of 0 is taken as not painted yet. `last` starts empty, so a box needs
            // at least two polls, 40 ms apart, before its picture is kept.
            if (pixels.empty() || pixels[0] == 0 || pixels != last) {
                last = pixels; // painted once two pictures in a row agree
                continue;
            }
            UI::Native::DIBSection shot({width, height}, 1.0f);
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                    shot.bits[y * shot.stride + x] =
                        pixels[static_cast<std::size_t>(y * width + x)] | 0xFF000000u;
            const std::string picture = std::string(XQ_BINARY_DIR_FOR_PICTURES) + "/" + name + "-" +
                                        std::to_string(seen.size() + 1) + ".png";
            XqTest::WritePNG(picture, shot);
            // Written only by the driver; the caller's thread reads it after join. The vector's
            // size also numbers the pictures, starting at 1.
            seen.push_back({width, height, picture});
            answered = focus;
            // The next box must again be seen twice, even if it looks just like this one.
            last.clear();
            const std::string key = "DISPLAY=" + display + " xdotool key Return >/dev/null 2>&1";
            (void)std::system(key.c_str());
        }
        xcb_disconnect(peer);
    });
    // Runs on the calling thread, where the platform lives; the driver's key presses are what let
    // its boxes close.
    run();
    // Boxes shown later by a timer: keep the loop turning a little.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    while (std::chrono::steady_clock::now() < end)
        platform->WaitAndDispatch(20);
    // Set only after the extra turns of the loop, so that a late box still finds the driver
    // polling.
    stop = true;
    driver.join();
    return seen;
}

// The profiler console's replies as a user meets them, at scale 1 and 2: each box opens over the
// console's window, shows its text and closes with Return. Pictures go to the build folder.
TEST(ConsoleX11Threaded, ProfilerBoxesShowAndAnswerAtBothScales)
{
    XqTest::IsolatedRegistryRoots();
    if (std::system("command -v xdotool >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "xdotool is not installed (scripts/setup installs it)";
    std::vector<int> widths;
    for (const int scale : {1, 2}) {
        SCOPED_TRACE(scale);
        // Room for the widest box, centred over the owner, at either scale.
        X11Test::XvfbServer server(96, scale == 1 ? "1000x700x24" : "2000x1400x24", false);
        if (server.Display().empty())
            GTEST_SKIP() << "Xvfb is not available or did not start; the console's boxes are not looked at";
        // 96 dpi at scale 1 and 192 at scale 2, set before the platform connects.
        ASSERT_TRUE(server.SetDesktopDpi(std::to_string(96 * scale)));
        auto x11 = UI::Native::PlatformSupportFactoryX11::Connect(server.Display().c_str());
        ASSERT_TRUE(x11);
        UI::Native::PlatformSupportFactoryX11* platform = x11.get();
        UI::Native::PlatformSupportFactoryImpl* previous = x11.release();
        UI::Native::SwapPlatformSupport(previous);
        UI::Native::SetDpiScalingEnabled(scale != 1);
        {
            UI::Canvas canvas;
            auto made = platform->CreateHostWindow(&canvas, String("Console Owner"), nullptr, nullptr);
            std::unique_ptr<UI::Native::HostWindowX11> owner(
                static_cast<UI::Native::HostWindowX11*>(made.release()));
            owner->Create(nullptr, nullptr, String("Console Owner"), {300, 699, 200, 499}, true, {}, false);
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            // The owner should hold the keyboard before a box opens; the driver tells boxes from
            // the owner by the focused window.
            while (!owner->HasFocus() && std::chrono::steady_clock::now() < until)
                platform->WaitAndDispatch(20);

            // One settings key per scale, so the second pass does not start from what the first
            // one stored.
            const XqCore::Private::ConfigFileImpl settings(String("SOFTWARE/ConsoleX11/Perf") +
                                                           String::NumberInt(scale));
            // Written before the registry is built from the same settings.
            settings.SetBool(String("EnablePerfLogging"), true);
            Util::Profiler registry(settings);
            registry.SetDropoutAlertsEnabled(true);
            DSP::BufferProfiler plugin(registry, String("Plugin"), std::nullopt, 48000.0f);
            DSP::BufferProfiler band(registry, String("Band"), 0u, 48000.0f, String("Plugin"));
            // Band blocks are nested inside the plugin's, matching the parent name given above, so
            // the commands have measurements to report. At 48000 Hz a block of 512 samples lasts
            // about 10.7 ms, and these do almost no work.
            for (int i = 0; i < 3; ++i) {
                plugin.BeginBlock(512);
                band.BeginBlock(512);
                band.MeasureBlock();
                plugin.MeasureBlock();
            }
            VersionOwner delegate(owner->GetFrame());
            delegate.profilers = &registry;
            ConsoleCommand::Manager console(&delegate);

            const std::string prefix = "console-perf-scale" + std::to_string(scale);
            const auto seen = AnswerEveryBox(
                server.Display(), owner->GetWindowId(), prefix,
                [&] {
                    for (const char* line :
                         {"perf", "perf status", "perf list", "perf copylog 0", "perf copylog x"})
                        console.Execute(String(line));
                    // A slow block: the canvas timer's check reports it.
                    plugin.BeginBlock(64);
                    // 64 samples at 48000 Hz last about 1.3 ms, so sleeping 5 ms overruns the
                    // block.
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                    plugin.MeasureBlock();
                    const auto wait = std::chrono::steady_clock::now() + std::chrono::seconds(10);
                    // The alert comes from a timer, so the loop has to turn until the pending mark
                    // clears.
                    while (plugin.IsDropoutPending() && std::chrono::steady_clock::now() < wait)
                        platform->WaitAndDispatch(20);
                },
                platform);
            // Five boxes from the five commands and one for the slow block.
            ASSERT_EQ(seen.size(), 6u);
            for (const SeenBox& box : seen)
                std::printf("console box picture: %s (%dx%d)\n", box.picture.c_str(), box.width, box.height);
            EXPECT_FALSE(plugin.IsDropoutPending());
            // The first box is the reply to "perf", the same text at both scales, so the widths
            // can be compared.
            widths.push_back(seen[0].width);
        }
        UI::Native::SetDpiScalingEnabled(false);
        UI::Native::SwapPlatformSupport(previous);
        delete previous;
    }
    ASSERT_EQ(widths.size(), 2u);
    // The width should double; 4 pixels are allowed for rounding, so 400 at scale 1 accepts 796 to
    // 804 at scale 2.
    EXPECT_NEAR(widths[1], 2 * widths[0], 4);
}

} // namespace
