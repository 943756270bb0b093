#include "editor/VFFocusIndicator.h"

#include "PluginCore/Plugin/PluginFactory.h"
#include "canvas/core/CanFocus.h"
#include "canvas/core/Canvas.h"
#include "canvas/core/Frame.h"
#include "canvas/core/tests/WindowFixture.h"
#include "canvas/native/PlatformSupport.h"
#include "canvas/x11/HostWindowX11.h"
#include "canvas/x11/PlatformSupportX11.h"
#include "editor/CanvasServices.h"
#include "tools/testsupport/NumpyOracle.h"
#include "tools/testsupport/XvfbServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace VFFocusIndicatorX11Tests {

namespace {

using UI::Rect;
using XqCore::Private::String;

class Control : public CanvasTest::TestWindow, public Vuzizi::CanFocus {
public:
    Control(UI::Frame* frame, UI::Window* parent, const char* name, Rect rect)
        : TestWindow(frame, parent, name, rect, 0xff7a8894u)
    {
    }
};

// Grabs the screen's top-left corner into a PNG beside the test program and prints the grey
// (blue) value at each point given on stdin as "x y" pairs.
const char* kGrab = R"(
import sys
from PIL import ImageGrab
display, path, w, h = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
image = ImageGrab.grab(xdisplay=display, bbox=(0, 0, w, h)).convert('RGB')
image.save(path)
values = [int(float(v)) for v in sys.stdin.read().split()]
print(' '.join(str(image.getpixel((values[i], values[i + 1]))[2]) for i in range(0, len(values), 2)))
)";

// The editor's canvas on a window of a virtual X server of the test's own at 96 or 192 DPI: two
// focusable controls over a dark root, keyboard focus moved with Tab through xdotool.
class FocusIndicatorX11 : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override
    {
        server = std::make_unique<X11Test::XvfbServer>(GetParam(), "800x600x24", GetParam() == 96);
        if (server->Display().empty())
            GTEST_SKIP() << "Xvfb is not available or did not start; the focus marks on screen are not tested";
        if (!server->Xdotool("getmouselocation"))
            GTEST_SKIP() << "xdotool is not available";
        auto x11 = UI::Native::PlatformSupportFactoryX11::Connect(server->Display().c_str());
        ASSERT_TRUE(x11);
        platform = x11.get();
        UI::Native::SetPlatformSupport(std::move(x11));
        UI::Native::SetDpiScalingEnabled(true);
        UI::InstallCanvasServices();
        XqPluginCore::PluginFactory::Instance()->SetCanvasTheme(&canvas);
        auto made = platform->CreateHostWindow(&canvas, String("Focus"), nullptr, nullptr);
        host.reset(static_cast<UI::Native::HostWindowX11*>(made.release()));
        UI::Frame* frame = host->GetFrame();
        root = new CanvasTest::TestWindow(frame, nullptr, "root", {0, 199, 0, 79}, 0xff303030u);
        frame->SetRootWindow(root);
        a = new Control(frame, root, "a", {20, 79, 20, 43});
        b = new Control(frame, root, "b", {120, 179, 20, 43});
        frame->SetTabOrder({a, b});
        host->Create(nullptr, nullptr, String("Focus"), {0, 199, 0, 79}, true, {}, false);
        ASSERT_TRUE(DispatchUntil([&] { return host->HasFocus(); }));
    }
    void TearDown() override
    {
        host.reset();
        if (platform) {
            UI::Native::SetDpiScalingEnabled(false);
            UI::Native::SetPlatformSupport(nullptr);
        }
    }

    bool DispatchUntil(const std::function<bool()>& done)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            platform->WaitAndDispatch(20);
        }
        return true;
    }
    bool PressTab(UI::Window* expected)
    {
        std::thread user([&] { (void)server->Xdotool("key Tab"); });
        const bool moved = DispatchUntil([&] { return host->GetFrame()->GetFocusWindow() == expected; });
        user.join();
        if (!moved) {
            UI::Window* f = host->GetFrame()->GetFocusWindow();
            std::cout << "focus: " << (f ? f->GetName().StdString() : std::string("none")) << "\n";
        }
        // Until the repaint has reached the server.
        const auto settle = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
        while (std::chrono::steady_clock::now() < settle)
            platform->WaitAndDispatch(20);
        return moved;
    }
    // Grey values at logical points, from a screenshot saved as `name`.
    std::vector<int> Grab(const std::string& name, const std::vector<UI::Point>& points)
    {
        const int s = GetParam() / 96;
        std::vector<double> physical;
        for (const UI::Point& p : points) {
            physical.push_back(p.x * s);
            physical.push_back(p.y * s);
        }
        const std::string path = (std::filesystem::read_symlink("/proc/self/exe").parent_path() / name).string();
        const auto values = XqTest::RunNumberOracle(kGrab, XqTest::NumberLines({physical}),
                                                    {server->Display(), path, std::to_string(200 * s),
                                                     std::to_string(80 * s)});
        std::cout << "screenshot: " << path << "\n";
        return {values.begin(), values.end()};
    }

    std::unique_ptr<X11Test::XvfbServer> server;
    UI::Native::PlatformSupportFactoryX11* platform = nullptr;
    UI::Canvas canvas;
    std::unique_ptr<UI::Native::HostWindowX11> host;
    CanvasTest::TestWindow* root = nullptr;
    Control* a = nullptr;
    Control* b = nullptr;
};

TEST_P(FocusIndicatorX11, TabMovesTheCornerMarksToTheNextControl)
{
    EXPECT_EQ(host->GetScaleFactor(), static_cast<float>(GetParam() / 96));
    // The corners 2 pixels out of each control, and the middle of a top side (never marked).
    auto spots = [](const Rect& r) {
        return std::vector<UI::Point>{{r.left - 2, r.top - 2},   {r.right + 2, r.top - 2},
                                      {r.left - 2, r.bottom + 2}, {r.right + 2, r.bottom + 2},
                                      {r.left + 3, r.top - 2},   {(r.left + r.right) / 2, r.top - 2}};
    };
    std::vector<UI::Point> points = spots(a->GetRect());
    for (const UI::Point& p : spots(b->GetRect()))
        points.push_back(p);
    const std::string scale = std::to_string(GetParam() / 96);
    // A mark over the dark root is white at alpha 200: (255 * 200 + 48 * 55) / 255 = 210; a corner,
    // where two marks meet, gets it twice: 245.
    auto marked = [](int v, int i) { return i % 6 == 4 ? v >= 206 && v <= 214 : v >= 241 && v <= 249; };

    ASSERT_TRUE(PressTab(a));
    const std::vector<int> first = Grab("focus-indicator-a@" + scale + "x.png", points);
    ASSERT_EQ(first.size(), 12u);
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(marked(first[i], i)) << "a, spot " << i << ": " << first[i];
    EXPECT_EQ(first[5], 48) << "no mark in the middle of a side";
    for (int i = 6; i < 12; ++i)
        EXPECT_EQ(first[i], 48) << "b, spot " << i - 6;

    ASSERT_TRUE(PressTab(b));
    const std::vector<int> second = Grab("focus-indicator-b@" + scale + "x.png", points);
    ASSERT_EQ(second.size(), 12u);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(second[i], 48) << "a, spot " << i;
    for (int i = 6; i < 11; ++i)
        EXPECT_TRUE(marked(second[i], i)) << "b, spot " << i - 6 << ": " << second[i];
    EXPECT_EQ(second[11], 48);
}

INSTANTIATE_TEST_SUITE_P(Scales, FocusIndicatorX11, ::testing::Values(96, 192));

} // namespace

} // namespace VFFocusIndicatorX11Tests
