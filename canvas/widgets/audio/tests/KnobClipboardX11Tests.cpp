#include "canvas/native/PlatformSupport.h"
#include "canvas/widgets/audio/Knob.h"
#include "canvas/widgets/tests/WidgetFixture.h"
#include "canvas/x11/PlatformSupportX11.h"
#include "canvas/x11/X11Clipboard.h"
#include "tools/testsupport/XvfbServer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace KnobClipboardX11Tests {

namespace {

using UI::Knob;
using UI::Native::PlatformSupportFactoryX11;
using XqCore::Private::String;

// The knob's clipboard on a display of the test's own, read and written by xclip as another
// program would.
class KnobClipboardX11ThreadedTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (server.Display().empty())
            GTEST_SKIP() << "Xvfb is not available or did not start; the X11 clipboard is not tested";
        if (std::system("command -v xclip >/dev/null 2>&1") != 0)
            GTEST_SKIP() << "xclip is not installed (scripts/setup installs it)";
        auto x11 = PlatformSupportFactoryX11::Connect(server.Display().c_str());
        ASSERT_TRUE(x11);
        platform = x11.get();
        previous = x11.release();
        UI::Native::SwapPlatformSupport(previous);
    }
    void TearDown() override
    {
        if (!platform)
            return;
        UI::Native::SwapPlatformSupport(previous);
        delete previous;
    }

    // Runs xclip on the display while this side answers the selection requests it makes.
    std::string Xclip(const std::string& arguments, const std::string& input = {})
    {
        const std::string command = "DISPLAY=" + server.Display() + " xclip -selection clipboard " + arguments;
        // xclip -i stays behind to serve the selection; its output must not hold the pipe open.
        const std::string line =
            input.empty() ? command : "printf '%s' '" + input + "' | " + command + " >/dev/null 2>&1";
        std::string output;
        std::atomic<bool> done{false};
        std::thread run([&] {
            if (FILE* pipe = popen(line.c_str(), "r")) {
                char buffer[256];
                std::size_t n;
                while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
                    output.append(buffer, n);
                pclose(pipe);
            }
            done = true;
        });
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done && std::chrono::steady_clock::now() < end)
            platform->WaitAndDispatch(20);
        run.join();
        return output;
    }
    bool DispatchUntil(const std::function<bool()>& condition)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!condition()) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            platform->WaitAndDispatch(20);
        }
        return true;
    }

    X11Test::XvfbServer server;
    PlatformSupportFactoryX11* platform = nullptr;
    UI::Native::PlatformSupportFactoryImpl* previous = nullptr;
    WidgetTest::WidgetScene scene;
};

TEST_F(KnobClipboardX11ThreadedTest, CopiesAndPastesThroughTheDisplaysSelection)
{
    Controller::FloatParamMemory gainA(0.625f, {0.0f, 1.0f}), gainB(0.0f, {0.0f, 1.0f});
    Knob a(&scene.frame, nullptr, String("A"), String("A"), &gainA, 2);
    Knob b(&scene.frame, nullptr, String("B"), String("B"), &gainB, 2);

    // Another program sees the text with five decimals and the four bytes under the private name.
    a.HandleClipboardCommand(Knob::Copy);
    EXPECT_EQ(Xclip("-o"), "0.62500");
    const std::string raw = Xclip("-t Korvane_Audio_KnobValue -o");
    ASSERT_EQ(raw.size(), 4u);
    float value = 0.0f;
    std::memcpy(&value, raw.data(), 4);
    EXPECT_EQ(value, 0.625f);
    // Between knobs the private float travels.
    b.HandleClipboardCommand(Knob::Paste);
    EXPECT_EQ(gainB.GetValue(), 0.625f);

    // Text that another program placed: this side reads it from that program.
    Xclip("-i", "0.25");
    ASSERT_TRUE(DispatchUntil([&] { return !platform->GetClipboard().OwnsSelection(); }));
    b.HandleClipboardCommand(Knob::Paste);
    EXPECT_FLOAT_EQ(gainB.GetValue(), 0.25f);
}

} // namespace

} // namespace KnobClipboardX11Tests
