#include "canvas/core/Canvas.h"
#include "canvas/core/Frame.h"
#include "canvas/native/PlatformSupport.h"
#include "canvas/x11/PlatformSupportX11.h"
#include "tools/testsupport/XvfbServer.h"

#include "console/ConsoleCommand.h"
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

namespace {

using XqCore::Private::String;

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
    UI::Frame* frame;
};

// "cv" puts the version text on the display's CLIPBOARD, where another program reads it.
TEST(ConsoleX11, VersionReachesOtherProgramsThroughTheClipboard)
{
    X11Test::XvfbServer server;
    if (server.Display().empty())
        GTEST_SKIP() << "Xvfb is not available or did not start; the X11 clipboard is not tested";
    if (std::system("command -v xclip >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "xclip is not installed (scripts/setup installs it)";
    auto x11 = UI::Native::PlatformSupportFactoryX11::Connect(server.Display().c_str());
    ASSERT_TRUE(x11);
    UI::Native::PlatformSupportFactoryX11* platform = x11.get();
    UI::Native::PlatformSupportFactoryImpl* previous = x11.release();
    UI::Native::SwapPlatformSupport(previous);
    {
        UI::Canvas canvas;
        UI::Frame frame(&canvas);
        VersionOwner owner(&frame);
        ConsoleCommand::Manager console(&owner);
        console.Execute(String("cv"));

        std::string output;
        std::atomic<bool> done{false};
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
        while (!done && std::chrono::steady_clock::now() < end)
            platform->WaitAndDispatch(20);
        run.join();
        EXPECT_EQ(output, owner.GetVersionText().StdString());
    }
    UI::Native::SwapPlatformSupport(previous);
    delete previous;
}

} // namespace
