#pragma once

#include "canvas/core/Canvas.h"
#include "canvas/x11/HostWindowX11.h"
#include "canvas/x11/PlatformSupportX11.h"
#include "canvas/x11/tests/XvfbServer.h"

#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace X11Test {

// Tests of our own modal windows (boxes, entries, menus) on a virtual X server of the suite's own:
// the X11 services installed and one focused top-level host window of ours, the owner, to stand
// over. Skipped without Xvfb or xdotool.
class OwnerWindowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { server = new XvfbServer(); }
    static void TearDownTestSuite()
    {
        delete server;
        server = nullptr;
    }

    // Where the owner is, logical, and what it holds before it is made.
    virtual UI::Rect OwnerRect() const = 0;
    virtual void PopulateOwner(UI::Frame*) {}

    void SetUp() override
    {
        if (server->Display().empty())
            GTEST_SKIP() << "Xvfb is not available or did not start; windows over an owner are not tested";
        if (!server->Xdotool("getmouselocation"))
            GTEST_SKIP() << "xdotool is not available";
        auto x11 = UI::Native::PlatformSupportFactoryX11::Connect(server->Display().c_str());
        ASSERT_TRUE(x11);
        platform = x11.get();
        UI::Native::SetPlatformSupport(std::move(x11));
        UI::Native::SetDpiScalingEnabled(false);
        auto made = platform->CreateHostWindow(&canvas, XqCore::Private::String("Owner"), nullptr, nullptr);
        owner.reset(static_cast<UI::Native::HostWindowX11*>(made.release()));
        PopulateOwner(owner->GetFrame());
        owner->Create(nullptr, nullptr, XqCore::Private::String("Owner"), OwnerRect(), true, {}, false);
        ASSERT_TRUE(DispatchUntil([&] { return owner->HasFocus(); }));
    }
    void TearDown() override
    {
        owner.reset();
        if (platform)
            UI::Native::SetPlatformSupport(nullptr);
    }

    // Dispatches until the condition holds or ten seconds have passed (a loaded machine is slow).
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

    // Runs xdotool with the arguments on a thread of its own while this one dispatches, until the
    // condition holds or ten seconds have passed; whether it holds.
    bool DriveUntil(const std::string& arguments, const std::function<bool()>& done)
    {
        std::thread user([&] { (void)server->Xdotool(arguments); });
        const bool held = DispatchUntil(done);
        user.join();
        for (int i = 0; i < 5; ++i)
            platform->WaitAndDispatch(10);
        return held || done();
    }

    // The screen's top-left `size` as a PNG in the working folder (with Pillow), for a person to
    // look at; the path, or empty when it could not be taken.
    std::string Screenshot(const std::string& name, UI::Size size) const
    {
        // Beside the test program, wherever it was started from.
        const std::string path = (std::filesystem::read_symlink("/proc/self/exe").parent_path() / name).string();
        const std::string command = "/usr/bin/python3 -c \"from PIL import ImageGrab; ImageGrab.grab(xdisplay='" +
                                    server->Display() + "', bbox=(0, 0, " + std::to_string(size.width) + ", " +
                                    std::to_string(size.height) + ")).save('" + path + "')\" >/dev/null 2>&1";
        return std::system(command.c_str()) == 0 ? path : std::string();
    }

    // Runs `run` (which opens a modal window) here while another thread, on a connection of its
    // own, waits for the keyboard to move from the owner to another window and hands that window
    // to `act`, which returns whether it acted (it may wait for more itself). When nothing acted
    // within ten seconds, the `fallback` xdotool commands end the modal loop rather than the test
    // hanging. True when `act` acted.
    bool RunWhileFocused(const std::function<void()>& run,
                         const std::function<bool(xcb_connection_t*, std::uint32_t)>& act,
                         const std::string& fallback)
    {
        std::atomic<bool> stop{false};
        bool acted = false;
        const std::uint32_t ownerId = owner->GetWindowId();
        std::thread driver([&] {
            xcb_connection_t* peer = xcb_connect(server->Display().c_str(), nullptr);
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (!stop && !acted && std::chrono::steady_clock::now() < end) {
                xcb_get_input_focus_reply_t* f = xcb_get_input_focus_reply(peer, xcb_get_input_focus(peer), nullptr);
                const std::uint32_t focus = f ? f->focus : 0;
                std::free(f);
                if (focus > 1 && focus != ownerId && act(peer, focus))
                    acted = true;
                else
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            if (!acted && !stop)
                server->Xdotool(fallback);
            xcb_disconnect(peer);
        });
        run();
        stop = true;
        driver.join();
        return acted;
    }

    // A window's geometry as the server has it; empty when it is gone.
    static UI::Rect Geometry(xcb_connection_t* peer, std::uint32_t window)
    {
        UI::Rect r{0, -1, 0, -1};
        if (xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(peer, xcb_get_geometry(peer, window), nullptr)) {
            r = {g->x, g->x + g->width - 1, g->y, g->y + g->height - 1};
            std::free(g);
        }
        return r;
    }

    inline static XvfbServer* server = nullptr;
    UI::Native::PlatformSupportFactoryX11* platform = nullptr;
    UI::Canvas canvas;
    std::unique_ptr<UI::Native::HostWindowX11> owner;
};

// The X11 services of a server installed for one test, with DPI scaling on, as a program sets
// them up; both are undone when it goes. get() is null when the server cannot be reached.
class InstalledScaledPlatform {
public:
    explicit InstalledScaledPlatform(const std::string& display)
    {
        auto x11 = UI::Native::PlatformSupportFactoryX11::Connect(display.c_str());
        m_platform = x11.get();
        if (!m_platform)
            return;
        UI::Native::SetPlatformSupport(std::move(x11));
        UI::Native::SetDpiScalingEnabled(true);
    }
    ~InstalledScaledPlatform()
    {
        if (!m_platform)
            return;
        UI::Native::SetDpiScalingEnabled(false);
        UI::Native::SetPlatformSupport(nullptr);
    }
    InstalledScaledPlatform(const InstalledScaledPlatform&) = delete;
    InstalledScaledPlatform& operator=(const InstalledScaledPlatform&) = delete;
    UI::Native::PlatformSupportFactoryX11* get() const { return m_platform; }

private:
    UI::Native::PlatformSupportFactoryX11* m_platform = nullptr;
};

} // namespace X11Test
