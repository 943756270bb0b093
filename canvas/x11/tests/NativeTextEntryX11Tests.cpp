#include "canvas/core/Canvas.h"
#include "canvas/core/DpiScaling.h"
#include "canvas/core/Window.h"
#include "canvas/draw/DrawContext.h"
#include "canvas/native/NativeTextEntry.h"
#include "canvas/x11/HostWindowX11.h"
#include "canvas/x11/PlatformSupportX11.h"
#include "canvas/x11/tests/X11OwnerFixture.h"

#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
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

class X11TextEntryThreadedTest : public X11Test::OwnerWindowTest {
protected:
    Rect OwnerRect() const override { return {100, 299, 100, 199}; }
    void PopulateOwner(UI::Frame* frame) override { clicks = new Clicks(frame); }

    // Runs `entry` while the xdotool `commands` go to the entry once it has the keyboard.
    OpenedEntry RunWith(const std::function<void()>& entry, const std::vector<std::string>& commands)
    {
        OpenedEntry opened;
        RunWhileFocused(
            entry,
            [&](xcb_connection_t* peer, std::uint32_t window) {
                opened = {window, Geometry(peer, window)};
                for (const std::string& command : commands)
                    server->Xdotool(command);
                return true;
            },
            // Never seen: a click on the owner ends the entry.
            "mousemove --window " + std::to_string(owner->GetWindowId()) + " 1 1 click 1");
        return opened;
    }

    Clicks* clicks = nullptr;
};

TEST_F(X11TextEntryThreadedTest, TypingAndTheEndingKeysGiveTheirResults)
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
            [&] { result = UI::Native::EditTextInPlace(*owner->GetFrame(), {50, 40}, text, 80, {'/'}, 0); },
            keys);
        EXPECT_EQ(result, c.result) << c.keys;
        EXPECT_EQ(text.StdString(), c.text) << c.keys;
        // 80 by 18 units, centred on the owner's (150, 140).
        EXPECT_EQ(opened.geometry, (Rect{110, 189, 131, 148})) << c.keys;
        // The keyboard comes back to the owner.
        EXPECT_TRUE(DispatchUntil([&] { return owner->HasFocus(); })) << c.keys;
    }
}

TEST_F(X11TextEntryThreadedTest, FocusLossAndClicksElsewhereCommitText)
{
    String text("12.5");
    unsigned result = 99;
    // The keyboard moves to another window, as a window manager moves it on a click.
    RunWith([&] { result = UI::Native::EditTextInPlace(*owner->GetFrame(), {50, 40}, text, 80, {}, 0); },
            {"key 3", "windowfocus " + std::to_string(owner->GetWindowId())});
    EXPECT_EQ(result, 2u);
    EXPECT_EQ(text.StdString(), "3");

    // A click on the owner commits, and the owner still gets it afterwards.
    const std::string at = "mousemove --window " + std::to_string(owner->GetWindowId()) + " 20 30 click 1";
    RunWith([&] { result = UI::Native::EditTextInPlace(*owner->GetFrame(), {50, 40}, text, 80, {}, 0); },
            {"key 4", at});
    EXPECT_EQ(result, 2u);
    EXPECT_EQ(text.StdString(), "4");
    EXPECT_TRUE(clicks->clicks.empty());
    EXPECT_TRUE(DispatchUntil([&] { return !clicks->clicks.empty(); }));
    EXPECT_EQ(clicks->clicks.front(), (Point{20, 30}));
}

TEST_F(X11TextEntryThreadedTest, CaptureTakesOneKeyStroke)
{
    bool control = false, shift = false, alt = false, windows = false, captured = false;
    int key = 0;
    const auto capture = [&] {
        captured = UI::Native::CaptureKeyStrokeInPlace(*owner->GetFrame(), {50, 40}, control, shift, alt, windows,
                                                       key, std::nullopt);
    };
    const OpenedEntry opened = RunWith(capture, {"key ctrl+shift+F5"});
    EXPECT_TRUE(captured);
    EXPECT_EQ(key, 116);
    EXPECT_TRUE(control);
    EXPECT_TRUE(shift);
    EXPECT_FALSE(alt);
    EXPECT_FALSE(windows);
    // The default width: 29 units.
    EXPECT_EQ(opened.geometry.Width(), 29);

    // Shift alone is no key stroke; the letter after it is, without Shift.
    RunWith(capture, {"key shift a"});
    EXPECT_TRUE(captured);
    EXPECT_EQ(key, 'A');
    EXPECT_FALSE(shift);

    // A click elsewhere cancels a capture.
    key = 0;
    RunWith(capture, {"mousemove --window " + std::to_string(owner->GetWindowId()) + " 5 5 click 1"});
    EXPECT_FALSE(captured);
    EXPECT_EQ(key, 0);
}

TEST_F(X11TextEntryThreadedTest, WindowTextComesFromTheTitleWithinItsLimit)
{
    EXPECT_EQ(UI::Native::GetNativeWindowText(owner->GetHandle()).StdString(), "Owner");
    owner->SetTitle(String("Mix \xC3\xA9tude"), false);
    EXPECT_EQ(UI::Native::GetNativeWindowText(owner->GetHandle()).StdString(), "Mix \xC3\xA9tude");
    // 100000 characters of two bytes each are taken; one more is too many.
    std::string longest;
    for (int i = 0; i < 100000; ++i)
        longest += "\xC3\xA9";
    owner->SetTitle(String(longest), false);
    EXPECT_EQ(UI::Native::GetNativeWindowText(owner->GetHandle()).StdString().size(), longest.size());
    owner->SetTitle(String(longest + "a"), false);
    EXPECT_TRUE(UI::Native::GetNativeWindowText(owner->GetHandle()).IsEmpty());
    owner->SetTitle(String(), false);
    EXPECT_TRUE(UI::Native::GetNativeWindowText(owner->GetHandle()).IsEmpty());
    EXPECT_TRUE(UI::Native::GetNativeWindowText(nullptr).IsEmpty());
}

// An editor embedded in another program's window takes the desktop's scale (here 2). The entry
// over a field of it must cover that field at the editor's scale, not sit at half its place and
// size.
TEST(X11TextEntryOverEmbeddedWindowThreaded, TheBoxCoversTheFieldAtTheEditorsScale)
{
    X11Test::XvfbServer server;
    if (server.Display().empty())
        GTEST_SKIP() << "Xvfb is not available or did not start";
    ASSERT_TRUE(server.SetDesktopDpi("192"));
    if (!server.Xdotool("getmouselocation"))
        GTEST_SKIP() << "xdotool is not available";
    X11Test::InstalledScaledPlatform installed(server.Display());
    ASSERT_TRUE(installed.get());
    PlatformSupportFactoryX11* platform = installed.get();

    // The host program's window, on a connection of its own.
    xcb_connection_t* peer = xcb_connect(server.Display().c_str(), nullptr);
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(peer)).data;
    const std::uint32_t parent = xcb_generate_id(peer);
    xcb_create_window(peer, XCB_COPY_FROM_PARENT, parent, screen->root, 100, 100, 500, 400, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
    xcb_map_window(peer, parent);
    std::free(xcb_get_input_focus_reply(peer, xcb_get_input_focus(peer), nullptr));

    UI::Canvas canvas;
    {
        auto made = platform->CreateHostWindow(&canvas, String("Editor"), nullptr, nullptr);
        std::unique_ptr<HostWindowX11> editor(static_cast<HostWindowX11*>(made.release()));
        editor->Create(nullptr,
                       reinterpret_cast<UI::Native::NativeWindow>(static_cast<std::uintptr_t>(parent)),
                       String(), {0, 199, 0, 149}, true, {}, false);
        ASSERT_TRUE(editor->GetHandle());
        ASSERT_EQ(editor->GetScaleFactor(), 2.0f);
        const auto until = [&](const std::function<bool()>& done) {
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (!done() && std::chrono::steady_clock::now() < end)
                platform->WaitAndDispatch(20);
            return done();
        };
        ASSERT_TRUE(until([&] { return editor->IsVisible(); }));

        // The white pixels' bounds on the screen, read with Pillow while the entry is open.
        std::string found;
        std::thread user([&] {
            const std::string command =
                "/usr/bin/python3 -c \"import time\nfrom PIL import ImageGrab\nfor _ in range(100):\n"
                "    box = ImageGrab.grab(xdisplay='" +
                server.Display() +
                "').convert('L').point(lambda v: 255 if v == 255 else 0).getbbox()\n"
                "    if box:\n        print(*box)\n        break\n    time.sleep(0.1)\"";
            if (FILE* pipe = popen(command.c_str(), "r")) {
                char line[128] = {};
                if (std::fgets(line, sizeof line, pipe))
                    found = line;
                pclose(pipe);
            }
            server.Xdotool("key Escape");
        });
        String text("");
        // A field 80 units wide centred on (50, 40) of the editor.
        UI::Native::EditTextInPlace(*editor->GetFrame(), {50, 40}, text, 80, {}, 0);
        user.join();
        // Physical: the editor at (100, 100), the field's centre at (200, 180), 160 by 36 pixels.
        EXPECT_EQ(found, "120 162 280 198\n");
    }
    xcb_disconnect(peer);
}

} // namespace
