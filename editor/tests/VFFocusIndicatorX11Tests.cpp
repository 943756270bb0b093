#include "editor/VFFocusIndicator.h"

#include "PluginCore/Plugin/PluginFactory.h"
#include "canvas/core/CanFocus.h"
#include "canvas/core/Canvas.h"
#include "canvas/core/Frame.h"
#include "canvas/core/tests/WindowFixture.h"
#include "canvas/native/PlatformSupport.h"
#include "canvas/x11/tests/X11OwnerFixture.h"
#include "editor/CanvasServices.h"
#include "tools/testsupport/NumpyOracle.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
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

// The editor's canvas on a window of a virtual X server of the suite's own at scale 1 or 2: two
// focusable controls over a dark root, keyboard focus moved with Tab through xdotool.
template <int Dpi> class FocusIndicatorX11 : public X11Test::OwnerWindowTest {
protected:
    static void SetUpTestSuite()
    {
        server = new X11Test::XvfbServer(96, "800x600x24", Dpi == 96);
        if (Dpi != 96) {
            EXPECT_TRUE(server->SetDesktopDpi(std::to_string(Dpi))) << "xprop could not set the desktop's scale";
        }
    }

    UI::Rect OwnerRect() const override { return {0, 199, 0, 79}; }
    void PopulateOwner(UI::Frame* frame) override
    {
        UI::Native::SetDpiScalingEnabled(true);
        UI::InstallCanvasServices();
        XqPluginCore::PluginFactory::Instance()->SetCanvasTheme(&canvas);
        root = new CanvasTest::TestWindow(frame, nullptr, "root", {0, 199, 0, 79}, 0xff303030u);
        frame->SetRootWindow(root);
        a = new Control(frame, root, "a", {20, 79, 20, 43});
        b = new Control(frame, root, "b", {120, 179, 20, 43});
        frame->SetTabOrder({a, b});
    }
    void TearDown() override
    {
        OwnerWindowTest::TearDown();
        UI::Native::SetDpiScalingEnabled(false);
    }

    bool PressTab(UI::Window* expected)
    {
        const bool moved = DriveUntil("key Tab", [&] { return owner->GetFrame()->GetFocusWindow() == expected; });
        if (!moved) {
            UI::Window* f = owner->GetFrame()->GetFocusWindow();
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
        const int s = Dpi / 96;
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

    void TabMovesTheCornerMarks();

    CanvasTest::TestWindow* root = nullptr;
    Control* a = nullptr;
    Control* b = nullptr;
};

template <int Dpi> void FocusIndicatorX11<Dpi>::TabMovesTheCornerMarks()
{
    EXPECT_EQ(owner->GetScaleFactor(), static_cast<float>(Dpi / 96));
    // The corners 2 pixels out of each control, and the middle of a top side (never marked).
    auto spots = [](const Rect& r) {
        return std::vector<UI::Point>{{r.left - 2, r.top - 2},   {r.right + 2, r.top - 2},
                                      {r.left - 2, r.bottom + 2}, {r.right + 2, r.bottom + 2},
                                      {r.left + 3, r.top - 2},   {(r.left + r.right) / 2, r.top - 2}};
    };
    std::vector<UI::Point> points = spots(a->GetRect());
    for (const UI::Point& p : spots(b->GetRect()))
        points.push_back(p);
    const std::string scale = std::to_string(Dpi / 96);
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

using FocusIndicatorX11AtScaleOneThreaded = FocusIndicatorX11<96>;
using FocusIndicatorX11AtScaleTwoThreaded = FocusIndicatorX11<192>;

TEST_F(FocusIndicatorX11AtScaleOneThreaded, TabMovesTheCornerMarksToTheNextControl)
{
    TabMovesTheCornerMarks();
}

TEST_F(FocusIndicatorX11AtScaleTwoThreaded, TabMovesTheCornerMarksToTheNextControl)
{
    TabMovesTheCornerMarks();
}

} // namespace

} // namespace VFFocusIndicatorX11Tests
