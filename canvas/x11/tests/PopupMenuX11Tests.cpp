#include "canvas/core/Canvas.h"
#include "canvas/native/NativeMenu.h"
#include "canvas/x11/HostWindowX11.h"
#include "canvas/x11/PlatformSupportX11.h"
#include "canvas/x11/tests/X11OwnerFixture.h"

#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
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

} // namespace
