#pragma once

#include "platform/webview/HelperWebRuntime.h"
#include "platform/webview/OqWebView.h"
#include "tools/testsupport/PrivateBus.h"
#include "tools/testsupport/XvfbServer.h"

#include <xcb/xcb.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>

namespace WebHelperTest {

// The UI thread's loop of a test: tasks the runtime posts run when the test waits for something.
class TaskLoop {
public:
    XqPlatform::WebView::HelperWebRuntime::Poster Poster()
    {
        return [this](std::function<void()> task) {
            {
                std::lock_guard guard(m_lock);
                m_tasks.push_back(std::move(task));
            }
            m_ready.notify_one();
            return true;
        };
    }
    // Runs posted tasks until `done` holds or the time passes; whether it holds. `done` is also
    // asked between tasks, every few milliseconds, for what arrives elsewhere (the display's events).
    bool RunUntil(const std::function<bool()>& done, int timeoutMs = 60000)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (!done()) {
            std::unique_lock guard(m_lock);
            const auto next =
                std::min(until, std::chrono::steady_clock::now() + std::chrono::milliseconds(10));
            if (!m_ready.wait_until(guard, next, [&] { return !m_tasks.empty(); })) {
                if (std::chrono::steady_clock::now() >= until)
                    return done();
                continue;
            }
            auto task = std::move(m_tasks.front());
            m_tasks.pop_front();
            guard.unlock();
            task();
        }
        return true;
    }

    // Runs the tasks posted so far.
    void RunPending()
    {
        std::deque<std::function<void()>> tasks;
        {
            std::lock_guard guard(m_lock);
            tasks.swap(m_tasks);
        }
        for (auto& task : tasks)
            task();
    }

private:
    std::mutex m_lock;
    std::condition_variable m_ready;
    std::deque<std::function<void()>> m_tasks;
};

// A top-level window of the test's own on the display, standing for the editor's window, and a
// connection that sees the keys sent to it.
class ParentWindow {
public:
    ParentWindow(const std::string& display, std::uint16_t width, std::uint16_t height)
    {
        m_x = xcb_connect(display.c_str(), nullptr);
        if (xcb_connection_has_error(m_x))
            return;
        xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_x)).data;
        m_root = screen->root;
        m_window = xcb_generate_id(m_x);
        const std::uint32_t values[] = {screen->white_pixel,
                                        XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_KEY_RELEASE};
        xcb_create_window(m_x, XCB_COPY_FROM_PARENT, m_window, m_root, 0, 0, width, height, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                          XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
        xcb_map_window(m_x, m_window);
        xcb_aux_sync();
    }
    ~ParentWindow()
    {
        if (m_x)
            xcb_disconnect(m_x);
    }
    std::uint32_t Id() const { return m_window; }
    // Key events sent to the window so far: (press, keycode).
    std::vector<std::pair<bool, int>> TakeKeys()
    {
        std::vector<std::pair<bool, int>> keys;
        while (xcb_generic_event_t* event = xcb_poll_for_event(m_x)) {
            const int type = event->response_type & 0x7f;
            if (type == XCB_KEY_PRESS || type == XCB_KEY_RELEASE)
                keys.emplace_back(type == XCB_KEY_PRESS,
                                  reinterpret_cast<xcb_key_press_event_t*>(event)->detail);
            std::free(event);
        }
        return keys;
    }
    // The root window's pixels as 0xRRGGBB, row by row.
    std::vector<std::uint32_t> Screenshot(int& width, int& height)
    {
        xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_x)).data;
        width = screen->width_in_pixels;
        height = screen->height_in_pixels;
        xcb_get_image_reply_t* image = xcb_get_image_reply(
            m_x,
            xcb_get_image(m_x, XCB_IMAGE_FORMAT_Z_PIXMAP, m_root, 0, 0, static_cast<std::uint16_t>(width),
                          static_cast<std::uint16_t>(height), ~0u),
            nullptr);
        std::vector<std::uint32_t> pixels;
        if (!image)
            return pixels;
        const auto* data = reinterpret_cast<const std::uint32_t*>(xcb_get_image_data(image));
        pixels.assign(data, data + static_cast<std::size_t>(width) * height);
        for (auto& p : pixels)
            p &= 0xffffff;
        std::free(image);
        return pixels;
    }

private:
    void xcb_aux_sync() { std::free(xcb_get_input_focus_reply(m_x, xcb_get_input_focus(m_x), nullptr)); }

    xcb_connection_t* m_x = nullptr;
    std::uint32_t m_root = 0;
    std::uint32_t m_window = 0;
};

// Moves the keyboard focus into the page and asks it until it has the focus.
inline bool FocusPage(OqWebView::OqWebView& host, TaskLoop& loop)
{
    using Result = OqWebView::OqWebView::JavaScriptResult;
    host.MoveFocus(OqWebView::OqWebView::MoveFocusType::Next);
    bool pending = false, focused = false;
    return loop.RunUntil([&] {
        if (!pending && !focused) {
            pending = true;
            host.RunJavaScript("if (!document.hasFocus()) throw 0", [&](Result r) {
                pending = false;
                focused = r == Result::Success;
            });
        }
        return focused;
    });
}

} // namespace WebHelperTest
