#include "canvas/core/Canvas.h"
#include "canvas/native/NativeMenu.h"
#include "canvas/x11/HostWindowX11.h"
#include "canvas/x11/PlatformSupportX11.h"
#include "canvas/x11/tests/X11OwnerFixture.h"

#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <array>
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
using UI::Native::PopupMenu;
using XqCore::Private::String;

namespace {

class X11PopupMenuThreadedTest : public X11Test::OwnerWindowTest {
protected:
    Rect OwnerRect() const override { return {50, 449, 50, 349}; }

    void SetUp() override
    {
        OwnerWindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        auto sub = std::make_shared<PopupMenu>(nullptr);
        sub->AddItem(String("Deep"))->Connect(listener, [this] { fired.push_back("Deep"); });
        menu.AddItem(String("Alpha"))->Connect(listener, [this] { fired.push_back("Alpha"); });
        menu.AppendItem(true, String(), false, 0, 0, nullptr, std::nullopt, std::nullopt, nullptr);
        PopupMenu::ItemOptions checked;
        checked.checked = true;
        checked.key = 'B';
        checked.modifiers = 8;
        menu.AddItem(String("Beta"), checked)->Connect(listener, [this] { fired.push_back("Beta"); });
        PopupMenu::ItemOptions disabled;
        disabled.enabled = false;
        menu.AddItem(String("Gamma"), disabled)->Connect(listener, [this] { fired.push_back("Gamma"); });
        PopupMenu::ItemOptions holder;
        holder.subMenu = sub;
        menu.AddItem(String("More"), holder);
    }

    // Tracks the menu at (100, 120) while another thread waits for a pop-up to take the keyboard,
    // then runs the xdotool commands given the pop-up's window id.
    std::optional<std::int32_t> TrackWith(const std::function<std::vector<std::string>(std::uint32_t)>& commands)
    {
        std::optional<std::int32_t> result;
        RunWhileFocused(
            [&] { result = menu.Track(owner->GetHandle(), {100, 120}); },
            [&](xcb_connection_t*, std::uint32_t focus) {
                for (const std::string& command : commands(focus))
                    server->Xdotool(command);
                return true;
            },
            // Never seen: a press far away closes the menu rather than the test hanging.
            "mousemove 5 5 click 1");
        return result;
    }

    PopupMenu menu{nullptr};
    std::vector<std::string> fired;
    Trackable listener;
};

// Keys: the arrows skip the separator and the disabled item, Return chooses, Right opens the
// sub-menu, Escape closes a level and then the menu.
TEST_F(X11PopupMenuThreadedTest, KeysNavigateAndChoose)
{
    struct Case {
        std::vector<std::string> keys;
        std::optional<std::int32_t> result;
        std::vector<std::string> fired;
    };
    const Case cases[] = {
        {{"key Return"}, 0, {"Alpha"}},
        {{"key Down", "key Return"}, 2, {"Beta"}},
        {{"key Down Down", "key Return"}, std::nullopt, {}}, // "More" opens its sub-menu...
        {{"key Up", "key Right", "key Return"}, 5, {"Deep"}},
        {{"key Up", "key Right", "key Escape", "key Escape"}, std::nullopt, {}},
    };
    for (const Case& c : cases) {
        fired.clear();
        std::vector<std::string> keys = c.keys;
        if (!c.result && keys.back() == "key Return")
            keys.push_back("key Escape"), keys.push_back("key Escape"); // ...which Escape closes again
        const auto result = TrackWith([&](std::uint32_t) { return keys; });
        EXPECT_EQ(result, c.result) << keys.front();
        EXPECT_EQ(fired, c.fired) << keys.front();
    }
}

// Clicks: on the first row chooses it; on the disabled row nothing; outside closes the menu.
TEST_F(X11PopupMenuThreadedTest, ClicksChooseOrClose)
{
    auto clickAt = [](int x, int y) {
        return [x, y](std::uint32_t window) {
            return std::vector<std::string>{"mousemove --window " + std::to_string(window) + " " + std::to_string(x) +
                                                " " + std::to_string(y),
                                            "click 1"};
        };
    };
    EXPECT_EQ(TrackWith(clickAt(40, 8)), 0);
    EXPECT_EQ(fired, (std::vector<std::string>{"Alpha"}));
    fired.clear();
    EXPECT_EQ(TrackWith([](std::uint32_t) { return std::vector<std::string>{"mousemove 420 330", "click 1"}; }),
              std::nullopt);
    EXPECT_TRUE(fired.empty());
}

// A menu opens where it was asked, at the scale of the window it was opened over, and a click where
// the screen shows a row chooses that row: a top-level window and an editor inside another
// program's window, each at the desktop's scale, which is not the screen's DPI (the server's RandR
// monitor keeps 96 whatever -dpi says; without RandR the screen's own size says it).
TEST(X11PopupMenuOverScaledWindowThreaded, OpensAtTheClickAtTheOwnersScale)
{
    struct Case {
        const char* xftDpi; // null: none
        int dpi;
        bool randr;
        bool embedded;
        float scale;
    };
    const Case cases[] = {
        {nullptr, 96, true, true, 1.0f},
        {"192", 96, true, true, 2.0f},
        {"192", 96, true, false, 2.0f},
        {nullptr, 192, false, false, 1.0f},
        {"192", 192, false, true, 2.0f},
    };
    std::optional<std::pair<int, int>> unscaled;
    for (const Case& c : cases) {
        const std::string name = std::string("Xft.dpi ") + (c.xftDpi ? c.xftDpi : "unset") + ", " +
                                 std::to_string(c.dpi) + (c.randr ? " DPI" : " DPI without RandR") +
                                 (c.embedded ? ", embedded" : ", top-level");
        X11Test::XvfbServer server(c.dpi, "800x600x24", c.randr);
        if (server.Display().empty())
            GTEST_SKIP() << "Xvfb is not available or did not start";
        if (c.xftDpi) {
            ASSERT_TRUE(server.SetDesktopDpi(c.xftDpi)) << name;
        }
        if (!server.Xdotool("getmouselocation"))
            GTEST_SKIP() << "xdotool is not available";
        X11Test::InstalledScaledPlatform installed(server.Display());
        ASSERT_TRUE(installed.get());
        PlatformSupportFactoryX11* platform = installed.get();

        xcb_connection_t* peer = xcb_connect(server.Display().c_str(), nullptr);
        ASSERT_FALSE(xcb_connection_has_error(peer));
        std::uint32_t parent = 0;
        if (c.embedded) {
            // The host program's window, on a connection of its own.
            const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(peer)).data;
            parent = xcb_generate_id(peer);
            xcb_create_window(peer, XCB_COPY_FROM_PARENT, parent, screen->root, 100, 100, 500, 400, 0,
                              XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
            xcb_map_window(peer, parent);
            std::free(xcb_get_input_focus_reply(peer, xcb_get_input_focus(peer), nullptr));
        }
        UI::Canvas canvas;
        auto made = platform->CreateHostWindow(&canvas, String("Owner"), nullptr, nullptr);
        std::unique_ptr<HostWindowX11> owner(static_cast<HostWindowX11*>(made.release()));
        owner->Create(nullptr, reinterpret_cast<UI::Native::NativeWindow>(static_cast<std::uintptr_t>(parent)),
                      String("Owner"), c.embedded ? Rect{0, 199, 0, 149} : Rect{60, 259, 60, 209}, true, {}, false);
        ASSERT_TRUE(owner->GetHandle()) << name;
        ASSERT_EQ(owner->GetScaleFactor(), c.scale) << name;
        const auto until = [&](const std::function<bool()>& done) {
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (!done() && std::chrono::steady_clock::now() < end)
                platform->WaitAndDispatch(20);
            return done();
        };
        ASSERT_TRUE(until([&] { return owner->IsVisible(); })) << name;
        const std::uint32_t ownerId = owner->GetWindowId();
        xcb_translate_coordinates_reply_t* placed = xcb_translate_coordinates_reply(
            peer, xcb_translate_coordinates(peer, ownerId, xcb_setup_roots_iterator(xcb_get_setup(peer)).data->root, 0, 0),
            nullptr);
        ASSERT_NE(placed, nullptr);
        const int ownerX = placed->dst_x, ownerY = placed->dst_y;
        std::free(placed);

        // The menu's window once it has the keyboard: where it is on the screen and its size.
        std::optional<std::array<int, 4>> shown;
        std::atomic<bool> done{false};
        std::thread user([&] {
            xcb_connection_t* look = xcb_connect(server.Display().c_str(), nullptr);
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (!done && !shown && std::chrono::steady_clock::now() < end) {
                xcb_get_input_focus_reply_t* f = xcb_get_input_focus_reply(look, xcb_get_input_focus(look), nullptr);
                const std::uint32_t focus = f ? f->focus : 0;
                std::free(f);
                xcb_get_geometry_reply_t* g =
                    focus > 1 && focus != ownerId && focus != parent
                        ? xcb_get_geometry_reply(look, xcb_get_geometry(look, focus), nullptr)
                        : nullptr;
                xcb_translate_coordinates_reply_t* at =
                    g ? xcb_translate_coordinates_reply(look, xcb_translate_coordinates(look, focus, g->root, 0, 0), nullptr)
                      : nullptr;
                if (g && at)
                    shown = std::array<int, 4>{at->dst_x, at->dst_y, g->width, g->height};
                std::free(at);
                std::free(g);
                if (!shown)
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            xcb_disconnect(look);
            // A click on the lower row's middle, where the screen shows it, chooses that row.
            if (shown)
                server.Xdotool("mousemove " + std::to_string((*shown)[0] + (*shown)[2] / 2) + " " +
                               std::to_string((*shown)[1] + (*shown)[3] * 3 / 4) + " click 1");
            else
                server.Xdotool("key Escape");
        });
        PopupMenu menu(nullptr);
        menu.AddItem(String("Copy"));
        menu.AddItem(String("Paste"));
        // As a control opens its menu at a click 50 x 40 units into the window.
        const Point origin = owner->GetScreenOrigin();
        EXPECT_EQ(menu.Track(owner->GetHandle(), {origin.x + 50, origin.y + 40}), 1) << name;
        done = true;
        user.join();
        ASSERT_TRUE(shown) << name << ": no menu took the keyboard";
        EXPECT_EQ((*shown)[0], ownerX + static_cast<int>(50 * c.scale)) << name;
        EXPECT_EQ((*shown)[1], ownerY + static_cast<int>(40 * c.scale)) << name;
        if (!unscaled) {
            unscaled = std::make_pair((*shown)[2], (*shown)[3]);
        } else {
            EXPECT_NEAR((*shown)[2], unscaled->first * c.scale, 1.0) << name;
            EXPECT_NEAR((*shown)[3], unscaled->second * c.scale, 1.0) << name;
        }
        owner.reset();
        xcb_disconnect(peer);
    }
}

} // namespace
