#include "canvas/core/Canvas.h"
#include "canvas/core/Window.h"
#include "canvas/draw/DrawContext.h"
#include "canvas/native/NativeTextEntry.h"
#include "canvas/x11/HostWindowX11.h"
#include "canvas/x11/PlatformSupportX11.h"
#include "canvas/x11/tests/XvfbServer.h"

#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using UI::Point;
using UI::Rect;
using UI::Native::HostWindowX11;
using UI::Native::PlatformSupportFactoryX11;
using XqCore::Private::String;

namespace {

class Clicks : public UI::Window {
public:
    explicit Clicks(UI::Frame* frame) : UI::Window(frame, nullptr, String("Clicks")) { SetGeometry(0, 0, 200, 100); }
    bool OnLeftMouseDown(Point p, int) override
    {
        clicks.push_back(p);
        return true;
    }
    std::vector<Point> clicks;
};

// Where the focus went once the entry opened: the popup's window and its geometry.
struct OpenedEntry {
    std::uint32_t window = 0;
    Rect geometry;
};

class X11TextEntryTest : public ::testing::Test {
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
            GTEST_SKIP() << "Xvfb is not available or did not start; the in-place entry is not tested";
        if (!server->Xdotool("getmouselocation"))
            GTEST_SKIP() << "xdotool is not available";
        auto x11 = PlatformSupportFactoryX11::Connect(server->Display().c_str());
        ASSERT_TRUE(x11);
        platform = x11.get();
        UI::Native::SetPlatformSupport(std::move(x11));
        UI::Native::SetDpiScalingEnabled(false);
        auto made = platform->CreateHostWindow(&canvas, String("Parent"), nullptr, nullptr);
        parent.reset(static_cast<HostWindowX11*>(made.release()));
        clicks = new Clicks(parent->GetFrame());
        parent->Create(nullptr, nullptr, String("Parent"), {100, 299, 100, 199}, true, {}, false);
        ASSERT_TRUE(DispatchUntil([&] { return parent->HasFocus(); }));
    }
    void TearDown() override
    {
        parent.reset();
        if (platform)
            UI::Native::SetPlatformSupport(nullptr);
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

    // Runs `entry` on this thread while another one waits, through a connection of its own, for
    // the focus to leave the parent, notes the window that took it, and then runs `act`.
    OpenedEntry RunWith(const std::function<void()>& entry, const std::function<void(xcb_connection_t*)>& act)
    {
        OpenedEntry opened;
        std::atomic<bool> stop{false};
        const std::uint32_t parentId = parent->GetWindowId();
        std::thread driver([&] {
            xcb_connection_t* peer = xcb_connect(server->Display().c_str(), nullptr);
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (!stop && std::chrono::steady_clock::now() < end) {
                xcb_get_input_focus_reply_t* f = xcb_get_input_focus_reply(peer, xcb_get_input_focus(peer), nullptr);
                const std::uint32_t focus = f ? f->focus : 0;
                std::free(f);
                if (focus > 1 && focus != parentId) {
                    opened.window = focus;
                    if (xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(peer, xcb_get_geometry(peer, focus), nullptr)) {
                        opened.geometry = {g->x, g->x + g->width - 1, g->y, g->y + g->height - 1};
                        std::free(g);
                    }
                    act(peer);
                    break;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            // Never seen: a click on the parent ends the entry rather than the test hanging.
            if (!opened.window && !stop)
                server->Xdotool("mousemove --window " + std::to_string(parentId) + " 1 1 click 1");
            xcb_disconnect(peer);
        });
        entry();
        stop = true;
        driver.join();
        return opened;
    }
    // xdotool runs, one after another ("type" takes the rest of its command line as text).
    std::function<void(xcb_connection_t*)> Keys(std::vector<std::string> commands)
    {
        return [this, commands](xcb_connection_t*) {
            for (const std::string& command : commands)
                server->Xdotool(command);
        };
    }

    static X11Test::XvfbServer* server;
    PlatformSupportFactoryX11* platform = nullptr;
    UI::Canvas canvas;
    std::unique_ptr<HostWindowX11> parent;
    Clicks* clicks = nullptr;
};

X11Test::XvfbServer* X11TextEntryTest::server = nullptr;

TEST_F(X11TextEntryTest, TypingAndTheEndingKeysGiveTheirResults)
{
    struct Case {
        const char* keys;
        unsigned result;
        const char* text;
    };
    const Case cases[] = {
        {"type 7.25", 1, "7.25"},        // followed by Return below
        {"key End BackSpace Tab", 2, "12."},
        {"key KP_Enter", 1, "12.5"},
        {"type 99", 0, "12.5"},          // followed by Escape: the caller's text stays
        {"type a/b", 1, "a-b"},          // slash forbidden
    };
    for (const Case& c : cases) {
        std::vector<std::string> keys{c.keys};
        if (keys[0].rfind("type", 0) == 0)
            keys.push_back(c.result == 0 ? "key Escape" : "key Return");
        String text("12.5");
        unsigned result = 99;
        const OpenedEntry opened = RunWith(
            [&] { result = UI::Native::EditTextInPlace(*parent->GetFrame(), {50, 40}, text, 80, {'/'}, 0); },
            Keys(keys));
        EXPECT_EQ(result, c.result) << c.keys;
        EXPECT_EQ(text.StdString(), c.text) << c.keys;
        // 80 by 18 units, centred on the parent's (150, 140).
        EXPECT_EQ(opened.geometry, (Rect{110, 189, 131, 148})) << c.keys;
        // The keyboard comes back to the parent.
        EXPECT_TRUE(DispatchUntil([&] { return parent->HasFocus(); })) << c.keys;
    }
}

TEST_F(X11TextEntryTest, FocusLossAndClicksElsewhereCommitText)
{
    String text("12.5");
    unsigned result = 99;
    // The keyboard moves to another window, as a window manager moves it on a click.
    RunWith([&] { result = UI::Native::EditTextInPlace(*parent->GetFrame(), {50, 40}, text, 80, {}, 0); },
            Keys({"key 3", "windowfocus " + std::to_string(parent->GetWindowId())}));
    EXPECT_EQ(result, 2u);
    EXPECT_EQ(text.StdString(), "3");

    // A click on the parent commits, and the parent still gets it afterwards.
    const std::string at = "mousemove --window " + std::to_string(parent->GetWindowId()) + " 20 30 click 1";
    RunWith([&] { result = UI::Native::EditTextInPlace(*parent->GetFrame(), {50, 40}, text, 80, {}, 0); },
            Keys({"key 4", at}));
    EXPECT_EQ(result, 2u);
    EXPECT_EQ(text.StdString(), "4");
    EXPECT_TRUE(clicks->clicks.empty());
    EXPECT_TRUE(DispatchUntil([&] { return !clicks->clicks.empty(); }));
    EXPECT_EQ(clicks->clicks.front(), (Point{20, 30}));
}

TEST_F(X11TextEntryTest, CaptureTakesOneKeyStroke)
{
    bool control = false, shift = false, alt = false, windows = false, captured = false;
    int key = 0;
    const auto capture = [&] {
        captured = UI::Native::CaptureKeyStrokeInPlace(*parent->GetFrame(), {50, 40}, control, shift, alt, windows,
                                                       key, std::nullopt);
    };
    const OpenedEntry opened = RunWith(capture, Keys({"key ctrl+shift+F5"}));
    EXPECT_TRUE(captured);
    EXPECT_EQ(key, 116);
    EXPECT_TRUE(control);
    EXPECT_TRUE(shift);
    EXPECT_FALSE(alt);
    EXPECT_FALSE(windows);
    // The default width: 29 units.
    EXPECT_EQ(opened.geometry.Width(), 29);

    // Shift alone is no key stroke; the letter after it is, without Shift.
    RunWith(capture, Keys({"key shift a"}));
    EXPECT_TRUE(captured);
    EXPECT_EQ(key, 'A');
    EXPECT_FALSE(shift);

    // A click elsewhere cancels a capture.
    key = 0;
    RunWith(capture, Keys({"mousemove --window " + std::to_string(parent->GetWindowId()) + " 5 5 click 1"}));
    EXPECT_FALSE(captured);
    EXPECT_EQ(key, 0);
}

} // namespace
