#pragma once

#include <fcntl.h>
#include <xcb/xcb.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string>
#include <thread>

namespace X11Test {

// A reparenting window manager (openbox, with its default configuration and a home folder of its
// own) on a display of the test's own, ended with the object. Running() is false when it did not
// start, did not announce itself or did not frame a window of its own within a minute.
class WindowManager {
public:
    WindowManager(const std::string& display, const std::string& home) : m_display(display)
    {
        m_pid = fork();
        if (m_pid == 0) {
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, 1);
            dup2(null, 2);
            setenv("DISPLAY", display.c_str(), 1);
            setenv("HOME", home.c_str(), 1);
            setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
            setenv("XDG_CACHE_HOME", (home + "/.cache").c_str(), 1);
            execlp("openbox", "openbox", "--sm-disable", static_cast<char*>(nullptr));
            _exit(127);
        }
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (m_pid > 0 && !m_running && std::chrono::steady_clock::now() < end) {
            if (waitpid(m_pid, nullptr, WNOHANG) == m_pid) {
                m_pid = -1;
                break;
            }
            // The manager names its check window on the root once it manages the screen.
            const std::string command = "DISPLAY=" + display + " xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'";
            m_running = std::system(command.c_str()) == 0;
            if (!m_running)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        // The manager names its check window early in its start: it is ready once it has framed a
        // window, which a loaded machine may take a while to reach.
        m_running = m_running && Frames(end);
    }
    ~WindowManager()
    {
        if (m_pid <= 0)
            return;
        kill(m_pid, SIGTERM);
        for (int i = 0; i < 300; ++i) {
            if (waitpid(m_pid, nullptr, WNOHANG) != 0)
                return;
            usleep(10000);
        }
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
    }
    WindowManager(const WindowManager&) = delete;
    WindowManager& operator=(const WindowManager&) = delete;

    bool Running() const { return m_running; }

private:
    // Maps a window of its own until the manager has put it in a frame, then destroys it.
    bool Frames(std::chrono::steady_clock::time_point end) const
    {
        xcb_connection_t* c = xcb_connect(m_display.c_str(), nullptr);
        if (xcb_connection_has_error(c)) {
            xcb_disconnect(c);
            return false;
        }
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
        const xcb_window_t probe = xcb_generate_id(c);
        xcb_create_window(c, XCB_COPY_FROM_PARENT, probe, screen->root, 0, 0, 10, 10, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          XCB_COPY_FROM_PARENT, 0, nullptr);
        bool framed = false;
        auto asked = std::chrono::steady_clock::time_point{};
        while (!framed && std::chrono::steady_clock::now() < end) {
            // Asked again now and then: a request made while the manager was still starting may
            // not be answered.
            if (std::chrono::steady_clock::now() - asked > std::chrono::seconds(2)) {
                xcb_map_window(c, probe);
                asked = std::chrono::steady_clock::now();
            }
            xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, probe), nullptr);
            framed = tree && tree->parent != screen->root;
            std::free(tree);
            if (!framed)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        xcb_destroy_window(c, probe);
        std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
        xcb_disconnect(c);
        return framed;
    }

    std::string m_display;
    pid_t m_pid = -1;
    bool m_running = false;
};

} // namespace X11Test
